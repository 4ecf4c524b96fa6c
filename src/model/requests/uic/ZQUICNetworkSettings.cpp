/*
 * Applies a speaker's answers about its network, current input, switches, firmware and playback
 * errors. Most handlers copy the values out of the XML, queue a main-queue block that skips a
 * missing speaker, and then post a notification whether or not the block had a speaker to change.
 * Firmware progress differs: its block decides whether there is something to post. Most negative
 * answers are just logged and leave the speaker as it was; a failed manual upgrade also clears the
 * pending flag and is announced.
 */
#include "model/requests/uic/ZQUICNetworkSettings.h"

#include "model/ZQRequestConstants.h"
#include "model/content/ZQMusicItem.h"
#include "model/requests/ZQNowPlaying.h"
#include "model/speaker/ZQRemoteDeviceInfo.h"
#include "model/speaker/ZQSpeaker.h"
#include "model/speaker/ZQSpeakerSource.h"
#include "model/speaker/ZQWiFiAp.h"
#include "platform/Log.h"
#include "platform/TextValue.h"

using ZQNowPlaying::response;
using ZQNowPlaying::speakerOf;

namespace {

const QLatin1String kSsidTagName{"ssid"};
const QLatin1String kChTagName{"ch"};
const QLatin1String kConnectionTypeTagName{"connectiontype"};
const QLatin1String kRssiTagName{"rssi"};
const QLatin1String kWifiDirectSsidTagName{"wifidirectssid"};
const QLatin1String kWifiDirectRssiTagName{"wifidirectrssi"};
const QLatin1String kWifiDirectChTagName{"wifidirectch"};
const QLatin1String kFunctionTag{"function"};
const QLatin1String kSubmodeTag{"submode"};
const QLatin1String kConnectionTag{"connection"};
const QLatin1String kDeviceNameTag{"devicename"};
const QLatin1String kNetworkStandByModeTagName{"networkstandbymode"};
const QLatin1String kLedTagName{"led"};
const QLatin1String kAutoUpdateTagName{"autoupdate"};
const QLatin1String kKpiTagName{"kpi"};
const QLatin1String kUpgradeStatusTagName{"upgradestatus"};
const QLatin1String kCurrentVersionTagName{"currentversion"};
const QLatin1String kEventTagName{"event"};
const QLatin1String kDestinationVersionTagName{"destinationversion"};
const QLatin1String kPercentStatusTagName{"percentstatus"};
const QLatin1String kOn{"on"};
// Compared exactly; other non-empty text makes an access point unsecured.
const QLatin1String kLock{"lock"};

// Accepts a null speaker and then logs an empty name. It posts nothing, so a screen waiting for an
// answer hears nothing from here.
void logFailed(const QString &what, const ZQBaseHandler::Speaker &speaker)
{
    qm::log(QStringLiteral("Failed to Get/Set %1. Speaker name : %2").arg(what, speaker ? speaker->name() : QString()));
}

// A copy of the values that ap info and unregister answers have in common, small enough to travel
// into the queued block.
struct NetworkStatus
{
    QString ssid, channel, connectionType;
    qint64 rssi = 0;
};

NetworkStatus networkStatusOf(const qm::XmlElement &answer)
{
    // The values are matched to the members by position. Three of them are strings, so swapping
    // two would still compile and fill the wrong fields. A channel "6" is stored as "CH6", an
    // empty one as just "CH".
    return {answer.childText(kSsidTagName), QStringLiteral("CH%1").arg(answer.childText(kChTagName)),
            answer.childText(kConnectionTypeTagName), qm::longLongValue(answer.childText(kRssiTagName))};
}

// Belongs in a main-queue block, as both callers have it. All four fields are overwritten, also
// with empty text.
void storeNetworkStatus(ZQSpeaker &target, const NetworkStatus &status)
{
    target.setSsid(status.ssid);
    target.setChannel(status.channel);
    target.setConnectionType(status.connectionType);
    target.setRssiValue(status.rssi);
}

// An on/off switch: on exactly for "on", letter case included.
void applySwitch(ZQBaseHandler &handler, const qm::XmlDocument &document, const ZQBaseHandler::Speaker &speaker,
                 const QString &tag, void (ZQSpeaker::*set)(bool), const QString &notification)
{
    // "On" or "1" count as off, and so does an empty value: the switch is then set to off, not
    // left alone.
    const bool on = response(document).childText(tag) == kOn;
    // The setter comes in as a member pointer, which lets three switches share this block. The
    // speaker is cast outside the block, and the captured pointer keeps it alive until the block
    // has run.
    handler.applyOnMainQueue([target = speakerOf(speaker), on, set] {
        if (target)
            ((*target).*set)(on);
    });
    // Posted after the block is queued, so observers on the main queue find the new value already
    // stored.
    handler.postNotificationName(notification, speaker);
}

// Sorts the text into three states; unknown or empty text falls through to not connected.
int32_t connectionStatusOf(const QString &text)
{
    if (text == QLatin1String(kZQSpeakerConnectionStatusOn))
        return kZQSourceConnected;
    if (text == QLatin1String(kZQSpeakerConnectionStatusNoFile))
        return kZQSourceConnectedNoFile;
    return kZQSourceNotConnected;
}

} // namespace

// ---- access points

void ZQUICApInfo::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                 const Speaker &speaker)
{
    const qm::XmlElement answer = response(document);
    const NetworkStatus status = networkStatusOf(answer);
    const QString directSsid = answer.childText(kWifiDirectSsidTagName);
    // Built even when there is no direct link, but used just when the direct SSID is filled.
    const QString directChannel = QStringLiteral("CH%1").arg(answer.childText(kWifiDirectChTagName));
    const qint64 directRssi = qm::longLongValue(answer.childText(kWifiDirectRssiTagName));
    applyOnMainQueue([target = speakerOf(speaker), status, directSsid, directChannel, directRssi] {
        if (!target)
            return;
        storeNetworkStatus(*target, status);
        // Without a Wi-Fi Direct link the last one reported stays.
        if (!directSsid.isEmpty()) {
            // The SSID alone decides for all three values: with an empty SSID and a channel "11",
            // neither channel nor signal changes.
            target->setWifissid(directSsid);
            target->setWifichannel(directChannel);
            target->setWifirssiValue(directRssi);
        }
    });
    postNotificationName(kUICNetworkStatusNotification, speaker);
}

void ZQUICApInfo::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                 const Speaker &speaker)
{
    logFailed(QStringLiteral("ap info"), speaker);
}

void ZQUICUnregisterDevice::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                           const Speaker &speaker)
{
    // Takes the same four fields as the ap info answer and posts the same notification, so
    // observers cannot tell the two apart. The Wi-Fi Direct values are not touched.
    const NetworkStatus status = networkStatusOf(response(document));
    applyOnMainQueue([target = speakerOf(speaker), status] {
        if (target)
            storeNetworkStatus(*target, status);
    });
    postNotificationName(kUICNetworkStatusNotification, speaker);
}

void ZQUICUnregisterDevice::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                           const Speaker &speaker)
{
    logFailed(QStringLiteral("unregister device"), speaker);
}

void ZQUICApList::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                 const Speaker &speaker)
{
    // From the first "ap" on, every following sibling counts, whatever its name.
    const QList<qm::XmlElement> entries = response(document).firstChild(kApListTagName).children();
    // For children named "x", "ap", "y" this ends at 1, and both "ap" and "y" are read as access
    // points. If there is no "ap", it ends at the list's size, the second loop does not run and
    // nothing is posted.
    qsizetype first = 0;
    while (first < entries.size() && entries[first].name() != kApTagName)
        ++first;
    ZQWiFiApList points;
    for (qsizetype i = first; i < entries.size(); ++i) {
        const QString name = entries[i].childText(kApNameTagName);
        const QString lock = entries[i].childText(kApLockStatusTagName);
        // Since later siblings count whatever their name, one without a name or lock status also
        // ends the handling here, with no notification and no partial list.
        if (name.isEmpty() || lock.isEmpty())
            return; // an unusable entry drops the whole answer
        auto point = std::make_shared<ZQWiFiAp>();
        point->setName(name);
        // Text and picture follow from this one flag, so they cannot disagree.
        const bool secured = lock == kLock;
        point->setLockstatus(secured ? QStringLiteral("Security enabled network") : QStringLiteral("Unsecured network"));
        point->setLockimage(secured ? QStringLiteral("settings_ic_wifi_lock.png") : QStringLiteral("settings_ic_wifi.png"));
        points.append(point);
    }
    if (points.isEmpty())
        return;
    // The list travels in the notification alone; the speaker does not keep it.
    postNotificationName(UICApListNotification, speaker, {{kApListTagName, QVariant::fromValue(points)}});
}

// ---- the current input's connection

void ZQUICConnectionStatus::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                           const Speaker &speaker)
{
    const qm::XmlElement answer = response(document);
    const QString function = answer.childText(kFunctionTag);
    const QString submode = answer.childText(kSubmodeTag);
    const QString connection = answer.childText(kConnectionTag);
    const QString deviceName = answer.childText(kDeviceNameTag);
    applyOnMainQueue([target = speakerOf(speaker), function, submode, connection, deviceName] {
        if (!target)
            return;
        // For USB the connection also decides about the now-playing record; other functions leave
        // that record alone.
        if (function == QLatin1String(kZQUsbFunctionMode)) {
            if (connection == QLatin1String(kZQSpeakerConnectionStatusOn)) {
                // A new record with an empty item replaces the old one, so nothing of the previous
                // drive's track or stream carries over.
                auto record = std::make_shared<ZQMixedMusicItem>();
                record->setMusicItem(std::make_shared<ZQMusicItem>());
                target->setMixedMusicItem(record);
            } else if (const auto record = target->mixedMusicItem(); record && record->musicItem()) {
                // The status is set before the item is let go, so whoever still holds the item
                // sees that it stopped. This branch covers each state other than on, including a
                // drive without files.
                record->musicItem()->setPlaybackStatus(4); // the speaker's "disable"
                record->setMusicItem(nullptr);
            }
        }
        // The current-function answer is the one that replaces the source; this only fills it.
        auto source = target->connectionSource();
        // An existing source is kept even if its kind does not match the function just reported;
        // the function text matters here when there is no source yet.
        if (!source) {
            source = ZQSpeakerSourceFactory::sourceFromString(function);
            target->setConnectionSource(source);
        }
        source->setSubMode(submode);
        // From here on each value overwrites the source's earlier one, empty text included.
        source->setConnectionStatus(connectionStatusOf(connection));
        source->setDeviceName(deviceName);
        const auto info = target->remoteDeviceInfo();
        // False when the remote device info is not known yet, and set again with each such answer.
        source->setZQQuorvin(info && info->mxSpeakerType() == 3);
    });
    // The status tells that the speaker answered, not that the input is connected: a "not
    // connected" answer is posted as OK too.
    postNotificationName(kUICConnectionStatusNotification, speaker,
                         {{kZQResponseDataStatusKey, QString(kZQResponseDataStatusOk)}});
}

// ---- device switches and terms

void ZQUICNetworkStandByMode::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                             const Speaker &speaker)
{
    // Tag, setter and notification have to belong together; the compiler would accept the setter
    // of another switch.
    applySwitch(*this, document, speaker, kNetworkStandByModeTagName, &ZQSpeaker::setNetworkStandByMode,
                kUICNetworkStandByModeNotification);
}

void ZQUICNetworkStandByMode::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                             const Speaker &speaker)
{
    logFailed(QStringLiteral("networkStandByMode"), speaker);
}

void ZQUICLedStatus::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                    const Speaker &speaker)
{
    applySwitch(*this, document, speaker, kLedTagName, &ZQSpeaker::setFrontLed, kUICLedStatusNotification);
}

void ZQUICLedStatus::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                    const Speaker &speaker)
{
    logFailed(QStringLiteral("led status"), speaker);
}

void ZQUICAutoUpdate::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                     const Speaker &speaker)
{
    applySwitch(*this, document, speaker, kAutoUpdateTagName, &ZQSpeaker::setAutoUpdate,
                kUICSoftwareAutoUpdateNotification);
}

void ZQUICAutoUpdate::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                     const Speaker &speaker)
{
    logFailed(QStringLiteral("auto update"), speaker);
}

void ZQUICKPIValue::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                   const Speaker &speaker)
{
    // Converted before queuing, so the block carries a number and not the answer.
    const qint64 kpi = qm::longLongValue(response(document).childText(kKpiTagName));
    applyOnMainQueue([target = speakerOf(speaker), kpi] {
        if (target)
            target->setTermNConditionKpi(kpi);
    });
    postNotificationName(KUICTermNConditionKPINotification, speaker);
}

void ZQUICKPIValue::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                   const Speaker &speaker)
{
    qm::log(QStringLiteral("Term and condition error negative response"));
}

// ---- firmware

void ZQUICSpeakerUpgradeStatus::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                               const Speaker &speaker)
{
    // Kept as text for the speaker; the number made from it serves the check below and nothing
    // else.
    const QString progress = response(document).childText(kUpgradeStatusTagName);
    // Whether an upgrade is pending is what earlier answers left: read it in the block.
    applyOnMainQueue([target = speakerOf(speaker), progress, speaker] {
        // With no upgrade pending, "0" is dropped, while "5" is stored and announced. With one
        // pending, "0" is stored too, so the display can start at zero.
        if (!target || (!target->needsUpgrade() && qm::intValue(progress) <= 0))
            return;
        target->setUpdateProgress(progress);
        // Posted from inside the block because the check above is made there; posting outside
        // would announce dropped values as well.
        ZQNowPlaying::post(kUICManualSpeakerUpdateProgressChangedNotification, speaker);
    });
}

void ZQUICManualSpeakerUpgrade::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                               const Speaker &speaker)
{
    const qm::XmlElement answer = response(document);
    const QString current = answer.childText(kCurrentVersionTagName);
    const QString destination = answer.childText(kDestinationVersionTagName);
    const QString percent = answer.childText(kPercentStatusTagName);
    // Each event other than "start" is handled as a stop, an empty one included.
    const bool start = answer.childText(kEventTagName) == QLatin1String("start");
    qm::log(start ? QStringLiteral("ZQUICManualSpeakerUpgradeHandler Start!!")
                  : QStringLiteral("ZQUICManualSpeakerUpgradeHandler Stop!!"));
    applyOnMainQueue([target = speakerOf(speaker), current, destination, percent, start] {
        if (!target)
            return;
        target->setDestinationVersion(destination);
        // Lasts for a stop; a start overwrites it with "0" just below.
        target->setUpdateProgress(percent);
        if (start) {
            // A plain text comparison that knows no newer or older: "1.2" against "1.1" needs an
            // upgrade, and equal texts do not, even though the upgrade was started.
            target->setNeedsUpgrade(current != destination);
            target->setUpdateProgress(QStringLiteral("0"));
            target->setIsRespondManualUpdate(true);
        } else {
            target->setNeedsUpgrade(false);
            // Both flags fall together on a stop, while destination version and progress keep what
            // this answer said.
            target->setIsRespondManualUpdate(false);
        }
    });
    postNotificationName(kUICManualSpeakerUpgradeNotification, speaker);
}

void ZQUICManualSpeakerUpgrade::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                               const Speaker &speaker)
{
    // Clears the pending flag alone; progress, destination version and the manual-update flag keep
    // their last values. A later progress answer of "0" is then dropped, since no upgrade is
    // pending.
    applyOnMainQueue([target = speakerOf(speaker)] {
        if (target)
            target->setNeedsUpgrade(false);
    });
    postNotificationName(kUICManualSpeakerUpgradeFailedNotification, speaker);
    qm::log(QStringLiteral("Failed Manual Speaker Upgrade. Speaker name : %1").arg(speaker ? speaker->name() : QString()));
}

void ZQUICSpeakerUpgradeEvent::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                              const Speaker &speaker)
{
    // Carries no details: nothing is read from the answer, and the speaker's fields stay
    // unchanged.
    postNotificationName(KUICSpeakerUpgradeEventNotification, speaker);
}

void ZQUICManualSpeakerUpgradeErrorEvent::positiveResponseWithMethodName(const QString &method,
                                                                         const qm::XmlDocument &document,
                                                                         const Speaker &speaker)
{
    postNotificationName(KUICManualSpeakerUpgradeErrorEventNotification, speaker);
}

// ---- playback errors

void ZQUICErrorEvent::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                     const Speaker &speaker)
{
    const qm::XmlElement answer = response(document);
    // The code may come under either of two tags; the second is looked at when the first is empty.
    QString code = answer.childText(kUICErrorCodeTagName);
    if (code.isEmpty())
        code = answer.childText(kCPMErrorCodeTagName);
    failedResponseNode(code, speaker);
}

// Sorts the codes into network errors, unreadable or unopenable tracks, and the rest. The first
// two groups stop playback and the rest is ignored without a log entry.
void ZQUICErrorEvent::failedResponseNode(const QString &code, const Speaker &speaker)
{
    // Stays empty for the two network errors, so their stop notification names no error code.
    QVariantMap stopInfo;
    if (code == QLatin1String("NETWORK_ERROR") || code == QLatin1String("NETWORK_TIMEOUT_ERROR")) {
        qm::log(code);
    } else if (code == QLatin1String("DMS_PARSING_ERROR") || code == QLatin1String("URL_OPEN_FAIL")) {
        qm::log(QStringLiteral("DMS_PARSING_ERROR"));
        // The players manager shows "unable to play this track" for this code, for both errors.
        stopInfo.insert(kZQErrorCodeKey, QStringLiteral("URL_OPEN_FAIL"));
    } else {
        // Leaves before both posts, so an unknown or empty code does not stop playback.
        return;
    }
    // The stop goes out before the general error, and just the stop carries the code.
    // "DMS_PARSING_ERROR" thus gives a stop with "URL_OPEN_FAIL" and then an error without
    // details.
    postNotificationName(kUICStopPlaybackEventNotification, speaker, stopInfo);
    postNotificationName(kZQPlaybackErrorNotification, speaker);
}
