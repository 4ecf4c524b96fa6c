/*
 * Fills and reads the two lists of a page: the set methods replace a whole list, the append
 * methods add at its end, and the getters return copies.
 */
#include "mediahost/LMCObjectArray.h"

#include "platform/Log.h"

int LMCObjectArray::setItemsArray(const QList<LMCItem> &items)
{
    m_items = items;
    qm::logf("LMCArrays : setItemsArray api called [%d]", itemsCount());
    return 0;
}

int LMCObjectArray::setContainersArray(const QList<LMCContainer> &containers)
{
    m_containers = containers;
    return 0;
}

int LMCObjectArray::appendItemObject(const LMCItem &item)
{
    m_items.append(item);
    return 0;
}

int LMCObjectArray::appendContainerObject(const LMCContainer &container)
{
    m_containers.append(container);
    return 0;
}

std::optional<LMCItem> LMCObjectArray::getItemObject(qint32 index) const
{
    // With 3 songs, 0 to 2 pass while -1 and 3 give nothing, so at() gets only valid indexes.
    if (index < 0 || index >= itemsCount())
        return std::nullopt;
    return m_items.at(index);
}

std::optional<LMCContainer> LMCObjectArray::getContaninerObject(qint32 index) const
{
    if (index < 0 || index >= containersCount())
        return std::nullopt;
    return m_containers.at(index);
}
