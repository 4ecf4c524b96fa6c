#include "upnp/genlib/Sock.h"
#include "upnp/api/UpnpErrors.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

volatile int GLOBAL_WIFI_IS_DISABLED = 0;

namespace {

const int kPieceWaitMs = 30 * 1000;

// Waits until the socket is readable or writable: 0 ready, or a negative code.
int waitFor(int sock, short events, int timeoutSecs)
{
    const int ms = (timeoutSecs == 0 || timeoutSecs == SOCK_WAIT_FOREVER) ? -1 : timeoutSecs * 1000;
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

// Sends all of one piece; short writes and interrupted calls go on. SIGPIPE is suppressed
// per call (Linux has no socket option for it).
bool sendPiece(int sock, const char *buf, size_t len)
{
    while (len > 0) {
        if (GLOBAL_WIFI_IS_DISABLED)
            return false;
        const ssize_t n = send(sock, buf, len, MSG_NOSIGNAL | MSG_DONTROUTE);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                if (waitFor(sock, POLLOUT, kPieceWaitMs / 1000) != 0)
                    return false;
                continue;
            }
            return false;
        }
        buf += n;
        len -= static_cast<size_t>(n);
    }
    return true;
}

int sock_read_write(SocketInfo *info, char *buffer, size_t bufsize, int *timeoutSecs, bool reading)
{
    const int timeout = timeoutSecs ? *timeoutSecs : 0;
    if (timeout < 0)
        return UPNP_E_TIMEDOUT;
    if (GLOBAL_WIFI_IS_DISABLED)
        return UPNP_E_SOCKET_ERROR;
    const int sock = info->socket;
    const int wrc = waitFor(sock, reading ? POLLIN : POLLOUT, timeout);
    if (wrc != 0)
        return wrc;
    if (reading) {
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
    size_t sent = 0;
    while (sent < bufsize) {
        const size_t piece = bufsize - sent < SOCK_MAX_PIECE ? bufsize - sent : SOCK_MAX_PIECE;
        if (!sendPiece(sock, buffer + sent, piece))
            return -1;
        sent += piece;
        // Lets one slow client hold only its own thread; the outcome does not end the send.
        (void)waitFor(sock, POLLOUT, kPieceWaitMs / 1000);
    }
    return static_cast<int>(sent);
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
