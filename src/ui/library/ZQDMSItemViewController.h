#pragma once
// The base of every list page of this computer's library and of the other media servers (songs,
// albums, artists, genres, folders, favourites, playlists, the add-songs window, the server
// pages). It owns what their context menus share: play one item on another speaker (the speaker
// submenu at menu position 1), add the selection to a stored playlist or to a new one (the
// add-to-playlist submenu at position 2, rebuilt each time it opens), dragging items out, and the
// redraw when the speaker's current item changes. Position 0 plays; later entries belong to the
// page.
//
// Dragged items travel only under the private music-item type (qm::ui::generalDragMimeType) as an
// archived array of ZQMusicItem in content order; drops are taken only from inside the process.
//
// Stored playlists come through ZQPlaylistsLink; an add-to-playlist entry carries the playlist's
// name and adds to the playlist of that name (not to whatever stands at its position). The
// create-playlist dialog is made by class name through the shell's registry; while nobody
// registered it, Create playlist opens nothing.
//
// Main thread only.

#include "platform/NotificationCenter.h"
#include "ui/library/ZQUICPlaybackMenuManager.h"
#include "ui/services/ZQItemViewController.h"

#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

class QAction;
class QMenu;
class QMimeData;
class ZQCustomCollectionView;
class ZQCustomMenuTableView;
class ZQMixedSpeakerListItem;

// The create-playlist dialog as the library pages use it: run it modally; the index of the new
// playlist in ZQPlaylistsLink's list, or none when it closed without one.
class ZQCreatePlaylistRole
{
public:
    virtual ~ZQCreatePlaylistRole() = default;
    virtual std::optional<int> runModalForNewPlaylist() = 0;
};

namespace ZQLibraryClassNames {
inline constexpr const char *kCreatePlaylistDialog = "ZQCreatePlaylistViewController";
} // namespace ZQLibraryClassNames

class ZQDMSItemViewController : public ZQItemViewController,
                                public ZQPageCurrentItemFollowing,
                                public ZQPageViewConnecting
{
    Q_OBJECT
public:
    explicit ZQDMSItemViewController(QObject *parent = nullptr);
    ~ZQDMSItemViewController() override;

    // Identifier of the container the page lists; set by the stack before the page is shown.
    QString contentKey() const { return m_contentKey; }
    void setContentKey(const QString &key) { m_contentKey = key; }

    ZQCustomMenuTableView *musicItemsTable() const { return m_musicItemsTable; }
    QWidget *musicItemsCollectionView() const { return m_musicItemsCollectionView; }

    // An empty list shows the empty-list cover.
    bool shouldCheckReloadState() const override { return true; }
    bool shouldShowSearchControls() override { return true; }
    // 1 (play buttons off) with nothing selected, else 0.
    unsigned playControlButtonsState() override;

    static ZQUICPlaybackMenuManager &playbackMenuManager() { return ZQUICPlaybackMenuManager::sharedInstance(); }
    std::shared_ptr<ZQSource> DMS() { return source(); }

    void loadViewConnections() override {}
    void updateCurrentMusicItem(const std::shared_ptr<ZQMusicItem> &item) override;

    // Plays the content item at `index` on the speaker of the chosen submenu entry.
    void playMusicItemAtIndex(int index, ZQLibraryItemKind kind, QAction *speakerEntry);
    void reloadMenuSpeakersWithItem(QMenu *submenu, QObject *target, const ZQUICPlaybackMenuManager::MenuAction &action);

    // Makes `menu` refill its "play on another speaker" submenu (position 1) and set that entry's
    // enabled state (at least two speaker-bar items) each time it opens, so neither is stale.
    void refreshSpeakerSubmenuOnOpen(QMenu *menu);
    // The refill itself: reloadMenuSpeakers, then the entry's enabled state.
    void refreshSpeakerSubmenu();

    virtual void menuPlay() {}
    virtual void menuSelectSpeaker(QAction *entry) { Q_UNUSED(entry); }
    virtual void reloadMenuSpeakers() {}

    // The items at the content indexes as dragged items; false when there are none.
    virtual bool writeItemsAtIndexes(const QList<int> &indexes, QMimeData *data) const;
    // The items a drag of ours carries; none for data that is not an archived item array.
    static std::optional<ZQMusicItemList> musicItemsFromDragData(const QMimeData *data);

    // Adds the selection (or the item at songIndex) to the entry's playlist, expanded to songs.
    void menuSelectPlaylist(QAction *entry);
    // Runs the create-playlist dialog and adds to the new playlist.
    void menuCreatePlaylist();
    // Runs the create-playlist dialog; the new playlist gets `songs` (taken before the dialog
    // runs, so that nothing the run changes loses them), and "created" toasts over `toastHost`.
    // The new playlist's index; none when cancelled.
    static std::optional<int> createPlaylistWithSongs(const ZQMusicItemList &songs, QWidget *toastHost);
    // The add-to-playlist submenu about to open: rebuilt (create entry, separator, playlists).
    void menuNeedsUpdate(QMenu *menu);
    // A playlist entry is enabled when at least one item may still be added to it; the others are
    // always enabled.
    bool validateMenuItem(QAction *entry) const;

    // The table's menu, or the grid's.
    QMenu *viewMenu() const { return m_viewMenu; }
    // The table's selected row as content index, or the grid's first selected index; -1 for none.
    virtual int songIndex() const;
    // The grid as its class; null for a table page.
    ZQCustomCollectionView *collectionView() const;

    // Closes the open menu.
    virtual void viewDidDisappear();

    // The object the page posts its notifications with (not owning).
    std::shared_ptr<void> notificationObject() { return std::shared_ptr<void>(std::shared_ptr<void>(), this); }

protected:
    void setMusicItemsTable(ZQCustomMenuTableView *table) { m_musicItemsTable = table; }
    void setMusicItemsCollectionView(QWidget *grid) { m_musicItemsCollectionView = grid; }
    void setViewMenu(QMenu *menu) { m_viewMenu = menu; }
    // The selection (or the item at songIndex) expanded to songs against the page's source.
    ZQMusicItemList itemsForPlaylist();
    void showToast(const QString &message, QWidget *over) const;

    std::vector<qm::ObserverToken> m_tokens;

private:
    QString m_contentKey;
    QPointer<ZQCustomMenuTableView> m_musicItemsTable;
    QPointer<QWidget> m_musicItemsCollectionView;
    QPointer<QMenu> m_viewMenu;
};
