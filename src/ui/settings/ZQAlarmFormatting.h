#pragma once
// The rules the alarm windows share for times, slots and station texts. Times are the speaker's
// own hour and minute texts (24-hour clock) and never pass through a time zone; they are shown
// in the fixed English (United States) form "7:05 AM". Pure functions, any thread.

#include <QSet>
#include <QString>
#include <QTime>

#include <optional>

namespace ZQAlarmFormatting {

// What a time that cannot be read shows.
inline constexpr char kUnreadableTime[] = "12.00 AM";

// "h:mm AM" of a time.
QString twelveHourText(const QTime &time);
// The alarm list's time: `hour` ":" `minutes` read as "HH:mm", an hour of 24 or more read as
// "00"; "12.00 AM" when nothing can be read.
QString listTimeText(const QString &hour, const QString &minutes);
// The clock window's time: read as "HH:mm" as it stands; "12.00 AM" when it cannot be read.
QString clockTimeText(const QString &hour, const QString &minutes);

// The editor's fields at opening for `time`: the hour "01".."12", the minutes, and whether it is
// afternoon.
struct TwelveHourFields
{
    QString hour;
    QString minutes;
    bool afternoon = false;
};
TwelveHourFields twelveHourFields(const QTime &time);

// A 12-hour hour (1..12) with its half of the day as a 24-hour hour (0..23).
int to24Hour(int hour12, bool afternoon);
// A 24-hour hour (0..23) as a 12-hour hour (1..12); `afternoon` tells its half of the day.
int to12Hour(int hour24, bool *afternoon = nullptr);
// Two digits.
QString twoDigits(int value);

// One step of the editor's hour field. 24-hour mode runs 0..23; 12-hour mode runs 1..12 and
// toggles `afternoon` when the step crosses between 11 and 12 (11 AM up is 12 PM, 12 PM down is
// 11 AM, 1 PM down is 12 PM).
int stepHour(int hour, bool up, bool twentyFourHour, bool *afternoon);
// One step of the minutes, 0..59 round.
int stepMinutes(int minutes, bool up);
// A typed hour kept inside the mode's range: 0..23, or 1..12 (above 12 becomes 12).
int clampTypedHour(int hour, bool twentyFourHour);

// The slot a new alarm takes among `used` (0, 1, 2): none free gives nothing; a speaker whose
// only alarm is in slot 2 gets slot 1.
std::optional<int> freeSlot(const QSet<int> &used);

// A station text as the alarm command carries it: percent-escaped UTF-8 for an address, with
// "=", "?" and "&" escaped as well ("Rock & Roll" is "Rock%20%26%20Roll").
QString escapedStationText(const QString &text);
// The inverse, for showing an escaped text.
QString unescapedStationText(const QString &text);
// A stored text as the editor holds it for an edit: "%", "=", "?" and "&" escaped, the rest as is.
QString escapedQueryCharacters(const QString &text);

} // namespace ZQAlarmFormatting
