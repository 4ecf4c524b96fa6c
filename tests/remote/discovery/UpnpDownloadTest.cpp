/*
 * Downloads device descriptions from a scripted local HTTP server and checks the request text, the
 * answers that count as a document, the size limit and what ends a read. The server is given its
 * answers in the order of the fetches. The fetch helper turns the C result, a return code plus an
 * allocated document, into one string to compare. Tests that shorten the process-wide waits in
 * upnp_durations rely on TearDown to restore them. The last test feeds a saved server answer
 * through the download and on into the DOM parser.
 */
#include "remote/discovery/DomNode.h"
#include "remote/discovery/UpnpHttpUtil.h"
#include "remote/discovery/UpnpTask.h"

#include "fakes/FakeDescriptionServer.h"
#include "remote/discovery/DiscoveryFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

using namespace qm::discovery;
using qm::test::FakeDescriptionServer;

namespace {

// It begins with the XML declaration because the download looks for one: StatusLines shows a 200
// answer whose body lacks it being refused.
const std::string kDesc = "<?xml version=\"1.0\"?>\r\n<root><device><friendlyName>Kitchen</friendlyName></device></root>";

struct Download : ::testing::Test {
    // upnp_durations is global, so waits shortened by one test would carry over into the next.
    // These values are 5 s for the whole read wait and 200 ms for a slice.
    void TearDown() override
    {
        upnp_durations.downloadReadWaitUsec = 5000000;
        upnp_durations.waitSliceUsec = 200000;
    }
    // The document, or "<failed>".
    static std::string fetch(const std::string &location, const char *userAgent = "VLM_HHP_test",
                             char *localAddr = nullptr)
    {
        // Starts as null so that the failure branch can tell that no document was handed out.
        char *doc = nullptr;
        const int rc = UPnPDownloadXmlDoc2(userAgent, location.c_str(), &doc, localAddr, nullptr, 0);
        if (rc != 1) {
            // A failure must be exactly -1 and must leave the pointer null, so there is nothing to
            // free on this path.
            EXPECT_EQ(rc, -1);
            EXPECT_EQ(doc, nullptr);
            return "<failed>";
        }
        std::string out = doc;
        // The document is allocated with malloc and belongs to the caller, so it is copied into
        // the string before it is freed.
        std::free(doc);
        return out;
    }
};

} // namespace

TEST_F(Download, RequestLinesAndTheDocumentFromItsDeclarationOn)
{
    FakeDescriptionServer server({{FakeDescriptionServer::okAnswer(kDesc)}, {FakeDescriptionServer::okAnswer(kDesc)}});
    // 15 characters of dotted IPv4 text and the NUL fit exactly.
    char local[16] = {};
    EXPECT_EQ(fetch(server.location("/desc.xml"), "VLM_HHP_test", local), kDesc);
    EXPECT_STREQ(local, "127.0.0.1");
    // A null user agent is allowed; the second request below shows the default text sent in its
    // place.
    EXPECT_EQ(fetch(server.location("/desc.xml"), nullptr), kDesc);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    const std::string host = "HOST: 127.0.0.1:" + std::to_string(server.port()) + "\r\n";
    // The whole request is compared as one string, so the order of the headers and their spacing
    // count too.
    EXPECT_EQ(requests[0], "GET /desc.xml HTTP/1.0\r\n" + host + "USER-AGENT: VLM_HHP_test\r\nACCEPT-LANGUAGE: en-us\r\n\r\n");
    EXPECT_EQ(requests[1], "GET /desc.xml HTTP/1.0\r\n" + host + "USER-AGENT: PROTOTYPE/1.0\r\nACCEPT-LANGUAGE: en-us\r\n\r\n");
}

TEST_F(Download, StatusLines)
{
    struct Case {
        const char *what;
        std::string answer;
        bool accepted;
    };
    // Each refused answer but the last still carries kDesc, so its status line or headers cause
    // the refusal and not a missing document. The 204 case shows that success is not limited to
    // status 200.
    const Case cases[] = {
        {"continue, then ok", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: " +
                                  std::to_string(kDesc.size()) + "\r\n\r\n" + kDesc,
         true},
        {"lower-case protocol", "http/1.0 204 No Content\r\n\r\n" + kDesc, true},
        {"moved", "HTTP/1.1 301 Moved Permanently\r\nLocation: http://127.0.0.1:1/x\r\n\r\n" + kDesc, false},
        {"not found", "HTTP/1.1 404 Not Found\r\n\r\n" + kDesc, false},
        {"no status line", "Server: x\r\n\r\n" + kDesc, false},
        {"only an interim answer", "HTTP/1.1 100 Continue\r\n\r\n" + kDesc, false},
        {"no end of the headers", "HTTP/1.1 200 OK\r\nServer: x\r\n" + kDesc, false},
        {"short status line", "HTTP/1.1\r\n\r\n" + kDesc, false},
        {"body without a declaration", FakeDescriptionServer::okAnswer("<root><device/></root>"), false},
    };
    for (const Case &c : cases) {
        FakeDescriptionServer server({{c.answer}});
        EXPECT_EQ(fetch(server.location("/d.xml")) == kDesc, c.accepted) << c.what;
        // One connection per case means that a refused answer is not retried and that the Location
        // header of the 301 is not followed.
        EXPECT_EQ(server.connections(), 1) << c.what << ": no second request";
    }
}

TEST_F(Download, TheAnswerMustStayBelowItsLimit)
{
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: ";
    // Builds an answer of exactly total bytes. The 5 stands for the digits of the length and the 4
    // for the two line ends after it, which holds only for bodies of 10000 to 99999 bytes; the
    // size assertions below catch anything else.
    auto answerOf = [&](size_t total) {
        // Content-Length of five digits, so the header's size is fixed.
        const size_t bodySize = total - (head.size() + 5 + 4);
        // The filler is blanks behind the closing tag, so the document still starts with kDesc.
        std::string body = kDesc + std::string(bodySize - kDesc.size(), ' ');
        return head + std::to_string(bodySize) + "\r\n\r\n" + body;
    };
    // The limit covers headers and body together: UPNP_XML_DOC_MAX - 1 bytes pass, one more is
    // refused as a whole and not cut short.
    const std::string atLimit = answerOf(UPNP_XML_DOC_MAX - 1);
    const std::string over = answerOf(UPNP_XML_DOC_MAX);
    ASSERT_EQ(atLimit.size(), size_t(UPNP_XML_DOC_MAX - 1));
    ASSERT_EQ(over.size(), size_t(UPNP_XML_DOC_MAX));
    FakeDescriptionServer server({{atLimit}, {over}});
    const std::string doc = fetch(server.location("/big.xml"));
    EXPECT_EQ(doc.size(), atLimit.size() - (head.size() + 5 + 4));
    EXPECT_EQ(doc.compare(0, kDesc.size(), kDesc), 0);
    EXPECT_EQ(fetch(server.location("/big.xml")), "<failed>");
}

TEST_F(Download, WithoutContentLengthTheReadEndsAtCloseOrSilence)
{
    // With the normal waits the held-open connection would cost 5 s; here silence ends the read
    // after 40 ms.
    upnp_durations.waitSliceUsec = 2000;
    upnp_durations.downloadReadWaitUsec = 40000;
    const std::string answer = "HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\n\r\n" + kDesc;
    // The first connection closes after its answer. The second stays open, and without a
    // Content-Length only the elapsed wait can end that read.
    FakeDescriptionServer server({{answer}, {answer, /*holdOpen=*/true}});
    EXPECT_EQ(fetch(server.location("/d.xml")), kDesc);
    EXPECT_EQ(fetch(server.location("/d.xml")), kDesc) << "silence ends the read, the answer so far counts";
}

TEST_F(Download, BadLocationsAndUnreachableDevices)
{
    // Host names are not resolved; the address has to be dotted IPv4.
    EXPECT_EQ(fetch("http://speaker.local/desc.xml"), "<failed>");
    EXPECT_EQ(fetch("short"), "<failed>");
    char *doc = nullptr;
    EXPECT_EQ(UPnPDownloadXmlDoc("x", nullptr, &doc, nullptr), -1);
    // A location from the network must not add header lines to the request.
    FakeDescriptionServer server({{FakeDescriptionServer::okAnswer(kDesc)}});
    EXPECT_EQ(fetch(server.location("/d.xml\r\nX-Injected: 1")), "<failed>");
    // No connection at all shows that the location is refused before anything is sent.
    EXPECT_EQ(server.connections(), 0);
    // Nothing listens: refused at once on every try.
    EXPECT_EQ(fetch("http://127.0.0.1:1/desc.xml"), "<failed>");
}

TEST_F(Download, StockDlnaServerDescriptionIsFetchedAndParses)
{
    // What minidlna 1.3.0 sends for its root description, saved byte for byte.
    const std::string answer = qm::test::discoveryFixture("minidlna-rootDesc.http");
    ASSERT_FALSE(answer.empty());
    FakeDescriptionServer server({{answer}});
    // Not const, because doc.data() is handed to the parser below; the string stays in scope until
    // the tree is freed.
    std::string doc = fetch(server.location("/rootDesc.xml"));
    ASSERT_EQ(doc.compare(0, 5, "<?xml"), 0) << doc;

    DomParser parser{};
    ASSERT_EQ(InitializeCParser(&parser, doc.data(), int32_t(doc.size())), 1);
    ASSERT_EQ(ParseXmlData(&parser), 1);
    DomNode *root = GetDocumentElementDomDocument(parser.document);
    char value[256];
    ASSERT_EQ(GetFirstElementItem(root, "friendlyName", value, sizeof value), 1);
    EXPECT_STREQ(value, "Test Library");
    ASSERT_EQ(GetFirstDocumentItem(root, "UDN", value, sizeof value), 1);
    EXPECT_STREQ(value, "uuid:4d696e69-444c-164e-9d41-7684d15a7e15");
    DomNode *services = GetElementsByTagNameDomElement(root, "service");
    EXPECT_EQ(GetLengthDomNodeList(services), 3);
    ASSERT_EQ(GetFirstDocumentItem(ItemDomNodeList(services, 0), "controlURL", value, sizeof value), 1);
    EXPECT_STREQ(value, "/ctl/ContentDir");
    // The node list is an allocation of its own and is released separately, before the document
    // whose nodes it lists.
    FreeDomNodeList(services);
    ASSERT_EQ(GetLastDocumentItem(root, "url", value, sizeof value), 1);
    EXPECT_STREQ(value, "/icons/lrg.jpg");
    // The first child of root's parent must carry the namespace, so the XML declaration leaves no
    // node ahead of it.
    EXPECT_STREQ(GetAttributeDomElement(root->parentNode->firstChild, "xmlns"), "urn:schemas-upnp-org:device-1-0");
    FreeDomDocument(parser.document);
}
