// The SOAP and GENA clients against real peers inside the private namespace: minidlna on qm1 with
// its own configuration, taken into the device list from its description, and, for the events that
// Debian's minidlna is built without, a device of our own UPnP device stack.
#include "CpClientFixture.h"

#include "remote/discovery/UpnpCpApi.h"
#include "support/Minidlna.h"
#include "upnp/api/UpnpApi.h"

#include <cstring>

using namespace qm::discovery;
using qm::test::CpCall;
using qm::test::Minidlna;

namespace {

// Runs the client against a live minidlna. The server must be up before cpAddDevice is given the
// location of its description, and the device must be in the list before its index and that of
// ContentDirectory can be looked up. The tests then work with these two indexes.
class CpClientNetnsVeth : public qm::test::CpClientTest {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so a machine without minidlna
        // reports a skip and not a failure.
        if (!Minidlna::installed())
            GTEST_SKIP() << "minidlna is not installed (scripts/setup installs it)";
        std::string why;
        ASSERT_TRUE(server.start("qm1", "10.77.0.3", &why)) << why;
        startStack(23600);
        cp_callback_info_t info{};
        // The identifier has two parts joined by "::": the server's own UDN and the device type.
        const std::string usn = server.udn() + "::urn:schemas-upnp-org:device:MediaServer:1";
        ASSERT_EQ(cpAddDevice(handle, usn.c_str(), server.location().c_str(), 1800, 0, &info), 1);
        ASSERT_EQ(UPnP_CP_GetDeviceIdxByUDN(server.udn().c_str(), &device), 1);
        ASSERT_EQ(UPnP_CP_FindServiceInDevice(device, "ContentDirectory", &service), 1);
    }
    Minidlna server;
    int32_t device = -1;
    int32_t service = -1;
};

TEST_F(CpClientNetnsVeth, ABrowseOfTheRootGetsItsResponse)
{
    // The arguments are passed as ready-made XML elements. The call returns just an action number;
    // the answer arrives later as an event carrying the same number.
    const int32_t id = UPnP_CP_SendAction(handle, device, service, "Browse", nullptr,
                                          "<ObjectID>0</ObjectID><BrowseFlag>BrowseDirectChildren</BrowseFlag>"
                                          "<Filter>*</Filter><StartingIndex>0</StartingIndex>"
                                          "<RequestedCount>10</RequestedCount><SortCriteria></SortCriteria>");
    ASSERT_GT(id, 0);
    CpCall done;
    ASSERT_TRUE(calls.waitFor(qm::discovery::UPNP_EVENT_ACTION_COMPLETE, 10000, &done));
    EXPECT_EQ(done.actionId, id);
    EXPECT_EQ(done.status, 1);
    EXPECT_EQ(done.answerName, "u:BrowseResponse");
    EXPECT_NE(done.answerXml.find("<NumberReturned>"), std::string::npos) << done.answerXml;
    EXPECT_NE(done.answerXml.find("DIDL-Lite"), std::string::npos) << done.answerXml;
    // An action must be reported complete once, not again after its answer.
    EXPECT_EQ(calls.count(qm::discovery::UPNP_EVENT_ACTION_COMPLETE), 1u);
}

TEST_F(CpClientNetnsVeth, ASubscriptionKeepsItsSidAndIsRenewedAtHalfItsTime)
{
    // The 1 says only that the request was taken on. Whether the server agreed is told by the
    // event waited for below.
    ASSERT_EQ(UPnP_CP_Subscribe(handle, device, service), 1);
    CpCall outcome;
    ASSERT_TRUE(calls.waitFor(qm::discovery::UPNP_EVENT_SUBSCRIPTION_COMPLETE, 10000, &outcome));
    EXPECT_EQ(outcome.success, 1);
    EXPECT_EQ(outcome.type, UPNP_SUBSCRIBE_TYPE);
    EXPECT_EQ(outcome.device, device);

    const cp_subscription_t s = slot(device, service);
    EXPECT_EQ(s.state, GENA_SLOT_SUBSCRIBED);
    EXPECT_EQ(s.owner, handle);
    EXPECT_EQ(std::string(s.SID).rfind("uuid:", 0), 0u) << s.SID;
    EXPECT_EQ(s.timeout, 300) << "minidlna grants what was asked for";
    const int32_t renewal = renewalIn(device, service);
    // For a granted 300 seconds, half is 150, so the time left must be 149 or 150. The lower value
    // allows for a tick between the grant and this reading.
    EXPECT_GE(renewal, s.timeout / 2 - 1);
    EXPECT_LE(renewal, s.timeout / 2);

    ASSERT_EQ(UPnP_CP_UnSubscribe(handle, device, service), 1);
    // The subscribe has already produced an event of this kind, so the final argument asks for the
    // one after it. The type check confirms that it belongs to the unsubscribe.
    ASSERT_TRUE(calls.waitFor(qm::discovery::UPNP_EVENT_SUBSCRIPTION_COMPLETE, 10000, &outcome, 1));
    EXPECT_EQ(outcome.type, UPNP_UNSUBSCRIBE_TYPE);
    EXPECT_EQ(outcome.success, 1);
    EXPECT_EQ(slot(device, service).state, GENA_SLOT_FREE);
    // No renewal stays scheduled once the slot is free; otherwise the client would try to renew a
    // subscription that has ended.
    EXPECT_EQ(renewalIn(device, service), -1);
}

const char kUdn[] = "uuid:5e6f7a8b-0000-1111-2222-333344446666";
// The control and event paths are repeated in the fixture's putDevice call and must stay the same
// in both places.
const char kDeviceDescription[] =
    "<?xml version=\"1.0\"?>\n<root xmlns=\"urn:schemas-upnp-org:device-1-0\"><specVersion><major>1</major>"
    "<minor>0</minor></specVersion><device><deviceType>urn:schemas-upnp-org:device:MediaServer:1</deviceType>"
    "<UDN>uuid:5e6f7a8b-0000-1111-2222-333344446666</UDN><serviceList><service>"
    "<serviceType>urn:schemas-upnp-org:service:ContentDirectory:1</serviceType>"
    "<serviceId>urn:upnp-org:serviceId:ContentDirectory</serviceId><SCPDURL>/cds.xml</SCPDURL>"
    "<controlURL>/cdscontrol</controlURL><eventSubURL>/cdsevent</eventSubURL></service>"
    "</serviceList></device></root>";

// Accepts a subscription request inside the callback and hands over the first event's content,
// SystemUpdateID with the value 7, which the test looks for in the event body. Other device events
// are ignored.
int acceptEverySubscription(Upnp_EventType type, void *event, void *)
{
    // The leading :: picks the device stack's constant, since qm::discovery has UPNP_EVENT_ names
    // of its own.
    if (type == ::UPNP_EVENT_SUBSCRIPTION_REQUEST) {
        auto *rec = static_cast<SubscriptionRequestRecord *>(event);
        const char *names[] = {"SystemUpdateID"};
        const char *values[] = {"7"};
        UpnpAcceptSubscription(1, rec->UDN, rec->ServiceId, names, values, 1, rec->Sid);
    }
    return 0;
}

// Puts both ends into one process: the device stack offers the service and the client subscribes
// to it. The device goes straight into slot 0 with putDevice, without a description being fetched,
// so the test can use index 0 for device and service.
class CpGenaDeviceNetnsVeth : public qm::test::CpClientTest {
protected:
    void SetUp() override
    {
        ASSERT_EQ(UpnpInit(nullptr, 49430), 0);
        UpnpDevice_Handle h = -1;
        ASSERT_EQ(UpnpRegisterRootDevice2(UPNPREG_BUF_DESC, kDeviceDescription, 0, 1, acceptEverySubscription,
                                          nullptr, &h),
                  0);
        // The callback accepts subscriptions on a literal handle 1, so the registration must have
        // returned that number.
        ASSERT_EQ(h, 1);
        startStack(23610);
        // Address and port are asked from the running device stack, which is why it is started
        // first.
        const std::string base =
            "http://" + std::string(UpnpGetServerIpAddress()) + ":" + std::to_string(UpnpGetServerPort());
        putDevice(0, "urn:schemas-upnp-org:service:ContentDirectory", 1, base + "/cdscontrol", base + "/cdsevent");
    }
    void TearDown() override
    {
        // The client side goes down first, while the device stack is still running.
        CpClientTest::TearDown();
        UpnpFinish();
    }
};

TEST_F(CpGenaDeviceNetnsVeth, TheInitialEventArrivesAsEventOneAndTheOutcomeAsEventTwo)
{
    ASSERT_EQ(UPnP_CP_Subscribe(handle, 0, 0), 1);
    CpCall outcome, event;
    // The outcome and the first event are waited for separately, so the test does not depend on
    // which is recorded first.
    ASSERT_TRUE(calls.waitFor(qm::discovery::UPNP_EVENT_SUBSCRIPTION_COMPLETE, 10000, &outcome));
    EXPECT_EQ(outcome.success, 1);
    ASSERT_TRUE(calls.waitFor(qm::discovery::UPNP_EVENT_NOTIFICATION, 10000, &event)) << "no initial event";
    EXPECT_EQ(event.device, 0);
    EXPECT_EQ(event.service, 0);
    EXPECT_NE(event.body.find("<SystemUpdateID>7</SystemUpdateID>"), std::string::npos) << event.body;
    const cp_subscription_t s = slot(0, 0);
    EXPECT_EQ(s.state, GENA_SLOT_SUBSCRIBED);
    // The slot holds the number expected next, so after event 0 it must be 1.
    EXPECT_EQ(s.eventSeq, 1) << "the initial event was number 0";
    const int32_t renewal = renewalIn(0, 0);
    EXPECT_GE(renewal, s.timeout / 2 - 1); // a tick may have passed
    EXPECT_LE(renewal, s.timeout / 2);
}

} // namespace
