#include "upnp/genlib/Sock.h"
#include "upnp/api/UpnpErrors.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <mutex>
#include <netinet/in.h>
#include <unistd.h>
#include <vector>

volatile int GLOBAL_WIFI_IS_DISABLED = 0;

namespace {

// A send that has waited this long for its peer to read counts as stalled; a client may hold
// this many stalled sends. Renderers pause a stream by not reading, so a stalled send is never
// timed out; a client's further stall ends its oldest one instead, so no client holds more
// than a few of the request threads.
std::atomic<int> gStallAfterMs{30 * 1000};
std::atomic<int> gMaxStalledPerClient{4};

struct StalledSend {
    int socket;
    sockaddr_storage peer;
    uint64_t since; // order of stalling
    bool ended;
};
// Guards gStalled; a registered socket is not closed before its sender takes it out again.
std::mutex gStallMutex;
std::vector<StalledSend *> gStalled;
uint64_t gStallSequence = 0;
int gEndedStalls = 0;

bool samePeer(const sockaddr_storage &a, const sockaddr_storage &b)
{
    if (a.ss_family != b.ss_family)
        return false;
    if (a.ss_family == AF_INET)
        return reinterpret_cast<const sockaddr_in &>(a).sin_addr.s_addr ==
               reinterpret_cast<const sockaddr_in &>(b).sin_addr.s_addr;
    if (a.ss_family == AF_INET6)
        return memcmp(&reinterpret_cast<const sockaddr_in6 &>(a).sin6_addr,
                      &reinterpret_cast<const sockaddr_in6 &>(b).sin6_addr, sizeof(in6_addr)) == 0;
    return false;
}

void registerStall(StalledSend *send)
{
    std::lock_guard lock(gStallMutex);
    send->since = ++gStallSequence;
    gStalled.push_back(send);
    int count = 0;
    StalledSend *oldest = nullptr;
    for (StalledSend *other : gStalled) {
        if (other->ended || !samePeer(other->peer, send->peer))
            continue;
        ++count;
        if (!oldest || other->since < oldest->since)
            oldest = other;
    }
    if (count > gMaxStalledPerClient.load() && oldest) {
        oldest->ended = true;
        ++gEndedStalls;
        shutdown(oldest->socket, SHUT_RDWR);
    }
}

void unregisterStall(StalledSend *send)
{
    std::lock_guard lock(gStallMutex);
    for (auto it = gStalled.begin(); it != gStalled.end(); ++it) {
        if (*it == send) {
            gStalled.erase(it);
            return;
        }
    }
}

// Takes the send out of the stalled ones for its scope.
class StallGuard {
public:
    explicit StallGuard(StalledSend *send) : send_(send) {}
    ~StallGuard()
    {
        if (registered_)
            unregisterStall(send_);
    }
    StallGuard(const StallGuard &) = delete;
    StallGuard &operator=(const StallGuard &) = delete;
    void stalled()
    {
        if (!registered_) {
            registerStall(send_);
            registered_ = true;
        }
    }
    void progressed()
    {
        if (registered_) {
            unregisterStall(send_);
            registered_ = false;
        }
    }

private:
    StalledSend *send_;
    bool registered_ = false;
};

bool waitsForever(int timeoutSecs)
{
    return timeoutSecs == 0 || timeoutSecs == SOCK_WAIT_FOREVER;
}

// Waits until the socket is readable or writable: 0 ready, or a negative code.
int waitFor(int sock, short events, int timeoutSecs)
{
    const int ms = waitsForever(timeoutSecs) ? -1 : timeoutSecs * 1000;
    pollfd pfd = {sock, events, 0};
    for (;;) {
        const int rc = poll(&pfd, 1, ms);
        if (rc > 0)
            return 0;
        if (rc == 0)
            return UPNP_E_TIMEDOUT;
        if (errno != EINTR || GLOBAL_WIFI_IS_DISABLED)
            return UPNP_E_SOCKET_ERROR;
    }
}

int setFlag(int sock, bool nonBlocking)
{
    const int flags = fcntl(sock, F_GETFL, 0);
    if (flags == -1)
        return -1;
    const int want = nonBlocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return fcntl(sock, F_SETFL, want) == -1 ? -1 : 0;
}

// Sends all bytes. A bounded time-out limits each wait for the peer to read; an unbounded one
// waits as long as it takes, under the stall rule above. SIGPIPE is suppressed per call (Linux
// has no socket option for it). The count sent, or a negative code.
int sendAll(SocketInfo *info, const char *buf, size_t len, int timeoutSecs)
{
    const int sock = info->socket;
    StalledSend record = {sock, info->foreign_sockaddr, 0, false};
    StallGuard guard(&record);
    size_t sent = 0;
    while (sent < len) {
        if (GLOBAL_WIFI_IS_DISABLED)
            return UPNP_E_SOCKET_ERROR;
        const size_t piece = len - sent < SOCK_MAX_PIECE ? len - sent : SOCK_MAX_PIECE;
        const ssize_t n = send(sock, buf + sent, piece, MSG_NOSIGNAL | MSG_DONTROUTE | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            guard.progressed();
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            return -1;
        if (!waitsForever(timeoutSecs)) {
            const int rc = waitFor(sock, POLLOUT, timeoutSecs);
            if (rc != 0)
                return rc;
            continue;
        }
        pollfd pfd = {sock, POLLOUT, 0};
        const int rc = poll(&pfd, 1, gStallAfterMs.load());
        if (rc == 0 && info->foreign_sockaddr.ss_family != AF_UNSPEC)
            guard.stalled();
        else if (rc < 0 && errno != EINTR)
            return UPNP_E_SOCKET_ERROR;
    }
    return static_cast<int>(sent);
}

int sock_read_write(SocketInfo *info, char *buffer, size_t bufsize, int *timeoutSecs, bool reading)
{
    const int timeout = timeoutSecs ? *timeoutSecs : 0;
    if (timeout < 0)
        return UPNP_E_TIMEDOUT;
    if (GLOBAL_WIFI_IS_DISABLED)
        return UPNP_E_SOCKET_ERROR;
    const int sock = info->socket;
    if (!reading)
        return sendAll(info, buffer, bufsize, timeout);
    const int wrc = waitFor(sock, POLLIN, timeout);
    if (wrc != 0)
        return wrc;
    if (GLOBAL_WIFI_IS_DISABLED)
        return UPNP_E_SOCKET_ERROR;
    for (;;) {
        const ssize_t n = recv(sock, buffer, bufsize, 0);
        if (n >= 0)
            return static_cast<int>(n);
        if (errno != EINTR)
            return UPNP_E_SOCKET_ERROR;
    }
}

} // namespace

int sock_init(SocketInfo *info, int sockfd)
{
    memset(info, 0, sizeof(*info));
    info->socket = sockfd;
    return 0;
}

int sock_init_with_ip(SocketInfo *info, int sockfd, const struct sockaddr *foreign_sockaddr)
{
    sock_init(info, sockfd);
    if (foreign_sockaddr)
        memcpy(&info->foreign_sockaddr, foreign_sockaddr, sizeof(info->foreign_sockaddr));
    return 0;
}

int sock_destroy(SocketInfo *info, int how)
{
    if (info->socket == -1)
        return 0;
    shutdown(info->socket, how);
    const int rc = close(info->socket);
    info->socket = -1;
    return rc == -1 ? UPNP_E_SOCKET_ERROR : 0;
}

int sock_read(SocketInfo *info, char *buffer, size_t bufsize, int *timeoutSecs)
{
    return sock_read_write(info, buffer, bufsize, timeoutSecs, true);
}

int sock_write(SocketInfo *info, const char *buffer, size_t bufsize, int *timeoutSecs)
{
    return sock_read_write(info, const_cast<char *>(buffer), bufsize, timeoutSecs, false);
}

int sock_make_blocking(int sock)
{
    return setFlag(sock, false);
}

int sock_make_no_blocking(int sock)
{
    return setFlag(sock, true);
}

void sock_set_stall_limits(int stallAfterMs, int maxStalledPerClient)
{
    gStallAfterMs = stallAfterMs > 0 ? stallAfterMs : 30 * 1000;
    gMaxStalledPerClient = maxStalledPerClient > 0 ? maxStalledPerClient : 4;
}

int sock_stalled_sends(void)
{
    std::lock_guard lock(gStallMutex);
    int count = 0;
    for (const StalledSend *send : gStalled)
        count += send->ended ? 0 : 1;
    return count;
}

int sock_ended_stalls(void)
{
    std::lock_guard lock(gStallMutex);
    return gEndedStalls;
}
