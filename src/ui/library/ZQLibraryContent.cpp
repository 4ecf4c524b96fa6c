#include "ui/library/ZQLibraryContent.h"

#include "model/content/ZQMusicItem.h"
#include "model/sources/ZQLocalSource.h"

QList<std::shared_ptr<ZQMusicItem>> ZQLibraryContent::allSongs(ZQLocalSource &library)
{
    QList<std::shared_ptr<ZQMusicItem>> songs;
    for (int start = 0;; start += kPageSize) {
        const auto page = library.songsFromIndex(start, kPageSize);
        if (!page || page->isEmpty())
            break;
        songs += *page;
        if (page->size() < kPageSize)
            break;
    }
    return songs;
}

QList<std::shared_ptr<ZQMusicItem>> ZQLibraryContent::songsOfContainer(ZQLocalSource &library, ZQLibraryItemKind kind,
                                                                      const ZQMusicItem &container)
{
    const QString id = container.contentId().isEmpty() ? container.mediaId() : container.contentId();
    ZQLocalSource::Items songs;
    switch (kind) {
    case ZQLibraryItemKind::Artist:
        songs = library.contentFromArtist(id);
        break;
    case ZQLibraryItemKind::Album:
        songs = library.contentFromAlbum(id);
        break;
    case ZQLibraryItemKind::Genre:
        songs = library.contentFromGenre(id);
        break;
    case ZQLibraryItemKind::Folder:
        songs = library.contentFromFolder(id);
        break;
    case ZQLibraryItemKind::Song:
        break;
    }
    return songs ? *songs : QList<std::shared_ptr<ZQMusicItem>>();
}

void ZQLibraryContent::installContainerExpander()
{
    ZQUICPlaybackMenuManager::sharedInstance().setContainerExpander(
        [](ZQLibraryItemKind kind, const std::shared_ptr<ZQMusicItem> &container) {
            const auto library = ZQLocalSource::sharedLocalSource();
            if (!library || !container)
                return QList<std::shared_ptr<ZQMusicItem>>();
            return songsOfContainer(*library, kind, *container);
        });
}
