#pragma once
// The control point's one timer service: 200 preallocated entries kept as a delta list ordered by
// expiry, advanced once a second by the tick task, which posts each due message to its queue.

#include "remote/discovery/UpnpMessageQueue.h"

#include <atomic>
#include <cstdint>
#include <pthread.h>

namespace qm::discovery {

inline constexpr int32_t UPNP_TIMER_MAX = 200;
inline constexpr int32_t UPNP_TIMER_FREE = -7333; // message type of a free entry

struct upnp_timer_t {
    int32_t qid;
    upnp_msg_t msg;
    int32_t delta; // seconds after the previous entry (after the tick for the head)
    int32_t next;
    int32_t prev;
};

// All under upnp_timer_mutex.
extern upnp_timer_t os_upnp_timer[UPNP_TIMER_MAX];
extern int32_t curr_upnp_timer;
extern int32_t free_upnp_timer;
extern int32_t upnp_timer_count;
extern pthread_mutex_t upnp_timer_mutex;
// Seconds since the timer was initialised; raised by the tick alone.
extern std::atomic<uint32_t> DLNA_up_time;

void tm_initialize_timer();
void tm_finalize_timer();

// Index of the entry (0 to 199), or -1 when the tick task is stopping or no entry is free (the
// caller then keeps what the message points to). The message is copied, its pointers are not.
int32_t tm_set_timer(int32_t qid, const upnp_msg_t *msg, int32_t seconds);

void tm_delete_msearch_timers();
void tm_delete_timers_with_deleted_cd_data(int32_t deviceIndex);
void tm_delete_renew_type_timers(int32_t handle, int32_t deviceIndex, int32_t serviceIndex);
void tm_delete_researchdevice_timeout_timer(int32_t deviceIndex);
void tm_delete_all_timers();

// One tick: up-time, then every due entry posted (or dropped) and deleted.
void check_timers_at_tick_time();

// Stack task 3 and its wake function; the period is upnp_durations.timerTickUsec.
void *tm_timer_task(void *arg);
void tm_timer_task_kill();

// Frees what a message of a search type carries (target text, address list, search record).
void upnp_free_msg_pointers(upnp_msg_t *msg);

} // namespace qm::discovery
