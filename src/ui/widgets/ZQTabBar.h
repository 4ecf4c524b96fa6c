#pragma once
// The tab strip: lays its tabs out one after another in one row inside an inner items view (a
// 20-point gap after each), keeps exactly one tab on, tells its delegate which tab was clicked,
// swaps two tabs, and moves the row sideways by an offset. Background (33, 34, 35).

#include "ui/widgets/ZQCustomColorView.h"

#include <QList>
#include <QPointer>
#include <QVariantMap>

class ZQTabBar;
class ZQTabBarItem;

class ZQTabBarDelegate
{
public:
    virtual ~ZQTabBarDelegate() = default;
    // The user clicked `item`; it is on already.
    virtual void tabBar(ZQTabBar *bar, ZQTabBarItem *item) = 0;
};

class ZQTabBar : public ZQCustomColorView
{
    Q_OBJECT
public:
    static constexpr int kGap = 20;

    explicit ZQTabBar(QWidget *parent = nullptr);

    QList<ZQTabBarItem *> items() const;
    // Lays the tabs out again; the strip takes them as its children.
    void setItems(const QList<ZQTabBarItem *> &items);
    ZQTabBarDelegate *delegate() const { return m_delegate; }
    void setDelegate(ZQTabBarDelegate *delegate) { m_delegate = delegate; }
    QVariantMap customizingAttributes() const { return m_customizingAttributes; }
    void customizeTabBarWithAttributes(const QVariantMap &attributes);
    void customizeTabBar() { update(); }
    bool isCentered() const { return m_isCentered; }
    void setIsCentered(bool centered);
    ZQCustomColorView *itemsView();
    double offsetSpace() const { return m_offsetSpace; }
    void setOffsetSpace(double offset);
    // The first tab that is on, or null.
    ZQTabBarItem *selectedItem() const;

    void addItemsToView();
    void didClickItem(ZQTabBarItem *item);
    // The row moves `points` to the left / to the right.
    void increaseOffsetBy(unsigned points);
    void decreaseOffsetBy(unsigned points);
    void replaceTabViewWithIndex(int a, int b);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeItemsView();

    QList<QPointer<ZQTabBarItem>> m_items;
    ZQTabBarDelegate *m_delegate = nullptr;
    QVariantMap m_customizingAttributes;
    bool m_isCentered = false;
    ZQCustomColorView *m_itemsView = nullptr;
    double m_offsetSpace = 0;
};
