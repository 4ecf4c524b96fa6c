#include "remote/discovery/UpnpDeviceList.h"

#include "remote/discovery/UpnpCpInfo.h"
#include "remote/discovery/UpnpHttpUtil.h"
#include "remote/discovery/UpnpMSearch.h"
#include "remote/discovery/UpnpTimer.h"

#include <arpa/inet.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace qm::discovery {

Device_tag_t CpDeviceList[CP_MAX_DEVICES];
pthread_mutex_t CpDeviceListMutex;
cp_download_fn cp_download_description = UPnPDownloadXmlDoc2;

namespace {

// Index of the most recently added entry, where the search for a free one begins. Under the list lock.
int32_t last = -1;

constexpr int32_t kReSearchWait = CP_RESEARCH_MX + 3; // seconds a re-searched device has to answer
// What addDeviceElement gives when no entry is free: nothing was wrong with the description.
constexpr int32_t kListFull = -2;

int32_t upTime()
{
    return int32_t(DLNA_up_time.load());
}

template <size_t N>
void copyText(char (&dst)[N], const char *src)
{
    std::snprintf(dst, N, "%s", src ? src : "");
}

// The UDN of an announcement: its USN up to the first "::urn" (the whole USN without one).
std::string udnOfUsn(const char *usn)
{
    const char *urn = std::strstr(usn, "::urn");
    return std::string(usn, urn ? size_t(urn - usn) : std::strlen(usn)).substr(0, 256);
}

// Descriptions that failed lately, by device and location, each until its wait is over. Bounded,
// so that a flood of bad devices cannot grow it: a new one takes the place of the one whose wait
// ends first. Guarded by g_failedMutex, a leaf lock.
struct FailedDescription {
    std::string udn;
    std::string location;
    int32_t until = 0;
};
constexpr size_t kFailedDescriptionsMax = 64;
std::mutex g_failedMutex;
std::vector<FailedDescription> g_failed;

void rememberFailedDescription(const std::string &udn, const char *location)
{
    const int32_t until = upTime() + upnp_durations.failedDescriptionWaitSec.load();
    std::lock_guard lock(g_failedMutex);
    for (FailedDescription &f : g_failed) {
        if (f.udn == udn && f.location == location) {
            f.until = until;
            return;
        }
    }
    if (g_failed.size() < kFailedDescriptionsMax) {
        g_failed.push_back({udn, location, until});
        return;
    }
    *std::min_element(g_failed.begin(), g_failed.end(),
                      [](const FailedDescription &a, const FailedDescription &b) { return a.until < b.until; }) =
        {udn, location, until};
}

bool descriptionFailedLately(const std::string &udn, const char *location)
{
    const int32_t now = upTime();
    std::lock_guard lock(g_failedMutex);
    for (const FailedDescription &f : g_failed)
        if (f.udn == udn && f.location == location)
            return now < f.until;
    return false;
}

// With the list lock held: the entry still holds the device of that UDN.
bool entryIs(int32_t index, const char *udn)
{
    const Device_tag_t &e = CpDeviceList[index];
    return e.Valid != 0 && std::strcmp(e.UDN, udn) == 0;
}

void setDeviceTimer(int32_t type, int32_t index, int32_t seconds)
{
    if (ts_task_was_killed(UPNP_TASK_TIMER))
        return;
    upnp_msg_t msg{};
    msg.type = type;
    msg.arg1 = index;
    if (tm_set_timer(cp_qid, &msg, seconds) < 0)
        noPrintEffect("no timer for device %d", index);
}

enum class Report { Added, Removed, Refreshed };

// Calls back every control point concerned (its interesting target occurs in `match`), with the list
// lock held on entry and on return and both locks released around each call. While they are
// released the entry may be removed and its index taken by another device: the walk then stops,
// and the result false tells the caller to leave the entry alone.
bool callBack(int32_t index, const char *udn, const char *match, Report kind, const cp_callback_info_t &info,
              int32_t reason, bool wokeUp)
{
    bool same = true;
    CPINFO_LOCK();
    for (int32_t h = 0; h < UPNP_MAX_CP && same; ++h) {
        if (ts_task_was_killed(UPNP_TASK_CP))
            break;
        if (!cpInfoIsConcerned(h, match))
            continue;
        const upnp_cp_callback_fn fn = CpInfo[h].callback;
        void *const cookie = CpInfo[h].cookie;
        const bool extended = CpInfo[h].extendedEvents != 0;
        if (!fn || (!extended && kind == Report::Refreshed && !wokeUp))
            continue;
        CPINFO_UNLOCK();
        CPDEVICELIST_UNLOCK();
        char indexText[16];
        std::snprintf(indexText, sizeof indexText, "%d", index);
        if (extended) {
            cp_callback_info_t copy = info;
            fn(UPNP_EVENT_DEVICE_CHANGED, &copy, cookie);
        } else if (kind == Report::Removed) {
            cp_device_removed_t removed{indexText, reason};
            fn(UPNP_EVENT_DEVICE_REMOVED, &removed, cookie);
        } else {
            fn(UPNP_EVENT_DEVICE_ADDED, indexText, cookie);
        }
        CPDEVICELIST_LOCK();
        CPINFO_LOCK();
        same = entryIs(index, udn);
    }
    CPINFO_UNLOCK();
    return same;
}

// With the list lock held: reports the removal of a present entry with `reason`, then releases it
// with its expiry timer when it is still the same device.
void removeReported(int32_t index, int32_t reason)
{
    Device_tag_t &e = CpDeviceList[index];
    char udn[sizeof e.UDN];
    char type[sizeof e.deviceType];
    copyText(udn, e.UDN);
    copyText(type, e.deviceType);
    cp_callback_info_t info{};
    info.deviceIndex = index;
    info.powerState = CP_POWER_NOT_REPORTED;
    info.reason = reason;
    if (callBack(index, udn, type, Report::Removed, info, reason, false)) {
        tm_delete_timers_with_deleted_cd_data(index);
        cpDeleteDeviceEntry(index);
    }
}

// First handle whose interesting target is unset or occurs in `text`; -1 when none.
int32_t firstConcerned(const char *text)
{
    int32_t handle = -1;
    CPINFO_LOCK();
    for (int32_t h = 0; h < UPNP_MAX_CP && handle < 0; ++h)
        if (cpInfoIsConcerned(h, text))
            handle = h;
    CPINFO_UNLOCK();
    return handle;
}

// Starts the search for one device by its UDN. With `expectUdn`, only while the entry still holds
// that device (the caller released the lock in between).
int32_t reSearchDevice(int32_t index, const char *expectUdn)
{
    if (index < 0 || index >= CP_MAX_DEVICES)
        return -1;
    char udn[sizeof CpDeviceList[0].UDN];
    char type[sizeof CpDeviceList[0].deviceType];
    CPDEVICELIST_LOCK();
    const Device_tag_t &e = CpDeviceList[index];
    if (e.Valid == 0 || (expectUdn && std::strcmp(e.UDN, expectUdn) != 0)) {
        CPDEVICELIST_UNLOCK();
        return -1;
    }
    copyText(udn, e.UDN);
    copyText(type, e.deviceType);
    CPDEVICELIST_UNLOCK();

    const int32_t handle = firstConcerned(type);
    CPDEVICELIST_LOCK();
    if (!entryIs(index, udn)) {
        CPDEVICELIST_UNLOCK();
        return -1;
    }
    if (udn[0] == '\0' || handle < 0) {
        // Nobody wants it any more: drop it without telling anyone.
        tm_delete_timers_with_deleted_cd_data(index);
        cpDeleteDeviceEntry(index);
        CPDEVICELIST_UNLOCK();
        return -1;
    }
    tm_delete_researchdevice_timeout_timer(index);
    CpDeviceList[index].Valid = 2;
    // Set while the entry is known to be this device, so a late check never meets another one.
    setDeviceTimer(RESEARCHDEVICE_TIMEOUT_TYPE, index, kReSearchWait);
    CPDEVICELIST_UNLOCK();
    cpSendMSearch(handle, nullptr, CP_RESEARCH_MX, udn, 0);
    return 1;
}

// Reads one device element of a description into a free entry and reports it; 1 when added or
// skipped, -1 for a failure that ends the whole addition.
int32_t addDeviceElement(const cp_description_t &desc, DomNode *device, const char *usn, const char *location,
                         int32_t maxAge, int32_t fromNotify, const char *localAddr, cp_callback_info_t *info)
{
    CPDEVICELIST_LOCK();
    int32_t index = -1;
    for (int32_t k = 1; k <= CP_MAX_DEVICES && index < 0; ++k) {
        const int32_t j = ((last + k) % CP_MAX_DEVICES + CP_MAX_DEVICES) % CP_MAX_DEVICES;
        if (CpDeviceList[j].Valid == 0)
            index = j;
    }
    if (index < 0) {
        CPDEVICELIST_UNLOCK();
        noPrintEffect("device list full");
        return kListFull;
    }
    Device_tag_t &e = CpDeviceList[index];
    std::memset(&e, 0, sizeof e);
    auto leave = [&](int32_t result) {
        CleanDeviceOwned(&e);
        std::memset(&e, 0, sizeof e);
        CPDEVICELIST_UNLOCK();
        return result;
    };

    if (ParseDeviceType(device, &e) != 1 || std::strlen(location) > CP_URL_MAX)
        return leave(-1);
    copyText(e.location, location);
    ParseDevicePresURL(&desc, device, &e);
    ParseDLNACap(device, &e);
    if (ParseUDN(device, &e) != 1)
        return leave(-1);
    if (firstConcerned(e.deviceType) < 0)
        return leave(1);
    const std::string key = std::string(e.UDN) + "::" + e.deviceType;
    for (int32_t j = 0; j < CP_MAX_DEVICES; ++j) {
        const Device_tag_t &o = CpDeviceList[j];
        if (j != index && o.Valid != 0 && (std::string(o.UDN) + "::" + o.deviceType).compare(0, key.size(), key) == 0)
            return leave(1);
    }
    if (ParseFriendlyName(device, &e) != 1)
        return leave(-1);
    if (!std::strstr(usn, e.UDN))
        return leave(1); // another device of the same description
    if (ParseManufacturer(device, &e) != 1 || ParseModelName(device, &e) != 1)
        return leave(-1);
    ParseProductCap(device, &e);
    if (ParseDeviceIcon(device, desc.baseURL, &e) != 1 || ParseRUIS(device, &e) != 1 ||
        ParseService(device, desc.baseURL, &e) != 1)
        return leave(-1);

    setDeviceTimer(CD_EXPIRATION_TIMEOUT_TYPE, index, maxAge);
    e.powerState = info->powerState;
    e.sleepPeriod = info->sleepPeriod;
    e.registrationState = info->registrationState;
    e.TimeOut = maxAge;
    e.aliveTime = upTime();
    e.bCheckingMultipleInterface = 0;
    copyText(e.localIPAddr, localAddr);
    e.additionType = fromNotify;
    e.Valid = 1;
    last = index;

    info->deviceIndex = index;
    info->bLowPowerDevice = e.bLowPowerDevice;
    info->reason = CP_REASON_ADDED;
    char udn[sizeof e.UDN];
    char type[sizeof e.deviceType];
    copyText(udn, e.UDN);
    copyText(type, e.deviceType);
    callBack(index, udn, type, Report::Added, *info, CP_REASON_ADDED, false);
    CPDEVICELIST_UNLOCK();
    return 1;
}

} // namespace

int32_t cpDescInitialize()
{
    pthread_mutex_init(&CpDeviceListMutex, nullptr);
    upnp_watched_locks[UPNP_WATCHED_DEVICELIST].mutex = &CpDeviceListMutex;
    CPDEVICELIST_LOCK();
    std::memset(CpDeviceList, 0, sizeof CpDeviceList);
    last = -1;
    CPDEVICELIST_UNLOCK();
    std::lock_guard lock(g_failedMutex);
    g_failed.clear();
    return 1;
}

int32_t cpDescFinalize()
{
    CPDEVICELIST_LOCK();
    for (int32_t i = 0; i < CP_MAX_DEVICES; ++i) {
        if (CpDeviceList[i].Valid == 0)
            continue;
        tm_delete_timers_with_deleted_cd_data(i);
        cpDeleteDeviceEntry(i);
    }
    CPDEVICELIST_UNLOCK();
    upnp_watched_locks[UPNP_WATCHED_DEVICELIST].mutex = nullptr;
    pthread_mutex_destroy(&CpDeviceListMutex);
    return 1;
}

int32_t cpDeviceCanBeTaken(const char *usn, const char *location)
{
    if (!usn || !location)
        return 1; // cpAddDevice refuses it
    const std::string udn = udnOfUsn(usn);
    bool held = false;
    bool free = false;
    CPDEVICELIST_LOCK();
    for (const Device_tag_t &e : CpDeviceList) {
        held = held || (e.Valid != 0 && udn == e.UDN);
        free = free || e.Valid == 0;
    }
    CPDEVICELIST_UNLOCK();
    if (held)
        return 1;
    return free && !descriptionFailedLately(udn, location) ? 1 : 0;
}

int32_t cpAddDevice(int32_t handle, const char *usn, const char *location, int32_t maxAge, int32_t fromNotify,
                    cp_callback_info_t *info)
{
    if (!usn || !location || !info || std::strlen(usn) > 256)
        return -1;
    const std::string udn = udnOfUsn(usn);
    if (refreshCpDeviceList(usn, location, maxAge, info, udn.c_str()) == 1)
        return 1;
    // A full list drops a new device anyway, and a description that just failed fails again:
    // neither is fetched.
    if (cpDeviceCanBeTaken(usn, location) == 0)
        return -1;

    char *userAgent = nullptr;
    bool inUse = false;
    bool copied = true;
    CPINFO_LOCK();
    if (handle >= 0 && handle < UPNP_MAX_CP && CpInfo[handle].cp_usage) {
        inUse = true;
        if (CpInfo[handle].userAgent) {
            userAgent = UPnP_strdup(CpInfo[handle].userAgent);
            copied = userAgent != nullptr;
        }
    }
    CPINFO_UNLOCK();
    if (!inUse || !copied)
        return -1;

    // A download cut short because the control point stops says nothing about the description.
    const auto failed = [&] {
        if (cpDownloadCanProgressInAddDevRes(handle))
            rememberFailedDescription(udn, location);
        return -1;
    };
    char *doc = nullptr;
    char localAddr[16] = {};
    const int downloaded =
        cp_download_description(userAgent, location, &doc, localAddr, cpDownloadCanProgressInAddDevRes, handle);
    std::free(userAgent);
    if (downloaded != 1 || !doc) {
        std::free(doc);
        return failed();
    }
    cp_description_t desc;
    if (cpReadDescription(doc, location, &desc) != 1) {
        std::free(doc);
        return failed();
    }
    int32_t result = 1;
    const int32_t count = GetLengthDomNodeList(desc.devices);
    for (int32_t i = 0; i < count && result == 1; ++i)
        result = addDeviceElement(desc, ItemDomNodeList(desc.devices, i), usn, location, maxAge, fromNotify, localAddr,
                                  info);
    cpFreeDescription(&desc);
    std::free(doc);
    if (result == kListFull)
        return -1;
    return result == 1 ? 1 : failed();
}

int32_t refreshCpDeviceList(const char *usn, const char *location, int32_t maxAge, cp_callback_info_t *info,
                            const char *udn)
{
    if (!usn || !location || !info || !udn)
        return -1;
    CPDEVICELIST_LOCK();
    int32_t index = -1;
    for (int32_t i = 0; i < CP_MAX_DEVICES && index < 0; ++i)
        if (CpDeviceList[i].Valid != 0 && std::strcmp(CpDeviceList[i].UDN, udn) == 0)
            index = i;
    if (index < 0) {
        CPDEVICELIST_UNLOCK();
        return -1;
    }
    Device_tag_t &e = CpDeviceList[index];
    if (e.location[0] == '\0' || std::strstr(location, e.location)) {
        const int32_t oldPowerState = e.powerState;
        e.powerState = info->powerState;
        e.sleepPeriod = info->sleepPeriod;
        e.registrationState = info->registrationState;
        e.TimeOut = maxAge;
        e.aliveTime = upTime();
        e.bCheckingMultipleInterface = 0;
        e.Valid = 1;
        // Timers are changed under the list lock (it comes before the timer lock), so they always
        // belong to this device.
        tm_delete_researchdevice_timeout_timer(index);
        tm_delete_timers_with_deleted_cd_data(index);
        setDeviceTimer(CD_EXPIRATION_TIMEOUT_TYPE, index, maxAge);
        info->deviceIndex = index;
        info->reason = CP_REASON_REFRESHED;
        char entryUdn[sizeof e.UDN];
        copyText(entryUdn, e.UDN);
        callBack(index, entryUdn, usn, Report::Refreshed, *info, CP_REASON_REFRESHED,
                 ChangeFromByeByeToAlive(oldPowerState, info->powerState) == 1);
        CPDEVICELIST_UNLOCK();
        return 1;
    }
    // Another address: search the device again unless it is this computer's, the entry is fresh or
    // a check already runs; it keeps its address when it answers there.
    if (is_it_from_local_device_or_insuffienct_mem(location) || upTime() - e.aliveTime <= 10 ||
        e.bCheckingMultipleInterface) {
        CPDEVICELIST_UNLOCK();
        return 1;
    }
    e.bCheckingMultipleInterface = 1;
    char entryUdn[sizeof e.UDN];
    copyText(entryUdn, e.UDN);
    CPDEVICELIST_UNLOCK();
    if (reSearchDevice(index, entryUdn) != 1) {
        CPDEVICELIST_LOCK();
        if (entryIs(index, entryUdn))
            CpDeviceList[index].bCheckingMultipleInterface = 0;
        CPDEVICELIST_UNLOCK();
    }
    return 1;
}

int32_t cpDeleteDevice(const char *usn, int32_t reason, cp_callback_info_t *info)
{
    if (!usn || !info)
        return -1;
    CPDEVICELIST_LOCK();
    int32_t index = -1;
    for (int32_t i = 0; i < CP_MAX_DEVICES && index < 0; ++i) {
        const Device_tag_t &e = CpDeviceList[i];
        if (e.Valid != 0 && e.UDN[0] && std::strstr(usn, e.UDN))
            index = i;
    }
    if (index < 0) {
        CPDEVICELIST_UNLOCK();
        noPrintEffect("Not Found in the Device List..Already Deleted.");
        return -1;
    }
    Device_tag_t &e = CpDeviceList[index];
    for (int32_t s = 0; s < e.numservice && e.services; ++s) {
        for (cp_subscription_t &slot : e.services[s].subscriptions) {
            if (slot.state != 1)
                continue;
            slot.state = 0;
            slot.SID[0] = '\0';
            tm_delete_renew_type_timers(slot.owner, index, s);
        }
    }
    char udn[sizeof e.UDN];
    char type[sizeof e.deviceType];
    copyText(udn, e.UDN);
    copyText(type, e.deviceType);
    info->deviceIndex = index;
    if (callBack(index, udn, type, Report::Removed, *info, reason, false)) {
        tm_delete_timers_with_deleted_cd_data(index);
        if (info->reason == CP_REASON_REFRESHED) {
            // Gone to sleep: kept, and searched for again after its sleep period.
            if (info->sleepPeriod >= 1)
                setDeviceTimer(CD_EXPIRATION_TIMEOUT_TYPE, index, info->sleepPeriod);
            CpDeviceList[index].powerState = info->powerState;
            CpDeviceList[index].sleepPeriod = info->sleepPeriod;
            CpDeviceList[index].registrationState = info->registrationState;
        } else {
            cpDeleteDeviceEntry(index);
        }
    }
    CPDEVICELIST_UNLOCK();
    return 1;
}

void cpCDTimeout(int32_t index)
{
    if (index < 0 || index >= CP_MAX_DEVICES)
        return;
    cpReSearchDevice(index);
}

int32_t cpReSearchDevice(int32_t index)
{
    return reSearchDevice(index, nullptr);
}

int32_t cpReSearchDevice2(int32_t index)
{
    return reSearchDevice(index, nullptr);
}

void cpCheckDevice(int32_t index)
{
    if (index < 0 || index >= CP_MAX_DEVICES)
        return;
    CPDEVICELIST_LOCK();
    if (CpDeviceList[index].Valid != 2) {
        CPDEVICELIST_UNLOCK();
        return; // it answered
    }
    const bool addressCheck = CpDeviceList[index].bCheckingMultipleInterface != 0;
    removeReported(index, CP_REASON_LOST);
    CPDEVICELIST_UNLOCK();
    // It did not answer at its old address: search anew so it is added with its new one.
    if (addressCheck)
        cpSendMSearchFromAllCP(nullptr, cp_msearch_max_delay.load());
}

void cpCheckAllDevices()
{
    for (int32_t i = 0; i < CP_MAX_DEVICES; ++i) {
        CPDEVICELIST_LOCK();
        if (CpDeviceList[i].Valid == 2)
            removeReported(i, CP_REASON_LOST);
        CPDEVICELIST_UNLOCK();
    }
}

void cp_process_cp_in_ipaddr_del(const upnp_ip_addrs_t *removed)
{
    if (!removed)
        return;
    for (int32_t i = 0; i < CP_MAX_DEVICES; ++i) {
        CPDEVICELIST_LOCK();
        if (CpDeviceList[i].Valid != 0 && is_one_of_ip_addrs(CpDeviceList[i].localIPAddr, removed))
            removeReported(i, CP_REASON_ADDRESS_GONE);
        CPDEVICELIST_UNLOCK();
    }
}

void cpDeleteDeviceEntry(int32_t index)
{
    if (index < 0 || index >= CP_MAX_DEVICES || CpDeviceList[index].Valid == 0)
        return;
    Device_tag_t &e = CpDeviceList[index];
    CleanDeviceOwned(&e);
    for (char *text : {e.localIPAddr, e.deviceType, e.UDN, e.location, e.friendlyName, e.modelName, e.presURL,
                       e.manufacturer, e.productCap, e.printProfiles})
        text[0] = '\0';
    e.Valid = 0;
    // A check still pending for this index would otherwise meet the next device to take it.
    tm_delete_researchdevice_timeout_timer(index);
}

int cpDownloadCanProgressInAddDevRes(int handle)
{
    return ts_cp_task_was_killed(handle, CP_TASK_ADD_DEVICE) ? 0 : 1;
}

int is_one_of_ip_addrs(const char *text, const upnp_ip_addrs_t *list)
{
    if (!text || !list)
        return 0;
    for (int32_t i = 0; i < list->count && i < UPNP_MAX_IP_ADDRS; ++i) {
        char dotted[INET_ADDRSTRLEN];
        in_addr a{};
        a.s_addr = list->ip[i];
        if (inet_ntop(AF_INET, &a, dotted, sizeof dotted) && std::strcmp(dotted, text) == 0)
            return 1;
    }
    return 0;
}

int is_it_from_local_device_or_insuffienct_mem(const char *location)
{
    char *copy = UPnP_strdup(location);
    if (!copy)
        return 1;
    char host[16] = {};
    const bool parsed = ParseControlURL(copy, host, nullptr) >= 0;
    std::free(copy);
    if (!parsed)
        return 0;
    upnp_ip_addrs_t mine{};
    GetActiveIPAddrs(&mine);
    return is_one_of_ip_addrs(host, &mine);
}

int ChangeFromByeByeToAlive(int32_t oldPowerState, int32_t newPowerState)
{
    return (oldPowerState == 2 || oldPowerState == 4) && (newPowerState == 0 || newPowerState == 1) ? 1 : 0;
}

void cpPrintAllDevice()
{
    PrintDeviceListEntries();
}

void PrintDeviceListEntries()
{
    CPDEVICELIST_LOCK();
    for (int32_t i = 0; i < CP_MAX_DEVICES; ++i) {
        const Device_tag_t &e = CpDeviceList[i];
        if (e.Valid != 0)
            noPrintEffect("[%d] %s %s %s %s", i, e.UDN, e.deviceType, e.friendlyName, e.location);
    }
    CPDEVICELIST_UNLOCK();
}

} // namespace qm::discovery
