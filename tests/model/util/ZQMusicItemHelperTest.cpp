/*
 * Checks the helpers that turn playback texts into number codes, and times and dates into text and
 * back. The helpers are static and take plain values, so the tests are mostly tables of input and
 * expected result. Bad input is expected to give a fixed fallback instead of an error.
 */
#include "model/util/ZQMusicItemHelper.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(ZQMusicItemHelper, TextsToCodes)
{
    struct Case
    {
        const char *text;
        int playback, shuffle, repeat, stream;
    };
    // Every text goes through all four converters, and one that a converter does not know gives
    // its fallback: 0 for playback, shuffle and stream, 2 for repeat. Matching is case-sensitive,
    // and the empty text counts as "stop" for playback.
    const Case cases[] = {
        {"stop", 3, 0, 2, 0},   {"Stop", 0, 0, 2, 0},    {"", 3, 0, 2, 0},      {"resume", 1, 0, 2, 0},
        {"disable", 4, 0, 2, 0}, {"pause", 2, 0, 2, 0},  {"on", 0, 1, 2, 0},    {"ON", 0, 0, 2, 0},
        {"1", 0, 1, 1, 0},      {"0", 0, 0, 0, 0},       {"off", 0, 0, 0, 0},   {"all", 0, 0, 1, 0},
        {"random", 0, 0, 3, 0}, {"one", 0, 0, 2, 0},     {"station", 0, 0, 2, 1}, {"Station", 0, 0, 2, 0},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(ZQMusicItemHelper::playbackStatusFromString(text), c.playback) << c.text;
        EXPECT_EQ(ZQMusicItemHelper::shuffleModeFromString(text), c.shuffle) << c.text;
        EXPECT_EQ(ZQMusicItemHelper::repeatModeFromString(text), c.repeat) << c.text;
        EXPECT_EQ(ZQMusicItemHelper::streamTypeFromString(text), c.stream) << c.text;
    }
}

TEST(ZQMusicItemHelper, TimeTexts)
{
    // Hours and minutes beyond a clock's range make the whole text invalid and give 0.
    const std::pair<const char *, double> readings[] = {
        {"00:03:25", 205}, {"12:00:00", 43200}, {"23:59:59", 86399}, {"01:02:05", 3725},
        {"abc", 0},        {"", 0},             {"25:00:00", 0},     {"00:61:00", 0},
    };
    for (const auto &[text, seconds] : readings)
        EXPECT_EQ(ZQMusicItemHelper::timeIntervalFromString(QString::fromLatin1(text)), seconds) << text;

    // Fractions are cut, not rounded, and the result wraps at one day: 90000 - 86400 = 3600 gives
    // "01:00:00", and -1 becomes the last second of a day.
    const std::pair<double, const char *> writings[] = {
        {3725.9, "01:02:05"}, {90000, "01:00:00"}, {0, "00:00:00"}, {205, "00:03:25"},
        {86399.99, "23:59:59"}, {-1, "23:59:59"}, {std::nan(""), "00:00:00"},
        {std::numeric_limits<double>::infinity(), "00:00:00"},
    };
    for (const auto &[seconds, text] : writings)
        EXPECT_EQ(ZQMusicItemHelper::stringFromTimeInterval(seconds), QString::fromLatin1(text)) << seconds;
}

TEST(ZQMusicItemHelper, DatesAndTimeStamps)
{
    // Built in local time, so the expected day does not depend on the machine's time zone.
    const QDateTime noon(QDate(2016, 3, 7), QTime(12, 0), Qt::LocalTime);
    EXPECT_EQ(ZQMusicItemHelper::stringValueFromDate(noon.toSecsSinceEpoch() + 0.5), QStringLiteral("2016/03/07"));
    EXPECT_EQ(ZQMusicItemHelper::stringValueFromDate(std::nan("")), QStringLiteral(""));

    // The clock moves on during the test, so the stamp is held between two readings.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    const QString stamp = ZQMusicItemHelper::getCurrentTimeStamp();
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    bool ok = false;
    const qint64 value = stamp.toLongLong(&ok);
    ASSERT_TRUE(ok) << stamp.toStdString();
    EXPECT_GE(value, before);
    EXPECT_LE(value, after + 1); // rounded to the nearest second
}
