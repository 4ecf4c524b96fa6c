#pragma once
// The computer's own library, as the media-server host's local browse answers it, turned into
// music items, so that library songs and category entries travel the application like any entry.

#include "model/content/ZQMusicItem.h"

#include <QList>

#include <memory>
#include <optional>

class LMCItem;
class LMCContainer;

class ZQLMCItemConversion
{
public:
    using Items = QList<std::shared_ptr<ZQMusicItem>>;

    // A song: artist, title, album, art address, its length in milliseconds; the song's object id
    // as media and content id, ZQSourceIDMyMac as source, the record kept on the item. No type.
    static std::shared_ptr<ZQMusicItem> musicItem(const LMCItem &song);
    // A category entry or folder: its type is the parent id in lower case ("album", "artist",
    // "genre", "folder"), so that the item's type tests and its expansion into tracks work.
    static std::shared_ptr<ZQMusicItem> musicItem(const LMCContainer &container);

    // Every entry in order; none for an empty answer (not an empty list).
    static std::optional<Items> convertedLMCItems(const QList<LMCItem> &songs);
    static std::optional<Items> convertedLMCItems(const QList<LMCContainer> &containers);
    // The song's item; none without a song.
    static std::shared_ptr<ZQMusicItem> convertedLMCItem(const std::optional<LMCItem> &song);
};
