/*
 * Exercises the dimming views laid over a widget, and the pop-up and the text panel tested beside
 * them. Presenting adds a dim at once, but removal is finished later by queued work, so the tests
 * call settle() before they count what is left. Clicks are sent to find out who receives them: a
 * counting widget under a dim must see none while it is covered. The last test needs no dim and
 * calls the panel's methods directly.
 */
#include "support/MainQueuePump.h"
#include "support/ui/RenderToPng.h"
#include "support/ui/WidgetFixture.h"
#include "platform/Resources.h"
#include "ui/widgets/ZQDimViewController.h"
#include "ui/widgets/ZQLoaderView.h"

#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// Counts presses, not whole clicks. The base handler is not called, since it would ignore the
// press and let it pass on to the parent.
class ClickCounter : public QWidget
{
public:
    using QWidget::QWidget;
    int clicks = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++clicks; }
};

class DimViewTest : public qm::test::WidgetTest
{
protected:
    // Looks at direct children only, so a dim inside a nested view does not count for the outer
    // one.
    int dims(QWidget *view) { return view->findChildren<ZQDimView *>(Qt::FindDirectChildrenOnly).size(); }
    // The queue runs first, so that events posted by its jobs are handled in the same call, before
    // the checks.
    void settle()
    {
        qm::test::pumpMainQueue();
        processEvents();
    }
};

TEST_F(DimViewTest, DimmingTwiceLeavesOneAndUndimmingTakesEvery)
{
    auto *view = make<QWidget>();
    view->resize(200, 100);
    ZQDimViewController::presentLoaderOnView(view);
    ZQDimView *second = ZQDimViewController::presentLoaderOnViewWithLoadingImage(view);
    // The first dim is still a child right after the second call, because its removal is pending:
    // 2 now, 1 after settle().
    EXPECT_EQ(dims(view), 2);
    settle();
    ASSERT_EQ(dims(view), 1);
    EXPECT_EQ(view->findChild<ZQDimView *>(), second);
    EXPECT_EQ(second->findChildren<ZQLoadingImageView *>().size(), 1);
    qm::test::renderToPng(view, "dim");

    auto *other = new ZQDimView(view); // added by someone else
    Q_UNUSED(other);
    ZQDimViewController::removeLoaderFromView(view);
    // The controller's own dim and the one added directly both stay until the queued work has run,
    // then both are gone.
    EXPECT_EQ(dims(view), 2);
    settle();
    EXPECT_EQ(dims(view), 0);
}

TEST_F(DimViewTest, ADimCoversAViewWithAColumnLayoutWithoutMovingItsContent)
{
    // A window's content: a column of a bar and a body, as the main window's.
    auto *view = make<QWidget>();
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QLabel(QStringLiteral("bar"), view);
    bar->setFixedHeight(30);
    auto *body = new QWidget(view);
    column->addWidget(bar);
    column->addWidget(body, 1);
    view->resize(400, 300);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    // Taken after the window is exposed, since the layout places its items when the view is shown.
    // Earlier values would be no base for the comparison.
    const QRect barBefore = bar->geometry();
    const QRect bodyBefore = body->geometry();

    ZQDimView *dim = ZQDimViewController::presentLoaderOnView(view);
    settle();
    // The label at the top is covered as well, unlike the real menu bar in the next test.
    EXPECT_EQ(dim->geometry(), view->rect());
    EXPECT_TRUE(dim->isVisible());
    EXPECT_EQ(bar->geometry(), barBefore);
    EXPECT_EQ(body->geometry(), bodyBefore);
    // Over everything: a point of the body is the dim's.
    EXPECT_EQ(view->childAt(bodyBefore.center()), dim);

    // The dim has to follow the new size without being presented again.
    view->resize(500, 420);
    settle();
    EXPECT_EQ(dim->geometry(), view->rect());
}

TEST_F(DimViewTest, AMenuBarAlongTheTopStaysClearOfTheDimAndOpensItsMenus)
{
    // The main window's content: its menu bar over the panes.
    auto *view = make<QWidget>();
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QMenuBar(view);
    QMenu *menu = bar->addMenu(QStringLiteral("Settings"));
    menu->addAction(QStringLiteral("Software Auto Update"));
    auto *body = new ClickCounter(view);
    column->addWidget(bar);
    column->addWidget(body, 1);
    view->resize(400, 300);
    ASSERT_TRUE(showAndWait(view));

    ZQDimView *dim = ZQDimViewController::presentLoaderOnView(view);
    settle();
    // QRect::bottom() is the last row inside the rectangle, so the dim starts one below it. With a
    // bar 24 high, for example, it would begin at y 24 and be 276 high.
    EXPECT_EQ(dim->geometry(), QRect(0, bar->geometry().bottom() + 1, 400, 300 - bar->height()));
    // Clicks go to the native window, so that Qt looks up the widget under the point. Sent
    // straight to the body they would bypass the dim and prove nothing.
    QWindow *window = view->windowHandle();
    QTest::mouseClick(window, Qt::LeftButton, {}, body->geometry().center());
    EXPECT_EQ(body->clicks, 0);
    QTest::mouseClick(window, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 3000));
    menu->hide();

    view->resize(500, 420);
    settle();
    EXPECT_EQ(dim->geometry(), QRect(0, bar->geometry().bottom() + 1, 500, 420 - bar->height()));
}

TEST_F(DimViewTest, MiniPopupSwallowsClicksOnTheMainWindowWhileAlive)
{
    auto *mainWindow = make<QWidget>();
    mainWindow->resize(300, 200);
    auto *content = new ClickCounter(mainWindow);
    content->setGeometry(mainWindow->rect());
    ASSERT_TRUE(showAndWait(mainWindow));
    // The pop-up dims this widget as soon as it is constructed, so it must be set before. The
    // setting is static and would carry over into later tests, hence the null at the end.
    ZQMiniPopupController::setApplicationMainWindow(content);

    auto *popup = new ZQMiniPopupController;
    // Its name shows in the desktop's window lists: the application's until its title is set.
    EXPECT_EQ(popup->mainWindow()->windowTitle(), qm::localized("HTS_SID_NON_VELMORA_QUILLMESH"));
    ASSERT_EQ(dims(content), 1);
    // Qt passes an ignored press on to the parent, and here the dim's parent is the counter. A
    // count of 0 thus shows that the dim accepts the press.
    QTest::mouseClick(content->findChild<ZQDimView *>(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(content->clicks, 0);

    // The order matters: a subtitle given before the title ends up hidden, and has to be given
    // again afterwards to show.
    popup->setSubTitle("sub");
    popup->setTitle("Title");
    EXPECT_EQ(popup->mainWindow()->windowTitle(), "Title");
    // isHidden() tells the label's own state, where isVisible() would also depend on the pop-up
    // window being on screen.
    EXPECT_TRUE(popup->miniPopupSubTitle()->isHidden());
    EXPECT_TRUE(popup->miniPopupTitle()->font().bold());
    popup->setSubTitle("sub");
    EXPECT_FALSE(popup->miniPopupSubTitle()->isHidden());
    qm::test::renderToPng(popup->mainWindow(), "mini-popup");

    delete popup;
    settle();
    EXPECT_EQ(dims(content), 0);
    QTest::mouseClick(content, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(content->clicks, 1);
    ZQMiniPopupController::setApplicationMainWindow(nullptr);
}

TEST_F(DimViewTest, PanelReportsThroughItsCompletionAndShowsTextsSetBefore)
{
    ZQPopupTextInfoViewController panel;
    panel.okeyButton(); // no completion: nothing
    std::vector<bool> answers;
    panel.setCompletion([&](bool confirmed) { answers.push_back(confirmed); });
    // The texts arrive before viewDidLoad(), so the panel has to keep them for its fields.
    panel.setTitleText("Title");
    panel.setInfoText("Body");
    panel.viewDidLoad();
    EXPECT_EQ(panel.titleTextField()->text(), "Title");
    EXPECT_EQ(panel.descTextField()->text(), "Body");
    EXPECT_EQ(panel.titleView()->backgroundColor().red(), 221);
    panel.okeyButton();
    panel.cancelButton();
    // The completion stays in place after the first answer: the OK button gives true, the cancel
    // button then false.
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));
}

} // namespace
