// This computer's player and the USB player as the players manager makes them, over a fake
// speaker (commands decoded on the fake's side, answers pushed by it) and a library in memory:
// the mode requests at loading, the repeat and shuffle cycles with and without answers, play and
// pause words, trick modes, the clock, favourites and add to playlist, the queue's double click
// through the song's own server, the album-art menu, the USB input's state and controls, the
// images they name and renders.

#include "ui/player/QueueFixtures.h"

#include "model/content/ZQMixedMusicItem.h"
#include "model/sources/ZQCPMSource.h"
#include "model/sources/ZQDMSSource.h"
#include "model/sources/ZQSourceSet.h"
#include "platform/Resources.h"
#include "support/FakeClock.h"
#include "support/NotificationRecorder.h"
#include "support/ui/RenderToPng.h"
#include "ui/platform/ArrowlessPopover.h"
#include "ui/player/ZQMyMacPlayerViewController.h"
#include "ui/player/ZQPlayersManager.h"
#include "ui/player/ZQUSBPlayerViewController.h"
#include "ui/shell/ZQPlaylistsLink.h"
#include "ui/widgets/ZQScrollingTextView.h"
#include "ui/widgets/ZQToastPopup.h"
#include "ui/widgets/tables/ZQCustomMenuTableView.h"

#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>

#include <chrono>

namespace {

using qm::test::FakeSpeaker;

class MyMacAndUsbPlayerTest : public qm::test::QueueSpeakersTest
{
protected:
    // The base fixture runs first because the steps after it build on what it sets up. The shell
    // classes are registered before the manager is made, since the manager is given the address of
    // that registry.
    void SetUp() override
    {
        QueueSpeakersTest::SetUp();
        registerShellClasses(classes);
        window = make<QWidget>();
        window->resize(1200, 420);
        players = std::make_unique<ZQPlayersManager>(&classes);
    }
    void TearDown() override
    {
        // The manager goes before the base fixture tears down. Left to the member's own
        // destruction it would outlive TearDown, because members are destroyed only after TearDown
        // has returned.
        players.reset();
        QueueSpeakersTest::TearDown();
    }
    template<class P>
    P *show(const std::shared_ptr<ZQSource> &source)
    {
        // A missing player and one of another class both end as nullptr here, so callers must
        // check the result with ASSERT_TRUE before using it.
        auto *player = dynamic_cast<P *>(players->playerForSource(source));
        if (!player)
            return nullptr;
        processEvents();
        player->view()->setParent(window);
        // The strip lies along the bottom of the 1200 by 420 window: 324 + 96 = 420.
        player->view()->setGeometry(0, 324, 1200, 96);
        player->view()->show();
        window->show();
        qm::test::pumpMainQueue();
        return player;
    }
    // A song of the library that plays: status, repeat and shuffle modes, length and play time.
    std::shared_ptr<ZQMusicItem> playing(int status, int repeat = 0, int shuffle = 0)
    {
        // Takes the first song of the library, or a song made on the spot when the library list is
        // empty. Status 0 stands for playing in the tests below, and 2 for paused.
        auto item = librarySongs().value(0, song(QStringLiteral("song:x")));
        item->setPlaybackStatus(status);
        item->setRepeatMode(repeat);
        item->setShuffleMode(shuffle);
        item->setLength(200);
        item->setPlaytime(20);
        speaker->mixedMusicItem()->setMusicItem(item);
        return item;
    }
    // The speaker answers a mode request; waits until the handler has set the item's mode (and
    // the manager has shown it).
    void answer(const std::string &method, const std::string &response, bool repeat, int mode)
    {
        // The answer is pushed from the fake's side, so nothing about the item has changed when
        // this call returns; the wait below is what makes the result usable.
        fakeOf(speaker).pushEvent(qm::test::speakerAnswer(method, response));
        // The wait ends at once if the item already holds the mode, so it proves something only
        // when the mode changes. The callers keep to that: from 0, the repeat steps go 1, 2, 0. A
        // null item counts as not yet there.
        EXPECT_TRUE(qm::test::pumpUntil([&] {
            const auto item = speaker->musicItem();
            return item && (repeat ? item->repeatMode() : item->shuffleMode()) == mode;
        })) << response;
        qm::test::pumpMainQueue();
    }
    QString sentWord(const std::string &name)
    {
        // Gives the first value of the latest command of that name. With none sent it returns an
        // empty string, so a comparison fails instead of reading past the end of a list.
        const auto all = sent(fakeOf(speaker), name);
        return all.isEmpty() ? QString() : all.last().values.value(0);
    }
    void setUsbInput(int status, const QString &statusText = QStringLiteral("Stick"))
    {
        // The status given here is what the USB tests steer by: 1 is connected, 2 is no file and 0
        // is not connected, as the texts expected further down show.
        auto input = ZQSpeakerSourceFactory::sourceFromString(QStringLiteral("usb"));
        input->setConnectionStatus(status);
        input->setDeviceName(statusText);
        speaker->setConnectionSource(input);
    }
    // WCAG contrast of two colours.
    static double contrast(const QColor &a, const QColor &b)
    {
        // Each channel is made linear and then weighted. For the grey 249 the channel is 249 / 255
        // = 0.976, which becomes about 0.947; the three weights add up to 1, so the luminance of
        // that grey is 0.947 too.
        const auto luminance = [](const QColor &c) {
            const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
            return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
        };
        const double la = luminance(a), lb = luminance(b);
        // Dividing the lighter by the darker makes the order of the arguments irrelevant, and the
        // 0.05 keeps black from dividing by zero. Black on the grey 249 gives 0.997 / 0.05, about
        // 20; a neutral ink passes 4.5 up to a value of about 115.
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    }
    // The darkest pixel of a widget's area in a render of the player.
    static QColor darkest(const QImage &shot, const QRect &area)
    {
        // Starting from white means that an area wholly outside the image yields white. Against a
        // light grey that is a contrast near 1, so a misplaced widget fails the check instead of
        // passing it.
        QColor best = Qt::white;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (QRect(QPoint(0, 0), shot.size()).contains(x, y) && qGray(shot.pixel(x, y)) < qGray(best.rgb()))
                    best = shot.pixel(x, y);
        return best;
    }

    // Declared before the manager, which keeps a use of it by address; members are destroyed in
    // reverse order, so the registry outlasts the manager even if TearDown did not reset it.
    ZQShellClassRegistry classes;
    std::unique_ptr<ZQPlayersManager> players;
    QWidget *window = nullptr;
};

TEST_F(MyMacAndUsbPlayerTest, ThisComputersPlayerAsksForItsModesAndCyclesThemBeforeAnyAnswer)
{
    fill(3);
    // The item has to be on the speaker before the player is shown, since the mode the buttons
    // cycle from is the one this item holds.
    playing(0);
    auto *player = show<ZQMyMacPlayerViewController>(ZQLocalSourceLink::localSource());
    ASSERT_TRUE(player);
    EXPECT_EQ(player->className(), QStringLiteral("ZQMyMacPlayerViewController"));
    EXPECT_TRUE(player->timeBar()->isEnabled());
    // Only the shuffle request is waited for. The count of repeat requests that follows relies on
    // the repeat request having reached the fake by then.
    ASSERT_TRUE(waitSent(fakeOf(speaker), "GetShuffleMode"));
    EXPECT_EQ(sent(fakeOf(speaker), "GetRepeatMode").size(), 1);

    // Each press sends the next word at once and both players show the new mode before the
    // speaker answers; the answer then sets the item's mode.
    struct Step
    {
        const char *word;
        const char *image;
        int mode;
    };
    // Starting from mode 0 the cycle is all, one, off. The mode numbers do not follow the order of
    // presses by meaning: 1 is all, 2 is one and 0 is off.
    const Step steps[] = {{"all", "status_ic_auto_on", 1}, {"one", "status_ic_once_on", 2}, {"off", "status_ic_repeat", 0}};
    int presses = 0;
    for (const Step &step : steps) {
        player->repeatBtn()->click();
        // Checked before anything is waited for, so the image can only come from the press itself
        // and not from the speaker's answer.
        EXPECT_EQ(ZQBasePlayerViewController::imageNameOf(player->repeatBtn()), QString::fromLatin1(step.image)) << step.word;
        // The count runs over the whole test, not per step, because the fake keeps the earlier
        // commands: the third press waits for three.
        ASSERT_TRUE(waitSent(fakeOf(speaker), "SetRepeatMode", ++presses));
        EXPECT_EQ(sentWord("SetRepeatMode"), QString::fromLatin1(step.word));
        // The answer must be in before the next press. The next word is worked out from the item's
        // mode, which a press alone leaves as it was.
        answer("RepeatMode", std::string("<repeat>") + step.word + "</repeat>", true, step.mode);
    }
    // Without an answer the same word again; random counts as on.
    player->repeatBtn()->click();
    player->repeatBtn()->click();
    // After the loop presses is 3, so the two unanswered presses are commands 4 and 5, found at
    // indexes 3 and 4. Both start from mode 0, and so both say "all".
    ASSERT_TRUE(waitSent(fakeOf(speaker), "SetRepeatMode", presses + 2));
    const auto words = sent(fakeOf(speaker), "SetRepeatMode");
    EXPECT_EQ(words[presses].values, QStringList{"all"});
    EXPECT_EQ(words[presses + 1].values, QStringList{"all"});
    // Mode 3 is the random mode that the USB player has and this player's own cycle never reaches.
    // Setting it on the item directly shows that a press from there leads to off.
    speaker->musicItem()->setRepeatMode(3);
    player->repeatBtn()->click();
    ASSERT_TRUE(waitSent(fakeOf(speaker), "SetRepeatMode", presses + 3));
    EXPECT_EQ(sentWord("SetRepeatMode"), QStringLiteral("off"));
    EXPECT_EQ(ZQBasePlayerViewController::imageNameOf(player->repeatBtn()), QStringLiteral("status_ic_repeat"));

    // Shuffle: off gives "on", on gives "off".
    player->shuffleBtn()->click();
    EXPECT_EQ(ZQBasePlayerViewController::imageNameOf(player->shuffleBtn()), QStringLiteral("status_ic_shuffle_on"));
    ASSERT_TRUE(waitSent(fakeOf(speaker), "SetShuffleMode", 1));
    EXPECT_EQ(sentWord("SetShuffleMode"), QStringLiteral("on"));
    // Without this answer the item would stay at shuffle mode 0 and the next press would send "on"
    // a second time.
    answer("ShuffleMode", "<shuffle>on</shuffle>", false, 1);
    player->shuffleBtn()->click();
    ASSERT_TRUE(waitSent(fakeOf(speaker), "SetShuffleMode", 2));
    EXPECT_EQ(sentWord("SetShuffleMode"), QStringLiteral("off"));
}

TEST_F(MyMacAndUsbPlayerTest, ThisComputersTransportAlwaysGoesToTheSpeaker)
{
    fill(1);
    auto item = playing(0);
    auto *player = show<ZQMyMacPlayerViewController>(ZQLocalSourceLink::localSource());
    ASSERT_TRUE(player);
    FakeSpeaker &fake = fakeOf(speaker);
    struct Case
    {
        int status;
        const char *word;
        // Whether the clock is expected to run straight after the press: a pause stops it and a
        // resume starts it.
        bool clock;
    };
    // Statuses 0 and 1 count as running and give "pause"; 2, 3 and 5 give "resume". 5 is the mark
    // a press leaves on the item, so a second press before any update from the speaker resumes.
    const Case cases[] = {{0, "pause", false}, {1, "pause", false}, {2, "resume", true}, {3, "resume", true},
                          {5, "resume", true}};
    int sentCount = 0;
    for (const Case &c : cases) {
        // Needed in each round, because the press of the round before has left the item at 5.
        // Without it the later cases would all test that one status.
        item->setPlaybackStatus(c.status);
        player->setCurrentMusicItem(item);
        player->playPauseBtnAction();
        // (The busy indicator the mark brings stops the clock again later.)
        EXPECT_EQ(player->timerRunning(), c.clock) << c.status;
        ASSERT_TRUE(waitSent(fake, "SetPlaybackControl", ++sentCount)) << c.status;
        EXPECT_EQ(sent(fake, "SetPlaybackControl").last().values, QStringList{QString::fromLatin1(c.word)}) << c.status;
        EXPECT_EQ(speaker->musicItem()->playbackStatus(), 5) << "the play mark";
    }

    // Previous and next are the speaker's trick modes, also while a service is selected.
    speaker->setSelectedContentSource(std::make_shared<ZQCPMSource>(QStringLiteral("Deezer"), QStringLiteral("Deezer")));
    // Made after the loop, so that the marks of the five play and pause presses are not counted
    // and the total below is one for each of the two buttons.
    qm::test::NotificationRecorder marks({QString(kZQPlayActionDidSend)});
    player->previousSongBtn()->click();
    player->nextSongBtn()->click();
    ASSERT_TRUE(waitSent(fake, "SetTrickMode", 2));
    const auto tricks = sent(fake, "SetTrickMode");
    EXPECT_EQ(tricks[0].values, QStringList{"previous"});
    EXPECT_EQ(tricks[1].values, QStringList{"next"});
    EXPECT_EQ(marks.count(), 2);
    // Looked at only after both trick modes have arrived. The selected service must not turn the
    // presses into the two track commands summed here.
    EXPECT_EQ(sent(fake, "SetSkipCurrentTrack").size() + sent(fake, "SetPreviousTrack").size(), 0);
}

TEST_F(MyMacAndUsbPlayerTest, EveryPlayingUpdateRestartsTheClockAndLengthZeroKeepsTheBar)
{
    using namespace std::chrono_literals;
    // Exists before the player does, so that the player's timer is started under the fake time
    // that advance() moves.
    qm::test::FakeClock clock;
    fill(1);
    auto item = playing(0);
    auto *player = show<ZQMyMacPlayerViewController>(ZQLocalSourceLink::localSource());
    ASSERT_TRUE(player);
    item->setPlaytime(10);
    player->setCurrentMusicItem(item);
    EXPECT_EQ(player->timeBar()->maxValue(), 200);
    // Stops short of the first tick, which is due one second after the item was set.
    clock.advance(600ms);
    qm::test::pumpMainQueue();
    // The same item again 0.6 s in: the next tick is a whole second from now.
    player->setCurrentMusicItem(item);
    clock.advance(600ms);
    qm::test::pumpMainQueue();
    // By now 1.2 s have passed since the first update but only 0.6 s since the second. A clock
    // that had kept running would have ticked at 1.0 s and shown 11.
    EXPECT_EQ(player->timeBar()->floatValue(), 10.f);
    // 0.6 s and 0.4 s make the full second since the restart, so exactly one tick is due.
    clock.advance(400ms);
    qm::test::pumpMainQueue();
    EXPECT_EQ(player->timeBar()->floatValue(), 11.f);

    // Length 0: the bar's maximum and the length label stay; the play time is applied.
    auto unknown = song(QStringLiteral("song:y"));
    // No length is set on this song, which is what makes it the length 0 case. The 200 s of the
    // song before stay on the bar and read as 3 minutes 20 seconds.
    unknown->setPlaybackStatus(2);
    unknown->setPlaytime(42);
    player->setCurrentMusicItem(unknown);
    EXPECT_EQ(player->timeBar()->maxValue(), 200);
    EXPECT_EQ(player->songLength()->text(), QStringLiteral("00:03:20"));
    EXPECT_EQ(player->playtime()->text(), QStringLiteral("00:00:42"));
    EXPECT_FALSE(player->timerRunning()) << "paused: no clock";
}

TEST_F(MyMacAndUsbPlayerTest, FavouritesAndAddToPlaylistFromTheMorePopOver)
{
    fill(2);
    const auto item = playing(0);
    auto *player = show<ZQMyMacPlayerViewController>(ZQLocalSourceLink::localSource());
    ASSERT_TRUE(player);
    player->setCurrentMusicItem(item);
    EXPECT_FALSE(player->addtofavorite()->isChecked());
    // The tests compare the key kept as a property and not the text on the button, so they do not
    // depend on which translations are installed.
    EXPECT_EQ(player->addtofavorite()->property("titleKey").toString(), QStringLiteral("PC_APP_PENDING_STRING7"));
    EXPECT_EQ(player->addtoplaylist()->property("titleKey").toString(), QStringLiteral("COM_SID_ADD_TO_PLAYLIST"));

    player->moreBtnAction();
    ASSERT_TRUE(player->moreBtnPopover());
    EXPECT_TRUE(player->moreBtnPopover()->isVisible());
    EXPECT_TRUE(player->addtofavorite()->isVisible());
    qm::test::installTestTranslations();
    // The player with its pop-over, on a canvas that holds both (the pop-over is a window of its own).
    QWidget *popup = player->moreBtnPopover();
    // The pop-over is placed in global coordinates, so its corner is taken to the screen and back
    // into the window's own system. Only then can the two rectangles be joined.
    const QRect popupRect(window->mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), popup->size());
    // The joined rectangle may start above or left of the window, with negative coordinates. Both
    // drawings are therefore shifted by its corner: with a top of -50 the window is painted 50
    // pixels down.
    const QRect canvas = window->rect().united(popupRect);
    QImage shot(canvas.size(), QImage::Format_ARGB32);
    shot.fill(Qt::black);
    {
        // The painter lives in a block of its own so that it has finished with the image before
        // the image is saved.
        QPainter painter(&shot);
        painter.drawImage(-canvas.topLeft(), qm::test::renderImage(window));
        painter.drawImage(popupRect.topLeft() - canvas.topLeft(), qm::test::renderImage(popup));
    }
    QDir().mkpath(qm::test::renderDirectory());
    EXPECT_TRUE(shot.save(qm::test::renderDirectory() + QStringLiteral("/this_mac_player_more.png")));

    // On: the library holds the song, one notification, the toast, the other title.
    const struct
    {
        bool on;
        const char *toast;
        const char *title;
        // The cases depend on their order: the first stores the song, and the second starts from
        // that state and must leave the library with no favourites.
        QStringList stored;
    } cases[] = {{true, "HTS_SID_ADDED_YOUR_FAVORITES", "PC_APP_PENDING_STRING6", {item->mediaId()}},
                 {false, "COM_TV_SID_REMOVED_FROM_FAVORITES", "PC_APP_PENDING_STRING7", {}}};
    for (const auto &c : cases) {
        // A new recorder per round, so that the count of one means this press alone.
        qm::test::NotificationRecorder changed({QString(kZQThisMacFavoritesDidChangeNotification)});
        // The search further down takes every toast under the window. Those of earlier rounds are
        // closed and events are run first, so that only the toast of this press is found.
        for (auto *toast : window->findChildren<ZQToastPopup *>())
            toast->closeToastPopupAnimated(false);
        processEvents();
        player->addtofavorite()->click();
        EXPECT_EQ(player->addtofavorite()->isChecked(), c.on);
        EXPECT_EQ(library.favouriteIds(), c.stored);
        // The same favourites read a second way, through the shared local source, to show that it
        // agrees with the library. An absent list is treated as an empty one.
        EXPECT_EQ(mediaIds(ZQLocalSource::sharedLocalSource()->favorites().value_or(QList<std::shared_ptr<ZQMusicItem>>())),
                  c.stored);
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(changed.records()[0].object, nullptr);
        QStringList toasts;
        for (auto *toast : window->findChildren<ZQToastPopup *>())
            toasts << toast->label()->text();
        EXPECT_EQ(toasts, QStringList{qm::localized(c.toast)});
        EXPECT_EQ(player->addtofavorite()->property("titleKey").toString(), QString::fromLatin1(c.title));
        EXPECT_FALSE(player->moreBtnPopover()->isVisible());
    }
    // A song the library refuses: nothing posted, the button shows what it holds.
    library.setFavouriteIds({item->mediaId()});
    // Puts the button out of step with the library, which already holds the song. The click then
    // turns it on and asks for an addition that changes nothing.
    player->addtofavorite()->setChecked(false);
    qm::test::NotificationRecorder refused({QString(kZQThisMacFavoritesDidChangeNotification)});
    player->addtofavorite()->click(); // on, but it is already there: the library adds nothing
    EXPECT_EQ(refused.count(), 0);
    EXPECT_TRUE(player->addtofavorite()->isChecked());

    qm::test::NotificationRecorder sheet({QString(kShowAddToPlaylist)});
    player->addtoplaylist()->click();
    ASSERT_EQ(sheet.count(), 1);
    const auto items = ZQPlaylistsLink::musicItemsFromUserInfo(sheet.records()[0].userInfo);
    ASSERT_TRUE(items && items->size() == 1);
    // Compares the pointers: the sheet must receive the very item the player shows, not another
    // one with the same media id.
    EXPECT_EQ(items->first(), item);
}

TEST_F(MyMacAndUsbPlayerTest, AQueueRowPlaysThroughItsOwnServer)
{
    fill(2);
    playing(0);
    auto servers = ZQSourceSet::sourceSet();
    const auto shelf = std::make_shared<ZQDMSSource>(QStringLiteral("Shelf"), QStringLiteral("uuid:shelf"));
    // The set must be filled and handed to the speaker before a row is played, as the server of a
    // song is looked up among these sources.
    servers->insertSource(shelf);
    speaker->setDmsSources(servers);
    auto *player = show<ZQMyMacPlayerViewController>(ZQLocalSourceLink::localSource());
    ASSERT_TRUE(player);
    auto onShelf = song(QStringLiteral("0$7$3"), QStringLiteral("On the shelf"));
    // This name is what ties the song to its server: it equals the name of the source above, and
    // so the command must carry "uuid:shelf". The other song names a server that is in no set.
    onShelf->setCpname(QStringLiteral("Shelf"));
    auto elsewhere = song(QStringLiteral("0$9$1"), QStringLiteral("Gone"));
    elsewhere->setCpname(QStringLiteral("Unknown server"));
    const auto local = librarySongs();
    speaker->queuelist()->addItems({local.at(0), onShelf, local.at(1), elsewhere});
    player->updateTable();
    auto *table = player->playlistTableView();
    ASSERT_EQ(table->numberOfRows(), 4);
    FakeSpeaker &fake = fakeOf(speaker);

    struct Case
    {
        int row;
        QString udn; // empty: nothing sent
        QString object;
    };
    // Row 0 is a song of the library and goes out under the library's own id. Row 3 has an unknown
    // server and row -1 stands for no selection; neither may send anything.
    const Case cases[] = {{0, QString::fromLatin1(kLibraryUdn), local.at(0)->mediaId()},
                          {1, QStringLiteral("uuid:shelf"), QStringLiteral("0$7$3")},
                          {3, QString(), QString()},
                          {-1, QString(), QString()}};
    int plays = 0;
    for (const Case &c : cases) {
        if (c.row >= 0)
            table->selectRowIndexes({c.row}, false);
        else
            table->deselectAll();
        // The table's double-click handler is called directly, with the table as its argument, so
        // no mouse event is needed and what plays depends on the selection just made.
        table->doubleAction()(table);
        if (c.udn.isEmpty()) {
            // There is no command to wait for when nothing should be sent. The test gives a stray
            // one time to arrive and then checks that the count has not moved, 2 for both of these
            // rows.
            settle();
            EXPECT_EQ(sent(fake, "SetPlaylistPlaybackControl").size(), plays) << c.row;
            continue;
        }
        ASSERT_TRUE(waitSent(fake, "SetPlaylistPlaybackControl", ++plays)) << c.row;
        const auto played = sent(fake, "SetPlaylistPlaybackControl").last();
        EXPECT_EQ(played.value(QStringLiteral("device_udn")), c.udn) << c.row;
        EXPECT_EQ(objectIds(played), QStringList{c.object}) << c.row;
    }
}

TEST_F(MyMacAndUsbPlayerTest, TheAlbumArtMenuOfTheMiniPlayerPlaysTheSongOnTheChosenSpeaker)
{
    fill(1);
    const auto other = arrive(3);
    // The menu lists the speaker bar's entries, which are rebuilt after the name came.
    ASSERT_TRUE(qm::test::pumpUntil([&] {
        // An entry counts only once it carries the speaker's present name, because the menu text
        // is compared with that name below.
        for (const auto &entry : manager.speakerItemsList().value_or(ZQSpeakerItemList()))
            if (entry && entry->speaker() == other && entry->itemName() == other->name())
                return true;
        return false;
    }));
    // The first speaker is made the selected one, so that a song played on the other can only have
    // got there through the menu.
    select(speaker);
    const auto item = playing(0);
    ZQMyMacPlayerViewController player;
    // This player is made by hand and not by the manager, so the test does the setting up itself;
    // the mode is chosen before setup() runs.
    player.setPlayerMode(1);
    player.setup();
    player.setCurrentMusicItem(item);
    QMenu *menu = player.albumArtMenu();
    ASSERT_TRUE(menu);
    const QList<QAction *> entries = menu->actions();
    // After entry 0 and the separator there is room for one speaker, and it is the one not
    // selected.
    ASSERT_EQ(entries.size(), 3);
    EXPECT_TRUE(entries[1]->isSeparator());
    EXPECT_EQ(entries[2]->text(), other->name());
    entries[2]->trigger();
    ASSERT_TRUE(waitSent(fakeOf(other), "SetPlaylistPlaybackControl"));
    EXPECT_EQ(objectIds(sent(fakeOf(other), "SetPlaylistPlaybackControl")[0]), QStringList{item->mediaId()});
    // Lets any command sent to the selected speaker arrive before the test claims that there was
    // none.
    settle();
    EXPECT_EQ(sent(fakeOf(speaker), "SetPlaylistPlaybackControl").size(), 0);
}

TEST_F(MyMacAndUsbPlayerTest, TheUsbPlayerCyclesFourRepeatModesWithTheUsbCommands)
{
    // The input is connected before the player is shown, because its state decides whether the
    // buttons pressed below are enabled.
    setUsbInput(1);
    playing(0);
    auto *player = show<ZQUSBPlayerViewController>(ZQUSBSource::sharedUSBSource());
    ASSERT_TRUE(player);
    FakeSpeaker &fake = fakeOf(speaker);
    ASSERT_TRUE(waitSent(fake, "GetShuffleMode"));
    EXPECT_EQ(sent(fake, "GetUsbRepeatMode").size(), 1);
    // The request for the repeat mode has a USB form of its own, while shuffle is asked for with
    // the same command as on this computer's player.
    EXPECT_EQ(sent(fake, "GetRepeatMode").size(), 0);

    struct Step
    {
        const char *word;
        const char *image;
        int mode;
    };
    // From mode 0 the order is one, all, random, off, so one comes before all, unlike on this
    // computer's player. The numbers for the shared modes are the same in both, and 3 is random.
    const Step steps[] = {{"one", "status_ic_once_on", 2}, {"all", "status_ic_auto_on", 1},
                          {"random", "status_ic_shuffle_on", 3}, {"off", "status_ic_repeat", 0}};
    int presses = 0;
    for (const Step &step : steps) {
        player->repeatBtn()->click();
        EXPECT_EQ(ZQBasePlayerViewController::imageNameOf(player->repeatBtn()), QString::fromLatin1(step.image)) << step.word;
        ASSERT_TRUE(waitSent(fake, "SetUsbRepeatMode", ++presses));
        EXPECT_EQ(sentWord("SetUsbRepeatMode"), QString::fromLatin1(step.word));
        answer("UsbRepeatMode", std::string("<repeat>") + step.word + "</repeat>", true, step.mode);
    }
    player->repeatBtn()->click();
    player->repeatBtn()->click();
    ASSERT_TRUE(waitSent(fake, "SetUsbRepeatMode", presses + 2));
    // The loop made 4 presses, so the two unanswered ones are at indexes 4 and 5. Both start from
    // off and send "one".
    EXPECT_EQ(sent(fake, "SetUsbRepeatMode")[presses].values, QStringList{"one"});
    EXPECT_EQ(sent(fake, "SetUsbRepeatMode")[presses + 1].values, QStringList{"one"});
    // 7 is a mode outside the cycle; a press from such a value falls back to off.
    speaker->musicItem()->setRepeatMode(7);
    player->repeatBtn()->click();
    ASSERT_TRUE(waitSent(fake, "SetUsbRepeatMode", presses + 3));
    EXPECT_EQ(sentWord("SetUsbRepeatMode"), QStringLiteral("off"));

    // Play and pause after the play mark; previous and next as USB trick modes.
    qm::test::NotificationRecorder marks({QString(kZQPlayActionDidSend)});
    speaker->musicItem()->setPlaybackStatus(0);
    player->setCurrentMusicItem(speaker->musicItem());
    player->playPauseBtn()->click();
    EXPECT_EQ(marks.count(), 1);
    EXPECT_EQ(speaker->musicItem()->playbackStatus(), 5);
    // Hands the player the item with the mark 5 on it. That is no longer a playing status, so the
    // next press sends "play", where this computer's player would say "resume".
    player->setCurrentMusicItem(speaker->musicItem());
    player->playPauseBtn()->click();
    player->previousSongBtn()->click();
    player->nextSongBtn()->click();
    // Playback and trick modes are separate commands with separate counts, so each pair is waited
    // for before its words are read.
    ASSERT_TRUE(waitSent(fake, "SetUsbPlaybackControl", 2));
    ASSERT_TRUE(waitSent(fake, "SetUsbTrickMode", 2));
    EXPECT_EQ(sent(fake, "SetUsbPlaybackControl")[0].values, QStringList{"pause"});
    EXPECT_EQ(sent(fake, "SetUsbPlaybackControl")[1].values, QStringList{"play"});
    EXPECT_EQ(sent(fake, "SetUsbTrickMode")[0].values, QStringList{"previous"});
    EXPECT_EQ(sent(fake, "SetUsbTrickMode")[1].values, QStringList{"next"});
    // One mark for each of the four presses: pause, play, previous and next.
    EXPECT_EQ(marks.count(), 4);
    EXPECT_EQ(sent(fake, "SetPlaybackControl").size() + sent(fake, "SetTrickMode").size(), 0);
}

TEST_F(MyMacAndUsbPlayerTest, TheUsbInputsStateDecidesTextsAndControls)
{
    struct Case
    {
        int status;
        const char *title;
        bool controls;
    };
    const Case cases[] = {{1, "COM_SID_CONNECTED", true}, {2, "HTS_SID_NO_FILE", false}, {0, "COM_SID_NOT_CONNECTED_KR_NOT", false}};
    for (const Case &c : cases) {
        setUsbInput(c.status);
        // Removes the item of the round before. With an item present the title shows the song, and
        // the text for the input's state could not be seen.
        speaker->mixedMusicItem()->setMusicItem(nullptr);
        auto *player = show<ZQUSBPlayerViewController>(ZQUSBSource::sharedUSBSource());
        ASSERT_TRUE(player) << c.status;
        EXPECT_EQ(player->songsTitle()->text(), qm::localized(c.title)) << c.status;
        EXPECT_EQ(player->serviceTitle()->text(), speaker->connectionSource()->connectionStatusString()) << c.status;
        EXPECT_EQ(player->sourcename()->text(), qm::localized("USB")) << c.status;
        EXPECT_EQ(ZQBasePlayerViewController::imageNameOf(player->otherSourceThumbnail()), QStringLiteral("icon_s_others_USB"));
        EXPECT_TRUE(player->otherSourceThumbnail()->isVisible());
        EXPECT_FALSE(player->timeBar()->isVisible());
        EXPECT_FALSE(player->playtime()->isVisible());
        EXPECT_FALSE(player->songLength()->isVisible());
        // An item update (playing) keeps the input's decision.
        auto item = song(QStringLiteral("usb:1"), QStringLiteral("From the stick"));
        item->setPlaybackStatus(0);
        speaker->mixedMusicItem()->setMusicItem(item);
        player->setCurrentMusicItem(item);
        // The item is playing in every round, yet these four controls follow the input: enabled
        // for status 1, disabled for 2 and 0. Shuffle is left out of the list because it stays
        // enabled in all three.
        for (QWidget *control : {static_cast<QWidget *>(player->repeatBtn()), static_cast<QWidget *>(player->previousSongBtn()),
                                 static_cast<QWidget *>(player->nextSongBtn()), static_cast<QWidget *>(player->playPauseBtn())})
            EXPECT_EQ(control->isEnabled(), c.controls) << c.status << " " << control->objectName().toStdString();
        EXPECT_TRUE(player->shuffleBtn()->isEnabled()) << c.status;
    }

    // Another speaker's item changes nothing; the selected one's is shown.
    const auto other = arrive(3);
    select(speaker);
    // The player the manager currently holds, as left by the last round: input not connected and
    // "From the stick" as the title.
    auto *player = dynamic_cast<ZQUSBPlayerViewController *>(players->browserPlayer());
    ASSERT_TRUE(player);
    auto theirs = song(QStringLiteral("usb:9"), QStringLiteral("Not ours"));
    other->mixedMusicItem()->setMusicItem(theirs);
    // Posted by hand with the other speaker as its object, which is how the player can tell that
    // the change is not for it. The queue is pumped before the check, so an unwanted update would
    // have shown.
    qm::NotificationCenter::defaultCenter().post(kMusicItemDidChangeNotification, speakerObject(other));
    qm::test::pumpMainQueue();
    EXPECT_EQ(player->songsTitle()->text(), QStringLiteral("From the stick"));
    auto ours = song(QStringLiteral("usb:2"), QStringLiteral("Ours"));
    speaker->mixedMusicItem()->setMusicItem(ours);
    // The same notification with the selected speaker as its object does change the title, even
    // though the input is still at status 0.
    qm::NotificationCenter::defaultCenter().post(kMusicItemDidChangeNotification, speakerObject(speaker));
    qm::test::pumpMainQueue();
    EXPECT_EQ(player->songsTitle()->text(), QStringLiteral("Ours"));
}

TEST_F(MyMacAndUsbPlayerTest, TheUsbPlayersTextsReadOnItsGrey)
{
    setUsbInput(1, QStringLiteral("Kitchen stick"));
    auto item = song(QStringLiteral("usb:1"), QStringLiteral("Harbour Lights"), QStringLiteral("Mara Field"));
    item->setPlaybackStatus(0);
    speaker->mixedMusicItem()->setMusicItem(item);
    auto *player = show<ZQUSBPlayerViewController>(ZQUSBSource::sharedUSBSource());
    ASSERT_TRUE(player);
    player->setCurrentMusicItem(item);
    qm::test::installTestTranslations();
    // This image is the one measured below; the next call writes a picture to look at.
    const QImage shot = qm::test::renderImage(player->view());
    qm::test::renderToPng(player->view(), QStringLiteral("usb_player"));
    // A point near the top edge, taken as plain background. Its exact colour is checked first,
    // because the contrasts below are all measured against it.
    const QColor grey = shot.pixel(300, 4);
    EXPECT_EQ(grey, QColor(249, 249, 249));
    for (QWidget *text : {static_cast<QWidget *>(player->songsTitle()), static_cast<QWidget *>(player->serviceTitle()),
                          static_cast<QWidget *>(player->sourcename())}) {
        // Each widget's geometry is used as an area of the view's image, which holds as long as
        // the widget sits directly in the view. The darkest pixel stands for the ink, since the
        // edges of letters blend into the grey.
        const QColor ink = darkest(shot, text->geometry());
        // 4.5 is the WCAG AA minimum for text of normal size.
        EXPECT_GE(contrast(ink, grey), 4.5) << text->objectName().toStdString();
    }
    // The controls are drawn dark on it too.
    const QRect play = player->playPauseBtn()->geometry();
    EXPECT_GE(contrast(darkest(shot, play), grey), 4.5);
}

TEST(PlayerAndQueueImagesTest, EveryNamedImageIsOneOfOurs)
{
    // Besides the names the tests above expect on buttons and thumbnails, the list holds images
    // that no other check here looks at.
    const char *names[] = {"status_ic_repeat", "status_ic_auto_on", "status_ic_once_on", "status_ic_shuffle_on",
                           "status_ic_shuffle_1x", "othermusicsources_bg", "icon_s_others_USB", "status_ic_rew",
                           "status_ic_ff", "status_ic_play", "status_ic_pause", "status_ic_volume", "status_ic_mute",
                           "status_ic_more", "status_ic_list", "queue_btn_remove"};
    for (const char *name : names) {
        const QString svg = qm::Resources::path(QStringLiteral("images"), QString::fromLatin1(name), QStringLiteral("svg"));
        const QString png = qm::Resources::path(QStringLiteral("images"), QString::fromLatin1(name), QStringLiteral("png"));
        // Either format will do: the test fails only when both lookups give an empty path, and it
        // then goes on to report other missing names in the same run.
        EXPECT_FALSE(svg.isEmpty() && png.isEmpty()) << name;
    }
}

} // namespace
