/*
 * Decides which peers the web server may answer and supplies the media rows it serves. Each gate
 * finds the root device registered for the peer's address family, lets the resolver turn its
 * cookie into a device table and callback, and judges the peer by its IPv4 address and User-Agent.
 * The media functions turn database rows into the web server's own row type. The resolver must be
 * set before the gates can find a table.
 */
#include "dms/dlna/DLNA_WebServing.h"

#include "dms/db/ZLT_SQLite3.h"
#include "dms/debug/ZLT_Debug.h"
#include "dms/dlna/DLNA_MimeType.h"
#include "dms/dlna/DLNA_ProtocolInfo.h"
#include "upnp/api/UpnpWebConfig.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// Atomic because the gates may read it while the engine sets or clears it.
std::atomic<DLNA_WebAccessResolver> gResolver{nullptr};

// Serialises the description decisions, from the engine look-up to the answer.
std::recursive_mutex gWebcallback;

// The access context of the root device registered for the connection's address family;
// false when there is none.
bool accessContext(const SocketInfo *info, DLNA_WebAccessContext *ctx)
{
    *ctx = {};
    void *cookie = nullptr;
    const int family = info->foreign_sockaddr.ss_family == AF_INET6 ? AF_INET6 : AF_INET;
    if (!get_device_handle_info(family, &cookie))
        return false;
    // Loaded once, so the null test and the call use the same pointer.
    const DLNA_WebAccessResolver resolver = gResolver.load();
    return resolver && resolver(cookie, ctx) == 0;
}

// The peer's dotted IPv4 address into out; false for another family.
bool peerAddress(const SocketInfo *info, char *out, size_t size)
{
    if (info->foreign_sockaddr.ss_family != AF_INET)
        return false;
    const auto *in = reinterpret_cast<const sockaddr_in *>(&info->foreign_sockaddr);
    return inet_ntop(AF_INET, &in->sin_addr, out, static_cast<socklen_t>(size)) != nullptr;
}

struct Flags {
    int32_t allowAll;
    int32_t notify;
};

// The table's flags, read under its lock: the host changes them from its own thread.
Flags flagsOf(AllowTable *table)
{
    ZLT_OS_MutexLock(table->mutex);
    // Copied out, so the callback and the logging run without the table's lock.
    const Flags flags = {table->allowAll, table->notify};
    ZLT_OS_MutexRelease(table->mutex);
    return flags;
}

// The format must take exactly one string, the address.
void logNotify(const Flags &flags, const char *format, const char *ip)
{
    Debug_PrintTraceMid(ZLT_MODULE_DMS, "flagNotify is [%d]", flags.notify);
    Debug_PrintTraceMid(ZLT_MODULE_DMS, format, ip);
}

} // namespace

void DLNA_SetWebAccessResolver(DLNA_WebAccessResolver resolver)
{
    gResolver = resolver;
}

void DLNA_InstallWebServing(void)
{
    const WebMediaLookup lookup = {DLNA_WebMediaCount, DLNA_WebMediaRow};
    web_server_set_media_lookup(&lookup);
    web_server_set_description_gate(DLNA_WebDescriptionGate);
    web_server_set_request_gate(DLNA_WebRequestGate);
    web_server_set_upload_gate(DLNA_WebUploadGate);
}

void DLNA_RemoveWebServing(void)
{
    web_server_set_media_lookup(nullptr);
    web_server_set_description_gate(nullptr);
    web_server_set_request_gate(nullptr);
    web_server_set_upload_gate(nullptr);
}

int DLNA_WebDescriptionGate(const SocketInfo *info, const char *userAgent)
{
    // The mutex is recursive, so an allow callback that enters this gate again on the same thread
    // does not block itself.
    std::lock_guard lock(gWebcallback);
    DLNA_WebAccessContext ctx;
    if (!accessContext(info, &ctx) || !ctx.allowCallback || !ctx.table)
        return 0;
    char ip[INET_ADDRSTRLEN] = "";
    const bool haveIp = peerAddress(info, ip, sizeof(ip));
    const char *agent = userAgent ? userAgent : "";
    // Blocked devices are turned away before the allow-all flag is looked at. A peer without an
    // IPv4 address cannot be matched and skips this check.
    if (haveIp && DLNA_isDeviceBlockedEx(ip, agent, ctx.table))
        return 0;
    const Flags flags = flagsOf(ctx.table);
    if (flags.allowAll) {
        if (flags.notify)
            ctx.allowCallback(0, 0, ip, agent);
        logNotify(flags, "Server is allowing all devices. %s access added.", ip);
        return 1;
    }
    // While GetSyncState is nonzero the table is not asked and nobody is notified.
    if (GetSyncState() != 0)
        return 0;
    AllowedDevice *entry = nullptr;
    if (haveIp && DLNA_isDeviceAllowedEx(ip, agent, ctx.table, &entry) != 0)
        return 1;
    // The entry is still null for an unknown device and for a peer without an IPv4 address. A
    // device with an entry that is not allowed is refused without a callback.
    if (!entry) {
        if (flags.notify)
            ctx.allowCallback(0, 0, ip, agent);
        logNotify(flags, "Webserver: Server can't determine deviceinfo. %s access ignored.", ip);
    }
    return 0;
}

// The default is the opposite of the description gate's: with no context, no table or no IPv4
// address the request is served.
int DLNA_WebRequestGate(const SocketInfo *info, const char *userAgent)
{
    DLNA_WebAccessContext ctx;
    if (!accessContext(info, &ctx) || !ctx.table)
        return 1;
    char ip[INET_ADDRSTRLEN];
    if (!peerAddress(info, ip, sizeof(ip)))
        return 1;
    return DLNA_isDeviceBlockedEx(ip, userAgent ? userAgent : "", ctx.table) ? 0 : 1;
}

int DLNA_WebUploadGate(const SocketInfo *info, const char *userAgent)
{
    DLNA_WebAccessContext ctx;
    if (!accessContext(info, &ctx))
        return 0;
    char ip[INET_ADDRSTRLEN];
    const bool haveIp = peerAddress(info, ip, sizeof(ip));
    // A peer without an IPv4 address is passed on as null, and the table may be null too; the
    // shared action rule decides in both cases.
    return DLNA_CheckActionAccess(haveIp ? ip : nullptr, userAgent ? userAgent : "", ctx.table,
                                  ctx.allowCallback != nullptr) == DLNA_ACTION_ALLOWED;
}

int DLNA_WebMediaCount(const char *key)
{
    return ZLT_getAllContentsCount(key);
}

WebMediaRow *DLNA_WebMediaRow(const char *key)
{
    ZLT_AllContentsItemInfo *item = ZLT_getAllContentsItemInfos(key);
    if (!item)
        return nullptr;
    auto *row = static_cast<WebMediaRow *>(calloc(1, sizeof(WebMediaRow)));
    if (row) {
        snprintf(row->fullPath, sizeof(row->fullPath), "%s", item->fullPath);
        snprintf(row->protocolInfo, sizeof(row->protocolInfo), "%s", item->protocolInfo);
        row->size = item->size;
        ProtocolInfoRecord record = {};
        // The result is not needed: a text that fails to parse leaves mimeType 0, and the content
        // type becomes table entry 0.
        ProtocolInfo_ParseProtocolInfo(item->protocolInfo, &record);
        // rows registered by earlier versions name M4A files "audio/m4a"
        const char *type = MimeType_GetMimeText(record.mimeType);
        snprintf(row->contentType, sizeof(row->contentType), "%s",
                 strcmp(type, "audio/m4a") == 0 ? "audio/mp4" : type);
    }
    // The row holds its own copies, so the item can go, also when no row could be allocated. The
    // row passes to the caller.
    free(item);
    return row;
}
