// The alarm record: the days mask both ways and equality.

#include "model/content/ZQAlarm.h"
#include "model/speaker/ZQRemoteDeviceInfo.h"
#include "model/speaker/ZQSpeaker.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

// The address goes in through the info record and the name is set on the speaker itself, so a test
// can vary one without the other.
std::shared_ptr<ZQSpeaker> speakerAt(const QString &ip, const QString &name)
{
    auto info = std::make_shared<ZQRemoteDeviceInfo>();
    info->setIp(ip);
    auto speaker = std::make_shared<ZQSpeaker>();
    speaker->initWithInfo(info);
    speaker->setName(name);
    return speaker;
}

} // namespace

// Reading takes hex digits with or without a prefix, stops at the first other character and keeps
// the low seven bits; text without digits gives 0.
TEST(ZQAlarmRecord, DaysMaskReadsAndWrites)
{
    struct Case
    {
        const char *text;
        uint32_t days;
    };
    // Worked cases: 0xFF loses its eighth bit and becomes 0x7F, "0x3Eg1" stops at the g and gives
    // 0x3E, and 0x100000041, too wide for 32 bits, still gives 0x41.
    const Case cases[] = {
        {"0x41", ZQAlarmSaturday | ZQAlarmFriday},
        {"0X41", 0x41},
        {"41", 0x41},
        {"0x0", 0},
        {"0", 0},
        {"", 0},
        {"0x", 0},
        {"zz", 0},
        {"0xFF", kZQAlarmEveryDay},
        {"0x7f", kZQAlarmEveryDay},
        {"0x3Eg1", 0x3E},
        {"0x100000041", 0x41},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ZQAlarm::daysFromWeekString(QString::fromLatin1(c.text)), c.days) << c.text;

    // Writing uses a lower-case prefix, upper-case digits and no padding. The five days below give
    // 0x3E, which is 0x7F without the 0x41 of Saturday and Friday.
    EXPECT_EQ(ZQAlarm::weekStringFromDays(0), QStringLiteral("0x0"));
    EXPECT_EQ(ZQAlarm::weekStringFromDays(kZQAlarmEveryDay), QStringLiteral("0x7F"));
    EXPECT_EQ(ZQAlarm::weekStringFromDays(ZQAlarmSaturday | ZQAlarmFriday), QStringLiteral("0x41"));
    EXPECT_EQ(ZQAlarm::weekStringFromDays(ZQAlarmSunday | ZQAlarmMonday | ZQAlarmTuesday | ZQAlarmWednesday
                                          | ZQAlarmThursday),
              QStringLiteral("0x3E"));
}

TEST(ZQAlarmRecord, EqualityIgnoresVolumeStateAndStationAddress)
{
    const auto kitchen = speakerAt("127.0.0.2", "Kitchen");
    const auto sameAddress = speakerAt("127.0.0.2", "Renamed");
    const auto other = speakerAt("127.0.0.3", "Kitchen");
    const auto make = [](const std::shared_ptr<ZQSpeaker> &speaker) {
        auto alarm = std::make_shared<ZQAlarm>();
        alarm->setSpeaker(speaker);
        alarm->setIndex(1);
        alarm->setHour(QStringLiteral("07"));
        alarm->setMinutes(QStringLiteral("30"));
        alarm->setWeek(QStringLiteral("0x41"));
        alarm->setTitle(QStringLiteral("Morning"));
        alarm->setDescriptionString(QStringLiteral("News"));
        alarm->setThumbnailUrl(QStringLiteral("http://x/t"));
        return alarm;
    };
    const auto a = make(kitchen);
    auto b = make(sameAddress);
    b->setVolume(30);
    b->setSet(true);
    b->setStationUrl(QStringLiteral("http://x/other"));
    EXPECT_EQ(*a, *b);
    // Equal alarms must hash alike, or a hashed set would keep both.
    EXPECT_EQ(qHash(*a), qHash(*b));

    // Each entry alters one field that equality has to notice, so the index printed on failure
    // names the field. A newly compared field needs an entry here.
    const std::vector<std::function<void(ZQAlarm &)>> changes = {
        [&](ZQAlarm &x) { x.setSpeaker(other); },
        [](ZQAlarm &x) { x.setSpeaker(std::shared_ptr<ZQSpeaker>()); },
        [](ZQAlarm &x) { x.setIndex(2); },
        [](ZQAlarm &x) { x.setHour(QStringLiteral("08")); },
        [](ZQAlarm &x) { x.setMinutes(QStringLiteral("31")); },
        [](ZQAlarm &x) { x.setWeek(QStringLiteral("0x1")); },
        [](ZQAlarm &x) { x.setTitle(QStringLiteral("Evening")); },
        [](ZQAlarm &x) { x.setDescriptionString(QString()); },
        [](ZQAlarm &x) { x.setThumbnailUrl(QString()); },
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        // A fresh record each round keeps the changes from piling up.
        auto changed = make(kitchen);
        changes[i](*changed);
        EXPECT_FALSE(*a == *changed) << i;
    }
}
