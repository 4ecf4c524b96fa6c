/*
 * Copies the fields of a library record into a new music item and keeps a copy of the record on
 * it. Songs and containers have separate field mappings, and convertAll() applies the matching one
 * to a whole list.
 */
#include "model/content/ZQLMCItemConversion.h"

#include "mediahost/LMCContainer.h"
#include "mediahost/LMCItem.h"
#include "model/ZQRequestConstants.h"

namespace {

template <typename Record>
std::optional<ZQLMCItemConversion::Items> convertAll(const QList<Record> &records)
{
    // An empty answer becomes no value, so callers must test the optional before using the list.
    if (records.isEmpty())
        return std::nullopt;
    ZQLMCItemConversion::Items items;
    items.reserve(records.size());
    for (const Record &record : records)
        items.append(ZQLMCItemConversion::musicItem(record));
    return items;
}

} // namespace

std::shared_ptr<ZQMusicItem> ZQLMCItemConversion::musicItem(const LMCItem &song)
{
    // The play position starts at 0; the song's duration goes into the length.
    auto item = ZQMusicItem::musicItemWithArtist(song.artist(), song.title(), song.album(), song.albumArtUri(), 0,
                                                 double(song.duration()));
    item->setCpname(ZQSourceIDMyMac);
    item->setLocalSourceLMCItem(std::make_shared<LMCItem>(song));
    item->setMediaId(song.objectId());
    item->setContentId(song.objectId());
    // A track number of 0 or less leaves the item's text null instead of showing "0".
    if (song.track() > 0)
        item->setTrackNumber(QString::number(song.track()));
    return item;
}

std::shared_ptr<ZQMusicItem> ZQLMCItemConversion::musicItem(const LMCContainer &container)
{
    auto item = ZQMusicItem::musicItemWithArtist(container.artist(), container.title(), QString(),
                                                 container.albumArtUri(), 0, 0);
    // A parent id of "Album" gives the type "album", which is what isAlbum() compares with.
    item->setType(container.parentId().toLower());
    item->setMediaId(container.objectId());
    item->setContentId(container.objectId());
    item->setLocalSourceLMCContainer(std::make_shared<LMCContainer>(container));
    item->setCpname(ZQSourceIDMyMac);
    return item;
}

std::optional<ZQLMCItemConversion::Items> ZQLMCItemConversion::convertedLMCItems(const QList<LMCItem> &songs)
{
    return convertAll(songs);
}

std::optional<ZQLMCItemConversion::Items> ZQLMCItemConversion::convertedLMCItems(const QList<LMCContainer> &containers)
{
    return convertAll(containers);
}

std::shared_ptr<ZQMusicItem> ZQLMCItemConversion::convertedLMCItem(const std::optional<LMCItem> &song)
{
    return song ? musicItem(*song) : nullptr;
}
