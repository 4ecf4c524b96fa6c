/*
 * Takes a speaker's volume and mute answers, decides whether this client should act on them, and
 * stores the reported values in the speaker objects. For volume, parse reads the envelope and asks
 * shouldHandleResponse about an accepted answer; the positive handler then sets the level, posts a
 * notification and requests the mute state. A refused change is reported and followed by a new
 * query, since the speaker kept its own level. Changes to the speaker objects run in blocks given
 * to applyOnMainQueue. The home-theatre handlers also look up their units inside such a block.
 */
#include "model/requests/uic/ZQUICVolumeLevel.h"

#include "model/ZQRequestConstants.h"
#include "model/ZQSpeakerAction.h"
#include "model/registry/ZQGroupsManager.h"
#include "model/speaker/ZQHTSSpeaker.h"
#include "model/speaker/ZQRemoteDeviceInfo.h"
#include "model/speaker/ZQSpeakerGroup.h"
#include "model/speaker/ZQSpeakerVolume.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/TextValue.h"

#include <exception>

namespace {

qm::XmlElement responseOf(const qm::XmlDocument &document)
{
    return document.root().firstChild(kResponseTagName);
}

// Text for the log lines only: entities in the speaker's message are decoded, and an empty message
// becomes "Unknown".
QString errorText(const qm::XmlDocument &document)
{
    const QString message = qm::htmlUnescape(responseOf(document).childText(kErrorMessageTagName));
    return message.isEmpty() ? QStringLiteral("Unknown") : message;
}

// Null when the link is null or is not a ZQSpeaker, so callers have to check the result before
// using it.
std::shared_ptr<ZQSpeaker> speakerOf(const ZQBaseHandler::Speaker &speaker)
{
    return std::dynamic_pointer_cast<ZQSpeaker>(speaker);
}

// Only the exact lower-case "off" means not muted: "on", "OFF" and an empty text all give true.
bool isMuted(const QString &text)
{
    return text != QLatin1String("off");
}

// The request name of the answer's identifier; null when the identifier is no request record.
QString requestNameOf(const QString &identifier, const ZQBaseHandler::Speaker &speaker, QString *deviceName = nullptr)
{
    QVariantMap record;
    if (!ZQBaseHandler::parseResponse(identifier, speaker, record))
        return QString();
    // Reached only for a parsed identifier; otherwise the caller's string keeps what it held, so
    // callers pass in an empty one.
    if (deviceName)
        *deviceName = record.value(kZQDeviceNameKey).toString();
    return record.value(kZQRequestNameKey).toString();
}

} // namespace

QList<std::shared_ptr<ZQHTSSpeaker>> htsUnitsWithMac(const ZQBaseHandler::Speaker &speaker, const QString &mac)
{
    QList<std::shared_ptr<ZQHTSSpeaker>> units;
    const auto answering = speakerOf(speaker);
    const auto group = answering ? ZQGroupsManager::current().groupForSpeaker(answering) : nullptr;
    if (!group)
        return units;
    for (const auto &sub : group->subSpeakers()) {
        // A member without a reported type counts as type 0 and is skipped. The address comparison
        // is case-sensitive.
        const auto info = sub ? sub->remoteDeviceInfo() : nullptr;
        if (!info || info->speakerType().value_or(0) != 5 || info->realMacAddress() != mac)
            continue;
        // The type number does not prove the class, so a member that fails the cast is left out
        // and the list never holds a null.
        if (auto unit = std::dynamic_pointer_cast<ZQHTSSpeaker>(sub))
            units.append(unit);
    }
    return units;
}

// ---- ZQUICVolumeLevel

void ZQUICVolumeLevel::parse(const qm::XmlDocument &document, const Speaker &speaker)
{
    const qm::XmlElement root = document.root();
    if (root.isNull())
        return;
    const QString method = root.childText(kMethodTagName);
    const QString result = root.firstChild(kResponseTagName).attribute(kResponseTagResultAttributeName);
    const QString identifier = root.childText(kUserIdentifierTagName);

    if (result == kOkStatusName) {
        // Starts as true so that a filter that throws costs only a log line: the answer is then
        // still handled.
        bool handle = true;
        try {
            handle = shouldHandleResponse(identifier, speaker);
        } catch (const std::exception &e) {
            qm::log(QString::fromUtf8(e.what()));
        }
        if (handle)
            positiveResponseWithMethodName(method, document, speaker);
    } else if (result == kNgStatusName) {
        // Noted as the filter would, without its verdict.
        requestMethodName = requestNameOf(identifier, speaker);
        negativeResponseWithMethodName(method, document, speaker);
        // An identifier that is no request record leaves the name null, which matches no change
        // request, so nothing is asked again. The device name is not compared here: another
        // client's refused change also leads to a new query.
        if (requestMethodName == setRequestName())
            reReadVolume(document, speaker);
    }
}

// Decides by request name and sender. With this client named "A", a "GetVolume" answer is handled
// for "A" and dropped for "B", while a "SetVolume" answer is dropped for "A" and handled for "B",
// whose change this client has yet to learn. Subclasses swap the two names through getRequestName
// and setRequestName and keep the rule.
bool ZQUICVolumeLevel::shouldHandleResponse(const QString &identifier, const Speaker &speaker)
{
    QString device;
    requestMethodName = requestNameOf(identifier, speaker, &device);
    // Without a request name the answer cannot be tied to any client, so it is let through.
    if (requestMethodName.isNull())
        return true;
    // A null speaker makes the answer count as another client's.
    const bool mine = speaker && device == speaker->clientSocketMobileName();
    if (requestMethodName == getRequestName() && !mine)
        return false; // another client's query
    if (requestMethodName == setRequestName() && mine)
        return false; // the echo of this client's own change
    return true;
}

void ZQUICVolumeLevel::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                      const Speaker &speaker)
{
    const auto target = speakerOf(speaker);
    if (!target)
        return;
    // Parsed before queueing, so the block carries a plain number and a shared pointer that keeps
    // the speaker alive until it runs.
    const int32_t level = qm::intValue(responseOf(document).childText(kVolumeTagName));
    applyOnMainQueue([target, level] {
        if (const auto volume = target->volume())
            volume->setCurrentLevel(level);
    });
    postNotificationName(notificationKeyFromMethodName(method), speaker);
    // The volume answer is read for its level only, so the mute state is asked for separately.
    ZQSpeakerAction::startActionWithTemplate(kUICGetMute, speaker);
}

// ZQUICHtsVolumeLevel inherits this, so a refused home-theatre volume request posts the same error
// notification. The stored level stays as it was.
void ZQUICVolumeLevel::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                      const Speaker &speaker)
{
    postNotificationName(kUICVolumeLevelErrorNotification, speaker);
    qm::log(QStringLiteral("\n Volume level error: %1").arg(errorText(document)));
}

void ZQUICVolumeLevel::reReadVolume(const qm::XmlDocument &document, const Speaker &speaker)
{
    ZQSpeakerAction::startActionWithTemplate(kUICGetVolume, speaker);
}

// ---- ZQUICHtsVolumeLevel

void ZQUICHtsVolumeLevel::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                         const Speaker &speaker)
{
    const qm::XmlElement response = responseOf(document);
    const QString mac = response.childText(kHtsMacAddrTagName);
    const int32_t level = qm::intValue(response.childText(kVolumeTagName));
    const QString name = notificationKeyFromMethodName(method);
    // The units joined through earlier answers: looked up once those have taken effect.
    applyOnMainQueue([speaker, mac, level, name] {
        const QList<std::shared_ptr<ZQHTSSpeaker>> units = htsUnitsWithMac(speaker, mac);
        // With no matching unit there is no notification and no mute query either.
        if (units.isEmpty())
            return;
        for (const auto &unit : units)
            if (const auto volume = unit->volume())
                volume->setCurrentLevel(level);
        // Every matching unit gets the level, but the user info names only the last one in member
        // order.
        qm::NotificationCenter::defaultCenter().post(name, speakerObject(speaker),
                                                     {{kZQResponseHTSKey, QVariant::fromValue(units.last())}});
        ZQSpeakerAction::startActionWithTemplate(kUICGetHtsMute, {mac}, speaker);
    });
}

// The refused answer carries the unit's address, which the new query needs to name the same unit.
void ZQUICHtsVolumeLevel::reReadVolume(const qm::XmlDocument &document, const Speaker &speaker)
{
    ZQSpeakerAction::startActionWithTemplate(kUICGetHtsVolume, {responseOf(document).childText(kHtsMacAddrTagName)},
                                             speaker);
}

// ---- ZQUICMuteStatus

bool ZQUICMuteStatus::shouldHandleResponse(const QString &identifier, const Speaker &speaker)
{
    // Only the query name is given to the base filter; unlike the volume handlers, this one has no
    // rule of its own for dropping the echo of a change.
    return ZQBaseHandler::shouldHandleResponse(identifier, QStringLiteral("GetMute"), speaker);
}

// An answer from a link that is not a ZQSpeaker ends here without a notification.
void ZQUICMuteStatus::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                     const Speaker &speaker)
{
    const auto target = speakerOf(speaker);
    if (!target)
        return;
    const bool mute = isMuted(responseOf(document).childText(kMuteTagName));
    applyOnMainQueue([target, mute] { target->setIsMute(mute); });
    postNotificationName(notificationKeyFromMethodName(method), speaker);
}

// Observers are told about a refusal too, but the stored mute flag is not touched.
void ZQUICMuteStatus::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                     const Speaker &speaker)
{
    postNotificationName(kUICMuteStatusNotification, speaker);
    qm::log(QStringLiteral("\n Mute status error: %1").arg(errorText(document)));
}

// ---- ZQUICHtsMuteStatus

bool ZQUICHtsMuteStatus::shouldHandleResponse(const QString &identifier, const Speaker &speaker)
{
    // Same filter as for the speaker's own mute state, under the home-theatre query name.
    return ZQBaseHandler::shouldHandleResponse(identifier, QStringLiteral("GetHtsMute"), speaker);
}

void ZQUICHtsMuteStatus::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                        const Speaker &speaker)
{
    const qm::XmlElement response = responseOf(document);
    const QString mac = response.childText(kHtsMacAddrTagName);
    const bool mute = isMuted(response.childText(kMuteTagName));
    const QString name = notificationKeyFromMethodName(method);
    // The lookup waits for the queue for the same reason as in the volume handler: units joined by
    // earlier answers must be in the group first. The block copies the address, flag and
    // notification name, so it needs nothing from the document.
    applyOnMainQueue([speaker, mac, mute, name] {
        const QList<std::shared_ptr<ZQHTSSpeaker>> units = htsUnitsWithMac(speaker, mac);
        if (units.isEmpty())
            return;
        for (const auto &unit : units)
            unit->setIsMute(mute);
        qm::NotificationCenter::defaultCenter().post(name, speakerObject(speaker),
                                                     {{kZQResponseHTSKey, QVariant::fromValue(units.last())}});
    });
}

// Posts without the unit in the user info, so observers of this notification cannot count on
// kZQResponseHTSKey being there.
void ZQUICHtsMuteStatus::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                        const Speaker &speaker)
{
    postNotificationName(kUICHtsMuteStatusNotification, speaker);
    qm::log(QStringLiteral("\n Mute status error: %1").arg(errorText(document)));
}
