// The players of the radio-style services over a fake speaker: their buttons from the item's
// flags, the commands decoded on the fake's side, TuneIn's confirmation bound to the item it asked
// about, Melon's one pop-up per process, the images they name and renders.

#include "ui/player/ServicePlayerFixtures.h"

#include "platform/Archive.h"
#include "support/NotificationRecorder.h"
#include "support/ui/RenderToPng.h"
#include "ui/platform/ArrowlessPopover.h"
#include "ui/platform/Images.h"
#include "ui/player/ZQRadioPlayers.h"
#include "ui/widgets/ZQDimViewController.h"
#include "ui/widgets/ZQScrollingTextView.h"
#include "ui/widgets/ZQToastPopup.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace {

using RadioPlayersTest = qm::test::ServicePlayersFixture;

// The sheet's button: 0 Cancel, 1 Save or Delete.
QAbstractButton *radioSheetButton(QWidget *sheet, int index)
{
    // The cast gives null for a null sheet and for a widget that is not a message box, and the
    // caller then gets a null button.
    auto *box = qobject_cast<QMessageBox *>(sheet);
    if (!box)
        return nullptr;
    // Buttons are found by their localized text, not their position. Index 1 takes two texts
    // because the follow sheet offers Save and the unfollow sheet Delete.
    const QStringList texts = index == 0 ? QStringList{qm::localized("COM_SID_CANCEL")}
                                         : QStringList{qm::localized("COM_SID_SAVE"), qm::localized("COM_SID_DELETE")};
    for (QAbstractButton *button : box->buttons())
        if (texts.contains(button->text()))
            return button;
    return nullptr;
}

// Two items are changed and set again for step after step, and the commands pile up on one fake,
// so the counts below depend on the order of the steps.
TEST_F(RadioPlayersTest, PandoraThumbsFollowTheItemAndItsClicks)
{
    auto *pandora = show<ZQPandoraPlayerViewController>("ZQPandoraPlayerViewController");
    ASSERT_TRUE(pandora);
    auto shown = item(ZQSourceNamePandora);
    // Feedback 0: the track may not be rated.
    shown->setFeedbackStatus(0);
    // The same rating checks the up thumb further down, where the feedback status is 1. Here
    // feedback 0 has to win over it.
    shown->setSongRating(1);
    pandora->setCurrentMusicItem(shown);
    EXPECT_FALSE(pandora->likeBtn()->isChecked());
    EXPECT_FALSE(pandora->dislikeBtn()->isChecked());
    EXPECT_FALSE(pandora->likeBtn()->isEnabled());
    EXPECT_FALSE(pandora->dislikeBtn()->isEnabled());
    // Feedback 1 with an unknown rating: enabled, images kept.
    shown->setFeedbackStatus(1);
    // 5 lies outside the -1, 0 and 1 used in the other steps, so the up thumb must keep the plain
    // image name, without the _sel ending.
    shown->setSongRating(5);
    pandora->setCurrentMusicItem(shown);
    EXPECT_TRUE(pandora->likeBtn()->isEnabled());
    EXPECT_EQ(ZQBasePlayerViewController::imageNameOf(pandora->likeBtn()), QStringLiteral("status_ic_thumb_up"));
    // Nothing playing: play/pause, next and more disabled.
    auto none = item(ZQSourceNamePandora);
    // item() sets a length of 200, so it has to be cleared by hand to get an item that counts as
    // nothing playing.
    none->setLength(0);
    none->setFeedbackStatus(2);
    pandora->setCurrentMusicItem(none);
    EXPECT_FALSE(pandora->playPauseBtn()->isEnabled());
    EXPECT_FALSE(pandora->nextSongBtn()->isEnabled());
    EXPECT_FALSE(pandora->moreBtn()->isEnabled());
    EXPECT_EQ(pandora->songsTitle()->text(), qm::localized("HTS_SID_NO_MUSIC_LOWER"));

    // Up while on: the like toast and "1" again.
    shown->setFeedbackStatus(1);
    // Making the second item also put it on the speaker, because item() does that. The first item
    // therefore has to go back on the speaker before the click.
    shown->setSongRating(1);
    shown->setTitle(QStringLiteral("Tide"));
    shown->setArtist(QStringLiteral("Sea"));
    // The toast names the selected speaker's item.
    speaker->mixedMusicItem()->setMusicItem(shown);
    pandora->setCurrentMusicItem(shown);
    ASSERT_TRUE(pandora->likeBtn()->isChecked());
    pandora->likeBtn()->click();
    // A click toggles a checkable button, so an up thumb that is still on means the player checked
    // it again.
    EXPECT_TRUE(pandora->likeBtn()->isChecked());
    EXPECT_TRUE(toasts().contains(QStringLiteral("You like the song Tide by Sea")));
    ASSERT_TRUE(waitCpm("SetLikeStatus"));
    EXPECT_EQ(cpm("SetLikeStatus").last().values, QStringList{QStringLiteral("1")});
    const QImage shot = qm::test::renderImage(pandora->view());
    qm::test::renderToPng(pandora->view(), QStringLiteral("player_pandora"));
    // The up thumb drawn in its selected colour.
    const QRect up = pandora->likeBtn()->geometry();
    // The button's geometry is relative to its parent, so the scan holds while the button sits
    // directly in the rendered view and the image has one pixel per unit of layout.
    bool blue = false;
    for (int x = up.left(); x < up.right() && !blue; ++x)
        for (int y = up.top(); y < up.bottom() && !blue; ++y) {
            const QColor c = shot.pixelColor(x, y);
            // A pixel of red 40 and blue 230 passes. White fails although its blue is 255, because
            // its red is 255 too, and so does any grey.
            blue = c.blue() > 200 && c.red() < 100;
        }
    EXPECT_TRUE(blue) << "the selected up thumb";

    // Down while on sends nothing; down from off toasts, sends "0", then the play mark.
    shown->setSongRating(-1);
    pandora->setCurrentMusicItem(shown);
    pandora->dislikeBtn()->click();
    EXPECT_TRUE(pandora->dislikeBtn()->isChecked());
    // The barrier goes out after the click, so a rating sent by mistake would be on the fake by
    // now. The count stays at the 1 left by the up thumb.
    settle();
    EXPECT_EQ(cpm("SetLikeStatus").size(), 1);
    shown->setSongRating(0);
    pandora->setCurrentMusicItem(shown);
    // The recorder has to exist before the click, or a mark posted during the click would be
    // missed.
    qm::test::NotificationRecorder marks({kZQPlayActionDidSend});
    pandora->dislikeBtn()->click();
    EXPECT_TRUE(toasts().contains(qm::localized("Waiting response...")));
    ASSERT_TRUE(waitCpm("SetLikeStatus", 2));
    // The item stores a thumb down as -1, but the command carries "0"; a thumb up is 1 in the item
    // and "1" in the command.
    EXPECT_EQ(cpm("SetLikeStatus").last().values, QStringList{QStringLiteral("0")});
    EXPECT_TRUE(marks.waitForCount(1));
    // A refused rating restores the thumbs from the stored one.
    speaker->musicItem()->setSongRating(1);
    qm::NotificationCenter::defaultCenter().post(kCPMLikeStatusErrorNotification, speakerObject(speaker));
    qm::test::pumpMainQueue();
    // Up is on although down was clicked last: the rating of 1 on the speaker's item decides, not
    // the state the buttons were left in.
    EXPECT_TRUE(pandora->likeBtn()->isChecked());
    EXPECT_FALSE(pandora->dislikeBtn()->isChecked());

    // Bookmark and why-this-track each close the more pop-over.
    for (QPushButton *button : {pandora->bookmarkBtn(), pandora->whyThisTrackBtn()}) {
        // The pop-over is opened anew on each turn because the button clicked on the turn before
        // has closed it.
        pandora->moreBtnAction();
        ASSERT_TRUE(pandora->moreBtnPopover());
        EXPECT_TRUE(pandora->moreBtnPopover()->isShown());
        button->click();
        EXPECT_FALSE(pandora->moreBtnPopover()->isShown());
    }
    // Both waits can stand after the loop, since they look through the commands decoded so far and
    // not just at new ones.
    EXPECT_TRUE(waitCpm("AddSongBookmark"));
    EXPECT_TRUE(waitCpm("WhyThisTrack"));
}

TEST_F(RadioPlayersTest, TuneInPlaysAndStopsAndItsPresetRuleDecidesTheMoreButton)
{
    auto *tunein = show<ZQTuneInPlayerViewController>("ZQTuneInPlayerViewController");
    ASSERT_TRUE(tunein);
    struct PresetCase
    {
        const char *index;
        bool enabled;
    };
    // The table fits a rule that reads a leading integer and enables the button outside 0 to 2. "
    // 12abc" reads as 12 and is on; "x" and the empty text read as 0 and are off; "-1" is on. The
    // long run of nines does not fit a signed 64-bit integer and must still count as outside the
    // range.
    for (const PresetCase &c : {PresetCase{"", false}, {"0", false}, {"1", false}, {"2", false}, {"-1", true}, {"3", true},
                                {" 12abc", true}, {"99999999999999999999", true}, {"x", false}}) {
        auto shown = item(ZQSourceNameTuneIn);
        shown->setContentId(QLatin1String(c.index));
        tunein->setCurrentMusicItem(shown);
        EXPECT_EQ(tunein->moreBtn()->isEnabled(), c.enabled) << c.index;
    }
    // Status 0 is the playing state: the button shows stop and sends "stop". With 2 and 3 the same
    // button sends "play".
    for (const auto &[status, word] : {std::pair{0, "stop"}, std::pair{2, "play"}, std::pair{3, "play"}}) {
        auto shown = item(ZQSourceNameTuneIn);
        shown->setPlaybackStatus(status);
        tunein->setCurrentMusicItem(shown);
        if (status == 0) {
            EXPECT_EQ(ZQBasePlayerViewController::imageNameOf(tunein->playPauseBtn()), QStringLiteral("status_ic_stop"));
        }
        // Earlier turns have left commands of this name, so each turn waits for one more than it
        // found: 1, then 2, then 3.
        const int before = int(cpm("SetPlaybackControl").size());
        tunein->playPauseBtnAction();
        ASSERT_TRUE(waitCpm("SetPlaybackControl", before + 1));
        EXPECT_EQ(cpm("SetPlaybackControl").last().values, QStringList{QLatin1String(word)});
    }
}

// An answer to the sheet belongs to the station that was current when the sheet opened. The
// SetSavePreset count runs through the whole test: the first Save makes it 1, and each later step
// that must not save checks that it is still 1.
TEST_F(RadioPlayersTest, TuneInFollowActsOnTheItemItAskedAbout)
{
    auto *tunein = show<ZQTuneInPlayerViewController>("ZQTuneInPlayerViewController");
    ASSERT_TRUE(tunein);
    auto station = item(ZQSourceNameTuneIn);
    station->setTitle(QStringLiteral("<b>x</b>"));
    station->setMediaId(QStringLiteral("s1"));
    // For this service feedback status 1 leaves the follow button off, and 0, set further down,
    // turns it on.
    station->setFeedbackStatus(1);
    tunein->setCurrentMusicItem(station);
    ASSERT_FALSE(tunein->addtofollowing()->isChecked());

    // On, then Cancel: off again, nothing sent. The title is shown as it stands.
    tunein->moreBtnAction();
    tunein->addtofollowing()->click();
    // The click returns while the sheet is still open, so the test can read its text first and
    // press a button afterwards.
    auto *sheet = qobject_cast<QMessageBox *>(tunein->lastSheet());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->text(), qm::localized("Save station to favorites?") + QStringLiteral("\n\n<b>x</b>"));
    // In plain text format a tag in a station's title stays visible as characters and is not
    // applied as markup.
    EXPECT_EQ(sheet->textFormat(), Qt::PlainText);
    qm::test::renderToPng(sheet, QStringLiteral("player_tunein_follow_sheet"));
    radioSheetButton(sheet, 0)->click();
    qm::test::pumpMainQueue();
    EXPECT_FALSE(tunein->addtofollowing()->isChecked());

    // On, then Save: "CPMSetSavePreset".
    tunein->addtofollowing()->click();
    radioSheetButton(tunein->lastSheet(), 1)->click();
    ASSERT_TRUE(waitCpm("SetSavePreset"));

    // Off, then Delete after another station arrived: the station asked about is removed.
    station->setFeedbackStatus(0);
    tunein->setCurrentMusicItem(station);
    ASSERT_TRUE(tunein->addtofollowing()->isChecked());
    tunein->addtofollowing()->click();
    // The sheet is kept before the next station is set, so the answer goes to the question about
    // s1. The removal must then name s1, although s2 is current.
    QWidget *deleteSheet = tunein->lastSheet();
    auto next = item(ZQSourceNameTuneIn);
    next->setMediaId(QStringLiteral("s2"));
    tunein->setCurrentMusicItem(next);
    radioSheetButton(deleteSheet, 1)->click();
    ASSERT_TRUE(waitCpm("SetRemovePreset"));
    EXPECT_EQ(cpm("SetRemovePreset").last().values, QStringList{QStringLiteral("s1")});

    // A Save answered after the station changed sends nothing.
    next->setFeedbackStatus(1);
    tunein->setCurrentMusicItem(next);
    tunein->addtofollowing()->click();
    QWidget *saveSheet = tunein->lastSheet();
    auto third = item(ZQSourceNameTuneIn);
    third->setMediaId(QStringLiteral("s3"));
    // A removal names its station by media id and may go out late. A save must be dropped once s2
    // has given way to s3.
    tunein->setCurrentMusicItem(third);
    radioSheetButton(saveSheet, 1)->click();
    settle();
    EXPECT_EQ(cpm("SetSavePreset").size(), 1);

    // An answer after the player went away sends nothing.
    third->setFeedbackStatus(1);
    tunein->setCurrentMusicItem(third);
    tunein->addtofollowing()->click();
    // A QPointer turns null when its widget is deleted, so the assertion after the change of
    // player shows that the sheet is still there before its button is pressed.
    QPointer<QWidget> orphan = tunein->lastSheet();
    tunein = show<ZQTuneInPlayerViewController>("ZQTuneInPlayerViewController");
    ASSERT_TRUE(tunein && orphan);
    radioSheetButton(orphan, 1)->click();
    settle();
    EXPECT_EQ(cpm("SetSavePreset").size(), 1);

    // The more pop-over, rendered.
    tunein->setCurrentMusicItem(third);
    // From here on tunein is the newly shown player, so the pop-over and the drops below are tried
    // on that one.
    tunein->moreBtnAction();
    ASSERT_TRUE(tunein->moreBtnPopover());
    qm::test::renderToPng(tunein->moreBtnPopover(), QStringLiteral("player_tunein_more_popover"));
    // The equaliser item opens nothing while no settings window is registered, and ends the action.
    tunein->equalizerItem()->click();
    EXPECT_FALSE(tunein->moreBtnPopover()->isShown());
    // A single archived item dropped is ignored.
    ZQMusicItem::registerArchiveClasses();
    // The drop has to hold a list at its root: the same station is refused on its own and accepted
    // as a list of one. The archive classes are registered before either archive is made.
    EXPECT_FALSE(tunein->concludeDrop(qm::Archive::archivedData(qm::ArchiveValue(station))));
    EXPECT_TRUE(tunein->concludeDrop(qm::Archive::archivedData(qm::ArchiveValue(QList<std::shared_ptr<ZQMusicItem>>{station}))));
}

// The three players send to one fake, so the counts run on from one to the next. Wisp waits for a
// second FavoriteRemoved and a second SetLikeStatus because SiriusXM and iHeartRadio have each
// sent one of them before.
TEST_F(RadioPlayersTest, IHeartRadioSiriusXMAndWispSendTheirServicesCommands)
{
    auto *iheart = show<ZQiHeartPlayerViewController>("ZQiHeartPlayerViewController");
    ASSERT_TRUE(iheart);
    auto shown = item(ZQSourceNameiHeart);
    shown->setMediaId(QStringLiteral("h1"));
    iheart->setCurrentMusicItem(shown);
    iheart->dislikeBtn()->click();
    // The rating is written to the item during the click, before the command is seen on the fake,
    // where it reads "0".
    EXPECT_EQ(shown->songRating(), -1);
    EXPECT_TRUE(iheart->dislikeBtn()->isChecked());
    EXPECT_TRUE(toasts().contains(
        qm::localized("Thanks for the feedback.We'll let our DJ's know that you've heard enough of this song.")));
    ASSERT_TRUE(waitCpm("SetLikeStatus"));
    EXPECT_EQ(cpm("SetLikeStatus").last().values, QStringList{QStringLiteral("0")});
    // The recorder is made after the dislike click, so a mark posted during that click is not
    // counted against the skip.
    qm::test::NotificationRecorder marks({kZQPlayActionDidSend});
    iheart->scanBtn()->click();
    ASSERT_TRUE(waitCpm("SetSkipCurrentTrack"));
    EXPECT_EQ(marks.count(), 0) << "skip has no play mark";
    // The button is put in the off state first, so the first click turns it on and saves, and the
    // second turns it off and removes.
    iheart->addtofavourites()->setChecked(false);
    iheart->addtofavourites()->click();
    ASSERT_TRUE(waitCpm("SetSavePreset"));
    iheart->addtofavourites()->click();
    ASSERT_TRUE(waitCpm("SetRemovePreset"));
    EXPECT_EQ(cpm("SetRemovePreset").last().values, QStringList{QStringLiteral("h1")});

    auto *sirius = show<ZQSiriusPlayerViewController>("ZQSiriusPlayerViewController");
    ASSERT_TRUE(sirius);
    auto channel = item(ZQSourceNameSiriusXM);
    channel->setSongRating(1);
    channel->setMediaId(QStringLiteral("x9"));
    sirius->setCurrentMusicItem(channel);
    ASSERT_TRUE(sirius->addtofavourites()->isChecked());
    sirius->addtofavourites()->click();
    ASSERT_TRUE(waitCpm("FavoriteRemoved"));
    EXPECT_EQ(cpm("FavoriteRemoved").last().values, QStringList{QStringLiteral("x9")});
    // The titleKey property holds the key and not the translated title, so these checks do not
    // depend on the language.
    EXPECT_EQ(sirius->addtofavourites()->property("titleKey").toString(), QStringLiteral("PC_APP_PENDING_STRING7"));
    sirius->doubleClickRow();
    // An empty list proves something only after the barrier has arrived; without it a command
    // could still be on its way.
    settle();
    EXPECT_TRUE(cpm("SetPlayCpPlaylistTrack").isEmpty());

    auto *wisp = show<ZQWispPlayerViewController>("ZQWispPlayerViewController");
    ASSERT_TRUE(wisp);
    auto song = item(ZQSourceNameWispMusic);
    song->setFeedbackStatus(0);
    // The two flags are given different values, and the two buttons must differ as well: favourite
    // on, my stations off.
    song->setIsincollection(1);
    song->setMediaId(QStringLiteral("w1"));
    wisp->setCurrentMusicItem(song);
    EXPECT_TRUE(wisp->favoritesong()->isChecked());
    EXPECT_EQ(wisp->favoritesong()->property("titleKey").toString(), QStringLiteral("PC_APP_PENDING_STRING21"));
    EXPECT_FALSE(wisp->addtomystations()->isChecked());
    EXPECT_EQ(wisp->addtomystations()->property("titleKey").toString(), QStringLiteral("PC_APP_PENDING_STRING23"));
    // The button starts on, so this click removes the favourite and the next one adds it again.
    wisp->favoritesong()->click();
    ASSERT_TRUE(waitCpm("FavoriteRemoved", 2));
    EXPECT_EQ(cpm("FavoriteRemoved").last().values, QStringList{QStringLiteral("w1")});
    wisp->favoritesong()->click();
    EXPECT_TRUE(waitCpm("FavoriteAdded"));
    wisp->neverplaysong()->click();
    ASSERT_TRUE(waitCpm("SetLikeStatus", 2));
    EXPECT_EQ(cpm("SetLikeStatus").last().values, QStringList{QStringLiteral("0")});
    wisp->addtomystations()->click();
    EXPECT_TRUE(waitCpm("RemoveFromLibraryCurrentPlaying"));
}

TEST_F(RadioPlayersTest, EightTracksTogglesAndItsMixText)
{
    auto *tracks = show<ZQ8tracksPlayerViewController>("ZQ8tracksPlayerViewController");
    ASSERT_TRUE(tracks);
    EXPECT_TRUE(tracks->repeatBtn()->isHidden());
    auto mix = item(ZQSourceName8Tracks);
    // The two ratings differ so that a mix-up would show: the liked button goes by the mix's
    // rating of 1, the favourite button by the song's rating of 0.
    mix->setMixRating(1);
    mix->setSongRating(0);
    tracks->setCurrentMusicItem(mix);
    EXPECT_TRUE(tracks->addtoliked()->isChecked());
    EXPECT_EQ(tracks->addtoliked()->property("titleKey").toString(), QStringLiteral("Remove from Liked"));
    EXPECT_FALSE(tracks->addtofavourite()->isChecked());
    EXPECT_EQ(tracks->addtofavourite()->property("titleKey").toString(), QStringLiteral("Add to Favorite Tracks"));
    // setChecked() emits no clicked signal, so it just prepares the off state. The click then
    // turns the button on and sends "1".
    tracks->addtoliked()->setChecked(false);
    tracks->addtoliked()->click();
    ASSERT_TRUE(waitCpm("SetLikeMix"));
    EXPECT_EQ(cpm("SetLikeMix").last().values, QStringList{QStringLiteral("1")});
    // This is another key than the one set from the item above, although the button is on in both
    // cases.
    EXPECT_EQ(tracks->addtoliked()->property("titleKey").toString(), QStringLiteral("PC_APP_TRACKS8_REMOVE_LIKED"));
    EXPECT_TRUE(toasts().contains(qm::localized("Added to Liked")));

    const QString text = ZQ8tracksPlayerViewController::mixText(QStringLiteral("Mix"), QStringLiteral("2015-01-02"),
                                                                 QStringLiteral("10"), QStringLiteral("3"));
    // Comparing UTF-8 bytes pins down the symbols and the spacing: the date has a line of its own,
    // a blank line follows, and then come 10 and 3, each after its symbol.
    EXPECT_EQ(text.toUtf8(), QByteArray("Mix \nCreated 2015-01-02\n\n\xE2\x96\xB6\xEF\xB8\x8F 10  \xE2\x9D\xA4\xEF\xB8\x8F 3\n"));
    mix->setMixName(QStringLiteral("Mix"));
    speaker->setSelectedContentSource(sourceOf(ZQSourceID8Tracks));
    tracks->aboutmix()->click();
    qm::test::pumpMainQueue();
    auto *alert = qobject_cast<QMessageBox *>(players->lastAlert());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), qm::localized("About this Mix"));
    // Just the start is compared, because this test puts a name on the mix but no date and no
    // counts.
    EXPECT_TRUE(alert->informativeText().startsWith(QStringLiteral("Mix \n")));
}

TEST_F(RadioPlayersTest, MelonOpensOnePopupPerProcessAndItsAnswersSendOneOrZero)
{
    auto *melon = show<ZQMelonPlayerViewController>("ZQMelonPlayerViewController");
    ASSERT_TRUE(melon);
    struct RatingCase
    {
        int rating;
        bool on;
        const char *key;
    };
    auto liked = item(ZQSourceNameMelon);
    // The rows run on one item and one player, so each starts from the state the row before it
    // left. The 1 is repeated ahead of the 7, which is therefore tried with the button on and must
    // leave it on.
    for (const RatingCase &c : {RatingCase{1, true, "Dislike Song"}, {-1, false, "like Song"}, {0, false, "like Song"},
                                {1, true, "Dislike Song"}, {7, true, "Dislike Song"}}) {
        liked->setSongRating(c.rating);
        melon->setCurrentMusicItem(liked);
        EXPECT_EQ(melon->addtolike()->isChecked(), c.on) << c.rating;
        EXPECT_EQ(melon->addtolike()->property("titleKey").toString(), QLatin1String(c.key));
    }
    // The repeat button steps through the modes in a circle: from 0 it sends "1", from 1 "2", and
    // from 2 "0" again.
    for (const auto &[from, sends] : {std::pair{0, "1"}, std::pair{1, "2"}, std::pair{2, "0"}}) {
        melon->setCurrentMusicItem(item(ZQSourceNameMelon, from));
        const int before = int(cpm("SetRepeatMode").size());
        melon->repeatBtnAction();
        ASSERT_TRUE(waitCpm("SetRepeatMode", before + 1));
        EXPECT_EQ(cpm("SetRepeatMode").last().values, QStringList{QLatin1String(sends)});
    }

    // Two answers open one pop-up.
    auto &center = qm::NotificationCenter::defaultCenter();
    center.post(kCPMShowPopupNotification, speakerObject(speaker));
    center.post(kCPMShowPopupNotification, speakerObject(speaker));
    qm::test::pumpMainQueue();
    ASSERT_TRUE(melon->miniPopup());
    // The counter is static, so the players of the process share it. It has to be back at 0 before
    // another pop-up can open, which the steps below check for an answer, a closed window and a
    // replaced player.
    EXPECT_EQ(ZQMelonPlayerViewController::popupCounter(), 1);
    EXPECT_EQ(melon->miniPopup()->miniPopupTitle()->text(), QStringLiteral("디바이스 접속 허가"));
    EXPECT_EQ(melon->popupCancelButton()->text(), QStringLiteral("확인"));
    const QImage shot = qm::test::renderImage(melon->miniPopup()->mainWindow());
    qm::test::renderToPng(melon->miniPopup()->mainWindow(), QStringLiteral("player_melon_popup"));
    // The Korean title is drawn as glyphs: dark pixels where it stands.
    QLabel *title = melon->miniPopup()->miniPopupTitle();
    // The picture shows the whole pop-up window, so the label's corner is mapped to window
    // coordinates before its pixels are read.
    const QRect at(title->mapTo(melon->miniPopup()->mainWindow(), QPoint()), title->size());
    int dark = 0;
    for (int x = at.left(); x < at.right(); ++x)
        for (int y = at.top(); y < at.bottom(); ++y)
            dark += qGray(shot.pixel(x, y)) < 100 ? 1 : 0;
    // A pixel is dark when its grey value is below 100. Asking for more than 40 of them keeps a
    // few stray edge pixels from passing as text.
    EXPECT_GT(dark, 40);

    melon->popupCancelButton()->click();
    ASSERT_TRUE(waitCpm("PopupAction"));
    // The value goes with the button and not with its caption: popupCancelButton sends "1", and
    // popupOkButton, pressed at the end, sends "0".
    EXPECT_EQ(cpm("PopupAction").last().values, QStringList{QStringLiteral("1")});
    EXPECT_FALSE(melon->miniPopup());
    EXPECT_EQ(ZQMelonPlayerViewController::popupCounter(), 0);
    center.post(kCPMShowPopupNotification, speakerObject(speaker));
    qm::test::pumpMainQueue();
    ASSERT_TRUE(melon->miniPopup()) << "a third answer opens a new one";

    // Closing its window sends nothing; replacing the player with it open lets the next one open.
    melon->miniPopup()->mainWindow()->close();
    qm::test::pumpMainQueue();
    settle();
    // The 1 is the answer given before; closing the window must not add a second.
    EXPECT_EQ(cpm("PopupAction").size(), 1);
    EXPECT_EQ(ZQMelonPlayerViewController::popupCounter(), 0);
    center.post(kCPMShowPopupNotification, speakerObject(speaker));
    qm::test::pumpMainQueue();
    EXPECT_EQ(ZQMelonPlayerViewController::popupCounter(), 1);
    auto *next = show<ZQMelonPlayerViewController>("ZQMelonPlayerViewController");
    ASSERT_TRUE(next);
    // The old player's pop-up was still open, so the change of player has to give its place back,
    // or the next post would open nothing.
    EXPECT_EQ(ZQMelonPlayerViewController::popupCounter(), 0);
    center.post(kCPMShowPopupNotification, speakerObject(speaker));
    qm::test::pumpMainQueue();
    EXPECT_TRUE(next->miniPopup());
    next->popupOkButton()->click();
    ASSERT_TRUE(waitCpm("PopupAction", 2));
    EXPECT_EQ(cpm("PopupAction").last().values, QStringList{QStringLiteral("0")});
}

TEST_F(RadioPlayersTest, EveryImageTheRadioPlayersNameResolves)
{
    // The names are listed by hand and not read from the players, so an image that a player starts
    // to use is covered only once it is added here.
    for (const char *name : {"status_ic_thumb_up", "status_ic_thumb_up_sel", "status_ic_thumb_down", "status_ic_thumb_down_sel",
                             "status_ic_scan", "status_ic_stop", "status_ic_play"})
        EXPECT_FALSE(qm::ui::imageNamed(QLatin1String(name)).isNull()) << name;
}

} // namespace
