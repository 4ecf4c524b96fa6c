/*
 * Checks a loading overlay that covers a host widget and a slider that rests at either its minimum
 * or its maximum. Requests to show or hide the overlay take effect when the main queue is pumped,
 * so the tests pair each request with a pump before looking at the result. A fake clock stands for
 * the overlay's time limit, and it too needs a pump after each advance. The slider is driven with
 * synthetic mouse and wheel events, and its action signal is counted.
 */
#include "support/FakeClock.h"
#include "support/MainQueuePump.h"
#include "support/ui/RenderToPng.h"
#include "support/ui/WidgetFixture.h"
#include "ui/mediaserver/QJCustomProgressIndicator.h"

#include <QImage>
#include <QPushButton>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

namespace qm::test {
namespace {

class IndicatorTest : public WidgetTest
{
protected:
    void TearDown() override
    {
        // The indicator is reached through a static accessor and outlasts a single test. Hiding
        // works through the queue, so it has to be pumped here, before the base class takes down
        // the host widgets.
        QJCustomProgressIndicator::indicator().hideLoadingIndicator();
        pumpMainQueue();
        WidgetTest::TearDown();
    }
    QJCustomProgressIndicator &indicator() { return QJCustomProgressIndicator::indicator(); }
};

TEST_F(IndicatorTest, ATimedShowEndsByItselfAndSwallowsClicksMeanwhile)
{
    // Made before the first request, so that the five seconds are counted on this clock and no
    // real time passes.
    FakeClock clock;
    auto *host = make<QWidget>();
    host->resize(300, 200);
    auto *button = new QPushButton(QStringLiteral("below"), host);
    // Away from the middle, where the spinner turns: a label under the spinner could not be read.
    button->setGeometry(100, 150, 100, 30);
    QSignalSpy clicks(button, &QPushButton::clicked);
    ASSERT_TRUE(showAndWait(host));

    // With null as the second argument nothing appears, even though the third is a usable host.
    indicator().showLoadingIndicatorWithImageNamed(QStringLiteral("icon_loading_02"), nullptr, host, true, 5.0f);
    pumpMainQueue();
    EXPECT_FALSE(indicator().isShown());

    indicator().showLoadingIndicatorWithImageNamed(QStringLiteral("icon_loading_02"), host, host, true, 5.0f);
    pumpMainQueue();
    ASSERT_TRUE(indicator().isShown());
    EXPECT_EQ(indicator().progressIndicator()->geometry(), host->rect());
    // Centres of integer rectangles are rounded, so a small offset is allowed.
    EXPECT_LE((indicator().loadingAnimationLayer()->geometry().center() - host->rect().center()).manhattanLength(), 2);
    // childAt() finds the topmost widget at the button's place, as a real click would. Sending the
    // click to the button itself would bypass the overlay and prove nothing.
    QTest::mouseClick(host->childAt(button->geometry().center()), Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 0);
    renderToPng(host, "dms_loading_indicator");
    // As drawn: the spinner turns in the darkened middle, clear of the button's label, which
    // still shows through the darkening.
    {
        const QImage shot = renderImage(host);
        const QRect spinner = indicator().loadingAnimationLayer()->geometry();
        EXPECT_FALSE(spinner.intersects(button->geometry())) << "the spinner lies over the label";
        // Counts the pixels brighter than 110 on the 0 to 255 grey scale. Both loops include their
        // end value because bottom() and right() of a QRect are the last row and column inside it.
        auto lightIn = [&shot](const QRect &area) {
            int light = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    light += qGray(shot.pixel(x, y)) > 110 ? 1 : 0;
            return light;
        };
        EXPECT_GT(lightIn(spinner), 20) << "the spinner is drawn";
        // Trimming 20 at the sides and 6 at top and bottom leaves 60 by 18 of the 100 by 30
        // button, so its frame is not counted as label.
        EXPECT_GT(lightIn(button->geometry().adjusted(20, 6, -20, -6)), 10) << "the label shows";
    }

    // A second request while one is shown is ignored.
    QWidget *overlay = indicator().progressIndicator();
    // The ignored request carries different timing values, yet the first one's five seconds still
    // decide when the overlay ends below.
    indicator().showLoadingIndicatorWithImageNamed(QStringLiteral("icon_loading_02"), host, host, false, 0.0f);
    pumpMainQueue();
    EXPECT_EQ(indicator().progressIndicator(), overlay);

    // 4999 ms plus 1 ms is exactly the limit of 5.0 seconds: the overlay must survive the first
    // step and end on the second.
    clock.advance(std::chrono::milliseconds(4999));
    pumpMainQueue();
    EXPECT_TRUE(indicator().isShown());
    clock.advance(std::chrono::milliseconds(1));
    pumpMainQueue();
    EXPECT_FALSE(indicator().isShown());
    // The overlay has to leave the host's children and not merely be invisible.
    EXPECT_TRUE(host->findChildren<QJCustomProgressIndicatorView *>().isEmpty());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);

    // Hiding with nothing shown does nothing.
    indicator().hideLoadingIndicator();
    EXPECT_TRUE(pumpMainQueue());
}

TEST_F(IndicatorTest, AnOldTimerDoesNotEndALaterShowing)
{
    FakeClock clock;
    auto *host = make<QWidget>();
    host->resize(200, 100);
    indicator().showLoadingIndicatorWithImageNamed(QStringLiteral("icon_loading_02"), host, host, true, 1.0f);
    pumpMainQueue();
    indicator().hideLoadingIndicator();
    pumpMainQueue();
    indicator().showLoadingIndicatorWithImageNamed(QStringLiteral("icon_loading_02"), host, host, true, 5.0f);
    pumpMainQueue();
    // Both showings began at the same fake time. After 1000 ms the first one's timer would be due,
    // but the second still has four seconds left, and the next 4000 ms bring it to its own end.
    clock.advance(std::chrono::milliseconds(1000));
    pumpMainQueue();
    EXPECT_TRUE(indicator().isShown());
    clock.advance(std::chrono::milliseconds(4000));
    pumpMainQueue();
    EXPECT_FALSE(indicator().isShown());
}

TEST(BlockAllowSliderTest, ADragSnapsBelowHalfOfTheMaximumToTheMinimum)
{
    struct Case
    {
        double minimum, maximum, released, snapped;
    };
    // The threshold is half of the maximum, not the middle of the range. From 0.2 to 1 the middle
    // would be 0.6, yet 0.5 already goes up to 1, while 0.45 falls back to 0.2. A value exactly at
    // half goes up.
    for (const Case &c : {Case{0, 1, 0.5, 1}, Case{0, 1, 0.49, 0}, Case{0.2, 1, 0.45, 0.2}, Case{0.2, 1, 0.5, 1},
                          Case{0, 1, 0.9, 1}}) {
        SCOPED_TRACE(c.released);
        EXPECT_DOUBLE_EQ(QJSliderCell::snappedValue(c.released, c.minimum, c.maximum), c.snapped);
    }
}

class BlockAllowSliderWidgetTest : public WidgetTest
{
};

TEST_F(BlockAllowSliderWidgetTest, ReleasingADraggedKnobSnapsAClickFlipsAndEachSendsTheAction)
{
    auto *slider = make<QJBlockAllowSlider>();
    slider->resize(100, 28);
    QSignalSpy actions(slider, &QJBlockAllowSlider::action);
    ASSERT_TRUE(showAndWait(slider));
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(10, 14));
    EXPECT_TRUE(slider->cell().isPressed());
    // A move names no button as its cause but lists the left one as held, which is what makes it
    // part of a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(60, 14), slider->mapToGlobal(QPointF(60, 14)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(slider, &move);
    // While the button is held the value follows the pointer and may lie between the ends;
    // snapping waits for the release.
    EXPECT_GT(slider->doubleValue(), 0.5);
    EXPECT_LT(slider->doubleValue(), 1.0);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(60, 14));
    EXPECT_FALSE(slider->cell().isPressed());
    EXPECT_DOUBLE_EQ(slider->doubleValue(), 1.0);
    EXPECT_EQ(actions.count(), 1);
    // A click anywhere on it flips it, also on the knob itself.
    QTest::mouseClick(slider, Qt::LeftButton, {}, slider->knobRect().center());
    EXPECT_DOUBLE_EQ(slider->doubleValue(), 0.0);
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(5, 14));
    EXPECT_DOUBLE_EQ(slider->doubleValue(), 1.0);
    // One action from the whole drag and one from each of the two clicks; the press and the move
    // add none.
    EXPECT_EQ(actions.count(), 3);
    actions.clear();

    // Maximum again: the action is still sent.
    slider->setSliderToMaximum();
    EXPECT_EQ(actions.count(), 1);
    slider->setSliderToMinimum();
    EXPECT_DOUBLE_EQ(slider->doubleValue(), 0.0);
    EXPECT_EQ(actions.count(), 2);
}

TEST_F(BlockAllowSliderWidgetTest, AWheelMovesByPointsAlongTheSliderWithoutSnapping)
{
    auto *slider = make<QJBlockAllowSlider>();
    slider->resize(100, 28);
    QSignalSpy actions(slider, &QJBlockAllowSlider::action);
    QWheelEvent wheel(QPointF(50, 14), QPointF(50, 14), QPoint(0, 10), QPoint(0, 80), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(slider, &wheel);
    // Ten points along a slider 100 wide are a tenth of the range from 0 to 1. That is far below
    // half, yet the value stays there, since only a released drag snaps.
    EXPECT_NEAR(slider->doubleValue(), 0.1, 1e-6);
    EXPECT_EQ(actions.count(), 1);
    // A positive horizontal amount lowers the value: 5 of 100 points take 0.1 down to 0.05.
    slider->scrollBy(5, 0);
    EXPECT_NEAR(slider->doubleValue(), 0.05, 1e-6);

    // The knob image sits centred across its rectangle and 3 points up.
    const QRect knob(10, 5, 30, 20);
    const int width = slider->cell().knobNorImage().width();
    // Across, the spare width is halved: an image 20 wide would start at 10 + (30 - 20) / 2 = 15.
    // Down, it is the top edge less 3, so 5 gives 2, whatever the image's height.
    EXPECT_EQ(slider->cell().knobImageOrigin(knob), QPoint(int(std::lround(10 + (30 - width) / 2.0)), 2));
}

} // namespace
} // namespace qm::test
