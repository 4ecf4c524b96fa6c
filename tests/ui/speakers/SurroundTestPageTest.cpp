// The surround test page over fake speakers and a fake clock: the order and times of a test run
// for full and partial arrangements, stopping, an empty arrangement, the channel-volume rows
// (whole steps, sent only on change, Reset), rows rebuilt at each showing, the button's look.

#include "SpeakerViewsFixtures.h"

#include "platform/Resources.h"
#include "support/FakeClock.h"
#include "ui/platform/Images.h"
#include "ui/speakers/ZQSurroundSpeakerNest.h"
#include "ui/speakers/ZQTestSurroundSetup.h"
#include "ui/widgets/ZQCustomSlider.h"
#include "ui/widgets/ZQScrollingTextView.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>

#include <chrono>
#include <memory>

namespace qm::test {
namespace {

using namespace std::chrono_literals;

class SurroundTestPageTest : public SpeakerViewsTest
{
protected:
    void SetUp() override
    {
        SpeakerViewsTest::SetUp();
        page = make<QWidget>();
        for (int p = 0; p < ZQTestSurroundSetup::PositionCount; ++p) {
            auto *container = new QWidget(page);
            nests[p] = new ZQSurroundSpeakerNest(page);
            nests[p]->setContainer(container);
            nests[p]->setNestView(new ZQSurroundSpeakerNestView(container));
            nests[p]->setSpeakerName(new ZQScrollingTextView(container));
            waves[p][0] = new QLabel(container);
            waves[p][1] = new QLabel(container);
            nests[p]->setWaves(waves[p][0], waves[p][1]);
        }
        table = new QListWidget(page);
        button = new QPushButton(page);
        tester = std::make_unique<ZQTestSurroundSetup>();
        tester->setNests(nests[0], nests[1], nests[2], nests[3], nests[4]);
        tester->setTableView(table);
        tester->setStartTestButton(button);
    }
    void TearDown() override
    {
        tester.reset();
        clock.reset();
        SpeakerViewsTest::TearDown();
    }
    // Fills the slots by position name ("fl", "c", "fr", "rr", "rl" in that order of the array).
    void place(const QList<QPair<int, std::shared_ptr<ZQSpeaker>>> &placed)
    {
        for (auto *nest : nests)
            nest->changeSpeaker(nullptr);
        for (const auto &[position, speaker] : placed)
            nests[position]->changeSpeaker(speaker);
        tester->update();
    }
    // Moves the fake clock a second at a time to `seconds` after the start, running what fell due.
    void advanceTo(int seconds)
    {
        while (elapsed < seconds) {
            clock->advance(1s);
            ++elapsed;
            pumpMainQueue();
        }
    }
    // The positions tested so far, over all fakes, in the order sent (each fake keeps its order).
    QStringList tested(const std::shared_ptr<ZQSpeaker> &speaker)
    {
        QStringList out;
        for (const auto &c : commands(fakeOf(speaker), "PositionedSpkInGroupMultiCh"))
            out << c.values.join(QLatin1Char(','));
        return out;
    }
    QStringList volumesSent(const std::shared_ptr<ZQSpeaker> &speaker)
    {
        QStringList out;
        for (const auto &c : commands(fakeOf(speaker), "SetChVolMultich"))
            out << c.values.join(QLatin1Char(','));
        return out;
    }

    QWidget *page = nullptr;
    ZQSurroundSpeakerNest *nests[ZQTestSurroundSetup::PositionCount] = {};
    QLabel *waves[ZQTestSurroundSetup::PositionCount][2] = {};
    QListWidget *table = nullptr;
    QPushButton *button = nullptr;
    std::unique_ptr<ZQTestSurroundSetup> tester;
    std::unique_ptr<FakeClock> clock;
    int elapsed = 0;
};

TEST_F(SurroundTestPageTest, ARunTestsEachFilledPositionEveryThreeSecondsInItsOrder)
{
    const auto a = arrive(131), b = arrive(132), c = arrive(133), d = arrive(134), e = arrive(135);
    using P = ZQTestSurroundSetup::Position;
    place({{P::FrontLeft, a}, {P::Center, b}, {P::FrontRight, c}, {P::RearRight, d}, {P::RearLeft, e}});
    clock = std::make_unique<FakeClock>();
    tester->startTest();
    EXPECT_TRUE(tester->testingStarted());
    EXPECT_EQ(button->text(), qm::localized("COM_SID_NOT_TESTING"));
    // centre, front left, rear left, rear right, front right at 3, 6, 9, 12 and 15 s.
    const QList<std::shared_ptr<ZQSpeaker>> order = {b, a, e, d, c};
    const QStringList positions = {"c", "fl", "rl", "rr", "fr"};
    for (int step = 0; step < 5; ++step) {
        SCOPED_TRACE(step);
        advanceTo(3 * step + 2);
        processEvents();
        EXPECT_TRUE(tested(order[step]).isEmpty());
        advanceTo(3 * step + 3);
        ASSERT_TRUE(waitCommands(fakeOf(order[step]), "PositionedSpkInGroupMultiCh"));
        EXPECT_EQ(tested(order[step]), QStringList{positions[step]});
        const int p = int(std::find(std::begin(nests), std::end(nests), tester->nestAtSpeaker(order[step])) - std::begin(nests));
        EXPECT_FALSE(waves[p][0]->isHidden());
        EXPECT_FALSE(waves[p][1]->isHidden());
    }
    advanceTo(17);
    EXPECT_TRUE(tester->testingStarted());
    advanceTo(18);
    EXPECT_FALSE(tester->testingStarted());
    EXPECT_EQ(button->text(), qm::localized("COM_SID_START_TEST"));
    for (auto &pair : waves)
        EXPECT_TRUE(pair[0]->isHidden() && pair[1]->isHidden());
}

TEST_F(SurroundTestPageTest, PartialAndEmptyArrangementsAndStopping)
{
    const auto a = arrive(131), b = arrive(132);
    using P = ZQTestSurroundSetup::Position;
    place({{P::FrontLeft, a}, {P::FrontRight, b}});
    EXPECT_TRUE(nests[P::Center]->container()->isHidden());
    EXPECT_FALSE(nests[P::FrontLeft]->container()->isHidden());
    clock = std::make_unique<FakeClock>();
    tester->startTest();
    advanceTo(3);
    ASSERT_TRUE(waitCommands(fakeOf(a), "PositionedSpkInGroupMultiCh"));
    advanceTo(6);
    ASSERT_TRUE(waitCommands(fakeOf(b), "PositionedSpkInGroupMultiCh"));
    advanceTo(8);
    EXPECT_TRUE(tester->testingStarted());
    advanceTo(9);
    EXPECT_FALSE(tester->testingStarted());

    // A stop cancels what is left; a new start schedules afresh from 3 s.
    tester->startTest();
    advanceTo(12);
    ASSERT_TRUE(waitCommands(fakeOf(a), "PositionedSpkInGroupMultiCh", 2));
    tester->startTest();
    EXPECT_FALSE(tester->testingStarted());
    advanceTo(20);
    processEvents();
    EXPECT_EQ(tested(b).size(), 1);
    EXPECT_EQ(tested(a).size(), 2);

    // Nothing placed: nothing sent, idle after 3 s.
    place({});
    tester->startTest();
    advanceTo(22);
    EXPECT_TRUE(tester->testingStarted());
    advanceTo(23);
    EXPECT_FALSE(tester->testingStarted());
    // The page going cancels a run in progress.
    place({{P::FrontLeft, a}});
    tester->startTest();
    tester.reset();
    advanceTo(30);
    processEvents();
    EXPECT_EQ(tested(a).size(), 2);
}

TEST_F(SurroundTestPageTest, ChannelVolumeRowsSendWholeStepsOnlyOnChange)
{
    const auto a = arrive(131), b = arrive(132), c = arrive(133);
    using P = ZQTestSurroundSetup::Position;
    a->setChannelVolume(2);
    b->setChannelVolume(-1);
    // Rows in the order fl, c, fr, rr, rl, titled by position.
    place({{P::RearLeft, a}, {P::FrontLeft, b}});
    ASSERT_EQ(table->count(), 2);
    EXPECT_EQ(tester->speakersList(), (QList<std::shared_ptr<ZQSpeaker>>{b, a}));
    EXPECT_EQ(tester->cellAtRow(0)->textField()->text(), qm::localized("COM_BDP_SID_POPUP_FRONT_LEFT_SPEAKER_SETTING_TEXT"));
    EXPECT_EQ(tester->cellAtRow(1)->textField()->text(), qm::localized("COM_STR_SPEAKER_SURROUND_L"));
    EXPECT_EQ(table->item(0)->sizeHint().height(), ZQTestSurroundSetup::kRowHeight);
    ZQCustomSlider *slider = tester->cellAtRow(1)->channelVolume();
    EXPECT_EQ(slider->doubleValue(), 2.0);

    slider->setFloatValue(2.6f);
    tester->channelVolumeDidChange(slider);
    EXPECT_EQ(slider->doubleValue(), 2.0);
    slider->setFloatValue(3.0f);
    tester->channelVolumeDidChange(slider);
    slider->setFloatValue(3.4f);
    tester->channelVolumeDidChange(slider);
    ASSERT_TRUE(waitCommands(fakeOf(a), "SetChVolMultich"));
    processEvents();
    EXPECT_EQ(volumesSent(a), QStringList{"3"});
    EXPECT_TRUE(volumesSent(b).isEmpty());

    // Reset sends 0 to every row and stores it.
    tester->resetChannelVolume();
    ASSERT_TRUE(waitCommands(fakeOf(b), "SetChVolMultich"));
    ASSERT_TRUE(waitCommands(fakeOf(a), "SetChVolMultich", 2));
    EXPECT_EQ(volumesSent(a), (QStringList{"3", "0"}));
    EXPECT_EQ(volumesSent(b), QStringList{"0"});
    EXPECT_EQ(a->channelVolume(), 0);

    // Shown again with another member: its row is there, the dropped one's is gone.
    place({{P::FrontLeft, b}, {P::Center, c}});
    EXPECT_EQ(tester->speakersList(), (QList<std::shared_ptr<ZQSpeaker>>{b, c}));
    EXPECT_EQ(tester->cellAtRow(1)->textField()->text(), qm::localized("COM_SID_CENTER"));
    for (const char *image : {"surround_popup_ic_play", "surround_popup_ic_pause", "surround_wave_left", "surround_wave_right"})
        EXPECT_FALSE(qm::ui::imageNamed(QString::fromLatin1(image)).isNull()) << image;
}

} // namespace
} // namespace qm::test
