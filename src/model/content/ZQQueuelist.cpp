/*
 * Keeps the items in order and free of equal entries by looking up each new item with indexOf()
 * before it goes in. Null items are skipped, and a bad index is logged instead of failing.
 */
#include "model/content/ZQQueuelist.h"

#include "platform/Log.h"

qsizetype ZQQueuelist::indexOf(const std::shared_ptr<ZQMusicItem> &item) const
{
    const ZQMusicItemEqual equal;
    for (qsizetype i = 0; i < m_items.size(); ++i)
        if (equal(m_items[i], item))
            return i;
    return -1;
}

void ZQQueuelist::addItem(const std::shared_ptr<ZQMusicItem> &item)
{
    if (item && indexOf(item) < 0)
        m_items.append(item);
}

void ZQQueuelist::addItemsFromArray(const Items &items)
{
    for (const auto &item : items)
        addItem(item);
}

void ZQQueuelist::addItemsFromArray(const Items &items, qsizetype startIndex)
{
    m_items.clear();
    for (qsizetype i = qMax<qsizetype>(startIndex, 0); i < items.size(); ++i)
        addItem(items[i]);
}

void ZQQueuelist::addItems(const Items &items)
{
    // `items` must not be the list that items() returns, as this would empty it before it is read.
    m_items.clear();
    addItemsFromArray(items);
}

void ZQQueuelist::addItems(const Items &items, qsizetype index)
{
    if (index < 0 || index > m_items.size()) {
        qm::log(QStringLiteral("Queue insert index %1 out of range (%2 items); appending").arg(index).arg(m_items.size()));
        index = m_items.size();
    }
    for (const auto &item : items) {
        if (!item || indexOf(item) >= 0)
            continue;
        // The index moves on only after an insert, so skipped items leave the order intact: B, C,
        // D at 1 into A, B gives A, C, D, B.
        m_items.insert(index++, item);
    }
}

void ZQQueuelist::removeItem(const std::shared_ptr<ZQMusicItem> &item)
{
    // Matches by equality, so `item` need not be the queued object itself.
    const qsizetype index = indexOf(item);
    if (index >= 0)
        m_items.removeAt(index);
}

void ZQQueuelist::removeItemAtIndex(qsizetype index)
{
    if (index < 0 || index >= m_items.size()) {
        qm::log(QStringLiteral("Queue remove index %1 out of range (%2 items)").arg(index).arg(m_items.size()));
        return;
    }
    m_items.removeAt(index);
}

void ZQQueuelist::setItems(const Items &items)
{
    addItems(items);
}
