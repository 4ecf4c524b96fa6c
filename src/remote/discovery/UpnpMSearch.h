#pragma once
// Searching the network: a search is posted to the control-point queue, where the message loop
// starts a collector thread for it; the collector opens one socket per interface, starts a sender
// thread that puts the M-SEARCH requests on the wire, and reads the unicast answers for a bounded
// time, handing each to the response processing.

#include "remote/discovery/UpnpIpAddrs.h"

#include <cstdint>

namespace qm::discovery {

inline constexpr const char *SSDP_BROADCAST_ADDR = "255.255.255.255";
inline constexpr int SSDP_PORT = 1900;
inline constexpr int32_t MSEARCH_TTL = 4;
inline constexpr int32_t MSEARCH_PLAIN_MX = 7;     // a search with this MX is posted plain at once
inline constexpr int32_t MSEARCH_REPEAT_DELAY = 3; // the repeat follows MX + this many seconds
inline constexpr int32_t MSEARCH_RECV_SIZE = 3072; // each answer is read with one byte less

// The search record a search message carries.
struct cp_msearch_record_t {
    int32_t handle;
};

// What the message loop hands a collector (owned by it).
struct cp_msearch_task_arg_t {
    int32_t mx;
    char *st;
    upnp_ip_addrs_t *addrs;
    int32_t handle;
};

// What a collector hands its sender: every member an owned copy, the sockets duplicates of the
// collector's, so the sender's sends never meet a descriptor the collector has closed.
struct msearch_send_task_arg_t {
    int *sockets;
    int32_t handle;
    int32_t mx;
    char *st;
    upnp_ip_addrs_t *addrs;
};

// 1 when posted or when there is nothing to send; -1 on a bad argument or a failed post. A null
// list means every active interface, MX 0 the configured default.
int32_t cpSendMSearch(int32_t handle, const upnp_ip_addrs_t *addrs, int32_t mx, const char *target, int32_t repeat);
// A repeated search for every registered control point that has a search target; 1.
int32_t cpSendMSearchFromAllCP(const upnp_ip_addrs_t *addrs, int32_t mx);

// Collector and sender thread entries; their result is the pointer's integer value (1 or -1).
void *cp_mSearch_task(void *arg);
void *cp_mSearch_continue_task(void *arg);
void *mSearchSend_task(void *arg);
void *mSearchSend_continue_task(void *arg);

// 1, or -1 with no member left allocated.
int msearch_arg_duplicate(msearch_send_task_arg_t *out, const int *sockets, int32_t handle, int32_t mx, const char *st,
                          const upnp_ip_addrs_t *addrs);
void msearch_arg_free(msearch_send_task_arg_t *arg);

// 1 when the datagram begins with "HTTP" (any case) and its first line ends inside it; *offset
// then indexes the header lines. -1 otherwise.
int CheckResponseMessageFormat(char *text, int length, int *offset);

// The request text of a search; malloc'd, or null.
char *cpMakeMSearchText(int32_t mx, const char *target);

} // namespace qm::discovery
