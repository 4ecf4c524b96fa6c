/*
 * Checks the application's window class: its styling, its modal runs, views placed in its title
 * bar, and how it treats keys and mouse presses. A modal run blocks the test, so what must happen
 * during it is queued with zero timers beforehand and its findings are kept in locals that are
 * checked after the run returns. The later tests share a shown window and, for sheets, go through
 * TQVSheetManager, which holds the current sheet, the current alert and one completion handler
 * between them.
 */
#include "support/ui/WidgetFixture.h"
#include "ui/platform/ModalRunner.h"
#include "ui/widgets/TQVSheetManager.h"
#include "ui/widgets/ZQWindow.h"

#include <QDialog>
#include <QMessageBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using qm::ui::ModalRunner;

namespace {

class ZQWindowTest : public qm::test::WidgetTest
{
};

TEST_F(ZQWindowTest, CustomizeStylesAnApplicationWindow)
{
    auto *window = make<ZQWindow>();
    window->resize(400, 300);
    window->customize();
    EXPECT_EQ(window->heightOfTitleBar(), 35);
    EXPECT_EQ(window->titleBar()->titleBarColor(), QColor(0, 0, 0));
    EXPECT_EQ(window->backgroundColor(), QColor(0, 0, 0));
    EXPECT_TRUE(window->titleBar()->centersWindowButtons());
    // Buttons centred in the 35-point bar.
    const QRect close = window->titleBar()->button(ZQTitleBarButton::Close)->geometry();
    // Compares the gap above the button with the gap below it. bottom() is the last row inside,
    // hence the + 1. In a bar of 35 a button of even height leaves an odd rest, for example 10 and
    // 11 around 14, so a difference of 1 is allowed.
    EXPECT_NEAR(close.top(), 35 - (close.bottom() + 1), 1);

    auto *popUp = make<ZQWindow>();
    popUp->customizePopUp();
    EXPECT_EQ(popUp->titleBar()->titleBarColor(), QColor(221, 221, 221));
    EXPECT_EQ(popUp->titleBar()->titleColor(), QColor(Qt::black));
    EXPECT_EQ(popUp->backgroundColor(), QColor(Qt::white));
    EXPECT_TRUE(window->canBecomeKeyWindow() && window->canBecomeMainWindow());
    // An empty rectangle still gives a full second, so the time does not follow from the distance.
    EXPECT_DOUBLE_EQ(window->animationResizeTime(QRect()), 1.0);
}

TEST_F(ZQWindowTest, CustomizedWindowEndsTheRunWhenItClosesNotWhenAnotherDoes)
{
    auto *window = make<ZQWindow>();
    window->customize();
    auto *other = make<QWidget>();
    other->show();
    bool stillRunningAfterOtherClosed = false;
    // Queued before runModal(), which does not return until the window closes; the timer fires
    // inside the run's own event loop.
    QTimer::singleShot(0, [&] {
        other->close();
        // Read during the run: a depth of 1 means that the other window's close has not ended it.
        stillRunningAfterOtherClosed = ModalRunner::instance().runDepth() == 1;
        // Closes the window in a later turn of the loop, which is what finally lets runModal()
        // return.
        QTimer::singleShot(0, [&] { window->close(); });
    });
    EXPECT_EQ(window->runModal(), ModalRunner::kResponseStop);
    EXPECT_TRUE(stillRunningAfterOtherClosed);
}

// A pop-up window asks a question of its own: another window closing, or a sheet of another
// window, is no answer to it (a menu closing as it opened used to end it at once).
TEST_F(ZQWindowTest, PopUpWindowEndsTheRunWhenItClosesNotWhenAnotherWindowOrASheetDoes)
{
    auto *main = make<ZQWindow>();
    main->show();
    auto *sheet = new QDialog(main);
    auto *popUp = make<ZQWindow>();
    popUp->customizePopUp();
    auto *other = make<QWidget>();
    other->show();
    bool stillRunning = false;
    QTimer::singleShot(0, [&] {
        other->close();
        // The sheet belongs to main, not to the pop-up, and has no completion handler. Its end
        // must leave the pop-up's run alone.
        TQVSheetManager::beginSheet(sheet, main, nullptr);
        sheet->close();
        // Looks one turn later, so that an end of the run wrongly asked for by either close would
        // have had time to show.
        QTimer::singleShot(0, [&] {
            stillRunning = ModalRunner::instance().modalWindow() == popUp;
            popUp->close();
        });
    });
    EXPECT_EQ(popUp->runModal(), ModalRunner::kResponseStop);
    EXPECT_TRUE(stillRunning);
}

TEST_F(ZQWindowTest, NestedRunOfTwoWindowsReturnsToTheOuter)
{
    auto *outer = make<ZQWindow>();
    outer->customize();
    auto *inner = make<ZQWindow>();
    inner->customize();
    int innerCode = 0;
    bool outerStillRunning = false;
    QTimer::singleShot(0, [&] {
        // Has to be queued before the inner run starts, because the next line blocks until inner
        // is closed.
        QTimer::singleShot(0, [&] { inner->close(); });
        innerCode = inner->runModal();
        // The inner run has returned, yet this code is still inside the outer one, so outer must
        // be the modal window again.
        outerStillRunning = ModalRunner::instance().modalWindow() == outer;
        QTimer::singleShot(0, [&] { outer->close(); });
    });
    EXPECT_EQ(outer->runModal(), ModalRunner::kResponseStop);
    EXPECT_EQ(innerCode, ModalRunner::kResponseStop);
    EXPECT_TRUE(outerStillRunning);
}

TEST_F(ZQWindowTest, DestroyedWindowStopsObserving)
{
    // Made with plain new and not with make(), since the test deletes it itself.
    auto *popUp = new ZQWindow;
    popUp->customizePopUp();
    delete popUp;
    auto *other = make<QWidget>();
    other->show();
    other->close(); // must not reach the deleted window
    SUCCEED();
}

// One position in the title bar: the view's x relative to the middle of the window, and whether it
// then keeps its distance to the right edge.
struct TitleBarCase
{
    const char *name;
    int offset; // x = width / 2 + offset
    bool keepsRight;
};

class ZQWindowTitleBarTest : public ZQWindowTest, public ::testing::WithParamInterface<TitleBarCase>
{
};

TEST_P(ZQWindowTitleBarTest, TitleBarViewKeepsItsEdgeOnResize)
{
    auto *window = make<ZQWindow>();
    window->resize(400, 300);
    window->customize();
    auto *view = new QWidget;
    view->resize(40, 10);
    const int x = 400 / 2 + GetParam().offset;
    window->addViewToTitleBar(view, x);
    EXPECT_EQ(view->parentWidget(), window);
    // The view keeps its width of 40, but its height goes from 10 to 35 and its top is set to 5.
    EXPECT_EQ(view->geometry(), QRect(x, 5, 40, 35));
    ASSERT_TRUE(showAndWait(window));
    window->resize(600, 300);
    processEvents();
    if (GetParam().keepsRight)
        EXPECT_EQ(view->x(), x + 200);
    else
        EXPECT_EQ(view->x(), x);
    EXPECT_EQ(view->y(), 5);
}

// The first two cases lie on either side of the border: at 400 wide, x = 200 still holds to the
// left and x = 201 already to the right. The names become the suffixes of the tests.
INSTANTIATE_TEST_SUITE_P(HalfWidth, ZQWindowTitleBarTest,
                         ::testing::Values(TitleBarCase{"AtTheMiddleKeepsLeft", 0, false},
                                           TitleBarCase{"JustPastTheMiddleKeepsRight", 1, true},
                                           TitleBarCase{"LeftHalfKeepsLeft", -100, false},
                                           TitleBarCase{"RightHalfKeepsRight", 150, true}),
                         [](const testing::TestParamInfo<TitleBarCase> &info) { return std::string(info.param.name); });

// Gives each test a styled window of 400 by 300 that is already on screen. If showing it fails,
// the ASSERT in SetUp() makes GoogleTest skip the test's body.
class SheetFixture : public ZQWindowTest
{
protected:
    void SetUp() override
    {
        window = make<ZQWindow>();
        window->customize();
        window->resize(400, 300);
        ASSERT_TRUE(showAndWait(window));
    }
    ZQWindow *window = nullptr;
};

TEST_F(SheetFixture, EscapeEndsTheAlertSheetBeforeTheWindowSheet)
{
    std::vector<qint64> sheetCodes, alertCodes;
    auto *sheet = new QDialog(window);
    TQVSheetManager::beginSheet(sheet, window, [&](qint64 code) { sheetCodes.push_back(code); });
    auto *alert = new QMessageBox(window);
    TQVSheetManager::addAlertButton(alert, QStringLiteral("OK"));
    // Starting the alert leaves the sheet stored but puts the alert's handler in the place of the
    // sheet's. So the first Escape ends the alert, the second ends the sheet, and both codes
    // arrive in alertCodes.
    TQVSheetManager::beginAlertSheet(alert, window, [&](qint64 code) { alertCodes.push_back(code); });
    ASSERT_EQ(TQVSheetManager::getModalAlert(), alert);
    ASSERT_EQ(TQVSheetManager::getModalSheet(), sheet);

    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_EQ(alertCodes, std::vector<qint64>{-1000});
    EXPECT_FALSE(alert->isVisible());
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(TQVSheetManager::getModalAlert(), nullptr);
    EXPECT_EQ(TQVSheetManager::getModalSheet(), sheet); // still stored: only the alert ended
    // The completion stays until the next sheet replaces it; the alert's handler hears the sheet.
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_EQ(alertCodes, (std::vector<qint64>{-1000, -1000}));
    EXPECT_FALSE(sheet->isVisible());
    // The sheet's own handler was displaced when the alert began, so it is not called even when
    // the sheet ends.
    EXPECT_TRUE(sheetCodes.empty());
}

TEST_F(SheetFixture, EscapeTypedInTheSheetGoesThroughTheWindow)
{
    std::vector<qint64> codes;
    auto *sheet = new QDialog(window);
    auto *button = new QPushButton(QStringLiteral("Go"), sheet);
    TQVSheetManager::beginSheet(sheet, window, [&](qint64 code) { codes.push_back(code); });
    // The key goes to a button inside the sheet, not to the window. The handler must hear of it
    // exactly once, with the same code as when Escape is typed in the window.
    QTest::keyClick(button, Qt::Key_Escape);
    EXPECT_EQ(codes, std::vector<qint64>{-1000});
}

TEST_F(SheetFixture, EscapeWithoutSheetClosesADialogWindowButNotTheMainOne)
{
    auto *dialog = new QDialog(window);
    dialog->show(); // shown but not through the manager
    window->setClosesOnEscape(false);
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(window->isVisible());

    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    // A new key event counts as accepted. Clearing that first makes the check below mean
    // something.
    key.ignore();
    QCoreApplication::sendEvent(window, &key);
    EXPECT_TRUE(key.isAccepted()); // swallowed, not handed on

    window->setClosesOnEscape(true);
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(SheetFixture, ReturnTakesTheDefaultButtonWhenItMayBeTaken)
{
    auto *field = new QLineEdit(window->contentView());
    auto *ok = new QPushButton(QStringLiteral("OK"), window->contentView());
    int clicks = 0;
    QObject::connect(ok, &QPushButton::clicked, [&] { ++clicks; });
    // The window is already visible, and Qt does not show children added after that by itself.
    field->show();
    ok->show();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(clicks, 0); // no default button marked
    ok->setDefault(true);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(clicks, 1);
    // A disabled default button is passed over. The key is now the keypad's Enter, which Qt
    // reports apart from Return.
    ok->setEnabled(false);
    QTest::keyClick(field, Qt::Key_Enter);
    EXPECT_EQ(clicks, 1);
}

class PopoverCloser : public ZQMainWindowDelegate
{
public:
    void hideMorePopup() override { ++calls; }
    int calls = 0;
};

class ClickTarget : public QWidget
{
public:
    using QWidget::QWidget;
    int presses = 0;
    // Stays at -1 until a press arrives, so that no press can be told from a press that came
    // before the delegate's call.
    int delegateCallsSeenAtPress = -1;
    PopoverCloser *closer = nullptr;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        ++presses;
        // Notes how often the delegate had been called by the time the press got here; 1 at the
        // first press proves that the delegate came first. closer must be set before any press, as
        // it is used unchecked.
        delegateCallsSeenAtPress = closer->calls;
        event->ignore(); // lets it travel up the parents: the delegate still hears it once
    }
};

TEST_F(SheetFixture, MouseDownsReachTheDelegateFirstAndThenTheirTarget)
{
    PopoverCloser closer;
    window->setMorePopupDelegate(&closer);
    auto *target = new ClickTarget(window->contentView());
    target->closer = &closer;
    target->setGeometry(10, 10, 50, 50);
    target->show();
    QTest::mouseClick(target, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(closer.calls, 1);
    EXPECT_EQ(target->presses, 1);
    EXPECT_EQ(target->delegateCallsSeenAtPress, 1);
    QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(6, 6));
    QTest::mouseClick(target, Qt::MiddleButton, {}, QPoint(6, 6));
    // Right and left presses count once each; the middle one adds nothing.
    EXPECT_EQ(closer.calls, 2);
    // The delegate lives on this test's stack and the window outlives it, so the window must let
    // go of it here.
    window->setMorePopupDelegate(nullptr);
}

} // namespace
