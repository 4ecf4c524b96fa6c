/*
 * Keeps a speaker's service sources in step with its answers about the catalogue, sign-in state
 * and selected service. Each handler that changes state reads plain values from the XML first,
 * then hands applyOnMainQueue() a block that looks up the source and writes to it, and finally
 * asks for its notification. Sources are looked up inside the block because the source set is
 * model state that an earlier answer may still change. Selecting a service the speaker does not
 * have clears the selection.
 */
#include "model/requests/cpm/ZQCPMCpList.h"

#include "model/ZQRequestConstants.h"
#include "model/sources/ZQSourceFactory.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Log.h"
#include "platform/TextValue.h"

namespace {

const QLatin1String kCpListTagName{"cplist"};
const QLatin1String kCpTagName{"cp"};
const QLatin1String kCpIdTagName{"cpid"};

qm::XmlElement responseOf(const qm::XmlDocument &document)
{
    return document.root().firstChild(kResponseTagName);
}

bool isSignedIn(const QString &status)
{
    // Only the exact text "1" means signed in; "0", "true" or an empty text count as signed out.
    return status == QLatin1String("1");
}

std::shared_ptr<ZQSpeaker> speakerOf(const ZQBaseHandler::Speaker &speaker)
{
    return std::dynamic_pointer_cast<ZQSpeaker>(speaker);
}

std::shared_ptr<ZQCPMSource> sourceNamed(const ZQSpeaker &speaker, const QString &name)
{
    const auto set = speaker.cpmSources();
    // Null both when the speaker has no source set and when the source found is not a service.
    return set ? std::dynamic_pointer_cast<ZQCPMSource>(set->sourceWithName(name)) : nullptr;
}

std::shared_ptr<ZQCPMSource> sourceWithIdentifier(const ZQSpeaker &speaker, const QString &identifier)
{
    const auto set = speaker.cpmSources();
    return set ? std::dynamic_pointer_cast<ZQCPMSource>(set->sourceWithIdentifier(identifier)) : nullptr;
}

// Marks the source of that name signed in or out with its account name; nothing without one.
void setSignIn(const ZQSpeaker &speaker, const QString &name, bool signedIn, const QString &username)
{
    // The account name is overwritten in both directions, so signing out with an empty name also
    // forgets the old one.
    if (const auto source = sourceNamed(speaker, name)) {
        source->setSignedIn(signedIn);
        source->setUsername(username);
    }
}

} // namespace

// ---- ZQCPMCpList

void ZQCPMCpList::parse(const qm::XmlDocument &document, const Speaker &speaker)
{
    const auto owner = speakerOf(speaker);
    // Leaves before the notification as well, so nothing is posted for a speaker of another type.
    if (!owner)
        return;
    // Plain copies of the values, so the main-queue block needs nothing from the XML document.
    struct Listed
    {
        QString identifier, name, username;
        bool signedIn;
    };
    QList<Listed> listed;
    for (const qm::XmlElement &cp : responseOf(document).firstChild(kCpListTagName).children(kCpTagName)) {
        const qm::XmlElement identifier = cp.firstChild(kCpIdTagName);
        const qm::XmlElement status = cp.firstChild(kSigninStatusTagName);
        const qm::XmlElement name = cp.firstChild(kCpnameTagName);
        // An entry needs identifier, sign-in status and name; the account name is optional. An
        // incomplete entry is skipped and the rest of the list still counts.
        if (identifier.isNull() || status.isNull() || name.isNull())
            continue;
        listed.append({identifier.text(), name.text(), cp.childText(kUsernameStatusTagName), isSignedIn(status.text())});
    }
    applyOnMainQueue([owner, listed] {
        QList<std::shared_ptr<ZQCPMSource>> collected;
        for (const Listed &entry : listed) {
            // A source the speaker already has is updated in place, so whoever holds it sees the
            // new state. Only an unknown identifier gets a new object.
            auto source = sourceWithIdentifier(*owner, entry.identifier);
            // The speaker's rebuild below names an identifier without a class in the log.
            if (!source)
                source = ZQSourceFactory::sharedInstance().generateCPMSourceForID(entry.identifier, entry.name, false);
            source->setSignedIn(entry.signedIn);
            source->setUsername(entry.username);
            // Pointers are compared here. If an identifier the speaker already knows is listed
            // twice, its source is collected once and keeps the state of the later entry.
            if (!collected.contains(source))
                collected.append(source);
        }
        // An answer without a usable entry leaves the existing sources alone instead of clearing
        // them all.
        if (!collected.isEmpty())
            owner->updateSources(collected);
    });
    postNotificationName(kCPMCpListNotification, speaker);
}

// ---- ZQCPMCpInfo

bool ZQCPMCpInfo::shouldHandleResponse(const QString &identifier, const Speaker &speaker)
{
    // The identifier is checked against the request name "GetCpInfo", which differs from the
    // method "CpInfo" that selects this class.
    return ZQBaseHandler::shouldHandleResponse(identifier, QStringLiteral("GetCpInfo"), speaker);
}

void ZQCPMCpInfo::positiveResponseWithMethodName(const QString &, const qm::XmlDocument &document,
                                                 const Speaker &speaker)
{
    const auto owner = speakerOf(speaker);
    const qm::XmlElement response = responseOf(document);
    const QString name = response.childText(kCpnameTagName);
    const bool signedIn = isSignedIn(response.childText(kSigninStatusTagName));
    const QString username = response.childText(kUsernameStatusTagName);
    // Owner and values are captured by copy: the block can run after this method has returned, and
    // the shared pointer keeps the speaker alive until then.
    if (owner)
        applyOnMainQueue([owner, name, signedIn, username] { setSignIn(*owner, name, signedIn, username); });
    postNotificationName(kCPMCpInfoNotification, speaker);
}

// A refusal is taken as signed out: the named source loses its sign-in state and its account name.
// Two notifications follow, the one a success posts and the one built from the method, so views
// waiting for either are updated. The error message goes to the log and is not part of the posts.
void ZQCPMCpInfo::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                 const Speaker &speaker)
{
    const auto owner = speakerOf(speaker);
    const qm::XmlElement response = responseOf(document);
    const QString name = response.childText(kCpnameTagName);
    if (owner)
        applyOnMainQueue([owner, name] { setSignIn(*owner, name, false, QString()); });
    postNotificationName(kCPMCpInfoNotification, speaker);
    const QString message = qm::htmlUnescape(response.childText(kErrorMessageTagName));
    postNotificationName(notificationKeyFromMethodName(method), speaker);
    qm::log(QStringLiteral("\n CP info error: %1").arg(message));
}

// ---- ZQCPMSelectCpService

void ZQCPMSelectCpService::positiveResponseWithMethodName(const QString &, const qm::XmlDocument &document,
                                                          const Speaker &speaker)
{
    const auto owner = speakerOf(speaker);
    const qm::XmlElement response = responseOf(document);
    const bool signedIn = isSignedIn(response.childText(kSigninStatusTagName));
    const QString name = response.childText(kCpnameTagName);
    const QString username = response.childText(kUsernameStatusTagName);
    if (owner) {
        applyOnMainQueue([owner, name, signedIn, username] {
            const auto source = sourceNamed(*owner, name);
            if (source) {
                source->setSignedIn(signedIn);
                // The account name is written only on sign-in, so a signed-out answer keeps the
                // last known one, unlike setSignIn().
                if (signedIn)
                    source->setUsername(username);
            }
            // No source of that name: nothing is selected.
            owner->setSelectedCPMSource(source);
        });
    }
    // Posted even when the speaker has no source of that name, so receivers have to allow for an
    // empty selection.
    postNotificationName(kCPMCpSelectedNotification, speaker);
}

void ZQCPMSelectCpService::negativeResponseWithMethodName(const QString &, const qm::XmlDocument &document,
                                                          const Speaker &speaker)
{
    const auto owner = speakerOf(speaker);
    const qm::XmlElement response = responseOf(document);
    const QString name = response.childText(kCpnameTagName);
    // Only a refusal of Pandora (or of no named service) says anything about Pandora.
    if (owner && (name.isEmpty() || name == ZQSourceNamePandora)) {
        // The source is found by identifier because the answer may name no service at all. Pandora
        // becomes the selected service although it is now signed out; if the speaker lacks it, the
        // selection is cleared.
        applyOnMainQueue([owner] {
            const auto pandora = sourceWithIdentifier(*owner, ZQSourceIDPandora);
            if (pandora)
                pandora->setSignedIn(false);
            owner->setSelectedCPMSource(pandora);
        });
    }
    // Outside the condition above, so the refusal of any other service is reported too, only
    // without a change to the sources.
    postNotificationName(kCPMCpSelectedErrorNotification, speaker,
                         {{kZQErrorMessageKey, qm::htmlUnescape(response.childText(kErrorMessageTagName))},
                          {kZQErrorCodeKey, qm::htmlUnescape(response.childText(kCPMErrorCodeTagName))}});
}

// ---- ZQCPMRadioSelected

void ZQCPMRadioSelected::parse(const qm::XmlDocument &document, const Speaker &speaker)
{
    const auto owner = speakerOf(speaker);
    if (!owner)
        return;
    const bool signedIn = isSignedIn(responseOf(document).childText(kSigninStatusTagName));
    applyOnMainQueue([owner, signedIn] {
        const auto tuneIn = sourceWithIdentifier(*owner, ZQSourceIDTuneIn);
        if (tuneIn)
            tuneIn->setSignedIn(signedIn);
        // Runs with a null pointer too, which clears the selection when the speaker has no TuneIn
        // source.
        owner->setSelectedCPMSource(tuneIn);
    });
    postNotificationName(kCPMCpSelectedNotification, speaker);
}

// ---- ZQCPMLocaleChange, ZQCPMShowPopup

void ZQCPMLocaleChange::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &,
                                                       const Speaker &speaker)
{
    // Changes no state itself; receivers learn only that the method was answered.
    postNotificationName(notificationKeyFromMethodName(method), speaker);
}

void ZQCPMShowPopup::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                    const Speaker &speaker)
{
    // The now-playing views answer only this message, spelled exactly so.
    if (qm::htmlUnescape(responseOf(document).childText(kErrorMessageTagName)) == QLatin1String("Duplicate streaming"))
        postNotificationName(notificationKeyFromMethodName(method), speaker);
}

// Unlike the positive answer, a refusal is not filtered by its text: each one is posted, with the
// unescaped message for display.
void ZQCPMShowPopup::negativeResponseWithMethodName(const QString &, const qm::XmlDocument &document,
                                                    const Speaker &speaker)
{
    postNotificationName(kCPMShowPopupErrorNotification, speaker,
                         {{kZQErrorMessageKey, qm::htmlUnescape(responseOf(document).childText(kErrorMessageTagName))}});
}
