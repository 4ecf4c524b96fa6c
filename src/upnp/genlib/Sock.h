#pragma once
// One record per HTTP connection and the read/write routine with time-outs under all HTTP traffic.

#include <cstddef>
#include <sys/socket.h>

typedef struct {
    int socket; // -1 when closed
    struct sockaddr_storage foreign_sockaddr; // the peer, zero when not given
    int writesEnded; // sock_end_writes ran: destroying needs no shutdown of its own
} SocketInfo;

// Time-outs of 0 and 9999 seconds wait without limit.
#define SOCK_WAIT_FOREVER 9999
// Large sends go out in pieces of at most this many bytes.
#define SOCK_MAX_PIECE (1024 * 1024)

int sock_init(SocketInfo *info, int sockfd);
int sock_init_with_ip(SocketInfo *info, int sockfd, const struct sockaddr *foreign_sockaddr);
// Shuts the socket down in direction how (SHUT_RDWR for both) and closes it.
int sock_destroy(SocketInfo *info, int how);
// The answer is whole: the peer reads its end now (the connection closes after one request), not
// once the answer's resources are released and the socket is destroyed.
void sock_end_writes(SocketInfo *info);
// Writes an answer's last bytes and ends the writes once they are all taken: the peer reads the
// bytes and the end together. Bytes moved or a negative code, as sock_write.
int sock_write_last(SocketInfo *info, const char *buffer, size_t bufsize, int *timeoutSecs);
// The same for an answer in pieces, written as one stream without joining them first.
typedef struct {
    const char *data;
    size_t length;
} SockPiece;
int sock_write_last_pieces(SocketInfo *info, const SockPiece *pieces, size_t count, int *timeoutSecs);
// Bytes moved, or UPNP_E_TIMEDOUT, UPNP_E_SOCKET_ERROR, -1 for a failed send piece.
int sock_read(SocketInfo *info, char *buffer, size_t bufsize, int *timeoutSecs);
int sock_write(SocketInfo *info, const char *buffer, size_t bufsize, int *timeoutSecs);
// Waits until the socket takes more bytes: 0, or a negative code. A bounded time-out waits at
// most that long (UPNP_E_TIMEDOUT); an unbounded one (0 or SOCK_WAIT_FOREVER) as long as it
// takes.
int sock_wait_writable(SocketInfo *info, int timeoutSecs);
int sock_make_blocking(int sock);
int sock_make_no_blocking(int sock);

// 1 while the network is declared gone: every read and write fails at once.
extern volatile int GLOBAL_WIFI_IS_DISABLED;
