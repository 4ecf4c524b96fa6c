#include "dms/dlna/DLNA_AllowAccess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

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
    struct Case {
        const char *ip;
        const char *agent;
    } misses[] = {{"192.168.0.2", "Agent A"}, {"192.168.0.25", "Agent"}, {"192.168.0.25", "agent a"},
                  {"192.168.0.25", nullptr}};
    for (const Case &c : misses) {
        EXPECT_EQ(DLNA_isDeviceAllowedEx(c.ip, c.agent, table.t, &entry), 0) << c.ip;
        EXPECT_EQ(entry, nullptr);
    }
    entry = reinterpret_cast<AllowedDevice *>(0x1);
    EXPECT_EQ(DLNA_isDeviceAllowedEx(nullptr, "Agent A", table.t, &entry), 0);
    EXPECT_EQ(entry, reinterpret_cast<AllowedDevice *>(0x1));

    EXPECT_EQ(DLNA_SetAllowanceDeviceEx("192.168.0.25", "Agent A", table.t, 0), 0);
    EXPECT_EQ(table.t->count, 1);
    EXPECT_EQ(DLNA_isDeviceAllowedEx("192.168.0.25", "Agent A", table.t, &entry), 0);
    EXPECT_NE(entry, nullptr);
}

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
    EXPECT_EQ(DLNA_RemoveAllAllownaceDeviceEx(table.t), 1);
    EXPECT_EQ(table.t->count, 0);

    for (int i = 0; i < DLNA_ALLOW_TABLE_SLOTS; ++i)
        ASSERT_EQ(DLNA_SetAllowanceDeviceEx(("10.1.0." + std::to_string(i)).c_str(), "x", table.t, 1), 0) << i;
    EXPECT_LT(DLNA_SetAllowanceDeviceEx("10.2.0.1", "x", table.t, 1), 0);
    EXPECT_EQ(table.t->count, DLNA_ALLOW_TABLE_SLOTS);
    EXPECT_EQ(DLNA_SetAllowanceDeviceEx("10.1.0.7", "x", table.t, 0), 0); // changing one still works
}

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
    writer.join();
}

TEST(AllowTable, TableFileRoundTrip)
{
    char pattern[] = "/tmp/qm_allow_XXXXXX";
    const int fd = mkstemp(pattern);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_EQ(DLNA_setAllowDevicePathForApple(""), -1);
    EXPECT_EQ(DLNA_setAllowDevicePathForApple(std::string(255, 'x').c_str()), -1);
    ASSERT_EQ(DLNA_setAllowDevicePathForApple(pattern), 0);
    Table out;
    DLNA_SetAllowanceDeviceEx("192.168.1.20", "Velmora Speaker/1.0 (Linux)", out.t, 1);
    DLNA_SetAllowanceDeviceEx("192.168.1.21", "Phone", out.t, 0);
    ASSERT_EQ(DLNA_SaveAllowedDeviceTableToBinaryFile(out.t), 0);
    Table in;
    ASSERT_EQ(DLNA_LoadAllowedDeviceTableToBinaryFile(in.t), 0);
    ASSERT_EQ(in.t->count, 2);
    EXPECT_EQ(DLNA_isDeviceAllowedEx("192.168.1.20", "Velmora Speaker/1.0 (Linux)", in.t, nullptr), 1);
    EXPECT_EQ(DLNA_GetAllowDeviceExIndexFromAllowedTable("192.168.1.21", "Phone", in.t), 1);
    unlink(pattern);
}
