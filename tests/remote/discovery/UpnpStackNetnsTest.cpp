// The control point's environment and public operations as a program uses them: start-up and
// clean-up counts, the settings read from the environment, the event server's port, the stack
// tasks started by the first registration and stopped by the last, and the operations' checks.
// Inside the private namespace, since start-up opens the SSDP port and joins the group.
#include "remote/discovery/UpnpCpApi.h"
#include "remote/discovery/UpnpCpTask.h"
#include "remote/discovery/UpnpDeviceList.h"
#include "remote/discovery/UpnpHttpUtil.h"
#include "remote/discovery/UpnpMessageQueue.h"
#include "remote/discovery/UpnpStack.h"
#include "remote/discovery/UpnpTask.h"
#include "remote/discovery/UpnpWebServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace qm::discovery;

namespace {

using Clock = std::chrono::steady_clock;

// For tests that need a valid registration but do not look at its events.
int32_t silentCallback(int32_t, void *, void *)
{
    return 1;
}

// A TCP port held by the test, as another program would hold it.
int holdPort(int port)
{
    // Returns the listening socket, or -1 when the port is taken, so it also serves as a probe for
    // whether something listens there. The caller closes the socket.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(uint16_t(port));
    if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(fd, 1) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Writes a list entry directly, without any discovery traffic, so queries can be tested on known
// data. The index must name an empty entry: the memset drops old service and icon pointers without
// freeing them.
void putDevice(int32_t index, const char *udn, const char *name, const char *location,
               const char *type = "urn:schemas-upnp-org:device:MediaServer:1", int32_t icons = 0)
{
    CPDEVICELIST_LOCK();
    Device_tag_t &d = CpDeviceList[index];
    std::memset(&d, 0, sizeof d);
    d.Valid = 1;
    std::snprintf(d.UDN, sizeof d.UDN, "%s", udn);
    std::snprintf(d.friendlyName, sizeof d.friendlyName, "%s", name);
    std::snprintf(d.location, sizeof d.location, "%s", location);
    std::snprintf(d.deviceType, sizeof d.deviceType, "%s", type);
    d.numservice = 1;
    d.services = static_cast<cp_service_t *>(std::calloc(1, sizeof(cp_service_t)));
    // The type carries no version suffix here; the version is kept in its own field.
    std::snprintf(d.services[0].serviceType, sizeof d.services[0].serviceType, "%s",
                  "urn:schemas-upnp-org:service:AVTransport");
    d.services[0].version = 2;
    std::snprintf(d.services[0].controlURL, sizeof d.services[0].controlURL, "%s", "http://10.0.0.5/ctl");
    d.iconCount = icons;
    if (icons) {
        d.icons = static_cast<cp_icon_t *>(std::calloc(size_t(icons), sizeof(cp_icon_t)));
        // Gives each icon its own width, 48 for the first and 96 for the second, so a query that
        // reads the wrong icon is noticed.
        for (int32_t i = 0; i < icons; ++i)
            d.icons[i].width = 48 * (i + 1);
    }
    CPDEVICELIST_UNLOCK();
}

struct Env {
    const char *name;
    const char *value; // null: unset
};

// The library's state, task slots, durations and settings are global to the process. SetUp and
// TearDown therefore bring them back to a known state around each test, including one that stopped
// halfway at a failed assertion.
class CpStackNetns : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Settings inherited from the calling shell would otherwise replace the defaults that some
        // tests check.
        for (const char *n : {"DLNA_CP_MSEARCH_MAX_DELAY", "DLNA_CP_SUBSCRIBE_TIMEOUT", "DLNA_CP_RENEW_TIME", "DLNA_CP_PORT"})
            unsetenv(n);
        upnp_durations.stackJoinUsec = 2000000;
        upnp_durations.waitSliceUsec = 100000;
    }
    void TearDown() override
    {
        // Registrations go first, as the last one to leave stops the stack tasks, and the
        // environment is cleaned up after that. Handles that were not registered merely return -1.
        for (int32_t h = 0; h < UPNP_MAX_CP; ++h)
            if (upnp_lib_started())
                UPnP_CP_UnRegisterCallback(h);
        // Each successful call undoes one start-up, and the first call without one returns -1. The
        // loop thus copes with however many start-ups a test left behind.
        while (UPnP_CleanUp() == 1) {
        }
        for (int fd : held)
            close(fd);
        // Clears the task records once everything has been stopped, so the next test does not join
        // a task of this one.
        for (int32_t id = 0; id < UPNP_TASK_COUNT; ++id)
            ts_task_reset(id);
        for (int32_t h = 0; h < UPNP_MAX_CP; ++h)
            for (int32_t k = 0; k < CP_TASK_KIND_COUNT; ++k)
                ts_cp_task_reset(h, k);
        upnp_durations.stackJoinUsec = 5000000;
        upnp_durations.waitSliceUsec = 200000;
        for (const char *n : {"DLNA_CP_MSEARCH_MAX_DELAY", "DLNA_CP_SUBSCRIBE_TIMEOUT", "DLNA_CP_RENEW_TIME", "DLNA_CP_PORT"})
            unsetenv(n);
    }
    int32_t registerOne()
    {
        // Returns the new handle, or -1 on failure. The agent text "UA" is read back in
        // TargetsAndSearch.
        int32_t h = -1;
        return UPnP_CP_RegisterCallback(silentCallback, nullptr, "UA", 0, nullptr, &h) == 1 ? h : -1;
    }
    static bool allTasksEnded(int64_t usec)
    {
        // The join stands left of the && so that it runs for every task even after one has failed.
        // The time limit applies to each task separately, and 0 just asks whether they have ended.
        bool ok = true;
        for (int32_t id = 0; id < UPNP_TASK_COUNT; ++id)
            ok = ts_task_join(id, usec) == 1 && ok;
        return ok;
    }
    // Sockets that keep ports occupied for the length of a test; TearDown closes them after the
    // clean-up.
    std::vector<int> held;
};

// Handle 0 and index 0 lie within their ranges, so the refusals cannot be blamed on a range check.
TEST_F(CpStackNetns, EveryOperationBeforeStartUpFails)
{
    int32_t h = 0;
    int32_t n = 0;
    int32_t idx[CP_MAX_DEVICES];
    char *text = nullptr;
    EXPECT_EQ(UPnP_CP_RegisterCallback(silentCallback, nullptr, nullptr, 0, nullptr, &h), -1);
    EXPECT_EQ(UPnP_CP_UnRegisterCallback(0), -1);
    EXPECT_EQ(UPnP_CP_SetSearchTarget(0, "ssdp:all"), -1);
    EXPECT_EQ(UPnP_CP_MSearch(0, 1, 0), -1);
    EXPECT_EQ(UPnP_CP_SetActionTimeout(0, 10), -1);
    EXPECT_EQ(UPnP_CP_CancelAction(0), -1);
    EXPECT_EQ(UPnP_CP_SendAction(0, 0, 0, "Play", nullptr, nullptr), -1);
    EXPECT_EQ(UPnP_CP_Subscribe(0, 0, 0), -1);
    EXPECT_EQ(UPnP_CP_DeleteDevice(0), -1);
    EXPECT_EQ(UPnP_CP_GetDeviceName(0, &text), -1);
    EXPECT_EQ(UPnP_CP_GetCurrentCDLists(idx, &n), -1);
    EXPECT_EQ(UPnP_CP_GetPort(&n), -1);
    EXPECT_EQ(UPnP_CleanUp(), -1);
}

// Two start-ups need two clean-ups: the first leaves the library running, the second takes it
// down, and a third has nothing left to undo.
TEST_F(CpStackNetns, StartUpAndCleanUpAreCounted)
{
    ASSERT_EQ(UPnP_StartUp(), 1);
    ASSERT_EQ(UPnP_StartUp(), 1);
    EXPECT_EQ(UPnP_CleanUp(), 1);
    EXPECT_TRUE(upnp_lib_started());
    EXPECT_GE(registerOne(), 0); // the environment is still there
    EXPECT_EQ(UPnP_CP_UnRegisterCallback(0), 1);
    EXPECT_EQ(UPnP_CleanUp(), 1);
    EXPECT_FALSE(upnp_lib_started());
    EXPECT_EQ(UPnP_CleanUp(), -1);
    // Torn down whole: a new start-up works again.
    ASSERT_EQ(UPnP_StartUp(), 1);
    EXPECT_EQ(UPnP_CleanUp(), 1);
}

// The tasks belong to the registrations together and not to a single one. They have to survive
// until the last handle is given back, and a later registration has to be able to start them anew.
TEST_F(CpStackNetns, SixRegistrationsRunTheTasksAndTheLastUnregistrationStopsThem)
{
    ASSERT_EQ(UPnP_StartUp(), 1);
    std::vector<int32_t> handles;
    for (int i = 0; i < UPNP_MAX_CP; ++i) {
        const int32_t h = registerOne();
        ASSERT_EQ(h, i);
        handles.push_back(h);
    }
    // A value that no registration would return, so the check below shows that a refused call
    // leaves the output untouched.
    int32_t seventh = 99;
    EXPECT_EQ(UPnP_CP_RegisterCallback(silentCallback, nullptr, nullptr, 0, nullptr, &seventh), -1);
    EXPECT_EQ(seventh, 99);
    // Still running for the six.
    EXPECT_FALSE(allTasksEnded(300000));
    // The check above passes as soon as one task is running; this loop requires it of each.
    for (int32_t id = 0; id < UPNP_TASK_COUNT; ++id)
        EXPECT_EQ(ts_task_join(id, 1000), -1) << "task " << id << " runs";

    // Leaves the last handle registered, which alone must keep the tasks alive.
    for (size_t i = 0; i + 1 < handles.size(); ++i)
        ASSERT_EQ(UPnP_CP_UnRegisterCallback(handles[i]), 1);
    EXPECT_EQ(UPnP_CP_UnRegisterCallback(handles[0]), -1); // not registered any more
    EXPECT_EQ(ts_task_join(UPNP_TASK_CP, 1000), -1);

    const auto start = Clock::now();
    ASSERT_EQ(UPnP_CP_UnRegisterCallback(handles.back()), 1);
    // A limit of 0 allows no further waiting, so the tasks must have ended by the time the
    // unregistration returned.
    EXPECT_TRUE(allTasksEnded(0));
    // A task that missed its stop would hold the join for its 5 s.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(4000));
    EXPECT_FALSE(upnp_stack_active());

    // A new registration starts them again.
    ASSERT_EQ(registerOne(), 0);
    for (int32_t id = 0; id < UPNP_TASK_COUNT; ++id)
        EXPECT_EQ(ts_task_join(id, 1000), -1) << "task " << id << " runs again";
}

TEST_F(CpStackNetns, SettingsAreReadAsNumbersWithTheirDefaults)
{
    // Text that is no number is expected to count as 0, not as the default. The renewal time and
    // the port are left unset and must show their defaults.
    setenv("DLNA_CP_MSEARCH_MAX_DELAY", "abc", 1);
    setenv("DLNA_CP_SUBSCRIBE_TIMEOUT", "120", 1);
    ASSERT_EQ(UPnP_StartUp(), 1);
    EXPECT_EQ(cp_msearch_max_delay.load(), 0);
    EXPECT_EQ(cp_subscribe_timeout.load(), 120);
    EXPECT_EQ(cp_renew_time.load(), 150);
    EXPECT_EQ(cp_port.load(), 52396);
    int32_t port = 0;
    EXPECT_EQ(UPnP_CP_GetPort(&port), 1);
    EXPECT_EQ(port, 52396);
    // The server really listens there.
    EXPECT_EQ(holdPort(52396), -1);
    EXPECT_EQ(UPnP_CleanUp(), 1);
    const int fd = holdPort(52396);
    EXPECT_GE(fd, 0) << "the clean-up closed the listener";
    if (fd >= 0)
        close(fd);
}

// Below the ephemeral range, so no client connection of another test holds one of them.
TEST_F(CpStackNetns, TheEventServerTakesTheNextFreePort)
{
    // The setting is the start of a range of 100 ports, here 20100 to 20199, tried upwards until
    // one is free.
    setenv("DLNA_CP_PORT", "20100", 1);
    held.push_back(holdPort(20100));
    ASSERT_GE(held.back(), 0);
    ASSERT_EQ(UPnP_StartUp(), 1);
    int32_t port = 0;
    EXPECT_EQ(UPnP_CP_GetPort(&port), 1);
    EXPECT_EQ(port, 20101);
    EXPECT_EQ(UPnP_CleanUp(), 1);

    // Together with 20100, which is still held, this occupies the whole range, so start-up has no
    // port left and must fail without staying half started.
    for (int p = 20101; p < 20200; ++p) {
        held.push_back(holdPort(p));
        ASSERT_GE(held.back(), 0);
    }
    EXPECT_EQ(UPnP_StartUp(), -1);
    EXPECT_FALSE(upnp_lib_started());
    EXPECT_EQ(UPnP_CP_GetPort(&port), -1);
    // The variable still held 20101 from before, so a failed query is expected to clear the
    // result.
    EXPECT_EQ(port, 0);
    // The last port of the range is still tried.
    close(held.back());
    // Removed from the list because it is closed already. By the time of TearDown the same
    // descriptor number may belong to the event server.
    held.pop_back();
    EXPECT_EQ(UPnP_StartUp(), 1);
    EXPECT_EQ(UPnP_CP_GetPort(&port), 1);
    EXPECT_EQ(port, 20199);
}

TEST_F(CpStackNetns, PortSettingZeroMeansNoServerAndBadPortsFail)
{
    setenv("DLNA_CP_PORT", "0", 1);
    ASSERT_EQ(UPnP_StartUp(), 1);
    int32_t port = 7;
    // Having no server is a valid state, so the query succeeds and reports 0, overwriting the 7.
    EXPECT_EQ(UPnP_CP_GetPort(&port), 1);
    EXPECT_EQ(port, 0);
    ASSERT_EQ(UPnP_CleanUp(), 1);

    // One value above the port range, one below it, and one too large for 32 bits, which must not
    // be cut down to something acceptable.
    for (const char *bad : {"70000", "-5", "99999999999"}) {
        setenv("DLNA_CP_PORT", bad, 1);
        EXPECT_EQ(UPnP_StartUp(), -1) << bad;
        EXPECT_FALSE(upnp_lib_started()) << bad;
    }
    // Near the top the range just ends at 65535.
    setenv("DLNA_CP_PORT", "65535", 1);
    EXPECT_EQ(UPnP_StartUp(), 1);
    EXPECT_EQ(UPnP_CP_GetPort(&port), 1);
    EXPECT_EQ(port, 65535);
}

// Starts each test with the library up and one control point registered. No event server is
// wanted, so these tests do not depend on a free port.
class CpApiNetns : public CpStackNetns {
protected:
    void SetUp() override
    {
        CpStackNetns::SetUp();
        // Has to follow the base SetUp, which removes this variable, and precede the start-up,
        // which reads it.
        setenv("DLNA_CP_PORT", "0", 1);
        ASSERT_EQ(UPnP_StartUp(), 1);
        handle = registerOne();
        ASSERT_EQ(handle, 0);
    }
    int32_t handle = -1;
};

// Covers the limits of the timeout, the numbering of actions and the states of a cancel. Counter
// and running flag are set by hand, which saves 65,000 requests and a slow device.
TEST_F(CpApiNetns, ActionTimeoutIdentifiersAndCancel)
{
    EXPECT_EQ(UPnP_CP_SetActionTimeout(handle, 51), -1);
    EXPECT_EQ(UPnP_CP_SetActionTimeout(handle, 50), 1);
    int32_t t = 0;
    EXPECT_EQ(UPnP_CP_GetActionTimeout(handle, &t), 1);
    EXPECT_EQ(t, 50);
    EXPECT_EQ(UPnP_CP_SetActionTimeout(3, 10), -1); // not registered

    // This entry has a single service, so service index 1 is the missing one in the checks below.
    putDevice(0, "uuid:a", "A", "http://10.0.0.5:80/d.xml");
    // On success the return value is the action's identifier, counted from 1 for a new control
    // point; failure is -1.
    EXPECT_EQ(UPnP_CP_SendAction(handle, 0, 0, "Play", "InstanceID", "0"), 1);
    EXPECT_EQ(UPnP_CP_SendAction(handle, 0, 0, "Play", "InstanceID", "0"), 2);
    CPINFO_LOCK();
    // Set just below the wrap: the next identifiers are 65534, then 0 in place of 65535, then 1.
    // Since 0 is thus a valid identifier, callers must test for -1 and not for zero.
    CpInfo[handle].actionCounter = 65533;
    CPINFO_UNLOCK();
    EXPECT_EQ(UPnP_CP_SendAction(handle, 0, 0, "Play", nullptr, nullptr), 65534);
    EXPECT_EQ(UPnP_CP_SendAction(handle, 0, 0, "Play", nullptr, nullptr), 0); // the 65,535th
    // Queries draw from the same counter as actions, so this one gets the number after the wrap.
    EXPECT_EQ(UPnP_CP_SendQuery(handle, 0, 0, "TransportState"), 1);
    EXPECT_EQ(CpInfo[handle].actionCounter, 1);
    // Out of range or missing service.
    EXPECT_EQ(UPnP_CP_SendAction(handle, 0, 1, "Play", nullptr, nullptr), -1);
    EXPECT_EQ(UPnP_CP_SendAction(handle, 40, 0, "Play", nullptr, nullptr), -1);
    EXPECT_EQ(UPnP_CP_SendAction(handle, 1, 0, "Play", nullptr, nullptr), -1);

    EXPECT_EQ(UPnP_CP_CancelAction(handle), UPNP_CANCEL_IDLE);
    CPINFO_LOCK();
    // Pretends that an action is under way, so the first cancel is accepted and the second finds
    // one already pending. The lock is needed because the stack's tasks are running.
    CpInfo[handle].actionRunning = 1;
    CPINFO_UNLOCK();
    EXPECT_EQ(UPnP_CP_CancelAction(handle), 1);
    EXPECT_EQ(UPnP_CP_CancelAction(handle), UPNP_CANCEL_PENDING);
    CPINFO_LOCK();
    // Takes the pretended state back before TearDown unregisters the control point.
    CpInfo[handle].actionRunning = 0;
    CpInfo[handle].cancelRequested = 0;
    CPINFO_UNLOCK();
}

TEST_F(CpApiNetns, TargetsAndSearch)
{
    char *text = nullptr;
    EXPECT_EQ(UPnP_CP_MSearch(handle, 1, 0), -1); // no search target
    EXPECT_EQ(UPnP_CP_GetSearchTarget(handle, &text), -1);
    ASSERT_EQ(UPnP_CP_SetSearchTarget(handle, "urn:schemas-upnp-org:device:MediaServer:1"), 1);
    ASSERT_EQ(UPnP_CP_GetSearchTarget(handle, &text), 1);
    EXPECT_STREQ(text, "urn:schemas-upnp-org:device:MediaServer:1");
    // The getters hand out an allocated copy, which the caller has to free each time.
    std::free(text);
    ASSERT_EQ(UPnP_CP_GetUserAgent(handle, &text), 1);
    EXPECT_STREQ(text, "UA");
    std::free(text);
    EXPECT_EQ(UPnP_CP_SetUserAgent_All("Other"), 1);
    ASSERT_EQ(UPnP_CP_GetUserAgent(handle, &text), 1);
    EXPECT_STREQ(text, "Other");
    std::free(text);
    // A null target is accepted and clears the setting, after which reading it fails.
    EXPECT_EQ(UPnP_CP_SetInterestingTarget(handle, nullptr), 1);
    EXPECT_EQ(UPnP_CP_GetInterestingTarget(handle, &text), -1);
    EXPECT_EQ(UPnP_CP_SetSearchTarget(4, "x"), -1);

    const auto start = Clock::now();
    // The last argument makes the call wait for the search time, here one second. The limit of 950
    // ms leaves a little room for clock rounding.
    EXPECT_EQ(UPnP_CP_MSearch(handle, 1, 1), 1);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(950)); // waited MX seconds
}

TEST_F(CpApiNetns, DeviceQueries)
{
    int32_t idx[CP_MAX_DEVICES];
    int32_t n = -1;
    EXPECT_EQ(UPnP_CP_GetCurrentCDLists(idx, &n), 1);
    EXPECT_EQ(n, 0);
    // A pointer that is not null and must not be used; the call has to replace it with null itself
    // when there are no devices.
    lpDevice_info_t *list = reinterpret_cast<lpDevice_info_t *>(1);
    EXPECT_EQ(UPnP_CP_GetActiveDeviceList(&list, &n), 1);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(n, 0);

    // The three entries differ on purpose. The first has a port, two icons and a regular type; the
    // second an upper-case scheme, no port and a type without ":device:"; the third a foreign
    // scheme and an identifier without "uuid:".
    putDevice(2, "uuid:lower", "Twin", "http://192.168.1.9:52235/x", "urn:schemas-upnp-org:device:MediaRenderer:1", 2);
    putDevice(5, "uuid:upper", "Twin", "HTTP://192.168.1.9/x", "urn:schemas-upnp-org:MediaRenderer:1");
    putDevice(7, "noprefix", "Solo", "ftp://192.168.1.9/x");
    char *text = nullptr;
    for (int32_t i : {2, 5}) {
        ASSERT_EQ(UPnP_CP_GetDeviceIPAddr(i, &text), 1) << i;
        EXPECT_STREQ(text, "192.168.1.9");
        std::free(text);
    }
    EXPECT_EQ(UPnP_CP_GetDeviceIPAddr(7, &text), -1);
    ASSERT_EQ(UPnP_CP_GetDeviceType(2, &text), 1);
    EXPECT_STREQ(text, "MediaRenderer:1");
    std::free(text);
    EXPECT_EQ(UPnP_CP_GetDeviceType(5, &text), -1); // no ":device:"
    ASSERT_EQ(UPnP_CP_GetDeviceUUID(2, &text), 1);
    EXPECT_STREQ(text, "lower");
    std::free(text);
    ASSERT_EQ(UPnP_CP_GetDeviceUUID(7, &text), 1);
    EXPECT_STREQ(text, "noprefix");
    std::free(text);

    int32_t found = -2;
    EXPECT_EQ(UPnP_CP_FindDeviceIndexByFriendlyName("Twin", &found), 1);
    // Entries 2 and 5 share this name, and the higher index is expected.
    EXPECT_EQ(found, 5);
    // An unknown name is a successful query with -1 as its result, whereas the lookup by
    // identifier below fails outright.
    EXPECT_EQ(UPnP_CP_FindDeviceIndexByFriendlyName("Nobody", &found), 1);
    EXPECT_EQ(found, -1);
    // Asked without the "uuid:" prefix, although the entry stores it.
    EXPECT_EQ(UPnP_CP_GetDeviceIdxByUDN("upper", &found), 1);
    EXPECT_EQ(found, 5);
    EXPECT_EQ(UPnP_CP_GetDeviceIdxByUDN("missing", &found), -1);
    // The short name is enough to find the full service type in the entry.
    EXPECT_EQ(UPnP_CP_FindServiceInDevice(2, "AVTransport", &found), 1);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(UPnP_CP_FindServiceInDevice(2, "RenderingControl", &found), -1);

    int32_t value = 0;
    EXPECT_EQ(UPnP_CP_GetDeviceIconNum(2, &value), 1);
    EXPECT_EQ(value, 2);
    EXPECT_EQ(UPnP_CP_GetDeviceIconWidth(2, 1, &value), 1);
    EXPECT_EQ(value, 96);
    EXPECT_EQ(UPnP_CP_GetDeviceIconWidth(2, 2, &value), -1); // index = count
    EXPECT_EQ(UPnP_CP_GetDeviceIconWidth(2, -1, &value), -1);
    EXPECT_EQ(UPnP_CP_GetDeviceIconMime(5, 0, &text), -1);
    EXPECT_EQ(UPnP_CP_GetDeviceName(3, &text), -1); // empty entry
    EXPECT_EQ(UPnP_CP_GetDeviceName(40, &text), -1);
    EXPECT_EQ(UPnP_CP_IsVelmoraDevice(2, nullptr), 1);
    EXPECT_EQ(UPnP_CP_IsVelmoraDevice(3, nullptr), -1);

    EXPECT_EQ(UPnP_CP_GetCurrentCDLists(idx, &n), 1);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(idx[0], 2);
    EXPECT_EQ(idx[2], 7);
    // This power state moves entry 7 from the active list to the deep-sleep one, so the three
    // devices split into two and one.
    CpDeviceList[7].powerState = 4;
    ASSERT_EQ(UPnP_CP_GetActiveDeviceList(&list, &n), 1);
    ASSERT_EQ(n, 2);
    EXPECT_STREQ(list[0].UDN, "uuid:lower");
    EXPECT_STREQ(list[1].friendlyName, "Twin");
    // The list is one allocation with the entries inside it, released by a single free.
    std::free(list);
    ASSERT_EQ(UPnP_CP_GetDeepSleepOfflineDeviceList(&list, &n), 1);
    ASSERT_EQ(n, 1);
    EXPECT_STREQ(list[0].UDN, "noprefix");
    std::free(list);

    EXPECT_EQ(UPnP_CP_DeleteDevice(2), 1);
    // The entry is empty after the first deletion, so deleting it again fails.
    EXPECT_EQ(UPnP_CP_DeleteDevice(2), -1);
    EXPECT_EQ(UPnP_CP_GetDeviceName(2, &text), -1);
}

// Globals carry the result from the callback to the test; each is written when a removal is
// reported.
std::atomic<int> g_nameResult{0};
std::string g_nameSeen;

int32_t askNameOnRemoval(int32_t event, void *data, void *)
{
    if (event == UPNP_EVENT_DEVICE_REMOVED && data) {
        const auto *r = static_cast<const cp_device_removed_t *>(data);
        char *name = nullptr;
        // The event carries the index as text. The query is made from inside the callback, which
        // is the very situation under test.
        g_nameResult = UPnP_CP_GetDeviceName(std::atoi(r->deviceIndex), &name);
        if (name)
            g_nameSeen = name;
        std::free(name);
    }
    return 1;
}

// A program may want the name of a device it is told is leaving. The entry must therefore still be
// filled during the callback, the query must not block on the removal in progress, and afterwards
// the entry must be gone.
TEST_F(CpApiNetns, AQueryAnswersDuringARemovalCallback)
{
    // Replaces the fixture's registration, whose callback ignores events.
    ASSERT_EQ(UPnP_CP_UnRegisterCallback(handle), 1);
    int32_t h = -1;
    ASSERT_EQ(UPnP_CP_RegisterCallback(askNameOnRemoval, nullptr, nullptr, 0, nullptr, &h), 1);
    putDevice(4, "uuid:gone", "Kitchen", "http://10.0.0.9:80/d.xml");
    cp_callback_info_t info{};
    // The announcement's name is longer than the stored identifier; the part before "::",
    // "uuid:gone", is what matches entry 4.
    ASSERT_EQ(cpDeleteDevice("uuid:gone::upnp:rootdevice", CP_REASON_BYEBYE, &info), 1);
    EXPECT_EQ(g_nameResult.load(), 1);
    EXPECT_EQ(g_nameSeen, "Kitchen");
    char *text = nullptr;
    EXPECT_EQ(UPnP_CP_GetDeviceName(4, &text), -1);
}

} // namespace
