/*
 * Checks the address-list helpers against hand-built lists, and against real sockets and
 * interfaces. The list tests build upnp_ip_addrs_t values with makeList, call the helper and turn
 * the result back into strings with addresses, so that order and duplicates count. Output structs
 * are mostly filled with 0xff beforehand, which shows whether a helper clears the slots it does
 * not use. The tests named IpAddrsNetns ask for a network namespace first, because their results
 * depend on loopback being the only interface.
 */
#include "remote/discovery/UpnpIpAddrs.h"

#include "support/Netns.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <initializer_list>
#include <netinet/in.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace qm::discovery;

namespace {

struct Entry {
    const char *ip;
    uint8_t mac; // last byte of an otherwise fixed hardware address; 0 for none
};

// Entries land in the order given. The list starts zeroed, so slots past count, and the hardware
// address of an entry whose mac is 0, stay zero. There is no bounds check: pass at most
// UPNP_MAX_IP_ADDRS entries.
upnp_ip_addrs_t makeList(std::initializer_list<Entry> entries)
{
    upnp_ip_addrs_t l{};
    for (const Entry &e : entries) {
        inet_pton(AF_INET, e.ip, &l.ip[l.count]);
        if (e.mac) {
            const uint8_t mac[6] = {0x02, 0x10, 0x20, 0x30, 0x40, e.mac};
            std::memcpy(l.mac[l.count], mac, 6);
        }
        ++l.count;
    }
    return l;
}

// Reads only the first count slots and keeps order and duplicates, so comparing the vectors also
// compares the count.
std::vector<std::string> addresses(const upnp_ip_addrs_t &l)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < l.count; ++i) {
        char buf[16];
        in_addr a{};
        a.s_addr = l.ip[i];
        inet_ntop(AF_INET, &a, buf, sizeof buf);
        out.emplace_back(buf);
    }
    return out;
}

using Strings = std::vector<std::string>;

const upnp_ip_addrs_t kEmpty{};

} // namespace

TEST(IpAddrs, NewAndRemovedAddresses)
{
    struct Case {
        const char *what;
        upnp_ip_addrs_t current, previous;
        Strings added, removed;
    };
    const Case cases[] = {
        {"unchanged", makeList({{"10.0.0.2", 1}}), makeList({{"10.0.0.2", 1}}), {}, {}},
        {"one new", makeList({{"10.0.0.2", 1}, {"10.0.1.2", 2}}), makeList({{"10.0.0.2", 1}}), {"10.0.1.2"}, {}},
        {"one gone", makeList({{"10.0.1.2", 2}}), makeList({{"10.0.0.2", 1}, {"10.0.1.2", 2}}), {}, {"10.0.0.2"}},
        {"replaced", makeList({{"10.0.5.2", 1}}), makeList({{"10.0.0.2", 1}}), {"10.0.5.2"}, {"10.0.0.2"}},
        {"adapter swapped", makeList({{"10.0.0.2", 9}}), makeList({{"10.0.0.2", 1}}), {"10.0.0.2"}, {"10.0.0.2"}},
        {"same address twice, steady", makeList({{"10.0.0.2", 1}, {"10.0.0.2", 1}}),
         makeList({{"10.0.0.2", 1}, {"10.0.0.2", 1}}), {}, {}},
        {"same address twice, one gone", makeList({{"10.0.0.2", 1}}), makeList({{"10.0.0.2", 1}, {"10.0.0.2", 1}}), {},
         {"10.0.0.2"}},
        {"reordered", makeList({{"10.0.1.2", 2}, {"10.0.0.2", 1}}), makeList({{"10.0.0.2", 1}, {"10.0.1.2", 2}}), {},
         {}},
        {"all gone", makeList({}), makeList({{"10.0.0.2", 0}, {"10.0.1.2", 0}}), {}, {"10.0.0.2", "10.0.1.2"}},
        {"first list", makeList({{"10.0.0.2", 0}}), makeList({}), {"10.0.0.2"}, {}},
    };
    for (const Case &c : cases) {
        upnp_ip_addrs_t added, removed;
        // With 0xff everywhere count would read as -1, so stale contents cannot pass for an empty
        // result.
        std::memset(&added, 0xff, sizeof added); // results are cleared first
        std::memset(&removed, 0xff, sizeof removed);
        EXPECT_EQ(GetNewDelIPAddrs(&c.current, &c.previous, &added, &removed), 0);
        EXPECT_EQ(addresses(added), c.added) << c.what;
        EXPECT_EQ(addresses(removed), c.removed) << c.what;
        for (int32_t i = added.count; i < UPNP_MAX_IP_ADDRS; ++i)
            EXPECT_EQ(added.ip[i], 0u) << c.what;
        EXPECT_EQ(std::memcmp(added.mac, kEmpty.mac, sizeof added.mac), 0) << "no hardware addresses";
    }
}

TEST(IpAddrs, LoopbackCheckAndLocalAddressOfASocket)
{
    EXPECT_EQ(LinuxNetworkCheck(), 1);
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // The port stays 0, so the kernel picks one and the bind cannot clash with another program.
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    char out[16] = {};
    EXPECT_EQ(GetIPStrBySock(fd, out), 1);
    EXPECT_STREQ(out, "127.0.0.1");
    EXPECT_EQ(GetIPStrBySock(fd, nullptr), -1);
    close(fd);
    EXPECT_EQ(GetIPStrBySock(-1, out), -1);
    EXPECT_EQ(GetBestRoutableSrcIPAddr("127.0.0.1", out), -1);
}

TEST(IpAddrs, ActiveInterfacesAreRunningNonLoopbackIPv4)
{
    // The host's interfaces are unknown here, so only rules that hold for any machine are checked.
    upnp_ip_addrs_t list;
    std::memset(&list, 0xff, sizeof list);
    GetActiveIPAddrs(&list);
    ASSERT_GE(list.count, 0);
    ASSERT_LE(list.count, UPNP_MAX_IP_ADDRS);
    for (int32_t i = 0; i < list.count; ++i)
        EXPECT_NE(ntohl(list.ip[i]) >> 24, 127u) << "a loop-back address was listed";
    for (int32_t i = list.count; i < UPNP_MAX_IP_ADDRS; ++i)
        EXPECT_EQ(list.ip[i], 0u);
    // Left uninitialised on purpose of the comparison below: memcmp covers unused slots too, so
    // the second call has to write the whole struct.
    upnp_ip_addrs_t again;
    GetModeratedActiveIPAddrs(&again);
    EXPECT_EQ(std::memcmp(&list, &again, sizeof list), 0);
}

TEST(IpAddrs, RemovingAddressesKeepsTheOrderOfTheRest)
{
    upnp_ip_addrs_t list = makeList({{"10.0.0.1", 1}, {"10.0.0.2", 2}, {"10.0.0.3", 3}});
    // The hardware address here is zero while the list's entry has byte 2, so removal goes by IP
    // address alone.
    const upnp_ip_addrs_t drop = makeList({{"10.0.0.2", 0}});
    int count = -1;
    EXPECT_EQ(RemoveIPAddrs(&list, &drop, &count), 1);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(addresses(list), (Strings{"10.0.0.1", "10.0.0.3"}));
    // The third entry moved to slot 1 and its hardware address moved with it; the slot it left is
    // zeroed.
    EXPECT_EQ(list.mac[1][5], 3);
    EXPECT_EQ(list.ip[2], 0u);
    EXPECT_EQ(RemoveIPAddrs(nullptr, &drop, &count), -1);
}

TEST(IpAddrsNetns, OnlyLoopbackMeansNoActiveInterface)
{
    QM_REQUIRE_NETNS();
    EXPECT_EQ(LinuxNetworkCheck(), 1);
    upnp_ip_addrs_t list;
    std::memset(&list, 0xff, sizeof list);
    GetActiveIPAddrs(&list);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(std::memcmp(&list, &kEmpty, sizeof list), 0);
    char mac[13] = {};
    EXPECT_EQ(GetMACString(mac), -1) << "lo has no hardware address";
}

TEST(IpAddrsNetns, JoiningTheSsdpGroupTwiceCountsAsJoined)
{
    QM_REQUIRE_NETNS();
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    const upnp_ip_addrs_t lo = makeList({{"127.0.0.1", 0}});
    EXPECT_EQ(bind_ipaddrs_to_ssdp_mutlicast(fd, &lo), 0);
    // The kernel refuses a second membership for the same group and interface; the helper has to
    // report that as success. One unbind is then enough, as only one membership exists.
    EXPECT_EQ(bind_ipaddrs_to_ssdp_mutlicast(fd, &lo), 0);
    EXPECT_EQ(unbind_ipaddrs_to_ssdp_mutlicast(fd, &lo), 0);
    // No interface has this address: the walk stops with a negative result.
    const upnp_ip_addrs_t nowhere = makeList({{"127.0.0.1", 0}, {"10.99.0.1", 0}});
    EXPECT_LT(bind_ipaddrs_to_ssdp_mutlicast(fd, &nowhere), 0);
    close(fd);
}
