/*
 * Drives a UPnP media server engine and its song database from one process-wide state, gHost.
 * ZLT_HTTP_Setting fills that state with defaults and then the caller's values, and the SubSet
 * functions override single texts. ZLT_HTTP_CreateEngine copies the texts into a new engine, so
 * overrides belong between those two calls. Start, stop and terminate then move the running flag
 * that the status and description URL functions read. The database functions take a database id or
 * use the main database, and report the outcome of adding songs through the notify callback.
 */
#include "mediahost/ZLT_HTTP_Interface.h"

#include "mediahost/TextFields.h"
#include "platform/Settings.h"

#include "dms/db/ZLT_DBBrowse.h"
#include "dms/debug/ZLT_Debug.h"
#include "dms/dlna/DLNA_AllowAccess.h"
#include "dms/engine/ZLT_Engine.h"
#include "dms/server/DMS_Server.h"
#include "dms/server/UpnpEvent.h"
#include "upnp/api/UpnpApi.h"
#include "upnp/api/UpnpWebConfig.h"

#include <QRandomGenerator>

#include <sqlite3.h>

#include <fcntl.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

using qm::mediahost::storeText;

namespace {

// m_pEngine and m_pServer are set together when an engine is created and cleared together when it
// is terminated, so a null pointer here means there is no engine.
ZLT_HTTP_State gHost = {};
// The engine is stopped and freed on one thread while alives are sent from others: sending and
// ending take turns, so a send never reaches an engine being freed.
std::recursive_mutex gEngineLock;
// Never null: ZLT_HTTP_SetIconRegistrar turns null back into Server_AddIcon, which lets
// ZLT_HTTP_AddIcon call it without a check.
ZLT_HTTP_IconRegistrar gIconRegistrar = Server_AddIcon;
ZLT_HTTP_DeviceFunc gDeviceCallback = nullptr;
// Allocated by the first ZLT_HTTP_InitMediaInfo and shared by later calls until
// ZLT_HTTP_FiniMediaInfo frees it.
void *gMediaInfoBlock = nullptr;

// The engine keeps each identity text in a 256-byte field of its own.
constexpr size_t kEngineTextBytes = DEVICE_TEXT_SIZE - 1;

// Events raised before a callback is registered are dropped, not queued.
void notify(int event, intptr_t value, int extra)
{
    if (gHost.http_if_callback_)
        gHost.http_if_callback_(event, value, extra);
}

// The text as the engine can hold it: cut to 255 bytes on a character boundary.
std::string forEngine(const char *text)
{
    return std::string(text, qm::mediahost::utf8FitLength(text, kEngineTextBytes));
}

// Null without a server or before the server has a root device; the allow functions answer -1 in
// that case.
AllowTable *allowTable()
{
    return gHost.m_pServer && gHost.m_pServer->rootDevice ? gHost.m_pServer->rootDevice->allowTable : nullptr;
}

bool allowArgumentsValid(const char *ip, const char *agent)
{
    // The shortest dotted IPv4 text, four single digits and three dots, has 7 characters, so
    // anything of 6 or fewer is refused. This is only a length test, not a parse of the address.
    return ip && strlen(ip) > 6 && agent && *agent && allowTable();
}

// Returns a reference so that callers can both test and set the flag. ZLT_DB_REPLACE has its own
// flag; every other id shares is_sdb_created.
int32_t &tablesCreated(int dbId)
{
    return dbId == ZLT_DB_REPLACE ? gHost.is_rdb_created : gHost.is_sdb_created;
}

// The host's code for a database write that failed with rc (SQLite's code, or -1 without a
// database). A disk that filled up earlier (while the tables were made again, say) shows later
// as another error, such as a missing table: the room left on the database's disk tells.
int writeFailure(int rc)
{
    // SQLite's extended codes keep the primary code in the low byte, so masking catches them too.
    // The -1 for a missing database becomes 255 and does not match.
    if ((rc & 0xff) == SQLITE_FULL)
        return ZLT_HTTP_ERR_DISK_FULL;
    // 1 MiB, or 1048576 bytes: with 4096-byte units, 255 free units count as a full disk and 256
    // do not.
    constexpr unsigned long long kRoomOfABatch = 1024 * 1024;
    struct statvfs disk = {};
    const char *folder = ZLT_GetDBCreationPath();
    // f_bavail counts units of f_frsize bytes, and the cast widens it before the multiplication so
    // that large disks do not overflow a 32-bit product. If the folder is unset or statvfs fails,
    // the plain write error is returned.
    if (folder && *folder && statvfs(folder, &disk) == 0 &&
        static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize < kRoomOfABatch)
        return ZLT_HTTP_ERR_DISK_FULL;
    return ZLT_HTTP_ERR_WRITE_FAILED;
}

void createTablesOnce(int dbId)
{
    int32_t &created = tablesCreated(dbId);
    // The flag keeps repeated adds from creating the tables again. ZLT_HTTP_DropFileDB clears it,
    // so the next add comes back through here.
    if (!created) {
        ZLT_createTables(dbId);
        created = 1;
    }
}

// Everything stored under this id is lost. The flag is set at the end so that a following add does
// not create the tables a second time.
void rebuildTables(int dbId)
{
    ZLT_deleteAllRowInAllTables(dbId);
    ZLT_dropTables(dbId);
    ZLT_createTables(dbId);
    tablesCreated(dbId) = 1;
}

void openMainIfClosed()
{
    // ZLT_isDBExist returns 0 for an open database, so a nonzero result is what calls for opening
    // it.
    if (ZLT_isDBExist(ZLT_DB_MAIN) != 0)
        ZLT_readyToUseDB(ZLT_DB_MAIN);
}

// The configured interface's 6-byte hardware address as 12 lowercase hex digits, or "".
std::string hardwareAddressText()
{
    // The byte array must outlive the loop, since constData() points into it.
    const QByteArray name = qm::settings::networkInterface().toUtf8();
    std::string out;
    ifaddrs *list = nullptr;
    // On both of these paths no list has been allocated, so there is nothing to free.
    if (name.isEmpty() || getifaddrs(&list) != 0)
        return out;
    for (ifaddrs *a = list; a; a = a->ifa_next) {
        // AF_PACKET entries are the ones that carry the hardware address; the same interface also
        // appears once for each of its IP addresses. ifa_addr can be null and has to be tested
        // first.
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_PACKET || strcmp(a->ifa_name, name.constData()) != 0)
            continue;
        if (!(a->ifa_flags & IFF_UP) || (a->ifa_flags & IFF_LOOPBACK))
            continue;
        const auto *link = reinterpret_cast<const sockaddr_ll *>(a->ifa_addr);
        // Other link types have addresses of other lengths, and the caller relies on getting
        // exactly 12 digits or nothing.
        if (link->sll_halen != 6)
            continue;
        // Each round writes two digits and a terminator, and the next round overwrites that
        // terminator. The last one starts at index 10 and ends the text at index 12, the 13th
        // byte.
        char digits[13];
        for (int i = 0; i < 6; ++i)
            snprintf(digits + 2 * i, 3, "%02x", link->sll_addr[i]);
        out = digits;
        // Leaves the loop instead of returning, so that the list is freed below.
        break;
    }
    freeifaddrs(list);
    return out;
}

} // namespace

// Hands out the live state, not a copy, so later calls show through the pointer.
const ZLT_HTTP_State *ZLT_HTTP_GetState(void)
{
    return &gHost;
}

// ---- configuration, identity, life cycle ----

void ZLT_NSLOG(const char *, ...) {}

// Puts the identity texts back to their defaults but leaves the device name, domains, media path
// and port alone. ZLT_HTTP_Setting calls it, so a SubSet value given before that call is replaced.
void ZLT_HTTP_InitAllParameters(int logFlag)
{
    gHost.m_bDMS_ON = 0;
    if (logFlag == 1) {
        // ZLT_NSLOG has an empty body, so whatever the engine passes to these four functions is
        // discarded.
        Engine_OS_SetDebugErrorFunc(ZLT_NSLOG);
        Engine_OS_SetDebugTraceLowFunc(ZLT_NSLOG);
        Engine_OS_SetDebugTraceMidFunc(ZLT_NSLOG);
        Engine_OS_SetDebugTraceHighFunc(ZLT_NSLOG);
        for (int module : {5, 8, 13, 14, 16}) {
            ZLT_DebugModule(module, 1);
            ZLT_DebugModuleError(module, 1);
            ZLT_DebugModuleTraceLow(module, 0);
            ZLT_DebugModuleTraceMid(module, 1);
            ZLT_DebugModuleTraceHigh(module, 1);
        }
        for (int module : {4, 7, 10})
            ZLT_DebugModule(module, 0);
    }
    storeText(gHost.m_sUDN, nullptr);
    const QByteArray site = qm::settings::makerWebSite().toUtf8();
    storeText(gHost.m_sManufactuer, "ZELTA");
    storeText(gHost.m_sManufacturerURL, site.constData());
    storeText(gHost.m_sModelDescription, "DMS Engine");
    storeText(gHost.m_sModelName, "Digital Media Server");
    storeText(gHost.m_sModelNumber, "1.0");
    storeText(gHost.m_sModelURL, site.constData());
    storeText(gHost.m_sSerialNumber, "000000-00000-00000");
}

// Every value is stored first and only then are the arguments judged, so a negative result still
// leaves the state updated with whatever was given.
int ZLT_HTTP_Setting(const char *raDomain, const char *stunDomain, const char *reserved1, const char *reserved2,
                     const char *friendlyName, const char *reserved3, const char *mediaPath, const char *dbFolder,
                     int port, int logFlag, int engineType)
{
    ZLT_HTTP_InitAllParameters(logFlag);
    storeText(gHost.ra_domain, raDomain);
    storeText(gHost.stun_domain, stunDomain);
    storeText(gHost.dev_name, friendlyName);
    // A null media path keeps the one from an earlier call, and that older path is then the one
    // shared below.
    if (mediaPath)
        storeText(gHost.media_path, mediaPath);
    gHost.listen_port = port;
    gHost.engine_type = engineType;
    ZLT_setSharedPath(gHost.media_path);
    ZLT_settingDBCreationPath(dbFolder ? dbFolder : "");

    // The order of the rows is the priority when several arguments are missing: with dbFolder and
    // raDomain both null the result is -8, and with reserved1 and raDomain null it is -3.
    const struct {
        const void *argument;
        int code;
    } ranking[] = {{dbFolder, -8},  {mediaPath, -6}, {reserved3, -5},  {friendlyName, -4},
                   {reserved2, -7}, {reserved1, -3}, {stunDomain, -2}, {raDomain, -1}};
    for (const auto &r : ranking)
        if (!r.argument)
            return r.code;
    return 0;
}

int ZLT_HTTP_SubSet_Manufacture(const char *text)
{
    storeText(gHost.m_sManufactuer, text);
    return 0;
}

int ZLT_HTTP_SubSet_ManufactureUrl(const char *text)
{
    storeText(gHost.m_sManufacturerURL, text);
    return 0;
}

int ZLT_HTTP_SubSet_ModelDesc(const char *text)
{
    storeText(gHost.m_sModelDescription, text);
    return 0;
}

int ZLT_HTTP_SubSet_ModelName(const char *text)
{
    storeText(gHost.m_sModelName, text);
    return 0;
}

int ZLT_HTTP_SubSet_ModelUrl(const char *text)
{
    storeText(gHost.m_sModelURL, text);
    return 0;
}

int ZLT_HTTP_SubSet_ModelNumber(const char *text)
{
    storeText(gHost.m_sModelNumber, text);
    return 0;
}

int ZLT_HTTP_SubSet_SerialNumber(const char *text)
{
    storeText(gHost.m_sSerialNumber, text);
    return 0;
}

// ZLT_HTTP_GetUUID hands out this stored text, while an engine receives it only when it is
// created.
int ZLT_HTTP_SubSet_UDNValue(const char *text)
{
    storeText(gHost.m_sUDN, text);
    return 0;
}

int ZLT_HTTP_SubSet_DeviceName(const char *)
{
    return 0;
}

// Only one engine can exist at a time: a second call returns -1 until ZLT_HTTP_TerminateEngine has
// run. If creation fails, the engine's own error code is returned and the state still says there
// is no engine.
int ZLT_HTTP_CreateEngine(void)
{
    if (gHost.m_pEngine)
        return -1;
    if (!gHost.ra_domain[0])
        storeText(gHost.ra_domain, "127.0.0.1");
    if (!gHost.stun_domain[0])
        storeText(gHost.stun_domain, "127.0.0.1");
    int32_t error = 0;
    EngineInfo *engine = Engine_CreateEx(nullptr, static_cast<uint16_t>(gHost.listen_port),
                                         static_cast<uint32_t>(gHost.engine_type), nullptr, &error);
    if (!engine)
        return error;
    gHost.m_pEngine = engine;
    DeviceInfo *info = &engine->deviceInfo;
    // Each temporary string lives until the end of its statement, long enough for the setter to
    // read it.
    Engine_SetFriendlyName(forEngine(gHost.dev_name).c_str(), info);
    Engine_SetManufacturer(forEngine(gHost.m_sManufactuer).c_str(), info);
    Engine_SetManufacturerURL(forEngine(gHost.m_sManufacturerURL).c_str(), info);
    Engine_SetModelDescription(forEngine(gHost.m_sModelDescription).c_str(), info);
    Engine_SetModelName(forEngine(gHost.m_sModelName).c_str(), info);
    Engine_SetModelURL(forEngine(gHost.m_sModelURL).c_str(), info);
    Engine_SetModelNumber(forEngine(gHost.m_sModelNumber).c_str(), info);
    Engine_SetSerialNumber(forEngine(gHost.m_sSerialNumber).c_str(), info);
    Engine_SetUDN(forEngine(gHost.m_sUDN).c_str(), info);
    // The server is part of the engine, so this pointer is valid only as long as the engine is and
    // is cleared with it.
    gHost.m_pServer = engine->server;
    openMainIfClosed();
    return 0;
}

int ZLT_HTTP_StartEngine(void)
{
    int32_t error = 0;
    const int rc = Engine_StartEx(gHost.m_pEngine, nullptr, &error);
    // A failed start leaves discovery, the search capabilities and the running flag untouched.
    if (rc != 0)
        return rc;
    Server_EnanbleDiscovery(1);
    if (gHost.engine_type == ENGINE_TYPE_DMS && gHost.m_pServer) {
        // An engine can be started again after a stop, so the list from the earlier start is freed
        // before it is replaced. On the first start, freeing a null pointer does nothing.
        free(gHost.m_pServer->searchCaps);
        gHost.m_pServer->searchCaps = Server_CreateSearchCapabilitiesList();
        gHost.m_pServer->isRunning = 1;
    }
    gHost.m_bDMS_ON = 1;
    return rc;
}

// Keeps the engine and server pointers: the engine can be started again, and it must still be
// terminated before another can be created.
int ZLT_HTTP_StopEngine(void)
{
    std::lock_guard lock(gEngineLock);
    // Stopping an engine already stopped does nothing.
    if (!gHost.m_pEngine)
        return -1;
    const int rc = Engine_Stop(gHost.m_pEngine);
    gHost.m_bDMS_ON = 0;
    return rc;
}

// Pointers are cleared while the lock is held, so a send waiting for its turn then finds no engine
// and returns -1 instead of using freed memory.
int ZLT_HTTP_TerminateEngine(int mode)
{
    std::lock_guard lock(gEngineLock);
    Engine_Terminate(gHost.m_pEngine, mode);
    gHost.m_pEngine = nullptr;
    gHost.m_pServer = nullptr;
    gHost.m_bDMS_ON = 0;
    // Event 16 also reports database adds, with 100 or -1, so the value 999 is what marks the end
    // of the engine. The lock is still held here; being recursive, it lets the callback call the
    // send functions on this same thread.
    notify(16, 999, 0);
    return 0;
}

// Asking for the status also switches discovery on, so this is not a pure query.
int ZLT_HTTP_GetCurrentStatus(void)
{
    Server_EnanbleDiscovery(1);
    return gHost.m_pServer ? gHost.m_bDMS_ON : 0;
}

// Null without an engine, even if an identifier is already stored. The pointer leads into the
// state and must not be freed.
const char *ZLT_HTTP_GetUUID(void)
{
    return gHost.m_pEngine ? gHost.m_sUDN : nullptr;
}

// Succeeds only between a successful start and the next stop, and once the UPnP library has an
// address and port. On failure a usable buffer holds an empty string.
int ZLT_HTTP_GetDescriptionURL(char *out, size_t size)
{
    if (!out || size == 0)
        return -1;
    out[0] = '\0';
    const char *address = UpnpGetServerIpAddress();
    const unsigned short port = UpnpGetServerPort();
    if (!gHost.m_pServer || !gHost.m_bDMS_ON || !address || !*address || port == 0)
        return -1;
    const int n = snprintf(out, size, "http://%s:%u/description.xml", address, static_cast<unsigned>(port));
    // snprintf returns the length the whole text needs, without the terminator. A 36-character URL
    // needs 37 bytes: with 36, n equals size and the cut text is blanked, so a caller never sees
    // half a URL.
    if (n < 0 || static_cast<size_t>(n) >= size) {
        out[0] = '\0';
        return -1;
    }
    return 0;
}

// Returns a new string that the caller must free, or null if memory runs out. Nothing is stored
// here; the caller passes the result to ZLT_HTTP_SubSet_UDNValue to put it into use.
char *ZLT_HTTP_GenerateUUID(void)
{
    // The text takes 36 bytes: 20 random digits, 4 dashes and a 12-digit node. The zeroed
    // remainder ends the string, which is why the memcpy below needs no terminator.
    auto *out = static_cast<char *>(calloc(40, 1));
    if (!out)
        return nullptr;
    static const char kHex[] = "0123456789abcdef";
    QRandomGenerator *random = QRandomGenerator::system();
    size_t n = 0;
    for (int group : {8, 4, 4, 4}) {
        for (int i = 0; i < group; ++i)
            out[n++] = kHex[random->bounded(16)];
        out[n++] = '-';
    }
    std::string address = hardwareAddressText();
    if (address.size() != 12) {
        // No hardware address (no network yet): a random node of 12 digits with the multicast
        // bit set, as RFC 4122 marks a node that is no interface's address. The identifier is
        // stored for good, so it must be whole.
        address.clear();
        for (int i = 0; i < 12; ++i)
            address += kHex[random->bounded(16)];
        // The multicast bit is the lowest bit of the first byte, and so of the second hex digit: 4
        // becomes 5, a becomes b, and odd digits stay as they are.
        address[1] = kHex[(strchr(kHex, address[1]) - kHex) | 1];
    }
    memcpy(out + n, address.data(), address.size());
    return out;
}

// The lock is held for the whole send, so a stop or terminate on another thread waits until it is
// done.
int ZLT_HTTP_SendAlive(void)
{
    std::lock_guard lock(gEngineLock);
    if (!gHost.m_pEngine || !gHost.m_pEngine->isRunning)
        return -1;
    return UpnpSendSSDPAlive(gHost.m_pEngine->deviceHandle);
}

int ZLT_HTTP_SendAliveMac(const char *hwAddress)
{
    std::lock_guard lock(gEngineLock);
    if (!hwAddress || !gHost.m_pEngine || !gHost.m_pEngine->isRunning)
        return -1;
    return UpnpSendSSDPAliveMac(gHost.m_pEngine->deviceHandle, hwAddress);
}

// Needs an engine but not a running one, unlike the alive functions.
int ZLT_HTTP_SendByebye(void)
{
    std::lock_guard lock(gEngineLock);
    if (!gHost.m_pEngine)
        return -1;
    return UpnpSendSSDPByeBye(gHost.m_pEngine->deviceHandle);
}

// Passes on the current server, which exists only after ZLT_HTTP_CreateEngine, so icons reach a
// server only from then on.
int ZLT_HTTP_AddIcon(const char *iconFolder)
{
    if (!iconFolder || strlen(iconFolder) > 1023)
        return -1;
    static const struct {
        const char *name;
        int32_t size;
    } kIcons[] = {{"icon.jpg", 48}, {"icon_l.jpg", 120}, {"icon.png", 48}, {"icon_l.png", 120}};
    for (const auto &icon : kIcons) {
        const std::string path = std::string(iconFolder) + "/" + icon.name;
        const int64_t size = ZLT_HTTP_GetFileSize(path.c_str());
        gIconRegistrar(path.c_str(), icon.size, icon.size, 24, static_cast<int32_t>(size), gHost.m_pServer);
    }
    return 0;
}

// A negative result is an error, not a size: -1 for a null path, -2 if the file cannot be opened
// for reading or examined.
int64_t ZLT_HTTP_GetFileSize(const char *path)
{
    if (!path)
        return -1;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -2;
    struct stat st = {};
    const int rc = fstat(fd, &st);
    close(fd);
    return rc == 0 ? static_cast<int64_t>(st.st_size) : -2;
}

void ZLT_HTTP_SetIconRegistrar(ZLT_HTTP_IconRegistrar registrar)
{
    gIconRegistrar = registrar ? registrar : Server_AddIcon;
}

// ---- callbacks ----

void ZLT_HTTP_setNotifyCB(ZLT_HTTP_NotifyFunc callback)
{
    // Stored before exportCB is hooked up, so an event that arrives right after registration
    // already finds its receiver.
    gHost.http_if_callback_ = callback;
    Upnp_SetExportCallback(exportCB);
}

// The pointer travels to the callback as an integer, and the receiver has to turn it back
// according to the event.
int exportCB(int event, void *value)
{
    notify(event, reinterpret_cast<intptr_t>(value), 0);
    return 0;
}

void ZLT_HTTP_setAllowCB(const DeviceAllowCallback *callback, int allowAll)
{
    Engine_SetAllowCB(callback, allowAll);
}

// ---- allow table ----

int ZLT_HTTP_AddAllowDevice(const char *ip, const char *agent, int allow)
{
    if (!allowArgumentsValid(ip, agent))
        return -1;
    return DLNA_SetAllowanceDeviceEx(ip, agent, allowTable(), allow);
}

int ZLT_HTTP_SetAllowDevice(const char *ip, const char *agent, int allow)
{
    return ZLT_HTTP_AddAllowDevice(ip, agent, allow);
}

int ZLT_HTTP_RemoveAllowDevice(const char *ip, const char *agent)
{
    if (!allowArgumentsValid(ip, agent))
        return -1;
    return DLNA_RemoveAllownaceDeviceEx(ip, agent, allowTable());
}

int ZLT_HTTP_RemoveAllAllownDevices(void)
{
    AllowTable *table = allowTable();
    return table ? DLNA_RemoveAllAllownaceDeviceEx(table) : -1;
}

// Refused without a server, although the flag itself goes to an engine-wide setting that takes no
// server.
int ZLT_HTTP_SetAllAllowanceAll(int flag)
{
    if (!gHost.m_pServer)
        return -1;
    Engine_AccessAllowanceAll(flag);
    return 0;
}

int ZLT_HTTP_isAllAllowanceAll(void)
{
    return Engine_IsAccessAllowanceAll();
}

// ---- database preparation and content ----

int ZLT_Check_DBOpen(const char *dbFolder)
{
    if (!dbFolder)
        return -1;
    // The folder has to be set before the database is opened. A database that is already open
    // keeps its folder, and dbFolder is then ignored.
    if (ZLT_isDBExist(ZLT_DB_MAIN) != 0) {
        ZLT_settingDBCreationPath(dbFolder);
        ZLT_readyToUseDB(ZLT_DB_MAIN);
    }
    return 0;
}

int ZLT_getAudio_tb_SongCount(const char *dbFolder)
{
    if (!dbFolder)
        return 0;
    // An open database stays open: local-browse queries may be using it.
    if (ZLT_isDBExist(ZLT_DB_MAIN) == 0)
        return ZLT_getAudioFilesCount();
    // With the main database closed, the folder is set first and a separate counting function is
    // used in place of the one for an open database.
    ZLT_settingDBCreationPath(dbFolder);
    return ZLT_getAudioFilesCountforApple();
}

int ZLT_HTTP_DropFileDB(int dbId)
{
    // Clearing the flag makes the next add run table creation again after the rows are gone.
    tablesCreated(dbId) = 0;
    ZLT_deleteAllRowInAllTables(dbId);
    return 0;
}

// Works on the main database whatever id is given, and opens it first because the rebuild needs
// it.
void ZLT_HTTP_dbDropMac(int)
{
    openMainIfClosed();
    rebuildTables(ZLT_DB_MAIN);
}

// Writes the songs first and their resources second; the second step is skipped if the first
// fails. The listener gets exactly one event 16 per call, with 100 for success or -1.
int ZLT_HTTP_AddMediaInfoFromMediaLibrary(ZLT_MediaList *list, int dbId)
{
    if (!list || list->count <= 0 || !list->items) {
        notify(16, -1, 0);
        return -1;
    }
    createTablesOnce(dbId);
    int rc = ZLT_makeDBWithMediaInfoEx(dbId, list->items, list->count);
    if (rc == 0)
        rc = ZLT_publishItemWithResInfoEx(dbId, list->items, list->count, gHost.media_path);
    if (rc != 0) {
        // Songs that did not reach the database are not reported as registered.
        notify(16, -1, 0);
        return writeFailure(rc);
    }
    notify(16, 100, 1);
    return 0;
}

int ZLT_HTTP_AddMediaInfoFromMediaLibraryiTunes(ZLT_MediaList *list, int dbId)
{
    // Unlike ZLT_HTTP_AddMediaInfoFromMediaLibrary, a count of 0 is accepted: the loop does not
    // run and success is reported.
    if (!list || !list->items) {
        notify(16, -1, 0);
        return -1;
    }
    createTablesOnce(dbId);
    ZLT_makeDBWithContainerInfo(ZLT_DB_MAIN, "iTunes", "folder", "iTunes", ZLT_CLASS_CONTAINER, 1, 1, "", "", "");
    for (int i = 0; i < list->count; ++i) {
        const ZLT_MediaInfo *m = list->items[i];
        // An empty slot or an untitled entry is passed over, so it does not keep the rest of the
        // list out.
        if (!m || !m->title[0])
            continue;
        const bool audio = m->mediaKind == ZLT_MEDIA_AUDIO;
        if (audio)
            ZLT_makeDBWithMediaInfo(dbId, m->fullPath, m->title, ZLT_MEDIA_ITUNES, m->cdate, m->size, m->album,
                                    m->artist, m->genre, "details", 0, 5, 6, 7, m->year, m->thumbnailPath,
                                    getDurationSecFromStr(m->durationText), m->trackNumber);
        ZLT_publishItemWithResInfo(dbId, m->fullPath, gHost.m_pServer, m->size, m->resolution, m->durationText, 0);
        // The thumbnail is published only if its file exists at this moment, since a path in the
        // list does not prove that.
        if (audio && m->thumbnailPath[0] && access(m->thumbnailPath, F_OK) == 0)
            ZLT_publishThumbnailWithResInfo(dbId, m->thumbnailPath, m->fullPath, gHost.m_pServer, m->thumbnailSize,
                                            "");
    }
    notify(16, 100, 1);
    return 0;
}

// A failing category does not stop the others; the first failure decides the result. It is
// translated at once, so the free disk space is measured close to the time of the error.
int ZLT_updateDBforKXOnlyiOS(int dbId)
{
    int result = 0;
    for (int category : {ZLT_TB_ALBUM, ZLT_TB_ARTIST, ZLT_TB_GENRE, ZLT_TB_MOOD, ZLT_TB_YEAR}) {
        const int rc = ZLT_appendKXDependItemsOnlyiOS(dbId, category);
        if (rc != 0 && result == 0)
            result = writeFailure(rc);
    }
    return result;
}

char *ZLT_HTTP_MakeMD5(const char *text)
{
    return encryptMD5(text);
}

// Does nothing without a server, so it may be called at any stage.
void ZLT_HTTP_ContentChanged(void)
{
    if (gHost.m_pServer)
        DMS_ContentChanged(gHost.m_pServer);
}

void ZLT_HTTP_SetSyncState(int state)
{
    SetSyncState(state);
}

int ZLT_HTTP_addObjectToFavourites(const char *objectId)
{
    return objectId ? ZLT_addItemToFavouritesTB(objectId) : 0;
}

int ZLT_HTTP_removeObjectFromFavourites(const char *objectId)
{
    return objectId ? ZLT_deleteItemFromFavouritesTB(objectId) : 0;
}

// ---- local-browse queries ----

ZLT_LMC_Object **ZLT_HTTP_getObjectList(const char *containerId, const char *sort, int start, int count,
                                        const char *search)
{
    return ZLT_getLMCFileList(containerId, sort, start, count, search);
}

ZLT_LMC_ItemInfo *ZLT_HTTP_getObject(const char *songId)
{
    return ZLT_getObject(songId);
}

ZLT_LMC_Object **ZLT_HTTP_getLMCContainerList(const char *containerId, const char *sort, int start, int count,
                                              const char *search)
{
    return ZLT_getLMCContainerList(containerId, sort, start, count, search);
}

// Here search comes before sort, the reverse of ZLT_HTTP_getObjectList. Both are plain strings, so
// the compiler does not notice a swap.
ZLT_LMC_Object **ZLT_HTTP_getObjectList_Ex(const char *first, const char *second, int start, int count,
                                           const char *search, const char *sort)
{
    return ZLT_getObjectList_Extend(first, second, start, count, search, sort);
}

// The context must point to a SearchCaps or be null, because the cast cannot check it.
uint64_t ZLT_HTTP_getChildItemCount(const char *containerId, const char *sort, int start, int count,
                                    const char *search, void *context)
{
    return ZLT_getChildItemCount(containerId, sort, start, count, search, static_cast<const SearchCaps *>(context));
}

uint64_t ZLT_HTTP_getChildItemCount_Extend(const char *first, const char *second, const char *sort, int start,
                                           int count, const char *search)
{
    return ZLT_getChildItemCount_Extend(first, second, sort, start, count, search);
}

uint32_t ZLT_HTTP_getMaxChildCount_Extend(const char *first, const char *second, const char *search, void *)
{
    return ZLT_getMaxChildCount_Extend(first, second, search);
}

// Matches whole names with exact case: "album" gives 1, while "Album" and "albums" give 0.
int ZLT_HTTP_LMC_CheckContainerID(const char *containerId)
{
    if (!containerId)
        return 0;
    for (const char *name : {"album", "genre", "year"})
        if (strcmp(containerId, name) == 0)
            return 1;
    return 0;
}

// ---- no caller in this system ----

const char *ANSIToUTF8(const char *text)
{
    return text;
}

// Repeated calls return the same block with its contents as they were left; only a new block is
// zeroed. If allocation fails the result is null and the next call tries again.
void *ZLT_HTTP_InitMediaInfo(void)
{
    if (!gMediaInfoBlock)
        gMediaInfoBlock = calloc(1, sizeof(ZLT_MediaInfo));
    return gMediaInfoBlock;
}

void ZLT_HTTP_FiniMediaInfo(void)
{
    free(gMediaInfoBlock);
    // Resetting the pointer makes a second call harmless and lets the next ZLT_HTTP_InitMediaInfo
    // allocate afresh.
    gMediaInfoBlock = nullptr;
}

void ZLT_HTTP_setDeviceCB(ZLT_HTTP_DeviceFunc callback)
{
    gDeviceCallback = callback;
}

int ZLT_HTTP_ChangeDeviceName(const char *name)
{
    if (!name || !gHost.m_pEngine)
        return -100;
    const int rc = Engine_ChangeFriendlyName(forEngine(name).c_str(), gHost.m_pEngine);
    // The new name is stored whatever code the engine returned, so the next engine created will
    // use it. Without an engine the function has already left with -100 and the old name stays.
    storeText(gHost.dev_name, name);
    return rc;
}

// The result is the database folder, not a status.
const char *ZLT_HTTP_CloseDB(int dbId)
{
    ZLT_closeDB2(dbId);
    return ZLT_GetDBCreationPath();
}

int ZLT_HTTP_CheckDBValidity(int)
{
    return ZLT_existsTableName("validity_tb");
}

int ZLT_HTTP_SetDBValidity(int dbId, int valid)
{
    return valid ? ZLT_makeSureDBValidity(dbId) : ZLT_makeSureNotDBValidity(dbId);
}

int ZLT_HTTP_UpdateMediaSize(int32_t size, const char *fullPath)
{
    return fullPath ? ZLT_setSizeFromFullpathAllTable(size, fullPath) : -1;
}

// The order matters: the root and the container for the media path are registered after the
// database is created anew, so that they end up in the new one.
int ZLT_HTTP_ClearMediaDB(void)
{
    Server *server = gHost.m_pServer;
    if (!server || !server->mediaDB)
        return -1;
    Server_CreateDB(server, 0, 0);
    Server_RegisterRoot(server);
    Server_RegisterContainer(gHost.media_path, -1, ZLT_CLASS_CONTAINER, 1, 1, server);
    ZLT_setSharedPath(gHost.media_path);
    return 0;
}

int ZLT_HTTP_dbVersionCheck(int dbId)
{
    if (ZLT_isDBExist(dbId) != 0)
        ZLT_readyToUseDB(dbId);
    // Only the main database has its version read; any other id counts as version 0 and is rebuilt
    // unless the schema version is 0 too.
    const int version = dbId == ZLT_DB_MAIN ? ZLT_get_DB_version() : 0;
    if (version == ZLT_DB_SCHEMA_VERSION)
        return version;
    rebuildTables(dbId);
    // Returns the version found before the rebuild, so any value other than ZLT_DB_SCHEMA_VERSION
    // tells the caller that the contents were dropped.
    return version;
}

int ZLT_makeiTunesTempTable(void)
{
    return ZLT_makeItunesTable();
}

int ZLT_dropiTunesTempTable(void)
{
    return ZLT_deleteItunesTable();
}

int ZLT_appendTempTable(void)
{
    return 0;
}

int ZLT_tableExceptCheckDBCount(void)
{
    return ZLT_getExceptLocalDBCount();
}

int ZLT_tableExceptCheckItunesCount(void)
{
    return ZLT_getExceptItunesCount();
}

// Yields a number, the same one as ZLT_tableExceptCheckDBCount, not the items themselves.
int ZLT_tableExceptCheckDBItems(void)
{
    return ZLT_getExceptLocalDBCount();
}

int ZLT_tableExceptCheckItunesItems(void)
{
    return ZLT_getExceptItunesCount();
}

uint32_t ZLT_HTTP_getMaxChildCount(const char *containerId)
{
    return ZLT_getMaxChildCount(containerId, "", nullptr);
}

int64_t ZLT_HTTP_GetContainerChildCount(const char *containerId)
{
    return ZLT_getContainerChildCount(containerId);
}

int ZLT_HTTP_SetAllowTableFilePath(const char *path)
{
    return DLNA_setAllowDevicePathForApple(path);
}

int ZLT_updateDBforKX(int)
{
    for (int category : {ZLT_TB_ALBUM, ZLT_TB_ARTIST, ZLT_TB_GENRE, ZLT_TB_MOOD, ZLT_TB_YEAR}) {
        // Starts at 0 for each category, so a count from the previous one cannot carry over.
        int count = 0;
        ZLT_KXDependItemInfo **infos = ZLT_getKXDependItemInfos(category, &count);
        if (infos)
            ZLT_insertKXDependItemRow(infos, count, category);
    }
    return 0;
}

// Changes only the stored settings: an existing engine keeps its name and port, and the new values
// count when the next engine is created.
void ZLT_HTTP_ResetUserConfig(void)
{
    memset(gHost.dev_name, 0, sizeof gHost.dev_name);
    gHost.listen_port = 5280;
}
