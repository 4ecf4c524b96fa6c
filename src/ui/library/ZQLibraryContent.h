#pragma once
// What the library pages read of this computer's library beyond single queries: whole listings
// (the library answers at most 1000 rows a query, so each listing is read page by page until a
// short page), and the expansion of an artist, album, genre or folder into its songs for the
// playback menu manager. Synchronous, main thread only.

#include "ui/library/ZQUICPlaybackMenuManager.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class ZQLocalSource;
class ZQMusicItem;

namespace ZQLibraryContent {

inline constexpr int kPageSize = 1000;

using Items = QList<std::shared_ptr<ZQMusicItem>>;
// One page of a listing from `start`, at most `count` rows; null when there is nothing there.
using PageReader = std::function<std::optional<Items>(int start, int count)>;

// Every row of a listing: pages of kPageSize from 0 until an empty, missing or short page.
Items allPages(const PageReader &readPage);

// Every song of the library in the library's order; empty without a library.
Items allSongs(ZQLocalSource &library);
// Songs whose title, artist, genre or album holds the text.
Items songsWithTitle(ZQLocalSource &library, const QString &text);
Items songsWithArtist(ZQLocalSource &library, const QString &text);
Items songsWithGenre(ZQLocalSource &library, const QString &text);
Items songsWithAlbum(ZQLocalSource &library, const QString &text);

// The library's containers, each as one whole listing.
Items allAlbums(ZQLocalSource &library);
Items albumsWithName(ZQLocalSource &library, const QString &text);
Items allArtists(ZQLocalSource &library);
Items artistsWithName(ZQLocalSource &library, const QString &text);
Items allGenres(ZQLocalSource &library);
Items allYears(ZQLocalSource &library);
Items allFolders(ZQLocalSource &library);
// The folders whose name holds the text, compared case-insensitively and literally; an empty
// text lists every folder.
Items foldersWithName(ZQLocalSource &library, const QString &text);
Items favorites(ZQLocalSource &library);

// The songs of one container of the library, by the container's content identifier.
Items songsOfContainer(ZQLocalSource &library, ZQLibraryItemKind kind, const ZQMusicItem &container);
// The songs under one container identifier of a category: "artist", "genre" or "year"; empty for
// any other key.
Items songsOfCategory(ZQLocalSource &library, const QString &key, const QString &containerId);
// The songs under both containers at once (e.g. an artist and a year).
Items songsOfCategories(ZQLocalSource &library, const QString &firstId, const QString &secondId);

// Makes the playback menu manager expand containers through the shared library.
void installContainerExpander();

} // namespace ZQLibraryContent
