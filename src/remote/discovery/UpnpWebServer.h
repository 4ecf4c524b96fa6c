#pragma once
// The control point's event server: up to three listening instances (only one is made), each with
// its worker pool, one accept task (stack task 2) that waits on all of them, and the table of 64
// accepted connections that the workers serve. It takes the devices' GENA NOTIFY requests.

#include "remote/discovery/UpnpThreadPool.h"

#include <atomic>
#include <cstdint>

namespace qm::discovery {

inline constexpr int32_t WS_PORT_RANGE = 100;
inline constexpr int32_t DLNA_MAX_WEB_SERVER_NUM = 3;
inline constexpr int32_t DLNA_MAX_CONNECTION = 64;
inline constexpr int32_t WS_CONN_TYPE_UPNP = 1; // complete requests go to the GENA client

// Results of WaitForNewConnection.
enum : int32_t { WS_WAIT_STOPPED = -444, WS_WAIT_TIMEOUT = -443, WS_WAIT_ERROR = -442 };
// Results of wsReadConnection.
enum : int32_t { WS_READ_ERROR = -1, WS_READ_TIMEOUT = -2 };

struct WebServer_t {
    int32_t connType;
    ThreadPool_t pool;
    int listenSock;
};

struct wsConn_t {
    std::atomic<int> sock; // -1 free, -2 claimed, else the accepted socket
    uint8_t connType;
};
extern wsConn_t wsConn[DLNA_MAX_CONNECTION];

// Job record of one accepted connection (malloc'd; the job frees it).
struct ws_job_t {
    int32_t connId;
    int32_t one;
};

// Pauses and bounds of the server; tests shorten them.
struct ws_durations_t {
    std::atomic<int32_t> acceptSliceUsec{200000};  // slice of the accept wait (a stop is seen within one)
    std::atomic<int32_t> claimRetryUsec{200000};   // pause between two claims of a connection entry
    std::atomic<int32_t> claimTries{51};           // about 10 s of a full table before a 503
    std::atomic<int32_t> readWaitUsec{1000000};    // one read wait of a connection; five idle ones close it
    std::atomic<int32_t> lingerWaitUsec{1000000};  // silence that ends the drain of a closing connection
    // A closing peer that keeps sending, or a request that trickles in, must not hold the one worker.
    std::atomic<int64_t> lingerTotalUsec{3000000};
    std::atomic<int64_t> lingerMaxBytes{262144};
    std::atomic<int64_t> requestTotalUsec{10000000}; // from a request's first byte to its end
};
extern ws_durations_t ws_durations;

// The port the server listens on, 0 when there is none.
extern std::atomic<int32_t> ws_bound_port;

// Initialises connections, the request handler and (for a non-zero port) the one instance and the
// GENA client's event state. The control-point port becomes the port bound. 1, or -1.
int32_t wsInitWebServer(int32_t *devicePort, int32_t *cpPort, int32_t *uploadPort);
// Destroys the instances, then finishes the rest; 1, or -200 when a pool did not end in time.
int32_t wsFinalWebServer();
int32_t CreateWebServer(int32_t *port, int32_t connType, int32_t workers);
int32_t DestroyWebServer();
// Stack task 2.
void *ws_task(void *arg);

// Connection module.
int32_t OpenServerPort(int32_t port);
int32_t wsOpenServerConnection(int32_t *port);
int32_t wsAcceptNewConnection(int listenSock, int32_t connType, int32_t *connId);
int32_t WaitForNewConnection(int64_t usec, int32_t *instance, int32_t *connId);
// Claims a free entry (sock -2); its index, or DLNA_MAX_CONNECTION when none is free.
int32_t GetNewConnection();
int32_t wsReadConnection(int32_t connId, char *buffer, int32_t length, int64_t usec);
int32_t wsCloseConnection(int32_t connId, int32_t unused);
int32_t wsLingeringCloseConnection(int32_t connId);
void wsCloseServerConnection(int listenSock);
void wsInitConnections();
void wsFinalConnections(int32_t unused);

} // namespace qm::discovery
