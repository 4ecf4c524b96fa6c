// The stack's two watchers driven one period at a time (the test is their clock): the lock-holding
// diagnostic on a lock held through several checks, and the address watcher on addresses that come,
// go, or come and go between two periods.
#include "ControlPointFixture.h"

#include "remote/discovery/UpnpStack.h"

#include <mutex>
#include <string>
#include <vector>

using namespace qm::discovery;

namespace {

struct Report {
    int32_t lock;
    int32_t kind;
    std::string function;
    int32_t line;
};
std::mutex g_reportsMutex;
std::vector<Report> g_reports;

void recordReport(int32_t lock, int32_t kind, const char *function, int32_t line)
{
    std::lock_guard<std::mutex> guard(g_reportsMutex);
    g_reports.push_back({lock, kind, function ? function : "", line});
}

std::vector<Report> takeReports()
{
    std::lock_guard<std::mutex> guard(g_reportsMutex);
    std::vector<Report> out;
    out.swap(g_reports);
    return out;
}

struct StackWatch : qm::test::ControlPointTest {
    void TearDown() override
    {
        upnp_lock_reporter = nullptr;
        qm::test::ControlPointTest::TearDown();
    }
};

TEST_F(StackWatch, ALockHeldThroughFourChecksIsReportedUntilItIsFree)
{
    upnp_lock_reporter = recordReport;
    check_deadlock_detect_once(); // nothing held: every counter starts from 0
    takeReports();

    CPINFO_LOCK(); const int32_t heldAt = __LINE__;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(check_deadlock_detect_once(), 0) << "check " << i + 1;
    EXPECT_TRUE(takeReports().empty());
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(check_deadlock_detect_once(), 1) << "check " << i + 4;
        const std::vector<Report> r = takeReports();
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].lock, UPNP_WATCHED_CPINFO);
        EXPECT_EQ(r[0].kind, UPNP_LOCK_SUSPICIOUS);
        EXPECT_EQ(r[0].function, "TestBody");
        EXPECT_EQ(r[0].line, heldAt);
    }
    CPINFO_UNLOCK();

    EXPECT_EQ(check_deadlock_detect_once(), 0);
    const std::vector<Report> after = takeReports();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].lock, UPNP_WATCHED_CPINFO);
    EXPECT_EQ(after[0].kind, UPNP_LOCK_NOT_A_DEADLOCK);
    EXPECT_EQ(check_deadlock_detect_once(), 0);
    EXPECT_TRUE(takeReports().empty()) << "one such report, then quiet";

    // Held through three checks only: never reported.
    CPDEVICELIST_LOCK();
    for (int i = 0; i < 3; ++i)
        check_deadlock_detect_once();
    CPDEVICELIST_UNLOCK();
    check_deadlock_detect_once();
    EXPECT_TRUE(takeReports().empty());
}

TEST_F(StackWatch, AddressesThatComeSearchAndThoseThatGoTakeTheirDevices)
{
    const std::array<uint8_t, 6> mac{2, 0, 0, 0, 0, 1};
    qm::test::FakeInterfaces::set({{"10.9.0.1", mac}});
    upnp_ip_addrs_t previous{};
    GetActiveIPAddrs(&previous);
    const int32_t cp = registerCp(nullptr, false, "ssdp:all");
    ASSERT_GE(cp, 0);
    CPDEVICELIST_LOCK();
    CpDeviceList[3].Valid = 1;
    std::snprintf(CpDeviceList[3].UDN, sizeof CpDeviceList[3].UDN, "uuid:via-second");
    std::snprintf(CpDeviceList[3].localIPAddr, sizeof CpDeviceList[3].localIPAddr, "10.9.0.2");
    CPDEVICELIST_UNLOCK();
    drainQueue();

    // A new address: every control point with a target searches on it.
    qm::test::FakeInterfaces::set({{"10.9.0.1", mac}, {"10.9.0.2", mac}});
    check_ip_once(&previous);
    std::vector<upnp_msg_t> posted = drainQueue(true);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_TRUE(posted[0].type == M_SEARCH || posted[0].type == M_SEARCH_CONTINUE) << posted[0].type;
    const auto *addrs = static_cast<const upnp_ip_addrs_t *>(posted[0].pdata2);
    ASSERT_NE(addrs, nullptr);
    ASSERT_EQ(addrs->count, 1);
    char text[16];
    inet_ntop(AF_INET, &addrs->ip[0], text, sizeof text);
    EXPECT_STREQ(text, "10.9.0.2");
    cp_free_message(&posted[0]);
    tm_delete_msearch_timers();

    // It goes: the device reached through it goes with it.
    qm::test::FakeInterfaces::set({{"10.9.0.1", mac}});
    check_ip_once(&previous);
    qm::test::CpEvent removed;
    ASSERT_TRUE(recorder.waitFor(UPNP_EVENT_DEVICE_REMOVED, 30000, &removed));
    EXPECT_EQ(removed.index, 3);
    EXPECT_EQ(removed.reason, CP_REASON_ADDRESS_GONE);
    EXPECT_TRUE(drainQueue().empty());

    // One that comes and goes between two periods is never seen.
    recorder.clear();
    qm::test::FakeInterfaces::set({{"10.9.0.1", mac}, {"10.9.0.3", mac}});
    qm::test::FakeInterfaces::set({{"10.9.0.1", mac}});
    check_ip_once(&previous);
    EXPECT_TRUE(drainQueue().empty());
    EXPECT_TRUE(recorder.events().empty());
}

} // namespace
