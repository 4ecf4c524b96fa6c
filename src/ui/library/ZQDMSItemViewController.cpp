/*
 * Implements what the library pages share around a list of music items, shown either in a table or
 * in a grid of tiles. A menu action starts from the selected items, or from the one at songIndex,
 * and ends in the playback menu manager or in ZQPlaylistsLink, which holds the stored playlists.
 * menuNeedsUpdate builds the entries that menuSelectPlaylist later resolves by name, and
 * validateMenuItem decides which of them are enabled. The table, grid and menu come from the page
 * and are held weakly, so the methods test them before use.
 */
#include "ui/library/ZQDMSItemViewController.h"

#include "model/content/ZQMusicItem.h"
#include "model/registry/ZQMixedSpeakerListItem.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Archive.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "ui/platform/DragTypes.h"
#include "ui/shell/ZQPlaylistsLink.h"
#include "model/registry/ZQSpeakersManager.h"
#include "ui/widgets/ZQCustomCollectionView.h"
#include "ui/widgets/ZQToastPopup.h"
#include "ui/widgets/tables/ZQCustomMenuTableView.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMimeData>

namespace {

// An add-to-playlist entry names its playlist by name: the store keeps names unique.
constexpr const char *kPlaylistNameProperty = "qmPlaylistName";

// Falls back to the active window when the view is null. That may be null too, as when another
// application has the focus, so callers test the result.
QWidget *contentViewOf(QWidget *view)
{
    if (view && view->window())
        return view->window();
    return QApplication::activeWindow();
}

} // namespace

ZQDMSItemViewController::ZQDMSItemViewController(QObject *parent) : ZQItemViewController(parent) {}

ZQDMSItemViewController::~ZQDMSItemViewController()
{
    m_tokens.clear();
}

unsigned ZQDMSItemViewController::playControlButtonsState()
{
    return selectedItems().isEmpty() ? 1 : 0;
}

void ZQDMSItemViewController::updateCurrentMusicItem(const std::shared_ptr<ZQMusicItem> &)
{
    if (m_musicItemsTable) {
        m_musicItemsTable->reloadDataWithPreservedSelection();
        return;
    }
    // Tiles are redrawn, not made anew: their covers and hover state stay.
    if (ZQCustomCollectionView *grid = collectionView()) {
        // The item passed in is not used: the tiles follow whatever the selected speaker holds
        // now. With no speaker, every tile is set to not playing.
        const auto speaker = selectedSpeaker();
        const auto current = speaker ? speaker->musicItem() : nullptr;
        for (qsizetype i = 0; i < grid->count(); ++i) {
            ZQCustomCollectionItem *tile = grid->itemAtIndex(i);
            const auto item = tile ? tile->representedObject() : nullptr;
            // An empty media id never counts as a match; otherwise a current item without an id
            // would light up each tile that lacks one as well.
            if (tile)
                tile->setPlaying(item && current && !current->mediaId().isEmpty()
                                 && current->mediaId() == item->mediaId());
        }
        grid->viewport()->update();
    }
}

void ZQDMSItemViewController::playMusicItemAtIndex(int index, ZQLibraryItemKind kind, QAction *speakerEntry)
{
    const auto item = zqMusicItemAt(contentItems(), index);
    if (!item || !speakerEntry)
        return;
    // The submenu entry carries its speaker item as action data. An action holding other data
    // yields a null pointer here and nothing is played.
    const auto entry = speakerEntry->data().value<std::shared_ptr<ZQMixedSpeakerListItem>>();
    const auto speaker = entry ? entry->speaker() : nullptr;
    if (!speaker)
        return;
    playbackMenuManager().playMusicItems({item}, kind, speaker, source(), 0);
}

void ZQDMSItemViewController::reloadMenuSpeakersWithItem(QMenu *submenu, QObject *target,
                                                         const ZQUICPlaybackMenuManager::MenuAction &action)
{
    playbackMenuManager().reloadMenuSpeakersForMenuItem(submenu, target, action);
}

bool ZQDMSItemViewController::writeItemsAtIndexes(const QList<int> &indexes, QMimeData *data) const
{
    ZQMusicItemList items;
    const QVariantList content = contentItems();
    // An index without an item behind it is skipped, so the drag fails only when none of the
    // indexes gives an item.
    for (int index : indexes)
        if (const auto item = zqMusicItemAt(content, index))
            items.append(item);
    if (items.isEmpty() || !data)
        return false;
    ZQMusicItem::registerArchiveClasses();
    data->setData(qm::ui::generalDragMimeType(), qm::Archive::archivedData(qm::ArchiveValue(items)));
    return true;
}

std::optional<ZQMusicItemList> ZQDMSItemViewController::musicItemsFromDragData(const QMimeData *data)
{
    if (!data || !data->hasFormat(qm::ui::generalDragMimeType()))
        return std::nullopt;
    ZQMusicItem::registerArchiveClasses();
    std::optional<QString> error;
    const qm::ArchiveValue root = qm::Archive::unarchive(data->data(qm::ui::generalDragMimeType()), error);
    // Reading is all or nothing: a broken archive, a root that is no array or a single foreign
    // element gives nullopt. An archived empty array is still valid and gives an empty list.
    if (error || root.type() != qm::ArchiveValue::Type::Array)
        return std::nullopt;
    ZQMusicItemList items;
    for (const auto &value : root.toArray()) {
        const auto item = value.toObject<ZQMusicItem>();
        if (!item)
            return std::nullopt;
        items.append(item);
    }
    return items;
}

int ZQDMSItemViewController::songIndex() const
{
    if (m_musicItemsTable)
        return m_musicItemsTable->correctedSelectedRow();
    if (ZQCustomCollectionView *grid = collectionView()) {
        const qsizetype first = grid->firstSelectedIndex();
        // kZQNotFound is mapped to -1, so callers have one value for "none" whether the page shows
        // a table or a grid.
        return first == kZQNotFound ? -1 : int(first);
    }
    return -1;
}

ZQCustomCollectionView *ZQDMSItemViewController::collectionView() const
{
    return qobject_cast<ZQCustomCollectionView *>(m_musicItemsCollectionView.data());
}

void ZQDMSItemViewController::refreshSpeakerSubmenuOnOpen(QMenu *menu)
{
    if (!menu)
        return;
    QPointer<ZQDMSItemViewController> self(this);
    connect(menu, &QMenu::aboutToShow, this, [self] {
        if (self)
            self->refreshSpeakerSubmenu();
    });
}

void ZQDMSItemViewController::refreshSpeakerSubmenu()
{
    QMenu *menu = m_viewMenu;
    // The entry is looked up in m_viewMenu, not in the menu that was opened, so the page must have
    // set its view menu for this to work.
    if (!menu || menu->actions().size() < 2 || !menu->actions().at(1)->menu())
        return;
    reloadMenuSpeakers();
    const auto items = ZQUICPlaybackMenuManager::speakersManager().speakerItemsList();
    menu->actions().at(1)->setEnabled(items && items->size() >= 2);
}

ZQMusicItemList ZQDMSItemViewController::itemsForPlaylist()
{
    ZQMusicItemList chosen = selectedItems();
    if (chosen.isEmpty())
        if (const auto item = zqMusicItemAt(contentItems(), songIndex()))
            chosen.append(item);
    ZQMusicItemList songs;
    ZQPlaylistsLink *link = ZQPlaylistsLink::shared();
    for (const auto &item : chosen) {
        // One chosen item can yield many songs: an album giving 12 and a single song giving 1 make
        // 13 entries. Without the link the items go through unexpanded.
        if (link)
            songs += link->contentFromSource(item);
        else
            songs.append(item);
    }
    return songs;
}

void ZQDMSItemViewController::showToast(const QString &message, QWidget *over) const
{
    if (QWidget *host = contentViewOf(over))
        ZQToastPopup::showToastPopupWithMessage(message, host);
}

void ZQDMSItemViewController::menuSelectPlaylist(QAction *entry)
{
    ZQPlaylistsLink *link = ZQPlaylistsLink::shared();
    if (!entry || !link)
        return;
    // The name is read from the property because the entry's text has its ampersands doubled and
    // would not match the stored name.
    const QString name = entry->property(kPlaylistNameProperty).toString();
    const auto playlists = link->playlists();
    int index = -1;
    for (int i = 0; i < playlists.size(); ++i)
        if (playlists[i].name == name) {
            index = i;
            break;
        }
    if (index < 0) {
        qm::log(QStringLiteral("Library: the playlist \"%1\" is no longer stored").arg(name));
        return;
    }
    // The count is taken first, as the only sign of success. With 10 songs stored and 3 chosen, 2
    // of them already there, it rises to 11 and the toast shows; with all 3 there it stays 10.
    const int before = playlists[index].songCount;
    link->addUniqueMusicItems(index, itemsForPlaylist());
    // Songs the playlist held already are skipped: with none left, nothing was added.
    const auto after = link->playlists();
    // The index is tested again because the list was fetched anew. A null widget makes showToast
    // use the active window; the page's own view serves only when no window is active.
    if (index < after.size() && after[index].songCount > before)
        showToast(qm::localized("HTS_SID_ADDED_TO_YOUR_PLAYLIST"), QApplication::activeWindow() ? nullptr : view());
}

void ZQDMSItemViewController::menuCreatePlaylist()
{
    createPlaylistWithSongs(itemsForPlaylist(), view());
}

std::optional<int> ZQDMSItemViewController::createPlaylistWithSongs(const ZQMusicItemList &songs, QWidget *toastHost)
{
    std::unique_ptr<ZQShellComponent> controller = createShellComponent(
        sharedShellClassRegistry(), QString::fromLatin1(ZQLibraryClassNames::kCreatePlaylistDialog));
    // The cast fails both when no component was made and when the component does not implement the
    // dialog role, so one test covers both.
    auto *dialog = dynamic_cast<ZQCreatePlaylistRole *>(controller.get());
    if (!dialog) {
        qm::log(QStringLiteral("Library: no create-playlist dialog is available"));
        return std::nullopt;
    }
    // The modal run processes events, so the host widget can be destroyed meanwhile. The QPointer
    // then turns null and the toast goes to the active window.
    QPointer<QWidget> host(toastHost);
    const std::optional<int> created = dialog->runModalForNewPlaylist();
    ZQPlaylistsLink *link = ZQPlaylistsLink::shared();
    if (!created || !link)
        return std::nullopt;
    if (!songs.isEmpty())
        link->addUniqueMusicItems(*created, songs);
    if (QWidget *over = contentViewOf(host))
        ZQToastPopup::showToastPopupWithMessage(qm::localized("HTS_SID_PLAYIST_CREATED"), over);
    return created;
}

void ZQDMSItemViewController::menuNeedsUpdate(QMenu *menu)
{
    if (!m_viewMenu || !menu || m_viewMenu->actions().size() < 3 || m_viewMenu->actions().at(2)->menu() != menu)
        return;
    for (QAction *old : menu->actions()) {
        menu->removeAction(old);
        // Deletion waits for the event loop, since an old action may still be in the middle of
        // emitting its signal.
        old->deleteLater();
    }
    QPointer<ZQDMSItemViewController> self(this);
    QAction *create = menu->addAction(qm::localized("COM_TEXT_PLAYLIST_ADD_P_KR_LIST"));
    connect(create, &QAction::triggered, this, [self] {
        if (self)
            self->menuCreatePlaylist();
    });
    menu->addSeparator();
    ZQPlaylistsLink *link = ZQPlaylistsLink::shared();
    if (!link)
        return;
    for (const auto &playlist : link->playlists()) {
        // Plain text: a "&" in a playlist's name is no mnemonic.
        QAction *entry = menu->addAction(QString(playlist.name).replace(QLatin1Char('&'), QLatin1String("&&")));
        entry->setProperty(kPlaylistNameProperty, playlist.name);
        // The name property must be set before this call: without it validateMenuItem takes the
        // entry for an ordinary one and enables it.
        entry->setEnabled(validateMenuItem(entry));
        connect(entry, &QAction::triggered, this, [self, entry] {
            if (self)
                self->menuSelectPlaylist(entry);
        });
    }
}

bool ZQDMSItemViewController::validateMenuItem(QAction *entry) const
{
    if (!entry || !entry->property(kPlaylistNameProperty).isValid())
        return true;
    // Enabled while the playlist lacks at least one chosen item (tested as chosen, not expanded).
    ZQPlaylistsLink *link = ZQPlaylistsLink::shared();
    if (!link)
        return true;
    ZQMusicItemList chosen = selectedItems();
    if (chosen.isEmpty())
        if (const auto item = zqMusicItemAt(contentItems(), songIndex()))
            chosen.append(item);
    const QString name = entry->property(kPlaylistNameProperty).toString();
    const auto playlists = link->playlists();
    for (int index = 0; index < playlists.size(); ++index) {
        if (playlists[index].name != name)
            continue;
        // One item that can be added is enough: with 3 chosen and 2 already stored the entry is
        // enabled. With nothing chosen the loop finds none and the entry is disabled.
        for (const auto &item : chosen)
            if (item && link->canAddSong(index, item))
                return true;
        return false;
    }
    // A name that is no longer stored leaves the entry enabled; choosing it ends in
    // menuSelectPlaylist's log line.
    return true;
}

void ZQDMSItemViewController::viewDidDisappear()
{
    if (m_viewMenu && m_viewMenu->isVisible())
        m_viewMenu->close();
}
