/*
 * Adapts the stored playlists to the index-based interface the views use. Reads copy names, song
 * counts and first songs into plain entries, while writes go to the manager or to one of its
 * playlists. The list is fetched afresh on each call, so an index is checked against its size at
 * that moment.
 */
#include "ui/shell/ZQPlaylistsManagerLink.h"

#include "model/content/ZQPlaylist.h"
#include "model/content/ZQPlaylistsManager.h"
#include "model/sources/ZQLocalSource.h"
#include "platform/Log.h"

QList<ZQPlaylistsLink::Playlist> ZQPlaylistsManagerLink::playlists() const
{
    QList<Playlist> out;
    for (const auto &playlist : m_manager.playlists()) {
        if (!playlist)
            continue;
        Playlist entry;
        entry.name = playlist->name();
        entry.songCount = int(playlist->songs().size());
        // Only the front song is considered: with an empty list or a null front entry, firstSong
        // keeps its default value.
        if (!playlist->songs().isEmpty() && playlist->songs().front())
            entry.firstSong = playlist->songs().front()->musicItem();
        out.append(entry);
    }
    return out;
}

int ZQPlaylistsManagerLink::addPlaylist(const QString &name)
{
    auto made = ZQPlaylist::playlistWithName(name, ZQPlaylist::Songs());
    // The manager keeps an equal stored playlist instead of a second one.
    m_manager.addPlaylist(made);
    const auto all = m_manager.playlists();
    // The search goes by isEqual() and not by pointer, since the manager may have kept an older
    // equal playlist. If that one sits at index 1 of 3, the result is 1.
    for (int i = 0; i < all.size(); ++i)
        if (all[i] && all[i]->isEqual(made.get()))
            return i;
    return -1;
}

void ZQPlaylistsManagerLink::addUniqueMusicItems(int playlist, const ZQMusicItemArray &songs)
{
    const auto all = m_manager.playlists();
    if (playlist < 0 || playlist >= all.size() || !all[playlist]) {
        qm::log(QStringLiteral("No playlist %1 of %2: no songs added").arg(playlist).arg(all.size()));
        return;
    }
    // The playlist's change is saved by the manager.
    all[playlist]->addUniqueMusicItems(songs);
}

bool ZQPlaylistsManagerLink::canAddSong(int playlist, const std::shared_ptr<ZQMusicItem> &song) const
{
    const auto all = m_manager.playlists();
    if (playlist < 0 || playlist >= all.size())
        return false;
    return ZQPlaylistsManager::canAddSong(song, all[playlist]);
}

ZQMusicItemArray ZQPlaylistsManagerLink::contentFromSource(const std::shared_ptr<ZQMusicItem> &item)
{
    if (!item)
        return {};
    // A missing result becomes an empty array, so callers can't tell it from an item without
    // songs.
    return ZQMusicItem::contentFromSource(ZQLocalSource::sharedLocalSource(), item).value_or(ZQMusicItemArray());
}
