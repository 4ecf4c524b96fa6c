/*
 * Compares alarm records, converts the days mask to and from text, and sends an alarm's commands
 * to its speaker. Saving, toggling and removing build a list of values from the record and pass it
 * with a template constant to the speaker, which is held weakly and locked for the length of the
 * call. These methods leave the record as it is, so it shows its old state until its setters are
 * called.
 */
#include "model/content/ZQAlarm.h"

#include "model/ZQRequestConstants.h"
#include "model/speaker/ZQSpeaker.h"

#include <QHash>

bool ZQAlarm::isEqual(const ZQAlarm &other) const
{
    const auto mine = speaker();
    const auto theirs = other.speaker();
    // Two alarms whose speakers have both gone match here; one gone and one alive do not.
    const bool sameSpeaker = (!mine && !theirs) || (mine && theirs && mine->isEqualToSpeaker(*theirs));
    return sameSpeaker && m_index == other.m_index && m_hour == other.m_hour && m_minutes == other.m_minutes
           && m_week == other.m_week && m_title == other.m_title && m_descriptionString == other.m_descriptionString
           && m_thumbnailUrl == other.m_thumbnailUrl;
}

size_t ZQAlarm::hash() const
{
    // Only fields that isEqual compares may go in, or equal alarms could hash differently. Speaker
    // and slot are left out, so alarms differing only in those share a hash.
    return qHashMulti(0, m_hour, m_minutes, m_week, m_title, m_descriptionString, m_thumbnailUrl);
}

QString ZQAlarm::weekStringFromDays(uint32_t days)
{
    return QStringLiteral("0x") + QString::number(days, 16).toUpper();
}

uint32_t ZQAlarm::daysFromWeekString(const QString &week)
{
    QStringView text(week);
    while (!text.isEmpty() && text.front().isSpace())
        text = text.mid(1);
    if (text.size() >= 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X'))
        text = text.mid(2);
    uint32_t value = 0;
    // "0x2A" gives 2, then 2 * 16 + 10 = 42, which is bits 1, 3 and 5: Sunday, Tuesday and
    // Thursday.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        uint32_t digit;
        if (u >= u'0' && u <= u'9')
            digit = u - u'0';
        else if (u >= u'a' && u <= u'f')
            digit = u - u'a' + 10;
        else if (u >= u'A' && u <= u'F')
            digit = u - u'A' + 10;
        else
            break;
        // Only the low seven bits matter; keep the value from overflowing on long texts.
        value = ((value << 4) | digit) & 0xFFFF;
    }
    return value & kZQAlarmEveryDay;
}

TemplateValues ZQAlarm::setAlarmInfoValues() const
{
    const bool noStation = m_stationUrl.isEmpty();
    // Placeholders take values by position, so leaving out or moving an entry would shift those
    // after it.
    return {QString::number(m_index),
            m_hour,
            m_minutes,
            m_week,
            QString::number(m_volume),
            m_title,
            m_descriptionString,
            m_thumbnailUrl,
            m_stationUrl,
            noStation ? QStringLiteral("on") : QStringLiteral("off"),
            TemplateValue(static_cast<long long>(noStation ? 0 : -1)),
            TemplateValue(noStation ? 10.0 : 0.0)};
}

TemplateValues ZQAlarm::alarmOnOffValues() const
{
    // Toggling twice before setSet is called sends the same state twice.
    return {QString::number(m_index), m_set ? QStringLiteral("off") : QStringLiteral("on")};
}

TemplateValues ZQAlarm::delAlarmValues(int64_t slot)
{
    TemplateValues values{QStringLiteral("1")};
    // Slot 2 gives "1", "-1", "-1", "2"; a slot outside 0 to 2 gives "-1" in all three places.
    for (int64_t k = 0; k < 3; ++k)
        values << (k == slot ? QString::number(k) : QStringLiteral("-1"));
    return values;
}

void ZQAlarm::save() const
{
    if (const auto target = speaker())
        target->performActionWithTemplateAndParams(kUICSetAlarmInfo, setAlarmInfoValues());
}

void ZQAlarm::toggle() const
{
    if (const auto target = speaker())
        target->performActionWithTemplateAndParams(kUICSetAlarmOnOff, alarmOnOffValues());
}

void ZQAlarm::remove() const
{
    if (const auto target = speaker())
        target->performActionWithTemplateAndParams(kUICDelAlarm, delAlarmValues(m_index));
}

void ZQAlarm::getAlarmInfo(const std::shared_ptr<ZQSpeaker> &speaker)
{
    if (speaker)
        speaker->performActionWithTemplateAndParams(kUICGetAlarmInfo);
}
