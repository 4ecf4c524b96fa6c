#pragma once
// One speaker's play queue: music items in play order, never two equal ones. A plain container: it
// sends and posts nothing. It has no lock; the owner applies changes on the main queue.

#include "model/content/ZQMusicItem.h"

#include <QList>

#include <memory>

class ZQSpeakerLink;

class ZQQueuelist
{
public:
    using Items = QList<std::shared_ptr<ZQMusicItem>>;

    ZQQueuelist() = default;
    explicit ZQQueuelist(std::weak_ptr<ZQSpeakerLink> speaker) : m_speaker(std::move(speaker)) {}

    void addItem(const std::shared_ptr<ZQMusicItem> &item);
    // Appends each item unless an equal one is there.
    void addItemsFromArray(const Items &items);
    // Replaces the contents with the items from `startIndex` on; past the end leaves the queue empty.
    void addItemsFromArray(const Items &items, qsizetype startIndex);
    // Replaces the contents.
    void addItems(const Items &items);
    // Inserts at `index` one after another, skipping items already queued; an index past the end
    // appends.
    void addItems(const Items &items, qsizetype index);
    void removeItem(const std::shared_ptr<ZQMusicItem> &item);
    // An index out of range is ignored with a log line.
    void removeItemAtIndex(qsizetype index);
    void removeAllItems() { m_items.clear(); }

    const Items &items() const { return m_items; }
    void setItems(const Items &items);
    qsizetype indexOf(const std::shared_ptr<ZQMusicItem> &item) const;

    bool clearQueue() const { return m_clearQueue; }
    void setClearQueue(bool clear) { m_clearQueue = clear; }
    std::shared_ptr<ZQSpeakerLink> speaker() const { return m_speaker.lock(); }
    void setSpeaker(std::weak_ptr<ZQSpeakerLink> speaker) { m_speaker = std::move(speaker); }

private:
    Items m_items;
    std::weak_ptr<ZQSpeakerLink> m_speaker;
    bool m_clearQueue = false;
};
