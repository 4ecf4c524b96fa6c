/*
 * Checks the slider in two ways. Its static geometry functions are called with fixed sizes and
 * compared with exact rectangles, with no window involved. The widget itself is put into a shown
 * window and driven by synthetic enter, leave, key, mouse and wheel events. What it reports back
 * is caught by a recording delegate and by a connection to its action signal, so a test sends
 * input and then compares the value, the counters and the senders.
 */
#include "support/ui/RenderToPng.h"
#include "support/ui/WidgetFixture.h"
#include "ui/widgets/ZQCustomSlider.h"

#include <QTest>

namespace {

using Cell = ZQCustomSliderCell;

// Opens no pop-up and just tallies the calls. The vector keeps the sender pointers, so a test can
// prove both how often a selection was reported and by which slider.
struct RecordingDelegate : ZQCustomSliderDelegate
{
    int displays = 0, moves = 0, closes = 0;
    std::vector<ZQCustomSlider *> selected;
    void displaySliderPopUp() override { ++displays; }
    void moveSliderPopUp() override { ++moves; }
    void closeSliderPopUp() override { ++closes; }
    void valueDidSelectInSlider(ZQCustomSlider *slider) override { selected.push_back(slider); }
};

class CustomSliderTest : public qm::test::WidgetTest
{
};

TEST(CustomSliderGeometry, HorizontalBarTable)
{
    struct Row
    {
        QRectF knob;
        bool volume;
        QRectF leftCap, filled, unfilled, rightCap;
    };
    const QSizeF bounds(100, 21), cap(4, 3);
    // A new row has to keep these sums: each piece starts where the one before it ends, and filled
    // plus unfilled is 86. With the knob at x 30 the left cap covers 2 to 6, the filled part is 26
    // long and ends at 32, the unfilled one is 60 long and ends at 92. The volume row expects a
    // thickness of 3, the others 2.
    const Row rows[] = {
        // knob 10 wide at x 30
        {{30, 5, 10, 10}, false, {2, 9, 4, 2}, {6, 9, 26, 2}, {32, 9, 60, 2}, {92, 9, 4, 2}},
        // at the minimum the filled part is 0, never negative
        {{0, 5, 10, 10}, true, {2, 9, 4, 3}, {6, 9, 0, 3}, {6, 9, 86, 3}, {92, 9, 4, 3}},
        // no knob image: the cap is no wider than x, and 6 more points go
        {{3, 0, 0, 0}, false, {2, 9, 3, 2}, {5, 9, 0, 2}, {5, 9, 86, 2}, {91, 9, 4, 2}},
        {{20, 0, 0, 0}, false, {2, 9, 4, 2}, {6, 9, 10, 2}, {16, 9, 76, 2}, {92, 9, 4, 2}},
        {{0, 0, 0, 0}, false, {2, 9, 0, 2}, {2, 9, 0, 2}, {2, 9, 86, 2}, {88, 9, 4, 2}},
    };
    for (const Row &row : rows) {
        const Cell::Bar bar = Cell::horizontalBar(bounds, cap, cap, row.knob, row.volume);
        EXPECT_EQ(bar.leftCap, row.leftCap) << row.knob.x();
        EXPECT_EQ(bar.filled, row.filled) << row.knob.x();
        EXPECT_EQ(bar.unfilled, row.unfilled) << row.knob.x();
        EXPECT_EQ(bar.rightCap, row.rightCap) << row.knob.x();
    }
    // The knob travels over the length left beside its own width: 100 - 10 = 90, and half of that
    // is 45.
    EXPECT_DOUBLE_EQ(Cell::knobX(50, 0, 100, 100, 10), 45);
    EXPECT_DOUBLE_EQ(Cell::knobX(0, 0, 100, 100, 10), 0);
}

TEST(CustomSliderGeometry, VerticalKnobAtTheTopGivesNoUnfilledPart)
{
    // The knob lies wholly above the bounds, from y -10 to 0. The unfilled height must stop at 0
    // there, and the filled part takes the full 86 between the caps, from 6 to 92.
    const Cell::Bar bar = Cell::verticalBar(QSizeF(21, 100), QSizeF(3, 4), QSizeF(3, 4), QRectF(5, -10, 10, 10), true);
    EXPECT_EQ(bar.leftCap, QRectF(9.5, 2, 3, 4));
    EXPECT_EQ(bar.unfilled.height(), 0);
    EXPECT_EQ(bar.filled, QRectF(9.5, 6, 3, 86));
    EXPECT_EQ(bar.rightCap, QRectF(9.5, 92, 3, 4));
}

TEST_F(CustomSliderTest, ArrowKeysStepAVolumeSliderWhileThePointerIsOver)
{
    auto *window = make<QWidget>();
    window->resize(200, 60);
    ZQCustomSlider *slider = ZQCustomSlider::initWithOrientation(false, window);
    EXPECT_EQ(slider->geometry(), QRect(0, 0, 100, 21));
    slider->setIsvolumeslider(true);
    RecordingDelegate delegate;
    slider->setDelegate(&delegate);
    slider->setFloatValue(10);
    // A value set by code also asks the delegate to move the pop-up, even before the window is
    // shown.
    EXPECT_EQ(delegate.moves, 1);
    ASSERT_TRUE(showAndWait(window));

    // The synthetic enter starts the key monitor, so no real pointer is needed. The keys then go
    // to the window, which shows that the slider picks them up from outside itself.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(slider, &enter);
    EXPECT_TRUE(slider->hasKeyMonitor());
    QTest::keyClick(window, Qt::Key_Up);
    // The two steps differ: up adds 0.5 (10 to 10.5), down takes 1 (10.5 to 9.5).
    EXPECT_FLOAT_EQ(slider->floatValue(), 10.5f);
    QTest::keyClick(window, Qt::Key_Down);
    EXPECT_FLOAT_EQ(slider->floatValue(), 9.5f);
    // The last argument marks the press as an auto-repeat. A held key must not go on stepping.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(window, &repeat);
    EXPECT_FLOAT_EQ(slider->floatValue(), 9.5f);
    // Steps stay within the range, as a value set by code does.
    slider->setFloatValue(100);
    QTest::keyClick(window, Qt::Key_Up);
    EXPECT_FLOAT_EQ(slider->floatValue(), 100.0f);
    // A full step down from 0.5 would give -0.5, so the lower end of the range has to catch it.
    slider->setFloatValue(0.5f);
    QTest::keyClick(window, Qt::Key_Down);
    EXPECT_FLOAT_EQ(slider->floatValue(), 0.0f);
    // Back inside the range, so that the Up sent after the leave would show as 10 if the monitor
    // were still running.
    slider->setFloatValue(9.5f);

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(slider, &leave);
    EXPECT_FALSE(slider->hasKeyMonitor());
    QTest::keyClick(window, Qt::Key_Up);
    EXPECT_FLOAT_EQ(slider->floatValue(), 9.5f);
    EXPECT_GE(delegate.closes, 1);
}

TEST_F(CustomSliderTest, ReleaseSelectsAndTheWheelMovesOnlyVolumeSliders)
{
    auto *window = make<QWidget>();
    window->resize(200, 60);
    ZQCustomSlider *slider = ZQCustomSlider::initWithOrientation(false, window);
    QImage knob(10, 10, QImage::Format_ARGB32);
    knob.fill(Qt::blue);
    slider->setKnobImage(knob);
    RecordingDelegate delegate;
    slider->setDelegate(&delegate);
    ASSERT_TRUE(showAndWait(window));
    int actions = 0;
    QObject::connect(slider, &ZQCustomSlider::action, [&] { ++actions; });

    // The slider is 100 wide and the knob 10. A press at x 50 centres the knob there, its left
    // edge at 45 of the 90 points of travel, which is a value of 50.
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(50, 10));
    EXPECT_TRUE(slider->isSliding());
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(50, 10));
    EXPECT_FALSE(slider->isSliding());
    EXPECT_EQ(delegate.selected, std::vector<ZQCustomSlider *>{slider});
    EXPECT_EQ(actions, 1);
    EXPECT_NEAR(slider->floatValue(), 50, 0.01);

    // One notch of a usual wheel is 120 units. sendEvent delivers at once and takes no ownership,
    // so the same event can be sent again after the switch to a volume slider, where it adds 1.
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(slider, &wheel);
    EXPECT_NEAR(slider->floatValue(), 50, 0.01);
    slider->setIsvolumeslider(true);
    QApplication::sendEvent(slider, &wheel);
    EXPECT_NEAR(slider->floatValue(), 51, 0.01);
    qm::test::renderToPng(window, "slider");
}

} // namespace
