#pragma once
// The control point's ear for SSDP announcements: one UDP socket on port 1900, joined to the SSDP
// group on every active interface, read by the listener task, which hands every NOTIFY to the
// announcement processing. ms_monitor, its bounded wait-and-read, serves the search collectors too.

#include <atomic>
#include <cstdint>
#include <netinet/in.h>

namespace qm::discovery {

inline constexpr int32_t MT1900_RECV_SIZE = 3072; // the buffer holds one byte more for the NUL

// Codes of a datagram's first line.
enum : int32_t { SSDP_OP_NONE = 0, SSDP_OP_NOTIFY = 21, SSDP_OP_MSEARCH = 31 };

// The listening socket, -1 while the stack is down.
extern std::atomic<int> s1900;

int32_t ms_initialize_mt1900();
// The socket set up on `port` and joined to the group, or -1.
int open_mt1900_port(int port);
int32_t ms_finalize_mt1900();

// Stack task 4; ends (1) when told to stop, -1 when its buffer cannot be allocated.
void *ms_mt1900_task(void *arg);

// Waits up to 1 s for the socket, then reads one datagram of at most `size` bytes and the sender's
// address: the byte count, 0 when nothing came, -1 on an error.
int ms_monitor(int fd, char *buffer, int size, sockaddr_in *from);

// Ends the first line (from *index) and classifies it; on success *index points at the header
// lines. -1 when the first line is not complete or nothing follows it.
int32_t GetOperationFromPacket(char *text, int length, int *index);

} // namespace qm::discovery
