/*
 * Runs the HTTP server that takes connections for the event service. ws_task waits in select for a
 * client, claims a slot in wsConn, accepts into it and hands a small job with the slot index to
 * the instance's thread pool, whose worker runs the request handler. If no slot or worker comes
 * free in time, the client gets a 503 answer instead. The stop flag of the task is polled in the
 * waits for clients and slots and while a closing connection is drained. Set-up goes through
 * wsInitWebServer before the task uses the instance list, and wsFinalWebServer ends the workers
 * before it releases what they use.
 */
#include "remote/discovery/UpnpWebServer.h"

#include "remote/discovery/UpnpGena.h"
#include "remote/discovery/UpnpHttpConnection.h"
#include "remote/discovery/UpnpHttpParser.h"
#include "remote/discovery/UpnpSocket.h"
#include "remote/discovery/UpnpTask.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qm::discovery {

std::atomic<int32_t> ws_bound_port{0};
// The sock field tells the state of a slot: -1 is free, -2 is claimed with its accept still to
// come, and 0 or more is an open descriptor.
wsConn_t wsConn[DLNA_MAX_CONNECTION];
ws_durations_t ws_durations;

namespace {

pthread_mutex_t wsConnMutex = PTHREAD_MUTEX_INITIALIZER;
// The instance list belongs to start-up and clean-up; the accept task only reads it between them.
WebServer_t *webServerList[DLNA_MAX_WEB_SERVER_NUM];
std::atomic<int32_t> numWebServer{0};
// One above the highest listening descriptor, as select expects. It only grows.
std::atomic<int> nDLNAMaxFD{0};

bool webServerStopping()
{
    return ts_task_was_killed(UPNP_TASK_WS) != 0;
}

void releaseEntry(int32_t id)
{
    pthread_mutex_lock(&wsConnMutex);
    wsConn[id].sock = -1;
    pthread_mutex_unlock(&wsConnMutex);
}

int acceptRetrying(int listenSock)
{
    int fd;
    do {
        fd = accept(listenSock, nullptr, nullptr);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Gives the request handler the signature the thread pool calls.
void wsHandleJob(void *arg)
{
    wsHandleHTTPConnection(arg);
}

} // namespace

// ---- connections ----

void wsInitConnections()
{
    pthread_mutex_lock(&wsConnMutex);
    for (wsConn_t &c : wsConn) {
        c.sock = -1;
        c.connType = 0;
    }
    pthread_mutex_unlock(&wsConnMutex);
}

void wsFinalConnections(int32_t)
{
    for (int32_t i = 0; i < DLNA_MAX_CONNECTION; ++i)
        wsLingeringCloseConnection(i);
}

// Binds without listening; -1 also covers a port already in use, which lets the caller go on to
// the next one.
int32_t OpenServerPort(int32_t port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(uint16_t(port));
    if (bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int32_t wsOpenServerConnection(int32_t *port)
{
    if (!port)
        return -1;
    // 64-bit arithmetic: a port near the top of the range must not wrap into a valid one.
    const int64_t first = *port;
    // The search stops at the end of the valid range: from 65530 it tries 65535 at the latest. A
    // start of 0 or below tries nothing and ends with *port set to 0.
    for (int64_t p = first; p < first + WS_PORT_RANGE; ++p) {
        if (p < 1 || p > 65535)
            break;
        const int fd = OpenServerPort(int32_t(p));
        if (fd < 0)
            continue;
        // Unlike a failed bind, a failed listen ends the search, and *port keeps its old value.
        if (listen(fd, 128) != 0) {
            close(fd);
            return -1;
        }
        if (fd >= nDLNAMaxFD)
            nDLNAMaxFD = fd + 1;
        *port = int32_t(p);
        return fd;
    }
    *port = 0;
    return -1;
}

// Claims the first free slot by marking it -2 under the lock, so that no other caller can pick it
// before the descriptor is stored. Returns DLNA_MAX_CONNECTION when all are taken.
int32_t GetNewConnection()
{
    pthread_mutex_lock(&wsConnMutex);
    int32_t i = 0;
    while (i < DLNA_MAX_CONNECTION && wsConn[i].sock != -1)
        ++i;
    if (i < DLNA_MAX_CONNECTION)
        wsConn[i].sock = -2;
    pthread_mutex_unlock(&wsConnMutex);
    return i;
}

int32_t wsAcceptNewConnection(int listenSock, int32_t connType, int32_t *connId)
{
    int32_t id = DLNA_MAX_CONNECTION;
    // The slot is claimed before the accept, so a client waits in the listen backlog while the
    // table is full.
    const int32_t tries = ws_durations.claimTries.load();
    for (int32_t t = 0; t < tries; ++t) {
        if (webServerStopping())
            return -1;
        id = GetNewConnection();
        if (id < DLNA_MAX_CONNECTION)
            break;
        upnp_sleep_unless(ws_durations.claimRetryUsec.load(), nullptr, 0, 0);
    }
    // A stop may have come right after the claim; the slot is then given back, as nobody else
    // would free it.
    if (webServerStopping()) {
        if (id < DLNA_MAX_CONNECTION)
            releaseEntry(id);
        return -1;
    }
    if (id >= DLNA_MAX_CONNECTION) {
        // Still no slot: the client is accepted outside the table just to be told so, since it
        // would otherwise stay in the backlog and wake select again at once.
        const int fd = acceptRetrying(listenSock);
        if (fd >= 0) {
            wsSendHTTPErrorResponse(fd, HTTP_SERVICE_UNAVAILABLE);
            close(fd);
        }
        return -1;
    }
    const int fd = acceptRetrying(listenSock);
    if (fd < 0) {
        releaseEntry(id);
        return -2;
    }
    wsConn[id].connType = uint8_t(connType);
    wsConn[id].sock = fd;
    if (connId)
        *connId = id;
    return 1;
}

// Waits up to usec for data and reads once, so the result may be shorter than length. A return of
// 0 for a non-zero length means that the peer has closed its side.
int32_t wsReadConnection(int32_t connId, char *buffer, int32_t length, int64_t usec)
{
    if (connId < 0 || connId >= DLNA_MAX_CONNECTION || !buffer || length < 0)
        return WS_READ_ERROR;
    const int fd = wsConn[connId].sock;
    if (fd < 0)
        return WS_READ_ERROR;
    const int rc = FDWait(fd, usec);
    if (rc < 0)
        return WS_READ_ERROR;
    if (rc == 0)
        return WS_READ_TIMEOUT;
    const ssize_t n = RECV(fd, buffer, size_t(length), 0);
    return n < 0 ? WS_READ_ERROR : int32_t(n);
}

int32_t wsLingeringCloseConnection(int32_t connId)
{
    if (connId < 0 || connId >= DLNA_MAX_CONNECTION)
        return 1;
    const int fd = wsConn[connId].sock;
    if (fd < 0)
        return 1;
    // Ends our side first so that the peer sees the end of the answer. Closing with unread input
    // could reset the connection and cost the peer that answer.
    shutdown(fd, SHUT_WR);
    // Drain what the peer still sends so that it reads our answer, but only for a bounded time and
    // amount: a peer that never stops would otherwise hold the server's one worker.
    if (char *scratch = static_cast<char *>(std::malloc(2048))) {
        const int64_t end = upnp_monotonic_usec() + ws_durations.lingerTotalUsec.load();
        int64_t drained = 0;
        // The amount is tested before each read, so it can be exceeded by up to 2047 bytes. A stop
        // cuts the draining short.
        while (drained < ws_durations.lingerMaxBytes.load() && upnp_monotonic_usec() < end && !webServerStopping()) {
            if (FDWait(fd, ws_durations.lingerWaitUsec.load()) <= 0)
                break;
            const ssize_t n = RECV(fd, scratch, 2048, 0);
            if (n <= 0)
                break;
            drained += n;
        }
        std::free(scratch);
    }
    close(fd);
    // Freed last, so that no new connection claims the slot while the old descriptor is still
    // open.
    releaseEntry(connId);
    return 1;
}

int32_t wsCloseConnection(int32_t connId, int32_t)
{
    return wsLingeringCloseConnection(connId);
}

void wsCloseServerConnection(int listenSock)
{
    if (listenSock < 0)
        return;
    pthread_mutex_lock(&wsConnMutex);
    shutdown(listenSock, SHUT_RDWR);
    close(listenSock);
    pthread_mutex_unlock(&wsConnMutex);
}

int32_t WaitForNewConnection(int64_t usec, int32_t *instance, int32_t *connId)
{
    // Waiting in slices bounds the time until a stop is noticed. With slices of 200000, a wait of
    // 500000 microseconds becomes two full ones and a last one of 100000; a wait of 0 gives no
    // slice and returns WS_WAIT_TIMEOUT without looking at the sockets.
    const int64_t slice = ws_durations.acceptSliceUsec.load() > 0 ? ws_durations.acceptSliceUsec.load() : 200000;
    int64_t slices = usec / slice;
    const int64_t rest = usec % slice;
    if (rest)
        ++slices;
    for (int64_t s = 0; s < slices; ++s) {
        if (webServerStopping())
            return WS_WAIT_STOPPED;
        const int64_t len = (rest && s == slices - 1) ? rest : slice;
        const int32_t count = numWebServer.load();
        fd_set set;
        int rc;
        do {
            // Set and timeout are rebuilt for each attempt, because select may change both.
            FD_ZERO(&set);
            for (int32_t i = 0; i < count; ++i)
                if (webServerList[i] && webServerList[i]->listenSock >= 0)
                    FD_SET(webServerList[i]->listenSock, &set);
            timeval tv{time_t(len / 1000000), suseconds_t(len % 1000000)};
            rc = select(nDLNAMaxFD.load(), &set, nullptr, nullptr, &tv);
        } while (rc < 0 && errno == EINTR);
        if (rc == 0)
            continue;
        if (rc < 0)
            return WS_WAIT_ERROR;
        for (int32_t i = 0; i < count; ++i) {
            WebServer_t *ws = webServerList[i];
            if (ws && ws->listenSock >= 0 && FD_ISSET(ws->listenSock, &set)) {
                // The first ready instance in list order is served; a client waiting on another
                // one stays pending for a later call.
                if (instance)
                    *instance = i;
                return wsAcceptNewConnection(ws->listenSock, ws->connType, connId);
            }
        }
    }
    return WS_WAIT_TIMEOUT;
}

// ---- server ----

int32_t CreateWebServer(int32_t *port, int32_t connType, int32_t workers)
{
    const int32_t n = numWebServer.load();
    if (n >= DLNA_MAX_WEB_SERVER_NUM)
        return -1;
    auto *ws = static_cast<WebServer_t *>(std::calloc(1, sizeof(WebServer_t)));
    if (!ws)
        return -1;
    ws->connType = connType;
    // Set before the instance is listed, because the zero left by calloc would be a valid
    // descriptor.
    ws->listenSock = -1;
    webServerList[n] = ws;
    numWebServer = n + 1;
    const bool poolUp = tpCreateThreadPool(&ws->pool, workers) == 1;
    if (poolUp)
        ws->listenSock = wsOpenServerConnection(port);
    if (!poolUp || ws->listenSock < 0) {
        // Taken off the list before it is freed. The pool may hold running workers even when its
        // creation failed, so it is ended whenever its array exists.
        numWebServer = n;
        webServerList[n] = nullptr;
        if (ws->pool.workers)
            tpTerminateThreadPool(&ws->pool);
        std::free(ws);
        return -1;
    }
    return 1;
}

int32_t DestroyWebServer()
{
    const int32_t n = numWebServer.load();
    if (n <= 0)
        return -1;
    WebServer_t *ws = webServerList[n - 1];
    // The count drops before the socket is closed, so that a new wait no longer includes this
    // instance.
    numWebServer = n - 1;
    wsCloseServerConnection(ws->listenSock);
    ws->listenSock = -1;
    // After a timeout a job may still be running, so the instance is not freed.
    if (tpTerminateThreadPool(&ws->pool) == TP_TERMINATE_TIMEOUT)
        return TP_TERMINATE_TIMEOUT;
    std::free(ws);
    webServerList[n - 1] = nullptr;
    return 1;
}

int32_t wsInitWebServer(int32_t *, int32_t *cpPort, int32_t *)
{
    // SIGPIPE is left alone: every send of the stack passes MSG_NOSIGNAL.
    ws_bound_port = 0;
    wsInitConnections();
    wsInitRequestHandler();
    // A port of 0 means that no server is wanted, which counts as success.
    if (cpPort && *cpPort != 0) {
        if (CreateWebServer(cpPort, WS_CONN_TYPE_UPNP, 1) != 1) {
            noPrintEffect("wsInitWebServer: no server from port %d\n", *cpPort);
            wsFinalRequestHandler();
            return -1;
        }
        // The port actually bound, which can lie above the one asked for.
        ws_bound_port = *cpPort;
        cpInitGenaEventServer();
    }
    return 1;
}

int32_t wsFinalWebServer()
{
    while (numWebServer.load() > 0) {
        const int32_t rc = DestroyWebServer();
        // Returns before the clean-up below, because the busy worker may still use the request
        // handler and its connection.
        if (rc == TP_TERMINATE_TIMEOUT)
            return TP_TERMINATE_TIMEOUT;
        if (rc != 1)
            break;
    }
    wsFinalRequestHandler();
    wsFinalConnections(0);
    cpFinalGenaEventServer();
    ws_bound_port = 0;
    return 1;
}

void *ws_task(void *)
{
    ts_task_inc(UPNP_TASK_WS);
    while (!webServerStopping()) {
        int32_t instance = 0;
        int32_t connId = -1;
        const int32_t rc = WaitForNewConnection(1000000, &instance, &connId);
        if (rc == WS_WAIT_STOPPED)
            break;
        if (rc == WS_WAIT_ERROR) {
            // Keeps a lasting select error from turning the loop into a busy one.
            upnp_sleep_unless(200000, nullptr, 0, 0);
            continue;
        }
        if (rc != 1)
            continue;
        WebServer_t *ws = webServerList[instance];
        auto *job = static_cast<ws_job_t *>(std::malloc(sizeof(ws_job_t)));
        if (job) {
            job->connId = connId;
            job->one = 1;
        }
        // The job counts itself into this task from here, so that a stop also waits for it.
        ts_task_inc(UPNP_TASK_WS);
        // The hand-off can block while the worker is busy, and no client is accepted meanwhile.
        // Once it succeeds the job belongs to the worker; otherwise the count, the memory and the
        // connection are all given back here.
        if (!job || !ws || tpAddJobToThreadPool(&ws->pool, job, wsHandleJob) != 1) {
            ts_task_dec(UPNP_TASK_WS);
            std::free(job);
            const int fd = wsConn[connId].sock;
            if (fd >= 0)
                wsSendHTTPErrorResponse(fd, HTTP_SERVICE_UNAVAILABLE);
            wsCloseConnection(connId, 0);
        }
    }
    ts_task_dec(UPNP_TASK_WS);
    return nullptr;
}

} // namespace qm::discovery
