#include "remote/discovery/UpnpMessageQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/ipc.h>

using namespace qm::discovery;

namespace {

struct MessageQueue : ::testing::Test {
    void SetUp() override { upnp_msg_q_init(); }
    void TearDown() override { upnp_msg_q_final(); }
};

upnp_msg_t record(int32_t type, int32_t a1, int32_t a2 = 0)
{
    upnp_msg_t m{};
    m.type = type;
    m.arg1 = a1;
    m.arg2 = a2;
    return m;
}

} // namespace

TEST_F(MessageQueue, RecordsFromTwoThreadsArriveInTheOrderTheirSendsTookTheLock)
{
    // Each send is made under a test lock that also notes it, so the noted order is the send order.
    std::mutex order;
    std::vector<std::pair<int, int>> sent;
    auto sender = [&](int who) {
        for (int i = 0; i < 500; ++i) {
            std::lock_guard<std::mutex> lock(order);
            const upnp_msg_t m = record(M_SEARCH, who, i);
            ASSERT_EQ(SendMessageToStack(cp_qid, &m), 1);
            sent.emplace_back(who, i);
        }
    };
    std::thread a(sender, 1), b(sender, 2);
    a.join();
    b.join();
    for (const auto &[who, i] : sent) {
        upnp_msg_t got{};
        ASSERT_EQ(lmsgrcv(cp_qid, &got, sizeof got, 0, 0), int32_t(sizeof got));
        EXPECT_EQ(got.arg1, who);
        EXPECT_EQ(got.arg2, i);
    }
}

TEST_F(MessageQueue, ReceiveBlocksUntilARecordIsSent)
{
    std::mutex m;
    std::condition_variable cv;
    bool received = false;
    upnp_msg_t got{};
    std::thread receiver([&] {
        upnp_msg_t r{};
        const int32_t n = lmsgrcv(cp_qid, &r, sizeof r, 0, 0);
        std::lock_guard<std::mutex> lock(m);
        EXPECT_EQ(n, int32_t(sizeof r));
        got = r;
        received = true;
        cv.notify_all();
    });
    {
        std::unique_lock<std::mutex> lock(m);
        EXPECT_FALSE(cv.wait_for(lock, std::chrono::milliseconds(30), [&] { return received; }))
            << "a receive on an empty queue returned";
    }
    const upnp_msg_t wake = record(UPNP_WAKEUP_TYPE, 7);
    ASSERT_EQ(SendMessageToStack(cp_qid, &wake), 1);
    receiver.join();
    EXPECT_TRUE(received);
    EXPECT_EQ(got.type, UPNP_WAKEUP_TYPE);
    EXPECT_EQ(got.arg1, 7);
}

TEST_F(MessageQueue, IdentifiersLengthsAndNullData)
{
    const upnp_msg_t m = record(CD_EXPIRATION_TIMEOUT_TYPE, 3);
    EXPECT_EQ(lmsgsnd(4000, &m, sizeof m, 0), -1);
    EXPECT_EQ(lmsgrcv(4000, nullptr, 0, 0, 0), -1);
    EXPECT_EQ(lmsgsnd(cp_qid, nullptr, sizeof m, 0), -1);
    // The device queue takes records that nobody reads; destroying it frees them.
    EXPECT_EQ(lmsgsnd(cd_qid, &m, sizeof m, 0), int32_t(sizeof m));

    // A short buffer gets the start of the record; the rest is dropped with it.
    ASSERT_EQ(lmsgsnd(cp_qid, &m, sizeof m, 0), int32_t(sizeof m));
    int32_t head[2] = {};
    EXPECT_EQ(lmsgrcv(cp_qid, head, sizeof head, 0, 0), int32_t(sizeof head));
    EXPECT_EQ(head[0], CD_EXPIRATION_TIMEOUT_TYPE);
    EXPECT_EQ(head[1], 3);
}

TEST(MessageQueueLifecycle, DestroyingAQueueFreesOnlyTheCopies)
{
    upnp_msg_q_init();
    int owned = 42; // belongs to the sender; the queue must not free it
    upnp_msg_t m = record(UPNP_ACTION_TYPE, 1);
    m.pdata2 = &owned;
    ASSERT_EQ(SendMessageToStack(cp_qid, &m), 1);
    ASSERT_EQ(SendMessageToStack(cp_qid, &m), 1);
    upnp_msg_q_final();
    EXPECT_EQ(owned, 42);
    EXPECT_EQ(p_cp_queue.load(), nullptr);
    EXPECT_EQ(SendMessageToStack(cp_qid, &m), -1);
}

TEST_F(MessageQueue, NoWaitReceiveTakesWhatIsQueuedAndReturnsAtOnceWhenEmpty)
{
    // What a stop uses to empty the queue: it must not wait for a record that never comes.
    upnp_msg_t got{};
    EXPECT_EQ(lmsgrcv(cp_qid, &got, sizeof got, 0, IPC_NOWAIT), -1);
    const upnp_msg_t a = record(UPNP_ACTION_TYPE, 1), b = record(UPNP_QUERY_TYPE, 2);
    ASSERT_EQ(SendMessageToStack(cp_qid, &a), 1);
    ASSERT_EQ(SendMessageToStack(cp_qid, &b), 1);
    for (const int32_t type : {UPNP_ACTION_TYPE, UPNP_QUERY_TYPE}) {
        ASSERT_EQ(lmsgrcv(cp_qid, &got, sizeof got, 0, IPC_NOWAIT), int32_t(sizeof got));
        EXPECT_EQ(got.type, type);
    }
    EXPECT_EQ(lmsgrcv(cp_qid, &got, sizeof got, 0, IPC_NOWAIT), -1);
    EXPECT_EQ(lmsgrcv(4000, &got, sizeof got, 0, IPC_NOWAIT), -1);
}
