/*
 * Turns SSDP messages and queued requests into work on detached threads. cp_task takes messages
 * from cp_qid and starts a thread for each search, subscription, action or query, while device
 * checks and expirations run on its own thread. Notifications and search answers are parsed into
 * Headers, filtered by what the control points want, and become add-device jobs or removals.
 * Before a thread is created, ts_cp_task_enter counts it against its handle, and a failed creation
 * takes the count back. Ownership of the request passes to the thread once it has been created.
 */
#include "remote/discovery/UpnpCpTask.h"

#include "remote/discovery/UpnpCpInfo.h"
#include "remote/discovery/UpnpGena.h"
#include "remote/discovery/UpnpHttpUtil.h"
#include "remote/discovery/UpnpMSearch.h"
#include "remote/discovery/UpnpSoap.h"
#include "remote/discovery/UpnpTimer.h"

#include <arpa/inet.h>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <strings.h>

namespace qm::discovery {

// The jobs and the removals below go through these two pointers, so assigning another function
// redirects them without touching the callers.
cp_add_device_fn cp_add_device_call = cpAddDevice;
cp_delete_device_fn cp_delete_device_call = cpDeleteDevice;

namespace {

constexpr int32_t kLineBuffer = UPNP_LINE_MAX + 1;

// The headers of one message, each value an owned copy (null when absent).
struct Headers {
    enum Name {
        Host, Nts, Nt, Usn, DeniedMac, DeniedIp, ByeByeReason, PowerState, SleepPeriod, RegistrationState,
        CacheControl, Location, Server, Ext, St, Count
    };
    char *value[Count] = {};
    bool failed = false;

    Headers() = default;
    // The destructor frees each value, so a copied object would free the same texts twice.
    Headers(const Headers &) = delete;
    Headers &operator=(const Headers &) = delete;
    ~Headers()
    {
        for (char *v : value)
            std::free(v);
    }
    const char *operator[](Name n) const { return value[n]; }
};

struct HeaderName {
    const char *text;
    Headers::Name name;
};

// Tested in this order; the first name that begins the line wins.
const HeaderName kNotifyHeaders[] = {
    {"HOST:", Headers::Host},
    {"NTS:", Headers::Nts},
    {"NT:", Headers::Nt},
    {"USN:", Headers::Usn},
    {"X-DENIED_MAC:", Headers::DeniedMac},
    {"X-DENIED_IP:", Headers::DeniedIp},
    {"X-BYEBYE-REASON:", Headers::ByeByeReason},
    {"PowerState:", Headers::PowerState},
    {"SleepPeriod:", Headers::SleepPeriod},
    {"RegistrationState:", Headers::RegistrationState},
    {"CACHE-CONTROL:", Headers::CacheControl},
    {"LOCATION:", Headers::Location},
    {"SERVER:", Headers::Server},
};

// A header missing from the table is skipped, so the X-DENIED and X-BYEBYE-REASON headers have no
// effect in a search answer.
const HeaderName kResponseHeaders[] = {
    {"CACHE-CONTROL:", Headers::CacheControl},
    {"LOCATION:", Headers::Location},
    {"USN:", Headers::Usn},
    {"PowerState:", Headers::PowerState},
    {"SleepPeriod:", Headers::SleepPeriod},
    {"RegistrationState:", Headers::RegistrationState},
    {"EXT:", Headers::Ext},
    {"SERVER:", Headers::Server},
    {"ST:", Headers::St},
};

// Collects the headers of the lines of `text` while `more` allows; false when memory ran out.
template <size_t N, typename More>
bool readHeaders(const char *text, int32_t length, const HeaderName (&names)[N], Headers *out, More more)
{
    char *line = static_cast<char *>(std::malloc(kLineBuffer));
    if (!line)
        return false;
    int32_t pos = 0;
    bool ok = true;
    // When `more` turns false the loop ends with `ok` still true, so the headers read so far count
    // as a success. The caller's check for required headers then decides whether they are enough.
    while (ok && pos < length && more()) {
        const int n = UPnP_ExtractLine(text + pos, line);
        if (n <= 0)
            break;
        // Steps over the n characters of the line and one more for its end: a line of 20 moves
        // `pos` by 21.
        pos += n + 1;
        for (const HeaderName &h : names) {
            const size_t len = std::strlen(h.text);
            if (strncasecmp(line, h.text, len) != 0)
                continue;
            const char *value = line + len;
            while (*value == ' ' || *value == '\t')
                ++value;
            char *copy = UPnP_strdup(value);
            if (!copy) {
                ok = false;
                break;
            }
            // Freed only once the new copy exists, so when memory runs out the old value stays
            // owned by `out`.
            std::free(out->value[h.name]); // a repeated header keeps its last value
            out->value[h.name] = copy;
            break;
        }
    }
    std::free(line);
    return ok;
}

// Leading decimal digits, 0 when there are none; never beyond the range of the field.
int32_t decimalValue(const char *text)
{
    if (!text)
        return 0;
    while (*text == ' ' || *text == '\t')
        ++text;
    bool negative = false;
    if (*text == '-' || *text == '+')
        negative = *text++ == '-';
    // Digits stop being added once v passes INT32_MAX, so v stays below 21474836480 and cannot
    // overflow 64 bits. "99999999999" stops at 9999999999 and is cut to 2147483647; with a minus
    // sign it gives -2147483647.
    int64_t v = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        if (v <= INT32_MAX)
            v = v * 10 + (*text - '0');
    if (v > INT32_MAX)
        v = INT32_MAX;
    return int32_t(negative ? -v : v);
}

// The seconds of a CACHE-CONTROL value; false when it does not begin with MAX-AGE.
bool maxAgeOf(const char *cacheControl, int32_t *maxAge)
{
    if (strncasecmp(cacheControl, "MAX-AGE", 7) != 0)
        return false;
    // "max-age = 1800" skips the blanks and the equals sign and gives 1800. Without a digit there,
    // the age is 0 and the call still succeeds. "no-cache, max-age=1800" was refused above,
    // because the directive has to come first.
    const char *p = cacheControl + 7;
    while (*p == ' ' || *p == '\t' || *p == '=')
        ++p;
    *maxAge = (*p >= '0' && *p <= '9') ? decimalValue(p) : 0;
    return true;
}

// Fills the request's power members from the power headers.
void setPower(cp_addDevice_task_arg_t *req, const Headers &h)
{
    // Without a PowerState the other two headers are ignored and hasPowerState keeps the 0 from
    // calloc. With one, a missing companion header becomes 0, as decimalValue accepts null.
    if (!h[Headers::PowerState])
        return;
    req->hasPowerState = 1;
    req->powerState = decimalValue(h[Headers::PowerState]);
    req->sleepPeriod = decimalValue(h[Headers::SleepPeriod]);
    req->registrationState = decimalValue(h[Headers::RegistrationState]);
}

// The add-device jobs running, by the device part of their USN (up to its first "::"); bounded
// in number, and one per device.
std::mutex g_jobsMutex;
// An empty string marks a free slot.
std::string g_jobs[CP_MAX_ADD_DEVICE_JOBS];

std::string jobKey(const char *usn)
{
    // "uuid:1::upnp:rootdevice" and "uuid:1::urn:schemas-upnp-org:device:Basic:1" both give
    // "uuid:1", so the several announcements of one device share a single job.
    const char *cut = std::strstr(usn, "::");
    return cut ? std::string(usn, size_t(cut - usn)) : std::string(usn);
}

void finishJob(const cp_addDevice_task_arg_t *req)
{
    // The key is derived again from req->usn, so the request must still be allocated and its USN
    // unchanged since startAddDeviceJob.
    const std::string key = jobKey(req->usn);
    const int32_t handle = req->handle;
    {
        std::lock_guard<std::mutex> lock(g_jobsMutex);
        for (std::string &j : g_jobs)
            if (j == key) {
                j.clear();
                break;
            }
    }
    // Dropped after the slot is cleared, so whoever waits for the handle's count to reach zero
    // finds no leftover entry of this job.
    ts_cp_task_dec(handle, CP_TASK_ADD_DEVICE);
}

// AlreadyRunning counts as success for the callers: processAlive returns 1 for it, and
// processResponse records the device as answered.
enum class JobStart { Started, AlreadyRunning, Refused };

// Starts the job and takes `req`, which is freed whatever happens.
JobStart startAddDeviceJob(cp_addDevice_task_arg_t *req)
{
    const std::string key = jobKey(req->usn);
    {
        // Held over both the search and the claim, so two messages about one device cannot each
        // take a slot. ts_cp_task_enter is called under this lock and therefore must not wait for
        // a job to end, since finishJob needs the same mutex.
        std::lock_guard<std::mutex> lock(g_jobsMutex);
        std::string *free = nullptr;
        // The scan goes on after a free slot turns up, because the same device may sit in a later
        // one. With slots "", "uuid:1" and the key "uuid:1", stopping at the first would start a
        // second job.
        for (std::string &j : g_jobs) {
            if (j == key) {
                std::free(req);
                return JobStart::AlreadyRunning;
            }
            if (j.empty() && !free)
                free = &j;
        }
        // Counted before it starts, so a stop that waits for the handle's jobs cannot miss it.
        if (!free || key.empty() || !ts_cp_task_enter(req->handle, CP_TASK_ADD_DEVICE)) {
            std::free(req);
            return JobStart::Refused;
        }
        *free = key;
    }
    // Runs after the lock is released: on failure finishJob takes g_jobsMutex on this same thread,
    // which would deadlock inside the block above. After a success the thread owns `req`, so it
    // must not be touched here.
    if (upnp_create_detached(cp_addDevice_task, req) != 1) {
        finishJob(req);
        std::free(req);
        return JobStart::Refused;
    }
    return JobStart::Started;
}

cp_addDevice_task_arg_t *newRequest(const char *usn, const Headers &h, int32_t maxAge, int32_t handle,
                                    int32_t fromNotify)
{
    // Zeroed memory matters, since setPower leaves the power members alone when no PowerState was
    // sent. Texts longer than their arrays are cut by snprintf, and the job key is later built
    // from that cut USN.
    auto *req = static_cast<cp_addDevice_task_arg_t *>(std::calloc(1, sizeof(cp_addDevice_task_arg_t)));
    if (!req)
        return nullptr;
    std::snprintf(req->usn, sizeof req->usn, "%s", usn);
    std::snprintf(req->location, sizeof req->location, "%s", h[Headers::Location] ? h[Headers::Location] : "");
    req->maxAge = maxAge;
    req->handle = handle;
    req->fromNotify = fromNotify;
    setPower(req, h);
    return req;
}

// The device removed because its server refuses this computer.
int32_t removeDenied(const char *usn)
{
    cp_callback_info_t info{};
    info.powerState = CP_POWER_NOT_REPORTED;
    info.reason = CP_REASON_DENIED;
    cp_delete_device_call(usn, CP_REASON_DENIED, &info);
    return 1;
}

// Returns -1 for a malformed message or a refused job, and 1 also when the message was understood
// but needs no action. The USN is not tested for null here because cp_process_notify_message has
// done so.
int32_t processAlive(const Headers &h)
{
    if (!h[Headers::CacheControl] || !h[Headers::Location] || !h[Headers::Server])
        return -1;
    int32_t maxAge = 0;
    if (!maxAgeOf(h[Headers::CacheControl], &maxAge))
        return -1;
    const char *usn = h[Headers::Usn];
    int32_t handle = -1;
    // The first interested control point lends its handle to the job, even if several want the
    // device.
    if (!std::strstr(usn, ":device:") || !is_usn_in_one_of_the_ATs(usn, &handle))
        return 1;

    // Either denial header settles the message: if it names this computer the device is removed,
    // and if it names another one nothing changes. In neither case is the device added. The MAC
    // form is tested first, so an X-DENIED_IP beside it is not read.
    if (const char *deniedMac = h[Headers::DeniedMac]) {
        uint8_t *mac = nullptr;
        int count = 0;
        // Only an address of exactly six bytes can be compared below. `mac` may hold a buffer even
        // when the count is wrong, so it is freed on this path too.
        if (UPnP_MacStrToHexs(deniedMac, &mac, &count) != 1 || count != 6) {
            std::free(mac);
            return -1;
        }
        upnp_ip_addrs_t active{};
        GetActiveIPAddrs(&active);
        bool mine = false;
        for (int32_t i = 0; i < active.count && i < UPNP_MAX_IP_ADDRS && !mine; ++i)
            mine = std::memcmp(active.mac[i], mac, 6) == 0;
        std::free(mac);
        if (mine)
            removeDenied(usn);
        return 1;
    }
    if (const char *deniedIp = h[Headers::DeniedIp]) {
        upnp_ip_addrs_t active{};
        GetActiveIPAddrs(&active);
        if (is_one_of_ip_addrs(deniedIp, &active))
            removeDenied(usn);
        return 1;
    }

    // Dropped before it costs a job and a download (a flood of new devices at a full list).
    if (!cpDeviceCanBeTaken(usn, h[Headers::Location]))
        return 1;
    cp_addDevice_task_arg_t *req = newRequest(usn, h, maxAge, handle, 1);
    if (!req)
        return -1;
    return startAddDeviceJob(req) == JobStart::Refused ? -1 : 1;
}

int32_t processByeBye(const Headers &h)
{
    const char *usn = h[Headers::Usn];
    int32_t handle = -1;
    if (!std::strstr(usn, ":device:") || !is_usn_in_one_of_the_ATs(usn, &handle))
        return 1;
    cp_callback_info_t info{};
    int32_t reason = CP_REASON_BYEBYE;
    // An explicit reason outranks a power state. The text "2" selects CP_REASON_BYEBYE_2 and "1"
    // selects CP_REASON_BYEBYE_1, while "7" or a text without digits becomes
    // CP_REASON_BYEBYE_OTHER.
    if (h[Headers::ByeByeReason]) {
        const int32_t r = decimalValue(h[Headers::ByeByeReason]);
        reason = r == 2 ? CP_REASON_BYEBYE_2 : r == 1 ? CP_REASON_BYEBYE_1 : CP_REASON_BYEBYE_OTHER;
        info.powerState = CP_POWER_NOT_REPORTED;
        info.reason = reason;
    } else if (h[Headers::PowerState]) {
        // Gone to sleep: the list keeps it.
        info.handle = handle;
        info.powerState = decimalValue(h[Headers::PowerState]);
        // Only the record says refreshed; `reason` keeps CP_REASON_BYEBYE, so
        // cp_delete_device_call gets both values and the power data along with them.
        info.reason = CP_REASON_REFRESHED;
        info.sleepPeriod = decimalValue(h[Headers::SleepPeriod]);
        info.registrationState = decimalValue(h[Headers::RegistrationState]);
    } else {
        info.powerState = CP_POWER_NOT_REPORTED;
        info.reason = CP_REASON_BYEBYE;
    }
    cp_delete_device_call(usn, reason, &info);
    return 1;
}

// Returns 1 only when the answer led to a job, new or already running, and was noted in `table`.
// `kind` serves to ask whether this sort of search was stopped while the lines are being read.
int32_t processResponse(char *text, int32_t length, msearchtable_t *table, int32_t handle, int32_t kind)
{
    if (!text || !table || length < 0)
        return -1;
    Headers h;
    if (!readHeaders(text, length, kResponseHeaders, &h, [&] { return !ts_cp_task_was_killed(handle, kind); }))
        return -1;
    if (!h[Headers::Location] || !h[Headers::St] || !h[Headers::Server] || !h[Headers::Usn] || !h[Headers::Ext] ||
        !h[Headers::CacheControl]) {
        noPrintEffect("process_response: Error Header problem");
        return -1;
    }
    int32_t maxAge = 0;
    if (!maxAgeOf(h[Headers::CacheControl], &maxAge))
        return -1;
    const char *usn = h[Headers::Usn];
    const char *cut = std::strstr(usn, "::");
    // "uuid:1::upnp:rootdevice" contains "device" and passes, as does a bare "uuid:1" without a
    // cut. "uuid:1::urn:schemas-upnp-org:service:AVTransport:1" is turned away.
    if (!std::strstr(usn, "device") && cut)
        return -1; // a service
    // The count is forced into 0 to MSEARCH_TABLE_MAX before it bounds the loop and indexes the
    // next free row.
    const int32_t used = table->count < 0 ? 0 : (table->count > MSEARCH_TABLE_MAX ? MSEARCH_TABLE_MAX : table->count);
    for (int32_t i = 0; i < used; ++i)
        if (table->id[i][0] && std::strstr(usn, table->id[i]))
            return -1; // answered already in this search
    if (used >= MSEARCH_TABLE_MAX)
        return -1;
    char id[257];
    // For "uuid:1::upnp:rootdevice" the cut lies 6 characters in, so `id` becomes "uuid:1".
    // Storing the bare device part lets the strstr above recognise the device's other answers,
    // whatever follows the "::".
    std::snprintf(id, sizeof id, "%.*s", int(cut ? cut - usn : std::strlen(usn)), usn);
    if (!id[0] || !cpDeviceCanBeTaken(id, h[Headers::Location]))
        return -1;
    cp_addDevice_task_arg_t *req = newRequest(id, h, maxAge, handle, 0);
    if (!req)
        return -1;
    if (startAddDeviceJob(req) == JobStart::Refused)
        return -1; // the slot stays unused, so a repeated answer may try again
    std::snprintf(table->id[used], sizeof table->id[used], "%s", id);
    table->count = used + 1;
    return 1;
}

void *threadResult(int32_t value)
{
    return reinterpret_cast<void *>(intptr_t(value));
}

void startSearch(upnp_msg_t &msg)
{
    // The message owns three blocks: the search target in pdata1, the addresses in pdata2 and this
    // record in pdata3. The handle is read out now because the record is freed before the thread
    // starts.
    auto *record = static_cast<cp_msearch_record_t *>(msg.pdata3);
    const int32_t kind = msg.type == M_SEARCH ? CP_TASK_MSEARCH : CP_TASK_MSEARCH_CONTINUE;
    const int32_t handle = record ? record->handle : -1;
    if (ts_task_was_killed(UPNP_TASK_CP) || !msg.pdata1 || !msg.pdata2 || handle < 0 || handle >= UPNP_MAX_CP) {
        upnp_free_msg_pointers(&msg);
        return;
    }
    auto *arg = static_cast<cp_msearch_task_arg_t *>(std::calloc(1, sizeof(cp_msearch_task_arg_t)));
    // The order of the test matters: without memory for `arg` the task is not entered, so there is
    // no count to take back.
    if (!arg || !ts_cp_task_enter(handle, kind)) {
        std::free(arg);
        upnp_free_msg_pointers(&msg);
        return;
    }
    arg->mx = msg.arg1;
    arg->st = msg.pdata1;
    arg->addrs = static_cast<upnp_ip_addrs_t *>(msg.pdata2);
    arg->handle = handle;
    std::free(record);
    // `arg` owns the target and the addresses from here on. Clearing the pointers keeps a later
    // release of the message from freeing them again, and the failure path below frees them
    // through `arg`.
    msg.pdata1 = nullptr;
    msg.pdata2 = nullptr;
    msg.pdata3 = nullptr;
    if (upnp_create_detached(kind == CP_TASK_MSEARCH ? cp_mSearch_task : cp_mSearch_continue_task, arg) != 1) {
        ts_cp_task_dec(handle, kind);
        std::free(arg->st);
        std::free(arg->addrs);
        std::free(arg);
    }
}

void startSubscription(const upnp_msg_t &msg)
{
    // These messages carry plain integers, so an early return has nothing to release. A request
    // dropped here is not reported to the callback. The type travels in `arg`, letting one thread
    // function serve subscribe, renew and unsubscribe.
    const int32_t handle = msg.arg1;
    if (ts_task_was_killed(UPNP_TASK_CP) || handle < 0 || handle >= UPNP_MAX_CP)
        return;
    auto *arg = static_cast<cp_subscribe_arg_t *>(std::malloc(sizeof(cp_subscribe_arg_t)));
    if (!arg || !ts_cp_task_enter(handle, CP_TASK_SUBSCRIBE)) {
        std::free(arg);
        return;
    }
    *arg = cp_subscribe_arg_t{msg.type, handle, msg.arg2, msg.arg3, msg.arg4};
    if (upnp_create_detached(cp_subscribe_task, arg) != 1) {
        ts_cp_task_dec(handle, CP_TASK_SUBSCRIBE);
        std::free(arg);
    }
}

void startAction(upnp_msg_t &msg)
{
    auto *record = static_cast<cp_action_record_t *>(msg.pdata2);
    const int32_t handle = msg.arg1;
    if (!record)
        return;
    // Copied to the stack because `result` refers to the name in the callbacks below, after
    // cp_free_message has already freed the record that held it.
    char name[SOAP_NAME_MAX] = {};
    std::snprintf(name, sizeof name, "%s", record->name ? record->name : "");
    control_Result result{record->actionId, SOAP_ERR_OTHER, "", name, nullptr};
    if (handle < 0 || handle >= UPNP_MAX_CP) {
        // With no valid slot there is no control point to tell, so the message is just released.
        cp_free_message(&msg);
        return;
    }
    auto *arg = static_cast<cp_action_task_arg_t *>(std::malloc(sizeof(cp_action_task_arg_t)));
    if (!arg) {
        cp_free_message(&msg);
        cpSendError2Callback(SOAP_ERR_OTHER, handle, &result, "cp_task() malloc error");
        return;
    }
    // A slot that is being stopped takes no new thread: the action ends as cancelled.
    if (!ts_cp_task_enter(handle, CP_TASK_SEND_ACTION)) {
        std::free(arg);
        cp_free_message(&msg);
        cpSendError2Callback(SOAP_ERR_CANCELLED, handle, &result, "cp_task() stopping");
        return;
    }
    *arg = cp_action_task_arg_t{msg.type, handle, msg.arg2, msg.arg3, record};
    // The record belongs to `arg` now. If creation fails, its parts have to be freed one by one,
    // since cp_free_message would find a null pdata2.
    msg.pdata2 = nullptr;
    if (upnp_create_detached(cp_sendAction_task, arg) != 1) {
        ts_cp_task_dec(handle, CP_TASK_SEND_ACTION);
        std::free(record->soapRequest);
        std::free(record->name);
        std::free(record);
        std::free(arg);
        cpSendError2Callback(SOAP_ERR_OTHER, handle, &result, "cp_task() pthread_create error");
    }
}

} // namespace

void cp_free_message(upnp_msg_t *msg)
{
    if (!msg)
        return;
    // An action or query record holds two further allocations that a plain release of the
    // message's pointers would not reach. Clearing pdata2 makes a second call on the same message
    // harmless.
    if (msg->type == UPNP_ACTION_TYPE || msg->type == UPNP_QUERY_TYPE) {
        if (auto *record = static_cast<cp_action_record_t *>(msg->pdata2)) {
            std::free(record->soapRequest);
            std::free(record->name);
            std::free(record);
        }
        msg->pdata2 = nullptr;
    } else {
        upnp_free_msg_pointers(msg);
    }
}

void *cp_task(void *)
{
    ts_task_inc(UPNP_TASK_CP);
    while (!ts_task_was_killed(UPNP_TASK_CP)) {
        upnp_msg_t msg{};
        if (lmsgrcv(cp_qid, &msg, int32_t(sizeof msg), 0, 0) < 0) {
            // A failed receive pauses before the next try, so a persistent error does not spin;
            // the loop condition then checks again for a stop.
            upnp_sleep_unless(upnp_durations.msgRetryUsec.load(), nullptr, 0, 0);
            continue;
        }
        switch (msg.type) {
        case M_SEARCH:
        case M_SEARCH_CONTINUE:
            startSearch(msg);
            break;
        case RESEARCHDEVICE_TIMEOUT_TYPE:
            // The stop may have come while the receive was waiting, so it is tested again before a
            // device check begins.
            if (!ts_task_was_killed(UPNP_TASK_CP)) {
                if (msg.arg1 == CP_ALL_DEVICES)
                    cpCheckAllDevices();
                else
                    cpCheckDevice(msg.arg1);
            }
            break;
        case CD_EXPIRATION_TIMEOUT_TYPE:
            if (!ts_task_was_killed(UPNP_TASK_CP))
                cpCDTimeout(msg.arg1);
            break;
        case UPNP_SUBSCRIBE_TYPE:
        case UPNP_RENEW_TYPE:
        case UPNP_UNSUBSCRIBE_TYPE:
            startSubscription(msg);
            break;
        case UPNP_ACTION_TYPE:
        case UPNP_QUERY_TYPE:
            startAction(msg);
            break;
        default:
            break; // the wake-up, and anything unknown
        }
    }
    ts_task_dec(UPNP_TASK_CP);
    return threadResult(1);
}

// Returns -1 for texts that are incomplete, not addressed to the SSDP multicast group, or of a
// kind other than alive and byebye; otherwise the result of processAlive or processByeBye.
int32_t cp_process_notify_message(char *text, int32_t length)
{
    if (!text || length < 0)
        return -1;
    Headers h;
    if (!readHeaders(text, length, kNotifyHeaders, &h, [] { return true; }))
        return -1;
    if (!h[Headers::Host] || !h[Headers::Nt] || !h[Headers::Nts] || !h[Headers::Usn])
        return -1;
    // Compares the 15 characters of the multicast address alone, so a port after it is accepted.
    if (strncasecmp(h[Headers::Host], "239.255.255.250", 15) != 0)
        return -1;
    if (strncasecmp(h[Headers::Nts], "SSDP:ALIVE", 10) == 0)
        return processAlive(h);
    if (strncasecmp(h[Headers::Nts], "SSDP:BYEBYE", 11) == 0)
        return processByeBye(h);
    return -1;
}

int32_t cp_process_response_message(char *text, int32_t length, msearchtable_t *table, int32_t handle)
{
    return processResponse(text, length, table, handle, CP_TASK_MSEARCH);
}

int32_t cp_process_response_message_continue(char *text, int32_t length, msearchtable_t *table, int32_t handle)
{
    return processResponse(text, length, table, handle, CP_TASK_MSEARCH_CONTINUE);
}

// Returns 1 and the lowest matching handle, or 0 with `*handle` left untouched. The lock is
// released before returning, so the slot may change afterwards; ts_cp_task_enter can still refuse
// the handle when a job is started.
int32_t is_usn_in_one_of_the_ATs(const char *usn, int32_t *handle)
{
    int32_t found = -1;
    CPINFO_LOCK();
    for (int32_t h = 0; h < UPNP_MAX_CP && found < 0; ++h)
        if (cpInfoIsConcerned(h, usn))
            found = h;
    CPINFO_UNLOCK();
    if (found < 0)
        return 0;
    if (handle)
        *handle = found;
    return 1;
}

// Owns the request from startAddDeviceJob. `info` lives on this thread's stack, so the add call
// may use the pointer only until it returns.
void *cp_addDevice_task(void *arg)
{
    auto *req = static_cast<cp_addDevice_task_arg_t *>(arg);
    cp_callback_info_t info{};
    if (req->hasPowerState) {
        info.powerState = req->powerState;
        info.sleepPeriod = req->sleepPeriod;
        info.registrationState = req->registrationState;
    }
    cp_add_device_call(req->handle, req->usn, req->location, req->maxAge, req->fromNotify, &info);
    // Comes before the free because it reads the USN and the handle from the request, and after
    // the add call so that no second job for the device starts while this one works.
    finishJob(req);
    std::free(req);
    return threadResult(1);
}

} // namespace qm::discovery
