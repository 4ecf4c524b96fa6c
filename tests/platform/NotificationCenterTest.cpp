/*
 * Exercises observer registration, filtering, removal and delivery in qm::NotificationCenter. An
 * observer without a queue is called on the posting thread before post() returns, while one with a
 * queue gets a block there, so such tests pump or drain before they check. Tokens are kept in
 * locals while an observation is wanted, and resetting one ends it. Callbacks capture test locals
 * by reference, so deliveries must be finished before a test returns.
 */
#include "platform/NotificationCenter.h"

#include "platform/Dispatch.h"
#include "support/MainQueuePump.h"
#include "support/NotificationRecorder.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

struct Speaker
{
    QString name;
};

QThread *mainThread() { return QCoreApplication::instance()->thread(); }

// Each test gets its own centre, so observers of other tests never interfere.
class NotificationCenterTest : public ::testing::Test
{
protected:
    qm::NotificationCenter center;
    std::shared_ptr<Speaker> a = std::make_shared<Speaker>(Speaker{"a"});
    std::shared_ptr<Speaker> b = std::make_shared<Speaker>(Speaker{"b"});
};

} // namespace

TEST_F(NotificationCenterTest, FiltersByNameAndObject)
{
    std::vector<QString> onlyA, anyVolume, everything;
    auto t1 = center.addObserver("Volume", a, nullptr, [&](const qm::Notification &n) {
        onlyA.push_back(n.objectAs<Speaker>()->name + ":" + n.userInfo.value("level").toString());
    });
    // A null object accepts any sender, including none. The last post has no object, so objectAs()
    // gives null and "-" is recorded.
    auto t2 = center.addObserver("Volume", nullptr, nullptr,
                                 [&](const qm::Notification &n) {
                                     auto speaker = n.objectAs<Speaker>();
                                     anyVolume.push_back(speaker ? speaker->name : "-");
                                 });
    // An empty name matches each name posted, so all four posts arrive here, Mute included.
    auto t3 = center.addObserver(QString(), nullptr, nullptr,
                                 [&](const qm::Notification &n) { everything.push_back(n.name); });

    center.post("Volume", a, {{"level", 7}});
    center.post("Volume", b, {{"level", 9}});
    center.post("Mute", a);
    center.post("Volume");

    EXPECT_EQ(onlyA, (std::vector<QString>{"a:7"}));
    ASSERT_EQ(anyVolume.size(), 3u);
    EXPECT_EQ(anyVolume, (std::vector<QString>{"a", "b", "-"}));
    EXPECT_EQ(everything, (std::vector<QString>{"Volume", "Volume", "Mute", "Volume"}));
}

TEST_F(NotificationCenterTest, UnownedObjectsMatchByIdentity)
{
    QObject view;
    QObject other;
    int hits = 0;
    auto token = center.addObserver("Changed", &view, nullptr, [&](const qm::Notification &n) {
        EXPECT_EQ(n.object.get(), &view);
        ++hits;
    });
    center.post("Changed", qm::unowned(&view));
    center.post("Changed", qm::unowned(&other));
    EXPECT_EQ(hits, 1);
    // The pointer has an address but no owner count. A weak_ptr made from it would count as
    // expired at once, so matching has to go by address.
    EXPECT_TRUE(qm::unowned(&view)); // non-null though it owns nothing
    EXPECT_EQ(qm::unowned(&view).use_count(), 0);
}

TEST_F(NotificationCenterTest, ObserverRemovedDuringADeliveryGetsNothingMore)
{
    std::vector<int> calls;
    // Declared ahead of the callbacks, which capture them by reference and use them during the
    // delivery.
    qm::ObserverToken second, third, added;
    auto first = center.addObserver("N", nullptr, nullptr, [&](const qm::Notification &) {
        calls.push_back(1);
        third.reset();  // later in this same delivery
        // Adds the extra observer on the first post alone; without the check the second post would
        // replace it. The second round gives 1 and 4, as 2 and 3 are gone by then.
        if (!added.isActive())
            added = center.addObserver("N", nullptr, nullptr, [&](const qm::Notification &) { calls.push_back(4); });
    });
    second = center.addObserver("N", nullptr, nullptr, [&](const qm::Notification &) {
        calls.push_back(2);
        // The callback must survive losing its own registration, and reset() must not wait for the
        // call it is made from.
        second.reset(); // itself, while it runs
    });
    third = center.addObserver("N", nullptr, nullptr, [&](const qm::Notification &) { calls.push_back(3); });

    center.post("N");
    // The observer added during the delivery sees the next post only.
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    center.post("N");
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 1, 4}));
    EXPECT_FALSE(second.isActive());
}

TEST_F(NotificationCenterTest, QueuedObserverRemovedBeforeItsBlockRunsGetsNothing)
{
    int calls = 0;
    auto token = center.addObserver("N", nullptr, &qm::mainQueue(), [&](const qm::Notification &) { ++calls; });
    center.post("N");
    // The block is already queued, so whether the observer still exists has to be checked when the
    // block runs, not just when it is posted.
    token.reset();
    ASSERT_TRUE(qm::test::pumpMainQueue());
    EXPECT_EQ(calls, 0);
}

TEST_F(NotificationCenterTest, QueueObserversRunOnTheirQueueOthersOnThePostingThread)
{
    auto serial = qm::makeSerialQueue("test.observer");
    qm::test::NotificationRecorder onPoster({"N"}, center);
    qm::test::NotificationRecorder onMain({"N"}, center, &qm::mainQueue());
    std::atomic<int> onSerial{0};
    std::atomic<bool> serialWasCurrent{true};
    auto token = center.addObserver("N", nullptr, serial.get(), [&](const qm::Notification &) {
        // Combined with the earlier value, so that one delivery off the queue keeps the flag
        // false.
        serialWasCurrent = serialWasCurrent && serial->isCurrent();
        ++onSerial;
    });

    QThread *poster = nullptr;
    std::thread worker([&] {
        poster = QThread::currentThread();
        center.post("N", a);
        center.post("N", b);
    });
    // The join makes poster and the direct deliveries ready to read. Both calls without a queue
    // have happened by now, with no pump.
    worker.join();

    ASSERT_EQ(onPoster.count(), 2);
    // The worker has ended, so its QThread pointer is compared and not dereferenced.
    EXPECT_EQ(onPoster.records()[0].thread, poster);
    EXPECT_EQ(onMain.count(), 0); // not before the main queue runs
    ASSERT_TRUE(onMain.waitForCount(2));
    for (const auto &r : onMain.records())
        EXPECT_EQ(r.thread, mainThread());
    EXPECT_EQ(onMain.records()[0].object, a.get());
    EXPECT_EQ(onMain.records()[1].object, b.get());
    // Also keeps the locals alive until the serial queue has made both calls that use them.
    ASSERT_TRUE(qm::test::pumpUntil([&] { return onSerial.load() == 2; }));
    EXPECT_TRUE(serialWasCurrent.load());
}

TEST_F(NotificationCenterTest, PostOnMainQueueDeliversOnTheMainThreadInOrder)
{
    qm::test::NotificationRecorder recorder({"First", "Second"}, center);
    std::thread worker([&] {
        center.postOnMainQueue("First", a, {{"k", 1}});
        center.postOnMainQueue("Second", a);
    });
    worker.join();
    // The recorder has no queue of its own, yet nothing has arrived: the post itself waits for the
    // main loop.
    EXPECT_EQ(recorder.count(), 0);
    ASSERT_TRUE(recorder.waitForCount(2));
    const auto records = recorder.records();
    EXPECT_EQ(records[0].name, "First");
    EXPECT_EQ(records[0].userInfo.value("k").toInt(), 1);
    EXPECT_EQ(records[1].name, "Second");
    EXPECT_EQ(records[1].thread, mainThread());
}

TEST_F(NotificationCenterTest, ObserversMayPostFromTheirCallback)
{
    std::vector<QString> seen;
    auto relay = center.addObserver("Ping", nullptr, nullptr, [&](const qm::Notification &n) {
        seen.push_back(n.name);
        // Posts from inside a delivery, so the centre cannot hold a plain mutex while it runs
        // callbacks. Passing the object on lets the sink, which accepts a alone, match.
        center.post("Pong", n.object);
    });
    auto sink = center.addObserver("Pong", a, nullptr, [&](const qm::Notification &n) { seen.push_back(n.name); });
    center.post("Ping", a);
    EXPECT_EQ(seen, (std::vector<QString>{"Ping", "Pong"}));
}

TEST_F(NotificationCenterTest, ConcurrentPostsAndRemovalsAreSafe)
{
    std::atomic<bool> stop{false};
    std::atomic<int> delivered{0};
    qm::test::NotificationRecorder steady({"Busy"}, center);
    std::vector<std::thread> posters;
    // Three threads with 300 posts each give the 900 that the steady recorder must count.
    for (int i = 0; i < 3; ++i)
        posters.emplace_back([&] {
            for (int k = 0; k < 300; ++k)
                center.post("Busy", a);
        });
    // Adds two observers and lets their tokens go on each pass, one called directly and one
    // through the global queue, so that removal keeps meeting deliveries in progress.
    std::thread churn([&] {
        while (!stop.load()) {
            auto t = center.addObserver("Busy", nullptr, nullptr, [&](const qm::Notification &) { ++delivered; });
            auto q = center.addObserver("Busy", a, &qm::globalQueue(), [&](const qm::Notification &) { ++delivered; });
        }
    });
    for (auto &t : posters)
        t.join();
    // Set after the posters have ended, so that observers come and go during the whole run of
    // posts.
    stop = true;
    churn.join();
    // Blocks for the queued observer may still be waiting, and they refer to delivered, so they
    // have to finish before this function's locals go.
    EXPECT_TRUE(qm::test::drainQueues());
    EXPECT_EQ(steady.count(), 900); // an observer that stays sees every post
}
