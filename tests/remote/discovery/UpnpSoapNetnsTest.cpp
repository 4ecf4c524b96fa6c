// The SOAP client end to end: UPnP_CP_SendAction and UPnP_CP_SendQuery through the control-point
// queue to the action task, against a fake device for the exact request texts and each way an
// exchange can end, with the action clock shortened.
#include "CpClientFixture.h"

#include "fakes/FakeUpnpDevice.h"
#include "remote/discovery/UpnpCpTask.h"
#include "remote/discovery/UpnpHttpUtil.h"

#include <chrono>
#include <thread>

using namespace qm::discovery;
using qm::test::CpCall;
using qm::test::FakeUpnpDevice;
using Clock = std::chrono::steady_clock;

namespace {

// Used both to build the fake device's answers and to spell out the expected requests, so it must
// match the client's own envelope text byte for byte.
const char kEnvelope[] = "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                         "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">";

// Wraps an answer element for the fake device. Unlike the request bodies expected below, the
// result has no trailing line break.
std::string envelope(const std::string &inner)
{
    return std::string(kEnvelope) + "<s:Body>" + inner + "</s:Body></s:Envelope>";
}

// Every test here starts with a running stack and refers to devices by the slot number given to
// putDevice. That number is also the second argument of the send calls.
class SoapNetns : public qm::test::CpClientTest {
protected:
    void SetUp() override
    {
        startStack(0);
        // 50,000 us is 50 ms.
        soap_durations.waitUsec = 50000;
    }
};

// Compares whole requests as strings, so header order, spacing and the final line break are all
// part of what is checked.
TEST_F(SoapNetns, RequestTextsAreExactAndTheAnswerElementIsDelivered)
{
    // The fake device is given a list of answers, one for each request it expects.
    FakeUpnpDevice device({{FakeUpnpDevice::okAnswer(envelope(
        "<u:PlayResponse xmlns:u=\"urn:schemas-upnp-org:service:AVTransport:1\"><Done>1</Done></u:PlayResponse>"))}});
    putDevice(0, "urn:schemas-upnp-org:service:AVTransport", 2, device.url("/ctl/AVT"));
    // The value holds all three characters that must be escaped in XML text, so unescaped output
    // would change both the body and its length.
    const int32_t id = UPnP_CP_SendAction(handle, 0, 0, "Play", "Speed", "1<&>");
    ASSERT_GT(id, 0);
    CpCall done;
    // The wait has to come before the checks: the action runs on another task and done is filled
    // from its callback. Without a last argument, waitFor gives the first callback of this kind.
    ASSERT_TRUE(calls.waitFor(UPNP_EVENT_ACTION_COMPLETE, 30000, &done));
    // The id returned by the send is the only link between a request and its callback when several
    // are under way.
    EXPECT_EQ(done.actionId, id);
    EXPECT_EQ(done.status, 1);
    EXPECT_EQ(done.controlURL, device.url("/ctl/AVT"));
    EXPECT_EQ(done.actionName, "Play");
    // The name is that of the element inside the Body, with its prefix, not that of the envelope.
    EXPECT_EQ(done.answerName, "u:PlayResponse");
    EXPECT_NE(done.answerXml.find("<Done>1</Done>"), std::string::npos) << done.answerXml;

    // Version 2 of AVTransport is spoken as 1; the value is escaped.
    const std::string body = std::string(kEnvelope) +
                             "<s:Body><u:Play xmlns:u=\"urn:schemas-upnp-org:service:AVTransport:1\">"
                             "<Speed>1&lt;&amp;&gt;</Speed></u:Play></s:Body></s:Envelope>\r\n";
    // Exactly one request: a good answer must not lead to a resend.
    ASSERT_EQ(device.requests().size(), 1u);
    // The length is computed from the expected body, which includes its closing line break;
    // leaving the break out of the count would make the texts differ by two.
    EXPECT_EQ(device.requests()[0], "POST /ctl/AVT HTTP/1.0\r\nHOST: 127.0.0.1:" + std::to_string(device.port()) +
                                        "\r\nCONTENT-LENGTH: " + std::to_string(body.size()) +
                                        "\r\nCONTENT-TYPE: text/xml;charset=\"utf-8\"\r\nUSER-AGENT: DLNADOC/1.50 UA\r\n"
                                        "SOAPACTION: \"urn:schemas-upnp-org:service:AVTransport:1#Play\"\r\n\r\n" +
                                        body);
    EXPECT_EQ(calls.count(UPNP_EVENT_ACTION_COMPLETE), 1u);

    // A query: the other content type, the fixed SOAPACTION.
    FakeUpnpDevice other({{FakeUpnpDevice::okAnswer(envelope(
        "<u:QueryStateVariableResponse xmlns:u=\"urn:schemas-upnp-org:control-1-0\"><return>PLAYING</return>"
        "</u:QueryStateVariableResponse>"))}});
    putDevice(1, "urn:schemas-upnp-org:service:AVTransport", 1, other.url("/q"));
    // A query returns plain 1 rather than an action id, and ends in the same event as an action.
    ASSERT_EQ(UPnP_CP_SendQuery(handle, 1, 0, "TransportState"), 1);
    // The last argument is the zero-based number of the callback wanted. The action above was
    // number 0, so the query's is number 1.
    ASSERT_TRUE(calls.waitFor(UPNP_EVENT_ACTION_COMPLETE, 30000, &done, 1));
    EXPECT_EQ(done.status, 1);
    EXPECT_EQ(done.answerName, "u:QueryStateVariableResponse");
    // The namespace in the body is not the one named in the SOAPACTION header below; both texts
    // are fixed and must be kept apart.
    const std::string qbody = std::string(kEnvelope) +
                              "<s:Body><u:QueryStateVariable xmlns:u=\"urn:schemas-upnp-org/soap/encoding/\">"
                              "<u:varName>TransportState</u:varName></u:QueryStateVariable></s:Body></s:Envelope>\r\n";
    ASSERT_EQ(other.requests().size(), 1u);
    EXPECT_EQ(other.requests()[0], "POST /q HTTP/1.0\r\nHOST: 127.0.0.1:" + std::to_string(other.port()) +
                                       "\r\nCONTENT-LENGTH: " + std::to_string(qbody.size()) +
                                       "\r\nCONTENT-TYPE: text/xml; charset=\"utf-8\"\r\nUSER-AGENT: DLNADOC/1.50 UA\r\n"
                                       "SOAPACTION: \"urn:schemas-upnp-org:control-1-0#QueryStateVariable\"\r\n\r\n" +
                                       qbody);
}

// Calls the request builder directly, so nothing is sent and the 10.0.0.x addresses need not
// exist.
TEST_F(SoapNetns, RequestBuilderDefaultsAndVersions)
{
    // The first case has no port in its URL and must get :80 in the HOST line. The second has no
    // path and must get "/". Its null argName means that argValue is finished XML, inserted
    // without escaping. Versions 2 and 3 both come out as 1.
    struct Case {
        const char *type;
        int32_t version;
        const char *control;
        const char *argName;
        const char *argValue;
        const char *wantHost;
        const char *wantAction;
        const char *wantInner;
    } cases[] = {
        {"urn:schemas-upnp-org:service:AVTransport", 2, "http://10.0.0.5/ctl", "InstanceID", "0", "POST /ctl HTTP/1.0\r\nHOST: 10.0.0.5:80",
         "urn:schemas-upnp-org:service:AVTransport:1#Stop", "<InstanceID>0</InstanceID>"},
        {"urn:acme-com:service:Lights", 3, "http://10.0.0.6:8080", nullptr, "<A>1</A><B>2</B>", "POST / HTTP/1.0\r\nHOST: 10.0.0.6:8080",
         "urn:acme-com:service:Lights:1#Stop", "<A>1</A><B>2</B>"},
    };
    for (const Case &c : cases) {
        // Each case overwrites slot 3, so the builder has to read the type and URL from the device
        // entry at each call.
        putDevice(3, c.type, c.version, c.control);
        char *text = nullptr;
        ASSERT_EQ(cpMakeSoapMessage(handle, UPNP_ACTION_TYPE, 3, 0, "Stop", c.argName, c.argValue, &text), 1) << c.control;
        // The text comes back on the heap and the caller frees it, so it is copied before any
        // check that might print it.
        const std::string t = text;
        std::free(text);
        // rfind with position 0 can only match at the start, so this asks whether the request
        // begins with wantHost.
        EXPECT_EQ(t.rfind(c.wantHost, 0), 0u) << t;
        EXPECT_NE(t.find(std::string("SOAPACTION: \"") + c.wantAction + "\""), std::string::npos) << t;
        // The argument must directly follow the opening tag and directly precede the closing one,
        // so extra or missing elements fail.
        EXPECT_NE(t.find(std::string("\">") + c.wantInner + "</u:Stop>"), std::string::npos) << t;
    }
}

// Each send gives exactly one callback, and the waits below count them from 0 to 5. A new case put
// in the middle shifts the number of every wait after it, and the total of five.
TEST_F(SoapNetns, FailuresEndInOneCallbackWithTheirCode)
{
    // Nobody listens.
    FakeUpnpDevice *gone = new FakeUpnpDevice({});
    // The URL is taken while the device still exists; deleting it then closes the port, which
    // leaves an address that refuses connections.
    const std::string deadUrl = gone->url("/ctl");
    delete gone;
    putDevice(0, "urn:schemas-upnp-org:service:ContentDirectory", 1, deadUrl);
    ASSERT_GT(UPnP_CP_SendAction(handle, 0, 0, "Browse", nullptr, ""), 0);
    CpCall done;
    ASSERT_TRUE(calls.waitFor(UPNP_EVENT_ACTION_COMPLETE, 30000, &done));
    EXPECT_EQ(done.status, SOAP_ERR_CONNECT);
    // With no answer there is no element to name, so the name arrives as an empty string.
    EXPECT_EQ(done.answerName, "");

    // A fault with status 500 is an answer: status 1 and the UPnPError element.
    FakeUpnpDevice fault({{FakeUpnpDevice::okAnswer(
        envelope("<s:Fault><faultcode>s:Client</faultcode><faultstring>UPnPError</faultstring><detail>"
                 "<UPnPError xmlns=\"urn:schemas-upnp-org:control-1-0\"><errorCode>701</errorCode>"
                 "<errorDescription>No such object</errorDescription></UPnPError></detail></s:Fault>"),
        "500 Internal Server Error")}});
    putDevice(1, "urn:schemas-upnp-org:service:ContentDirectory", 1, fault.url("/ctl"));
    ASSERT_GT(UPnP_CP_SendAction(handle, 1, 0, "Browse", "ObjectID", "99"), 0);
    ASSERT_TRUE(calls.waitFor(UPNP_EVENT_ACTION_COMPLETE, 30000, &done, 1));
    EXPECT_EQ(done.status, 1);
    // The element delivered is the UPnPError within the detail, not the surrounding s:Fault, so a
    // caller finds the error code without walking the fault.
    EXPECT_EQ(done.answerName, "UPnPError");
    EXPECT_NE(done.answerXml.find("<errorCode>701</errorCode>"), std::string::npos);

    // No XML, and XML that does not parse.
    FakeUpnpDevice junk({{"HTTP/1.1 200 OK\r\n\r\nnothing here"}, {"HTTP/1.1 200 OK\r\n\r\n<s:Envelope><a></b></s:Envelope>"}});
    putDevice(2, "urn:schemas-upnp-org:service:ContentDirectory", 1, junk.url("/ctl"));
    // The junk device serves its answers in order: this action gets the text without XML, the next
    // one the mismatched tags. The first callback is awaited before the second send to keep that
    // order.
    ASSERT_GT(UPnP_CP_SendAction(handle, 2, 0, "Browse", nullptr, ""), 0);
    ASSERT_TRUE(calls.waitFor(UPNP_EVENT_ACTION_COMPLETE, 30000, &done, 2));
    EXPECT_EQ(done.status, SOAP_ERR_BAD_ANSWER);
    ASSERT_GT(UPnP_CP_SendAction(handle, 2, 0, "Browse", nullptr, ""), 0);
    ASSERT_TRUE(calls.waitFor(UPNP_EVENT_ACTION_COMPLETE, 30000, &done, 3));
    EXPECT_EQ(done.status, SOAP_ERR_BAD_ANSWER);

    // An empty answer.
    FakeUpnpDevice empty({{""}});
    // This device sends nothing and closes the connection. That is reported apart from a device
    // that stays silent with the connection open, which ends in a time-out.
    putDevice(4, "urn:schemas-upnp-org:service:ContentDirectory", 1, empty.url("/ctl"));
    ASSERT_GT(UPnP_CP_SendAction(handle, 4, 0, "Browse", nullptr, ""), 0);
    ASSERT_TRUE(calls.waitFor(UPNP_EVENT_ACTION_COMPLETE, 30000, &done, 4));
    EXPECT_EQ(done.status, SOAP_ERR_EMPTY);
    EXPECT_EQ(calls.count(UPNP_EVENT_ACTION_COMPLETE), 5u);

    // A request that no longer has its device.
    putDevice(5, "urn:schemas-upnp-org:service:ContentDirectory", 1, empty.url("/ctl"));
    // The action is assembled by hand because the normal send would start from a device that
    // exists. The record and its argument are heap blocks handed to the task; this test does not
    // free them.
    auto *record = static_cast<cp_action_record_t *>(std::calloc(1, sizeof(cp_action_record_t)));
    record->soapRequest = UPnP_strdup("POST / HTTP/1.0\r\n\r\n");
    record->name = UPnP_strdup("Browse");
    record->actionId = 77;
    auto *arg = static_cast<cp_action_task_arg_t *>(std::malloc(sizeof(cp_action_task_arg_t)));
    *arg = cp_action_task_arg_t{UPNP_ACTION_TYPE, handle, 6, 0, record};
    // The task function is called directly on this thread instead of being started by the stack,
    // so the test enters it in the task count itself, before the call.
    ASSERT_EQ(ts_cp_task_enter(handle, CP_TASK_SEND_ACTION), 1);
    cp_sendAction_task(arg);
    ASSERT_TRUE(calls.waitFor(UPNP_EVENT_ACTION_COMPLETE, 30000, &done, 5));
    // Even without a device the callback carries the id and so can be matched to its request.
    EXPECT_EQ(done.actionId, 77);
    EXPECT_EQ(done.status, SOAP_ERR_NO_SERVICE);
}

TEST_F(SoapNetns, SilenceTimesOutAndACancelEndsTheWait)
{
    soap_durations.secondUsec = 100000; // a second of the action clock
    // The true flag keeps the connection open after the empty answer, so the client sees silence
    // and not an end of data.
    FakeUpnpDevice quiet({{"", true}});
    putDevice(0, "urn:schemas-upnp-org:service:ContentDirectory", 1, quiet.url("/ctl"));
    // Four seconds of 100 ms each make 400 ms; the check below allows 20 ms less.
    ASSERT_EQ(UPnP_CP_SetActionTimeout(handle, 4), 1);
    auto start = Clock::now();
    ASSERT_GT(UPnP_CP_SendAction(handle, 0, 0, "Browse", nullptr, ""), 0);
    CpCall done;
    ASSERT_TRUE(calls.waitFor(UPNP_EVENT_ACTION_COMPLETE, 30000, &done));
    EXPECT_EQ(done.status, SOAP_ERR_TIMEOUT);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(380));
    // Without the time-out the action would wait for the silent device for good.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(10000));

    // The maker's PC media server has 5 s, whatever the handle's time-out says: with a second
    // of 400 ms, 2 s against the handle's 20 s.
    soap_durations.secondUsec = 400000;
    ASSERT_EQ(UPnP_CP_SetActionTimeout(handle, 50), 1);
    cpSetPcMediaServerIdentity("Quill PC Server", "");
    // The last argument is the name that matches the identity just set; slot 0 is otherwise the
    // same silent device.
    putDevice(0, "urn:schemas-upnp-org:service:ContentDirectory", 1, quiet.url("/ctl"), "", "Quill PC Server");
    start = Clock::now();
    ASSERT_GT(UPnP_CP_SendAction(handle, 0, 0, "Browse", nullptr, ""), 0);
    ASSERT_TRUE(calls.waitFor(UPNP_EVENT_ACTION_COMPLETE, 30000, &done, 1));
    EXPECT_EQ(done.status, SOAP_ERR_TIMEOUT);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(1900));
    // The 10 s limit lies between the 2 s expected and the 20 s the handle's own time-out would
    // take.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(10000));

    // A cancel while waiting.
    ASSERT_GT(UPnP_CP_SendAction(handle, 0, 0, "Browse", nullptr, ""), 0);
    // The two timed-out actions already made two requests, so the third is the one to cancel.
    ASSERT_TRUE(quiet.waitForRequests(3, 30000));
    // The device has the request, but the client may still be returning from its send; the pause
    // lets it reach the wait for the answer.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(UPnP_CP_CancelAction(handle), 1);
    ASSERT_TRUE(calls.waitFor(UPNP_EVENT_ACTION_COMPLETE, 30000, &done, 2));
    EXPECT_EQ(done.status, SOAP_ERR_CANCELLED);
    // The callback has been delivered, so no action is left to cancel and the result says so.
    EXPECT_EQ(UPnP_CP_CancelAction(handle), UPNP_CANCEL_IDLE);
}

TEST_F(SoapNetns, AnAnswerBeyondTheBufferIsCutAndTakenAsItIs)
{
    // 300,000 bytes and no end of envelope within the first 204,800, then the connection stays
    // open: without the cut the task would wait out its 30 s.
    const std::string answer = "HTTP/1.1 200 OK\r\n\r\n" + std::string(kEnvelope) + "<s:Body><u:BrowseResponse>" +
                               std::string(300000, 'x') + "</u:BrowseResponse></s:Body></s:Envelope>";
    // The connection is held open after the answer, so the client cannot take a close as the end
    // of the data.
    FakeUpnpDevice huge({{answer, true, nullptr}});
    putDevice(0, "urn:schemas-upnp-org:service:ContentDirectory", 1, huge.url("/ctl"));
    const auto start = Clock::now();
    ASSERT_GT(UPnP_CP_SendAction(handle, 0, 0, "Browse", nullptr, ""), 0);
    CpCall done;
    // The wait is longer than the 30 s time-out, so a missing cut would still end in a callback
    // and fail on the checks below instead of here.
    ASSERT_TRUE(calls.waitFor(UPNP_EVENT_ACTION_COMPLETE, 60000, &done));
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(10000));
    EXPECT_EQ(done.status, SOAP_ERR_BAD_ANSWER) << "the cut document does not parse";
}

TEST_F(SoapNetns, ThePcMediaServerIsKnownByItsSettings)
{
    putDevice(0, "urn:schemas-upnp-org:service:ContentDirectory", 1, "http://127.0.0.1/c", "", "Quill PC Server");
    EXPECT_FALSE(IsVelmoraPCDMS(0)) << "empty settings match nothing";
    // The first setting is compared with the model name, the second with the product capabilities;
    // one match is enough.
    cpSetPcMediaServerIdentity("Quill PC Server", "PCDMS");
    EXPECT_TRUE(IsVelmoraPCDMS(0));
    // The running stack shares the device list, so direct changes to it are made under its lock.
    CPDEVICELIST_LOCK();
    std::snprintf(CpDeviceList[0].modelName, sizeof CpDeviceList[0].modelName, "Other");
    // The model name no longer matches, so only the entry in the middle of this comma-separated
    // list can give the result.
    std::snprintf(CpDeviceList[0].productCap, sizeof CpDeviceList[0].productCap, "Music,PCDMS,Video");
    CPDEVICELIST_UNLOCK();
    EXPECT_TRUE(IsVelmoraPCDMS(0));
    // A slot that was not filled and an index below the list both give false.
    EXPECT_FALSE(IsVelmoraPCDMS(1));
    EXPECT_FALSE(IsVelmoraPCDMS(-1));
}

} // namespace
