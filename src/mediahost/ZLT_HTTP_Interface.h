#pragma once
// The host of the media server: flat functions between the facade and the server core. It owns
// the one engine of the process and what the engine is created with (port, type, identity,
// shared path, database folder), turns the facade's calls into the core's engine, server,
// database and allow-table calls, and forwards the core's notices to one callback.
//
// Results: 0 or a positive value for success, a negative code for failure; pointers are null on
// failure. The host starts no thread and takes no lock: the facade serialises start and stop.

#include "dms/db/ZLT_DBLocalBrowse.h"
#include "dms/db/ZLT_SQLite3.h"
#include "dms/device/DLNA_Device.h"

#include <cstdint>

struct EngineInfo;
struct Server;

// The facade's notice callback: (event, value, extra value). Events: 16 with 100 (a media list
// was registered), -1 (a media list was missing or could not be stored) or 999 (the engine was
// terminated); 17 with the request path when a requested media file cannot be opened.
typedef int (*ZLT_HTTP_NotifyFunc)(int event, intptr_t value, int extra);

// A registration whose rows the database did not take: its disk (or the user's quota) is full, or
// the write failed otherwise. The songs of the failed batch are not in the database.
#define ZLT_HTTP_ERR_DISK_FULL (-1008)
#define ZLT_HTTP_ERR_WRITE_FAILED (-1009)

// One batch of records for registration: count records behind items.
typedef struct {
    int32_t count;
    ZLT_MediaInfo **items;
} ZLT_MediaList;

// The host's state, one set per process. The eight identity fields lie one after the other.
typedef struct {
    EngineInfo *m_pEngine;
    Server *m_pServer;
    uint8_t m_bDMS_ON;
    char m_sManufactuer[512];
    char m_sManufacturerURL[512];
    char m_sModelDescription[512];
    char m_sModelName[512];
    char m_sModelNumber[512];
    char m_sModelURL[512];
    char m_sSerialNumber[512];
    char m_sUDN[512];
    char dev_name[64];
    char ra_domain[128];
    char stun_domain[128];
    int32_t listen_port;
    int32_t engine_type;
    char media_path[1024];
    int32_t is_sdb_created;
    int32_t is_rdb_created;
    ZLT_HTTP_NotifyFunc http_if_callback_;
} ZLT_HTTP_State;

// Read-only view of the host's state.
const ZLT_HTTP_State *ZLT_HTTP_GetState(void);

// ---- configuration, identity, life cycle ----

// Configures the host for the next engine. Every given value is stored whatever else is missing;
// the result names the first missing argument in the order: database folder -8, media path -6,
// reserved 3 -5, friendly name -4, reserved 2 -7, reserved 1 -3, STUN domain -2, remote-access
// domain -1; 0 when all are given.
int ZLT_HTTP_Setting(const char *raDomain, const char *stunDomain, const char *reserved1, const char *reserved2,
                     const char *friendlyName, const char *reserved3, const char *mediaPath, const char *dbFolder,
                     int port, int logFlag, int engineType);
// Clears the running flag, writes the identity defaults and, for log flag 1, discards the core's
// debug output and sets its debug modules.
void ZLT_HTTP_InitAllParameters(int logFlag);
// The debug sink installed for log flag 1: discards every line.
void ZLT_NSLOG(const char *format, ...);

// Each clears its field and stores the text (cut to 511 bytes on a character boundary). 0.
int ZLT_HTTP_SubSet_Manufacture(const char *text);
int ZLT_HTTP_SubSet_ManufactureUrl(const char *text);
int ZLT_HTTP_SubSet_ModelDesc(const char *text);
int ZLT_HTTP_SubSet_ModelName(const char *text);
int ZLT_HTTP_SubSet_ModelUrl(const char *text);
int ZLT_HTTP_SubSet_ModelNumber(const char *text);
int ZLT_HTTP_SubSet_SerialNumber(const char *text);
int ZLT_HTTP_SubSet_UDNValue(const char *text);
// Does nothing: the friendly name comes only through ZLT_HTTP_Setting. 0.
int ZLT_HTTP_SubSet_DeviceName(const char *text);

// Creates the engine and hands it the identity; opens the main database. 0, or the core's error
// code (the host then has no engine); -1 while an engine exists.
int ZLT_HTTP_CreateEngine(void);
// Starts the engine and its discovery. 0, or the core's non-zero start result (6, 14, 32: any
// of them is a failure and leaves the running flag off).
int ZLT_HTTP_StartEngine(void);
// Stops the engine (which closes the media database); clears the running flag. The core's result.
int ZLT_HTTP_StopEngine(void);
// Destroys the engine, raises (16, 999, 0). 0.
int ZLT_HTTP_TerminateEngine(int mode);
// 1 while running, else 0 (switches discovery on again on every call).
int ZLT_HTTP_GetCurrentStatus(void);
// The identifier text, null without an engine.
const char *ZLT_HTTP_GetUUID(void);
// The root description's address while the engine serves ("http://<address>:<port>/description.xml")
// into `out` (terminated); 0, or -1 when nothing serves or `size` is too small.
int ZLT_HTTP_GetDescriptionURL(char *out, size_t size);
// A new identifier in a 40-byte buffer the caller frees: 8-4-4-4 random lowercase hex digits and
// the 12 hex digits of the configured network interface's hardware address (36 characters).
// Without an address the last 12 digits are random with the multicast bit of the first byte set.
// Null when memory runs out.
char *ZLT_HTTP_GenerateUUID(void);
// One SSDP alive of the running engine (with the denied-device header for SendAliveMac); -1 without
// a running engine or without a hardware-address text.
int ZLT_HTTP_SendAlive(void);
int ZLT_HTTP_SendAliveMac(const char *hwAddress);
// One SSDP byebye; -1 without an engine.
int ZLT_HTTP_SendByebye(void);
// Registers icon.jpg, icon_l.jpg, icon.png and icon_l.png of the folder (48, 120, 48, 120 square,
// depth 24) with their sizes (-2 for a missing file). 0; -1 for a missing folder or one of 1024
// bytes or more.
int ZLT_HTTP_AddIcon(const char *iconFolder);
// Size in bytes; -1 for a null path; -2 when the file cannot be opened.
int64_t ZLT_HTTP_GetFileSize(const char *path);

// What AddIcon calls for each icon (Server_AddIcon unless replaced; null restores it).
typedef int (*ZLT_HTTP_IconRegistrar)(const char *path, int32_t width, int32_t height, int32_t depth,
                                      int32_t size, Server *server);
void ZLT_HTTP_SetIconRegistrar(ZLT_HTTP_IconRegistrar registrar);

// ---- callbacks ----

// Stores the notice callback and routes the web server's export notices (event 17) to it.
void ZLT_HTTP_setNotifyCB(ZLT_HTTP_NotifyFunc callback);
int exportCB(int event, void *value);
// The server's per-client allow callback and its access-all flag.
void ZLT_HTTP_setAllowCB(const DeviceAllowCallback *callback, int allowAll);

// ---- allow table (a client is its IP address text and its agent) ----

// -1 unless the IP is longer than 6 characters, the agent is not empty and a server exists.
int ZLT_HTTP_AddAllowDevice(const char *ip, const char *agent, int allow);
int ZLT_HTTP_SetAllowDevice(const char *ip, const char *agent, int allow);
int ZLT_HTTP_RemoveAllowDevice(const char *ip, const char *agent);
int ZLT_HTTP_RemoveAllAllownDevices(void);
int ZLT_HTTP_SetAllAllowanceAll(int flag);
int ZLT_HTTP_isAllAllowanceAll(void);

// ---- database preparation and content ----

// Opens the main database in the folder when it is not open. 0; -1 for a null folder.
int ZLT_Check_DBOpen(const char *dbFolder);
// Number of songs of the main database (opened for the count when it is not open); 0 for a null
// folder. The folder is taken only while the database is not open.
int ZLT_getAudio_tb_SongCount(const char *dbFolder);
// Clears the database's tables-created flag and deletes every row. 0.
int ZLT_HTTP_DropFileDB(int dbId);
// The rebuild: every table of the main database emptied, dropped and created again.
void ZLT_HTTP_dbDropMac(int ignored);
// Registers one batch of a shared-folder scan. 0; -1 (and notice (16, -1, 0)) for an empty list;
// ZLT_HTTP_ERR_DISK_FULL or ZLT_HTTP_ERR_WRITE_FAILED (and the same notice) when the rows could
// not be stored.
int ZLT_HTTP_AddMediaInfoFromMediaLibrary(ZLT_MediaList *list, int dbId);
// Registers one batch of iTunes tracks under the container "iTunes". 0; -1 for a list without records.
int ZLT_HTTP_AddMediaInfoFromMediaLibraryiTunes(ZLT_MediaList *list, int dbId);
// Builds the category tables from the song rows: album, artist, genre, mood, year. 0; a write
// failure as above when a table could not be written (the others are still built).
int ZLT_updateDBforKXOnlyiOS(int dbId);
// New 33-byte text of 32 upper-case hex digits (caller frees); null for null.
char *ZLT_HTTP_MakeMD5(const char *text);
void ZLT_HTTP_SetSyncState(int state);
// The shared content was registered anew: the server raises and events SystemUpdateID (nothing
// without a server).
void ZLT_HTTP_ContentChanged(void);
// The core's result; 0 for a null id.
int ZLT_HTTP_addObjectToFavourites(const char *objectId);
int ZLT_HTTP_removeObjectFromFavourites(const char *objectId);

// ---- local-browse queries, passed to the core unchanged ----

ZLT_LMC_Object **ZLT_HTTP_getObjectList(const char *containerId, const char *sort, int start, int count,
                                        const char *search);
ZLT_LMC_ItemInfo *ZLT_HTTP_getObject(const char *songId);
ZLT_LMC_Object **ZLT_HTTP_getLMCContainerList(const char *containerId, const char *sort, int start, int count,
                                              const char *search);
ZLT_LMC_Object **ZLT_HTTP_getObjectList_Ex(const char *first, const char *second, int start, int count,
                                           const char *search, const char *sort);
// Songs of the page in the low 32 bits, containers in the high 32 bits.
uint64_t ZLT_HTTP_getChildItemCount(const char *containerId, const char *sort, int start, int count,
                                    const char *search, void *context);
uint64_t ZLT_HTTP_getChildItemCount_Extend(const char *first, const char *second, const char *sort, int start,
                                           int count, const char *search);
uint32_t ZLT_HTTP_getMaxChildCount_Extend(const char *first, const char *second, const char *search, void *unused);
// 1 for "album", "genre" and "year", else 0.
int ZLT_HTTP_LMC_CheckContainerID(const char *containerId);

// ---- no caller in this system ----

const char *ANSIToUTF8(const char *text);
void *ZLT_HTTP_InitMediaInfo(void);
void ZLT_HTTP_FiniMediaInfo(void);
typedef void (*ZLT_HTTP_DeviceFunc)(void);
void ZLT_HTTP_setDeviceCB(ZLT_HTTP_DeviceFunc callback);
// -100 for a null name or without an engine; else renames the running device.
int ZLT_HTTP_ChangeDeviceName(const char *name);
// Closes the database; the database folder text.
const char *ZLT_HTTP_CloseDB(int dbId);
// 1 when "validity_tb" has rows, else 0.
int ZLT_HTTP_CheckDBValidity(int dbId);
int ZLT_HTTP_SetDBValidity(int dbId, int valid);
int ZLT_HTTP_UpdateMediaSize(int32_t size, const char *fullPath);
// Recreates the server's in-memory database with its root. 0; -1 without a server.
int ZLT_HTTP_ClearMediaDB(void);
// 4 when the main database records schema version 4; otherwise rebuilds the tables and returns
// the version found (0 for the replacement database).
int ZLT_HTTP_dbVersionCheck(int dbId);
int ZLT_makeiTunesTempTable(void);
int ZLT_dropiTunesTempTable(void);
int ZLT_appendTempTable(void);
int ZLT_tableExceptCheckDBCount(void);
int ZLT_tableExceptCheckItunesCount(void);
int ZLT_tableExceptCheckDBItems(void);
int ZLT_tableExceptCheckItunesItems(void);
uint32_t ZLT_HTTP_getMaxChildCount(const char *containerId);
int64_t ZLT_HTTP_GetContainerChildCount(const char *containerId);
int ZLT_HTTP_SetAllowTableFilePath(const char *path);
// Category rows of album, artist, genre, mood and year from the core's group lists. 0.
int ZLT_updateDBforKX(int dbId);
// Clears the friendly name, port 5280.
void ZLT_HTTP_ResetUserConfig(void);
