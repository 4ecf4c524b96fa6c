/*
 * Checks a timer list that holds pending messages sorted by expiry, each entry storing only its
 * delay after the one before it, and posts a message to its queue when its time is up. The fixture
 * resets the task states, then brings up the message queue and the timer for each test. Most tests
 * set timers, advance time by calling the tick function directly, and drain the queue to see which
 * device indices came out and in what order. One test runs the real tick task instead, with a
 * shortened tick, to cover posting and cleanup across threads.
 */
#include "remote/discovery/UpnpTimer.h"

#include "remote/discovery/UpnpIpAddrs.h"
#include "remote/discovery/UpnpTask.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

using namespace qm::discovery;

namespace {

// No timer message in these tests may use this type, or posted() would stop before the end of the
// queue.
constexpr int32_t kSentinel = 999;

struct Timer : ::testing::Test {
    void SetUp() override
    {
        // Task states are global, and a stop left set on the tick task would make each
        // tm_set_timer here return -1.
        for (int32_t id = 0; id < UPNP_TASK_COUNT; ++id)
            ts_task_reset(id);
        upnp_msg_q_init();
        tm_initialize_timer();
    }
    void TearDown() override
    {
        // Reverse of SetUp: the timer goes down before the queue it posts to.
        tm_finalize_timer();
        upnp_msg_q_final();
        // A global that the tick task test shortens; put back so that later tests get the full
        // tick.
        upnp_durations.timerTickUsec = 1000000;
    }

    static upnp_msg_t message(int32_t type, int32_t device)
    {
        upnp_msg_t m{};
        m.type = type;
        m.arg1 = device;
        return m;
    }
    // Returns the entry's index in os_upnp_timer, or -1 when the timer is refused.
    static int32_t set(int32_t seconds, int32_t device, int32_t type = RESEARCHDEVICE_TIMEOUT_TYPE)
    {
        const upnp_msg_t m = message(type, device);
        return tm_set_timer(cp_qid, &m, seconds);
    }
    static void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            check_timers_at_tick_time();
    }
    // Device indices of the records posted so far, in order (a sentinel marks the end).
    static std::vector<int32_t> posted()
    {
        // The marker queues behind everything already posted, so the loop ends even when no timer
        // fired, and the queue is left empty for the next call.
        const upnp_msg_t end = message(kSentinel, kSentinel);
        EXPECT_EQ(SendMessageToStack(cp_qid, &end), 1);
        std::vector<int32_t> out;
        for (;;) {
            upnp_msg_t m{};
            EXPECT_EQ(lmsgrcv(cp_qid, &m, sizeof m, 0, 0), int32_t(sizeof m));
            if (m.type == kSentinel)
                return out;
            out.push_back(m.arg1);
        }
    }
    // A search message carrying its three owned copies.
    static upnp_msg_t searchMessage()
    {
        // The tests never free these copies: once tm_set_timer accepts the message, the timer
        // entry owns them.
        upnp_msg_t m{};
        m.type = M_SEARCH;
        m.arg1 = 3;
        m.pdata1 = strdup("ssdp:all");
        m.pdata2 = std::calloc(1, sizeof(upnp_ip_addrs_t));
        m.pdata3 = std::calloc(1, 16);
        return m;
    }
};

} // namespace

TEST_F(Timer, LaterTimersFollowTheHeadWithTheirDifference)
{
    const int32_t five = set(5, 1);
    const int32_t three = set(3, 2);
    ASSERT_GE(five, 0);
    ASSERT_GE(three, 0);
    EXPECT_EQ(curr_upnp_timer, three);
    EXPECT_EQ(os_upnp_timer[three].delta, 3);
    EXPECT_EQ(os_upnp_timer[three].next, five);
    // The 3 second timer went in ahead of the 5 second one, whose delta shrank from 5 to 5 - 3 =
    // 2.
    EXPECT_EQ(os_upnp_timer[five].delta, 2);
    EXPECT_EQ(upnp_timer_count, 2);

    ticks(2);
    EXPECT_TRUE(posted().empty());
    ticks(1);
    EXPECT_EQ(posted(), std::vector<int32_t>{2});
    ticks(1);
    EXPECT_TRUE(posted().empty());
    ticks(1);
    EXPECT_EQ(posted(), std::vector<int32_t>{1});
    EXPECT_EQ(curr_upnp_timer, -1);
    // One per tick: 2 + 1 + 1 + 1.
    EXPECT_EQ(DLNA_up_time.load(), 5u);
}

TEST_F(Timer, EqualExpiriesFireInOneTickInTheOrderSet)
{
    set(4, 1);
    set(4, 2);
    set(2, 3);
    ticks(3);
    EXPECT_EQ(posted(), std::vector<int32_t>{3});
    ticks(1);
    EXPECT_EQ(posted(), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(upnp_timer_count, 0);
}

TEST_F(Timer, ZeroSecondsIsDueAtTheNextTick)
{
    set(3, 1);
    set(0, 2);
    ticks(1);
    EXPECT_EQ(posted(), std::vector<int32_t>{2});
    // Device 1 still fires on tick 3 overall: the zero entry ahead of it did not cost it a tick.
    ticks(2);
    EXPECT_EQ(posted(), std::vector<int32_t>{1});
}

TEST_F(Timer, TheTableHoldsTwoHundredTimers)
{
    // Delays run from 0 to 6 seconds, so seven ticks are enough to empty the full table.
    for (int32_t i = 0; i < UPNP_TIMER_MAX; ++i)
        ASSERT_GE(set(i % 7, i), 0) << i;
    EXPECT_EQ(set(1, 200), -1);
    EXPECT_EQ(upnp_timer_count, UPNP_TIMER_MAX);
    ticks(7);
    EXPECT_EQ(posted().size(), size_t(UPNP_TIMER_MAX));
    EXPECT_GE(set(1, 201), 0); // the entries came back to the free ring
}

TEST_F(Timer, DeletingTheHeadKeepsTheOthersOnTime)
{
    set(2, 1);
    set(4, 2);
    set(6, 3);
    // Expiries 2, 4, 6 are stored as deltas 2, 2, 2. Removing the first must add its 2 to the
    // next, or device 2 would fire at tick 2 instead of 4.
    tm_delete_researchdevice_timeout_timer(1);
    EXPECT_EQ(upnp_timer_count, 2);
    ticks(3);
    EXPECT_TRUE(posted().empty());
    ticks(1);
    EXPECT_EQ(posted(), std::vector<int32_t>{2});
    // And a middle entry: its delta moves onto the one behind it.
    set(1, 4);
    set(5, 5);
    // Four ticks in, device 3 has 2 left, so the expiries are 1, 2 and 5 with deltas 1, 1, 3.
    // Without device 4 the deltas must become 2 and 3.
    tm_delete_researchdevice_timeout_timer(4);
    ticks(1);
    EXPECT_TRUE(posted().empty());
    ticks(1);
    EXPECT_EQ(posted(), std::vector<int32_t>{3});
    ticks(3);
    EXPECT_EQ(posted(), std::vector<int32_t>{5});
}

TEST_F(Timer, DeletionsPickTheirTypeAndIndices)
{
    const upnp_msg_t renew = [] {
        upnp_msg_t m = message(UPNP_RENEW_TYPE, 1);
        m.arg2 = 2;
        m.arg3 = 3;
        return m;
    }();
    ASSERT_GE(tm_set_timer(cp_qid, &renew, 5), 0);
    set(5, 7, CD_EXPIRATION_TIMEOUT_TYPE);
    set(5, 8, CD_EXPIRATION_TIMEOUT_TYPE);
    set(5, 9, UPNP_SUBSCRIBE_TYPE); // not one of the timer's own types
    // The last index differs from the 3 that was set, so nothing matches and all four timers stay.
    tm_delete_renew_type_timers(1, 2, 4);
    EXPECT_EQ(upnp_timer_count, 4);
    tm_delete_renew_type_timers(1, 2, 3);
    tm_delete_timers_with_deleted_cd_data(7);
    EXPECT_EQ(upnp_timer_count, 2);
    // Takes device 8's expiration timer but leaves the subscribe entry, which still fires on time.
    tm_delete_all_timers();
    EXPECT_EQ(upnp_timer_count, 1);
    ticks(5);
    EXPECT_EQ(posted(), std::vector<int32_t>{9});
}

TEST_F(Timer, DueEntriesAreDroppedWhileTheMessageLoopStopsAndWhatTheyOwnIsFreed)
{
    upnp_msg_t search = searchMessage();
    ASSERT_GE(tm_set_timer(cp_qid, &search, 1), 0);
    const upnp_msg_t other = message(RESEARCHDEVICE_TIMEOUT_TYPE, 4);
    ASSERT_GE(tm_set_timer(cd_qid, &other, 1), 0); // a queue the tick never posts to
    ts_task_kill(UPNP_TASK_CP);
    ticks(1);
    ts_task_reset(UPNP_TASK_CP);
    EXPECT_EQ(upnp_timer_count, 0);
    EXPECT_TRUE(posted().empty());
}

TEST_F(Timer, NoTimerCanBeSetWhileTheTickTaskStops)
{
    ts_task_kill(UPNP_TASK_TIMER);
    // No tick task is running here; the stop state alone is enough for the refusal.
    EXPECT_EQ(set(1, 1), -1);
    ts_task_reset(UPNP_TASK_TIMER);
}

TEST_F(Timer, TheTickTaskPostsDueTimersAndFreesPendingOnesWhenItStops)
{
    upnp_durations.timerTickUsec = 1000; // a millisecond per tick
    ASSERT_EQ(ts_task_create(UPNP_TASK_TIMER, tm_timer_task, nullptr), 1);
    set(0, 5);
    upnp_msg_t got{};
    ASSERT_EQ(lmsgrcv(cp_qid, &got, sizeof got, 0, 0), int32_t(sizeof got));
    EXPECT_EQ(got.type, RESEARCHDEVICE_TIMEOUT_TYPE);
    EXPECT_EQ(got.arg1, 5);
    EXPECT_GE(DLNA_up_time.load(), 1u);

    // A repeat search far in the future: the stop frees its target, address list and record.
    upnp_msg_t search = searchMessage();
    // At a millisecond a tick this is 100 seconds away, so neither entry can fire first and the
    // zero count below has to come from the task's cleanup.
    ASSERT_GE(tm_set_timer(cp_qid, &search, 100000), 0);
    set(100000, 6, CD_EXPIRATION_TIMEOUT_TYPE);
    ts_task_kill(UPNP_TASK_TIMER);
    tm_timer_task_kill();
    // The list is read only after the join, when the tick task can no longer change it.
    ASSERT_EQ(ts_task_join(UPNP_TASK_TIMER, 5000000), 1);
    ts_task_reset(UPNP_TASK_TIMER);
    EXPECT_EQ(upnp_timer_count, 0);
    EXPECT_EQ(curr_upnp_timer, -1);
}

TEST_F(Timer, FinalisingFreesTimersThatNeverRan)
{
    upnp_msg_t search = searchMessage();
    ASSERT_GE(tm_set_timer(cp_qid, &search, 10), 0);
    // TearDown finalises; AddressSanitizer reports the copies if they stayed allocated.
}
