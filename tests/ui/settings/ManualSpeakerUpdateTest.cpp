// The manual upgrade window over fake speakers on a fake clock: the checking phase ends at the
// last start answer or at the 100th tick, rows follow the answers by address (a refused start or
// an error event reads failed, never up to date), completion is counted once per speaker, and
// Cancel sends "stop" only where an upgrade runs.

#include "SettingsWindowFixtures.h"

#include "platform/Resources.h"
#include "support/FakeClock.h"
#include "support/ui/RenderToPng.h"
#include "ui/speakers/ZQSpeakerUpdateListCellView.h"
#include "ui/widgets/QWTCustomProgressIndicator.h"
#include "ui/widgets/ZQCommonButton.h"
#include "ui/widgets/ZQDimViewController.h"
#include "ui/widgets/ZQLoaderView.h"
#include "ui/widgets/ZQWindow.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QtTest/QTest>

#include <optional>

namespace qm::test {
namespace {

using namespace std::chrono_literals;

// The tests play the speakers' side of an upgrade: they push XML answers from fake speakers, step
// a fake clock, and read the result from the window's counters, phase and rows. Speakers arrive
// before openUpgrade(), which starts the check. A start answer then settles one speaker's part of
// the check, progress events carry its upgrade forward, and row() finds what the table shows for
// it. Where an answer must change nothing there is no condition to wait for, so settle() pushes a
// marker behind it. This delegate counts how often the window asks to be reopened.
class RecordingUpgradeDelegate : public QObject, public speakerUpgardeDelegate
{
public:
    void softwareUpdate() override { ++reopened; }
    int reopened = 0;
};

// A speaker's answer to the start request. Different versions, such as 1.0 and 1.1, mean that an
// upgrade runs; equal ones, 1.1 and 1.1, mean that the speaker is up to date. Either way the
// speaker has answered the check.
std::string startAnswer(const std::string &current, const std::string &destination)
{
    return speakerReply("ManualSpeakerUpgrade", "<event>start</event><currentversion>" + current
                                                    + "</currentversion><destinationversion>" + destination
                                                    + "</destinationversion><percentstatus>0</percentstatus>");
}

// A progress report in whole percent. 45 moves the row's bar to 0.45, and 100 is what completes
// the speaker's upgrade.
std::string progressEvent(int percent)
{
    return speakerReply("SpeakerUpgradeStatus", "<upgradestatus>" + std::to_string(percent) + "</upgradestatus>");
}

// Holds one upgrade window with its clock and delegate. The clock is created only in
// openUpgrade(), so the arrival of the speakers before it does not run on stopped time.
class ManualSpeakerUpdateTest : public SettingsWindowTest
{
protected:
    void TearDown() override
    {
        // The window is destroyed while its clock and delegate still exist, and queued work runs
        // before the clock is taken away. Only then does the base fixture remove the speakers.
        upgrade.reset();
        pumpMainQueue();
        clock.reset();
        SettingsWindowTest::TearDown();
    }
    // The window as the main window opens it, the clock stopped from now on.
    ZQManualSpeakerUpdate &openUpgrade()
    {
        // The clock must be in place before the window is built and starts its check timer;
        // otherwise ticks would not follow tick().
        clock.emplace();
        upgrade = std::make_unique<ZQManualSpeakerUpdate>();
        upgrade->setDelegate(&delegate);
        upgrade->window()->show();
        // Starts the checking phase, so the delegate is set and the window is visible before the
        // first tick.
        upgrade->loadProgressView();
        return *upgrade;
    }
    // Steps one interval at a time and runs the queue after each, so the work of one tick is
    // finished before the next is due. tick(3) is therefore three separate ticks and not one jump
    // over three intervals.
    void tick(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            clock->advance(ZQManualSpeakerUpdate::kTickInterval);
            pumpMainQueue();
        }
    }
    // Pushes `xml` from the speaker's fake and waits until `done` holds.
    bool answer(const std::shared_ptr<ZQSpeaker> &speaker, const std::string &xml, const std::function<bool()> &done)
    {
        // Returns false if the condition does not come true in time, so callers wrap the call in
        // ASSERT_TRUE. The condition should be one that this answer alone brings about.
        fakeOf(speaker).pushEvent(xml);
        return pumpUntil(done);
    }
    // Waits until every answer the speaker sent before has been handled (a speaker's answers keep
    // their order): a version answer behind them has arrived.
    void settle(const std::shared_ptr<ZQSpeaker> &speaker)
    {
        // The number makes each marker new. With a fixed text, the version left by an earlier call
        // would satisfy the wait at once.
        const QString marker = QStringLiteral("settled-%1").arg(++m_settled);
        fakeOf(speaker).pushEvent(speakerReply("SoftwareVersion", "<version>" + marker.toStdString() + "</version>"));
        // A fatal assertion in a helper returns from the helper only; the test itself goes on,
        // marked as failed.
        ASSERT_TRUE(pumpUntil([&] { return speaker->softwareVersion() == marker; }));
    }
    // Looks the speaker up in the window's own list, so tests do not depend on the order of the
    // rows. It is meant for use once the check has ended and the table is filled.
    ZQSpeakerUpdateListCellView *row(const std::shared_ptr<ZQSpeaker> &speaker) const
    {
        return upgrade->rowView(int(upgrade->speakerList().indexOf(speaker)));
    }
    // The colour drawn most often along the middle of a bar's filled part.
    static QColor filledColour(QWidget *window, QWTCustomProgressIndicator *bar)
    {
        const QImage image = renderImage(window);
        // Half the filled length lies inside the fill at any progress above zero: a fill 180 wide
        // is sampled at x = 90, at half the bar's height. Only this one pixel is read.
        const QPoint at = bar->mapTo(window, QPoint(int(bar->indicatorProgress() / 2), bar->height() / 2));
        return image.pixelColor(at);
    }

    // Empty until openUpgrade(), and declared before the window so that it outlives it.
    std::optional<FakeClock> clock;
    // Declared before the window, which is given a pointer to it and may call it while it lives.
    RecordingUpgradeDelegate delegate;
    std::unique_ptr<ZQManualSpeakerUpdate> upgrade;
    // Counts the markers used by settle() within one test.
    int m_settled = 0;
};

TEST_F(ManualSpeakerUpdateTest, TheLastStartAnswerEndsTheCheckAtOnce)
{
    const auto a = arrive(2);
    const auto b = arrive(3);
    const auto c = arrive(4);
    auto &window = openUpgrade();
    EXPECT_EQ(window.windowTitle()->text(), qm::localized("COM_SOFTWARE_UPDATE"));
    EXPECT_EQ(window.checkingUpdateText()->text(), qm::localized("COM_TV_CHECKING_FOR_UPDATES"));
    EXPECT_EQ(window.cancelButton()->text(), qm::localized("COM_SID_CANCEL"));
    // The number of speakers whose start answer is still awaited, not the number in the list; it
    // goes 3, 2, 1 below.
    EXPECT_EQ(window.numberOfSpeakers(), 3);
    tick();
    EXPECT_EQ(window.checkingViewUpdatePercentage()->text(), QStringLiteral("1%"));
    // The busy overlay at (330, 262) from the main view's bottom-left corner.
    ZQLoaderView *loader = window.mainView()->findChild<ZQLoaderView *>();
    ASSERT_TRUE(loader);
    // The position is given from the bottom-left corner, while Qt counts down from the top, so y
    // is the view's height less 262 less the overlay's own height. In a view 500 high with an
    // overlay 40 high that is 198.
    EXPECT_EQ(loader->geometry(), QRect(330, window.mainView()->height() - 262 - window.loaderView()->height(),
                                        window.loaderView()->width(), window.loaderView()->height()));

    ASSERT_TRUE(answer(a, startAnswer("1.0", "1.1"), [&] { return window.numberOfSpeakers() == 2; }));
    // The same speaker again counts once.
    fakeOf(a).pushEvent(startAnswer("1.0", "1.1"));
    // The count must stay the same, so there is nothing in it to wait for. The marker behind the
    // repeated answer shows that the answer has been handled.
    settle(a);
    EXPECT_EQ(window.numberOfSpeakers(), 2);
    ASSERT_TRUE(answer(b, startAnswer("1.1", "1.1"), [&] { return window.numberOfSpeakers() == 1; }));
    // One speaker is still awaited, so the answers of the other two must not end the check.
    EXPECT_EQ(window.phase(), ZQManualSpeakerUpdate::Phase::Checking);
    ASSERT_TRUE(answer(c, startAnswer("1.1", "1.1"), [&] { return window.phase() != ZQManualSpeakerUpdate::Phase::Checking; }));
    // Only one tick has passed, so the text would read 1% if it followed the timer; ending the
    // check sets both text and bar to full.
    EXPECT_EQ(window.checkingViewUpdatePercentage()->text(), QStringLiteral("100%"));
    EXPECT_EQ(window.progress()->progress(), 1.0);
    EXPECT_EQ(window.ticks(), 1) << "the timer stopped";
    // Three more intervals pass, and the tick count has to stay at 1.
    tick(3);
    EXPECT_EQ(window.ticks(), 1);
    EXPECT_TRUE(window.upgradeDetailView()->isVisible());
    EXPECT_FALSE(window.progressView()->isVisible());
    EXPECT_FALSE(ZQLoaderView::isLoaderViewPresentedOnView(window.mainView()));
    ASSERT_EQ(window.tableView()->count(), 3);
    EXPECT_EQ(window.phase(), ZQManualSpeakerUpdate::Phase::Upgrading);
    EXPECT_EQ(row(a)->upgradeStatusText()->text(), QStringLiteral("0%"));
    EXPECT_EQ(row(b)->downloadedOrNotText()->text(), qm::localized("COM_SID_CURRENT_LASTEST_VERSION"));
    EXPECT_FALSE(window.miniPopup()) << "one speaker has an upgrade";
}

TEST_F(ManualSpeakerUpdateTest, WithoutAnswersTheCheckEndsAtTheHundredthTick)
{
    const auto a = arrive(2);
    const auto b = arrive(3);
    auto &window = openUpgrade();
    tick(45);
    EXPECT_EQ(window.checkingViewUpdatePercentage()->text(), QStringLiteral("45%"));
    // A tick adds 0.0101 to the bar and one to the percentage. After 45 ticks the bar stands at
    // 0.4545 while the text reads 45%.
    EXPECT_NEAR(window.progress()->progress(), 45 * 0.0101, 1e-9);
    const QColor fill = filledColour(window.window(), window.progress());
    renderToPng(window.window(), QStringLiteral("manual-update-checking"));
    EXPECT_EQ(fill, ZQManualSpeakerUpdate::barColor()) << fill.name().toStdString();
    // 45 and 54 make 99, the last tick at which the check still runs. The single tick after it is
    // the hundredth.
    tick(54);
    EXPECT_EQ(window.ticks(), 99);
    EXPECT_EQ(window.checkingViewUpdatePercentage()->text(), QStringLiteral("99%"));
    EXPECT_EQ(window.phase(), ZQManualSpeakerUpdate::Phase::Checking);
    tick();
    EXPECT_NE(window.phase(), ZQManualSpeakerUpdate::Phase::Checking);
    EXPECT_TRUE(window.upgradeDetailView()->isVisible());

    // Nobody needs an upgrade: every row reads up to date and the no-update pop-up opens.
    for (const auto &speaker : {a, b}) {
        EXPECT_EQ(row(speaker)->downloadedOrNotText()->text(), qm::localized("COM_SID_CURRENT_LASTEST_VERSION"));
        EXPECT_FALSE(row(speaker)->progressbar()->isVisible());
    }
    // The no-update pop-up is looked for only after the queue has run.
    pumpMainQueue();
    ASSERT_TRUE(window.miniPopup());
    EXPECT_TRUE(window.miniPopup()->mainWindow()->isVisible());
    EXPECT_EQ(window.miniPopup()->miniPopupTitle()->text(), qm::localized("COM_UPDATE_NOW"));
    EXPECT_EQ(window.miniUpperViewText()->text(), qm::localized("COM_THERE_ARE_NO_NEW_UPDATES_FOR_YOU_AT_THE_MOMENT"));
    EXPECT_EQ(window.updateStopOkButton()->text(), qm::localized("COM_TV_SID_OK"));

    // Its OK closes the window; the delegate is asked half a second later.
    QTest::mouseClick(window.updateStopOkButton(), Qt::LeftButton);
    pumpMainQueue();
    EXPECT_FALSE(window.miniPopup());
    EXPECT_FALSE(window.window()->isVisible());
    // 499 ms and then 1 ms pin the delay at 500 ms: the delegate is not asked early and is asked
    // as soon as the time is reached.
    clock->advance(499ms);
    pumpMainQueue();
    EXPECT_EQ(delegate.reopened, 0);
    clock->advance(1ms);
    pumpMainQueue();
    EXPECT_EQ(delegate.reopened, 1);
}

TEST_F(ManualSpeakerUpdateTest, ProgressAndCompletionFollowTheAnswersOfEachSpeaker)
{
    // Four speakers: the table shows three rows, the fourth is scrolled out of view.
    const auto a = arrive(2);
    const auto b = arrive(3);
    const auto c = arrive(4);
    const auto d = arrive(5);
    auto &window = openUpgrade();
    ASSERT_TRUE(answer(a, startAnswer("1.0", "1.1"), [&] { return window.numberOfSpeakers() == 3; }));
    ASSERT_TRUE(answer(b, startAnswer("1.1", "1.1"), [&] { return window.numberOfSpeakers() == 2; }));
    ASSERT_TRUE(answer(c, startAnswer("1.1", "1.1"), [&] { return window.numberOfSpeakers() == 1; }));
    // The fourth answer ends the check. Two of the speakers, the first and the last, reported
    // different versions, so two upgrades are counted.
    ASSERT_TRUE(answer(d, startAnswer("1.0", "1.1"), [&] { return window.phase() == ZQManualSpeakerUpdate::Phase::Upgrading; }));
    EXPECT_EQ(window.numberOfSpeakersUpgarding(), 2);
    // This makes sure of the condition the test depends on: the last speaker's row must really be
    // outside the viewport when its completion arrives.
    EXPECT_FALSE(window.tableView()->viewport()->rect().intersects(window.tableView()->visualItemRect(window.tableView()->item(3))))
        << "the fourth row is out of view";

    ASSERT_TRUE(answer(a, progressEvent(45), [&] { return row(a)->upgradeStatusText()->text() == QLatin1String("45%"); }));
    // 45 percent becomes the fraction 0.45 on the bar, while the row's text keeps the whole
    // number.
    EXPECT_DOUBLE_EQ(row(a)->progressbar()->progress(), 0.45);
    EXPECT_TRUE(row(a)->progressbar()->isVisible());
    EXPECT_EQ(row(a)->downloadedOrNotText()->text(), qm::localized("HTS_SID_INITIALIZING_DOT"));
    EXPECT_EQ(window.updatedOrNotText()->text(), qm::localized("COM_SID_UPDATING_MSG"));
    EXPECT_EQ(window.updateDetailViewButton()->text(), qm::localized("COM_SID_CANCEL"));
    const QColor fill = filledColour(window.window(), row(a)->progressbar());
    renderToPng(window.window(), QStringLiteral("manual-update-list"));
    EXPECT_EQ(fill, ZQManualSpeakerUpdate::barColor()) << fill.name().toStdString();

    // The first finishes: its row is complete, the status still updating.
    ASSERT_TRUE(answer(a, progressEvent(100), [&] { return window.numberOfSpeakersUpgarding() == 1; }));
    // Once the window has counted a completion it sets the speaker's progress to 101, while the
    // row goes on showing 100%. The value past the end tells a completion already counted from a
    // new one.
    EXPECT_EQ(a->updateProgress(), QStringLiteral("101"));
    EXPECT_EQ(row(a)->upgradeStatusText()->text(), QStringLiteral("100%"));
    EXPECT_EQ(row(a)->downloadedOrNotText()->text(), qm::localized("COM_SID_UPDATE_COMPLETE"));
    EXPECT_EQ(window.updatedOrNotText()->text(), qm::localized("COM_SID_UPDATING_MSG"));
    // A repeated 100 counts nothing more.
    fakeOf(a).pushEvent(progressEvent(100));
    // The remaining count would drop from 1 to 0, and the phase to Done, if the second 100 were
    // counted. The marker makes sure it has been handled before the check.
    settle(a);
    EXPECT_EQ(window.numberOfSpeakersUpgarding(), 1);
    EXPECT_EQ(window.phase(), ZQManualSpeakerUpdate::Phase::Upgrading);

    // The one out of view finishes too: complete, OK, no speaker left to upgrade.
    ASSERT_TRUE(answer(d, progressEvent(100), [&] { return window.phase() == ZQManualSpeakerUpdate::Phase::Done; }));
    EXPECT_EQ(row(d)->downloadedOrNotText()->text(), qm::localized("COM_SID_UPDATE_COMPLETE"));
    EXPECT_EQ(row(a)->downloadedOrNotText()->text(), qm::localized("COM_SID_UPDATE_COMPLETE")) << "not latest version";
    EXPECT_EQ(window.updatedOrNotText()->text(), qm::localized("COM_SID_UPDATE_COMPLETE"));
    EXPECT_EQ(window.updateDetailViewButton()->text(), qm::localized("COM_TV_SID_OK"));
    for (const auto &speaker : {a, b, c, d})
        EXPECT_FALSE(speaker->needsUpgrade());
    pumpMainQueue();
    // The no-update pop-up is for a check that found nothing to install; after a finished upgrade
    // it must stay away, also once the queue has run.
    EXPECT_FALSE(window.miniPopup());

    // OK closes the window; nothing is sent and nothing reopens.
    QTest::mouseClick(window.updateDetailViewButton(), Qt::LeftButton);
    pumpMainQueue();
    EXPECT_FALSE(window.window()->isVisible());
    // The same button serves as Cancel during the upgrade and as OK after it, so this shows that
    // OK does not send the stop command.
    EXPECT_TRUE(decodedCommands(fakeOf(a), "SetManualSpeakerUpgrade").isEmpty());
    // Twice the reopening delay, so a request that had been scheduled would have come by now.
    clock->advance(1s);
    pumpMainQueue();
    EXPECT_EQ(delegate.reopened, 0);
}

// Covers the two ways in which a speaker can fail, a refused start and an error event, and checks
// that they share one pop-up.
TEST_F(ManualSpeakerUpdateTest, ARefusedStartAndAnErrorReadFailedWithOnePopup)
{
    const auto refused = arrive(2);
    const auto broken = arrive(3);
    const auto fine = arrive(4);
    auto &window = openUpgrade();
    // A refusal is an answer too, so the number of awaited speakers goes down from 3 to 2.
    ASSERT_TRUE(answer(refused, speakerReply("ManualSpeakerUpgrade", "<errcode>1</errcode>", "ng"),
                       [&] { return window.numberOfSpeakers() == 2; }));
    ASSERT_TRUE(answer(fine, startAnswer("1.0", "1.1"), [&] { return window.numberOfSpeakers() == 1; }));
    // The error event during the check is that speaker's answer, and the failure pop-up opens.
    ASSERT_TRUE(answer(broken, speakerReply("ManualSpeakerUpgradeErrorEvent", ""),
                       [&] { return window.phase() == ZQManualSpeakerUpdate::Phase::Upgrading; }));
    ASSERT_TRUE(window.miniPopup());
    // Kept to compare identity later: the same pointer shows that the pop-up was not closed and
    // replaced by a later error.
    ZQMiniPopupController *popup = window.miniPopup();
    EXPECT_EQ(window.miniUpperViewText()->text(), qm::localized("COM_UPDATE_FAILED"));
    for (const auto &speaker : {refused, broken}) {
        EXPECT_EQ(row(speaker)->downloadedOrNotText()->text(), qm::localized("COM_UPDATE_FAILED")) << speaker->name().toStdString();
        EXPECT_FALSE(row(speaker)->progressbar()->isVisible());
    }
    EXPECT_EQ(row(fine)->downloadedOrNotText()->text(), qm::localized("HTS_SID_INITIALIZING_DOT"));
    // More errors while it is open: the same one pop-up.
    ASSERT_TRUE(answer(fine, speakerReply("ManualSpeakerUpgradeErrorEvent", ""),
                       [&] { return row(fine)->downloadedOrNotText()->text() == qm::localized("COM_UPDATE_FAILED"); }));
    EXPECT_EQ(window.miniPopup(), popup);
    // Comparing the window's pointer would miss a second pop-up that the window no longer refers
    // to, so the visible top-level widgets of that name are counted as well.
    int shown = 0;
    for (QWidget *top : QApplication::topLevelWidgets())
        shown += top->isVisible() && top->objectName() == QLatin1String("miniPopup") ? 1 : 0;
    EXPECT_EQ(shown, 1);
    // Nothing upgrades any more, and nothing finished: the status says so.
    EXPECT_EQ(window.updatedOrNotText()->text(), qm::localized("COM_UPDATE_FAILED"));
    // Runs the queue to give the no-update pop-up its chance to appear, since no upgrade is
    // running any more.
    pumpMainQueue();
    EXPECT_EQ(window.miniPopup(), popup) << "no no-update pop-up over the failure";

    QTest::mouseClick(window.updateStopOkButton(), Qt::LeftButton);
    pumpMainQueue();
    EXPECT_FALSE(window.window()->isVisible());
    clock->advance(ZQManualSpeakerUpdate::kReopenDelay);
    pumpMainQueue();
    EXPECT_EQ(delegate.reopened, 1);
}

TEST_F(ManualSpeakerUpdateTest, AStartRefusedAfterTheCheckStillReadsFailed)
{
    const auto upgrading = arrive(2);
    const auto late = arrive(3);
    const auto later = arrive(4);
    auto &window = openUpgrade();
    ASSERT_TRUE(answer(upgrading, startAnswer("1.0", "1.1"), [&] { return window.numberOfSpeakers() == 2; }));
    // Two speakers have not answered, so the check has to run to its last tick to end.
    tick(ZQManualSpeakerUpdate::kLastTick);
    ASSERT_EQ(window.phase(), ZQManualSpeakerUpdate::Phase::Upgrading);
    // Silence is read as up to date for now; the refusal below has to replace this text.
    EXPECT_EQ(row(late)->downloadedOrNotText()->text(), qm::localized("COM_SID_CURRENT_LASTEST_VERSION"));
    // The silent speaker refuses after the check has ended: its row turns failed and stays so.
    ASSERT_TRUE(answer(late, speakerReply("ManualSpeakerUpgrade", "<errcode>1</errcode>", "ng"),
                       [&] { return row(late)->downloadedOrNotText()->text() == qm::localized("COM_UPDATE_FAILED"); }));
    // The refusal belongs to one row only. Another speaker is still upgrading, so the overall
    // status does not change.
    EXPECT_EQ(window.updatedOrNotText()->text(), qm::localized("COM_SID_UPDATING_MSG"));
    ASSERT_TRUE(answer(upgrading, progressEvent(100), [&] { return window.phase() == ZQManualSpeakerUpdate::Phase::Done; }));
    // Reaching Done must not rewrite the rows: the failed one stays failed beside the completed
    // one.
    EXPECT_EQ(row(late)->downloadedOrNotText()->text(), qm::localized("COM_UPDATE_FAILED"));
    EXPECT_EQ(row(upgrading)->downloadedOrNotText()->text(), qm::localized("COM_SID_UPDATE_COMPLETE"));
    // Once all is done, a refusal still turns its row failed.
    EXPECT_EQ(row(later)->downloadedOrNotText()->text(), qm::localized("COM_SID_CURRENT_LASTEST_VERSION"));
    ASSERT_TRUE(answer(later, speakerReply("ManualSpeakerUpgrade", "<errcode>1</errcode>", "ng"),
                       [&] { return row(later)->downloadedOrNotText()->text() == qm::localized("COM_UPDATE_FAILED"); }));
    EXPECT_EQ(row(upgrading)->downloadedOrNotText()->text(), qm::localized("COM_SID_UPDATE_COMPLETE"));
}

// An upgrade can finish while another speaker is still being waited for. The end of the check must
// then remember that something was installed, although no upgrade is running any more.
TEST_F(ManualSpeakerUpdateTest, UpgradesThatFinishDuringTheCheckGiveNoNoUpdatePopup)
{
    const auto upgrading = arrive(2);
    const auto silent = arrive(3);
    auto &window = openUpgrade();
    ASSERT_TRUE(answer(upgrading, startAnswer("1.0", "1.1"), [&] { return window.numberOfSpeakers() == 1; }));
    // Waits for 101 and not 100, so that the window has counted the completion before the check
    // ends.
    ASSERT_TRUE(answer(upgrading, progressEvent(100), [&] { return upgrading->updateProgress() == QLatin1String("101"); }));
    tick(ZQManualSpeakerUpdate::kLastTick);
    // Nothing is left to upgrade when the check ends, so the phase is Done and not Upgrading.
    ASSERT_EQ(window.phase(), ZQManualSpeakerUpdate::Phase::Done);
    EXPECT_EQ(row(upgrading)->downloadedOrNotText()->text(), qm::localized("COM_SID_UPDATE_COMPLETE"));
    EXPECT_EQ(window.updatedOrNotText()->text(), qm::localized("COM_SID_UPDATE_COMPLETE"));
    EXPECT_EQ(row(silent)->downloadedOrNotText()->text(), qm::localized("COM_SID_CURRENT_LASTEST_VERSION"));
    pumpMainQueue();
    EXPECT_FALSE(window.miniPopup()) << "an upgrade was installed";
}

TEST_F(ManualSpeakerUpdateTest, CancelStopsOnlyTheSpeakersThatUpgrade)
{
    const auto upgrading = arrive(2);
    const auto current = arrive(3);
    auto &window = openUpgrade();
    ASSERT_TRUE(answer(upgrading, startAnswer("1.0", "1.1"), [&] { return window.numberOfSpeakers() == 1; }));
    ASSERT_TRUE(answer(current, startAnswer("1.1", "1.1"), [&] { return window.phase() == ZQManualSpeakerUpdate::Phase::Upgrading; }));
    EXPECT_EQ(window.updateDetailViewButton()->text(), qm::localized("COM_SID_CANCEL"));
    QTest::mouseClick(window.updateDetailViewButton(), Qt::LeftButton);
    // The command reaches the fake over its connection, so it is awaited before its value is read.
    ASSERT_TRUE(waitCommands(fakeOf(upgrading), "SetManualSpeakerUpgrade"));
    EXPECT_EQ(decodedCommands(fakeOf(upgrading), "SetManualSpeakerUpgrade").first().values, QStringList{"stop"});
    pumpMainQueue();
    // The speaker with equal versions has no upgrade to stop. It is checked after the other's
    // command has come and the queue has run, so a command sent along with it would have had time
    // to show.
    EXPECT_TRUE(decodedCommands(fakeOf(current), "SetManualSpeakerUpgrade").isEmpty());
    EXPECT_EQ(window.phase(), ZQManualSpeakerUpdate::Phase::Stopped);
    ASSERT_TRUE(window.miniPopup());
    EXPECT_EQ(window.miniUpperViewText()->text(), qm::localized("COM_UPDATE_STOPPED"));
    // Answers after the stop change nothing.
    fakeOf(upgrading).pushEvent(progressEvent(100));
    settle(upgrading);
    // The speaker itself still records the reported 100. The window no longer takes part after the
    // stop, so the value is not turned into the 101 that marks a counted completion.
    EXPECT_EQ(upgrading->updateProgress(), QStringLiteral("100"));
    QTest::mouseClick(window.updateStopOkButton(), Qt::LeftButton);
    pumpMainQueue();
    clock->advance(ZQManualSpeakerUpdate::kReopenDelay);
    pumpMainQueue();
    EXPECT_EQ(delegate.reopened, 1);
}

// Cancels from the checking view, before the table is shown. The speaker whose start answer named
// a newer version is already upgrading and must be told to stop; the silent one must not.
TEST_F(ManualSpeakerUpdateTest, CancelWhileCheckingStopsTheSpeakersThatStarted)
{
    const auto started = arrive(2);
    const auto silent = arrive(3);
    auto &window = openUpgrade();
    ASSERT_TRUE(answer(started, startAnswer("1.0", "1.1"), [&] { return window.numberOfSpeakers() == 1; }));
    tick(3);
    QTest::mouseClick(window.cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(waitCommands(fakeOf(started), "SetManualSpeakerUpgrade"));
    pumpMainQueue();
    EXPECT_TRUE(decodedCommands(fakeOf(silent), "SetManualSpeakerUpgrade").isEmpty());
    ASSERT_TRUE(window.miniPopup());
    EXPECT_EQ(window.miniUpperViewText()->text(), qm::localized("COM_UPDATE_STOPPED"));
    // Five more intervals would bring the count to 8 if the check timer were still running.
    tick(5);
    EXPECT_EQ(window.ticks(), 3) << "the timer stopped";
}

} // namespace
} // namespace qm::test
