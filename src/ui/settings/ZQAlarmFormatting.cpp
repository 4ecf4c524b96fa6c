/*
 * Converts alarm times between the speakers' 24-hour texts and the 12-hour form on screen, steps
 * and clamps the editor's fields, picks a free alarm slot and escapes station texts. Display goes
 * through one fixed locale, so the system language never changes the AM and PM that
 * twelveHourFields compares against. No function keeps state between calls.
 */
#include "ui/settings/ZQAlarmFormatting.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

namespace ZQAlarmFormatting {

namespace {

// English (United States): "AM" and "PM", as the speakers' own apps show them.
QLocale alarmFormattingLocale()
{
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

// "HH:mm" exactly: two-digit hour 00..23, two-digit minutes.
QTime alarmFormattingRead(const QString &text)
{
    return QTime::fromString(text, QStringLiteral("HH:mm"));
}

} // namespace

QString twelveHourText(const QTime &time)
{
    return alarmFormattingLocale().toString(time, QStringLiteral("h:mm AP"));
}

// Hour "24" with minutes "30" is rewritten to "00:30" and shows "12:30 AM".
QString listTimeText(const QString &hour, const QString &minutes)
{
    const QString joined = hour + QLatin1Char(':') + minutes;
    const QStringList parts = joined.split(QLatin1Char(':'));
    QString text = joined;
    bool ok = false;
    if (parts.size() >= 2 && parts.first().toInt(&ok) >= 24 && ok)
        text = QStringLiteral("00:") + parts.at(1);
    const QTime time = alarmFormattingRead(text);
    return time.isValid() ? twelveHourText(time) : QString::fromLatin1(kUnreadableTime);
}

// No hour is folded here: "24" with "30" shows the unreadable text, where listTimeText shows
// "12:30 AM".
QString clockTimeText(const QString &hour, const QString &minutes)
{
    const QTime time = alarmFormattingRead(hour + QLatin1Char(':') + minutes);
    return time.isValid() ? twelveHourText(time) : QString::fromLatin1(kUnreadableTime);
}

TwelveHourFields twelveHourFields(const QTime &time)
{
    // "hh:mm a", split at ":" and at the blank.
    const QString text = alarmFormattingLocale().toString(time, QStringLiteral("hh:mm AP"));
    const QStringList parts = text.split(QRegularExpression(QStringLiteral("[: ]")));
    TwelveHourFields fields;
    // 19:05 gives "07:05 PM" and so the parts "07", "05" and "PM". With fewer than three parts the
    // fields stay empty and the half stays morning.
    if (parts.size() < 3)
        return fields;
    fields.hour = parts.at(0);
    fields.minutes = parts.at(1);
    fields.afternoon = parts.at(2) != QLatin1String("AM");
    return fields;
}

// 12 is the special case in both halves: 12 PM stays 12 and 12 AM becomes 0, while 7 PM becomes
// 19.
int to24Hour(int hour12, bool afternoon)
{
    if (afternoon)
        return hour12 == 12 ? 12 : (hour12 + 12 > 23 ? 0 : hour12 + 12);
    return hour12 == 12 ? 0 : hour12;
}

// 0 becomes 12 in the morning, 12 stays 12 in the afternoon, and 19 becomes 7. The flag is
// optional.
int to12Hour(int hour24, bool *afternoon)
{
    if (afternoon)
        *afternoon = hour24 >= 12;
    if (hour24 > 12)
        return hour24 - 12 < 1 ? 12 : hour24 - 12;
    return hour24 == 0 ? 12 : hour24;
}

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

int stepHour(int hour, bool up, bool twentyFourHour, bool *afternoon)
{
    const int bottom = twentyFourHour ? 0 : 1;
    const int top = twentyFourHour ? 23 : 12;
    // Wrapping round the range does not change the half: in 12-hour mode 12 up gives 13, which
    // wraps to 1 with the flag untouched.
    int next = up ? hour + 1 : hour - 1;
    if (next > top)
        next = bottom;
    if (next < bottom)
        next = top;
    // The half of the day changes between 11 and 12 only.
    if (!twentyFourHour && afternoon && ((up && hour == 11 && next == 12) || (!up && hour == 12 && next == 11)))
        *afternoon = !*afternoon;
    return next;
}

// The hour is not carried: 59 up gives 0 and leaves the hour to the caller. A value outside the
// range is brought back at the end it passed.
int stepMinutes(int minutes, bool up)
{
    if (up)
        return minutes >= 59 ? 0 : minutes + 1;
    return minutes <= 0 ? 59 : minutes - 1;
}

int clampTypedHour(int hour, bool twentyFourHour)
{
    if (twentyFourHour)
        return hour < 0 ? 0 : (hour > 23 ? 23 : hour);
    return hour < 1 ? 1 : (hour > 12 ? 12 : hour);
}

std::optional<int> freeSlot(const QSet<int> &used)
{
    // Slot 1 comes first as soon as slot 0 or 2 is taken; with nothing used the answer is 0, and
    // with 0 and 1 used it is 2.
    if (!used.contains(1) && (used.contains(0) || used.contains(2)))
        return 1;
    if (!used.contains(0))
        return 0;
    if (!used.contains(2))
        return 2;
    return std::nullopt;
}

// "%" is escaped too, so a text that is already escaped gets a second layer: "%20" becomes
// "%2520".
QString escapedStationText(const QString &text)
{
    // Left as they are: what an address may hold besides the query's own separators.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!*'();/:@+$,#")));
}

QString unescapedStationText(const QString &text)
{
    return QUrl::fromPercentEncoding(text.toUtf8());
}

QString escapedQueryCharacters(const QString &text)
{
    QString out = text;
    // first, so that a "%" the text holds reaches the speaker as itself, not as an escape
    out.replace(QLatin1Char('%'), QStringLiteral("%25"));
    // "A=50%" ends as "A%3D50%25"; with "%" replaced last, the escape made here would itself be
    // escaped to "%253D".
    out.replace(QLatin1Char('='), QStringLiteral("%3D"));
    out.replace(QLatin1Char('?'), QStringLiteral("%3F"));
    out.replace(QLatin1Char('&'), QStringLiteral("%26"));
    return out;
}

} // namespace ZQAlarmFormatting
