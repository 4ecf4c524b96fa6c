/*
 * Takes a snapshot of the machine's running IPv4 interfaces with their hardware addresses, works
 * out what changed between two snapshots, and joins or leaves the SSDP group on the addresses of a
 * list. The lists are fixed-size values, so the added and removed lists made by GetNewDelIPAddrs
 * have the type that the membership calls and RemoveIPAddrs take. List builders here start from
 * zeroed memory and fill from the front, because whole lists are compared byte for byte.
 */
#include "remote/discovery/UpnpIpAddrs.h"

#include "remote/discovery/UpnpTask.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qm::discovery {

namespace {

// Linux names its loop-back interface "lo".
constexpr const char *kLoopbackName = "lo";

// Writes `out` only on success, so after a failed try the caller's bytes are as they were.
bool usableHardwareAddress(const ifaddrs *ifa, const char *name, uint8_t out[6])
{
    if (!ifa->ifa_addr || ifa->ifa_addr->sa_family != AF_PACKET || !ifa->ifa_name || std::strcmp(ifa->ifa_name, name) != 0)
        return false;
    const auto *ll = reinterpret_cast<const sockaddr_ll *>(ifa->ifa_addr);
    // The upper bound keeps the copy below inside `mac`; a shorter address is padded with zero
    // bytes at the end.
    if (ll->sll_halen == 0 || ll->sll_halen > 6)
        return false;
    uint8_t mac[6] = {};
    std::memcpy(mac, ll->sll_addr, ll->sll_halen);
    static const uint8_t zero[6] = {};
    if (std::memcmp(mac, zero, sizeof mac) == 0)
        return false;
    std::memcpy(out, mac, sizeof mac);
    return true;
}

// An error equal to `tolerated` counts as success. Any other error stops the loop at once, and
// memberships already changed for earlier addresses stay changed.
int changeMembership(int fd, const upnp_ip_addrs_t *list, int option, int tolerated)
{
    if (!list)
        return -1;
    for (int32_t i = 0; i < list->count && i < UPNP_MAX_IP_ADDRS; ++i) {
        ip_mreq req{};
        inet_pton(AF_INET, SSDP_MULTICAST_ADDR, &req.imr_multiaddr);
        req.imr_interface.s_addr = list->ip[i];
        if (setsockopt(fd, IPPROTO_IP, option, &req, sizeof req) != 0 && errno != tolerated) {
            // Saved first, because the logging call may overwrite errno.
            const int err = errno;
            noPrintEffect("membership change failed on interface %d: %s", i, std::strerror(err));
            return err > 0 ? -err : -1;
        }
    }
    return 0;
}

} // namespace

std::atomic<upnp_ip_addrs_source_fn> upnp_ip_addrs_source{nullptr};

void GetActiveIPAddrs(upnp_ip_addrs_t *list)
{
    if (!list)
        return;
    std::memset(list, 0, sizeof *list);
    // The source receives an already zeroed list, so it only has to fill in the entries it has.
    if (const upnp_ip_addrs_source_fn source = upnp_ip_addrs_source.load()) {
        source(list);
        return;
    }
    ifaddrs *all = nullptr;
    if (getifaddrs(&all) != 0)
        return;
    for (const ifaddrs *ifa = all; ifa && list->count < UPNP_MAX_IP_ADDRS; ifa = ifa->ifa_next) {
        if (!ifa->ifa_addr || ifa->ifa_addr->sa_family != AF_INET || !ifa->ifa_name)
            continue;
        if ((ifa->ifa_flags & IFF_LOOPBACK) || !(ifa->ifa_flags & IFF_RUNNING))
            continue;
        const int32_t n = list->count;
        list->ip[n] = reinterpret_cast<const sockaddr_in *>(ifa->ifa_addr)->sin_addr.s_addr;
        // getifaddrs reports an interface's IPv4 address and its link-layer address as separate
        // entries, so the whole list is searched again for the same name. Without a match the
        // hardware address stays zero from the memset.
        for (const ifaddrs *link = all; link; link = link->ifa_next)
            if (usableHardwareAddress(link, ifa->ifa_name, list->mac[n]))
                break;
        list->count = n + 1;
    }
    freeifaddrs(all);
}

void GetModeratedActiveIPAddrs(upnp_ip_addrs_t *list)
{
    GetActiveIPAddrs(list);
}

int GetNewDelIPAddrs(const upnp_ip_addrs_t *current, const upnp_ip_addrs_t *previous, upnp_ip_addrs_t *added,
                     upnp_ip_addrs_t *removed)
{
    if (added)
        std::memset(added, 0, sizeof *added);
    if (removed)
        std::memset(removed, 0, sizeof *removed);
    if (!current || !previous || !added || !removed)
        return 0;
    // A shortcut for the usual unchanged case. Lists that differ only in order get past it, but
    // the matching below then finds nothing added or removed.
    if (std::memcmp(current, previous, sizeof *current) == 0)
        return 0;
    auto add = [](upnp_ip_addrs_t *to, uint32_t ip) {
        if (to->count < UPNP_MAX_IP_ADDRS)
            to->ip[to->count++] = ip;
    };
    const int32_t currentCount = current->count < UPNP_MAX_IP_ADDRS ? current->count : UPNP_MAX_IP_ADDRS;
    const int32_t previousCount = previous->count < UPNP_MAX_IP_ADDRS ? previous->count : UPNP_MAX_IP_ADDRS;
    // Each previous entry can be claimed once, so duplicates pair off one to one: with previous
    // {A} and current {A, A}, the second A is reported as added.
    bool matched[UPNP_MAX_IP_ADDRS] = {};
    for (int32_t c = 0; c < currentCount; ++c) {
        int32_t p = 0;
        while (p < previousCount && (matched[p] || previous->ip[p] != current->ip[c]))
            ++p;
        if (p == previousCount) {
            add(added, current->ip[c]);
            continue;
        }
        matched[p] = true;
        if (std::memcmp(previous->mac[p], current->mac[c], 6) != 0) {
            // Same address on another adapter: re-bind it.
            add(removed, previous->ip[p]);
            add(added, current->ip[c]);
        }
    }
    // Whatever no current entry claimed is gone. With previous {A, B} and current {B, C}, B claims
    // index 1, C is added, and A at index 0 is removed here.
    for (int32_t p = 0; p < previousCount; ++p)
        if (!matched[p])
            add(removed, previous->ip[p]);
    return 0;
}

int bind_ipaddrs_to_ssdp_mutlicast(int fd, const upnp_ip_addrs_t *list)
{
    // EADDRINUSE means the socket is already a member there, so joining again with an overlapping
    // list succeeds.
    return changeMembership(fd, list, IP_ADD_MEMBERSHIP, EADDRINUSE);
}

int unbind_ipaddrs_to_ssdp_mutlicast(int fd, const upnp_ip_addrs_t *list)
{
    // ENODEV is passed over so that a vanished interface does not keep the remaining addresses
    // from being left.
    return changeMembership(fd, list, IP_DROP_MEMBERSHIP, ENODEV);
}

int LinuxNetworkCheck()
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return -1;
    ifreq req{};
    std::snprintf(req.ifr_name, sizeof req.ifr_name, "%s", kLoopbackName);
    // Clearing the flags makes the test below fail, while the descriptor is still closed on the
    // common path.
    if (ioctl(fd, SIOCGIFFLAGS, &req) != 0)
        req.ifr_flags = 0;
    close(fd);
    const int want = IFF_UP | IFF_LOOPBACK | IFF_RUNNING;
    return (req.ifr_flags & want) == want ? 1 : -1;
}

int GetIPStrBySock(int fd, char *out)
{
    if (!out)
        return -1;
    sockaddr_in local{};
    socklen_t len = sizeof local;
    if (getsockname(fd, reinterpret_cast<sockaddr *>(&local), &len) != 0 || local.sin_family != AF_INET)
        return -1;
    // 16 bytes hold the longest dotted form, 15 characters, and its terminator.
    return inet_ntop(AF_INET, &local.sin_addr, out, 16) ? 1 : -1;
}

int GetMACString(char *out)
{
    if (!out)
        return -1;
    ifaddrs *all = nullptr;
    if (getifaddrs(&all) != 0)
        return -1;
    int result = -1;
    for (const ifaddrs *ifa = all; ifa && result < 0; ifa = ifa->ifa_next) {
        uint8_t mac[6];
        // The entry is compared with its own name, so only its family and address decide. The
        // length test turns away shorter addresses, which the helper would have padded.
        if (ifa->ifa_name && usableHardwareAddress(ifa, ifa->ifa_name, mac) &&
            reinterpret_cast<const sockaddr_ll *>(ifa->ifa_addr)->sll_halen == 6) {
            std::snprintf(out, 13, "%.2x%.2x%.2x%.2x%.2x%.2x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
            result = 1;
        }
    }
    freeifaddrs(all);
    return result;
}

int GetBestRoutableSrcIPAddr(const char *, char *)
{
    return -1;
}

int RemoveIPAddrs(upnp_ip_addrs_t *list, const upnp_ip_addrs_t *remove, int *count)
{
    if (!list || !remove)
        return -1;
    // Built in a zeroed list and not by shifting in place, so entries past the new count are zero
    // again.
    upnp_ip_addrs_t kept{};
    for (int32_t i = 0; i < list->count && i < UPNP_MAX_IP_ADDRS; ++i) {
        bool drop = false;
        // Only the IP is compared: hardware addresses in `remove` play no part, and every entry
        // with a listed IP is dropped, duplicates included.
        for (int32_t j = 0; j < remove->count && j < UPNP_MAX_IP_ADDRS && !drop; ++j)
            drop = remove->ip[j] == list->ip[i];
        if (drop)
            continue;
        kept.ip[kept.count] = list->ip[i];
        std::memcpy(kept.mac[kept.count], list->mac[i], 6);
        ++kept.count;
    }
    *list = kept;
    if (count)
        *count = kept.count;
    return 1;
}

} // namespace qm::discovery
