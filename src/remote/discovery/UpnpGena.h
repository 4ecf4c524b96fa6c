#pragma once
// The control point's GENA client: subscriptions of control-point handles to the services of listed
// devices (SUBSCRIBE, timed renewals, UNSUBSCRIBE), and the check and delivery of the NOTIFY
// requests that the event server receives for them.

#include "remote/discovery/UpnpHttpParser.h"

#include <atomic>
#include <cstdint>
#include <pthread.h>

namespace qm::discovery {

inline constexpr int32_t MAX_PEND_EVENT = 32;
inline constexpr int32_t GENA_ANSWER_MAX = 20480;
inline constexpr int32_t GENA_RENEW_RETRY_SECONDS = 30;
inline constexpr int32_t GENA_TIMEOUT_OTHER = 65530; // a TIMEOUT value that is not "Second-N"

// Subscription slot states.
enum : int32_t { GENA_SLOT_FREE = 0, GENA_SLOT_SUBSCRIBED = 1, GENA_SLOT_IN_PROGRESS = 2 };

// Pending subscription identifiers (0: free entry), under EventSubMutex.
extern int32_t PendEventTab[MAX_PEND_EVENT];
extern int32_t EventSubSeqNum;
extern pthread_mutex_t EventSubMutex;

// Argument of a subscribe task (malloc'd, freed by the task).
struct cp_subscribe_arg_t {
    int32_t type; // 11 subscribe, 12 renew, 34 unsubscribe
    int32_t handle;
    int32_t deviceIndex;
    int32_t serviceIndex;
    int32_t report; // 1 from the API: the outcome is reported as event 2
};

// Data of event 2 (malloc'd; the callback owns it).
struct cp_subscribe_result_t {
    int32_t deviceIndex;
    int32_t type;
    int32_t success;
};

// Data of event 1 (valid during the call).
struct cp_event_t {
    int32_t deviceIndex;
    int32_t serviceIndex;
    const char *body; // the property set
};

// Waits of the client; tests shorten them.
struct gena_durations_t {
    std::atomic<int32_t> answerWaitUsec{3000000};      // silence that ends an answer
    std::atomic<int32_t> pendRetryUsec{100000};        // between two tries for a pending entry
    std::atomic<int32_t> notifyPendWaitUsec{500000};   // a NOTIFY waiting for its SUBSCRIBE answer
    std::atomic<int32_t> notifyPendWaits{60};
};
extern gena_durations_t gena_durations;

void cpInitGenaEventServer();
void cpFinalGenaEventServer();

// Thread body of a subscribe, renewal or unsubscribe; owns its argument (the caller counted it
// into the handle's subscribe slot). Result 1.
void *cp_subscribe_task(void *arg);

// Drops every subscription the handle holds (used when it unregisters); nothing is reported.
void cpUnsubscribe_all_with_handle(int32_t handle);

// Checks one complete NOTIFY, answers it, and delivers it to the owning handle as event 1.
// 1 when accepted and delivered (the device still listed), else -1.
int32_t cpProcessGenaNotifyPacket(int fd, HTTPHeader_t *rec);

} // namespace qm::discovery
