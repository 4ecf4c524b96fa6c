#pragma once
// The songs of one local playlist: the library's song table with the playlist's songs as rows,
// a back button with the playlist's name above it. Double-click plays one song; the context menu
// plays next, adds to the queue, adds to the favourites, plays on another speaker and removes
// from the playlist; the control bar's Play, Add to queue and Remove reach it through its stack.
//
// Every road to the speaker's queue asks the queue limit (ZQQueueLimit) with the queue it would
// send and announces the change as the queue panel expects: Play with
// kZQThisMacQueuelistSongsAddedForPlayNotification, play next and add to the queue with
// kZQThisMacQueuelistSongsAddedToQueueNotification. The page never sends the queue itself.
//
// Stored cover addresses name the computer by the address it had when the song was added; the
// page rewrites their host to the one the media server uses now (the host of the library's first
// song's cover, else the computer's IPv4 address). An unknown host leaves the stored address.
// A song whose stored play time is "0:00" shows the library's length for it, looked up once.
// Main thread only.

#include "ui/library/ZQDMSBaseSongsViewController.h"

#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QPointer>

#include <memory>

class ZQPlaylist;
class ZQPlaylistSongListViewController;

class ZQPlaylistSongListViewControllerDelegate
{
public:
    virtual ~ZQPlaylistSongListViewControllerDelegate() = default;
    virtual void songListControllerDidPressBackButton(ZQPlaylistSongListViewController *songList) = 0;
};

class ZQPlaylistSongListViewController : public ZQDMSBaseSongsViewController, public ZQPageSelecting
{
    Q_OBJECT
public:
    static constexpr int kPlaylistTopBarHeight = 32;
    // Menu positions.
    enum MenuEntry { PlayNext = 0, AddToQueue = 1, AddToFavourites = 2, PlayOnSpeaker = 3, RemoveFromPlaylist = 4 };

    // The page for `playlist` (its view is made at once and the cover addresses rewritten).
    explicit ZQPlaylistSongListViewController(const std::shared_ptr<ZQPlaylist> &playlist, QObject *parent = nullptr);
    ~ZQPlaylistSongListViewController() override;

    std::shared_ptr<ZQPlaylist> playlist() const { return m_playlist; }
    // Rewrites the cover addresses of the playlist's songs, then shows it.
    void setPlaylist(const std::shared_ptr<ZQPlaylist> &playlist);
    QString deviceIPString() const { return m_deviceIPString; }
    // The host the page rewrites cover addresses to: the host of the library's first song's cover,
    // or, without a song, the computer's IPv4 address ("error" when it has none).
    static QString currentDeviceHost();
    // `stored` with its host replaced by `host`; unchanged for an unknown host ("error" or empty).
    static QString rewrittenCoverAddress(const QString &stored, const QString &host);

    ZQPlaylistSongListViewControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(ZQPlaylistSongListViewControllerDelegate *delegate) { m_delegate = delegate; }
    QPushButton *backButton() const { return m_backButton; }
    QLabel *backButtonText() const { return m_backButtonText; }

    // Re-reads the playlist's songs.
    void didSelectItemViewController() override;
    QList<Column> tableColumns() const override;
    QString textForColumn(const QString &identifier, const ZQMusicItem &item) const override;
    void loadMenu() override;
    void reloadMenuSpeakers() override;
    QMenu *tableViewMenuForRows(ZQSectionedTableView *table, const QList<int> &rows) override;

    void doubleClickRow(int itemIndex) override;
    void menuSelectSpeaker(QAction *entry) override;
    void menuPlayNext();
    void addToQueue();
    void addToFavourites();
    void removeFromPlaylist();
    void didClickPlay() override;
    void didClickAddToQueue() override;
    void didClickRemove();
    void backButtonClicked();
    // Dragged songs are the library's current items for the songs; songs it lost are left out.
    bool writeItemsAtIndexes(const QList<int> &indexes, QMimeData *data) const override;
    void loadNextMusicList() override {}

protected:
    void loadView() override;

private:
    // The selection, else the selected row's song.
    ZQMusicItemList chosenSongs() const;
    static ZQMusicItemList expandedSongs(const ZQMusicItemList &items);
    // Adds `songs` to the selected speaker's queue at `position` (-1: the end) and announces it.
    bool queueSongs(const ZQMusicItemList &songs, qsizetype position);
    void toast(const QString &key) const;
    void removeSelectedSongs(bool withToast);
    void refreshPlayTimes();

    std::shared_ptr<ZQPlaylist> m_playlist;
    QString m_deviceIPString;
    ZQPlaylistSongListViewControllerDelegate *m_delegate = nullptr;
    QPointer<QPushButton> m_backButton;
    QPointer<QLabel> m_backButtonText;
    // Library lengths of the songs stored with "0:00", by media id (empty: the library lost it).
    QHash<QString, QString> m_libraryLengths;
    qm::ObserverToken m_playlistToken;
};
