/*
 * Starts and stops the UPnP stack and records where it serves. DLNA_CreateUPnP makes the record
 * and sets it as the current one, DLNA_InitUPnP starts the stack from it and then overwrites port,
 * address text and base URL with what the stack reports. The initialised flag guards the order:
 * starting needs it clear, while refreshing and stopping need it set. The global pointer is shared
 * without a lock.
 */
#include "dms/dlna/DLNA_Common.h"

#include "dms/debug/ZLT_Debug.h"
#include "dms/debug/ZLT_Error.h"
#include "dms/vfs/Util_VirtualFileSystem.h"
#include "upnp/api/UpnpApi.h"
#include "upnp/api/UpnpWebConfig.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

UPnPInfo *gZLTUPnP = nullptr;

namespace {

// Needs a running stack, so callers use it only after UpnpInit has succeeded. If the stack reports
// no address, the text becomes empty instead of keeping an old one.
void readStackAddress(UPnPInfo *info)
{
    const char *address = UpnpGetServerIpAddress();
    info->port = UpnpGetServerPort();
    snprintf(info->addressText, sizeof(info->addressText), "%s", address ? address : "");
    // An IPv4 address and a port always fit the 48 bytes.
    char url[sizeof(info->addressText) + 16];
    snprintf(url, sizeof(url), "http://%s:%d", info->addressText, info->port);
    snprintf(info->baseURL, sizeof(info->baseURL), "%.47s", url);
}

} // namespace

UPnPInfo *DLNA_CreateUPnP(const char *localAddress, uint16_t port)
{
    // Record and address share one block: the text, with its terminator, lies directly behind the
    // structure. A single free therefore releases both, and localAddress must never be freed
    // alone.
    const size_t extra = localAddress ? strlen(localAddress) + 1 : 0;
    auto *info = static_cast<UPnPInfo *>(calloc(1, sizeof(UPnPInfo) + extra));
    if (!info)
        return nullptr;
    if (localAddress) {
        info->localAddress = reinterpret_cast<char *>(info + 1);
        memcpy(info->localAddress, localAddress, extra);
    }
    info->port = port;
    gZLTUPnP = info;
    return info;
}

int DLNA_InitUPnP(UPnPInfo *upnpInfo)
{
    if (!upnpInfo)
        return ZLT_ERR_NULL_PARAM;
    if (upnpInfo->initialised)
        return ZLT_ERR_UPNP_ALREADY_INIT;
    Debug_PrintTraceHigh(ZLT_MODULE_DLNA_CORE, "Try to initialize UPnP with local IP address (%s)\n",
                         upnpInfo->localAddress ? upnpInfo->localAddress : "NULL");
    if (UpnpInit(upnpInfo->localAddress, upnpInfo->port) != 0)
        return ZLT_ERR_UPNP_ACTION;
    // Replaces the requested port with the served one, so a later start with the same record asks
    // for that port.
    readStackAddress(upnpInfo);
    upnpInfo->initialised = 1;
    Debug_PrintTraceMid(ZLT_MODULE_DLNA_CORE, "UPnP Init success [%s]\n", upnpInfo->baseURL);
    return ZLT_ERR_NONE;
}

int DLNA_RefreshAddress(UPnPInfo *upnpInfo)
{
    if (!upnpInfo)
        return ZLT_ERR_NULL_PARAM;
    if (!upnpInfo->initialised)
        return ZLT_ERR_UPNP_NOT_INIT;
    readStackAddress(upnpInfo);
    return ZLT_ERR_NONE;
}

int DLNA_InterpretIPAddress(const char *text, uint32_t *out)
{
    if (!text || !out)
        return ZLT_ERR_NULL_PARAM;
    uint32_t value = 0, part = 0;
    for (const char *p = text; *p; ++p) {
        if (*p == '.') {
            value = (value << 8) | (part & 0xff);
            part = 0;
        } else if (*p >= '0' && *p <= '9') {
            part = part * 10 + static_cast<uint32_t>(*p - '0');
        } else {
            return ZLT_ERR_RANGE;
        }
    }
    *out = (value << 8) | (part & 0xff);
    return ZLT_ERR_NONE;
}

int DLNA_StopUPnP(UPnPInfo *upnpInfo)
{
    if (!upnpInfo)
        return ZLT_ERR_NULL_PARAM;
    if (!upnpInfo->initialised)
        return ZLT_ERR_UPNP_NOT_INIT;
    // If the stack refuses, initialised stays set and the stop can be tried again. On success the
    // record itself is kept, so DLNA_InitUPnP can use it once more.
    if (UpnpFinish() != 0)
        return ZLT_ERR_UPNP_ACTION;
    upnpInfo->initialised = 0;
    return ZLT_ERR_NONE;
}

void DLNA_SetUPnPInfo(UPnPInfo *upnpInfo)
{
    gZLTUPnP = upnpInfo;
}

UPnPInfo *DLNA_GetUPnPInfo(void)
{
    return gZLTUPnP;
}

int DLNA_WifiEnabled(void)
{
    WifiEnabled();
    return 0;
}

int DLNA_WifiDisabled(void)
{
    WifiDisabled();
    return 0;
}

int DLNA_ReSetUpnp(UPnPInfo *upnpInfo)
{
    return upnpInfo ? ZLT_ERR_UPNP_ALREADY_INIT : ZLT_ERR_NULL_PARAM;
}

int DLNA_RefreshVirDir(UPnPInfo *upnpInfo)
{
    if (!upnpInfo)
        return ZLT_ERR_NULL_PARAM;
    // Comes first, so a failure here returns before any callback is replaced.
    if (UpnpAddVirtualDir("/DLNA") != 0)
        return ZLT_ERR_UPNP_ACTION;
    // Only the callbacks: the table of served files stays as it is.
    UpnpVirtualDir_set_GetInfoCallback(VFS_GetInfo);
    UpnpVirtualDir_set_OpenCallback(VFS_Open);
    UpnpVirtualDir_set_ReadCallback(VFS_Read);
    UpnpVirtualDir_set_WriteCallback(VFS_Write);
    UpnpVirtualDir_set_SeekCallback(VFS_Seek);
    UpnpVirtualDir_set_CloseCallback(VFS_Close);
    return ZLT_ERR_NONE;
}

int DLNA_Terminate(UPnPInfo *upnpInfo)
{
    if (!upnpInfo)
        return ZLT_ERR_NULL_PARAM;
    if (upnpInfo->initialised) {
        // The result is ignored, because the record is freed either way. The global is cleared
        // only if it points to this record, so another current record stays in place.
        UpnpFinish();
        if (gZLTUPnP == upnpInfo)
            gZLTUPnP = nullptr;
        free(upnpInfo);
    }
    return ZLT_ERR_NONE;
}

void DLNA_AddDLNAHeaders(void)
{
    static const char kTransferMode[] = "transferMode.dlna.org: Streaming";
    static const char kContentFeatures[] =
        "contentFeatures.dlna.org: DLNA.ORG_OP=01;DLNA.ORG_CI=0;DLNA.ORG_FLAGS=01700000000000000000000000000000";
    // A failure with one line is logged and does not keep the other from being added.
    for (const char *line : {kTransferMode, kContentFeatures})
        if (UpnpAddCustomHTTPHeader(line) != 0)
            Debug_PrintError(ZLT_MODULE_DLNA_CORE, "Fail to add Custom HTTP Header\n");
}

int DLNA_has_iface(const char *name)
{
    return has_iface(name);
}

char *DLNA_get_iface_address(const char *name)
{
    return get_iface_address(name);
}
