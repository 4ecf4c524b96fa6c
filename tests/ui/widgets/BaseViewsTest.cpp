/*
 * Drives the base widgets offscreen or in a shown window with synthetic paints, clicks, wheel
 * turns and drags, and checks what they draw and which widget or delegate receives the input.
 * Small helper classes count or record the calls that reach them, so the tests can compare totals
 * and order. Hit-testing tests must show the window first and then look up the receiver with
 * childAt, as sending an event straight to a widget would skip the overlap being tested. Expected
 * counts accumulate within a test, so moving one click changes the numbers checked after it.
 */
#include "support/MainQueuePump.h"
#include "support/NotificationRecorder.h"
#include "support/ui/RenderToPng.h"
#include "support/ui/WidgetFixture.h"
#include "ui/platform/Color.h"
#include "ui/platform/DragTypes.h"
#include "ui/widgets/ZQCustomColorView.h"
#include "ui/widgets/ZQCustomScrollView.h"
#include "ui/widgets/ZQDoubleClickView.h"
#include "ui/widgets/ZQImageView.h"

#include <QMimeData>
#include <QPainter>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>
#include <QVBoxLayout>

namespace {

class BaseViewsTest : public qm::test::WidgetTest
{
};

// Neither handler ignores its event, so a press or wheel turn that arrives here is counted and
// stops here instead of going on to the parent.
class PressCounter : public QWidget
{
public:
    using QWidget::QWidget;
    int presses = 0, wheels = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
    void wheelEvent(QWheelEvent *) override { ++wheels; }
};

// The position is in the target's own coordinates; the global one is derived from it.
void sendWheel(QWidget *target, const QPoint &pos)
{
    // An angle delta of -120 is one notch of an ordinary wheel, turned towards the user, which
    // raises a vertical scroll bar's value.
    QWheelEvent wheel(pos, target->mapToGlobal(pos), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // As from the window system: only such wheel events travel up to the parents.
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    QApplication::sendEvent(target, &wheel);
}

TEST_F(BaseViewsTest, CustomColorViewFillsWithItsColourAtTheNextDrawing)
{
    auto *view = make<ZQCustomColorView>();
    view->resize(20, 20);
    EXPECT_EQ(view->backgroundColor(), qm::ui::rgb255(33, 34, 35));
    EXPECT_EQ(qm::test::renderImage(view).pixelColor(10, 10), qm::ui::rgb255(33, 34, 35));
    view->setbackgroundColor(Qt::red);
    EXPECT_EQ(qm::test::renderImage(view).pixelColor(10, 10), QColor(Qt::red));
    // The same property starts out fully transparent here, so whatever lies beneath this view
    // stays visible.
    EXPECT_EQ(make<ZQUserInteractionDisabledView>()->backgroundColor().alpha(), 0);
}

// The overlay and the counter are siblings, so an event the overlay merely ignored would go to
// their parent and never reach the counter. Passing events therefore has to show in the childAt
// lookup itself.
TEST_F(BaseViewsTest, DisabledViewSwallowsPressesAndWheelUnlessItPassesThem)
{
    auto *root = make<QWidget>();
    root->resize(200, 200);
    auto *below = new PressCounter(root);
    below->setGeometry(0, 0, 200, 200);
    // Created after the counter, so it is stacked above it; swapping the two would put the counter
    // on top.
    auto *overlay = new ZQUserInteractionDisabledView(root);
    overlay->setGeometry(50, 50, 100, 100);
    // childAt skips hidden widgets, so the lookups below need the window shown.
    ASSERT_TRUE(showAndWait(root));

    auto clickAt = [&](const QPoint &p, Qt::MouseButton b) {
        // childAt gives the topmost visible child that is not transparent for mouse events. The
        // point is then mapped into that child: (100, 100) in the root is (50, 50) in the overlay,
        // whose corner is at (50, 50).
        QWidget *hit = root->childAt(p);
        QTest::mouseClick(hit, b, {}, hit->mapFrom(root, p));
    };
    auto wheelAt = [&](const QPoint &p) {
        QWidget *hit = root->childAt(p);
        sendWheel(hit, hit->mapFrom(root, p));
    };
    clickAt({100, 100}, Qt::LeftButton);
    clickAt({100, 100}, Qt::RightButton);
    wheelAt({100, 100});
    EXPECT_EQ(below->presses, 0);
    EXPECT_EQ(below->wheels, 0);
    clickAt({10, 10}, Qt::LeftButton); // outside its frame: the view below
    EXPECT_EQ(below->presses, 1);

    overlay->setPassMouseEvents(true);
    clickAt({100, 100}, Qt::LeftButton);
    clickAt({100, 100}, Qt::RightButton);
    wheelAt({100, 100});
    // One press from the click outside the frame plus the left and the right click just made give
    // 3.
    EXPECT_EQ(below->presses, 3);
    EXPECT_EQ(below->wheels, 1);
}

// One object serves both delegate interfaces, and separate counters keep their callbacks apart.
class ClickDelegate : public ZQDoubleClickViewDelegate, public ZQTrackingPopoverDelegate
{
public:
    int doubles = 0, rights = 0, closed = 0;
    void doubleClick() override { ++doubles; }
    void rightMouseClick() override { ++rights; }
    void closedPopover() override { ++closed; }
};

class CountingDoubleClickView : public ZQDoubleClickView
{
public:
    using ZQDoubleClickView::ZQDoubleClickView;
    int basePresses = 0;

protected:
    void mousePressEvent(QMouseEvent *e) override
    {
        // Counts left presses before handing the event on, so the total does not depend on what
        // the base handler does with it. Right presses are left out of the count but still
        // forwarded.
        if (e->button() == Qt::LeftButton)
            ++basePresses;
        ZQDoubleClickView::mousePressEvent(e);
    }
};

TEST_F(BaseViewsTest, OnlyTheSecondClickReachesTheDoubleClickDelegate)
{
    ClickDelegate delegate;
    auto *view = make<CountingDoubleClickView>();
    view->resize(50, 50);
    view->setDelegate(&delegate);
    ASSERT_TRUE(showAndWait(view));
    // Three quick clicks: press, double click, press.
    QTest::mouseClick(view, Qt::LeftButton, {}, {5, 5});
    QTest::mouseDClick(view, Qt::LeftButton, {}, {5, 5});
    // The last argument is a delay of one millisecond, which keeps this click close behind the
    // double click. It must not raise the delegate's count to 2.
    QTest::mouseClick(view, Qt::LeftButton, {}, {5, 5}, 1);
    EXPECT_EQ(delegate.doubles, 1);
    EXPECT_GE(view->basePresses, 2);
    QTest::mouseClick(view, Qt::RightButton, {}, {5, 5});
    EXPECT_EQ(delegate.rights, 1);
}

// Keeps the names in call order, so comparing the whole list catches a missing, repeated or
// misplaced step.
class RecordingDestination : public ZQDraggingDestination
{
public:
    std::vector<std::string> calls;
    bool prepareForDragOperation(QDropEvent *) override { calls.push_back("prepare"); return true; }
    bool performDragOperation(QDropEvent *) override { calls.push_back("perform"); return true; }
    void concludeDragOperation(QDropEvent *) override { calls.push_back("conclude"); }
};

// Reaches the delivery of an accepted drop: events made here have no source in this process,
// so the view itself refuses them.
class InsideDraggableView : public ZQDraggableView
{
public:
    using ZQDraggableView::deliverDrop;
};

TEST_F(BaseViewsTest, DraggableViewTakesOnlyGenericDragsAndHandsDropsOn)
{
    // Copy and move together still give no operation. Once the generic one is among those offered,
    // it alone is returned and copy is dropped.
    EXPECT_EQ(ZQDraggableView::draggingOperation(Qt::CopyAction | Qt::MoveAction), Qt::IgnoreAction);
    EXPECT_EQ(ZQDraggableView::draggingOperation(Qt::CopyAction | kDragOperationGeneric), kDragOperationGeneric);

    auto *view = make<InsideDraggableView>();
    view->resize(50, 50);
    RecordingDestination destination;
    view->setDelegate(&destination);
    QMimeData data;
    data.setData(qm::ui::generalDragMimeType(), QByteArray("items"));
    QDropEvent drop(QPointF(5, 5), kDragOperationGeneric, &data, Qt::LeftButton, Qt::NoModifier);
    view->deliverDrop(&drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), kDragOperationGeneric);
    EXPECT_EQ(destination.calls, (std::vector<std::string>{"prepare", "perform", "conclude"}));
}

TEST_F(BaseViewsTest, DraggableViewTakesOnlyDragsFromInsideWithOurType)
{
    // Only stands for a drag source within this process; it is never shown.
    QWidget source;
    QMimeData ours, foreign, none;
    ours.setData(qm::ui::generalDragMimeType(), QByteArray("items"));
    foreign.setData(QStringLiteral("text/uri-list"), QByteArray("file:///etc/passwd"));
    struct Case
    {
        const QObject *source;
        const QMimeData *data;
        bool accepted;
    };
    // Just the first case has both a source and our type; each of the others breaks one condition.
    // Data may be null, so the failure message tests it before asking for its formats.
    for (const Case &c : {Case{&source, &ours, true}, Case{nullptr, &ours, false}, Case{&source, &foreign, false},
                          Case{&source, &none, false}, Case{&source, nullptr, false}})
        EXPECT_EQ(ZQDraggableView::acceptsDrag(c.source, c.data), c.accepted)
            << (c.source ? "inside " : "outside ") << (c.data ? c.data->formats().join(',').toStdString() : "no data");

    // Synthetic events have no source: they stand for a drag from another application, which the
    // view refuses at every step, even with our type and the generic operation, without asking
    // its delegate.
    auto *view = make<ZQDraggableView>();
    view->resize(50, 50);
    RecordingDestination destination;
    view->setDelegate(&destination);
    for (const QMimeData *data : {&ours, &foreign}) {
        QDragEnterEvent enter(QPoint(5, 5), kDragOperationGeneric, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &enter);
        EXPECT_FALSE(enter.isAccepted());
        QDragMoveEvent move(QPoint(6, 6), kDragOperationGeneric, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &move);
        EXPECT_FALSE(move.isAccepted());
        QDropEvent drop(QPointF(5, 5), kDragOperationGeneric, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &drop);
        EXPECT_FALSE(drop.isAccepted());
    }
    EXPECT_TRUE(destination.calls.empty());
}

TEST_F(BaseViewsTest, TrackingPopoverTellsItsDelegateWhenThePointerLeaves)
{
    ClickDelegate delegate;
    auto *popover = make<ZQTrackingPopover>();
    popover->setDelegate(&delegate);
    // A hand-made leave event replaces real pointer movement, so the popover need not be shown.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(popover, &leave);
    EXPECT_EQ(delegate.closed, 1);
}

// Only the top and bottom bands differ from the middle: red covers rows 0 to 24, green 25 to 74
// and blue 75 to 99. A crop in height therefore shows up as a change of colour near the edges.
QImage bands()
{
    // 100 × 100: top quarter red, middle half green, bottom quarter blue; left quarter / right
    // quarter of the middle rows yellow, so that a width crop shows too.
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::green);
    QPainter p(&image);
    p.fillRect(0, 0, 100, 25, Qt::red);
    p.fillRect(0, 75, 100, 25, Qt::blue);
    return image;
}

// The image is scaled to cover the view and the overflow is cut equally on both sides. For 100 ×
// 100 in 200 × 100 the larger ratio is 2, so 100 / 2 = 50 source rows are visible, starting at
// (100 - 50) / 2 = 25.
TEST_F(BaseViewsTest, ImageViewShowsTheCentreCropOfItsImage)
{
    // A square image in a 200 × 100 view: the middle half of its height, full width.
    EXPECT_EQ(ZQImageView::sourceRect(QSizeF(100, 100), QSizeF(200, 100)), QRectF(0, 25, 100, 50));
    // A 200 × 100 image in a square view: the middle half of its width.
    EXPECT_EQ(ZQImageView::sourceRect(QSizeF(200, 100), QSizeF(100, 100)), QRectF(50, 0, 100, 100));

    auto *view = make<ZQImageView>();
    view->resize(200, 100);
    view->setImage(bands());
    EXPECT_EQ(view->displayedImageSize(), QSize(200, 100));
    QImage shown = qm::test::renderImage(view);
    // At scale 2, row 2 of the view samples about source row 26 and row 97 about row 73, both just
    // inside the green band.
    EXPECT_EQ(shown.pixelColor(100, 2), QColor(Qt::green));
    EXPECT_EQ(shown.pixelColor(100, 97), QColor(Qt::green));
    // Resized later: the size taken at the call stays, the crop follows the new aspect.
    view->resize(100, 100);
    EXPECT_EQ(view->displayedImageSize(), QSize(200, 100));
    shown = qm::test::renderImage(view);
    // With a square view nothing is cut, so the same rows now fall in the red and blue bands.
    EXPECT_EQ(shown.pixelColor(50, 2), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(50, 97), QColor(Qt::blue));
}

TEST_F(BaseViewsTest, ImageViewsAndTheirClicks)
{
    auto *root = make<QWidget>();
    root->resize(100, 100);
    auto *below = new PressCounter(root);
    below->setGeometry(root->rect());
    auto *art = new ZQAlbumArtView(root);
    art->setGeometry(0, 0, 50, 50);
    auto *custom = new ZQCustomImageView(root);
    custom->setGeometry(50, 50, 50, 50);
    ASSERT_TRUE(showAndWait(root));
    qm::test::NotificationRecorder recorder({QStringLiteral("ShowMiniPlayer")});

    EXPECT_EQ(root->childAt(75, 75), below); // the custom image view never takes clicks
    art->setIsMiniPlayerImage(true);
    EXPECT_EQ(root->childAt(10, 10), below); // right click not enabled: transparent to all clicks
    art->setRightClickEnabled(true);
    ASSERT_EQ(root->childAt(10, 10), art);
    QTest::mouseClick(art, Qt::LeftButton, {}, {5, 5});
    // The recorder must exist before the click, and the main queue has to be pumped before the
    // notification can be counted.
    EXPECT_EQ(recorder.count(), 0); // queued, not posted from inside the click
    ASSERT_TRUE(qm::test::pumpMainQueue());
    EXPECT_EQ(recorder.count(), 1);
    EXPECT_EQ(recorder.records()[0].object, nullptr);
    QTest::mouseClick(art, Qt::LeftButton, {}, {5, 5});
    ASSERT_TRUE(qm::test::pumpMainQueue());
    EXPECT_EQ(recorder.count(), 2);
    art->setIsMiniPlayerImage(false);
    QTest::mouseClick(art, Qt::LeftButton, {}, {5, 5});
    // Pumped although nothing is expected: without it, a notification still waiting in the queue
    // would go unnoticed.
    ASSERT_TRUE(qm::test::pumpMainQueue());
    EXPECT_EQ(recorder.count(), 2);
    EXPECT_EQ(below->presses, 0); // swallowed
}

TEST_F(BaseViewsTest, ScrollViewWithoutWheelLetsTheEnclosingOneScroll)
{
    auto *outer = make<QScrollArea>();
    outer->resize(200, 200);
    auto *content = new QWidget;
    content->resize(180, 1000);
    // Its content is 1000 high in a frame of 150, so this view has room to scroll too. A value of
    // 0 then means it declined the wheel, not that it had nowhere to go.
    auto *inner = new ZQScrollViewNoWheel(content);
    inner->setGeometry(0, 0, 180, 150);
    auto *innerContent = new QWidget;
    innerContent->resize(160, 1000);
    inner->setWidget(innerContent);
    // Set before the window is shown; a widget given to an already visible scroll area would have
    // to be shown explicitly.
    outer->setWidget(content);
    ASSERT_TRUE(showAndWait(outer));

    // The event starts at the inner viewport, and the outer view can move only if it travels up
    // through the parents.
    sendWheel(inner->viewport(), {20, 20});
    EXPECT_GT(outer->verticalScrollBar()->value(), 0);
    EXPECT_EQ(inner->verticalScrollBar()->value(), 0);

    // Back to the top, so that the final check on the outer bar tells whether this second wheel
    // turn moved it.
    outer->verticalScrollBar()->setValue(0);
    inner->setWheelEnabled(true);
    sendWheel(inner->viewport(), {20, 20});
    EXPECT_GT(inner->verticalScrollBar()->value(), 0);
    EXPECT_EQ(outer->verticalScrollBar()->value(), 0);

    auto *fixed = make<ZQNotScrollingScrollView>();
    EXPECT_FALSE(fixed->wheelEnabled());
    EXPECT_EQ(fixed->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(fixed->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

// Q_OBJECT gives the subclass a meta object of its own. Without it, staticMetaObject would be the
// inherited one and the test could not tell the two classes apart. It is also why the moc output
// is included at the end.
class DerivedScroller : public ZQCustomScrollerView
{
    Q_OBJECT
public:
    using ZQCustomScrollerView::ZQCustomScrollerView;
};

TEST_F(BaseViewsTest, CustomScrollerDrawsSlotAndBlueKnob)
{
    EXPECT_TRUE(ZQCustomScrollerView::isCompatibleWithOverlayScrollers());
    EXPECT_FALSE(ZQCustomScrollerView::isCompatibleWithOverlayScrollers(DerivedScroller::staticMetaObject));

    auto *view = make<ZQCustomScrollView>();
    view->resize(200, 200);
    auto *content = new QWidget;
    // Content ten times the height of the view gives the bar a range to scroll, and so a knob to
    // draw.
    content->resize(100, 2000);
    view->setWidget(content);
    ASSERT_TRUE(showAndWait(view));
    auto *scroller = qobject_cast<ZQCustomScrollerView *>(view->verticalScrollBar());
    ASSERT_NE(scroller, nullptr);
    EXPECT_EQ(scroller->width(), ZQCustomScrollerView::kMiniThickness);
    const QImage image = qm::test::renderImage(scroller);
    const QRect knob = scroller->knobRect();
    ASSERT_FALSE(knob.isEmpty());
    EXPECT_EQ(image.pixelColor(knob.center()), qm::ui::accentBlueColor());
    const QRect slot = scroller->knobSlotRect();
    // Nothing has been scrolled, so the knob sits at the top and the foot of the slot shows the
    // bare slot colour. bottom() is the last row inside the rectangle, so this samples the row
    // above it.
    EXPECT_EQ(image.pixelColor(slot.center().x(), slot.bottom() - 1), qm::ui::rgb255(33, 34, 35));
}

} // namespace

#include "BaseViewsTest.moc"
