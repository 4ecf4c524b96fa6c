#pragma once
// This computer's library: the one source that reads the media server's database through the
// local-browse pages (ZQLocalBrowse) and turns the rows into music items. Queries are synchronous
// and return null when nothing was found; nothing is sent to a speaker. Its identifier is the
// unique device name of the computer's own media server, once that has started.

#include "model/content/ZQMusicItem.h"
#include "model/sources/ZQLocalSourceLink.h"
#include "model/sources/ZQSource.h"

#include <QHostAddress>
#include <QList>

#include <functional>
#include <mutex>
#include <optional>

class ZQLocalBrowse;

class ZQLocalSource : public ZQSource
{
    QM_SOURCE_KIND(ZQLocalSource)
public:
    using Item = std::shared_ptr<ZQMusicItem>;
    using Items = std::optional<QList<Item>>;
    // The addresses of each network interface, in the system's order; none when the list cannot
    // be read.
    using InterfaceAddresses = std::optional<QList<QList<QHostAddress>>>;
    using InterfaceProvider = std::function<InterfaceAddresses()>;

    // "All" forms ask this many rows (the bridge takes it as its largest page).
    static constexpr int kAllCount = 100500;

    static std::shared_ptr<ZQLocalSource> sharedLocalSource();
    // The link the views reach the shared source through.
    static ZQLocalSourceLink &link();

    ZQLocalSource();

    // Null until the media server has started; then its first "uuid:..." for good.
    QString identifier() const override;
    void setIdentifier(const QString &identifier) override;
    // The host name, read on first use.
    QString name() const override;
    void setName(const QString &name) override;
    QString iconName() const override { return QStringLiteral("icon_source_pc"); }
    QString playerClass() const override { return QStringLiteral("ZQMyMacPlayerViewController"); }
    QString rootControllerClass() const override { return QStringLiteral("ZQMyMacViewController"); }
    bool isEqual(const std::shared_ptr<ZQSource> &other) override;
    // Whether `source` stands for this computer's library: the library source itself, a source
    // the source lists name by ZQSourceIDMyMac, or one named by the running server's identifier.
    static bool isLocalLibrarySource(const std::shared_ptr<ZQSource> &source);
    QString address() const;
    // The installed local-browse pages; null while none is installed.
    static ZQLocalBrowse *zelta();

    Items songs() { return songsFromIndex(0, kAllCount); }
    Items songsFromIndex(int start, int count);
    Items songsSearchedWithTitle(const QString &text) { return songsSearchedWithTitle(text, 0, kAllCount); }
    Items songsSearchedWithTitle(const QString &text, int start, int count);
    Items songsSearchedFromArtist(const QString &text) { return songsSearchedFromArtist(text, 0, kAllCount); }
    Items songsSearchedFromArtist(const QString &text, int start, int count);
    Items songsSearchedFromGenre(const QString &text) { return songsSearchedFromGenre(text, 0, kAllCount); }
    Items songsSearchedFromGenre(const QString &text, int start, int count);
    Items songsSearchedFromAlbum(const QString &text) { return songsSearchedFromAlbum(text, 0, kAllCount); }
    Items songsSearchedFromAlbum(const QString &text, int start, int count);
    Items artists() { return artistsFromIndex(0, kAllCount); }
    Items artistsFromIndex(int start, int count);
    Items artistsWithName(const QString &text) { return artistsWithName(text, 0, kAllCount); }
    Items artistsWithName(const QString &text, int start, int count);
    Items contentFromArtist(const QString &id) { return contentFromArtist(id, 0, kAllCount); }
    Items contentFromArtist(const QString &id, int start, int count);
    Items albums() { return albumsFromIndex(0, kAllCount); }
    Items albumsFromIndex(int start, int count);
    Items albumsWithName(const QString &text) { return albumsWithName(text, 0, kAllCount); }
    Items albumsWithName(const QString &text, int start, int count);
    Items contentFromAlbum(const QString &id) { return contentFromAlbum(id, 0, kAllCount); }
    Items contentFromAlbum(const QString &id, int start, int count);
    Items genres() { return genresFromIndex(0, kAllCount); }
    Items genresFromIndex(int start, int count);
    Items contentFromGenre(const QString &id) { return contentFromGenre(id, 0, kAllCount); }
    Items contentFromGenre(const QString &id, int start, int count);
    Items years() { return yearsFromIndex(0, kAllCount); }
    Items yearsFromIndex(int start, int count);
    Items contentFromYear(const QString &id) { return contentFromYear(id, 0, kAllCount); }
    Items contentFromYear(const QString &id, int start, int count);
    Items folders() { return foldersFromIndex(0, kAllCount); }
    Items foldersFromIndex(int start, int count);
    Items contentFromFolder(const QString &id) { return contentFromFolder(id, 0, kAllCount); }
    Items contentFromFolder(const QString &id, int start, int count);
    Items contentFromCategory1(const QString &first, const QString &second)
    {
        return contentFromCategory1(first, second, 0, kAllCount);
    }
    Items contentFromCategory1(const QString &first, const QString &second, int start, int count);
    // Count 0: the bridge's largest page.
    Items favorites() { return favoritesFromIndex(0, 0); }
    Items favoritesFromIndex(int start, int count);

    // Null when the id names no song.
    Item songFromID(const QString &objectId);
    // False (and nothing asked) when the song is a favourite already.
    bool addSongToFavorites(const Item &item);
    // False (and nothing asked) when the song is no favourite.
    bool removeFromFavorites(const Item &item);
    // The answer of the last item; false for none.
    bool addSongsToFavorites(const QList<Item> &items);
    bool removeSongsFromFavorites(const QList<Item> &items);

    // The IPv4 address of the last interface that has one; "error" when there is none or the list
    // cannot be read.
    static QString getIPAddressofDevice();
    static QString getIPAddressofDevice(const InterfaceAddresses &interfaces);
    // The system's interfaces by default; null restores them.
    static void setInterfaceProvider(InterfaceProvider provider);

private:
    bool isFavorite(const Item &item);

    mutable std::mutex m_lock; // guards the lazily read identifier and name
    mutable QString m_identifier;
    mutable std::optional<QString> m_name;
};
