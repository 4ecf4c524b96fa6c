/*
 * Implements the control-point calls a client uses to register, search, query the device list and
 * send requests to services. A registration yields a handle, an index into CpInfo, and the first
 * one starts the stack that the last unregistration stops again. Subscriptions, queries and
 * actions are checked here and then posted to the stack's message queue, so their success means
 * queued, not done. Device getters copy values out of CpDeviceList while holding its lock. Handle
 * data and the device list have separate locks, and text handed to a caller is a heap copy of its
 * own.
 */
#include "remote/discovery/UpnpCpApi.h"

#include "remote/discovery/UpnpCpTask.h"
#include "remote/discovery/UpnpDeviceList.h"
#include "remote/discovery/UpnpGena.h"
#include "remote/discovery/UpnpHttpUtil.h"
#include "remote/discovery/UpnpMSearch.h"
#include "remote/discovery/UpnpMessageQueue.h"
#include "remote/discovery/UpnpSoap.h"
#include "remote/discovery/UpnpStack.h"
#include "remote/discovery/UpnpTimer.h"
#include "remote/discovery/UpnpWebServer.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace qm::discovery {

namespace {

// Action ids run from 0 to 65534: the step that would reach 65535 gives 0 instead.
constexpr int32_t kActionCounterWrap = 65535;

bool stackChecks()
{
    return upnp_lib_started() && upnp_stack_active();
}

bool validHandle(int32_t h)
{
    return h >= 0 && h < UPNP_MAX_CP;
}

bool validDevice(int32_t d)
{
    return d >= 0 && d < CP_MAX_DEVICES;
}

bool validService(int32_t s)
{
    return s >= 0 && s < MAX_SERVICE;
}

// The lock is released before returning, so the answer can be outdated at once. Code that then
// writes to the slot has to test cp_usage again under its own lock.
int32_t __handle_range_check(int32_t handle)
{
    if (!stackChecks() || !validHandle(handle))
        return -1;
    CPINFO_LOCK();
    const bool used = CpInfo[handle].cp_usage != 0;
    CPINFO_UNLOCK();
    return used ? 1 : -1;
}

// Member pointers let one setter and one getter serve the three text fields with the same locking.
char *CpInfo_t::*const kSearchTarget = &CpInfo_t::searchTarget;
char *CpInfo_t::*const kInterestingTarget = &CpInfo_t::interestingTarget;
char *CpInfo_t::*const kUserAgent = &CpInfo_t::userAgent;

int32_t __handle_set_target(int32_t handle, char *CpInfo_t::*field, const char *text)
{
    if (__handle_range_check(handle) != 1)
        return -1;
    // The copy is made before locking, and a failed copy leaves the old text in place. A null text
    // is accepted and clears the field.
    char *copy = nullptr;
    if (text && !(copy = UPnP_strdup(text)))
        return -1;
    CPINFO_LOCK();
    // The handle may have been unregistered since the range check. Storing the copy then would
    // leave a stale text in a free slot.
    if (!CpInfo[handle].cp_usage) {
        CPINFO_UNLOCK();
        std::free(copy);
        return -1;
    }
    // Freed under the lock because readers duplicate the text under the same lock and so cannot
    // meet a released pointer.
    std::free(CpInfo[handle].*field);
    CpInfo[handle].*field = copy;
    CPINFO_UNLOCK();
    return 1;
}

int32_t __handle_get_target(int32_t handle, char *CpInfo_t::*field, char **out)
{
    if (__handle_range_check(handle) != 1 || !out)
        return -1;
    CPINFO_LOCK();
    const char *text = CpInfo[handle].*field;
    // Duplicated under the lock, so a setter on another thread cannot free the source meanwhile.
    // An unset field and a failed copy both end as -1.
    char *copy = text ? UPnP_strdup(text) : nullptr;
    CPINFO_UNLOCK();
    if (!copy)
        return -1;
    *out = copy;
    return 1;
}

// Queues one request for the stack. With a record, a return of 1 hands the record over; on any
// other result it still belongs to the caller.
int32_t postMessage(int32_t type, int32_t handle, int32_t deviceIndex, int32_t serviceIndex, void *record)
{
    upnp_msg_t msg{};
    msg.type = type;
    msg.arg1 = handle;
    msg.arg2 = deviceIndex;
    msg.arg3 = serviceIndex;
    if (record)
        msg.pdata2 = record;
    else
        msg.arg4 = 1; // report the outcome as event 2
    return SendMessageToStack(cp_qid, &msg);
}

// Builds a request record with its SOAP text, name and id, and queues it. Until the post succeeds,
// each exit has to free the parts made so far.
int32_t sendRequest(int32_t kind, int32_t handle, int32_t deviceIndex, int32_t serviceIndex, const char *name,
                    const char *argName, const char *argValue, int32_t *actionId)
{
    if (!stackChecks() || !validHandle(handle) || !validDevice(deviceIndex) || !validService(serviceIndex) || !name)
        return -1;
    CPINFO_LOCK();
    const bool used = CpInfo[handle].cp_usage != 0;
    CPINFO_UNLOCK();
    if (!used)
        return -1;
    auto *record = static_cast<cp_action_record_t *>(std::calloc(1, sizeof(cp_action_record_t)));
    if (!record)
        return -1;
    if (cpMakeSoapMessage(handle, kind, deviceIndex, serviceIndex, name, argName, argValue, &record->soapRequest) !=
        1) {
        std::free(record);
        return -1;
    }
    record->name = UPnP_strdup(name);
    if (!record->name) {
        std::free(record->soapRequest);
        std::free(record);
        return -1;
    }
    // The id is taken after the SOAP text and name exist, so a failed build uses none up; a failed
    // post does. It is copied to the caller before posting, since the record is given away by a
    // successful post.
    CPINFO_LOCK();
    if (++CpInfo[handle].actionCounter >= kActionCounterWrap)
        CpInfo[handle].actionCounter = 0;
    record->actionId = CpInfo[handle].actionCounter;
    CPINFO_UNLOCK();
    *actionId = record->actionId;

    // A killed control-point task skips the post and leaves rc at -1, so this case shares the
    // cleanup of a failed post.
    int32_t rc = -1;
    if (!ts_task_was_killed(UPNP_TASK_CP))
        rc = postMessage(kind, handle, deviceIndex, serviceIndex, record);
    if (rc != 1) {
        std::free(record->soapRequest);
        std::free(record->name);
        std::free(record);
        return -1;
    }
    return 1;
}

// Checks of a device query; the entry is read under the list lock by `read`.
template <typename Read> int32_t readDevice(int32_t deviceIndex, const void *out, Read read)
{
    if (!stackChecks() || !validDevice(deviceIndex) || !out)
        return -1;
    // The reader runs with the lock held, so UPnP_CP_DeleteDevice cannot remove the entry while it
    // is being copied.
    CPDEVICELIST_LOCK();
    const Device_tag_t &d = CpDeviceList[deviceIndex];
    const int32_t rc = d.Valid ? read(d) : -1;
    CPDEVICELIST_UNLOCK();
    return rc;
}

int32_t copyText(const char *text, char **out)
{
    // Null gives -1 and leaves the output alone, while an empty text is copied and counts as
    // success.
    if (!text)
        return -1;
    *out = UPnP_strdup(text);
    return *out ? 1 : -1;
}

template <size_t N> int32_t getArray(int32_t deviceIndex, char **out, const char (Device_tag_t::*member)[N])
{
    // The fields read here are arrays inside the entry and cannot be null, so a device that never
    // supplied the value yields an empty string and 1.
    return readDevice(deviceIndex, out, [&](const Device_tag_t &d) { return copyText(d.*member, out); });
}

int32_t getInt(int32_t deviceIndex, int32_t *out, int32_t Device_tag_t::*member)
{
    return readDevice(deviceIndex, out, [&](const Device_tag_t &d) {
        *out = d.*member;
        return 1;
    });
}

template <typename Read> int32_t readIcon(int32_t deviceIndex, int32_t iconIndex, const void *out, Read read)
{
    return readDevice(deviceIndex, out, [&](const Device_tag_t &d) {
        // Tested under the same lock as the read, so the count and the icon array belong together.
        if (iconIndex < 0 || iconIndex >= d.iconCount || !d.icons)
            return -1;
        return read(d.icons[iconIndex]);
    });
}

// Builds a list of the valid devices whose power state fits the kind. No match is still a success,
// with a null list and a number of 0.
int32_t __UPnP_CP_GetDeviceList(int32_t kind, lpDevice_info_t **pplpDevices, int32_t *plpDeviceNum)
{
    if (!pplpDevices || !plpDeviceNum)
        return -1;
    auto matches = [kind](const Device_tag_t &d) {
        if (!d.Valid)
            return false;
        switch (kind) {
        // Kind 1 is the union of kinds 2 and 3. A device in power state 3 appears in none of the
        // lists.
        case 0: return d.powerState == 0 || d.powerState == 1;
        case 1: return d.powerState == 2 || d.powerState == 4;
        case 2: return d.powerState == 2;
        default: return d.powerState == 4;
        }
    };
    // Counting and filling share one locked section, so no device can join or leave between the
    // two passes and outgrow the block.
    CPDEVICELIST_LOCK();
    int32_t count = 0;
    for (const Device_tag_t &d : CpDeviceList)
        count += matches(d) ? 1 : 0;
    int32_t rc = 1;
    if (count == 0) {
        *pplpDevices = nullptr;
        *plpDeviceNum = 0;
    } else if (auto *list = static_cast<lpDevice_info_t *>(std::calloc(size_t(count), sizeof(lpDevice_info_t)))) {
        int32_t n = 0;
        for (const Device_tag_t &d : CpDeviceList) {
            if (!matches(d) || std::strlen(d.UDN) >= sizeof list->UDN || !d.friendlyName[0])
                continue;
            std::memcpy(list[n].UDN, d.UDN, std::strlen(d.UDN) + 1);
            // calloc has zeroed the record, so copying at most size - 1 bytes leaves a terminator
            // even when the name is cut.
            std::strncpy(list[n].friendlyName, d.friendlyName, sizeof list[n].friendlyName - 1);
            ++n;
        }
        *pplpDevices = list;
        *plpDeviceNum = count;
    } else {
        rc = -1;
    }
    CPDEVICELIST_UNLOCK();
    return rc;
}

// Returns the position behind the first occurrence: looking for "uuid:" in "uuid:12" gives "12".
// Null means the part is absent.
const char *__UPnP_CP_CStrStrEnd(const char *text, const char *part)
{
    const char *at = std::strstr(text, part);
    return at ? at + std::strlen(part) : nullptr;
}

} // namespace

// Takes a free slot for a client and starts the stack if nobody uses it yet. Each failure undoes
// what was done before it: the copies, the count and, for the last user, the stack.
int32_t UPnP_CP_RegisterCallback(upnp_cp_callback_fn cbfunc, const char *interestingTarget, const char *userAgent,
                                 int32_t extendedEvents, void *cookie, int32_t *pHandle)
{
    if (!cbfunc || !pHandle || !upnp_lib_started())
        return -1;
    char *interesting = interestingTarget ? UPnP_strdup(interestingTarget) : nullptr;
    char *agent = userAgent ? UPnP_strdup(userAgent) : nullptr;
    if ((interestingTarget && !interesting) || (userAgent && !agent)) {
        std::free(interesting);
        std::free(agent);
        return -1;
    }
    // Held across the start, so two first registrations cannot both start the stack.
    pthread_mutex_lock(&upnp_stack_ref_count_mutex);
    if (upnp_stack_ref_count == 0 && UPnPStart() != 1) {
        // Tasks that did start are stopped again, so a failed registration leaves nothing running.
        UPnPStop();
        pthread_mutex_unlock(&upnp_stack_ref_count_mutex);
        std::free(interesting);
        std::free(agent);
        return -1;
    }
    // Counted before a slot is sought, so another client unregistering meanwhile cannot stop the
    // stack under this one.
    __atomic_add_fetch(&upnp_stack_ref_count, 1, __ATOMIC_RELEASE);
    pthread_mutex_unlock(&upnp_stack_ref_count_mutex);

    int32_t handle = -1;
    CPINFO_LOCK();
    // Takes the lowest free slot; the loop ends as soon as handle is set. The slot owns both
    // copies from then on.
    for (int32_t h = 0; h < UPNP_MAX_CP && handle < 0; ++h) {
        CpInfo_t &e = CpInfo[h];
        if (e.cp_usage)
            continue;
        handle = h;
        e.cp_usage = 1;
        e.callback = cbfunc;
        std::free(e.interestingTarget);
        e.interestingTarget = interesting;
        std::free(e.userAgent);
        e.userAgent = agent;
        e.extendedEvents = extendedEvents;
        e.cookie = cookie;
        e.actionTimeout = UPNP_DEFAULT_ACTION_TIMEOUT;
    }
    CPINFO_UNLOCK();
    // With no slot free the count is given back, and the stack stops if this call was its sole
    // user.
    if (handle < 0) {
        pthread_mutex_lock(&upnp_stack_ref_count_mutex);
        if (__atomic_sub_fetch(&upnp_stack_ref_count, 1, __ATOMIC_RELEASE) == 0)
            UPnPStop();
        pthread_mutex_unlock(&upnp_stack_ref_count_mutex);
        std::free(interesting);
        std::free(agent);
        return -1;
    }
    *pHandle = handle;
    // UPnP_CP_UnRegisterCallback kills these task slots, so a reused handle needs them reset
    // before new work.
    for (int32_t k = 0; k < CP_TASK_KIND_COUNT; ++k)
        ts_cp_task_reset(handle, k);
    return 1;
}

// Ends a registration in a fixed order: tell the client, free the slot, drop its subscriptions,
// end its tasks, then release the stack. The cookie must stay valid until the callback has
// returned.
int32_t UPnP_CP_UnRegisterCallback(int32_t handle)
{
    if (!stackChecks() || !validHandle(handle))
        return -1;
    CPINFO_LOCK();
    if (!CpInfo[handle].cp_usage) {
        CPINFO_UNLOCK();
        return -1;
    }
    // Callback and cookie are copied out so that the call happens without the lock; the callback
    // may then use functions that take it. The handle still counts as used at that moment.
    const upnp_cp_callback_fn callback = CpInfo[handle].callback;
    void *cookie = CpInfo[handle].cookie;
    CPINFO_UNLOCK();
    if (callback)
        callback(UPNP_EVENT_UNREGISTERED, nullptr, cookie);
    CPINFO_LOCK();
    CpInfo_t &e = CpInfo[handle];
    // Marking the slot unused first makes later handle checks fail. Nulling the pointers lets a
    // new registration free the old targets without releasing them twice.
    e.cp_usage = 0;
    std::free(e.searchTarget);
    std::free(e.interestingTarget);
    std::free(e.userAgent);
    e.searchTarget = e.interestingTarget = e.userAgent = nullptr;
    CPINFO_UNLOCK();

    cpUnsubscribe_all_with_handle(handle);
    // Kill requests go to each task kind before any join, so the tasks can wind down side by side
    // instead of one after another.
    for (int32_t k = 0; k < CP_TASK_KIND_COUNT; ++k)
        ts_cp_task_kill(handle, k);
    for (int32_t k = 0; k < CP_TASK_KIND_COUNT; ++k)
        if (ts_cp_task_join(handle, k, upnp_durations.slotJoinUsec.load()) != 1)
            noPrintEffect("UPnP_CP_UnRegisterCallback: task kind %d of handle %d did not end\n", k, handle);

    pthread_mutex_lock(&upnp_stack_ref_count_mutex);
    // The test for a positive count keeps it from dropping below zero; reaching zero stops the
    // stack while the mutex still blocks a new start.
    if (upnp_stack_ref_count > 0 && __atomic_sub_fetch(&upnp_stack_ref_count, 1, __ATOMIC_RELEASE) == 0)
        UPnPStop();
    pthread_mutex_unlock(&upnp_stack_ref_count_mutex);
    return 1;
}

// UPnP_CP_MSearch needs this text and registration does not set it, so it has to be called before
// the first search. A null text clears it and makes later searches return -1.
int32_t UPnP_CP_SetSearchTarget(int32_t handle, const char *st)
{
    return __handle_set_target(handle, kSearchTarget, st);
}

int32_t UPnP_CP_GetSearchTarget(int32_t handle, char **out)
{
    return __handle_get_target(handle, kSearchTarget, out);
}

int32_t UPnP_CP_SetInterestingTarget(int32_t handle, const char *text)
{
    return __handle_set_target(handle, kInterestingTarget, text);
}

int32_t UPnP_CP_GetInterestingTarget(int32_t handle, char **out)
{
    return __handle_get_target(handle, kInterestingTarget, out);
}

int32_t UPnP_CP_SetUserAgent(int32_t handle, const char *text)
{
    return __handle_set_target(handle, kUserAgent, text);
}

int32_t UPnP_CP_GetUserAgent(int32_t handle, char **out)
{
    return __handle_get_target(handle, kUserAgent, out);
}

// Applies one user agent to the handles in use. The return value reflects the start-up and
// clean-up calls, not the single assignments.
int32_t UPnP_CP_SetUserAgent_All(const char *text)
{
    if (UPnP_StartUp() != 1)
        return -1;
    for (int32_t h = 0; h < UPNP_MAX_CP; ++h) {
        // The lock is released before the setter runs, because the setter takes it itself and
        // checks the handle again.
        CPINFO_LOCK();
        const bool used = CpInfo[h].cp_usage != 0;
        CPINFO_UNLOCK();
        if (used)
            UPnP_CP_SetUserAgent(h, text);
    }
    return UPnP_CleanUp() == 1 ? 1 : -1;
}

int32_t UPnP_CP_MSearch(int32_t handle, int32_t mx, int32_t waitmode)
{
    if (__handle_range_check(handle) != 1)
        return -1;
    CPINFO_LOCK();
    // Searching works on a private copy, so the lock is not held while sending and the target may
    // change meanwhile.
    char *target = CpInfo[handle].searchTarget ? UPnP_strdup(CpInfo[handle].searchTarget) : nullptr;
    CPINFO_UNLOCK();
    if (!target)
        return -1;
    const int32_t rc = cpSendMSearch(handle, nullptr, mx, target, 1);
    std::free(target);
    // With waitmode set, the caller is held for the response window: an mx of 3 gives 3000000
    // microseconds. The 64-bit cast matters from 2148 seconds on, where a 32-bit product would
    // overflow. The wait does not change the result.
    if (rc == 1 && waitmode && mx > 0)
        upnp_sleep_unless(int64_t(mx) * 1000000, nullptr, 0, 0);
    return rc;
}

// Only the index range is checked here, and 1 says the request was passed on, not that the device
// answered.
int32_t UPnP_CP_ResearchDevice(int32_t deviceIndex)
{
    if (!stackChecks() || !validDevice(deviceIndex))
        return -1;
    cpReSearchDevice(deviceIndex);
    return 1;
}

int32_t UPnP_CP_DeleteDevice(int32_t deviceIndex)
{
    if (!stackChecks() || !validDevice(deviceIndex))
        return -1;
    CPDEVICELIST_LOCK();
    const bool valid = CpDeviceList[deviceIndex].Valid != 0;
    CPDEVICELIST_UNLOCK();
    if (!valid)
        return -1;
    // The timers tied to the device go first, with the list lock released. The entry may vanish in
    // that gap, hence the second test of Valid; if it has, the call still returns 1.
    tm_delete_timers_with_deleted_cd_data(deviceIndex);
    CPDEVICELIST_LOCK();
    if (CpDeviceList[deviceIndex].Valid)
        cpDeleteDeviceEntry(deviceIndex);
    CPDEVICELIST_UNLOCK();
    return 1;
}

// Returns 1 once the request is queued. The outcome of the subscription arrives later as an event,
// which postMessage asks for when there is no record.
int32_t UPnP_CP_Subscribe(int32_t handle, int32_t deviceIndex, int32_t serviceIndex)
{
    if (!stackChecks() || !validHandle(handle) || !validDevice(deviceIndex) || !validService(serviceIndex) ||
        ts_task_was_killed(UPNP_TASK_CP))
        return -1;
    return postMessage(UPNP_SUBSCRIBE_TYPE, handle, deviceIndex, serviceIndex, nullptr);
}

int32_t UPnP_CP_UnSubscribe(int32_t handle, int32_t deviceIndex, int32_t serviceIndex)
{
    if (!stackChecks() || !validHandle(handle) || !validDevice(deviceIndex) || !validService(serviceIndex) ||
        ts_task_was_killed(UPNP_TASK_CP))
        return -1;
    return postMessage(UPNP_UNSUBSCRIBE_TYPE, handle, deviceIndex, serviceIndex, nullptr);
}

int32_t UPnP_CP_SendQuery(int32_t handle, int32_t deviceIndex, int32_t serviceIndex, const char *varName)
{
    int32_t id = 0;
    // The id is dropped, so a caller learns whether the query was queued but cannot match it by
    // number.
    return sendRequest(UPNP_QUERY_TYPE, handle, deviceIndex, serviceIndex, varName, nullptr, nullptr, &id);
}

// Returns the action id, or -1 on failure. Since 0 is a legal id after the counter wraps, compare
// with -1 instead of testing for zero.
int32_t UPnP_CP_SendAction(int32_t handle, int32_t deviceIndex, int32_t serviceIndex, const char *actionName,
                           const char *argName, const char *argValue)
{
    int32_t id = 0;
    if (sendRequest(UPNP_ACTION_TYPE, handle, deviceIndex, serviceIndex, actionName, argName,
                    argValue ? argValue : "", &id) != 1)
        return -1;
    return id;
}

// Raises a flag for the running action and returns without waiting for it to stop. A repeated
// request while the flag is up gives UPNP_CANCEL_PENDING, and with no action running the result is
// UPNP_CANCEL_IDLE.
int32_t UPnP_CP_CancelAction(int32_t handle)
{
    if (!upnp_lib_started() || !validHandle(handle))
        return -1;
    CPINFO_LOCK();
    int32_t rc = 1;
    if (CpInfo[handle].cancelRequested)
        rc = UPNP_CANCEL_PENDING;
    else if (!CpInfo[handle].actionRunning)
        rc = UPNP_CANCEL_IDLE;
    else
        CpInfo[handle].cancelRequested = 1;
    CPINFO_UNLOCK();
    return rc;
}

int32_t UPnP_CP_SetActionTimeout(int32_t handle, uint32_t timeout)
{
    // The limit is tested on the unsigned value, before the cast to int32_t could turn a large
    // number negative.
    if (timeout > uint32_t(UPNP_MAX_ACTION_TIMEOUT) || __handle_range_check(handle) != 1)
        return -1;
    CPINFO_LOCK();
    const bool used = CpInfo[handle].cp_usage != 0;
    if (used)
        CpInfo[handle].actionTimeout = int32_t(timeout);
    CPINFO_UNLOCK();
    return used ? 1 : -1;
}

int32_t UPnP_CP_GetActionTimeout(int32_t handle, int32_t *pTimeout)
{
    if (!pTimeout || __handle_range_check(handle) != 1)
        return -1;
    CPINFO_LOCK();
    *pTimeout = CpInfo[handle].actionTimeout;
    CPINFO_UNLOCK();
    return 1;
}

int32_t UPnP_CP_GetPort(int32_t *pPort)
{
    if (!pPort)
        return -1;
    // The port actually bound (0 when none), so a callback address names where the server is.
    *pPort = ws_bound_port.load();
    // The port has been written by now even when -1 is returned, so the output is set in both
    // cases.
    return upnp_lib_started() ? 1 : -1;
}

int32_t UPnP_CP_SendWOLPacket(const char *)
{
    return 1;
}

// The text getters from here on return a heap copy through out, which the caller owns. An index
// out of range, an entry that is not valid or a null out gives -1.
int32_t UPnP_CP_GetDeviceName(int32_t i, char **out)
{
    return getArray(i, out, &Device_tag_t::friendlyName);
}

int32_t UPnP_CP_GetDeviceModelName(int32_t i, char **out)
{
    return getArray(i, out, &Device_tag_t::modelName);
}

int32_t UPnP_CP_GetDeviceVendorName(int32_t i, char **out)
{
    return getArray(i, out, &Device_tag_t::manufacturer);
}

int32_t UPnP_CP_GetVlmProductCap(int32_t i, char **out)
{
    return getArray(i, out, &Device_tag_t::productCap);
}

int32_t UPnP_CP_GetDeviceUDN(int32_t i, char **out)
{
    return getArray(i, out, &Device_tag_t::UDN);
}

int32_t UPnP_CP_GetDeviceDescURL(int32_t i, char **out)
{
    return getArray(i, out, &Device_tag_t::location);
}

int32_t UPnP_CP_GetRUISUIListURL(int32_t i, char **out)
{
    // copyText is called directly, so a null URL gives -1 instead of an empty text.
    return readDevice(i, out, [&](const Device_tag_t &d) { return copyText(d.uiListURL, out); });
}

int32_t UPnP_CP_GetRUISsavedUIListURL(int32_t i, char **out)
{
    return readDevice(i, out, [&](const Device_tag_t &d) { return copyText(d.savedUIListURL, out); });
}

int32_t UPnP_CP_GetRUISsaveStateStorageURL(int32_t i, char **out)
{
    return readDevice(i, out, [&](const Device_tag_t &d) { return copyText(d.saveStateStorageURL, out); });
}

int32_t UPnP_CP_GetDeviceType(int32_t i, char **out)
{
    return readDevice(i, out, [&](const Device_tag_t &d) {
        // The part behind the marker is returned: "urn:x:device:RemoteControlReceiver:1" gives
        // "RemoteControlReceiver:1". A type without the marker gives -1.
        const char *after = __UPnP_CP_CStrStrEnd(d.deviceType, ":device:");
        return after ? copyText(after, out) : -1;
    });
}

int32_t UPnP_CP_GetDeviceUUID(int32_t i, char **out)
{
    return readDevice(i, out, [&](const Device_tag_t &d) {
        if (!d.UDN[0])
            return -1;
        // A UDN without "uuid:" is handed out whole.
        const char *after = __UPnP_CP_CStrStrEnd(d.UDN, "uuid:");
        return copyText(after ? after : d.UDN, out);
    });
}

// Cuts the host out of the description URL. The text is taken under the list lock and parsed after
// it is released.
int32_t UPnP_CP_GetDeviceIPAddr(int32_t i, char **out)
{
    char url[257];
    const int32_t rc = readDevice(i, out, [&](const Device_tag_t &d) {
        // The buffer holds 256 characters and the terminator; a longer location is refused rather
        // than cut.
        if (!d.location[0] || std::strlen(d.location) >= 257)
            return -1;
        std::memcpy(url, d.location, std::strlen(d.location) + 1);
        return 1;
    });
    if (rc != 1)
        return -1;
    // The scheme is found in upper or lower case, and the 7 below is its length.
    const char *scheme = strcasestr(url, "http://");
    if (!scheme)
        return -1;
    const char *host = scheme + 7;
    // A port's colon ends the host, otherwise the first slash does: "tv:80/d.xml" and "tv/d.xml"
    // both give "tv". With neither, the call fails.
    const char *end = std::strchr(host, ':');
    if (!end)
        end = std::strchr(host, '/');
    if (!end)
        return -1;
    char *ip = static_cast<char *>(std::malloc(size_t(end - host) + 1));
    if (!ip)
        return -1;
    std::memcpy(ip, host, size_t(end - host));
    ip[end - host] = '\0';
    *out = ip;
    return 1;
}

int32_t UPnP_CP_GetDeviceAdditionType(int32_t i, int32_t *out)
{
    return getInt(i, out, &Device_tag_t::additionType);
}

// The return value only says whether the entry is valid; the answer itself is in out. Unlike the
// getters built on readDevice, this one accepts a null out, for a plain validity check.
int32_t UPnP_CP_IsVelmoraDevice(int32_t i, int32_t *out)
{
    if (!stackChecks() || !validDevice(i))
        return -1;
    CPDEVICELIST_LOCK();
    const Device_tag_t &d = CpDeviceList[i];
    const int32_t rc = d.Valid ? 1 : -1;
    if (d.Valid && out)
        *out = d.bVelmoraDevice;
    CPDEVICELIST_UNLOCK();
    return rc;
}

int32_t UPnP_CP_GetDeviceIconNum(int32_t i, int32_t *out)
{
    return getInt(i, out, &Device_tag_t::iconCount);
}

int32_t UPnP_CP_GetUploadCapabilityAudio(int32_t i, int32_t *out)
{
    return getInt(i, out, &Device_tag_t::bAudioUpload);
}

int32_t UPnP_CP_GetUploadCapabilityImage(int32_t i, int32_t *out)
{
    return getInt(i, out, &Device_tag_t::bImageUpload);
}

int32_t UPnP_CP_GetUploadCapabilityAV(int32_t i, int32_t *out)
{
    return getInt(i, out, &Device_tag_t::bAVUpload);
}

int32_t UPnP_CP_GetUploadCapabilityContainer(int32_t i, int32_t *out)
{
    return getInt(i, out, &Device_tag_t::bCreateChildContainer);
}

// The icon index must lie in 0 to iconCount - 1, as UPnP_CP_GetDeviceIconNum reports it, and is
// checked again on each call.
int32_t UPnP_CP_GetDeviceIconMime(int32_t i, int32_t icon, char **out)
{
    return readIcon(i, icon, out, [&](const cp_icon_t &c) { return copyText(c.mimetype, out); });
}

int32_t UPnP_CP_GetDeviceIconURL(int32_t i, int32_t icon, char **out)
{
    return readIcon(i, icon, out, [&](const cp_icon_t &c) { return copyText(c.url, out); });
}

int32_t UPnP_CP_GetDeviceIconWidth(int32_t i, int32_t icon, int32_t *out)
{
    // The comma expression stores the value and then yields 1 as the result code.
    return readIcon(i, icon, out, [&](const cp_icon_t &c) { return *out = c.width, 1; });
}

int32_t UPnP_CP_GetDeviceIconHeight(int32_t i, int32_t icon, int32_t *out)
{
    return readIcon(i, icon, out, [&](const cp_icon_t &c) { return *out = c.height, 1; });
}

int32_t UPnP_CP_GetDeivceIconDepth(int32_t i, int32_t icon, int32_t *out)
{
    return readIcon(i, icon, out, [&](const cp_icon_t &c) { return *out = c.depth, 1; });
}

// Writes the indexes of valid entries in ascending order. No size is passed in, so pdidx needs
// room for CP_MAX_DEVICES numbers.
int32_t UPnP_CP_GetCurrentCDLists(int32_t *pdidx, int32_t *pNum)
{
    if (!stackChecks() || !pdidx || !pNum)
        return -1;
    int32_t n = 0;
    CPDEVICELIST_LOCK();
    for (int32_t i = 0; i < CP_MAX_DEVICES; ++i)
        if (CpDeviceList[i].Valid)
            pdidx[n++] = i;
    CPDEVICELIST_UNLOCK();
    *pNum = n;
    return 1;
}

// A name that is not found, or a null one, still returns 1; look at *pdidx, which is then -1. The
// comparison is exact and case-sensitive.
int32_t UPnP_CP_FindDeviceIndexByFriendlyName(const char *name, int32_t *pdidx)
{
    if (!stackChecks() || !pdidx)
        return -1;
    *pdidx = -1;
    if (!name)
        return 1;
    CPDEVICELIST_LOCK();
    // The loop runs to the end, so among devices with the same name the one with the highest index
    // is reported.
    for (int32_t i = 0; i < CP_MAX_DEVICES; ++i)
        if (CpDeviceList[i].Valid && std::strcmp(CpDeviceList[i].friendlyName, name) == 0)
            *pdidx = i;
    CPDEVICELIST_UNLOCK();
    return 1;
}

// Matches any part of the UDN, so a UUID without its "uuid:" lead finds the device, and an empty
// text finds the first valid one. Unlike the search by name, a miss returns -1 and leaves *pdidx
// untouched.
int32_t UPnP_CP_GetDeviceIdxByUDN(const char *text, int32_t *pdidx)
{
    if (!stackChecks() || !text || !pdidx)
        return -1;
    int32_t found = -1;
    CPDEVICELIST_LOCK();
    for (int32_t i = 0; i < CP_MAX_DEVICES && found < 0; ++i)
        if (CpDeviceList[i].Valid && std::strstr(CpDeviceList[i].UDN, text))
            found = i;
    CPDEVICELIST_UNLOCK();
    if (found < 0)
        return -1;
    *pdidx = found;
    return 1;
}

// Reports the first service whose type contains the text, so a type can be given without its
// version. The position is written only on a hit.
int32_t UPnP_CP_FindServiceInDevice(int32_t deviceIndex, const char *text, int32_t *psidx)
{
    if (!text)
        return -1;
    return readDevice(deviceIndex, psidx, [&](const Device_tag_t &d) {
        for (int32_t s = 0; s < d.numservice && d.services; ++s)
            if (std::strstr(d.services[s].serviceType, text)) {
                *psidx = s;
                return 1;
            }
        return -1;
    });
}

// This and the next three calls differ in the power state they select: 0 or 1 here, then 2 or 4, 2
// alone, and 4 alone. A returned list is a single block, so one free releases it.
int32_t UPnP_CP_GetActiveDeviceList(lpDevice_info_t **pp, int32_t *pn)
{
    return __UPnP_CP_GetDeviceList(0, pp, pn);
}

int32_t UPnP_CP_GetInactiveDeviceList(lpDevice_info_t **pp, int32_t *pn)
{
    return __UPnP_CP_GetDeviceList(1, pp, pn);
}

int32_t UPnP_CP_GetDeepSleepOnlineDeviceList(lpDevice_info_t **pp, int32_t *pn)
{
    return __UPnP_CP_GetDeviceList(2, pp, pn);
}

int32_t UPnP_CP_GetDeepSleepOfflineDeviceList(lpDevice_info_t **pp, int32_t *pn)
{
    return __UPnP_CP_GetDeviceList(3, pp, pn);
}

} // namespace qm::discovery
