/*
 * Checks the placement, painting and closing of a popover that has no arrow. The frame arithmetic
 * is tested by itself through a static function, then again through a shown popover with a margin
 * around its content. The last test covers the two ways to close it, by an outside click and by a
 * direct call, and counts the close signal for each.
 */
#include "support/ui/RenderToPng.h"
#include "support/ui/WidgetFixture.h"
#include "ui/platform/ArrowlessPopover.h"

#include <QSignalSpy>
#include <QTest>

using qm::ui::ArrowlessPopover;

namespace {

class ArrowlessPopoverTest : public qm::test::WidgetTest
{
};

// The position names the side of the point on which the frame lies, centred along the other axis.
// For a 100 by 40 frame at (500, 300), centring gives x = 500 - 50 = 450 and y = 300 - 20 = 280,
// while above gives y = 300 - 40 = 260.
TEST_F(ArrowlessPopoverTest, FrameFollowsThePositionSetting)
{
    const QSize size(100, 40);
    const QPoint p(500, 300);
    struct Case { int position; QRect frame; };
    const Case cases[] = {
        {ArrowlessPopover::CentredOnPoint, QRect(450, 280, 100, 40)},
        {ArrowlessPopover::BelowPoint, QRect(450, 300, 100, 40)},
        {ArrowlessPopover::AbovePoint, QRect(450, 260, 100, 40)},
        {ArrowlessPopover::LeftOfPoint, QRect(400, 280, 100, 40)},
        {ArrowlessPopover::RightOfPoint, QRect(500, 280, 100, 40)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ArrowlessPopover::frameForPoint(p, size, c.position), c.frame) << c.position;
}

TEST_F(ArrowlessPopoverTest, ShowsAroundTheContentWithItsMarginAndPaintsTheBackground)
{
    auto *window = make<QWidget>();
    window->resize(400, 300);
    window->show();
    auto *content = new QWidget;
    content->resize(60, 30);
    auto *popover = new ArrowlessPopover(content, window);
    popover->setViewMargin(5);
    popover->setBackgroundColor(QColor(93, 93, 93));
    popover->setPosition(ArrowlessPopover::RightOfPoint);
    popover->showAtPoint(QPoint(10, 20), window);
    ASSERT_TRUE(popover->isShown());
    // The margin is added on both sides: 60 + 2 * 5 = 70 wide and 30 + 2 * 5 = 40 high.
    EXPECT_EQ(popover->size(), QSize(70, 40));
    EXPECT_EQ(content->geometry(), QRect(5, 5, 60, 30));
    // Right of the point keeps x at 10 and centres the height of 40 on y = 20, so the top is at 0.
    // The point was given in window coordinates, hence the mapping to the screen.
    EXPECT_EQ(popover->geometry().topLeft(), window->mapToGlobal(QPoint(10, 0)));
    const QImage image = popover->grab().toImage();
    // Pixel (2, 2) lies within the 5 wide margin, where the content cannot cover the background.
    EXPECT_EQ(QColor(image.pixel(2, 2)), QColor(93, 93, 93));
    qm::test::renderToPng(popover, QStringLiteral("arrowless_popover"));
}

TEST_F(ArrowlessPopoverTest, ClosesOnOutsideClickOnlyWhenAsked)
{
    auto *window = make<QWidget>();
    window->resize(300, 200);
    window->show();
    auto *inside = new QWidget;
    inside->resize(50, 50);
    auto *popover = new ArrowlessPopover(inside, window);
    QSignalSpy closed(popover, &ArrowlessPopover::popoverDidClose);

    popover->showAtPoint(QPoint(100, 100), window);
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(popover->isShown()); // a hover card stays open

    popover->setClosesWhenResignsKey(true);
    // A click on the content counts as inside, even with closing on outside clicks turned on.
    QTest::mouseClick(inside, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(popover->isShown());
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(popover->isShown());
    // A count of one also shows that the two earlier clicks, which left the popover open, sent no
    // signal.
    EXPECT_EQ(closed.count(), 1);

    // A closed popover can be shown again, and close() sends the same signal as an outside click.
    popover->showAtPoint(QPoint(100, 100), window);
    EXPECT_TRUE(popover->isShown());
    popover->close();
    EXPECT_FALSE(popover->isShown());
    EXPECT_EQ(closed.count(), 2);
}

} // namespace
