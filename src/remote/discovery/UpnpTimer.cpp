/*
 * Keeps pending messages in a fixed table whose entries are linked by index into two rings, one
 * free and one active. An active entry stores its delay after the entry before it, so a tick
 * lowers just the head and then handles what has come due. Setting a timer takes a free entry and
 * splits the delta at its place; deleting one hands its delta to the successor and returns the
 * entry to the free ring. One mutex guards both rings, while a second one with a condition serves
 * the sleep of the tick task and its early wake-up. tm_initialize_timer has to run first, as it
 * builds the locks and the free ring.
 */
#include "remote/discovery/UpnpTimer.h"

#include "remote/discovery/UpnpTask.h"

#include <cstdlib>
#include <cstring>

namespace qm::discovery {

upnp_timer_t os_upnp_timer[UPNP_TIMER_MAX];
int32_t curr_upnp_timer = -1;
int32_t free_upnp_timer = -1;
int32_t upnp_timer_count = 0;
pthread_mutex_t upnp_timer_mutex;
std::atomic<uint32_t> DLNA_up_time{0};

namespace {

pthread_mutex_t upnp_timer_task_mutex;
pthread_cond_t upnp_timer_task_cond;
int32_t upnp_timer_task_in_sleeping = 0;

// Macros rather than functions, so that __func__ and __LINE__ name the place that takes the lock.
#define TM_LOCK() dlna_pthread_mutex_lock(&upnp_timer_mutex, __func__, __LINE__)
#define TM_UNLOCK() dlna_pthread_mutex_unlock(&upnp_timer_mutex, __func__, __LINE__)

// Unlinks the first free entry; -1 when none.
int32_t get_free_timer()
{
    const int32_t i = free_upnp_timer;
    if (i < 0)
        return -1;
    upnp_timer_t &e = os_upnp_timer[i];
    // An entry that is its own successor is the last free one, so taking it empties the ring.
    if (e.next == i) {
        free_upnp_timer = -1;
    } else {
        os_upnp_timer[e.prev].next = e.next;
        os_upnp_timer[e.next].prev = e.prev;
        free_upnp_timer = e.next;
    }
    e.next = e.prev = i;
    return i;
}

// Links `i` in front of `before` in its ring.
void link_before(int32_t i, int32_t before)
{
    upnp_timer_t &e = os_upnp_timer[i];
    upnp_timer_t &b = os_upnp_timer[before];
    e.next = before;
    e.prev = b.prev;
    os_upnp_timer[b.prev].next = i;
    b.prev = i;
}

// Where a timer of `seconds` goes: the entry it goes in front of, with `remainder` its delta there;
// -1 when it goes after the last entry, with the remainder after that entry.
int32_t find_next_timer(int32_t seconds, int32_t *remainder)
{
    // The active ring must not be empty here. With expiries at 5 and 8 seconds the deltas are 5
    // and 3: for 6 the rest is 1 after the first entry and -2 after the second, which gives the
    // second entry with remainder 1. For 10 both are passed and the remainder is 2.
    int32_t r = seconds;
    int32_t i = curr_upnp_timer;
    for (int32_t steps = 0; steps < UPNP_TIMER_MAX; ++steps) {
        const int32_t delta = os_upnp_timer[i].delta;
        // An entry with delta 0 expires together with its predecessor, so it is passed over. A new
        // timer thus lands behind those that expire in the same second.
        if (delta > 0) {
            r -= delta;
            if (r < 0) {
                *remainder = r + delta;
                return i;
            }
        }
        i = os_upnp_timer[i].next;
        if (i == curr_upnp_timer)
            break;
    }
    *remainder = r;
    return -1;
}

void insert_timer_before_curr(int32_t i, int32_t seconds)
{
    // The old head keeps its expiry: in front of a head of 5, a timer of 2 becomes the head with 2
    // and leaves the other 3.
    os_upnp_timer[i].delta = seconds;
    os_upnp_timer[curr_upnp_timer].delta -= seconds;
    link_before(i, curr_upnp_timer);
    curr_upnp_timer = i;
}

void insert_timer_last(int32_t i, int32_t delta)
{
    // The ring closes on the head, so linking in front of the head without moving curr_upnp_timer
    // makes this the last entry.
    os_upnp_timer[i].delta = delta;
    link_before(i, curr_upnp_timer);
}

// With the lock held; -1 for a free entry.
int32_t upnp_delete_timer(int32_t i)
{
    if (i < 0 || i >= UPNP_TIMER_MAX)
        return -1;
    upnp_timer_t &e = os_upnp_timer[i];
    if (e.msg.type == UPNP_TIMER_FREE)
        return -1;
    --upnp_timer_count;
    if (i == curr_upnp_timer && upnp_timer_count == 0) {
        curr_upnp_timer = -1;
    } else {
        // The successor takes over the delta so that its own expiry stays put: removing the middle
        // one of 5, 1, 2 leaves 5, 3. The last entry is followed by the head, which must not
        // inherit anything.
        if (i == curr_upnp_timer) {
            curr_upnp_timer = e.next;
            os_upnp_timer[e.next].delta += e.delta;
        } else if (e.next != curr_upnp_timer) {
            os_upnp_timer[e.next].delta += e.delta;
        }
        os_upnp_timer[e.prev].next = e.next;
        os_upnp_timer[e.next].prev = e.prev;
    }
    std::memset(&e.msg, 0, sizeof e.msg);
    e.msg.type = UPNP_TIMER_FREE;
    e.delta = 0;
    e.next = e.prev = i;
    if (free_upnp_timer < 0)
        free_upnp_timer = i;
    else
        link_before(i, free_upnp_timer); // at the end of the free ring
    return 0;
}

// Deletes every active entry for which `match` says yes; with the lock held.
template <typename Match>
void delete_matching(Match match, bool freePointers)
{
    // Walk by index: deletion relinks the rings, the table itself stays put.
    for (int32_t i = 0; i < UPNP_TIMER_MAX; ++i) {
        upnp_timer_t &e = os_upnp_timer[i];
        if (e.msg.type == UPNP_TIMER_FREE || !match(e.msg))
            continue;
        // Has to precede the deletion, which wipes the message and the pointers in it.
        if (freePointers)
            upnp_free_msg_pointers(&e.msg);
        upnp_delete_timer(i);
    }
}

} // namespace

void upnp_free_msg_pointers(upnp_msg_t *msg)
{
    if (!msg || (msg->type != M_SEARCH && msg->type != M_SEARCH_CONTINUE))
        return;
    std::free(msg->pdata1);
    std::free(msg->pdata2);
    std::free(msg->pdata3);
    msg->pdata1 = nullptr;
    msg->pdata2 = nullptr;
    msg->pdata3 = nullptr;
}

void tm_initialize_timer()
{
    pthread_mutex_init(&upnp_timer_mutex, nullptr);
    pthread_mutex_init(&upnp_timer_task_mutex, nullptr);
    upnp_cond_init(&upnp_timer_task_cond);
    upnp_watched_locks[UPNP_WATCHED_TIMER].mutex = &upnp_timer_mutex;
    DLNA_up_time = 0;
    upnp_timer_task_in_sleeping = 0;
    for (int32_t i = 0; i < UPNP_TIMER_MAX; ++i) {
        upnp_timer_t &e = os_upnp_timer[i];
        std::memset(&e, 0, sizeof e);
        e.msg.type = UPNP_TIMER_FREE;
        // At first the free ring holds the whole table: entry 0 has 1 after it and 199 before it,
        // and entry 199 leads back to 0.
        e.next = (i + 1) % UPNP_TIMER_MAX;
        e.prev = (i + UPNP_TIMER_MAX - 1) % UPNP_TIMER_MAX;
    }
    curr_upnp_timer = -1;
    free_upnp_timer = 0;
    upnp_timer_count = 0;
}

void tm_finalize_timer()
{
    // Timers set while the tick task never ran would otherwise keep what they own for ever.
    tm_delete_all_timers();
    TM_LOCK();
    curr_upnp_timer = -1;
    free_upnp_timer = 0;
    upnp_timer_count = 0;
    TM_UNLOCK();
    // Withdrawn before the mutex is destroyed, so that the table of watched locks does not keep
    // pointing to it.
    upnp_watched_locks[UPNP_WATCHED_TIMER].mutex = nullptr;
    pthread_cond_destroy(&upnp_timer_task_cond);
    pthread_mutex_destroy(&upnp_timer_task_mutex);
    pthread_mutex_destroy(&upnp_timer_mutex);
}

int32_t tm_set_timer(int32_t qid, const upnp_msg_t *msg, int32_t seconds)
{
    // A message of the free type is refused because the deletion functions would take its entry
    // for a free one and skip it.
    if (ts_task_was_killed(UPNP_TASK_TIMER) || !msg || msg->type == UPNP_TIMER_FREE)
        return -1;
    TM_LOCK();
    const int32_t i = get_free_timer();
    if (i < 0) {
        TM_UNLOCK();
        return -1;
    }
    upnp_timer_t &e = os_upnp_timer[i];
    e.qid = qid;
    e.msg = *msg;
    if (curr_upnp_timer < 0) {
        e.delta = seconds;
        e.next = e.prev = i;
        curr_upnp_timer = i;
    } else {
        int32_t remainder = 0;
        const int32_t at = find_next_timer(seconds, &remainder);
        if (at == curr_upnp_timer) {
            insert_timer_before_curr(i, seconds);
        } else if (at >= 0) {
            // Splits the gap in front of the later entry: adding 6 to expiries 5 and 8 turns the
            // deltas 5, 3 into 5, 1, 2.
            e.delta = remainder;
            os_upnp_timer[at].delta -= remainder;
            link_before(i, at);
        } else {
            insert_timer_last(i, remainder);
        }
    }
    ++upnp_timer_count;
    TM_UNLOCK();
    return i;
}

void tm_delete_msearch_timers()
{
    TM_LOCK();
    delete_matching([](const upnp_msg_t &m) { return m.type == M_SEARCH; }, true);
    TM_UNLOCK();
}

void tm_delete_timers_with_deleted_cd_data(int32_t deviceIndex)
{
    TM_LOCK();
    delete_matching([&](const upnp_msg_t &m) { return m.type == CD_EXPIRATION_TIMEOUT_TYPE && m.arg1 == deviceIndex; },
                    false);
    TM_UNLOCK();
}

void tm_delete_renew_type_timers(int32_t handle, int32_t deviceIndex, int32_t serviceIndex)
{
    TM_LOCK();
    delete_matching(
        [&](const upnp_msg_t &m) {
            return m.type == UPNP_RENEW_TYPE && m.arg1 == handle && m.arg2 == deviceIndex && m.arg3 == serviceIndex;
        },
        false);
    TM_UNLOCK();
}

void tm_delete_researchdevice_timeout_timer(int32_t deviceIndex)
{
    TM_LOCK();
    delete_matching([&](const upnp_msg_t &m) { return m.type == RESEARCHDEVICE_TIMEOUT_TYPE && m.arg1 == deviceIndex; },
                    false);
    TM_UNLOCK();
}

void tm_delete_all_timers()
{
    TM_LOCK();
    delete_matching(
        [](const upnp_msg_t &m) {
            return m.type == M_SEARCH || m.type == CD_EXPIRATION_TIMEOUT_TYPE || m.type == UPNP_RENEW_TYPE ||
                   m.type == RESEARCHDEVICE_TIMEOUT_TYPE;
        },
        true);
    TM_UNLOCK();
}

void check_timers_at_tick_time()
{
    ++DLNA_up_time;
    TM_LOCK();
    // One decrement ages the whole list, since the later entries count from the head.
    if (curr_upnp_timer >= 0)
        --os_upnp_timer[curr_upnp_timer].delta;
    // Several entries can fall due in one tick: deltas 1, 0, 4 become 0, 0, 4, so two entries go
    // and the third becomes the head with 4.
    while (curr_upnp_timer >= 0 && os_upnp_timer[curr_upnp_timer].delta <= 0) {
        upnp_timer_t &head = os_upnp_timer[curr_upnp_timer];
        // Once sent, what the message points to belongs to the receiver, and the deletion below
        // merely wipes this copy. A message for another queue, or for a control point that is
        // stopping, is dropped and its pointers are freed.
        if (head.qid == cp_qid && !ts_task_was_killed(UPNP_TASK_CP)) {
            if (lmsgsnd(head.qid, &head.msg, int32_t(sizeof head.msg), 0) < 0) {
                // Nobody will receive what it owns: free it rather than lose it.
                upnp_free_msg_pointers(&head.msg);
                // Leaves the loop after this entry; others that are due stay linked until the next
                // tick.
                upnp_delete_timer(curr_upnp_timer);
                break;
            }
        } else {
            upnp_free_msg_pointers(&head.msg);
        }
        upnp_delete_timer(curr_upnp_timer);
    }
    TM_UNLOCK();
}

void *tm_timer_task(void *)
{
    ts_task_inc(UPNP_TASK_TIMER);
    int64_t previousDeadline = 0;
    while (!ts_task_was_killed(UPNP_TASK_TIMER)) {
        int64_t now = upnp_monotonic_usec();
        if (now < previousDeadline)
            now = previousDeadline; // the deadline never moves backwards
        const int64_t deadline = now + upnp_durations.timerTickUsec.load();
        previousDeadline = deadline;
        timespec at{};
        // The wait takes an absolute time, split into seconds and nanoseconds: 12345678
        // microseconds become 12 s and 345678000 ns.
        at.tv_sec = time_t(deadline / 1000000);
        at.tv_nsec = long(deadline % 1000000) * 1000;

        pthread_mutex_lock(&upnp_timer_task_mutex);
        upnp_timer_task_in_sleeping = 1;
        // Checked again under the mutex so that no wake-up is lost. A stop flagged earlier is seen
        // here; for a later one, tm_timer_task_kill gets the mutex only when the wait has released
        // it, and its signal then arrives. This needs the flag to be set before the wake function
        // is called.
        if (ts_task_was_killed(UPNP_TASK_TIMER)) {
            upnp_timer_task_in_sleeping = 0;
            pthread_mutex_unlock(&upnp_timer_task_mutex);
            break;
        }
        pthread_cond_timedwait(&upnp_timer_task_cond, &upnp_timer_task_mutex, &at);
        upnp_timer_task_in_sleeping = 0;
        pthread_mutex_unlock(&upnp_timer_task_mutex);
        if (!ts_task_was_killed(UPNP_TASK_TIMER))
            check_timers_at_tick_time();
    }
    // Messages that will no longer be sent are released before the task counts itself out.
    tm_delete_all_timers();
    ts_task_dec(UPNP_TASK_TIMER);
    return nullptr;
}

void tm_timer_task_kill()
{
    pthread_mutex_lock(&upnp_timer_task_mutex);
    if (upnp_timer_task_in_sleeping == 1)
        pthread_cond_signal(&upnp_timer_task_cond);
    pthread_mutex_unlock(&upnp_timer_task_mutex);
}

} // namespace qm::discovery
