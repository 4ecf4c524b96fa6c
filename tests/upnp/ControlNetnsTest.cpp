// SOAP control and GENA eventing of the stack, both sides, over the veth pair: a registered
// device whose callback the test drives, raw requests, and a small HTTP listener standing in for
// a subscriber's callback URL.

#include "FakeClock.h"
#include "fakes/FakeDescriptionServer.h"
#include "support/Eventually.h"
#include "support/Netns.h"
#include "support/RawHttp.h"

#include "upnp/api/UpnpApi.h"
#include "upnp/api/UpnpErrors.h"
#include "upnp/api/UpnpWebConfig.h"
#include "upnp/gena/Gena.h"
#include "upnp/http/HttpMessage.h"
#include "upnp/soap/Soap.h"
#include "upnp/util/UpnpTools.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// These three values also stand inside kDescription. They must stay equal to it, because the tests
// use them to find the service and to send events for it.
const char kUdn[] = "uuid:0a0b0c0d-0000-1111-2222-333344445555";
const char kCdsType[] = "urn:schemas-upnp-org:service:ContentDirectory:1";
const char kCdsId[] = "urn:upnp-org:serviceId:ContentDirectory";
// The controlURL and eventSubURL given here are the paths the raw requests use, /cdscontrol and
// /cdsevent; change them together with soapRequest() and subscribe().
const char kDescription[] =
    "<?xml version=\"1.0\"?>\n<root xmlns=\"urn:schemas-upnp-org:device-1-0\"><specVersion><major>1</major>"
    "<minor>0</minor></specVersion><device><deviceType>urn:schemas-upnp-org:device:MediaServer:1</deviceType>"
    "<UDN>uuid:0a0b0c0d-0000-1111-2222-333344445555</UDN><serviceList><service>"
    "<serviceType>urn:schemas-upnp-org:service:ContentDirectory:1</serviceType>"
    "<serviceId>urn:upnp-org:serviceId:ContentDirectory</serviceId><SCPDURL>/cds.xml</SCPDURL>"
    "<controlURL>/cdscontrol</controlURL><eventSubURL>/cdsevent</eventSubURL></service>"
    "</serviceList></device></root>";

// Is 124 bytes long and has no line feed at its end; the response test counts on that when it
// expects 133 bytes up to the end of "<s:Body>\n".
const char kEnvelopeStart[] = "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                              "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">";

// What the device callback does with an action (set by each test).
std::mutex gCallbackMutex;
// This and gSids are guarded by gCallbackMutex, because the stack calls the callback on a thread
// other than the test's.
std::function<void(ActionRequestRecord *)> gOnAction;
std::vector<std::string> gSids;
// How many of the two variables in deviceCallback go into the first event: 1 sends SystemUpdateID
// alone, 2 sends both. More than 2 would read past the arrays.
std::atomic<int> gAcceptCount{1};

int deviceCallback(Upnp_EventType type, void *event, void *)
{
    if (type == UPNP_CONTROL_ACTION_REQUEST) {
        std::function<void(ActionRequestRecord *)> fn;
        {
            // The function is copied under the lock and called without it. A test's callback may
            // block for long, and holding the mutex meanwhile would stop other actions and
            // onAction().
            std::lock_guard lock(gCallbackMutex);
            fn = gOnAction;
        }
        if (fn)
            fn(static_cast<ActionRequestRecord *>(event));
    } else if (type == UPNP_EVENT_SUBSCRIPTION_REQUEST) {
        auto *rec = static_cast<SubscriptionRequestRecord *>(event);
        {
            std::lock_guard lock(gCallbackMutex);
            gSids.emplace_back(rec->Sid);
        }
        const char *names[] = {"SystemUpdateID", "ContainerUpdateIDs"};
        // The ampersand in the second value shows whether event values are escaped: it must arrive
        // as "a&amp;b".
        const char *values[] = {"0", "a&b"};
        // The handle is written as 1 because handle_ belongs to the fixture and is out of reach
        // here; SetUp() asserts that the device really got 1.
        UpnpAcceptSubscription(1, rec->UDN, rec->ServiceId, names, values, gAcceptCount, rec->Sid);
    }
    return 0;
}

std::string otherAddress()
{
    // The stack may have picked either end of the pair, so the peer is worked out from the address
    // it reports.
    return strcmp(UpnpGetServerIpAddress(), "10.77.0.2") == 0 ? "10.77.0.3" : "10.77.0.2";
}

// A request from the given local address (the other veth address unless said).
std::string exchange(const std::string &request, const std::string &from = {})
{
    // Address and port are read from the stack on each call, so this still works in a test that
    // stops the stack and starts it again.
    return qm::test::exchangeFrom(from.empty() ? otherAddress() : from, UpnpGetServerIpAddress(), UpnpGetServerPort(),
                                  request);
}

std::string header(const std::string &reply, const std::string &name)
{
    const std::string head = reply.substr(0, reply.find("\r\n\r\n"));
    size_t pos = 0;
    // The search begins at the first line break, so the start line is never taken for a header.
    // Each pass leaves pos at the start of a line, where the name and its colon must stand.
    while ((pos = head.find("\r\n", pos)) != std::string::npos) {
        pos += 2;
        if (strncasecmp(head.c_str() + pos, (name + ":").c_str(), name.size() + 1) == 0) {
            size_t start = pos + name.size() + 1;
            while (start < head.size() && head[start] == ' ')
                ++start;
            // The last header has no line break after it in head. find() then gives npos, the
            // length becomes huge, and substr() cuts it to what is left.
            return head.substr(start, head.find("\r\n", start) - start);
        }
    }
    return "<none>";
}

std::string body(const std::string &reply)
{
    // The blank line is four bytes, so the body begins at at + 4. A reply without one has no body
    // and gives an empty string.
    const size_t at = reply.find("\r\n\r\n");
    return at == std::string::npos ? "" : reply.substr(at + 4);
}

std::string soapRequest(const std::string &action, const std::string &element, const std::string &extraHeaders = {},
                        const std::string &contentType = "text/xml; charset=\"utf-8\"")
{
    // The action goes into the SOAPACTION header and the element into the body separately, so that
    // a test can make the two disagree. The length is counted over the finished envelope.
    const std::string b = std::string(kEnvelopeStart) + "<s:Body>" + element + "</s:Body></s:Envelope>";
    return "POST /cdscontrol HTTP/1.1\r\nHOST: x\r\nCONTENT-TYPE: " + contentType +
           "\r\nSOAPACTION: \"urn:schemas-upnp-org:service:ContentDirectory:1#" + action + "\"\r\n" + extraHeaders +
           "CONTENT-LENGTH: " + std::to_string(b.size()) + "\r\n\r\n" + b;
}

std::string browseElement(const std::string &name = "Browse")
{
    return "<u:" + name + " xmlns:u=\"urn:schemas-upnp-org:service:ContentDirectory:1\"><ObjectID>0</ObjectID></u:" +
           name + ">";
}

// The errorCode and errorDescription of a fault.
std::pair<std::string, std::string> fault(const std::string &reply)
{
    const std::string b = body(reply);
    auto between = [&](const std::string &open, const std::string &close) {
        const size_t s = b.find(open);
        if (s == std::string::npos)
            return std::string("<none>");
        const size_t e = b.find(close, s);
        return b.substr(s + open.size(), e - s - open.size());
    };
    return {between("<errorCode>", "</errorCode>"), between("<errorDescription>", "</errorDescription>")};
}

// A subscriber's callback URL (on the other veth address unless said): answers every NOTIFY with
// the given status and keeps it.
class Subscriber {
public:
    explicit Subscriber(int status = 200, std::string address = otherAddress())
        : address_(std::move(address)), status_(status)
    {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        // The port stays 0, so the kernel picks a free one and several subscribers can run side by
        // side on one address.
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        inet_pton(AF_INET, address_.c_str(), &addr.sin_addr);
        // A constructor cannot use the ASSERT macros, which return from the function, so a failed
        // bind is only recorded here.
        EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)), 0);
        listen(fd_, 16);
        socklen_t len = sizeof(addr);
        // Reads back the port the kernel chose, which url() needs.
        getsockname(fd_, reinterpret_cast<sockaddr *>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        // The thread starts last, when the socket already listens and port_ is known; run() uses
        // the members from its first moment.
        thread_ = std::thread([this] { run(); });
    }
    ~Subscriber()
    {
        // The order matters: the flag ends the loop, join() waits for it, and only then is the
        // socket closed. Closed earlier, its number could be given to another socket while the
        // thread still polls it.
        stop_ = true;
        thread_.join();
        close(fd_);
    }
    std::string url() const { return "http://" + address_ + ":" + std::to_string(port_) + "/event"; }
    // The status is read when an answer is built, so a change applies to the NOTIFYs answered from
    // then on.
    void setStatus(int status) { status_ = status; }

    // The NOTIFYs received so far, waiting up to timeoutMs for at least n.
    std::vector<std::string> wait(size_t n, int timeoutMs = 60000)
    {
        // Returns a copy made under the lock. After a time-out it can hold fewer than n messages,
        // and it can hold more if more came, so callers check the size themselves.
        std::unique_lock lock(mutex_);
        cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return received_.size() >= n; });
        return received_;
    }

private:
    void run()
    {
        while (!stop_) {
            pollfd pfd = {fd_, POLLIN, 0};
            // The wait is cut into 50 ms pieces so that stop_ is noticed soon even when nobody
            // connects.
            if (poll(&pfd, 1, 50) != 1)
                continue;
            // Connections are served one after the other, so received_ keeps the order in which
            // they were accepted.
            const int c = accept(fd_, nullptr, nullptr);
            std::string in;
            char buf[4096];
            for (;;) {
                // The message may arrive in several pieces, so the head is looked for again after
                // each one. With the blank line at 200 and a length of 50, reading goes on until
                // 254 bytes are there.
                const size_t headEnd = in.find("\r\n\r\n");
                if (headEnd != std::string::npos) {
                    const std::string cl = header(in, "CONTENT-LENGTH");
                    const size_t length = cl == "<none>" ? 0 : std::stoul(cl);
                    if (in.size() >= headEnd + 4 + length)
                        break;
                }
                pollfd p = {c, POLLIN, 0};
                // A sender silent for two seconds, or one that closes, ends the reading; what came
                // so far is still answered and kept, so one broken message does not stall the
                // listener.
                if (poll(&p, 1, 2000) != 1)
                    break;
                const ssize_t n = recv(c, buf, sizeof(buf), 0);
                if (n <= 0)
                    break;
                in.append(buf, static_cast<size_t>(n));
            }
            // The trailing line feed the sender puts after the counted body.
            pollfd p = {c, POLLIN, 0};
            // A byte left unread would make close() reset the connection, and the sender could
            // then lose the answer. The wait is short because the byte need not come.
            if (poll(&p, 1, 20) == 1) {
                const ssize_t n = recv(c, buf, sizeof(buf), MSG_DONTWAIT);
                if (n > 0)
                    in.append(buf, static_cast<size_t>(n));
            }
            const std::string answer = "HTTP/1.1 " + std::to_string(status_.load()) + " X\r\nContent-Length: 0\r\n\r\n";
            // MSG_NOSIGNAL keeps a peer that has already closed from ending the whole test process
            // with SIGPIPE.
            send(c, answer.data(), answer.size(), MSG_NOSIGNAL);
            close(c);
            // The message is counted only after its answer has been sent. A test woken by wait()
            // therefore knows which status that NOTIFY got and may call setStatus() for the next
            // one.
            std::lock_guard lock(mutex_);
            received_.push_back(in);
            cv_.notify_all();
        }
    }

    std::string address_;
    int fd_ = -1;
    uint16_t port_ = 0;
    std::atomic<int> status_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::string> received_;
};

std::string subscribe(const std::string &headers)
{
    // The given headers must each end in a line break; the one added here is the blank line that
    // closes the head.
    return exchange("SUBSCRIBE /cdsevent HTTP/1.1\r\nHOST: x\r\n" + headers + "\r\n");
}

// A control point of this stack beside the device (its handle sits at 2), and what its callback
// hears of events: the key, then the local SID and the property set.
class ControlPoint {
public:
    // Handle 1 is taken by the device of the fixture, so the client uses the next slot.
    static constexpr int kHandle = 2;

    ControlPoint()
    {
        // Comes from calloc() because the destructor gives it back with free(). The zeroed memory
        // also means that the list of subscriptions starts out empty.
        client_ = static_cast<HandleInfo *>(calloc(1, sizeof(HandleInfo)));
        client_->HType = HND_CLIENT;
        client_->Cookie = this;
        // A lambda without captures can serve as a plain function pointer, so the object is
        // reached through the cookie. The cookie is the object's address, which is why copying is
        // deleted below.
        client_->Callback = [](Upnp_EventType type, void *event, void *cookie) {
            static_cast<ControlPoint *>(cookie)->heard(type, event);
            return 0;
        };
        HandleLock();
        // The entry is written straight into the table instead of being registered, under the lock
        // that guards the table. From here on the stack can find the client, so its fields are
        // filled beforehand.
        HandleTable[kHandle] = client_;
        HandleUnlock();
    }
    ~ControlPoint()
    {
        // The slot is emptied first, so that a look-up of the handle no longer finds the client.
        // The subscriptions go next, and the memory that holds their list goes last.
        HandleLock();
        HandleTable[kHandle] = nullptr;
        HandleUnlock();
        genaUnregisterClient(kHandle);
        freeClientSubList(client_->ClientSubList);
        free(client_);
    }
    ControlPoint(const ControlPoint &) = delete;
    ControlPoint &operator=(const ControlPoint &) = delete;

    // The events heard, waiting up to timeoutMs for at least n.
    std::vector<std::pair<int, std::string>> events(size_t n, int timeoutMs = 30000)
    {
        std::unique_lock lock(mutex_);
        // With a time-out of 0 this only looks at what has come so far, which the tests use to
        // show that no second event was heard.
        cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return events_.size() >= n; });
        return events_;
    }
    // The SID the publisher gave the subscription of that local SID ("" for none).
    std::string publisherSid(const char *localSid)
    {
        // The list is walked under the handle lock, and the SID is copied into a string before
        // unlocking, because the subscription may be gone afterwards.
        HandleLock();
        UpnpClientSubscription *sub = client_->ClientSubList;
        while (sub && strcmp(UpnpClientSubscription_get_SID_cstr(sub), localSid) != 0)
            sub = UpnpClientSubscription_get_Next(sub);
        const std::string sid = sub ? UpnpClientSubscription_get_ActualSID_cstr(sub) : "";
        HandleUnlock();
        return sid;
    }

private:
    void heard(int type, void *event)
    {
        if (type != UPNP_EVENT_NOTIFICATION)
            return;
        auto *rec = static_cast<EventNotificationRecord *>(event);
        // The printed text is allocated by ixml and must be freed with its own function. Printing
        // happens before the lock is taken, so that events() is not held up by it.
        DOMString text = ixmlPrintNode(reinterpret_cast<IXML_Node *>(rec->ChangedVariables));
        std::lock_guard lock(mutex_);
        // SID and text are joined by one space, so a test can check the start for "<sid> " and
        // search the rest for a property.
        events_.emplace_back(rec->EventKey, std::string(rec->Sid) + " " + text);
        ixmlFreeDOMString(text);
        cv_.notify_all();
    }

    HandleInfo *client_ = nullptr;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::pair<int, std::string>> events_;
};

// Subscribes the control point to the device's own service and waits for the first event: the
// SID the device gave ("" when that failed).
std::string subscribeOwnControlPoint(ControlPoint &cp)
{
    const std::string eventUrl =
        "http://" + std::string(UpnpGetServerIpAddress()) + ":" + std::to_string(UpnpGetServerPort()) + "/cdsevent";
    int timeout = 300;
    char sid[44];
    // Waiting for the first event here gives the callers a fixed start: exactly one event has been
    // heard, and any further one would come from the test's own requests.
    if (genaSubscribe(ControlPoint::kHandle, eventUrl.c_str(), &timeout, sid) != 0 || cp.events(1).empty())
        return {};
    // genaSubscribe() fills in the local SID, while a NOTIFY has to name the one the publisher
    // gave, so it is translated before it is returned.
    return cp.publisherSid(sid);
}

// A NOTIFY of an event for the SID with that body.
std::string notifyRequest(const std::string &sid, const std::string &body)
{
    // The key is 1 because event 0 has already come with the subscription.
    return "NOTIFY / HTTP/1.1\r\nHOST: x\r\nSID: " + sid +
           "\r\nSEQ: 1\r\nNT: upnp:event\r\nNTS: upnp:propchange\r\nCONTENT-TYPE: text/xml\r\nCONTENT-LENGTH: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

class ControlNetnsVeth : public testing::Test {
protected:
    void SetUp() override
    {
        QM_REQUIRE_NETNS();
        {
            // These globals outlive a test, so what the previous one left is cleared before the
            // stack starts and can call back.
            std::lock_guard lock(gCallbackMutex);
            gOnAction = nullptr;
            gSids.clear();
        }
        gAcceptCount = 1;
        // No address is named, so the stack chooses one and the tests ask for it afterwards.
        ASSERT_EQ(UpnpInit(nullptr, 49410), 0);
        ASSERT_EQ(UpnpRegisterRootDevice2(UPNPREG_BUF_DESC, kDescription, strlen(kDescription), 1, deviceCallback,
                                          nullptr, &handle_),
                  0);
        // deviceCallback() accepts subscriptions on handle 1 and ControlPoint puts itself at 2, so
        // another handle would break both.
        ASSERT_EQ(handle_, 1);
    }
    void TearDown() override { UpnpFinish(); }

    static void onAction(std::function<void(ActionRequestRecord *)> fn)
    {
        std::lock_guard lock(gCallbackMutex);
        gOnAction = std::move(fn);
    }

    std::string control() const
    {
        return "http://" + std::string(UpnpGetServerIpAddress()) + ":" + std::to_string(UpnpGetServerPort()) +
               "/cdscontrol";
    }

    UpnpDevice_Handle handle_ = -1;
};

void answerBrowse(ActionRequestRecord *rec)
{
    // Starts as null, so that the first call creates the response document; the second call adds
    // to the same one.
    IXML_Document *doc = nullptr;
    // The markup and the bare ampersand in the value show whether the response escapes its
    // arguments.
    UpnpAddToActionResponse(&doc, "Browse", kCdsType, "Result", "<DIDL-Lite>&</DIDL-Lite>");
    UpnpAddToActionResponse(&doc, "Browse", kCdsType, "NumberReturned", "0");
    // The document is handed over through the record and is not freed here.
    rec->ActionResult = doc;
}

} // namespace

TEST_F(ControlNetnsVeth, ActionResponseEnvelopeIsByteExact)
{
    std::string agent;
    // The lambda runs on the stack's thread and writes a local of the test. The test reads it only
    // after exchange() has brought the answer, when that callback has finished.
    onAction([&](ActionRequestRecord *rec) {
        agent = rec->UserAgent;
        EXPECT_STREQ(rec->ActionName, "Browse");
        EXPECT_STREQ(rec->DevUDN, kUdn);
        EXPECT_STREQ(rec->ServiceID, kCdsId);
        answerBrowse(rec);
    });
    const std::string reply = exchange(soapRequest("Browse", browseElement(), "USER-AGENT: Peer/1.0\r\n"));
    // rfind() with position 0 looks at the very start only, so a result of 0 means that the reply
    // begins with this text. The same check is used throughout.
    ASSERT_EQ(reply.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << reply;
    EXPECT_EQ(agent, "Peer/1.0");
    const std::string b = body(reply);
    const std::string prefix = std::string(kEnvelopeStart) + "<s:Body>\n";
    // 124 bytes of envelope start and 9 of "<s:Body>\n" make 133. A failure here means the
    // constant changed, not the stack.
    ASSERT_EQ(prefix.size(), 133u);
    EXPECT_EQ(b.rfind(prefix, 0), 0u) << b;
    // The tail is 9 + 1 + 13 = 23 bytes, with a single space between the two closing tags.
    EXPECT_EQ(b.substr(b.size() - 23), "</s:Body> </s:Envelope>");
    EXPECT_EQ(header(reply, "Content-Length"), std::to_string(b.size()));
    EXPECT_NE(b.find("<Result>&lt;DIDL-Lite&gt;&amp;&lt;/DIDL-Lite&gt;</Result>"), std::string::npos) << b;
    EXPECT_EQ(header(reply, "CONTENT-TYPE"), "text/xml; charset=\"utf-8\"");
    EXPECT_EQ(header(reply, "EXT"), "");
    EXPECT_EQ(header(reply, "X-User-Agent"), "tarnivel");

    // Without a User-Agent the callback reads "unknown".
    const std::string plain = soapRequest("Browse", browseElement());
    exchange(plain);
    EXPECT_EQ(agent, "unknown");

    // The client side sends an action to the device and reads the response back.
    IXML_Document *action = UpnpMakeAction("Browse", kCdsType, 1, "ObjectID", "0");
    ASSERT_NE(action, nullptr);
    IXML_Document *response = nullptr;
    // SoapSendAction() takes pointers to non-const characters, so the constants are copied into
    // strings of the test's own.
    std::string url = control();
    std::string type = kCdsType;
    EXPECT_EQ(SoapSendAction(url.data(), type.data(), action, &response), 0);
    ASSERT_NE(response, nullptr);
    DOMString text = ixmlPrintNode(reinterpret_cast<IXML_Node *>(response));
    EXPECT_NE(std::string(text).find("NumberReturned"), std::string::npos) << text;
    ixmlFreeDOMString(text);
    // The caller owns both documents: the response it was given and the action it made, which
    // sending does not use up.
    ixmlDocument_free(response);
    ixmlDocument_free(action);
}

// The head the formatter writes of an answer, or "failed".
std::string formattedHead(int major, int minor, int status, long long length)
{
    membuffer buf;
    membuffer_init(&buf);
    char *block = UpnpCustomHTTPHeadersCopy();
    // The arguments follow the letters of the format string that take one, in the same order, so
    // the two have to be changed together.
    const int rc = http_MakeMessage(&buf, major, minor, "RNsDsSAXcc", status, length, ContentTypeHeader, "EXT:\r\n",
                                    block, "tarnivel");
    // The header block is a copy owned by the caller and is freed before the result is looked at,
    // so both ways out are covered.
    free(block);
    if (rc != 0)
        return "failed";
    // The text is copied by its length before the buffer that holds it is destroyed.
    std::string out(buf.buf, buf.length);
    membuffer_destroy(&buf);
    return out;
}

std::string writtenHead(int major, int minor, int status, long long length, size_t room = 1024)
{
    std::string out(room, '\0');
    // The writer returns the number of bytes it put in place, or 0 when the head does not fit. The
    // string is made as long as the room and then cut to that number.
    const size_t n = soap_write_head(out.data(), room, major, minor, status, length);
    return n ? out.substr(0, n) : "failed";
}

// The head an answer's writer puts in place is the formatter's, byte for byte, with any custom
// headers; one that does not fit is left to the formatter, and answers carry the same head either
// way.
TEST_F(ControlNetnsVeth, AnswerHeadIsTheFormattersHead)
{
    // The two heads are made one after the other and compared byte for byte, so the clock must
    // stand still between them for any time they carry to agree.
    FakeClock clock;
    onAction(answerBrowse);
    struct Version {
        int major, minor;
    };
    const Version kVersions[] = {{1, 1}, {1, 0}, {0, 9}, {2, 0}};
    const int kStatuses[] = {200, 500};
    const long long kLengths[] = {0, 156, 412, 1234567890123LL};
    const std::vector<std::vector<std::string>> kHeaderSets = {
        {}, {"transferMode.dlna.org: Streaming"}, {"a: 1", "contentFeatures.dlna.org: DLNA.ORG_OP=01"}};
    // Each set of headers is tried with 4 versions, 2 statuses and 4 lengths, so 32 pairs of heads
    // a set and 96 in all.
    for (const std::vector<std::string> &headers : kHeaderSets) {
        // Custom headers belong to the stack and stay until removed, so those of the previous
        // round would otherwise add up.
        UpnpRemoveAllCustomHTTPHeaders();
        for (const std::string &h : headers)
            ASSERT_EQ(UpnpAddCustomHTTPHeader(h.c_str()), 0);
        for (const Version &v : kVersions)
            for (int status : kStatuses)
                for (long long length : kLengths)
                    EXPECT_EQ(writtenHead(v.major, v.minor, status, length), formattedHead(v.major, v.minor, status, length))
                        << v.major << "." << v.minor << " " << status << " " << length << " with " << headers.size();
        const std::string whole = writtenHead(1, 1, 200, 156);
        // Room of exactly the head's size is enough and one byte less is not, so the writer needs
        // no space for a terminating zero.
        EXPECT_EQ(writtenHead(1, 1, 200, 156, whole.size()), whole);
        EXPECT_EQ(writtenHead(1, 1, 200, 156, whole.size() - 1), "failed");
    }
    // a block too large for the room in place
    std::vector<std::string> large;
    // Each of these headers is 1 + 2 + 250 = 253 characters, so the five alone make 1265 and
    // cannot fit into the 1024 bytes that writtenHead() offers.
    for (char c : {'a', 'b', 'c', 'd', 'e'})
        ASSERT_EQ(UpnpAddCustomHTTPHeader(large.emplace_back(std::string(1, c) + ": " + std::string(250, c)).c_str()), 0);
    EXPECT_EQ(writtenHead(1, 1, 200, 156), "failed");
    EXPECT_NE(formattedHead(1, 1, 200, 156), "failed");
    // The first round still has the large headers and so goes by the formatter. The second removes
    // them, and the head fits in place; swapping the two values would leave the formatter's way
    // untried.
    for (bool inPlace : {false, true}) {
        if (inPlace)
            UpnpRemoveAllCustomHTTPHeaders();
        for (const auto &[request, status] :
             {std::pair(soapRequest("Browse", browseElement()), 200),
              std::pair(soapRequest("Browse", browseElement(), "", "text/plain"), 500)}) {
            const std::string reply = exchange(request);
            const size_t headEnd = reply.find("\r\n\r\n");
            ASSERT_NE(headEnd, std::string::npos) << reply;
            // The expected head is made after the reply, with the custom headers still in force
            // and the length of the body that really came. A head with a wrong length would
            // therefore differ.
            EXPECT_EQ(reply.substr(0, headEnd + 4), formattedHead(1, 1, status, static_cast<long long>(body(reply).size())))
                << (inPlace ? "in place" : "formatted");
        }
    }
}

// Control requests are answered on the loop's own thread; one whose answer takes long (here a
// callback that waits) does not hold the others: they are read and answered meanwhile, and the
// long one when it is done.
TEST_F(ControlNetnsVeth, ALongAnswerDoesNotHoldTheOthers)
{
    std::mutex holdMutex;
    std::condition_variable released;
    bool release = false;
    std::atomic<int> holding{0};
    onAction([&](ActionRequestRecord *rec) {
        if (strcmp(rec->ActionName, "Hold") == 0) {
            // Counted before waiting, so that the test can see the handler has been entered.
            ++holding;
            std::unique_lock lock(holdMutex);
            released.wait(lock, [&] { return release; });
        }
        answerBrowse(rec);
    });
    std::atomic<bool> heldDone{false};
    std::string held;
    std::thread first([&] {
        // The text is stored before the flag is set, and the test reads it only after join().
        held = exchange(soapRequest("Hold", browseElement("Hold")));
        heldDone = true;
    });
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Ends when the handler is reached, when the request came back without reaching it, or after
    // ten seconds, so a broken server fails the test instead of hanging it.
    while (holding == 0 && !heldDone && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::yield();
    EXPECT_NE(holding.load(), 0) << "the held request never reached its handler";
    // These run while the held callback still waits. If it kept the loop's thread, none of them
    // could be answered.
    for (int i = 0; i < 3; ++i) {
        const std::string other = exchange(soapRequest("Browse", browseElement()));
        EXPECT_EQ(other.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << other;
    }
    // Checked before the release below; afterwards the held request may finish at any moment.
    EXPECT_FALSE(heldDone) << "answered only once released";
    {
        // The flag is set under the mutex. Otherwise the callback could find it false, miss the
        // notification sent just then, and wait for ever.
        std::lock_guard lock(holdMutex);
        release = true;
    }
    released.notify_all();
    first.join();
    EXPECT_EQ(held.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << held;
    // and the loop goes on as before
    EXPECT_EQ(exchange(soapRequest("Browse", browseElement())).rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
}

TEST_F(ControlNetnsVeth, FaultsByTheTable)
{
    // Gives each action name its own outcome. A name without a branch, such as "Nothing", leaves
    // with neither a result nor an error code, which is a case of its own below.
    onAction([](ActionRequestRecord *rec) {
        const char *name = rec->ActionName;
        if (strcmp(name, "Fail") == 0) {
            rec->ErrCode = 701;
            snprintf(rec->ErrStr, sizeof(rec->ErrStr), "No such object");
        } else if (strcmp(name, "Angle") == 0) {
            rec->ErrCode = 720;
            snprintf(rec->ErrStr, sizeof(rec->ErrStr), "a<b&c");
        } else if (strcmp(name, "Silent") == 0) {
            // The code is set but no text; the answer then carries 501 and "Action Failed", not
            // the 720 given here.
            rec->ErrCode = 720;
        } else if (strcmp(name, "Browse") == 0) {
            answerBrowse(rec);
        }
    });
    // Two hundred elements inside the action itself; nestedAfter() below puts them behind the body
    // instead, so both places are tested.
    std::string deep = "<u:Browse xmlns:u=\"urn:schemas-upnp-org:service:ContentDirectory:1\">";
    for (int i = 0; i < 200; ++i)
        deep += "<a>";
    for (int i = 0; i < 200; ++i)
        deep += "</a>";
    deep += "</u:Browse>";
    const std::string body2 = std::string(kEnvelopeStart) + "<s:Body>" + browseElement() + "</s:Body></s:Envelope>";
    // an action of plain arguments followed by elements nested to the given depth in all
    const auto nestedAfter = [](int depth) {
        // The envelope counts as the first level, hence the loops begin at 1: a depth of 64 adds
        // 63 elements and is accepted, while 65 adds 64 and is refused.
        std::string after;
        for (int i = 1; i < depth; ++i)
            after += "<x>";
        for (int i = 1; i < depth; ++i)
            after += "</x>";
        return std::string(kEnvelopeStart) + "<s:Body>" + browseElement() + "</s:Body>" + after + "</s:Envelope>";
    };
    // Only the start line and the body vary here, for the cases about the control path and about
    // nesting.
    const auto posted = [](const std::string &line, const std::string &b) {
        return line + "\r\nHOST: x\r\nCONTENT-TYPE: text/xml\r\n"
                      "SOAPACTION: \"urn:schemas-upnp-org:service:ContentDirectory:1#Browse\"\r\nCONTENT-LENGTH: " +
               std::to_string(b.size()) + "\r\n\r\n" + b;
    };
    struct Case {
        const char *name;
        std::string request;
        std::string code, text;
    };
    const Case cases[] = {
        {"text/plain", soapRequest("Browse", browseElement(), "", "text/plain"), "401", "Invalid Action"},
        {"element named otherwise", soapRequest("Browse", browseElement("BrowseX")), "-111", "Invalid Action"},
        {"newer service version",
         "POST /cdscontrol HTTP/1.1\r\nHOST: x\r\nCONTENT-TYPE: text/xml\r\n"
         "SOAPACTION: \"urn:schemas-upnp-org:service:ContentDirectory:2#Browse\"\r\nCONTENT-LENGTH: " +
             std::to_string(body2.size()) + "\r\n\r\n" + body2,
         "<none>", "<none>"},
        {"M-POST with only 01-SOAPACTION",
         "M-POST /cdscontrol HTTP/1.1\r\nHOST: x\r\nCONTENT-TYPE: text/xml\r\n"
         "MAN: \"http://schemas.xmlsoap.org/soap/envelope/\"; ns=01\r\n"
         "01-SOAPACTION: \"urn:schemas-upnp-org:service:ContentDirectory:1#Browse\"\r\nCONTENT-LENGTH: " +
             std::to_string(body2.size()) + "\r\n\r\n" + body2,
         "-111", "Invalid Action"},
        {"upper-case type", soapRequest("Browse", browseElement(), "", "TEXT/XML"), "<none>", "<none>"},
        {"type spaced", soapRequest("Browse", browseElement(), "", "text / xml"), "<none>", "<none>"},
        {"html type", soapRequest("Browse", browseElement(), "", "text/html"), "<none>", "<none>"},
        {"type cut short", soapRequest("Browse", browseElement(), "", "text/xm"), "401", "Invalid Action"},
        {"other control path", posted("POST /cdscontrol/ HTTP/1.1", body2), "-1", "Invalid Action"},
        {"control path with a query", posted("POST /cdscontrol?a HTTP/1.1", body2), "-1", "Invalid Action"},
        {"bad XML", soapRequest("Browse", "<u:Browse><broken></u:Browse>"), "501", "XML error"},
        {"deep nesting", soapRequest("Browse", deep), "501", "XML error"},
        {"nesting to the limit after the action", posted("POST /cdscontrol HTTP/1.1", nestedAfter(64)),
         "<none>", "<none>"},
        {"nesting past the limit after the action", posted("POST /cdscontrol HTTP/1.1", nestedAfter(65)), "501",
         "XML error"},
        {"callback error", soapRequest("Fail", browseElement("Fail")), "701", "No such object"},
        {"callback text with markup", soapRequest("Angle", browseElement("Angle")), "720", "a&lt;b&amp;c"},
        {"callback error without text", soapRequest("Silent", browseElement("Silent")), "501", "Action Failed"},
        {"no result", soapRequest("Nothing", browseElement("Nothing")), "501", "Action Failed"},
        {"variable query",
         soapRequest("QueryStateVariable", "<u:QueryStateVariable xmlns:u=\"urn:schemas-upnp-org:control-1-0\">"
                                           "<u:varName>SystemUpdateID</u:varName></u:QueryStateVariable>"),
         "404", "Invalid Var"},
    };
    for (const Case &c : cases) {
        const std::string reply = exchange(c.request);
        const auto [code, text] = fault(reply);
        EXPECT_EQ(code, c.code) << c.name << "\n" << reply;
        EXPECT_EQ(text, c.text) << c.name;
        // A successful answer has no fault to measure, so the checks of its length are skipped.
        if (c.code == "<none>") {
            EXPECT_EQ(reply.rfind("HTTP/1.1 200 ", 0), 0u) << c.name << reply;
            continue;
        }
        EXPECT_EQ(reply.rfind("HTTP/1.1 500 ", 0), 0u) << c.name << reply;
        EXPECT_EQ(header(reply, "Content-Length"), std::to_string(body(reply).size())) << c.name;
        // The fault around code and text takes 395 bytes. "501" with "XML error" makes 3 + 9 + 395
        // = 407; text with markup counts in its escaped form, so "a&lt;b&amp;c" is 12 and gives
        // 410.
        EXPECT_EQ(body(reply).size(), c.code.size() + c.text.size() + 395) << c.name;
    }
    // The 701 fault of the table: 3 + 14 + 395.
    EXPECT_EQ(header(exchange(soapRequest("Fail", browseElement("Fail"))), "Content-Length"), "412");
    // A body over the limit is refused before it is read.
    EXPECT_EQ(exchange("POST /cdscontrol HTTP/1.1\r\nHOST: x\r\nCONTENT-TYPE: text/xml\r\nSOAPACTION: "
                       "\"urn:schemas-upnp-org:service:ContentDirectory:1#Browse\"\r\nCONTENT-LENGTH: 300001\r\n\r\n")
                  .rfind("HTTP/1.1 413 ", 0),
              0u);

    // The client side reads a fault as its UPnP code.
    IXML_Document *action = UpnpMakeAction("Fail", kCdsType, 0, nullptr);
    IXML_Document *response = nullptr;
    std::string url = control();
    std::string type = kCdsType;
    EXPECT_EQ(SoapSendAction(url.data(), type.data(), action, &response), 701);
    // A fault may or may not leave a document behind, so it is freed only if there is one.
    if (response)
        ixmlDocument_free(response);
    ixmlDocument_free(action);
    char *value = nullptr;
    EXPECT_EQ(SoapGetServiceVarStatus(url.data(), "SystemUpdateID", &value), 404);
    // A failed query must leave the caller's pointer alone; otherwise the caller would not know
    // whether there is something to free.
    EXPECT_EQ(value, nullptr);
}

// Texts that end inside a character reference or an unclosed CDATA section: the XML parser
// would read past the end of its copy of them. Each road by which a peer's text reaches it
// refuses them as malformed.
namespace {

const std::vector<std::pair<const char *, std::string>> &textsEndingInsideMarkup()
{
    // Built once and returned by reference, so the server's answers and the loop of the test see
    // the same texts in the same order. The last one also ends on the first byte of a two-byte
    // UTF-8 character.
    static const std::vector<std::pair<const char *, std::string>> texts = {
        {"character reference", "<a>&#"},
        {"hexadecimal reference after the root", "<a>x</a>&#x1F"},
        {"request cut inside a reference",
         std::string(kEnvelopeStart) + "<s:Body><u:Browse xmlns:u=\"urn:schemas-upnp-org:service:ContentDirectory:1\">"
                                       "<ObjectID>&#48"},
        {"CDATA section left open", "<a><![CDATA[x\xc3"},
    };
    return texts;
}

} // namespace

TEST_F(ControlNetnsVeth, TextsEndingInsideMarkupAreMalformedOnEveryRoad)
{
    // Must still be 0 at the end: a malformed request may not get as far as the device's callback.
    std::atomic<int> actions{0};
    onAction([&](ActionRequestRecord *rec) {
        ++actions;
        answerBrowse(rec);
    });
    // an event is read only for a subscription: one of a control point of this stack
    ControlPoint cp;
    // With an unknown SID the body would not be read at all, and the test would see 412 and prove
    // nothing about the parser.
    const std::string publisherSid = subscribeOwnControlPoint(cp);
    ASSERT_FALSE(publisherSid.empty());
    // Prepares one answer for each text, matching the one download that each round of the loop
    // makes.
    qm::test::FakeDescriptionServer descriptions([] {
        std::vector<qm::test::FakeDescriptionServer::Answer> answers;
        for (const auto &[name, text] : textsEndingInsideMarkup())
            answers.push_back({qm::test::FakeDescriptionServer::okAnswer(text)});
        return answers;
    }());
    for (const auto &[name, text] : textsEndingInsideMarkup()) {
        // a SOAP request: the answer to malformed XML
        const std::string request = "POST /cdscontrol HTTP/1.1\r\nHOST: x\r\nCONTENT-TYPE: text/xml\r\n"
                                    "SOAPACTION: \"urn:schemas-upnp-org:service:ContentDirectory:1#Browse\"\r\n"
                                    "CONTENT-LENGTH: " +
                                    std::to_string(text.size()) + "\r\n\r\n" + text;
        const std::string reply = exchange(request);
        EXPECT_EQ(reply.rfind("HTTP/1.1 500 ", 0), 0u) << name << "\n" << reply;
        EXPECT_EQ(fault(reply), std::make_pair(std::string("501"), std::string("XML error"))) << name;

        // an event: refused as a malformed body (400); for no subscription it is not read (412)
        EXPECT_EQ(exchange(notifyRequest(publisherSid, text)).rfind("HTTP/1.1 400 ", 0), 0u) << name;
        EXPECT_EQ(exchange(notifyRequest("uuid:a", text)).rfind("HTTP/1.1 412 ", 0), 0u) << name;

        // a description a device serves
        IXML_Document *doc = nullptr;
        EXPECT_EQ(UpnpDownloadXmlDoc(descriptions.location("/description.xml").c_str(), &doc), UPNP_E_INVALID_DESC)
            << name;
        EXPECT_EQ(doc, nullptr) << name;
    }
    // One connection for each text shows that the downloads failed on what was served and not
    // before reaching the server.
    EXPECT_EQ(descriptions.connections(), static_cast<int>(textsEndingInsideMarkup().size()));
    EXPECT_EQ(actions.load(), 0);
    EXPECT_EQ(cp.events(2, 0).size(), 1u) << "only the first event was heard";
}

TEST_F(ControlNetnsVeth, BodiesOfTooManyNodesAreRefusedAtOnce)
{
    // Each within the size limit, and each would cost the library's parser seconds.
    std::string attributes, elements;
    // The attributes run from a0 to a25999. At 6 bytes and the digits each they come to 274,890
    // bytes, and the elements to 104,000, so both bodies are refused for their number of nodes
    // while their size is allowed.
    for (int i = 0; i < 26000; ++i) {
        attributes += " a" + std::to_string(i) + "=\"x\"";
        elements += "<b/>";
    }
    struct Case {
        const char *name;
        std::string action, event;
    };
    // The start tag is left open, so that a case can put its attributes in before closing it.
    const std::string browse = "<u:Browse xmlns:u=\"urn:schemas-upnp-org:service:ContentDirectory:1\"";
    const std::string propertySet = "<e:propertyset xmlns:e=\"urn:schemas-upnp-org:event-1-0\"><e:property>";
    const Case cases[] = {
        {"26,000 attributes", browse + attributes + "><ObjectID>0</ObjectID></u:Browse>",
         propertySet + "<SystemUpdateID" + attributes + ">1</SystemUpdateID></e:property></e:propertyset>"},
        {"26,000 elements", browse + "><ObjectID>0</ObjectID>" + elements + "</u:Browse>",
         propertySet + "<SystemUpdateID>1" + elements + "</SystemUpdateID></e:property></e:propertyset>"},
    };
    std::atomic<int> actions{0};
    onAction([&](ActionRequestRecord *rec) {
        ++actions;
        answerBrowse(rec);
    });
    ControlPoint cp;
    const std::string publisherSid = subscribeOwnControlPoint(cp);
    ASSERT_FALSE(publisherSid.empty());
    // ten times what refusing takes on a loaded machine
    const auto atOnce = std::chrono::milliseconds(250);
    // Measures from before the connection until the whole reply is in, and hands the reply out
    // through its second parameter so that it can be checked as well.
    const auto timed = [](const std::string &request, std::string &reply) {
        const auto start = std::chrono::steady_clock::now();
        reply = exchange(request);
        return std::chrono::steady_clock::now() - start;
    };
    for (const Case &c : cases) {
        const std::string request = soapRequest("Browse", c.action);
        // What is left after the head and the 4 bytes of the blank line is the body. It must be
        // within the limit, or the refusal would be the one for size.
        ASSERT_LT(request.size() - request.find("\r\n\r\n") - 4, static_cast<size_t>(DEFAULT_SOAP_CONTENT_LENGTH));
        std::string reply;
        EXPECT_LT(timed(request, reply), atOnce) << c.name;
        EXPECT_EQ(reply.rfind("HTTP/1.1 500 ", 0), 0u) << c.name << "\n" << reply.substr(0, 400);
        EXPECT_EQ(fault(reply), std::make_pair(std::string("501"), std::string("XML error"))) << c.name;

        // an event for no subscription (none is named by a part of its SID) is not read; one
        // for ours is refused as too large
        ASSERT_LT(c.event.size(), static_cast<size_t>(DEFAULT_SOAP_CONTENT_LENGTH));
        // The second SID is "uuid:" and one more character of the real one. A look-up that
        // compared only the beginning would take it for ours and read the body.
        for (const std::string &sid : {std::string("uuid:unknown"), publisherSid.substr(0, 6)}) {
            EXPECT_LT(timed(notifyRequest(sid, c.event), reply), atOnce) << c.name << " " << sid;
            EXPECT_EQ(reply.rfind("HTTP/1.1 412 ", 0), 0u) << c.name << " " << sid << "\n" << reply.substr(0, 400);
        }
        EXPECT_LT(timed(notifyRequest(publisherSid, c.event), reply), atOnce) << c.name;
        EXPECT_EQ(reply.rfind("HTTP/1.1 400 ", 0), 0u) << c.name << "\n" << reply.substr(0, 400);
    }
    EXPECT_EQ(actions.load(), 0);
    EXPECT_EQ(cp.events(2, 0).size(), 1u) << "only the first event was heard";
}

TEST_F(ControlNetnsVeth, SubscriptionAnswersAndTimeouts)
{
    Subscriber sub;
    const std::string callback = "CALLBACK: <" + sub.url() + ">\r\n";
    struct Case {
        const char *name;
        std::string headers;
        int status;
        std::string timeout;
    };
    // An endless time-out is answered with 300 seconds, a missing one with 1801, and 60 is granted
    // as asked. The CALLBACK must be an absolute URL on the address the request came from, and NT
    // together with SID is refused with 400, even when the SID is unknown.
    const Case cases[] = {
        {"infinite", callback + "NT: upnp:event\r\nTIMEOUT: Second-infinite\r\n", 200, "Second-300"},
        {"no time-out", callback + "NT: upnp:event\r\n", 200, "Second-1801"},
        {"sixty seconds, NT in capitals", callback + "NT: UPNP:EVENT\r\nTIMEOUT: Second-60\r\n", 200, "Second-60"},
        {"NT and SID", callback + "NT: upnp:event\r\nSID: uuid:x\r\n", 400, ""},
        {"other NT", callback + "NT: upnp:other\r\n", 412, ""},
        {"no CALLBACK", "NT: upnp:event\r\n", 412, ""},
        {"relative CALLBACK", "CALLBACK: </event>\r\nNT: upnp:event\r\n", 412, ""},
        {"CALLBACK naming another host", "CALLBACK: <http://10.9.9.9:5000/event>\r\nNT: upnp:event\r\n", 412, ""},
        {"renewal of an unknown SID", "SID: uuid:unknown\r\n", 412, ""},
        {"renewal with NT", "SID: uuid:unknown\r\nNT: upnp:event\r\n", 400, ""},
    };
    for (const Case &c : cases) {
        const std::string reply = subscribe(c.headers);
        EXPECT_EQ(reply.rfind("HTTP/1.1 " + std::to_string(c.status) + " ", 0), 0u) << c.name << reply;
        // A refused subscription has no SID or time-out to look at.
        if (c.status != 200)
            continue;
        EXPECT_EQ(header(reply, "TIMEOUT"), c.timeout) << c.name;
        const std::string sid = header(reply, "SID");
        EXPECT_EQ(sid.rfind("uuid:", 0), 0u) << c.name;
        // "uuid:" is 5 characters and the identifier after it 36.
        EXPECT_EQ(sid.size(), 41u) << c.name;
        EXPECT_EQ(header(reply, "Content-Length"), "0") << c.name;
    }
    // One client may hold only a few subscriptions on a service.
    int refused = 0;
    // Three subscriptions from the cases above still count. With a cap of C, C - 3 of these C + 2
    // attempts fit, and the other 5 are refused whatever C is.
    for (int i = 0; i < GENA_MAX_SUBSCRIPTIONS_PER_CLIENT + 2; ++i)
        refused += subscribe(callback + "NT: upnp:event\r\n").rfind("HTTP/1.1 500 ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(refused, 5) << "three were taken above, the cap is " << GENA_MAX_SUBSCRIPTIONS_PER_CLIENT;
}

TEST_F(ControlNetnsVeth, EventsReachTheSubscriberInOrder)
{
    Subscriber sub;
    // Set before subscribing, because the callback reads it while it accepts; both variables then
    // go into the first event.
    gAcceptCount = 2;
    const std::string reply = subscribe("CALLBACK: <" + sub.url() + ">\r\nNT: upnp:event\r\n");
    ASSERT_EQ(reply.rfind("HTTP/1.1 200 ", 0), 0u) << reply;
    const std::string sid = header(reply, "SID");
    std::vector<std::string> got = sub.wait(1);
    ASSERT_EQ(got.size(), 1u);
    // The expected text is exact down to its line feeds, with the ampersand of the second value
    // escaped.
    const std::string propertySet = "<e:propertyset xmlns:e=\"urn:schemas-upnp-org:event-1-0\">\n<e:property>\n"
                                    "<SystemUpdateID>0</SystemUpdateID>\n</e:property>\n<e:property>\n"
                                    "<ContainerUpdateIDs>a&amp;b</ContainerUpdateIDs>\n</e:property>\n"
                                    "</e:propertyset>\n\n";
    const std::string &first = got[0];
    EXPECT_EQ(first.rfind("NOTIFY /event HTTP/1.1\r\n", 0), 0u) << first;
    EXPECT_EQ(header(first, "SEQ"), "0");
    EXPECT_EQ(header(first, "SID"), sid);
    EXPECT_EQ(header(first, "NT"), "upnp:event");
    EXPECT_EQ(header(first, "NTS"), "upnp:propchange");
    // The length counts one byte more than the property set, so the next check compares only the
    // part that belongs to the set.
    EXPECT_EQ(header(first, "CONTENT-LENGTH"), std::to_string(propertySet.size() + 1));
    EXPECT_EQ(body(first).substr(0, propertySet.size()), propertySet);
    // deviceCallback() has already accepted this SID, so a second acceptance finds nothing waiting
    // for one.
    EXPECT_EQ(UpnpAcceptSubscription(handle_, kUdn, kCdsId, nullptr, nullptr, 0, sid.c_str()), UPNP_E_INVALID_SID)
        << "a subscription is accepted once";

    // A burst of events arrives with its SEQs in order.
    for (int i = 1; i <= 5; ++i) {
        const std::string value = std::to_string(i);
        const char *names[] = {"SystemUpdateID"};
        const char *values[] = {value.c_str()};
        ASSERT_EQ(UpnpNotify(handle_, kUdn, kCdsId, names, values, 1), 0);
    }
    // Six in all: the first event, with key 0, and the burst of five. Event i therefore sits at
    // index i, which the loop below relies on.
    got = sub.wait(6);
    ASSERT_EQ(got.size(), 6u);
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(header(got[i], "SEQ"), std::to_string(i));
        EXPECT_NE(got[i].find("<SystemUpdateID>" + std::to_string(i) + "</SystemUpdateID>"), std::string::npos);
    }

    // A subscriber answering 412 no longer knows the SID: it gets nothing more.
    sub.setStatus(412);
    const char *names[] = {"SystemUpdateID"};
    const char *values[] = {"7"};
    ASSERT_EQ(UpnpNotify(handle_, kUdn, kCdsId, names, values, 1), 0);
    // The seventh message must be answered before the status goes back to 200. Changed sooner, it
    // could be answered with 200, and the subscription would stay.
    ASSERT_EQ(sub.wait(7).size(), 7u);
    sub.setStatus(200);
    ASSERT_EQ(UpnpNotify(handle_, kUdn, kCdsId, names, values, 1), 0);
    // An event that does not come can only be shown by waiting a while: half a second passes and
    // the count is still 7.
    EXPECT_EQ(sub.wait(8, 500).size(), 7u);
    // The renewal is refused because the subscription itself is gone, not merely its events.
    EXPECT_EQ(subscribe("SID: " + sid + "\r\n").rfind("HTTP/1.1 412 ", 0), 0u);
}

TEST_F(ControlNetnsVeth, KeyAdvancesAfterAFailedDeliveryAndExpiredSubscriptionsGo)
{
    // The stack starts again on the fake clock, so that its periodic sweep is due at a known
    // time, GENA_SWEEP_INTERVAL after the start, and not at one read from the machine's clock.
    UpnpFinish();
    FakeClock clock;
    ASSERT_EQ(UpnpInit(nullptr, 49410), 0);
    ASSERT_EQ(UpnpRegisterRootDevice2(UPNPREG_BUF_DESC, kDescription, strlen(kDescription), 1, deviceCallback,
                                      nullptr, &handle_),
              0);
    // Every expiry below comes before the sweep is due, until the sweep's own turn.
    static_assert(GENA_SWEEP_INTERVAL > 30 + 11 + 10);
    std::string url;
    std::string sid;
    {
        // Lives only inside this block. Its destructor closes the socket, so later deliveries to
        // the same URL find nobody; url and sid are kept outside for the steps after it.
        Subscriber gone;
        url = gone.url();
        const std::string reply = subscribe("CALLBACK: <" + url + ">\r\nNT: upnp:event\r\nTIMEOUT: Second-30\r\n");
        sid = header(reply, "SID");
        // The first event has to arrive before the subscriber goes, or that delivery would fail
        // too.
        ASSERT_EQ(gone.wait(1).size(), 1u);
    }
    // Nobody listens now: the next event fails, yet the key moves on.
    const char *names[] = {"SystemUpdateID"};
    const char *values[] = {"1"};
    ASSERT_EQ(UpnpNotify(handle_, kUdn, kCdsId, names, values, 1), 0);
    HandleLock();
    HandleInfo *h = nullptr;
    GetHandleInfo(handle_, &h);
    // The service is looked up once under the lock and stays valid while the device is registered.
    // What hangs on it can change at any time, so each later look takes the lock again.
    service_info *service = FindServiceId(&h->ServiceTable, kCdsId, kUdn);
    HandleUnlock();
    // The delivery job looks its subscription up again when it is done (and so drops one that
    // expired meanwhile): the clock moves only once the key shows the job finished.
    const auto keyOf = [&](const std::string &of) {
        HandleLock();
        subscription *s = GetSubscriptionSID(of.c_str(), service);
        // The key is 0 for a new subscription and grows by one with each finished delivery, failed
        // or not: 1 after the first event, 2 after the next. A subscription not found gives -1.
        const int key = s ? s->ToSendEventKey : -1;
        HandleUnlock();
        return key;
    };
    qm::test::eventually([&] { return keyOf(sid) == 2; });
    // The result of the wait is not used; this check repeats the comparison so that a failure
    // prints the key it stopped at.
    EXPECT_EQ(keyOf(sid), 2);

    EXPECT_EQ(subscribe("SID: " + sid + "\r\nTIMEOUT: Second-30\r\n").rfind("HTTP/1.1 200 ", 0), 0u);
    // The renewal has just granted 30 seconds from the present time, so 31 is one second past its
    // end.
    clock.advanceSeconds(31);
    EXPECT_EQ(subscribe("SID: " + sid + "\r\n").rfind("HTTP/1.1 412 ", 0), 0u) << "an expired SID is not renewed";
    // The sweep removes expired subscriptions nobody looks up.
    Subscriber other;
    const auto subscribeOther = [&] {
        const std::string reply = subscribe("CALLBACK: <" + other.url() + ">\r\nNT: upnp:event\r\nTIMEOUT: Second-10\r\n");
        EXPECT_EQ(reply.rfind("HTTP/1.1 200 ", 0), 0u) << reply;
        const std::string otherSid = header(reply, "SID");
        // Its first event delivered and the delivery done.
        EXPECT_TRUE(qm::test::eventually([&] { return keyOf(otherSid) == 1; })) << otherSid;
    };
    subscribeOther();
    // Only the time of day moves, so the periodic sweep does not run first.
    clock.advanceWallMicros(11 * 1000000LL);
    // The sweep returns how many subscriptions it removed. Only the one just made is left to find,
    // since the first has already gone, and the second call shows that nothing is counted twice.
    EXPECT_EQ(gena_sweep_expired(), 1);
    EXPECT_EQ(gena_sweep_expired(), 0);
    // The periodic sweep takes expired subscriptions away by itself.
    subscribeOther();
    // This passes both the ten seconds of the subscription and the interval of the sweep, so the
    // sweep comes due with something to remove.
    clock.advanceSeconds(GENA_SWEEP_INTERVAL + 1);
    const auto left = [&] {
        HandleLock();
        const int count = service->TotalSubscriptions;
        HandleUnlock();
        return count;
    };
    // The sweep runs on the stack's side and not in this call, so its effect is waited for.
    qm::test::eventually([&] { return left() == 0; });
    EXPECT_EQ(left(), 0);
}

TEST_F(ControlNetnsVeth, AFullEventTableTakesANewRendererOnceDeadSubscribersFail)
{
    // The test fills the table exactly with eight full shares, one of a live subscriber and seven
    // of dead ones; its sums below hold only for this ratio.
    static_assert(GENA_MAX_SUBSCRIPTIONS_PER_SERVICE == 8 * GENA_MAX_SUBSCRIPTIONS_PER_CLIENT);
    const int share = GENA_MAX_SUBSCRIPTIONS_PER_CLIENT;
    // Eight more subscriber addresses beside the other veth address.
    std::vector<std::string> addresses;
    for (int i = 0; i < 8; ++i) {
        addresses.push_back("10.77.0." + std::to_string(40 + i));
        ASSERT_EQ(system(("ip addr add " + addresses.back() + "/32 dev lo").c_str()), 0);
    }
    // Takes the addresses away again however the test ends, also when an ASSERT returns early. The
    // subscribers are declared later and so are destroyed before it, while their addresses still
    // exist.
    struct Removed {
        const std::vector<std::string> &addresses;
        ~Removed()
        {
            for (const std::string &a : addresses)
                EXPECT_EQ(system(("ip addr del " + a + "/32 dev lo").c_str()), 0);
        }
    } removed{addresses};
    // The request must come from the address that its callback URL names, because a callback on
    // another host is refused.
    const auto subscribeFrom = [](const std::string &from, const std::string &url) {
        return exchange("SUBSCRIBE /cdsevent HTTP/1.1\r\nHOST: x\r\nCALLBACK: <" + url + ">\r\nNT: upnp:event\r\n\r\n",
                        from);
    };
    HandleLock();
    HandleInfo *h = nullptr;
    GetHandleInfo(handle_, &h);
    service_info *service = FindServiceId(&h->ServiceTable, kCdsId, kUdn);
    HandleUnlock();
    // how many subscriptions the service holds, how many of them last reached nobody, and how
    // many had their first event sent (or tried)
    enum Which { All, Failing, Sent };
    const auto count = [&](Which which) {
        HandleLock();
        int n = 0;
        // Walks the list under the handle lock, since deliveries change both counters on other
        // threads. Sent means that the key has moved on from 0, which it does after a failed
        // delivery as well.
        for (const subscription *sub = service->subscriptionList; sub; sub = sub->next)
            n += which == All || (which == Failing && sub->failedDeliveries > 0) || (which == Sent && sub->ToSendEventKey > 0)
                     ? 1
                     : 0;
        HandleUnlock();
        return n;
    };

    // A renderer that answers holds its whole share; seven addresses fill the rest of the table
    // with callbacks that refuse every connection.
    Subscriber live;
    for (int i = 0; i < share; ++i)
        ASSERT_EQ(subscribeFrom(otherAddress(), live.url()).rfind("HTTP/1.1 200 ", 0), 0u) << i;
    // Nothing listens on that port, so connecting fails at once and each first event counts as a
    // failed delivery.
    for (int a = 0; a < 7; ++a)
        for (int i = 0; i < share; ++i)
            ASSERT_EQ(subscribeFrom(addresses[a], "http://" + addresses[a] + ":9/dead").rfind("HTTP/1.1 200 ", 0), 0u)
                << addresses[a] << " " << i;
    ASSERT_EQ(live.wait(share).size(), static_cast<size_t>(share));
    // Subscribing is answered before the first event is delivered. Until each delivery has been
    // tried, a dead subscription does not look dead and could not be given up for a newcomer.
    ASSERT_TRUE(qm::test::eventually([&] { return count(Sent) == GENA_MAX_SUBSCRIPTIONS_PER_SERVICE; }))
        << count(Sent);
    ASSERT_EQ(count(All), GENA_MAX_SUBSCRIPTIONS_PER_SERVICE);
    EXPECT_EQ(count(Failing), 7 * share);

    // A new renderer: each of its subscriptions takes a dead one's place.
    Subscriber newcomer(200, addresses[7]);
    // The table is full, so each of these must push out a failing subscription; afterwards 6
    // shares of dead ones are left.
    for (int i = 0; i < share; ++i)
        EXPECT_EQ(subscribeFrom(addresses[7], newcomer.url()).rfind("HTTP/1.1 200 ", 0), 0u) << i;
    EXPECT_EQ(newcomer.wait(share).size(), static_cast<size_t>(share));
    // An address whose own share is full of dead ones makes room in it.
    Subscriber revived(200, addresses[0]);
    EXPECT_EQ(subscribeFrom(addresses[0], revived.url()).rfind("HTTP/1.1 200 ", 0), 0u);
    EXPECT_EQ(revived.wait(1).size(), 1u);
    EXPECT_EQ(count(All), GENA_MAX_SUBSCRIPTIONS_PER_SERVICE);
    // Seven shares were dead at first, the newcomer took the places of one share and this last
    // subscription took one more: 7 * share - share - 1.
    EXPECT_EQ(count(Failing), 6 * share - 1);
    // Subscriptions that answer keep their places: the first renderer's share is still full.
    EXPECT_EQ(subscribeFrom(otherAddress(), live.url()).rfind("HTTP/1.1 500 ", 0), 0u);

    // Dead subscriptions go once enough events in a row reached nobody; those that answer stay.
    const char *names[] = {"SystemUpdateID"};
    const char *values[] = {"1"};
    // The loop starts at 1 because the dead ones have already failed once, on their first event;
    // these rounds bring the failures in a row up to the limit.
    for (int i = 1; i < GENA_MAX_FAILED_DELIVERIES; ++i)
        ASSERT_EQ(UpnpNotify(handle_, kUdn, kCdsId, names, values, 1), 0);
    // What stays is the share of the live subscriber, the share of the newcomer, and the single
    // one of the revived address.
    EXPECT_TRUE(qm::test::eventually([&] { return count(All) == 2 * share + 1; })) << count(All);
    EXPECT_EQ(count(Failing), 0);
    const size_t events = static_cast<size_t>(GENA_MAX_FAILED_DELIVERIES);
    // Each subscription that answers got its first event and one from each round of the loop,
    // GENA_MAX_FAILED_DELIVERIES in all, and a subscriber holds a whole share of them.
    EXPECT_EQ(live.wait(share * events).size(), share * events);
    EXPECT_EQ(newcomer.wait(share * events).size(), share * events);
}

TEST_F(ControlNetnsVeth, ClientSideSubscribesAndReceivesEvents)
{
    const std::string eventUrl =
        "http://" + std::string(UpnpGetServerIpAddress()) + ":" + std::to_string(UpnpGetServerPort()) + "/cdsevent";
    ControlPoint cp;
    int timeout = 5; // raised to the shortest time-out a control point asks for
    char sid[44];
    // The time-out goes in as a wish and comes back as what was granted, so it is a variable and
    // is set anew before the renewal.
    ASSERT_EQ(genaSubscribe(ControlPoint::kHandle, eventUrl.c_str(), &timeout, sid), 0);
    EXPECT_EQ(timeout, CP_MINIMUM_SUBSCRIPTION_TIME);
    EXPECT_EQ(std::string(sid).rfind("uuid:", 0), 0u);
    {
        const auto events = cp.events(1);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].first, 0);
        // The event is reported under the SID that genaSubscribe() returned and not under the
        // publisher's, so a client can match the two.
        EXPECT_EQ(events[0].second.rfind(std::string(sid) + " ", 0), 0u) << "the local SID";
        EXPECT_NE(events[0].second.find("<SystemUpdateID>0</SystemUpdateID>"), std::string::npos) << events[0].second;
    }
    timeout = 40;
    EXPECT_EQ(genaRenewSubscription(ControlPoint::kHandle, sid, &timeout), 0);
    EXPECT_EQ(timeout, 40);
    EXPECT_EQ(genaRenewSubscription(ControlPoint::kHandle, "uuid:unknown", &timeout), UPNP_E_INVALID_SID);
    EXPECT_EQ(genaUnSubscribe(ControlPoint::kHandle, sid), 0);
    // The first call has removed the subscription, so the same SID is now as unknown as one that
    // never existed.
    EXPECT_EQ(genaUnSubscribe(ControlPoint::kHandle, sid), UPNP_E_INVALID_SID);

    // Incoming NOTIFYs that name no subscription, or are malformed, are refused.
    struct Case {
        const char *name;
        std::string request;
        int status;
    };
    const std::string ok = "NT: upnp:event\r\nNTS: upnp:propchange\r\nCONTENT-TYPE: text/xml\r\n";
    // The body is a well-formed, empty property set, so the refusals below come from the headers
    // alone.
    const std::string set = "<e:propertyset xmlns:e=\"urn:schemas-upnp-org:event-1-0\"/>";
    // The case with the bad SEQ names an unknown SID too, yet gets 400 and not 412: the key is
    // checked before the subscription is looked up.
    const Case cases[] = {
        {"no SID", "NOTIFY / HTTP/1.1\r\nHOST: x\r\nSEQ: 0\r\n" + ok, 412},
        {"bad SEQ", "NOTIFY / HTTP/1.1\r\nHOST: x\r\nSID: uuid:a\r\nSEQ: x\r\n" + ok, 400},
        {"other NTS",
         "NOTIFY / HTTP/1.1\r\nHOST: x\r\nSID: uuid:a\r\nSEQ: 1\r\nNT: upnp:event\r\nNTS: upnp:other\r\n", 412},
        {"unknown SID", "NOTIFY / HTTP/1.1\r\nHOST: x\r\nSID: uuid:a\r\nSEQ: 1\r\n" + ok, 412},
    };
    for (const Case &c : cases) {
        // The cases give only the first headers; the length, the blank line and the body are added
        // here for all of them.
        const std::string request =
            c.request + "CONTENT-LENGTH: " + std::to_string(set.size()) + "\r\n\r\n" + set;
        EXPECT_EQ(exchange(request).rfind("HTTP/1.1 " + std::to_string(c.status) + " ", 0), 0u) << c.name;
    }
}
