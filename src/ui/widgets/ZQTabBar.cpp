/*
 * Lays tabs out in one inner row and shows the part of it that fits the strip. Setting or swapping
 * tabs rebuilds the row, which sizes it and then places it; a change of offset, centring or strip
 * size only places it again. A click turns one tab on before the delegate hears of it. Tabs are
 * held by guarded pointers, so one deleted elsewhere drops out of the list.
 */
#include "ui/widgets/ZQTabBar.h"

#include "ui/platform/Color.h"
#include "ui/widgets/ZQTabBarItem.h"

#include <QRegion>
#include <QResizeEvent>

ZQTabBar::ZQTabBar(QWidget *parent) : ZQCustomColorView(parent)
{
    setBackgroundColor(qm::ui::darkListColor());
}

QList<ZQTabBarItem *> ZQTabBar::items() const
{
    QList<ZQTabBarItem *> list;
    for (const auto &item : m_items)
        if (item)
            list.append(item);
    return list;
}

void ZQTabBar::setItems(const QList<ZQTabBarItem *> &items)
{
    m_items.clear();
    for (ZQTabBarItem *item : items)
        m_items.append(item);
    addItemsToView();
}

void ZQTabBar::customizeTabBarWithAttributes(const QVariantMap &attributes)
{
    // Only stored here, with a repaint: tabs receive the attributes in addItemsToView, so those
    // already laid out keep theirs until the next layout.
    m_customizingAttributes = attributes;
    customizeTabBar();
}

void ZQTabBar::setIsCentered(bool centered)
{
    m_isCentered = centered;
    placeItemsView();
}

ZQCustomColorView *ZQTabBar::itemsView()
{
    if (!m_itemsView) {
        m_itemsView = new ZQCustomColorView(this);
        m_itemsView->setObjectName(QStringLiteral("itemsView"));
        m_itemsView->setBackgroundColor(Qt::transparent);
    }
    return m_itemsView;
}

void ZQTabBar::setOffsetSpace(double offset)
{
    m_offsetSpace = offset;
    placeItemsView();
}

ZQTabBarItem *ZQTabBar::selectedItem() const
{
    for (const auto &item : m_items)
        if (item && item->isChecked())
            return item;
    return nullptr;
}

void ZQTabBar::addItemsToView()
{
    ZQCustomColorView *row = itemsView();
    const QList<QWidget *> old = row->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    const QList<ZQTabBarItem *> current = items();
    for (QWidget *child : old) {
        // The cast pointer is only compared, never dereferenced, so a child of another type does
        // no harm.
        if (!current.contains(static_cast<ZQTabBarItem *>(child))) {
            child->hide();
            child->setParent(nullptr);
            // Deferred deletion lets a tab be replaced while its own click is still being handled.
            child->deleteLater();
        }
    }
    // Each tab follows the ones before it, so tabs of different widths never overlap.
    int x = 0;
    int height = 0;
    for (ZQTabBarItem *item : current) {
        // A swap lays the same tabs out again; without this, one click would call didClickItem
        // several times.
        disconnect(item, &QAbstractButton::clicked, this, nullptr);
        connect(item, &QAbstractButton::clicked, this, [this, item] { didClickItem(item); });
        item->customizeTabBarItemWithAttributes(m_customizingAttributes);
        const QSize image = item->itemImageSize();
        const int w = item->width() > 0 ? item->width() : image.width();
        item->setParent(row);
        item->setGeometry(x, 0, w, image.height());
        // setParent hides a widget, so it must be shown again.
        item->show();
        x += w + kGap;
        height = height ? height : image.height();
    }
    // Placing reads the row's size, so the resize comes first.
    row->resize(x, height);
    placeItemsView();
    row->show();
}

void ZQTabBar::placeItemsView()
{
    if (!m_itemsView)
        return;
    const int y = (height() - m_itemsView->height()) / 2;
    const int x = m_isCentered ? (width() - m_itemsView->width()) / 2 : int(m_offsetSpace);
    m_itemsView->move(x, y);
    // Only whole tabs are drawn: the row ends after the last tab that fits in the strip, so a tab
    // the strip's edge (or a scroll button beside it) would cut is left out, not cut.
    if (m_isCentered) {
        m_itemsView->clearMask();
        return;
    }
    // In row coordinates: with a 300-point strip, offset -102 and 82-point tabs at 0, 102, 204,
    // 306 and 408, the mask runs from 102 to 388.
    int start = -1, end = 0;
    for (ZQTabBarItem *item : items()) {
        const int left = x + item->x();
        if (left >= 0 && left + item->width() <= width()) {
            start = start < 0 ? item->x() : start;
            end = item->x() + item->width();
        }
    }
    // An empty region would unset the mask: one point off the row stands for "nothing".
    m_itemsView->setMask(start >= 0 ? QRegion(start, 0, end - start, m_itemsView->height()) : QRegion(-1, -1, 1, 1));
}

void ZQTabBar::resizeEvent(QResizeEvent *event)
{
    ZQCustomColorView::resizeEvent(event);
    placeItemsView();
}

void ZQTabBar::didClickItem(ZQTabBarItem *item)
{
    for (ZQTabBarItem *each : items())
        each->setChecked(false);
    if (item)
        item->setChecked(true);
    if (m_delegate)
        m_delegate->tabBar(this, item);
}

void ZQTabBar::increaseOffsetBy(unsigned points)
{
    setOffsetSpace(m_offsetSpace - points);
}

void ZQTabBar::decreaseOffsetBy(unsigned points)
{
    setOffsetSpace(m_offsetSpace + points);
}

void ZQTabBar::replaceTabViewWithIndex(int a, int b)
{
    QList<ZQTabBarItem *> list = items();
    if (a < 0 || b < 0 || a >= list.size() || b >= list.size())
        return;
    list.swapItemsAt(a, b);
    // Only the index follows the swap; position stays, and the controller finds the tab's page by
    // it.
    list[b]->setIndex(b);
    list[a]->setIndex(a);
    setItems(list);
}
