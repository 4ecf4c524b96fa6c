/*
 * Lists the library's favourite songs and lets the menu or the control bar play, queue or remove
 * them. The page reads its rows from the library, and neither removal path edits the table's rows
 * itself: each changes the library and then posts the favourites notification, which the page
 * observes in order to read the list again. Menu actions for queueing and removing fall back to
 * the selected row when nothing is ticked, while the control bar works on ticked songs only.
 */
#include "ui/library/ZQMyMacFavoritesViewControllers.h"

#include "model/ZQRequestConstants.h"
#include "model/content/ZQMusicItem.h"
#include "model/content/ZQQueuelist.h"
#include "model/sources/ZQLocalSource.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/Resources.h"
#include "ui/library/ZQLibraryContent.h"
#include "ui/library/ZQMyMacBrowseStackedViewController.h"
#include "ui/library/ZQQueueLimit.h"
#include "ui/library/ZQUICPlaybackMenuManager.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/widgets/ZQToastPopup.h"

#include <QMenu>

namespace {

void myMacFavoritesToastOver(QWidget *host, const QString &message)
{
    // The toast belongs to the whole window, not to the page; without a view there is nothing to
    // show it over and the message is dropped.
    if (host && host->window())
        ZQToastPopup::showToastPopupWithMessage(message, host->window());
}

void myMacFavoritesDidChange()
{
    // Must follow the change to the library, since observers read the favourites again in
    // response.
    qm::NotificationCenter::defaultCenter().post(QString(kZQThisMacFavoritesDidChangeNotification));
}

} // namespace

// ---- the page

ZQMyMacFavoritesItemViewController::ZQMyMacFavoritesItemViewController(QObject *parent)
    : ZQDMSBaseSongsViewController(parent)
{
}

ZQMyMacFavoritesItemViewController::~ZQMyMacFavoritesItemViewController() = default;

QList<ZQDMSBaseSongsViewController::Column> ZQMyMacFavoritesItemViewController::tableColumns() const
{
    return {{QString(kCheckboxColumnIdentifier), 24}, {QString(kAlbumArtColumnIdentifier), 36},
            {QString(kSongColumnIdentifier), 240},    {QString(kAlbumColumnIdentifier), 180},
            {QString(kSongNumberIdentifier), 40},     {QString(kArtistColumnIdentifier), 180},
            {QString(kPlaytimeColumnIdentifier), 70}, {QString(kGenreColumnIdentifier), 120}};
}

void ZQMyMacFavoritesItemViewController::connectViews()
{
    ZQDMSBaseSongsViewController::connectViews();
    QPointer<ZQMyMacFavoritesItemViewController> self(this);
    // Delivery goes through the main queue, because the handler reloads a table. The QPointer
    // makes a notification that arrives after the page is gone do nothing.
    m_tokens.push_back(qm::NotificationCenter::defaultCenter().addObserver(
        QString(kZQThisMacFavoritesDidChangeNotification), nullptr, &qm::mainQueue(), [self](const qm::Notification &) {
            if (self)
                self->didSelectItemViewController();
        }));
}

void ZQMyMacFavoritesItemViewController::didSelectItemViewController()
{
    const auto library = ZQLocalSource::sharedLocalSource();
    const ZQMusicItemList songs = library ? ZQLibraryContent::favorites(*library) : ZQMusicItemList();
    // Ticks are dropped before the new rows arrive, so none carries over to a list whose rows may
    // have moved. With no library the list becomes empty.
    setItemsSelected(false);
    reloadContent(zqValuesFromMusicItems(songs));
}

void ZQMyMacFavoritesItemViewController::loadMenu()
{
    QMenu *menu = ensureMenu();
    menu->clear();
    QPointer<ZQMyMacFavoritesItemViewController> self(this);
    // Turns a member function into a guarded menu handler. The returned lambda holds its own
    // copies of the pointer and the action, so it stays valid after loadMenu has returned.
    const auto on = [self](void (ZQMyMacFavoritesItemViewController::*action)()) {
        return [self, action] {
            if (self)
                (self.data()->*action)();
        };
    };
    connect(menu->addAction(qm::localized("Play Song")), &QAction::triggered, this,
            on(&ZQMyMacFavoritesItemViewController::menuPlay));
    menu->addMenu(qm::localized("HTS_SID_PLAYON_DIFFERENT_SPEAKER"));
    QMenu *playlists = menu->addMenu(qm::localized("COM_SID_ADD_TO_PLAYLIST"));
    // Filled on opening, so the submenu is refreshed each time and not just when the menu is
    // built.
    connect(playlists, &QMenu::aboutToShow, this, [self, playlists] {
        if (self)
            self->menuNeedsUpdate(playlists);
    });
    connect(menu->addAction(qm::localized("HTS_SID_ADD_TO_QUEUE")), &QAction::triggered, this,
            on(&ZQMyMacFavoritesItemViewController::addToQueue));
    connect(menu->addAction(qm::localized("COM_IDWS_MOIP_SKYPE_REMOVE_KR_MNT")), &QAction::triggered, this,
            on(&ZQMyMacFavoritesItemViewController::removeFromFavorites));
    refreshSpeakerSubmenu();
}

ZQMusicItemList ZQMyMacFavoritesItemViewController::menuSongs() const
{
    // Ticked songs win over the selected row: with three songs ticked and a fourth row selected,
    // the result is the three. Only when nothing is ticked does the selected row count, and with
    // neither the list handed to songsOf is empty.
    ZQMusicItemList chosen = selectedItems();
    if (chosen.isEmpty())
        if (const auto row = itemAtSelectedRow())
            chosen.append(row);
    return ZQMyMacQueueRoads::songsOf(chosen, ZQLibraryItemKind::Song);
}

void ZQMyMacFavoritesItemViewController::menuPlay()
{
    ZQDMSBaseSongsViewController::menuPlay();
}

void ZQMyMacFavoritesItemViewController::addToQueue()
{
    ZQMyMacQueueRoads::addToQueue(menuSongs(), notificationObject(), view());
}

void ZQMyMacFavoritesItemViewController::removeFromFavorites()
{
    const auto library = ZQLocalSource::sharedLocalSource();
    const ZQMusicItemList songs = menuSongs();
    // Leaves before the toast, so no removal is announced when there was nothing to remove.
    if (!library || songs.isEmpty())
        return;
    library->removeSongsFromFavorites(songs);
    myMacFavoritesToastOver(view(), qm::localized("COM_TV_SID_REMOVED_FROM_FAVORITES"));
    // The ticks are cleared before the notification goes out, so the removed songs do not remain
    // chosen. The rows themselves disappear through the reload that the notification sets off.
    setSelectedItems({});
    updateItemsSelection();
    myMacFavoritesDidChange();
}

void ZQMyMacFavoritesItemViewController::menuSelectSpeaker(QAction *entry)
{
    ZQDMSBaseSongsViewController::menuSelectSpeaker(entry);
}

// ---- the stack

ZQMyMacFavoritesStackedViewController::ZQMyMacFavoritesStackedViewController(QObject *parent)
    : ZQLocalSourceStackedViewController(parent)
{
    setTitle(qm::localized("COM_SID_FAVORITES"));
}

void ZQMyMacFavoritesStackedViewController::loadView()
{
    ZQLocalSourceStackedViewController::loadView();
    m_page = std::make_shared<ZQMyMacFavoritesItemViewController>();
    // The parent is set before the view loads, so code run during loading can already reach the
    // stack; the page is pushed only once it is ready.
    m_page->setParentViewController(this);
    m_page->loadViewIfNeeded();
    pushItemViewController(m_page);
}

void ZQMyMacFavoritesStackedViewController::didClickPlay()
{
    // Only ticked songs count here; the selected row is not used as a fallback as it is in the
    // page's menu.
    const ZQMusicItemList songs = ZQMyMacQueueRoads::songsOf(selectedItems(), ZQLibraryItemKind::Song);
    if (songs.isEmpty())
        return;
    const auto speaker = selectedSpeaker();
    // An empty answer means playback may go on; otherwise the text is the reason and is shown to
    // the user.
    if (const QString why = ZQUICPlaybackMenuManager::whyThisComputerCannotPlay(speaker); !why.isEmpty()) {
        showToast(why);
        return;
    }
    // Both checks come before playback starts, so a refused list leaves neither the player nor the
    // queue changed.
    if (!speaker->queuelist() || !ZQQueueLimit::admits(songs, view()))
        return;
    ZQUICPlaybackMenuManager::sharedInstance().playMusicItems(songs, ZQLibraryItemKind::Song, 0);
    speaker->queuelist()->addItems(songs);
}

void ZQMyMacFavoritesStackedViewController::didClickAddToQueue()
{
    ZQMyMacQueueRoads::addToQueue(ZQMyMacQueueRoads::songsOf(selectedItems(), ZQLibraryItemKind::Song),
                                  std::shared_ptr<void>(std::shared_ptr<void>(), this), view());
}

void ZQMyMacFavoritesStackedViewController::didClickDelete()
{
    const auto library = ZQLocalSource::sharedLocalSource();
    const ZQMusicItemList chosen = selectedItems();
    if (!library || chosen.isEmpty())
        return;
    // The ticked items go to the library directly, without the songsOf step used for playing and
    // queueing.
    library->removeSongsFromFavorites(chosen);
    myMacFavoritesDidChange();
}

void ZQMyMacFavoritesStackedViewController::updateItemsSelection()
{
    // There may be no control panel, in which case there is nothing to refresh.
    if (ZQControlPanelViewController *panel = controlPanelViewController())
        panel->updateState();
}
