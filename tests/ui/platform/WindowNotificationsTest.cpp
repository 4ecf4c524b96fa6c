/*
 * Checks which window events are announced as notifications and which are not. SetUp installs the
 * watching, a recorder collects the three names it is given, and each test shows a window, acts on
 * it and counts the records. A record's object must be the one objectOf gives for that window,
 * which is how a listener tells windows apart.
 */
#include "support/NotificationRecorder.h"
#include "support/ui/WidgetFixture.h"
#include "ui/platform/WindowNotifications.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QTest>

namespace {

using namespace qm::ui;

// Ignoring the event makes QWidget::close() return false and leaves the window open, so no closing
// has taken place.
class RefusingWindow : public QWidget
{
protected:
    void closeEvent(QCloseEvent *event) override { event->ignore(); }
};

class WindowNotificationsTest : public qm::test::WidgetTest
{
protected:
    void SetUp() override { WindowNotifications::install(); }
    qm::test::NotificationRecorder recorder{{QString::fromLatin1(kWindowWillCloseNotification),
                                             QString::fromLatin1(kWindowDidResizeNotification),
                                             QString::fromLatin1(kWindowDidBecomeMainNotification)}};
};

TEST_F(WindowNotificationsTest, CloseOfTopLevelWindowPostsWillCloseWithTheWindow)
{
    auto *window = make<QWidget>();
    auto *child = new QWidget(window);
    ASSERT_TRUE(showAndWait(window));
    // Showing a window can itself cause resize and activation records, so the count starts afresh
    // here.
    recorder.clear();
    child->close(); // not a window: no notification
    EXPECT_TRUE(window->close());
    const auto records = recorder.records(QString::fromLatin1(kWindowWillCloseNotification));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].object, WindowNotifications::objectOf(window));
}

TEST_F(WindowNotificationsTest, AMenuThatClosesIsNoWindowClosing)
{
    auto *window = make<QWidget>();
    ASSERT_TRUE(showAndWait(window));
    // A popped-up QMenu is a top-level window of its own, so being top-level is not enough to
    // announce a closing.
    auto *menu = new QMenu(window);
    menu->addAction(QStringLiteral("Create playlist"));
    menu->popup(window->mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    recorder.clear();
    menu->close();
    EXPECT_EQ(recorder.count(QString::fromLatin1(kWindowWillCloseNotification)), 0);
}

TEST_F(WindowNotificationsTest, RefusedCloseIsNotAnnounced)
{
    auto *window = make<RefusingWindow>();
    ASSERT_TRUE(showAndWait(window));
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(recorder.count(QString::fromLatin1(kWindowWillCloseNotification)), 0);
}

TEST_F(WindowNotificationsTest, ResizeAndActivationArePosted)
{
    auto *window = make<QWidget>();
    window->resize(200, 100);
    ASSERT_TRUE(showAndWait(window));
    recorder.clear();
    window->resize(300, 150);
    EXPECT_EQ(recorder.count(QString::fromLatin1(kWindowDidResizeNotification)), 1);
    // Sent by hand, so the result does not hang on the window system granting activation.
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(window, &activate);
    const auto main = recorder.records(QString::fromLatin1(kWindowDidBecomeMainNotification));
    ASSERT_EQ(main.size(), 1u);
    EXPECT_EQ(main[0].object, WindowNotifications::objectOf(window));
}

} // namespace
