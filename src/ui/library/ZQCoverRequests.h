#pragma once
// Covers asked for once per music item, for rows that show a stand-in until the cover arrives.
// An item's getter always has a picture (its default cover), so a page cannot tell from it
// whether the real cover was fetched; this keeps that record.

#include <QHash>
#include <QImage>

#include <functional>
#include <memory>
#include <optional>

class ZQMusicItem;

class ZQCoverRequests
{
public:
    ZQCoverRequests();

    // The item's cover once it was delivered; none before. The first call for an item asks for
    // it; `arrived` runs when it comes later (not when it was at hand at once).
    std::optional<QImage> cover(const std::shared_ptr<ZQMusicItem> &item, std::function<void()> arrived = {});
    // Forgets every request: the next call asks again.
    void clear();

private:
    struct Entry
    {
        std::weak_ptr<ZQMusicItem> item;
        bool delivered = false;
    };
    using Entries = QHash<const ZQMusicItem *, Entry>;
    std::shared_ptr<Entries> m_entries;
};
