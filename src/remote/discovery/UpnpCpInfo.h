#pragma once
// The table of registered control points: each one's callback, cookie, targets and user agent,
// guarded by CpInfo_mutex. The device list and the SSDP processing read it to decide who is
// interested in a device and whom to call back.

#include "remote/discovery/UpnpTask.h"

#include <cstdint>
#include <pthread.h>

namespace qm::discovery {

// Events delivered through a control point's callback.
enum : int32_t {
    UPNP_EVENT_ACTION_COMPLETE = 0,
    UPNP_EVENT_NOTIFICATION = 1,
    UPNP_EVENT_SUBSCRIPTION_COMPLETE = 2,
    UPNP_EVENT_DEVICE_CHANGED = 3, // extended events: the cp_callback_info_t record
    UPNP_EVENT_DEVICE_ADDED = 4,   // the device index as decimal text
    UPNP_EVENT_DEVICE_REMOVED = 5, // a cp_device_removed_t
    UPNP_EVENT_UNREGISTERED = 6,
};

// Callback of a control point: (event, data, cookie). The data is valid during the call only.
using upnp_cp_callback_fn = int32_t (*)(int32_t event, void *data, void *cookie);

// Data of event 5.
struct cp_device_removed_t {
    char *deviceIndex; // decimal text
    int32_t reason;
};

inline constexpr int32_t UPNP_DEFAULT_ACTION_TIMEOUT = 30;

struct CpInfo_t {
    int32_t cp_usage;
    int32_t actionRunning;
    int32_t cancelRequested;
    int32_t actionTimeout;
    upnp_cp_callback_fn callback;
    int32_t extendedEvents;
    int32_t actionCounter;
    void *cookie;
    char *searchTarget;      // malloc'd, or null
    char *interestingTarget; // malloc'd, or null: every device
    char *userAgent;         // malloc'd, or null
};

extern CpInfo_t CpInfo[UPNP_MAX_CP];
extern pthread_mutex_t CpInfo_mutex;

#define CPINFO_LOCK() ::qm::discovery::dlna_pthread_mutex_lock(&::qm::discovery::CpInfo_mutex, __func__, __LINE__)
#define CPINFO_UNLOCK() ::qm::discovery::dlna_pthread_mutex_unlock(&::qm::discovery::CpInfo_mutex, __func__, __LINE__)

// Creates the lock and clears every entry; 1.
int32_t cpInfoInitialize();
// Clears every entry, releases its texts and destroys the lock.
void cpInfoFinalize();

// With CpInfo_mutex held: the slot is in use and its interesting target is unset or occurs in `text`.
bool cpInfoIsConcerned(int32_t handle, const char *text);

} // namespace qm::discovery
