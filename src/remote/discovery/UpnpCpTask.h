#pragma once
// The control point's message loop (searches, device checks and expiries from its queue) and the
// processing of SSDP announcements and search answers into add-device jobs and removals.

#include "remote/discovery/UpnpDeviceList.h"
#include "remote/discovery/UpnpMessageQueue.h"

#include <cstdint>

namespace qm::discovery {

inline constexpr int32_t MSEARCH_TABLE_SLOTS = 100;
inline constexpr int32_t MSEARCH_TABLE_MAX = 99; // devices taken from one search
// Add-device jobs running at once; an announcement beyond that is dropped and comes back with the
// device's next one.
inline constexpr int32_t CP_MAX_ADD_DEVICE_JOBS = 16;

// The devices that answered one search, so a device starts one job per search.
struct msearchtable_t {
    char id[MSEARCH_TABLE_SLOTS][257];
    int32_t count;
};

struct cp_addDevice_task_arg_t {
    char usn[257];
    char location[257];
    int32_t maxAge;
    int32_t handle;
    int32_t hasPowerState;
    int32_t powerState;
    int32_t sleepPeriod;
    int32_t registrationState;
    int32_t fromNotify;
};

// What an action or query message points to (owned by the message).
struct cp_action_record_t {
    char *soapRequest;
    char *name;
    int32_t actionId;
};

// Stack task 1; ends (result 1) when told to stop.
void *cp_task(void *arg);

// The header lines of one NOTIFY datagram, NUL-terminated. 1 when handled (also when of no
// interest), -1 on a malformed or refused message or exhausted memory.
int32_t cp_process_notify_message(char *text, int32_t length);
// The header lines of one search answer; 1 when a job was started, -1 otherwise. The two watch the
// stop flag of the plain and the continuing search respectively.
int32_t cp_process_response_message(char *text, int32_t length, msearchtable_t *table, int32_t handle);
int32_t cp_process_response_message_continue(char *text, int32_t length, msearchtable_t *table, int32_t handle);

// 1 and the first registered handle whose interesting target is unset or occurs in the USN; else 0.
int32_t is_usn_in_one_of_the_ATs(const char *usn, int32_t *handle);

// Thread body of an add-device job; owns its argument.
void *cp_addDevice_task(void *arg);

// What the jobs and removals call; tests record the calls instead.
using cp_add_device_fn = int32_t (*)(int32_t handle, const char *usn, const char *location, int32_t maxAge,
                                     int32_t fromNotify, cp_callback_info_t *info);
using cp_delete_device_fn = int32_t (*)(const char *usn, int32_t reason, cp_callback_info_t *info);
extern cp_add_device_fn cp_add_device_call;
extern cp_delete_device_fn cp_delete_device_call;

// Frees what a message owns (search texts and lists, action records); the record itself stays.
void cp_free_message(upnp_msg_t *msg);

} // namespace qm::discovery
