#pragma once
// The stored list of the user's playlists (one keyed archive in the user defaults under
// "ZQPlaylistsManagerPlaylistsKey") and one unsaved queue playlist.
//
// The list is read once, on first use; every change is saved and synced to disk at once, and so
// is the list after every "ZQPlaylistDidChange" of any playlist. A stored value that cannot be
// read is not overwritten silently: its value is moved aside under
// "ZQPlaylistsManagerPlaylistsKey.unreadable", a log line and kZQPlaylistsLoadErrorNotification
// report it, and the list starts empty. A save that fails is logged, announced by
// kZQPlaylistsSaveErrorNotification and reported as false; the list stays in memory as edited,
// so the next save that succeeds writes every edit made meanwhile.
//
// Meant for the main thread, as the views call it; only the first load is guarded.

#include "model/content/ZQPlaylist.h"
#include "platform/NotificationCenter.h"

#include <QList>
#include <QMetaObject>

#include <memory>
#include <mutex>
#include <optional>

namespace qm {
class Defaults;
}

inline constexpr QLatin1String kZQPlaylistsManagerPlaylistsKey{"ZQPlaylistsManagerPlaylistsKey"};
inline constexpr QLatin1String kZQPlaylistsManagerUnreadableKey{"ZQPlaylistsManagerPlaylistsKey.unreadable"};
// Object none; kZQErrorMessageKey tells why the stored playlists could not be read.
inline constexpr QLatin1String kZQPlaylistsLoadErrorNotification{"ZQPlaylistsLoadErrorNotification"};
// Object none; kZQErrorMessageKey tells why the playlists could not be saved.
inline constexpr QLatin1String kZQPlaylistsSaveErrorNotification{"ZQPlaylistsSaveErrorNotification"};

class ZQPlaylistsManager
{
public:
    using Playlists = QList<std::shared_ptr<ZQPlaylist>>;

    // The manager of the process, over the application's defaults.
    static ZQPlaylistsManager &sharedInstance();

    // A manager over `defaults` (kept by reference: it outlives the manager).
    explicit ZQPlaylistsManager(qm::Defaults &defaults);
    ~ZQPlaylistsManager();
    ZQPlaylistsManager(const ZQPlaylistsManager &) = delete;
    ZQPlaylistsManager &operator=(const ZQPlaylistsManager &) = delete;

    Playlists playlists();
    // An empty playlist named "New playlist %u" with the lowest free number, added.
    std::shared_ptr<ZQPlaylist> createPlaylist();
    // Appends, saves and posts "ZQPlaylistsListDidChange" unless an equal playlist is stored.
    void addPlaylist(const std::shared_ptr<ZQPlaylist> &playlist);
    void deletePlaylistAtIndex(qsizetype index);
    void deletePlaylistsAtIndexes(const ZQPlaylistIndexes &indexes);
    void deleteAllPlaylists();

    // No entry of `playlist` holds an equal song (whatever its server).
    static bool canAddSong(const std::shared_ptr<ZQMusicItem> &item, const std::shared_ptr<ZQPlaylist> &playlist);
    bool canAddSongtoQueue(const std::shared_ptr<ZQMusicItem> &item) const;

    std::shared_ptr<ZQPlaylist> queueList() const { return m_queueList; }
    void deleteQueue();
    void addQueueToPlaylists();

    // The list's own mutators: they change it without saving or posting.
    void insertObjectInPlaylistsAtIndex(const std::shared_ptr<ZQPlaylist> &playlist, qsizetype index);
    void removePlaylistsAtIndexes(const ZQPlaylistIndexes &indexes);

    // Archives the list into the defaults and syncs them; false (with a log line) when it could
    // not be archived or written.
    bool save();

    // The first "New playlist %u" from 1 that no playlist of `playlists` has as its exact name.
    static QString freePlaylistName(const Playlists &playlists);

private:
    Playlists &list();
    void load();
    void makeQueue();
    void listDidChange();

    qm::Defaults &m_defaults;
    std::once_flag m_loaded; // the one guarded step: the first load
    Playlists m_playlists;
    std::shared_ptr<ZQPlaylist> m_queueList;
    qm::ObserverToken m_playlistObserver;
    QMetaObject::Connection m_quitConnection;
};
