/*
 * Keeps a list of the UPnP devices found on the network and downloads files over HTTP for its
 * callers. Discovery events enter through ControlPoint_UPnPCallback; an announcement puts a
 * placeholder in processingList, its description is downloaded, and the devices described there go
 * into deviceList and are reported to the device callback. Both lists are used under listMutex.
 * Network steps are bracketed by ControlPoint_StartUpnpAction and ControlPoint_CompleteUpnpAction,
 * whose count lets a stop or termination wait for work in progress. The order of use is
 * ControlPoint_Create, one of the start functions, ControlPoint_StopClient, then
 * ControlPoint_Terminate, which also stops a client still started.
 */
#include "dms/server/DMS_ControlPoint.h"

#include "dms/debug/ZLT_Debug.h"
#include "dms/debug/ZLT_Error.h"
#include "dms/device/DLNA_XmlHelper.h"
#include "upnp/api/UpnpCtrlpt.h"
#include "upnp/api/UpnpErrors.h"
#include "upnp/http/HttpClientStream.h"
#include "upnp/net/Uri.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <set>
#include <string>
#include <unistd.h>

namespace {

const int kSearchMx = 10;
const int kPeriodicReserved = 2;
const int kHttpTimeout = 20;
const size_t kChunk = 131072;
// Together with the next constant this bounds the wait in ControlPoint_StopClient: 20 checks of at
// most 5 seconds, so about 100 seconds before it goes on with actions still pending.
const int kStopChecks = 20;
const int kStopCheckSeconds = 5;
const uint32_t kActionLockWaitMs = 2000;
const uint64_t kDefaultDownloadCap = 16u * 1024 * 1024;

// Atomic because readInto reads it on downloading threads while ControlPoint_SetDownloadCap may
// change it.
std::atomic<uint64_t> gDownloadCap{kDefaultDownloadCap};

// ControlPoint_RefreshServer picks the renderer by its position, index 1, and
// ControlPoint_StartCPClient passes the length 3 as a literal, so a change to this list must be
// carried into both.
const char *const kSearchTargets[] = {"urn:schemas-upnp-org:device:MediaServer:1",
                                      "urn:schemas-upnp-org:device:MediaRenderer:1",
                                      "urn:schemas-upnp-org:device:WANConnectionDevice:1"};

// The control points alive. A stack callback reaches one only through this registry, so one
// that is being freed is never entered.
std::mutex gRegistryMutex;
// Waited on with gRegistryMutex by ControlPoint_Terminate, and signalled each time a callback
// lowers callbacksRunning.
std::condition_variable gCallbacksDone;
std::set<ControlPoint *> gLive;

// Holds the control point's list mutex for a scope, so the early returns in the functions below
// release it too. Copying is deleted because a copy would release the same mutex a second time.
class ListLock {
public:
    explicit ListLock(ControlPoint *cp) : mutex_(cp->listMutex) { ZLT_OS_MutexLock(mutex_); }
    ~ListLock() { ZLT_OS_MutexRelease(mutex_); }
    ListLock(const ListLock &) = delete;
    ListLock &operator=(const ListLock &) = delete;

private:
    ZLT_OS_Mutex *mutex_;
};

// Given to both lists as their element destructor, which makes the lists the owners of the devices
// added to them.
void destroyDevice(void *element)
{
    Device_TerminateDevice(static_cast<Device *>(element));
}

// The caller must hold the list lock, and may use the returned device only while it holds it,
// since another thread can remove the device afterwards.
Device *findDevice(LinearListMap *list, const char *udn)
{
    return static_cast<Device *>(list->ops->find(udn, ControlPoint_Key_NComparator, list));
}

const char *typeName(uint32_t type)
{
    switch (type) {
    case DLNA_DEVICE_MEDIA_SERVER_1:
        return "ZV_UPNP_DEVICE_SERVER_1";
    case DLNA_DEVICE_MEDIA_RENDERER_1:
        return "ZV_UPNP_DEVICE_RENDERER_1";
    case CP_DEVICE_TYPE_WAN_CONNECTION_DEVICE:
        return "ZV_UPNP_DEVICE_WANCONNECTIONDEVICE_1";
    default:
        return "ZV_UPNP_DEVICE_UNKNOWN";
    }
}

// Removes every device of the type from the list, with the traces of the list's name.
void removeType(ControlPoint *cp, LinearListMap *list, uint32_t type, const char *name, bool withUsn)
{
    ListLock lock(cp);
    Debug_PrintTraceLow(ZLT_MODULE_DLNA_CP, "%s - start\n", name);
    ListMapIter *iter = list->ops->getIterator(list);
    while (iter && iter->ops->hasNext(iter)) {
        const auto *device = static_cast<const Device *>(iter->ops->next(iter));
        if (!device)
            continue;
        // This refers into the device itself, so the traces that use it come before the removal.
        const DeviceInfo &info = device->deviceInfo;
        if (withUsn)
            Debug_PrintTraceLow(ZLT_MODULE_DLNA_CP, "%s - Get device. (UDN:%s, USN:%s, type:%d)\n", name, info.UDN,
                                info.USN, static_cast<int>(info.deviceType));
        else
            Debug_PrintTraceLow(ZLT_MODULE_DLNA_CP, "%s - Get device. (UDN:%s, type:%d)\n", name, info.UDN,
                                static_cast<int>(info.deviceType));
        // Devices of other types are traced but stay in the list. The device callback is not told
        // about the ones removed here.
        if (info.deviceType != type)
            continue;
        if (withUsn)
            Debug_PrintTraceMid(ZLT_MODULE_DLNA_CP, "%s - Removed target device. (type:%s, USN:%s)\n", name,
                                typeName(type), info.USN);
        else
            Debug_PrintTraceMid(ZLT_MODULE_DLNA_CP, "%s - Removed target device. (type:%s, UDN:%s)\n", name,
                                typeName(type), info.UDN);
        iter->ops->remove(iter);
    }
    if (iter)
        iter->ops->terminate(iter);
    Debug_PrintTraceLow(ZLT_MODULE_DLNA_CP, "%s - end\n", name);
}

// Takes actionMutex itself, so a caller must not already hold it. The waits on actionsDone call it
// with waitMutex held, which fixes the order: waitMutex first, then actionMutex.
int32_t pendingActions(ControlPoint *cp)
{
    ZLT_OS_MutexLock(cp->actionMutex);
    const int32_t pending = cp->pendingActions;
    ZLT_OS_MutexRelease(cp->actionMutex);
    return pending;
}

// Initialises the UPnP library on first use and registers ControlPoint_UPnPCallback with the
// control point as cookie. The handle and the started flag are set only on success, so after a
// failure ControlPoint_Terminate has no client to stop.
int registerClient(ControlPoint *cp)
{
    if (!cp->upnpInfo->initialised && DLNA_InitUPnP(cp->upnpInfo) != 0)
        return ZLT_ERR_UPNP_ACTION;
    UpnpClient_Handle handle = -1;
    if (UpnpRegisterClient(ControlPoint_UPnPCallback, cp, &handle) != 0)
        return ZLT_ERR_UPNP_CLIENT_REGISTER;
    cp->clientHandle = handle;
    cp->started = 1;
    return ZLT_ERR_NONE;
}

int searchPeriodic(ControlPoint *cp, const char *const *targets, int count)
{
    return UpnpSearchPeriodic(cp->clientHandle, kSearchMx, kPeriodicReserved, count,
                              const_cast<const char **>(targets), cp) == 0
               ? ZLT_ERR_NONE
               : ZLT_ERR_UPNP_ACTION;
}

// The description's URLBase, or the location up to and including its last "/".
std::string baseUrlOf(IXML_Document *doc, const char *location)
{
    const char *urlBase = XmlHelper_GetTextNodeValue(reinterpret_cast<IXML_Node *>(doc), "URLBase");
    if (urlBase && *urlBase)
        return urlBase;
    // A location of "a/b/desc.xml" gives "a/b/"; one without a slash is used whole.
    const std::string text = location;
    const size_t slash = text.rfind('/');
    return slash == std::string::npos ? text : text.substr(0, slash + 1);
}

// Reads the open download into the file; the codes of ControlPoint_HttpGet.
int readInto(void *handle, FILE *file, int64_t length, int64_t *total, ControlPoint *cp)
{
    char *buf = static_cast<char *>(malloc(kChunk));
    if (!buf)
        return ZLT_ERR_MEMORY;
    // A negative length means the size was not announced: the loop then runs until a read yields
    // nothing, and the cap applies. With an announced length the cap is not consulted, and a
    // length of 0 succeeds without a read.
    const bool known = length >= 0;
    int rc = ZLT_ERR_NONE;
    while (rc == ZLT_ERR_NONE && (!known || *total < length)) {
        // Asked again before each read, so a closing control point ends a long download between
        // two chunks.
        if (!ControlPoint_StartUpnpAction(cp)) {
            rc = ZLT_ERR_UPNP_CLOSING;
            break;
        }
        size_t size = kChunk;
        // Keeps the last request within the announced length. With full reads, 300000 bytes are
        // asked for as 131072, 131072 and 37856.
        if (known && static_cast<uint64_t>(length - *total) < size)
            size = static_cast<size_t>(length - *total);
        const int read = UpnpReadHttpGet(handle, buf, &size, kHttpTimeout);
        ControlPoint_CompleteUpnpAction(cp);
        if (read != 0)
            rc = ZLT_ERR_UPNP_ACTION;
        else if (size == 0)
            break; // the body ended (a shorter one than announced fails below)
        else if (!known && static_cast<uint64_t>(*total) + size > gDownloadCap.load())
            rc = ZLT_ERR_OUT_OF_BOUND;
        else if (fwrite(buf, 1, size, file) != size)
            rc = ZLT_ERR_FILE_WRITE;
        else
            *total += static_cast<int64_t>(size);
    }
    // A connection that ends early leaves the loop without an error, so a total below the
    // announced length is turned into a failure here.
    if (rc == ZLT_ERR_NONE && known && *total < length)
        rc = ZLT_ERR_UPNP_ACTION;
    free(buf);
    return rc;
}

// Opens the URL, checks the status and copies the body to the file. The size is stored only on
// success, and once the file has been opened any later failure deletes it, so no partial file is
// left under that name.
int download(const char *url, const char *filePath, int64_t *size, ControlPoint *cp)
{
    if (!ControlPoint_StartUpnpAction(cp))
        return ZLT_ERR_UPNP_CLOSING;
    void *handle = nullptr;
    char *contentType = nullptr;
    int64_t length = 0;
    int status = 0;
    const int opened = UpnpOpenHttpGet(url, &handle, &contentType, &length, &status, kHttpTimeout);
    // Completed as soon as the open returns; readInto then brackets its own reads one by one.
    ControlPoint_CompleteUpnpAction(cp);
    if (opened != 0)
        return ZLT_ERR_UPNP_ACTION;
    // Any status outside 200 to 299 is reported as a missing file, before the target path is
    // opened, so an existing file there is not truncated.
    if (status < 200 || status > 299) {
        UpnpCloseHttpGet(handle);
        return ZLT_ERR_FILE_NOT_IN_SERVER;
    }
    FILE *file = fopen(filePath, "wb");
    if (!file) {
        UpnpCloseHttpGet(handle);
        return ZLT_ERR_FILE_OPEN;
    }
    // A chunked body or one that runs to the close has no length to stop at: the cap bounds it.
    const int64_t known = length == UPNP_USING_CHUNKED || length == UPNP_UNTIL_CLOSE ? -1 : length;
    int64_t total = 0;
    int rc = readInto(handle, file, known, &total, cp);
    UpnpCloseHttpGet(handle);
    // Buffered bytes may reach the disk only at the close, so a failing fclose counts as a write
    // error unless an earlier error is already set.
    if (fclose(file) != 0 && rc == ZLT_ERR_NONE)
        rc = ZLT_ERR_FILE_WRITE;
    if (rc != ZLT_ERR_NONE) {
        unlink(filePath);
        return rc;
    }
    *size = total;
    return ZLT_ERR_NONE;
}

} // namespace

// A null stored key yields -1 even against a null searched key, so a null never compares as equal.
int ControlPoint_Key_NComparator(const void *stored, const void *searched)
{
    if (!stored)
        return -1;
    if (!searched)
        return 1;
    // The whole id: an embedded device's id often extends its root's ("uuid:X" and "uuid:X_MR"),
    // and a root's byebye or a second announcement must not reach the other device.
    return strcmp(static_cast<const char *>(stored), static_cast<const char *>(searched));
}

// Returns null for a null upnpInfo or when any part cannot be created, after releasing the parts
// that were. The pointer to upnpInfo is kept and not freed by ControlPoint_Terminate, so it must
// outlive the control point.
ControlPoint *ControlPoint_Create(UPnPInfo *upnpInfo, int32_t mode)
{
    if (!upnpInfo)
        return nullptr;
    auto *cp = new (std::nothrow) ControlPoint();
    if (!cp)
        return nullptr;
    cp->upnpInfo = upnpInfo;
    cp->mode = mode;
    cp->clientHandle = -1;
    cp->deviceList = LinearListMap_Create(ControlPoint_Key_NComparator, destroyDevice);
    cp->processingList = LinearListMap_Create(ControlPoint_Key_NComparator, destroyDevice);
    cp->actionMutex = ZLT_OS_MutexCreate();
    cp->listMutex = ZLT_OS_MutexCreate();
    if (!cp->deviceList || !cp->processingList || !cp->actionMutex || !cp->listMutex) {
        if (cp->deviceList)
            cp->deviceList->ops->terminate(cp->deviceList);
        if (cp->processingList)
            cp->processingList->ops->terminate(cp->processingList);
        ZLT_OS_MutexDestory(cp->actionMutex);
        ZLT_OS_MutexDestory(cp->listMutex);
        delete cp;
        return nullptr;
    }
    // Registered last, when both lists and both mutexes exist, because from here on a callback may
    // enter the control point.
    std::lock_guard lock(gRegistryMutex);
    gLive.insert(cp);
    return cp;
}

// Tears down in a fixed order: stop the client, leave the registry so no new callback enters, wait
// for the running ones, wait for pending actions, then free. It must not be called from the device
// callback: that callback is itself counted in callbacksRunning, and the wait would never end.
int ControlPoint_Terminate(ControlPoint *cp)
{
    if (!cp)
        return ZLT_ERR_NULL_PARAM;
    if (cp->started)
        ControlPoint_StopClient(cp);
    {
        std::unique_lock lock(gRegistryMutex);
        gLive.erase(cp);
        gCallbacksDone.wait(lock, [cp] { return cp->callbacksRunning == 0; });
    }
    {
        // Downloads on other threads end at their next read, which sees the closing flag.
        ZLT_OS_MutexLock(cp->actionMutex);
        // Set again because ControlPoint_StopClient clears the flag before it returns, and because
        // a client that was never started may still have downloads running.
        cp->closing = 1;
        ZLT_OS_MutexRelease(cp->actionMutex);
        std::unique_lock lock(cp->waitMutex);
        cp->actionsDone.wait(lock, [cp] { return pendingActions(cp) == 0; });
    }
    cp->deviceList->ops->terminate(cp->deviceList);
    cp->processingList->ops->terminate(cp->processingList);
    ZLT_OS_MutexDestory(cp->actionMutex);
    ZLT_OS_MutexDestory(cp->listMutex);
    delete cp;
    return ZLT_ERR_NONE;
}

// Takes the list lock, which is also held while the callback runs, so a change waits for a call in
// progress. A null callback turns reporting off and drops the user data.
int ControlPoint_SetDeviceCB(ControlPointDeviceCB callback, void *userData, ControlPoint *cp)
{
    if (!cp)
        return ZLT_ERR_NULL_PARAM;
    ListLock lock(cp);
    cp->deviceCallback = callback;
    cp->userData = callback ? userData : nullptr;
    return ZLT_ERR_NONE;
}

// Registers and sends one round of searches. A failed search is not reported, since the client is
// registered by then and still receives announcements.
int ControlPoint_StartClient(ControlPoint *cp)
{
    if (!cp)
        return ZLT_ERR_NULL_PARAM;
    const int rc = registerClient(cp);
    if (rc != ZLT_ERR_NONE)
        return rc;
    ControlPoint_SearchServer(cp);
    return ZLT_ERR_NONE;
}

// Unlike ControlPoint_StartClient it starts a periodic search for all three targets and returns
// its result. When that search fails the client stays registered and started.
int ControlPoint_StartCPClient(ControlPoint *cp)
{
    if (!cp)
        return ZLT_ERR_NULL_PARAM;
    const int rc = registerClient(cp);
    if (rc != ZLT_ERR_NONE)
        return rc;
    return searchPeriodic(cp, kSearchTargets, 3);
}

// A failure for one target does not keep the others from being searched; the error is returned at
// the end.
int ControlPoint_SearchServer(ControlPoint *cp)
{
    if (!cp)
        return ZLT_ERR_NULL_PARAM;
    int rc = ZLT_ERR_NONE;
    for (const char *target : kSearchTargets)
        if (UpnpSearchAsync(cp->clientHandle, kSearchMx, target, cp) != 0)
            rc = ZLT_ERR_UPNP_ACTION;
    return rc;
}

// Forgets the renderers and searches anew. Both lists are purged because an id still in
// processingList makes CPUpnpEvent_AdvertisementAlive return before any download. The single
// search covers all three targets, the periodic one only the renderer, and only the latter decides
// the result.
int ControlPoint_RefreshServer(ControlPoint *cp)
{
    if (!cp)
        return ZLT_ERR_NULL_PARAM;
    ControlPoint_RemoveDeviceList(cp, DLNA_DEVICE_MEDIA_RENDERER_1);
    ControlPoint_RemoveProcessingList(cp, DLNA_DEVICE_MEDIA_RENDERER_1);
    ControlPoint_SearchServer(cp);
    return searchPeriodic(cp, &kSearchTargets[1], 1);
}

int ControlPoint_RemoveDeviceList(ControlPoint *cp, uint32_t deviceType)
{
    if (!cp)
        return ZLT_ERR_NULL_PARAM;
    removeType(cp, cp->deviceList, deviceType, "RemoveDeviceList", true);
    return ZLT_ERR_NONE;
}

int ControlPoint_RemoveProcessingList(ControlPoint *cp, uint32_t deviceType)
{
    if (!cp)
        return ZLT_ERR_NULL_PARAM;
    removeType(cp, cp->processingList, deviceType, "RemoveProcessingList", false);
    return ZLT_ERR_NONE;
}

// Refuses new actions, waits a bounded time for the pending ones, unregisters and empties both
// lists. The device callback gets no removal events for the devices cleared here.
int ControlPoint_StopClient(ControlPoint *cp)
{
    if (!cp)
        return ZLT_ERR_NULL_PARAM;
    ZLT_OS_MutexLock(cp->actionMutex);
    cp->closing = 1;
    ZLT_OS_MutexRelease(cp->actionMutex);
    for (int loop = 0; loop < kStopChecks; ++loop) {
        const int32_t pending = pendingActions(cp);
        Debug_PrintTraceLow(ZLT_MODULE_DLNA_CP, "WaitUntilCompleteUpnpAction upnpActionQueue = %d\n", pending);
        if (pending == 0)
            break;
        Debug_PrintTraceLow(ZLT_MODULE_DLNA_CP, "WaitUntilCompleteUpnpAction loop = %d\n", loop);
        // Woken as soon as an action completes.
        std::unique_lock lock(cp->waitMutex);
        cp->actionsDone.wait_for(lock, std::chrono::seconds(kStopCheckSeconds), [cp] { return pendingActions(cp) == 0; });
    }
    // Run on both ways out: after a failed unregistration the client is still started and must be
    // able to act, and after a success the control point can be started again.
    auto reopen = [cp] {
        ZLT_OS_MutexLock(cp->actionMutex);
        cp->closing = 0;
        ZLT_OS_MutexRelease(cp->actionMutex);
    };
    if (UpnpUnRegisterClient(cp->clientHandle) != 0) {
        reopen();
        return ZLT_ERR_UPNP_ACTION;
    }
    cp->clientHandle = -1;
    cp->started = 0;
    {
        ListLock lock(cp);
        cp->deviceList->ops->clear(cp->deviceList);
        cp->processingList->ops->clear(cp->processingList);
    }
    reopen();
    Debug_PrintTraceLow(ZLT_MODULE_DLNA_CP, "ControlPoint_StopClient End\n");
    return ZLT_ERR_NONE;
}

// Returns 1 when the action may run, and then ControlPoint_CompleteUpnpAction must follow exactly
// once. It returns 0, with nothing counted, for a null control point, when the mutex is not
// obtained within 2000 ms, or while closing. The flag is tested and the count raised under one
// lock, so a stop that has set the flag sees every action admitted before it.
int ControlPoint_StartUpnpAction(ControlPoint *cp)
{
    if (!cp || ZLT_OS_MutexWait(cp->actionMutex, kActionLockWaitMs) != 0)
        return 0;
    const bool may = !cp->closing;
    if (may)
        ++cp->pendingActions;
    ZLT_OS_MutexRelease(cp->actionMutex);
    return may ? 1 : 0;
}

void ControlPoint_CompleteUpnpAction(ControlPoint *cp)
{
    if (!cp)
        return;
    ZLT_OS_MutexLock(cp->actionMutex);
    --cp->pendingActions;
    ZLT_OS_MutexRelease(cp->actionMutex);
    // Taking waitMutex before the signal prevents a lost wake-up: a waiter that has just seen a
    // non-zero count holds this mutex until it is really asleep.
    std::lock_guard lock(cp->waitMutex);
    cp->actionsDone.notify_all();
}

// A value of 0 restores the default of 16777216 bytes. The cap is read for each chunk, so a change
// also reaches downloads already running.
void ControlPoint_SetDownloadCap(uint64_t bytes)
{
    gDownloadCap = bytes > 0 ? bytes : kDefaultDownloadCap;
}

int ControlPoint_HttpGet(const char *url, const char *filePath, int64_t *size, ControlPoint *cp)
{
    if (!url || !filePath || !size || !cp)
        return ZLT_ERR_NULL_PARAM;
    // The whole download is pending, not only its single steps: a stop waits until it has seen
    // the closing flag at its next read.
    if (!ControlPoint_StartUpnpAction(cp))
        return ZLT_ERR_UPNP_CLOSING;
    // The steps inside are counted as well, so the pending count is 2 for this download while a
    // read is under way and 1 between reads.
    const int rc = download(url, filePath, size, cp);
    ControlPoint_CompleteUpnpAction(cp);
    return rc;
}

int ControlPoint_GetIcon(const char *url, const char *filePath, int64_t *size, ControlPoint *cp)
{
    return ControlPoint_HttpGet(url, filePath, size, cp);
}


DeviceInfo *ControlPoint_GetDeviceInfo(const char *udn, ControlPoint *cp)
{
    if (!udn || !cp)
        return nullptr;
    // The duplicate is made under the lock, while the device found cannot be removed by another
    // thread.
    ListLock lock(cp);
    return Device_DuplicateDeviceInfo(findDevice(cp->deviceList, udn));
}

IconList *ControlPoint_GetDeviceIconList(const char *udn, ControlPoint *cp)
{
    if (!udn || !cp)
        return nullptr;
    ListLock lock(cp);
    const Device *device = findDevice(cp->deviceList, udn);
    return device ? IconList_CreateIconList(device->icons, device->iconCount) : nullptr;
}

void ControlPoint_FreeIconList(IconList *list)
{
    IconList_TerminateIConList(list);
}

// What it returns is the device's whole stored location text, not a bare address. The copy comes
// from strdup, so the caller releases it with free; null means an unknown device.
char *ControlPoint_GetDeviceIpAddress(const char *udn, ControlPoint *cp)
{
    if (!udn || !cp)
        return nullptr;
    ListLock lock(cp);
    const Device *device = findDevice(cp->deviceList, udn);
    return device ? strdup(device->deviceInfo.location) : nullptr;
}

// Picks the icon with the largest area and returns a copy of its URL for the caller to free, or
// null without a device or icons. The first of equal areas wins: 120x120 (14400) replaces 48x48
// (2304), and a later 160x90 (14400) does not replace it.
char *ControlPoint_GetFitIconUrl(const char *udn, ControlPoint *cp)
{
    if (!udn || !cp)
        return nullptr;
    ListLock lock(cp);
    const Device *device = findDevice(cp->deviceList, udn);
    if (!device || device->iconCount == 0)
        return nullptr;
    const IconInfo *best = &device->icons[0];
    for (uint32_t i = 1; i < device->iconCount; ++i) {
        const IconInfo &icon = device->icons[i];
        if (static_cast<int64_t>(icon.width) * icon.height > static_cast<int64_t>(best->width) * best->height)
            best = &icon;
    }
    return strdup(best->url);
}

// Device types 1 to 3 are matched with service types 1 to 3, and types 4 and 5 with 7 to 9; any
// other device gives null. The loop does not stop at a match, so the last one is returned. The
// service still belongs to the device and must not be freed by the caller.
Service *ControlPoint_GetAvailableService(Device *device)
{
    if (!device)
        return nullptr;
    const uint32_t type = device->deviceInfo.deviceType;
    uint32_t low = 0, high = 0;
    if (type >= 1 && type <= 3) {
        low = 1;
        high = 3;
    } else if (type == 4 || type == 5) {
        low = 7;
        high = 9;
    } else {
        return nullptr;
    }
    Service *found = nullptr;
    for (uint32_t i = 0; i < device->serviceCount; ++i) {
        Service *s = device->services[i];
        if (s && s->serviceType >= low && s->serviceType <= high)
            found = s;
    }
    return found;
}

void CPUpnpEvent_PrintDeviceList(ControlPoint *cp)
{
    if (!cp)
        return;
    ListLock lock(cp);
    Debug_PrintTraceLow(ZLT_MODULE_DLNA_CP, "device List [[[[[[[[");
    ListMapIter *iter = cp->deviceList->ops->getIterator(cp->deviceList);
    for (int index = 0; iter && iter->ops->hasNext(iter); ++index) {
        const auto *device = static_cast<const Device *>(iter->ops->next(iter));
        if (!device)
            continue;
        Debug_PrintTraceLow(ZLT_MODULE_DLNA_CP, "                    [%d][baseURL:%31s][UDN:%41s]%s type : %d", index,
                            device->deviceInfo.location, device->deviceInfo.UDN, device->deviceInfo.friendlyName,
                            static_cast<int>(device->deviceInfo.deviceType));
    }
    if (iter)
        iter->ops->terminate(iter);
    Debug_PrintTraceLow(ZLT_MODULE_DLNA_CP, "]]]]]]]]]]]]]]]]]]");
}

// The cookie is only compared with the registry until it is found there, so a control point
// already freed is not dereferenced. Search answers and alive announcements take the same path,
// and event types without a case are ignored.
int ControlPoint_UPnPCallback(Upnp_EventType eventType, void *event, void *cookie)
{
    auto *cp = static_cast<ControlPoint *>(cookie);
    {
        std::lock_guard lock(gRegistryMutex);
        if (!gLive.count(cp))
            return 0;
        // Counted before the registry lock is released, so the handlers can run a slow download
        // without that lock while ControlPoint_Terminate still waits for them.
        ++cp->callbacksRunning;
    }
    const auto *record = static_cast<const DiscoveryRecord *>(event);
    switch (eventType) {
    case UPNP_DISCOVERY_SEARCH_RESULT:
        Debug_PrintTraceMid(ZLT_MODULE_DLNA_CP, "UPNP_DISCOVERY_SEARCH_RESULT UPnP event raised\n");
        CPUpnpEvent_AdvertisementAlive(record, cp);
        break;
    case UPNP_DISCOVERY_ADVERTISEMENT_ALIVE:
        Debug_PrintTraceMid(ZLT_MODULE_DLNA_CP, "UPNP_DISCOVERY_ADVERTISEMENT_ALIVE UPnP event raised\n");
        CPUpnpEvent_AdvertisementAlive(record, cp);
        break;
    case UPNP_DISCOVERY_ADVERTISEMENT_GONE:
        CPUpnpEvent_AdvertisementByeBye(record, cp);
        break;
    default:
        break;
    }
    std::lock_guard lock(gRegistryMutex);
    --cp->callbacksRunning;
    gCallbacksDone.notify_all();
    return 0;
}

// Turns an announcement into device entries. The placeholder is added under the lock before the
// download, so further announcements of the same id, which a device sends for itself and its
// services, return early. It stays after a success, and a byebye, a purge or a stop takes it out
// again.
void CPUpnpEvent_AdvertisementAlive(const DiscoveryRecord *record, ControlPoint *cp)
{
    Debug_PrintTraceLow(ZLT_MODULE_DLNA_CP, "###############[UpnpEvent_AdvertisementAlive]#########################\n");
    if (!cp || !record || !record->DeviceId[0])
        return;
    // Devices on the network announce their address; a host name from an announcement is never
    // looked up (the look-up would wait on whatever resolver the sender's name leads to).
    uri_type location;
    if (parse_uri(record->Location, strnlen(record->Location, sizeof(record->Location)), &location) != HTTP_SUCCESS ||
        (location.hostport.IPaddress.ss_family != AF_INET && location.hostport.IPaddress.ss_family != AF_INET6)) {
        Debug_PrintTraceLow(ZLT_MODULE_DLNA_CP, "location without an address: %s\n", record->Location);
        return;
    }
    const uint32_t advertised = Device_GetTypeFromStr(record->DeviceType);
    {
        ListLock lock(cp);
        if (findDevice(cp->processingList, record->DeviceId))
            return;
        // An announcement is followed up when either its device type or its service type is
        // recognised; one that names neither is dropped before anything is allocated.
        if (advertised == 0 && Service_GetTypeFromStr(record->ServiceType) == 0)
            return;
        Debug_PrintTraceLow(ZLT_MODULE_DLNA_CP, "########################################\n");
        Device *placeholder = Device_CreateDevice(advertised);
        if (!placeholder)
            return;
        Device_CopyText(placeholder->deviceInfo.UDN, DEVICE_TEXT_SIZE, record->DeviceId);
        if (cp->processingList->ops->add(placeholder->deviceInfo.UDN, placeholder, cp->processingList) != 0) {
            Device_TerminateDevice(placeholder);
            return;
        }
    }
    // The list lock has been released by now, so the lists stay usable by other threads during the
    // download.
    if (!ControlPoint_StartUpnpAction(cp))
        return;
    IXML_Document *doc = nullptr;
    const int downloaded = UpnpDownloadXmlDoc(record->Location, &doc);
    ControlPoint_CompleteUpnpAction(cp);
    if (downloaded != 0) {
        ListLock lock(cp);
        // Takes the placeholder out again, so that the next announcement of this id tries the
        // download once more.
        cp->processingList->ops->remove(record->DeviceId, nullptr, cp->processingList);
        return;
    }
    const std::string baseUrl = baseUrlOf(doc, record->Location);
    // Finds the elements at any depth, so embedded devices get entries of their own beside their
    // root device.
    IXML_NodeList *devices = ixmlDocument_getElementsByTagName(doc, "device");
    const unsigned long count = devices ? ixmlNodeList_length(devices) : 0;
    for (unsigned long i = 0; i < count; ++i) {
        auto *element = reinterpret_cast<IXML_Element *>(ixmlNodeList_item(devices, i));
        Device *device = Device_CreateDeviceFromXml(baseUrl.c_str(), element);
        if (!device)
            continue;
        if (device->serviceCount == 0) {
            Debug_PrintTraceLow(ZLT_MODULE_DLNA_CP, "newDevice->serviceCnt wrong\n");
            Device_TerminateDevice(device);
            continue;
        }
        ListLock lock(cp);
        // An id can already be listed when a root's description brought in an embedded device that
        // later announces itself. The new object is then discarded; otherwise the list owns it
        // from here.
        if (findDevice(cp->deviceList, device->deviceInfo.UDN) ||
            cp->deviceList->ops->add(device->deviceInfo.UDN, device, cp->deviceList) != 0) {
            Device_TerminateDevice(device);
            continue;
        }
        int32_t code = CP_DEVICE_ADDED;
        // The test looks at the announced type, not at the device just added, so in mode 1 each
        // new device from such a description is reported with the WAN code. Emptying
        // processingList lets ids seen earlier be downloaded again when they next announce
        // themselves.
        if (cp->mode == 1 && advertised == CP_DEVICE_TYPE_WAN_CONNECTION_DEVICE) {
            cp->processingList->ops->clear(cp->processingList);
            code = CP_WAN_DEVICE_ADDED;
        }
        // Called with the list lock held, and the UDN passed points into the listed device, so a
        // callback that needs it later must copy it.
        if (cp->deviceCallback)
            cp->deviceCallback(code, device->deviceInfo.deviceType, device->deviceInfo.UDN, cp->userData);
    }
    if (devices)
        ixmlNodeList_free(devices);
    ixmlDocument_free(doc);
}

// Acts only on an id in deviceList; for any other nothing is removed or reported.
void CPUpnpEvent_AdvertisementByeBye(const DiscoveryRecord *record, ControlPoint *cp)
{
    if (!cp || !record || !record->DeviceId[0])
        return;
    ListLock lock(cp);
    const Device *device = findDevice(cp->deviceList, record->DeviceId);
    if (!device)
        return;
    // Reported before the removal, because the type and UDN passed are read from the device that
    // the removal destroys.
    if (cp->deviceCallback)
        cp->deviceCallback(CP_DEVICE_REMOVED, device->deviceInfo.deviceType, device->deviceInfo.UDN, cp->userData);
    cp->deviceList->ops->remove(record->DeviceId, nullptr, cp->deviceList);
    // Without this the old placeholder would make CPUpnpEvent_AdvertisementAlive ignore the device
    // when it comes back.
    cp->processingList->ops->remove(record->DeviceId, nullptr, cp->processingList);
}

// This handler and those after it have empty bodies; ControlPoint_UPnPCallback acts on the three
// discovery events alone.
void CPUpnpEvent_ActionComplete(void *, ControlPoint *)
{
}

void CPUpnpEvent_GetVarComplete(void *, ControlPoint *)
{
}

void CPUpnpEvent_SearchTimeout(void *, ControlPoint *)
{
}

void CPUpnpEvent_EventReceived(void *, ControlPoint *)
{
}

void CPUpnpEvent_RenewalComplete(void *, ControlPoint *)
{
}

void CPUpnpEvent_SubscribeComplete(void *, ControlPoint *)
{
}

void CPUpnpEvent_UnsubscribeComplete(void *, ControlPoint *)
{
}

void CPUpnpEvent_AutoRenewalFailed(void *, ControlPoint *)
{
}

void CPUpnpEvent_SubscriptionExpired(void *, ControlPoint *)
{
}
