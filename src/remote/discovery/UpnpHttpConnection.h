#pragma once
// The event server's per-connection handler: reads requests off one accepted connection, parses
// them, hands complete NOTIFY requests to the GENA client under one lock, and keeps or closes the
// connection by the request's version and options.

#include "remote/discovery/UpnpHttpParser.h"

#include <cstdint>

namespace qm::discovery {

inline constexpr int32_t WS_IDLE_READS = 5; // consecutive empty read waits that close a connection
inline constexpr const char *WS_EXT_HANDLE_PREFIX = "/ExtHandle/";
inline constexpr int32_t WS_MAX_EXT_HANDLERS = 10;

// Handler of requests under "/ExtHandle/": (request text, out answer (malloc'd), out length, record).
using ws_ext_handler_fn = int32_t (*)(const char *request, char **answer, int32_t *length, HTTPHeader_t *rec);
struct ws_handler_info_t {
    int32_t used;
    char *prefix;
    ws_ext_handler_fn handler;
};
// Cleared at start-up; nothing registers an entry.
extern ws_handler_info_t gWsHandlerInfo[WS_MAX_EXT_HANDLERS];

// Where complete NOTIFY requests go: (socket, record) -> 1 when accepted and delivered, else -1.
// The GENA client's cpProcessGenaNotifyPacket; tests put a recorder in its place.
using ws_notify_fn = int32_t (*)(int fd, HTTPHeader_t *rec);
extern ws_notify_fn ws_notify_handler;

int32_t wsInitRequestHandler();
void wsFinalRequestHandler();
// The worker job of one connection (a ws_job_t, freed here); 1.
int32_t wsHandleHTTPConnection(void *job);
// Under GenaNotifyMutex, gives the connection's socket and the request to ws_notify_handler.
int32_t ProcessHTTPRequestForUPnPStack(int32_t connId, int32_t unused, HTTPHeader_t *rec);

} // namespace qm::discovery
