/*
 * Turns a speaker's answers about signing in, signing out, registering and device information into
 * the signed-in flag of one service source and a notification. The sign-in answers and an accepted
 * sign-out look the source up by name inside a main-queue block and post from that same block, so
 * observers find the source already written. Registration and device information map a known name
 * to a fixed identifier, let signInByNumber queue the write, and then post through
 * postNotificationName. A refusal leaves the signed-in flag as it was and is merely announced.
 */
#include "model/requests/cpm/ZQCPMSignIn.h"

#include "model/ZQRequestConstants.h"
#include "model/requests/ZQNowPlaying.h"
#include "model/requests/ZQSourceLookup.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/TextValue.h"

namespace {

const QLatin1String kSignoutStatusTagName{"signoutstatus"};
const QLatin1String kRegistrationStatusTagName{"registrationstatus"};
const QLatin1String kRegistrationCodeTagName{"registrationcode"};

// Compares text, not numbers: "1" passes, while "", "01" and "true" do not. signInByNumber is
// looser and accepts any non-zero number.
bool exactlyOne(const QString &text)
{
    return text == QLatin1String("1");
}

// { code as a number, message } of a refusal.
QVariantMap numberedError(const qm::XmlElement &response)
{
    // Both keys are put in the map whatever the response holds, so their presence alone does not
    // prove that the speaker sent a code or a message.
    return {{kZQResponseErrorCodeKey, qm::intValue(ZQNowPlaying::unescaped(response, kCPMErrorCodeTagName))},
            {kZQResponseErrorMessageKey, ZQNowPlaying::unescaped(response, kErrorMessageTagName)}};
}

// Sets the service of that identifier signed in when `status` is a non-zero number.
void signInByNumber(ZQBaseHandler &handler, const ZQBaseHandler::Speaker &speaker, const QString &identifier,
                    const QString &status)
{
    // The block below captures this pointer by value, which keeps the speaker alive until the
    // block has run. Without a speaker nothing is queued.
    const auto owner = ZQNowPlaying::speakerOf(speaker);
    if (!owner)
        return;
    // Converted before queueing, so the block carries a plain flag: "0" gives false, "1" and "2"
    // both give true.
    const bool signedIn = qm::intValue(status) != 0;
    handler.applyOnMainQueue([owner, identifier, signedIn] {
        // The lookup waits until the block runs. If the speaker has no source with this identifier
        // nothing is written, and the caller is not told: its notification goes out all the same.
        if (const auto source = ZQSourceLookup::serviceWithIdentifier(*owner, identifier))
            source->setSignedIn(signedIn);
    });
}

} // namespace

// ---- ZQCPMSignInStatus

void ZQCPMSignInStatus::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                       const Speaker &speaker)
{
    const auto owner = ZQNowPlaying::speakerOf(speaker);
    if (!owner)
        return;
    const qm::XmlElement response = ZQNowPlaying::response(document);
    // The block may run after this method has returned, so it takes copies of these texts and
    // never the document, which is held here by reference.
    const QString name = response.childText(kCpnameTagName);
    const bool signedIn = exactlyOne(response.childText(kSigninStatusTagName));
    const QString username = response.childText(kUsernameStatusTagName);
    const QString notification = notificationKeyFromMethodName(method);
    // Only a service the speaker lists is reported: decided where the sources are current.
    applyOnMainQueue([owner, name, signedIn, username, notification] {
        const auto source = ZQSourceLookup::serviceNamed(*owner, name);
        if (!source)
            return;
        // Flag and user name are both set before the post, so an observer that reads the source at
        // once sees the new values. The user name is written even when the status is not "1".
        source->setSignedIn(signedIn);
        source->setUsername(username);
        qm::NotificationCenter::defaultCenter().post(notification, speakerObject(owner),
                                                     {{kZQCPIdentifier, source->identifier()}});
    });
}

void ZQCPMSignInStatus::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                       const Speaker &speaker)
{
    const auto owner = ZQNowPlaying::speakerOf(speaker);
    if (!owner)
        return;
    const qm::XmlElement response = ZQNowPlaying::response(document);
    // Both forms of the error are built while the document is at hand. The block then uses one of
    // them: this map for Pandora, the numbered one for the other services.
    const QVariantMap pandoraInfo = ZQNowPlaying::messageAndCodeInfo(response, kCPMErrorCodeTagName);
    const QVariantMap otherInfo = numberedError(response);
    const QString name = response.childText(kCpnameTagName);
    const QString notification = notificationKeyFromMethodName(method);
    applyOnMainQueue([owner, name, pandoraInfo, otherInfo, notification] {
        // A refusal for a service the speaker does not list ends here and is reported to nobody,
        // Pandora's included.
        const auto source = ZQSourceLookup::serviceNamed(*owner, name);
        if (!source)
            return;
        auto &centre = qm::NotificationCenter::defaultCenter();
        // Pandora's refusal has a notification of its own and goes out without a source
        // identifier. The others share the method's key, so their observers need the identifier
        // added below to tell the services apart.
        if (name == ZQSourceNamePandora) {
            centre.post(kCPMPandoraSignInErrorNotification, speakerObject(owner), pandoraInfo);
            return;
        }
        QVariantMap info = otherInfo;
        info.insert(kZQCPIdentifier, source->identifier());
        centre.post(notification, speakerObject(owner), info);
    });
}

// ---- ZQCPMSignOutStatus

void ZQCPMSignOutStatus::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                        const Speaker &speaker)
{
    qm::log(QStringLiteral("\u2588\u2588\u2588\u2588\u2588\u2588 sign OUT positive"));
    const auto owner = ZQNowPlaying::speakerOf(speaker);
    if (!owner)
        return;
    const qm::XmlElement response = ZQNowPlaying::response(document);
    const QString name = response.childText(kCpnameTagName);
    const QString status = response.childText(kSignoutStatusTagName);
    const QString notification = notificationKeyFromMethodName(method);
    applyOnMainQueue([owner, name, status, notification] {
        // What the map holds tells the outcome. Status "1" with a listed service gives identifier,
        // name and status; "1" with an unlisted one gives the status alone; any other status
        // leaves it empty. The notification is posted in all three cases.
        QVariantMap info;
        if (exactlyOne(status)) {
            if (const auto source = ZQSourceLookup::serviceNamed(*owner, name)) {
                source->setSignedIn(false);
                info.insert(kZQCPIdentifier, source->identifier());
                info.insert(kZQCPName, source->name());
            }
            info.insert(kZQSignOutStatus, status);
        }
        qm::NotificationCenter::defaultCenter().post(notification, speakerObject(owner), info);
    });
}

void ZQCPMSignOutStatus::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                        const Speaker &speaker)
{
    // No source is looked up here, so a refused sign-out is announced even for a service the
    // speaker does not list. Pandora's carries message and code, the others' just the key.
    const qm::XmlElement response = ZQNowPlaying::response(document);
    if (response.childText(kCpnameTagName) == ZQSourceNamePandora)
        postNotificationName(kCPMPandoraSignOutErrorNotification, speaker,
                             ZQNowPlaying::messageAndCodeInfo(response, kCPMErrorCodeTagName));
    else
        postNotificationName(notificationKeyFromMethodName(method), speaker);
    qm::log(QStringLiteral("\u2588\u2588\u2588\u2588\u2588\u2588 sign OUT negative"));
}

// ---- ZQCPMRegisterStatus

void ZQCPMRegisterStatus::positiveResponseWithMethodName(const QString &, const qm::XmlDocument &document,
                                                         const Speaker &speaker)
{
    const qm::XmlElement response = ZQNowPlaying::response(document);
    const QString name = ZQNowPlaying::unescaped(response, kCpnameTagName);
    const QString status = ZQNowPlaying::unescaped(response, kRegistrationStatusTagName);
    // Filled in pairs below: the identifier finds the source to write, the notification tells
    // observers which service was registered.
    QString identifier;
    QString notification;
    if (name == ZQSourceNamePandora) {
        identifier = ZQSourceIDPandora;
        notification = kCPMPandoraRegistrationNotification;
    } else if (name == ZQSourceNameiHeart) {
        identifier = ZQSourceIDiHeart;
        notification = kCPMiHeartRegistrationNotification;
    } else {
        // An answer naming any other service writes nothing and posts nothing.
        return;
    }
    // The write is requested before the notification. Observers get the status as the speaker's
    // text, while the source gets the flag derived from it.
    signInByNumber(*this, speaker, identifier, status);
    postNotificationName(notification, speaker, {{kZQCPName, name}, {kZQSignInStatus, status}});
}

void ZQCPMRegisterStatus::negativeResponseWithMethodName(const QString &, const qm::XmlDocument &document,
                                                         const Speaker &speaker)
{
    // The user identifier is read from the document's root, not from the response element used
    // below. The check comes first so that a rejected answer is dropped before anything is posted;
    // an accepted registration has no such check.
    if (!ZQBaseHandler::shouldHandleResponse(document.root().childText(kUserIdentifierTagName),
                                             QStringLiteral("RegisterStatus"), speaker))
        return;
    const qm::XmlElement response = ZQNowPlaying::response(document);
    const QString name = ZQNowPlaying::unescaped(response, kCpnameTagName);
    const QVariantMap info = ZQNowPlaying::messageAndCodeInfo(response, kCPMErrorCodeTagName);
    // Refusals for services other than these two are dropped without a notification.
    if (name == ZQSourceNamePandora)
        postNotificationName(kCPMPandoraRegistrationErrorNotification, speaker, info);
    else if (name == ZQSourceNameiHeart)
        postNotificationName(kCPMiHeartRegistrationErrorNotification, speaker, info);
}

// ---- ZQCPMDeviceInfo

void ZQCPMDeviceInfo::positiveResponseWithMethodName(const QString &, const qm::XmlDocument &document,
                                                     const Speaker &speaker)
{
    const qm::XmlElement response = ZQNowPlaying::response(document);
    const QString name = ZQNowPlaying::unescaped(response, kCpnameTagName);
    const QString code = ZQNowPlaying::unescaped(response, kRegistrationCodeTagName);
    const QString status = ZQNowPlaying::unescaped(response, kSigninStatusTagName);
    const QString address = ZQNowPlaying::unescaped(response, kRegistrationURLTagName);
    // For Amazon one constant serves both as the name to match and as the identifier to look up;
    // WispMusic has a separate constant for each. Other names leave the sources alone.
    if (name == ZQSourceIDAmazon)
        signInByNumber(*this, speaker, ZQSourceIDAmazon, status);
    else if (name == ZQSourceNameWispMusic)
        signInByNumber(*this, speaker, ZQSourceIDWispMusic, status);
    // Posted for any service name, also when no source was written above, with all four values
    // passed on as text.
    postNotificationName(kCPMDeviceInfoNotification, speaker,
                         {{kZQCPName, name}, {kZQRegistrationCodeKey, code}, {kZQSignInStatus, status},
                          {kRegistrationURLTagName, address}});
}

void ZQCPMDeviceInfo::negativeResponseWithMethodName(const QString &, const qm::XmlDocument &document,
                                                     const Speaker &speaker)
{
    // The key is the same as for a successful answer, so observers must look for the error code
    // and message keys to recognise a refusal.
    postNotificationName(kCPMDeviceInfoNotification, speaker, numberedError(ZQNowPlaying::response(document)));
}
