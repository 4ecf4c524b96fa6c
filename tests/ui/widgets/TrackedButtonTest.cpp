/*
 * Checks a button that calls its delegate on the press and again and again while it is held. The
 * tests press and release through QTest, move the fake clock between the two, and compare the
 * number of calls gathered by a recorder.
 */
#include "support/FakeClock.h"
#include "support/MainQueuePump.h"
#include "support/ui/RenderToPng.h"
#include "support/ui/WidgetFixture.h"
#include "ui/widgets/ZQTrackedButtonWithCustomClick.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

struct Recorder : ZQTrackedButtonWithCustomClickDelegate
{
    int dragged = 0;
    void trackedButtonMouseDragged(ZQTrackedButtonWithCustomClick *) override { ++dragged; }
};

class TrackedButtonTest : public qm::test::WidgetTest
{
protected:
    // Pumps after moving the clock, so that repeats that have come due reach the delegate before
    // the next check.
    void advance(std::chrono::milliseconds by)
    {
        clock.advance(by);
        qm::test::pumpMainQueue();
    }
    qm::test::FakeClock clock;
};

TEST_F(TrackedButtonTest, HoldReleasedAfter350msGivesFourCalls)
{
    auto *button = make<ZQTrackedButtonWithCustomClick>();
    button->resize(40, 20);
    button->setText("+");
    QImage pressed(4, 4, QImage::Format_ARGB32);
    pressed.fill(Qt::red);
    button->additionalProperties().insert("highlightImage", pressed);
    Recorder recorder;
    button->setDelegate(&recorder);
    int clicked = 0;
    QObject::connect(button, &QAbstractButton::clicked, [&] { ++clicked; });

    QTest::mousePress(button, Qt::LeftButton);
    EXPECT_EQ(recorder.dragged, 1);
    // Small steps let a repeat that is set up anew by the previous one come due in turn. One call
    // at the press and three within 7 × 50 = 350 ms make the four expected below.
    for (int i = 0; i < 7; ++i)
        advance(50ms);
    QTest::mouseRelease(button, Qt::LeftButton);
    EXPECT_EQ(recorder.dragged, 4);
    EXPECT_FALSE(button->isRepeating());
    // A repeat left running after the release would raise the count here.
    advance(1s);
    EXPECT_EQ(recorder.dragged, 4);
    // The delegate takes the place of the usual signal: a full press and release emits no
    // clicked().
    EXPECT_EQ(clicked, 0);
    qm::test::renderToPng(button, "tracked-button");
}

TEST_F(TrackedButtonTest, ADisabledButtonDoesNothing)
{
    auto *button = make<ZQTrackedButtonWithCustomClick>();
    button->resize(40, 20);
    Recorder recorder;
    button->setDelegate(&recorder);
    button->setEnabled(false);
    QTest::mousePress(button, Qt::LeftButton);
    advance(500ms);
    QTest::mouseRelease(button, Qt::LeftButton);
    EXPECT_EQ(recorder.dragged, 0);
    EXPECT_FALSE(button->isRepeating());

    // Disabled while held: the release does not stop the repeat, terminateDraggedTimer does.
    button->setEnabled(true);
    // Enabled at the press, so this gives the one call counted at the end; the earlier press on
    // the disabled button gave none.
    QTest::mousePress(button, Qt::LeftButton);
    button->setEnabled(false);
    // Qt does not hand mouse events to a disabled widget's handlers, so the release goes unnoticed
    // and the repeat lives on.
    QTest::mouseRelease(button, Qt::LeftButton);
    EXPECT_TRUE(button->isRepeating());
    button->terminateDraggedTimer();
    advance(500ms);
    EXPECT_EQ(recorder.dragged, 1);
}

} // namespace
