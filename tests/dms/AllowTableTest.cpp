/*
 * Checks a table of allowed and refused network devices through its C interface, from single
 * entries to threads, saving and address resolution. Entries are keyed in two ways: the Ex calls
 * match an address together with an agent name, while the others match a hardware address looked
 * up in an ARP file. The ARP path and the path of the table file are set by calls that take no
 * table, so they have to be set before the calls that depend on them.
 */
#include "dms/dlna/DLNA_AllowAccess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>
#include <arpa/inet.h>
#include <netinet/in.h>

namespace {

// Owns one table for the length of a test, so a failed ASSERT that returns early still terminates
// it. Do not copy it: the copy would share t and terminate it a second time.
struct Table {
    Table() : t(DLNA_CreateAllowTable()) {}
    ~Table() { DLNA_TerminateAllowTable(t); }
    AllowTable *t;
};

} // namespace

TEST(AllowTable, MatchesAddressAndAgentExactly)
{
    Table table;
    ASSERT_NE(table.t, nullptr);
    EXPECT_EQ(table.t->notify, 1);
    EXPECT_EQ(DLNA_SetAllowanceDeviceEx("192.168.0.25", "Agent A", table.t, 1), 0);
    AllowedDevice *entry = nullptr;
    EXPECT_EQ(DLNA_isDeviceAllowedEx("192.168.0.25", "Agent A", table.t, &entry), 1);
    EXPECT_NE(entry, nullptr);
    // Each miss differs from the stored pair in one respect: a shorter address, a shorter agent,
    // another case, no agent. A prefix comparison would wrongly accept the first two.
    struct Case {
        const char *ip;
        const char *agent;
    } misses[] = {{"192.168.0.2", "Agent A"}, {"192.168.0.25", "Agent"}, {"192.168.0.25", "agent a"},
                  {"192.168.0.25", nullptr}};
    for (const Case &c : misses) {
        // On the first round entry still points at the hit from above, so the null check proves
        // that a miss clears it.
        EXPECT_EQ(DLNA_isDeviceAllowedEx(c.ip, c.agent, table.t, &entry), 0) << c.ip;
        EXPECT_EQ(entry, nullptr);
    }
    // The made-up pointer is compared but not dereferenced. It shows that a null address returns
    // before the out parameter is touched, unlike the null agent above, which clears it.
    entry = reinterpret_cast<AllowedDevice *>(0x1);
    EXPECT_EQ(DLNA_isDeviceAllowedEx(nullptr, "Agent A", table.t, &entry), 0);
    EXPECT_EQ(entry, reinterpret_cast<AllowedDevice *>(0x1));

    // Setting a known pair changes its entry in place, so the count stays 1. A refused device
    // returns 0 just like an unknown one; the non-null entry is what tells them apart.
    EXPECT_EQ(DLNA_SetAllowanceDeviceEx("192.168.0.25", "Agent A", table.t, 0), 0);
    EXPECT_EQ(table.t->count, 1);
    EXPECT_EQ(DLNA_isDeviceAllowedEx("192.168.0.25", "Agent A", table.t, &entry), 0);
    EXPECT_NE(entry, nullptr);
}

// Removal fills the gap with the last entry, so an index is valid only until the next removal.
// Here .1, .2, .3 at 0, 1, 2 become .3, .2 with slot 2 nulled.
TEST(AllowTable, RemovalMovesTheLastEntryAndTheTableIsBounded)
{
    Table table;
    DLNA_SetAllowanceDeviceEx("10.0.0.1", "a", table.t, 1);
    DLNA_SetAllowanceDeviceEx("10.0.0.2", "b", table.t, 1);
    DLNA_SetAllowanceDeviceEx("10.0.0.3", "c", table.t, 0);
    EXPECT_EQ(DLNA_RemoveAllownaceDeviceEx("10.0.0.9", "z", table.t), 0);
    EXPECT_EQ(table.t->count, 3);
    EXPECT_EQ(DLNA_RemoveAllownaceDeviceEx("10.0.0.1", "a", table.t), 1);
    EXPECT_EQ(table.t->count, 2);
    EXPECT_STREQ(table.t->entries[0]->ip, "10.0.0.3");
    EXPECT_EQ(table.t->entries[2], nullptr);
    EXPECT_EQ(DLNA_GetAllowDeviceExIndexFromAllowedTable("10.0.0.2", "b", table.t), 1);
    // The result is 1 although two entries go, so it reports success and not a number of entries.
    EXPECT_EQ(DLNA_RemoveAllAllownaceDeviceEx(table.t), 1);
    EXPECT_EQ(table.t->count, 0);

    for (int i = 0; i < DLNA_ALLOW_TABLE_SLOTS; ++i)
        ASSERT_EQ(DLNA_SetAllowanceDeviceEx(("10.1.0." + std::to_string(i)).c_str(), "x", table.t, 1), 0) << i;
    EXPECT_LT(DLNA_SetAllowanceDeviceEx("10.2.0.1", "x", table.t, 1), 0);
    EXPECT_EQ(table.t->count, DLNA_ALLOW_TABLE_SLOTS);
    EXPECT_EQ(DLNA_SetAllowanceDeviceEx("10.1.0.7", "x", table.t, 0), 0); // changing one still works
}

// The main thread looks up an entry that the writer keeps adding and removing, so 0 and 1 are both
// right answers. The entry pointer is not followed, since the writer may have removed that entry
// already.
TEST(AllowTable, ChangesAndLookUpsFromSeveralThreads)
{
    Table table;
    std::thread writer([&] {
        for (int round = 0; round < 200; ++round) {
            DLNA_SetAllowanceDeviceEx("10.0.0.1", "a", table.t, 1);
            DLNA_SetAllowanceDeviceEx("10.0.0.2", "b", table.t, 1);
            DLNA_RemoveAllownaceDeviceEx("10.0.0.1", "a", table.t);
            DLNA_RemoveAllAllownaceDeviceEx(table.t);
        }
    });
    for (int i = 0; i < 2000; ++i) {
        AllowedDevice *entry = nullptr;
        const int32_t allowed = DLNA_isDeviceAllowedEx("10.0.0.2", "b", table.t, &entry);
        EXPECT_TRUE(allowed == 0 || allowed == 1);
    }
    // Must run before the table and the thread object go out of scope. The loop above uses EXPECT
    // so that a failure cannot return past this join.
    writer.join();
}

TEST(AllowTable, TableFileRoundTrip)
{
    // mkstemp writes the chosen name over the X characters, so this has to be a writable array.
    char pattern[] = "/tmp/qm_allow_XXXXXX";
    const int fd = mkstemp(pattern);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_EQ(DLNA_setAllowDevicePathForApple(""), -1);
    // An empty path and one of 255 characters are both refused with -1; the accepted path follows,
    // so that saving and loading use it.
    EXPECT_EQ(DLNA_setAllowDevicePathForApple(std::string(255, 'x').c_str()), -1);
    ASSERT_EQ(DLNA_setAllowDevicePathForApple(pattern), 0);
    Table out;
    DLNA_SetAllowanceDeviceEx("192.168.1.20", "Velmora Speaker/1.0 (Linux)", out.t, 1);
    DLNA_SetAllowanceDeviceEx("192.168.1.21", "Phone", out.t, 0);
    ASSERT_EQ(DLNA_SaveAllowedDeviceTableToBinaryFile(out.t), 0);
    Table in;
    ASSERT_EQ(DLNA_LoadAllowedDeviceTableToBinaryFile(in.t), 0);
    ASSERT_EQ(in.t->count, 2);
    // Loading keeps order and flags. The allowed entry is checked by lookup, the refused one by
    // its index, because a lookup would give 0 for a lost entry too.
    EXPECT_EQ(DLNA_isDeviceAllowedEx("192.168.1.20", "Velmora Speaker/1.0 (Linux)", in.t, nullptr), 1);
    EXPECT_EQ(DLNA_GetAllowDeviceExIndexFromAllowedTable("192.168.1.21", "Phone", in.t), 1);
    unlink(pattern);
}

TEST(AllowTable, ArpModeKeysEntriesByHardwareAddress)
{
    char path[] = "/tmp/qm_arp_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const std::string arp = "IP address       HW type     Flags       HW address            Mask     Device\n"
                            "192.168.0.25     0x1         0x2         AA:BB:CC:00:00:25     *        eth0\n"
                            "192.168.0.2      0x1         0x2         AA:BB:CC:00:00:02     *        eth0\n";
    ASSERT_EQ(write(fd, arp.data(), arp.size()), static_cast<ssize_t>(arp.size()));
    close(fd);
    DLNA_setArpTablePath(path);

    // The two lookups return heap strings that the caller frees, and null when no row matches.
    char *hw = DLNA_GetHWAddressReverseLookupArp("192.168.0.2");
    ASSERT_NE(hw, nullptr);
    EXPECT_STREQ(hw, "AA:BB:CC:00:00:02");
    free(hw);
    char *ip = DLNA_GetIPAddressLookupArp("AA:BB:CC:00:00:25");
    ASSERT_NE(ip, nullptr);
    EXPECT_STREQ(ip, "192.168.0.25");
    free(ip);
    EXPECT_EQ(DLNA_GetHWAddressReverseLookupArp("192.168.0.250"), nullptr);

    AllowTable *table = DLNA_CreateAllowTable();
    // The own address is served without an entry; a new requester is added as allowed.
    EXPECT_EQ(DLNA_isDeviceAllowed("192.168.0.9", "192.168.0.9", table, nullptr), 1);
    EXPECT_EQ(table->count, 0);
    AllowedDevice *entry = nullptr;
    EXPECT_EQ(DLNA_isDeviceAllowed("192.168.0.25", "192.168.0.9", table, &entry), 1);
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->info->hwAddress, "AA:BB:CC:00:00:25");
    EXPECT_EQ(DLNA_isDeviceAllowed("192.168.0.250", "192.168.0.9", table, nullptr), 0); // no ARP row

    // Refusing by hardware address adds an entry with the ARP table's ip, then changes it in place.
    EXPECT_EQ(DLNA_SetAllowanceDevice("AA:BB:CC:00:00:02", table, 0), 0);
    // Two entries, .25 and .2: the refused lookup of .250 has added nothing.
    EXPECT_EQ(table->count, 2);
    EXPECT_STREQ(table->entries[1]->ip, "192.168.0.2");
    EXPECT_EQ(DLNA_isDeviceAllowed("192.168.0.2", nullptr, table, nullptr), 0);
    EXPECT_EQ(DLNA_SetAllowanceDevice("AA:BB:CC:00:00:02", table, 1), 0);
    EXPECT_EQ(table->count, 2);
    // The address is resolved through the ARP file, and the result is the table's own entry, not a
    // copy.
    EXPECT_EQ(DLNA_GetAllowanceDevice("192.168.0.2", table), table->entries[1]);
    EXPECT_EQ(DLNA_GetAllowanceDevice("192.168.0.250", table), nullptr);

    // An unreadable ARP table matches nothing.
    unlink(path);
    // The entry for .2 was last set to allowed, so the 0 below shows that a lookup by address
    // depends on reading the ARP file each time.
    EXPECT_EQ(DLNA_GetHWAddressReverseLookupArp("192.168.0.2"), nullptr);
    EXPECT_EQ(DLNA_isDeviceAllowed("192.168.0.2", nullptr, table, nullptr), 0);
    DLNA_setArpTablePath(nullptr);
    DLNA_TerminateAllowTable(table);
}

TEST(AllowTable, ConvertsSocketAddressToDottedText)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    inet_pton(AF_INET, "10.1.2.254", &address.sin_addr);
    // Sixteen bytes hold the longest dotted address, 15 characters and the terminator. The text
    // here needs 11, so the call with a size of 8 must fail with null.
    char out[16];
    ASSERT_NE(DMS_ConvertIPv4(&address, out, sizeof out), nullptr);
    EXPECT_STREQ(out, "10.1.2.254");
    EXPECT_EQ(DMS_ConvertIPv4(&address, out, 8), nullptr);
}

// An entry for the exact address and agent decides by itself. Without one, a refusing entry for
// the same address under another agent is enough to block; an unknown or null address is not
// blocked.
TEST(AllowTable, BlockedDevicesStayBlockedUnderAnotherAgent)
{
    Table table;
    ASSERT_EQ(DLNA_SetAllowanceDeviceEx("10.0.0.5", "Renderer", table.t, 0), 0);
    ASSERT_EQ(DLNA_SetAllowanceDeviceEx("10.0.0.5", "Controller", table.t, 1), 0);
    ASSERT_EQ(DLNA_SetAllowanceDeviceEx("10.0.0.6", "Renderer", table.t, 1), 0);
    struct Case {
        const char *ip;
        const char *agent;
        int blocked;
    } cases[] = {
        {"10.0.0.5", "Renderer", 1},   // its own entry refuses
        {"10.0.0.5", "Renderer 2", 1}, // a new agent name on a blocked address
        {"10.0.0.5", "Controller", 0}, // an entry of its own that allows
        {"10.0.0.6", "Renderer", 0},   {"10.0.0.7", "Renderer", 0}, {nullptr, "Renderer", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DLNA_isDeviceBlockedEx(c.ip, c.agent, table.t), c.blocked) << (c.ip ? c.ip : "null") << c.agent;
    EXPECT_EQ(DLNA_isDeviceBlockedEx("10.0.0.5", "Renderer", nullptr), 0);
    ASSERT_EQ(DLNA_SetAllowanceDeviceEx("10.0.0.5", "Renderer", table.t, 1), 0);
    EXPECT_EQ(DLNA_isDeviceBlockedEx("10.0.0.5", "Renderer 2", table.t), 0) << "unblocked by the user";
}
