#pragma once
// The local-browse pages of this computer's media server, as the content model asks for them:
// ZQLocalBrowseBridge answers them from the media server's facade and the start-up installs it;
// tests install a fake. While nothing is installed every page is empty and no favourite changes.

#include "mediahost/LMCContainer.h"
#include "mediahost/LMCItem.h"
#include "platform/Installed.h"

#include <QList>
#include <QString>

#include <optional>

class ZQLocalBrowse
{
public:
    using Songs = std::optional<QList<LMCItem>>;
    using Containers = std::optional<QList<LMCContainer>>;

    virtual ~ZQLocalBrowse() = default;

    virtual Songs ZLT_LMC_GetSongs(int start, int count) = 0;
    virtual Songs ZLT_LMC_GetSearchByTitle(const QString &text, int start, int count) = 0;
    virtual Songs ZLT_LMC_GetSearchByArtist(const QString &text, int start, int count) = 0;
    virtual Songs ZLT_LMC_GetSearchByGenre(const QString &text, int start, int count) = 0;
    virtual Songs ZLT_LMC_GetSearchByAlbum(const QString &text, int start, int count) = 0;
    virtual Containers ZLT_LMC_GetArtistList(int start, int count) = 0;
    virtual Containers ZLT_LMC_GetArtistSearch(const QString &text, int start, int count) = 0;
    virtual Songs ZLT_LMC_GetContentsOfArtist(const QString &containerId, int start, int count) = 0;
    virtual Containers ZLT_LMC_GetAlbumList(int start, int count) = 0;
    virtual Containers ZLT_LMC_GetAlbumSearch(const QString &text, int start, int count) = 0;
    virtual Songs ZLT_LMC_GetContentsOfAlbum(const QString &containerId, int start, int count) = 0;
    virtual Containers ZLT_LMC_GetGenreList(int start, int count) = 0;
    virtual Songs ZLT_LMC_GetContentsOfGenre(const QString &containerId, int start, int count) = 0;
    virtual Containers ZLT_LMC_GetYearList(int start, int count) = 0;
    virtual Songs ZLT_LMC_GetContentsOfYear(const QString &containerId, int start, int count) = 0;
    virtual Containers ZLT_LMC_GetFolderList(int start, int count) = 0;
    virtual Songs ZLT_LMC_GetContentsOfFolder(const QString &containerId, int start, int count) = 0;
    virtual Songs ZLT_LMC_GetBrowseMixed(const QString &first, const QString &second, int start, int count) = 0;
    virtual Songs ZLT_LMC_GetFavouritesList(int start, int count) = 0;
    virtual std::optional<LMCItem> ZLT_LMC_GetObjectInfo(const QString &songId) = 0;
    // Non-zero on success.
    virtual int ZLT_LMC_AddSongToFavourites(const QString &songId) = 0;
    virtual int ZLT_LMC_RemoveSongFromFavourites(const QString &songId) = 0;

    static ZQLocalBrowse *shared() { return qm::Installed<ZQLocalBrowse>::get(); }
    // Not owned; nullptr removes it.
    static void setShared(ZQLocalBrowse *browse) { qm::Installed<ZQLocalBrowse>::set(browse); }
};
