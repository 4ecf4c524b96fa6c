#pragma once
// The control point's shared environment: the reference-counted start-up and clean-up, the four
// settings read from the process environment, the six long-lived stack tasks with their start and
// ordered stop, the lock-holding diagnostic and the interface-address watcher.

#include "remote/discovery/UpnpIpAddrs.h"

#include <atomic>
#include <cstdint>
#include <pthread.h>

namespace qm::discovery {

inline constexpr int32_t DLNA_CP_DEFAULT_MSEARCH_MAX_DELAY = 3;
inline constexpr int32_t DLNA_CP_DEFAULT_SUBSCRIBE_TIMEOUT = 300;
inline constexpr int32_t DLNA_CP_DEFAULT_RENEW_TIME = 150;
inline constexpr int32_t DLNA_CP_DEFAULT_PORT = 52396;

// Read once, at environment start-up (cp_msearch_max_delay lives with the task records).
extern std::atomic<int32_t> cp_subscribe_timeout;
extern std::atomic<int32_t> cp_renew_time; // kept, read by nothing
extern std::atomic<int32_t> cp_port;       // 0: no event server

extern int32_t upnp_lib_ref_count;
extern pthread_mutex_t upnp_lib_ref_mutex;
// Registered control points; the stack tasks run while it is non-zero.
extern int32_t upnp_stack_ref_count;
extern pthread_mutex_t upnp_stack_ref_count_mutex;

// 1, or -1 when the environment cannot be set up (the count then stays as it was).
int32_t UPnP_StartUp();
// 1; -1 when not started; -200 when the event server could not finish.
int32_t UPnP_CleanUp();
// Clears every stop flag and starts the six stack tasks; 1, or -1.
int32_t UPnPStart();
// Tells everything to stop and waits for it, slots first, then tasks 5 to 1, then 0.
void UPnPStop();
// The environment is up (upnp_lib_ref_count non-zero).
bool upnp_lib_started();
// The stack tasks run (upnp_stack_ref_count non-zero, read under its lock).
bool upnp_stack_active();

// Stack tasks 0 and 5 and their wake functions.
void *check_deadlock_detect_task(void *arg);
void check_deadlock_detect_task_kill();
void *check_ip_task(void *arg);
void check_ip_task_kill();
// One period of the diagnostic; the number of watched locks it finds suspicious.
int32_t check_deadlock_detect_once();
// Who else hears the diagnostic's reports (null: nobody; they go to the discarding printer).
enum : int32_t { UPNP_LOCK_SUSPICIOUS = 0, UPNP_LOCK_NOT_A_DEADLOCK = 1 };
using upnp_lock_report_fn = void (*)(int32_t lock, int32_t kind, const char *function, int32_t line);
extern std::atomic<upnp_lock_report_fn> upnp_lock_reporter;
// One period of the address watcher: the current list against `previous`, which it then replaces.
void check_ip_once(upnp_ip_addrs_t *previous);

// The address watcher's reactions, with the NOTIFY listener's socket.
void UPnPRemIPs(int fd, const upnp_ip_addrs_t *removed);
void UPnPNewIPs(int fd, const upnp_ip_addrs_t *added);

// Parses a setting as the stack always did (atoi; unset gives the default).
int32_t upnp_read_setting(const char *name, int32_t fallback);

void UPNP_SET_PRINT_LOG_FILE(const char *path);
void UPNP_RESET_PRINT_LOG_FILE();

} // namespace qm::discovery
