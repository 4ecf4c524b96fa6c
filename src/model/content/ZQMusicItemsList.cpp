/*
 * Gathers pages of a music list into one list per key. The collection stores the first list it
 * gets for a key and merges later ones into it through addMusicItemsFromList, which leaves out
 * items already held. Lookups hand out the stored shared pointer, so whoever holds it sees later
 * merges too.
 */
#include "model/content/ZQMusicItemsList.h"

#include "platform/Log.h"

ZQMusicItemsList::ZQMusicItemsList(uint64_t, const QString &filterID, const QString &parentID,
                                   const QString &parentID2)
    : m_filterID(filterID), m_parentID(parentID), m_parentID2(parentID2)
{
}

void ZQMusicItemsList::addMusicItem(const std::shared_ptr<ZQMusicItem> &item)
{
    if (item)
        m_musicItems.append(item);
}

bool ZQMusicItemsList::holds(const std::shared_ptr<ZQMusicItem> &item) const
{
    const ZQMusicItemEqual equal;
    for (const auto &held : m_musicItems)
        if (equal(held, item))
            return true;
    return false;
}

void ZQMusicItemsList::addMusicItemsFromList(const ZQMusicItemsList &other)
{
    if (!isEqual(&other)) {
        qm::log("Music item lists are not equal");
        return;
    }
    // Stops before the loop below would walk the same list it appends to.
    if (&other == this)
        return;
    // holds() searches the growing list, so an item that occurs twice in `other` is appended once.
    for (const auto &item : other.m_musicItems)
        if (item && !holds(item))
            m_musicItems.append(item);
}

void ZQMusicItemListCollection::addMusicItemsList(const std::shared_ptr<ZQMusicItemsList> &list)
{
    if (!list)
        return;
    const QString key = list->key();
    if (const auto stored = m_internalStore.value(key))
        stored->addMusicItemsFromList(*list);
    else
        m_internalStore.insert(key, list);
}

std::shared_ptr<ZQMusicItemsList> ZQMusicItemListCollection::musicItemListForKey(const QString &key) const
{
    return m_internalStore.value(key);
}

std::shared_ptr<ZQMusicItemsList> ZQMusicItemListCollection::musicItemListByFilterID(const QString &filterID) const
{
    // Stored lists are non-null because addMusicItemsList turns null away. QHash has no fixed
    // order, so among several lists with this filter id the one returned is arbitrary.
    for (const auto &list : m_internalStore)
        if (list->filterID() == filterID)
            return list;
    return nullptr;
}

bool ZQMusicItemListCollection::containsMusicItemList(const std::shared_ptr<ZQMusicItemsList> &list) const
{
    return list && m_internalStore.contains(list->key());
}

void ZQMusicItemListCollection::clearMusicItemListForKey(const QString &key)
{
    m_internalStore.remove(key);
}

void ZQMusicItemListCollection::clear()
{
    m_internalStore.clear();
}

// For "7" and "9" this gives "multiartist7+99", the key() of a list with filter id "multiartist",
// parent id "7+9" and second parent id "9".
QString ZQMusicItemListCollection::composeMultiIDKeyParentID1(const QString &parentID1, const QString &parentID2)
{
    return QStringLiteral("multiartist") + parentID1 + QLatin1Char('+') + parentID2 + parentID2;
}
