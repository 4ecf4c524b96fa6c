// The control point and the media server's SSDP device side in one process, on the veth pair:
// both bind UDP 1900 and join the group, in either order, and each still hears what is meant for
// it (the announcements reach the control point's listener, its searches reach the device side).
#include "remote/discovery/ControlPointFixture.h"

#include "support/Netns.h"

#include "upnp/api/UpnpApi.h"

#include <net/if.h>

using namespace qm::discovery;
using qm::test::ControlPointTest;
using qm::test::CpEvent;

namespace {

const char *kServerAddr = "10.77.0.3";
const unsigned short kServerPort = 49410;
const char *kServerUdn = "uuid:7f1e2d3c-0000-4444-8888-0123456789ab";
const std::string kServerDescription =
    qm::test::description(kServerUdn, "urn:schemas-upnp-org:device:MediaServer:1", "Shared Port Library");

int ignoreDeviceEvents(Upnp_EventType, void *, void *)
{
    return 0;
}

// true: the control point's listener binds the port first; false: the device side does.
struct SharedSsdpPortNetnsVeth : ControlPointTest, testing::WithParamInterface<bool> {
    int32_t cp = -1;
    UpnpDevice_Handle server = -1;
    bool serverUp = false;

    void SetUp() override
    {
        ControlPointTest::SetUp();
        if (!qm::test::inPrivateNetns() || if_nametoindex("qm1") == 0)
            GTEST_FAIL() << "needs scripts/netns-run --veth (ctest does that)";
        cp = registerCp("MediaServer");
    }
    void TearDown() override
    {
        if (serverUp)
            UpnpFinish();
        ControlPointTest::TearDown();
    }
    void startListener()
    {
        ASSERT_EQ(ms_initialize_mt1900(), 1) << "the control point's listener could not share port 1900";
        ASSERT_EQ(upnp_create_detached(ms_mt1900_task, nullptr), 1);
    }
    void startServer()
    {
        ASSERT_EQ(UpnpInit(kServerAddr, kServerPort), 0) << "the device side could not share port 1900";
        serverUp = true;
        ASSERT_EQ(UpnpRegisterRootDevice2(UPNPREG_BUF_DESC, kServerDescription.c_str(), kServerDescription.size(), 1,
                                          ignoreDeviceEvents, nullptr, &server),
                  0);
    }
};

} // namespace

TEST_P(SharedSsdpPortNetnsVeth, EachSideHearsItsOwnMessages)
{
    if (GetParam()) {
        startListener();
        startServer();
    } else {
        startServer();
        startListener();
    }
    if (HasFatalFailure())
        return;
    ASSERT_EQ(upnp_create_detached(cp_task, nullptr), 1);

    ASSERT_EQ(UpnpSendAdvertisement(server, 1800), 0);
    CpEvent added;
    ASSERT_TRUE(recorder.waitFor(UPNP_EVENT_DEVICE_ADDED, 30000, &added)) << "the listener heard no announcement";
    EXPECT_EQ(added.friendlyName, "Shared Port Library");
    CPDEVICELIST_LOCK();
    EXPECT_EQ(CpDeviceList[added.index].additionType, 1) << "from a NOTIFY";
    EXPECT_STREQ(CpDeviceList[added.index].UDN, kServerUdn);
    CPDEVICELIST_UNLOCK();

    ASSERT_EQ(UpnpSendSSDPByeBye(server), 0);
    CpEvent removed;
    ASSERT_TRUE(recorder.waitFor(UPNP_EVENT_DEVICE_REMOVED, 30000, &removed)) << "the listener heard no byebye";
    EXPECT_EQ(removed.reason, CP_REASON_BYEBYE);

    // Only the device side's answer can bring it back now.
    recorder.clear();
    ASSERT_EQ(cpSendMSearch(cp, nullptr, 1, "urn:schemas-upnp-org:device:MediaServer:1", 0), 1);
    ASSERT_TRUE(recorder.waitFor(UPNP_EVENT_DEVICE_ADDED, 30000, &added)) << "the device side heard no search";
    CPDEVICELIST_LOCK();
    EXPECT_EQ(CpDeviceList[added.index].additionType, 0) << "from a search answer";
    EXPECT_STREQ(CpDeviceList[added.index].UDN, kServerUdn);
    CPDEVICELIST_UNLOCK();
}

INSTANTIATE_TEST_SUITE_P(BindOrder, SharedSsdpPortNetnsVeth, testing::Bool(),
                         [](const testing::TestParamInfo<bool> &p) {
                             return p.param ? "ListenerFirst" : "DeviceSideFirst";
                         });
