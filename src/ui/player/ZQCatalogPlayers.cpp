/*
 * Builds the players of six catalogue services on one service-player base: each constructor hands
 * the base its options, and each loadView lets the base load first and then adds what is its own.
 * Five of them fill the more menu with buttons whose actions go to a playlist chooser or to the
 * source behind serviceSource(), and then end the menu action. A favourite toggle is set from the
 * item by showItemFlags, and a click sends the state the button has just taken. The sixth, Amazon,
 * adds no entries and recolours the view, with its own images only when playerMode() is 1.
 */
#include "ui/player/ZQCatalogPlayers.h"

#include "model/ZQRequestConstants.h"
#include "model/ZQSpeakerLink.h"
#include "model/content/ZQMusicItem.h"
#include "model/sources/ZQServiceCPMSources.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/Resources.h"
#include "ui/platform/Images.h"
#include "ui/player/ZQServicePlaylistChooser.h"
#include "ui/widgets/ViewCategories.h"
#include "ui/widgets/ZQCustomSlider.h"
#include "ui/widgets/ZQImageView.h"
#include "ui/widgets/ZQScrollingTextView.h"
#include "ui/widgets/ZQToastPopup.h"
#include "ui/widgets/ZQTrackedButton.h"
#include "ui/widgets/ZQWindow.h"
#include "ui/widgets/tables/ZQCustomMenuTableView.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace {

// Sets just the two options passed in; the others keep the defaults of the Options type, so a
// player that needs more, such as JUKE, changes the returned copy.
ZQServicePlayerViewController::Options catalogPlayerOptions(QLatin1String identifier, bool restartsClock)
{
    ZQServicePlayerViewController::Options options;
    options.identifier = identifier;
    options.restartsClockOnItem = restartsClock;
    return options;
}

// The image name is stored as a property beside the icon, because the name cannot be read back
// from the icon itself. A null button is skipped. With an empty alternate, the alternateImageName
// property keeps whatever it held before.
void catalogPlayerSetImage(QAbstractButton *button, const QString &image, const QString &alternate = QString())
{
    if (!button)
        return;
    button->setIcon(QIcon(QPixmap::fromImage(qm::ui::imageNamed(image))));
    button->setProperty("imageName", image);
    if (!alternate.isEmpty())
        button->setProperty("alternateImageName", alternate);
}

// Turns a missing item into an empty id, so a removal clicked before an item has been shown does
// not dereference null.
QString catalogPlayerMediaId(const std::shared_ptr<ZQMusicItem> &item)
{
    return item ? item->mediaId() : QString();
}

} // namespace

// ---- 7digital

ZQ7DigitalPlayerViewController::ZQ7DigitalPlayerViewController()
    : ZQServicePlayerViewController(catalogPlayerOptions(ZQSourceID7digital, false))
{
    // The chooser receives a function instead of a source, so it can ask for the service's source
    // when it needs one and does not depend on the one known at construction.
    m_chooser = new ZQServicePlaylistChooser(ZQServicePlaylistChooser::Service::SevenDigital,
                                             [this] { return serviceSource(); }, this);
}

// The chooser's function captures this, so the chooser is deleted here, while the player is still
// whole.
ZQ7DigitalPlayerViewController::~ZQ7DigitalPlayerViewController()
{
    // Only the chooser's own session and pop-up end here.
    delete m_chooser;
    m_chooser = nullptr;
}

// The base load comes first, so that hiding the repeat button has the last word at load.
void ZQ7DigitalPlayerViewController::loadView()
{
    ZQServicePlayerViewController::loadView();
    repeatBtn()->hide();
    m_addtoplaylistsBtn = addMoreButton("addtoplaylistsBtn", QStringLiteral("COM_SID_ADD_TO_PLAYLIST"), false,
                                        [this] { addtoplaylists(); });
}

// The menu has no list of its own to hand over, so an empty one goes along with the flag that says
// where the call came from.
void ZQ7DigitalPlayerViewController::addtoplaylists()
{
    performAddToPlaylist(true, {});
}

// Serves both the menu, with an empty list, and callers through the chooser role, with their own
// items. The menu action is ended in both cases, but without a chooser the method returns before
// that.
void ZQ7DigitalPlayerViewController::performAddToPlaylist(bool fromMoreMenu, const QList<std::shared_ptr<ZQMusicItem>> &items)
{
    if (!m_chooser)
        return;
    m_chooser->performAddToPlaylist(fromMoreMenu, items);
    endMoreAction();
}

// ---- JUKE

ZQJukePlayerViewController::ZQJukePlayerViewController()
    : ZQServicePlayerViewController([] {
          // The base constructor needs the finished options, so a lambda called on the spot adds
          // the one setting that catalogPlayerOptions does not cover.
          auto options = catalogPlayerOptions(ZQSourceIDJuke, true);
          options.repeatActs = false;
          return options;
      }())
{
    m_chooser = new ZQServicePlaylistChooser(ZQServicePlaylistChooser::Service::Juke, [this] { return serviceSource(); }, this);
}

ZQJukePlayerViewController::~ZQJukePlayerViewController()
{
    // The observer tokens go first, so that no favourite answer is handled while the rest of the
    // player is being taken down.
    m_jukeTokens.clear();
    delete m_chooser;
    m_chooser = nullptr;
}

void ZQJukePlayerViewController::loadView()
{
    ZQServicePlayerViewController::loadView();
    m_addtomymusic = addMoreButton("addtomymusic", QStringLiteral("Add to My Music"), true, [this] { addtomymusic(); });
    m_addtomyplaylist = addMoreButton("addtomyplaylist", QStringLiteral("Add to My Playlists"), false,
                                      [this] { addtomyplaylist(); });
    // The observers run through the main queue and may be called after the player is gone. They
    // therefore hold a guarded pointer, which turns null on destruction, and not a bare this.
    QPointer<ZQJukePlayerViewController> self(this);
    auto &center = qm::NotificationCenter::defaultCenter();
    // One handler serves both names, because addedtomymusicNotification tells an add from a
    // removal by the keys in userInfo.
    for (const QLatin1String name : {kCPMFavoriteAddedNotification, kCPMFavoriteRemovedNotification})
        m_jukeTokens.push_back(center.addObserver(name, nullptr, &qm::mainQueue(), [self](const qm::Notification &n) {
            // Only the selected speaker's answers count.
            const auto speaker = selectedSpeaker();
            // The comparison is by object identity, against the speaker selected at delivery and
            // not the one selected when the request was sent. A notification without an object is
            // ignored.
            if (self && speaker && n.object && n.object.get() == speakerObject(speaker).get())
                self->addedtomymusicNotification(n.userInfo);
        }));
}

// The item must not be null. Only a rating of exactly 1 counts as on, and the title names what the
// next click would do, so an item that is on shows the Remove text.
void ZQJukePlayerViewController::showItemFlags(const std::shared_ptr<ZQMusicItem> &item)
{
    const bool on = item->songRating() == 1;
    setMoreToggle(m_addtomymusic, on, on ? QStringLiteral("Remove from My Music") : QStringLiteral("Add to My Music"));
}

// The click has already flipped the toggle, so checked means add and unchecked means remove. The
// title is left alone here: it changes when the speaker's answer reaches
// addedtomymusicNotification. If the source is not a JUKE source nothing is sent, but the menu
// action still ends.
void ZQJukePlayerViewController::addtomymusic()
{
    if (const auto source = std::dynamic_pointer_cast<ZQJukeCPMSource>(serviceSource())) {
        if (m_addtomymusic->isChecked())
            source->favoriteAdded();
        else
            source->favoriteRemoved(catalogPlayerMediaId(m_currentMusicItem));
    }
    endMoreAction();
}

void ZQJukePlayerViewController::addtomyplaylist()
{
    if (m_chooser)
        m_chooser->addtomyplaylist();
    endMoreAction();
}

// The two keys are tested separately, and a missing key reads as an empty string. Any status other
// than "1" shows no toast and leaves the toggle and its title as they are.
void ZQJukePlayerViewController::addedtomymusicNotification(const QVariantMap &info)
{
    if (info.value(kZQCPMJUKEFavoriteAddedStatusMessageKey).toString() == QLatin1String("1"))
        showToastPopupForaddtomymusicButton();
    if (info.value(kZQCPMJUKEFavoriteRemovedStatusMessageKey).toString() == QLatin1String("1"))
        showToastPopupForremovefrommymusicButton();
}

// Besides the toast, this sets both the check state and the title to the confirmed result, so the
// button is right even if the item's flags were shown again between the click and the answer.
void ZQJukePlayerViewController::showToastPopupForaddtomymusicButton()
{
    showToast(qm::localized("Added to My Music"));
    setMoreToggle(m_addtomymusic, true, QStringLiteral("Remove from My Music"));
}

void ZQJukePlayerViewController::showToastPopupForremovefrommymusicButton()
{
    showToast(qm::localized("Removed from MY Music"));
    setMoreToggle(m_addtomymusic, false, QStringLiteral("Add to My Music"));
}

// ---- Qobuz

ZQQobuzPlayerViewController::ZQQobuzPlayerViewController()
    : ZQServicePlayerViewController(catalogPlayerOptions(ZQSourceIDQobuz, true))
{
}

void ZQQobuzPlayerViewController::loadView()
{
    ZQServicePlayerViewController::loadView();
    m_track = addMoreButton("addtracktofavourite", QStringLiteral("Add track to favourties"), true,
                            [this] { addtracktofavourite(); });
    m_artist = addMoreButton("addartisttofavourite", QStringLiteral("Add artist to favourites"), true,
                             [this] { addartisttofavourite(); });
    m_album = addMoreButton("addalbumtofavourite", QStringLiteral("Add album to favourites"), true,
                            [this] { addalbumtofavourite(); });
    m_moreinfo = addMoreButton("moreinfo", QStringLiteral("More Information"), false, [this] { moreinfo(); });
}

// Sets the three toggles independently from the item's own flags, where only 1 means favourite. It
// replaces whatever title favourite() gave the buttons after a click. The item must not be null.
void ZQQobuzPlayerViewController::showItemFlags(const std::shared_ptr<ZQMusicItem> &item)
{
    const bool album = item->favouritealbum() == 1;
    const bool artist = item->favouriteartist() == 1;
    const bool track = item->favouritetrack() == 1;
    setMoreToggle(m_album, album, album ? QStringLiteral("Remove album from favourites") : QStringLiteral("Add album to favourites"));
    setMoreToggle(m_artist, artist, artist ? QStringLiteral("Remove artist from favourites") : QStringLiteral("Add artist to favourites"));
    setMoreToggle(m_track, track, track ? QStringLiteral("Remove track from favourites") : QStringLiteral("Add track to favourties"));
}

// Shared by the three toggles. The state is read once at the start, and the request and the title
// both follow that one reading. Unlike JUKE, the title changes at once without waiting for an
// answer. For example, a click that checks the track button sends addToFavorite("1") and shows the
// Remove text.
void ZQQobuzPlayerViewController::favourite(QPushButton *button, const QString &kind, const QString &onKey, const QString &offKey)
{
    const bool on = button->isChecked();
    if (const auto source = std::dynamic_pointer_cast<ZQQobuzCPMSource>(serviceSource())) {
        if (on)
            source->addToFavorite(kind);
        else
            source->removeFromFavorite(kind);
    }
    setMoreTitle(button, on ? onKey : offKey);
    endMoreAction();
}

// The two titles must stay the same pair that showItemFlags uses for this button; otherwise its
// text would differ between a click and the next item. The same holds for the artist and album
// actions.
void ZQQobuzPlayerViewController::addtracktofavourite()
{
    favourite(m_track, QStringLiteral("1"), QStringLiteral("Remove track from favourites"), QStringLiteral("Add track to favourties"));
}

void ZQQobuzPlayerViewController::addartisttofavourite()
{
    favourite(m_artist, QStringLiteral("3"), QStringLiteral("Remove artist from favourites"), QStringLiteral("Add artist to favourites"));
}

void ZQQobuzPlayerViewController::addalbumtofavourite()
{
    favourite(m_album, QStringLiteral("4"), QStringLiteral("Remove album from favourites"), QStringLiteral("Add album to favourites"));
}

// A plain request with no state to keep, so neither a title nor a check state changes.
void ZQQobuzPlayerViewController::moreinfo()
{
    if (const auto source = std::dynamic_pointer_cast<ZQQobuzCPMSource>(serviceSource()))
        source->trackExplain();
    endMoreAction();
}

// ---- Tidal

ZQTidalPlayerViewController::ZQTidalPlayerViewController()
    : ZQServicePlayerViewController(catalogPlayerOptions(ZQSourceIDTidalHiFi, true))
{
}

void ZQTidalPlayerViewController::loadView()
{
    ZQServicePlayerViewController::loadView();
    // The more button is enabled explicitly after the base load, so that the two entries added
    // below can be reached.
    moreBtn()->setEnabled(true);
    m_addtofavourites = addMoreButton("addtofavourites", QStringLiteral("PC_APP_PENDING_STRING7"), true,
                                      [this] { addtofavouritesBtn(); });
    m_trackradio = addMoreButton("trackradio", QStringLiteral("Track Radio"), false, [this] { trackradioBtn(); });
}

// Uses the same two title keys as addtofavouritesBtn, so a click and the next item agree on the
// text. The item must not be null.
void ZQTidalPlayerViewController::showItemFlags(const std::shared_ptr<ZQMusicItem> &item)
{
    const bool on = item->songRating() == 1;
    setMoreToggle(m_addtofavourites, on, on ? QStringLiteral("PC_APP_PENDING_STRING6") : QStringLiteral("PC_APP_PENDING_STRING7"));
}

// Checked after the click means add. The add call takes no argument, while the removal has to name
// the track by the media id of the item shown. The title is changed straight away, and the next
// showItemFlags sets it again from the item's rating.
void ZQTidalPlayerViewController::addtofavouritesBtn()
{
    const bool on = m_addtofavourites->isChecked();
    if (const auto source = std::dynamic_pointer_cast<ZQTidalHiFiCPMSource>(serviceSource())) {
        if (on)
            source->favoriteAdded();
        else
            source->favoriteRemoved(catalogPlayerMediaId(m_currentMusicItem));
    }
    setMoreTitle(m_addtofavourites, on ? QStringLiteral("PC_APP_PENDING_STRING6") : QStringLiteral("PC_APP_PENDING_STRING7"));
    endMoreAction();
}

// Sent only when the current source is Tidal's own type; the menu action ends either way.
void ZQTidalPlayerViewController::trackradioBtn()
{
    if (const auto source = std::dynamic_pointer_cast<ZQTidalHiFiCPMSource>(serviceSource()))
        source->trackRadio();
    endMoreAction();
}

// ---- Deezer

ZQDeezerPlayerViewController::ZQDeezerPlayerViewController()
    : ZQServicePlayerViewController(catalogPlayerOptions(ZQSourceIDDeezer, true))
{
}

void ZQDeezerPlayerViewController::loadView()
{
    ZQServicePlayerViewController::loadView();
    m_addtofavouritesBtn = addMoreButton("addtofavouritesBtn", QStringLiteral("PC_APP_PENDING_STRING7"), true,
                                         [this] { addtofavouritesBtn(); });
    // Starts unchecked to match the add title given above, until showItemFlags brings the first
    // item's rating.
    m_addtofavouritesBtn->setChecked(false);
}

// The title for the on state has a different key from the one Tidal uses, so the two players
// cannot share their title pair.
void ZQDeezerPlayerViewController::showItemFlags(const std::shared_ptr<ZQMusicItem> &item)
{
    const bool on = item->songRating() == 1;
    setMoreToggle(m_addtofavouritesBtn, on, on ? QStringLiteral("PC_APP_REMOVE_FAVOURITE") : QStringLiteral("PC_APP_PENDING_STRING7"));
}

// Follows the same steps as the Tidal toggle: read the flipped state, send the add or the removal
// by media id, then change the title without waiting for an answer.
void ZQDeezerPlayerViewController::addtofavouritesBtn()
{
    const bool on = m_addtofavouritesBtn->isChecked();
    if (const auto source = std::dynamic_pointer_cast<ZQDeezerCPMSource>(serviceSource())) {
        if (on)
            source->favoriteAdded();
        else
            source->favoriteRemoved(catalogPlayerMediaId(m_currentMusicItem));
    }
    setMoreTitle(m_addtofavouritesBtn, on ? QStringLiteral("PC_APP_REMOVE_FAVOURITE") : QStringLiteral("PC_APP_PENDING_STRING7"));
    endMoreAction();
}

// ---- Amazon

ZQAmazonPlayerViewController::ZQAmazonPlayerViewController()
    : ZQServicePlayerViewController(catalogPlayerOptions(ZQSourceIDAmazon, false))
{
}

// Has to be kept in step by hand with the names used in loadView and in the three image setters
// below: a name added there must be added here too, since nothing links the two.
QStringList ZQAmazonPlayerViewController::imageNames()
{
    return {QStringLiteral("amazon_nowplaying_btn_pause_nor"), QStringLiteral("amazon_nowplaying_btn_pause_sel"),
            QStringLiteral("amazon_nowplaying_btn_stop_nor"), QStringLiteral("amazon_nowplaying_btn_stop_sel"),
            QStringLiteral("amazon_nowplaying_btn_play_nor"), QStringLiteral("amazon_nowplaying_btn_play_sel"),
            QStringLiteral("amazon_nowplaying_btn_repeat_nor"), QStringLiteral("amazon_nowplaying_btn_repeat_seleted"),
            QStringLiteral("amazon_nowplaying_btn_repeat_01_seleted"), QStringLiteral("amazon_nowplaying_btn_shuffle_nor"),
            QStringLiteral("amazon_nowplaying_btn_shuffle_seleted"), QStringLiteral("amazon_volume_bg_t"),
            QStringLiteral("amazon_volume_bg_c"), QStringLiteral("amazon_volume_bg_b"),
            QStringLiteral("amazon_progressbar_sel_03_c"), QStringLiteral("amazon_progressbar_sel_03_b"),
            QStringLiteral("amazon_progressbar_bg_03_c"), QStringLiteral("amazon_progressbar_bg_03_t"),
            QStringLiteral("amazon_bar_control_04_nor"), QStringLiteral("listItem_bg"), QStringLiteral("amazon_sort_bg_01")};
}

// The colours apply in every mode, while the images below the mode check belong to mode 1 alone.
// In other modes the base's pictures stay.
void ZQAmazonPlayerViewController::loadView()
{
    ZQServicePlayerViewController::loadView();
    using qm::ui::imageNamed;
    // This player adds no menu entries, so its more button is disabled.
    moreBtn()->setEnabled(false);
    for (ZQScrollingTextView *line : {m_artist, m_songsTitle})
        line->setTextColor(Qt::white);
    for (QLabel *label : {playtime(), songLength()})
        qm::ui::setTextColor(label, Qt::white);
    if (playerMode() != 1)
        return;
    m_volumeView->setVertical(true);
    m_volumeView->setStartCap(imageNamed(QStringLiteral("amazon_volume_bg_t")));
    m_volumeView->setCenterFill(imageNamed(QStringLiteral("amazon_volume_bg_c")));
    m_volumeView->setEndCap(imageNamed(QStringLiteral("amazon_volume_bg_b")));
    m_volumeControl->setSliderImageSelected(imageNamed(QStringLiteral("amazon_progressbar_sel_03_c")));
    m_volumeControl->setSliderImageBottom(imageNamed(QStringLiteral("amazon_progressbar_sel_03_b")));
    m_volumeControl->setSliderImage(imageNamed(QStringLiteral("amazon_progressbar_bg_03_c")));
    m_volumeControl->setSliderImageTop(imageNamed(QStringLiteral("amazon_progressbar_bg_03_t")));
    m_volumeControl->setKnobImage(imageNamed(QStringLiteral("amazon_bar_control_04_nor")));
    // The same picture is given for both alternating rows, which makes all queue rows look alike.
    const QImage row = imageNamed(QStringLiteral("listItem_bg"));
    playlistTableView()->setCustomAlternatingBackgroundImages({row, row});
    if (QLabel *header = headerTableViewLabel()) {
        // The palette is copied, changed and set back, as a widget's palette cannot be edited in
        // place. Without the auto-fill flag below, the brush would not be painted behind the
        // label.
        QPalette palette = header->palette();
        palette.setBrush(QPalette::Window, QBrush(imageNamed(QStringLiteral("amazon_sort_bg_01"))));
        header->setPalette(palette);
        header->setAutoFillBackground(true);
        qm::ui::setTextColor(header, Qt::white);
    }
}

// The base runs first in every mode, and in mode 1 its picture is then replaced; the other way
// round the base would overwrite this one. Any state other than pause or stop gets the play
// picture.
void ZQAmazonPlayerViewController::setPlayPauseBtnImageForState(int state)
{
    ZQServicePlayerViewController::setPlayPauseBtnImageForState(state);
    if (playerMode() != 1)
        return;
    if (state == PauseImage)
        catalogPlayerSetImage(playPauseBtn(), QStringLiteral("amazon_nowplaying_btn_pause_nor"), QStringLiteral("amazon_nowplaying_btn_pause_sel"));
    else if (state == StopImage)
        catalogPlayerSetImage(playPauseBtn(), QStringLiteral("amazon_nowplaying_btn_stop_nor"), QStringLiteral("amazon_nowplaying_btn_stop_sel"));
    else
        catalogPlayerSetImage(playPauseBtn(), QStringLiteral("amazon_nowplaying_btn_play_nor"), QStringLiteral("amazon_nowplaying_btn_play_sel"));
}

// Replaces the base's picture in mode 1 only. A repeat mode outside 0 to 2 matches no branch and
// leaves what the base set.
void ZQAmazonPlayerViewController::updateRepeatButtonForMode(int mode)
{
    ZQServicePlayerViewController::updateRepeatButtonForMode(mode);
    if (playerMode() != 1)
        return;
    if (mode == 0)
        catalogPlayerSetImage(repeatBtn(), QStringLiteral("amazon_nowplaying_btn_repeat_nor"));
    else if (mode == 1)
        catalogPlayerSetImage(repeatBtn(), QStringLiteral("amazon_nowplaying_btn_repeat_seleted"));
    else if (mode == 2)
        catalogPlayerSetImage(repeatBtn(), QStringLiteral("amazon_nowplaying_btn_repeat_01_seleted"));
}

// The alternate is the picture of the opposite state: mode 0 shows the normal image with the
// selected one as alternate, and mode 1 the reverse.
void ZQAmazonPlayerViewController::updateShuffleButtonForMode(int mode)
{
    ZQServicePlayerViewController::updateShuffleButtonForMode(mode);
    if (playerMode() != 1)
        return;
    if (mode == 0)
        catalogPlayerSetImage(shuffleBtn(), QStringLiteral("amazon_nowplaying_btn_shuffle_nor"), QStringLiteral("amazon_nowplaying_btn_shuffle_seleted"));
    else if (mode == 1)
        catalogPlayerSetImage(shuffleBtn(), QStringLiteral("amazon_nowplaying_btn_shuffle_seleted"), QStringLiteral("amazon_nowplaying_btn_shuffle_nor"));
}
