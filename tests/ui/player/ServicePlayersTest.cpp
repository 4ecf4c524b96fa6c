// The players of the services with a queue and of the catalogue services, made by the real players
// manager over a fake speaker: transport and modes as content-provider commands decoded on the
// fake's side, the own source looked up by identifier, the member differences, the more menus
// and their answers, the images they name and renders.

#include "ui/player/ServicePlayerFixtures.h"

#include "model/ZQRequestConstants.h"
#include "model/sources/ZQServiceCPMSources.h"
#include "model/sources/ZQSourceFactory.h"
#include "model/sources/ZQSourceSet.h"
#include "model/speaker/ZQSpeakerSource.h"
#include "support/NotificationRecorder.h"
#include "support/ui/RenderToPng.h"
#include "ui/platform/ArrowlessPopover.h"
#include "ui/platform/Images.h"
#include "ui/player/ZQCatalogPlayers.h"
#include "ui/player/ZQPlayersManager.h"
#include "ui/player/ZQServicePlaylistChooser.h"
#include "ui/player/ZQServiceQueuePlayers.h"
#include "ui/widgets/ZQCustomColorView.h"
#include "ui/platform/ModalRunner.h"
#include "ui/widgets/ZQDimViewController.h"
#include "ui/widgets/ZQLoaderView.h"
#include "ui/widgets/ZQToastPopup.h"
#include "ui/widgets/tables/ZQCustomMenuTableView.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

using ServicePlayersTest = qm::test::ServicePlayersFixture;
using qm::test::ServicePlayerRow;
using qm::test::kServicePlayerRows;

// Each press is judged twice: at once, by the image the player has drawn, and after the fake has
// received the command, by the value it decoded. All players here send to the same speaker, so a
// count taken before the press tells the new command from those of earlier cases and earlier
// players.
TEST_F(ServicePlayersTest, RepeatAndShuffleShowTheNewModeAtOnceAndSendItThroughTheOwnSource)
{
    // One press: the mode the item arrives with, the value that must reach the speaker, and the
    // image shown for the mode just asked for.
    struct RepeatCase
    {
        int from;
        const char *sends;
        const char *image;
    };
    // The modes go round 0, 1, 2 and back to 0. Starting from 1, for example, the press sends "2"
    // and shows status_ic_once_on. Mode 3 is left the same way as 2, to "0" and status_ic_repeat.
    const RepeatCase repeats[] = {{0, "1", "status_ic_auto_on"}, {1, "2", "status_ic_once_on"},
                                  {2, "0", "status_ic_repeat"}, {3, "0", "status_ic_repeat"}};
    for (const char *name : {"ZQRhapsodyPlayerViewController", "ZQ7DigitalPlayerViewController", "ZQQobuzPlayerViewController",
                             "ZQTidalPlayerViewController", "ZQDeezerPlayerViewController", "ZQAmazonPlayerViewController"}) {
        SCOPED_TRACE(name);
        auto *player = show(name);
        ASSERT_TRUE(player);
        EXPECT_EQ(player->className(), QLatin1String(name));
        // The 7digital button is hidden, yet the loop below still runs its action: the method is
        // called directly, so the button's visibility plays no part.
        if (qstrcmp(name, "ZQ7DigitalPlayerViewController") == 0) {
            EXPECT_TRUE(player->repeatBtn()->isHidden()) << "hidden at load";
        }
        for (const RepeatCase &c : repeats) {
            SCOPED_TRACE(c.from);
            // A new item for each case resets the mode the press starts from, so no case depends
            // on what the previous press left behind.
            player->setCurrentMusicItem(item(QLatin1String("x"), c.from));
            const int before = int(cpm("SetRepeatMode").size());
            player->repeatBtnAction();
            // The manager redrew the button before anything was answered.
            EXPECT_EQ(ZQBasePlayerViewController::imageNameOf(player->repeatBtn()), QLatin1String(c.image));
            // The cover has to be there before any waiting, since it is the press itself that puts
            // it up. It is taken off by hand at the end of the case, so the next case passes only
            // if its own press covers the player again.
            EXPECT_TRUE(blockViewShown(player));
            ASSERT_TRUE(waitCpm("SetRepeatMode", before + 1));
            EXPECT_EQ(cpm("SetRepeatMode").last().values, QStringList{QLatin1String(c.sends)});
            player->removeBlockView();
        }
        // The third argument of item() is the shuffle mode, with repeat held at 0. Shuffle only
        // toggles: from 0 it sends "1" and shows the on image, from 1 it sends "0" and shows the
        // 1x image.
        for (const auto &[from, sends] : {std::pair{0, "1"}, std::pair{1, "0"}}) {
            player->setCurrentMusicItem(item(QLatin1String("x"), 0, from));
            const int before = int(cpm("SetToggleShuffle").size());
            player->shuffleBtnAction();
            EXPECT_EQ(ZQBasePlayerViewController::imageNameOf(player->shuffleBtn()),
                      from == 0 ? QStringLiteral("status_ic_shuffle_on") : QStringLiteral("status_ic_shuffle_1x"));
            ASSERT_TRUE(waitCpm("SetToggleShuffle", before + 1));
            EXPECT_EQ(cpm("SetToggleShuffle").last().values, QStringList{QLatin1String(sends)});
        }
    }

    // JUKE's and Murfie's repeat (and Murfie's shuffle) do nothing.
    const int repeats0 = int(cpm("SetRepeatMode").size());
    // Both counts are taken after the loop above has waited for its last command, so anything
    // beyond them comes from the two players below.
    const int shuffles0 = int(cpm("SetToggleShuffle").size());
    for (const char *name : {"ZQJukePlayerViewController", "ZQMurfiePlayerViewController"}) {
        auto *player = show(name);
        ASSERT_TRUE(player);
        // The item arrives with repeat mode 1, whose image is status_ic_auto_on. A press that
        // worked would move on to mode 2 and show status_ic_once_on, so the unchanged image proves
        // that the press was ignored on screen as well.
        player->setCurrentMusicItem(item(QLatin1String("x"), 1));
        player->repeatBtnAction();
        EXPECT_EQ(ZQBasePlayerViewController::imageNameOf(player->repeatBtn()), QStringLiteral("status_ic_auto_on")) << name;
        if (qstrcmp(name, "ZQMurfiePlayerViewController") == 0)
            player->shuffleBtnAction();
    }
    // Commands arrive asynchronously, so a count compared straight after the presses would match
    // even if one were on its way. Settling first gives a stray command time to show up.
    settle();
    EXPECT_EQ(cpm("SetRepeatMode").size(), repeats0);
    EXPECT_EQ(cpm("SetToggleShuffle").size(), shuffles0);
}

// The player is given everything a command needs except its source: an item, a queue with a
// content id and a selected row. Then the source comes back and the same double click has to send.
TEST_F(ServicePlayersTest, WithoutTheServicesSourceNothingIsSentAndNothingCoversThePlayer)
{
    // The list names the sources to leave out. Rhapsody is missing from here on, until
    // giveSources({}) below restores the full set.
    giveSources({ZQSourceIDRhapsody});
    auto *player = show("ZQRhapsodyPlayerViewController");
    ASSERT_TRUE(player);
    EXPECT_EQ(player->currentSource(), nullptr) << "the manager's source is not the player's";
    player->setCurrentMusicItem(item(ZQSourceNameRhapsody));
    QList<std::shared_ptr<ZQMusicItem>> queue{song(QStringLiteral("q0")), song(QStringLiteral("q1"))};
    queue[1]->setContentId(QStringLiteral("content-q1"));
    speaker->queuelist()->setItems(queue);
    // The qualified call goes past the service player's own lookup and returns the source the
    // manager set, which exists even though the player's own currentSource() is null.
    speaker->setSelectedContentSource(player->ZQDefaultPlayerViewController::currentSource());
    player->updateTable();
    player->playlistTableView()->selectRow(1);
    // Without this check the silent double click below could be put down to a missing selection
    // and not to the missing source.
    ASSERT_EQ(player->playlistTableView()->correctedSelectedRow(), 1);

    player->nextSongBtnAction();
    player->previousSongBtnAction();
    player->repeatBtnAction();
    // The redraw does not depend on the source: the button moves on to the next mode's image
    // although no command follows. Only the command and the cover need a source.
    EXPECT_EQ(ZQBasePlayerViewController::imageNameOf(player->repeatBtn()), QStringLiteral("status_ic_auto_on"));
    player->shuffleBtnAction();
    EXPECT_EQ(ZQBasePlayerViewController::imageNameOf(player->shuffleBtn()), QStringLiteral("status_ic_shuffle_on"));
    player->doubleClickRow();
    EXPECT_FALSE(blockViewShown(player));
    // Give any command time to arrive before its absence is checked. The five names match the five
    // actions above, in the order they were run.
    settle();
    for (const char *name : {"SetSkipCurrentTrack", "SetPreviousTrack", "SetRepeatMode", "SetToggleShuffle", "SetPlayCpPlaylistTrack"})
        EXPECT_TRUE(cpm(name).isEmpty()) << name;

    // With the source the selected row plays by its content id; no row plays nothing.
    giveSources({});
    // The recorder has to exist before the double click, because it only sees what is posted while
    // it is alive.
    qm::test::NotificationRecorder marks({kZQPlayActionDidSend});
    player->doubleClickRow();
    ASSERT_TRUE(waitCpm("SetPlayCpPlaylistTrack"));
    EXPECT_EQ(cpm("SetPlayCpPlaylistTrack").first().values, QStringList{QStringLiteral("content-q1")});
    EXPECT_TRUE(marks.waitForCount(1)) << "the play request is marked";
    // With no selection the source is still present, so this covers the other guard. The count of
    // 1 is the command sent for q1 just before.
    player->playlistTableView()->clearSelection();
    player->doubleClickRow();
    settle();
    EXPECT_EQ(cpm("SetPlayCpPlaylistTrack").size(), 1);
}

// Goes through what sets the services apart from one another: hidden or disabled buttons, where
// the source comes from, and whether the class can be made by name.
TEST_F(ServicePlayersTest, TheMembersDifferAsTheirTableSays)
{
    auto *rhapsody = show("ZQRhapsodyPlayerViewController");
    ASSERT_TRUE(rhapsody);
    EXPECT_TRUE(rhapsody->moreBtn()->isHidden());

    auto *napster = show<ZQNapsterPlayerViewController>("ZQNapsterPlayerViewController");
    ASSERT_TRUE(napster);
    EXPECT_TRUE(napster->moreBtn()->isHidden());
    auto station = item(ZQSourceNameNapster);
    napster->setCurrentMusicItem(station);
    EXPECT_FALSE(napster->moreOpensForItem());
    // The same item is used again with only the stream type changed, so that type alone turns the
    // answer from closed to open.
    station->setStreamType(1);
    napster->setCurrentMusicItem(station);
    EXPECT_TRUE(napster->moreOpensForItem());

    for (const char *name : {"ZQBugsMusicPlayerViewController", "ZQSpotifyPlayerViewController", "ZQMurfiePlayerViewController"}) {
        auto *player = show(name);
        ASSERT_TRUE(player);
        EXPECT_FALSE(player->moreBtn()->isEnabled()) << name;
    }
    // Spotify's items hide repeat, shuffle and the queue.
    auto *spotify = show("ZQSpotifyPlayerViewController");
    // These buttons are checked only after an item is set, because it is the item that hides them.
    spotify->setCurrentMusicItem(item(ZQSourceNameSpotify));
    EXPECT_TRUE(spotify->repeatBtn()->isHidden());
    EXPECT_TRUE(spotify->shuffleBtn()->isHidden());
    EXPECT_TRUE(spotify->playlistBtn()->isHidden());

    // Murfie plays through the source the manager set, not one of its own.
    auto *murfie = show("ZQMurfiePlayerViewController");
    // The unqualified call is the virtual lookup, the qualified one returns the manager's source.
    // For Murfie they agree, whereas Tidal just below must return the source found under its own
    // identifier.
    EXPECT_EQ(murfie->currentSource(), murfie->ZQDefaultPlayerViewController::currentSource());
    auto *tidal = show("ZQTidalPlayerViewController");
    EXPECT_EQ(tidal->currentSource(), sourceOf(ZQSourceIDTidalHiFi));
    EXPECT_TRUE(tidal->moreBtn()->isEnabled());

    // Rdio: made by name only; repeat hidden and no knob.
    auto rdio = createShellComponent(classes, QStringLiteral("ZQRdioPlayerViewController"));
    // The cast checks that the name leads to the concrete class. The pointer only borrows: rdio
    // keeps ownership and has to outlive it.
    auto *rdioPlayer = dynamic_cast<ZQRdioPlayerViewController *>(rdio.get());
    ASSERT_TRUE(rdioPlayer);
    // No manager is involved in making this one, so the test calls setup() itself before it reads
    // any of the buttons.
    rdioPlayer->setup();
    EXPECT_TRUE(rdioPlayer->repeatBtn()->isHidden());
    EXPECT_TRUE(rdioPlayer->timeBar()->knobImage().isNull());
    EXPECT_EQ(rdioPlayer->playButtonActionName(), QStringLiteral("CPMSetPlaybackControl"));

    // Every class the sources name is registered.
    for (const ServicePlayerRow &row : kServicePlayerRows)
        EXPECT_TRUE(dynamic_cast<ZQServicePlayerViewController *>(createShellComponent(classes, QLatin1String(row.className)).get()))
            << row.className;
}

// The three favourite toggles are followed from the item's flags to the button titles, and then
// from clicks to the commands and the value each kind sends.
TEST_F(ServicePlayersTest, QobuzShowsItsFavouritesAndSendsEachKindOnAClick)
{
    auto *qobuz = show<ZQQobuzPlayerViewController>("ZQQobuzPlayerViewController");
    ASSERT_TRUE(qobuz);
    // The flags are mixed on purpose, with track and album on and the artist off. A toggle wired
    // to the wrong flag would then show up for the artist at least.
    auto flags = item(ZQSourceNameQobuz);
    flags->setFavouritetrack(1);
    flags->setFavouriteartist(0);
    flags->setFavouritealbum(1);
    qobuz->setCurrentMusicItem(flags);
    struct ToggleCase
    {
        QPushButton *button;
        bool on;
        const char *key;
    };
    // A title names what a click would do, not the present state: a checked button offers to
    // remove and an unchecked one to add.
    for (const ToggleCase &c : {ToggleCase{qobuz->addtracktofavouriteBtn(), true, "Remove track from favourites"},
                                ToggleCase{qobuz->addartisttofavouriteBtn(), false, "Add artist to favourites"},
                                ToggleCase{qobuz->addalbumtofavouriteBtn(), true, "Remove album from favourites"}}) {
        EXPECT_EQ(c.button->isChecked(), c.on) << c.key;
        // The keys are compared letter for letter with the property the player sets, so the
        // spelling has to be the same on both sides.
        EXPECT_EQ(c.button->property("titleKey").toString(), QLatin1String(c.key));
    }
    // Changing the flag on the item is followed by setting the item again, which is what makes the
    // player read the flags.
    flags->setFavouritetrack(0);
    qobuz->setCurrentMusicItem(flags);
    EXPECT_EQ(qobuz->addtracktofavouriteBtn()->property("titleKey").toString(), QStringLiteral("Add track to favourties"));

    // The more pop-over, rendered; a click flips the toggle before its action sends.
    qobuz->moreBtn()->show();
    qobuz->moreBtnAction();
    ASSERT_TRUE(qobuz->moreBtnPopover());
    EXPECT_TRUE(qobuz->moreBtnPopover()->isShown());
    const QImage more = qm::test::renderImage(qobuz->moreContent());
    qm::test::renderToPng(qobuz->moreBtnPopover(), QStringLiteral("player_qobuz_more_popover"));
    // Four entries of 28 pixels each, 112 in all and 220 wide: the three toggles and the more info
    // button.
    EXPECT_EQ(more.size(), QSize(220, 4 * 28));
    // The album toggle starts checked because its flag was 1. The click unchecks it, so the title
    // turns to adding and the command is a removal with value "4". The second click below reverses
    // both, again with "4", because the value stands for the kind and not for the direction.
    qobuz->addalbumtofavouriteBtn()->click();
    EXPECT_FALSE(qobuz->moreBtnPopover()->isShown()) << "every action closes the pop-over";
    EXPECT_EQ(qobuz->addalbumtofavouriteBtn()->property("titleKey").toString(), QStringLiteral("Add album to favourites"));
    ASSERT_TRUE(waitCpm("RemoveFromFavorite"));
    EXPECT_EQ(cpm("RemoveFromFavorite").last().values, QStringList{QStringLiteral("4")});
    // The pop-over is closed by now, but click() needs only an enabled button, so the remaining
    // entries can be used without opening it again.
    qobuz->addalbumtofavouriteBtn()->click();
    ASSERT_TRUE(waitCpm("AddToFavorite"));
    EXPECT_EQ(cpm("AddToFavorite").last().values, QStringList{QStringLiteral("4")});
    qobuz->addartisttofavouriteBtn()->click();
    // The album already sent one AddToFavorite, so the wait is for the second. Waiting for one
    // would return at once, and the check could read the album's "4" in place of the artist's "3".
    ASSERT_TRUE(waitCpm("AddToFavorite", 2));
    EXPECT_EQ(cpm("AddToFavorite").last().values, QStringList{QStringLiteral("3")});
    qobuz->moreinfoBtn()->click();
    EXPECT_TRUE(waitCpm("WhyThisTrack"));
}

// Deezer starts from a liked track and removes it, Tidal starts from a plain one and adds it, so
// the two directions are covered between them.
TEST_F(ServicePlayersTest, TidalAndDeezerFavouritesAndTrackRadio)
{
    auto *deezer = show<ZQDeezerPlayerViewController>("ZQDeezerPlayerViewController");
    ASSERT_TRUE(deezer);
    EXPECT_EQ(deezer->addtofavourites()->property("titleKey").toString(), QStringLiteral("PC_APP_PENDING_STRING7"));
    EXPECT_FALSE(deezer->addtofavourites()->isChecked());
    auto liked = item(ZQSourceNameDeezer);
    // A song rating of 1 is what marks the track as a favourite for Deezer: setting the item
    // checks the button and changes its title to removal.
    liked->setSongRating(1);
    liked->setMediaId(QStringLiteral("media-7"));
    deezer->setCurrentMusicItem(liked);
    EXPECT_TRUE(deezer->addtofavourites()->isChecked());
    EXPECT_EQ(deezer->addtofavourites()->property("titleKey").toString(), QStringLiteral("PC_APP_REMOVE_FAVOURITE"));
    // The button was checked, so this click unchecks it and sends the removal with the item's
    // media id. The title returns to the one shown at load without an answer from the service
    // being posted.
    deezer->addtofavourites()->click();
    ASSERT_TRUE(waitCpm("FavoriteRemoved"));
    EXPECT_EQ(cpm("FavoriteRemoved").last().values, QStringList{QStringLiteral("media-7")});
    EXPECT_EQ(deezer->addtofavourites()->property("titleKey").toString(), QStringLiteral("PC_APP_PENDING_STRING7"));

    auto *tidal = show<ZQTidalPlayerViewController>("ZQTidalPlayerViewController");
    ASSERT_TRUE(tidal);
    // This item has no rating set, so the first click adds. Tidal uses a different title key for
    // the added state than Deezer does.
    tidal->setCurrentMusicItem(item(ZQSourceNameTidalHiFi));
    tidal->addtofavourites()->click();
    ASSERT_TRUE(waitCpm("FavoriteAdded"));
    EXPECT_EQ(tidal->addtofavourites()->property("titleKey").toString(), QStringLiteral("PC_APP_PENDING_STRING6"));
    tidal->moreBtnAction();
    ASSERT_TRUE(tidal->moreBtnPopover());
    EXPECT_TRUE(tidal->moreBtnPopover()->isShown());
    // Track radio sends its command and also tidies up the menu: the pop-over closes and the more
    // button loses its checked state.
    tidal->trackradio()->click();
    EXPECT_TRUE(waitCpm("TidalCreateStation"));
    EXPECT_FALSE(tidal->moreBtnPopover()->isShown());
    EXPECT_FALSE(tidal->moreBtn()->isChecked());
}

// Unlike the Deezer and Tidal toggles, this button takes its state from the answers, so the test
// posts those answers itself.
TEST_F(ServicePlayersTest, JukeMyMusicFollowsOnlyTheSelectedSpeakersAnswers)
{
    auto *juke = show<ZQJukePlayerViewController>("ZQJukePlayerViewController");
    ASSERT_TRUE(juke);
    juke->setCurrentMusicItem(item(ZQSourceNameJuke));
    QPushButton *button = juke->addtomymusicBtn();
    EXPECT_EQ(button->property("titleKey").toString(), QStringLiteral("Add to My Music"));
    auto &center = qm::NotificationCenter::defaultCenter();
    // A second speaker makes it possible to send a valid answer about the wrong device. The same
    // payload is posted for the selected speaker further down and is then accepted.
    const auto other = arrive(3);
    const QVariantMap added{{kZQCPMJUKEFavoriteAddedStatusMessageKey, QStringLiteral("1")}};
    // Another speaker's answer and a "0" change nothing.
    center.post(kCPMFavoriteAddedNotification, speakerObject(other), added);
    // Here the speaker is right and only the status differs, so each of the two conditions is
    // tested by itself.
    center.post(kCPMFavoriteAddedNotification, speakerObject(speaker), {{kZQCPMJUKEFavoriteAddedStatusMessageKey, QStringLiteral("0")}});
    // Run whatever the posts have put on the main queue first, otherwise the unchanged button
    // would prove nothing.
    qm::test::pumpMainQueue();
    EXPECT_FALSE(button->isChecked());
    EXPECT_EQ(button->property("titleKey").toString(), QStringLiteral("Add to My Music"));
    EXPECT_FALSE(ZQToastPopup::isToastPresentedOnView(window));

    center.post(kCPMFavoriteAddedNotification, speakerObject(speaker), added);
    qm::test::pumpMainQueue();
    EXPECT_TRUE(button->isChecked());
    EXPECT_EQ(button->property("titleKey").toString(), QStringLiteral("Remove from My Music"));
    EXPECT_TRUE(ZQToastPopup::isToastPresentedOnView(window));

    // A click only asks; the answer retitles.
    button->click();
    ASSERT_TRUE(waitCpm("FavoriteRemoved"));
    EXPECT_EQ(cpm("FavoriteRemoved").last().values, QStringList{QStringLiteral("m1")});
    // The command has arrived and the title still offers removal. It changes only when the removal
    // is confirmed by the notification below, whose status sits under a key of its own.
    EXPECT_EQ(button->property("titleKey").toString(), QStringLiteral("Remove from My Music"));
    center.post(kCPMFavoriteRemovedNotification, speakerObject(speaker), {{kZQCPMJUKEFavoriteRemovedStatusMessageKey, QStringLiteral("1")}});
    qm::test::pumpMainQueue();
    EXPECT_EQ(button->property("titleKey").toString(), QStringLiteral("Add to My Music"));
}

// One player made by the manager shows the default images, a second one made directly in mode 1
// shows the service's own set.
TEST_F(ServicePlayersTest, AmazonShowsWhiteTextsADisabledMoreAndEveryImageItNamesResolves)
{
    auto *amazon = show<ZQAmazonPlayerViewController>("ZQAmazonPlayerViewController");
    ASSERT_TRUE(amazon);
    EXPECT_FALSE(amazon->moreBtn()->isEnabled());
    EXPECT_EQ(amazon->playtime()->palette().color(QPalette::WindowText), QColor(Qt::white));
    auto shown = item(ZQSourceNameAmazon);
    amazon->setCurrentMusicItem(shown);
    // Outside mode 1 the default images stay.
    EXPECT_EQ(ZQBasePlayerViewController::imageNameOf(amazon->playPauseBtn()), QStringLiteral("status_ic_pause"));
    const QImage shot = qm::test::renderImage(amazon->view());
    qm::test::renderToPng(amazon->view(), QStringLiteral("player_amazon"));
    EXPECT_EQ(shot.size(), amazon->view()->size());
    // Loads each name in the player's own list, so a renamed or missing picture fails here by name
    // and not as a blank button.
    for (const QString &name : ZQAmazonPlayerViewController::imageNames())
        EXPECT_FALSE(qm::ui::imageNamed(name).isNull()) << name.toStdString();

    // In the now-playing layout its own images replace the default ones.
    ZQAmazonPlayerViewController nowPlaying;
    // The mode is set before setup(), so the player is already in the now-playing layout when its
    // parts are built.
    nowPlaying.setPlayerMode(1);
    nowPlaying.setup();
    nowPlaying.setPlayPauseBtnImageForState(ZQBasePlayerViewController::StopImage);
    EXPECT_EQ(ZQBasePlayerViewController::imageNameOf(nowPlaying.playPauseBtn()), QStringLiteral("amazon_nowplaying_btn_stop_nor"));
    // The argument is the mode to draw, not the one a press would leave. Repeat 2 gives the image
    // with 01 in its name, and shuffle 1 gives the highlighted one.
    nowPlaying.updateRepeatButtonForMode(2);
    EXPECT_EQ(ZQBasePlayerViewController::imageNameOf(nowPlaying.repeatBtn()), QStringLiteral("amazon_nowplaying_btn_repeat_01_seleted"));
    nowPlaying.updateShuffleButtonForMode(1);
    EXPECT_EQ(ZQBasePlayerViewController::imageNameOf(nowPlaying.shuffleBtn()), QStringLiteral("amazon_nowplaying_btn_shuffle_seleted"));
}

// The chooser is opened three times: from the button for the playing track, from the track table
// for given songs, and once more to press OK without a choice.
TEST_F(ServicePlayersTest, The7digitalChooserAddsToTheRowChosenInTheListItShows)
{
    auto *digital = show<ZQ7DigitalPlayerViewController>("ZQ7DigitalPlayerViewController");
    ASSERT_TRUE(digital);
    digital->setCurrentMusicItem(item(ZQSourceName7digital));
    ZQServicePlaylistChooser *chooser = digital->chooser();
    digital->addtoplaylistsBtn()->click();
    ASSERT_TRUE(chooser->isOpen());
    ASSERT_TRUE(waitCpm("GetMyPlaylists"));
    EXPECT_EQ(cpm("GetMyPlaylists").last().values, (QStringList{QStringLiteral("0"), QStringLiteral("30")}));
    // There is nothing to choose yet, so OK stays off until a row is picked.
    EXPECT_FALSE(chooser->okBtn()->isEnabled());
    // Opened from the button the flag is set, and OK ends in AddToPlaylistCurrentPlaying. Opened
    // through performAddToPlaylist(false, songs) further down, it ends in JukeAddToPlaylist.
    EXPECT_TRUE(chooser->isMoreButtonPlaylist());
    qm::test::pumpMainQueue();
    EXPECT_TRUE(dimmed());
    // A session of 0 means that none is running, which is also how the end of the modal state is
    // recognised below.
    EXPECT_NE(chooser->modalSession(), 0u);
    EXPECT_EQ(chooser->miniPopup()->miniPopupTitle()->text(), qm::localized("COM_SID_ADD_TO_PLAYLIST"));

    // Only a list of its own service fills it; titles are plain text; rows are 40 high.
    answerPlaylists(QStringLiteral("JUKE"), {QStringLiteral("Juke list")});
    EXPECT_TRUE(rows(chooser).isEmpty());
    answerPlaylists(ZQSourceName7digital, {QStringLiteral("Road"), QStringLiteral("Rain"), QStringLiteral("<b>Bold</b>")});
    EXPECT_EQ(rows(chooser), (QStringList{QStringLiteral("Road"), QStringLiteral("Rain"), QStringLiteral("<b>Bold</b>")}));
    EXPECT_EQ(chooser->tableView()->item(0)->sizeHint().height(), 40);
    chooser->tableView()->setCurrentRow(2);
    EXPECT_TRUE(chooser->okBtn()->isEnabled());
    qm::test::renderToPng(chooser->miniPopup()->mainWindow(), QStringLiteral("player_7digital_chooser"));
    // A newer list drops the choice.
    answerPlaylists(ZQSourceName7digital, {QStringLiteral("New"), QStringLiteral("Road"), QStringLiteral("Rain")});
    // Row 2 was "<b>Bold</b>" and is "Rain" in the new list. Keeping the row number would silently
    // aim the track at another playlist, so the choice has to be made again.
    EXPECT_TRUE(chooser->tableView()->selectedItems().isEmpty());
    EXPECT_FALSE(chooser->okBtn()->isEnabled());

    chooser->tableView()->setCurrentRow(2);
    chooser->okBtn()->click();
    ASSERT_TRUE(waitCpm("AddToPlaylistCurrentPlaying"));
    // What is sent is the position in the list now on screen: row 2, "Rain", goes out as "2". The
    // title is not sent.
    EXPECT_EQ(cpm("AddToPlaylistCurrentPlaying").last().values, QStringList{QStringLiteral("2")});
    EXPECT_FALSE(chooser->isOpen());
    EXPECT_EQ(chooser->modalSession(), 0u);
    // Closing and ending the session take effect at once, but the dim is checked only after the
    // main queue has run.
    qm::test::pumpMainQueue();
    EXPECT_FALSE(dimmed()) << "the dim goes with the pop-up";

    // From the track table: the songs chosen there, in their order.
    QList<std::shared_ptr<ZQMusicItem>> songs;
    for (const char *id : {"a", "b", "c"}) {
        songs.append(song(QLatin1String(id)));
        songs.last()->setContentId(QLatin1String(id));
    }
    // The track table's way in is a separate interface of the same player object, hence the cast
    // across to it.
    auto *role = dynamic_cast<ZQ7DigitalPlaylistChooserRole *>(digital);
    ASSERT_TRUE(role);
    role->performAddToPlaylist(false, songs);
    // The second opening gets a list of its own before a row is chosen.
    answerPlaylists(ZQSourceName7digital, {QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")});
    chooser->tableView()->setCurrentRow(2);
    chooser->okBtn()->click();
    ASSERT_TRUE(waitCpm("JukeAddToPlaylist"));
    const auto add = cpm("JukeAddToPlaylist").last();
    EXPECT_EQ(add.values.value(0), QStringLiteral("2"));
    // The raw text is searched because both the nesting and the order of the items count: a, b, c
    // as they were handed in. The first decoded value is the row of the playlist.
    EXPECT_TRUE(add.text.contains(QStringLiteral("<item>a</item><item>b</item><item>c</item>"))) << add.text.toStdString();

    // OK without a row sends nothing and closes.
    digital->addtoplaylists();
    answerPlaylists(ZQSourceName7digital, {QStringLiteral("One")});
    // The chooser would keep OK disabled without a selection. Enabling it by hand lets the click
    // reach the handler, whose own check for a missing row is what is tested here.
    chooser->okBtn()->setEnabled(true);
    chooser->okBtn()->click();
    settle();
    // Both counts are still 1, from the two additions made above.
    EXPECT_EQ(cpm("AddToPlaylistCurrentPlaying").size(), 1);
    EXPECT_EQ(cpm("JukeAddToPlaylist").size(), 1);
    EXPECT_FALSE(chooser->isOpen());
}

// Refused names are tried first, while no CreatePlaylist has been sent, so the empty record covers
// all of them together. Then a valid name goes through and the report brings the chooser page
// back.
TEST_F(ServicePlayersTest, The7digitalCreatePageRefusesEmptyAndSpecialNamesAndSendsTheNameAsTyped)
{
    auto *digital = show<ZQ7DigitalPlayerViewController>("ZQ7DigitalPlayerViewController");
    ASSERT_TRUE(digital);
    ZQServicePlaylistChooser *chooser = digital->chooser();
    digital->addtoplaylists();
    chooser->createplaylistBtn()->click();
    ASSERT_TRUE(chooser->onCreatePage());
    EXPECT_EQ(chooser->miniPopup()->miniPopupTitle()->text(), qm::localized("COM_TEXT_PLAYLIST_ADD_P_KR_LIST"));
    EXPECT_EQ(chooser->enterNameLabel()->text(), qm::localized("HTS_ENTER_TITLE"));
    // The two upper views take turns: the create page shows one and hides the other.
    EXPECT_TRUE(chooser->playlistUpperView()->isVisible());
    EXPECT_FALSE(chooser->miniUpperView()->isVisible());
    qm::test::renderToPng(chooser->miniPopup()->mainWindow(), QStringLiteral("player_7digital_chooser_create"));

    QLineEdit *name = chooser->newplaylistname();
    // Three spaces count as empty, although " x " further down is sent with its spaces. Blanks
    // matter for the refusal but are not cut from the name.
    name->setText(QStringLiteral("   "));
    chooser->doneBtn()->click();
    EXPECT_TRUE(toasts().contains(qm::localized("PC_APP_PENDING_STRING57")));
    name->setText(QStringLiteral("a/b"));
    chooser->doneBtn()->click();
    EXPECT_TRUE(toasts().contains(qm::localized("HTS_SID_PLAYLIST_NAMES_NOT_CONTAIN_SPECIAL")));
    // A name refused for its characters is also wiped from the field, so the user starts again
    // from nothing.
    EXPECT_TRUE(name->text().isEmpty());
    // 64 UTF-8 bytes fit, 65 do not.
    int at = 0;
    // U+00E9 takes two bytes in UTF-8, so 32 of them make 64 bytes, and the added x makes 65. At
    // 33 characters the second string would pass a limit that counted characters.
    QString fits(32, QChar(0x00e9));
    QString over = fits + QLatin1Char('x');
    // validate() takes its text and position by reference and may change them, which is why both
    // are plain variables here.
    EXPECT_NE(name->validator()->validate(fits, at), QValidator::Invalid);
    EXPECT_EQ(name->validator()->validate(over, at), QValidator::Invalid);
    settle();
    EXPECT_TRUE(cpm("CreatePlaylist").isEmpty());

    name->setText(QStringLiteral(" x "));
    chooser->doneBtn()->click();
    qm::test::pumpMainQueue();
    ASSERT_TRUE(waitCpm("CreatePlaylist"));
    EXPECT_EQ(cpm("CreatePlaylist").last().values, QStringList{QStringLiteral(" x ")});
    EXPECT_TRUE(chooser->onCreatePage()) << "until the creation is reported";

    // The report asks again and goes back to the chooser page.
    const int asked = int(cpm("GetMyPlaylists").size());
    qm::NotificationCenter::defaultCenter().post(kCPM7DigitalPlayListCreatedNotification, speakerObject(speaker));
    qm::test::pumpMainQueue();
    ASSERT_TRUE(waitCpm("GetMyPlaylists", asked + 1));
    EXPECT_FALSE(chooser->onCreatePage());
    EXPECT_EQ(chooser->miniPopup()->miniPopupTitle()->text(), qm::localized("COM_SID_ADD_TO_PLAYLIST"));
    EXPECT_FALSE(chooser->okBtn()->isEnabled());

    // Any addition reported toasts.
    qm::NotificationCenter::defaultCenter().post(kCPMPlaylistAddedNotification, speakerObject(speaker));
    qm::test::pumpMainQueue();
    EXPECT_TRUE(toasts().contains(qm::localized("HTS_SID_ADDED_TO_YOUR_PLAYLIST")));

    // Replacing the player ends only its own session: another modal window stays modal.
    auto *other = make<QWidget>();
    other->resize(200, 100);
    auto &runner = qm::ui::ModalRunner::instance();
    // The foreign session starts while the chooser's is still running, so ending the wrong one, or
    // all of them, would be noticed.
    const auto session = runner.beginModalSession(other);
    // The number is copied now because show() below replaces the player, and chooser must not be
    // used after that.
    const auto chooserSession = chooser->modalSession();
    ASSERT_NE(chooserSession, 0u);
    show("ZQDeezerPlayerViewController");
    EXPECT_FALSE(runner.hasSession(chooserSession));
    EXPECT_TRUE(runner.hasSession(session));
    // The runner is one shared instance, so the test ends the session it began and leaves nothing
    // modal for the tests that follow.
    runner.endModalSession(session);
}

// This chooser differs from the 7digital one in two ways: it shows a loader and a placeholder row,
// and a filled list enables OK without a row being picked.
TEST_F(ServicePlayersTest, TheJukeChooserShowsOneLiteralRowForAnEmptyListAndEnablesOkForAFullOne)
{
    auto *juke = show<ZQJukePlayerViewController>("ZQJukePlayerViewController");
    ASSERT_TRUE(juke);
    juke->setCurrentMusicItem(item(ZQSourceNameJuke));
    ZQServicePlaylistChooser *chooser = juke->chooser();
    juke->addtomyplaylistBtn()->click();
    ASSERT_TRUE(chooser->isOpen());
    ASSERT_TRUE(waitCpm("GetMyPlaylists"));
    EXPECT_EQ(cpm("GetMyPlaylists").last().values, (QStringList{QStringLiteral("0"), QStringLiteral("30")}));
    EXPECT_EQ(chooser->miniPopup()->miniPopupTitle()->text(), qm::localized("Add to My Playlists"));
    // The loader covers the table from opening until a list with entries has been handled.
    EXPECT_TRUE(ZQLoaderView::isLoaderViewPresentedOnView(chooser->tableView()));
    EXPECT_FALSE(chooser->okBtn()->isEnabled());

    answerPlaylists(ZQSourceNameJuke, {});
    // The placeholder is an ordinary row of the table, but no playlist stands behind it, so OK has
    // to stay disabled even though the table is not empty.
    EXPECT_EQ(rows(chooser), QStringList{QStringLiteral("No Matches Were Found.")});
    EXPECT_FALSE(chooser->okBtn()->isEnabled());
    answerPlaylists(ZQSourceNameJuke, {QStringLiteral("Mine"), QStringLiteral("Yours")});
    EXPECT_EQ(rows(chooser), (QStringList{QStringLiteral("Mine"), QStringLiteral("Yours")}));
    // No row has been selected at this point: having playlists is enough for OK here.
    EXPECT_TRUE(chooser->okBtn()->isEnabled());
    // The loader is checked only after the main queue has run, while the rows and OK are checked
    // before it.
    qm::test::pumpMainQueue();
    EXPECT_FALSE(ZQLoaderView::isLoaderViewPresentedOnView(chooser->tableView()));

    chooser->tableView()->setCurrentRow(1);
    chooser->okBtn()->click();
    ASSERT_TRUE(waitCpm("AddToPlaylistCurrentPlaying"));
    // As with 7digital, the position is sent: "Yours" is row 1.
    EXPECT_EQ(cpm("AddToPlaylistCurrentPlaying").last().values, QStringList{QStringLiteral("1")});
    EXPECT_FALSE(chooser->isOpen());
}

} // namespace
