/*
 * Drives playback on the selected speaker for songs that come from a media server. Button presses
 * become commands to the speaker, which is looked up afresh each time and may be null. Item
 * updates come back through setCurrentMusicItem, which sets the time bar, the clock and the
 * favourite button. Queue clicks and the album-art menu both use sourceForItem to decide which
 * server a song plays from, then hand the song to the playback manager. The pop-over buttons and
 * the menu are held by QPointer, so they read as null once deleted.
 */
#include "ui/player/ZQMyMacPlayerViewController.h"

#include "model/ZQRequestConstants.h"
#include "model/content/ZQMusicItem.h"
#include "model/registry/ZQMixedSpeakerListItem.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/sources/ZQDMSSource.h"
#include "model/sources/ZQLocalSource.h"
#include "model/sources/ZQLocalSourceLink.h"
#include "model/sources/ZQSourceSet.h"
#include "model/speaker/ZQSpeaker.h"
#include "model/util/ZQMusicItemHelper.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/Resources.h"
#include "ui/library/ZQUICPlaybackMenuManager.h"
#include "ui/platform/Fonts.h"
#include "ui/shell/ZQPlaylistsLink.h"
#include "ui/widgets/ZQImageView.h"
#include "ui/widgets/ZQToastPopup.h"
#include "ui/widgets/tables/ZQCustomMenuTableView.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace {

// The width sizes the pop-over and also limits the button titles; two buttons of 28 make the
// pop-over 56 high.
constexpr int kMyMacPlayerMoreButtonWidth = 180;
constexpr int kMyMacPlayerMoreButtonHeight = 28;

// The title in the button's width, cut at the tail with "…" when it does not fit.
void myMacPlayerSetTailTruncatedTitle(QPushButton *button, const QString &key)
{
    // Callers pass QPointer members, which turn null when the button has been deleted.
    if (!button)
        return;
    const QString text = qm::localized(key);
    button->setProperty("titleKey", key);
    button->setToolTip(text);
    // Leaves 16 pixels of the 180 free, so a title wider than 164 is cut; the tooltip above keeps
    // the full text.
    button->setText(button->fontMetrics().elidedText(text, Qt::ElideRight, kMyMacPlayerMoreButtonWidth - 16));
}

// False also when there is no item, no library or no favourites list. Otherwise it walks the whole
// list and lets isEqual decide, so the cost grows with the number of favourites.
bool myMacPlayerFavouritesContain(const std::shared_ptr<ZQMusicItem> &item)
{
    const auto library = ZQLocalSource::sharedLocalSource();
    const auto favourites = library ? library->favorites() : std::nullopt;
    if (!item || !favourites)
        return false;
    for (const auto &favourite : *favourites)
        if (favourite && favourite->isEqual(item.get()))
            return true;
    return false;
}

} // namespace

ZQMyMacPlayerViewController::ZQMyMacPlayerViewController() = default;

ZQMyMacPlayerViewController::~ZQMyMacPlayerViewController()
{
    // reloadMenu creates the menu without a parent, so nothing else deletes it. If it was never
    // made the pointer is null and the delete does nothing.
    delete m_albumArtMenu.data();
}

// Asked again at every call, so a command goes to the speaker selected at that moment. The result
// can be null and callers must test it.
std::shared_ptr<ZQSpeaker> ZQMyMacPlayerViewController::speaker() const
{
    return ZQUICPlaybackMenuManager::speakersManager().selectedZQSpeaker();
}

// ---- building

void ZQMyMacPlayerViewController::buildView(QWidget *rootView)
{
    ZQDefaultPlayerViewController::buildView(rootView);
    buildMorePopover();
}

void ZQMyMacPlayerViewController::buildMorePopover()
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("mymacMoreView"));
    content->setFixedSize(kMyMacPlayerMoreButtonWidth, 2 * kMyMacPlayerMoreButtonHeight);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Each pair holds the address of the member to fill and the object name, so both buttons get
    // the same look from one body.
    for (auto [slot, name] : {std::pair{&m_addtofavorite, "addtofavorite"}, std::pair{&m_addtoplaylist, "addtoplaylist"}}) {
        auto *button = new QPushButton(content);
        button->setObjectName(QLatin1String(name));
        button->setFlat(true);
        button->setFixedHeight(kMyMacPlayerMoreButtonHeight);
        button->setFont(qm::ui::regularGuiFont(12));
        QPalette palette = button->palette();
        palette.setColor(QPalette::ButtonText, Qt::white);
        button->setPalette(palette);
        column->addWidget(button);
        *slot = button;
    }
    // Because the button is checkable, Qt flips its state before it emits clicked. addToFavorites
    // depends on that: it reads the checked state as what the user now wants.
    m_addtofavorite->setCheckable(true);
    connect(m_addtofavorite, &QPushButton::clicked, this, [this] { addToFavorites(); });
    connect(m_addtoplaylist, &QPushButton::clicked, this, [this] { addToPlaylist(); });
    // Starts with the title for a song that is not a favourite; setCurrentMusicItem corrects it
    // when an item arrives.
    myMacPlayerSetTailTruncatedTitle(m_addtofavorite, QStringLiteral("PC_APP_PENDING_STRING7"));
    myMacPlayerSetTailTruncatedTitle(m_addtoplaylist, QStringLiteral("COM_SID_ADD_TO_PLAYLIST"));
    setMorePopoverContent(content);
}

void ZQMyMacPlayerViewController::loadView()
{
    ZQDefaultPlayerViewController::loadView();
    // Seeking is this player's: the default leaves the bar disabled.
    m_timeBar->setEnabled(true);
    if (playerMode() == 1) {
        m_albumThumbnail->setRightClickEnabled(true);
        // Qt emits customContextMenuRequested only under this policy. The signal gives a position
        // inside the thumbnail, which has to be mapped to the screen for popup.
        m_albumThumbnail->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(m_albumThumbnail, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
            if (m_albumArtMenu)
                m_albumArtMenu->popup(m_albumThumbnail->mapToGlobal(at));
        });
        reloadMenu();
    }
}

bool ZQMyMacPlayerViewController::eventFilter(QObject *watched, QEvent *event)
{
    // Closes the slider pop-up when the view is hidden. The event is still passed on, so the
    // parent class sees it as well.
    if (watched == view() && event->type() == QEvent::Hide)
        closeSliderPopUp();
    return ZQDefaultPlayerViewController::eventFilter(watched, event);
}

// ---- requests

void ZQMyMacPlayerViewController::initialRequests()
{
    // The two modes are asked for after the parent's own requests; both calls do nothing when no
    // speaker is selected.
    ZQDefaultPlayerViewController::initialRequests();
    repeatModeRequest();
    shuffleModeRequest();
}

void ZQMyMacPlayerViewController::repeatModeRequest()
{
    if (const auto s = speaker())
        s->performActionWithTemplateAndParams(kUICGetRepeatMode);
}

void ZQMyMacPlayerViewController::shuffleModeRequest()
{
    if (const auto s = speaker())
        s->performActionWithTemplateAndParams(kUICGetShuffleMode);
}

QString ZQMyMacPlayerViewController::playButtonActionName() const
{
    return kUICSetPlaybackControl;
}

// ---- showing an item

void ZQMyMacPlayerViewController::setCurrentMusicItem(const std::shared_ptr<ZQMusicItem> &item)
{
    // Comes before the tests, so a null item or a view that is not set up still leaves the clock
    // stopped.
    stopTimer();
    if (!item || !isSetUp())
        return;
    // Taken before the parent class receives the item, so the code below works with the values as
    // they came in.
    const double length = item->length();
    const double playtime = item->playtime();
    const bool favourite = myMacPlayerFavouritesContain(item);
    ZQDefaultPlayerViewController::setCurrentMusicItem(item);
    // A length of 0 keeps the old range and label. The range is set before the position: when a
    // 240 s song follows one of 180 s, position 200 needs the range 0 to 240 first.
    if (length != 0 && length != m_timeBar->maxValue()) {
        m_timeBar->setRange(0, length);
        m_songLength->setText(ZQMusicItemHelper::stringFromTimeInterval(length));
    }
    // Compared as float because the bar holds a float. A double such as 12.1 differs from its
    // float form, and a direct comparison would find a change at every update.
    if (float(playtime) != m_timeBar->floatValue()) {
        m_timeBar->setFloatValue(float(playtime));
        m_playtime->setText(ZQMusicItemHelper::stringFromTimeInterval(playtime));
    }
    // Restarted at every update while playing: the clock ticks in step with the speaker's report.
    const int status = item->playbackStatus();
    // Status 0 and 1 count as playing here and in playPauseBtnAction; the two tests must stay
    // alike, or the clock and the button would disagree.
    if (status == 0 || status == 1)
        startTimer();
    else
        stopTimer();
    myMacPlayerSetTailTruncatedTitle(m_addtoplaylist, QStringLiteral("COM_SID_ADD_TO_PLAYLIST"));
    m_addtofavorite->setChecked(favourite);
    myMacPlayerSetTailTruncatedTitle(m_addtofavorite, favourite ? QStringLiteral("PC_APP_PENDING_STRING6")
                                                     : QStringLiteral("PC_APP_PENDING_STRING7"));
}

// ---- transport

void ZQMyMacPlayerViewController::playPauseBtnAction()
{
    // Without an item the status is taken as 3, so the press asks for "resume". The clock is
    // switched at once, without waiting for the speaker; the next item update sets it again from
    // the reported status.
    const int status = m_currentMusicItem ? m_currentMusicItem->playbackStatus() : 3;
    QString word;
    if (status == 0 || status == 1) {
        word = QLatin1String(kStatePause);
        stopTimer();
    } else {
        word = QLatin1String(kStateResume);
        startTimer();
    }
    const auto s = speaker();
    if (!s)
        return;
    s->sendPlayPauseAction();
    s->performActionWithTemplateAndParams(playButtonActionName(), {word});
}

void ZQMyMacPlayerViewController::previousSongBtnAction()
{
    if (const auto s = speaker()) {
        s->sendPlayPauseAction();
        s->performActionWithTemplateAndParams(kUICSetTrickMode, {QStringLiteral("previous")});
    }
}

void ZQMyMacPlayerViewController::nextSongBtnAction()
{
    if (const auto s = speaker()) {
        s->sendPlayPauseAction();
        s->performActionWithTemplateAndParams(kUICSetTrickMode, {QStringLiteral("next")});
    }
}

void ZQMyMacPlayerViewController::repeatBtnAction()
{
    resizeBlockViewAndAddItAsSubview();
    // No item counts as mode 0, so the first press gives "all". Mode 1 gives 2 and "one"; modes 2
    // and above match neither test and keep the preset 0 and "off".
    const int current = m_currentMusicItem ? m_currentMusicItem->repeatMode() : 0;
    unsigned next = 0;
    QString word = QStringLiteral("off");
    if (current == 1)
        next = 2, word = QStringLiteral("one");
    else if (current == 0)
        next = 1, word = QStringLiteral("all");
    // The manager gets the mode as a number and the speaker gets it as a word, so next and word
    // must always be set together.
    if (ZQBasePlayerViewControllerDelegate *manager = playerDelegate())
        manager->player(this, {{QString::fromLatin1(kZQPlayerRepeatProperty), QVariant::fromValue(next)}});
    if (const auto s = speaker())
        s->performActionWithTemplateAndParams(kUICSetRepeatMode, {word});
}

void ZQMyMacPlayerViewController::shuffleBtnAction()
{
    resizeBlockViewAndAddItAsSubview();
    const int current = m_currentMusicItem ? m_currentMusicItem->shuffleMode() : 0;
    // Any mode other than 0 counts as on, so a press turns it off; with no item the press turns
    // shuffle on.
    const unsigned next = current == 0 ? 1 : 0;
    if (ZQBasePlayerViewControllerDelegate *manager = playerDelegate())
        manager->player(this, {{QString::fromLatin1(kZQPlayerShuffleProperty), QVariant::fromValue(next)}});
    if (const auto s = speaker())
        s->performActionWithTemplateAndParams(kUICSetShuffleMode, {next == 1 ? QStringLiteral("on") : QStringLiteral("off")});
}

// ---- the queue

std::shared_ptr<ZQSource> ZQMyMacPlayerViewController::sourceForItem(const std::shared_ptr<ZQMusicItem> &item,
                                                                     const std::shared_ptr<ZQSpeaker> &speaker)
{
    if (!item)
        return nullptr;
    // The library is recognised by its fixed id or by its name. The empty test keeps an item
    // without a service name from matching a library whose name is empty.
    const auto local = ZQLocalSourceLink::localSource();
    const QString service = item->cpname();
    if (service == ZQSourceIDMyMac || (local && !service.isEmpty() && local->name() == service))
        return local;
    // With a null speaker there is no server list, so only the library can be found. A name that
    // is not in the list gives null, which callers take as "cannot be played".
    const auto servers = speaker ? speaker->dmsSources() : nullptr;
    const auto server = servers ? servers->sourceWithName(service) : nullptr;
    // The speaker lists this computer's own server among the others: its songs are the library's.
    if (server && local && ZQLocalSource::isLocalLibrarySource(server))
        return local;
    return server;
}

void ZQMyMacPlayerViewController::doubleClickRow()
{
    const int row = playlistTableView()->correctedSelectedRow();
    const auto item = rowItem(row);
    if (row < 0 || !item)
        return;
    auto source = sourceForItem(item, speaker());
    // An entry that names no server is one of the queue this player shows.
    if (!source && item->cpname().isEmpty()) {
        const auto shown = currentSource();
        if (shown && (shown == ZQLocalSourceLink::localSource() || std::dynamic_pointer_cast<ZQDMSSource>(shown)))
            source = shown;
    }
    if (!source) {
        qm::log(QStringLiteral("Queue: no server plays \"%1\" of \"%2\"").arg(item->title(), item->cpname()));
        return;
    }
    // The early return has ruled out a negative row, so the conversion to unsigned keeps its
    // value.
    ZQUICPlaybackMenuManager::sharedInstance().playMusicItems({item}, ZQLibraryItemKind::Song, source, unsigned(row));
}

// ---- the more pop-over

void ZQMyMacPlayerViewController::moreBtnAction()
{
    displayMoreBtnPopUp();
}

void ZQMyMacPlayerViewController::addToFavorites()
{
    const auto s = speaker();
    // The item is the one the speaker reports now, not m_currentMusicItem, which menuPlay uses.
    const auto item = s ? s->musicItem() : nullptr;
    const auto library = ZQLocalSource::sharedLocalSource();
    const bool add = m_addtofavorite->isChecked();
    // Stays false when the item or library is missing, or when the library turns the change down.
    // Only a true result sends the notification and shows the toast.
    const bool done = item && library && (add ? library->addSongToFavorites(item) : library->removeFromFavorites(item));
    if (done) {
        qm::NotificationCenter::defaultCenter().post(kZQThisMacFavoritesDidChangeNotification);
        if (QWidget *host = view() ? view()->window() : nullptr)
            ZQToastPopup::showToastPopupWithMessage(
                qm::localized(add ? "HTS_SID_ADDED_YOUR_FAVORITES" : "COM_TV_SID_REMOVED_FROM_FAVORITES"), host);
    } else {
        // Nothing changed in the library: the button shows what it holds.
        qm::log(QStringLiteral("Favourites: \"%1\" not %2").arg(item ? item->title() : QString(), add ? "added" : "removed"));
        m_addtofavorite->setChecked(myMacPlayerFavouritesContain(item));
    }
    // Reads the button after a failed change has been put back, so the title matches the checked
    // state on both paths.
    myMacPlayerSetTailTruncatedTitle(m_addtofavorite, m_addtofavorite->isChecked() ? QStringLiteral("PC_APP_PENDING_STRING6")
                                                                       : QStringLiteral("PC_APP_PENDING_STRING7"));
    hideMorePopupOnMouseClick();
    m_moreBtn->setChecked(false);
}

void ZQMyMacPlayerViewController::addToPlaylist()
{
    const auto s = speaker();
    const auto item = s ? s->musicItem() : nullptr;
    // Without an item no sheet is requested, but the pop-over closes all the same.
    if (item)
        qm::NotificationCenter::defaultCenter().post(kShowAddToPlaylist, nullptr,
                                                     ZQPlaylistsLink::userInfoWithMusicItems({item}));
    hideMorePopupOnMouseClick();
}

// ---- the album-art menu (player mode 1)

void ZQMyMacPlayerViewController::reloadMenu()
{
    // The menu object is kept between calls and only its entries are replaced, so pointers from
    // albumArtMenu() stay valid.
    if (!m_albumArtMenu)
        m_albumArtMenu = new QMenu;
    QMenu *menu = m_albumArtMenu;
    // actions() returns a list of its own, so removing entries inside the loop does not disturb
    // it. deleteLater waits for the event loop, so an action whose signal is still being delivered
    // is not destroyed during the call.
    for (QAction *old : menu->actions()) {
        menu->removeAction(old);
        old->deleteLater();
    }
    auto *title = new QWidgetAction(this);
    auto *titleView = new QWidget;
    titleView->setMinimumSize(150, 25);
    auto *label = new QLabel(qm::localized("HTS_SID_PLAYON_DIFFERENT_SPEAKER"), titleView);
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(15, 0, 150, 20);
    QFont font = label->font();
    font.setPointSizeF(15);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    // The widget action takes ownership of titleView. Disabling the action makes it a heading that
    // cannot be chosen.
    title->setDefaultWidget(titleView);
    title->setEnabled(false);
    menu->addAction(title);
    menu->addSeparator();
    // The callback holds a QPointer because an entry might be triggered after this player is gone;
    // self is then null and nothing happens.
    QPointer<ZQMyMacPlayerViewController> self(this);
    for (QAction *entry : ZQUICPlaybackMenuManager::sharedInstance().menuSpeakersListWithTarget(this, [self](QAction *chosen) {
             if (self)
                 self->menuPlay(chosen);
         }))
        menu->addAction(entry);
}

void ZQMyMacPlayerViewController::menuPlay(QAction *entry)
{
    // The entry carries its list item as a shared pointer in its data. Data of another type
    // converts to null, and so an entry without a speaker ends at the test below.
    const auto chosen = entry ? entry->data().value<std::shared_ptr<ZQMixedSpeakerListItem>>() : nullptr;
    const auto target = chosen ? chosen->speaker() : nullptr;
    const auto item = m_currentMusicItem;
    if (!target || !item)
        return;
    // Servers are looked up in the list of the speaker selected now, not in that of the target.
    const auto source = sourceForItem(item, speaker());
    if (!source) {
        qm::log(QStringLiteral("Album-art menu: no server plays \"%1\"").arg(item->title()));
        return;
    }
    // This overload names the target speaker, so the song goes there and not to the selected one.
    ZQUICPlaybackMenuManager::sharedInstance().playMusicItems({item}, ZQLibraryItemKind::Song, target, source, 0);
}

// ---- going

void ZQMyMacPlayerViewController::cleanUp()
{
    // The base's sends still go; the queue pop-over is not this player's to close.
    ZQBasePlayerViewController::cleanUp();
    // Ends the clock, so it does not go on ticking for a player that is being put away.
    stopTimer();
    closePopOver();
}
