#pragma once
// What the main window's add-to-playlist pop-up needs of the local playlists before their store
// exists: the list, adding a playlist, adding songs once each, and expanding a collection of this
// computer's library into its songs. The store implements it and the start-up installs it; while
// nothing is installed the pop-up lists no playlists.

#include "platform/Installed.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

#include <memory>

class ZQMusicItem;

using ZQMusicItemArray = QList<std::shared_ptr<ZQMusicItem>>;
Q_DECLARE_METATYPE(ZQMusicItemArray)

class ZQPlaylistsLink
{
public:
    struct Playlist
    {
        QString name;
        int songCount = 0;
        // The music item of the first song; null for an empty playlist.
        std::shared_ptr<ZQMusicItem> firstSong;
    };

    virtual ~ZQPlaylistsLink() = default;

    // The stored playlists, in the store's order.
    virtual QList<Playlist> playlists() const = 0;
    // Adds an empty playlist of that name unless an equal one is stored; gives the index of the
    // one that holds the name now (-1 when it could not be added).
    virtual int addPlaylist(const QString &name) = 0;
    // Adds the songs the playlist does not hold yet, in order; the store saves and announces.
    virtual void addUniqueMusicItems(int playlist, const ZQMusicItemArray &songs) = 0;
    // Whether the playlist does not hold the song yet (the store compares songs its own way).
    virtual bool canAddSong(int playlist, const std::shared_ptr<ZQMusicItem> &song) const
    {
        Q_UNUSED(playlist);
        Q_UNUSED(song);
        return true;
    }
    // An album, artist, folder or genre of this computer's library as its songs; any other item
    // as itself.
    virtual ZQMusicItemArray contentFromSource(const std::shared_ptr<ZQMusicItem> &item) = 0;

    static ZQPlaylistsLink *shared() { return qm::Installed<ZQPlaylistsLink>::get(); }
    // Not owned; nullptr removes it.
    static void setShared(ZQPlaylistsLink *link) { qm::Installed<ZQPlaylistsLink>::set(link); }

    // The user info of kShowAddToPlaylist: the items under kmusicItemInfo.
    static QVariantMap userInfoWithMusicItems(const ZQMusicItemArray &items);
    static std::optional<ZQMusicItemArray> musicItemsFromUserInfo(const QVariantMap &userInfo);
    // "1 Song", "2 Songs": a playlist's count of songs as its rows show it.
    static QString songCountText(qsizetype count);
};
