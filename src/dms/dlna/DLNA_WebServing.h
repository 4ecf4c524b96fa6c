#pragma once
// What the stack's web server asks of the media server: the media rows behind "/DLNA/" paths
// (from the media database) and the access rules, decided with the allowed-device table of the
// server whose root device is registered.
//
// The engine installs both (DLNA_InstallWebServing) and tells how its registration cookie leads
// to the server's table and device-allow callback (DLNA_SetWebAccessResolver).

#include "dms/dlna/DLNA_AllowAccess.h"
#include "upnp/genlib/Sock.h"
#include "upnp/webserver/WebServer.h"

// The device-allow callback: (0, 0, the client's dotted IPv4 address, its User-Agent). It tells
// the host of a device asking for access; it does not decide.
typedef void (*DLNA_DeviceAllowFunction)(int reserved1, int reserved2, const char *ip, const char *agent);

typedef struct {
    AllowTable *table;                      // the server's allowed-device table, or null
    DLNA_DeviceAllowFunction allowCallback; // null: the description goes to nobody
} DLNA_WebAccessContext;

// Fills the context of the server whose root device was registered with this cookie (the
// engine object); 0 when it has one.
typedef int (*DLNA_WebAccessResolver)(void *cookie, DLNA_WebAccessContext *out);
void DLNA_SetWebAccessResolver(DLNA_WebAccessResolver resolver);

// Puts the media look-up and the gates below into the web server; Remove takes them out.
void DLNA_InstallWebServing(void);
void DLNA_RemoveWebServing(void);

// The description gate (1 serves, 0 refuses with 401): no registered device, no resolver, no
// callback: refused. A blocked device is refused, also while access for all is on; otherwise
// access for all serves everyone; otherwise the table decides and a device it does not know is
// reported through the callback (when the table's notify flag is set) and refused.
int DLNA_WebDescriptionGate(const SocketInfo *info, const char *userAgent);
// Every other request (1 serves, 0 refuses with 403): only a blocked device is refused.
int DLNA_WebRequestGate(const SocketInfo *info, const char *userAgent);

// Uploads (1 admits, 0 refuses with 403): the rule of SOAP actions (DLNA_CheckActionAccess);
// refused while no device is registered.
int DLNA_WebUploadGate(const SocketInfo *info, const char *userAgent);

// The media database behind the look-up: rows whose resource URL is the key's exactly.
int DLNA_WebMediaCount(const char *key);
WebMediaRow *DLNA_WebMediaRow(const char *key);
