/*
 * Applies a speaker's answers about its current input and its attached AV devices to the speaker
 * object, and sends the queries that must follow. An input answer either replaces the connection
 * source and posts old and new input together, or leads to an ACM-mode query. A device event leads
 * to a query for the full device list, whose answer replaces the list, is announced, and then sets
 * off queries of its own. An answer without a resolvable speaker ends at once, with nothing
 * posted.
 */
#include "model/requests/uic/ZQUICInputSources.h"

#include "model/ZQRequestConstants.h"
#include "model/requests/ZQNowPlaying.h"
#include "model/speaker/ZQRemoteDeviceInfo.h"
#include "model/speaker/ZQSpeaker.h"
#include "model/speaker/ZQSpeakerSource.h"
#include "platform/NotificationCenter.h"
#include "platform/TextValue.h"

namespace {

const QLatin1String kSubmodeTagName{"submode"};
const QLatin1String kConnectionTagName{"connection"};
const QLatin1String kDeviceNameTagName{"devicename"};
const QLatin1String kAvSourceListTagName{"avsourcelist"};
const QLatin1String kAvSourceTagName{"avsource"};
const QLatin1String kAvDeviceIpTagName{"avdeviceip"};
const QLatin1String kAvDeviceMacTagName{"avdevicemacaddr"};
const QLatin1String kAvDeviceNameTagName{"avdevicename"};
const QLatin1String kAvDeviceTypeTagName{"avdevicetype"};
const QLatin1String kAvDeviceMultichTagName{"avdevicemultichinfo"};

// Only the two exact texts count as a connection; everything else, empty text included, means not
// connected.
int32_t connectionStatus(const QString &text)
{
    if (text == QLatin1String(kZQSpeakerConnectionStatusOn))
        return kZQSourceConnected;
    if (text == QLatin1String(kZQSpeakerConnectionStatusNoFile))
        return kZQSourceConnectedNoFile;
    return kZQSourceNotConnected;
}

} // namespace

// ---- ZQUICCurrentFunc

void ZQUICCurrentFunc::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                      const Speaker &speaker)
{
    const auto owner = ZQNowPlaying::speakerOf(speaker);
    if (!owner)
        return;
    const qm::XmlElement response = ZQNowPlaying::response(document);
    const QString function = response.childText(kFunctionTagName);
    const QString submode = response.childText(kSubmodeTagName);
    const QString connection = response.childText(kConnectionTagName);
    const QString deviceName = response.childText(kDeviceNameTagName);

    // Both values must match: the Wi-Fi function with another submode is handled as an ordinary
    // input below. On this path the connection source is left alone and this method posts nothing.
    if (function == QLatin1String(kZQWifiFunctionMode) && submode == QLatin1String(kZQSpeakerSubModeDevice)) {
        // The ACM-mode answer tells which network input this is.
        applyOnMainQueue([owner] { owner->performActionWithTemplateAndParams(kUICGetAcmMode); });
        return;
    }
    // Worked out now and captured by value, because the method name is only a reference and the
    // block may run after this call has returned.
    const QString name = notificationKeyFromMethodName(method);
    // The previous input is what earlier answers left: read it in the block.
    applyOnMainQueue([owner, function, submode, connection, deviceName, name] {
        // Must come before setConnectionSource below, or the new input would be reported as the
        // previous one. A change from "a" to "b" posts "b" as the function and "a" as the previous
        // function; with no source yet, the previous one is empty.
        const auto previous = owner->connectionSource();
        const QString previousFunction = previous ? previous->functionMode() : QString();
        // A new source is made for each answer and filled completely before the speaker gets it,
        // so nothing carries over from the previous input.
        auto source = ZQSpeakerSourceFactory::sourceFromString(function);
        const auto info = owner->remoteDeviceInfo();
        // Missing device information or an unset speaker type counts as not 2 and leaves the flag
        // alone.
        if (info && info->speakerType().value_or(0) == 2)
            source->setZQSoundBar(true);
        source->setSubMode(submode);
        source->setConnectionStatus(connectionStatus(connection));
        source->setDeviceName(deviceName);
        // Tested apart from the speaker type above, so one source can get both flags.
        if (info && info->mxSpeakerType() == 3)
            source->setZQQuorvin(true);
        // Set before the post, so an observer that asks the speaker for its source gets the new
        // one.
        owner->setConnectionSource(source);
        // Posted from within the block because the previous function is known only here.
        qm::NotificationCenter::defaultCenter().post(
            name, speakerObject(owner),
            {{kZQResponseDataStatusKey, QString(kZQResponseDataStatusOk)},
             {kZQResponseCurrentFuncFunctionKey, function},
             {kZQResponseCurrentFuncSubmodeKey, submode},
             {kZQResponseCurrentFuncConnectionKey, connection},
             {kZQResponseCurrentFuncDeviceNameKey, deviceName},
             {kZQResponsePreviousFuncFunctionKey, previousFunction}});
    });
}

// ---- ZQUICAvSourceAll

uint64_t ZQUICAvSourceAll::deviceTypeFromString(const QString &text)
{
    const QString type = text.toLower();
    if (type == QLatin1String(kZQAVDeviceTypeStringTV))
        return 1;
    if (type == QLatin1String(kZQAVDeviceTypeStringBDP))
        return 2;
    if (type == QLatin1String(kZQAVDeviceTypeStringPVR))
        return 3;
    if (type == QLatin1String(kZQAVDeviceTypeStringBDHTS))
        return 4;
    // An unknown type doesn't drop the device: it is listed with type 0.
    return 0;
}

void ZQUICAvSourceAll::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                      const Speaker &speaker)
{
    const auto owner = ZQNowPlaying::speakerOf(speaker);
    if (!owner)
        return;
    const qm::XmlElement response = ZQNowPlaying::response(document);
    QList<std::shared_ptr<ZQAVSpeakerSource>> devices;
    // The count works only as a switch. At 0 the elements aren't read and the list stays empty; at
    // any other value all matching elements are taken, however many there are.
    if (qm::intValue(response.childText(kListCountTagName)) != 0) {
        for (const qm::XmlElement &element : response.firstChild(kAvSourceListTagName).children(kAvSourceTagName)) {
            auto device = std::make_shared<ZQAVSpeakerSource>();
            device->setDeviceType(deviceTypeFromString(element.childText(kAvDeviceTypeTagName)));
            device->setDeviceIP(element.childText(kAvDeviceIpTagName));
            device->setDeviceMACAddr(element.childText(kAvDeviceMacTagName));
            device->setDeviceName(element.childText(kAvDeviceNameTagName));
            device->setMultichCapable(element.childText(kAvDeviceMultichTagName) == QLatin1String("on"));
            devices.append(device);
        }
    }
    QVariantMap userInfo{{kZQResponseDataStatusKey, QString(kZQResponseDataStatusOk)}};
    // An empty list is announced by leaving its key out, so observers must allow for the key being
    // absent.
    if (!devices.isEmpty())
        userInfo.insert(kZQAVSourcesList, QVariant::fromValue(devices));
    // Also runs with an empty list, which removes the devices of an earlier answer.
    applyOnMainQueue([owner, devices] { owner->setAVSources(devices); });
    postNotificationName(notificationKeyFromMethodName(method), speaker, userInfo);
    if (devices.isEmpty())
        return;
    // Queued apart from the write above, so the new list is stored and its notification issued
    // before these queries are sent. The ACM mode is asked for once, the HTS information once per
    // device of type 4, by its MAC address: a "tv" and two "bdhts" devices make three queries.
    applyOnMainQueue([owner, devices] {
        owner->performActionWithTemplateAndParams(kUICGetAcmMode);
        for (const auto &device : devices)
            if (device->deviceType() == 4)
                owner->performActionWithTemplateAndParams(kUICGetHtsMainInfo, {device->deviceMACAddr()});
    });
}

// ---- ZQUICAvSourceAddedEvent, ZQUICAvSourceDeletedEvent

void ZQUICAvSourceAddedEvent::positiveResponseWithMethodName(const QString &, const qm::XmlDocument &,
                                                             const Speaker &speaker)
{
    // The event's content isn't read and no single device is added or removed; the full list asked
    // for here replaces the old one. That is why the deleted event can inherit this method
    // unchanged.
    if (const auto owner = ZQNowPlaying::speakerOf(speaker))
        applyOnMainQueue([owner] { owner->performActionWithTemplateAndParams(kUICGetAvSourceAll); });
}
