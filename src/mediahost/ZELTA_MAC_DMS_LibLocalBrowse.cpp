// The facade's local-browse pages: each opens the media database first, so they work before
// and without a started engine.

#include "mediahost/ZELTA_MAC_DMS_Lib.h"

#include "mediahost/ZLT_LMC_Inter_Interface.h"
#include "platform/Log.h"

namespace {

ZLT_LMC_Inter_Interface &lmc()
{
    return ZLT_LMC_Inter_Interface::sharedInstance();
}

// "<property> contains "<text>"", or no search for an empty text. The text stays a value: the
// database matches it as text.
QString containsSearch(const char *property, const QString &text)
{
    if (text.isEmpty())
        return QString();
    return QLatin1String(property) + QStringLiteral(" contains \"") + text + QLatin1Char('"');
}

} // namespace

void ZELTA_MAC_DMS_Lib::Inner_LMC_DBCheck()
{
    ZLT_Check_DBOpen(generateDBfilePath().toUtf8().constData());
}

std::optional<QList<LMCItem>> ZELTA_MAC_DMS_Lib::songsOf(const std::optional<LMCObjectArray> &page) const
{
    if (!page)
        return std::nullopt;
    return page->items();
}

std::optional<QList<LMCContainer>> ZELTA_MAC_DMS_Lib::containersOf(const std::optional<LMCObjectArray> &page) const
{
    if (!page)
        return std::nullopt;
    return page->containers();
}

std::optional<QList<LMCItem>> ZELTA_MAC_DMS_Lib::childSongs(const QString &containerId, const QString &sort,
                                                            int start, int count)
{
    Inner_LMC_DBCheck();
    return songsOf(lmc().ZLT_LMCII_getChildObjectsFromFileDB(containerId, sort, start, count, QString()));
}

std::optional<QList<LMCContainer>> ZELTA_MAC_DMS_Lib::childContainers(const QString &containerId,
                                                                      const QString &search, int start, int count)
{
    Inner_LMC_DBCheck();
    return containersOf(lmc().ZLT_LMCII_getChildObjectsFromFileDB(containerId, QString(), start, count, search));
}

std::optional<QList<LMCItem>> ZELTA_MAC_DMS_Lib::searchSongs(const QString &field, const QString &property,
                                                             const QString &text, int start, int count)
{
    Inner_LMC_DBCheck();
    return songsOf(lmc().ZLT_LMCII_getSearchObjectsFromFileDB(
        field, QString(), start, count, QString(), containsSearch(property.toLatin1().constData(), text)));
}

std::optional<QList<LMCItem>> ZELTA_MAC_DMS_Lib::ZLT_LMC_GetSongs(int start, int count)
{
    return childSongs(QStringLiteral("songs"), QString(), start, count);
}

std::optional<QList<LMCItem>> ZELTA_MAC_DMS_Lib::ZLT_LMC_GetSongsByArtist(int start, int count)
{
    return childSongs(QStringLiteral("songs"), QStringLiteral("+upnp:artist"), start, count);
}

std::optional<QList<LMCContainer>> ZELTA_MAC_DMS_Lib::ZLT_LMC_GetArtistList(int start, int count)
{
    return childContainers(QStringLiteral("artist"), QString(), start, count);
}

std::optional<QList<LMCContainer>> ZELTA_MAC_DMS_Lib::ZLT_LMC_GetAlbumList(int start, int count)
{
    return childContainers(QStringLiteral("album"), QString(), start, count);
}

std::optional<QList<LMCContainer>> ZELTA_MAC_DMS_Lib::ZLT_LMC_GetGenreList(int start, int count)
{
    return childContainers(QStringLiteral("genre"), QString(), start, count);
}

std::optional<QList<LMCContainer>> ZELTA_MAC_DMS_Lib::ZLT_LMC_GetYearList(int start, int count)
{
    return childContainers(QStringLiteral("year"), QString(), start, count);
}

std::optional<QList<LMCContainer>> ZELTA_MAC_DMS_Lib::ZLT_LMC_GetFolderList(int start, int count)
{
    return childContainers(QStringLiteral("folder"), QString(), start, count);
}

std::optional<QList<LMCContainer>> ZELTA_MAC_DMS_Lib::ZLT_LMC_GetArtistSearch(const QString &text, int start,
                                                                              int count)
{
    return childContainers(QStringLiteral("artist"), containsSearch("searchartist", text), start, count);
}

std::optional<QList<LMCContainer>> ZELTA_MAC_DMS_Lib::ZLT_LMC_GetAlbumSearch(const QString &text, int start,
                                                                             int count)
{
    return childContainers(QStringLiteral("album"), containsSearch("searchalbum", text), start, count);
}

std::optional<QList<LMCItem>> ZELTA_MAC_DMS_Lib::ZLT_LMC_GetContentsOfArtist(const QString &containerId, int start,
                                                                             int count)
{
    return childSongs(containerId, QString(), start, count);
}

std::optional<QList<LMCItem>> ZELTA_MAC_DMS_Lib::ZLT_LMC_GetContentsOfAlbum(const QString &containerId, int start,
                                                                            int count)
{
    return childSongs(containerId, QString(), start, count);
}

std::optional<QList<LMCItem>> ZELTA_MAC_DMS_Lib::ZLT_LMC_GetContentsOfGenre(const QString &containerId, int start,
                                                                            int count)
{
    return childSongs(containerId, QString(), start, count);
}

std::optional<QList<LMCItem>> ZELTA_MAC_DMS_Lib::ZLT_LMC_GetContentsOfYear(const QString &containerId, int start,
                                                                           int count)
{
    return childSongs(containerId, QString(), start, count);
}

std::optional<QList<LMCItem>> ZELTA_MAC_DMS_Lib::ZLT_LMC_GetContentsOfFolder(const QString &containerId, int start,
                                                                             int count)
{
    return childSongs(containerId, QString(), start, count);
}

std::optional<QList<LMCItem>> ZELTA_MAC_DMS_Lib::ZLT_LMC_GetBrowseMixed(const QString &first, const QString &second,
                                                                        int start, int count)
{
    Inner_LMC_DBCheck();
    return songsOf(lmc().ZLT_LMCII_getMixed(first, second, QString(), start, count, QString(), QString()));
}

std::optional<QList<LMCItem>> ZELTA_MAC_DMS_Lib::ZLT_LMC_GetSearchByTitle(const QString &text, int start, int count)
{
    return searchSongs(QStringLiteral("title"), QStringLiteral("dc:title"), text, start, count);
}

std::optional<QList<LMCItem>> ZELTA_MAC_DMS_Lib::ZLT_LMC_GetSearchByAlbum(const QString &text, int start, int count)
{
    return searchSongs(QStringLiteral("album"), QStringLiteral("upnp:album"), text, start, count);
}

std::optional<QList<LMCItem>> ZELTA_MAC_DMS_Lib::ZLT_LMC_GetSearchByArtist(const QString &text, int start,
                                                                           int count)
{
    return searchSongs(QStringLiteral("artist"), QStringLiteral("upnp:artist"), text, start, count);
}

std::optional<QList<LMCItem>> ZELTA_MAC_DMS_Lib::ZLT_LMC_GetSearchByGenre(const QString &text, int start, int count)
{
    return searchSongs(QStringLiteral("genre"), QStringLiteral("upnp:genre"), text, start, count);
}

std::optional<QList<LMCItem>> ZELTA_MAC_DMS_Lib::ZLT_LMC_GetFavouritesList(int start, int count)
{
    std::optional<QList<LMCItem>> songs = childSongs(QStringLiteral("favourites"), QString(), start, count);
    if (!songs)
        qm::log("LMC ARRAY is EMPTY. Please check somwwhr else");
    return songs;
}

std::optional<LMCItem> ZELTA_MAC_DMS_Lib::ZLT_LMC_GetObjectInfo(const QString &songId)
{
    Inner_LMC_DBCheck();
    return lmc().ZLT_LMCII_getObject(songId);
}

int ZELTA_MAC_DMS_Lib::ZLT_LMC_AddSongToFavourites(const QString &songId)
{
    if (songId.isEmpty())
        return 0;
    Inner_LMC_DBCheck();
    return ZLT_HTTP_addObjectToFavourites(songId.toUtf8().constData());
}

int ZELTA_MAC_DMS_Lib::ZLT_LMC_RemoveSongFromFavourites(const QString &songId)
{
    if (songId.isEmpty())
        return 0;
    Inner_LMC_DBCheck();
    return ZLT_HTTP_removeObjectFromFavourites(songId.toUtf8().constData());
}

std::optional<LMCObjectArray> ZELTA_MAC_DMS_Lib::ZLT_LMC_Browse(const QString &, const QString &, int, int,
                                                                const QString &, const QString &)
{
    return std::nullopt;
}
