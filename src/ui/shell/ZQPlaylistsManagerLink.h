#pragma once
// The views' playlists link over the stored playlists (ZQPlaylistsManager): the start-up installs
// one over the shared manager. Playlists are addressed by their index in the manager's list at the
// moment of the call; an index outside it does nothing (and can take no song).

#include "ui/shell/ZQPlaylistsLink.h"

class ZQPlaylistsManager;

class ZQPlaylistsManagerLink : public ZQPlaylistsLink
{
public:
    // `manager` is kept by reference: it outlives the link.
    explicit ZQPlaylistsManagerLink(ZQPlaylistsManager &manager) : m_manager(manager) {}

    QList<Playlist> playlists() const override;
    int addPlaylist(const QString &name) override;
    void addUniqueMusicItems(int playlist, const ZQMusicItemArray &songs) override;
    bool canAddSong(int playlist, const std::shared_ptr<ZQMusicItem> &song) const override;
    ZQMusicItemArray contentFromSource(const std::shared_ptr<ZQMusicItem> &item) override;

private:
    ZQPlaylistsManager &m_manager;
};
