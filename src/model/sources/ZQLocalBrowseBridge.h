/*
 * Declares the production implementation of ZQLocalBrowse, which forwards to the media server
 * library. Start-up code calls installShared() before the content model needs the library, since
 * until then ZQLocalBrowse::shared() gives whatever else was installed, or null. From then on
 * callers use the interface and need not include this header.
 */
#pragma once
// The content model's local-browse pages answered by the media server's facade (its shared
// instance): the model's one way down into this computer's library.

#include "model/sources/ZQLocalBrowse.h"

// Has no data members. Each method overrides a pure virtual of ZQLocalBrowse, so a page added to
// the interface must be added here too, or installShared() can no longer create the object and the
// build fails.
class ZQLocalBrowseBridge : public ZQLocalBrowse
{
public:
    // The one bridge, installed as the process's local-browse pages on first call.
    static ZQLocalBrowseBridge &installShared();

    Songs ZLT_LMC_GetSongs(int start, int count) override;
    Songs ZLT_LMC_GetSearchByTitle(const QString &text, int start, int count) override;
    Songs ZLT_LMC_GetSearchByArtist(const QString &text, int start, int count) override;
    Songs ZLT_LMC_GetSearchByGenre(const QString &text, int start, int count) override;
    Songs ZLT_LMC_GetSearchByAlbum(const QString &text, int start, int count) override;
    Containers ZLT_LMC_GetArtistList(int start, int count) override;
    Containers ZLT_LMC_GetArtistSearch(const QString &text, int start, int count) override;
    Songs ZLT_LMC_GetContentsOfArtist(const QString &containerId, int start, int count) override;
    Containers ZLT_LMC_GetAlbumList(int start, int count) override;
    Containers ZLT_LMC_GetAlbumSearch(const QString &text, int start, int count) override;
    Songs ZLT_LMC_GetContentsOfAlbum(const QString &containerId, int start, int count) override;
    Containers ZLT_LMC_GetGenreList(int start, int count) override;
    Songs ZLT_LMC_GetContentsOfGenre(const QString &containerId, int start, int count) override;
    Containers ZLT_LMC_GetYearList(int start, int count) override;
    Songs ZLT_LMC_GetContentsOfYear(const QString &containerId, int start, int count) override;
    Containers ZLT_LMC_GetFolderList(int start, int count) override;
    Songs ZLT_LMC_GetContentsOfFolder(const QString &containerId, int start, int count) override;
    Songs ZLT_LMC_GetBrowseMixed(const QString &first, const QString &second, int start, int count) override;
    Songs ZLT_LMC_GetFavouritesList(int start, int count) override;
    // The single-song lookup: an optional item, where the page queries give an optional list.
    std::optional<LMCItem> ZLT_LMC_GetObjectInfo(const QString &songId) override;
    // As in the interface, non-zero means success, for the removal below as well.
    int ZLT_LMC_AddSongToFavourites(const QString &songId) override;
    int ZLT_LMC_RemoveSongFromFavourites(const QString &songId) override;
};
