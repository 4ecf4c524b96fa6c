#include "ui/widgets/ZQTabBarController.h"

#include "ui/widgets/ViewCategories.h"
#include "ui/platform/Color.h"
#include "ui/platform/Fonts.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

ZQTabBarController::ZQTabBarController(QObject *parent) : QObject(parent)
{
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("ZQTabBarController"));
    m_view = view;
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *strip = new QWidget;
    strip->setFixedHeight(40);
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_leftButton = new QPushButton(QStringLiteral("\u2039"));
    m_leftButton->setObjectName(QStringLiteral("leftButton"));
    m_rightButton = new QPushButton(QStringLiteral("\u203a"));
    m_rightButton->setObjectName(QStringLiteral("rightButton"));
    for (QPushButton *button : {m_leftButton, m_rightButton}) {
        button->setFlat(true);
        button->setFixedWidth(kButtonWidth);
        button->hide();
    }
    m_tabBar = new ZQTabBar;
    m_tabBar->setObjectName(QStringLiteral("tabBar"));
    row->addWidget(m_leftButton);
    row->addWidget(m_tabBar, 1);
    row->addWidget(m_rightButton);
    column->addWidget(strip);
    m_contentView = new QWidget;
    m_contentView->setObjectName(QStringLiteral("contentView"));
    column->addWidget(m_contentView, 1);

    m_tabBar->setDelegate(this);
    m_tabBar->setBackgroundColor(qm::ui::darkListColor());
    connect(m_leftButton, &QPushButton::clicked, this, &ZQTabBarController::leftButtonClicked);
    connect(m_rightButton, &QPushButton::clicked, this, &ZQTabBarController::rightButtonClicked);
    // The view follows its window's size; a resize re-judges the scroll buttons.
    view->installEventFilter(this);
}

ZQTabBarController::~ZQTabBarController()
{
    for (const auto &page : m_pages)
        delete page.data();
    delete m_view.data();
}

QList<QWidget *> ZQTabBarController::viewControllers() const
{
    QList<QWidget *> list;
    for (const auto &page : m_pages)
        list.append(page);
    return list;
}

void ZQTabBarController::setViewControllers(const QList<QWidget *> &pages)
{
    for (const auto &page : m_pages)
        if (page && !pages.contains(page.data()))
            delete page.data();
    m_pages.clear();
    for (QWidget *page : pages)
        m_pages.append(page);
    m_selected = nullptr;
    createTabBarItems();
    m_selectedIndex = kNone;
}

void ZQTabBarController::customizeTabBarWithAttributes(const QVariantMap &attributes)
{
    m_customizingAttributes = attributes;
    m_tabBar->customizeTabBarWithAttributes(attributes);
}

void ZQTabBarController::createTabBarItems()
{
    QList<ZQTabBarItem *> tabs;
    for (int i = 0; i < m_pages.size(); ++i) {
        const QString title = m_pages[i] ? m_pages[i]->windowTitle() : QString();
        // A title wider than the usual tab widens its tab rather than being cut: the strip
        // scrolls when the row does not fit.
        const int titleWidth = QFontMetrics(qm::ui::boldGuiFont(12)).horizontalAdvance(title);
        const int width = std::max(ZQTabBarItem::kWidth, titleWidth + 2 * ZQTabBarItem::kTitleMargin);
        auto *tab = new ZQTabBarItem(QRect(0, 0, width, ZQTabBarItem::kHeight));
        tab->setDelegate(this);
        tab->setTitle(title);
        tab->setIndex(i);
        tab->setPosition(i);
        tabs.append(tab);
    }
    m_tabBar->setItems(tabs);
    readjustTabBar();
}

void ZQTabBarController::selectViewControllerWithIndex(int index)
{
    if (index < 0 || index >= m_pages.size() || !m_pages[index])
        return;
    QWidget *page = m_pages[index];
    if (m_delegate && !m_delegate->tabBarControllerShouldSelect(this, page))
        return;
    if (m_selected && m_selected != page) {
        m_selected->hide();
        m_selected->setParent(nullptr);
    }
    if (page->parentWidget() != m_contentView)
        qm::ui::fillWithView(m_contentView, page);
    page->show();
    m_selected = page;
    m_selectedIndex = index;
    lightSelectedTab();
}

void ZQTabBarController::lightSelectedTab()
{
    // The tab that stands for the child on show, wherever reordering has put it.
    for (ZQTabBarItem *tab : m_tabBar->items())
        tab->setChecked(m_selectedIndex != kNone && tab->position() == m_selectedIndex);
}

void ZQTabBarController::tabBar(ZQTabBar *, ZQTabBarItem *item)
{
    if (m_pages.isEmpty() || !item)
        return;
    if (item->position() == m_selectedIndex)
        return;
    if (item->position() >= m_pages.size())
        return;
    selectViewControllerWithIndex(item->position());
    // A refused change leaves the tab of the child on show lit.
    lightSelectedTab();
    if (m_delegate)
        m_delegate->tabBarController(this, m_selected);
}

int ZQTabBarController::rowEnd() const
{
    // The right edge of the last tab (tabs widen to long titles; no gap after the last).
    const QList<ZQTabBarItem *> tabs = m_tabBar->items();
    return tabs.isEmpty() ? 0 : tabs.last()->x() + tabs.last()->width();
}

int ZQTabBarController::lastOffset() const
{
    // Scrolled to the end, the last tab ends at the strip's right edge, the left button beside
    // the strip and the right one gone; a row that fits is not scrolled at all.
    const int room = m_view->width() - kButtonWidth;
    return std::min(0, room - rowEnd());
}

void ZQTabBarController::readjustTabBar()
{
    // A wider view may leave the row scrolled past its end.
    if (int(m_tabBar->offsetSpace()) < lastOffset())
        m_tabBar->setOffsetSpace(lastOffset());
    const int offset = int(m_tabBar->offsetSpace());
    const bool left = offset < 0;
    // The right button shows while a tab reaches past the room the strip has beside the left
    // button, so no tab that the strip cannot show whole is ever out of reach.
    const bool right = rowEnd() + offset > m_view->width() - (left ? kButtonWidth : 0);
    m_leftButton->setVisible(left);
    m_rightButton->setVisible(right);
}

int ZQTabBarController::stepLeft() const
{
    // The tab before the first whole one comes to the strip's left edge (one usual tab, 102,
    // unless the end of the row left the tabs off their steps).
    ZQTabBarItem *before = nullptr;
    const int offset = int(m_tabBar->offsetSpace());
    for (ZQTabBarItem *tab : m_tabBar->items())
        if (tab->x() + offset < 0)
            before = tab;
    const int step = before ? -(before->x() + offset) : kStep;
    return std::min(step, -offset);
}

int ZQTabBarController::stepRight() const
{
    // The first whole tab leaves at the left.
    const int offset = int(m_tabBar->offsetSpace());
    for (ZQTabBarItem *tab : m_tabBar->items())
        if (tab->x() + offset >= 0)
            return tab->x() + offset + tab->width() + ZQTabBar::kGap;
    return kStep;
}

void ZQTabBarController::leftButtonClicked()
{
    if (int(m_tabBar->offsetSpace()) < 0)
        m_tabBar->decreaseOffsetBy(unsigned(stepLeft()));
    readjustTabBar();
}

void ZQTabBarController::rightButtonClicked()
{
    const int offset = int(m_tabBar->offsetSpace());
    // Never past the end: there the last tab stands whole at the right edge.
    const int next = std::max(offset - stepRight(), lastOffset());
    if (next < offset)
        m_tabBar->increaseOffsetBy(unsigned(offset - next));
    readjustTabBar();
}

void ZQTabBarController::viewWithIndex(int draggedIndex, int targetIndex)
{
    m_tabBar->replaceTabViewWithIndex(targetIndex, draggedIndex);
}

bool ZQTabBarController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::Resize)
        readjustTabBar();
    return QObject::eventFilter(watched, event);
}
