/*
 * Exercises the overlay that covers a host widget while something loads: showing it, its deadline,
 * and the ways it is removed. Time comes from a fake clock and the network state from a flag that
 * the injected reachability check reads. Removal is deferred, so tests pump the main queue and
 * process events before they expect the overlay to be gone. Notification recorders are created
 * before the calls they observe.
 */
#include "model/ZQRequestConstants.h"
#include "support/FakeClock.h"
#include "support/MainQueuePump.h"
#include "support/NotificationRecorder.h"
#include "support/ui/RenderToPng.h"
#include "support/ui/WidgetFixture.h"
#include "ui/widgets/ZQLoaderView.h"

#include <QMouseEvent>
#include <QTest>

using namespace std::chrono_literals;

namespace {

class ClickCounter : public QWidget
{
public:
    using QWidget::QWidget;
    int clicks = 0;

protected:
    // Counts the presses that get through to the covered widget, so zero means the overlay kept
    // them.
    void mousePressEvent(QMouseEvent *) override { ++clicks; }
};

class LoaderViewTest : public qm::test::WidgetTest
{
protected:
    void SetUp() override
    {
        // The check reads the flag at each call, so a test can take the network down after SetUp.
        // It captures the fixture, which is why TearDown replaces it.
        ZQLoaderViewController::setReachabilityCheck([this] { return networkUp; });
        window = make<QWidget>();
        window->resize(300, 200);
        host = new ClickCounter(window);
        host->setGeometry(0, 0, 300, 200);
        ASSERT_TRUE(showAndWait(window));
    }
    void TearDown() override
    {
        // Let pending watchdogs run out before the clock goes.
        clock.advance(200s);
        qm::test::pumpMainQueue();
        processEvents();
        ZQLoaderViewController::setReachabilityCheck({});
        WidgetTest::TearDown();
    }
    // Looks at direct children only, because an overlay is parented straight to the host.
    int loaders() { return host->findChildren<ZQLoaderView *>(Qt::FindDirectChildrenOnly).size(); }

    qm::test::FakeClock clock;
    bool networkUp = true;
    QWidget *window = nullptr;
    ClickCounter *host = nullptr;
};

TEST_F(LoaderViewTest, TwoShowsGiveOneOverlayAndTheFirstDeadlineRunsTheLastFailBlock)
{
    qm::test::NotificationRecorder timeouts(QStringList{QString(kSpeakerDoesntRespond)});
    std::vector<int> failed;
    ZQLoaderView *first = ZQLoaderView::showLoaderOnView(host, QSize(20, 20), 45.0, [&] { failed.push_back(1); });
    clock.advance(30s);
    qm::test::pumpMainQueue();
    // A second show at 30 s reuses the overlay and its 20 by 20 indicator; of the new arguments
    // only the fail block takes effect.
    ZQLoaderView *second = ZQLoaderView::showLoaderOnView(host, QSize(60, 60), 45.0, [&] { failed.push_back(2); });
    EXPECT_EQ(first, second);
    EXPECT_EQ(loaders(), 1);
    EXPECT_EQ(first->findChildren<ZQLoadingImageView *>().size(), 1);
    EXPECT_EQ(first->findChild<ZQLoadingImageView *>()->size(), QSize(20, 20));
    qm::test::renderToPng(window, "loader");

    // The deadline still counts from the first show: 30 s plus 14.999 s is 44.999 s, one
    // millisecond short of 45 s.
    clock.advance(14999ms);
    qm::test::pumpMainQueue();
    EXPECT_EQ(loaders(), 1);
    clock.advance(1ms);
    qm::test::pumpMainQueue();
    processEvents();
    EXPECT_EQ(loaders(), 0);
    EXPECT_EQ(failed, std::vector<int>{2});
    EXPECT_EQ(timeouts.count(), 1);
    // This reaches 75 s, when a deadline counted from the second show would fall due. Neither the
    // fail block nor the timeout notification may come again.
    clock.advance(30s);
    qm::test::pumpMainQueue();
    EXPECT_EQ(failed, std::vector<int>{2});
    EXPECT_EQ(timeouts.count(), 1);
}

TEST_F(LoaderViewTest, NetworkDownRemovesTheOverlayOnTheNextTurnWithoutFailing)
{
    networkUp = false;
    bool failed = false;
    qm::test::NotificationRecorder removes(QStringList{QString(kZQLoaderRemoveNotification)});
    ZQLoaderView::showLoaderOnView(host, [&] { failed = true; });
    EXPECT_EQ(loaders(), 1);
    // The remove notification is already out when the call returns, although the overlay itself
    // lasts until the queue is pumped.
    EXPECT_GE(removes.count(), 1);
    qm::test::pumpMainQueue();
    processEvents();
    EXPECT_EQ(loaders(), 0);
    clock.advance(60s);
    qm::test::pumpMainQueue();
    EXPECT_FALSE(failed);
}

TEST_F(LoaderViewTest, RemoveAndNotifications)
{
    qm::test::NotificationRecorder shows(QStringList{QString(kZQLoaderShowNotification)});
    qm::test::NotificationRecorder removes(QStringList{QString(kZQLoaderRemoveNotification)});
    // Removing from a host without an overlay still posts the notification.
    ZQLoaderView::removeLoaderFromView(host);
    EXPECT_EQ(removes.count(), 1);

    // The form with only an indicator size posts no show notification, while the form without a
    // size posts one.
    ZQLoaderView::showLoaderOnView(host, QSize(10, 10));
    EXPECT_EQ(shows.count(), 0);
    ZQLoaderView *loader = ZQLoaderView::showLoaderOnView(host);
    EXPECT_EQ(shows.count(), 1);
    int index = -1;
    EXPECT_TRUE(ZQLoaderView::isLoaderViewPresentedOnView(host, &index));
    EXPECT_EQ(index, 0);
    EXPECT_EQ(loader->geometry(), host->rect());

    // The overlay swallows clicks meant for the covered view.
    QTest::mouseClick(loader, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(loader, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(host->clicks, 0);

    ZQLoaderView::removeLoaderFromView(host);
    EXPECT_EQ(loaders(), 1);
    qm::test::pumpMainQueue();
    processEvents();
    EXPECT_EQ(loaders(), 0);
}

TEST_F(LoaderViewTest, NoSpeakersFoundRemovesAndOffsetFormKeepsTheFailBlock)
{
    bool failed = false;
    ZQLoaderView *loader = ZQLoaderView::showLoaderOnView(host, [&] { failed = true; });
    // Neither of these two calls passes a fail block, yet they differ: the form with an offset
    // keeps the earlier block and the one with just a size clears it.
    ZQLoaderView::showLoaderOnView(host, QSize(10, 10), QPoint(4, 6));
    EXPECT_TRUE(static_cast<bool>(loader->failBlock()));
    ZQLoaderView::showLoaderOnView(host, QSize(10, 10));
    EXPECT_FALSE(static_cast<bool>(loader->failBlock()));

    qm::NotificationCenter::defaultCenter().post(kZQNoSpeakersFound);
    qm::test::pumpMainQueue();
    processEvents();
    EXPECT_EQ(loaders(), 0);
    EXPECT_FALSE(failed);
}

TEST_F(LoaderViewTest, OverlayOutOfItsWindowDoesNotTimeOut)
{
    qm::test::NotificationRecorder timeouts(QStringList{QString(kSpeakerDoesntRespond)});
    bool failed = false;
    ZQLoaderView *loader = ZQLoaderView::showLoaderOnView(host, QRect(10, 10, 50, 50), QSize(10, 10), QPoint(2, 2),
                                                          [&] { failed = true; });
    EXPECT_EQ(loader->geometry(), QRect(10, 10, 50, 50));
    // The offset is measured from the bottom left corner: in a frame 50 high, a 10 high indicator
    // raised by 2 has its top at 50 - 10 - 2 = 38.
    EXPECT_EQ(loader->findChild<ZQLoadingImageView *>()->geometry(), QRect(2, 38, 10, 10));
    loader->setParent(nullptr);
    clock.advance(46s);
    qm::test::pumpMainQueue();
    EXPECT_EQ(timeouts.count(), 0);
    EXPECT_FALSE(failed);
    // Once detached, the overlay has no parent to delete it, so the test does.
    delete loader;
}

} // namespace
