/*
 * Decides which devices may use the server by keeping a table of entries and answering look-ups in
 * it under the table's lock. An entry is found either by its address and agent text together or by
 * its hardware address, which comes from the system's ARP table when only an IP is known. Locked
 * functions call each other while holding the lock, so it has to be recursive; the search and
 * append helpers take no lock and rely on their caller. Used slots stay gapless from 0, because
 * the scans stop at count. The table can be saved to a text file and loaded back.
 */
#include "dms/dlna/DLNA_AllowAccess.h"

#include "dms/debug/ZLT_Debug.h"

#include <netinet/in.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Shared by the save and load functions. An empty string means that no path was set, and both then
// return before opening a file.
char allowPath[255] = {0};

// The caller owns the copy. Null stays null, so a missing text remains recognisable as missing.
char *copyText(const char *text) { return text ? strdup(text) : nullptr; }

// Holds the table's lock for one scope (no lock: nothing to hold).
class TableLock {
public:
    // The release sits in the destructor, so an early return inside a locked function cannot leave
    // the table locked.
    explicit TableLock(AllowTable *table) : mutex_(table ? table->mutex : nullptr) { ZLT_OS_MutexLock(mutex_); }
    ~TableLock() { ZLT_OS_MutexRelease(mutex_); }
    // A copy would release the mutex a second time for a single lock.
    TableLock(const TableLock &) = delete;
    TableLock &operator=(const TableLock &) = delete;

private:
    ZLT_OS_Mutex *mutex_;
};

// Both texts must be equal byte for byte. ip goes straight to strcmp and must not be null, while a
// null agent simply matches nothing. Entries added by hardware address carry no agent text, so
// look-ups by address and agent pass them over.
bool matches(const AllowedDevice *device, const char *ip, const char *agent)
{
    // An entry with a missing text never matches.
    return device && device->ip && device->info && device->info->agentName && agent &&
           strcmp(device->ip, ip) == 0 && strcmp(device->info->agentName, agent) == 0;
}

// The caller holds the lock and has checked ip and table. The first match wins; -1 means none.
int32_t findIndex(const char *ip, const char *agent, AllowTable *table)
{
    for (int32_t i = 0; i < table->count; ++i)
        if (matches(table->entries[i], ip, agent))
            return i;
    return -1;
}

// Frees the entries but keeps the table usable: the slots are nulled and count returns to 0, so
// the next append starts at slot 0.
void clearEntries(AllowTable *table)
{
    for (int32_t i = 0; i < table->count; ++i) {
        DLNA_DestroyAllowedDevice(table->entries[i]);
        table->entries[i] = nullptr;
    }
    table->count = 0;
}

} // namespace

AllowTable *DLNA_CreateAllowTable(void)
{
    auto *table = static_cast<AllowTable *>(calloc(1, sizeof(AllowTable)));
    if (!table)
        return nullptr;
    // calloc has already set count and allowAll to 0, so a new table is empty and access for all
    // is off.
    table->notify = 1;
    table->mutex = ZLT_OS_MutexCreate();
    // A table is never handed out without its lock, since other functions use table->mutex without
    // testing it.
    if (!table->mutex) {
        free(table);
        return nullptr;
    }
    return table;
}

// Takes no lock, because the mutex itself is destroyed here; no other thread may still be using
// the table. The entries and the mutex go first, as they are reached through the table.
void DLNA_TerminateAllowTable(AllowTable *table)
{
    if (!table)
        return;
    clearEntries(table);
    ZLT_OS_MutexDestory(table->mutex);
    free(table);
}

AllowedDeviceInfo *DLNA_CreateDeviceInfo(const char *hwAddress, const char *agent)
{
    auto *info = static_cast<AllowedDeviceInfo *>(calloc(1, sizeof(AllowedDeviceInfo)));
    if (!info)
        return nullptr;
    if (hwAddress) {
        info->hwAddress = copyText(hwAddress);
        Debug_PrintTraceMid(ZLT_MODULE_DLNA_CORE, "new device info(HWaddress) : %s", hwAddress);
    }
    if (agent) {
        info->agentName = copyText(agent);
        Debug_PrintTraceMid(ZLT_MODULE_DLNA_CORE, "new device info(FriendlyName) : %s", agent);
    }
    return info;
}

// Keeps its own copies of the texts, so the caller may free its arguments afterwards. calloc
// leaves spare at 0.
AllowedDevice *DLNA_CreateAllowedDevice(const char *ip, int32_t allow, const char *hwAddress, const char *agent)
{
    auto *device = static_cast<AllowedDevice *>(calloc(1, sizeof(AllowedDevice)));
    if (!device)
        return nullptr;
    device->ip = copyText(ip);
    device->allow = allow;
    device->info = DLNA_CreateDeviceInfo(hwAddress, agent);
    Debug_PrintTraceMid(ZLT_MODULE_DLNA_CORE, "creat Allowance success");
    return device;
}

// Frees the inner texts before the structures that point to them. Look-ups hand out the entry
// itself, not a copy, so a pointer obtained earlier is invalid once this has run.
void DLNA_DestroyAllowedDevice(AllowedDevice *device)
{
    if (!device)
        return;
    if (device->info) {
        free(device->info->hwAddress);
        free(device->info->agentName);
        free(device->info);
    }
    free(device->ip);
    free(device);
}

// *entry is written only on a match. On a 0 result it keeps the caller's value, which is why
// callers here start it at null.
int DLNA_isExistAllowedDeviceEx(const char *ip, const char *agent, AllowedDevice **entry, AllowTable *table)
{
    if (!ip || !table)
        return 0;
    TableLock lock(table);
    if (table->count == 0)
        return 0;
    const int32_t index = findIndex(ip, agent, table);
    if (index < 0) {
        Debug_PrintTraceMid(ZLT_MODULE_DLNA_CORE, "device not exist");
        return 0;
    }
    if (entry)
        *entry = table->entries[index];
    Debug_PrintTraceMid(ZLT_MODULE_DLNA_CORE, "device exist");
    return 1;
}

int32_t DLNA_isDeviceAllowedEx(const char *ip, const char *agent, AllowTable *table, AllowedDevice **entry)
{
    if (!ip)
        return 0;
    // Held from the search until allow is read, so a removal on another thread cannot free the
    // entry in between. The inner call locks the same mutex again.
    TableLock lock(table);
    AllowedDevice *found = nullptr;
    const int exists = DLNA_isExistAllowedDeviceEx(ip, agent, &found, table);
    if (entry)
        *entry = exists ? found : nullptr;
    return exists ? found->allow : 0;
}

int DLNA_isDeviceBlockedEx(const char *ip, const char *agent, AllowTable *table)
{
    if (!ip || !table)
        return 0;
    TableLock lock(table);
    const int32_t index = findIndex(ip, agent, table);
    if (index >= 0)
        return table->entries[index]->allow == 0 ? 1 : 0;
    for (int32_t i = 0; i < table->count; ++i) {
        const AllowedDevice *device = table->entries[i];
        if (device && device->ip && strcmp(device->ip, ip) == 0 && device->allow == 0)
            return 1;
    }
    return 0;
}

DLNA_ActionAccess DLNA_CheckActionAccess(const char *ip, const char *agent, AllowTable *table, int haveAllowCallback)
{
    if (ip) {
        const char *dot = strrchr(ip, '.');
        if (dot && atoi(dot + 1) == 1)
            return DLNA_ACTION_ACCESS_POINT;
    }
    if (!table)
        return DLNA_ACTION_ALLOWED;
    // A blocked device stays blocked, whatever access for all says and whatever agent it names.
    if (DLNA_isDeviceBlockedEx(ip, agent, table))
        return DLNA_ACTION_BLOCKED;
    // allowAll is copied under the lock, which is then released; the look-up below takes it again
    // for itself.
    ZLT_OS_MutexLock(table->mutex);
    const int32_t allowAll = table->allowAll;
    ZLT_OS_MutexRelease(table->mutex);
    if (!haveAllowCallback || allowAll)
        return DLNA_ACTION_ALLOWED;
    // The null start value matters: for a null ip the look-up returns 0 without touching entry,
    // and the answer is then DLNA_ACTION_UNKNOWN.
    AllowedDevice *entry = nullptr;
    if (DLNA_isDeviceAllowedEx(ip, agent, table, &entry) != 0)
        return DLNA_ACTION_ALLOWED;
    return entry ? DLNA_ACTION_REFUSED : DLNA_ACTION_UNKNOWN;
}

int DLNA_SetAllowanceDeviceEx(const char *ip, const char *agent, AllowTable *table, int32_t allow)
{
    if (!ip || !table)
        return 0;
    // One lock covers both the search and the append, so two threads setting the same new pair
    // cannot both miss it and add it twice.
    TableLock lock(table);
    const int32_t index = findIndex(ip, agent, table);
    if (index >= 0) {
        table->entries[index]->allow = allow;
        table->entries[index]->spare = 0;
    } else {
        // Tested before anything is allocated. With count 254 the new entry takes the last slot,
        // 254; with count 255 nothing changes.
        if (table->count >= DLNA_ALLOW_TABLE_SLOTS)
            return -1;
        AllowedDevice *device = DLNA_CreateAllowedDevice(ip, allow, nullptr, agent);
        if (!device)
            return -1;
        table->entries[table->count++] = device;
    }
    Debug_PrintTraceMid(ZLT_MODULE_DLNA_CORE, "_isAllow Value is [%d]", allow);
    return 0;
}

// The index holds only until the next removal, because removing an entry can move the last one
// into another slot.
int32_t DLNA_GetAllowDeviceExIndexFromAllowedTable(const char *ip, const char *agent, AllowTable *table)
{
    if (!ip || !table)
        return -1;
    TableLock lock(table);
    return findIndex(ip, agent, table);
}

int DLNA_RemoveDeviceExFromAllowedTable(int32_t index, AllowTable *table)
{
    if (!table || index < 0)
        return 0;
    TableLock lock(table);
    if (index >= table->count)
        return 0;
    // The freed slot is filled from the end instead of shifting the rest. With count 5, removing
    // index 1 moves entry 4 into slot 1, nulls slot 4 and leaves count 4. The order of entries is
    // therefore not kept.
    DLNA_DestroyAllowedDevice(table->entries[index]);
    const int32_t last = table->count - 1;
    table->entries[index] = index == last ? nullptr : table->entries[last];
    table->entries[last] = nullptr;
    table->count = last;
    return 1;
}

int DLNA_RemoveAllownaceDeviceEx(const char *ip, const char *agent, AllowTable *table)
{
    if (!ip || !agent || !table)
        return 0;
    // Must span both the search and the removal; otherwise another removal could move a different
    // entry to the index found.
    TableLock lock(table);
    Debug_PrintTraceMid(ZLT_MODULE_DLNA_CORE, "Remove allow Device ip=[%s], agentName=[%s]\n", ip, agent);
    const int32_t index = findIndex(ip, agent, table);
    Debug_PrintTraceMid(ZLT_MODULE_DLNA_CORE, "AllowDevice index number is [%d]", index);
    // An index of -1 is passed on as it is, since the called function answers 0 for negative
    // values.
    return DLNA_RemoveDeviceExFromAllowedTable(index, table);
}

int DLNA_RemoveAllAllownaceDeviceEx(AllowTable *table)
{
    if (!table)
        return 1;
    TableLock lock(table);
    clearEntries(table);
    return 1;
}

int DLNA_setAllowDevicePathForApple(const char *path)
{
    // The limit leaves room for the terminator in the 255 bytes, so the copy below is never cut
    // short.
    if (!path || !*path || strlen(path) > 254)
        return -1;
    snprintf(allowPath, sizeof allowPath, "%s", path);
    return 0;
}

int DLNA_SaveAllowedDeviceTableToBinaryFile(AllowTable *table)
{
    Debug_PrintTraceMid(ZLT_MODULE_DLNA_CORE, "Called saveAllowTable start\n");
    Debug_PrintTraceMid(ZLT_MODULE_DLNA_CORE, "IOS sys.... section [%s]\n", allowPath);
    if (!table || !allowPath[0])
        return 0;
    FILE *file = fopen(allowPath, "wb");
    if (!file)
        return -1;
    TableLock lock(table);
    for (int32_t i = 0; i < table->count; ++i) {
        const AllowedDevice *d = table->entries[i];
        if (!d || !d->ip || !d->info || !d->info->agentName)
            continue;
        char line[512];
        // Slots are numbered from 1 in the file, so the first entry's line starts with "  1". The
        // agent name comes last because it may contain spaces and the loader takes it as the rest
        // of the line.
        snprintf(line, sizeof line, "%3d %1d %15s %s\n", i + 1, d->allow, d->ip, d->info->agentName);
        fputs(line, file);
        fflush(file);
        Debug_PrintTraceLow(ZLT_MODULE_DLNA_CORE, "%s", line);
    }
    // On loading, fscanf skips this white space, meets the end of the file and returns something
    // other than 3, which ends the loop.
    fputs("\r\n", file);
    fclose(file);
    Debug_PrintTraceMid(ZLT_MODULE_DLNA_CORE, "AllowTable save........\n");
    return 0;
}

int DLNA_LoadAllowedDeviceTableToBinaryFile(AllowTable *table)
{
    if (!table || !allowPath[0])
        return -1;
    FILE *file = fopen(allowPath, "rb");
    if (!file)
        return -1;
    TableLock lock(table);
    // Done only after the file has opened, so a missing file leaves the current entries in place.
    clearEntries(table);
    int slot = 0, allow = 0;
    char ip[16];
    // The widths keep the address within its 16 bytes including the terminator. The blank after
    // %15s skips the separator, so fgets starts at the agent name and reads it with any inner
    // spaces.
    while (fscanf(file, "%3d %1d %15s ", &slot, &allow, ip) == 3) {
        char agent[256];
        if (!fgets(agent, sizeof agent, file))
            break;
        // The line end must go, or the stored name would never equal a requester's agent text.
        agent[strcspn(agent, "\r\n")] = '\0';
        // Slots come from the file: only the next free one is taken, so the table stays gapless
        // and in bounds whatever the file says.
        if (slot != table->count + 1 || table->count >= DLNA_ALLOW_TABLE_SLOTS)
            continue;
        AllowedDevice *device = DLNA_CreateAllowedDevice(ip, allow, nullptr, agent);
        if (!device)
            break;
        table->entries[table->count++] = device;
    }
    fclose(file);
    return 0;
}

// ---- ARP mode ----

namespace {

char arpPath[256] = "/proc/net/arp";

// Each array is one byte larger than the matching width in the sscanf format of findArpRow, so a
// size and its width must change together. A hardware address such as "aa:bb:cc:dd:ee:ff" fills 17
// characters.
struct ArpRow {
    char ip[16];
    char hwType[8];
    char flags[8];
    char hwAddress[18];
    char mask[8];
    char device[16];
};

// Walks the ARP table's rows until want returns true; that row goes to *row. false when no
// row matches or the table cannot be read.
template <typename Want> bool findArpRow(Want want, ArpRow *row)
{
    FILE *file = fopen(arpPath, "r");
    if (!file) {
        Debug_PrintError(ZLT_MODULE_DLNA_CORE, "Can't access Arp Table.");
        return false;
    }
    char line[256];
    bool found = false;
    if (fgets(line, sizeof line, file)) { // heading
        while (!found && fgets(line, sizeof line, file)) {
            // Zeroed so that the mask and device texts are empty when a row has only four or five
            // fields. Such a row still counts, because the look-ups need just the address and the
            // hardware address.
            ArpRow r{};
            if (sscanf(line, "%15s %7s %7s %17s %7s %15s", r.ip, r.hwType, r.flags, r.hwAddress, r.mask, r.device) <
                4)
                continue;
            Debug_PrintTraceLow(ZLT_MODULE_DLNA_CORE, "ipBuf, HwtypeBuf, flagBuf, HwAddrBuf, MaskBuf, deviceBuf");
            Debug_PrintTraceLow(ZLT_MODULE_DLNA_CORE, "%s, %s, %s, %s, %s, %s", r.ip, r.hwType, r.flags, r.hwAddress,
                                r.mask, r.device);
            if (want(r)) {
                *row = r;
                found = true;
            }
        }
    }
    fclose(file);
    return found;
}

// The caller holds the lock. No search for an existing entry is made here, and count grows only
// once the entry exists. A null ip, hwAddress or agent is accepted and stored as null.
AllowedDevice *appendEntry(AllowTable *table, const char *ip, int32_t allow, const char *hwAddress, const char *agent)
{
    if (!table || table->count >= DLNA_ALLOW_TABLE_SLOTS)
        return nullptr;
    AllowedDevice *device = DLNA_CreateAllowedDevice(ip, allow, hwAddress, agent);
    if (device)
        table->entries[table->count++] = device;
    return device;
}

// The comparison is exact, letter case included, so the address must be spelled as it was when the
// entry was stored.
AllowedDevice *findByHwAddress(const char *hwAddress, AllowTable *table)
{
    for (int32_t i = 0; i < table->count; ++i) {
        AllowedDevice *d = table->entries[i];
        if (d && d->info && d->info->hwAddress && strcmp(d->info->hwAddress, hwAddress) == 0)
            return d;
    }
    return nullptr;
}

} // namespace

void DLNA_setArpTablePath(const char *path)
{
    snprintf(arpPath, sizeof arpPath, "%s", path ? path : "/proc/net/arp");
}

char *DLNA_GetHWAddressReverseLookupArp(const char *ip)
{
    Debug_PrintTraceLow(ZLT_MODULE_DLNA_CORE, "DLNA_GetHWAddressReverseLookupArp.....");
    if (!ip)
        return nullptr;
    ArpRow row{};
    const bool found = findArpRow(
        [ip](const ArpRow &r) {
            Debug_PrintTraceLow(ZLT_MODULE_DLNA_CORE, "compare ipBuf[%s] with deviceIp[%s]", r.ip, ip);
            return strcmp(r.ip, ip) == 0;
        },
        &row);
    Debug_PrintTraceLow(ZLT_MODULE_DLNA_CORE, "ReverseLookupArp Ip[%s] : %s", ip, found ? row.hwAddress : "");
    // The row lives on this function's stack, so the caller gets a heap copy, which it must free.
    return found ? copyText(row.hwAddress) : nullptr;
}

char *DLNA_GetIPAddressLookupArp(const char *hwAddress)
{
    Debug_PrintTraceLow(ZLT_MODULE_DLNA_CORE, "DLNA_GetIPAddressLookupArp.....");
    if (!hwAddress)
        return nullptr;
    ArpRow row{};
    const bool found = findArpRow(
        [hwAddress](const ArpRow &r) {
            Debug_PrintTraceLow(ZLT_MODULE_DLNA_CORE, "compare HwAddrBuf[%s] with deviceHwAddress[%s]", r.hwAddress,
                                hwAddress);
            return strcmp(r.hwAddress, hwAddress) == 0;
        },
        &row);
    Debug_PrintTraceLow(ZLT_MODULE_DLNA_CORE, "LookupArp HwAddress[%s] : %s", hwAddress, found ? row.ip : "");
    return found ? copyText(row.ip) : nullptr;
}

int DLNA_isExistAllowedDevice(const char *hwAddress, AllowedDevice **entry, AllowTable *table)
{
    if (!hwAddress || !table)
        return 0;
    TableLock lock(table);
    AllowedDevice *d = findByHwAddress(hwAddress, table);
    if (!d)
        return 0;
    // Tried again on each look-up until the ARP table has a row. The returned copy becomes the
    // entry's own and is freed with it.
    if (!d->ip)
        d->ip = DLNA_GetIPAddressLookupArp(hwAddress);
    if (entry)
        *entry = d;
    return 1;
}

AllowedDevice *DLNA_AddDeviceToAllowedTable(const char *ip, const char *hwAddress, AllowTable *table)
{
    if (!table)
        return nullptr;
    TableLock lock(table);
    AllowedDevice *d = appendEntry(table, ip, 1, hwAddress, nullptr);
    if (d)
        Debug_PrintTraceMid(ZLT_MODULE_DLNA_CORE, "Access New Device Allowed. IP[%s], ID[%s]", ip ? ip : "",
                            hwAddress ? hwAddress : "");
    return d;
}

AllowedDevice *DLNA_AddDeviceToAllowedTableByHwAddress(const char *hwAddress, int32_t allow, AllowTable *table)
{
    if (!hwAddress || !table)
        return nullptr;
    // Read before this function takes the lock, so the file access does not extend its own locked
    // section. A null result is accepted: the entry is stored without ip, and
    // DLNA_isExistAllowedDevice fills it in later.
    char *ip = DLNA_GetIPAddressLookupArp(hwAddress);
    TableLock lock(table);
    AllowedDevice *d = appendEntry(table, ip, allow, hwAddress, nullptr);
    free(ip);
    return d;
}

AllowedDevice *DLNA_AddDeviceToAllowedTableEx(const char *ip, const char *agent, AllowTable *table, int32_t *count)
{
    if (!table)
        return nullptr;
    TableLock lock(table);
    AllowedDevice *d = appendEntry(table, ip, 1, nullptr, agent);
    // Read under the same lock as the append, so it matches this change. It is also written when
    // the append failed.
    if (count)
        *count = table->count;
    return d;
}

int32_t DLNA_isDeviceAllowed(const char *ip, const char *localIp, AllowTable *table, AllowedDevice **entry)
{
    if (!ip || !table)
        return 0;
    // Comes before the ARP look-up, so the server's own address needs neither a row nor an entry;
    // *entry is not written in this case.
    if (localIp && strcmp(ip, localIp) == 0) {
        Debug_PrintTraceMid(ZLT_MODULE_DLNA_CORE, "It's local requset");
        return 1;
    }
    char *hwAddress = DLNA_GetHWAddressReverseLookupArp(ip);
    if (!hwAddress) {
        Debug_PrintTraceMid(ZLT_MODULE_DLNA_CORE, "Can't determined or Create new device");
        return 0;
    }
    // Covers the search and the add, so two requests from the same new device cannot create two
    // entries. When the table is full the add gives null and the result is 0.
    TableLock lock(table);
    AllowedDevice *d = nullptr;
    if (!DLNA_isExistAllowedDevice(hwAddress, &d, table))
        d = DLNA_AddDeviceToAllowedTable(ip, hwAddress, table);
    free(hwAddress);
    if (entry)
        *entry = d;
    return d ? d->allow : 0;
}

AllowedDevice *DLNA_GetAllowanceDevice(const char *ip, AllowTable *table)
{
    char *hwAddress = DLNA_GetHWAddressReverseLookupArp(ip);
    AllowedDevice *d = hwAddress ? DLNA_GetAllowanceDeviceByHwAddress(hwAddress, table) : nullptr;
    free(hwAddress);
    return d;
}

AllowedDevice *DLNA_GetAllowanceDeviceByHwAddress(const char *hwAddress, AllowTable *table)
{
    AllowedDevice *d = nullptr;
    return DLNA_isExistAllowedDevice(hwAddress, &d, table) ? d : nullptr;
}

AllowedDevice *DLNA_GetAllowanceDeviceEx(const char *ip, const char *agent, AllowTable *table)
{
    AllowedDevice *d = nullptr;
    return DLNA_isExistAllowedDeviceEx(ip, agent, &d, table) ? d : nullptr;
}

int DLNA_SetAllowanceDevice(const char *hwAddress, AllowTable *table, int32_t allow)
{
    if (!hwAddress || !table)
        return -1;
    // Held across the search, the add and the final write; the functions called in between lock it
    // again.
    TableLock lock(table);
    AllowedDevice *d = DLNA_GetAllowanceDeviceByHwAddress(hwAddress, table);
    if (!d)
        d = DLNA_AddDeviceToAllowedTableByHwAddress(hwAddress, allow, table);
    if (!d)
        return -1;
    d->allow = allow;
    return 0;
}

char *DMS_ConvertIPv4(const struct sockaddr_in *address, char *out, size_t outSize)
{
    if (!address || !out || outSize < INET_ADDRSTRLEN)
        return nullptr;
    const auto *b = reinterpret_cast<const unsigned char *>(&address->sin_addr.s_addr);
    snprintf(out, outSize, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    return out;
}

// Searches nothing. The caller owns the result and must free it.
AllowedDeviceInfo *DLNA_FindDeviceInfo(void)
{
    return static_cast<AllowedDeviceInfo *>(calloc(1, sizeof(AllowedDeviceInfo)));
}
