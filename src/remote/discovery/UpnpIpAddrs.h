#pragma once
// The computer's active IPv4 interfaces with their hardware addresses, the SSDP group membership
// kept in step with them, and a few address utilities.

#include <atomic>
#include <cstdint>

namespace qm::discovery {

inline constexpr int32_t UPNP_MAX_IP_ADDRS = 10;
inline constexpr const char *SSDP_MULTICAST_ADDR = "239.255.255.250";

struct upnp_ip_addrs_t {
    int32_t count;
    uint32_t ip[UPNP_MAX_IP_ADDRS];     // network byte order
    uint8_t mac[UPNP_MAX_IP_ADDRS][6];  // all zero when unknown
};
// Entries beyond the count stay zero, so lists compare whole.
static_assert(sizeof(upnp_ip_addrs_t) == 4 + 4 * UPNP_MAX_IP_ADDRS + 6 * UPNP_MAX_IP_ADDRS, "no padding");

void GetActiveIPAddrs(upnp_ip_addrs_t *list);
// When set, GetActiveIPAddrs lists what this gives instead of the system's interfaces (tests).
using upnp_ip_addrs_source_fn = void (*)(upnp_ip_addrs_t *list);
extern std::atomic<upnp_ip_addrs_source_fn> upnp_ip_addrs_source;
void GetModeratedActiveIPAddrs(upnp_ip_addrs_t *list);
// Fills `added` and `removed` (addresses only) from the change of `previous` to `current`; 0.
int GetNewDelIPAddrs(const upnp_ip_addrs_t *current, const upnp_ip_addrs_t *previous, upnp_ip_addrs_t *added,
                     upnp_ip_addrs_t *removed);
// Join or leave the SSDP group on each address; 0, or the first failing result (negative).
int bind_ipaddrs_to_ssdp_mutlicast(int fd, const upnp_ip_addrs_t *list);
int unbind_ipaddrs_to_ssdp_mutlicast(int fd, const upnp_ip_addrs_t *list);

// 1 when the loop-back interface is up, loop-back and running, else -1.
int LinuxNetworkCheck();
// The socket's local address, dotted, into a buffer of at least 16 bytes; 1, or -1.
int GetIPStrBySock(int fd, char *out);
// The first non-zero hardware address as twelve lower-case hex digits (buffer of 13); 1, or -1.
int GetMACString(char *out);
int GetBestRoutableSrcIPAddr(const char *peer, char *out);
// Drops from `list` every address that `remove` holds; 1, or -1.
int RemoveIPAddrs(upnp_ip_addrs_t *list, const upnp_ip_addrs_t *remove, int *count);

} // namespace qm::discovery
