// The surround set-up dialog over fake speakers: opened from a speaker row of the real main window
// (modal run, pop-over, both pages, the commands decoded on the fakes), the control rules for a
// soundbar, a Wi-Fi pair and a chosen channel count, the strip and its scrolling, the swap, the
// pages a reopening starts on, the test page's rows after Previous, losing the front-left speaker,
// and renders of both pages.

#include "SpeakerViewsFixtures.h"

#include "model/ZQRequestConstants.h"
#include "model/registry/ZQMixedSpeakerListItem.h"
#include "model/speaker/ZQRemoteDeviceInfo.h"
#include "platform/NotificationCenter.h"
#include "platform/Resources.h"
#include "support/FakeClock.h"
#include "support/ui/ModalRunGuard.h"
#include "support/ui/RenderToPng.h"
#include "ui/platform/ArrowlessPopover.h"
#include "ui/platform/Images.h"
#include "ui/platform/ModalRunner.h"
#include "ui/player/ZQDefaultPlayerViewController.h"
#include "ui/player/ZQPlayersManager.h"
#include "ui/shell/ZQMainWindowController.h"
#include "ui/shell/ZQShellComponents.h"
#include "ui/speakers/ZQSpeakerCell.h"
#include "ui/speakers/ZQSpeakerItemView.h"
#include "ui/speakers/ZQSpeakerListViewController.h"
#include "ui/speakers/ZQSurroundSetup.h"
#include "ui/speakers/ZQSurroundSpeakerNest.h"
#include "ui/speakers/ZQSurroundSpeakersController.h"
#include "ui/speakers/ZQTestSurroundSetup.h"
#include "ui/widgets/ZQCommonButton.h"
#include "ui/widgets/ZQCustomColorView.h"
#include "ui/widgets/ZQDimViewController.h"
#include "ui/widgets/ZQScrollingTextView.h"
#include "ui/widgets/ZQToastPopup.h"
#include "ui/widgets/ZQTrackedButton.h"
#include "ui/widgets/ZQWindow.h"

#include <QLabel>
#include <QListWidget>
#include <QMap>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

namespace qm::test {
namespace {

using namespace std::chrono_literals;

// Exercises the surround set-up dialog from the outside: the fixture supplies fake speakers, a
// window and a dialog, the tests press buttons, drop strip images on slots or post notifications,
// then read back slots, labels, pages and the commands the fakes received. A dialog comes from one
// of three places: `dialog`, built here by open() or openSelected(); the speaker list, through a
// row's button; or the real players, which leave theirs in `madeSetup`. The window has to exist
// before a pop-over can show in it. Much of the dialog's work is queued, so a step is followed by
// settle() before its result is read.
class SurroundDialogTest : public SpeakerViewsTest
{
protected:
    // Users go before what they use: the controller was handed the players as a raw pointer, so
    // `players` is reset after it, and the speakers and manager of the base fixture are torn down
    // last.
    void TearDown() override
    {
        dialog.reset();
        list.reset();
        controller.reset();
        players.reset();
        // The application main window is static state of ZQMiniPopupController, so without this
        // the next test would start with a pointer to this test's window.
        ZQMiniPopupController::setApplicationMainWindow(nullptr);
        SpeakerViewsTest::TearDown();
    }
    // A plain main window the pop-over shows in.
    void plainMainWindow()
    {
        // The ASSERT at the end leaves this helper and not the calling test, so a window that
        // failed to show is reported here while the test body still runs on.
        window = make<ZQWindow>();
        window->resize(1200, 800);
        ZQMiniPopupController::setApplicationMainWindow(window);
        ASSERT_TRUE(showAndWait(window));
    }
    // The main window with the speaker list in its pane.
    void showMainWindow(ZQPlayersManagerRole *playersManager = nullptr)
    {
        // Without an argument the window gets the recording players. showRealPlayers() passes the
        // real ones, which must then outlive the controller, since it receives a plain pointer.
        controller = std::make_unique<ZQMainWindowController>(manager, playersManager ? playersManager : &recordingPlayers,
                                                              classes.registry);
        window = showWithSpeakerList(*controller, list);
        ASSERT_NE(window, nullptr);
        settle();
    }
    // Lets queued work run.
    static void settle()
    {
        // Work run from the main queue can post Qt events, and those can queue more work again.
        // One round would stop halfway through such a chain; three rounds let it run a few links
        // deep.
        for (int i = 0; i < 3; ++i) {
            pumpMainQueue();
            processEvents();
        }
    }
    // Opens a dialog of this test for `main`, as the player pane does.
    ZQSurroundSetup &open(const std::shared_ptr<ZQSpeaker> &main)
    {
        // The dialog is made once and reused by later calls, so the page it was left on and its
        // arrangement carry over from one opening to the next, which the reopening tests depend
        // on. References returned by earlier calls keep naming the same object until `dialog` is
        // reset.
        select(main);
        if (!dialog)
            dialog = std::make_unique<ZQSurroundSetup>(manager);
        dialog->setSpeakerInfo(main->remoteDeviceInfo());
        dialog->setButtonOrigin(QPoint(100, 700));
        dialog->update();
        dialog->showWindow();
        settle();
        return *dialog;
    }
    // The tests call this before open(), so that the opening lays out its slots and candidates
    // with the new type.
    static void setType(const std::shared_ptr<ZQSpeaker> &speaker, int type) { speaker->remoteDeviceInfo()->setSpeakerType(type); }
    static void wifi(const std::shared_ptr<ZQSpeaker> &speaker) { speaker->setConnectionSource(std::make_shared<ZQWifiSpeakerSource>()); }
    static void notWifi(const std::shared_ptr<ZQSpeaker> &speaker)
    {
        // A plain source with mode "bt" instead of a ZQWifiSpeakerSource. Most tests set it on the
        // main speaker because a Wi-Fi one gets the fixed stereo text and hidden channel buttons.
        auto input = std::make_shared<ZQSpeakerSource>();
        input->setFunctionMode(QStringLiteral("bt"));
        speaker->setConnectionSource(input);
    }
    static ZQSurroundSpeakerNest *at(ZQSurroundSetup &d, const char *name)
    {
        // Hidden slots are returned as well, so a test that cares whether the layout shows a slot
        // has to ask isHidden() separately from speaker().
        return d.surroundSpeakersController()->searchNestAtPositionName(QString::fromLatin1(name));
    }
    // Drops strip image `index` on a slot as the strip's drag writes it.
    static void dropItem(ZQSurroundSetup &d, qint64 index, const char *position)
    {
        // `index` is a position on the strip as it stands now. A drop takes its speaker off the
        // strip and the rest are numbered again, so with B, C, D on the strip two drops of index 0
        // place B and then C. The settle() at the end lets that queued rebuild happen before a
        // following drop looks up its image. `data` stays owned here and is freed on return.
        QObject source;
        std::unique_ptr<QMimeData> data;
        for (ZQSpeakerItemView *item : d.sourceButtons())
            if (item->speakerIndex() == index)
                data.reset(item->makeDragData());
        ASSERT_TRUE(data) << "no strip image " << index;
        at(d, position)->nestView()->performDrop(&source, data.get());
        settle();
    }
    static QStringList stripNames(ZQSurroundSetup &d)
    {
        // The order is that of the images from left to right, so a comparison with a list checks
        // the order of the candidates as well as who they are.
        QStringList out;
        for (ZQSpeakerItemView *item : d.sourceButtons())
            out << item->speakerName();
        return out;
    }
    // Presses the row's Surround button and gives the set-up once its pop-over shows. The press
    // returns at once: a modal run of the never-shown host would block the pop-over (the guard
    // ends such a run and fails the test).
    ZQSurroundSetup *openFromRow(ZQSpeakerCell *row)
    {
        {
            const ModalRunGuard guard(std::chrono::seconds(5));
            row->surroundButton()->click();
        }
        settle();
        // Null stands for no set-up as well as for a set-up whose pop-over is not showing, so one
        // ASSERT_TRUE on the result covers both for the callers.
        auto *s = dynamic_cast<ZQSurroundSetup *>(list->surroundSetupController());
        return s && s->surroundBtnPopover() && s->surroundBtnPopover()->isVisible() ? s : nullptr;
    }
    // A click on a button of the pop-over through the pop-over's window, as the window system
    // delivers it: a pop-over that a modal run blocks takes none.
    static void clickInPopover(ZQSurroundSetup &s, QAbstractButton *button)
    {
        // The click position is computed relative to the pop-over, and mapTo() needs the pop-over
        // to be an ancestor of the button. The button must therefore belong to the page currently
        // shown, not to the other one.
        QWidget *popover = s.surroundBtnPopover();
        ASSERT_TRUE(popover && popover->windowHandle());
        QTest::mouseClick(popover->windowHandle(), Qt::LeftButton, {}, button->mapTo(popover, button->rect().center()));
        settle();
    }
    // Lists the group and selects its entry.
    void listAndSelect(const std::shared_ptr<ZQSpeakerGroup> &group)
    {
        // The entry is found by comparing group pointers, so another group with the same members
        // would not be picked. If the manager has no list yet the loop runs over an empty one and
        // nothing gets selected.
        listGroup(group);
        for (const auto &item : manager.speakerItemsList().value_or(ZQSpeakerItemList()))
            if (item->group() == group)
                select(item);
    }
    // A new dialog over the selected entry, opened as the speaker list opens it.
    ZQSurroundSetup &openSelected(const std::shared_ptr<ZQSpeaker> &main)
    {
        // Unlike open(), this does not select `main`: the group's entry must stay selected for the
        // dialog to start from the group. It also makes a new dialog for each call, so a reference
        // from an earlier call is dead afterwards.
        dialog = std::make_unique<ZQSurroundSetup>(manager);
        dialog->setSpeakerInfo(main->remoteDeviceInfo());
        dialog->update();
        dialog->showWindow();
        settle();
        return *dialog;
    }
    // The main window with the real players; the surround set-up they make is `madeSetup`.
    ZQDefaultPlayerViewController *showRealPlayers()
    {
        // This maker keeps a raw pointer to the set-up it hands over, which gives the test access
        // to a dialog it does not own. It has to be registered before the players exist, because
        // they create their set-up through this registry.
        classes.registry.add(QString::fromLatin1(ZQShellClassNames::kSurroundSetup), [this] {
            auto d = std::make_unique<ZQSurroundSetup>();
            madeSetup = d.get();
            return d;
        });
        registerShellClasses(classes.registry);
        // The players are built first and passed on as a pointer. The result is null if the
        // window's player pane holds another kind of controller, so callers assert on it.
        players = std::make_unique<ZQPlayersManager>(&classes.registry);
        showMainWindow(players.get());
        return dynamic_cast<ZQDefaultPlayerViewController *>(controller->playerViewController());
    }
    // Presses a player button titled `key`: whether the placement page came up.
    bool pressShowsPlacementPage(QAbstractButton *button, const char *key)
    {
        // The test writes the title itself instead of waiting for the player to do so, and `key`
        // is passed as the bare key, not as localized text.
        ZQDefaultPlayerViewController::setButtonTitle(button, QString::fromLatin1(key));
        button->click();
        settle();
        // `madeSetup` is null until the registry's maker has run, so it is tested first; a press
        // that creates no set-up gives false and not a crash.
        return madeSetup && madeSetup->surroundBtnPopover() && madeSetup->surroundBtnPopover()->isVisible()
               && madeSetup->surroundBtnPopover()->content() == madeSetup->viewStep1();
    }
    // The fakes answer the forming commands as speakers do (main at front left, each sub at
    // front right), so that the groups manager lists the group.
    void answerForming(const std::shared_ptr<ZQSpeaker> &main, const QList<std::shared_ptr<ZQSpeaker>> &subs)
    {
        // The count includes the main speaker: with one sub, spknum is 2 and subspklistcount is 1.
        // Every sub answers "fr", so more than one sub would report the same place twice. Call
        // this before Done is pressed, since the answers have to be ready when the forming
        // commands arrive.
        const std::string count = std::to_string(subs.size() + 1);
        fakeOf(main).setAnswer("SetMultichGroupMain",
                               speakerAnswer("MultichGroup", "<spknum>" + count + "</spknum><grouptype>M</grouptype><groupname>"
                                                                 + main->name().toStdString() + "</groupname><subspklistcount>"
                                                                 + std::to_string(subs.size())
                                                                 + "</subspklistcount><channeltype>fl</channeltype><channelvolume>0</channelvolume>"));
        for (const auto &sub : subs)
            fakeOf(sub).setAnswer("SetMultichGroupSub",
                                  speakerAnswer("MultichGroup", "<spknum>" + count + "</spknum><grouptype>S</grouptype><groupmainip>"
                                                                    + main->ipAddress().toStdString() + "</groupmainip><groupmainmacaddr>"
                                                                    + main->realMacAddress().toStdString()
                                                                    + "</groupmainmacaddr><channeltype>fr</channeltype><channelvolume>0</channelvolume>"));
    }
    // The listed group led by `main`, once it holds `subs`.
    std::shared_ptr<ZQSpeakerGroup> listedGroupOf(const std::shared_ptr<ZQSpeaker> &main, const QList<std::shared_ptr<ZQSpeaker>> &subs)
    {
        // This asks whether the group contains `subs`, not whether it equals them: a group with
        // further members matches too, and an empty `subs` matches the first group `main` leads.
        for (const auto &item : manager.speakerItemsList().value_or(ZQSpeakerItemList()))
            if (const auto group = item->group(); group && group->mainSpeaker() == main
                && std::all_of(subs.begin(), subs.end(), [&](const auto &sub) { return group->containsSpeaker(sub); }))
                return group;
        return nullptr;
    }
    // Opens the set-up for `main`, puts the first strip image at front right and goes on to the
    // test page through the pop-over's window.
    ZQSurroundSetup &onTestPage(const std::shared_ptr<ZQSpeaker> &main)
    {
        // This counts on a 2-channel layout in which a single drop fills the last empty slot. With
        // more channels Next would still be disabled and the click would leave the placement page
        // up.
        auto &s = open(main);
        dropItem(s, 0, "fr");
        clickInPopover(s, s.nextButton());
        return s;
    }
    // Whether the label shows its whole text on the page it sits in.
    static bool showsWhole(QLabel *label, QWidget *page)
    {
        // A wrapping label is measured by the height its text needs at the present width, a
        // single-line label by the width of its text. isVisibleTo() looks only as far up as the
        // page, so this also works for a page that is not on screen. An empty label counts as not
        // shown.
        return label->isVisibleTo(page) && !label->text().isEmpty()
               && (label->wordWrap() ? label->heightForWidth(label->width()) <= label->height()
                                     : label->fontMetrics().horizontalAdvance(label->text()) <= label->width());
    }
    // Null when the view at that row is no ZQSpeakerCell, so the tests assert on the row before
    // they press its button.
    ZQSpeakerCell *rowOf(const std::shared_ptr<ZQSpeaker> &speaker)
    {
        return dynamic_cast<ZQSpeakerCell *>(list->tableView()->viewAtRow(list->indexForSpeaker(speaker)));
    }

    // Members are destroyed in reverse order, so the registry stands ahead of the players and the
    // controller that were given it, and `players` stands ahead of `controller`. Keep this order
    // when adding members; it matches the one in TearDown().
    RecordingShellClasses classes;
    RecordingPlayersManager recordingPlayers;
    std::unique_ptr<ZQPlayersManager> players;
    std::unique_ptr<ZQMainWindowController> controller;
    std::unique_ptr<ZQSpeakerListViewController> list;
    std::unique_ptr<ZQSurroundSetup> dialog;
    // Not owned. It points at the latest set-up the registry's maker produced and stays null in
    // tests that do not call showRealPlayers().
    ZQSurroundSetup *madeSetup = nullptr;
    // Not owned. It is set by plainMainWindow() or showMainWindow() and is null before that.
    ZQWindow *window = nullptr;
};

TEST_F(SurroundDialogTest, ARowsSurroundButtonRunsThePlacementPageAndNextThenDoneFormTheGroup)
{
    // A leads and B is placed; C and D stay on the strip, so the test can also show that speakers
    // without a slot receive no commands.
    const auto a = arrive(161), b = arrive(162), c = arrive(163), d = arrive(164);
    for (const auto &speaker : {a, b, c, d})
        notWifi(speaker);
    showMainWindow();
    select(a);
    settle();
    ZQSpeakerCell *row = rowOf(a);
    ASSERT_TRUE(row);
    ZQSurroundSetup *s = openFromRow(row);
    ASSERT_TRUE(s) << "no set-up shown";
    // Kept outside the block because the set-up outlives its pop-over: after Done the pop-over
    // goes, while the object is still there to be asked about its state.
    ZQSurroundSetup *seen = nullptr;
    {
        seen = s;
        ASSERT_TRUE(s->surroundBtnPopover());
        EXPECT_TRUE(s->surroundBtnPopover()->isVisible());
        EXPECT_EQ(s->surroundBtnPopover()->content(), s->viewStep1());
        EXPECT_EQ(s->titleLabel1()->text(), qm::localized("HTS_SID_STEREO_SURROUND_SETUP"));
        // Opened as the player opens it: the pop-over is no part of a run that would block it.
        EXPECT_EQ(qm::ui::ModalRunner::instance().runDepth(), 0);
        EXPECT_TRUE(waitCommands(fakeOf(a), "GetChVolMultich"));
        EXPECT_EQ(s->window()->windowTitle(), qm::localized("HTS_SID_STEREO_SURROUND_SETUP") + " (" + a->name() + ")");
        // 2 channels, A at front left; the strip offers B, C, D.
        EXPECT_EQ(s->channelNumber(), 2);
        EXPECT_EQ(at(*s, "fl")->speaker(), a);
        EXPECT_EQ(stripNames(*s), (QStringList{b->name(), c->name(), d->name()}));
        EXPECT_FALSE(s->nextButton()->isEnabled());
        dropItem(*s, 0, "fr");
        EXPECT_EQ(at(*s, "fr")->speaker(), b);
        EXPECT_TRUE(s->nextButton()->isEnabled());
        EXPECT_EQ(stripNames(*s), (QStringList{c->name(), d->name()}));
        // A click through the pop-over's window reaches its button.
        clickInPopover(*s, s->nextButton());
        ASSERT_TRUE(s->surroundBtnPopover());
        EXPECT_EQ(s->surroundBtnPopover()->content(), s->viewStep2());
        EXPECT_TRUE(waitCommands(fakeOf(a), "SetEqualizeVolMultich"));
        EXPECT_TRUE(waitCommands(fakeOf(b), "SetEqualizeVolMultich"));
        EXPECT_EQ(s->testTableView()->count(), 2);
        // This must come before the click on Done. Without these answers no group would be listed,
        // and the dialog would stay on the test page waiting for one.
        answerForming(a, {b});
        clickInPopover(*s, s->doneButton());
    }

    EXPECT_EQ(qm::ui::ModalRunner::instance().runDepth(), 0);
    ASSERT_TRUE(seen);
    // Done ends once the list shows the group the speakers formed.
    EXPECT_TRUE(pumpUntil([&] { return !seen->surroundBtnPopover(); }, std::chrono::seconds(10)));
    EXPECT_TRUE(listedGroupOf(a, {b}));
    EXPECT_FALSE(seen->isFormingGroup());
    EXPECT_TRUE(seen->step1());
    ASSERT_TRUE(waitCommands(fakeOf(a), "SelectSpk"));
    ASSERT_TRUE(waitCommands(fakeOf(b), "SetMultichGroupSub"));
    const auto mains = commands(fakeOf(a), "SetMultichGroupMain");
    ASSERT_EQ(mains.size(), 1);
    // The third value counts the placed speakers with the main one included: A and B make "2".
    EXPECT_EQ(mains.first().values.mid(0, 3), (QStringList{a->name(), "1", "2"}));
    EXPECT_TRUE(commands(fakeOf(c), "SetEqualizeVolMultich").isEmpty());
    EXPECT_TRUE(commands(fakeOf(d), "SetMultichGroupSub").isEmpty());
}

TEST_F(SurroundDialogTest, ARowsSurroundButtonSetsUpThatRowsSpeakerBesideTheRowWithWholeNames)
{
    // B is selected while A's row is pressed, so a set-up that took the selected speaker instead
    // of the row's would show up in the first checks.
    const auto a = arrive(251), b = arrive(252), c = arrive(253);
    for (const auto &speaker : {a, b, c})
        notWifi(speaker);
    // The name must be set before the press, because the strip images take their titles when the
    // set-up opens.
    c->setName(QStringLiteral("Living Room"));
    showMainWindow();
    select(b);
    settle();
    ZQSpeakerCell *row = rowOf(a);
    ASSERT_TRUE(row);
    bool seen = false;
    ZQSurroundSetup *s = openFromRow(row);
    ASSERT_TRUE(s) << "no set-up shown";
    {
        seen = true;
        // The row's speaker, not the selected one.
        EXPECT_EQ(s->selSpeaker(), a);
        EXPECT_EQ(at(*s, "fl")->speaker(), a);
        EXPECT_EQ(s->window()->windowTitle(), qm::localized("HTS_SID_STEREO_SURROUND_SETUP") + " (" + a->name() + ")");
        EXPECT_EQ(stripNames(*s), (QStringList{b->name(), c->name()}));
        // Each name shows whole under its image, standing still.
        for (ZQSpeakerItemView *item : s->sourceButtons()) {
            ZQScrollingTextView *title = item->speakerTitle();
            EXPECT_LE(title->stringWidth(), title->width()) << item->speakerName().toStdString();
            // animatingTextViews() is shared by all scrolling texts, so the count is taken for
            // this title alone: zero means this one is not moving, whatever other texts in the
            // window do.
            EXPECT_EQ(std::count(ZQScrollingTextView::animatingTextViews().begin(),
                                 ZQScrollingTextView::animatingTextViews().end(), title),
                      0);
        }
        // Beside the row's button, and whole inside the main window.
        const QRect popover = s->surroundBtnPopover()->geometry();
        // The pop-over is a window of its own and its geometry is in screen coordinates, so the
        // button and the main window are mapped to the screen before they are compared. The column
        // check asks for a horizontal overlap of at least one pixel, not for the same left edge.
        const QRect button(row->surroundButton()->mapToGlobal(QPoint(0, 0)), row->surroundButton()->size());
        EXPECT_TRUE(QRect(window->mapToGlobal(QPoint(0, 0)), window->size()).contains(popover));
        EXPECT_TRUE(popover.left() <= button.right() && popover.right() >= button.left()) << "over the row's column";
        // Held above the main window, which a click raises while the set-up's run blocks it.
        ASSERT_TRUE(s->surroundBtnPopover()->windowHandle());
        EXPECT_EQ(s->surroundBtnPopover()->windowHandle()->transientParent(), window->windowHandle());
        renderToPng(s->surroundBtnPopover(), QStringLiteral("surround_setup_from_a_row"));
        // The swap button shows its arrows, white on the button.
        QPushButton *swap = s->swapSpeakerButton();
        ASSERT_TRUE(swap->isVisibleTo(s->viewStep1()));
        const QImage page = renderImage(s->viewStep1());
        const QRect inPage(swap->mapTo(s->viewStep1(), QPoint(0, 0)), swap->size());
        // Counts bright pixels inside the button's rectangle on the rendered page. More than 20
        // are asked for, so a few stray light pixels at the edges do not pass for arrows.
        int white = 0;
        for (int x = inPage.left(); x <= inPage.right(); ++x)
            for (int y = inPage.top(); y <= inPage.bottom(); ++y)
                white += qGray(page.pixel(x, y)) > 220 ? 1 : 0;
        EXPECT_GT(white, 20) << "the swap button is drawn empty";
        clickInPopover(*s, s->cancel1Button());
    }
    EXPECT_TRUE(seen);
    EXPECT_EQ(qm::ui::ModalRunner::instance().runDepth(), 0);
    // B was selected before the press. Setting up another row's speaker and cancelling must not
    // move the selection to A.
    EXPECT_EQ(manager.selectedZQSpeaker(), b) << "the selection stays";
}

TEST_F(SurroundDialogTest, ThePlayersSurroundButtonShowsThePopoverAtItsButtonWithoutAModalRun)
{
    const auto a = arrive(241), b = arrive(242);
    notWifi(a);
    // The speaker is selected before the real players are built, so the player pane comes up for A
    // and its button opens the set-up for A.
    select(a);
    auto *player = showRealPlayers();
    ASSERT_TRUE(player);
    QAbstractButton *surround = player->surroundBtn();
    ASSERT_TRUE(surround);
    ASSERT_TRUE(pressShowsPlacementPage(surround, "HTS_OSD_SURROUND"));
    ZQSurroundSetup *made = madeSetup;
    EXPECT_EQ(qm::ui::ModalRunner::instance().runDepth(), 0);
    // The anchor is the button's top left corner in the window's coordinates, not the screen's.
    // The pop-over point lies 300 to its right and the page's height plus 60 above it: for an
    // anchor at (100, 700) and a page 400 high that gives (400, 240).
    const QPoint anchor = surround->mapTo(window, QPoint(0, 0));
    EXPECT_EQ(made->btnPoint(), anchor);
    EXPECT_EQ(made->popoverPoint(), anchor + QPoint(300, -(made->viewStep1()->height() + 60)));
    EXPECT_EQ(made->selSpeaker(), a);
    EXPECT_EQ(stripNames(*made), QStringList{b->name()});
    made->cancel1Button()->click();
    settle();
    EXPECT_FALSE(made->surroundBtnPopover());
}

TEST_F(SurroundDialogTest, ControlsFollowTheMainSpeakerAndTheCandidates)
{
    // One main speaker and two candidates. These three serve the first two sections; the third
    // brings in a fourth speaker as main and uses types to cut the candidates down to one.
    plainMainWindow();
    const auto a = arrive(171), b = arrive(172), c = arrive(173);

    // A soundbar: 3 channels, no channel controls, the centre captioned, Next once rl and rr hold speakers.
    setType(a, 2);
    notWifi(a);
    auto &s = open(a);
    EXPECT_EQ(s.channelNumber(), 3);
    EXPECT_EQ(s.minimumChannelNumber(), 3);
    EXPECT_TRUE(s.channelUpButton()->isHidden());
    EXPECT_TRUE(s.channelDownButton()->isHidden());
    EXPECT_TRUE(s.chNumberText()->isHidden());
    EXPECT_TRUE(s.swapSpeakerButton()->isHidden());
    EXPECT_EQ(s.centerNestLabel()->text(), qm::localized("HTS_SID_NON_SOUNDBAR"));
    EXPECT_EQ(at(s, "c")->speaker(), a);
    EXPECT_TRUE(at(s, "fl")->isHidden());
    dropItem(s, 0, "rl");
    EXPECT_FALSE(s.nextButton()->isEnabled());
    // Index 0 again, but another speaker: the first drop took B off the strip and C moved up to
    // the front.
    dropItem(s, 0, "rr");
    EXPECT_TRUE(s.nextButton()->isEnabled());
    s.closePopup();
    settle();

    // Not Wi-Fi, two candidates: 2 up to 3 and no further; the swap only at 2 channels.
    setType(a, 1);
    // open() gives back the same dialog, now for a speaker of type 1, so this also checks that the
    // hidden channel controls of the soundbar layout come back.
    auto &n = open(a);
    EXPECT_EQ(n.channelNumber(), 2);
    EXPECT_FALSE(n.channelUpButton()->isHidden());
    EXPECT_EQ(n.surroundTextFirstPage()->text(),
              qm::localized("HTS_SID_SELECT_NUMBER_CHANNEL_SETUP") + qm::localized("HTS_SID_TAP_HOLD_SPEAKERS_BELOW_DRAG_DESIRED"));
    EXPECT_TRUE(n.stereoText()->isHidden());
    EXPECT_FALSE(n.swapSpeakerButton()->isHidden());
    // The count may rise while it is below the number of candidates plus one: 2 is below 2 + 1, so
    // Up is enabled, and Down is disabled because 2 is the minimum here.
    EXPECT_TRUE(n.channelUpButton()->isEnabled());
    EXPECT_FALSE(n.channelDownButton()->isEnabled());
    n.channelUpButton()->click();
    settle();
    EXPECT_EQ(n.channelNumber(), 3);
    EXPECT_EQ(n.chNumberText()->text(), QStringLiteral("3"));
    EXPECT_FALSE(n.channelUpButton()->isEnabled()) << "3 is not below 2 candidates + 1";
    EXPECT_TRUE(n.channelDownButton()->isEnabled());
    EXPECT_TRUE(n.swapSpeakerButton()->isHidden());
    EXPECT_EQ(n.centerNestLabel()->text(), qm::localized("COM_SID_CENTER"));
    n.channelDownButton()->click();
    settle();
    EXPECT_EQ(n.channelNumber(), 2);
    // The swap moves the main speaker to front right.
    dropItem(n, 1, "fr");
    EXPECT_EQ(at(n, "fr")->speaker(), c);
    // Index 1 was C, so before the swap A sits front left and C front right. The two trade places,
    // and B stays on the strip.
    n.swapSpeakerButton()->click();
    settle();
    EXPECT_EQ(at(n, "fl")->speaker(), c);
    EXPECT_EQ(at(n, "fr")->speaker(), a);
    // The main speaker's slot dragged to the strip stays; a sub goes back.
    n.addedToScrollViewPanel(QStringLiteral("fr"));
    EXPECT_EQ(at(n, "fr")->speaker(), a);
    n.addedToScrollViewPanel(QStringLiteral("fl"));
    settle();
    EXPECT_FALSE(at(n, "fl")->speaker());
    // C returns behind B, so the strip has its original candidate order again and C is not simply
    // put in front.
    EXPECT_EQ(stripNames(n), (QStringList{b->name(), c->name()}));
    n.closePopup();
    settle();
    // The next section needs a new dialog with no earlier arrangement. `s` and `n` refer to the
    // destroyed one from here on.
    dialog.reset();

    // A Wi-Fi pair with one candidate: it lands in front right and Next is on.
    const auto w = arrive(174);
    wifi(w);
    // Types 3 are no candidates: A is the only one.
    setType(b, 3);
    setType(c, 3);
    // No drop is made here. With a single candidate and a single free slot the opening itself
    // places A, and that is why Next is enabled at once.
    auto &p = open(w);
    EXPECT_EQ(at(p, "fr")->speaker(), a);
    EXPECT_TRUE(p.nextButton()->isEnabled());
    EXPECT_FALSE(p.stereoText()->isHidden());
    EXPECT_TRUE(p.channelUpButton()->isHidden());
    EXPECT_EQ(p.stereoText()->text(), qm::localized("COM_SID_STEREO"));
}

TEST_F(SurroundDialogTest, TheStripLaysItsImagesEvery94PointsAndScrollsOnlyWithFourCandidates)
{
    plainMainWindow();
    const auto a = arrive(181), b = arrive(182), c = arrive(183), d = arrive(184);
    notWifi(a);
    auto &three = open(a);
    EXPECT_EQ(three.scrollViewSpeakerCount(), 3);
    EXPECT_TRUE(three.rightButton()->isHidden());
    EXPECT_TRUE(three.leftButton()->isHidden());
    const auto items = three.sourceButtons();
    ASSERT_EQ(items.size(), 3);
    for (int i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        // An image is 90 wide and the next one starts 94 further on, which leaves a gap of 4:
        // index 2 sits at x = 188.
        EXPECT_EQ(items.at(i)->geometry(), QRect(94 * i, 0, 90, 70));
        EXPECT_EQ(items.at(i)->speakerIndex(), i);
    }
    three.closePopup();
    settle();

    // The fourth candidate arrives while the pop-over is closed; the following open() has to count
    // the candidates afresh for the arrows to appear.
    const auto e = arrive(185);
    auto &four = open(a);
    EXPECT_EQ(four.scrollViewSpeakerCount(), 4);
    EXPECT_FALSE(four.rightButton()->isHidden());
    EXPECT_FALSE(four.leftButton()->isHidden());
    // The strip is narrowed so it can scroll: 4 x 155 / 2 - 155 = 155, so two steps right.
    four.scrollView()->resize(120, 80);
    // The content becomes 376 wide in a strip of 120, so there is room to scroll well beyond 175.
    // The stop at 175 therefore comes from the limit of the scroll buttons and not from the end of
    // the bar.
    four.speakerItem()->resize(4 * 94, 70);
    settle();
    QScrollBar *bar = four.scrollView()->horizontalScrollBar();
    EXPECT_EQ(bar->value(), 0);
    four.leftScrollButton();
    EXPECT_EQ(bar->value(), 0);
    four.rightScrollButton();
    EXPECT_EQ(bar->value(), 88);
    four.rightScrollButton();
    EXPECT_EQ(bar->value(), 175);
    four.rightScrollButton();
    EXPECT_EQ(bar->value(), 175) << "not below the limit";
    four.leftScrollButton();
    EXPECT_EQ(bar->value(), 88);
    // These speakers matter by having arrived, as candidates that fill the strip; their handles
    // are not read.
    Q_UNUSED(b);
    Q_UNUSED(c);
    Q_UNUSED(d);
    Q_UNUSED(e);
}

TEST_F(SurroundDialogTest, ReopeningStartsOnThePlacementPageAfterDoneOrCancelAndOnTheTestPageAfterAClickOutside)
{
    plainMainWindow();
    const auto a = arrive(191), b = arrive(192), c = arrive(193);
    notWifi(a);
    // `leave` runs with the test page showing and must close the pop-over; `testPageAgain` says
    // which page the next opening has to start on.
    struct Case
    {
        const char *name;
        std::function<void(ZQSurroundSetup &)> leave;
        bool testPageAgain;
    };
    // Done last: the group it forms stays.
    const Case cases[] = {
        {"Cancel from the placement page", [](ZQSurroundSetup &s) { s.backPopUp(); settle(); s.cancel1Button()->click(); }, false},
        {"a click outside", [](ZQSurroundSetup &) { QTest::mouseClick(ZQMiniPopupController::applicationMainWindow(), Qt::LeftButton, {}, QPoint(5, 5)); }, true},
        {"Done", [&](ZQSurroundSetup &s) {
             answerForming(a, {b});
             s.doneButton()->click();
             pumpUntil([&] { return !s.surroundBtnPopover(); }, std::chrono::seconds(10));
         }, false},
    };
    for (const Case &cs : cases) {
        SCOPED_TRACE(cs.name);
        // The cases share one dialog, which is the point: what one way of leaving keeps or drops
        // is seen in the next opening of the same object.
        auto &s = open(a);
        ASSERT_TRUE(s.surroundBtnPopover());
        EXPECT_EQ(s.surroundBtnPopover()->content(), s.viewStep1());
        dropItem(s, 0, "fr");
        s.nextButton()->click();
        settle();
        ASSERT_TRUE(s.surroundBtnPopover());
        EXPECT_EQ(s.surroundBtnPopover()->content(), s.viewStep2());
        cs.leave(s);
        settle();
        EXPECT_FALSE(s.surroundBtnPopover());
        open(a);
        ASSERT_TRUE(s.surroundBtnPopover());
        EXPECT_EQ(s.surroundBtnPopover()->content(), cs.testPageAgain ? s.viewStep2() : s.viewStep1());
        if (cs.testPageAgain) {
            EXPECT_EQ(at(s, "fr")->speaker(), b) << "the arrangement is kept";
        }
        // This also puts the dialog back on the placement page. After the click outside it was
        // opened on the test page, yet the next case expects to begin with the first page and B at
        // index 0.
        s.closePopup();
        settle();
    }
    Q_UNUSED(c);
}

TEST_F(SurroundDialogTest, ADisabledNextSaysWhichPlacesAreEmptyOrThatNoSpeakerIsLeft)
{
    plainMainWindow();
    const auto a = arrive(201), b = arrive(202), c = arrive(203), d = arrive(204);
    notWifi(a);
    auto &s = open(a);
    QWidget *page = s.viewStep1();
    // Builds the expected hint for a single empty place by putting the localized name of the place
    // into the "%@" of the sentence.
    const auto one = [](const char *position) {
        return qm::localized("PC_APP_SURROUND_PLACE_ONE").replace(QStringLiteral("%@"), qm::localized(position));
    };
    EXPECT_FALSE(s.nextButton()->isEnabled());
    EXPECT_TRUE(showsWhole(s.nextHint(), page));
    EXPECT_EQ(s.nextHint()->text(), one("COM_BDP_SID_POPUP_FRONT_RIGHT_SPEAKER_SETTING_TEXT"));
    // Four channels: front right and both rear places are empty.
    clickInPopover(s, s.channelUpButton());
    clickInPopover(s, s.channelUpButton());
    ASSERT_EQ(s.channelNumber(), 4);
    // With several empty places the hint gives their number, here 4 slots less the main speaker's,
    // so 3. The two drops that follow leave one empty place, and the wording changes to the one
    // that names it.
    EXPECT_EQ(s.nextHint()->text(), qm::localized("PC_APP_SURROUND_PLACE_SEVERAL").replace(QStringLiteral("%@"), QStringLiteral("3")));
    EXPECT_TRUE(showsWhole(s.nextHint(), page));
    dropItem(s, 0, "fr");
    dropItem(s, 0, "rl");
    EXPECT_EQ(s.nextHint()->text(), one("COM_STR_SPEAKER_SURROUND_R"));
    EXPECT_TRUE(showsWhole(s.nextHint(), page));
    renderToPng(page, QStringLiteral("surround-setup-next-hint"));
    dropItem(s, 0, "rr");
    EXPECT_TRUE(s.nextButton()->isEnabled());
    EXPECT_FALSE(s.nextHint()->isVisibleTo(page));
    clickInPopover(s, s.cancel1Button());

    // Every other speaker is in a group: none is offered.
    listGroup(groupOf(b, {c, d}));
    // The same dialog as before, so `page` is still its placement page. With B, C and D in a group
    // the hint has to say that nobody is left, not which place is empty.
    auto &again = open(a);
    EXPECT_TRUE(stripNames(again).isEmpty());
    EXPECT_EQ(again.nextHint()->text(), qm::localized("PC_APP_SURROUND_NO_SPEAKER_TO_PLACE"));
    EXPECT_TRUE(showsWhole(again.nextHint(), page));
    again.closePopup();
    settle();
}

TEST_F(SurroundDialogTest, DoneWithoutAnAnswerSaysSoAndDoneTriesAgain)
{
    plainMainWindow();
    const auto a = arrive(211), b = arrive(212), c = arrive(213);
    notWifi(a);
    auto &s = onTestPage(a);
    // The fake clock is in place before Done is pressed, so the wait for the answer runs on it and
    // can be ended by advance() without real time passing.
    FakeClock clock;
    const auto formingWords = qm::localized("PC_APP_SURROUND_FORMING").replace(QStringLiteral("%@"), a->name());
    const auto noAnswer = qm::localized("PC_APP_SURROUND_NO_ANSWER").replace(QStringLiteral("%@"), a->name());
    clickInPopover(s, s.doneButton());
    ASSERT_TRUE(waitCommands(fakeOf(a), "SelectSpk"));
    // It says that it waits, on the test page, with Done disabled.
    ASSERT_TRUE(s.surroundBtnPopover());
    EXPECT_EQ(s.surroundBtnPopover()->content(), s.viewStep2());
    EXPECT_TRUE(s.isFormingGroup());
    EXPECT_FALSE(s.doneButton()->isEnabled());
    EXPECT_EQ(s.doneStatus()->text(), formingWords);
    EXPECT_TRUE(showsWhole(s.doneStatus(), s.viewStep2()));

    // Advancing by the whole waiting time ends the wait, and settle() then runs what the expiry
    // queued. No answers were set on the fakes, so no group can have turned up in the meantime.
    clock.advance(std::chrono::duration_cast<std::chrono::milliseconds>(ZQSurroundSetup::kGroupAnswerWait));
    settle();
    ASSERT_TRUE(s.surroundBtnPopover());
    EXPECT_EQ(s.surroundBtnPopover()->content(), s.viewStep2());
    EXPECT_FALSE(s.isFormingGroup());
    EXPECT_EQ(s.doneStatus()->text(), noAnswer);
    EXPECT_TRUE(showsWhole(s.doneStatus(), s.viewStep2()));
    EXPECT_TRUE(s.doneButton()->isEnabled());
    renderToPng(s.viewStep2(), QStringLiteral("surround-setup-no-answer"));

    // A wait that ends after the pop-over closed says so on the main window.
    clickInPopover(s, s.doneButton());
    ASSERT_TRUE(s.isFormingGroup());
    // Closing the pop-over does not end the wait, which still runs out on the clock. With no page
    // left to write on, the message has to appear in the main window.
    s.closeSurroundPopOver();
    settle();
    clock.advance(std::chrono::duration_cast<std::chrono::milliseconds>(ZQSurroundSetup::kGroupAnswerWait));
    settle();
    EXPECT_FALSE(s.isFormingGroup());
    bool toasted = false;
    for (ZQToastPopup *toast : window->findChildren<ZQToastPopup *>())
        toasted = toasted || toast->label()->text() == noAnswer;
    EXPECT_TRUE(toasted) << "no toast says that no answer came";

    // The way on: Done again, answered this time.
    open(a);
    ASSERT_TRUE(s.surroundBtnPopover());
    // Leaving by closeSurroundPopOver() keeps the test page and the arrangement, so Done can be
    // pressed again without placing B a second time.
    ASSERT_EQ(s.surroundBtnPopover()->content(), s.viewStep2());
    EXPECT_FALSE(s.doneStatus()->isVisibleTo(s.viewStep2())) << "the last wait's words stay";
    answerForming(a, {b});
    clickInPopover(s, s.doneButton());
    EXPECT_TRUE(pumpUntil([&] { return !s.surroundBtnPopover(); }, std::chrono::seconds(10)));
    EXPECT_TRUE(listedGroupOf(a, {b}));
    // One forming command for each press of Done: the unanswered one, the one whose pop-over was
    // closed, and the answered one.
    EXPECT_EQ(commands(fakeOf(a), "SetMultichGroupMain").size(), 3);
    Q_UNUSED(c);
}

TEST_F(SurroundDialogTest, DoneWithTheMainSpeakerInNoSlotSendsNothingAndSaysSo)
{
    plainMainWindow();
    const auto a = arrive(221), b = arrive(222), c = arrive(223);
    notWifi(a);
    auto &s = onTestPage(a);
    // The main speaker left its slot on the way (the chooser let go of it).
    s.surroundSpeakersController()->nestFl()->changeSpeaker(nullptr);
    clickInPopover(s, s.doneButton());
    ASSERT_TRUE(s.surroundBtnPopover());
    EXPECT_EQ(s.surroundBtnPopover()->content(), s.viewStep2());
    EXPECT_EQ(s.doneStatus()->text(), qm::localized("PC_APP_SURROUND_MAIN_IN_NO_SLOT").replace(QStringLiteral("%@"), a->name()));
    EXPECT_TRUE(showsWhole(s.doneStatus(), s.viewStep2()));
    // The sends still under way must finish before their absence is checked; an earlier look would
    // find nothing even if a command were about to go out.
    settleSends(a);
    EXPECT_TRUE(commands(fakeOf(a), "SetMultichGroupMain").isEmpty());
    EXPECT_TRUE(commands(fakeOf(a), "SetUngroup").isEmpty());
    // Previous starts the placement page again from the main speaker.
    clickInPopover(s, s.cancelButton());
    ASSERT_TRUE(s.surroundBtnPopover());
    EXPECT_EQ(s.surroundBtnPopover()->content(), s.viewStep1());
    EXPECT_EQ(at(s, "fl")->speaker(), a);
    // B is on the strip again as well: Previous drops the whole arrangement and puts the main
    // speaker back at front left, instead of repairing the one empty slot.
    EXPECT_EQ(stripNames(s), (QStringList{b->name(), c->name()}));
    s.closePopup();
    settle();
}

TEST_F(SurroundDialogTest, AnExistingSurroundGroupOpensWithItsMembersInPlaceAndUnchangedSendsNothing)
{
    plainMainWindow();
    const auto a = arrive(231), b = arrive(232), c = arrive(233), d = arrive(234), e = arrive(235);
    notWifi(a);
    auto group = groupOf(a, {b, c, d});
    // The positions go to the members in order, main speaker first: A front left, B front right, C
    // rear left, D rear right. Four members give 4 channels, and in that layout the centre slot is
    // hidden.
    makeSurround(group, {"fl", "fr", "rl", "rr"});
    listAndSelect(group);
    ZQSurroundSetup &s = openSelected(a);
    EXPECT_EQ(s.selSpeaker(), a);
    EXPECT_EQ(s.channelNumber(), 4);
    EXPECT_EQ(at(s, "fl")->speaker(), a);
    EXPECT_EQ(at(s, "fr")->speaker(), b);
    EXPECT_EQ(at(s, "rl")->speaker(), c);
    EXPECT_EQ(at(s, "rr")->speaker(), d);
    EXPECT_TRUE(at(s, "c")->isHidden());
    EXPECT_TRUE(s.nextButton()->isEnabled());
    EXPECT_EQ(stripNames(s), QStringList{e->name()});
    // Nothing was moved, so Done finds the arrangement equal to the group's. It then closes
    // without ungrouping and without forming, which the two empty command lists below confirm.
    s.nextButton()->click();
    settle();
    EXPECT_EQ(s.testTableView()->count(), 4);
    s.doneButton()->click();
    settle();
    settleSends(a);
    EXPECT_TRUE(commands(fakeOf(a), "SetUngroup").isEmpty());
    EXPECT_TRUE(commands(fakeOf(a), "SetMultichGroupMain").isEmpty());
    // A later ungroup anywhere does not bring the closed dialog back.
    qm::NotificationCenter::defaultCenter().post(kUICSpeakerGroupDidUngroup, e);
    settle();
    EXPECT_FALSE(s.surroundBtnPopover());
}

TEST_F(SurroundDialogTest, TheTestPageShowsThePlacedSpeakersAgainAfterPreviousAndAChange)
{
    plainMainWindow();
    const auto a = arrive(201), b = arrive(202), c = arrive(203);
    notWifi(a);
    auto &s = open(a);
    dropItem(s, 0, "fr");
    s.nextButton()->click();
    settle();
    ASSERT_EQ(s.testTableView()->count(), 2);
    EXPECT_FALSE(s.testSurroundSpeaker()->nest(ZQTestSurroundSetup::FrontRight)->container()->isHidden());
    EXPECT_TRUE(s.testSurroundSpeaker()->nest(ZQTestSurroundSetup::Center)->container()->isHidden());
    s.cancelButton()->click(); // Previous
    settle();
    EXPECT_EQ(s.surroundBtnPopover()->content(), s.viewStep1());
    s.channelUp();
    settle();
    // B is back on the strip after Previous, so index 0 is B once more, and after that drop index
    // 0 is C, which goes to the centre slot that the third channel opened.
    dropItem(s, 0, "fr");
    dropItem(s, 0, "c");
    s.nextButton()->click();
    settle();
    ASSERT_EQ(s.testTableView()->count(), 3);
    // The list follows the slots (front left, centre, front right) and not the order of the drops,
    // so C comes before B although B was placed first.
    EXPECT_EQ(s.testSurroundSpeaker()->speakersList(), (QList<std::shared_ptr<ZQSpeaker>>{a, c, b}));
    EXPECT_FALSE(s.testSurroundSpeaker()->nest(ZQTestSurroundSetup::Center)->container()->isHidden());
    EXPECT_TRUE(waitCommands(fakeOf(c), "SetEqualizeVolMultich"));
}

TEST_F(SurroundDialogTest, LosingTheFrontLeftSpeakerClosesTheSetUpWithAToast)
{
    const auto a = arrive(211), b = arrive(212);
    notWifi(a);
    showMainWindow();
    select(a);
    settle();
    ZQSpeakerCell *row = rowOf(a);
    ASSERT_TRUE(row);
    {
        ZQSurroundSetup *s = openFromRow(row);
        ASSERT_TRUE(s) << "no set-up shown";
        dropItem(*s, 0, "fr");
        // The swap puts B at front left and A at front right, so the test separates losing the
        // front-left speaker from losing the main one.
        s->swapSpeakers();
        settle();
        ASSERT_EQ(at(*s, "fl")->speaker(), b);
        // B joins a group elsewhere: it sat in front left, so the set-up closes.
        qm::NotificationCenter::defaultCenter().post(kZQSpeakerDidJoinGroup, b);
        settle();
    }
    EXPECT_EQ(qm::ui::ModalRunner::instance().runDepth(), 0);
    // Fetched again from the list, which still holds the set-up; only its pop-over went away.
    auto *s = dynamic_cast<ZQSurroundSetup *>(list->surroundSetupController());
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->surroundBtnPopover());
    EXPECT_TRUE(ZQToastPopup::isToastPresentedOnView(window));
    bool found = false;
    for (auto *toast : window->findChildren<ZQToastPopup *>())
        for (QLabel *label : toast->findChildren<QLabel *>())
            found = found || label->text() == qm::localized("Disconnected speaker");
    EXPECT_TRUE(found);
}

TEST_F(SurroundDialogTest, AnOpeningForASoundbarKeepsNoneOfTheLastMainSpeakerInTheHiddenFrontLeft)
{
    plainMainWindow();
    const auto x = arrive(251), y = arrive(252), b = arrive(253);
    notWifi(x);
    // `first` and `s` below are the same dialog. The first opening leaves X at front left, and
    // this is the state the second one has to clear.
    auto &first = open(x);
    ASSERT_EQ(at(first, "fl")->speaker(), x);
    first.closePopup();
    settle();

    // The same dialog for a soundbar: front left is hidden and holds nobody; X is a candidate.
    setType(y, 2);
    notWifi(y);
    auto &s = open(y);
    ASSERT_TRUE(s.surroundBtnPopover());
    EXPECT_TRUE(at(s, "fl")->isHidden());
    // The hidden slot has to be emptied and not merely hidden. With X still in it, X joining a
    // group elsewhere would be taken for the loss of the front-left speaker and would close Y's
    // set-up.
    EXPECT_FALSE(at(s, "fl")->speaker());
    EXPECT_EQ(at(s, "c")->speaker(), y);
    EXPECT_EQ(stripNames(s), (QStringList{x->name(), b->name()}));
    // X leaving is a candidate leaving, not the loss of Y's front-left speaker.
    int closes = 0;
    // Counts the close notifications themselves, so a request to close is noticed even if the
    // pop-over happened to stay up.
    auto token = qm::NotificationCenter::defaultCenter().addObserver(kZQCloseSurroundSetup, nullptr, nullptr,
                                                                     [&](const qm::Notification &) { ++closes; });
    qm::NotificationCenter::defaultCenter().post(kZQSpeakerDidJoinGroup, x);
    settle();
    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(s.surroundBtnPopover());
    EXPECT_EQ(at(s, "c")->speaker(), y);
}

TEST_F(SurroundDialogTest, ADropInsideAStripImagesDragRebuildsTheStripAndTheDraggedImageOutlivesItsPress)
{
    plainMainWindow();
    const auto a = arrive(244), b = arrive(245), c = arrive(246);
    notWifi(a);
    auto &s = open(a);
    ASSERT_EQ(stripNames(s), (QStringList{b->name(), c->name()}));
    ZQSpeakerItemView *pressed = s.sourceButtons().first();
    // QPointer turns null when the image is destroyed, so the test can ask whether it is alive
    // without touching freed memory.
    QPointer<ZQSpeakerItemView> watch(pressed);
    bool aliveAfterDrop = false;
    QStringList stripDuringDrag;
    // The drag's own event loop delivers the drop and runs the queued strip rebuild.
    ZQSpeakerItemView::setDragStarter([&](ZQSpeakerItemView *view, QMimeData *data) {
        QObject source;
        at(s, "fr")->nestView()->performDrop(&source, data);
        delete data;
        pumpMainQueue();
        processEvents();
        // `watch` is tested first, so `view` is not touched if the image is already gone. Alive is
        // not enough: it must also be retired and hidden, so that it no longer counts as part of
        // the strip.
        aliveAfterDrop = !watch.isNull() && view->isRetired() && view->isHidden();
        stripDuringDrag = stripNames(s);
    });
    QTest::mousePress(pressed, Qt::LeftButton);
    // The hook is static and its lambda refers to locals of this test, so it has to be cleared
    // before they go out of scope.
    ZQSpeakerItemView::setDragStarter({});
    EXPECT_TRUE(aliveAfterDrop) << "the image whose press runs the drag was destroyed under it";
    EXPECT_EQ(stripDuringDrag, QStringList{c->name()});
    EXPECT_EQ(at(s, "fr")->speaker(), b);
    settle();
    EXPECT_TRUE(watch.isNull()) << "the retired image goes once its drag is over";
    EXPECT_EQ(stripNames(s), QStringList{c->name()});
    EXPECT_EQ(s.sourceButtons().size(), 1);
}

TEST_F(SurroundDialogTest, AnExistingGroupsMembersWithoutAPlaceOrCountAreLeftOut)
{
    plainMainWindow();
    const auto a = arrive(247), b = arrive(248), c = arrive(249), d = arrive(250);
    notWifi(a);
    struct Case
    {
        const char *label;
        // Given apart from the real members, of which there are always three, so a case can claim
        // a count that does not fit them.
        uint32_t announced; // the group's member count
        QStringList channels; // a, b, c
        int channelNumber;
        // Mind the order, which differs from that of `channels`: here the places are fixed and the
        // speakers vary. A count of 6 or 1 falls back to 2 channels, and C is then left out
        // because its centre slot is hidden, although "c" is a known position.
        QStringList placed; // what fl, c, fr, rr, rl hold ("" for nobody)
    };
    const Case cases[] = {
        {"an unknown position", 3, {"fl", "fr", "zz"}, 3, {"a", "", "b", "", ""}},
        {"no position", 3, {"fl", "", "fr"}, 3, {"a", "", "c", "", ""}},
        {"the main speaker's slot", 3, {"fl", "fl", "c"}, 3, {"a", "c", "", "", ""}},
        {"a slot the layout hides", 3, {"fl", "rr", "fr"}, 3, {"a", "", "c", "", ""}},
        {"a count of 6", 6, {"fl", "fr", "c"}, 2, {"a", "", "b", "", ""}},
        {"a count of 1", 1, {"fl", "fr", "c"}, 2, {"a", "", "b", "", ""}},
    };
    // Gives the speakers short names for the table. It is read backwards, from speaker to name, so
    // a failure prints letters and not pointers.
    const QMap<QString, std::shared_ptr<ZQSpeaker>> byName{{"a", a}, {"b", b}, {"c", c}};
    for (const Case &cs : cases) {
        SCOPED_TRACE(cs.label);
        auto group = ZQSpeakerGroup::initWithMainSpeaker(a, cs.announced);
        group->setSubSpeakers({b, c});
        makeSurround(group, cs.channels);
        listAndSelect(group);
        ZQSurroundSetup &s = openSelected(a);
        EXPECT_EQ(s.channelNumber(), cs.channelNumber);
        QStringList placed;
        for (const char *position : {"fl", "c", "fr", "rr", "rl"}) {
            // A hidden slot counts as empty whatever it holds, because the table describes what
            // the user sees.
            const auto speaker = at(s, position)->isHidden() ? nullptr : at(s, position)->speaker();
            placed << (speaker ? byName.key(speaker) : QString());
        }
        EXPECT_EQ(placed, cs.placed);
        s.closePopup();
        settle();
        // The dialog goes before the group it was opened on. The removal is then waited for and
        // its queued work run, so the next case lists its own group of the same three speakers
        // without this one still in the list.
        dialog.reset();
        manager.removeItemWithGroup(group);
        manager.waitForJobs();
        pumpMainQueue();
    }
    Q_UNUSED(d);
}

TEST_F(SurroundDialogTest, ASurroundGroupsSetUpButtonInThePlayerOpensTheSetUpWithItsMembers)
{
    const auto a = arrive(236), b = arrive(237), c = arrive(238);
    notWifi(a);
    auto group = groupOf(a, {b});
    makeSurround(group, {"fl", "fr"});
    // The group is selected before the players are built, so the player pane comes up for the
    // group and its group button leads to the members' arrangement.
    listAndSelect(group);
    auto *player = showRealPlayers();
    ASSERT_TRUE(player);
    QAbstractButton *setup = player->groupBtn();
    ASSERT_TRUE(setup);
    // A surround group's group button is titled "COM_STR_SETUP".
    ASSERT_TRUE(pressShowsPlacementPage(setup, "COM_STR_SETUP"));
    ZQSurroundSetup *made = madeSetup;
    // The pop-over is anchored at the group button here, not at the Surround button that the other
    // player test presses.
    EXPECT_EQ(made->btnPoint(), setup->mapTo(window, QPoint(0, 0)));
    EXPECT_EQ(made->selSpeaker(), a);
    EXPECT_EQ(at(*made, "fl")->speaker(), a);
    EXPECT_EQ(at(*made, "fr")->speaker(), b);
    EXPECT_EQ(stripNames(*made), QStringList{c->name()});
    made->cancel1Button()->click();
    settle();
    EXPECT_FALSE(made->surroundBtnPopover());
}

TEST_F(SurroundDialogTest, RendersOfBothPagesWithFilledEmptyAndWavingSlots)
{
    plainMainWindow();
    const auto a = arrive(221), b = arrive(222), c = arrive(223), d = arrive(224), e = arrive(225);
    notWifi(a);
    auto &s = open(a);
    // Three steps take the count from 2 to 5. That needs four candidates, since the count may not
    // pass the number of candidates plus one, and this is why five speakers arrive.
    s.channelUp();
    s.channelUp();
    s.channelUp();
    settle();
    ASSERT_EQ(s.channelNumber(), 5);
    // B and C fill front right and rear left, while the centre and rear right stay empty, so one
    // render holds both filled and empty slots.
    dropItem(s, 0, "fr");
    dropItem(s, 0, "rl");
    const QImage placement = renderImage(s.viewStep1());
    renderToPng(s.viewStep1(), QStringLiteral("surround-setup-placement"));
    // A point near the corner, clear of the controls, reads the page's own background.
    EXPECT_EQ(placement.pixelColor(4, 4), QColor::fromRgbF(0.2f, 0.2f, 0.2f));
    // A filled slot shows the speaker picture's blue dot, an empty one does not.
    auto hasBlue = [&](const QImage &shot, const QWidget *view) {
        // The view's rectangle is mapped into the page, because the colours are read from a render
        // of the whole page. One strongly blue pixel with little red is enough for a yes.
        const QRect r(view->mapTo(s.viewStep1(), QPoint(0, 0)), view->size());
        for (int x = r.left(); x <= r.right(); ++x)
            for (int y = r.top(); y <= r.bottom(); ++y) {
                const QColor px = shot.pixelColor(x, y);
                if (px.blue() > 200 && px.red() < 90)
                    return true;
            }
        return false;
    };
    EXPECT_TRUE(hasBlue(placement, at(s, "fr")->nestView()));
    EXPECT_FALSE(hasBlue(placement, at(s, "rr")->nestView()));
    // The strip: its images on the strip's colour.
    const QImage strip = renderImage(s.scrollView());
    renderToPng(s.scrollView(), QStringLiteral("surround-setup-strip"));
    // D and E are left on the strip, and their images end at x = 184 (94 + 90), so a pixel by the
    // right edge shows the strip's background.
    EXPECT_EQ(strip.pixelColor(strip.width() - 2, 2), QColor(33, 34, 35));

    // Filled, Next goes to the test page; one position waves.
    dropItem(s, 0, "c");
    dropItem(s, 0, "rr");
    ASSERT_TRUE(s.nextButton()->isEnabled());
    s.nextButton()->click();
    settle();
    ASSERT_EQ(s.testTableView()->count(), 5);
    // The wave is started directly on the nest, without a click on the row, so the render that
    // follows catches it while it shows.
    s.testSurroundSpeaker()->performStartTestForNest(s.testSurroundSpeaker()->nest(ZQTestSurroundSetup::FrontRight));
    const QImage test = renderImage(s.viewStep2());
    renderToPng(s.viewStep2(), QStringLiteral("surround-setup-test-waving"));
    EXPECT_EQ(test.pixelColor(4, 4), QColor::fromRgbF(0.2f, 0.2f, 0.2f));
    QLabel *wave = s.testSurroundSpeaker()->nest(ZQTestSurroundSetup::FrontRight)->waveLeft();
    ASSERT_TRUE(wave);
    EXPECT_FALSE(wave->isHidden());
    bool lit = false;
    const QRect w(wave->mapTo(s.viewStep2(), QPoint(0, 0)), wave->size());
    // Both loops stop at the first bright blue pixel. This shows that the wave is really painted,
    // which isHidden() being false would not prove.
    for (int x = w.left(); x <= w.right() && !lit; ++x)
        for (int y = w.top(); y <= w.bottom() && !lit; ++y)
            lit = test.pixelColor(x, y).blue() > 200 && test.pixelColor(x, y).red() < 120;
    EXPECT_TRUE(lit) << "the wave shows";
    // Every image the two pages name is there.
    for (const char *image : {"surround_swap", "btn_left_more_01_nor", "btn_right_more_01_nor", "multi_master_speaker_fl_",
                              "multi_master_speaker_center_", "multi_master_speaker_fr_", "multi_master_speaker_rl_",
                              "multi_master_speaker_rr_"})
        EXPECT_FALSE(qm::ui::imageNamed(QString::fromLatin1(image)).isNull()) << image;
    Q_UNUSED(c);
    Q_UNUSED(d);
    Q_UNUSED(e);
    Q_UNUSED(b);
}

} // namespace
} // namespace qm::test
