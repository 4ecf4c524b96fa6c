#pragma once
// One page of the local-browse interface: its songs and its containers. The counts always
// equal the lengths of the two lists.

#include "mediahost/LMCContainer.h"
#include "mediahost/LMCItem.h"

#include <QList>

#include <optional>

class LMCObjectArray
{
public:
    const QList<LMCItem> &items() const { return m_items; }
    const QList<LMCContainer> &containers() const { return m_containers; }
    qint32 itemsCount() const { return static_cast<qint32>(m_items.size()); }
    qint32 containersCount() const { return static_cast<qint32>(m_containers.size()); }
    qint32 currPosInItem() const { return m_currPosInItem; }
    void setCurrPosInItem(qint32 v) { m_currPosInItem = v; }
    qint32 currPosInContainer() const { return m_currPosInContainer; }
    void setCurrPosInContainer(qint32 v) { m_currPosInContainer = v; }

    int setItemsArray(const QList<LMCItem> &items);
    int setContainersArray(const QList<LMCContainer> &containers);
    int appendItemObject(const LMCItem &item);
    int appendContainerObject(const LMCContainer &container);
    // Nothing for an index outside the list.
    std::optional<LMCItem> getItemObject(qint32 index) const;
    std::optional<LMCContainer> getContaninerObject(qint32 index) const;

private:
    QList<LMCItem> m_items;
    QList<LMCContainer> m_containers;
    qint32 m_currPosInItem = 0;
    qint32 m_currPosInContainer = 0;
};
