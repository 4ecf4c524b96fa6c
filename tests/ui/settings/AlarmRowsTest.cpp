// The alarm windows' rows over two speakers' records: a full list replaces its speaker's rows and
// drops the ticks of rows that went, deletions and on/off answers renew only their speaker's rows,
// and rows are read with a range check.

#include "ui/settings/ZQAlarmRows.h"

#include "model/content/ZQAlarm.h"
#include "model/speaker/ZQRemoteDeviceInfo.h"
#include "model/speaker/ZQSpeaker.h"

#include <gtest/gtest.h>

namespace {

class AlarmRowsTest : public ::testing::Test
{
protected:
    static std::shared_ptr<ZQSpeaker> speakerAt(const QString &ip)
    {
        auto info = std::make_shared<ZQRemoteDeviceInfo>();
        info->setIp(ip);
        return ZQSpeaker::speakerWithInfo(info);
    }
    static std::shared_ptr<ZQAlarm> alarm(const std::shared_ptr<ZQSpeaker> &speaker, int slot, const QString &hour,
                                          bool on = true)
    {
        auto record = std::make_shared<ZQAlarm>();
        record->setSpeaker(speaker);
        record->setIndex(slot);
        record->setHour(hour);
        record->setMinutes(QStringLiteral("00"));
        record->setWeek(QStringLiteral("0x41"));
        record->setSet(on);
        return record;
    }
    static QStringList hours(const ZQAlarmRows &rows)
    {
        QStringList out;
        for (const auto &row : rows.rows())
            out << row->hour();
        return out;
    }
    std::shared_ptr<ZQSpeaker> kitchen = speakerAt(QStringLiteral("127.0.0.2"));
    std::shared_ptr<ZQSpeaker> hall = speakerAt(QStringLiteral("127.0.0.3"));
};

TEST_F(AlarmRowsTest, AFullListReplacesItsSpeakersRowsAndTheirTicks)
{
    ZQAlarmRows rows;
    rows.merge(kitchen, {alarm(kitchen, 0, "07"), alarm(kitchen, 1, "08")});
    rows.merge(hall, {alarm(hall, 0, "09")});
    EXPECT_EQ(hours(rows), (QStringList{"07", "08", "09"}));
    // The same list again adds nothing; the rows hold the newest records.
    const auto renewed = alarm(kitchen, 0, "07", false);
    rows.merge(kitchen, {renewed, alarm(kitchen, 1, "08")});
    EXPECT_EQ(rows.count(), 3);
    EXPECT_EQ(rows.alarm(0), renewed);

    ASSERT_TRUE(rows.toggleTick(1));
    ASSERT_TRUE(rows.toggleTick(2));
    // A shorter list: the kitchen's 08 went (its slot may now hold another alarm), its tick too;
    // the hall's row and tick stay.
    rows.merge(kitchen, {renewed, alarm(kitchen, 2, "10")});
    EXPECT_EQ(hours(rows), (QStringList{"07", "09", "10"}));
    ASSERT_EQ(rows.ticked().size(), 1);
    EXPECT_EQ(rows.ticked().first()->hour(), QStringLiteral("09"));
    EXPECT_TRUE(rows.isTicked(1));
    EXPECT_FALSE(rows.isTicked(2));
    // An empty list clears the speaker's rows.
    rows.merge(kitchen, {});
    EXPECT_EQ(hours(rows), QStringList{"09"});
    rows.merge(nullptr, {alarm(kitchen, 0, "07")});
    EXPECT_EQ(rows.count(), 1);
}

TEST_F(AlarmRowsTest, DeletionsAndOnOffAnswersTouchOnlyTheirSpeaker)
{
    ZQAlarmRows rows;
    rows.merge(kitchen, {alarm(kitchen, 0, "07"), alarm(kitchen, 1, "08")});
    rows.merge(hall, {alarm(hall, 0, "07")});
    rows.toggleTick(0);
    rows.toggleTick(2);
    // The kitchen's list lost slot 0: its row and tick go, the hall's equal-looking alarm stays.
    rows.dropDeleted(kitchen, {alarm(kitchen, 1, "08")});
    EXPECT_EQ(hours(rows), (QStringList{"08", "07"}));
    ASSERT_EQ(rows.ticked().size(), 1);
    EXPECT_EQ(rows.ticked().first()->speaker(), hall);

    // An on/off answer puts the speaker's record in its row's place, ticks follow it.
    const auto switched = alarm(hall, 0, "07", false);
    rows.refresh(hall, {switched});
    EXPECT_EQ(rows.alarm(1), switched);
    EXPECT_EQ(rows.ticked().first(), switched);
    EXPECT_TRUE(rows.alarm(0)->set());

    // Unticking, and rows outside the range.
    EXPECT_TRUE(rows.toggleTick(1));
    EXPECT_FALSE(rows.hasTicks());
    EXPECT_FALSE(rows.toggleTick(2));
    EXPECT_FALSE(rows.toggleTick(-1));
    EXPECT_EQ(rows.alarm(2), nullptr);
    EXPECT_EQ(rows.alarm(-1), nullptr);
    EXPECT_FALSE(rows.isTicked(5));

    rows.toggleTick(0);
    rows.clear();
    EXPECT_TRUE(rows.isEmpty());
    EXPECT_FALSE(rows.hasTicks());
}

TEST_F(AlarmRowsTest, AGoneSpeakersRowsStayUntilCleared)
{
    ZQAlarmRows rows;
    auto gone = speakerAt(QStringLiteral("127.0.0.4"));
    rows.merge(gone, {alarm(gone, 0, "06")});
    rows.merge(kitchen, {alarm(kitchen, 0, "07")});
    gone.reset();
    // The record's speaker is empty now: no speaker's list touches it.
    rows.merge(kitchen, {});
    rows.dropDeleted(kitchen, {});
    ASSERT_EQ(rows.count(), 1);
    EXPECT_EQ(rows.alarm(0)->speaker(), nullptr);
    EXPECT_TRUE(rows.toggleTick(0));
    rows.clear();
    EXPECT_EQ(rows.count(), 0);
}

} // namespace
