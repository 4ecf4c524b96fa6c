#pragma once
// The control point's memory of the devices on the network: a fixed table of 40 entries, filled
// from device descriptions and kept current by announcements, searched for again when an
// announcement expires, and reported to the registered control points by their callbacks. An
// entry's index is the device's identity in every callback and query.

#include "remote/discovery/UpnpDescription.h"
#include "remote/discovery/UpnpIpAddrs.h"
#include "remote/discovery/UpnpSocket.h"

#include <cstdint>
#include <pthread.h>

namespace qm::discovery {

inline constexpr int32_t CP_MAX_DEVICES = 40;
inline constexpr int32_t CP_ALL_DEVICES = 40; // device index of a check of every entry
inline constexpr int32_t CP_RESEARCH_MX = 1;  // MX of the search for one device

// Why a device is reported.
enum : int32_t {
    CP_REASON_ADDED = 1,
    CP_REASON_REFRESHED = 2, // also: gone to sleep (the entry is kept)
    CP_REASON_BYEBYE = 3,
    CP_REASON_DENIED = 4,
    CP_REASON_BYEBYE_1 = 5,
    CP_REASON_LOST = 7,
    CP_REASON_BYEBYE_2 = 10,
    CP_REASON_ADDRESS_GONE = 11,
    CP_REASON_BYEBYE_OTHER = 100,
};

inline constexpr int32_t CP_POWER_NOT_REPORTED = 8;

struct cp_callback_info_t {
    int32_t handle;
    int32_t deviceIndex;
    int32_t bLowPowerDevice;
    int32_t powerState;
    int32_t reason;
    int32_t sleepPeriod;
    int32_t registrationState;
};

// All under CpDeviceListMutex, taken before CpInfo_mutex when both are held.
extern Device_tag_t CpDeviceList[CP_MAX_DEVICES];
extern pthread_mutex_t CpDeviceListMutex;

#define CPDEVICELIST_LOCK() \
    ::qm::discovery::dlna_pthread_mutex_lock(&::qm::discovery::CpDeviceListMutex, __func__, __LINE__)
#define CPDEVICELIST_UNLOCK() \
    ::qm::discovery::dlna_pthread_mutex_unlock(&::qm::discovery::CpDeviceListMutex, __func__, __LINE__)

// The description download the list uses; tests put a fake in its place.
using cp_download_fn = int (*)(const char *userAgent, const char *location, char **doc, char *localAddr,
                               upnp_can_continue_fn test, int arg);
extern cp_download_fn cp_download_description;

int32_t cpDescInitialize();
int32_t cpDescFinalize();

// Refreshes or adds; 1 when the announcement was handled, -1 on failure. `info` carries the power
// values in and is filled for the callbacks. A description that could not be taken (its download,
// its document or one of its device elements failed) is remembered with its location for
// upnp_durations.failedDescriptionWaitSec: announcements of that device from there add nothing
// meanwhile, and nothing is fetched.
int32_t cpAddDevice(int32_t handle, const char *usn, const char *location, int32_t maxAge, int32_t fromNotify,
                    cp_callback_info_t *info);
// Whether an announcement of the device (its USN and description URL) can lead anywhere: the list
// holds it, or has a free entry and its description did not fail lately. 0 for one that would
// only cost a job and a download; an announcement of a device the list holds always passes.
int32_t cpDeviceCanBeTaken(const char *usn, const char *location);

// 1 when an entry with that UDN exists and the announcement was handled, -1 when the device is new.
int32_t refreshCpDeviceList(const char *usn, const char *location, int32_t maxAge, cp_callback_info_t *info,
                            const char *udn);
// Removes the first present entry whose UDN occurs in the USN (keeps it sleeping when the record's
// reason is 2); 1 when found, else -1.
int32_t cpDeleteDevice(const char *usn, int32_t reason, cp_callback_info_t *info);

void cpCDTimeout(int32_t index);
int32_t cpReSearchDevice(int32_t index);
int32_t cpReSearchDevice2(int32_t index);
void cpCheckDevice(int32_t index);
void cpCheckAllDevices();
void cp_process_cp_in_ipaddr_del(const upnp_ip_addrs_t *removed);

// Releases an entry and drops its pending re-search timer; the caller holds the list lock.
void cpDeleteDeviceEntry(int32_t index);

// The download's progress test of an add-device job: 0 once the handle's jobs are told to stop.
int cpDownloadCanProgressInAddDevRes(int handle);

int is_one_of_ip_addrs(const char *text, const upnp_ip_addrs_t *list);
int is_it_from_local_device_or_insuffienct_mem(const char *location);
int ChangeFromByeByeToAlive(int32_t oldPowerState, int32_t newPowerState);

void cpPrintAllDevice();
void PrintDeviceListEntries();

} // namespace qm::discovery
