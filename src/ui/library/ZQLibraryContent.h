#pragma once
// What the library pages read of this computer's library beyond single queries: the whole song
// list (the library answers at most 1000 rows a query, so it is read page by page until a short
// page), and the expansion of an artist, album, genre or folder into its songs for the playback
// menu manager. Synchronous, main thread only.

#include "ui/library/ZQUICPlaybackMenuManager.h"

#include <QList>

#include <memory>

class ZQLocalSource;
class ZQMusicItem;

namespace ZQLibraryContent {

inline constexpr int kPageSize = 1000;

// Every song of the library in the library's order; empty without a library.
QList<std::shared_ptr<ZQMusicItem>> allSongs(ZQLocalSource &library);
// The songs of one container of the library, by the container's content identifier.
QList<std::shared_ptr<ZQMusicItem>> songsOfContainer(ZQLocalSource &library, ZQLibraryItemKind kind,
                                                     const ZQMusicItem &container);
// Makes the playback menu manager expand containers through the shared library.
void installContainerExpander();

} // namespace ZQLibraryContent
