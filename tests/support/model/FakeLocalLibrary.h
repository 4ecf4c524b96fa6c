#pragma once
// A computer's library in memory, answering the local-browse pages as the media-server bridge
// does (a count outside 1..1000 is 1000, a negative start 0, an empty page is no page), and
// recording each call. Installs itself as the process's local-browse pages while it lives.

#include "model/sources/ZQLocalBrowse.h"

#include <QList>
#include <QString>

#include <mutex>

namespace qm::fakes {

class FakeLocalLibrary : public ZQLocalBrowse
{
public:
    struct Call
    {
        QString name;
        QString argument;
        int start;
        int count;
    };

    FakeLocalLibrary();
    ~FakeLocalLibrary() override;

    // Songs "<title>" by `artist` on `album`, object id "song:<title>".
    void addSong(const QString &title, const QString &artist = QString(), const QString &album = QString());
    // A song as given (tags, parent folder id, object id).
    void addSongItem(const LMCItem &song);
    void addContainer(const QString &parentId, const QString &title);
    void setFavouriteIds(const QStringList &ids);
    QStringList favouriteIds() const;
    QList<Call> calls() const;
    void clearCalls();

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
    std::optional<LMCItem> ZLT_LMC_GetObjectInfo(const QString &songId) override;
    int ZLT_LMC_AddSongToFavourites(const QString &songId) override;
    int ZLT_LMC_RemoveSongFromFavourites(const QString &songId) override;

private:
    void record(const char *name, const QString &argument, int start, int count);
    Songs page(const QList<LMCItem> &songs, int start, int count) const;
    Containers page(const QList<LMCContainer> &containers, int start, int count) const;
    QList<LMCItem> songsWhere(bool (*matches)(const LMCItem &, const QString &), const QString &text) const;
    QList<LMCContainer> containersOf(const QString &parentId) const;
    // Whether the song lies under the container "<category>:<value>" (artist, album, genre, year)
    // or, for any other id, directly in the folder of that id.
    bool songUnder(const LMCItem &song, const QString &containerId) const;

    mutable std::mutex m_lock; // guards everything below
    QList<LMCItem> m_songs;
    QList<LMCContainer> m_containers;
    QStringList m_favourites;
    QList<Call> m_calls;
};

} // namespace qm::fakes
