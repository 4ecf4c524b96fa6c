/*
 * Lists the library's songs on a page and turns the user's choices into queue, playback and
 * favorites actions. The stack creates the page and answers its own play and add-to-queue clicks,
 * while the page's row menu works on the menu's rows. Additions to the queue follow one order on
 * both sides: a reason not to play, a missing queue and the queue limit can each stop the action
 * before the queue is changed, and the notification is posted after the change.
 */
#include "ui/library/ZQMyMacSongsViewControllers.h"

#include "model/ZQRequestConstants.h"
#include "model/content/ZQFavoritesManager.h"
#include "model/content/ZQMusicItem.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/sources/ZQLocalSource.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "ui/library/ZQLibraryContent.h"
#include "ui/library/ZQSongListCell.h"
#include "ui/library/ZQUICPlaybackMenuManager.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/widgets/ZQToastPopup.h"

#include <QMenu>

namespace {

void myMacSongsToastOver(QWidget *view, const QString &message)
{
    // Toasts go over the whole window instead of the page; without a view the message is dropped.
    if (view && view->window())
        ZQToastPopup::showToastPopupWithMessage(message, view->window());
}

} // namespace

// ---- the page

ZQMyMacSongsItemViewController::ZQMyMacSongsItemViewController(QObject *parent) : ZQDMSBaseSongsViewController(parent) {}

QList<ZQDMSBaseSongsViewController::Column> ZQMyMacSongsItemViewController::tableColumns() const
{
    return {{QString(kCheckboxColumnIdentifier), 24}, {QString(kAlbumArtColumnIdentifier), 36},
            {QString(kSongColumnIdentifier), 240},    {QString(kAlbumColumnIdentifier), 180},
            {QString(kSongNumberIdentifier), 40},     {QString(kArtistColumnIdentifier), 180},
            {QString(kPlaytimeColumnIdentifier), 70}};
}

void ZQMyMacSongsItemViewController::didSelectItemViewController()
{
    const auto library = ZQLocalSource::sharedLocalSource();
    // Without a library the page is loaded with an empty list, so rows from an earlier load do not
    // linger.
    reloadContent(zqValuesFromMusicItems(library ? ZQLibraryContent::allSongs(*library) : ZQMusicItemList()));
}

void ZQMyMacSongsItemViewController::loadMenu()
{
    QMenu *menu = ensureMenu();
    // Emptying the menu first lets this method run again without doubling the entries.
    menu->clear();
    QPointer<ZQMyMacSongsItemViewController> self(this);
    // Wraps a member function in a callback that checks the page still exists before calling it,
    // so the plain entries below need no guard of their own.
    const auto on = [self](void (ZQMyMacSongsItemViewController::*action)()) {
        return [self, action] {
            if (self)
                (self.data()->*action)();
        };
    };
    connect(menu->addAction(qm::localized("Play Song")), &QAction::triggered, this, on(&ZQMyMacSongsItemViewController::menuPlay));
    QMenu *speakers = menu->addMenu(qm::localized("HTS_SID_PLAYON_DIFFERENT_SPEAKER"));
    const auto items = ZQUICPlaybackMenuManager::speakersManager().speakerItemsList();
    // Playing on a different speaker needs at least two of them: one speaker, or no list at all,
    // leaves the submenu greyed.
    speakers->menuAction()->setEnabled(items && items->size() >= 2);
    QMenu *playlists = menu->addMenu(qm::localized("COM_SID_ADD_TO_PLAYLIST"));
    // The submenu is brought up to date each time it is about to open, so playlists created after
    // the menu was built can appear.
    connect(playlists, &QMenu::aboutToShow, this, [self, playlists] {
        if (self)
            self->menuNeedsUpdate(playlists);
    });
    connect(menu->addAction(qm::localized("HTS_SID_ADD_TO_QUEUE")), &QAction::triggered, this,
            on(&ZQMyMacSongsItemViewController::addToQueue));
    connect(menu->addAction(qm::localized("PC_APP_PENDING_STRING7")), &QAction::triggered, this,
            on(&ZQMyMacSongsItemViewController::menuaddToFavorites));
    reloadMenuSpeakers();
}

void ZQMyMacSongsItemViewController::reloadMenuSpeakers()
{
    ZQDMSBaseSongsViewController::reloadMenuSpeakers();
}

QMenu *ZQMyMacSongsItemViewController::tableViewMenuForRows(ZQSectionedTableView *table, const QList<int> &rows)
{
    return ZQDMSBaseSongsViewController::tableViewMenuForRows(table, rows);
}

ZQCustomImageTextCellView *ZQMyMacSongsItemViewController::makeTextCell() const
{
    auto *cell = new ZQSongListCell;
    // A column shows one text: the descriptions beside it stay hidden.
    cell->centerTextView()->hide();
    cell->rightTextView()->hide();
    return cell;
}

void ZQMyMacSongsItemViewController::menuPlay()
{
    // Unlike addToQueue(), this replaces the speaker's queue with the menu's songs.
    replaceQueueAndPlay(menuItemsWithSelectedRow(), notificationObject());
}

void ZQMyMacSongsItemViewController::addToQueue()
{
    const ZQMusicItemList list = menuItemsWithSelectedRow();
    const auto speaker = selectedSpeaker();
    // The lines below use the speaker without a null test, so they rely on an empty reason meaning
    // that there is a speaker to use.
    if (const QString why = ZQUICPlaybackMenuManager::whyThisComputerCannotPlay(speaker); !why.isEmpty()) {
        myMacSongsToastOver(view(), why);
        return;
    }
    if (!speaker->queuelist())
        return;
    // The limit is judged on the queue as it would be after the addition, not on the new songs
    // alone. A refusal leaves the queue untouched.
    if (!ZQQueueLimit::admits(ZQQueueLimit::grown(speaker->queuelist()->items(), list), view()))
        return;
    speaker->queuelist()->addItemsFromArray(list);
    // Posted after the songs are in, so an observer that reads the queue on this notice finds them
    // there.
    qm::NotificationCenter::defaultCenter().post(QString(kZQThisMacQueuelistSongsAddedToQueueNotification),
                                                 notificationObject());
    myMacSongsToastOver(view(), qm::localized("HTS_SID_ADDED_TO_YOUR_QUEUE"));
}

void ZQMyMacSongsItemViewController::menuaddToFavorites()
{
    const auto library = ZQLocalSource::sharedLocalSource();
    if (!library)
        return;
    ZQMusicItemList songs;
    // An item can stand for several songs, so its whole content is appended; an item that yields
    // no content is passed over.
    for (const auto &item : menuItemsWithSelectedRow())
        if (const auto content = ZQMusicItem::contentFromSource(library, item))
            songs += *content;
    library->addSongsToFavorites(songs);
    myMacSongsToastOver(view(), qm::localized("HTS_SID_ADDED_YOUR_FAVORITES"));
}

void ZQMyMacSongsItemViewController::addToFavorites()
{
    const auto library = ZQLocalSource::sharedLocalSource();
    if (!library)
        return;
    ZQMusicItemList chosen = selectedItems();
    // Checked songs take precedence: with three checked, those three are added and the highlighted
    // row is ignored. The row is used when nothing is checked.
    if (chosen.isEmpty())
        if (const auto row = itemAtSelectedRow())
            chosen.append(row);
    ZQMusicItemList songs;
    for (const auto &item : chosen)
        if (const auto content = ZQMusicItem::contentFromSource(library, item))
            songs += *content;
    library->addSongsToFavorites(songs);
    myMacSongsToastOver(view(), qm::localized("HTS_SID_ADDED_YOUR_FAVORITES"));
    // The checks are cleared once the songs are handed over; menuaddToFavorites() leaves them as
    // they are.
    setItemsSelected(false);
}

void ZQMyMacSongsItemViewController::menuSelectSpeaker(QAction *entry)
{
    ZQDMSBaseSongsViewController::menuSelectSpeaker(entry);
}

// ---- the stack

ZQMyMacSongsStackedViewController::ZQMyMacSongsStackedViewController(QObject *parent)
    : ZQLocalSourceStackedViewController(parent)
{
    setTitle(qm::localized("COM_TV_SID_SONGS"));
}

void ZQMyMacSongsStackedViewController::loadView()
{
    ZQLocalSourceStackedViewController::loadView();
    // The favorites manager is reached for here whatever the outcome; the log line appears only
    // when there are favorites.
    if (!ZQFavoritesManager::sharedInstance().favorites().isEmpty())
        qm::log(QStringLiteral("Favorites Manager is Created"));
    auto page = std::make_shared<ZQMyMacSongsItemViewController>();
    // The page gets its parent before its view loads, and its view is loaded before the push, so
    // it arrives on the stack ready to show.
    page->setParentViewController(this);
    page->loadViewIfNeeded();
    pushItemViewController(page);
}

void ZQMyMacSongsStackedViewController::didClickPlay()
{
    const ZQMusicItemList items = selectedItems();
    if (items.isEmpty())
        return;
    const auto speaker = selectedSpeaker();
    if (const QString why = ZQUICPlaybackMenuManager::whyThisComputerCannotPlay(speaker); !why.isEmpty()) {
        showToast(why);
        return;
    }
    if (!speaker->queuelist())
        return;
    // The limit is tested on the chosen songs alone, whereas didClickAddToQueue() counts the songs
    // already queued as well.
    if (!ZQQueueLimit::admits(items, view()))
        return;
    speaker->queuelist()->addItems(items);
    // The notification's object carries this stack's address without owning it. Observers can
    // compare it, but holding it does not keep the stack alive.
    qm::NotificationCenter::defaultCenter().post(QString(kZQThisMacQueuelistSongsAddedForPlayNotification),
                                                 std::shared_ptr<void>(std::shared_ptr<void>(), this));
}

void ZQMyMacSongsStackedViewController::didClickAddToQueue()
{
    const ZQMusicItemList items = selectedItems();
    if (items.isEmpty())
        return;
    const auto speaker = selectedSpeaker();
    if (const QString why = ZQUICPlaybackMenuManager::whyThisComputerCannotPlay(speaker); !why.isEmpty()) {
        showToast(why);
        return;
    }
    if (!speaker->queuelist())
        return;
    // As in the page's addToQueue(), the combined queue must pass the limit before anything is
    // added, so the songs go in together or not at all.
    if (!ZQQueueLimit::admits(ZQQueueLimit::grown(speaker->queuelist()->items(), items), view()))
        return;
    speaker->queuelist()->addItemsFromArray(items);
    qm::NotificationCenter::defaultCenter().post(QString(kZQThisMacQueuelistSongsAddedToQueueNotification),
                                                 std::shared_ptr<void>(std::shared_ptr<void>(), this));
    showToast(qm::localized("HTS_SID_ADDED_TO_YOUR_QUEUE"));
}
