#pragma once
// One alarm of a speaker, as the speaker last reported it, and the values of the four alarm
// commands. Only the alarm answers create, change or remove these records (on the main thread, in
// each answer's block); the clock windows read them there and send the commands.
//
// The days mask ("week") holds one bit per week day, written "0x" + upper-case hexadecimal: bit 0
// is Saturday, bits 1 to 6 Sunday to Friday (the order of the editor's day buttons after
// Saturday; to confirm against a real speaker).

#include "model/ZQTemplateManager.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>

class ZQSpeaker;

enum ZQAlarmDay : uint32_t {
    ZQAlarmSaturday = 0x01,
    ZQAlarmSunday = 0x02,
    ZQAlarmMonday = 0x04,
    ZQAlarmTuesday = 0x08,
    ZQAlarmWednesday = 0x10,
    ZQAlarmThursday = 0x20,
    ZQAlarmFriday = 0x40,
};
inline constexpr uint32_t kZQAlarmEveryDay = 0x7F;

class ZQAlarm
{
public:
    std::shared_ptr<ZQSpeaker> speaker() const { return m_speaker.lock(); }
    void setSpeaker(const std::weak_ptr<ZQSpeaker> &value) { m_speaker = value; }
    // The slot on the speaker: 0, 1 or 2.
    int64_t index() const { return m_index; }
    void setIndex(int64_t value) { m_index = value; }
    // 24-hour clock, two digits each.
    QString hour() const { return m_hour; }
    void setHour(const QString &value) { m_hour = value; }
    QString minutes() const { return m_minutes; }
    void setMinutes(const QString &value) { m_minutes = value; }
    QString week() const { return m_week; }
    void setWeek(const QString &value) { m_week = value; }
    int64_t volume() const { return m_volume; }
    void setVolume(int64_t value) { m_volume = value; }
    QString title() const { return m_title; }
    void setTitle(const QString &value) { m_title = value; }
    QString descriptionString() const { return m_descriptionString; }
    void setDescriptionString(const QString &value) { m_descriptionString = value; }
    QString thumbnailUrl() const { return m_thumbnailUrl; }
    void setThumbnailUrl(const QString &value) { m_thumbnailUrl = value; }
    // Empty when the alarm has no station.
    QString stationUrl() const { return m_stationUrl; }
    void setStationUrl(const QString &value) { m_stationUrl = value; }
    bool set() const { return m_set; }
    void setSet(bool value) { m_set = value; }

    // Same speaker (by address), slot, time, days and station texts; the station address, the
    // volume and the on/off state take no part.
    bool isEqual(const ZQAlarm &other) const;
    bool operator==(const ZQAlarm &other) const { return isEqual(other); }
    size_t hash() const;

    // "0x" + the mask in upper-case hexadecimal ("0x0" for no day).
    static QString weekStringFromDays(uint32_t days);
    // The days of a mask text: optional "0x"/"0X", hexadecimal digits up to the first other
    // character; bits above Friday ignored; no digits is no day.
    static uint32_t daysFromWeekString(const QString &week);
    uint32_t days() const { return daysFromWeekString(m_week); }

    // ---- command values, in the order the templates take them
    // "UICSetAlarmInfo": slot, hour, minutes, days, volume, title, description, picture, station,
    // then "on", 0, 10.0 without a station or "off", -1, 0.0 with one.
    TemplateValues setAlarmInfoValues() const;
    // "UICSetAlarmOnOff": the slot and the opposite of the current state.
    TemplateValues alarmOnOffValues() const;
    // "UICDelAlarm": "1", then for slots 0, 1, 2 the slot's number where it is `slot`, else "-1".
    static TemplateValues delAlarmValues(int64_t slot);

    // ---- the commands, sent to the alarm's speaker (nothing when it has gone)
    void save() const;
    void toggle() const;
    void remove() const;
    // Asks `speaker` for all its alarms ("UICGetAlarmInfo").
    static void getAlarmInfo(const std::shared_ptr<ZQSpeaker> &speaker);

private:
    std::weak_ptr<ZQSpeaker> m_speaker;
    int64_t m_index = 0;
    QString m_hour;
    QString m_minutes;
    QString m_week;
    int64_t m_volume = 0;
    QString m_title;
    QString m_descriptionString;
    QString m_thumbnailUrl;
    QString m_stationUrl;
    bool m_set = false;
};

using ZQAlarmList = QList<std::shared_ptr<ZQAlarm>>;

inline size_t qHash(const ZQAlarm &alarm, size_t seed = 0)
{
    return alarm.hash() ^ seed;
}
