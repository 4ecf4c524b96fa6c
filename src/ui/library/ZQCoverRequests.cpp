/*
 * Keeps a table of requested covers keyed by item address, with a weak pointer and a delivered
 * flag in each entry. cover() adds the entry before it asks; the callback holds both table and
 * item weakly, stores the picture in the item and marks the entry.
 */
#include "ui/library/ZQCoverRequests.h"

#include "model/content/ZQMusicItem.h"

ZQCoverRequests::ZQCoverRequests() : m_entries(std::make_shared<Entries>()) {}

std::optional<QImage> ZQCoverRequests::cover(const std::shared_ptr<ZQMusicItem> &item, std::function<void()> arrived)
{
    if (!item)
        return std::nullopt;
    auto known = m_entries->find(item.get());
    // An entry of an item gone since, whose address a new item took, counts as none.
    if (known != m_entries->end() && known->item.lock() == item)
        return known->delivered ? std::optional<QImage>(item->albumThumbnail()) : std::nullopt;
    m_entries->insert(item.get(), Entry{item, false});
    // True while cover() is still running: a callback that comes at once does not run `arrived`,
    // because the return value already carries the picture.
    auto asking = std::make_shared<bool>(true);
    std::weak_ptr<Entries> weakEntries = m_entries;
    std::weak_ptr<ZQMusicItem> weakItem = item;
    ZQMusicItem::requestAlbumThumbnailForItem(item, [weakEntries, weakItem, asking, arrived](const QImage &image) {
        const auto entries = weakEntries.lock();
        const auto held = weakItem.lock();
        if (!entries || !held)
            return;
        auto entry = entries->find(held.get());
        if (entry == entries->end() || entry->item.lock() != held)
            return;
        // A null image leaves the item's picture as it is but still counts as delivered, so the
        // item is not asked for again before clear().
        if (!image.isNull())
            held->setAlbumThumbnail(image);
        entry->delivered = true;
        if (!*asking && arrived)
            arrived();
    });
    *asking = false;
    const auto entry = m_entries->constFind(item.get());
    return entry != m_entries->constEnd() && entry->delivered ? std::optional<QImage>(item->albumThumbnail()) : std::nullopt;
}

void ZQCoverRequests::clear()
{
    // A request still under way finds its entry gone and changes nothing.
    m_entries = std::make_shared<Entries>();
}
