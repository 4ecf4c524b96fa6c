#pragma once
// A tabbed container: one tab per child page in a tab strip, the selected child's view in the
// content view, left and right buttons that scroll the strip by one tab (102 points) when the tabs
// do not fit, up to the end of the row, where the last tab stands whole at the right edge, and
// tabs reordered by dropping one onto another. A child is a page widget; its window title is its
// tab's title. Main thread only.

#include "ui/widgets/ZQTabBar.h"
#include "ui/widgets/ZQTabBarItem.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariantMap>

class QPushButton;
class ZQTabBarController;

class ZQTabBarControllerDelegate
{
public:
    virtual ~ZQTabBarControllerDelegate() = default;
    // A click on a tab was handled; `selected` is the child on show after it.
    virtual void tabBarController(ZQTabBarController *controller, QWidget *selected) = 0;
    // Asked before any selection; false cancels it.
    virtual bool tabBarControllerShouldSelect(ZQTabBarController *, QWidget *) { return true; }
};

class ZQTabBarController : public QObject, public ZQTabBarDelegate, public ZQTabBarItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kStep = ZQTabBarItem::kWidth + ZQTabBar::kGap; // 102
    static constexpr int kNone = -1;
    static constexpr int kButtonWidth = 20;

    explicit ZQTabBarController(QObject *parent = nullptr);
    ~ZQTabBarController() override;

    QWidget *view() const { return m_view; }
    ZQTabBar *tabBar() const { return m_tabBar; }
    QWidget *contentView() const { return m_contentView; }
    QPushButton *leftButton() const { return m_leftButton; }
    QPushButton *rightButton() const { return m_rightButton; }

    QList<QWidget *> viewControllers() const;
    // The controller keeps the pages (deleted with it); none is shown until one is selected.
    void setViewControllers(const QList<QWidget *> &pages);
    QWidget *selectedViewController() const { return m_selected; }
    int selectedIndex() const { return m_selectedIndex; }
    QVariantMap customizingAttributes() const { return m_customizingAttributes; }
    void customizeTabBarWithAttributes(const QVariantMap &attributes);
    ZQTabBarControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(ZQTabBarControllerDelegate *delegate) { m_delegate = delegate; }

    void createTabBarItems();
    void selectViewControllerWithIndex(int index);
    void readjustTabBar();
    void leftButtonClicked();
    void rightButtonClicked();

    // ZQTabBarDelegate
    void tabBar(ZQTabBar *bar, ZQTabBarItem *item) override;
    // ZQTabBarItemDelegate
    void viewWithIndex(int draggedIndex, int targetIndex) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void lightSelectedTab();
    int rowEnd() const;
    // The offset at the end of the row (0 when the row fits).
    int lastOffset() const;
    // Scroll steps of one whole tab each way.
    int stepLeft() const;
    int stepRight() const;

    QPointer<QWidget> m_view;
    ZQTabBar *m_tabBar = nullptr;
    QWidget *m_contentView = nullptr;
    QPushButton *m_leftButton = nullptr;
    QPushButton *m_rightButton = nullptr;
    QList<QPointer<QWidget>> m_pages;
    QPointer<QWidget> m_selected;
    int m_selectedIndex = kNone;
    QVariantMap m_customizingAttributes;
    ZQTabBarControllerDelegate *m_delegate = nullptr;
};
