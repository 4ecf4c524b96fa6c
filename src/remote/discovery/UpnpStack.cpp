/*
 * Builds the control point's shared environment for its first user and tears it down after the
 * last, and separately starts and stops the six stack threads that run on it. UPnP_StartUp has to
 * come before UPnPStart, because the sleepers, timer state and message queues that the threads use
 * are set up there. UPnPStop belongs before the last UPnP_CleanUp, which destroys them. A stop
 * sets a flag in the task record, wakes the thread from whatever it sleeps on, then waits for its
 * running count to reach 0. The two periodic tasks here share one pattern: do a round, then sleep
 * on a Sleeper until the next.
 */
#include "remote/discovery/UpnpStack.h"

#include "remote/discovery/UpnpCpInfo.h"
#include "remote/discovery/UpnpCpTask.h"
#include "remote/discovery/UpnpDeviceList.h"
#include "remote/discovery/UpnpMSearch.h"
#include "remote/discovery/UpnpMessageQueue.h"
#include "remote/discovery/UpnpNotifyListener.h"
#include "remote/discovery/UpnpTask.h"
#include "remote/discovery/UpnpTimer.h"
#include "remote/discovery/UpnpWebServer.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace qm::discovery {

// These hold the defaults until the first successful pass through environmentUp replaces them with
// the process's settings.
std::atomic<int32_t> cp_subscribe_timeout{DLNA_CP_DEFAULT_SUBSCRIBE_TIMEOUT};
std::atomic<int32_t> cp_renew_time{DLNA_CP_DEFAULT_RENEW_TIME};
std::atomic<int32_t> cp_port{DLNA_CP_DEFAULT_PORT};

int32_t upnp_lib_ref_count = 0;
// Statically initialised, because it must work before the environment exists;
// upnp_stack_ref_count_mutex is instead created and destroyed with the environment.
pthread_mutex_t upnp_lib_ref_mutex = PTHREAD_MUTEX_INITIALIZER;
int32_t upnp_stack_ref_count = 0;
pthread_mutex_t upnp_stack_ref_count_mutex;

namespace {

// Mutex, condition and sleeping flag of a periodic task with a wake function.
struct Sleeper {
    pthread_mutex_t mutex;
    pthread_cond_t cond;
    // 1 from just before the timed wait until just after it, changed under mutex, so that a wake
    // signals only when someone waits.
    int32_t sleeping;
};
Sleeper g_deadlockSleeper;
Sleeper g_checkIpSleeper;
FILE *g_logFile = nullptr;

struct TaskEntry {
    const char *name;
    void *(*fn)(void *);
};
// Indexed by the UPNP_TASK_ identifiers, so the rows must keep the order of that enum.
const TaskEntry kTasks[UPNP_TASK_COUNT] = {
    {"check_deadlock_detect_task", check_deadlock_detect_task},
    {"cp_task", cp_task},
    {"ws_task", ws_task},
    {"tm_timer_task", tm_timer_task},
    {"ms_mt1900_task", ms_mt1900_task},
    {"check_ip_task", check_ip_task},
};

void sleeperInit(Sleeper &s)
{
    pthread_mutex_init(&s.mutex, nullptr);
    upnp_cond_init(&s.cond);
    s.sleeping = 0;
}

void sleeperDestroy(Sleeper &s)
{
    pthread_cond_destroy(&s.cond);
    pthread_mutex_destroy(&s.mutex);
}

// Set the task's stop flag before calling this. The mutex then leaves two cases: the task has not
// yet tested the flag and will see it, or it is already waiting and receives the signal.
void sleeperWake(Sleeper &s)
{
    pthread_mutex_lock(&s.mutex);
    if (s.sleeping == 1)
        pthread_cond_signal(&s.cond);
    pthread_mutex_unlock(&s.mutex);
}

// Waits until the deadline unless the task is told to stop; false when it is.
bool sleeperWait(Sleeper &s, int32_t id, const timespec &deadline)
{
    pthread_mutex_lock(&s.mutex);
    s.sleeping = 1;
    if (ts_task_was_killed(id)) {
        s.sleeping = 0;
        pthread_mutex_unlock(&s.mutex);
        return false;
    }
    // A single wait is enough: a time-out, a wake and a spurious return all give true, and the
    // caller's loop tests the stop flag again before its next round. A spurious return merely
    // brings that round forward.
    pthread_cond_timedwait(&s.cond, &s.mutex, &deadline);
    s.sleeping = 0;
    pthread_mutex_unlock(&s.mutex);
    return true;
}

// For each watched lock, the number of diagnostic rounds in a row that found it held; same index
// as upnp_watched_locks.
int32_t g_checkCounters[UPNP_WATCHED_COUNT];

// Non-zero raises the stop flag of all 30 slots (6 handles by 5 kinds), 0 clears it.
void setAllSlotFlags(int32_t value)
{
    for (int32_t h = 0; h < UPNP_MAX_CP; ++h)
        for (int32_t k = 0; k < CP_TASK_KIND_COUNT; ++k)
            value ? ts_cp_task_kill(h, k) : ts_cp_task_reset(h, k);
}

// A time-out is only noted and the stop goes on to the next task.
void joinStackTask(int32_t id)
{
    if (ts_task_join(id, upnp_durations.stackJoinUsec.load()) != 1)
        noPrintEffect("UPnPStop: task %s did not end in time\n", kTasks[id].name);
}

// Runs with upnp_lib_ref_mutex held by UPnP_StartUp. The network check and the port check come
// first because nothing needs undoing when they fail; later failures take down what was built in
// reverse order.
bool environmentUp()
{
    int32_t checks = 0;
    while (LinuxNetworkCheck() != 1) {
        // Four failed checks give up, with a pause after the first three, so by default a missing
        // network costs about 3 seconds.
        if (++checks >= 4)
            return false;
        upnp_sleep_unless(upnp_durations.loopbackRetryUsec.load(), nullptr, 0, 0);
    }

    cp_msearch_max_delay = upnp_read_setting("DLNA_CP_MSEARCH_MAX_DELAY", DLNA_CP_DEFAULT_MSEARCH_MAX_DELAY);
    cp_subscribe_timeout = upnp_read_setting("DLNA_CP_SUBSCRIBE_TIMEOUT", DLNA_CP_DEFAULT_SUBSCRIBE_TIMEOUT);
    cp_renew_time = upnp_read_setting("DLNA_CP_RENEW_TIME", DLNA_CP_DEFAULT_RENEW_TIME);
    const int32_t port = upnp_read_setting("DLNA_CP_PORT", DLNA_CP_DEFAULT_PORT);
    // 0 passes on purpose, since it means no event server; 70000, for example, refuses the whole
    // start-up.
    if (port < 0 || port > 65535) {
        std::fprintf(stderr, "control point: DLNA_CP_PORT %d is not a TCP port\n", port);
        return false;
    }
    cp_port = port;

    for (int32_t id = 0; id < UPNP_TASK_COUNT; ++id)
        ts_task_reset(id);
    setAllSlotFlags(0);
    upnp_msg_q_init();
    tm_initialize_timer();
    sleeperInit(g_deadlockSleeper);
    sleeperInit(g_checkIpSleeper);
    for (int32_t &c : g_checkCounters)
        c = 0;

    bool ok = ms_initialize_mt1900() == 1;
    if (ok) {
        cpInfoInitialize();
        cpDescInitialize();
        int32_t devicePort = 0;
        // The server gets the address of a local copy, not of the shared setting.
        int32_t port = cp_port.load();
        int32_t uploadPort = 0;
        ok = wsInitWebServer(&devicePort, &port, &uploadPort) == 1;
        if (!ok) {
            noPrintEffect("wsInitWebServer() Failed\n");
            cpDescFinalize();
            cpInfoFinalize();
            ms_finalize_mt1900();
        }
    }
    if (!ok) {
        sleeperDestroy(g_checkIpSleeper);
        sleeperDestroy(g_deadlockSleeper);
        tm_finalize_timer();
        upnp_msg_q_final();
        return false;
    }
    pthread_mutex_init(&upnp_stack_ref_count_mutex, nullptr);
    return true;
}

// Records still queued for the control point when it stops (actions and queries it never took,
// searches) own what they point to; the queue frees only its copies of the records.
void dropQueuedCpMessages()
{
    upnp_msg_t msg{};
    int32_t length = 0;
    // IPC_NOWAIT ends the loop on an empty queue instead of blocking for a message that nobody
    // will send.
    while ((length = lmsgrcv(cp_qid, &msg, int32_t(sizeof msg), 0, IPC_NOWAIT)) > 0) {
        if (length == int32_t(sizeof msg))
            cp_free_message(&msg);
        // Cleared so that no pointer of the record just freed is left in the buffer for the next
        // receive.
        msg = upnp_msg_t{};
    }
}

int32_t environmentDown()
{
    pthread_mutex_destroy(&upnp_stack_ref_count_mutex);
    if (wsFinalWebServer() == -200)
        return -200;
    cpDescFinalize();
    cpInfoFinalize();
    ms_finalize_mt1900();
    sleeperDestroy(g_checkIpSleeper);
    sleeperDestroy(g_deadlockSleeper);
    tm_finalize_timer();
    // Must precede upnp_msg_q_final, since the records can only be read while the queue exists.
    dropQueuedCpMessages();
    upnp_msg_q_final();
    return 1;
}

} // namespace

// The fallback serves only an unset variable. "12abc" gives 12, "abc" gives 0 and "99999999999"
// gives 2147483647; range checks are left to the caller.
int32_t upnp_read_setting(const char *name, int32_t fallback)
{
    const char *text = std::getenv(name);
    if (!text)
        return fallback;
    // atoi's reading (a non-number is 0), but a value beyond int32 is clamped instead of wrapping.
    const long long v = std::strtoll(text, nullptr, 10);
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v);
}

// Blocks while a first start-up or last clean-up is in progress, because those hold the same mutex
// throughout.
bool upnp_lib_started()
{
    pthread_mutex_lock(&upnp_lib_ref_mutex);
    const bool up = upnp_lib_ref_count != 0;
    pthread_mutex_unlock(&upnp_lib_ref_mutex);
    return up;
}

bool upnp_stack_active()
{
    if (!upnp_lib_started())
        return false;
    // Read without the count's lock: a stop holds it while it waits for the tasks, and a task's
    // callback may well ask a query meanwhile.
    return __atomic_load_n(&upnp_stack_ref_count, __ATOMIC_ACQUIRE) != 0;
}

// The mutex stays held during the set-up, so a second caller returns only once the environment is
// ready. After a failure the count is still 0 and the next call tries again from the beginning.
int32_t UPnP_StartUp()
{
    pthread_mutex_lock(&upnp_lib_ref_mutex);
    int32_t rc = 1;
    if (upnp_lib_ref_count == 0 && !environmentUp()) {
        noPrintEffect("UPnP_StartUp() error\n");
        rc = -1;
    } else {
        ++upnp_lib_ref_count;
    }
    pthread_mutex_unlock(&upnp_lib_ref_mutex);
    return rc;
}

// Only the call that brings the count from 1 to 0 tears down; its result is then that of
// environmentDown.
int32_t UPnP_CleanUp()
{
    pthread_mutex_lock(&upnp_lib_ref_mutex);
    int32_t rc = 1;
    if (upnp_lib_ref_count <= 0) {
        noPrintEffect("UPnP_CleanUp() error\n");
        rc = -1;
    } else if (--upnp_lib_ref_count == 0) {
        rc = environmentDown();
    }
    pthread_mutex_unlock(&upnp_lib_ref_mutex);
    return rc;
}

int32_t UPnPStart()
{
    // A previous UPnPStop leaves every flag raised, and a task that found its own raised would end
    // at once.
    for (int32_t id = 0; id < UPNP_TASK_COUNT; ++id)
        ts_task_reset(id);
    setAllSlotFlags(0);
    for (int32_t id = 0; id < UPNP_TASK_COUNT; ++id) {
        if (ts_task_create(id, kTasks[id].fn, nullptr) != 1) {
            noPrintEffect("ts_task_create_all() error : task (%-18s) create failed\n", kTasks[id].name);
            return -1;
        }
        // A task counts itself in on its own thread; a stop that came before that would not wait
        // for it, and a start after that stop would run it twice.
        const int64_t until = upnp_monotonic_usec() + upnp_durations.stackJoinUsec.load();
        while (ts_task_count(id) == 0 && upnp_monotonic_usec() < until)
            upnp_sleep_unless(1000, nullptr, 0, 0);
    }
    // Success means that six threads were created; one that was slow to count itself in does not
    // turn the start into a failure.
    return 1;
}

// All flags but the diagnostic's go up before the first wait, so the threads wind down in
// parallel. The diagnostic ends last and thus keeps watching the locks while the others stop.
void UPnPStop()
{
    setAllSlotFlags(1);
    for (int32_t id = 1; id < UPNP_TASK_COUNT; ++id)
        ts_task_kill(id);
    // These wakes come after the flags, as a task woken earlier could find its flag clear and go
    // back to sleep.
    tm_timer_task_kill();
    check_ip_task_kill();

    // Bounded: a job stuck in a peer's silence must not hold the stop for ever.
    for (int32_t h = 0; h < UPNP_MAX_CP; ++h)
        for (int32_t k = 0; k < CP_TASK_KIND_COUNT; ++k)
            if (ts_cp_task_join(h, k, upnp_durations.slotJoinUsec.load()) != 1)
                std::fprintf(stderr, "control point: task kind %d of handle %d did not end in time\n", k, h);

    for (int32_t id = UPNP_TASK_COUNT - 1; id >= 1; --id) {
        if (id == UPNP_TASK_CP) {
            // The message loop may be waiting on its queue, so it is woken by a message; its stop
            // flag is already up when this arrives.
            upnp_msg_t wake{};
            wake.type = UPNP_WAKEUP_TYPE;
            SendMessageToStack(cp_qid, &wake);
        }
        joinStackTask(id);
    }
    ts_task_kill(UPNP_TASK_DEADLOCK_DETECT);
    check_deadlock_detect_task_kill();
    joinStackTask(UPNP_TASK_DEADLOCK_DETECT);
}

std::atomic<upnp_lock_report_fn> upnp_lock_reporter{nullptr};

// Samples the locks once per call, so a lock released and retaken between two rounds still counts
// as held. The fourth held round in a row reports it as suspicious, and so does each further one;
// after three, a free round resets the counter silently. With the default period the first report
// comes about 3 seconds after the first held sample.
int32_t check_deadlock_detect_once()
{
    // Loaded once, so one round reports to one function even if the reporter is exchanged
    // meanwhile.
    const upnp_lock_report_fn report = upnp_lock_reporter.load();
    int32_t suspicious = 0;
    for (int32_t i = 0; i < UPNP_WATCHED_COUNT; ++i) {
        if (upnp_watched_locks[i].holdCount.load() >= 1) {
            ++g_checkCounters[i];
        } else {
            // Only a lock already reported as suspicious gets the all-clear; more than 3 here
            // matches at least 4 below.
            if (g_checkCounters[i] > 3) {
                noPrintEffect("lock %d: NOT A DEADLOCK ACTUALLY\n", i);
                if (report)
                    report(i, UPNP_LOCK_NOT_A_DEADLOCK, upnp_watched_locks[i].function,
                           upnp_watched_locks[i].line.load());
            }
            g_checkCounters[i] = 0;
        }
    }
    for (int32_t i = 0; i < UPNP_WATCHED_COUNT; ++i) {
        if (g_checkCounters[i] >= 4) {
            ++suspicious;
            noPrintEffect("lock %d deadlock suspicious: %s line %d\n", i, upnp_watched_locks[i].function,
                          upnp_watched_locks[i].line.load());
            if (report)
                report(i, UPNP_LOCK_SUSPICIOUS, upnp_watched_locks[i].function, upnp_watched_locks[i].line.load());
        }
    }
    return suspicious;
}

void *check_deadlock_detect_task(void *)
{
    // Counting in here is what UPnPStart waits for, and the matching count out below is what
    // releases the join in UPnPStop.
    ts_task_inc(UPNP_TASK_DEADLOCK_DETECT);
    while (!ts_task_was_killed(UPNP_TASK_DEADLOCK_DETECT)) {
        check_deadlock_detect_once();
        if (!sleeperWait(g_deadlockSleeper, UPNP_TASK_DEADLOCK_DETECT,
                         upnp_deadline_after(upnp_durations.periodUsec.load())))
            break;
    }
    ts_task_dec(UPNP_TASK_DEADLOCK_DETECT);
    return nullptr;
}

void check_deadlock_detect_task_kill()
{
    sleeperWake(g_deadlockSleeper);
}

void *check_ip_task(void *)
{
    ts_task_inc(UPNP_TASK_CHECK_IP);
    upnp_ip_addrs_t previous{};
    // The starting list is taken before the loop so that addresses already present are not treated
    // as new in the first round.
    GetActiveIPAddrs(&previous);
    while (!ts_task_was_killed(UPNP_TASK_CHECK_IP)) {
        check_ip_once(&previous);
        if (!sleeperWait(g_checkIpSleeper, UPNP_TASK_CHECK_IP, upnp_deadline_after(upnp_durations.periodUsec.load())))
            break;
    }
    ts_task_dec(UPNP_TASK_CHECK_IP);
    return nullptr;
}

// If the list went from A, B to B, C, then A is handed to UPnPRemIPs and C to UPnPNewIPs; an
// unchanged list triggers neither.
void check_ip_once(upnp_ip_addrs_t *previous)
{
    if (!previous)
        return;
    upnp_ip_addrs_t current{};
    upnp_ip_addrs_t added{};
    upnp_ip_addrs_t removed{};
    GetActiveIPAddrs(&current);
    GetNewDelIPAddrs(&current, previous, &added, &removed);
    *previous = current;
    const int fd = s1900.load();
    // Removals first: a device reached through a lost address goes before new searches start.
    if (removed.count > 0)
        UPnPRemIPs(fd, &removed);
    if (added.count > 0)
        UPnPNewIPs(fd, &added);
}

void check_ip_task_kill()
{
    sleeperWake(g_checkIpSleeper);
}

// A negative fd means there is no listener socket to leave the multicast group with; the timers
// and devices are still dealt with.
void UPnPRemIPs(int fd, const upnp_ip_addrs_t *removed)
{
    if (!removed)
        return;
    if (fd >= 0)
        unbind_ipaddrs_to_ssdp_mutlicast(fd, removed);
    tm_delete_msearch_timers();
    cp_process_cp_in_ipaddr_del(removed);
}

// New addresses join the multicast group before the searches go out on them; without a listener
// socket only the searches happen.
void UPnPNewIPs(int fd, const upnp_ip_addrs_t *added)
{
    if (!added)
        return;
    if (fd >= 0)
        bind_ipaddrs_to_ssdp_mutlicast(fd, added);
    cpSendMSearchFromAllCP(added, cp_msearch_max_delay.load());
}

void UPNP_SET_PRINT_LOG_FILE(const char *path)
{
    if (!path)
        return;
    // Opened before the old log is closed, so a path that cannot be opened leaves the current log
    // in use. Mode "w" empties an existing file.
    FILE *f = std::fopen(path, "w");
    if (!f) {
        std::printf("error opening dlna_log_file %s\n", path);
        return;
    }
    if (g_logFile)
        std::fclose(g_logFile);
    g_logFile = f;
}

void UPNP_RESET_PRINT_LOG_FILE()
{
    if (g_logFile)
        std::fclose(g_logFile);
    // Null again after the close, so a second reset or a later set does not close the same stream
    // twice.
    g_logFile = nullptr;
}

} // namespace qm::discovery
