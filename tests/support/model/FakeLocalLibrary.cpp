/*
 * Answers the local music browse calls from lists in memory. Tests fill the songs, containers and
 * favourites; a browse call then records its name and arguments, filters the lists in the order
 * they were filled, and cuts the requested page out of the matches. m_lock guards all the lists
 * and the call log, and is released between recording and filtering. Containers are not derived
 * from songs, so a test that wants both must add both, with matching names.
 */
#include "support/model/FakeLocalLibrary.h"

namespace qm::fakes {

namespace {

// Cuts one page out of the rows. A negative start becomes 0, and a count outside 1 to 1000 becomes
// 1000: of five rows, start 3 and count 0 give the last two. An empty page is reported as nullopt,
// so a start past the end looks the same as no match at all.
template <class Row>
std::optional<QList<Row>> pageOf(const QList<Row> &rows, int start, int count)
{
    start = start < 0 ? 0 : start;
    count = (count < 1 || count > 1000) ? 1000 : count;
    const QList<Row> page = rows.mid(start, count);
    if (page.isEmpty())
        return std::nullopt;
    return page;
}

} // namespace

// Registers the fake as the shared browser, so it has to be constructed before the code under test
// asks for one.
FakeLocalLibrary::FakeLocalLibrary()
{
    ZQLocalBrowse::setShared(this);
}

// Passes nullptr without checking who is registered, so fakes should not overlap in lifetime.
FakeLocalLibrary::~FakeLocalLibrary()
{
    ZQLocalBrowse::setShared(nullptr);
}

// The id is built from the title alone, so songs with equal titles share an id and a lookup by id
// finds the first. Genre, year and parent are left unset; use addSongItem for a song that has to
// turn up under those.
void FakeLocalLibrary::addSong(const QString &title, const QString &artist, const QString &album)
{
    LMCItem song;
    song.setObjectId(QStringLiteral("song:") + title);
    song.setTitle(title);
    song.setArtist(artist);
    song.setAlbum(album);
    std::lock_guard lock(m_lock);
    m_songs.append(song);
}

// Stores the song as given, so the caller chooses the object id and the parent id that the folder,
// favourites and lookup calls compare.
void FakeLocalLibrary::addSongItem(const LMCItem &song)
{
    std::lock_guard lock(m_lock);
    m_songs.append(song);
}

// The parent id is the category that the list calls ask for. With parent "genre" and title "Jazz"
// the id becomes "genre:Jazz", which songUnder later splits back into category and value.
void FakeLocalLibrary::addContainer(const QString &parentId, const QString &title)
{
    LMCContainer container;
    container.setObjectId(parentId + QLatin1Char(':') + title);
    container.setParentId(parentId);
    container.setTitle(title);
    std::lock_guard lock(m_lock);
    m_containers.append(container);
}

// Replaces the whole list. Ids are not checked against the songs; one without a song simply yields
// nothing in the favourites list.
void FakeLocalLibrary::setFavouriteIds(const QStringList &ids)
{
    std::lock_guard lock(m_lock);
    m_favourites = ids;
}

QStringList FakeLocalLibrary::favouriteIds() const
{
    std::lock_guard lock(m_lock);
    return m_favourites;
}

// Returns a copy taken under the lock, so calls made later do not show up in it.
QList<FakeLocalLibrary::Call> FakeLocalLibrary::calls() const
{
    std::lock_guard lock(m_lock);
    return m_calls;
}

void FakeLocalLibrary::clearCalls()
{
    std::lock_guard lock(m_lock);
    m_calls.clear();
}

// Takes m_lock itself, which is why callers record before they lock. Names are logged without the
// ZLT_LMC_ prefix.
void FakeLocalLibrary::record(const char *name, const QString &argument, int start, int count)
{
    std::lock_guard lock(m_lock);
    m_calls.append({QString::fromLatin1(name), argument, start, count});
}

ZQLocalBrowse::Songs FakeLocalLibrary::page(const QList<LMCItem> &songs, int start, int count) const
{
    return pageOf(songs, start, count);
}

ZQLocalBrowse::Containers FakeLocalLibrary::page(const QList<LMCContainer> &containers, int start, int count) const
{
    return pageOf(containers, start, count);
}

// The predicate is a plain function pointer, so a lambda passed here cannot capture; whatever it
// needs must travel in text. It runs with m_lock held and must not call methods that take the
// lock.
QList<LMCItem> FakeLocalLibrary::songsWhere(bool (*matches)(const LMCItem &, const QString &), const QString &text) const
{
    std::lock_guard lock(m_lock);
    QList<LMCItem> found;
    for (const LMCItem &song : m_songs)
        if (matches(song, text))
            found.append(song);
    return found;
}

QList<LMCContainer> FakeLocalLibrary::containersOf(const QString &parentId) const
{
    std::lock_guard lock(m_lock);
    QList<LMCContainer> found;
    // Only direct children match, since the parent id is compared as a whole.
    for (const LMCContainer &container : m_containers)
        if (container.parentId() == parentId)
            found.append(container);
    return found;
}

// Decides membership from the container id. The category is the part before the first colon and
// the value everything after it, so "album:Live: 1999" means the album "Live: 1999". Other
// categories, such as folders, compare the song's parent id with the complete id. It takes no
// lock; its callers already hold m_lock.
bool FakeLocalLibrary::songUnder(const LMCItem &song, const QString &containerId) const
{
    const QString category = containerId.section(QLatin1Char(':'), 0, 0);
    const QString value = containerId.section(QLatin1Char(':'), 1);
    if (category == QLatin1String("artist"))
        return song.artist() == value;
    if (category == QLatin1String("album"))
        return song.album() == value;
    if (category == QLatin1String("genre"))
        return song.genre() == value;
    if (category == QLatin1String("year"))
        return song.year() == value;
    return song.parentId() == containerId;
}

ZQLocalBrowse::Songs FakeLocalLibrary::ZLT_LMC_GetSongs(int start, int count)
{
    record("GetSongs", QString(), start, count);
    return page(songsWhere([](const LMCItem &, const QString &) { return true; }, QString()), start, count);
}

// The match is a case-sensitive substring test, as in the other searches, and an empty text
// matches every song.
ZQLocalBrowse::Songs FakeLocalLibrary::ZLT_LMC_GetSearchByTitle(const QString &text, int start, int count)
{
    record("GetSearchByTitle", text, start, count);
    return page(songsWhere([](const LMCItem &s, const QString &t) { return s.title().contains(t); }, text), start, count);
}

ZQLocalBrowse::Songs FakeLocalLibrary::ZLT_LMC_GetSearchByArtist(const QString &text, int start, int count)
{
    record("GetSearchByArtist", text, start, count);
    return page(songsWhere([](const LMCItem &s, const QString &t) { return s.artist().contains(t); }, text), start, count);
}

ZQLocalBrowse::Songs FakeLocalLibrary::ZLT_LMC_GetSearchByGenre(const QString &text, int start, int count)
{
    record("GetSearchByGenre", text, start, count);
    return page(songsWhere([](const LMCItem &s, const QString &t) { return s.genre().contains(t); }, text), start, count);
}

ZQLocalBrowse::Songs FakeLocalLibrary::ZLT_LMC_GetSearchByAlbum(const QString &text, int start, int count)
{
    record("GetSearchByAlbum", text, start, count);
    return page(songsWhere([](const LMCItem &s, const QString &t) { return s.album().contains(t); }, text), start, count);
}

ZQLocalBrowse::Containers FakeLocalLibrary::ZLT_LMC_GetArtistList(int start, int count)
{
    record("GetArtistList", QString(), start, count);
    return page(containersOf(QStringLiteral("artist")), start, count);
}

ZQLocalBrowse::Containers FakeLocalLibrary::ZLT_LMC_GetArtistSearch(const QString &text, int start, int count)
{
    record("GetArtistSearch", text, start, count);
    QList<LMCContainer> found;
    // Filtering comes before paging, so start counts matching containers and not all of them.
    for (const LMCContainer &c : containersOf(QStringLiteral("artist")))
        if (c.title().contains(text))
            found.append(c);
    return page(found, start, count);
}

ZQLocalBrowse::Songs FakeLocalLibrary::ZLT_LMC_GetContentsOfArtist(const QString &containerId, int start, int count)
{
    record("GetContentsOfArtist", containerId, start, count);
    // Only the part after the first colon is used; the category in front of it is not looked at.
    const QString artist = containerId.section(QLatin1Char(':'), 1);
    return page(songsWhere([](const LMCItem &s, const QString &t) { return s.artist() == t; }, artist), start, count);
}

ZQLocalBrowse::Containers FakeLocalLibrary::ZLT_LMC_GetAlbumList(int start, int count)
{
    record("GetAlbumList", QString(), start, count);
    return page(containersOf(QStringLiteral("album")), start, count);
}

ZQLocalBrowse::Containers FakeLocalLibrary::ZLT_LMC_GetAlbumSearch(const QString &text, int start, int count)
{
    record("GetAlbumSearch", text, start, count);
    QList<LMCContainer> found;
    for (const LMCContainer &c : containersOf(QStringLiteral("album")))
        if (c.title().contains(text))
            found.append(c);
    return page(found, start, count);
}

ZQLocalBrowse::Songs FakeLocalLibrary::ZLT_LMC_GetContentsOfAlbum(const QString &containerId, int start, int count)
{
    record("GetContentsOfAlbum", containerId, start, count);
    const QString album = containerId.section(QLatin1Char(':'), 1);
    return page(songsWhere([](const LMCItem &s, const QString &t) { return s.album() == t; }, album), start, count);
}

ZQLocalBrowse::Containers FakeLocalLibrary::ZLT_LMC_GetGenreList(int start, int count)
{
    record("GetGenreList", QString(), start, count);
    return page(containersOf(QStringLiteral("genre")), start, count);
}

ZQLocalBrowse::Songs FakeLocalLibrary::ZLT_LMC_GetContentsOfGenre(const QString &containerId, int start, int count)
{
    record("GetContentsOfGenre", containerId, start, count);
    // The lock is held for the whole scan, so the loop reads m_songs directly instead of going
    // through songsWhere, which would take m_lock again. The id's own category decides what is
    // compared.
    std::lock_guard lock(m_lock);
    QList<LMCItem> found;
    for (const LMCItem &song : m_songs)
        if (songUnder(song, containerId))
            found.append(song);
    return pageOf(found, start, count);
}

ZQLocalBrowse::Containers FakeLocalLibrary::ZLT_LMC_GetYearList(int start, int count)
{
    record("GetYearList", QString(), start, count);
    return page(containersOf(QStringLiteral("year")), start, count);
}

ZQLocalBrowse::Songs FakeLocalLibrary::ZLT_LMC_GetContentsOfYear(const QString &containerId, int start, int count)
{
    record("GetContentsOfYear", containerId, start, count);
    std::lock_guard lock(m_lock);
    QList<LMCItem> found;
    for (const LMCItem &song : m_songs)
        if (songUnder(song, containerId))
            found.append(song);
    return pageOf(found, start, count);
}

ZQLocalBrowse::Containers FakeLocalLibrary::ZLT_LMC_GetFolderList(int start, int count)
{
    record("GetFolderList", QString(), start, count);
    return page(containersOf(QStringLiteral("folder")), start, count);
}

ZQLocalBrowse::Songs FakeLocalLibrary::ZLT_LMC_GetContentsOfFolder(const QString &containerId, int start, int count)
{
    record("GetContentsOfFolder", containerId, start, count);
    std::lock_guard lock(m_lock);
    QList<LMCItem> found;
    // With a "folder:" id this compares parent ids, so only songs added with that exact parent id
    // are found.
    for (const LMCItem &song : m_songs)
        if (songUnder(song, containerId))
            found.append(song);
    return pageOf(found, start, count);
}

// A song must lie under both containers: "genre:Jazz" with "year:1999" gives the jazz songs of
// 1999, and the log shows "genre:Jazz+year:1999".
ZQLocalBrowse::Songs FakeLocalLibrary::ZLT_LMC_GetBrowseMixed(const QString &first, const QString &second, int start,
                                                              int count)
{
    record("GetBrowseMixed", first + QLatin1Char('+') + second, start, count);
    std::lock_guard lock(m_lock);
    QList<LMCItem> found;
    for (const LMCItem &song : m_songs)
        if (songUnder(song, first) && songUnder(song, second))
            found.append(song);
    return pageOf(found, start, count);
}

ZQLocalBrowse::Songs FakeLocalLibrary::ZLT_LMC_GetFavouritesList(int start, int count)
{
    record("GetFavouritesList", QString(), start, count);
    // The ids are copied first, so that m_lock is free again when songsWhere takes it.
    const QStringList ids = favouriteIds();
    // The ids are joined with newlines because the predicate accepts one string, and are split
    // again for each song. The result follows the order of the songs, not that of the favourites.
    return page(songsWhere([](const LMCItem &s, const QString &joined) {
                    return joined.split(QLatin1Char('\n')).contains(s.objectId());
                }, ids.join(QLatin1Char('\n'))),
                start, count);
}

std::optional<LMCItem> FakeLocalLibrary::ZLT_LMC_GetObjectInfo(const QString &songId)
{
    record("GetObjectInfo", songId, 0, 0);
    // The loop returns on its first pass, so the earliest song added with that id wins.
    for (const LMCItem &song : songsWhere([](const LMCItem &s, const QString &id) { return s.objectId() == id; }, songId))
        return song;
    return std::nullopt;
}

// Returns 1 when the id was added, and 0 when it is empty or already a favourite. The id need not
// belong to a known song.
int FakeLocalLibrary::ZLT_LMC_AddSongToFavourites(const QString &songId)
{
    record("AddSongToFavourites", songId, 0, 0);
    std::lock_guard lock(m_lock);
    if (songId.isEmpty() || m_favourites.contains(songId))
        return 0;
    m_favourites.append(songId);
    return 1;
}

int FakeLocalLibrary::ZLT_LMC_RemoveSongFromFavourites(const QString &songId)
{
    record("RemoveSongFromFavourites", songId, 0, 0);
    std::lock_guard lock(m_lock);
    // Removes every occurrence, since setFavouriteIds may have stored duplicates; the result is 1
    // however many went, and 0 if there was none.
    return m_favourites.removeAll(songId) > 0 ? 1 : 0;
}

} // namespace qm::fakes
