#include "upnp/genlib/MiniServer.h"
#include "upnp/api/UpnpApi.h"
#include "upnp/api/UpnpErrors.h"
#include "upnp/api/UpnpGlobals.h"
#include "upnp/http/HttpMessage.h"
#include "upnp/ssdp/SsdpCtrlpt.h"
#include "upnp/webserver/WebServer.h"

#include "upnp/threadutil/UpnpClock.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <new>
#include <poll.h>
#include <sys/eventfd.h>
#include <string>
#include <thread>
#include <vector>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <unistd.h>

std::atomic<int> gMServState{MSERV_IDLE};

namespace {

std::atomic<MiniServerCallback> gGetCallback{nullptr};
std::atomic<MiniServerCallback> gSoapCallback{nullptr};
std::atomic<MiniServerCallback> gGenaCallback{nullptr};
void *gRaCallback = nullptr;

const char kStopWord[] = "ShutDown";

// ---- limits ----

constexpr MiniServerLimits kDefaultLimits = {30 * 1000, 10 * 1000, 16, 4};
std::atomic<int> gHeadDeadlineMs{kDefaultLimits.headDeadlineMs};
std::atomic<int> gIdleTimeoutMs{kDefaultLimits.idleTimeoutMs};
std::atomic<int> gMaxPerClient{kDefaultLimits.maxConnectionsPerClient};
std::atomic<int> gReservedThreads{kDefaultLimits.reservedThreads};

int orDefault(int value, int fallback)
{
    return value > 0 ? value : fallback;
}

// ---- connections per client address ----

// Guards gClients; the loop takes a slot when it accepts, the request job gives it back.
std::mutex gClientMutex;
std::map<std::string, int> gClients;
std::atomic<int> gConnections{0};
std::atomic<int> gArriving{0};
std::atomic<long> gRefused{0};
std::atomic<long> gExpired{0};

// The address alone: every port of one client counts together.
std::string clientKey(const sockaddr_storage &peer)
{
    if (peer.ss_family == AF_INET) {
        const auto &in = reinterpret_cast<const sockaddr_in &>(peer).sin_addr;
        return std::string(reinterpret_cast<const char *>(&in), sizeof(in));
    }
    if (peer.ss_family == AF_INET6) {
        const auto &in6 = reinterpret_cast<const sockaddr_in6 &>(peer).sin6_addr;
        return std::string(reinterpret_cast<const char *>(&in6), sizeof(in6));
    }
    return {};
}

bool takeClientSlot(const sockaddr_storage &peer)
{
    const std::string key = clientKey(peer);
    std::lock_guard lock(gClientMutex);
    int &count = gClients[key];
    if (count >= gMaxPerClient.load()) {
        if (count == 0)
            gClients.erase(key);
        return false;
    }
    ++count;
    ++gConnections;
    return true;
}

void releaseClientSlot(mserv_request_t *request)
{
    if (!request->counted)
        return;
    request->counted = 0;
    const std::string key = clientKey(request->foreign_sockaddr);
    std::lock_guard lock(gClientMutex);
    auto it = gClients.find(key);
    if (it != gClients.end() && --it->second <= 0)
        gClients.erase(it);
    --gConnections;
}

// ---- the stream share ----

struct StreamRecord {
    int socket;
    sockaddr_storage peer;
    int yieldFd = -1;       // an eventfd that tells the sender to yield, made when it first waits
    bool waiting = false;   // its sender waits for the peer on this thread
    bool yield = false;     // told to yield and not yet gone
    bool leaving = false;   // yielding: its place goes to a waiting request
    bool parked = false;    // its body went to the loop
    uint64_t waitOrder = 0; // when it began to wait: the smallest has waited longest
};

// Guards everything of the share below.
std::mutex gShareMutex;
int gPoolThreads = DEFAULT_MAX_THREADS; // the mini-server pool's limit, read at start
int gAdmitted = 0;                      // stream jobs handed to the pool, running or queued there
std::deque<mserv_request_t *> gWaiting; // stream requests beyond the share
std::vector<StreamRecord *> gRunning;
struct Parking {
    StreamBody *body;
    sockaddr_storage peer;
};
std::vector<Parking> gParking; // bodies parked since the loop last looked
uint64_t gWaitOrder = 0;
bool gShareStopping = false;
std::atomic<long> gEndedStalled{0};
std::atomic<int> gParkedCount{0};
thread_local StreamRecord *tStream = nullptr;

// The loop's wake-up (an eventfd, -1 when the loop does not run); written under the lock under
// which the loop closes it.
std::mutex gWakeMutex;
int gWakeFd = -1;

void wakeLoop()
{
    std::lock_guard lock(gWakeMutex);
    if (gWakeFd >= 0)
        (void)!eventfd_write(gWakeFd, 1);
}

int shareSizeLocked()
{
    const int share = gPoolThreads - 1 - gReservedThreads.load(); // less the loop's own thread
    return share > 0 ? share : 1;
}

// Waiting requests that no yielding stream makes room for yet.
int unmetLocked()
{
    int yielding = 0;
    for (const StreamRecord *r : gRunning)
        yielding += r->yield || r->leaving ? 1 : 0;
    return static_cast<int>(gWaiting.size()) - yielding;
}

// Streams that wait on their peers yield for the waiting requests, longest waiting first.
void yieldForWaitingLocked()
{
    for (int need = unmetLocked(); need > 0; --need) {
        StreamRecord *oldest = nullptr;
        for (StreamRecord *r : gRunning)
            if (r->waiting && !r->yield && !r->leaving && r->yieldFd >= 0 &&
                (!oldest || r->waitOrder < oldest->waitOrder))
                oldest = r;
        if (!oldest)
            return;
        oldest->yield = true;
        (void)!eventfd_write(oldest->yieldFd, 1);
    }
}

void addRequestJob(mserv_request_t *request, ThreadPriority priority)
{
    ThreadPoolJob job;
    TPJobInit(&job, handle_request, request);
    TPJobSetFreeFunction(&job, free_handle_request_arg);
    TPJobSetPriority(&job, priority);
    // A refused job has already been released by its free function.
    ThreadPoolAdd(&gMiniServerThreadPool, &job, nullptr);
}

// A fresh download admitted in this round of the loop, started on the loop's own thread when
// the round ends (only the loop's thread touches it).
mserv_request_t *gStreamOnLoop = nullptr;

// onLoop: the loop's thread may start the request itself (its body then yields to a thread of
// the share: see miniserver_on_loop).
void admitStream(mserv_request_t *request, bool onLoop = false)
{
    {
        std::lock_guard lock(gShareMutex);
        if (gAdmitted >= shareSizeLocked()) {
            gWaiting.push_back(request);
            yieldForWaitingLocked();
            return;
        }
        ++gAdmitted;
        request->admitted = 1;
    }
    if (onLoop && !gStreamOnLoop) {
        gStreamOnLoop = request;
        return;
    }
    addRequestJob(request, MED_PRIORITY);
}

// An admitted stream request is done (served, parked, or dropped by the pool): the next waiting
// one takes its place. With a record, the stream leaves the running ones in the same step, so
// that its place is never counted twice.
void streamFinished(StreamRecord *record = nullptr)
{
    mserv_request_t *next = nullptr;
    int yieldFd = -1;
    {
        std::lock_guard lock(gShareMutex);
        if (record) {
            tStream = nullptr;
            gRunning.erase(std::find(gRunning.begin(), gRunning.end(), record));
            yieldFd = record->yieldFd;
        }
        --gAdmitted;
        if (!gWaiting.empty() && gAdmitted < shareSizeLocked()) {
            next = gWaiting.front();
            gWaiting.pop_front();
            ++gAdmitted;
            next->admitted = 1;
        }
    }
    if (yieldFd >= 0)
        close(yieldFd);
    if (next)
        addRequestJob(next, MED_PRIORITY);
}

void beginStream(StreamRecord *record)
{
    std::lock_guard lock(gShareMutex);
    gRunning.push_back(record);
    if (gShareStopping)
        shutdown(record->socket, SHUT_RDWR);
    tStream = record;
}

// ---- the loop ----

// A connection whose request is still arriving.
struct Arriving {
    int fd;
    sockaddr_storage peer;
    HttpParser *parser;
    int64_t acceptedMs;
    int64_t lastByteMs;
    bool untilClose;
};

void closeIfOpen(int *fd)
{
    if (*fd >= 0) {
        close(*fd);
        *fd = -1;
    }
}

void closeAll(MiniServerSockArray *s)
{
    closeIfOpen(&s->miniServerSock4);
    closeIfOpen(&s->miniServerSock6);
    closeIfOpen(&s->miniServerStopSock);
    closeIfOpen(&s->miniServerStopWrite);
    closeIfOpen(&s->ssdpSock4);
    closeIfOpen(&s->ssdpSock6);
    closeIfOpen(&s->ssdpSock6UlaGua);
    // Searches of the control point send on it from other threads.
    if (s->ssdpReqSock4 >= 0)
        ssdp_forget_request_socket();
    closeIfOpen(&s->ssdpReqSock4);
    closeIfOpen(&s->ssdpReqSock6);
}

// The write end of the running loop's stop pipe (-1 when none). A stop writes to it under the
// lock and the loop closes it under the lock: else the write could reach a descriptor number
// that was closed and given to another file meanwhile.
std::mutex gStopWriteMutex;
int gStopWriteFd = -1;

void forgetStopWrite(MiniServerSockArray *s)
{
    std::lock_guard lock(gStopWriteMutex);
    gStopWriteFd = -1;
    closeIfOpen(&s->miniServerStopWrite);
}

MiniServerCallback handlerFor(http_method_t method)
{
    switch (method) {
    case HTTPMETHOD_POST:
    case HTTPMETHOD_GET:
    case HTTPMETHOD_HEAD:
    case HTTPMETHOD_SIMPLEGET:
        return gGetCallback.load();
    case HTTPMETHOD_MPOST:
    case SOAPMETHOD_POST:
        return gSoapCallback.load();
    case HTTPMETHOD_SUBSCRIBE:
    case HTTPMETHOD_UNSUBSCRIBE:
    case HTTPMETHOD_NOTIFY:
        return gGenaCallback.load();
    default:
        return nullptr;
    }
}

// What a request may name: a path of this server, "*", or an absolute http URL whose host is
// this server's own address. An authority is only ever read as text (never looked up); one that
// names another host, or a network-path reference ("//host/..."), is answered 400.
int requestTargetStatus(const HttpMessage *msg)
{
    const uri_type &uri = msg->uri;
    if (uri.hostport.text.size == 0)
        return 0;
    token scheme = uri.scheme;
    if (uri.type != ABSOLUTE || token_string_casecmp(&scheme, "http") != 0)
        return 400;
    const token &host = uri.hostport.text;
    const size_t hostLength = static_cast<size_t>(std::find(host.buff, host.buff + host.size, ':') - host.buff);
    const char *own = UpnpGetServerIpAddress();
    const bool ours = own && strlen(own) == hostLength && strncmp(own, host.buff, hostLength) == 0;
    return ours ? 0 : 400;
}

// What the peer already sent is read away first, so that closing does not reset the
// connection before the peer has read the answer.
void closeConnection(int fd)
{
    char scratch[4096];
    for (int i = 0; i < 16 && recv(fd, scratch, sizeof(scratch), MSG_DONTWAIT) > 0; ++i) {
    }
    shutdown(fd, SHUT_RDWR);
    close(fd);
}

// A status reply sent from the loop: one try without waiting (it fits any socket buffer).
void sendStatusNow(int fd, int code, int major, int minor)
{
    membuffer buf;
    if (http_MakeStatusResponse(&buf, code, major, minor) != 0)
        return;
    (void)send(fd, buf.buf, buf.length, MSG_DONTWAIT | MSG_NOSIGNAL);
    membuffer_destroy(&buf);
}

void freeRequest(mserv_request_t *request)
{
    if (request->body) {
        http_FreeStreamBody(request->body);
        request->body = nullptr;
    }
    if (request->parser) {
        httpmsg_destroy(&request->parser->msg);
        delete request->parser;
    }
    releaseClientSlot(request);
    free(request);
}

void dropArriving(Arriving *a, int status)
{
    if (status > 0)
        sendStatusNow(a->fd, status, a->parser->msg.major_version, a->parser->msg.minor_version);
    // The slot goes back before the close: a client that saw the close may connect again at once.
    mserv_request_t slot = {};
    slot.foreign_sockaddr = a->peer;
    slot.counted = 1;
    releaseClientSlot(&slot);
    closeConnection(a->fd);
    httpmsg_destroy(&a->parser->msg);
    delete a->parser;
    a->parser = nullptr;
    a->fd = -1;
}

// Control requests read in this round of the loop, answered when the round ends (only the
// loop's thread touches them).
std::vector<mserv_request_t *> gControlReady;

void dispatch(Arriving *a)
{
    auto *request = static_cast<mserv_request_t *>(calloc(1, sizeof(mserv_request_t)));
    if (!request) {
        dropArriving(a, 0);
        return;
    }
    // The connection stays non-blocking: the socket layer waits for it where it must.
    request->connfd = a->fd;
    request->foreign_sockaddr = a->peer;
    request->parser = a->parser;
    request->requestClass = miniserver_classify(&a->parser->msg);
    request->counted = 1;
    a->parser = nullptr;
    a->fd = -1;
    const HttpMessage &msg = request->parser->msg;
    if (request->requestClass == MSERV_CLASS_CONTROL) {
        gControlReady.push_back(request);
    } else {
        // Not an upload, nor a body that waits on its own thread.
        const bool download = msg.method == HTTPMETHOD_GET || msg.method == HTTPMETHOD_SIMPLEGET;
        admitStream(request, download && !web_server_waits_bounded(&msg));
    }
}

// Reads what has arrived; the connection is dispatched or dropped when its request is done.
void readArriving(Arriving *a, int64_t now)
{
    char buf[8192];
    for (int round = 0; round < 8; ++round) {
        const ssize_t n = recv(a->fd, buf, sizeof(buf), MSG_DONTWAIT);
        int httpError = 0;
        int rc;
        if (n > 0) {
            a->lastByteMs = now;
            rc = http_RecvAppend(a->parser, buf, static_cast<size_t>(n), &a->untilClose, &httpError);
            if (rc > 0)
                continue;
        } else if (n == 0) {
            rc = http_RecvClosed(a->parser, a->untilClose, &httpError);
        } else if (errno == EINTR) {
            continue;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return;
        } else {
            dropArriving(a, 0);
            return;
        }
        if (rc == 0)
            dispatch(a);
        else
            dropArriving(a, httpError);
        return;
    }
}

// A connection beyond its client's cap, not read yet: it waits a moment for a slot its client
// is about to give back (a client may connect again the moment it has read an answer, before
// the job that sent it has finished), then it is answered 503.
struct OverCap {
    int fd;
    sockaddr_storage peer;
    int64_t acceptedMs;
};
constexpr int64_t kSlotGraceMs = 250;
constexpr int64_t kSlotRetryMs = 2;

int waitingFrom(const std::vector<OverCap> &overCap, const sockaddr_storage &peer)
{
    const std::string key = clientKey(peer);
    int n = 0;
    for (const OverCap &o : overCap)
        n += clientKey(o.peer) == key ? 1 : 0;
    return n;
}

void refuse(int fd)
{
    ++gRefused;
    sendStatusNow(fd, 503, 1, 1);
    closeConnection(fd);
}

// False when no parser could be made (the connection is closed and its slot given back).
bool startArriving(int fd, const sockaddr_storage &peer, std::vector<Arriving> *arriving, int64_t now)
{
    auto *parser = new (std::nothrow) HttpParser;
    if (!parser) {
        mserv_request_t slot = {};
        slot.foreign_sockaddr = peer;
        slot.counted = 1;
        releaseClientSlot(&slot);
        close(fd);
        return false;
    }
    parser_request_init(parser);
    arriving->push_back({fd, peer, parser, now, now, false});
    return true;
}

// Connections over the cap that found a slot start arriving; those that waited too long are
// refused. The time of the next look, or 0 when none waits.
int64_t retryOverCap(std::vector<OverCap> *overCap, std::vector<Arriving> *arriving, int64_t now)
{
    size_t kept = 0;
    for (OverCap &o : *overCap) {
        if (takeClientSlot(o.peer)) {
            startArriving(o.fd, o.peer, arriving, now);
            continue;
        }
        if (now - o.acceptedMs >= kSlotGraceMs) {
            refuse(o.fd);
            continue;
        }
        (*overCap)[kept++] = o;
    }
    overCap->resize(kept);
    return overCap->empty() ? 0 : now + kSlotRetryMs;
}

// False when accepting should pause (no descriptor or memory left).
bool acceptConnections(int listenSock, std::vector<Arriving> *arriving, std::vector<OverCap> *overCap, int64_t now)
{
    for (int i = 0; i < 128; ++i) {
        sockaddr_storage peer = {};
        socklen_t len = sizeof(peer);
        const int fd = accept4(listenSock, reinterpret_cast<sockaddr *>(&peer), &len, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return true;
            fprintf(stderr, "miniserver: accept: %s\n", strerror(errno));
            return errno != EMFILE && errno != ENFILE && errno != ENOBUFS && errno != ENOMEM;
        }
        if (!takeClientSlot(peer)) {
            // At most a cap's worth of them wait per client; the rest are refused at once.
            if (waitingFrom(*overCap, peer) < gMaxPerClient.load())
                overCap->push_back({fd, peer, now});
            else
                refuse(fd);
            continue;
        }
        if (!startArriving(fd, peer, arriving, now))
            return false;
        // The request is often there already: read it now rather than after another poll.
        readArriving(&arriving->back(), now);
        // A control request read whole is answered before the next accept: the listener stays
        // readable, so the next poll returns at once for any connection still queued.
        if (!gControlReady.empty() || gStreamOnLoop)
            return true;
    }
    return true;
}

// True when the stop word arrived.
bool readStop(int fd)
{
    char buf[26];
    ssize_t n;
    do {
        n = read(fd, buf, sizeof(buf) - 1);
    } while (n < 0 && errno == EINTR);
    if (n <= 0)
        return false;
    buf[n] = '\0';
    return memmem(buf, static_cast<size_t>(n), kStopWord, sizeof(kStopWord) - 1) != nullptr;
}

// A body the loop watches without a thread until its peer reads again.
struct Parked {
    StreamBody *body;
    sockaddr_storage peer;
};

// Ends a parked body: its connection closes and its client slot goes back.
void endParked(Parked *p)
{
    mserv_request_t slot = {};
    slot.foreign_sockaddr = p->peer;
    slot.counted = 1;
    releaseClientSlot(&slot);
    shutdown(p->body->socket, SHUT_RDWR);
    close(p->body->socket);
    http_FreeStreamBody(p->body);
    p->body = nullptr;
}

// Takes the bodies parked since the last look (oldest first, as they came); beyond the limit
// the ones parked longest end.
void adoptParked(std::vector<Parked> *parked)
{
    std::vector<Parking> incoming;
    {
        std::lock_guard lock(gShareMutex);
        incoming.swap(gParking);
    }
    for (const Parking &p : incoming)
        parked->push_back({p.body, p.peer});
    if (parked->size() > MSERV_MAX_PARKED) {
        const size_t excess = parked->size() - MSERV_MAX_PARKED;
        for (size_t i = 0; i < excess; ++i) {
            endParked(&(*parked)[i]);
            ++gEndedStalled;
        }
        parked->erase(parked->begin(), parked->begin() + static_cast<std::ptrdiff_t>(excess));
    }
    gParkedCount = static_cast<int>(parked->size());
}

// A parked body whose peer reads again (or is gone) goes back to the share as a stream request.
void resumeParked(Parked *p)
{
    auto *request = static_cast<mserv_request_t *>(calloc(1, sizeof(mserv_request_t)));
    if (!request) {
        endParked(p);
        return;
    }
    request->connfd = p->body->socket;
    request->foreign_sockaddr = p->peer;
    request->requestClass = MSERV_CLASS_STREAM;
    request->counted = 1;
    request->body = p->body;
    p->body = nullptr;
    // counted out before its thread can send a byte: a peer that has read it all never sees it
    // still parked
    --gParkedCount;
    admitStream(request);
}

// Closes what the loop still holds once it ends: arriving connections, waiting streams and
// parked bodies.
void releaseAtStop(std::vector<Arriving> *arriving, std::vector<OverCap> *overCap, std::vector<Parked> *parked)
{
    for (OverCap &o : *overCap)
        closeConnection(o.fd);
    overCap->clear();
    for (Arriving &a : *arriving)
        dropArriving(&a, 0);
    arriving->clear();
    gArriving = 0;
    std::deque<mserv_request_t *> waiting;
    std::vector<Parking> incoming;
    {
        std::lock_guard lock(gShareMutex);
        waiting.swap(gWaiting);
        incoming.swap(gParking);
        // Streams still sending end now: a paused renderer would otherwise hold the stack's
        // shutdown, which waits for every request job. Nothing parks from now on.
        gShareStopping = true;
        for (StreamRecord *r : gRunning)
            shutdown(r->socket, SHUT_RDWR);
    }
    for (const Parking &p : incoming)
        parked->push_back({p.body, p.peer});
    for (Parked &p : *parked)
        endParked(&p);
    parked->clear();
    gParkedCount = 0;
    for (mserv_request_t *request : waiting) {
        releaseClientSlot(request);
        closeConnection(request->connfd);
        freeRequest(request);
    }
}

// What the loop holds; it moves with the loop from thread to thread.
struct LoopState {
    MiniServerSockArray *s;
    std::vector<Arriving> arriving;
    std::vector<OverCap> overCap;
    std::vector<Parked> parked;
    int64_t acceptPausedUntil = 0;
    int wakeFd = -1;
    bool started = false;
    std::vector<pollfd> fds;
};

void *RunMiniServer(void *arg);

void stopWatch();

void releaseLoop(LoopState *loop)
{
    stopWatch();
    {
        std::lock_guard lock(gWakeMutex);
        gWakeFd = -1;
        if (loop->wakeFd >= 0)
            close(loop->wakeFd);
    }
    for (mserv_request_t *request : gControlReady)
        addRequestJob(request, HIGH_PRIORITY);
    gControlReady.clear();
    if (gStreamOnLoop)
        addRequestJob(gStreamOnLoop, MED_PRIORITY);
    gStreamOnLoop = nullptr;
    releaseAtStop(&loop->arriving, &loop->overCap, &loop->parked);
    forgetStopWrite(loop->s);
    closeAll(loop->s);
    free(loop->s);
    delete loop;
}

// The pool dropped the loop's job before it ran.
void loopDropped(void *arg)
{
    auto *loop = static_cast<LoopState *>(arg);
    const bool started = loop->started;
    releaseLoop(loop);
    if (started)
        gMServState = MSERV_IDLE;
}

// ---- answering on the loop's thread ----

// A control request is answered on the loop's own thread, and a download's headers are sent
// there (its body parks for a thread of the share): no other thread wakes before the first
// byte, and the next request finds the loop on the processor its code is warm on. Should an answer take long
// (a peer that reads slowly, a long look-up), the watch gives the loop to another thread after
// one to two of its periods, and the answering thread leaves the loop once its answer is done.
constexpr int kAnswerWatchMs = 10;
// Looks without any answer before the watch waits to be woken (about a second).
constexpr int kAnswerWatchIdleLooks = 100;

// The answer in progress: its number, shifted, and one of these.
constexpr uint64_t kLooping = 0;   // no answer: the loop's thread runs the loop
constexpr uint64_t kAnswering = 1; // the loop's thread answers a request
constexpr uint64_t kRescued = 2;   // the loop went on on another thread during the answer
std::atomic<uint64_t> gAnswer{0};
std::atomic<LoopState *> gAnsweringLoop{nullptr};

struct AnswerWatch {
    std::mutex mutex; // guards everything below
    std::condition_variable wake;
    std::thread thread;
    bool stopping = false;
    bool parked = false;
};
AnswerWatch gWatch;
std::atomic<bool> gWatchParked{false};
// Set on the loop's thread while it answers.
thread_local bool tOnLoop = false;

// A job that takes the loop from the answer the watch saw, unless that answer ended first (its
// thread then goes on with the loop).
void *rescueLoop(void *arg)
{
    auto *seen = static_cast<uint64_t *>(arg);
    uint64_t answering = *seen;
    delete seen;
    if (!gAnswer.compare_exchange_strong(answering, (answering & ~uint64_t{3}) | kRescued))
        return nullptr;
    return RunMiniServer(gAnsweringLoop.load());
}

void rescueDropped(void *arg)
{
    delete static_cast<uint64_t *>(arg);
}

void watchAnswers()
{
    uint64_t seen = 0;
    int idleLooks = 0;
    std::unique_lock lock(gWatch.mutex);
    while (!gWatch.stopping) {
        if (gWatch.parked) {
            gWatch.wake.wait(lock);
            continue;
        }
        gWatch.wake.wait_for(lock, std::chrono::milliseconds(kAnswerWatchMs));
        if (gWatch.stopping)
            break;
        const uint64_t now = gAnswer.load();
        if ((now & 3) == kAnswering && now == seen) {
            // the same answer a whole period later: another thread goes on with the loop, if
            // one can start at once (else the next look tries again)
            ThreadPoolJob job;
            TPJobInit(&job, rescueLoop, new uint64_t(now));
            TPJobSetPriority(&job, MED_PRIORITY);
            TPJobSetFreeFunction(&job, rescueDropped);
            lock.unlock();
            ThreadPoolAddPersistentNow(&gMiniServerThreadPool, &job, nullptr);
            lock.lock();
        }
        idleLooks = now == seen && (now & 3) != kAnswering ? idleLooks + 1 : 0;
        seen = now;
        if (idleLooks >= kAnswerWatchIdleLooks) {
            // an answer that starts from now on wakes the watch (answerOnLoop reads the flag
            // after it publishes the answer, the watch the answer after it raises the flag)
            gWatch.parked = true;
            gWatchParked = true;
            if ((gAnswer.load() & 3) == kAnswering) {
                gWatch.parked = false;
                gWatchParked = false;
            }
            idleLooks = 0;
        }
    }
}

void startWatch()
{
    std::lock_guard lock(gWatch.mutex);
    if (gWatch.thread.joinable())
        return;
    gWatch.stopping = false;
    gWatch.parked = false;
    gWatchParked = false;
    gWatch.thread = std::thread(watchAnswers);
}

void stopWatch()
{
    std::thread watch;
    {
        std::lock_guard lock(gWatch.mutex);
        gWatch.stopping = true;
        gWatch.wake.notify_all();
        watch.swap(gWatch.thread);
    }
    if (watch.joinable())
        watch.join();
}

// Answers a request on the loop's thread: true when the loop is still this thread's.
bool answerOnLoop(LoopState *loop, mserv_request_t *request)
{
    gAnsweringLoop = loop;
    const uint64_t number = (gAnswer.load() >> 2) + 1;
    const uint64_t answering = number << 2 | kAnswering;
    gAnswer = answering;
    if (gWatchParked) {
        std::lock_guard lock(gWatch.mutex);
        gWatch.parked = false;
        gWatchParked = false;
        gWatch.wake.notify_all();
    }
    tOnLoop = true;
    handle_request(request);
    tOnLoop = false;
    uint64_t expected = answering;
    return gAnswer.compare_exchange_strong(expected, number << 2 | kLooping);
}

void *RunMiniServer(void *arg)
{
    auto *loop = static_cast<LoopState *>(arg);
    MiniServerSockArray *s = loop->s;
    std::vector<Arriving> &arriving = loop->arriving;
    std::vector<OverCap> &overCap = loop->overCap;
    std::vector<Parked> &parked = loop->parked;
    int64_t &acceptPausedUntil = loop->acceptPausedUntil;
    if (!loop->started) {
        loop->started = true;
        loop->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        {
            std::lock_guard lock(gWakeMutex);
            gWakeFd = loop->wakeFd;
        }
        startWatch();
        gMServState = MSERV_RUNNING;
    }
    const int wakeFd = loop->wakeFd;
    const int ssdpSocks[] = {s->ssdpReqSock4, s->ssdpSock4, s->ssdpSock6UlaGua};
    std::vector<pollfd> &fds = loop->fds;
    for (;;) {
        const int64_t now = UpnpClock_MonotonicMs();
        const int64_t deadline = gHeadDeadlineMs.load();
        const int64_t idle = gIdleTimeoutMs.load();
        // Requests that took too long, or connections gone quiet, are closed without answer.
        int64_t wake = now + 1000; // at least once a second
        size_t kept = 0;
        for (Arriving &a : arriving) {
            const int64_t expiry = std::min(a.acceptedMs + deadline, a.lastByteMs + idle);
            if (expiry <= now) {
                ++gExpired;
                dropArriving(&a, 0);
                continue;
            }
            wake = std::min(wake, expiry);
            arriving[kept++] = a;
        }
        arriving.resize(kept);
        if (const int64_t retry = retryOverCap(&overCap, &arriving, now))
            wake = std::min(wake, retry);
        gArriving = static_cast<int>(arriving.size());
        adoptParked(&parked);

        fds.clear();
        const bool accepting = s->miniServerSock4 >= 0 && now >= acceptPausedUntil;
        fds.push_back({accepting ? s->miniServerSock4 : -1, POLLIN, 0});
        fds.push_back({s->miniServerStopSock, POLLIN, 0});
        for (int fd : ssdpSocks)
            fds.push_back({fd, POLLIN, 0});
        fds.push_back({wakeFd, POLLIN, 0});
        const size_t firstArriving = fds.size();
        for (const Arriving &a : arriving)
            fds.push_back({a.fd, POLLIN, 0});
        const size_t firstParked = fds.size();
        for (const Parked &p : parked)
            fds.push_back({p.body->socket, POLLOUT, 0});
        if (!accepting && acceptPausedUntil > now)
            wake = std::min(wake, acceptPausedUntil);
        const int rc = poll(fds.data(), fds.size(), static_cast<int>(std::max<int64_t>(wake - now, 0)));
        if (rc < 0) {
            if (errno != EINTR)
                fprintf(stderr, "miniserver: poll: %s\n", strerror(errno));
            continue;
        }
        {
            // Waits are noted by the senders; this only catches what a missed wake left over.
            std::lock_guard lock(gShareMutex);
            yieldForWaitingLocked();
        }
        if (rc == 0)
            continue;
        if (fds[firstArriving - 1].revents & POLLIN) {
            eventfd_t ignored;
            (void)!eventfd_read(wakeFd, &ignored);
        }
        const int64_t at = UpnpClock_MonotonicMs();
        for (size_t i = firstArriving; i < firstParked; ++i) {
            if (fds[i].revents != 0)
                readArriving(&arriving[i - firstArriving], at);
        }
        for (size_t i = firstParked; i < fds.size(); ++i) {
            if (fds[i].revents != 0)
                resumeParked(&parked[i - firstParked]);
        }
        parked.erase(std::remove_if(parked.begin(), parked.end(), [](const Parked &p) { return !p.body; }),
                     parked.end());
        gParkedCount = static_cast<int>(parked.size());
        arriving.erase(std::remove_if(arriving.begin(), arriving.end(), [](const Arriving &a) { return a.fd < 0; }),
                       arriving.end());
        if (fds[0].revents & POLLIN) {
            if (!acceptConnections(s->miniServerSock4, &arriving, &overCap, at))
                acceptPausedUntil = at + 100;
            // requests read at once after their accept are gone already
            arriving.erase(
                std::remove_if(arriving.begin(), arriving.end(), [](const Arriving &a) { return a.fd < 0; }),
                arriving.end());
        }
        for (size_t i = 0; i < sizeof(ssdpSocks) / sizeof(ssdpSocks[0]); ++i) {
            if (ssdpSocks[i] >= 0 && (fds[2 + i].revents & POLLIN))
                readFromSSDPSocket(ssdpSocks[i]);
        }
        if ((fds[1].revents & POLLIN) && readStop(s->miniServerStopSock))
            break;
        if (gControlReady.empty() && !gStreamOnLoop)
            continue;
        // This round's first control request is answered on this thread, else its download
        // starts here; the others run on threads of their own.
        mserv_request_t *mine = gStreamOnLoop;
        if (!gControlReady.empty()) {
            mine = gControlReady.front();
            for (size_t i = 1; i < gControlReady.size(); ++i)
                addRequestJob(gControlReady[i], HIGH_PRIORITY);
            gControlReady.clear();
            if (gStreamOnLoop)
                addRequestJob(gStreamOnLoop, MED_PRIORITY);
        }
        gStreamOnLoop = nullptr;
        if (!answerOnLoop(loop, mine))
            return nullptr; // the loop went on on another thread meanwhile
    }
    releaseLoop(loop);
    gMServState = MSERV_IDLE;
    return nullptr;
}


int openHttpSocket(MiniServerSockArray *s, unsigned short wantedPort)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return UPNP_E_OUTOF_SOCKET;
    s->miniServerSock4 = fd;
    const int on = 1;
    if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) != 0)
        return UPNP_E_SOCKET_BIND;
    // Linux has no per-socket SIGPIPE switch: every send passes MSG_NOSIGNAL instead.
    const unsigned short port = wantedPort < MINISERVER_MIN_PORT ? MINISERVER_DEFAULT_PORT : wantedPort;
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    addr.sin_port = htons(port);
    if (bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0)
        return UPNP_E_SOCKET_BIND;
    if (listen(fd, 128) != 0)
        return UPNP_E_LISTEN;
    if (get_port(fd, &s->miniServerPort4) != 0)
        return UPNP_E_INTERNAL_ERROR;
    return 0;
}

} // namespace

void MiniServer_SetLimits(const MiniServerLimits *limits)
{
    const MiniServerLimits &l = limits ? *limits : kDefaultLimits;
    gHeadDeadlineMs = orDefault(l.headDeadlineMs, kDefaultLimits.headDeadlineMs);
    gIdleTimeoutMs = orDefault(l.idleTimeoutMs, kDefaultLimits.idleTimeoutMs);
    gMaxPerClient = orDefault(l.maxConnectionsPerClient, kDefaultLimits.maxConnectionsPerClient);
    gReservedThreads = orDefault(l.reservedThreads, kDefaultLimits.reservedThreads);
}

void MiniServer_GetLimits(MiniServerLimits *limits)
{
    limits->headDeadlineMs = gHeadDeadlineMs;
    limits->idleTimeoutMs = gIdleTimeoutMs;
    limits->maxConnectionsPerClient = gMaxPerClient;
    limits->reservedThreads = gReservedThreads;
}

MiniServerRequestClass miniserver_classify(const HttpMessage *request)
{
    switch (request->method) {
    case HTTPMETHOD_MPOST:
    case SOAPMETHOD_POST:
    case HTTPMETHOD_SUBSCRIBE:
    case HTTPMETHOD_UNSUBSCRIBE:
    case HTTPMETHOD_NOTIFY:
    case HTTPMETHOD_HEAD:
        return MSERV_CLASS_CONTROL;
    case HTTPMETHOD_POST:
        // An upload: its body is read on the request job's thread for as long as it lasts.
        return MSERV_CLASS_STREAM;
    case HTTPMETHOD_GET:
    case HTTPMETHOD_SIMPLEGET: {
        static const char kDescription[] = "description.xml";
        const size_t n = sizeof(kDescription) - 1;
        const char *path = request->uri.pathquery.buff;
        const size_t size = path ? request->uri.pathquery.size : 0;
        const auto query = static_cast<const char *>(memchr(path, '?', size));
        const size_t length = query ? static_cast<size_t>(query - path) : size;
        if (length >= n && memcmp(path + length - n, kDescription, n) == 0)
            return MSERV_CLASS_CONTROL;
        return MSERV_CLASS_STREAM;
    }
    default:
        // Answered at once by the web server or with a status reply.
        return MSERV_CLASS_CONTROL;
    }
}

void MiniServer_GetStats(MiniServerStats *stats)
{
    stats->arriving = gArriving;
    stats->connections = gConnections;
    stats->endedStalled = gEndedStalled;
    stats->refused = gRefused;
    stats->expired = gExpired;
    std::lock_guard lock(gShareMutex);
    stats->streams = gAdmitted;
    stats->waiting = static_cast<int>(gWaiting.size());
    stats->stalled = 0;
    for (const StreamRecord *r : gRunning)
        stats->stalled += r->waiting ? 1 : 0;
    stats->parked = gParkedCount;
}

int miniserver_wait_writable(int socket)
{
    StreamRecord *record = tStream;
    if (record && record->socket != socket)
        record = nullptr;
    if (record) {
        std::lock_guard lock(gShareMutex);
        // A request waits for the share and no other stream makes room for it yet: yield now.
        if (!gShareStopping && unmetLocked() > 0) {
            record->leaving = true;
            return MSERV_PARK;
        }
        if (record->yieldFd < 0)
            record->yieldFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        record->waiting = true;
        record->waitOrder = ++gWaitOrder;
    }
    pollfd fds[2] = {{socket, POLLOUT, 0}, {record ? record->yieldFd : -1, POLLIN, 0}};
    int rc;
    for (;;) {
        if (GLOBAL_WIFI_IS_DISABLED) {
            rc = UPNP_E_SOCKET_ERROR;
            break;
        }
        if (poll(fds, 2, -1) > 0) {
            rc = 0;
            break;
        }
        if (errno != EINTR) {
            rc = UPNP_E_SOCKET_ERROR;
            break;
        }
    }
    if (record) {
        std::lock_guard lock(gShareMutex);
        record->waiting = false;
        if (record->yield) {
            record->yield = false;
            eventfd_t ignored;
            (void)!eventfd_read(record->yieldFd, &ignored);
            if (!gShareStopping) {
                record->leaving = true;
                return MSERV_PARK;
            }
        }
    }
    return rc;
}

int miniserver_on_loop(void)
{
    return tOnLoop && tStream ? 1 : 0;
}

void miniserver_park(StreamBody *body)
{
    StreamRecord *record = tStream;
    {
        std::lock_guard lock(gShareMutex);
        if (record && !gShareStopping) {
            record->parked = true;
            gParking.push_back({body, record->peer});
            body = nullptr;
        }
    }
    if (body) {
        // nothing to park with (the stack stops): the job closes the connection as usual
        http_FreeStreamBody(body);
        return;
    }
    wakeLoop();
}

void SetHTTPGetCallback(MiniServerCallback callback)
{
    gGetCallback = callback;
}

void SetSoapCallback(MiniServerCallback callback)
{
    gSoapCallback = callback;
}

void SetGenaCallback(MiniServerCallback callback)
{
    gGenaCallback = callback;
}

void SetRACallback(void *callback)
{
    gRaCallback = callback;
}

void SetExportCallback(UpnpExportCallback callback)
{
    http_SetExpCallback(callback);
}

int get_port(int sockfd, unsigned short *port)
{
    sockaddr_storage ss = {};
    socklen_t len = sizeof(ss);
    if (getsockname(sockfd, reinterpret_cast<sockaddr *>(&ss), &len) == -1)
        return -1;
    if (ss.ss_family == AF_INET)
        *port = ntohs(reinterpret_cast<sockaddr_in *>(&ss)->sin_port);
    else if (ss.ss_family == AF_INET6)
        *port = ntohs(reinterpret_cast<sockaddr_in6 *>(&ss)->sin6_port);
    else
        return -1;
    return 0;
}

void ssdp_read(int rsock, fd_set *set)
{
    if (rsock >= 0 && FD_ISSET(rsock, set))
        readFromSSDPSocket(rsock);
}

int StartMiniServer(unsigned short *listen_port4, unsigned short *listen_port6)
{
    if (gMServState != MSERV_IDLE)
        return UPNP_E_INTERNAL_ERROR;
    auto *s = static_cast<MiniServerSockArray *>(malloc(sizeof(MiniServerSockArray)));
    if (!s)
        return UPNP_E_OUTOF_MEMORY;
    memset(s, 0, sizeof(*s));
    s->miniServerSock4 = s->miniServerSock6 = s->miniServerStopSock = s->miniServerStopWrite = -1;
    s->ssdpSock4 = s->ssdpSock6 = s->ssdpSock6UlaGua = s->ssdpReqSock4 = s->ssdpReqSock6 = -1;

    int rc = openHttpSocket(s, *listen_port4);
    if (rc == 0) {
        // The loop is stopped through a pipe that only this process can write, not a datagram
        // socket that any local process could send "ShutDown" to.
        int fds[2];
        if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
            rc = UPNP_E_OUTOF_SOCKET;
        } else {
            s->miniServerStopSock = fds[0];
            s->miniServerStopWrite = fds[1];
        }
    }
    if (rc == 0)
        rc = get_ssdp_sockets(s);
    if (rc != 0) {
        closeAll(s);
        free(s);
        return rc;
    }
    const unsigned short port4 = s->miniServerPort4;
    {
        ThreadPoolAttr attr;
        std::lock_guard lock(gShareMutex);
        gShareStopping = false;
        if (ThreadPoolGetAttr(&gMiniServerThreadPool, &attr) == 0)
            gPoolThreads = attr.maxThreads == INFINITE_THREADS ? DEFAULT_MAX_THREADS : attr.maxThreads;
    }
    {
        std::lock_guard lock(gStopWriteMutex);
        gStopWriteFd = s->miniServerStopWrite;
    }
    auto *loop = new (std::nothrow) LoopState;
    if (!loop) {
        forgetStopWrite(s);
        closeAll(s);
        free(s);
        return UPNP_E_OUTOF_MEMORY;
    }
    loop->s = s;
    ThreadPoolJob job;
    TPJobInit(&job, RunMiniServer, loop);
    TPJobSetPriority(&job, MED_PRIORITY);
    TPJobSetFreeFunction(&job, loopDropped);
    if (ThreadPoolAddPersistent(&gMiniServerThreadPool, &job, nullptr) != 0)
        return UPNP_E_OUTOF_MEMORY; // the free function closed and released everything
    // The persistent job is running once it was accepted; wait for its first step.
    for (int i = 0; i < 10000 && gMServState != MSERV_RUNNING; ++i)
        usleep(50 * 1000);
    if (gMServState != MSERV_RUNNING)
        return UPNP_E_INTERNAL_ERROR;
    *listen_port4 = port4;
    *listen_port6 = 0;
    return 0;
}

int StopMiniServer(void)
{
    if (gMServState != MSERV_RUNNING)
        return 0;
    gMServState = MSERV_STOPPING;
    while (gMServState != MSERV_IDLE) {
        {
            std::lock_guard lock(gStopWriteMutex);
            if (gStopWriteFd >= 0) {
                ssize_t n;
                do {
                    n = write(gStopWriteFd, kStopWord, sizeof(kStopWord) - 1);
                } while (n < 0 && errno == EINTR);
            }
        }
        usleep(1000);
        if (gMServState == MSERV_IDLE)
            break;
        usleep(5000);
    }
    return 0;
}

void free_handle_request_arg(void *args)
{
    auto *request = static_cast<mserv_request_t *>(args);
    releaseClientSlot(request);
    shutdown(request->connfd, SHUT_RDWR);
    close(request->connfd);
    const bool admitted = request->admitted != 0;
    freeRequest(request);
    if (admitted)
        streamFinished();
}

namespace {

// A parked body whose peer reads again: the rest of it, on this stream's thread.
void resumeBody(mserv_request_t *request)
{
    StreamRecord record{request->connfd, request->foreign_sockaddr};
    beginStream(&record);
    StreamBody *body = request->body;
    request->body = nullptr;
    // parked again, the body went on as a copy: this one only goes
    (void)http_RunStreamBody(body);
    http_FreeStreamBody(body);
    if (record.parked) {
        // the connection and its client slot went with the parked body
        request->counted = 0;
        streamFinished(&record);
        freeRequest(request);
        return;
    }
    streamFinished(&record);
    releaseClientSlot(request);
    shutdown(request->connfd, SHUT_RDWR);
    close(request->connfd);
    freeRequest(request);
}

} // namespace

void *handle_request(void *args)
{
    auto *request = static_cast<mserv_request_t *>(args);
    if (request->body) {
        resumeBody(request);
        return nullptr;
    }
    SocketInfo info;
    sock_init_with_ip(&info, request->connfd, reinterpret_cast<sockaddr *>(&request->foreign_sockaddr));
    HttpParser own;
    HttpParser *parser = request->parser;
    int rc = 0;
    int httpError = 0;
    if (!parser) {
        // A connection queued without its request: read it here, within the usual time.
        parser = &own;
        int timeout = HTTP_DEFAULT_TIMEOUT;
        rc = http_RecvMessage(&info, parser, HTTPMETHOD_UNKNOWN, &timeout, &httpError);
    }
    HttpMessage *msg = &parser->msg;
    const bool admitted = request->admitted != 0;
    StreamRecord record{request->connfd, request->foreign_sockaddr};
    if (admitted)
        beginStream(&record);
    if (rc != 0) {
        if (httpError > 0)
            http_SendStatusResponse(&info, httpError, msg->major_version, msg->minor_version);
    } else if (const int status = requestTargetStatus(msg)) {
        http_SendStatusResponse(&info, status, msg->major_version, msg->minor_version);
    } else {
        MiniServerCallback handler = handlerFor(msg->method);
        if (!handler) {
            http_SendStatusResponse(&info, 500, msg->major_version, msg->minor_version);
        } else {
            handler(parser, msg, &info);
            if (msg->status_code == 401 && !record.parked)
                http_SendStatusResponse(&info, 401, msg->major_version, msg->minor_version);
        }
    }
    // Before the socket is closed: nobody may shut a reused descriptor down.
    if (admitted)
        streamFinished(&record);
    if (record.parked) {
        // the connection and its client slot went with the parked body
        request->counted = 0;
    } else {
        // The client's slot goes back before the socket closes: a client that reads the answer
        // to its end and connects again at once must find it free.
        releaseClientSlot(request);
        sock_destroy(&info, SHUT_RDWR);
    }
    if (parser == &own)
        httpmsg_destroy(msg);
    freeRequest(request);
    return nullptr;
}
