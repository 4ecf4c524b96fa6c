// The alarm windows' shared rules: the list's and the clock's time texts, the editor's 12-hour
// fields and its conversions and steps, the slot a new alarm takes, and the station escaping.

#include "ui/settings/ZQAlarmFormatting.h"

#include <gtest/gtest.h>

namespace {

namespace F = ZQAlarmFormatting;

TEST(AlarmFormattingTest, ListAndClockTimes)
{
    struct Case
    {
        const char *hour;
        const char *minutes;
        const char *list;
        const char *clock;
    };
    // The fallback text has a dot, "12.00 AM", while real midnight has a colon, "12:00 AM", so a
    // failed parse stays distinct from 00:00. The two functions part only on an hour past 23 with
    // valid minutes: for 24 and 15 the list keeps the minutes and shows "12:15 AM", the clock
    // falls back. Minutes of 60, empty text and letters give the fallback in both.
    const Case cases[] = {
        {"07", "05", "7:05 AM", "7:05 AM"},     {"12", "30", "12:30 PM", "12:30 PM"}, {"00", "00", "12:00 AM", "12:00 AM"},
        {"23", "59", "11:59 PM", "11:59 PM"},   {"24", "15", "12:15 AM", "12.00 AM"}, {"31", "07", "12:07 AM", "12.00 AM"},
        {"ab", "cd", "12.00 AM", "12.00 AM"},   {"", "", "12.00 AM", "12.00 AM"},     {"12", "60", "12.00 AM", "12.00 AM"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(F::listTimeText(QString::fromLatin1(c.hour), QString::fromLatin1(c.minutes)), QString::fromLatin1(c.list))
            << c.hour << ":" << c.minutes;
        EXPECT_EQ(F::clockTimeText(QString::fromLatin1(c.hour), QString::fromLatin1(c.minutes)), QString::fromLatin1(c.clock))
            << c.hour << ":" << c.minutes;
    }
}

TEST(AlarmFormattingTest, EditorFieldsAndHourConversions)
{
    const F::TwelveHourFields afternoon = F::twelveHourFields(QTime(14, 5));
    EXPECT_EQ(afternoon.hour, QStringLiteral("02"));
    EXPECT_EQ(afternoon.minutes, QStringLiteral("05"));
    EXPECT_TRUE(afternoon.afternoon);
    // The padded field text goes back through toInt, so "02" with the afternoon flag becomes 2 +
    // 12 = 14.
    EXPECT_EQ(F::twoDigits(F::to24Hour(afternoon.hour.toInt(), afternoon.afternoon)), QStringLiteral("14"));
    const F::TwelveHourFields midnight = F::twelveHourFields(QTime(0, 0));
    EXPECT_EQ(midnight.hour, QStringLiteral("12"));
    EXPECT_FALSE(midnight.afternoon);

    EXPECT_EQ(F::to24Hour(12, false), 0);
    EXPECT_EQ(F::to24Hour(12, true), 12);
    EXPECT_EQ(F::to24Hour(7, true), 19);
    EXPECT_EQ(F::to24Hour(7, false), 7);
    // One flag serves all three calls, so to12Hour has to write it both ways: hour 0 must clear
    // the true left by hour 19.
    bool pm = false;
    EXPECT_EQ(F::to12Hour(19, &pm), 7);
    EXPECT_TRUE(pm);
    EXPECT_EQ(F::to12Hour(0, &pm), 12);
    EXPECT_FALSE(pm);
    EXPECT_EQ(F::to12Hour(12, &pm), 12);
    EXPECT_TRUE(pm);
    // Converting there and back must return each hour of the day, including 0 and 12, where plain
    // adding or subtracting of 12 fails.
    for (int hour = 0; hour < 24; ++hour) {
        bool half = false;
        const int twelve = F::to12Hour(hour, &half);
        EXPECT_EQ(F::to24Hour(twelve, half), hour) << hour;
    }

    // A typed 18 stays in 24-hour mode and is 12 in 12-hour mode.
    EXPECT_EQ(F::clampTypedHour(18, true), 18);
    EXPECT_EQ(F::clampTypedHour(18, false), 12);
    // The lower bound depends on the mode: 12-hour fields run from 1 to 12, so 0 rises to 1, and
    // 24-hour fields stop at 23.
    EXPECT_EQ(F::clampTypedHour(0, false), 1);
    EXPECT_EQ(F::clampTypedHour(30, true), 23);
}

TEST(AlarmFormattingTest, StepsToggleTheHalfOfTheDayOnlyBetweenElevenAndTwelve)
{
    struct Case
    {
        int hour;
        bool up;
        bool twentyFour;
        bool afternoon;
        int next;
        bool nextAfternoon;
    };
    const Case cases[] = {
        {11, true, false, false, 12, true},  // 11 AM up: 12 PM
        {12, true, false, true, 1, true},    // 12 PM up: 1 PM
        {1, false, false, true, 12, true},   // 1 PM down: 12 PM
        {12, false, false, true, 11, false}, // 12 PM down: 11 AM
        {12, false, false, false, 11, true}, // 12 AM down: 11 PM
        {23, true, true, false, 0, false},   // 24-hour mode wraps and has no half
        {0, false, true, false, 23, false},  {11, true, true, false, 12, false},
    };
    for (const Case &c : cases) {
        // stepHour reads the flag and writes it back, so it works on a copy and the table row
        // stays const.
        bool afternoon = c.afternoon;
        EXPECT_EQ(F::stepHour(c.hour, c.up, c.twentyFour, &afternoon), c.next) << c.hour << (c.up ? " up" : " down");
        EXPECT_EQ(afternoon, c.nextAfternoon) << c.hour << (c.up ? " up" : " down");
    }
    int minutes = 58;
    QStringList seen;
    // Each result is stored back in minutes before the next step, so the values run 58, 59, 0, 1
    // and cross the wrap.
    for (int i = 0; i < 3; ++i)
        seen << F::twoDigits(minutes = F::stepMinutes(minutes, true));
    // The parentheses keep the commas of the braced list from splitting the macro's arguments.
    EXPECT_EQ(seen, (QStringList{"59", "00", "01"}));
    EXPECT_EQ(F::stepMinutes(0, false), 59);
}

TEST(AlarmFormattingTest, FreeSlots)
{
    struct Case
    {
        QSet<int> used;
        std::optional<int> slot;
    };
    // The lowest unused slot of 0 to 2 wins, so a gap is filled first: 0 and 2 taken gives 1. With
    // all three taken there is no slot.
    const Case cases[] = {
        {{}, 0}, {{0}, 1}, {{1}, 0}, {{2}, 1}, {{0, 1}, 2}, {{0, 2}, 1}, {{1, 2}, 0}, {{0, 1, 2}, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(F::freeSlot(c.used), c.slot) << c.used.size();
}

TEST(AlarmFormattingTest, StationTextsAreEscapedForTheCommand)
{
    EXPECT_EQ(F::escapedStationText(QStringLiteral("Rock & Roll")), QStringLiteral("Rock%20%26%20Roll"));
    // Colons and slashes stay as they are, while ?, = and & are escaped.
    EXPECT_EQ(F::escapedStationText(QStringLiteral("http://radio.example/s?id=5&x=1")),
              QStringLiteral("http://radio.example/s%3Fid%3D5%26x%3D1"));
    // Escaping works on UTF-8 bytes, so é becomes two escapes, and a literal percent sign becomes
    // %25.
    EXPECT_EQ(F::escapedStationText(QStringLiteral("Café 100%")), QStringLiteral("Caf%C3%A9%20100%25"));
    EXPECT_EQ(F::unescapedStationText(F::escapedStationText(QStringLiteral("Rock & Roll = ?"))), QStringLiteral("Rock & Roll = ?"));
    EXPECT_EQ(F::escapedQueryCharacters(QStringLiteral("a=b?c&d e")), QStringLiteral("a%3Db%3Fc%26d e"));
    // A percent sign is escaped even where it already begins an escape: %20 becomes %2520, which
    // one decoding turns back into the text %20. Spaces are left alone here, unlike in
    // escapedStationText.
    EXPECT_EQ(F::escapedQueryCharacters(QStringLiteral("a%20b 100%")), QStringLiteral("a%2520b 100%25"));
}

} // namespace
