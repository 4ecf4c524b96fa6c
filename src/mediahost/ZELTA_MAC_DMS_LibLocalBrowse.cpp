// The facade's local-browse pages: each opens the media database first, so they work before
// and without a started engine.

#include "mediahost/ZELTA_MAC_DMS_Lib.h"

#include "mediahost/ZLT_LMC_Inter_Interface.h"
#include "platform/Log.h"

namespace {

// Answers the application's browse and search requests straight from the media database. List and
// content requests go through two helpers that open the database, ask for the children of a
// container id and unwrap either songs or containers. Searches by text pass through a common
// routine that asks the database directly when the text can stand in a criteria string, and
// otherwise asks for a harmless part of it and filters the rows here. An absent result means that
// no answer came; an empty list means that nothing was found.
ZLT_LMC_Inter_Interface &lmc()
{
    return ZLT_LMC_Inter_Interface::sharedInstance();
}

// "<property> contains "<text>"", or no search for an empty text. Only for a text that
// literalSearchProbe found safe: the database's criteria reader cuts the value at a double quote,
// splits on " and " and " or ", and takes operators and property names from anywhere in it.
QString containsSearch(const char *property, const QString &text)
{
    // An empty value yields no criteria at all, so the query lists every row. literalSearch
    // depends on this when no part of a text is usable.
    if (text.isEmpty())
        return QString();
    // For searchartist and Abba the result is: searchartist contains "Abba".
    return QLatin1String(property) + QStringLiteral(" contains \"") + text + QLatin1Char('"');
}

// The longest stretch of `text` that the criteria reader takes as plain text, at most 40 bytes of
// UTF-8: what the database is asked for before the answer is narrowed to the whole text.
QString literalSearchProbe(const QString &text)
{
    // Property names and operators are listed because the reader would act on them even inside the
    // quoted value. A token added to the reader's grammar has to be added here too.
    static const char *const unsafe[] = {
        "\"", "=", "<", ">", "!", " and ", " or ", "not define.", "res", "type", "mood", "like", "searchable",
        "searchalbum", "searchartist", "title", "artist", "album", "genre", "class", "creator", "@", ":"};
    // One flag for each UTF-16 unit of the text; only unbroken runs of unflagged units can become
    // the probe.
    QList<bool> blocked(text.size(), false);
    for (const char *token : unsafe) {
        const QString t = QString::fromLatin1(token);
        // The search resumes one unit further on, not after the token, so overlapping hits are
        // found: in "a and and b" the two " and " at 1 and 5 share a space.
        for (qsizetype at = text.indexOf(t); at >= 0; at = text.indexOf(t, at + 1))
            for (qsizetype i = at; i < at + t.size(); ++i)
                blocked[i] = true;
    }
    // In "Rock and Roll" units 4 to 8 are blocked, leaving "Rock" and "Roll". Both have length 4
    // and the comparison is strict, so the first one, "Rock", is kept.
    qsizetype bestStart = 0, bestLength = 0;
    for (qsizetype i = 0; i < text.size();) {
        if (blocked[i]) {
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < text.size() && !blocked[j])
            ++j;
        if (j - i > bestLength) {
            bestStart = i;
            bestLength = j - i;
        }
        // Continues at the blocked unit or the end, so each run is measured once.
        i = j;
    }
    // A text that is blocked throughout, such as "title", gives an empty probe: every row is then
    // fetched and the filter alone decides.
    QString probe = text.mid(bestStart, bestLength);
    // Shortened from the end by whole characters; a surrogate pair goes as two units, since half
    // of one is not valid text. Thirty Cyrillic letters take 60 bytes and are cut to twenty. The
    // probe stays a part of the text, so no matching row is lost.
    while (probe.toUtf8().size() > 40)
        probe.chop(probe.size() > 1 && probe.at(probe.size() - 1).isLowSurrogate() ? 2 : 1);
    return probe;
}

// A search for `text` with pages of `count` from `start`: a safe text is asked for as it is;
// any other is asked for by its probe, every page of it, and narrowed here to the rows whose
// field holds the whole text (case-insensitively, as the database compares).
template <typename Row, typename Ask, typename Field>
std::optional<QList<Row>> literalSearch(const QString &text, int start, int count, Ask ask, Field field)
{
    const QString probe = literalSearchProbe(text);
    // Equal only when nothing was blocked or cut, and also for an empty text. The caller's start
    // and count then go to the database unchanged, in a single query.
    if (probe == text)
        return ask(text, start, count);
    constexpr int kPage = 1000;
    QList<Row> found;
    // Reading begins at row 0 whatever the caller's start is, because start counts rows that match
    // the whole text, and their positions are known only after filtering.
    for (int at = 0;; at += kPage) {
        const std::optional<QList<Row>> page = ask(probe, at, kPage);
        // No answer at all stays no answer, as for a plain search.
        if (!page && at == 0)
            return std::nullopt;
        // Once the first page has arrived, an absent page is treated as the end and the rows found
        // so far are returned.
        if (!page || page->isEmpty())
            break;
        for (const Row &row : *page)
            if (field(row).contains(text, Qt::CaseInsensitive))
                found.append(row);
        // A short page is the last one: with 2300 rows the pages at 0, 1000 and 2000 are read, and
        // the 300 rows of the third end the loop without another query.
        if (page->size() < kPage)
            break;
    }
    // Negative starts count as 0, and a count of zero or less, or above 1000, becomes 1000. Start
    // 20 with count 0 gives up to 1000 matches from the twenty-first on; a start beyond the last
    // match gives an empty list.
    start = start < 0 ? 0 : start;
    count = count <= 0 || count > kPage ? kPage : count;
    return found.mid(start, count);
}

} // namespace

// Has to run before a query, as the database may not be open when no engine was started. The UTF-8
// temporary lives until the call returns, so the pointer is valid throughout it.
void ZELTA_MAC_DMS_Lib::Inner_LMC_DBCheck()
{
    ZLT_Check_DBOpen(generateDBfilePath().toUtf8().constData());
}

// Keeps a missing page apart from an empty one, which literalSearch needs to tell no answer from
// no match.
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

// Passes a sort order but no search; childContainers does the reverse.
std::optional<QList<LMCItem>> ZELTA_MAC_DMS_Lib::childSongs(const QString &containerId, const QString &sort,
                                                            int start, int count)
{
    Inner_LMC_DBCheck();
    return songsOf(lmc().ZLT_LMCII_getChildObjectsFromFileDB(containerId, sort, start, count, QString()));
}

// Also serves as the page source of the artist and album searches, so it is called once for every
// page they read.
std::optional<QList<LMCContainer>> ZELTA_MAC_DMS_Lib::childContainers(const QString &containerId,
                                                                      const QString &search, int start, int count)
{
    Inner_LMC_DBCheck();
    return containersOf(lmc().ZLT_LMCII_getChildObjectsFromFileDB(containerId, QString(), start, count, search));
}

// field names the search for the host and picks the value compared here, while property is the
// name used in the criteria. The two must describe the same thing, or the filter would reject rows
// that the database rightly found.
std::optional<QList<LMCItem>> ZELTA_MAC_DMS_Lib::searchSongs(const QString &field, const QString &property,
                                                             const QString &text, int start, int count)
{
    // Opened once for the whole search; the pages fetched through ask do not repeat it.
    Inner_LMC_DBCheck();
    // Both lambdas hold references to locals and parameters. That works because literalSearch
    // calls them before this method returns; they must not be stored.
    const QByteArray name = property.toLatin1();
    const auto ask = [this, &field, &name](const QString &value, int from, int rows) {
        return songsOf(lmc().ZLT_LMCII_getSearchObjectsFromFileDB(field, QString(), from, rows, QString(),
                                                                   containsSearch(name.constData(), value)));
    };
    const auto fieldOf = [&field](const LMCItem &song) -> QString {
        if (field == QLatin1String("album"))
            return song.album();
        if (field == QLatin1String("artist"))
            return song.artist();
        if (field == QLatin1String("genre"))
            return song.genre();
        // Serves "title" and any field not named above, so a new search field needs its own
        // branch.
        return song.title();
    };
    return literalSearch<LMCItem>(text, start, count, ask, fieldOf);
}

std::optional<QList<LMCItem>> ZELTA_MAC_DMS_Lib::ZLT_LMC_GetSongs(int start, int count)
{
    return childSongs(QStringLiteral("songs"), QString(), start, count);
}

std::optional<QList<LMCItem>> ZELTA_MAC_DMS_Lib::ZLT_LMC_GetSongsByArtist(int start, int count)
{
    // The leading plus asks for ascending order, in the notation of UPnP sort criteria.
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
    // Each page goes through childContainers with its own criteria. The narrowing compares the
    // container's title, which here carries the artist's name.
    return literalSearch<LMCContainer>(
        text, start, count,
        [this](const QString &value, int from, int rows) {
            return childContainers(QStringLiteral("artist"), containsSearch("searchartist", value), from, rows);
        },
        [](const LMCContainer &artist) { return artist.title(); });
}

std::optional<QList<LMCContainer>> ZELTA_MAC_DMS_Lib::ZLT_LMC_GetAlbumSearch(const QString &text, int start,
                                                                             int count)
{
    // Works like the artist search, with the album container and its own search property.
    return literalSearch<LMCContainer>(
        text, start, count,
        [this](const QString &value, int from, int rows) {
            return childContainers(QStringLiteral("album"), containsSearch("searchalbum", value), from, rows);
        },
        [](const LMCContainer &album) { return album.title(); });
}

// The container id alone decides what is listed. Nothing here checks that it belongs to an artist,
// and the album, genre, year and folder variants make the same call.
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
    // Opens the database itself because this query bypasses childSongs.
    Inner_LMC_DBCheck();
    return songsOf(lmc().ZLT_LMCII_getMixed(first, second, QString(), start, count, QString(), QString()));
}

std::optional<QList<LMCItem>> ZELTA_MAC_DMS_Lib::ZLT_LMC_GetSearchByTitle(const QString &text, int start, int count)
{
    // The title lives in the dc namespace, while album, artist and genre use upnp; a wrong prefix
    // would name another property.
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
    // Logged only when no answer came; an empty favourites list passes silently.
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
    // An empty id counts as nothing to do: 0 is returned and the database is not opened.
    if (songId.isEmpty())
        return 0;
    Inner_LMC_DBCheck();
    return ZLT_HTTP_addObjectToFavourites(songId.toUtf8().constData());
}

int ZELTA_MAC_DMS_Lib::ZLT_LMC_RemoveSongFromFavourites(const QString &songId)
{
    // Same rule as for adding: an empty id gives 0 and leaves the database untouched.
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
