/*
 * Reads whole result lists out of the local library, which answers its queries one page at a time.
 * Each query method wraps a single ZQLocalSource call in a small lambda, and libraryContentPaged
 * binds the library to it and hands it to allPages, which joins the pages in the order they are
 * read. Everything runs synchronously on the calling thread, so a method returns only after its
 * last page is in. No state is kept here between calls. The playback menu reaches the same path
 * through the expander installed at the end.
 */
#include "ui/library/ZQLibraryContent.h"

#include "model/content/ZQMusicItem.h"
#include "model/sources/ZQLocalSource.h"

// Collects rows until the reader signals the end with no page, an empty page or a short one. There
// is no other limit, so a reader must honour both the start index and the count: one that kept
// returning full pages would never let the loop finish.
ZQLibraryContent::Items ZQLibraryContent::allPages(const PageReader &readPage)
{
    Items rows;
    if (!readPage)
        return rows;
    for (int start = 0;; start += kPageSize) {
        const auto page = readPage(start, kPageSize);
        // No value and an empty page both end the read, and the rows gathered so far are still
        // returned, so a caller can't tell the two apart.
        if (!page || page->isEmpty())
            break;
        rows += *page;
        // A short page must be the last, which saves one query. With two full pages and one extra
        // row, the third read returns 1 row and stops; with exactly two full pages, a third read
        // is needed and comes back empty.
        if (page->size() < kPageSize)
            break;
    }
    return rows;
}

namespace {

// Adapts a query taking library, start and count to the two-argument reader of allPages. Capturing
// by reference is sound because allPages has finished with the reader before this returns; the
// callers' lambdas rely on the same for their text and ids.
template<typename Query>
ZQLibraryContent::Items libraryContentPaged(ZQLocalSource &library, Query query)
{
    return ZQLibraryContent::allPages([&library, &query](int start, int count) -> std::optional<ZQLibraryContent::Items> {
        return query(library, start, count);
    });
}

} // namespace

ZQLibraryContent::Items ZQLibraryContent::allSongs(ZQLocalSource &library)
{
    return libraryContentPaged(library, [](ZQLocalSource &l, int s, int c) { return l.songsFromIndex(s, c); });
}

ZQLibraryContent::Items ZQLibraryContent::songsWithTitle(ZQLocalSource &library, const QString &text)
{
    return libraryContentPaged(library,
                               [&text](ZQLocalSource &l, int s, int c) { return l.songsSearchedWithTitle(text, s, c); });
}

ZQLibraryContent::Items ZQLibraryContent::songsWithArtist(ZQLocalSource &library, const QString &text)
{
    return libraryContentPaged(library,
                               [&text](ZQLocalSource &l, int s, int c) { return l.songsSearchedFromArtist(text, s, c); });
}

ZQLibraryContent::Items ZQLibraryContent::songsWithGenre(ZQLocalSource &library, const QString &text)
{
    return libraryContentPaged(library,
                               [&text](ZQLocalSource &l, int s, int c) { return l.songsSearchedFromGenre(text, s, c); });
}

ZQLibraryContent::Items ZQLibraryContent::songsWithAlbum(ZQLocalSource &library, const QString &text)
{
    return libraryContentPaged(library,
                               [&text](ZQLocalSource &l, int s, int c) { return l.songsSearchedFromAlbum(text, s, c); });
}

ZQLibraryContent::Items ZQLibraryContent::allAlbums(ZQLocalSource &library)
{
    return libraryContentPaged(library, [](ZQLocalSource &l, int s, int c) { return l.albumsFromIndex(s, c); });
}

ZQLibraryContent::Items ZQLibraryContent::albumsWithName(ZQLocalSource &library, const QString &text)
{
    return libraryContentPaged(library,
                               [&text](ZQLocalSource &l, int s, int c) { return l.albumsWithName(text, s, c); });
}

ZQLibraryContent::Items ZQLibraryContent::allArtists(ZQLocalSource &library)
{
    return libraryContentPaged(library, [](ZQLocalSource &l, int s, int c) { return l.artistsFromIndex(s, c); });
}

ZQLibraryContent::Items ZQLibraryContent::artistsWithName(ZQLocalSource &library, const QString &text)
{
    return libraryContentPaged(library,
                               [&text](ZQLocalSource &l, int s, int c) { return l.artistsWithName(text, s, c); });
}

ZQLibraryContent::Items ZQLibraryContent::allGenres(ZQLocalSource &library)
{
    return libraryContentPaged(library, [](ZQLocalSource &l, int s, int c) { return l.genresFromIndex(s, c); });
}

ZQLibraryContent::Items ZQLibraryContent::allYears(ZQLocalSource &library)
{
    return libraryContentPaged(library, [](ZQLocalSource &l, int s, int c) { return l.yearsFromIndex(s, c); });
}

ZQLibraryContent::Items ZQLibraryContent::allFolders(ZQLocalSource &library)
{
    return libraryContentPaged(library, [](ZQLocalSource &l, int s, int c) { return l.foldersFromIndex(s, c); });
}

// Filters in memory after reading every folder, so a search costs as much as the full list.
// Matching is by substring and ignores case: "ro" finds both "Rock" and "Euro". Empty text returns
// the list unfiltered.
ZQLibraryContent::Items ZQLibraryContent::foldersWithName(ZQLocalSource &library, const QString &text)
{
    Items folders = allFolders(library);
    if (text.isEmpty())
        return folders;
    Items found;
    for (const auto &folder : folders) {
        // Null entries are dropped here, but not on the empty-text path above.
        if (folder && folder->title().contains(text, Qt::CaseInsensitive))
            found.append(folder);
    }
    return found;
}

ZQLibraryContent::Items ZQLibraryContent::favorites(ZQLocalSource &library)
{
    return libraryContentPaged(library, [](ZQLocalSource &l, int s, int c) { return l.favoritesFromIndex(s, c); });
}

ZQLibraryContent::Items ZQLibraryContent::songsOfContainer(ZQLocalSource &library, ZQLibraryItemKind kind,
                                                           const ZQMusicItem &container)
{
    // The content id identifies the container; the media id stands in only when that is empty.
    const QString id = container.contentId().isEmpty() ? container.mediaId() : container.contentId();
    switch (kind) {
    case ZQLibraryItemKind::Artist:
        return libraryContentPaged(library, [&id](ZQLocalSource &l, int s, int c) { return l.contentFromArtist(id, s, c); });
    case ZQLibraryItemKind::Album:
        return libraryContentPaged(library, [&id](ZQLocalSource &l, int s, int c) { return l.contentFromAlbum(id, s, c); });
    case ZQLibraryItemKind::Genre:
        return libraryContentPaged(library, [&id](ZQLocalSource &l, int s, int c) { return l.contentFromGenre(id, s, c); });
    case ZQLibraryItemKind::Folder:
        return libraryContentPaged(library, [&id](ZQLocalSource &l, int s, int c) { return l.contentFromFolder(id, s, c); });
    // A song contains nothing to expand, so it leaves the switch and yields an empty list.
    case ZQLibraryItemKind::Song:
        break;
    }
    return {};
}

// The key is compared exactly, including case, and only these three are known: "Artist" or "album"
// gives an empty list without a query.
ZQLibraryContent::Items ZQLibraryContent::songsOfCategory(ZQLocalSource &library, const QString &key,
                                                          const QString &containerId)
{
    if (key == QLatin1String("artist"))
        return libraryContentPaged(library, [&containerId](ZQLocalSource &l, int s, int c) {
            return l.contentFromArtist(containerId, s, c);
        });
    if (key == QLatin1String("genre"))
        return libraryContentPaged(library, [&containerId](ZQLocalSource &l, int s, int c) {
            return l.contentFromGenre(containerId, s, c);
        });
    if (key == QLatin1String("year"))
        return libraryContentPaged(library, [&containerId](ZQLocalSource &l, int s, int c) {
            return l.contentFromYear(containerId, s, c);
        });
    return {};
}

ZQLibraryContent::Items ZQLibraryContent::songsOfCategories(ZQLocalSource &library, const QString &firstId,
                                                            const QString &secondId)
{
    return libraryContentPaged(library, [&firstId, &secondId](ZQLocalSource &l, int s, int c) {
        return l.contentFromCategory1(firstId, secondId, s, c);
    });
}

void ZQLibraryContent::installContainerExpander()
{
    ZQUICPlaybackMenuManager::sharedInstance().setContainerExpander(
        [](ZQLibraryItemKind kind, const std::shared_ptr<ZQMusicItem> &container) {
            // The library is looked up on each call rather than captured, so the expander uses
            // whichever one is shared at that moment.
            const auto library = ZQLocalSource::sharedLocalSource();
            if (!library || !container)
                return Items();
            return songsOfContainer(*library, kind, *container);
        });
}
