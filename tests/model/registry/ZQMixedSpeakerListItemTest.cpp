// Entries of the speaker bar: their names, identity and the level a single entry sends.

#include "model/registry/ZQMixedSpeakerListItem.h"
#include "model/speaker/ZQRemoteDeviceInfo.h"
#include "model/speaker/ZQSpeaker.h"
#include "model/speaker/ZQSpeakerGroup.h"
#include "model/speaker/ZQSpeakerVolume.h"
#include "platform/Defaults.h"
#include "support/MainQueuePump.h"

#include <gtest/gtest.h>

namespace {

// Builds a speaker from an address and a name, the two things the entry tests compare.
std::shared_ptr<ZQSpeaker> speakerNamed(const QString &ip, const QString &name)
{
    auto info = std::make_shared<ZQRemoteDeviceInfo>();
    info->setIp(ip);
    auto speaker = ZQSpeaker::speakerWithInfo(info);
    speaker->setName(name);
    return speaker;
}

// Records the fractions it is sent in place of sending them.
class LevelRecordingSpeaker : public ZQSpeaker
{
public:
    void setVolumeLevel(double fraction) override { sent.push_back(fraction); }
    std::vector<double> sent;
};

class SpeakerListItem : public ::testing::Test
{
protected:
    void TearDown() override { qm::test::drainQueues(); }
    qm::Defaults::TestScope defaults;
};

} // namespace

// A group's name joins the main and its subs with " + ", in the order of the subs. With the main
// in group mode 2 it becomes the main's name and the channel count: one main and three subs give
// "(4Ch)".
TEST_F(SpeakerListItem, Names)
{
    const auto main = speakerNamed("127.0.0.2", "Den");
    auto group = std::make_shared<ZQSpeakerGroup>();
    group->setMainSpeaker(main);
    group->setSubSpeakers({speakerNamed("127.0.0.3", "L"), speakerNamed("127.0.0.4", "R"), speakerNamed("127.0.0.5", "C")});

    EXPECT_EQ(ZQMixedSpeakerListItem::initWithSpeaker(main)->itemName(), "Den");
    EXPECT_EQ(ZQMixedSpeakerListItem::initWithGroup(group)->itemName(), "Den + L + R + C");
    main->setGroupMode(2);
    EXPECT_EQ(ZQMixedSpeakerListItem::initWithGroup(group)->itemName(), "Den(4Ch)");
    // A name may itself look like a placeholder. Filling a pattern with chained QString::arg calls
    // would replace the "%2" inside the name, so it has to come through unchanged.
    main->setName(QStringLiteral("Den %2"));
    EXPECT_EQ(ZQMixedSpeakerListItem::initWithGroup(group)->itemName(), "Den %2(4Ch)");

    const auto empty = ZQMixedSpeakerListItem::initWithGroup(std::make_shared<ZQSpeakerGroup>());
    // QString treats null and empty as equal in comparisons, so the null check needs its own line.
    EXPECT_FALSE(empty->itemName().isNull());
    EXPECT_EQ(empty->itemName(), "");
    EXPECT_EQ(empty->speaker(), nullptr);
}

TEST_F(SpeakerListItem, GroupEntryFollowsTheMainOnlyWhenFilled)
{
    auto group = std::make_shared<ZQSpeakerGroup>();
    const auto item = ZQMixedSpeakerListItem::initWithGroup(group);
    const auto main = speakerNamed("127.0.0.2", "Den");
    group->setMainSpeaker(main);
    // The entry took its speaker when it was made, while the group had no main. Setting the main
    // later does not reach the entry until it is filled.
    EXPECT_EQ(item->speaker(), nullptr);
    item->fillGroupMainSpeaker();
    EXPECT_EQ(item->speaker(), main);

    const auto single = ZQMixedSpeakerListItem::initWithSpeaker(main);
    // Without a group there is nothing to fill from, so a single entry must keep its speaker.
    single->fillGroupMainSpeaker();
    EXPECT_EQ(single->speaker(), main);
    // Compares the pointers: two entries for the same speaker are separate objects.
    EXPECT_NE(single, ZQMixedSpeakerListItem::initWithSpeaker(main));
}

// The entry turns a level into a fraction of the volume's maximum: 15 of 30 is sent as 0.5. With a
// maximum of 0 there is no fraction to form, so the speaker receives nothing.
TEST_F(SpeakerListItem, ASingleEntrySendsItsSpeakerTheFraction)
{
    struct Case
    {
        int32_t level, max;
        std::vector<double> sent;
    } cases[] = {
        {15, 30, {0.5}},
        {0, 30, {0.0}},
        {30, 30, {1.0}},
        {5, 0, {}}, // a volume without a range sends nothing
    };
    for (const Case &c : cases) {
        // Made directly and then initialised, because the speakerWithInfo factory could not create
        // this test's subclass.
        auto speaker = std::make_shared<LevelRecordingSpeaker>();
        auto info = std::make_shared<ZQRemoteDeviceInfo>();
        info->setIp(QStringLiteral("127.0.0.2"));
        speaker->initWithInfo(info);
        ZQSpeakerVolume volume(c.max);
        volume.setCurrentLevel(c.level);
        ZQMixedSpeakerListItem::initWithSpeaker(speaker)->setVolume(volume);
        EXPECT_EQ(speaker->sent, c.sent) << c.level << " of " << c.max;
    }
}
