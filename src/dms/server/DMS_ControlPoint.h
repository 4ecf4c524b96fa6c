#pragma once
// The media server's own control point: finds media servers, media renderers and WAN connection
// devices, downloads their descriptions, keeps the devices found and reports additions and
// removals to a callback. Its blocking downloads (icons and other files) count as pending
// actions, so that a stop waits for them; they see the stop between two reads.
//
// Nothing in this system creates one: the engine never starts a control point.

#include "dms/device/DLNA_Device.h"
#include "dms/dlna/DLNA_Common.h"
#include "dms/util/LinearListMap.h"
#include "upnp/api/UpnpApi.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>

// Events of the device callback.
enum {
    CP_DEVICE_REMOVED = 0,
    CP_WAN_DEVICE_ADDED = 1, // mode 1 only
    CP_DEVICE_ADDED = 2,
};
// Device type codes are indexes of GLOBAL_UPNP_DEVICE_NAME.
enum { CP_DEVICE_TYPE_WAN_CONNECTION_DEVICE = 9 };

// (event, device type code, the device's unique id, user data)
typedef void (*ControlPointDeviceCB)(int32_t event, uint32_t deviceType, const char *udn, void *userData);

typedef struct ControlPoint {
    ControlPointDeviceCB deviceCallback;
    void *userData;
    int32_t mode; // 1: a found WAN connection device is reported with its own event
    UPnPInfo *upnpInfo;
    int32_t clientHandle;
    LinearListMap *deviceList;     // devices by unique id (owned)
    LinearListMap *processingList; // placeholders by advertised id: descriptions asked for
    ZLT_OS_Mutex *actionMutex;     // guards pendingActions and closing
    ZLT_OS_Mutex *listMutex;       // guards both lists
    int32_t pendingActions;
    int32_t closing;
    int32_t started;
    // Wakes a stop waiting for the pending actions.
    std::mutex waitMutex;
    std::condition_variable actionsDone;
    // Stack callbacks running inside the control point right now (guarded by the registry).
    int32_t callbacksRunning;
} ControlPoint;

// Null for a null record or when memory runs out.
ControlPoint *ControlPoint_Create(UPnPInfo *upnpInfo, int32_t mode);
// Stops a started control point, waits for every download and callback still inside it, then
// frees it. 0, or 6 for none.
int ControlPoint_Terminate(ControlPoint *cp);
// Copies the pair, or clears it (null callback). 0, or 6 for no control point.
int ControlPoint_SetDeviceCB(ControlPointDeviceCB callback, void *userData, ControlPoint *cp);

// Registers the stack's client and searches once (MX 10) for MediaServer:1, MediaRenderer:1
// and WANConnectionDevice:1. 0; 6 none; 14 the stack did not start; 17 registration failed.
int ControlPoint_StartClient(ControlPoint *cp);
// The same, searching periodically instead (MX 10, every 12 s).
int ControlPoint_StartCPClient(ControlPoint *cp);
// Sends the three searches (MX 10).
int ControlPoint_SearchServer(ControlPoint *cp);
// Forgets every renderer, searches again and searches renderers periodically.
int ControlPoint_RefreshServer(ControlPoint *cp);
int ControlPoint_RemoveDeviceList(ControlPoint *cp, uint32_t deviceType);
int ControlPoint_RemoveProcessingList(ControlPoint *cp, uint32_t deviceType);
// Waits (at most 20 checks 5 s apart) for the pending actions, then unregisters the client and
// empties both lists. 0; 6 none; 14 the client could not be unregistered (lists untouched).
int ControlPoint_StopClient(ControlPoint *cp);

// Brackets every network operation: 1 when it may start (the pending count grows), 0 when the
// control point is closing or its lock could not be had within two tries 2 s apart.
int ControlPoint_StartUpnpAction(ControlPoint *cp);
void ControlPoint_CompleteUpnpAction(ControlPoint *cp);

// Downloads the URL into the file (created or truncated) in reads of at most 131072 bytes, each
// its own action, with 20 s time-outs. 0 with the bytes stored in *size; 6 null argument; 42
// no action may start (closing); 14 the connection or a read failed; 43 an answer outside 2xx;
// 5 memory; 9 the file cannot be created; 11 a write failed; 8 a body without Content-Length
// passed the download cap. On failure the file is removed again.
int ControlPoint_HttpGet(const char *url, const char *filePath, int64_t *size, ControlPoint *cp);
int ControlPoint_GetIcon(const char *url, const char *filePath, int64_t *size, ControlPoint *cp);
// The largest body without Content-Length a download takes (0: the default, 16 MiB).
void ControlPoint_SetDownloadCap(uint64_t bytes);

// Device queries by unique id.
DeviceInfo *ControlPoint_GetDeviceInfo(const char *udn, ControlPoint *cp); // Device_ClearDeviceInfo
IconList *ControlPoint_GetDeviceIconList(const char *udn, ControlPoint *cp); // ControlPoint_FreeIconList
void ControlPoint_FreeIconList(IconList *list);
// The device's base URL (caller frees), or null.
char *ControlPoint_GetDeviceIpAddress(const char *udn, ControlPoint *cp);
// The URL of the device's largest icon (caller frees); null for a device without icons.
char *ControlPoint_GetFitIconUrl(const char *udn, ControlPoint *cp);
// The last ContentDirectory-like service of a server (types 1..3), or AVTransport-like of a
// renderer (types 4, 5); null otherwise.
Service *ControlPoint_GetAvailableService(Device *device);
void CPUpnpEvent_PrintDeviceList(ControlPoint *cp);

// The stack callback: discovery records of alive advertisements, search results and byebyes.
int ControlPoint_UPnPCallback(Upnp_EventType eventType, void *event, void *cookie);
void CPUpnpEvent_AdvertisementAlive(const DiscoveryRecord *record, ControlPoint *cp);
void CPUpnpEvent_AdvertisementByeBye(const DiscoveryRecord *record, ControlPoint *cp);
// Comparison of list keys (unique ids): a null stored key orders first, a null searched one last;
// ids match only whole.
int ControlPoint_Key_NComparator(const void *stored, const void *searched);

// Events the control point takes no action on.
void CPUpnpEvent_ActionComplete(void *event, ControlPoint *cp);
void CPUpnpEvent_GetVarComplete(void *event, ControlPoint *cp);
void CPUpnpEvent_SearchTimeout(void *event, ControlPoint *cp);
void CPUpnpEvent_EventReceived(void *event, ControlPoint *cp);
void CPUpnpEvent_RenewalComplete(void *event, ControlPoint *cp);
void CPUpnpEvent_SubscribeComplete(void *event, ControlPoint *cp);
void CPUpnpEvent_UnsubscribeComplete(void *event, ControlPoint *cp);
void CPUpnpEvent_AutoRenewalFailed(void *event, ControlPoint *cp);
void CPUpnpEvent_SubscriptionExpired(void *event, ControlPoint *cp);
