#pragma once
// The stack's only network loop: one persistent job watches the HTTP listening socket, the SSDP
// sockets, a stop descriptor and every connection whose request is still arriving. It reads
// each request (head and body) itself, without blocking, and hands only complete requests to a
// request job on the mini-server pool, so slow, half-open or trickling clients hold no thread.
//
// Load rules (settable, see MiniServerLimits):
// - a request must arrive whole within the head deadline, and a connection that sends nothing
//   for the idle time-out is closed (there is no keep-alive: one request per connection);
// - a client address holds at most maxConnectionsPerClient connections; a slot is given back
//   before its connection closes. The next connection waits up to 250 ms for a slot of its
//   address (a client may connect again the moment it has read an answer), then it is answered
//   503 and closed; beyond a cap's worth of such waiting connections, at once;
// - requests are classified (miniserver_classify) when they are complete. Control requests,
//   which answer at once and never stream (the description document, the service descriptions,
//   SOAP, GENA, and HEAD), run at high priority and always find a thread: streams may hold at
//   most the pool's threads less the loop's and reservedThreads. Every other request is a
//   stream: beyond the stream share it waits its turn in the loop's own queue. A plain POST (an
//   upload) is handed over as soon as its headers are complete and is a stream too: its job
//   reads the body itself, for as long as the body lasts;
// - a stream whose peer takes no more bytes holds its thread only while nobody waits for the
//   share: as soon as a request waits, such streams yield, one per waiting request (the one
//   waiting longest on its peer first), and a stream that finds a request waiting when its peer
//   stops reading yields at once. A body sent from a regular file yields by parking: the loop
//   watches its socket without a thread and hands it to a request job again, as a stream
//   request of its own, once the peer reads; the peer gets the rest of its bytes however long
//   it paused. At most MSERV_MAX_PARKED bodies wait so; beyond that the one parked longest is ended.
// SOAP and GENA handlers installed with SetSoapCallback / SetGenaCallback run under these rules
// unchanged, on a request job's thread, with (parser, complete message, connection).

#include "upnp/api/UpnpWebConfig.h"
#include "upnp/genlib/Sock.h"
#include "upnp/http/HttpParser.h"

#include <atomic>
#include <sys/select.h>

typedef struct {
    int miniServerSock4;
    int miniServerSock6;
    // Read end of the stop pipe: only this process can write to it.
    int miniServerStopSock;
    int ssdpSock4;
    int ssdpSock6;
    int ssdpSock6UlaGua;
    unsigned short stopPort;
    unsigned short miniServerPort4;
    unsigned short miniServerPort6;
    int ssdpReqSock4;
    int ssdpReqSock6;
    int miniServerStopWrite; // write end of the stop pipe
} MiniServerSockArray;

typedef void (*MiniServerCallback)(HttpParser *parser, HttpMessage *request, SocketInfo *info);

#define MSERV_IDLE 0
#define MSERV_RUNNING 1
#define MSERV_STOPPING 2
// Written by the loop's thread, read by the starting and stopping thread.
extern std::atomic<int> gMServState;

typedef struct {
    int headDeadlineMs;          // whole request, from accept; default 30000
    int idleTimeoutMs;           // no byte received for this long; default 10000
    int maxConnectionsPerClient; // per client address, served and arriving; default 16
    int reservedThreads;         // of the mini-server pool, kept from streams; default 4
} MiniServerLimits;
// Installs limits (a value of 0 or below takes its default; null restores all defaults); they
// apply to connections accepted from then on. Get fills the limits in force.
void MiniServer_SetLimits(const MiniServerLimits *limits);
void MiniServer_GetLimits(MiniServerLimits *limits);

typedef enum {
    MSERV_CLASS_CONTROL, // answered at once: description, service descriptions, SOAP, GENA, HEAD
    MSERV_CLASS_STREAM   // everything else: media, icons, other files
} MiniServerRequestClass;
// The class of a complete request, by method and path: SOAP (M-POST, POST with SOAPACTION) and
// GENA (SUBSCRIBE, UNSUBSCRIBE, NOTIFY) methods, HEAD, and GETs of a path ending in
// "description.xml" (the root description and "/DLNA/cdsdescription.xml" and the like) are
// control requests; uploads (POST without SOAPACTION) are streams.
MiniServerRequestClass miniserver_classify(const HttpMessage *request);

typedef struct {
    int arriving;      // connections whose request is still being read
    int connections;   // open connections of every client, arriving and served
    int streams;       // stream requests admitted to the pool
    int waiting;       // stream requests waiting for the share
    int stalled;       // streams whose send waits on its peer on a thread
    int parked;        // bodies parked without a thread
    long endedStalled; // parked bodies ended for the parking limit so far
    long refused;      // connections refused for the per-client cap
    long expired;      // connections closed at the deadline or idle time-out
} MiniServerStats;
void MiniServer_GetStats(MiniServerStats *stats);

// Bodies parked without a thread at most; the one parked longest is ended beyond that.
#define MSERV_MAX_PARKED 256
// The sender of a body waits for its socket to take more bytes: 0 when it does, MSERV_PARK
// when the body should yield its thread instead (only on a stream's thread), or a negative code.
#define MSERV_PARK 1
int miniserver_wait_writable(int socket);
// 1 on the loop's thread while it starts a download: a body longer than a moment's sending
// should park (miniserver_park) and go on on a thread of the share, so that the loop goes on.
int miniserver_on_loop(void);
struct StreamBody;
// Takes over a body that yields (allocated with malloc; its socket and file): the request job
// returns without closing the connection, whose client slot stays taken until the body ends.
void miniserver_park(struct StreamBody *body);

void SetHTTPGetCallback(MiniServerCallback callback);
void SetSoapCallback(MiniServerCallback callback);
void SetGenaCallback(MiniServerCallback callback);
void SetRACallback(void *callback);
void SetExportCallback(UpnpExportCallback callback);

// Ports below this are replaced by the default port.
#define MINISERVER_MIN_PORT 49150
#define MINISERVER_DEFAULT_PORT 50308

int StartMiniServer(unsigned short *listen_port4, unsigned short *listen_port6);
int StopMiniServer(void);
int get_port(int sockfd, unsigned short *port);
void ssdp_read(int rsock, fd_set *set);

typedef struct {
    int connfd;
    struct sockaddr_storage foreign_sockaddr;
    HttpParser *parser; // the request read by the loop (owned), or null: the job reads it
    int requestClass;   // MiniServerRequestClass of a request read by the loop
    int counted;        // 1 while the connection counts against its client's cap
    int admitted;       // 1 while a stream request holds a place in the stream share
    struct StreamBody *body; // a parked body to go on with (owned), or null
} mserv_request_t;
void *handle_request(void *args);
void free_handle_request_arg(void *args);
