/*
 * Turns a speaker's answers about its alarms and its sleep timer into changes of the speaker
 * object. A positive answer is first read into plain values or new alarm objects, then a block
 * queued with applyOnMainQueue writes them to the speaker, and only after that is the notification
 * posted. The blocks read the speaker's current list when they run, so answers that arrive close
 * together build on one another. A speaker that can't be resolved leaves the model as it was, but
 * the notification still goes out.
 */
#include "model/requests/uic/ZQUICAlarms.h"

#include "model/ZQRequestConstants.h"
#include "model/content/ZQAlarm.h"
#include "model/requests/ZQNowPlaying.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Log.h"
#include "platform/TextValue.h"

using ZQNowPlaying::response;
using ZQNowPlaying::speakerOf;

namespace {

const QLatin1String kTotalIndexCountTagName{"totalindexcount"};
const QLatin1String kAlarmListTagName{"alarmList"};
// Has two uses: in the full list it names an entry, in the answers about a single alarm it holds
// the on/off text.
const QLatin1String kAlarmTagName{"alarm"};
// Used where the slot is an element of its own; entries of the full list carry it as an attribute
// instead.
const QLatin1String kIndexTagName{"index"};
// Compared exactly, so any other text, "On" included, counts as off.
const QLatin1String kOn{"on"};

// The line must hold a %1 for the speaker's name; without a speaker an empty name is filled in.
void logFailure(const QString &line, const ZQBaseHandler::Speaker &speaker)
{
    qm::log(line.arg(speaker ? speaker->name() : QString()));
}

// A refused write, deletion or switch is announced, so a window waiting on it can keep what the
// user entered and say why.
void announceRefusal(ZQBaseHandler &handler, const QString &notification, const qm::XmlDocument &document,
                     const ZQBaseHandler::Speaker &speaker)
{
    handler.postNotificationName(notification, speaker, ZQNowPlaying::messageInfo(response(document)));
}

// The fields both alarm answers share; the slot and the on/off flag come from different places.
std::shared_ptr<ZQAlarm> alarmFrom(const qm::XmlElement &element, const std::shared_ptr<ZQSpeaker> &speaker)
{
    // The alarm is new and known to no one else until the caller's block files it, so it can be
    // filled before the main queue is reached. The caller still has to set the slot and the on/off
    // flag.
    auto alarm = std::make_shared<ZQAlarm>();
    alarm->setSpeaker(speaker);
    // Hour, minutes and week stay text as received; of these fields only the volume becomes a
    // number.
    alarm->setHour(element.childText(QStringLiteral("hour")));
    alarm->setMinutes(element.childText(QStringLiteral("min")));
    alarm->setWeek(element.childText(QStringLiteral("week")));
    alarm->setVolume(qm::longLongValue(element.childText(QStringLiteral("volume"))));
    // The station's texts come escaped like every answer's: an address holding "&" must not be
    // kept as "&amp;", or an edit would write it back so.
    alarm->setTitle(ZQNowPlaying::unescaped(element, QStringLiteral("title")));
    alarm->setDescriptionString(ZQNowPlaying::unescaped(element, QStringLiteral("description")));
    alarm->setThumbnailUrl(ZQNowPlaying::unescaped(element, QStringLiteral("thumbnail")));
    alarm->setStationUrl(ZQNowPlaying::unescaped(element, QStringLiteral("stationurl")));
    return alarm;
}

} // namespace

// ---- AllAlarmInfo

void ZQUICAllAlarmInfo::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                       const Speaker &speaker)
{
    // Captured by the block below, which keeps the speaker alive until it has run. It can be null,
    // hence the test there.
    const auto target = speakerOf(speaker);
    const qm::XmlElement answer = response(document);
    ZQAlarmList alarms;
    // The total only decides whether the list is read at all. How many alarms are taken depends on
    // the elements found, not on this number.
    if (qm::longLongValue(answer.childText(kTotalIndexCountTagName)) > 0) {
        // From the first "alarm" on, every following sibling is an alarm, whatever its name.
        const QList<qm::XmlElement> entries = answer.firstChild(kAlarmListTagName).children();
        // With the children "x", "alarm", "y", first stops at 1 and two alarms are read. Without
        // any "alarm", first reaches the size and the second loop does nothing.
        qsizetype first = 0;
        while (first < entries.size() && entries[first].name() != kAlarmTagName)
            ++first;
        for (qsizetype i = first; i < entries.size(); ++i) {
            auto alarm = alarmFrom(entries[i], target);
            const QList<qm::XmlAttribute> attributes = entries[i].attributes();
            // The slot is the value of the entry's first attribute, whatever its name; an entry
            // without attributes gets slot 0.
            alarm->setIndex(attributes.isEmpty() ? 0 : qm::longLongValue(attributes.first().value));
            alarm->setSet(entries[i].childText(QStringLiteral("set")) == kOn);
            alarms.append(alarm);
        }
    }
    // A total of 0 means the speaker holds no alarm: keeping the old ones would show deleted alarms.
    applyOnMainQueue([target, alarms] {
        if (target)
            target->setAlarms(alarms);
    });
    postNotificationName(kUICAllAllarmInfoNotification, speaker);
}

// The alarms held so far stay in place.
void ZQUICAllAlarmInfo::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                       const Speaker &speaker)
{
    logFailure(QStringLiteral("Failed to GetAlarmInfo. Speaker name : %1"), speaker);
}

// ---- AlarmInfo

void ZQUICAlarmInfo::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                    const Speaker &speaker)
{
    const auto target = speakerOf(speaker);
    const qm::XmlElement answer = response(document);
    // Here the answer itself is the alarm, with no list around it, so its fields are read straight
    // from the response.
    auto alarm = alarmFrom(answer, target);
    alarm->setIndex(qm::longLongValue(answer.childText(kIndexTagName)));
    alarm->setSet(answer.childText(kAlarmTagName) == kOn);
    applyOnMainQueue([target, alarm] {
        if (!target)
            return;
        // Read inside the block, not before it: when two saved alarms arrive in quick succession,
        // the second is appended to a list that already holds the first.
        ZQAlarmList alarms = target->alarms();
        alarms.append(alarm); // also when the slot is listed: the next full list settles it
        target->setAlarms(alarms);
    });
    postNotificationName(kUICAlarmInfoNotification, speaker);
}

// Nothing is appended, so the list still shows what was there before the attempt.
void ZQUICAlarmInfo::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                    const Speaker &speaker)
{
    logFailure(QStringLiteral("Failed to SetAlarmInfo. Speaker name : %1"), speaker);
    announceRefusal(*this, kUICAlarmInfoErrorNotification, document, speaker);
}

// ---- AlarmOnOff

void ZQUICAlarmOnOff::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                     const Speaker &speaker)
{
    const qm::XmlElement answer = response(document);
    const bool on = answer.childText(kAlarmTagName) == kOn;
    const qint64 index = qm::longLongValue(answer.childText(kIndexTagName));
    applyOnMainQueue([target = speakerOf(speaker), on, index] {
        if (!target)
            return;
        // The matching alarm is changed in place and the list itself stays as it is. A slot that
        // isn't listed changes nothing, yet the notification is still posted.
        for (const auto &alarm : target->alarms()) {
            if (alarm && alarm->index() == index) {
                alarm->setSet(on);
                break;
            }
        }
    });
    postNotificationName(kUICAlarmOnOffNotification, speaker);
}

void ZQUICAlarmOnOff::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                     const Speaker &speaker)
{
    logFailure(QStringLiteral("Failed to SetAlarmOnOff. Speaker name : %1"), speaker);
    announceRefusal(*this, kUICAlarmOnOffErrorNotification, document, speaker);
}

// ---- DelAlarm

void ZQUICDelAlarm::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                   const Speaker &speaker)
{
    // Only "index" elements name slots: a sibling of another name is no slot, not slot 0.
    QList<qint64> named;
    // The slots are copied out as numbers, so the block needs nothing from the document. With
    // slots 1 and 3 named, alarms 0, 1, 3 shrink to 0; with none named, every alarm stays.
    for (const qm::XmlElement &index : response(document).children(kIndexTagName))
        named.append(qm::longLongValue(index.text()));
    applyOnMainQueue([target = speakerOf(speaker), named] {
        if (!target)
            return;
        ZQAlarmList kept;
        for (const auto &alarm : target->alarms())
            if (alarm && !named.contains(alarm->index()))
                kept.append(alarm);
        target->setAlarms(kept);
    });
    postNotificationName(kUICDelAlarmNotification, speaker);
}

// The list is left alone, so the alarm that was to be deleted stays visible.
void ZQUICDelAlarm::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                   const Speaker &speaker)
{
    logFailure(QStringLiteral("Failed to DelAlarm. Speaker name : %1"), speaker);
    announceRefusal(*this, kUICDelAlarmErrorNotification, document, speaker);
}

// ---- sleep timer

void ZQUICSleepTime::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                    const Speaker &speaker)
{
    // Serves both reading and setting the timer: either way the speaker's answer, not the value
    // asked for, is what gets stored.
    const qm::XmlElement answer = response(document);
    const QString option = answer.childText(kSleepOptionTagName);
    const double seconds = double(qm::longLongValue(answer.childText(kSleepTimeTagName)));
    applyOnMainQueue([target = speakerOf(speaker), option, seconds] {
        if (!target)
            return;
        target->setSleepOption(option);
        target->setSleepTime(seconds);
    });
    postNotificationName(kUICSleepTimeNotification, speaker);
}

void ZQUICSleepTime::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                    const Speaker &speaker)
{
    logFailure(QStringLiteral("Failed to Get/Set sleep time. Speaker name : %1"), speaker);
}

// The event is read for the remaining time only. While time is left, the sleep option keeps the
// value an earlier answer gave it.
void ZQUICSleepTimeEvent::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                         const Speaker &speaker)
{
    const qint64 left = qm::longLongValue(response(document).childText(kSleepTimeTagName));
    applyOnMainQueue([target = speakerOf(speaker), left] {
        if (!target)
            return;
        target->setSleepTime(double(left));
        // No option is taken from the event, so the end of the timer has to be turned into "off"
        // here. The now-playing record may be missing; where it exists it is kept and only its
        // item is cleared.
        if (left == 0) {
            target->setSleepOption(QStringLiteral("off"));
            if (const auto record = target->mixedMusicItem())
                record->setMusicItem(nullptr);
        }
    });
    // Posted after the block that clears the item has been queued, and ahead of the timer's own
    // notification.
    if (left == 0)
        postNotificationName(kMusicItemDidChangeNotification, speaker);
    postNotificationName(kUICSleepTimeEventNotification, speaker);
}

void ZQUICSleepTimeEvent::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                         const Speaker &speaker)
{
    logFailure(QStringLiteral("Failed with SleepTimeEvent. Speaker name : %1"), speaker);
}
