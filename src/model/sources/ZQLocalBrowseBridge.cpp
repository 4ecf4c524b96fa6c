/*
 * Answers each local-browse call by passing its arguments unchanged to the media server library's
 * shared instance and returning the result unchanged. installShared() makes the bridge and
 * installs it, after which ZQLocalSource reaches it through ZQLocalBrowse::shared(). The bridge
 * keeps no state and looks the shared instance up on each call. Null pages and result codes
 * therefore pass straight through, to be interpreted by the caller.
 */
#include "model/sources/ZQLocalBrowseBridge.h"
#include "mediahost/ZELTA_MAC_DMS_Lib.h"

ZQLocalBrowseBridge &ZQLocalBrowseBridge::installShared()
{
    // The static's initializer runs once, even with several threads calling, so the install
    // happens only on the first call. If another object or null is set later, calling this again
    // does not put the bridge back. The bridge is never deleted, so the unowned pointer held by
    // ZQLocalBrowse stays valid until the process ends.
    static ZQLocalBrowseBridge *bridge = [] {
        auto *made = new ZQLocalBrowseBridge;
        ZQLocalBrowse::setShared(made);
        return made;
    }();
    return *bridge;
}

// ZQLocalSource::songs() arrives here as start 0 and count 100500; the count is not clamped on the
// way.
ZQLocalBrowse::Songs ZQLocalBrowseBridge::ZLT_LMC_GetSongs(int start, int count)
{
    return ZELTA_MAC_DMS_Lib::sharedInstance().ZLT_LMC_GetSongs(start, count);
}

ZQLocalBrowse::Songs ZQLocalBrowseBridge::ZLT_LMC_GetSearchByTitle(const QString &text, int start, int count)
{
    return ZELTA_MAC_DMS_Lib::sharedInstance().ZLT_LMC_GetSearchByTitle(text, start, count);
}

ZQLocalBrowse::Songs ZQLocalBrowseBridge::ZLT_LMC_GetSearchByArtist(const QString &text, int start, int count)
{
    return ZELTA_MAC_DMS_Lib::sharedInstance().ZLT_LMC_GetSearchByArtist(text, start, count);
}

ZQLocalBrowse::Songs ZQLocalBrowseBridge::ZLT_LMC_GetSearchByGenre(const QString &text, int start, int count)
{
    return ZELTA_MAC_DMS_Lib::sharedInstance().ZLT_LMC_GetSearchByGenre(text, start, count);
}

ZQLocalBrowse::Songs ZQLocalBrowseBridge::ZLT_LMC_GetSearchByAlbum(const QString &text, int start, int count)
{
    return ZELTA_MAC_DMS_Lib::sharedInstance().ZLT_LMC_GetSearchByAlbum(text, start, count);
}

// Gives containers, not songs. The songs inside one are fetched by a second call,
// ZLT_LMC_GetContentsOfArtist, with a container's id.
ZQLocalBrowse::Containers ZQLocalBrowseBridge::ZLT_LMC_GetArtistList(int start, int count)
{
    return ZELTA_MAC_DMS_Lib::sharedInstance().ZLT_LMC_GetArtistList(start, count);
}

ZQLocalBrowse::Containers ZQLocalBrowseBridge::ZLT_LMC_GetArtistSearch(const QString &text, int start, int count)
{
    return ZELTA_MAC_DMS_Lib::sharedInstance().ZLT_LMC_GetArtistSearch(text, start, count);
}

// When an artist item is opened, containerId is the item's contentId(), handed down by
// ZQMusicItem::contentFromSource.
ZQLocalBrowse::Songs ZQLocalBrowseBridge::ZLT_LMC_GetContentsOfArtist(const QString &containerId, int start, int count)
{
    return ZELTA_MAC_DMS_Lib::sharedInstance().ZLT_LMC_GetContentsOfArtist(containerId, start, count);
}

ZQLocalBrowse::Containers ZQLocalBrowseBridge::ZLT_LMC_GetAlbumList(int start, int count)
{
    return ZELTA_MAC_DMS_Lib::sharedInstance().ZLT_LMC_GetAlbumList(start, count);
}

ZQLocalBrowse::Containers ZQLocalBrowseBridge::ZLT_LMC_GetAlbumSearch(const QString &text, int start, int count)
{
    return ZELTA_MAC_DMS_Lib::sharedInstance().ZLT_LMC_GetAlbumSearch(text, start, count);
}

ZQLocalBrowse::Songs ZQLocalBrowseBridge::ZLT_LMC_GetContentsOfAlbum(const QString &containerId, int start, int count)
{
    return ZELTA_MAC_DMS_Lib::sharedInstance().ZLT_LMC_GetContentsOfAlbum(containerId, start, count);
}

ZQLocalBrowse::Containers ZQLocalBrowseBridge::ZLT_LMC_GetGenreList(int start, int count)
{
    return ZELTA_MAC_DMS_Lib::sharedInstance().ZLT_LMC_GetGenreList(start, count);
}

ZQLocalBrowse::Songs ZQLocalBrowseBridge::ZLT_LMC_GetContentsOfGenre(const QString &containerId, int start, int count)
{
    return ZELTA_MAC_DMS_Lib::sharedInstance().ZLT_LMC_GetContentsOfGenre(containerId, start, count);
}

ZQLocalBrowse::Containers ZQLocalBrowseBridge::ZLT_LMC_GetYearList(int start, int count)
{
    return ZELTA_MAC_DMS_Lib::sharedInstance().ZLT_LMC_GetYearList(start, count);
}

ZQLocalBrowse::Songs ZQLocalBrowseBridge::ZLT_LMC_GetContentsOfYear(const QString &containerId, int start, int count)
{
    return ZELTA_MAC_DMS_Lib::sharedInstance().ZLT_LMC_GetContentsOfYear(containerId, start, count);
}

ZQLocalBrowse::Containers ZQLocalBrowseBridge::ZLT_LMC_GetFolderList(int start, int count)
{
    return ZELTA_MAC_DMS_Lib::sharedInstance().ZLT_LMC_GetFolderList(start, count);
}

ZQLocalBrowse::Songs ZQLocalBrowseBridge::ZLT_LMC_GetContentsOfFolder(const QString &containerId, int start, int count)
{
    return ZELTA_MAC_DMS_Lib::sharedInstance().ZLT_LMC_GetContentsOfFolder(containerId, start, count);
}

// Keep first and second in this order; they are the two arguments of
// ZQLocalSource::contentFromCategory1.
ZQLocalBrowse::Songs ZQLocalBrowseBridge::ZLT_LMC_GetBrowseMixed(const QString &first, const QString &second, int start, int count)
{
    return ZELTA_MAC_DMS_Lib::sharedInstance().ZLT_LMC_GetBrowseMixed(first, second, start, count);
}

// A count of 0 is a real input here: ZQLocalSource::favorites() sends it to ask for the largest
// page.
ZQLocalBrowse::Songs ZQLocalBrowseBridge::ZLT_LMC_GetFavouritesList(int start, int count)
{
    return ZELTA_MAC_DMS_Lib::sharedInstance().ZLT_LMC_GetFavouritesList(start, count);
}

// An empty optional goes back as it is, and ZQLocalSource::songFromID hands it on to the item
// conversion.
std::optional<LMCItem> ZQLocalBrowseBridge::ZLT_LMC_GetObjectInfo(const QString &songId)
{
    return ZELTA_MAC_DMS_Lib::sharedInstance().ZLT_LMC_GetObjectInfo(songId);
}

// The number is returned raw; ZQLocalSource turns it into a bool by comparing it with zero.
// Whether the song is a favourite already is checked there, not here.
int ZQLocalBrowseBridge::ZLT_LMC_AddSongToFavourites(const QString &songId)
{
    return ZELTA_MAC_DMS_Lib::sharedInstance().ZLT_LMC_AddSongToFavourites(songId);
}

int ZQLocalBrowseBridge::ZLT_LMC_RemoveSongFromFavourites(const QString &songId)
{
    return ZELTA_MAC_DMS_Lib::sharedInstance().ZLT_LMC_RemoveSongFromFavourites(songId);
}
