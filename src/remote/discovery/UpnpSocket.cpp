/*
 * Wraps the socket calls of the discovery stack so that waits can be interrupted and signals do
 * not disturb them. A long wait is cut into slices by slicesFor and run slice by slice through
 * pollSlice, with the stop conditions tested before each slice; sends go through sendLoop in the
 * same spirit. The plain variants call the ones ending in 2 without a test function. The SSDP
 * functions work on an array with one socket per local address, so opening, sending and closing
 * must be given the same address list.
 */
#include "remote/discovery/UpnpSocket.h"

#include "remote/discovery/UpnpTask.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

namespace qm::discovery {

namespace {

constexpr int kFirstSsdpPort = 1025;
constexpr int kLastSsdpPort = 9998;
constexpr int kSsdpListenPort = 1900;

// Slices of a wait: `count` slices, the last one `last` long, the others `slice` long.
struct Slices {
    int64_t slice;
    int64_t count;
    int64_t last;
};

// The last slice takes the remainder: with slices of 200000, a wait of 500000 gives three slices,
// the last one 100000 long, and 1000000 gives five full ones. A wait of zero or less has no
// slices, so the callers' loops end without polling.
Slices slicesFor(int64_t usec)
{
    Slices s{};
    s.slice = upnp_durations.waitSliceUsec.load();
    if (s.slice <= 0)
        s.slice = 200000;
    if (usec < 0)
        usec = 0;
    s.count = usec / s.slice;
    s.last = usec % s.slice;
    if (s.last != 0)
        ++s.count;
    else
        s.last = s.slice;
    return s;
}

// One slice of poll on `events`, repeated on EINTR. poll, not select: descriptors above
// FD_SETSIZE must not write past a descriptor set.
int pollSlice(int fd, short events, int64_t usec, short *revents)
{
    pollfd p{};
    p.fd = fd;
    p.events = events;
    timespec ts{};
    ts.tv_sec = time_t(usec / 1000000);
    ts.tv_nsec = long(usec % 1000000) * 1000;
    int rc;
    do {
        p.revents = 0;
        rc = ppoll(&p, 1, &ts, nullptr);
    } while (rc < 0 && errno == EINTR);
    // poll reports a descriptor that is not open as an event, not as a failure; turning it into -1
    // with EBADF keeps callers from reading on it.
    if (rc > 0 && (p.revents & POLLNVAL)) {
        errno = EBADF;
        return -1;
    }
    if (revents)
        *revents = p.revents;
    return rc;
}

int randomPort()
{
    static std::mutex seedMutex;
    static unsigned int DLNA_Seed = static_cast<unsigned int>(std::time(nullptr));
    // rand_r is re-entrant only for separate seeds: the shared one needs the lock.
    std::lock_guard<std::mutex> lock(seedMutex);
    // The result lies between 32768 and 60999.
    return 32768 + rand_r(&DLNA_Seed) % 28232;
}

int newTcpSocket()
{
    return socket(AF_INET, SOCK_STREAM, 0);
}

// Sends all of `data` through `sendSome`: EINTR repeats, EWOULDBLOCK ends early with the count so
// far, other errors give -1. MSG_NOSIGNAL in the callers: a peer that closed fails the send
// instead of ending the process with SIGPIPE.
template <typename SendSome>
ssize_t sendLoop(const void *data, size_t len, upnp_can_continue_fn test, int arg, SendSome sendSome)
{
    if (!data && len > 0)
        return -1;
    const char *p = static_cast<const char *>(data);
    size_t sent = 0;
    // The test runs before each piece, so a stop leaves the loop with a count below len. Callers
    // must compare the count with the length to know that everything went out.
    while (sent < len && (!test || test(arg))) {
        const ssize_t n = sendSome(p + sent, len - sent);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EWOULDBLOCK || errno == EAGAIN)
                return ssize_t(sent);
            noPrintEffect("send: %s", std::strerror(errno));
            return -1;
        }
        sent += size_t(n);
    }
    return ssize_t(sent);
}

} // namespace

int FDWait(int fd, int64_t usec)
{
    return FDWait2(fd, usec, nullptr, 0);
}

// Returns 0 when the time is up, when the test refuses and when the UPNP_TASK_WS task was killed;
// a caller that needs the difference must check for itself. A positive result can also mean a
// hang-up or a socket error, which the following read then reports.
int FDWait2(int fd, int64_t usec, upnp_can_continue_fn test, int arg)
{
    Slices s = slicesFor(usec);
    while (s.count > 0) {
        if (test && !test(arg))
            return 0;
        if (ts_task_was_killed(UPNP_TASK_WS))
            return 0;
        // Only the final slice has the odd length, so the slices add up to the time asked for.
        const int64_t len = s.count == 1 ? s.last : s.slice;
        short revents = 0;
        const int rc = pollSlice(fd, POLLIN, len, &revents);
        if (rc < 0) {
            noPrintEffect("FDWait: %s", std::strerror(errno));
            return -1;
        }
        if (rc > 0)
            return rc;
        --s.count;
    }
    return 0;
}

ssize_t SEND(int fd, const void *data, size_t len, int flags)
{
    return SEND2(fd, data, len, flags, nullptr, 0);
}

ssize_t SEND2(int fd, const void *data, size_t len, int flags, upnp_can_continue_fn test, int arg)
{
    return sendLoop(data, len, test, arg, [&](const char *p, size_t n) { return send(fd, p, n, flags | MSG_NOSIGNAL); });
}

ssize_t SENDTO(int fd, const void *data, size_t len, int flags, const sockaddr *to, socklen_t toLen)
{
    return sendLoop(data, len, nullptr, 0,
                    [&](const char *p, size_t n) { return sendto(fd, p, n, flags | MSG_NOSIGNAL, to, toLen); });
}

// A result of 0 means that a stream peer has closed its side. Errors other than an interrupted
// call give -1, with the peer named in the log if it can still be found.
ssize_t RECV(int fd, void *buffer, size_t len, int flags)
{
    ssize_t n;
    do {
        n = recv(fd, buffer, len, flags);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        char *ip = nullptr;
        int port = 0;
        if (get_peer_ip_port(fd, &ip, &port))
            noPrintEffect("RECV from %s:%d: %s", ip, port, std::strerror(errno));
        return -1;
    }
    return n;
}

ssize_t RECVFROM(int fd, void *buffer, size_t len, int flags, sockaddr *from, socklen_t *fromLen)
{
    ssize_t n;
    do {
        n = recvfrom(fd, buffer, len, flags, from, fromLen);
    } while (n < 0 && errno == EINTR);
    return n < 0 ? -1 : n;
}

int get_peer_ip_port(int fd, char **ip, int *port)
{
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &len) != 0 || peer.sin_family != AF_INET)
        return 0;
    // inet_ntoa returns a static buffer that a later call overwrites, so the caller must not free
    // the text and must copy it to keep it.
    if (ip)
        *ip = inet_ntoa(peer.sin_addr);
    if (port)
        *port = ntohs(peer.sin_port);
    return 1;
}

int CLIENT_BIND(int fd)
{
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    // Ten random ports are tried first; after that port 0 lets the system choose a free one, so a
    // run of occupied ports does not make the bind fail.
    for (int i = 0; i < 10; ++i) {
        local.sin_port = htons(uint16_t(randomPort()));
        if (bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) == 0)
            return 1;
    }
    local.sin_port = 0;
    if (bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0) {
        noPrintEffect("CLIENT_BIND: %s", std::strerror(errno));
        return -1;
    }
    return 1;
}

int CONNECT(int fd, const sockaddr *to, socklen_t toLen, int seconds)
{
    return CONNECT2(fd, to, toLen, seconds, nullptr, 0);
}

int CONNECT2(int fd, const sockaddr *to, socklen_t toLen, int seconds, upnp_can_continue_fn test, int arg)
{
    // The socket is non-blocking only during the connect, which makes the wait interruptible. The
    // saved flags are put back at the end, whether the connect succeeded or not.
    const int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0)
        return -1;
    int result = -1;
    int rc;
    do {
        rc = connect(fd, to, toLen);
    } while (rc < 0 && errno == EINTR);
    if (rc == 0) {
        result = 1;
    } else if (errno == EINPROGRESS) {
        // The time is in seconds: 1 becomes 1000000 microseconds, or five slices of 200000.
        Slices s = slicesFor(int64_t(seconds) * 1000000);
        while (s.count > 0) {
            if (test && !test(arg))
                break;
            const int64_t len = s.count == 1 ? s.last : s.slice;
            short revents = 0;
            const int ready = pollSlice(fd, POLLIN | POLLOUT, len, &revents);
            if (ready < 0)
                break;
            if (ready == 0) {
                --s.count;
                continue;
            }
            // A refused connect also makes the socket ready, so readiness alone proves nothing.
            // SO_ERROR holds the outcome, and only 0 means connected.
            int pending = 0;
            socklen_t plen = sizeof pending;
            if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &plen) == 0 && pending == 0)
                result = 1;
            break;
        }
    }
    fcntl(fd, F_SETFL, flags);
    return result;
}

int TRY_CONNECT(int *fd, const sockaddr *to, socklen_t toLen, int seconds, int tries)
{
    return TRY_CONNECT2(fd, to, toLen, seconds, tries, nullptr, 0);
}

// The caller owns *fd whatever the result and must close the value found there afterwards, not the
// one it passed in, because each failed try puts a new socket in its place.
int TRY_CONNECT2(int *fd, const sockaddr *to, socklen_t toLen, int seconds, int tries, upnp_can_continue_fn test,
                 int arg)
{
    if (!fd)
        return -1;
    for (int i = 0; i < tries; ++i) {
        // The result can be ignored: connect gives an unbound socket a local port by itself.
        CLIENT_BIND(*fd);
        if (CONNECT2(*fd, to, toLen, seconds, test, arg) == 1)
            return 1;
        // A socket is not reliably usable again after a failed connect. The new one is opened
        // before the old one is closed, so *fd still names an open socket if opening fails.
        const int fresh = newTcpSocket();
        if (fresh < 0)
            return -1;
        close(*fd);
        *fd = fresh;
    }
    return -1;
}

int UPnP_SelectSourceAddr(const char *peer, char *out)
{
    if (!peer || !out)
        return -1;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    if (inet_pton(AF_INET, peer, &to.sin_addr) != 1)
        return -1;
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return -1;
    int result = -1;
    sockaddr_in local{};
    socklen_t len = sizeof local;
    if (CONNECT(fd, reinterpret_cast<sockaddr *>(&to), sizeof to, 1) == 1 &&
        getsockname(fd, reinterpret_cast<sockaddr *>(&local), &len) == 0 && inet_ntop(AF_INET, &local.sin_addr, out, 16))
        result = 1;
    close(fd);
    if (result == 1 && std::strcmp(out, "0.0.0.0") == 0)
        return GetBestRoutableSrcIPAddr(peer, out);
    return result;
}

int openSSDPSocks(const upnp_ip_addrs_t *list, int ttl, int **sockets, int *highest)
{
    if (!list || !sockets)
        return -1;
    const int32_t count = list->count < 0 ? 0 : (list->count > UPNP_MAX_IP_ADDRS ? UPNP_MAX_IP_ADDRS : list->count);
    // At least one element is allocated, so an empty list also gives an array that closeSSDPSocks
    // can free; the highest descriptor is then -1.
    int *fds = static_cast<int *>(std::calloc(size_t(count > 0 ? count : 1), sizeof(int)));
    if (!fds)
        return -1;
    auto closeFirst = [&](int32_t n) {
        for (int32_t j = 0; j < n; ++j)
            close(fds[j]);
        std::free(fds);
    };
    int top = -1;
    for (int32_t i = 0; i < count; ++i) {
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        if (fd < 0) {
            closeFirst(i);
            return -1;
        }
        fds[i] = fd;
        if (fd > top)
            top = fd;
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = list->ip[i];
        bool bound = false;
        // Takes the first port from 1025 to 9998 that binds on this address, leaving out 1900,
        // which belongs to the listener. Only a port that is taken or forbidden leads on to the
        // next.
        for (int port = kFirstSsdpPort; port <= kLastSsdpPort && !bound; ++port) {
            if (port == kSsdpListenPort)
                continue;
            local.sin_port = htons(uint16_t(port));
            if (bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) == 0)
                bound = true;
            else if (errno != EADDRINUSE && errno != EACCES)
                break; // no other port would bind either
        }
        if (!bound) {
            // This socket is already stored in the array, so i + 1 are closed; when socket itself
            // failed above, only the i earlier ones exist.
            closeFirst(i + 1);
            return -1;
        }
        // A ttl of 0 leaves the system's default in place.
        if (ttl != 0) {
            const unsigned char t = static_cast<unsigned char>(ttl);
            if (setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &t, sizeof t) != 0)
                noPrintEffect("openSSDPSocks: multicast ttl: %s", std::strerror(errno));
        }
    }
    *sockets = fds;
    if (highest)
        *highest = top;
    return 1;
}

// The number of sockets is taken from the list, so its count must still be the one the array was
// opened with.
int closeSSDPSocks(const upnp_ip_addrs_t *list, int *sockets)
{
    if (!list || !sockets)
        return -1;
    for (int32_t i = 0; i < list->count && i < UPNP_MAX_IP_ADDRS; ++i)
        close(sockets[i]);
    std::free(sockets);
    return 1;
}

int SendSSDPMessage(const int *sockets, const char *text, size_t len, int flags, const sockaddr *to, socklen_t toLen,
                    int32_t kind, const upnp_ip_addrs_t *list, int broadcast)
{
    if (!sockets || !text || !list)
        return -1;
    if (kind != SSDP_MSG_FORMAT_ADDR && kind != SSDP_MSG_PLAIN && kind != SSDP_MSG_SEARCH) {
        noPrintEffect("UNKNOWN MSG TYPE");
        return -1;
    }
    char *work = nullptr;
    if (kind == SSDP_MSG_FORMAT_ADDR) {
        // An address has at most 15 characters and replaces the two of the mark, so the text grows
        // by 13 at most; with the NUL, len + 14 bytes are enough.
        work = static_cast<char *>(std::malloc(len + 17));
        if (!work)
            return -1;
    }
    int result = 1;
    for (int32_t i = 0; i < list->count && i < UPNP_MAX_IP_ADDRS; ++i) {
        const int fd = sockets[i];
        if (broadcast) {
            const int on = 1;
            if (setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
                result = -1;
                break;
            }
        } else {
            // Without this choice the system would pick the outgoing interface by its routes, and
            // each round might leave through the same one.
            in_addr iface{};
            iface.s_addr = list->ip[i];
            if (setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &iface, sizeof iface) != 0) {
                result = -1;
                break;
            }
            // Loop 0 keeps the host from receiving its own messages, and TTL 1 keeps them on the
            // local network. A failure of either is only logged, since the message can go out
            // without them.
            const unsigned char loop = 0, ttl = 1;
            if (setsockopt(fd, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop) != 0)
                noPrintEffect("SendSSDPMessage: multicast loop: %s", std::strerror(errno));
            if (setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl) != 0)
                noPrintEffect("SendSSDPMessage: multicast ttl: %s", std::strerror(errno));
        }
        const char *out = text;
        size_t outLen = len;
        if (kind == SSDP_MSG_FORMAT_ADDR) {
            // The address goes in place of the first "%s"; the text is never used as a format.
            char addr[INET_ADDRSTRLEN] = {};
            in_addr a{};
            a.s_addr = list->ip[i];
            inet_ntop(AF_INET, &a, addr, sizeof addr);
            const char *mark = static_cast<const char *>(memmem(text, len, "%s", 2));
            if (mark) {
                const size_t head = size_t(mark - text);
                const size_t addrLen = std::strlen(addr);
                std::memcpy(work, text, head);
                std::memcpy(work + head, addr, addrLen);
                std::memcpy(work + head + addrLen, mark + 2, len - head - 2);
                outLen = len - 2 + addrLen;
            } else {
                std::memcpy(work, text, len);
            }
            work[outLen] = '\0';
            out = work;
        }
        // The first failure ends the loop, so -1 can mean that the earlier addresses were served
        // and the later ones were not.
        if (SENDTO(fd, out, outLen, flags, to, toLen) < 0) {
            result = -1;
            break;
        }
    }
    std::free(work);
    return result;
}

} // namespace qm::discovery
