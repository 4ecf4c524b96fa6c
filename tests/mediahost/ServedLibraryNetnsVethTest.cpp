// The media server as the application starts it (the manager over the real facade, engine and
// stack), on a small tagged library of MP3, FLAC, Ogg and M4A songs, as control points read it over
// HTTP from the other address of the veth pair (curl for SOAP and media, a raw listener for
// events): every object answers its metadata, searches follow the ContentDirectory grammar, the
// sort criteria order the pages, a change of the library raises SystemUpdateID and events it, and
// the media answers and items carry what players read.

#include "ManagerFixture.h"
#include "MediaHostFixture.h"
#include "support/EventSubscriber.h"
#include "support/Netns.h"
#include "support/RawHttp.h"
#include "support/Shell.h"
#include "support/media/AudioFiles.h"

#include "upnp/api/UpnpApi.h"

#include <QDir>
#include <QFile>

#include <ixml.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>

using namespace qm::test;
using namespace qm::test::media;

namespace {

// Used for both the SOAPACTION header and the namespace in the request body, which have to name
// the same service.
const char kCds[] = "urn:schemas-upnp-org:service:ContentDirectory:1";

// One object of a DIDL-Lite text: its attributes ("@id", ...) and the texts of its elements.
using DidlObject = std::map<std::string, std::string>;

// Parses the text with ixml and turns each element below the root into one flat map, with "kind"
// holding the element's name. Text that does not parse comes back as a single object with only an
// "error" entry, so the text shows up in whatever comparison the caller makes.
std::vector<DidlObject> didlObjects(const std::string &didl)
{
    std::vector<DidlObject> out;
    IXML_Document *doc = nullptr;
    if (ixmlParseBufferEx(didl.c_str(), &doc) != IXML_SUCCESS)
        return {{{"error", "unparsable: " + didl}}};
    IXML_Node *root = ixmlNode_getFirstChild(reinterpret_cast<IXML_Node *>(doc));
    for (IXML_Node *n = ixmlNode_getFirstChild(root); n; n = ixmlNode_getNextSibling(n)) {
        // Line breaks between elements are text nodes in the DOM and would otherwise count as
        // objects.
        if (ixmlNode_getNodeType(n) != eELEMENT_NODE)
            continue;
        DidlObject o{{"kind", ixmlNode_getNodeName(n)}};
        IXML_NamedNodeMap *attributes = ixmlNode_getAttributes(n);
        for (unsigned long i = 0; attributes && i < ixmlNamedNodeMap_getLength(attributes); ++i) {
            IXML_Node *a = ixmlNamedNodeMap_item(attributes, i);
            // The @ keeps an attribute apart from a child element of the same name.
            o[std::string("@") + ixmlNode_getNodeName(a)] = ixmlNode_getNodeValue(a);
        }
        // The map is the caller's to free, while the nodes it pointed to still belong to the
        // document.
        ixmlNamedNodeMap_free(attributes);
        for (IXML_Node *e = ixmlNode_getFirstChild(n); e; e = ixmlNode_getNextSibling(e)) {
            IXML_Node *text = ixmlNode_getFirstChild(e);
            // An element's text is its first child node, and an empty element reads as "". When a
            // name occurs twice in one object, the later text replaces the earlier one.
            o[ixmlNode_getNodeName(e)] = text && ixmlNode_getNodeValue(text) ? ixmlNode_getNodeValue(text) : "";
        }
        out.push_back(std::move(o));
    }
    ixmlDocument_free(doc);
    return out;
}

// Works character by character, so the & of an entity just written is not escaped again. "<Test>"
// becomes "&lt;Test&gt;".
std::string xmlEscaped(const std::string &text)
{
    std::string out;
    for (char c : text)
        out += c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '&' ? "&amp;" : c == '"' ? "&quot;" : std::string(1, c);
    return out;
}

// An answer's out-argument, its entities read once.
std::string argument(const std::string &answer, const std::string &name)
{
    const size_t open = answer.find("<" + name + ">");
    const size_t close = answer.find("</" + name + ">");
    if (open == std::string::npos || close == std::string::npos)
        return "<none>";
    // The 2 stands for the angle brackets of the opening tag. In "<Id>7</Id>" the tags are found
    // at 0 and 5, so the text starts at 0 + 2 + 2 = 4 and is 5 - 0 - 2 - 2 = 1 character long.
    std::string text = answer.substr(open + name.size() + 2, close - open - name.size() - 2);
    // &amp; comes last and each search goes on behind the replacement, so exactly one level of
    // escaping is removed. A < in a title arrives as "&amp;lt;" and must leave here as "&lt;",
    // which the DIDL parser then reads. With &amp; first it would become a bare < and break the
    // XML.
    for (const auto &[entity, plain] : std::vector<std::pair<std::string, std::string>>{
             {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}})
        for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + plain.size()))
            text.replace(at, entity.size(), plain);
    return text;
}

// An object without a title still takes a place in the list, so sizes and positions stay
// comparable.
std::vector<std::string> titlesOf(const std::vector<DidlObject> &objects)
{
    std::vector<std::string> out;
    for (const DidlObject &o : objects)
        out.push_back(o.count("dc:title") ? o.at("dc:title") : "<no title>");
    return out;
}

// An empty year stands for a song without one, which the date check in the last test relies on.
struct Song {
    const char *file, *title, *artist, *album, *year;
    Format format;
    int cover; // pixels of a square front cover, 0 for none
};

// Seven songs in two folders; titles with the characters that trouble criteria and XML.
const Song kLibrary[] = {
    {"polar/1 ice.mp3", "Ice Storm", "Polar Band", "Polar", "2019", Format::Mp3, 320},
    {"polar/2 aurora.flac", "Aurora", "Polar Band", "Polar", "2019", Format::Flac, 0},
    {"polar/3 test.m4a", "<Test>", "Polar Band", "Polar", "2019", Format::M4a, 0},
    {"mixed/snow.ogg", "Snow Field", "Other", "Winter", "", Format::Ogg, 0},
    {"mixed/hi.mp3", "Say \"Hi\"", "Other", "Winter", "2001", Format::Mp3, 0},
    {"mixed/rock.mp3", "Rock & Roll", "Abba", "Gold", "1976", Format::Mp3, 0},
    {"mixed/plain.mp3", "Plain", "Abba", "Gold", "1976", Format::Mp3, 0},
};

// SetUp writes kLibrary to disk, fills the settings and starts the server, so each test begins
// with a served library of seven songs. start() and stop() are separate because some tests restart
// the server over the same database and settings. Requests run as curl commands, and their answers
// go through argument() and didlObjects().
class ServedLibraryNetnsVeth : public MediaHostTest
{
protected:
    void SetUp() override
    {
        QM_REQUIRE_NETNS();
        MediaHostTest::SetUp();
        folder = scratch.path() + QStringLiteral("/music");
        for (const Song &s : kLibrary) {
            Tags tags;
            tags.title = QString::fromUtf8(s.title);
            tags.artist = QString::fromUtf8(s.artist);
            tags.album = QString::fromUtf8(s.album);
            tags.genre = QStringLiteral("Ambient");
            tags.year = QString::fromUtf8(s.year);
            if (s.cover)
                tags.picture = pictureBytes(s.cover, s.cover);
            const QString path = folder + QLatin1Char('/') + QString::fromUtf8(s.file);
            ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
            ASSERT_TRUE(writeTaggedFile(path, s.format, tags, 2000)) << path.toStdString();
        }
        qm::Defaults &store = qm::Defaults::standard();
        // Written before start(), because the manager reads its settings when it is created. Type
        // 1 needs a folder in the list: without one the start would register the iTunes library
        // instead.
        store.setBool(QStringLiteral("kDMSDIsFirstAppLaunch"), false);
        store.setInt(QStringLiteral("kSourceMediaType"), 1);
        store.setList(QStringLiteral("kQJDMSManagerMusicLibraryKey"), {folder});
        start();
    }
    void TearDown() override
    {
        // The server has to stop before the base fixture closes the database and puts the facade's
        // settings back.
        stop();
        drainQueues();
        MediaHostTest::TearDown();
    }

    // Also called from within tests. A failed ASSERT returns from this function only, and the
    // calling test goes on to its next line.
    void start()
    {
        QJDMSManagerEnvironment env;
        env.isReachable = [] { return true; };
        env.sleepInhibitor = std::make_shared<FakeInhibitor>();
        env.globalCacheDirectory = scratch.path() + QStringLiteral("/cache");
        env.watchReachability = false;
        // A short wait for folder changes keeps the test that adds songs quick.
        env.folderEventLatency = std::chrono::milliseconds(50);
        manager = QJDMSManager::create(env);
        ASSERT_TRUE(manager->startDMS());
        // Status 3 is the running server. It is reached through the main queue, so the queue is
        // pumped while waiting instead of sleeping.
        ASSERT_TRUE(pumpUntil([this] { return manager->currentStatus() == 3; }, std::chrono::seconds(30)));
        ASSERT_TRUE(drainQueues());
        std::smatch name;
        const std::string description = runCommand("curl -s --max-time 10 " + url("/description.xml"));
        ASSERT_TRUE(std::regex_search(description, name, std::regex("<friendlyName>([^<]+)</friendlyName>")))
            << description;
        // The name is read from the served description and not assumed, since the root container
        // must carry the same one as its title.
        server = name[1];
    }
    void stop()
    {
        // GoogleTest calls TearDown even after SetUp was skipped or failed, so there may be no
        // manager to stop.
        if (!manager)
            return;
        manager->stopEngineScheduleTimer(false, 0);
        manager.reset();
        // Runs what the old manager left queued before the test goes on or starts another one.
        drainQueues();
    }

    static std::string ip() { return UpnpGetServerIpAddress(); }
    static std::string otherIp() { return ip() == "10.77.0.2" ? "10.77.0.3" : "10.77.0.2"; }
    static std::string url(const std::string &path) { return "http://" + ip() + ":49200" + path; }

    // A ContentDirectory action from the other address; the whole answer.
    std::string action(const std::string &name, const std::string &arguments) const
    {
        const std::string body = scratch.path().toStdString() + "/request.xml";
        // The stream is a temporary and closes at the end of this statement, so the request is
        // fully on disk when curl reads it. Passing it as a file also keeps quotes and ampersands
        // in the body away from the shell.
        std::ofstream(body, std::ios::binary)
            << "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
               "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body><u:"
            << name << " xmlns:u=\"" << kCds << "\">" << arguments << "</u:" << name << "></s:Body></s:Envelope>";
        return runCommand("curl -s --max-time 10 --interface " + otherIp() + " -H 'SOAPACTION: \"" + kCds + "#" +
                          name + "\"' -H 'Content-Type: text/xml; charset=\"utf-8\"' --data-binary @" + body + " " +
                          url("/DLNA/cdscontrol"));
    }
    std::string browse(const std::string &id, const char *flag, const std::string &sort = "", int count = 30) const
    {
        // The default count of 30 is above the 9 songs that the library reaches at most, so one
        // answer holds a whole list. The sort text goes in unescaped, which is enough for criteria
        // made of signs, commas and property names.
        return action("Browse", "<ObjectID>" + xmlEscaped(id) + "</ObjectID><BrowseFlag>" + flag +
                                    "</BrowseFlag><Filter>*</Filter><StartingIndex>0</StartingIndex><RequestedCount>" +
                                    std::to_string(count) + "</RequestedCount><SortCriteria>" + sort +
                                    "</SortCriteria>");
    }
    std::string search(const std::string &criteria, const std::string &sort = "") const
    {
        // Criteria contain quotes and angle brackets, so they are escaped once for the SOAP body.
        // Container 0 is the root, which makes the search cover the whole library.
        return action("Search", "<ContainerID>0</ContainerID><SearchCriteria>" + xmlEscaped(criteria) +
                                    "</SearchCriteria><Filter>*</Filter><StartingIndex>0</StartingIndex>"
                                    "<RequestedCount>30</RequestedCount><SortCriteria>" +
                                    sort + "</SortCriteria>");
    }
    std::vector<DidlObject> children(const std::string &id, const std::string &sort = "") const
    {
        return didlObjects(argument(browse(id, "BrowseDirectChildren", sort), "Result"));
    }
    std::vector<DidlObject> metadata(const std::string &id) const
    {
        return didlObjects(argument(browse(id, "BrowseMetadata"), "Result"));
    }
    std::string systemUpdateId() const { return argument(action("GetSystemUpdateID", ""), "Id"); }

    // Headers and body file of a GET (or, with head, a HEAD) of a served path.
    std::string headersOf(const std::string &path, bool head = false) const
    {
        // -I sends a HEAD request. For a GET, -D - prints the headers and the body is thrown away,
        // so both forms return headers only.
        return runCommand("curl -s --max-time 10 --interface " + otherIp() + (head ? " -I " : " -D - -o /dev/null ") +
                          url(path));
    }

    QString folder;
    std::shared_ptr<QJDMSManager> manager;
    std::string server;
};

// What a list shows of an object and what its own metadata must repeat.
const char *const kListedFields[] = {"kind", "@id", "@parentID", "@childCount", "dc:title", "upnp:class"};

} // namespace

// Compares what BrowseMetadata says of an object with what BrowseDirectChildren listed for it, on
// the root, the six top containers and one container below each that has any.
TEST_F(ServedLibraryNetnsVeth, EveryObjectAnswersItsMetadata)
{
    const std::vector<DidlObject> root = metadata("0");
    ASSERT_EQ(root.size(), 1u);
    // The whole map is compared, so an attribute or element too many fails as well as a missing
    // one. The parent -1 marks the root, and the child count is that of the six views checked
    // below.
    EXPECT_EQ(root[0], (DidlObject{{"kind", "container"}, {"@id", "0"}, {"@parentID", "-1"}, {"@childCount", "6"},
                                    {"@restricted", "1"}, {"@searchable", "1"}, {"dc:title", server},
                                    {"upnp:class", "object.container"}}));

    // each top container, and the first container each of them lists, answers as it is listed
    const std::vector<DidlObject> top = children("0");
    ASSERT_EQ(top.size(), 6u);
    std::set<std::string> views;
    for (const DidlObject &listed : top) {
        views.insert(listed.at("@id"));
        std::vector<DidlObject> shown = {listed};
        // The songs view lists items directly, so only the view itself is compared there. Each
        // other view adds its first container, which is why two objects are expected.
        if (listed.at("@id") != "songs")
            for (const DidlObject &child : children(listed.at("@id")))
                if (child.at("kind") == "container") {
                    shown.push_back(child);
                    break;
                }
        EXPECT_EQ(shown.size(), listed.at("@id") == "songs" ? 1u : 2u) << listed.at("@id");
        for (const DidlObject &o : shown) {
            const std::vector<DidlObject> own = metadata(o.at("@id"));
            ASSERT_EQ(own.size(), 1u) << o.at("@id") << ": " << browse(o.at("@id"), "BrowseMetadata");
            // A field missing on both sides compares as equal, as with @childCount on an object
            // that carries none. A field present on one side only fails.
            for (const char *field : kListedFields)
                EXPECT_EQ(own[0].count(field) ? own[0].at(field) : "<none>", o.count(field) ? o.at(field) : "<none>")
                    << o.at("@id") << " " << field;
        }
    }
    // Six entries were listed and six different ids are in the set, so no view appears twice.
    // Their order is left open.
    EXPECT_EQ(views, (std::set<std::string>{"album", "artist", "folder", "genre", "songs", "year"}));

    // songs are music tracks, in lists and on their own
    for (const DidlObject &song : children("songs")) {
        EXPECT_EQ(song.at("upnp:class"), "object.item.audioItem.musicTrack") << song.at("dc:title");
        const std::vector<DidlObject> own = metadata(song.at("@id"));
        ASSERT_EQ(own.size(), 1u) << song.at("@id");
        EXPECT_EQ(own[0].at("upnp:class"), "object.item.audioItem.musicTrack");
        EXPECT_EQ(own[0].at("dc:title"), song.at("dc:title"));
    }
}

// Each row gives criteria and the titles they must find, compared as a set because no order is
// asked for. "and" binds tighter than "or": Abba and Rock, or Winter, finds three songs, while
// Abba and (Rock or Winter) finds only "Rock & Roll". The lower-case "polar" finds "Polar Band",
// so contains ignores case.
TEST_F(ServedLibraryNetnsVeth, SearchesFollowTheGrammar)
{
    using Titles = std::set<std::string>;
    const Titles all = {"Ice Storm", "Aurora", "<Test>", "Snow Field", "Say \"Hi\"", "Rock & Roll", "Plain"};
    const struct {
        const char *criteria;
        Titles titles;
    } cases[] = {
        // operators inside a quoted value are part of it
        {"dc:title contains \"<Test>\"", {"<Test>"}},
        {"dc:title contains \"Say \\\"Hi\\\"\"", {"Say \"Hi\""}},
        {"dc:title contains \"&\"", {"Rock & Roll"}},
        // any number of terms, and before or
        {"dc:title contains \"Ice\" or dc:title contains \"Aurora\" or dc:title contains \"Snow\"",
         {"Ice Storm", "Aurora", "Snow Field"}},
        {"upnp:artist = \"Abba\" and dc:title contains \"Rock\" or upnp:album = \"Winter\"",
         {"Rock & Roll", "Snow Field", "Say \"Hi\""}},
        {"upnp:artist = \"Abba\" and (dc:title contains \"Rock\" or upnp:album = \"Winter\")", {"Rock & Roll"}},
        // mpd's "search any": a relation for each search capability
        {"(dc:title contains \"polar\" or upnp:class contains \"polar\" or upnp:artist contains \"polar\" or "
         "upnp:genre contains \"polar\" or upnp:album contains \"polar\")",
         {"Ice Storm", "Aurora", "<Test>"}},
        {"upnp:class derivedfrom \"object.item.audioItem\" and upnp:artist = \"Other\"", {"Snow Field", "Say \"Hi\""}},
        {"upnp:class = \"object.item.audioItem.musicTrack\"", all},
        {"*", all},
    };
    for (const auto &c : cases) {
        const std::string answer = search(c.criteria);
        const std::vector<std::string> found = titlesOf(didlObjects(argument(answer, "Result")));
        EXPECT_EQ(Titles(found.begin(), found.end()), c.titles) << c.criteria << "\n" << answer;
        // The set hides repeats, and the counts do not: a song returned twice would still give the
        // right set but a NumberReturned that is one too high.
        EXPECT_EQ(argument(answer, "TotalMatches"), std::to_string(c.titles.size())) << c.criteria;
        EXPECT_EQ(argument(answer, "NumberReturned"), std::to_string(c.titles.size())) << c.criteria;
    }
    // In turn: a quote never closed, a value without quotes, an "or" with nothing after it, an
    // open parenthesis, and two relations with no operator between them. Each must give error 708,
    // ContentDirectory's code for invalid search criteria, and not an empty result.
    for (const char *malformed : {"dc:title contains \"open", "dc:title contains Ice", "dc:title = \"a\" or",
                                  "(dc:title = \"a\"", "dc:title = \"a\" dc:title = \"b\""}) {
        const std::string answer = search(malformed);
        EXPECT_EQ(argument(answer, "errorCode"), "708") << malformed << "\n" << answer;
    }
}

TEST_F(ServedLibraryNetnsVeth, SortCriteriaOrderBrowseAndSearch)
{
    // Container ids are looked up by title, so the test does not depend on how the server forms
    // them. A missing album gives an empty id, which the assertion catches.
    const std::string polar = [&] {
        for (const DidlObject &album : children("album"))
            if (album.at("dc:title") == "Polar")
                return album.at("@id");
        return std::string();
    }();
    ASSERT_FALSE(polar.empty());
    // This local hides the fixture's member of the same name: here it is an object id, not a path
    // on disk.
    std::string folder;
    for (const DidlObject &f : children("folder"))
        if (f.at("dc:title") == "mixed")
            folder = f.at("@id");
    ASSERT_FALSE(folder.empty());
    // Covers lists of songs from three kinds of container as well as lists of containers.
    for (const std::string &id : {std::string("songs"), polar, folder, std::string("album"), std::string("artist")}) {
        std::vector<std::string> up = titlesOf(children(id, "+dc:title"));
        // A list of one title would be sorted either way and prove nothing.
        ASSERT_GT(up.size(), 1u) << id;
        // The comparison goes by bytes, so for the songs "<Test>" comes before "Aurora", and "Say
        // "Hi"" before "Snow Field". Descending order can be tested as the exact reverse because
        // no title occurs twice within a list.
        EXPECT_TRUE(std::is_sorted(up.begin(), up.end())) << id;
        std::reverse(up.begin(), up.end());
        EXPECT_EQ(titlesOf(children(id, "-dc:title")), up) << id;
    }
    std::vector<std::string> up = titlesOf(didlObjects(argument(search("*", "+dc:title"), "Result")));
    ASSERT_EQ(up.size(), 7u);
    std::reverse(up.begin(), up.end());
    EXPECT_EQ(titlesOf(didlObjects(argument(search("*", "-dc:title"), "Result"))), up);

    // several keys, each in its direction
    std::vector<std::pair<std::string, std::string>> byArtist;
    for (const DidlObject &o : children("songs", "+upnp:artist,-dc:title"))
        byArtist.emplace_back(o.at("upnp:artist"), o.at("dc:title"));
    // Artists rise while titles fall within each artist. Were the second key ascending too,
    // "Plain" would stand before "Rock & Roll".
    EXPECT_EQ(byArtist, (std::vector<std::pair<std::string, std::string>>{{"Abba", "Rock & Roll"},
                                                                           {"Abba", "Plain"},
                                                                           {"Other", "Snow Field"},
                                                                           {"Other", "Say \"Hi\""},
                                                                           {"Polar Band", "Ice Storm"},
                                                                           {"Polar Band", "Aurora"},
                                                                           {"Polar Band", "<Test>"}}));
}

// The event's SEQ counts the messages of this subscription, while SystemUpdateID belongs to the
// library. Both must rise by one for each added song, and the same value must appear in
// GetSystemUpdateID and in the UpdateID of browse and search answers.
TEST_F(ServedLibraryNetnsVeth, ALibraryChangeRaisesSystemUpdateIdAndEventsItOnce)
{
    // The listener has to be bound before SUBSCRIBE is sent, because the server delivers the first
    // event to the callback address on its own.
    EventSubscriber subscriber(otherIp());
    ASSERT_TRUE(subscriber.bound());
    // the next event's SEQ and SystemUpdateID ("<none>" when none comes within 30 s); the main
    // queue runs meanwhile (the folder watcher's refresh starts there)
    auto nextEvent = [&]() -> std::pair<std::string, std::string> {
        if (!pumpUntil([&] { return subscriber.ready(); }, std::chrono::seconds(30)))
            return {"<none>", "<none>"};
        // Kept in a named string because the regex matches point into it.
        const std::string in = subscriber.next();
        std::smatch seq, id;
        std::regex_search(in, seq, std::regex("\r\nSEQ: (\\d+)\r\n"));
        std::regex_search(in, id, std::regex("<SystemUpdateID>(\\d+)</SystemUpdateID>"));
        // If a pattern is not found, the whole message takes the value's place, so the failed
        // comparison shows what really arrived.
        return {seq.size() > 1 ? seq[1].str() : in, id.size() > 1 ? id[1].str() : in};
    };
    const std::string subscribed = exchangeFrom(
        otherIp(), ip(), 49200,
        "SUBSCRIBE /DLNA/cdsevent HTTP/1.1\r\nHOST: x\r\nCALLBACK: <" + subscriber.callback() +
            ">\r\nNT: upnp:event\r\nTIMEOUT: Second-300\r\n\r\n");
    ASSERT_EQ(subscribed.rfind("HTTP/1.1 200 OK", 0), 0u) << subscribed;

    // the start registered the library: the value is no longer 0, and every answer carries it
    const auto initial = nextEvent();
    ASSERT_EQ(initial.first, "0");
    const int first = std::stoi(initial.second);
    EXPECT_GE(first, 1);
    EXPECT_EQ(systemUpdateId(), initial.second);
    EXPECT_EQ(argument(browse("songs", "BrowseDirectChildren"), "UpdateID"), initial.second);
    EXPECT_EQ(argument(search("*"), "UpdateID"), initial.second);

    // each song added to the folder: one event, with the next value (the sequence counts them)
    for (int added = 1; added <= 2; ++added) {
        const QString title = QStringLiteral("Added %1").arg(added);
        Tags tags;
        tags.title = title;
        tags.artist = QStringLiteral("Late");
        // Written outside the shared folder and then renamed into it, so the watcher sees a
        // complete file appear in one step and never a half-written one.
        const QString outside = scratch.path() + QStringLiteral("/new.mp3");
        ASSERT_TRUE(writeTaggedFile(outside, Format::Mp3, tags, 2000));
        ASSERT_TRUE(QFile::rename(outside, folder + QStringLiteral("/mixed/added %1.mp3").arg(added)));
        const auto event = nextEvent();
        // With first = 1 the two rounds expect the pairs (1, 2) and (2, 3).
        EXPECT_EQ(event, std::make_pair(std::to_string(added), std::to_string(first + added)));
        EXPECT_EQ(systemUpdateId(), std::to_string(first + added));
        EXPECT_EQ(titlesOf(didlObjects(argument(search("dc:title = \"" + title.toStdString() + "\""), "Result"))),
                  std::vector<std::string>{title.toStdString()});
    }

    // it keeps rising across starts
    stop();
    start();
    // A lower bound, so a start that raises the value itself passes too.
    EXPECT_GE(std::stoi(systemUpdateId()), first + 2);

    // a database file of an earlier version, without the stored value, still opens and serves
    stop();
    const std::string db = dbFolder().toStdString() + "/zelta.db";
    // The server is stopped before sqlite3 changes its file. Dropping a table prints nothing, so
    // the output is just the count: seven songs and the two added.
    EXPECT_EQ(runCommand("sqlite3 '" + db + "' 'drop table update_tb; select count(*) from audio_tb'"), "9\n");
    start();
    EXPECT_EQ(argument(search("*"), "TotalMatches"), "9");
    EXPECT_GE(std::stoi(systemUpdateId()), 0);
}

TEST_F(ServedLibraryNetnsVeth, MediaAnswersAndItemsCarryWhatPlayersRead)
{
    std::map<std::string, DidlObject> byTitle;
    for (const DidlObject &o : children("songs"))
        byTitle[o.at("dc:title")] = o;
    // Seven different titles, so the map has not merged any songs.
    ASSERT_EQ(byTitle.size(), 7u);

    // ranges are served, and said to be, on GET and HEAD; the time is the file's
    const std::string song = byTitle.at("Plain").at("res");
    // The res element holds a full URL, and headersOf puts the server's address in front itself,
    // so only the path from /DLNA/ on is kept.
    const std::string path = song.substr(song.find("/DLNA/"));
    // HTTP dates are in GMT with English day and month names, hence -u and LC_ALL=C. The line
    // break that date prints is removed so that the text fits inside a header line.
    const std::string mtime = runCommand("LC_ALL=C date -u -r '" + folder.toStdString() +
                                         "/mixed/plain.mp3' '+%a, %d %b %Y %H:%M:%S GMT' | tr -d '\\n'");
    for (bool head : {false, true}) {
        const std::string headers = headersOf(path, head);
        // The line ends around the text make sure that the whole header line matches, not part of
        // a longer one.
        EXPECT_NE(headers.find("\r\nAccept-Ranges: bytes\r\n"), std::string::npos) << headers;
        EXPECT_NE(headers.find("\r\nLast-Modified: " + mtime + "\r\n"), std::string::npos) << headers;
    }
    // M4A under its registered type, in the item and in the answer
    const std::string m4a = byTitle.at("<Test>").at("res");
    EXPECT_NE(browse("songs", "BrowseDirectChildren").find("http-get:*:audio/mp4:"), std::string::npos);
    EXPECT_NE(headersOf(m4a.substr(m4a.find("/DLNA/"))).find("\r\nContent-Type: audio/mp4\r\n"), std::string::npos);

    // a song's date is its year's first day, none without a year
    EXPECT_EQ(byTitle.at("Aurora").at("dc:date"), "2019-01-01");
    EXPECT_EQ(byTitle.at("Snow Field").count("dc:date"), 0u);
    // a 320 x 320 cover is a small picture, in the DLNA namespace as DLNA writes it
    const std::string songs = argument(browse("songs", "BrowseDirectChildren"), "Result");
    // Looked up in the raw text because didlObjects keeps no attributes of child elements. DLNA's
    // JPEG_TN ends at 160 x 160 and JPEG_SM at 640 x 480, so a 320 pixel cover belongs to the
    // second. Only one song has a cover, so JPEG_TN must not occur in the list at all.
    EXPECT_NE(songs.find("<upnp:albumArtURI dlna:profileID=\"JPEG_SM\" "
                         "xmlns:dlna=\"urn:schemas-dlna-org:metadata-1-0/\">"),
              std::string::npos)
        << songs;
    EXPECT_EQ(songs.find("JPEG_TN"), std::string::npos) << songs;

    // the source protocols name what the items use
    const std::string protocols = runCommand(
        "curl -s --max-time 10 --interface " + otherIp() +
        " -H 'SOAPACTION: \"urn:schemas-upnp-org:service:ConnectionManager:1#GetProtocolInfo\"' -H 'Content-Type: "
        "text/xml' --data '<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">"
        "<s:Body><u:GetProtocolInfo xmlns:u=\"urn:schemas-upnp-org:service:ConnectionManager:1\"/></s:Body>"
        "</s:Envelope>' " +
        url("/DLNA/cmscontrol"));
    // One type for each of the library's four formats. The closing colon ends the type, so a
    // longer name that begins the same way does not match.
    for (const char *type : {"audio/mpeg", "audio/mp4", "audio/flac", "audio/ogg"})
        EXPECT_NE(protocols.find(std::string("http-get:*:") + type + ":"), std::string::npos) << type << protocols;

    // an empty result is a document with content
    EXPECT_NE(argument(search("dc:title = \"nothing at all\""), "Result").find(">\n</DIDL-Lite>"), std::string::npos);

    // a clean stop leaves the database file alone, its write-ahead log checkpointed
    stop();
    // SQLite removes the -wal and -shm files when the last connection closes after a checkpoint.
    // Either of them left over would be listed here next to zelta.db.
    EXPECT_EQ(runCommand("ls " + dbFolder().toStdString()), "zelta.db\n");
}
