#pragma once
// Which devices may use the media server: entries keyed by (IPv4 address text, agent text),
// each allowed or refused. The host edits the table; SOAP actions and description fetches
// look requesters up in it.

#include "dms/debug/ZLT_OSGlue.h"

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

typedef struct {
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
