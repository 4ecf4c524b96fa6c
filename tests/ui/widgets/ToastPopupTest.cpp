/*
 * Checks how long a toast stays, how it closes, where it lies and how its plate is painted. Each
 * test shows toasts on a widget, then moves a fake clock forward and pumps the main queue, in that
 * order, so that work that has come due runs without real waiting. Where Qt's own events must have
 * run as well, processEvents() follows. A plain toast is expected to start closing at 4000 ms and
 * to count as presented through a 500 ms fade; one made with the third argument true must be gone
 * by 3500 ms.
 */
#include "support/FakeClock.h"
#include "support/MainQueuePump.h"
#include "support/ui/RenderToPng.h"
#include "support/ui/WidgetFixture.h"
#include "ui/platform/Tag.h"
#include "ui/widgets/ZQCustomColorView.h"
#include "ui/widgets/ZQToastPopup.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {

class ToastPopupTest : public qm::test::WidgetTest
{
protected:
    // Builds a 400 by 300 window with a plain child at (20, 20), and leaves that child in inner.
    // No layout manages the child, so its geometry changes only when a test changes it. The window
    // owns it; a second call would make inner point into the new window.
    QWidget *host()
    {
        auto *window = make<QWidget>();
        window->resize(400, 300);
        inner = new QWidget(window);
        inner->setGeometry(20, 20, 300, 200);
        return window;
    }
    // findChildren() searches the whole subtree, so a toast on inner is also found from the
    // window. The tests take first() as the older toast and last() as the newer one.
    QList<ZQToastPopup *> toasts(QWidget *root) { return root->findChildren<ZQToastPopup *>(); }

    qm::test::FakeClock clock;
    QWidget *inner = nullptr;
};

TEST_F(ToastPopupTest, FoundOnANestedViewAndClosesAfterFourSeconds)
{
    QWidget *window = host();
    ZQToastPopup::showToastPopupWithMessage("Done", inner);
    ASSERT_EQ(toasts(inner).size(), 1);
    ZQToastPopup *toast = toasts(inner).first();
    EXPECT_EQ(qm::ui::tag(toast), 100500);
    EXPECT_EQ(toast->tag(), 100500);
    EXPECT_EQ(toast->geometry(), inner->rect());
    // Asked of the window although the toast was put on inner, so the search has to go below
    // direct children.
    EXPECT_TRUE(ZQToastPopup::isToastPresentedOnView(window));
    // The clock has not moved yet, so the fade-in is still at its start.
    EXPECT_DOUBLE_EQ(toast->plateOpacity(), 0);
    EXPECT_EQ(toast->label()->text(), "Done");

    // Stops one millisecond short of the limit; the next step of 1 ms lands exactly on 4000 and
    // must start the close.
    clock.advance(3999ms);
    qm::test::pumpMainQueue();
    EXPECT_TRUE(ZQToastPopup::isToastPresentedOnView(window));
    clock.advance(1ms);
    qm::test::pumpMainQueue();
    // Fading out; removed when the fade is over.
    EXPECT_TRUE(ZQToastPopup::isToastPresentedOnView(window));
    clock.advance(500ms);
    qm::test::pumpMainQueue();
    processEvents();
    EXPECT_FALSE(ZQToastPopup::isToastPresentedOnView(window));
}

TEST_F(ToastPopupTest, FromModelFormLivesThreeSecondsAndClosesAtOnceByItsButton)
{
    QWidget *window = host();
    ZQToastPopup::showToastPopupWithMessage("Error", inner, true);
    clock.advance(3000ms);
    qm::test::pumpMainQueue();
    clock.advance(500ms);
    qm::test::pumpMainQueue();
    // No processEvents() comes before this check, so pumping the queue has to be enough to take
    // the toast away.
    EXPECT_FALSE(ZQToastPopup::isToastPresentedOnView(window));

    ZQToastPopup::showToastPopupWithMessage("Error", inner, true);
    ZQToastPopup *toast = toasts(inner).first();
    EXPECT_TRUE(toast->isFromModel());
    // For this kind of toast the click closes within the call itself: the next line looks without
    // pumping the queue.
    toast->closeButton()->click();
    EXPECT_FALSE(ZQToastPopup::isToastPresentedOnView(window));
    // The pending auto-close finds nothing and raises nothing.
    clock.advance(4000ms);
    qm::test::pumpMainQueue();
    processEvents();
    EXPECT_TRUE(toasts(window).isEmpty());
}

TEST_F(ToastPopupTest, PlainCloseButtonWaitsForTheNextQueueTurn)
{
    QWidget *window = host();
    ZQToastPopup::showToastPopupWithMessage("One", inner);
    ZQToastPopup::showToastPopupWithMessage("Two", inner);
    ASSERT_EQ(toasts(inner).size(), 2);
    ZQToastPopup *first = toasts(inner).first();
    first->closeButton()->click();
    // The click has only queued the close, so both toasts are still there until the pump.
    EXPECT_EQ(toasts(inner).size(), 2);
    qm::test::pumpMainQueue();
    processEvents();
    EXPECT_EQ(toasts(inner).size(), 1);
    EXPECT_TRUE(ZQToastPopup::isToastPresentedOnView(window));
    // The second toast is taken through its close and its fade in two steps, because the fade
    // begins when the close runs.
    clock.advance(4500ms);
    qm::test::pumpMainQueue();
    clock.advance(500ms);
    qm::test::pumpMainQueue();
    processEvents();
    EXPECT_FALSE(ZQToastPopup::isToastPresentedOnView(window));
}

TEST_F(ToastPopupTest, LongMessageWrapsAtToastWidthLessFifty)
{
    QWidget *window = host();
    ZQToastPopup::showToastPopupWithMessage("Short", inner);
    // QWIDGETSIZE_MAX is Qt's default maximum, so a short message leaves the label's width
    // unlimited.
    EXPECT_EQ(toasts(inner).first()->label()->maximumWidth(), QWIDGETSIZE_MAX);
    const QString longText = QString("A message much too long for one line of the toast. ").repeated(4);
    ZQToastPopup::showToastPopupWithMessage(longText, inner);
    ZQToastPopup *toast = toasts(inner).last();
    // inner is 300 wide, which gives a limit of 250.
    EXPECT_EQ(toast->label()->maximumWidth(), inner->width() - 50);
    qm::test::renderToPng(window, "toast");
    // Goes past the four seconds so that the pending close comes due while the clock and the
    // widgets still exist.
    clock.advance(5000ms);
    qm::test::pumpMainQueue();
}

// A host that lays out its content in a column, as the main window's content view does.
TEST_F(ToastPopupTest, OverAColumnItCoversTheHostWithoutMovingItsContentAndLetsClicksPass)
{
    auto *window = make<QWidget>();
    window->resize(900, 500);
    auto *column = new QVBoxLayout(window);
    auto *top = new QPushButton("Top", window);
    auto *bottom = new QPushButton("Bottom", window);
    column->addWidget(top, 1);
    column->addWidget(bottom, 1);
    // The column gives the buttons their real places once the window is shown, so the geometries
    // to compare are read after this.
    ASSERT_TRUE(showAndWait(window));
    const QRect topBefore = top->geometry(), bottomBefore = bottom->geometry();

    const QString address = "The address could not be opened: http://www.example.com/support/faq";
    ZQToastPopup::showToastPopupWithMessage(address, window);
    processEvents();
    ZQToastPopup *toast = toasts(window).first();
    EXPECT_EQ(toast->geometry(), window->rect());
    // Had the toast become an item of the column, it would have taken a share of the height and
    // moved the buttons.
    EXPECT_EQ(top->geometry(), topBefore);
    EXPECT_EQ(bottom->geometry(), bottomBefore);
    // Room to spare: one line, the address whole.
    const QFontMetrics metrics(toast->label()->font());
    // A label lower than two line spacings holds one line; the width check below then shows that
    // the address is not cut.
    EXPECT_LT(toast->label()->height(), 2 * metrics.lineSpacing());
    EXPECT_GE(toast->label()->width(), metrics.horizontalAdvance(address));
    if (auto *fade = qobject_cast<QGraphicsOpacityEffect *>(toast->backgroundView()->graphicsEffect()))
        fade->setOpacity(1.0);
    // The plate's effect was raised to full opacity just above, since the clock has stood still
    // and the plate would be missing from the picture.
    qm::test::renderToPng(window, "toast-over-column");

    // A click beside the plate reaches the view under the toast, through the window system.
    int clicks = 0;
    QObject::connect(top, &QPushButton::clicked, [&clicks] { ++clicks; });
    const QPoint beside = top->mapTo(window, QPoint(10, 10));
    // Guards the click below: on the plate itself it would prove nothing about the area beside it.
    ASSERT_FALSE(toast->backgroundView()->geometry().contains(beside));
    // Sent to the QWindow, so Qt looks up the widget under the point itself. A click sent straight
    // to the button would bypass the toast and pass even if the toast blocked the mouse.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, beside);
    EXPECT_EQ(clicks, 1);
    clock.advance(5000ms);
    qm::test::pumpMainQueue();
}

TEST_F(ToastPopupTest, FollowsItsHostsSize)
{
    QWidget *window = host();
    ASSERT_TRUE(showAndWait(window));
    ZQToastPopup::showToastPopupWithMessage("Done", inner);
    ZQToastPopup *toast = toasts(inner).first();
    inner->resize(250, 120);
    processEvents();
    EXPECT_EQ(toast->geometry(), inner->rect());
    // The plate has to be placed again as well: a position worked out for 300 by 200 could stick
    // out of 250 by 120.
    EXPECT_TRUE(toast->rect().contains(toast->backgroundView()->geometry()));
    clock.advance(5000ms);
    qm::test::pumpMainQueue();
}

} // namespace

TEST_F(ToastPopupTest, PlateCornersAreRounded)
{
    QWidget *window = host();
    QPalette red = window->palette();
    red.setColor(QPalette::Window, Qt::red);
    window->setPalette(red);
    // Without this the window would not paint its palette colour, and there would be no red for
    // the corners to show. inner paints no background of its own, so the red comes through it.
    window->setAutoFillBackground(true);
    ZQToastPopup::showToastPopupWithMessage("Rounded", inner);
    ZQToastPopup *toast = toasts(inner).first();
    // As at the end of the fade-in.
    auto *fade = qobject_cast<QGraphicsOpacityEffect *>(toast->backgroundView()->graphicsEffect());
    ASSERT_TRUE(fade);
    fade->setOpacity(1.0);
    const QImage image = qm::test::renderImage(window);
    qm::test::renderToPng(window, "toast-rounded");
    // The plate's rectangle in window coordinates, which are also those of the image. QRect's
    // right() and bottom() are the last pixels inside, so the corners probed below belong to the
    // plate.
    const QRect plate(toast->backgroundView()->mapTo(window, QPoint(0, 0)), toast->backgroundView()->size());
    auto isRed = [&](int x, int y) { return image.pixelColor(x, y).red() > 200; };
    // The very corners show what lies below; a little inside, and along the edges, the plate.
    EXPECT_TRUE(isRed(plate.left(), plate.top()));
    EXPECT_TRUE(isRed(plate.right(), plate.bottom()));
    // Three pixels in on both axes lies inside an arc of radius r while r × 0.29 stays below 3, so
    // a radius up to roughly 10 passes.
    EXPECT_FALSE(isRed(plate.left() + 3, plate.top() + 3));
    EXPECT_FALSE(isRed(plate.center().x(), plate.top()));
    EXPECT_FALSE(isRed(plate.left(), plate.center().y()));
    clock.advance(5000ms);
    qm::test::pumpMainQueue();
}
