// The media server's control and eventing over the real stack, as DLNA clients use it: Browse,
// Search, the vendor actions, the access rules, DIDL-Lite, paging and the events of the
// ContentDirectory, with raw requests, curl and xmllint as peers.

#include "EngineTestSupport.h"
#include "MediaDbFixture.h"
#include "support/EventSubscriber.h"
#include "support/Netns.h"
#include "support/Shell.h"
#include "upnp/FakeClock.h"

#include "dms/dlna/DLNA_AllowAccess.h"
#include "dms/engine/ZLT_Engine.h"
#include "dms/server/DMS_Server.h"
#include "dms/server/UpnpEvent.h"
#include "upnp/api/UpnpApi.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace {

// The service type is needed twice in a request, in the SOAPACTION header and as the namespace of
// the action element, and both must name the same service.
const char kCdsType[] = "urn:schemas-upnp-org:service:ContentDirectory:1";

const char kCmsType[] = "urn:schemas-upnp-org:service:ConnectionManager:1";

// The arguments are pasted in as they are, so a caller must pass finished XML and escape any
// markup meant as text. The type defaults to the ContentDirectory; ConnectionManager actions have
// to name theirs.
std::string envelope(const std::string &action, const std::string &args, const char *type = kCdsType)
{
    return "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body><u:" +
           action + " xmlns:u=\"" + type + "\">" + args + "</u:" + action + "></s:Body></s:Envelope>";
}

// Start and count are signed so that a test can also send values a client should not, such as a
// start of -3.
std::string browseArgs(const std::string &id, const std::string &flag, int start, int count,
                       const std::string &sort = "")
{
    return "<ObjectID>" + id + "</ObjectID><BrowseFlag>" + flag + "</BrowseFlag><Filter>*</Filter><StartingIndex>" +
           std::to_string(start) + "</StartingIndex><RequestedCount>" + std::to_string(count) +
           "</RequestedCount><SortCriteria>" + sort + "</SortCriteria>";
}

// The text of the first element of that name in an XML text ("<none>" when absent).
std::string elementText(const std::string &xml, const char *name)
{
    // Parsing undoes one level of escaping. A Result element, which carries its DIDL-Lite as
    // escaped text, therefore comes back as XML that can be parsed again.
    IXML_Document *doc = nullptr;
    if (ixmlParseBufferEx(xml.c_str(), &doc) != IXML_SUCCESS)
        return "<unparsable>";
    std::string out = "<none>";
    if (IXML_NodeList *list = ixmlDocument_getElementsByTagName(doc, name)) {
        IXML_Node *child = ixmlNode_getFirstChild(ixmlNodeList_item(list, 0));
        out = child ? ixmlNode_getNodeValue(child) : "";
        ixmlNodeList_free(list);
    }
    ixmlDocument_free(doc);
    return out;
}

// The id attributes of the containers and items of a DIDL-Lite text, in document order.
std::vector<std::string> objectIds(const std::string &didl)
{
    std::vector<std::string> ids;
    IXML_Document *doc = nullptr;
    if (ixmlParseBufferEx(didl.c_str(), &doc) != IXML_SUCCESS)
        return {"<unparsable>"};
    // The root is taken to be the document's first node. Only its direct children are visited, so
    // ids deeper in the tree are not collected.
    IXML_Node *root = ixmlNode_getFirstChild(reinterpret_cast<IXML_Node *>(doc));
    for (IXML_Node *n = ixmlNode_getFirstChild(root); n; n = ixmlNode_getNextSibling(n))
        if (const char *id = ixmlElement_getAttribute(reinterpret_cast<IXML_Element *>(n), "id"))
            ids.emplace_back(id);
    ixmlDocument_free(doc);
    return ids;
}

// Each test gets a filled library and a running engine on a free port. Requests go out as raw HTTP
// text from a second address, pass through post() and come back split into headers and body;
// action(), browse() and search() only build the arguments on top of it.
class ServerControlNetnsVeth : public qm::test::MediaDbTest {
protected:
    void SetUp() override
    {
        QM_REQUIRE_NETNS();
        MediaDbTest::SetUp();
        // The library is filled before the engine starts, and the tests then find the update id at
        // 0. Rows written straight to the tables do not count as changes.
        addContent();
        port_ = freeEnginePort();
        engine_ = startEngineForTests(port_, "5a6b7c8d-0000-1111-2222-333344445555");
        ASSERT_NE(engine_, nullptr);
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even when SetUp ended early, so there may be no engine to
        // stop. When there is one, it goes before the base class clears up, because it answers
        // from that database.
        if (engine_) {
            Engine_Stop(engine_);
            Engine_Terminate(engine_, 1);
        }
        MediaDbTest::TearDown();
    }

    void addContent()
    {
        // Folder F gets 40 sub-folders and 10 songs, the 50 children that the paging test counts
        // on. The songs under D have no container row, which is why the root lists F alone.
        ZLT_makeDBWithContainerInfo(ZLT_DB_MAIN, "F", "0", "Folder", ZLT_CLASS_CONTAINER, 1, 1, "", "", "");
        for (int i = 0; i < 40; ++i) {
            // Two digits make the text order match the number order: "sub 02" sorts before "sub
            // 10", where "sub 2" would sort after it.
            char id[16], title[16];
            snprintf(id, sizeof id, "S%02d", i);
            snprintf(title, sizeof title, "sub %02d", i);
            ZLT_makeDBWithContainerInfo(ZLT_DB_MAIN, id, "F", title, ZLT_CLASS_CONTAINER, 1, 1, "", "", "");
        }
        for (int i = 0; i < 10; ++i)
            addSong("M" + std::to_string(i), "F", "song " + std::to_string(i), "Pop", "2012-01-0" + std::to_string(i));
        // Each "&" takes five characters once escaped, so this title grows from 300 to 1500
        // characters. It is the case of a title too long to be written out.
        const std::string many(300, '&');
        const struct {
            const char *id, *title, *genre, *date;
        } special[] = {{"D1", "Rock & Roll", "Rock", "2012-11-01 00:00:00.000"},
                       {"D2", "It's", "Rock", "2002"},
                       {"D3", "50%\"", "R&B", ""},
                       {"D4", many.c_str(), "Rock", "2004"}};
        for (const auto &s : special)
            addSong(s.id, "D", s.title, s.genre, s.date);
        // A resource of known size, and one whose size is not known.
        ZLT_insertResRow(ZLT_DB_MAIN, "D1", "/DLNA/D1.mp3", "http-get:*:audio/mpeg:*", 4000, "/m/D1.mp3", "/m/D1.mp3",
                         1, "0x0", 1000);
        // The size of 0 stands for a size not known and must not appear in the answer as size="0".
        // The length of 1000 comes out as a duration of 00:00:01.
        ZLT_insertResRow(ZLT_DB_MAIN, "D2", "/DLNA/D2.mp3", "http-get:*:audio/mpeg:*", 0, "/m/D2.mp3", "/m/D2.mp3", 1,
                         "0x0", 1000);
        // The category rows are drawn from the songs already stored, so this loop has to come
        // after every addSong.
        for (int category : {ZLT_TB_ALBUM, ZLT_TB_ARTIST, ZLT_TB_GENRE, ZLT_TB_YEAR, ZLT_TB_MOOD})
            ZLT_appendKXDependItemsOnlyiOS(ZLT_DB_MAIN, category);
    }

    void addSong(const std::string &id, const char *parent, const std::string &title, const char *genre,
                 const std::string &date)
    {
        const std::string path = "/m/" + id + ".mp3";
        // All songs share one artist, album and year, so the album category has a single entry,
        // al_0. The year 1999 differs from the stored dates on purpose: it shows which of the two
        // an answer uses.
        ZLT_insertAudioRow(ZLT_DB_MAIN, id.c_str(), parent, path.c_str(), title.c_str(), "audio/mpeg", ZLT_CLASS_AUDIO,
                           1, 100, "", "", date.c_str(), "", "", 0, 0, 0, "Abba", genre, "Gold", 0, 0, 0, "1999", 0, 0,
                           "", 1000, 1);
    }

    std::string ip() const { return UpnpGetServerIpAddress(); }
    // The server holds one of two addresses and the client takes the other, so requests come from
    // a peer and not from the server's own address.
    std::string otherIp() const { return ip() == "10.77.0.2" ? "10.77.0.3" : "10.77.0.2"; }

    HttpReply post(const std::string &path, const std::string &action, const std::string &body,
                   const std::string &from = {}, const std::string &agent = "Renderer/1.0",
                   const std::string &type = "text/xml; charset=\"utf-8\"")
    {
        // The path picks the service for the SOAPACTION header only. The body arrives ready made,
        // so the caller must have built its envelope with the matching type.
        const std::string service = path == "/DLNA/cmscontrol" ? kCmsType : kCdsType;
        const std::string request = "POST " + path + " HTTP/1.1\r\nHOST: " + ip() + ":" + std::to_string(port_) +
                                    "\r\nCONTENT-TYPE: " + type + "\r\nSOAPACTION: \"" + service + "#" + action +
                                    "\"\r\nUSER-AGENT: " + agent + "\r\nCONTENT-LENGTH: " +
                                    std::to_string(body.size()) + "\r\n\r\n" + body;
        return splitReply(qm::test::exchangeFrom(from.empty() ? otherIp() : from, ip(), port_, request));
    }
    HttpReply action(const std::string &name, const std::string &args, const std::string &from = {},
                     const std::string &agent = "Renderer/1.0")
    {
        return post("/DLNA/cdscontrol", name, envelope(name, args), from, agent);
    }
    HttpReply browse(const std::string &id, int start, int count, const std::string &flag = "BrowseDirectChildren",
                     const std::string &sort = "")
    {
        return action("Browse", browseArgs(id, flag, start, count, sort));
    }
    // The criteria go into the XML unescaped: quotes are fine there, but "&" or "<" would have to
    // be escaped by the caller. Container 0 makes the search cover the whole library.
    HttpReply search(const std::string &criteria, int start, int count)
    {
        return action("Search", "<ContainerID>0</ContainerID><SearchCriteria>" + criteria +
                                    "</SearchCriteria><Filter>*</Filter><StartingIndex>" + std::to_string(start) +
                                    "</StartingIndex><RequestedCount>" + std::to_string(count) +
                                    "</RequestedCount><SortCriteria></SortCriteria>");
    }
    static std::string faultCode(const HttpReply &r) { return elementText(r.body, "errorCode"); }

    // xmllint serves as a second opinion, independent of the parser used in elementText. Its
    // messages are captured ahead of the exit code, so the comparison holds only when it returned
    // 0 and printed nothing.
    bool wellFormed(const std::string &xml)
    {
        const std::string file = dir + "/check.xml";
        std::ofstream(file, std::ios::binary) << xml;
        return qm::test::runCommand("xmllint --noout " + file + " 2>&1; echo rc=$?") == "rc=0\n";
    }

    // This is the running engine's own table, so entries set or removed here take effect on the
    // next request without a restart.
    AllowTable *table() const { return engine_->server->rootDevice->allowTable; }

    uint16_t port_ = 0;
    EngineInfo *engine_ = nullptr;
    // Empty unless a test installs a fake clock. As a member it is destroyed after TearDown has
    // returned, and so outlives the engine; a local in the test body would be gone too early.
    std::optional<FakeClock> clock_;
};

} // namespace

TEST_F(ServerControlNetnsVeth, BrowseOfTheRootOverCurl)
{
    const std::string body = dir + "/body", head = dir + "/head", request = dir + "/request";
    // The temporary stream is closed at the end of this statement, so the file is complete on disk
    // before curl reads it.
    std::ofstream(request) << envelope("Browse", browseArgs("0", "BrowseDirectChildren", 0, 0));
    qm::test::runCommand("curl -s --max-time 10 --interface " + otherIp() + " -H 'SOAPACTION: \"" + kCdsType +
                         "#Browse\"' -H 'Content-Type: text/xml; charset=\"utf-8\"' --data-binary @" + request +
                         " -D " + head + " -o " + body + " http://" + ip() + ":" + std::to_string(port_) +
                         "/DLNA/cdscontrol");
    const HttpReply reply{qm::test::readWholeFile(head), qm::test::readWholeFile(body)};
    ASSERT_EQ(reply.status(), 200) << reply.headers << reply.body;
    const std::string prefix = "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                               "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body>\n";
    ASSERT_EQ(prefix.size(), 133u);
    // rfind with position 0 can match only at the very start, so this reads as "begins with". The
    // other tests use the same form.
    EXPECT_EQ(reply.body.rfind(prefix, 0), 0u) << reply.body;
    EXPECT_EQ(reply.header("Content-Length"), std::to_string(reply.body.size()));
    // The 133 bytes of the prefix and the 23 bytes that close the envelope are cut off, leaving
    // the action's response. Together they are the 156 in the next check.
    const std::string response = reply.body.substr(133, reply.body.size() - 133 - 23);
    EXPECT_EQ(std::stoul(reply.header("Content-Length")), response.size() + 156);
    const std::string result = elementText(reply.body, "Result");
    // A requested count of 0 asks for everything. Categories such as "mood" can be browsed by id
    // but are not listed in the root.
    EXPECT_EQ(objectIds(result), std::vector<std::string>{"F"});
    EXPECT_TRUE(wellFormed(result)) << result;
    EXPECT_EQ(elementText(reply.body, "UpdateID"), "0");
    EXPECT_EQ(reply.header("EXT"), "");
    EXPECT_EQ(reply.header("transferMode.dlna.org"), "Streaming") << reply.headers;
}

TEST_F(ServerControlNetnsVeth, PagesPutItemsAfterContainers)
{
    struct Case {
        int start, count;
        size_t returned;
        std::string first, last;
    };
    // F has 40 folders at positions 0 to 39 and 10 songs at 40 to 49. Start 30 gives S30 to S39
    // and then all ten songs, 20 in total; start 45 skips five songs and gives M5 to M9. A page
    // holds at most 30, also when 0 or 100 are asked for, and a negative start counts as 0. Songs
    // carry their parent in the id, folders do not.
    const Case cases[] = {
        {30, 30, 20, "S30", "F:M9"}, {45, 30, 5, "F:M5", "F:M9"}, {0, 0, 30, "S00", "S29"},
        {0, 100, 30, "S00", "S29"}, {0, 5, 5, "S00", "S04"}, {-3, 2, 2, "S00", "S01"},
    };
    for (const Case &c : cases) {
        const HttpReply reply = browse("F", c.start, c.count, "BrowseDirectChildren", "+dc:title");
        ASSERT_EQ(reply.status(), 200) << c.start << reply.body;
        const std::vector<std::string> ids = objectIds(elementText(reply.body, "Result"));
        ASSERT_EQ(ids.size(), c.returned) << c.start << "/" << c.count << testing::PrintToString(ids);
        EXPECT_EQ(ids.front(), c.first) << c.start << "/" << c.count;
        EXPECT_EQ(ids.back(), c.last) << c.start << "/" << c.count;
        EXPECT_EQ(elementText(reply.body, "NumberReturned"), std::to_string(c.returned));
        EXPECT_EQ(elementText(reply.body, "TotalMatches"), "50");
    }
    // Search pages follow one another without overlap.
    std::set<std::string> seen;
    size_t pages = 0;
    // The starts are 0, 4, 8 and 12 for 14 matches. The song that is left out still takes up a
    // position, so its page is one short, but the next start neither repeats nor skips anything.
    for (int start = 0; start < 14; start += 4, ++pages) {
        const HttpReply reply = search("upnp:class derivedfrom \"object.item.audioItem\"", start, 4);
        ASSERT_EQ(reply.status(), 200) << reply.body;
        EXPECT_EQ(elementText(reply.body, "TotalMatches"), "14");
        for (const std::string &id : objectIds(elementText(reply.body, "Result")))
            EXPECT_TRUE(seen.insert(id).second) << id << " came twice";
    }
    // All but the song whose title cannot be written whole.
    EXPECT_EQ(seen.size(), 13u);
    // Both forms of the id are looked for, with and without the parent, so the check does not
    // depend on which one a search returns.
    EXPECT_EQ(seen.count("D:D4") + seen.count("D4"), 0u);
}

TEST_F(ServerControlNetnsVeth, FaultsOfTheDispatch)
{
    struct Case {
        const char *name;
        HttpReply reply;
        std::string code;
    };
    // A source address must exist on the machine before a request can be sent from it, so this
    // comes before the table of cases.
    ASSERT_EQ(system("ip addr add 10.77.9.1/32 dev lo"), 0);
    const std::string bad = envelope("Browse", browseArgs("0", "BrowseDirectChildren", 0, 1));
    // The requests are sent while this array is being built, in the order written, and the loop
    // below only compares stored replies. A case that changed the library would affect the cases
    // after it.
    const Case cases[] = {
        {"text/plain", post("/DLNA/cdscontrol", "Browse", bad, {}, "R", "text/plain"), "401"},
        {"from an address ending in .1", action("Browse", browseArgs("0", "BrowseMetadata", 0, 1), "10.77.9.1"),
         "801"},
        {"no such object", browse("nothing", 0, 1, "BrowseMetadata"), "701"},
        {"children of no such object", browse("nothing", 0, 1, "BrowseDirectChildren"), "701"},
        {"children of no such category", browse("al_999", 0, 1, "BrowseDirectChildren"), "701"},
        {"unknown sort property", browse("F", 0, 1, "BrowseDirectChildren", "+dc:titel"), "709"},
        {"trailing comma", browse("F", 0, 1, "BrowseDirectChildren", "+dc:title,"), "709"},
        {"browse flag in lower case", browse("0", 0, 1, "browsemetadata"), "402"},
        {"no ObjectID", action("Browse", "<BrowseFlag>BrowseMetadata</BrowseFlag>"), "402"},
        {"dummy argument", action("Browse", browseArgs("0", "BrowseMetadata", 0, 1) + "<dummyArgument/>"), "402"},
        {"open quote", search("dc:title = \"open", 0, 5), "708"},
        {"search without criteria", action("Search", "<ContainerID>0</ContainerID>"), "402"},
        {"bad connection id",
         post("/DLNA/cmscontrol", "GetCurrentConnectionInfo",
              envelope("GetCurrentConnectionInfo", "<ConnectionID>dummy1</ConnectionID>", kCmsType)),
         "402"},
        {"recognised without answer", action("UpdateObject", "<ObjectID>0</ObjectID>"), "501"},
        {"create object in the root",
         action("CreateObject", "<ContainerID>0</ContainerID><Elements>x</Elements>"), "713"},
        // metadata whose text ends inside a reference: the parser would read past its end
        {"create object with metadata cut inside a reference",
         action("CreateObject", "<ContainerID>DLNA.ORG_AnyContainer</ContainerID><Elements>&lt;DIDL-Lite&gt;&amp;#"
                                "</Elements>"),
         "712"},
        {"destroy object", action("DestroyObject", "<ObjectID>1</ObjectID>"), "711"},
    };
    // Every refusal is an HTTP 500 whose body carries the UPnP code, so the status alone does not
    // tell one case from another.
    for (const Case &c : cases) {
        EXPECT_EQ(c.reply.status(), 500) << c.name << c.reply.headers << c.reply.body;
        EXPECT_EQ(faultCode(c.reply), c.code) << c.name << c.reply.body;
    }
    // Objects that are known but have no children answer an empty page.
    for (const char *id : {"M0", "favourites", "mood", "al_0", "songs"}) {
        // M0 is a song, so asking for its children is answered with success and zero matches. An
        // unknown id gets 701 instead.
        const HttpReply r = browse(id, 0, 5, "BrowseDirectChildren");
        EXPECT_EQ(r.status(), 200) << id << r.body;
    }
    EXPECT_EQ(elementText(browse("M0", 0, 5, "BrowseDirectChildren").body, "TotalMatches"), "0");
    const HttpReply missing = browse("nothing", 0, 1, "BrowseMetadata");
    EXPECT_EQ(elementText(missing.body, "errorDescription"), "No such object");
    EXPECT_EQ(elementText(browse("nothing", 0, 1, "BrowseDirectChildren").body, "errorDescription"),
              "No such object");
    // The length pins the whole fault text: any change to its wording or spacing shows up here.
    EXPECT_EQ(missing.header("Content-Length"), "412");
    EXPECT_EQ(elementText(search("dc:title = \"open", 0, 5).body, "errorDescription"),
              "Unsupported or invalid search criteria");
}

TEST_F(ServerControlNetnsVeth, BlockListHoldsForActionsAndSubscriptions)
{
    // The subscription comes from the same address and agent as the actions, so both go through
    // the same access entry. Only the status of the reply is looked at, not the events.
    auto subscribeFrom = [&](const std::string &agent) {
        return splitReply(qm::test::exchangeFrom(otherIp(), ip(), port_,
                                       "SUBSCRIBE /DLNA/cdsevent HTTP/1.1\r\nHOST: x\r\nUSER-AGENT: " + agent +
                                           "\r\nCALLBACK: <http://" + otherIp() +
                                           ":9/>\r\nNT: upnp:event\r\nTIMEOUT: Second-60\r\n\r\n"));
    };
    const std::string meta = browseArgs("0", "BrowseMetadata", 0, 1);
    // Access for all on: an unknown device is served.
    EXPECT_EQ(action("Browse", meta, {}, "Unknown/1.0").status(), 200);
    EXPECT_EQ(subscribeFrom("Unknown/1.0").status(), 200);
    // The last argument is the verdict, 0 for refused and 1 for allowed.
    ASSERT_EQ(DLNA_SetAllowanceDeviceEx(otherIp().c_str(), "Blocked/1.0", table(), 0), 0);
    // A blocked device stays blocked whichever way the general switch stands.
    for (int allowAll : {1, 0}) {
        Engine_AccessAllowanceAll(allowAll);
        // The second agent has no entry of its own. It is refused because the address matches, so
        // a device cannot get out of its entry by changing its User-Agent.
        for (const char *agent : {"Blocked/1.0", "Renamed/2.0"}) {
            const HttpReply r = action("Browse", meta, {}, agent);
            EXPECT_EQ(faultCode(r), "801") << allowAll << agent;
            EXPECT_EQ(elementText(r.body, "errorDescription"), "Access denied");
            EXPECT_EQ(subscribeFrom(agent).status(), 403) << allowAll << agent;
        }
    }
    // Another, unknown device with access for all off: refused.
    ASSERT_EQ(DLNA_RemoveAllownaceDeviceEx(otherIp().c_str(), "Blocked/1.0", table()), 1);
    Engine_AccessAllowanceAll(0);
    EXPECT_EQ(faultCode(action("Browse", meta, {}, "Unknown/1.0")), "801");
    // The blocking entry had to be removed first, since it would match this address under any
    // agent. With access for all off, an allowing entry is what lets the device in.
    ASSERT_EQ(DLNA_SetAllowanceDeviceEx(otherIp().c_str(), "Friend/1.0", table(), 1), 0);
    EXPECT_EQ(action("Browse", meta, {}, "Friend/1.0").status(), 200);
}

TEST_F(ServerControlNetnsVeth, DidlLiteOfTheSongs)
{
    const HttpReply reply = browse("D", 0, 10, "BrowseDirectChildren", "+dc:title");
    ASSERT_EQ(reply.status(), 200) << reply.body;
    // One level of escaping is already undone here, so an entity seen below belongs to the
    // DIDL-Lite itself. "Rock &amp; Roll" was escaped once more on the wire.
    const std::string didl = elementText(reply.body, "Result");
    EXPECT_TRUE(wellFormed(didl)) << didl;
    EXPECT_TRUE(wellFormed(reply.body));
    // The title of 300 "&" cannot be written whole: its item is left out, the rest stands.
    EXPECT_EQ(objectIds(didl), (std::vector<std::string>{"D:D3", "D:D2", "D:D1"})) << didl;
    // The count covers the items written, 3, and not the 4 songs found.
    EXPECT_EQ(elementText(reply.body, "NumberReturned"), "3");
    EXPECT_NE(didl.find("<dc:title>Rock &amp; Roll</dc:title>"), std::string::npos) << didl;
    EXPECT_NE(didl.find("<dc:title>It's</dc:title>"), std::string::npos) << didl;
    // The percent sign is written as a character reference too, though XML does not ask for it,
    // while the apostrophe above stays as it is.
    EXPECT_NE(didl.find("<dc:title>50&#37;&quot;</dc:title>"), std::string::npos) << didl;
    EXPECT_NE(didl.find("<upnp:genre>R&amp;B</upnp:genre>"), std::string::npos) << didl;
    // A song's date is the first day of its year (the stored date is the host's placeholder); a
    // song without a year of four digits has none.
    EXPECT_EQ(didl.find("<dc:date></dc:date>"), std::string::npos) << didl;
    EXPECT_EQ(didl.find("2012-11-01"), std::string::npos) << didl;
    EXPECT_NE(didl.find("<res duration=\"00:00:01\" protocolInfo=\"http-get:*:audio/mpeg:*\">http://" + ip() + ":" +
                        std::to_string(port_) + "/DLNA/D2.mp3</res>"),
              std::string::npos)
        << "a size not known is left out: " << didl;
    // A song's elements in their order.
    const size_t item = didl.find("<item id=\"D:D1\"");
    ASSERT_NE(item, std::string::npos);
    // The 7 is the length of "</item>", which keeps the closing tag in the piece compared below.
    const std::string one = didl.substr(item, didl.find("</item>", item) - item + 7);
    // Comparing the whole item fixes the order of its elements as well as their values. Size 4000
    // comes from the resource row, and year 1999 becomes the date 1999-01-01 although 2012-11-01
    // is stored.
    EXPECT_EQ(one, "<item id=\"D:D1\" parentID=\"D\" restricted=\"1\"><dc:title>Rock &amp; Roll</dc:title>"
                   "<upnp:class>object.item.audioItem.musicTrack</upnp:class><res size=\"4000\" duration=\"00:00:01\" "
                   "protocolInfo=\"http-get:*:audio/mpeg:*\">http://" +
                       ip() + ":" + std::to_string(port_) +
                       "/DLNA/D1.mp3</res><upnp:artist>Abba</upnp:artist>"
                       "<upnp:genre>Rock</upnp:genre><upnp:album>Gold</upnp:album><zelta:MetaInfo>year=1999"
                       "</zelta:MetaInfo><dc:date>1999-01-01</dc:date></item>");
    EXPECT_EQ(didl.rfind("<DIDL-Lite xmlns:zelta=", 0), 0u);

    // The category answer holds the "R&B" genre and stays well-formed.
    const HttpReply categories = action("X_GetAudioCategoryData", "<CategoryType>genre</CategoryType>");
    ASSERT_EQ(categories.status(), 200) << categories.body;
    const std::string list = elementText(categories.body, "CategoryTypeList");
    EXPECT_TRUE(wellFormed(list)) << list;
    EXPECT_NE(list.find("name=\"R&amp;B\""), std::string::npos) << list;
    EXPECT_EQ(list.rfind("<CategoryList xmlns=\"urn:schemas-upnp-org:av:avs\"", 0), 0u) << list;
}

TEST_F(ServerControlNetnsVeth, OneArgumentAnswersAndConnectionManager)
{
    struct Case {
        const char *path, *action, *args, *element, *value;
    };
    const Case cases[] = {
        {"/DLNA/cdscontrol", "GetSearchCapabilities", "", "SearchCaps",
         "dc:title,upnp:class,upnp:artist,upnp:genre,upnp:album"},
        {"/DLNA/cdscontrol", "GetSortCapabilities", "", "SortCaps", "dc:title,upnp:album,upnp:artist,upnp:genre"},
        {"/DLNA/cdscontrol", "GetSystemUpdateID", "", "Id", "0"},
        {"/DLNA/cmscontrol", "GetCurrentConnectionIDs", "", "ConnectionIDs", "0"},
        {"/DLNA/cmscontrol", "GetCurrentConnectionInfo", "<ConnectionID>0</ConnectionID>", "Direction", "Output"},
        {"/DLNA/cmscontrol", "GetCurrentConnectionInfo", "<ConnectionID>0</ConnectionID>", "Status", "Unknown"},
        {"/DLNA/cmscontrol", "GetProtocolInfo", "", "Sink", ""},
    };
    for (const Case &c : cases) {
        // The envelope's type has to follow the path, because its default names the
        // ContentDirectory.
        const bool cms = strcmp(c.path, "/DLNA/cmscontrol") == 0;
        const HttpReply r = post(c.path, c.action, envelope(c.action, c.args, cms ? kCmsType : kCdsType));
        EXPECT_EQ(r.status(), 200) << c.action << r.body;
        EXPECT_EQ(elementText(r.body, c.element), c.value) << c.action;
    }
    const HttpReply info = post("/DLNA/cmscontrol", "GetProtocolInfo", envelope("GetProtocolInfo", "", kCmsType));
    EXPECT_EQ(elementText(info.body, "Source").rfind("http-get:*:audio/mpeg:DLNA.ORG_PN=MP3", 0), 0u) << info.body;
}

TEST_F(ServerControlNetnsVeth, SubscriberGetsTheInitialEventAndSystemUpdateId)
{
    // The listener has to be open before the SUBSCRIBE is sent, because the first event follows
    // without any further request.
    qm::test::EventSubscriber subscriber(otherIp());
    ASSERT_TRUE(subscriber.bound());
    const HttpReply reply = splitReply(qm::test::exchangeFrom(
        otherIp(), ip(), port_,
        "SUBSCRIBE /DLNA/cdsevent HTTP/1.1\r\nHOST: x\r\nCALLBACK: <" + subscriber.callback() +
            ">\r\nNT: upnp:event\r\nTIMEOUT: Second-infinite\r\n\r\n"));
    ASSERT_EQ(reply.status(), 200) << reply.headers;
    // A request for an endless subscription is granted 300 seconds, so a client has to renew it.
    EXPECT_EQ(reply.header("TIMEOUT"), "Second-300");
    const std::string sid = reply.header("SID");
    EXPECT_EQ(sid.rfind("uuid:", 0), 0u);
    const std::string first = subscriber.next();
    const std::string set = "<e:propertyset xmlns:e=\"urn:schemas-upnp-org:event-1-0\">\n<e:property>\n"
                            "<SystemUpdateID>0</SystemUpdateID>\n</e:property>\n</e:propertyset>\n\n";
    EXPECT_NE(first.find("\r\nSEQ: 0\r\n"), std::string::npos) << first;
    EXPECT_NE(first.find("\r\nSID: " + sid + "\r\n"), std::string::npos) << first;
    // The announced length is one more than the text above: the body has one further byte after
    // the property set, which the next check leaves open by matching only the start.
    EXPECT_NE(first.find("CONTENT-LENGTH: " + std::to_string(set.size() + 1) + "\r\n"), std::string::npos) << first;
    EXPECT_NE(first.find("\r\n\r\n" + set), std::string::npos) << first;

    // The call raises the id itself, from 0 to 1, before sending. The sequence number rises by one
    // with the event.
    EXPECT_EQ(DMS_NotifySystemUpdateID(engine_->server), 0);
    const std::string second = subscriber.next();
    EXPECT_NE(second.find("\r\nSEQ: 1\r\n"), std::string::npos) << second;
    EXPECT_NE(second.find("<SystemUpdateID>1</SystemUpdateID>"), std::string::npos) << second;
}

// A change of the library raises SystemUpdateID, which every answer then carries and the database
// keeps; its events are moderated: changes within 2 s of an event make one more event, with the
// value of its moment, once the 2 s are over (the sequence numbers count the events sent).
TEST_F(ServerControlNetnsVeth, LibraryChangesAreEventedAtMostOnceInTwoSeconds)
{
    // Kept until the engine has stopped: its threads read the clock up to then.
    FakeClock &clock = clock_.emplace();
    qm::test::EventSubscriber subscriber(otherIp());
    ASSERT_TRUE(subscriber.bound());
    ASSERT_EQ(splitReply(qm::test::exchangeFrom(otherIp(), ip(), port_,
                                                "SUBSCRIBE /DLNA/cdsevent HTTP/1.1\r\nHOST: x\r\nCALLBACK: <" +
                                                    subscriber.callback() +
                                                    ">\r\nNT: upnp:event\r\nTIMEOUT: Second-300\r\n\r\n"))
                  .status(),
              200);
    // The initial event is taken off the queue first, or the next call would return it in place of
    // the event for the change.
    EXPECT_NE(subscriber.next().find("<SystemUpdateID>0</SystemUpdateID>"), std::string::npos);

    // The initial event does not start the 2 s wait: this first change follows it closely and is
    // still sent at once.
    DMS_ContentChanged(engine_->server);
    const std::string at_once = subscriber.next();
    EXPECT_NE(at_once.find("\r\nSEQ: 1\r\n"), std::string::npos) << at_once;
    EXPECT_NE(at_once.find("<SystemUpdateID>1</SystemUpdateID>"), std::string::npos) << at_once;
    // These two changes raise the id to 2 and 3 within the waiting time, so neither is sent yet.
    // The answers and the stored value already show 3.
    DMS_ContentChanged(engine_->server);
    DMS_ContentChanged(engine_->server);
    EXPECT_EQ(ZLT_getStoredSystemUpdateID(), 3u);
    EXPECT_EQ(elementText(action("GetSystemUpdateID", "").body, "Id"), "3");
    EXPECT_EQ(elementText(browse("F", 0, 1).body, "UpdateID"), "3");
    EXPECT_EQ(elementText(search("dc:title contains \"song\"", 0, 1).body, "UpdateID"), "3");

    // Moving the fake clock ends the wait without a real sleep. The next event has sequence number
    // 2 and value 3, which proves that no separate event was sent for value 2.
    clock.advanceSeconds(2);
    const std::string moderated = subscriber.next();
    EXPECT_NE(moderated.find("\r\nSEQ: 2\r\n"), std::string::npos) << moderated;
    EXPECT_NE(moderated.find("<SystemUpdateID>3</SystemUpdateID>"), std::string::npos) << moderated;
}
