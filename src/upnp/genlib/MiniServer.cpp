#include "upnp/genlib/MiniServer.h"
#include "upnp/api/UpnpErrors.h"
#include "upnp/api/UpnpGlobals.h"
#include "upnp/http/HttpMessage.h"
#include "upnp/ssdp/SsdpDevice.h"
#include "upnp/webserver/WebServer.h"

#include <arpa/inet.h>
#include <atomic>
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
    closeIfOpen(&s->ssdpReqSock4);
    closeIfOpen(&s->ssdpReqSock6);
}

// The write end of the running loop's stop pipe (-1 when none).
std::atomic<int> gStopWriteFd{-1};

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

void fdSetIfOpen(int fd, fd_set *set)
{
    if (fd >= 0)
        FD_SET(fd, set);
}

void acceptConnection(int listenSock)
{
    sockaddr_storage peer = {};
    socklen_t len = sizeof(peer);
    int fd;
    do {
        fd = accept4(listenSock, reinterpret_cast<sockaddr *>(&peer), &len, SOCK_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        fprintf(stderr, "miniserver: accept: %s\n", strerror(errno));
        return;
    }
    auto *request = static_cast<mserv_request_t *>(malloc(sizeof(mserv_request_t)));
    if (!request) {
        close(fd);
        return;
    }
    request->connfd = fd;
    memcpy(&request->foreign_sockaddr, &peer, sizeof(peer));
    ThreadPoolJob job;
    TPJobInit(&job, handle_request, request);
    TPJobSetFreeFunction(&job, free_handle_request_arg);
    TPJobSetPriority(&job, MED_PRIORITY);
    // A refused job has already been released by its free function.
    ThreadPoolAdd(&gMiniServerThreadPool, &job, nullptr);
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

void *RunMiniServer(void *arg)
{
    auto *s = static_cast<MiniServerSockArray *>(arg);
    const int socks[] = {s->miniServerSock4, s->miniServerSock6, s->miniServerStopSock, s->ssdpSock4,
                         s->ssdpSock6,       s->ssdpSock6UlaGua, s->ssdpReqSock4,       s->ssdpReqSock6};
    int maxFd = 0;
    for (int fd : socks)
        maxFd = fd > maxFd ? fd : maxFd;
    ++maxFd;
    gMServState = MSERV_RUNNING;
    for (;;) {
        fd_set readSet, exceptSet;
        FD_ZERO(&readSet);
        FD_ZERO(&exceptSet);
        for (int fd : socks)
            fdSetIfOpen(fd, &readSet);
        FD_SET(s->miniServerStopSock, &exceptSet);
        timeval tv = {1, 0};
        const int rc = select(maxFd, &readSet, nullptr, &exceptSet, &tv);
        if (rc < 0) {
            if (errno != EINTR)
                fprintf(stderr, "miniserver: select: %s\n", strerror(errno));
            continue;
        }
        if (rc == 0)
            continue;
        if (s->miniServerSock4 >= 0 && FD_ISSET(s->miniServerSock4, &readSet))
            acceptConnection(s->miniServerSock4);
        ssdp_read(s->ssdpReqSock4, &readSet);
        ssdp_read(s->ssdpSock4, &readSet);
        ssdp_read(s->ssdpSock6UlaGua, &readSet);
        if (FD_ISSET(s->miniServerStopSock, &readSet) && readStop(s->miniServerStopSock))
            break;
    }
    gStopWriteFd = -1;
    closeAll(s);
    free(s);
    gMServState = MSERV_IDLE;
    return nullptr;
}

void freeSockArray(void *arg)
{
    auto *s = static_cast<MiniServerSockArray *>(arg);
    gStopWriteFd = -1;
    closeAll(s);
    free(s);
}

int openHttpSocket(MiniServerSockArray *s, unsigned short wantedPort)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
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
    if (rc == 0) {
        const int socks[] = {s->miniServerSock4, s->miniServerStopSock, s->ssdpSock4, s->ssdpReqSock4};
        for (int fd : socks) {
            if (fd >= FD_SETSIZE)
                rc = UPNP_E_OUTOF_SOCKET;
        }
    }
    if (rc != 0) {
        closeAll(s);
        free(s);
        return rc;
    }
    const unsigned short port4 = s->miniServerPort4;
    gStopWriteFd = s->miniServerStopWrite;
    ThreadPoolJob job;
    TPJobInit(&job, RunMiniServer, s);
    TPJobSetPriority(&job, MED_PRIORITY);
    TPJobSetFreeFunction(&job, freeSockArray);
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
        const int fd = gStopWriteFd.load();
        if (fd >= 0) {
            ssize_t n;
            do {
                n = write(fd, kStopWord, sizeof(kStopWord) - 1);
            } while (n < 0 && errno == EINTR);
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
    shutdown(request->connfd, SHUT_RDWR);
    close(request->connfd);
    free(request);
}

void *handle_request(void *args)
{
    auto *request = static_cast<mserv_request_t *>(args);
    SocketInfo info;
    sock_init_with_ip(&info, request->connfd, reinterpret_cast<sockaddr *>(&request->foreign_sockaddr));
    HttpParser parser;
    int timeout = HTTP_DEFAULT_TIMEOUT;
    int httpError = 0;
    const int rc = http_RecvMessage(&info, &parser, HTTPMETHOD_UNKNOWN, &timeout, &httpError);
    HttpMessage *msg = &parser.msg;
    if (rc != 0) {
        if (httpError > 0)
            http_SendStatusResponse(&info, httpError, msg->major_version, msg->minor_version);
    } else {
        MiniServerCallback handler = handlerFor(msg->method);
        if (!handler) {
            http_SendStatusResponse(&info, 500, msg->major_version, msg->minor_version);
        } else {
            handler(&parser, msg, &info);
            if (msg->status_code == 401)
                http_SendStatusResponse(&info, 401, msg->major_version, msg->minor_version);
        }
    }
    sock_destroy(&info, SHUT_RDWR);
    httpmsg_destroy(msg);
    free(request);
    return nullptr;
}
