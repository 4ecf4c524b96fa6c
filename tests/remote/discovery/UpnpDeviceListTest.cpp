// The device list on fake downloads, with the timer ticked and the queue pumped by the test.
#include "remote/discovery/ControlPointFixture.h"

#include <atomic>
#include <thread>

using namespace qm::discovery;
using qm::test::ControlPointTest;
using qm::test::CpEvent;
using qm::test::description;
using qm::test::FakeDownloads;
using qm::test::FakeInterfaces;

namespace {

// The type contains "MediaServer", the target that SetUp registers, so a description carrying it
// is of interest to the control point and its device gets added.
const char *kType = "urn:schemas-upnp-org:device:MediaServer:1";

std::string udnOf(int n)
{
    return "uuid:dev-" + std::to_string(n);
}
// The long form of an announced name, for example
// uuid:dev-7::urn:schemas-upnp-org:device:MediaServer:1. Tests add with the bare UDN and often
// delete with this form, so they rely on both leading to the same entry.
std::string usnOf(int n)
{
    return udnOf(n) + "::" + kType;
}
std::string locationOf(int n, const char *host = "192.0.2.20")
{
    return std::string("http://") + host + ":8200/dev" + std::to_string(n) + ".xml";
}

// Drives the device list in simulated time: add() feeds it announcements, tick() advances the
// timers and runs the resulting work, and indexOf(), timers() and the recorder show what became of
// an entry. One plain control point, cp, is registered for each test.
struct DeviceList : ControlPointTest {
    int32_t cp = -1;

    void SetUp() override
    {
        ControlPointTest::SetUp();
        // Downloads go through this function pointer, so replacing it keeps the tests off the
        // network and lets FakeDownloads count the fetches.
        cp_download_description = FakeDownloads::download;
        FakeInterfaces::set({{"192.0.2.1", {0x02, 0, 0, 0, 0, 1}}});
        cp = registerCp("MediaServer", false, "ssdp:all");
    }

    // Adds device n as a search answer would; the result of the addition.
    int32_t add(int n, int32_t maxAge = 1800, const std::string &location = "")
    {
        const std::string loc = location.empty() ? locationOf(n) : location;
        // The description is put in place before each addition, even one that is going to be
        // refused. A refusal with an unchanged download count therefore means that the list chose
        // not to fetch, not that there was nothing to fetch.
        FakeDownloads::set(loc, description(udnOf(n), kType, "Device " + std::to_string(n)));
        cp_callback_info_t info{};
        return cpAddDevice(cp, udnOf(n).c_str(), loc.c_str(), maxAge, 0, &info);
    }

    // Gives the lowest index whose entry is in use and has exactly this UDN, or -1. An entry in
    // re-search (Valid 2) counts as present. The lock is released before the return, so with other
    // threads running the result may already be outdated.
    static int32_t indexOf(const std::string &udn)
    {
        int32_t found = -1;
        CPDEVICELIST_LOCK();
        for (int32_t i = 0; i < CP_MAX_DEVICES && found < 0; ++i)
            if (CpDeviceList[i].Valid && udn == CpDeviceList[i].UDN)
                found = i;
        CPDEVICELIST_UNLOCK();
        return found;
    }

    std::vector<CpEvent> eventsOf(int32_t event) const
    {
        std::vector<CpEvent> out;
        for (const CpEvent &e : recorder.events())
            if (e.event == event)
                out.push_back(e);
        return out;
    }

    // Pending timers of that type for that device: their expiry in seconds from now.
    static std::vector<int32_t> timers(int32_t type, int32_t index)
    {
        std::vector<int32_t> out;
        TM_LOCK_FOR_TEST();
        // The timer list stores each expiry relative to the one before it, so the deltas have to
        // be summed: deltas of 4 and 6 mean timers due in 4 and 10 seconds.
        int32_t at = 0;
        // The step count bounds the walk by the number of timers, so a list whose links form a
        // ring fails a test instead of hanging it.
        for (int32_t i = curr_upnp_timer, steps = 0; i >= 0 && steps < upnp_timer_count; ++steps) {
            // The delta is added before the type and index are looked at, because timers that do
            // not match still push back those behind them.
            at += os_upnp_timer[i].delta;
            if (os_upnp_timer[i].msg.type == type && os_upnp_timer[i].msg.arg1 == index)
                out.push_back(at);
            i = os_upnp_timer[i].next;
        }
        TM_UNLOCK_FOR_TEST();
        return out;
    }
    static void TM_LOCK_FOR_TEST() { pthread_mutex_lock(&upnp_timer_mutex); }
    static void TM_UNLOCK_FOR_TEST() { pthread_mutex_unlock(&upnp_timer_mutex); }

    // Runs `n` ticks, each followed by the work the message loop would do for the device list;
    // search messages are collected instead of searched.
    std::vector<upnp_msg_t> searches;
    void tick(int n = 1)
    {
        // A tick stands for one second and no real time passes. Pumping after each tick, not once
        // at the end, makes a timer armed by a handler count from the right second: an expiry at
        // tick 1800 arms a check that is due at tick 1804.
        for (int i = 0; i < n; ++i) {
            check_timers_at_tick_time();
            pump();
        }
    }
    void pump()
    {
        // Handling an expiry or a check can queue further messages, so the queue is drained again
        // until a pass brings neither. Searches do not ask for another pass, since they are only
        // stored and cause no work.
        for (bool more = true; more;) {
            more = false;
            for (upnp_msg_t &m : drainQueue(true)) {
                if (m.type == RESEARCHDEVICE_TIMEOUT_TYPE) {
                    m.arg1 == CP_ALL_DEVICES ? cpCheckAllDevices() : cpCheckDevice(m.arg1);
                    more = true;
                } else if (m.type == CD_EXPIRATION_TIMEOUT_TYPE) {
                    cpCDTimeout(m.arg1);
                    more = true;
                } else if (m.type == M_SEARCH || m.type == M_SEARCH_CONTINUE) {
                    // The stored copy keeps the pointers of the message, so the message is not
                    // freed here. Tests read its target and handle through them, and TearDown
                    // frees it.
                    searches.push_back(m);
                }
            }
        }
    }
    // Frees the payloads of the collected searches before the base fixture takes down the rest.
    void TearDown() override
    {
        for (upnp_msg_t &m : searches)
            cp_free_message(&m);
        ControlPointTest::TearDown();
    }
    static std::string searchTarget(const upnp_msg_t &m) { return static_cast<const char *>(m.pdata1); }
    static int32_t searchHandle(const upnp_msg_t &m) { return static_cast<cp_msearch_record_t *>(m.pdata3)->handle; }
};

} // namespace

// Fills the list in order, checks that one more device is refused without an event, then frees two
// entries to see where the next devices go.
TEST_F(DeviceList, EntriesAreTakenRoundRobinAndTheListHoldsForty)
{
    for (int n = 0; n < CP_MAX_DEVICES; ++n) {
        ASSERT_EQ(add(n), 1);
        EXPECT_EQ(indexOf(udnOf(n)), n) << "index 0 first, then each next one";
    }
    const auto added = eventsOf(UPNP_EVENT_DEVICE_ADDED);
    ASSERT_EQ(added.size(), 40u);
    EXPECT_EQ(added[7].index, 7);
    EXPECT_EQ(added[7].friendlyName, "Device 7") << "the entry is complete when it is reported";

    recorder.clear();
    EXPECT_EQ(add(40), -1) << "a full list takes no 41st device";
    EXPECT_EQ(indexOf(udnOf(40)), -1);
    EXPECT_TRUE(recorder.events().empty());

    cp_callback_info_t info{};
    info.powerState = CP_POWER_NOT_REPORTED;
    info.reason = CP_REASON_BYEBYE;
    // Index 7 is freed before index 3, so the order of the removals cannot explain the result. The
    // last entry taken was 39, so the search goes on at 0 and finds 3, and the next one continues
    // from there and finds 7.
    ASSERT_EQ(cpDeleteDevice(usnOf(7).c_str(), CP_REASON_BYEBYE, &info), 1);
    ASSERT_EQ(cpDeleteDevice(usnOf(3).c_str(), CP_REASON_BYEBYE, &info), 1);
    ASSERT_EQ(add(41), 1);
    EXPECT_EQ(indexOf(udnOf(41)), 3) << "after index 39 the search wraps to the start";
    ASSERT_EQ(add(42), 1);
    EXPECT_EQ(indexOf(udnOf(42)), 7);
}

TEST_F(DeviceList, AnAliveFromTheSameLocationOnlyRearmsItsExpiry)
{
    // A second, extended control point listens beside the plain one. It shows that a refresh is
    // reported as a change to the extended one alone.
    const int32_t extended = registerCp(nullptr, true);
    ASSERT_EQ(add(1, 1800), 1);
    const int32_t index = indexOf(udnOf(1));
    EXPECT_EQ(timers(CD_EXPIRATION_TIMEOUT_TYPE, index), std::vector<int32_t>{1800});
    // After 100 seconds the first expiry has 1700 left. The refresh with a maximum age of 900 must
    // replace it, not add a second timer, and aliveTime must become 100, the second at which the
    // device was last heard.
    tick(100);
    recorder.clear();

    cp_callback_info_t info{};
    ASSERT_EQ(cpAddDevice(cp, usnOf(1).c_str(), locationOf(1).c_str(), 900, 1, &info), 1);
    EXPECT_EQ(FakeDownloads::calls(), 1) << "a refresh downloads nothing";
    EXPECT_EQ(timers(CD_EXPIRATION_TIMEOUT_TYPE, index), std::vector<int32_t>{900}) << "one expiry, due anew";
    const auto events = recorder.events();
    ASSERT_EQ(events.size(), 1u) << "the plain control point hears nothing";
    EXPECT_EQ(events[0].handle, extended);
    EXPECT_EQ(events[0].event, UPNP_EVENT_DEVICE_CHANGED);
    EXPECT_EQ(events[0].info.reason, CP_REASON_REFRESHED);
    EXPECT_EQ(events[0].index, index);
    EXPECT_EQ(CpDeviceList[index].aliveTime, 100);
    EXPECT_EQ(CpDeviceList[index].TimeOut, 900);

    // Asleep (a byebye with a power state), then awake again: the plain control point hears it.
    cp_callback_info_t sleep{};
    sleep.handle = cp;
    sleep.powerState = 2;
    sleep.reason = CP_REASON_REFRESHED;
    // With a period of 0 there is no moment at which to look for the device again, so its expiry
    // timer is stopped and the entry stays until something else is heard.
    sleep.sleepPeriod = 0;
    ASSERT_EQ(cpDeleteDevice(usnOf(1).c_str(), CP_REASON_BYEBYE, &sleep), 1);
    EXPECT_EQ(CpDeviceList[index].Valid, 1) << "kept while it sleeps";
    EXPECT_EQ(CpDeviceList[index].powerState, 2);
    EXPECT_TRUE(timers(CD_EXPIRATION_TIMEOUT_TYPE, index).empty()) << "no sleep period: no expiry";
    recorder.clear();
    cp_callback_info_t awake{};
    // The new power state turns an announcement from the known location into more than a refresh:
    // plain control points were told that the device had gone, so they must now get it as added,
    // at its old index.
    awake.powerState = 1;
    ASSERT_EQ(cpAddDevice(cp, usnOf(1).c_str(), locationOf(1).c_str(), 1800, 1, &awake), 1);
    CpEvent woke;
    EXPECT_TRUE(recorder.waitFor(UPNP_EVENT_DEVICE_ADDED, 0, &woke, index));
    EXPECT_EQ(woke.handle, cp);
}

TEST_F(DeviceList, ByeByesAndDeniesReportTheirReasons)
{
    ASSERT_EQ(add(1), 1);
    ASSERT_EQ(add(2), 1);
    const int32_t index = indexOf(udnOf(1));
    recorder.clear();

    cp_callback_info_t info{};
    info.powerState = CP_POWER_NOT_REPORTED;
    info.reason = CP_REASON_BYEBYE_2;
    ASSERT_EQ(cpDeleteDevice(usnOf(1).c_str(), CP_REASON_BYEBYE_2, &info), 1);
    CpEvent removed;
    ASSERT_TRUE(recorder.waitFor(UPNP_EVENT_DEVICE_REMOVED, 0, &removed));
    EXPECT_EQ(removed.index, index);
    EXPECT_EQ(removed.reason, CP_REASON_BYEBYE_2);
    EXPECT_TRUE(removed.present) << "a control point can still read the entry during the call";
    EXPECT_EQ(removed.friendlyName, "Device 1");
    EXPECT_EQ(indexOf(udnOf(1)), -1);
    EXPECT_TRUE(timers(CD_EXPIRATION_TIMEOUT_TYPE, index).empty());

    recorder.clear();
    // A removal that finds no entry, or gets no name at all, returns -1 and must not report
    // anything.
    EXPECT_EQ(cpDeleteDevice(usnOf(1).c_str(), CP_REASON_BYEBYE, &info), -1) << "already gone";
    EXPECT_EQ(cpDeleteDevice(nullptr, CP_REASON_BYEBYE, &info), -1);
    EXPECT_TRUE(recorder.events().empty());

    // Asleep for 600 s: kept, searched for again when the period is over.
    cp_callback_info_t sleep{};
    sleep.handle = cp;
    sleep.powerState = 2;
    sleep.reason = CP_REASON_REFRESHED;
    // The sleep period replaces the 1800 seconds of the announcement, leaving a single expiry
    // timer at 600.
    sleep.sleepPeriod = 600;
    sleep.registrationState = 5;
    const int32_t second = indexOf(udnOf(2));
    ASSERT_EQ(cpDeleteDevice(usnOf(2).c_str(), CP_REASON_BYEBYE, &sleep), 1);
    ASSERT_TRUE(recorder.waitFor(UPNP_EVENT_DEVICE_REMOVED, 0, &removed));
    EXPECT_EQ(removed.reason, CP_REASON_BYEBYE) << "plain control points hear a byebye";
    EXPECT_EQ(CpDeviceList[second].Valid, 1);
    EXPECT_EQ(CpDeviceList[second].sleepPeriod, 600);
    EXPECT_EQ(CpDeviceList[second].registrationState, 5);
    EXPECT_EQ(timers(CD_EXPIRATION_TIMEOUT_TYPE, second), std::vector<int32_t>{600});

    // A local address that disappears takes the devices reached through it.
    FakeDownloads::set(locationOf(3), description(udnOf(3), kType, "Device 3"), "192.0.2.77");
    cp_callback_info_t none{};
    ASSERT_EQ(cpAddDevice(cp, udnOf(3).c_str(), locationOf(3).c_str(), 1800, 0, &none), 1);
    recorder.clear();
    upnp_ip_addrs_t gone{};
    gone.count = 1;
    inet_pton(AF_INET, "192.0.2.77", &gone.ip[0]);
    cp_process_cp_in_ipaddr_del(&gone);
    ASSERT_TRUE(recorder.waitFor(UPNP_EVENT_DEVICE_REMOVED, 0, &removed));
    EXPECT_EQ(removed.reason, CP_REASON_ADDRESS_GONE);
    EXPECT_EQ(indexOf(udnOf(3)), -1);
    EXPECT_NE(indexOf(udnOf(2)), -1) << "reached through another address";
}

// Follows a move through its steps: ignored soon after a refresh, then checked by a search for the
// device alone, then lost after four silent seconds and found again by a general search.
TEST_F(DeviceList, AnAnswerFromANewAddressIsCheckedByASearchForTheDevice)
{
    ASSERT_EQ(add(1), 1);
    const int32_t index = indexOf(udnOf(1));
    const std::string moved = locationOf(1, "192.0.2.30");
    cp_callback_info_t info{};

    tick(5);
    ASSERT_EQ(cpAddDevice(cp, udnOf(1).c_str(), moved.c_str(), 1800, 0, &info), 1);
    EXPECT_EQ(CpDeviceList[index].Valid, 1) << "5 s after a refresh a new address is ignored";
    EXPECT_TRUE(searches.empty());
    EXPECT_STREQ(CpDeviceList[index].location, locationOf(1).c_str());

    // This computer's own address never moves a device.
    tick(15);
    // Sent 20 seconds after the refresh, when another new address would start a check. The answer
    // is thus ignored for its address and not for coming too early.
    ASSERT_EQ(cpAddDevice(cp, udnOf(1).c_str(), locationOf(1, "192.0.2.1").c_str(), 1800, 0, &info), 1);
    EXPECT_EQ(CpDeviceList[index].Valid, 1);

    ASSERT_EQ(cpAddDevice(cp, udnOf(1).c_str(), moved.c_str(), 1800, 0, &info), 1);
    EXPECT_EQ(CpDeviceList[index].Valid, 2) << "20 s after, the device is searched for";
    EXPECT_EQ(CpDeviceList[index].bCheckingMultipleInterface, 1);
    pump();
    ASSERT_EQ(searches.size(), 1u);
    EXPECT_EQ(searches[0].type, M_SEARCH_CONTINUE);
    EXPECT_EQ(searches[0].arg1, 1) << "MX 1";
    EXPECT_EQ(searchTarget(searches[0]), udnOf(1));
    EXPECT_EQ(searchHandle(searches[0]), cp);
    // The entry is already in state 2, so a further answer from the new address neither queues a
    // second search nor gives the device more than its four seconds.
    ASSERT_EQ(cpAddDevice(cp, udnOf(1).c_str(), moved.c_str(), 1800, 0, &info), 1);
    pump();
    EXPECT_EQ(searches.size(), 1u) << "one check at a time";

    recorder.clear();
    tick(3);
    EXPECT_EQ(CpDeviceList[index].Valid, 2);
    EXPECT_TRUE(recorder.events().empty());
    tick(1);
    CpEvent lost;
    ASSERT_TRUE(recorder.waitFor(UPNP_EVENT_DEVICE_REMOVED, 0, &lost));
    EXPECT_EQ(lost.reason, CP_REASON_LOST) << "silent for 4 s";
    EXPECT_EQ(lost.index, index);
    EXPECT_EQ(indexOf(udnOf(1)), -1);
    // Then every control point with a search target searches anew, so it comes back at its new address.
    ASSERT_EQ(searches.size(), 2u);
    EXPECT_EQ(searchTarget(searches[1]), "ssdp:all");
    EXPECT_EQ(searches[1].arg1, cp_msearch_max_delay.load());
    ASSERT_EQ(add(1, 1800, moved), 1);
    EXPECT_STREQ(CpDeviceList[indexOf(udnOf(1))].location, moved.c_str());
}

// The opposite outcome of the check: an answer from the old location within the four seconds puts
// the entry back to state 1.
TEST_F(DeviceList, ADeviceThatAnswersTheReSearchAtItsOldAddressStays)
{
    ASSERT_EQ(add(1), 1);
    const int32_t index = indexOf(udnOf(1));
    tick(30);
    cp_callback_info_t info{};
    ASSERT_EQ(cpAddDevice(cp, udnOf(1).c_str(), locationOf(1, "192.0.2.30").c_str(), 1800, 0, &info), 1);
    ASSERT_EQ(CpDeviceList[index].Valid, 2);
    // Two of the four seconds pass before the answer. The ten ticks further down then run well
    // past the moment when a check left behind would have removed the device.
    tick(2);
    ASSERT_EQ(cpAddDevice(cp, udnOf(1).c_str(), locationOf(1).c_str(), 1800, 0, &info), 1);
    EXPECT_EQ(CpDeviceList[index].Valid, 1);
    EXPECT_EQ(CpDeviceList[index].bCheckingMultipleInterface, 0);
    EXPECT_TRUE(timers(RESEARCHDEVICE_TIMEOUT_TYPE, index).empty()) << "the pending check is dropped";
    recorder.clear();
    tick(10);
    EXPECT_EQ(CpDeviceList[index].Valid, 1);
    EXPECT_TRUE(recorder.events().empty());
}

// The timeline is 1799 seconds: untouched; 1800: state 2 and one search; 1803: still listed; 1804:
// removed as lost.
TEST_F(DeviceList, AnExpiredAnnouncementIsSearchedForAndRemovedFourSecondsLater)
{
    ASSERT_EQ(add(1, 1800), 1);
    const int32_t index = indexOf(udnOf(1));
    tick(1799);
    EXPECT_EQ(CpDeviceList[index].Valid, 1);
    EXPECT_TRUE(searches.empty());
    tick(1);
    EXPECT_EQ(CpDeviceList[index].Valid, 2) << "expired at 1800 s";
    ASSERT_EQ(searches.size(), 1u);
    EXPECT_EQ(searchTarget(searches[0]), udnOf(1));
    EXPECT_EQ(searches[0].arg1, 1);
    tick(3);
    EXPECT_EQ(indexOf(udnOf(1)), index);
    tick(1);
    EXPECT_EQ(indexOf(udnOf(1)), -1) << "removed at 1804 s";
    CpEvent lost;
    ASSERT_TRUE(recorder.waitFor(UPNP_EVENT_DEVICE_REMOVED, 0, &lost));
    EXPECT_EQ(lost.reason, CP_REASON_LOST);
    // Unlike after a suspected move, where a search for ssdp:all follows the loss, there is no
    // sign here that the device is to be found elsewhere.
    EXPECT_EQ(searches.size(), 1u) << "no search of all after a plain expiry";
}

// A device removed while its check is pending takes the check along; the next device at its index
// gets its own four seconds.
TEST_F(DeviceList, ARemovedDeviceTakesItsPendingCheckAlong)
{
    // Leaves exactly one free entry, so the second device must land on the index of the first. The
    // age of 100000 seconds keeps the fillers from expiring and adding searches or events of their
    // own.
    for (int n = 0; n < CP_MAX_DEVICES - 1; ++n)
        ASSERT_EQ(add(100 + n, 100000), 1);
    ASSERT_EQ(add(1, 10), 1);
    const int32_t index = indexOf(udnOf(1));
    tick(10);
    ASSERT_EQ(CpDeviceList[index].Valid, 2);
    ASSERT_EQ(timers(RESEARCHDEVICE_TIMEOUT_TYPE, index), std::vector<int32_t>{4});
    tick(2);
    cp_callback_info_t info{};
    info.reason = CP_REASON_BYEBYE;
    // The byebye comes at second 12, with the check due at 14. Device 2 takes the index at once,
    // expires at 13 and has until 17, so a check left over from device 1 would remove it three
    // seconds early.
    ASSERT_EQ(cpDeleteDevice(usnOf(1).c_str(), CP_REASON_BYEBYE, &info), 1);
    EXPECT_TRUE(timers(RESEARCHDEVICE_TIMEOUT_TYPE, index).empty());

    ASSERT_EQ(add(2, 1), 1);
    ASSERT_EQ(indexOf(udnOf(2)), index) << "the only free entry";
    tick(1);
    ASSERT_EQ(CpDeviceList[index].Valid, 2) << "device 2 expired and is checked";
    recorder.clear();
    tick(3);
    EXPECT_EQ(indexOf(udnOf(2)), index);
    EXPECT_TRUE(eventsOf(UPNP_EVENT_DEVICE_REMOVED).empty());
    tick(1);
    EXPECT_EQ(indexOf(udnOf(2)), -1) << "after its own four seconds";
}

TEST_F(DeviceList, AnEntryNobodyWantsAnyMoreIsDroppedSilentlyAtExpiry)
{
    ASSERT_EQ(add(1, 10), 1);
    // Changing the target after the addition leaves an entry that no control point wants. The
    // string is owned by CpInfo, hence the free, the duplicate and the lock around both.
    CPINFO_LOCK();
    std::free(CpInfo[cp].interestingTarget);
    CpInfo[cp].interestingTarget = UPnP_strdup("MediaRenderer");
    CPINFO_UNLOCK();
    recorder.clear();
    // Expiry removes the entry in the same tick: with nobody interested there is no search, no
    // four seconds of waiting and no event.
    tick(10);
    EXPECT_EQ(indexOf(udnOf(1)), -1);
    EXPECT_TRUE(recorder.events().empty());
    EXPECT_TRUE(searches.empty());
}

TEST_F(DeviceList, OnlyTheAnnouncedDeviceOfADescriptionIsAdded)
{
    // The inner device has the same type as the outer one, so both would be of interest. Only the
    // UDN in the announcement decides which of them is taken.
    const std::string embedded =
        "<deviceList><device><deviceType>urn:schemas-upnp-org:device:MediaServer:1</deviceType>"
        "<friendlyName>Inner</friendlyName><manufacturer>Acme</manufacturer><modelName>In</modelName>"
        "<UDN>uuid:inner</UDN><serviceList><service><serviceType>urn:x:service:S:1</serviceType>"
        "<serviceId>urn:x:serviceId:S</serviceId><SCPDURL>/s.xml</SCPDURL></service></serviceList></device></deviceList>";
    const std::string loc = "http://192.0.2.20:80/root.xml";
    FakeDownloads::set(loc, description("uuid:outer", kType, "Outer", embedded));
    cp_callback_info_t info{};
    ASSERT_EQ(cpAddDevice(cp, "uuid:inner::urn:schemas-upnp-org:device:MediaServer:1", loc.c_str(), 1800, 1, &info), 1);
    EXPECT_EQ(indexOf("uuid:outer"), -1);
    const int32_t inner = indexOf("uuid:inner");
    ASSERT_NE(inner, -1);
    EXPECT_STREQ(CpDeviceList[inner].friendlyName, "Inner");
    EXPECT_EQ(CpDeviceList[inner].additionType, 1);
    EXPECT_STREQ(CpDeviceList[inner].localIPAddr, "192.0.2.1");

    // Not of interest: nothing is added, and that is no failure.
    FakeDownloads::set(locationOf(9), description(udnOf(9), "urn:schemas-upnp-org:device:MediaRenderer:1"));
    // A result of 1 means that the announcement was dealt with, not that an entry exists, so
    // callers that need the entry must look it up. The call for device 10 fails because there is
    // no document at its location.
    EXPECT_EQ(cpAddDevice(cp, udnOf(9).c_str(), locationOf(9).c_str(), 1800, 0, &info), 1);
    EXPECT_EQ(indexOf(udnOf(9)), -1);
    EXPECT_EQ(cpAddDevice(cp, udnOf(10).c_str(), locationOf(10).c_str(), 1800, 0, &info), -1) << "no description";
}

TEST_F(DeviceList, ADescriptionThatFailedIsNotFetchedAgainUntilItsWaitIsOver)
{
    upnp_durations.failedDescriptionWaitSec = 30;
    struct Case {
        const char *what;
        std::string text; // empty: the download fails
    };
    const std::string longMaker = "<manufacturer>" + std::string(300, 'm') + "</manufacturer>";
    const Case cases[] = {
        {"no answer", ""},
        {"not a description", "<html><body>moved</body></html>"},
        {"a device element that is refused",
         description(udnOf(1)).replace(description(udnOf(1)).find("<manufacturer>Acme</manufacturer>"),
                                       std::strlen("<manufacturer>Acme</manufacturer>"), longMaker)},
    };
    for (const Case &c : cases) {
        // Restarting the list clears the devices and failures of the case before. Without that,
        // device 2 would still be listed, add(2) would be a refresh without a download, and the
        // counts below would not hold.
        cpDescFinalize();
        cpDescInitialize();
        FakeDownloads::calls() = 0;
        const std::string loc = locationOf(1);
        if (!c.text.empty())
            FakeDownloads::set(loc, c.text);
        cp_callback_info_t info{};
        ASSERT_EQ(cpAddDevice(cp, usnOf(1).c_str(), loc.c_str(), 1800, 0, &info), -1) << c.what;
        // The repeats alternate between the two kinds of addition, 0 and 1, since neither may
        // bring about a new download.
        for (int answer = 0; answer < 5; ++answer)
            EXPECT_EQ(cpAddDevice(cp, usnOf(1).c_str(), loc.c_str(), 1800, answer % 2, &info), -1) << c.what;
        EXPECT_EQ(FakeDownloads::calls(), 1) << c.what << ": fetched once for all the announcements";
        EXPECT_EQ(cpDeviceCanBeTaken(usnOf(1).c_str(), loc.c_str()), 0) << c.what;

        // A failure is held against the location and not against the device. Asking whether the
        // device can be taken fetches nothing, so the count of 2 below is the failed download plus
        // the one for device 2.
        const std::string moved = locationOf(1, "192.0.2.21");
        FakeDownloads::set(moved, description(udnOf(1)));
        EXPECT_EQ(cpDeviceCanBeTaken(usnOf(1).c_str(), moved.c_str()), 1) << c.what << ": another location";
        EXPECT_EQ(add(2), 1) << c.what << ": other devices are fetched";
        EXPECT_EQ(FakeDownloads::calls(), 2) << c.what;

        // The wait is 30 seconds: at 29 the location is still refused, and one tick later it is
        // fetched. The refused attempt at 29 must not start the wait anew.
        tick(29);
        EXPECT_EQ(cpAddDevice(cp, usnOf(1).c_str(), loc.c_str(), 1800, 0, &info), -1) << c.what;
        EXPECT_EQ(FakeDownloads::calls(), 2) << c.what << ": still waiting";
        tick();
        FakeDownloads::set(loc, description(udnOf(1)));
        EXPECT_EQ(cpAddDevice(cp, usnOf(1).c_str(), loc.c_str(), 1800, 0, &info), 1) << c.what;
        EXPECT_EQ(FakeDownloads::calls(), 3) << c.what << ": fetched again once the wait is over";
        EXPECT_NE(indexOf(udnOf(1)), -1) << c.what;
        // Takes the good description away again, so that a following case without a text really
        // gets no answer.
        FakeDownloads::docs().erase(loc);
    }
}

TEST_F(DeviceList, AFullListFetchesNoDescriptionOfANewDevice)
{
    for (int n = 0; n < CP_MAX_DEVICES; ++n)
        ASSERT_EQ(add(n), 1);
    ASSERT_EQ(FakeDownloads::calls(), CP_MAX_DEVICES);
    for (int n = CP_MAX_DEVICES; n < CP_MAX_DEVICES + 100; ++n) {
        EXPECT_EQ(cpDeviceCanBeTaken(usnOf(n).c_str(), locationOf(n).c_str()), 0) << n;
        EXPECT_EQ(add(n), -1) << n;
    }
    EXPECT_EQ(FakeDownloads::calls(), CP_MAX_DEVICES) << "nothing fetched for devices that cannot be taken";
    EXPECT_EQ(cpDeviceCanBeTaken(usnOf(5).c_str(), locationOf(5).c_str()), 1) << "a held device always passes";

    // A place came free: the next new device is fetched, and was not marked as failed meanwhile.
    cp_callback_info_t info{};
    info.reason = CP_REASON_BYEBYE;
    ASSERT_EQ(cpDeleteDevice(usnOf(5).c_str(), CP_REASON_BYEBYE, &info), 1);
    // This is the first device that the loop above refused. Had the refusal been recorded as a
    // failed description, it would be turned away here although a place is free.
    EXPECT_EQ(add(CP_MAX_DEVICES), 1);
    EXPECT_EQ(FakeDownloads::calls(), CP_MAX_DEVICES + 1);
}

// While a removal has released the locks for its callbacks, a second removal of the same device
// may release the entry and a new device take its index: the first removal must then leave the new
// device alone. Here the callback itself does both, so the interleaving is certain.
namespace {
// The callback is a plain function and cannot capture the fixture, so the test passes itself
// through this pointer.
DeviceList *g_list = nullptr;
int32_t removeThenReuse(int32_t event, void *, void *)
{
    // The removal made inside the callback reports an event of its own and calls this function
    // again. The flag lets that inner call return at once instead of removing and adding without
    // end.
    static bool inside = false;
    if (event != UPNP_EVENT_DEVICE_REMOVED || inside)
        return 1;
    inside = true;
    cp_callback_info_t info{};
    info.reason = CP_REASON_BYEBYE;
    EXPECT_EQ(cpDeleteDevice(usnOf(1).c_str(), CP_REASON_BYEBYE, &info), 1) << "the second removal";
    EXPECT_EQ(g_list->add(2), 1) << "the new device takes the freed index";
    inside = false;
    return 1;
}
} // namespace

TEST_F(DeviceList, ARemovalLeavesANewDeviceAtItsIndexAlone)
{
    // With every other entry taken, the new device can only get the index that is being removed,
    // which is the collision the test needs.
    for (int n = 0; n < CP_MAX_DEVICES - 1; ++n)
        ASSERT_EQ(add(100 + n), 1);
    ASSERT_EQ(add(1), 1);
    const int32_t index = indexOf(udnOf(1));
    g_list = this;
    CPINFO_LOCK();
    CpInfo[cp].callback = removeThenReuse;
    CPINFO_UNLOCK();
    cp_callback_info_t info{};
    info.reason = CP_REASON_BYEBYE;
    ASSERT_EQ(cpDeleteDevice(usnOf(1).c_str(), CP_REASON_BYEBYE, &info), 1);
    EXPECT_EQ(indexOf(udnOf(2)), index);
    EXPECT_STREQ(CpDeviceList[index].friendlyName, "Device 2");
    EXPECT_EQ(timers(CD_EXPIRATION_TIMEOUT_TYPE, index), std::vector<int32_t>{1800}) << "its expiry stays too";

    // The same for a device lost at its check: device 1 again, in re-search, at that index.
    CPDEVICELIST_LOCK();
    // Turns the entry of device 2 into device 1 in re-search by hand. Device 2 is then no longer
    // in the list, so the addition in the callback is a real one and not a refresh.
    CpDeviceList[index].Valid = 2;
    std::snprintf(CpDeviceList[index].UDN, sizeof CpDeviceList[index].UDN, "%s", udnOf(1).c_str());
    CPDEVICELIST_UNLOCK();
    cpCheckDevice(index);
    EXPECT_EQ(indexOf(udnOf(2)), index) << "device 2 again took the index while device 1 was reported lost";
    g_list = nullptr;
}

// The same race at random, many times over (run it under ThreadSanitizer too).
TEST_F(DeviceList, ARemovalRacingANewAdditionNeverRemovesTheNewDevice)
{
    // One free entry, which the two devices take in turn.
    for (int n = 0; n < CP_MAX_DEVICES - 1; ++n)
        ASSERT_EQ(add(100 + n), 1);
    // Slow callbacks widen the windows in which the locks are free.
    CPINFO_LOCK();
    CpInfo[cp].callback = [](int32_t, void *, void *) -> int32_t {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        return 1;
    };
    CPINFO_UNLOCK();
    // Both descriptions are set before the threads start, and the threads call cpAddDevice instead
    // of add(), so none of them sets a document while another is downloading.
    FakeDownloads::set(locationOf(1), description(udnOf(1), kType, "X"));
    FakeDownloads::set(locationOf(2), description(udnOf(2), kType, "Y"));

    std::atomic<bool> stop{false};
    std::atomic<int> lostY{0};
    std::atomic<int> cyclesY{0};
    // Three of these threads compete for X, so one can release the entry while another is still in
    // its callbacks. The result is ignored, because X is often gone already.
    auto remover = [&] {
        while (!stop) {
            cp_callback_info_t info{};
            info.reason = CP_REASON_BYEBYE;
            cpDeleteDevice(usnOf(1).c_str(), CP_REASON_BYEBYE, &info);
        }
    };
    auto adderX = [&] {
        while (!stop) {
            cp_callback_info_t info{};
            cpAddDevice(cp, udnOf(1).c_str(), locationOf(1).c_str(), 1800, 0, &info);
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    };
    // Three seconds of it, or 300 cycles; on a loaded machine longer, until the cycles counted
    // below are in (a minute at most).
    auto adderY = [&] {
        const auto start = std::chrono::steady_clock::now();
        // Ends at 300 cycles, or after three seconds once more than 20 are in, and in any case
        // after a minute. With 15 cycles at three seconds it goes on until the 21st.
        const auto going = [&] {
            const auto now = std::chrono::steady_clock::now();
            return cyclesY < 300 && (now < start + std::chrono::seconds(3) || cyclesY <= 20) &&
                   now < start + std::chrono::minutes(1);
        };
        while (going()) {
            cp_callback_info_t info{};
            if (cpAddDevice(cp, udnOf(2).c_str(), locationOf(2).c_str(), 1800, 0, &info) != 1 || indexOf(udnOf(2)) < 0)
                continue; // the list was full
            // Counted only once Y was seen in the list, so a failed removal below can only mean
            // that another thread's removal of X took Y with it.
            ++cyclesY;
            // Only this thread removes Y: it must still be there.
            info.reason = CP_REASON_BYEBYE;
            if (cpDeleteDevice(usnOf(2).c_str(), CP_REASON_BYEBYE, &info) != 1)
                ++lostY;
        }
        stop = true;
    };
    std::thread r1(remover), r2(remover), r3(remover), ax(adderX), ay(adderY);
    // This thread is the one that sets stop, so the others end only after it has finished.
    ay.join();
    r1.join();
    r2.join();
    r3.join();
    ax.join();
    // Without enough completed cycles, a count of no lost devices would prove nothing.
    EXPECT_GT(cyclesY.load(), 20);
    EXPECT_EQ(lostY.load(), 0);
    // Every entry left is whole and distinct.
    CPDEVICELIST_LOCK();
    int present = 0;
    for (int32_t i = 0; i < CP_MAX_DEVICES; ++i) {
        if (!CpDeviceList[i].Valid)
            continue;
        ++present;
        // The checks in this loop are EXPECT and not ASSERT, because an ASSERT would leave the
        // test with the list still locked.
        EXPECT_EQ(CpDeviceList[i].numservice, 1) << i;
        for (int32_t j = i + 1; j < CP_MAX_DEVICES; ++j)
            if (CpDeviceList[j].Valid) {
                EXPECT_STRNE(CpDeviceList[i].UDN, CpDeviceList[j].UDN);
            }
    }
    CPDEVICELIST_UNLOCK();
    // The 39 fillers are never removed, so at least they must be left. X may or may not hold the
    // last entry when the threads stop.
    EXPECT_GE(present, CP_MAX_DEVICES - 1);
}
