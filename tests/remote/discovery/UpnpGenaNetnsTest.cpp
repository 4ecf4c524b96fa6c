// The GENA client end to end against a fake device: the exact SUBSCRIBE, renewal and UNSUBSCRIBE
// texts, the answer checks and the granted time-outs, the slots, the pending table, and the NOTIFY
// checks and delivery through the event server.
#include "CpClientFixture.h"

#include "fakes/FakeUpnpDevice.h"
#include "remote/discovery/UpnpMessageQueue.h"
#include "support/Eventually.h"
#include "support/RawHttp.h"

#include <chrono>
#include <thread>

using namespace qm::discovery;
using qm::test::CpCall;
using qm::test::FakeUpnpDevice;

namespace {

// Builds the device's answer to a SUBSCRIBE. An empty sid or timeout, or server set to false,
// leaves that header out entirely, which is how the answer checks get their incomplete answers.
std::string granted(const std::string &timeout, const std::string &sid = "uuid:sub-1", bool server = true)
{
    return std::string("HTTP/1.1 200 OK\r\n") + (server ? "SERVER: Fake/1.0 UPnP/1.0\r\n" : "") +
           (sid.empty() ? "" : "SID: " + sid + "\r\n") + (timeout.empty() ? "" : "TIMEOUT: " + timeout + "\r\n") +
           "CONTENT-LENGTH: 0\r\n\r\n";
}

// The status line the event server answers a raw request with.
std::string answerLine(int port, const std::string &request)
{
    // The address is given twice because the exchange also fixes where the request comes from.
    // Without a line end in the answer, find gives npos and the text is returned whole.
    const std::string answer = qm::test::exchangeFrom("127.0.0.1", "127.0.0.1", uint16_t(port), request);
    return answer.substr(0, answer.find("\r\n"));
}

// Carries neither SID nor TIMEOUT, so it suits an UNSUBSCRIBE but would fail as the answer to a
// SUBSCRIBE.
const char kOk[] = "HTTP/1.1 200 OK\r\nCONTENT-LENGTH: 0\r\n\r\n";

// SetUp starts the stack first. A test then creates a fake device, enters it with useDevice, and
// subscribes. Results are read from three places: the recorded callbacks in calls, the
// subscription slots, and the device's list of requests.
class GenaNetns : public qm::test::CpClientTest {
protected:
    void SetUp() override
    {
        startStack(23620);
        // Half a second bounds the wait for a device's answer. Hooks that delay an answer have to
        // stay below it.
        gena_durations.answerWaitUsec = 500000;
    }
    // The event path /evt given here is the one that the SUBSCRIBE and UNSUBSCRIBE request lines
    // must show.
    void useDevice(const FakeUpnpDevice &device, int32_t index = 0)
    {
        putDevice(index, "urn:schemas-upnp-org:service:ContentDirectory", 1, device.url("/ctl"), device.url("/evt"));
    }
    // Subscribes handle to device 0 and waits for the outcome; its success.
    int32_t subscribe(size_t skip = 0)
    {
        // A return of 1 only means that the request was taken. The outcome comes later through the
        // callback: a second subscribe by the same handle also returns 1 here and then reports
        // success 0.
        EXPECT_EQ(UPnP_CP_Subscribe(handle, 0, 0), 1);
        CpCall outcome;
        // Subscribe and unsubscribe report with the same event, so skip must count the reports of
        // both kinds that came before this one.
        EXPECT_TRUE(calls.waitFor(UPNP_EVENT_SUBSCRIPTION_COMPLETE, 30000, &outcome, skip));
        EXPECT_EQ(outcome.type, UPNP_SUBSCRIBE_TYPE);
        return outcome.success;
    }
    std::string notify(const std::string &path, const std::string &sid, int seq, const std::string &body = "<e/>")
    {
        return FakeUpnpDevice::notify(ws_bound_port.load(), path, sid, seq, body);
    }
    // Without this a test would have to sit out half the granted time, 900 s after Second-1800.
    void postRenewal()
    {
        upnp_msg_t msg{};
        msg.type = UPNP_RENEW_TYPE;
        msg.arg1 = handle;
        msg.arg2 = 0;
        msg.arg3 = 0;
        msg.arg4 = 0;
        // A failed ASSERT returns from this helper only; the calling test goes on.
        ASSERT_EQ(SendMessageToStack(cp_qid, &msg), 1);
    }
};

TEST_F(GenaNetns, SubscribeRenewAndUnsubscribeSendTheirTexts)
{
    // The answers serve the subscribe, the renewal and the unsubscribe in that order. The renewal
    // grants a different time, so the change from 1800 to 600 shows that the new grant was taken.
    FakeUpnpDevice device({{granted("Second-1800")}, {granted("Second-600")}, {kOk}});
    useDevice(device);
    ASSERT_EQ(subscribe(), 1);
    const std::string host = "HOST: 127.0.0.1:" + std::to_string(device.port()) + "\r\n";
    ASSERT_EQ(device.requests().size(), 1u);
    const std::string first = device.requests()[0];
    // The stack chooses the number in the callback path, so it is cut out of the request: six
    // characters are skipped for "/gena/" and the text up to '>' is kept, giving "1" for
    // "/gena/1>".
    const size_t id = first.find("/gena/");
    ASSERT_NE(id, std::string::npos);
    const std::string pend = first.substr(id + 6, first.find('>', id) - id - 6);
    EXPECT_EQ(first, "SUBSCRIBE /evt HTTP/1.0\r\n" + host + "CALLBACK: <http://127.0.0.1:" +
                         std::to_string(ws_bound_port.load()) + "/gena/" + pend +
                         ">\r\nNT: upnp:event\r\nTIMEOUT: Second-300\r\n\r\n");
    cp_subscription_t s = slot(0, 0);
    EXPECT_EQ(s.state, GENA_SLOT_SUBSCRIBED);
    EXPECT_STREQ(s.SID, "uuid:sub-1");
    EXPECT_EQ(s.timeout, 1800);
    // The renewal is due after half the granted time, 1800 / 2 = 900 s. The lower bound lets one
    // second pass before the check.
    EXPECT_GE(renewalIn(0, 0), 899);
    EXPECT_LE(renewalIn(0, 0), 900);

    // The timer's renewal (posted here at once): the granted time-out back, no report.
    postRenewal();
    ASSERT_TRUE(device.waitForRequests(2, 30000));
    EXPECT_EQ(device.requests()[1], "SUBSCRIBE /evt HTTP/1.0\r\n" + host + "SID: uuid:sub-1\r\nTIMEOUT: Second-1800\r\n\r\n");
    // The request reaching the device does not mean that its answer has been processed, so the
    // slot is polled.
    qm::test::eventually([&] { return slot(0, 0).timeout == 600; });
    EXPECT_EQ(slot(0, 0).timeout, 600);
    // Polled on its own, because the timer may be set later than the slot's time-out. Until then
    // it still shows nearly 900; afterwards it is 600 / 2 = 300.
    qm::test::eventually([&] { return renewalIn(0, 0) <= 300; });
    EXPECT_GE(renewalIn(0, 0), 299);
    EXPECT_LE(renewalIn(0, 0), 300);
    EXPECT_EQ(calls.count(UPNP_EVENT_SUBSCRIPTION_COMPLETE), 1u);

    ASSERT_EQ(UPnP_CP_UnSubscribe(handle, 0, 0), 1);
    CpCall outcome;
    // The skip of 1 passes over the report of the subscribe.
    ASSERT_TRUE(calls.waitFor(UPNP_EVENT_SUBSCRIPTION_COMPLETE, 30000, &outcome, 1));
    EXPECT_EQ(outcome.type, UPNP_UNSUBSCRIBE_TYPE);
    EXPECT_EQ(outcome.success, 1);
    EXPECT_EQ(device.requests()[2], "UNSUBSCRIBE /evt HTTP/1.0\r\n" + host + "SID: uuid:sub-1\r\n\r\n");
    s = slot(0, 0);
    EXPECT_EQ(s.state, GENA_SLOT_FREE);
    // -1 means that no renewal is scheduled; freeing the slot must also stop its timer.
    EXPECT_EQ(renewalIn(0, 0), -1);
}

TEST_F(GenaNetns, AnswersAreCheckedAndTheirTimeOutsTaken)
{
    // A time-out of "Second-infinite" or "Second-0" falls back to 300, the time the request asked
    // for, while a bare "Infinite" becomes 65530. A missing TIMEOUT, SID or SERVER header, a
    // status other than 200 and an empty answer each fail the subscribe.
    struct Case {
        std::string answer;
        int32_t success;
        int32_t timeout;
    } cases[] = {
        {granted("Second-infinite"), 1, 300},
        {granted("Second-0"), 1, 300},
        {granted("Infinite"), 1, 65530},
        {granted(""), 0, 0},
        {granted("Second-300", ""), 0, 0},
        {granted("Second-300", "uuid:sub-1", false), 0, 0},
        {"HTTP/1.1 412 Precondition Failed\r\nSERVER: x\r\nSID: uuid:a\r\nTIMEOUT: Second-9\r\n\r\n", 0, 0},
        {"", 0, 0},
    };
    // Counts the reports used up so far. A successful case uses two, subscribe and unsubscribe,
    // and a failed one uses one: the first three cases take skips 0 to 5, the fourth takes 6.
    size_t n = 0;
    for (const Case &c : cases) {
        // Each case has its own device, and useDevice overwrites entry 0 with its new URLs.
        FakeUpnpDevice device({{c.answer}, {kOk}});
        useDevice(device);
        EXPECT_EQ(subscribe(n++), c.success) << c.answer;
        const cp_subscription_t s = slot(0, 0);
        if (c.success) {
            EXPECT_EQ(s.timeout, c.timeout) << c.answer;
            // For example at least 149 s for a grant of 300 and 32764 s for 65530.
            EXPECT_GE(renewalIn(0, 0), c.timeout / 2 - 1) << c.answer;
            ASSERT_EQ(UPnP_CP_UnSubscribe(handle, 0, 0), 1);
            ASSERT_TRUE(calls.waitFor(UPNP_EVENT_SUBSCRIPTION_COMPLETE, 30000, nullptr, n++));
        }
        // Holds on both paths. A slot left behind by a failed subscribe would make the next case's
        // subscribe fail too.
        EXPECT_EQ(slot(0, 0).state, GENA_SLOT_FREE) << c.answer;
    }
}

TEST_F(GenaNetns, OneSlotPerHandleAndAFailedRenewalKeepsItAndRetries)
{
    FakeUpnpDevice device({{granted("Second-1800")}, {"HTTP/1.1 412 Precondition Failed\r\n\r\n"}, {kOk}});
    useDevice(device);
    ASSERT_EQ(subscribe(), 1);
    EXPECT_EQ(subscribe(1), 0) << "a second subscribe by the same handle";
    // Still one request, so the second subscribe was refused without asking the device.
    EXPECT_EQ(device.requests().size(), 1u);

    postRenewal();
    ASSERT_TRUE(device.waitForRequests(2, 30000));
    // After the 412 the next try is due in 30 s and no longer in 900. The poll is needed because
    // the device sees the request before the stack has its answer.
    qm::test::eventually([&] { return renewalIn(0, 0) <= 30; });
    EXPECT_GE(renewalIn(0, 0), 29);
    EXPECT_LE(renewalIn(0, 0), 30);
    EXPECT_EQ(slot(0, 0).state, GENA_SLOT_SUBSCRIBED);
    EXPECT_EQ(calls.count(UPNP_EVENT_SUBSCRIPTION_COMPLETE), 2u) << "renewals are not reported";
}

TEST_F(GenaNetns, NotifiesAreCheckedThenDelivered)
{
    FakeUpnpDevice device({{granted("Second-1800")}});
    useDevice(device);
    ASSERT_EQ(subscribe(), 1);
    const std::string path = "/gena/1";
    // An unknown path and the number 0 both give 404, and a SID that no slot holds gives 412.
    EXPECT_EQ(notify("/other/1", "uuid:sub-1", 0), "HTTP/1.1 404 Not Found");
    EXPECT_EQ(notify("/gena/0", "uuid:sub-1", 0), "HTTP/1.1 404 Not Found");
    EXPECT_EQ(notify(path, "uuid:nobody", 0), "HTTP/1.1 412 Precondition Failed");
    // Written out by hand, because the notify helper has no way to leave out a header. A missing
    // NT is a 400, whereas the wrong content type below is a 412.
    const std::string noNt = "NOTIFY /gena/1 HTTP/1.1\r\nCONTENT-TYPE: text/xml\r\nNTS: upnp:propchange\r\nSID: "
                             "uuid:sub-1\r\nSEQ: 0\r\nCONTENT-LENGTH: 0\r\n\r\n";
    EXPECT_EQ(answerLine(ws_bound_port.load(), noNt), "HTTP/1.1 400 Bad Request");
    const std::string badType = "NOTIFY /gena/1 HTTP/1.1\r\nCONTENT-TYPE: text/plain\r\nNT: upnp:event\r\n"
                                "NTS: upnp:propchange\r\nSID: uuid:sub-1\r\nSEQ: 0\r\nCONTENT-LENGTH: 0\r\n\r\n";
    EXPECT_EQ(answerLine(ws_bound_port.load(), badType), "HTTP/1.1 412 Precondition Failed");
    // None of the five refused requests may have reached the callback.
    EXPECT_EQ(calls.count(UPNP_EVENT_NOTIFICATION), 0u);

    // In order, then one that skips ahead: delivered, and the expected number follows it.
    EXPECT_EQ(notify(path, "uuid:sub-1", 0, "<first/>"), "HTTP/1.1 200 OK");
    EXPECT_EQ(notify(path, "uuid:sub-1", 5, "<later/>"), "HTTP/1.1 200 OK");
    CpCall event;
    // The skip of 1 passes over the delivery of the first event.
    ASSERT_TRUE(calls.waitFor(UPNP_EVENT_NOTIFICATION, 30000, &event, 1));
    EXPECT_EQ(event.body, "<later/>");
    EXPECT_EQ(event.device, 0);
    EXPECT_EQ(event.service, 0);
    // The last accepted SEQ plus one: 5 + 1 = 6.
    EXPECT_EQ(slot(0, 0).eventSeq, 6);
}

TEST_F(GenaNetns, ANotifyBeforeTheSubscribeAnswerWaitsForIt)
{
    // Declared before the device, and so destroyed after it, because the device's hook writes to
    // both variables through references.
    std::thread early;
    std::string earlyAnswer;
    FakeUpnpDevice device({{granted("Second-1800", "uuid:early"), false, [&](const std::string &request) {
                                const size_t at = request.find("/gena/");
                                const std::string path = request.substr(at, request.find('>', at) - at);
                                // The NOTIFY is held until the SUBSCRIBE answer is in, so sending
                                // it from the hook itself would block the very answer it waits
                                // for. The path is captured by value because the hook's local is
                                // gone once the hook returns.
                                early = std::thread([&, path] { earlyAnswer = notify(path, "uuid:early", 0, "<e0/>"); });
                                // Holds the SUBSCRIBE answer back long enough for the NOTIFY to
                                // arrive first, yet below the 500 ms answer wait from SetUp.
                                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                            }}});
    useDevice(device);
    ASSERT_EQ(subscribe(), 1);
    // Joining first makes earlyAnswer complete and readable from this thread.
    early.join();
    EXPECT_EQ(earlyAnswer, "HTTP/1.1 200 OK");
    CpCall event;
    ASSERT_TRUE(calls.waitFor(UPNP_EVENT_NOTIFICATION, 30000, &event));
    EXPECT_EQ(event.body, "<e0/>");
}

TEST_F(GenaNetns, AFullPendingTableMakesASubscribeWait)
{
    FakeUpnpDevice device({{granted("Second-1800")}});
    useDevice(device);
    // The stack's threads use the same table, so each access here takes the mutex. A nonzero entry
    // counts as taken and 0 as free.
    pthread_mutex_lock(&EventSubMutex);
    for (int32_t i = 0; i < MAX_PEND_EVENT; ++i)
        PendEventTab[i] = 1000 + i;
    pthread_mutex_unlock(&EventSubMutex);
    ASSERT_EQ(UPnP_CP_Subscribe(handle, 0, 0), 1);
    // Nothing signals that a request was not sent, so the test gives the stack some time to send
    // one wrongly.
    std::this_thread::sleep_for(std::chrono::milliseconds(350));
    EXPECT_TRUE(device.requests().empty()) << "the 33rd waits for a free entry";
    // The slot is claimed before the wait for a pending entry begins.
    EXPECT_EQ(slot(0, 0).state, GENA_SLOT_IN_PROGRESS);
    pthread_mutex_lock(&EventSubMutex);
    // One free entry anywhere is enough to let the subscribe go on.
    PendEventTab[7] = 0;
    pthread_mutex_unlock(&EventSubMutex);
    CpCall outcome;
    ASSERT_TRUE(calls.waitFor(UPNP_EVENT_SUBSCRIPTION_COMPLETE, 30000, &outcome));
    EXPECT_EQ(outcome.success, 1);
    EXPECT_EQ(device.requests().size(), 1u);
    pthread_mutex_lock(&EventSubMutex);
    // The table is global and nobody else removes the made-up entries, so a later test would find
    // it nearly full.
    std::memset(PendEventTab, 0, sizeof PendEventTab);
    pthread_mutex_unlock(&EventSubMutex);
}

TEST_F(GenaNetns, UnregisteringUnsubscribesWhatTheHandleHolds)
{
    FakeUpnpDevice device({{granted("Second-1800")}, {kOk}});
    useDevice(device);
    ASSERT_EQ(subscribe(), 1);
    ASSERT_EQ(UPnP_CP_UnRegisterCallback(handle), 1);
    // Checked without waiting: the unregister call must not return before the UNSUBSCRIBE has gone
    // out.
    ASSERT_EQ(device.requests().size(), 2u);
    // rfind from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(device.requests()[1].rfind("UNSUBSCRIBE /evt HTTP/1.0\r\n", 0), 0u);
    EXPECT_EQ(slot(0, 0).state, GENA_SLOT_FREE);
    // The handle is no longer registered, and the fixture shares this member.
    handle = -1;
}

} // namespace
