/*
 * Gives each supported radio service its own player on top of ZQServicePlayerViewController,
 * adding the thumbs, More entries and pop-ups that the service needs. Each loadView lets the base
 * load first and then adds its entries; showItemFlags later turns an item's ratings into button
 * states and titles. A click arrives after Qt has toggled the button, so the handlers read the
 * state the user wants, redraw it at once and typically send it through serviceSource() cast to
 * the service's class. When that cast fails the request is skipped. Two notions of the current
 * item are used: the selected speaker's item and m_currentMusicItem, and they need not be the same
 * one. The Melon players also share one static counter that lets a single access pop-up be up at a
 * time.
 */
#include "ui/player/ZQRadioPlayers.h"

#include "model/ZQRequestConstants.h"
#include "model/ZQSpeakerLink.h"
#include "model/content/ZQMusicItem.h"
#include "model/registry/ZQMixedSpeakerListItem.h"
#include "model/sources/ZQServiceCPMSources.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Archive.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/Resources.h"
#include "ui/platform/Fonts.h"
#include "ui/platform/Images.h"
#include "ui/platform/ModalRunner.h"
#include "ui/widgets/MiniPopup.h"
#include "ui/widgets/TQVSheetManager.h"
#include "ui/widgets/ViewCategories.h"
#include "ui/widgets/ZQCustomButton.h"
#include "ui/widgets/ZQDimViewController.h"
#include "ui/widgets/ZQImageView.h"
#include "ui/widgets/ZQScrollingTextView.h"
#include "ui/widgets/ZQTrackedButton.h"

#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <climits>

namespace {

// Shared by all Melon players: 0 while the access pop-up is free, 1 while a player holds it. The
// notification reaches every Melon player that has loaded its view, so the first to find 0 takes
// the pop-up and the others skip it. m_holdsPopup marks the taker, and only a player with that
// mark sets the counter back to 0.
int s_radioPlayersMelonPopups = 0;

// The settings the radio players start from, with repeat and shuffle switched off. The
// constructors then change what differs: Melon switches both back on, Pandora and iHeartRadio
// switch off queuePlays. TuneIn does not start here, so fields it leaves unset, such as
// restartsClockOnItem, keep the defaults of Options.
ZQServicePlayerViewController::Options radioPlayerOptions(QLatin1String identifier)
{
    ZQServicePlayerViewController::Options options;
    options.identifier = identifier;
    options.restartsClockOnItem = true;
    options.repeatActs = false;
    options.shuffleActs = false;
    return options;
}

// Draws `image` and keeps both names as properties, so that the picture on show can be read back
// by name. The alternate is only recorded: nothing here swaps the icon on a press, which is why
// the callers set a new image at each state change.
void radioPlayerSetImage(QAbstractButton *button, const QString &image, const QString &alternate)
{
    if (!button)
        return;
    button->setIcon(QIcon(QPixmap::fromImage(qm::ui::imageNamed(image))));
    button->setProperty("imageName", image);
    button->setProperty("alternateImageName", alternate);
}

QPushButton *radioPlayerFaceButton(QWidget *parent, const char *name)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setFlat(true);
    // Qt flips a checkable button before it emits clicked, so the handlers see the new state: a
    // click on a lit thumb arrives as unchecked. Correcting it with setChecked does not emit
    // clicked again, so a handler can put the state back without calling itself.
    button->setCheckable(true);
    button->setIconSize(QSize(24, 24));
    return button;
}

// The item of the speaker selected at this moment, or null without a speaker. It is read afresh at
// each call, so it can already be another item than the m_currentMusicItem the player is showing.
std::shared_ptr<ZQMusicItem> radioPlayerSelectedItem()
{
    const auto speaker = ZQServicePlayerViewController::selectedSpeaker();
    return speaker ? speaker->musicItem() : nullptr;
}

// A missing item gives an empty id, so the removal calls can pass the current item without a check
// of their own.
QString radioPlayerMediaId(const std::shared_ptr<ZQMusicItem> &item)
{
    return item ? item->mediaId() : QString();
}

} // namespace

// Maps a song rating to the two thumbs: -1 lights the down thumb, 1 the up thumb, 0 neither. Any
// other value, say 5, comes back with `known` false, which the callers take as "leave the thumbs
// as they are" and not as "clear both".
ZQThumbStates thumbStatesForRating(int rating)
{
    switch (rating) {
    case -1: return {true, false, true};
    case 0: return {true, false, false};
    case 1: return {true, true, false};
    default: return {};
    }
}

// ---- Pandora

ZQPandoraPlayerViewController::ZQPandoraPlayerViewController()
    : ZQServicePlayerViewController([] {
          // The options are built in a lambda called on the spot because the base class needs them
          // before this constructor's body can run.
          auto options = radioPlayerOptions(ZQSourceIDPandora);
          options.queuePlays = false;
          return options;
      }())
{
}

ZQPandoraPlayerViewController::~ZQPandoraPlayerViewController()
{
    // The observers go first, before the rest of the player is torn down. Their blocks hold the
    // player through a QPointer as well, so a block already queued finds null and does nothing.
    m_pandoraTokens.clear();
}

void ZQPandoraPlayerViewController::buildView(QWidget *root)
{
    ZQServicePlayerViewController::buildView(root);
    m_likeBtn = radioPlayerFaceButton(root, "likeBtn");
    m_dislikeBtn = radioPlayerFaceButton(root, "dislikeBtn");
    connect(m_likeBtn, &QPushButton::clicked, this, [this] { likeBtnAction(); });
    connect(m_dislikeBtn, &QPushButton::clicked, this, [this] { dislikeBtnAction(); });
}

void ZQPandoraPlayerViewController::layoutView(const QSize &size)
{
    // The base must run first: the thumbs copy the places it gives to repeat and shuffle. Copied
    // earlier, they would keep the geometry of the previous size.
    ZQServicePlayerViewController::layoutView(size);
    if (!m_likeBtn)
        return;
    // Where repeat and shuffle stand for other services (a station has neither).
    m_likeBtn->setGeometry(repeatBtn()->geometry());
    m_dislikeBtn->setGeometry(shuffleBtn()->geometry());
}

// Finishes the view after the base has loaded it, then listens to the speaker selected at this
// moment. The thumbs must exist by the time of the first setLikeButtonImageForState, which uses
// m_likeBtn without a check. Without a speaker the player is still complete, but it hears no
// station or rating notifications.
void ZQPandoraPlayerViewController::loadView()
{
    ZQServicePlayerViewController::loadView();
    m_bookmarkBtn = addMoreButton("bookmarkBtn", QStringLiteral("PC_APP_PANDORA_BOOKMARK"), true, [this] { bookMarkBtnAction(); });
    m_whyThisTrackBtn = addMoreButton("whyThisTrackBtn", QStringLiteral("PC_APP_PANDORA_WHYTHISTRACK"), true,
                                      [this] { whyThisTrackBtnAction(); });
    // The pressed titles in the blue style ("Lucida Grande" 14 maps to the application's face).
    for (QPushButton *button : {m_bookmarkBtn, m_whyThisTrackBtn}) {
        button->setProperty("alternateTitleColor", QColor::fromRgbF(50 / 255.0, 123 / 255.0, 232 / 255.0, 1));
        button->setProperty("alternateTitleFont", qm::ui::regularGuiFont(14));
        button->setStyleSheet(QStringLiteral("QPushButton:checked, QPushButton:pressed { color: rgb(50, 123, 232); }"));
    }
    setLikeButtonImageForState(0);
    setDislikeButtonImageForState(0);
    // The speaker selected now; a new selection makes a new player.
    const auto speaker = selectedSpeaker();
    const std::shared_ptr<void> object = speaker ? speakerObject(speaker) : nullptr;
    if (!object)
        return;
    QPointer<ZQPandoraPlayerViewController> self(this);
    auto &center = qm::NotificationCenter::defaultCenter();
    // Filtered by the speaker's object, so that a station deleted on another speaker does not
    // touch this player. The block runs on the main queue, possibly after the player is gone,
    // hence the QPointer check. The token is kept for the destructor.
    m_pandoraTokens.push_back(center.addObserver(kCPMDeleteStationStatusNotification, object.get(), &qm::mainQueue(),
                                                 [self](const qm::Notification &n) {
                                                     if (self)
                                                         self->updateStations(n.object);
                                                 }));
    m_pandoraTokens.push_back(center.addObserver(kCPMLikeStatusErrorNotification, object.get(), &qm::mainQueue(),
                                                 [self](const qm::Notification &) {
                                                     if (self)
                                                         self->revertLikeStatusOnError();
                                                 }));
}

// Sets picture and checked state together; they must agree, because likeBtnAction decides from
// isChecked() what the click meant. Any state but 1 counts as not lit.
void ZQPandoraPlayerViewController::setLikeButtonImageForState(int state)
{
    radioPlayerSetImage(m_likeBtn, state == 1 ? QStringLiteral("status_ic_thumb_up_sel") : QStringLiteral("status_ic_thumb_up"),
                        QStringLiteral("status_ic_thumb_up_sel"));
    m_likeBtn->setChecked(state == 1);
}

void ZQPandoraPlayerViewController::setDislikeButtonImageForState(int state)
{
    radioPlayerSetImage(m_dislikeBtn, state == 1 ? QStringLiteral("status_ic_thumb_down_sel") : QStringLiteral("status_ic_thumb_down"),
                        QStringLiteral("status_ic_thumb_down_sel"));
    m_dislikeBtn->setChecked(state == 1);
}

// Redraws both thumbs from one rating, so at most one is lit: 1 gives up lit and down clear, -1
// the reverse, 0 clears both. An unknown rating returns early and keeps what is shown.
void ZQPandoraPlayerViewController::setThumbsFromRating(int rating)
{
    const ZQThumbStates thumbs = thumbStatesForRating(rating);
    if (!thumbs.known)
        return;
    setLikeButtonImageForState(thumbs.up ? 1 : 0);
    setDislikeButtonImageForState(thumbs.down ? 1 : 0);
}

// Sets the thumbs, the More titles and the transport for an item; `item` must not be null. A
// feedback status of 0 means that the item cannot be rated, so its thumbs are cleared and
// disabled. The length is looked at last because an item without one overrides this: rated or not,
// its thumbs end up disabled.
void ZQPandoraPlayerViewController::showItemFlags(const std::shared_ptr<ZQMusicItem> &item)
{
    // The thumbs stand where repeat and shuffle would.
    repeatBtn()->hide();
    shuffleBtn()->hide();
    const bool rated = item->feedbackStatus() != 0;
    if (rated) {
        m_likeBtn->setEnabled(true);
        m_dislikeBtn->setEnabled(true);
        setThumbsFromRating(item->songRating());
    } else {
        setLikeButtonImageForState(0);
        setDislikeButtonImageForState(0);
        m_likeBtn->setEnabled(false);
        m_dislikeBtn->setEnabled(false);
    }
    setMoreTitle(m_bookmarkBtn, QStringLiteral("PC_APP_PANDORA_BOOKMARK"));
    setMoreTitle(m_whyThisTrackBtn, QStringLiteral("PC_APP_PANDORA_WHYTHISTRACK"));
    // No length is taken as no music. An item with feedback status 1 and length 0 first gets its
    // thumbs enabled above and loses them here, along with next and More, while play stays
    // enabled.
    if (item->length() <= 0) {
        for (QWidget *button : {static_cast<QWidget *>(nextSongBtn()), static_cast<QWidget *>(moreBtn()),
                                static_cast<QWidget *>(m_likeBtn), static_cast<QWidget *>(m_dislikeBtn)})
            button->setEnabled(false);
        songsTitle()->setText(qm::localized("HTS_SID_NO_MUSIC_LOWER"));
        artist()->hide();
        // Status 2 is what updateStations sets once the station was deleted: then there is nothing
        // to start again, and play is disabled too.
        playPauseBtn()->setEnabled(item->feedbackStatus() != 2);
    } else {
        nextSongBtn()->setEnabled(true);
        moreBtn()->setEnabled(true);
        // Enabled again explicitly, since an earlier item without a length may have left them
        // disabled. An item that cannot be rated keeps them off.
        m_likeBtn->setEnabled(rated);
        m_dislikeBtn->setEnabled(rated);
        artist()->show();
    }
}

// Sends a like and keeps the up thumb lit whichever way the click toggled it: a like cannot be
// taken back from this button. If the thumb was clear, the click leaves it checked and the down
// thumb is cleared. If it was lit, the click leaves it unchecked, so it is lit again after the
// toast. The like is sent in both cases, after the buttons are redrawn.
void ZQPandoraPlayerViewController::likeBtnAction()
{
    const auto source = std::dynamic_pointer_cast<ZQPandoraCPMSource>(serviceSource());
    if (source)
        resizeBlockViewAndAddItAsSubview();
    if (m_likeBtn->isChecked()) {
        setLikeButtonImageForState(1);
        setDislikeButtonImageForState(0);
    } else {
        // Liked already: the toast says so, and the thumb stays up.
        showToastPopupForLikeButton();
        setLikeButtonImageForState(1);
    }
    if (source)
        source->setLikeStatus(true);
}

// Sends a dislike for the playing song. The thumb can be lit here but not cleared, and unlike a
// like, a repeated dislike is not sent again.
void ZQPandoraPlayerViewController::dislikeBtnAction()
{
    const auto source = std::dynamic_pointer_cast<ZQPandoraCPMSource>(serviceSource());
    if (source)
        resizeBlockViewAndAddItAsSubview();
    // Unchecked after the click means that the thumb was already down: it is lit again and the
    // handler ends before the clock is stopped or anything is sent.
    if (!m_dislikeBtn->isChecked()) {
        setDislikeButtonImageForState(1);
        return;
    }
    stopTimer();
    showToast(qm::localized("Waiting response..."));
    setDislikeButtonImageForState(1);
    setLikeButtonImageForState(0);
    if (!source)
        return;
    // The dislike goes out before the play/pause action, while the song it refers to is still the
    // current one.
    source->setLikeStatus(false);
    if (const auto speaker = selectedSpeaker())
        speaker->sendPlayPauseAction();
}

// The four values go through one arg() call, which fills all places in a single pass. A title such
// as "100%4" therefore stays as it is; with chained calls its "%4" would be replaced by the
// artist. The iHeartRadio player uses this text too.
QString ZQPandoraPlayerViewController::likeToastText(const QString &title, const QString &artist)
{
    return QStringLiteral("%1 %2 %3 %4").arg(qm::localized("You like the song"), title, qm::localized("by"), artist);
}

bool ZQPandoraPlayerViewController::showToastPopupForLikeButton()
{
    const auto item = radioPlayerSelectedItem();
    showToast(likeToastText(item ? item->title() : QString(), item ? item->artist() : QString()));
    return true;
}

// Drops what the click drew and goes back to the rating the item holds. With a rating of 0, an up
// thumb lit by a failed like is cleared again. Without a playing item nothing changes.
void ZQPandoraPlayerViewController::revertLikeStatusOnError()
{
    if (const auto item = radioPlayerSelectedItem())
        setThumbsFromRating(item->songRating());
}

// Marks the playing item as belonging to a deleted station by giving it feedback status 2, which
// showItemFlags reads. The change is queued once more, so everything it depends on is checked
// again when it runs.
void ZQPandoraPlayerViewController::updateStations(const std::shared_ptr<void> &object)
{
    QPointer<ZQPandoraPlayerViewController> self(this);
    // Held weakly so that the queued block does not keep a speaker alive that has gone away in the
    // meantime.
    const std::weak_ptr<void> weakObject = object;
    qm::mainQueue().async([self, weakObject] {
        const auto object = weakObject.lock();
        if (!self || !object)
            return;
        const auto speaker = selectedSpeaker();
        // The selection may have moved to another speaker since the notification. Without this
        // comparison the new speaker's item would be marked for a station it never played.
        if (speaker && speakerObject(speaker).get() == object.get())
            if (const auto item = speaker->musicItem())
                item->setFeedbackStatus(2);
    });
}

// Asks the service's source for the skip. It needs no cast, because skipCurrentTrack is there on
// what serviceSource() returns.
void ZQPandoraPlayerViewController::nextSongBtnAction()
{
    if (const auto source = serviceSource())
        source->skipCurrentTrack();
}

void ZQPandoraPlayerViewController::bookMarkBtnAction()
{
    if (const auto source = std::dynamic_pointer_cast<ZQPandoraCPMSource>(serviceSource()))
        source->addSongBookmark();
    endMoreAction();
}

void ZQPandoraPlayerViewController::whyThisTrackBtnAction()
{
    if (const auto source = std::dynamic_pointer_cast<ZQPandoraCPMSource>(serviceSource()))
        source->trackExplain();
    endMoreAction();
}

// ---- TuneIn

ZQTuneInPlayerViewController::ZQTuneInPlayerViewController()
    : ZQServicePlayerViewController([] {
          ZQServicePlayerViewController::Options options;
          options.identifier = ZQSourceIDTuneIn;
          options.repeatActs = false;
          options.shuffleActs = false;
          options.queuePlays = false;
          options.ownTransport = false;
          options.stopsClockOnCleanUp = false;
          options.closesTipOnDisappear = false;
          return options;
      }())
{
}

ZQTuneInPlayerViewController::~ZQTuneInPlayerViewController() = default;

void ZQTuneInPlayerViewController::loadView()
{
    ZQServicePlayerViewController::loadView();
    m_addtofollowingBtn = addMoreButton("addtofollowingBtn", QStringLiteral("Add to following"), true, [this] { addtofollowingBtn(); });
    m_equalizerItem = addMoreButton("Equalizer", QStringLiteral("COM_SID_EQUALIZER"), false, [this] { Equalizer(); });
}

// Reads the leading whole number of a content id: spaces, one optional sign, then digits up to the
// first other character. " -12x" gives -12 and "7" gives 7. Text that does not start with a
// number, the empty text included, gives 0, which setCurrentMusicItem counts among the preset
// numbers 0 to 2.
long long ZQTuneInPlayerViewController::presetNumber(const QString &text)
{
    int at = 0;
    while (at < text.size() && text.at(at).isSpace())
        ++at;
    bool negative = false;
    if (at < text.size() && (text.at(at) == QLatin1Char('-') || text.at(at) == QLatin1Char('+')))
        negative = text.at(at++) == QLatin1Char('-');
    long long value = 0;
    // isDigit() also accepts the digits of other scripts, for which subtracting '0' would give
    // nonsense; the limit of 128 keeps this to ASCII.
    for (; at < text.size() && text.at(at).isDigit() && text.at(at).unicode() < 128; ++at) {
        // Past an int's range the number only keeps its sign.
        if (value < INT_MAX)
            value = value * 10 + (text.at(at).unicode() - '0');
    }
    return negative ? -value : value;
}

// Shows an item and then applies TuneIn's own rules for More and the follow entry. Before the view
// is set up there are no buttons to change, so the call is dropped.
void ZQTuneInPlayerViewController::setCurrentMusicItem(const std::shared_ptr<ZQMusicItem> &item)
{
    if (!item || !isSetUp())
        return;
    const auto playing = radioPlayerSelectedItem();
    // The number comes from the item playing on the selected speaker, not from the `item` passed
    // in. With 0, 1 or 2 More is disabled, with 3 or a negative number it is enabled. Without a
    // playing item the number is 0, so More is disabled then as well.
    const long long preset = presetNumber(playing ? playing->contentId() : QString());
    moreBtn()->setEnabled(!(preset >= 0 && preset <= 2));
    ZQServicePlayerViewController::setCurrentMusicItem(item);
    // The default shows more again for every item: the preset rule holds.
    moreBtn()->setEnabled(!(preset >= 0 && preset <= 2));
    // Status 0 means followed and 1 not followed. The entry is checked while the station is
    // followed, so a click leaves it unchecked and addtofollowingBtn reads that as a wish to
    // remove. Other statuses leave the entry as it was.
    if (item->feedbackStatus() == 0)
        setMoreToggle(m_addtofollowingBtn, true, QStringLiteral("Remove from following"));
    else if (item->feedbackStatus() == 1)
        setMoreToggle(m_addtofollowingBtn, false, QStringLiteral("Add to following"));
}

// Picks the button's picture for a playback status: 0 shows stop, as a live station is stopped and
// not paused, 3 shows play and 4 a disabled play. Other statuses keep the present picture, so a
// passing state does not make the button flicker.
void ZQTuneInPlayerViewController::updatePlayButtonForState(int status)
{
    switch (status) {
    case 0: setPlayPauseBtnImageForState(StopImage); break;
    case 3: setPlayPauseBtnImageForState(PlayImage); break;
    case 4: setPlayPauseBtnImageForState(PlayDisabled); break;
    default: break;
    }
}

void ZQTuneInPlayerViewController::playPauseBtnAction()
{
    const auto speaker = selectedSpeaker();
    if (!speaker)
        return;
    // Status 0 is the one that shows the stop picture, so the command matches what the user sees:
    // "stop" for 0, "play" for the rest. Without an item the status counts as 3, which gives
    // "play".
    const int status = m_currentMusicItem ? m_currentMusicItem->playbackStatus() : 3;
    speaker->sendPlayPauseAction();
    speaker->performActionWithTemplateAndParams(kCPMSetPlaybackControl, {status == 0 ? QStringLiteral("stop") : QStringLiteral("play")});
}

// Asks before following or unfollowing and sends nothing itself; the answer goes to
// followAnswered. The click has already toggled the entry, so `on` is the wanted state and has to
// be undone if the user cancels.
void ZQTuneInPlayerViewController::addtofollowingBtn()
{
    const bool on = m_addtofollowingBtn->isChecked();
    // The item is held by the sheet's callback, so the answer concerns the station that was named
    // in the question even if another one has started since.
    const auto asked = m_currentMusicItem;
    QWidget *window = view() ? view()->window() : nullptr;
    auto *alert = new QMessageBox(window);
    alert->setIcon(QMessageBox::Warning);
    // Titles and artists are shown as they are, never as markup.
    alert->setTextFormat(Qt::PlainText);
    // The order of the buttons matters: followAnswered reads 1000 as the first, Cancel, and 1001
    // as the second, Save or Delete.
    TQVSheetManager::addAlertButton(alert, qm::localized("COM_SID_CANCEL"));
    TQVSheetManager::addAlertButton(alert, qm::localized(on ? "COM_SID_SAVE" : "COM_SID_DELETE"));
    alert->setText(qm::localized(on ? "Save station to favorites?" : "Remove station from favorites?") + QStringLiteral("\n\n")
                   + songsTitle()->text());
    alert->setInformativeText(artist()->text());
    const QPixmap art = albumThumbnail() ? albumThumbnail()->pixmap() : QPixmap();
    // Cover art takes the place of the warning icon. It is fitted into 64 by 64 with its
    // proportions kept: 200 by 100 becomes 64 by 32. Without art the warning icon stays.
    if (!art.isNull())
        alert->setIconPixmap(art.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    m_lastSheet = alert;
    QPointer<ZQTuneInPlayerViewController> self(this);
    TQVSheetManager::beginAlertSheet(alert, window, [self, on, asked](qint64 code) {
        // The player went away: nothing is sent and no view is touched.
        if (self)
            self->followAnswered(int(code), on, asked);
    });
    endMoreAction();
}

// Carries out the answer to the sheet. `on` is the state the click asked for and `asked` the
// station on show at that time, which may be null; then nothing is sent. Codes other than the two
// buttons' end here without a request.
void ZQTuneInPlayerViewController::followAnswered(int code, bool on, const std::shared_ptr<ZQMusicItem> &asked)
{
    if (code == 1000) {
        // Cancelled: the entry goes back to the state it had before the click.
        m_addtofollowingBtn->setChecked(!on);
        return;
    }
    if (code != 1001)
        return;
    const auto source = std::dynamic_pointer_cast<ZQTuneInCPMSource>(serviceSource());
    if (!source || !asked)
        return;
    // A removal names its station by media id, so it stays correct after the station has changed
    // and needs no check of what is playing.
    if (!on) {
        source->removePresetByContentID(asked->mediaId());
        return;
    }
    // The save names no station: it is sent only while the station asked about still plays.
    const auto playing = radioPlayerSelectedItem();
    const auto sameStation = [&asked](const std::shared_ptr<ZQMusicItem> &item) {
        // The same object matches at once, otherwise the media ids decide. Empty ids are ruled
        // out, as two unrelated items without an id would compare equal and the wrong station
        // would be saved.
        return item && (item == asked || (!asked->mediaId().isEmpty() && item->mediaId() == asked->mediaId()));
    };
    // Both views of the present are asked, the speaker's item and the one on show. If either has
    // moved on, the save is dropped, since it would apply to another station.
    if (sameStation(playing) && sameStation(m_currentMusicItem))
        source->savePreset();
    else
        qm::log(QStringLiteral("TuneIn: the station asked about no longer plays, preset not saved"));
}

// Opens the equalizer page. The settings component is made at the first use and kept, so later
// clicks show the same one. If it cannot be made, the More action is still ended, and the next
// click tries again.
void ZQTuneInPlayerViewController::Equalizer()
{
    if (!m_tuneInSettingsWindow) {
        m_tuneInSettingsWindow =
            createShellComponent(classRegistry(), QString::fromLatin1(ZQShellClassNames::kSettingsWindowDevice));
        if (!m_tuneInSettingsWindow) {
            qm::log(QStringLiteral("ZQSettingsWindowDevice is not available: nothing opened"));
            endMoreAction();
            return;
        }
    }
    // The component may fill either of two roles, and both can show the page. The settings role is
    // tried first; the dialog role is asked only when the first cast fails.
    if (auto *settings = dynamic_cast<ZQSettingsWindowDeviceRole *>(m_tuneInSettingsWindow.get()))
        settings->showEqualizerDeviceSettings();
    else if (auto *dialog = dynamic_cast<ZQSpeakerDialogRole *>(m_tuneInSettingsWindow.get()))
        dialog->showEqualizerDeviceSettings();
    // Shown without a modal session: the player stays usable while the page is open.
    if (QWidget *window = m_tuneInSettingsWindow->view())
        qm::ui::showWithModality(window, Qt::NonModal);
    endMoreAction();
}

// Narrows what the base accepts. The archive is opened here just to look at the type of its root;
// the untouched bytes then go on to the base.
bool ZQTuneInPlayerViewController::concludeDrop(const QByteArray &archive)
{
    // The item class has to be registered before the archive is read, because the items in it are
    // looked up by class.
    ZQMusicItem::registerArchiveClasses();
    std::optional<QString> error;
    const qm::ArchiveValue root = qm::Archive::unarchive(archive, error);
    // Only an array of items is played; a single archived item is ignored.
    if (error || root.type() != qm::ArchiveValue::Type::Array)
        return false;
    return ZQServicePlayerViewController::concludeDrop(archive);
}

// ---- iHeartRadio

ZQiHeartPlayerViewController::ZQiHeartPlayerViewController()
    : ZQServicePlayerViewController([] {
          auto options = radioPlayerOptions(ZQSourceIDiHeart);
          options.queuePlays = false;
          options.ownTransport = false;
          return options;
      }())
{
}

// Adds the two thumbs and the scan button to the base's view. They have to be made here and not in
// loadView, since loadView already sets their pictures.
void ZQiHeartPlayerViewController::buildView(QWidget *root)
{
    ZQServicePlayerViewController::buildView(root);
    m_likeBtn = radioPlayerFaceButton(root, "likeBtn");
    m_dislikeBtn = radioPlayerFaceButton(root, "dislikeBtn");
    m_scanBtn = radioPlayerFaceButton(root, "scanBtn");
    // Scan is a single action without a state, so it must not stay pressed as the thumbs do.
    m_scanBtn->setCheckable(false);
    connect(m_likeBtn, &QPushButton::clicked, this, [this] { likeBtnAction(); });
    connect(m_dislikeBtn, &QPushButton::clicked, this, [this] { dislikeBtnAction(); });
    connect(m_scanBtn, &QPushButton::clicked, this, [this] { scanBtnAction(); });
}

void ZQiHeartPlayerViewController::layoutView(const QSize &size)
{
    ZQServicePlayerViewController::layoutView(size);
    if (!m_likeBtn)
        return;
    m_likeBtn->setGeometry(repeatBtn()->geometry());
    m_dislikeBtn->setGeometry(shuffleBtn()->geometry());
    // Scan sits 40 points to the right of the next button: with next at x 200 it is at 240. The
    // position is taken from the base's layout, which has to run first.
    m_scanBtn->setGeometry(nextSongBtn()->geometry().translated(40, 0));
}

void ZQiHeartPlayerViewController::loadView()
{
    ZQServicePlayerViewController::loadView();
    radioPlayerSetImage(m_scanBtn, QStringLiteral("status_ic_scan"), QStringLiteral("status_ic_scan"));
    m_addtofavouritesBtn = addMoreButton("addtofavouritesBtn", QStringLiteral("PC_APP_PENDING_STRING7"), true,
                                         [this] { addtofavouritesBtn(); });
    setLikeButtonImageForState(0);
    setDislikeButtonImageForState(0);
}

// Clears the thumb at once but lights it through the main queue. After a call with 1 the button
// may therefore still be unchecked, and code that follows in the same turn must not rely on
// isChecked().
void ZQiHeartPlayerViewController::setLikeButtonImageForState(int state)
{
    if (state != 1) {
        radioPlayerSetImage(m_likeBtn, QStringLiteral("status_ic_thumb_up"), QStringLiteral("status_ic_thumb_up"));
        m_likeBtn->setChecked(false);
        return;
    }
    // Queued, holding the player weakly.
    QPointer<ZQiHeartPlayerViewController> self(this);
    qm::mainQueue().async([self] {
        if (!self)
            return;
        radioPlayerSetImage(self->m_likeBtn, QStringLiteral("status_ic_thumb_up_sel"), QStringLiteral("status_ic_thumb_up_sel"));
        self->m_likeBtn->setChecked(true);
    });
}

void ZQiHeartPlayerViewController::setDislikeButtonImageForState(int state)
{
    const QString image = state == 1 ? QStringLiteral("status_ic_thumb_down_sel") : QStringLiteral("status_ic_thumb_down");
    radioPlayerSetImage(m_dislikeBtn, image, image);
    m_dislikeBtn->setChecked(state == 1);
}

// Sets the More entry and the thumbs for an item. A feedback status of 0 means that it is a
// favourite, so the entry is checked and the next click removes it; any other status offers to add
// it. A rating outside -1 to 1 leaves the thumbs alone.
void ZQiHeartPlayerViewController::showItemFlags(const std::shared_ptr<ZQMusicItem> &item)
{
    repeatBtn()->hide();
    shuffleBtn()->hide();
    if (item->feedbackStatus() != 0)
        setMoreToggle(m_addtofavouritesBtn, false, QStringLiteral("PC_APP_PENDING_STRING7"));
    else
        setMoreToggle(m_addtofavouritesBtn, true, QStringLiteral("PC_APP_PENDING_STRING6"));
    const ZQThumbStates thumbs = thumbStatesForRating(item->songRating());
    if (thumbs.known) {
        setLikeButtonImageForState(thumbs.up ? 1 : 0);
        setDislikeButtonImageForState(thumbs.down ? 1 : 0);
    }
}

// Always asks for the up state, so a click on a lit thumb, which Qt has just unchecked, lights it
// again and sends the like once more.
void ZQiHeartPlayerViewController::likeBtnAction()
{
    if (const auto source = std::dynamic_pointer_cast<ZQIHeartCPMSource>(serviceSource()))
        source->setLikeStatus(true);
    setDislikeButtonImageForState(0);
    setLikeButtonImageForState(1);
}

void ZQiHeartPlayerViewController::dislikeBtnAction()
{
    stopTimer();
    // The rating is written into the item as well, so that a later showItemFlags for the same item
    // draws the down thumb and does not clear it.
    if (m_currentMusicItem)
        m_currentMusicItem->setSongRating(-1);
    setDislikeButtonImageForState(1);
    setLikeButtonImageForState(0);
    if (const auto source = std::dynamic_pointer_cast<ZQIHeartCPMSource>(serviceSource()))
        source->setLikeStatus(false);
    showToast(qm::localized("Thanks for the feedback.We'll let our DJ's know that you've heard enough of this song."));
}

void ZQiHeartPlayerViewController::scanBtnAction()
{
    if (const auto source = std::dynamic_pointer_cast<ZQIHeartCPMSource>(serviceSource()))
        source->trackScan();
}

void ZQiHeartPlayerViewController::addtofavouritesBtn()
{
    if (const auto source = std::dynamic_pointer_cast<ZQIHeartCPMSource>(serviceSource())) {
        // Checked after the click means add. Adding takes no id and applies to what the source is
        // playing, while removing names the item on show by its media id.
        if (m_addtofavouritesBtn->isChecked())
            source->savePreset();
        else
            source->removePresetByContentID(radioPlayerMediaId(m_currentMusicItem));
    }
    endMoreAction();
}

bool ZQiHeartPlayerViewController::showToastPopupForLikeButton()
{
    const auto item = radioPlayerSelectedItem();
    showToast(ZQPandoraPlayerViewController::likeToastText(item ? item->title() : QString(), item ? item->artist() : QString()));
    return true;
}

// ---- SiriusXM

ZQSiriusPlayerViewController::ZQSiriusPlayerViewController()
    : ZQServicePlayerViewController([] {
          auto options = radioPlayerOptions(ZQSourceIDSiriusXM);
          options.usesStoredSource = true;
          return options;
      }())
{
}

void ZQSiriusPlayerViewController::loadView()
{
    ZQServicePlayerViewController::loadView();
    moreBtn()->setEnabled(true);
    m_addtofavourites = addMoreButton("addtofavourites", QStringLiteral("PC_APP_PENDING_STRING7"), true, [this] { addtofavouritesBtn(); });
}

// Here the song rating carries the favourite flag: 1 checks the entry and gives it the removal
// title, every other rating unchecks it.
void ZQSiriusPlayerViewController::showItemFlags(const std::shared_ptr<ZQMusicItem> &item)
{
    const bool on = item->songRating() == 1;
    setMoreToggle(m_addtofavourites, on, on ? QStringLiteral("PC_APP_PENDING_STRING6") : QStringLiteral("PC_APP_PENDING_STRING7"));
}

// Adds or removes the favourite and changes the title straight away, without waiting for the
// service. The title changes even if no source was found, so the entry always agrees with its
// checked state.
void ZQSiriusPlayerViewController::addtofavouritesBtn()
{
    const bool on = m_addtofavourites->isChecked();
    // The favourites go through the service's own source, whatever the manager set.
    const auto speaker = selectedSpeaker();
    const auto sources = speaker ? speaker->cpmSources() : nullptr;
    const auto source = std::dynamic_pointer_cast<ZQSiriusXMCPMSource>(sources ? sources->sourceWithIdentifier(ZQSourceIDSiriusXM) : nullptr);
    if (on) {
        if (source)
            source->favoriteAdded();
        setMoreTitle(m_addtofavourites, QStringLiteral("PC_APP_PENDING_STRING6"));
    } else {
        setMoreTitle(m_addtofavourites, QStringLiteral("PC_APP_PENDING_STRING7"));
        if (source)
            source->favoriteRemoved(radioPlayerMediaId(m_currentMusicItem));
    }
    endMoreAction();
}

// ---- 8tracks

ZQ8tracksPlayerViewController::ZQ8tracksPlayerViewController()
    : ZQServicePlayerViewController(radioPlayerOptions(ZQSourceID8Tracks))
{
}

void ZQ8tracksPlayerViewController::loadView()
{
    ZQServicePlayerViewController::loadView();
    repeatBtn()->hide();
    m_aboutmix = addMoreButton("aboutmix", QStringLiteral("About this Mix"), true, [this] { aboutmixAction(); });
    m_addtoliked = addMoreButton("addtoliked", QStringLiteral("Add to Liked"), true, [this] { addtolikedAction(); });
    m_addtofavourite = addMoreButton("addtofavourite", QStringLiteral("Add to Favorite Tracks"), true, [this] { addtofavouriteAction(); });
}

// The mix and the song are rated apart: mixRating drives the liked entry and songRating the
// favourite entry. With a mix rating of 1 and a song rating of 0 the first offers removal and the
// second offers adding.
void ZQ8tracksPlayerViewController::showItemFlags(const std::shared_ptr<ZQMusicItem> &item)
{
    const bool liked = item->mixRating() == 1;
    const bool favourite = item->songRating() == 1;
    setMoreToggle(m_addtoliked, liked, liked ? QStringLiteral("Remove from Liked") : QStringLiteral("Add to Liked"));
    setMoreToggle(m_addtofavourite, favourite,
                  favourite ? QStringLiteral("Remove from Favorite Tracks") : QStringLiteral("Add to Favorite Tracks"));
}

// Lays out the text about a mix: name, date, then plays and likes behind their symbols. All values
// go through one arg() call, so a mix called "50%2" is not mistaken for a place to fill. U+FE0F
// asks for the emoji form of the symbol before it.
QString ZQ8tracksPlayerViewController::mixText(const QString &name, const QString &created, const QString &plays, const QString &likes)
{
    return QStringLiteral("%1 \nCreated %2\n\n\u25B6\uFE0F %3  \u2764\uFE0F %4\n").arg(name, created, plays, likes);
}

void ZQ8tracksPlayerViewController::aboutmixAction()
{
    const auto speaker = selectedSpeaker();
    const auto item = speaker ? speaker->musicItem() : nullptr;
    if (speaker && item) {
        const auto selected = speaker->selectedCPMSource();
        // The text is handed over as a notification on the speaker's object, so observers of other
        // speakers are not reached. Without a selected source the service name is sent empty.
        qm::NotificationCenter::defaultCenter().post(
            kCPMTrackExplainNotification, speakerObject(speaker),
            {{kZQCPM8tracksTrackExplainMessageKey, mixText(item->mixName(), item->creationdate(), item->playsCount(), item->likesCount())},
             {QStringLiteral("SelectedCPName"), selected ? selected->name() : QString()}});
    }
    endMoreAction();
}

// The click has set the wanted state: checked sends a like for the mix, unchecked takes it back.
// The title and the toast follow the same flag and do not wait for the service.
void ZQ8tracksPlayerViewController::addtolikedAction()
{
    const bool on = m_addtoliked->isChecked();
    if (const auto source = std::dynamic_pointer_cast<ZQ8tracksCPMSource>(serviceSource()))
        source->setMixLike(on);
    setMoreTitle(m_addtoliked, on ? QStringLiteral("PC_APP_TRACKS8_REMOVE_LIKED") : QStringLiteral("PC_APP_TRACKS8_ADD_LIKED"));
    if (on)
        showToastPopupForLikeButton();
    else
        showToastPopupForremoveLikeButton();
    endMoreAction();
}

void ZQ8tracksPlayerViewController::addtofavouriteAction()
{
    const bool on = m_addtofavourite->isChecked();
    if (const auto source = std::dynamic_pointer_cast<ZQ8tracksCPMSource>(serviceSource()))
        source->setLikeStatus(on);
    setMoreTitle(m_addtofavourite, on ? QStringLiteral("Remove from Favorite Tracks") : QStringLiteral("Add to Favorite Tracks"));
    endMoreAction();
}

bool ZQ8tracksPlayerViewController::showToastPopupForLikeButton()
{
    showToast(qm::localized("Added to Liked"));
    return true;
}

bool ZQ8tracksPlayerViewController::showToastPopupForremoveLikeButton()
{
    showToast(qm::localized("Removed from Liked"));
    return true;
}

bool ZQ8tracksPlayerViewController::showToastPopupForFavouriteButton()
{
    showToast(qm::localized("Add to Favorite Tracks"));
    return true;
}

bool ZQ8tracksPlayerViewController::showToastPopupForremoveFavouriteButton()
{
    showToast(qm::localized("Removed from Favorite Tracks"));
    return true;
}

// ---- Melon

ZQMelonPlayerViewController::ZQMelonPlayerViewController()
    : ZQServicePlayerViewController([] {
          auto options = radioPlayerOptions(ZQSourceIDMelon);
          options.repeatActs = true;
          options.shuffleActs = true;
          return options;
      }())
{
}

ZQMelonPlayerViewController::~ZQMelonPlayerViewController()
{
    // No new request may arrive while the player is going away, so the observer is dropped before
    // the pop-up is closed.
    m_melonTokens.clear();
    // A player going with its pop-up open closes it, so a later answer opens a new one.
    closePopup();
    // The two views are made once and kept between openings, so they are deleted here, after
    // closePopup has finished with them. The pointers are null if they were never made or are
    // already gone, and deleting null does nothing.
    delete m_miniUpperView.data();
    delete m_miniDownView.data();
}

int ZQMelonPlayerViewController::popupCounter()
{
    return s_radioPlayersMelonPopups;
}

void ZQMelonPlayerViewController::loadView()
{
    ZQServicePlayerViewController::loadView();
    m_addtolikeBtn = addMoreButton("addtolikeBtn", QStringLiteral("like Song"), true, [this] { addtolikeBtn(); });
    QPointer<ZQMelonPlayerViewController> self(this);
    // Null as the sender accepts the notification from any object. Each loaded Melon player hears
    // it, so showPopUp has to make sure that one of them acts.
    m_melonTokens.push_back(qm::NotificationCenter::defaultCenter().addObserver(
        kCPMShowPopupNotification, nullptr, &qm::mainQueue(), [self](const qm::Notification &) {
            if (self)
                self->showPopUp();
        }));
}

// Ratings -1 and 0 uncheck the like entry and 1 checks it. Another rating leaves the check as it
// is, and since the title follows the check and not the rating, the two still agree.
void ZQMelonPlayerViewController::showItemFlags(const std::shared_ptr<ZQMusicItem> &item)
{
    m_songRating = item->songRating();
    if (m_songRating == -1 || m_songRating == 0)
        m_addtolikeBtn->setChecked(false);
    else if (m_songRating == 1)
        m_addtolikeBtn->setChecked(true);
    setMoreTitle(m_addtolikeBtn, m_addtolikeBtn->isChecked() ? QStringLiteral("Dislike Song") : QStringLiteral("like Song"));
}

// Checked sends a like and shows a toast, unchecked sends the opposite without one. The title is
// not changed here; showItemFlags sets it with the next item flags.
void ZQMelonPlayerViewController::addtolikeBtn()
{
    const auto source = std::dynamic_pointer_cast<ZQMelonCPMSource>(serviceSource());
    if (m_addtolikeBtn->isChecked()) {
        if (source)
            source->setLikeStatus(true);
        showToastPopupForLikeButton();
    } else if (source) {
        source->setLikeStatus(false);
    }
    endMoreAction();
}

// Confirms the like and writes 1 into the playing item, so that the next showItemFlags keeps the
// entry checked. The counterpart below writes -1, which unchecks it.
bool ZQMelonPlayerViewController::showToastPopupForFavouriteButton()
{
    showToast(qm::localized("좋아요 반영 되었습니다."));
    if (const auto item = radioPlayerSelectedItem())
        item->setSongRating(1);
    return true;
}

bool ZQMelonPlayerViewController::showToastPopupForremoveFavouriteButton()
{
    showToast(qm::localized("좋아요 취소 되었습니다."));
    if (const auto item = radioPlayerSelectedItem())
        item->setSongRating(-1);
    return true;
}

// Opens the pop-up unless some Melon player already holds it, and then marks this one as the
// holder. The counter and m_holdsPopup have to change together: the flag tells closePopup whether
// the counter is this player's to reset.
void ZQMelonPlayerViewController::showPopUp()
{
    if (s_radioPlayersMelonPopups != 0)
        return;
    drawMiniPopUp();
    s_radioPlayersMelonPopups = 1;
    m_holdsPopup = true;
}

void ZQMelonPlayerViewController::drawMiniPopUp()
{
    // The content is built and connected once. A later opening reuses it, as connecting the
    // buttons again would send each answer twice.
    if (!m_miniUpperView) {
        JQCommon::MiniPopupViews views = JQCommon::makeMiniPopupViews(QStringLiteral("melonPopupText"),
                                                                     {QStringLiteral("popupCancel"), QStringLiteral("popupOk")});
        m_miniUpperView = views.upper;
        m_miniDownView = views.lower;
        m_popupCancel = views.buttons.value(0);
        m_popupOk = views.buttons.value(1);
        views.text->setTextFormat(Qt::PlainText);
        connect(m_popupCancel, &QPushButton::clicked, this, [this] { popupCancel(); });
        connect(m_popupOk, &QPushButton::clicked, this, [this] { popupOk(); });
    }
    if (!JQCommon::openMiniPopup(m_miniPopup, m_miniUpperView, m_miniDownView, QStringLiteral("디바이스 접속 허가")))
        return;
    ZQCustomButton style;
    // The names and the captions are crossed: the button called popupCancel reads "확인" (confirm)
    // and the one called popupOk reads "취소" (cancel). The handlers go by the captions, so
    // popupCancel answers true and popupOk false.
    style.setButtonProperty(m_popupCancel, QStringLiteral("확인"));
    style.setButtonProperty(m_popupOk, QStringLiteral("취소"));
    if (QWidget *window = m_miniPopup->mainWindow())
        window->installEventFilter(this);
    m_modalSession = qm::ui::ModalRunner::instance().beginModalSession(m_miniPopup->mainWindow());
}

void ZQMelonPlayerViewController::popupCancel()
{
    answer(true);
}

void ZQMelonPlayerViewController::popupOk()
{
    answer(false);
}

// Passes the user's choice to the service and then closes the pop-up. It closes even if the source
// is no longer Melon's, so the user is not left with a modal window.
void ZQMelonPlayerViewController::answer(bool confirmed)
{
    if (const auto source = std::dynamic_pointer_cast<ZQMelonCPMSource>(serviceSource()))
        source->melonPopupAction(confirmed);
    closePopup();
}

// Closes the pop-up and frees the shared counter. It may be called with nothing open, as the
// destructor does, and by a player that does not hold the pop-up; the counter is then left alone,
// so another player's pop-up stays the single one.
void ZQMelonPlayerViewController::closePopup()
{
    if (m_miniPopup)
        if (QWidget *window = m_miniPopup->mainWindow())
            window->removeEventFilter(this);
    JQCommon::dropMiniPopup(m_miniPopup, m_modalSession, {m_miniUpperView, m_miniDownView});
    if (m_holdsPopup) {
        m_holdsPopup = false;
        s_radioPlayersMelonPopups = 0;
    }
}

// Does the part of the closing that cannot wait when the window itself is closed: it ends the
// modal session, frees the counter and removes the dimming from the main content. The pop-up's own
// objects stay until closePopup runs.
void ZQMelonPlayerViewController::popupWindowWillClose()
{
    if (m_modalSession != 0) {
        qm::ui::ModalRunner::instance().endModalSession(m_modalSession);
        // 0 stands for no session, so a second close event or the later closePopup does not find
        // one that has already ended.
        m_modalSession = 0;
    }
    if (m_holdsPopup) {
        m_holdsPopup = false;
        s_radioPlayersMelonPopups = 0;
    }
    ZQDimViewController::removeLoaderFromView(ZQMiniPopupController::mainContentView());
}

bool ZQMelonPlayerViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Close && m_miniPopup && watched == m_miniPopup->mainWindow()) {
        popupWindowWillClose();
        // The next answer builds the pop-up afresh.
        QPointer<ZQMelonPlayerViewController> self(this);
        // Queued because the window is still handling its close event and should not be taken down
        // from inside it. If a new pop-up was opened before this runs, m_holdsPopup is true again
        // and the new one is left standing.
        qm::mainQueue().async([self] {
            if (self && !self->m_holdsPopup)
                self->closePopup();
        });
    }
    // The event is passed on and not swallowed, so the window still closes in the usual way.
    return ZQServicePlayerViewController::eventFilter(watched, event);
}

// ---- Wisp

ZQWispPlayerViewController::ZQWispPlayerViewController()
    : ZQServicePlayerViewController(radioPlayerOptions(ZQSourceIDWispMusic))
{
}

void ZQWispPlayerViewController::loadView()
{
    ZQServicePlayerViewController::loadView();
    m_favoritesong = addMoreButton("favoritesong", QStringLiteral("PC_APP_PENDING_STRING22"), true, [this] { favoritesongAction(); });
    m_neverplaysong = addMoreButton("neverplaysong", QStringLiteral("Never play this song"), true, [this] { neverplaysongAction(); });
    m_addtomystations = addMoreButton("addtomystations", QStringLiteral("PC_APP_PENDING_STRING24"), true,
                                      [this] { addtomystationsAction(); });
}

// The two entries use the check in opposite senses. The favourite entry is checked while the song
// is a favourite (status 0). The station entry is checked while the station is not in the
// collection, and addtomystationsAction relies on that.
void ZQWispPlayerViewController::showItemFlags(const std::shared_ptr<ZQMusicItem> &item)
{
    if (item->feedbackStatus() == 0)
        setMoreToggle(m_favoritesong, true, QStringLiteral("PC_APP_PENDING_STRING21"));
    else
        setMoreToggle(m_favoritesong, false, QStringLiteral("PC_APP_PENDING_STRING22"));
    if (item->isincollection() == 1)
        setMoreToggle(m_addtomystations, false, QStringLiteral("PC_APP_PENDING_STRING23"));
    else
        setMoreToggle(m_addtomystations, true, QStringLiteral("PC_APP_PENDING_STRING24"));
}

// Checked after the click means add. Adding works on what the source is playing, removing names
// the item on show. The title then offers the opposite action, whether or not a source was there
// to ask.
void ZQWispPlayerViewController::favoritesongAction()
{
    const auto source = std::dynamic_pointer_cast<ZQWispMusicCPMSource>(serviceSource());
    if (m_favoritesong->isChecked()) {
        if (source)
            source->favoriteAdded();
        setMoreTitle(m_favoritesong, QStringLiteral("Unfavourite Song"));
    } else {
        if (source)
            source->favoriteRemoved(radioPlayerMediaId(m_currentMusicItem));
        setMoreTitle(m_favoritesong, QStringLiteral("Favourite song"));
    }
    endMoreAction();
}

void ZQWispPlayerViewController::neverplaysongAction()
{
    // The play/pause action depends on the source: without one no dislike is sent, and the music
    // is then left alone too. The dislike goes first, while the song is still the current one.
    if (const auto source = std::dynamic_pointer_cast<ZQWispMusicCPMSource>(serviceSource())) {
        source->setLikeStatus(false);
        if (const auto speaker = selectedSpeaker())
            speaker->sendPlayPauseAction();
    }
    endMoreAction();
}

void ZQWispPlayerViewController::addtomystationsAction()
{
    const auto source = std::dynamic_pointer_cast<ZQWispMusicCPMSource>(serviceSource());
    // Checked means remove here. For a station in the collection the entry starts unchecked, the
    // click checks it, the station is removed and the title offers to add it. For one outside it
    // the entry starts checked, the click unchecks it and the station is added. Changing the sense
    // in showItemFlags alone would swap the two requests.
    if (m_addtomystations->isChecked()) {
        if (source)
            source->RemoveFromLibraryCurrentPlaying();
        setMoreTitle(m_addtomystations, QStringLiteral("Add to My Stations"));
    } else {
        if (source)
            source->addToLibrary();
        setMoreTitle(m_addtomystations, QStringLiteral("Remove from My Stations"));
    }
    endMoreAction();
}
