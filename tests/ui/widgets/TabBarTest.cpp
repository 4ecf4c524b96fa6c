// The tab strip and its controller: placement of tabs of equal and mixed widths, selection after
// reordering, the scroll buttons, the drag payload and what a tab accepts as a drop.
#include "support/ui/RenderToPng.h"
#include "support/ui/WidgetFixture.h"
#include "ui/widgets/ZQTabBar.h"
#include "ui/widgets/ZQTabBarController.h"
#include "ui/widgets/ZQTabBarItem.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QRegion>
#include <QSet>
#include <QTest>

#include <algorithm>

namespace qm::test {
namespace {

class TabBarTest : public WidgetTest
{
protected:
    QList<QWidget *> pages(int count)
    {
        QList<QWidget *> list;
        for (int i = 0; i < count; ++i) {
            auto *page = new QLabel(QStringLiteral("page %1").arg(i));
            page->setWindowTitle(QStringLiteral("Tab %1").arg(i));
            list.append(page);
        }
        return list;
    }
    ZQTabBarItem *tabOfWidth(int width)
    {
        return new ZQTabBarItem(QRect(0, 0, width, ZQTabBarItem::kHeight));
    }
};

TEST_F(TabBarTest, TabsFollowOneAnotherAndTheRowTakesTheirWholeWidth)
{
    auto *bar = make<ZQTabBar>();
    bar->resize(500, 40);
    bar->setItems({tabOfWidth(80), tabOfWidth(80), tabOfWidth(80)});
    const auto tabs = bar->items();
    EXPECT_EQ(tabs[0]->x(), 0);
    EXPECT_EQ(tabs[1]->x(), 100);
    EXPECT_EQ(tabs[2]->x(), 200);
    EXPECT_EQ(bar->itemsView()->width(), 300);

    // Mixed widths no longer overlap: the second starts after the first's 200 and the gap.
    bar->setItems({tabOfWidth(200), tabOfWidth(50)});
    EXPECT_EQ(bar->items()[1]->x(), 220);
    EXPECT_EQ(bar->itemsView()->width(), 220 + 70);
    // The former set is gone from the row.
    EXPECT_EQ(bar->itemsView()->findChildren<ZQTabBarItem *>(QString(), Qt::FindDirectChildrenOnly).size(), 2);
    processEvents();
}

TEST_F(TabBarTest, ClickingLeavesOneTabOnAndOffsetsMoveTheRow)
{
    auto *bar = make<ZQTabBar>();
    bar->resize(500, 40);
    bar->setItems({tabOfWidth(82), tabOfWidth(82), tabOfWidth(82)});
    bar->items()[2]->click();
    bar->items()[1]->click();
    EXPECT_EQ(bar->selectedItem(), bar->items()[1]);
    int on = 0;
    for (auto *tab : bar->items())
        on += tab->isChecked() ? 1 : 0;
    EXPECT_EQ(on, 1);
    bar->increaseOffsetBy(102);
    EXPECT_EQ(bar->itemsView()->x(), -102);
    bar->decreaseOffsetBy(102);
    EXPECT_EQ(bar->itemsView()->x(), 0);

    for (int i = 0; i < 3; ++i)
        bar->items()[i]->setPosition(i);
    bar->replaceTabViewWithIndex(0, 2);
    EXPECT_EQ(bar->items()[0]->position(), 2);
    EXPECT_EQ(bar->items()[0]->index(), 0);
    EXPECT_EQ(bar->items()[2]->index(), 2);
    EXPECT_EQ(bar->items()[0]->x(), 0);
}

TEST_F(TabBarTest, ScrollButtonsStepByOneTab)
{
    ZQTabBarController controller;
    controller.view()->resize(400, 300);
    controller.setViewControllers(pages(5));
    controller.readjustTabBar();
    EXPECT_FALSE(controller.rightButton()->isHidden()); // the row ends at 490 > 400
    EXPECT_TRUE(controller.leftButton()->isHidden());
    controller.rightButtonClicked();
    EXPECT_EQ(controller.tabBar()->offsetSpace(), -102);
    EXPECT_FALSE(controller.leftButton()->isHidden());
    EXPECT_FALSE(controller.rightButton()->isHidden()); // 388 > 380 beside the left button
    controller.rightButtonClicked();
    // The end: the last tab ends at the strip's right edge, 400 - 20 for the left button.
    EXPECT_EQ(controller.tabBar()->offsetSpace(), -110);
    EXPECT_TRUE(controller.rightButton()->isHidden());
    controller.rightButtonClicked();
    EXPECT_EQ(controller.tabBar()->offsetSpace(), -110);
    // Back, the cut tab first comes whole to the left edge, then one tab at a time.
    controller.leftButtonClicked();
    EXPECT_EQ(controller.tabBar()->offsetSpace(), -102);
    controller.leftButtonClicked();
    EXPECT_EQ(controller.tabBar()->offsetSpace(), 0);
    EXPECT_TRUE(controller.leftButton()->isHidden());

    // A view grown wide enough for the whole row takes the scroll back.
    controller.rightButtonClicked();
    controller.view()->resize(600, 300);
    controller.readjustTabBar();
    EXPECT_EQ(controller.tabBar()->offsetSpace(), 0);
    EXPECT_TRUE(controller.leftButton()->isHidden());
    EXPECT_TRUE(controller.rightButton()->isHidden());

    ZQTabBarController empty;
    empty.view()->resize(400, 300);
    empty.setViewControllers({});
    EXPECT_TRUE(empty.rightButton()->isHidden());
    EXPECT_TRUE(empty.leftButton()->isHidden());
}

// Scrolled along by its buttons to the end and back, at any width, the strip shows each tab
// whole at some stop, never cuts one where no button leads to it, and a tab shown takes a click
// through the window.
TEST_F(TabBarTest, EveryTabIsShownWholeAndTakesAClickAtSomeStop)
{
    for (int width = 300; width <= 720; width += 7) {
        SCOPED_TRACE(width);
        ZQTabBarController controller;
        adopt(controller.view());
        controller.setViewControllers(pages(7));
        controller.view()->resize(width, 120);
        ASSERT_TRUE(showAndWait(controller.view()));
        ZQTabBar *bar = controller.tabBar();
        const QList<ZQTabBarItem *> tabs = bar->items();
        QSet<int> seen;
        auto look = [&](const char *where) {
            processEvents();
            const QRegion drawn = bar->itemsView()->mask().isEmpty() ? QRegion(bar->itemsView()->rect())
                                                                     : bar->itemsView()->mask();
            for (int i = 0; i < tabs.size(); ++i) {
                const QRect inBar(tabs[i]->mapTo(bar, QPoint(0, 0)), tabs[i]->size());
                const bool inside = inBar.left() >= 0 && inBar.right() < bar->width();
                const bool whole = inside && drawn.contains(tabs[i]->geometry()) && tabs[i]->isVisible();
                if (whole) {
                    seen.insert(i);
                    continue;
                }
                // Cut or hidden: the button on its side leads to it.
                if (inBar.right() >= bar->width()) {
                    EXPECT_FALSE(controller.rightButton()->isHidden()) << where << ": tab " << i << " past the right edge";
                } else {
                    EXPECT_FALSE(controller.leftButton()->isHidden()) << where << ": tab " << i << " past the left edge";
                }
            }
        };
        look("start");
        for (int clicks = 0; clicks < 10 && !controller.rightButton()->isHidden(); ++clicks) {
            QTest::mouseClick(controller.view()->windowHandle(), Qt::LeftButton, {},
                              controller.rightButton()->mapTo(controller.view(), controller.rightButton()->rect().center()));
            look("scrolled right");
        }
        EXPECT_TRUE(controller.rightButton()->isHidden()) << "the end is reached";
        EXPECT_EQ(seen.size(), tabs.size()) << "every tab is shown whole at some stop";
        // At the end, and after the view is judged again (as any resize does), the last tab is
        // whole and a click on it selects its page.
        controller.readjustTabBar();
        seen.clear();
        look("at the end");
        ASSERT_TRUE(seen.contains(int(tabs.size()) - 1));
        ZQTabBarItem *last = tabs.last();
        QTest::mouseClick(controller.view()->windowHandle(), Qt::LeftButton, {},
                          last->mapTo(controller.view(), last->rect().center()));
        processEvents();
        EXPECT_EQ(controller.selectedIndex(), int(tabs.size()) - 1);
    }
}

struct RecordingTabDelegate : ZQTabBarControllerDelegate
{
    void tabBarController(ZQTabBarController *, QWidget *selected) override { told.append(selected); }
    bool tabBarControllerShouldSelect(ZQTabBarController *, QWidget *) override { return allow; }
    QList<QWidget *> told;
    bool allow = true;
};

TEST_F(TabBarTest, AfterASwapEachTabShowsItsOwnChildAndIsTheLitOne)
{
    ZQTabBarController controller;
    controller.view()->resize(600, 300);
    const auto children = pages(3);
    controller.setViewControllers(children);
    EXPECT_EQ(controller.selectedIndex(), ZQTabBarController::kNone);
    EXPECT_EQ(controller.tabBar()->selectedItem(), nullptr);
    controller.selectViewControllerWithIndex(0);
    RecordingTabDelegate delegate;
    controller.setDelegate(&delegate);

    controller.viewWithIndex(0, 2); // tab 0 dropped on tab 2
    auto tabs = controller.tabBar()->items();
    EXPECT_EQ(tabs[0]->position(), 2);
    EXPECT_EQ(tabs[2]->position(), 0);
    // The lit tab is the one that stands for the child on show (now at place 2).
    EXPECT_EQ(controller.tabBar()->selectedItem(), tabs[2]);

    tabs[0]->click();
    EXPECT_EQ(controller.selectedViewController(), children[2]);
    EXPECT_TRUE(children[2]->isVisibleTo(controller.view()));
    EXPECT_EQ(controller.tabBar()->selectedItem(), tabs[0]);
    tabs[2]->click();
    EXPECT_EQ(controller.selectedViewController(), children[0]);
    ASSERT_EQ(delegate.told.size(), 2);

    // Clicking the selected tab tells nobody; a refusal keeps the child and still tells.
    tabs[2]->click();
    EXPECT_EQ(delegate.told.size(), 2);
    delegate.allow = false;
    tabs[1]->click();
    EXPECT_EQ(controller.selectedViewController(), children[0]);
    EXPECT_EQ(delegate.told.last(), children[0]);
    EXPECT_EQ(controller.tabBar()->selectedItem(), tabs[2]);
    controller.setDelegate(nullptr);
}

TEST_F(TabBarTest, DragPayloadCarriesNameAndIndexBesideTiffAndPdf)
{
    auto *tab = make<ZQTabBarItem>();
    tab->setTitle(QStringLiteral("Albums"));
    tab->setIndex(3);
    std::unique_ptr<QMimeData> data(tab->makeDragData());
    EXPECT_EQ(data->formats(), (QStringList{QStringLiteral("image/tiff"), QStringLiteral("application/pdf"),
                                             ZQTabBarItem::dragMimeType()}));
    const auto payload = ZQTabBarItem::decodePayload(data->data(ZQTabBarItem::dragMimeType()));
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->first, QStringLiteral("Albums"));
    EXPECT_EQ(payload->second, 3);
    const QByteArray tiff = data->data(QStringLiteral("image/tiff"));
    QImage image;
    ASSERT_TRUE(image.loadFromData(tiff, "TIFF"));
    EXPECT_EQ(image.size(), tab->size());
    EXPECT_TRUE(data->data(QStringLiteral("application/pdf")).startsWith("%PDF"));
    EXPECT_FALSE(ZQTabBarItem::decodePayload(QByteArray("not an archive")));
}

struct SwapRecorder : ZQTabBarItemDelegate
{
    void viewWithIndex(int dragged, int target) override { swaps.append({dragged, target}); }
    QList<QPair<int, int>> swaps;
};

TEST_F(TabBarTest, ATabTakesOnlyTabDropsFromInside)
{
    auto *target = make<ZQTabBarItem>();
    target->setIndex(0);
    SwapRecorder recorder;
    target->setDelegate(&recorder);
    auto *source = make<ZQTabBarItem>();
    source->setTitle(QStringLiteral("Songs"));
    source->setIndex(2);


    // An image from another program: no source in this process.
    QMimeData image;
    image.setImageData(QImage(10, 10, QImage::Format_ARGB32));
    QDragEnterEvent foreign(QPoint(5, 5), Qt::CopyAction, &image, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &foreign);
    EXPECT_FALSE(foreign.isAccepted());
    QDropEvent foreignDrop(QPointF(5, 5), Qt::CopyAction, &image, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &foreignDrop);
    EXPECT_FALSE(foreignDrop.isAccepted());
    // Even a tab payload without a source is refused (it did not start here).
    std::unique_ptr<QMimeData> payload(source->makeDragData());
    QDropEvent outside(QPointF(5, 5), Qt::CopyAction, payload.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &outside);
    EXPECT_FALSE(outside.isAccepted());
    EXPECT_TRUE(recorder.swaps.isEmpty());

    // From a tab of this process: a swap; onto itself only a log; unreadable index refused.
    EXPECT_TRUE(target->performDragOperation(source, payload.get()));
    ASSERT_EQ(recorder.swaps.size(), 1);
    EXPECT_EQ(recorder.swaps[0], qMakePair(2, 0));
    source->setIndex(0);
    std::unique_ptr<QMimeData> self(source->makeDragData());
    EXPECT_TRUE(target->performDragOperation(source, self.get()));
    EXPECT_EQ(recorder.swaps.size(), 1);
    QMimeData broken;
    broken.setData(ZQTabBarItem::dragMimeType(), QByteArray("\xa1\x64Name"));
    EXPECT_FALSE(target->performDragOperation(source, &broken));
    EXPECT_FALSE(target->performDragOperation(source, &image));
    EXPECT_EQ(recorder.swaps.size(), 1);
}

TEST_F(TabBarTest, ATitleWiderThanTheUsualTabWidensItsTabAndShowsWhole)
{
    ZQTabBarController controller;
    controller.view()->resize(520, 120);
    QList<QWidget *> children = pages(3);
    const QStringList titles = {QStringLiteral("Create Station"), QStringLiteral("Spotify Store"), QStringLiteral("Home")};
    for (int i = 0; i < 3; ++i)
        children[i]->setWindowTitle(titles[i]);
    controller.setViewControllers(children);
    controller.selectViewControllerWithIndex(0);
    ASSERT_TRUE(showAndWait(controller.view()));
    const QImage image = renderImage(controller.view());
    renderToPng(controller.view(), QStringLiteral("tab_bar_long_titles"));
    const QFontMetrics metrics(controller.tabBar()->items()[0]->font());
    ASSERT_GT(metrics.horizontalAdvance(titles[0]), ZQTabBarItem::kWidth) << "the case needs a title wider than its tab";
    int right = -ZQTabBar::kGap;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(titles[i].toStdString());
        ZQTabBarItem *tab = controller.tabBar()->items()[i];
        const int titleWidth = metrics.horizontalAdvance(titles[i]);
        EXPECT_EQ(tab->width(), std::max(ZQTabBarItem::kWidth, titleWidth + 2 * ZQTabBarItem::kTitleMargin));
        EXPECT_EQ(tab->shownTitle(), titles[i]);
        EXPECT_TRUE(tab->toolTip().isEmpty());
        // The row keeps its gaps: a wide tab pushes the ones after it.
        EXPECT_EQ(tab->x(), right + ZQTabBar::kGap);
        right = tab->x() + tab->width();
        // Drawn inside the tab: ink in the middle, none in its outermost columns (a title clipped
        // at both sides runs into them).
        const QRect frame(tab->mapTo(controller.view(), QPoint(0, 0)), tab->size());
        auto inkInColumns = [&](int from, int to) {
            int ink = 0;
            for (int x = from; x <= to; ++x)
                for (int y = frame.top(); y <= frame.bottom(); ++y) {
                    const QColor c = image.pixelColor(x, y);
                    ink += std::abs(c.red() - 33) + std::abs(c.green() - 34) + std::abs(c.blue() - 35) > 60 ? 1 : 0;
                }
            return ink;
        };
        EXPECT_EQ(inkInColumns(frame.left(), frame.left() + 1), 0);
        EXPECT_EQ(inkInColumns(frame.right() - 1, frame.right()), 0);
        EXPECT_GT(inkInColumns(frame.center().x() - 10, frame.center().x() + 10), 0);
    }
}

TEST_F(TabBarTest, RenderOfTheStripWithItsSelectedTitle)
{
    ZQTabBarController controller;
    controller.view()->resize(420, 120);
    controller.setViewControllers(pages(3));
    controller.selectViewControllerWithIndex(1);
    ASSERT_TRUE(showAndWait(controller.view()));
    const QImage image = renderImage(controller.view());
    renderToPng(controller.view(), QStringLiteral("tab_bar_strip"));
    ZQTabBarItem *selected = controller.tabBar()->items()[1];
    const QRect frame(selected->mapTo(controller.view(), QPoint(0, 0)), selected->size());
    bool blue = false;
    bool background = false;
    for (int x = frame.left(); x <= frame.right(); ++x) {
        for (int y = frame.top(); y <= frame.bottom(); ++y) {
            const QColor c = image.pixelColor(x, y);
            blue = blue || (c.red() == 40 && c.green() == 157 && c.blue() == 253);
            background = background || (c.red() == 33 && c.green() == 34 && c.blue() == 35);
        }
    }
    EXPECT_TRUE(blue) << "the selected title is drawn in (40, 157, 253)";
    EXPECT_TRUE(background) << "the strip is (33, 34, 35)";
    // An off tab has no accent pixel.
    ZQTabBarItem *off = controller.tabBar()->items()[0];
    const QRect offFrame(off->mapTo(controller.view(), QPoint(0, 0)), off->size());
    bool offBlue = false;
    for (int x = offFrame.left(); x <= offFrame.right(); ++x)
        for (int y = offFrame.top(); y <= offFrame.bottom(); ++y) {
            const QColor c = image.pixelColor(x, y);
            offBlue = offBlue || (c.red() == 40 && c.green() == 157 && c.blue() == 253);
        }
    EXPECT_FALSE(offBlue);
}

} // namespace
} // namespace qm::test
