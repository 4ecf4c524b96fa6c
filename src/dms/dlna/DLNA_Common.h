#pragma once
// The media server's bring-up of the UPnP stack: one record per engine with the address and
// port the stack serves on and the base URL that prefixes every resource address handed out.

#include <cstdint>

typedef struct {
    char *localAddress; // requested address (stored in the same allocation), or null
    uint16_t port;      // requested port before start-up, the served port afterwards
    int32_t initialised;
    char baseURL[48];     // "http://%s:%d"
    char addressText[52]; // the stack's IPv4 address
    uint32_t deviceType;  // device-type index of the root device (1 MediaServer:1, 12 WifiAudioServer:1)
} UPnPInfo;

// The current record (DLNA_SetUPnPInfo / DLNA_GetUPnPInfo).
extern UPnPInfo *gZLTUPnP;

// A zeroed record holding the address (or null) and port; also becomes gZLTUPnP. Null on memory.
UPnPInfo *DLNA_CreateUPnP(const char *localAddress, uint16_t port);
// Starts the stack. 0; 6 null; 15 already initialised; 14 the stack did not start.
int DLNA_InitUPnP(UPnPInfo *upnpInfo);
// Re-reads the running stack's address and port into an initialised record. 0, 6 or 16.
int DLNA_RefreshAddress(UPnPInfo *upnpInfo);
// 0 for digits and dots only; 6 null; 7 anything else. *out gets the address in host order.
int DLNA_InterpretIPAddress(const char *text, uint32_t *out);
// Finishes the stack. 0; 6 null; 16 not initialised; 14 the stack refused.
int DLNA_StopUPnP(UPnPInfo *upnpInfo);
void DLNA_SetUPnPInfo(UPnPInfo *upnpInfo);
UPnPInfo *DLNA_GetUPnPInfo(void);
int DLNA_WifiEnabled(void);
int DLNA_WifiDisabled(void);
// 15 for an existing record, 6 for none.
int DLNA_ReSetUpnp(UPnPInfo *upnpInfo);
// Adds "/DLNA" and installs the virtual-file callbacks. 0, 6 or 14.
int DLNA_RefreshVirDir(UPnPInfo *upnpInfo);
// Finishes the stack and frees an initialised record. 0, or 6 for null.
int DLNA_Terminate(UPnPInfo *upnpInfo);
// Adds the two DLNA header lines to every answer of the stack's web server (failures logged).
void DLNA_AddDLNAHeaders(void);
int DLNA_has_iface(const char *name);
char *DLNA_get_iface_address(const char *name);
