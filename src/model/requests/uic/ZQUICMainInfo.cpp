/*
 * Turns the XML answers about a speaker into writes on the speaker object and notifications. A
 * handler that writes first reads its texts from the response element, then hands finished values
 * to applyOnMainQueue, and only then calls postNotificationName, so observers find the speaker
 * already updated. Answers that carry one plain text share storeText, while the main information
 * works out group mode, group type and surround data together. A refused main-information query
 * leads to a new request through a delayed block on the main queue. The retry delay is the one
 * changeable value kept at file level.
 */
#include "model/requests/uic/ZQUICMainInfo.h"

#include "model/ZQClientSocket.h"
#include "model/ZQRequestConstants.h"
#include "model/ZQSpeakerAction.h"
#include "model/speaker/ZQDefaultSpeakerName.h"
#include "model/speaker/ZQRemoteDeviceInfo.h"
#include "model/speaker/ZQSpeaker.h"
#include "model/speaker/ZQSpeakerVolume.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/TextValue.h"

#include <QImage>

#include <atomic>
#include <optional>

namespace {

qm::XmlElement responseOf(const qm::XmlDocument &document)
{
    // The answers keep their fields in one element directly under the root, so the handlers start
    // here; "speakerip" is the exception and is read from the root itself.
    return document.root().firstChild(kResponseTagName);
}

std::shared_ptr<ZQSpeaker> speakerOf(const ZQBaseHandler::Speaker &speaker)
{
    // Gives null both for a null link and for a link that is not a ZQSpeaker, which is why callers
    // test the result before they write.
    return std::dynamic_pointer_cast<ZQSpeaker>(speaker);
}

const QLatin1String kGroupTypeMain{"M"};
const QLatin1String kGroupTypeSubValue{"S"};
const QLatin1String kPartyOnValue{"on"};

// Kept as a plain count of milliseconds so that it can be atomic: a refusal reads it on the thread
// that delivers the answer, while setRetryDelay may be called from another.
std::atomic<qint64> g_retryDelayMs{2000};

// Whether the speaker is still the registry's speaker of its connection and that connection is up.
bool stillReachable(const std::shared_ptr<ZQSpeakerLink> &speaker)
{
    ZQSpeakerDirectory *directory = ZQSpeakerDirectory::shared();
    const ZQClientSocket *connection = speaker->clientSocket();
    // These tests come first because the lookup below dereferences both pointers.
    if (!directory || !connection || !speaker->isConnected())
        return false;
    // The result is compared with this very object. If the directory has since tied the socket to
    // a different speaker object, the old one counts as gone and must not be asked again.
    return directory->speakerWithSocket(&connection->clientSocket()) == speaker;
}

} // namespace

std::chrono::milliseconds ZQUICMainInfo::retryDelay()
{
    return std::chrono::milliseconds(g_retryDelayMs.load());
}

void ZQUICMainInfo::setRetryDelay(std::chrono::milliseconds delay)
{
    // Takes effect for refusals that arrive from now on; a retry already queued keeps the delay it
    // was queued with.
    g_retryDelayMs.store(delay.count());
}

bool ZQUICMainInfo::isSurroundChannelType(const QString &channelType)
{
    // Entries must be lower case, since the text is lowered before the comparison. The whole text
    // has to match: "FL" passes, "front left" does not.
    static const QStringList kTypes = {"fr", "fl", "c", "rl", "rr", "front"};
    return kTypes.contains(channelType.toLower());
}

bool ZQUICMainInfo::shouldHandleResponse(const QString &identifier, const Speaker &speaker)
{
    return ZQBaseHandler::shouldHandleResponse(identifier, QStringLiteral("MainInfo"), speaker);
}

void ZQUICMainInfo::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                   const Speaker &speaker)
{
    const auto target = speakerOf(speaker);
    if (!target)
        return;
    const qm::XmlElement response = responseOf(document);
    const QString party = response.childText(kPartyTagName);
    const QString syncMode = response.childText(QStringLiteral("groupmode"));
    const QString realMac = response.childText(QStringLiteral("spkmacaddr"));
    const int32_t acmMode = ZQSpeaker::speakerAcmModeFromString(syncMode);
    // The mode for a speaker inside a group: 2 when the sync mode text maps to 1, otherwise 1. It
    // is used only if the answer gives the type "M" or "S".
    const int32_t groupedMode = acmMode == 1 ? 2 : 1;

    // Stays 0 for a speaker that is neither main nor sub. Party mode keeps it too: typeText is
    // left empty there, so the later test for "M" cannot succeed.
    int32_t groupMode = 0;
    std::optional<int32_t> groupType; // unchanged in party mode
    QString partyMain, typeText, mainIp, mainMac, count;
    if (party == kPartyOnValue) {
        partyMain = response.childText(kPartyMainTagName);
    } else {
        typeText = response.childText(kGroupTypeTagName);
        groupType = ZQSpeaker::speakerGroupTypeFromString(typeText);
        // Only a sub has a main to point at, so the main's address and MAC are read for "S" alone.
        // Type "S" with an acmMode of 1 gives groupMode 2.
        if (typeText == kGroupTypeSubValue) {
            mainIp = response.childText(kGroupMainIPTagName);
            mainMac = response.childText(kGroupMainMacAddr);
            groupMode = groupedMode;
        }
        count = response.childText(kGroupSpkNumTagName);
    }
    if (typeText == kGroupTypeMain)
        groupMode = groupedMode;

    QVariantMap info{{kZQResponseDataStatusKey, QString(kZQResponseDataStatusOk)}};
    // The party main and the group keys exclude each other. An answer with party "on" but an empty
    // party main takes the second branch: it is posted as not main, without address or count,
    // because those texts were not read.
    if (!partyMain.isEmpty()) {
        info.insert(kZQResponsePartyMainIPKey, partyMain);
    } else {
        info.insert(kZQResponseGroupSpeakerIsMain, typeText == kGroupTypeMain);
        if (!mainIp.isEmpty())
            info.insert(kZQResponseGroupMainIPKey, mainIp);
        if (!mainMac.isEmpty())
            info.insert(kZQResponseGroupMainMacAddrKey, mainMac);
        if (!count.isEmpty())
            info.insert(kZQResponseGroupSpeakersCount, count);
    }

    const QString channelType = response.childText(kZQChannelTypeTagName);
    const int32_t channelVolume = qm::intValue(response.childText(kZQChannelVolumeTagName));
    // Count and main MAC are read again here because the surround test needs them in every case,
    // while the variables above stay empty in party mode, and mainMac also for a main speaker.
    const QString anyCount = response.childText(kGroupSpkNumTagName);
    const QString anyMainMac = response.childText(kGroupMainMacAddr);
    std::shared_ptr<ZQSurroundInfo> surround;
    // All conditions must hold, or surround stays null. "FL" with "avsync", count "3" and a
    // non-zero main MAC builds a record, with the channel type in the letter case received. An
    // empty count or MAC is not excluded by the last two tests.
    if (!channelType.isEmpty() && isSurroundChannelType(channelType) && syncMode == QLatin1String("avsync")
        && anyCount.toLower() != QLatin1String("0") && anyMainMac.toLower() != QLatin1String("00:00:00:00:00:00")) {
        surround = std::make_shared<ZQSurroundInfo>();
        surround->setChannelType(channelType);
        surround->setChannelVolume(channelVolume);
    }

    // The block holds its own copies and a strong reference to the speaker, so the speaker lives
    // at least until the values are written.
    applyOnMainQueue([target, groupMode, realMac, acmMode, groupType, channelVolume, surround] {
        target->setGroupMode(groupMode);
        if (!realMac.isEmpty())
            if (const auto record = target->remoteDeviceInfo())
                record->setRealMacAddress(realMac);
        target->setAcmMode(acmMode);
        // No type was read in party mode, so the last known one stays.
        if (groupType)
            target->setGroupType(*groupType);
        target->setChannelVolume(channelVolume);
        // Called with null as well: skipping the call would leave the record of an earlier
        // surround set in place. The channel volume above is likewise written whether or not there
        // is a record.
        target->setSurroundInfo(surround);
    });
    postNotificationName(kUICMainInfoNotification, speaker, info);
}

void ZQUICMainInfo::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                   const Speaker &speaker)
{
    if (!speaker)
        return;
    // Without its main information the speaker never reaches the bar: ask again, without a limit,
    // for as long as it is listed and connected. The delayed block holds the speaker weakly, so
    // nothing of the retry outlives the speaker's departure.
    std::weak_ptr<ZQSpeakerLink> weak = speaker;
    // Each refusal queues one block. The request it sends can be refused in turn, which leads back
    // here, so the repetition needs neither a loop nor a counter.
    qm::mainQueue().after(retryDelay(), [weak] {
        const auto again = weak.lock();
        // Tested when the wait ends, because the speaker may have disconnected or left the
        // directory in the meantime.
        if (again && stillReachable(again))
            ZQSpeakerAction::startActionWithTemplate(kUICGetMainInfo, again);
    });
}

void ZQUICHtsMainInfo::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                      const Speaker &speaker)
{
    // Nothing is written to the speaker here, so no cast is needed and the answer goes out as a
    // notification only.
    const qm::XmlElement response = responseOf(document);
    const QString htsMac = response.childText(kHtsMacAddrTagName);
    QString partyMain, groupType, mainIp, mainMac;
    if (response.childText(kPartyTagName) == kPartyOnValue) {
        partyMain = response.childText(kPartyMainTagName);
    } else {
        groupType = response.childText(kGroupTypeTagName);
        if (groupType == kGroupTypeSubValue) {
            mainIp = response.childText(kGroupMainIPTagName);
            mainMac = response.childText(kGroupMainMacAddr);
        }
    }
    // Read in party mode too, but posted only when there is no party main.
    const QString count = response.childText(kGroupSpkNumTagName);

    QVariantMap info{{kZQResponseDataStatusKey, QString(kZQResponseDataStatusOk)}};
    if (!htsMac.isEmpty())
        info.insert(kZQResponseHTSMacAddrKey, htsMac);
    if (!partyMain.isEmpty()) {
        info.insert(kZQResponsePartyMainIPKey, partyMain);
    } else {
        // True for "S" alone. A group's main, type "M", also gives false, so observers must not
        // take false to mean that the speaker is in no group.
        info.insert(kZQResponseGroupSpeakerIsGrouped, groupType == kGroupTypeSubValue);
        if (!mainIp.isEmpty())
            info.insert(kZQResponseGroupMainIPKey, mainIp);
        if (!mainMac.isEmpty())
            info.insert(kZQResponseGroupMainMacAddrKey, mainMac);
        if (!count.isEmpty())
            info.insert(kZQResponseGroupSpeakersCount, count);
    }
    postNotificationName(notificationKeyFromMethodName(method), speaker, info);
}

bool ZQUICSpkName::shouldHandleResponse(const QString &identifier, const Speaker &speaker)
{
    return ZQBaseHandler::shouldHandleResponse(identifier, QStringLiteral("GetSpkName"), speaker);
}

void ZQUICSpkName::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                  const Speaker &speaker)
{
    const auto target = speakerOf(speaker);
    if (!target)
        return;
    // The name is shown: unescaped once, here, for the speaker and for the observers alike.
    const QString name = qm::htmlUnescape(responseOf(document).childText(QStringLiteral("spkname")));
    const QString address = document.root().childText(QStringLiteral("speakerip"));
    const auto preset = ZQDefaultSpeakerName::defaultImageNameFromName(name);
    const QString imagePath = qm::Resources::path(QStringLiteral("images"), preset->normalImageName(), QStringLiteral("png"));
    // Loaded before the block so that reading the file does not hold up the main queue; QImage,
    // unlike QPixmap, may be used outside the GUI thread. Without a path the icon is a null image.
    const QImage icon = imagePath.isEmpty() ? QImage() : QImage(imagePath);
    applyOnMainQueue([target, name, icon] {
        target->setName(name);
        target->setNameIcon(icon);
    });
    postNotificationName(notificationKeyFromMethodName(method), speaker,
                         {{QStringLiteral("data"), name}, {QStringLiteral("ip"), address}});
}

void ZQUICSpkName::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                  const Speaker &speaker)
{
    const QString text = QStringLiteral("\n Playstatus error: %1")
                             .arg(qm::htmlUnescape(responseOf(document).childText(kErrorMessageTagName)));
    // Posted under a fixed error name, not one derived from the method, so observers can tell it
    // from a received name. The speaker's stored name and icon are left as they were.
    postNotificationName(kUICSpkNameErrorNotification, speaker, {{QStringLiteral("error"), text}});
    qm::log(text);
}

namespace {

// Stores the text of the answer's `element` on the speaker with `store`, then posts
// `notification` (none when empty), in the handler's one main-queue block.
template <typename Text>
void storeText(ZQBaseHandler &handler, const qm::XmlDocument &document, const ZQBaseHandler::Speaker &speaker,
               const QString &element, void (ZQSpeaker::*store)(Text), const QString &notification = QString())
{
    const auto target = speakerOf(speaker);
    if (!target)
        return;
    // An empty text is not filtered out: it is stored, and announced if a notification was given.
    const QString text = responseOf(document).childText(element);
    // Text is deduced from the setter's parameter, so setters taking a QString by value or by
    // const reference both fit. The write is queued before the post below, which passes no info:
    // observers read the new value from the speaker.
    handler.applyOnMainQueue([target, store, text] { ((*target).*store)(text); });
    if (!notification.isEmpty())
        handler.postNotificationName(notification, speaker);
}

void logFailed(const QString &what, const ZQBaseHandler::Speaker &speaker)
{
    // One arg call fills both places, so a "%1" inside a speaker's name is not taken for a
    // placeholder. A null speaker is logged with an empty name.
    qm::log(QStringLiteral("Failed to Get/Set %1. Speaker name : %2").arg(what, speaker ? speaker->name() : QString()));
}

} // namespace

void ZQUICSpeakerBuyer::parse(const qm::XmlDocument &document, const Speaker &speaker)
{
    // No notification name is passed, so the buyer is stored without being announced.
    storeText(*this, document, speaker, QStringLiteral("buyer"), &ZQSpeaker::setSpeakerBuyer);
}

void ZQUICSpeakerWifiRegion::parse(const qm::XmlDocument &document, const Speaker &speaker)
{
    storeText(*this, document, speaker, QStringLiteral("wifi"), &ZQSpeaker::setWifiRegion);
}

void ZQUICSoftwareVersion::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                          const Speaker &speaker)
{
    storeText(*this, document, speaker, QStringLiteral("version"), &ZQSpeaker::setSoftwareVersion,
              kUICsoftwareVersionNotification);
}

void ZQUICSoftwareVersion::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                          const Speaker &speaker)
{
    // A refusal leaves only this log line: the stored version stays and nothing is posted.
    logFailed(QStringLiteral("software version"), speaker);
}

void ZQUICSubSoftwareVersion::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                             const Speaker &speaker)
{
    // The element "Subversion1" fills the micom version, kept apart from the "version" text that
    // ZQUICSoftwareVersion stores.
    storeText(*this, document, speaker, QStringLiteral("Subversion1"), &ZQSpeaker::setMicomVersion,
              kUICMicomVersionNotification);
}

void ZQUICSubSoftwareVersion::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                             const Speaker &speaker)
{
    logFailed(QStringLiteral("micom software version"), speaker);
}

void ZQUICTethraOutput::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                       const Speaker &speaker)
{
    const auto target = speakerOf(speaker);
    if (!target)
        return;
    // Only the exact text "fixed" gives 0. Any other text, an empty one or "Fixed" included, gives
    // 1.
    const int64_t output = responseOf(document).childText(QStringLiteral("tethraoutput")) == QLatin1String("fixed") ? 0 : 1;
    applyOnMainQueue([target, output] { target->setTethraOutput(output); });
    postNotificationName(kUICTethraOutputNotification, speaker);
}

void ZQUICTethraOutput::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                       const Speaker &speaker)
{
    logFailed(QStringLiteral("tethraOutput"), speaker);
}
