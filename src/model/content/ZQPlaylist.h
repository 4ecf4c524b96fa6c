#pragma once
// The user's own playlists of songs kept on this computer: one entry per song, naming the media
// server that holds it, so that a playlist can be sent to a speaker as server and object pairs.
//
// Playlists are meant for the main thread (the views edit them); notifications are posted at once
// on the calling thread. Index arguments outside the songs are ignored with a log line; an insert
// past the end appends.

#include "model/content/ZQMusicItem.h"
#include "platform/Archive.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <set>

class ZQDMSSource;
class ZQSource;
class ZQSpeaker;

// Sorted, distinct indexes.
using ZQPlaylistIndexes = std::set<qsizetype>;

// Archive keys.
inline constexpr QLatin1String kZQPlaylistSongsKey{"ZQPlaylistSongsKey"};
inline constexpr QLatin1String kZQPlaylistNameKey{"ZQPlaylistNameKey"};
inline constexpr QLatin1String kZQPlaylistSelectedSongIndexKey{"ZQPlaylistSelectedSongIndexKey"};
inline constexpr QLatin1String kZQPlaylistItemMusicItemKey{"ZQPlaylistItemMusicItem"};
inline constexpr QLatin1String kZQPlaylistItemDeviceUDNKey{"ZQPlaylistItemDeviceUDN"};

class ZQPlaylistItem : public qm::Archivable
{
public:
    // Null unless both a music item and a device name are given: an entry always names both.
    static std::shared_ptr<ZQPlaylistItem> itemWithMusicItem(const std::shared_ptr<ZQMusicItem> &item,
                                                             const QString &deviceUDN);
    // An entry for a song of this computer's library; null while the library has no server name.
    static std::shared_ptr<ZQPlaylistItem> localItemWithMusicItem(const std::shared_ptr<ZQMusicItem> &item);

    ZQPlaylistItem() = default; // for the archive only

    std::shared_ptr<ZQMusicItem> musicItem() const { return m_musicItem; }
    QString deviceUDN() const { return m_deviceUDN; }

    bool isEqual(const ZQPlaylistItem *other) const;
    size_t hash() const { return m_musicItem ? m_musicItem->hash() : 0; }

    QString archiveClassName() const override { return QStringLiteral("ZQPlaylistItem"); }
    void encode(qm::ArchiveEncoder &coder) const override;
    bool decode(const qm::ArchiveDecoder &coder);

private:
    std::shared_ptr<ZQMusicItem> m_musicItem;
    QString m_deviceUDN;
};

class ZQPlaylist : public qm::Archivable, public std::enable_shared_from_this<ZQPlaylist>
{
public:
    using Songs = QList<std::shared_ptr<ZQPlaylistItem>>;
    using MusicItems = QList<std::shared_ptr<ZQMusicItem>>;

    // The selection of a playlist without one.
    static constexpr uint64_t kNoSelection = 9223372036854775807ULL;

    ZQPlaylist() = default;

    static std::shared_ptr<ZQPlaylist> playlistWithName(const QString &name, const Songs &songs);
    // Entries named by `source`'s identifier; items without one are skipped.
    static std::shared_ptr<ZQPlaylist> playlistWithName(const QString &name, const MusicItems &items,
                                                        const std::shared_ptr<ZQSource> &source);
    // Entries of this computer's library.
    static std::shared_ptr<ZQPlaylist> playlistWithName(const QString &name, const MusicItems &items);

    QString name() const { return m_name; }
    // Stores only.
    void setName(const QString &name) { m_name = name; }
    // Stores and posts "ZQPlaylistDidChange" when the name differs.
    void changeName(const QString &name);

    const Songs &songs() const { return m_songs; }
    // Stores only.
    void setSongs(const Songs &songs) { m_songs = songs; }
    // Stores, clears the selection when asked, and posts "ZQPlaylistDidChange", unless `songs`
    // holds the very entries already held, in the same order. Every edit below ends here.
    void setSongs(const Songs &songs, bool resetSelection);

    uint64_t selectedSongIndex() const { return m_selectedSongIndex; }
    void setSelectedSongIndex(uint64_t index) { m_selectedSongIndex = index; }
    bool isQueue() const { return m_isQueue; }
    void setIsQueue(bool queue) { m_isQueue = queue; }

    // Entries unchanged, duplicates allowed.
    void addItem(const std::shared_ptr<ZQPlaylistItem> &item);
    void addItems(const Songs &items);
    void addItem(const std::shared_ptr<ZQPlaylistItem> &item, qsizetype index);
    // Songs of this computer's library.
    void addMusicItem(const std::shared_ptr<ZQMusicItem> &item);
    void addMusicItems(const MusicItems &items);
    void addMusicItems(const MusicItems &items, qsizetype index);
    // Only songs not in the playlist yet, and only the first of equal ones.
    void addUniqueMusicItems(const MusicItems &items);
    void addUniqueMusicItems(const MusicItems &items, qsizetype index);

    void removeSongAtIndex(qsizetype index);
    // The selection follows its song; it is cleared when its song goes.
    void removeSongsAtIndexes(const ZQPlaylistIndexes &indexes);

    // Whether the library entry made from `item` is in the playlist.
    bool containsMusicItem(const std::shared_ptr<ZQMusicItem> &item) const;

    // Equal names and entry by entry equal songs.
    bool isEqual(const ZQPlaylist *other) const;

    // Plays `playlist` from `startIndex` on `speaker` (the selected speaker when null).
    static void setPlaylistPlaybackControl(const std::shared_ptr<ZQPlaylist> &playlist, uint64_t startIndex,
                                           const std::shared_ptr<ZQSpeaker> &speaker);
    static void setPlaylistPlaybackControl(const std::shared_ptr<ZQPlaylist> &playlist);
    static void setPlaylistPlaybackControl(const std::shared_ptr<ZQPlaylist> &playlist,
                                           const std::shared_ptr<ZQSpeaker> &speaker);
    static void setPlaylistPlaybackControl(const std::shared_ptr<ZQPlaylist> &playlist, uint64_t startIndex);
    // The song fragments of the play command, values escaped for XML.
    static QString songFragments(const Songs &songs);
    // Asks the selected speaker for its current playlist (answered by "PlayList").
    static void takePlaylist();
    static void takePlaylistFromIndex(uint64_t startIndex, uint64_t count);
    // Plays `item` inside its folder on `server` on the selected speaker.
    static void setFolderPlaybackControlWithItem(const std::shared_ptr<ZQMusicItem> &item,
                                                 const std::shared_ptr<ZQDMSSource> &server);

    QString archiveClassName() const override { return QStringLiteral("ZQPlaylist"); }
    void encode(qm::ArchiveEncoder &coder) const override;
    bool decode(const qm::ArchiveDecoder &coder);
    // Registers the playlist classes (and the music items) with the archive's class table.
    static void registerArchiveClasses();

private:
    void postDidChange();
    // The library entries of `items`, skipping those that cannot be made.
    static Songs localEntries(const MusicItems &items);
    void insertSongs(const Songs &entries, qsizetype index);

    QString m_name;
    Songs m_songs;
    uint64_t m_selectedSongIndex = kNoSelection;
    bool m_isQueue = false;
};
