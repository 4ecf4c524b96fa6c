// The real main window with the real players manager over a fake speaker: the player pane shows
// the selected speaker's now-playing view, probed in a render of the whole window.

#include "ui/player/PlayerFixtures.h"

#include "model/ZQRequestConstants.h"
#include "model/sources/ZQDMSSource.h"
#include "model/sources/ZQSourceSet.h"
#include "model/speaker/ZQSpeakerSource.h"
#include "support/NotificationRecorder.h"
#include "support/ui/RenderToPng.h"
#include "ui/player/ZQCatalogPlayers.h"
#include "ui/player/ZQDefaultPlayerViewController.h"
#include "ui/player/ZQRadioPlayers.h"
#include "ui/player/ZQPlayersManager.h"
#include "ui/shell/ZQMainWindowController.h"
#include "ui/widgets/ZQBlurredView.h"
#include "ui/widgets/ZQScrollingTextView.h"
#include "ui/widgets/ZQWindow.h"

#include <QLabel>
#include <QPushButton>

namespace {

// Each test fills the class registry, builds the players manager on it, makes a speaker arrive and
// be selected, builds the window controller, and then changes what the speaker plays. A change
// comes either as an item set by hand plus a posted notification, or as a pushed event. Whichever
// player the controller then holds is looked up again and examined.
class MainWindowPlayerTest : public qm::test::PlayerSpeakersTest
{
protected:
    // The controller was given a raw pointer to the players manager and the base fixture's
    // manager, so it goes first, then the players, then the base's own teardown.
    void TearDown() override
    {
        // gtest destroys the fixture's members after TearDown returns; without these resets both
        // objects would still be alive while the base class tears down.
        controller.reset();
        players.reset();
        PlayerSpeakersTest::TearDown();
    }
    // Declared ahead of the two pointers, and so destroyed after them: the players manager is
    // handed this registry's address.
    qm::test::RecordingShellClasses classes;
    std::unique_ptr<ZQPlayersManager> players;
    std::unique_ptr<ZQMainWindowController> controller;
};

TEST_F(MainWindowPlayerTest, ThePlayerPaneShowsTheSelectedSpeakersNowPlayingView)
{
    // The registry is filled before the players manager and the controller receive it.
    registerShellClasses(classes.registry);
    players = std::make_unique<ZQPlayersManager>(&classes.registry);
    const auto speaker = arrive(2);
    select(speaker);
    speaker->setConnectionSource(std::make_shared<ZQWifiSpeakerSource>());

    controller = std::make_unique<ZQMainWindowController>(manager, players.get(), classes.registry);
    auto *window = make<ZQWindow>();
    window->setWindowTitle(QStringLiteral("Quillmesh"));
    window->resize(1200, 760);
    window->customize();
    controller->setWindow(window);
    ASSERT_TRUE(showAndWait(window));
    // Runs the work queued while the window was being shown, so that the starting state is settled
    // before it is read.
    qm::test::pumpMainQueue();
    ASSERT_TRUE(controller->playerViewController());
    // The speaker is selected but has no song yet. Pinning this state shows that the player found
    // later came from the change of item.
    EXPECT_EQ(controller->playerViewController()->className(), QStringLiteral("ZQNoMusicPlayerViewController"));

    // The speaker plays a song of this computer's library.
    auto item = song(QStringLiteral("0$1$7"), QStringLiteral("Harbour Lights"), QStringLiteral("Mara Field"));
    // The cpname decides which player is picked: this one leads to ZQMyMacPlayerViewController,
    // and the shelf's name at the end of the test to a player without a more menu.
    item->setCpname(ZQSourceIDMyMac);
    // Status 0 counts as playing, which is why the button is expected to draw the pause picture
    // below.
    item->setPlaybackStatus(0);
    item->setLength(240);
    // In seconds: 61 is one minute and one second, which the label must write as 00:01:01.
    item->setPlaytime(61);
    speaker->mixedMusicItem()->setMusicItem(item);
    // The item was put in place by hand, so the test announces it itself; the item's fields are
    // all set before this.
    qm::NotificationCenter::defaultCenter().post(kMusicItemDidChangeNotification, speakerObject(speaker));
    qm::test::pumpMainQueue();
    processEvents();
    // Handling Qt events can queue more work on the main queue, so it is drained once before them
    // and once after.
    qm::test::pumpMainQueue();

    // This computer's player shows the item.
    auto *player = dynamic_cast<ZQDefaultPlayerViewController *>(controller->playerViewController());
    ASSERT_TRUE(player);
    // The cast above proves the C++ type; the name tells which player it stands for.
    EXPECT_EQ(player->className(), QStringLiteral("ZQMyMacPlayerViewController"));
    // The pane must hold the very instance the players manager hands out, not a second one.
    EXPECT_EQ(player, players->browserPlayer());
    EXPECT_EQ(player->view()->parentWidget(), controller->playerView());
    EXPECT_TRUE(player->view()->isVisible());
    EXPECT_EQ(player->songsTitle()->text(), QStringLiteral("Harbour Lights"));
    EXPECT_EQ(player->artist()->text(), QStringLiteral("Mara Field"));
    EXPECT_EQ(player->playtime()->text(), QStringLiteral("00:01:01"));
    // Its queue and position were asked of the speaker.
    EXPECT_TRUE(waitSent(fakeOf(speaker), "GetCurrentPlaylist"));

    const QImage shot = qm::test::renderImage(window);
    qm::test::renderToPng(window, QStringLiteral("main_window_player_pane"));
    // The picture is of the whole window, so the button's centre is translated from its own
    // coordinates to the window's before a pixel is read.
    const QPoint button = player->playPauseBtn()->mapTo(window, player->playPauseBtn()->rect().center());
    // The pause picture in the pane: a dark gap between two white bars.
    EXPECT_LT(qGray(shot.pixel(button)), 120);
    // Five pixels left of the centre falls on the left bar, while the centre falls in the gap; on
    // the 0 to 255 grey scale the two must lie on either side of 120 and 200.
    EXPECT_GT(qGray(shot.pixel(button.x() - 5, button.y())), 200);
    // The default cover fills the artwork at the pane's left.
    const QPoint cover = player->albumThumbnail()->mapTo(window, player->albumThumbnail()->rect().center());
    // Compared with a spot up and to the left of the button; a cover that was not drawn would tend
    // to leave the same backdrop at both.
    EXPECT_NE(shot.pixel(cover), shot.pixel(button.x() - 30, button.y() - 30));

    // This computer's music has a more menu; a media server's has none.
    EXPECT_TRUE(player->moreBtn()->isVisible());
    auto servers = ZQSourceSet::sourceSet();
    // The source carries the same name, Shelf, that the item gets as its cpname below.
    const auto shelf = std::make_shared<ZQDMSSource>(QStringLiteral("Shelf"), QStringLiteral("uuid:shelf"));
    servers->insertSource(shelf);
    speaker->setDmsSources(servers);
    // The source is in the set, and the set on the speaker, before it is selected and the change
    // is announced.
    speaker->setSelectedContentSource(shelf);
    item->setCpname(QStringLiteral("Shelf"));
    qm::NotificationCenter::defaultCenter().post(kMusicItemDidChangeNotification, speakerObject(speaker));
    qm::test::pumpMainQueue();
    processEvents();
    qm::test::pumpMainQueue();
    // Looked up afresh, because the change of source may have put another player in the pane.
    auto *shelfPlayer = dynamic_cast<ZQDefaultPlayerViewController *>(controller->playerViewController());
    ASSERT_TRUE(shelfPlayer);
    EXPECT_FALSE(shelfPlayer->moreBtn()->isVisible()) << "a media server's music has no more menu";
}

// The pane's backdrop is the artwork, saturated and blurred under a dark tint, beneath every
// control; the controls above it do not show in it.
TEST_F(MainWindowPlayerTest, ThePlayersBackdropIsTheArtworkBlurredUnderTheControls)
{
    registerShellClasses(classes.registry);
    players = std::make_unique<ZQPlayersManager>(&classes.registry);
    const auto speaker = arrive(2);
    select(speaker);
    speaker->setConnectionSource(std::make_shared<ZQWifiSpeakerSource>());
    controller = std::make_unique<ZQMainWindowController>(manager, players.get(), classes.registry);
    auto *window = make<ZQWindow>();
    window->resize(1200, 760);
    window->customize();
    controller->setWindow(window);
    ASSERT_TRUE(showAndWait(window));
    auto item = song(QStringLiteral("0$1$7"), QStringLiteral("Harbour Lights"), QStringLiteral("Mara Field"));
    item->setCpname(ZQSourceIDMyMac);
    item->setPlaybackStatus(0);
    speaker->mixedMusicItem()->setMusicItem(item);
    qm::NotificationCenter::defaultCenter().post(kMusicItemDidChangeNotification, speakerObject(speaker));
    qm::test::pumpMainQueue();
    processEvents();
    qm::test::pumpMainQueue();
    auto *player = dynamic_cast<ZQDefaultPlayerViewController *>(controller->playerViewController());
    ASSERT_TRUE(player);
    QWidget *pane = player->view();

    ZQBlurredView *blur = player->blurview();
    ASSERT_TRUE(blur);
    EXPECT_TRUE(blur->isVisible());
    // Geometry is relative to the parent, so this equality means the blur starts at the pane's top
    // left corner and covers all of it.
    EXPECT_EQ(blur->geometry(), pane->rect());
    EXPECT_FLOAT_EQ(blur->blurRadius(), 8.f);
    EXPECT_FLOAT_EQ(blur->saturationFactor(), 2.f);
    // Over the stretched artwork, under the bar's background and the controls.
    const QObjectList stack = pane->children();
    EXPECT_LT(stack.indexOf(player->playerImage()), stack.indexOf(blur));
    // The element type is spelled out so that each pointer converts to QWidget. A widget that is
    // not a direct child of the pane has index -1 and fails the check.
    for (QWidget *above : std::initializer_list<QWidget *>{player->backgroundImageView(), player->playPauseBtn(),
                                                           player->albumThumbnail(), player->songsTitle()})
        EXPECT_GT(stack.indexOf(above), stack.indexOf(blur)) << above->objectName().toStdString();

    // A red cover: the backdrop holds it, and not the white play picture lying above.
    QImage red(64, 64, QImage::Format_RGB32);
    // An even red stays red when blurred, so any green found in the backdrop must come from
    // something else.
    red.fill(Qt::red);
    player->playerImage()->setPixmap(QPixmap::fromImage(red));
    const QImage behind = blur->filteredBackground();
    // The button is a direct child of the pane and the blur covers the pane from its corner, so
    // this point can index the filtered picture without translation.
    const QPoint button = player->playPauseBtn()->geometry().center();
    // One spot near the top edge, and two beneath the button: its middle, and the place five
    // pixels left where the pause picture has a white bar.
    for (const QPoint at : {QPoint(pane->width() / 2, 6), button, button - QPoint(5, 0)}) {
        const QColor c = behind.pixelColor(at);
        EXPECT_GT(c.red(), 200) << at.x() << "," << at.y();
        // White leaking in from a control would keep red high but lift green towards 255, so this
        // is the check that catches it.
        EXPECT_LT(c.green(), 40) << at.x() << "," << at.y();
    }
    // On screen the tint and the bar's background dim it: an empty spot of the pane is darker
    // than the bare cover would leave it.
    const QPoint spot = pane->mapTo(window, QPoint(player->playPauseBtn()->geometry().right() + 80, 6));
    const int shown = QColor(qm::test::renderImage(window).pixel(spot)).red();
    // Taking the blur away leaves the bar's background in both renders, so the difference measured
    // is the blur's own.
    blur->hide();
    const int bare = QColor(qm::test::renderImage(window).pixel(spot)).red();
    blur->show();
    // A bare red of 200, for example, needs a shown red below 185.
    EXPECT_LT(shown, bare - 15) << shown << " " << bare;
    // The lower bound keeps the backdrop from passing by being black: the cover must still come
    // through.
    EXPECT_GT(shown, 25);
}

TEST_F(MainWindowPlayerTest, ASpeakerPlayingDeezerShowsDeezersPlayerWhoseTransportIsTheServices)
{
    registerShellClasses(classes.registry);
    players = std::make_unique<ZQPlayersManager>(&classes.registry);
    const auto speaker = arrive(2);
    select(speaker);
    speaker->setConnectionSource(std::make_shared<ZQWifiSpeakerSource>());
    controller = std::make_unique<ZQMainWindowController>(manager, players.get(), classes.registry);
    auto *window = make<ZQWindow>();
    window->resize(1200, 760);
    window->customize();
    controller->setWindow(window);
    ASSERT_TRUE(showAndWait(window));
    qm::test::pumpMainQueue();

    // The speaker reports a Deezer stream, read by the real handlers.
    auto &fake = fakeOf(speaker);
    // Unlike the tests above, no item is set and no notification posted: the player has to follow
    // from the event's XML alone.
    fake.pushEvent("<CPM><method>RadioInfo</method><version>1.0</version><user_identifier></user_identifier>"
                   "<response result=\"ok\"><cpname>Deezer</cpname><mediaid>d1</mediaid><title>Tide</title>"
                   "<artist>Sea</artist><playstatus>play</playstatus></response></CPM>");
    // The condition is tried repeatedly and handles Qt events on each try; the null check comes
    // first because the pane may have no player at that moment.
    ASSERT_TRUE(qm::test::pumpUntil([&] {
        processEvents();
        return controller->playerViewController()
               && controller->playerViewController()->className() == QLatin1String("ZQDeezerPlayerViewController");
    }));
    auto *player = dynamic_cast<ZQDeezerPlayerViewController *>(controller->playerViewController());
    ASSERT_TRUE(player);
    EXPECT_EQ(player->view()->parentWidget(), controller->playerView());
    // The right player may be in the pane before its item is, so the title is awaited separately.
    ASSERT_TRUE(qm::test::pumpUntil([&] { return player->currentMusicItem() && player->currentMusicItem()->title() == QLatin1String("Tide"); }));

    // Keeps the commands of the CPM family out of those with this name. The list grows over the
    // whole test, so the expected sizes below are running totals.
    auto cpm = [&](const std::string &name) {
        QList<qm::test::SentCommand> out;
        for (const auto &command : sent(fake, name))
            if (command.family == QLatin1String("CPM"))
                out.append(command);
        return out;
    };
    // The action is called directly rather than by a click; the item is playing, so the press must
    // send a pause.
    player->playPauseBtnAction();
    ASSERT_TRUE(qm::test::pumpUntil([&] { return cpm("SetPlaybackControl").size() == 1; }));
    EXPECT_EQ(cpm("SetPlaybackControl").last().values, QStringList{QStringLiteral("pause")});
    // Changed by hand with no event from the speaker: the next press must send play, which shows
    // that the command is chosen from the current item's status.
    player->currentMusicItem()->setPlaybackStatus(2);
    player->playPauseBtnAction();
    ASSERT_TRUE(qm::test::pumpUntil([&] { return cpm("SetPlaybackControl").size() == 2; }));
    EXPECT_EQ(cpm("SetPlaybackControl").last().values, QStringList{QStringLiteral("play")});
    // The recorder must exist before the presses. Its two records are checked with no pumping in
    // between, so each mark has to be posted during the press itself, while the commands are
    // waited for.
    qm::test::NotificationRecorder marks({kZQPlayActionDidSend});
    player->nextSongBtnAction();
    player->previousSongBtnAction();
    EXPECT_EQ(marks.records(kZQPlayActionDidSend).size(), 2u) << "the play mark comes first";
    EXPECT_TRUE(qm::test::pumpUntil([&] { return cpm("SetSkipCurrentTrack").size() == 1 && cpm("SetPreviousTrack").size() == 1; }));

    // The speaker stops: the button offers play again, drawn as the play picture, and sends "play".
    fake.pushEvent("<CPM><method>RadioInfo</method><version>1.0</version><user_identifier></user_identifier>"
                   "<response result=\"ok\"><cpname>Deezer</cpname><mediaid>d1</mediaid><title>Tide</title>"
                   "<artist>Sea</artist><playstatus>stop</playstatus></response></CPM>");
    ASSERT_TRUE(qm::test::pumpUntil([&] {
        processEvents();
        auto *shown = dynamic_cast<ZQDeezerPlayerViewController *>(controller->playerViewController());
        // The title and media id are the same as in the first event, so the status is what tells
        // that the stop was read; 3 is what "stop" becomes.
        return shown && shown->currentMusicItem() && shown->currentMusicItem()->playbackStatus() == 3;
    }));
    // The wait looked the player up on each try, so the checks that follow use the one now in the
    // pane and not the earlier pointer.
    player = dynamic_cast<ZQDeezerPlayerViewController *>(controller->playerViewController());
    qm::test::pumpMainQueue();
    processEvents();
    EXPECT_EQ(ZQBasePlayerViewController::imageNameOf(player->playPauseBtn()), QStringLiteral("status_ic_play"));
    const QImage shot = qm::test::renderImage(window);
    qm::test::renderToPng(window, QStringLiteral("main_window_deezer_stopped"));
    const QPoint button = player->playPauseBtn()->mapTo(window, player->playPauseBtn()->rect().center());
    // The play triangle fills the middle that the pause picture leaves dark.
    EXPECT_GT(qGray(shot.pixel(button)), 200);
    // Counted just before the press, so the wait is for one more command whatever the earlier
    // presses sent.
    const int plays = cpm("SetPlaybackControl").size();
    player->playPauseBtnAction();
    ASSERT_TRUE(qm::test::pumpUntil([&] { return cpm("SetPlaybackControl").size() == plays + 1; }));
    EXPECT_EQ(cpm("SetPlaybackControl").last().values, QStringList{QStringLiteral("play")});
}

TEST_F(MainWindowPlayerTest, ASpeakerPlayingTuneInShowsTuneInsPlayerWhichPlaysAndStops)
{
    registerShellClasses(classes.registry);
    players = std::make_unique<ZQPlayersManager>(&classes.registry);
    const auto speaker = arrive(2);
    select(speaker);
    speaker->setConnectionSource(std::make_shared<ZQWifiSpeakerSource>());
    controller = std::make_unique<ZQMainWindowController>(manager, players.get(), classes.registry);
    auto *window = make<ZQWindow>();
    window->resize(1200, 760);
    window->customize();
    controller->setWindow(window);
    ASSERT_TRUE(showAndWait(window));
    qm::test::pumpMainQueue();

    auto &fake = fakeOf(speaker);
    // Builds the event with a chosen station, preset and play status; the service and the title
    // Jazz stay the same.
    auto radioInfo = [&](const std::string &station, const std::string &preset, const std::string &status) {
        fake.pushEvent("<CPM><method>RadioInfo</method><version>1.0</version><user_identifier></user_identifier>"
                       "<response result=\"ok\"><cpname>TuneIn</cpname><mediaid>" + station + "</mediaid><title>Jazz</title>"
                       "<presetindex>" + preset + "</presetindex><playstatus>" + status + "</playstatus></response></CPM>");
    };
    auto cpm = [&](const std::string &name) {
        QList<qm::test::SentCommand> out;
        for (const auto &command : sent(fake, name))
            if (command.family == QLatin1String("CPM"))
                out.append(command);
        return out;
    };
    radioInfo("s1", "3", "play");
    ASSERT_TRUE(qm::test::pumpUntil([&] {
        processEvents();
        return controller->playerViewController()
               && controller->playerViewController()->className() == QLatin1String("ZQTuneInPlayerViewController");
    }));
    auto *player = dynamic_cast<ZQTuneInPlayerViewController *>(controller->playerViewController());
    ASSERT_TRUE(player);
    ASSERT_TRUE(qm::test::pumpUntil([&] { return player->currentMusicItem() && player->currentMusicItem()->title() == QLatin1String("Jazz"); }));
    // While a station plays, the button shows stop where Deezer's player offers pause, and the
    // command it sends matches.
    EXPECT_EQ(ZQBasePlayerViewController::imageNameOf(player->playPauseBtn()), QStringLiteral("status_ic_stop"));
    // Preset 3 leaves the more button on; preset 1 below turns it off.
    EXPECT_TRUE(player->moreBtn()->isEnabled());
    player->playPauseBtnAction();
    ASSERT_TRUE(qm::test::pumpUntil([&] { return cpm("SetPlaybackControl").size() == 1; }));
    EXPECT_EQ(cpm("SetPlaybackControl").last().values, QStringList{QStringLiteral("stop")});

    // Another station, stopped, of preset 1: more off, play/pause sends "play".
    radioInfo("s2", "1", "stop");
    // Both stations have the title Jazz, so waiting for the title would succeed at once on the old
    // item; the status tells them apart.
    ASSERT_TRUE(qm::test::pumpUntil([&] { return player->currentMusicItem() && player->currentMusicItem()->playbackStatus() == 3; }));
    // The item can carry its new status before the buttons have followed, so queued work is run
    // before they are checked.
    qm::test::pumpMainQueue();
    EXPECT_FALSE(player->moreBtn()->isEnabled());
    player->playPauseBtnAction();
    // The earlier stop is still in the list, so the second press brings the total to two and its
    // command is the last.
    ASSERT_TRUE(qm::test::pumpUntil([&] { return cpm("SetPlaybackControl").size() == 2; }));
    EXPECT_EQ(cpm("SetPlaybackControl").last().values, QStringList{QStringLiteral("play")});
}

} // namespace
