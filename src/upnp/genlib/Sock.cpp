#include "upnp/genlib/Sock.h"
#include "upnp/api/UpnpErrors.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/uio.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <unistd.h>

volatile int GLOBAL_WIFI_IS_DISABLED = 0;

namespace {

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

// Sends all bytes of the pieces, in order, as one stream. A bounded time-out limits each wait for
// the peer to read; an unbounded one waits as long as it takes. SIGPIPE is suppressed per call
// (Linux has no socket option for it). The count sent, or a negative code.
// last: the bytes end the answer; the last piece is held (MSG_MORE) for the end of the writes to
// join it, so the peer reads both at once rather than wake again for the end.
int sendPieces(SocketInfo *info, const SockPiece *pieces, size_t count, int timeoutSecs, bool last)
{
    const int sock = info->socket;
    size_t total = 0;
    for (size_t i = 0; i < count; ++i)
        total += pieces[i].length;
    // the pieces of one write: at most SOCK_MAX_PIECE bytes, and a few pieces, at a time
    constexpr size_t kMaxVector = 8;
    iovec vector[kMaxVector];
    size_t at = 0;      // the piece the next byte is in
    size_t within = 0;  // and its offset there
    size_t sent = 0;
    int rc = 0;
    while (sent < total) {
        if (GLOBAL_WIFI_IS_DISABLED) {
            rc = UPNP_E_SOCKET_ERROR;
            break;
        }
        size_t n = 0, taken = 0;
        for (size_t i = at; i < count && n < kMaxVector && taken < SOCK_MAX_PIECE; ++i) {
            const size_t offset = i == at ? within : 0;
            const size_t length = std::min(pieces[i].length - offset, SOCK_MAX_PIECE - taken);
            if (length == 0)
                continue;
            vector[n].iov_base = const_cast<char *>(pieces[i].data + offset);
            vector[n].iov_len = length;
            taken += length;
            ++n;
        }
        const int more = last && sent + taken == total ? MSG_MORE : 0;
        msghdr message = {};
        message.msg_iov = vector;
        message.msg_iovlen = n;
        const ssize_t wrote = sendmsg(sock, &message, MSG_NOSIGNAL | MSG_DONTROUTE | MSG_DONTWAIT | more);
        if (wrote > 0) {
            sent += static_cast<size_t>(wrote);
            for (size_t left = static_cast<size_t>(wrote); left > 0;) {
                const size_t step = std::min(left, pieces[at].length - within);
                within += step;
                left -= step;
                if (within == pieces[at].length) {
                    ++at;
                    within = 0;
                }
            }
            while (at < count && pieces[at].length == 0)
                ++at;
            continue;
        }
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            rc = -1;
            break;
        }
        if (more) {
            // held bytes that fill the buffer would wait for nothing: send them now
            const int on = 1;
            setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
        }
        rc = sock_wait_writable(info, timeoutSecs);
        if (rc != 0)
            break;
    }
    return rc != 0 ? rc : static_cast<int>(sent);
}

int sendAll(SocketInfo *info, const char *buf, size_t len, int timeoutSecs, bool last = false)
{
    const SockPiece piece = {buf, len};
    return sendPieces(info, &piece, 1, timeoutSecs, last);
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
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // a connection of the mini-server is non-blocking: wait again
            const int again = waitFor(sock, POLLIN, timeout);
            if (again != 0)
                return again;
            continue;
        }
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
    // after the end of the writes, closing does what shutting the reads down would add
    if (!info->writesEnded || how != SHUT_RDWR)
        shutdown(info->socket, how);
    const int rc = close(info->socket);
    info->socket = -1;
    return rc == -1 ? UPNP_E_SOCKET_ERROR : 0;
}

void sock_end_writes(SocketInfo *info)
{
    if (info->socket != -1 && shutdown(info->socket, SHUT_WR) == 0)
        info->writesEnded = 1;
}

int sock_write_last(SocketInfo *info, const char *buffer, size_t bufsize, int *timeoutSecs)
{
    const SockPiece piece = {buffer, bufsize};
    return sock_write_last_pieces(info, &piece, 1, timeoutSecs);
}

int sock_write_last_pieces(SocketInfo *info, const SockPiece *pieces, size_t count, int *timeoutSecs)
{
    const int timeout = timeoutSecs ? *timeoutSecs : 0;
    if (timeout < 0)
        return UPNP_E_TIMEDOUT;
    if (GLOBAL_WIFI_IS_DISABLED)
        return UPNP_E_SOCKET_ERROR;
    size_t total = 0;
    for (size_t i = 0; i < count; ++i)
        total += pieces[i].length;
    const int rc = sendPieces(info, pieces, count, timeout, true);
    if (rc >= 0 && static_cast<size_t>(rc) == total)
        sock_end_writes(info);
    return rc;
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

int sock_wait_writable(SocketInfo *info, int timeoutSecs)
{
    if (!waitsForever(timeoutSecs))
        return waitFor(info->socket, POLLOUT, timeoutSecs);
    return waitFor(info->socket, POLLOUT, 0);
}
