#pragma once
// Which devices may use the media server: entries keyed by (IPv4 address text, agent text),
// each allowed or refused. The host edits the table; SOAP actions and description fetches
// look requesters up in it.

#include "dms/debug/ZLT_OSGlue.h"

#include <cstddef>
#include <cstdint>

#define DLNA_ALLOW_TABLE_SLOTS 255

typedef struct {
    char *hwAddress; // or null
    char *agentName; // or null
} AllowedDeviceInfo;

typedef struct {
    char *ip;
    int32_t allow; // 1 allowed, 0 refused (other values count as allowed)
    AllowedDeviceInfo *info;
    int32_t spare;
} AllowedDevice;

typedef struct AllowTable {
    int32_t count; // slots 0..count-1 in use, without gaps
    int32_t allowAll;
    int32_t notify;
    AllowedDevice *entries[DLNA_ALLOW_TABLE_SLOTS];
    // Serialises the host's changes with the look-ups of the request threads (recursive;
    // created by DLNA_CreateAllowTable).
    ZLT_OS_Mutex *mutex;
} AllowTable;

// A zeroed table with notify 1 and its lock; null when memory runs out.
AllowTable *DLNA_CreateAllowTable(void);
// Releases every entry, the lock and the table.
void DLNA_TerminateAllowTable(AllowTable *table);

// The allow value of the (ip, agent) entry (put into *entry, which may be null), 0 when none
// matches (*entry null) or ip is null (*entry untouched).
int32_t DLNA_isDeviceAllowedEx(const char *ip, const char *agent, AllowTable *table, AllowedDevice **entry);
// 1 when the device is blocked: its (ip, agent) entry refuses it, or it has no entry of its own
// and an entry of the same ip refuses (a blocked device does not unblock itself by changing its
// agent name). 0 otherwise, also for a null ip or table.
int DLNA_isDeviceBlockedEx(const char *ip, const char *agent, AllowTable *table);
// The rule for SOAP actions and uploads. Refused: an address whose last octet is 1 (the access
// point), a blocked device, and (with a device-allow callback installed and access for all off)
// a device the table does not allow, told apart from one it does not know at all. Without a
// table everyone else is allowed. A null ip (another family) is not tested against the table.
typedef enum {
    DLNA_ACTION_ALLOWED = 0,
    DLNA_ACTION_ACCESS_POINT,
    DLNA_ACTION_BLOCKED,
    DLNA_ACTION_UNKNOWN,
    DLNA_ACTION_REFUSED,
} DLNA_ActionAccess;
DLNA_ActionAccess DLNA_CheckActionAccess(const char *ip, const char *agent, AllowTable *table, int haveAllowCallback);
// 1 and the entry when (ip, agent) is in the table, else 0.
int DLNA_isExistAllowedDeviceEx(const char *ip, const char *agent, AllowedDevice **entry, AllowTable *table);
// Sets the entry's allow value or appends a new entry. 0; 0 for a null ip or table; -1 when
// a new entry would not fit (all 255 slots in use) or cannot be allocated.
int DLNA_SetAllowanceDeviceEx(const char *ip, const char *agent, AllowTable *table, int32_t allow);
// 1 when the entry was removed, 0 when none matches or an argument is null.
int DLNA_RemoveAllownaceDeviceEx(const char *ip, const char *agent, AllowTable *table);
int32_t DLNA_GetAllowDeviceExIndexFromAllowedTable(const char *ip, const char *agent, AllowTable *table);
// Removes slot index, moving the last entry into it; 1, or 0 for a negative or unused index.
int DLNA_RemoveDeviceExFromAllowedTable(int32_t index, AllowTable *table);
int DLNA_RemoveAllAllownaceDeviceEx(AllowTable *table);

AllowedDevice *DLNA_CreateAllowedDevice(const char *ip, int32_t allow, const char *hwAddress, const char *agent);
AllowedDeviceInfo *DLNA_CreateDeviceInfo(const char *hwAddress, const char *agent);
void DLNA_DestroyAllowedDevice(AllowedDevice *device);

// The table file: a path of 1..254 characters (0), else -1.
int DLNA_setAllowDevicePathForApple(const char *path);
// Writes one "%3d %1d %15s %s\n" line per entry, then "\r\n"; nothing when no path is set. 0, or -1.
int DLNA_SaveAllowedDeviceTableToBinaryFile(AllowTable *table);
// Reads such a file into the table (replacing its entries). 0, or -1.
int DLNA_LoadAllowedDeviceTableToBinaryFile(AllowTable *table);

// ---- keeping the table by hardware address, through the system ARP table ----

struct sockaddr_in;

// Where the ARP table is read ("/proc/net/arp" unless set; null restores that).
void DLNA_setArpTablePath(const char *path);
// New copy of the hardware address the ARP table holds for the ip, or null (no row, or the
// table cannot be read, which is logged).
char *DLNA_GetHWAddressReverseLookupArp(const char *ip);
// New copy of the IPv4 address text the ARP table holds for the hardware address, or null.
char *DLNA_GetIPAddressLookupArp(const char *hwAddress);
// The allow value for a requester found by hardware address. localIp (the stack's own address)
// is served at once with 1. A requester without an ARP row gives 0; one without an entry is
// added as allowed. *entry (may be null) gets the entry.
int32_t DLNA_isDeviceAllowed(const char *ip, const char *localIp, AllowTable *table, AllowedDevice **entry);
// 1 and the entry whose hardware address equals hwAddress, else 0. An entry without ip gets
// it from the ARP table.
int DLNA_isExistAllowedDevice(const char *hwAddress, AllowedDevice **entry, AllowTable *table);
// Appends an allowed entry (ip, hwAddress); null when the table is full or memory runs out.
AllowedDevice *DLNA_AddDeviceToAllowedTable(const char *ip, const char *hwAddress, AllowTable *table);
// Appends an entry (ip, hardware address from the ARP table, allow); null when full.
AllowedDevice *DLNA_AddDeviceToAllowedTableByHwAddress(const char *hwAddress, int32_t allow, AllowTable *table);
// Appends an (ip, agent) entry, allowed; *count (may be null) gets the new count. Null when full.
AllowedDevice *DLNA_AddDeviceToAllowedTableEx(const char *ip, const char *agent, AllowTable *table, int32_t *count);
AllowedDevice *DLNA_GetAllowanceDevice(const char *ip, AllowTable *table);
AllowedDevice *DLNA_GetAllowanceDeviceByHwAddress(const char *hwAddress, AllowTable *table);
AllowedDevice *DLNA_GetAllowanceDeviceEx(const char *ip, const char *agent, AllowTable *table);
// Sets allow of the hardware address's entry, adding the entry when there is none. 0, or -1
// when it cannot be added.
int DLNA_SetAllowanceDevice(const char *hwAddress, AllowTable *table, int32_t allow);
// Dotted text of an IPv4 socket address into out (at least 16 bytes); out, or null.
char *DMS_ConvertIPv4(const struct sockaddr_in *address, char *out, size_t outSize);
// A new zeroed info.
AllowedDeviceInfo *DLNA_FindDeviceInfo(void);
