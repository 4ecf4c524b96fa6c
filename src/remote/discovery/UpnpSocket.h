#pragma once
// Socket wrappers of the control point: waits cut into short slices so that a stop or a caller's
// cancel test is seen quickly, send and receive loops that survive interrupted calls, connects
// with a time-out from a random local port, and the per-interface SSDP sockets.

#include "remote/discovery/UpnpIpAddrs.h"

#include <cstddef>
#include <cstdint>
#include <sys/socket.h>

namespace qm::discovery {

// May-continue test of a cancellable operation: 0 means stop. A null test never stops.
using upnp_can_continue_fn = int (*)(int);

// Positive when fd became readable, 0 when the time ran out or the wait was abandoned, -1 on an
// error of select. The wait is cut into slices of upnp_durations.waitSliceUsec.
int FDWait(int fd, int64_t usec);
int FDWait2(int fd, int64_t usec, upnp_can_continue_fn test, int arg);

// Byte counts, or -1.
ssize_t SEND(int fd, const void *data, size_t len, int flags);
ssize_t SEND2(int fd, const void *data, size_t len, int flags, upnp_can_continue_fn test, int arg);
ssize_t SENDTO(int fd, const void *data, size_t len, int flags, const sockaddr *to, socklen_t toLen);
ssize_t RECV(int fd, void *buffer, size_t len, int flags);
ssize_t RECVFROM(int fd, void *buffer, size_t len, int flags, sockaddr *from, socklen_t *fromLen);
// The peer's dotted address (owned by the system's conversion, valid until its next use on this
// thread) and port; 1, or 0.
int get_peer_ip_port(int fd, char **ip, int *port);

// Binds a TCP socket to a random local port in 32768 to 60999, else to one of the system's choice.
int CLIENT_BIND(int fd);
// 1 when connected within `seconds`, else -1.
int CONNECT(int fd, const sockaddr *to, socklen_t toLen, int seconds);
int CONNECT2(int fd, const sockaddr *to, socklen_t toLen, int seconds, upnp_can_continue_fn test, int arg);
// Up to `tries` connects, each on a freshly bound socket; *fd may be replaced (the caller closes it).
int TRY_CONNECT(int *fd, const sockaddr *to, socklen_t toLen, int seconds, int tries);
int TRY_CONNECT2(int *fd, const sockaddr *to, socklen_t toLen, int seconds, int tries, upnp_can_continue_fn test,
                 int arg);
// The local address the system would use towards `peer` (dotted); 1, or -1.
int UPnP_SelectSourceAddr(const char *peer, char *out);

// Kinds of SendSSDPMessage.
enum : int32_t {
    SSDP_MSG_FORMAT_ADDR = 0, // the text holds one "%s" that becomes the interface's address
    SSDP_MSG_PLAIN = 1,
    SSDP_MSG_SEARCH = 3,
};

// One UDP socket per list entry, bound to its address on the first port of 1025..9998 but 1900.
int openSSDPSocks(const upnp_ip_addrs_t *list, int ttl, int **sockets, int *highest);
int closeSSDPSocks(const upnp_ip_addrs_t *list, int *sockets);
// 1 when the message went out on every interface, -1 at the first failure.
int SendSSDPMessage(const int *sockets, const char *text, size_t len, int flags, const sockaddr *to, socklen_t toLen,
                    int32_t kind, const upnp_ip_addrs_t *list, int broadcast);

} // namespace qm::discovery
