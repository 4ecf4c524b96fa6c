// Browse and Search over the server's in-memory keyed database: the documents its writers make,
// paging and sorting, the errors of malformed input, the criteria evaluator beside the media
// database's search, and the class tables.

#include "MediaDbFixture.h"

#include "dms/cds/CDS_Model.h"
#include "dms/cds/DMS_Search.h"
#include "dms/db/ZLT_DBBrowse.h"
#include "dms/memdb/DLNA_DataBase.h"
#include "dms/server/DMS_ContentDirectory.h"
#include "dms/server/DMS_DIDL.h"
#include "dms/server/DMS_Server.h"

#include <gtest/gtest.h>
#include <ixml.h>

#include <cstdlib>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qm::test {
namespace {

// One object of a DIDL-Lite document as read back.
struct MemCdsObject {
    std::string kind; // "container" or "item"
    std::map<std::string, std::string> attributes;
    // memCdsRead diverts only res; every other child element lands here, repeated names included.
    std::multimap<std::string, std::string> elements; // name -> text, res and albumArt left out
    // The attributes stay a list of pairs and not a map because the tests also check the order in
    // which they were written.
    std::vector<std::vector<std::pair<std::string, std::string>>> res; // attributes in order
    // Runs parallel to res: the URL at an index belongs to the attributes at the same index.
    std::vector<std::string> resUrls;

    std::string attr(const char *name) const
    {
        // The marker keeps an absent attribute apart from one that is present but empty.
        const auto it = attributes.find(name);
        return it == attributes.end() ? "<none>" : it->second;
    }
    std::string element(const char *name) const
    {
        // For a repeated name, find may return any of the matching entries, so use this for
        // elements that occur once.
        const auto it = elements.find(name);
        return it == elements.end() ? "<none>" : it->second;
    }
};

// Reads the first child alone. An element without text, or a node without a value, gives an empty
// string, since a std::string must not be built from null.
std::string memCdsNodeText(IXML_Node *node)
{
    IXML_Node *child = ixmlNode_getFirstChild(node);
    const char *value = child ? ixmlNode_getNodeValue(child) : nullptr;
    return value ? value : "";
}

std::vector<std::pair<std::string, std::string>> memCdsAttributes(IXML_Node *node)
{
    std::vector<std::pair<std::string, std::string>> out;
    // The map may be null and is otherwise the caller's to free. Names and values are copied into
    // strings first, so nothing returned points into the document.
    IXML_NamedNodeMap *map = ixmlNode_getAttributes(node);
    for (unsigned long i = 0; map && i < ixmlNamedNodeMap_getLength(map); ++i) {
        IXML_Node *a = ixmlNamedNodeMap_item(map, i);
        out.emplace_back(ixmlNode_getNodeName(a), ixmlNode_getNodeValue(a) ? ixmlNode_getNodeValue(a) : "");
    }
    if (map)
        ixmlNamedNodeMap_free(map);
    return out;
}

// The objects of a DIDL-Lite text; nothing when it does not parse or its root is no DIDL-Lite.
std::optional<std::vector<MemCdsObject>> memCdsRead(const std::string &didl)
{
    IXML_Document *doc = nullptr;
    // A failed parse leaves no document to free; each later way out of the function frees it.
    if (ixmlParseBufferEx(didl.c_str(), &doc) != IXML_SUCCESS)
        return std::nullopt;
    // An ixml document starts with its node part, which is what makes the cast valid. Its first
    // child is taken as the root element.
    IXML_Node *root = ixmlNode_getFirstChild(reinterpret_cast<IXML_Node *>(doc));
    if (!root || std::string(ixmlNode_getNodeName(root)) != "DIDL-Lite") {
        ixmlDocument_free(doc);
        return std::nullopt;
    }
    std::vector<MemCdsObject> objects;
    for (IXML_Node *n = ixmlNode_getFirstChild(root); n; n = ixmlNode_getNextSibling(n)) {
        MemCdsObject o;
        o.kind = ixmlNode_getNodeName(n);
        for (const auto &[name, value] : memCdsAttributes(n))
            o.attributes[name] = value;
        // Each child element is either a resource, kept with its attributes and URL, or a plain
        // element kept as text without its attributes.
        for (IXML_Node *e = ixmlNode_getFirstChild(n); e; e = ixmlNode_getNextSibling(e)) {
            const std::string name = ixmlNode_getNodeName(e);
            if (name == "res") {
                o.res.push_back(memCdsAttributes(e));
                o.resUrls.push_back(memCdsNodeText(e));
            } else {
                o.elements.emplace(name, memCdsNodeText(e));
            }
        }
        objects.push_back(o);
    }
    ixmlDocument_free(doc);
    return objects;
}

std::vector<std::string> memCdsTitles(const std::vector<MemCdsObject> &objects)
{
    std::vector<std::string> out;
    for (const MemCdsObject &o : objects)
        out.push_back(o.element("dc:title"));
    return out;
}

// Takes the document over: it is finalised, printed and destroyed, so the caller must read what it
// needs from it beforehand. A print that yields null becomes "(null)", which no expected text
// matches.
std::string memCdsFinish(DidlDocument *doc)
{
    DIDL_Finalize(doc);
    char *text = DIDL_Print(doc);
    std::string out = text ? text : "(null)";
    free(text);
    DIDL_Destroy(doc);
    return out;
}

// One row feeds both the in-memory records of SetUp and the rows of mirrorIntoMediaDb, so a change
// here reaches both back ends and the expected titles of many cases.
struct MemCdsSong {
    int32_t number;
    int32_t parent;
    const char *title;
    const char *artist;
    const char *genre;
    const char *album;
};

// Folders A (1) and B (2) under the root (0); songs in both, a clip in B. Each song's res is
// filled differently; the clip has a video resource, "Zebra" none.
const MemCdsSong kMemCdsSongs[] = {
    {3, 1, "Love Song", "Abba", "Pop", "Gold"},
    {4, 1, "song & dance", "Queen", "Rock", "Gold"},
    {5, 1, "Zebra", "Queen", "Pop", "Blue"},
    {7, 1, "Love Me", "Abba", "Rock", "Blue"},
};

// Builds a small in-memory database before each test and offers one helper for each kind of
// request. A record is keyed by a property number. An object is a top-level id record with its
// properties below it, and a resource is such a property with properties of its own. The helpers
// metadata, children and search fill a request, run it on a fresh document and return the result
// with the text.
class ContentDirectoryMemory : public MediaDbTest {
protected:
    void SetUp() override
    {
        MediaDbTest::SetUp();
        server_.mediaDB = DataBase_Create(0, 0);
        server_.searchCaps = Server_CreateSearchCapabilitiesList();
        ASSERT_NE(server_.mediaDB, nullptr);
        db_ = server_.mediaDB;
        // The root has parent -1, so it is not found among the children of 0.
        object(0, -1, "ROOT", CDS_CLASS_CONTAINER, 1);
        // Property 8 is set on this folder alone. The tests expect searchable to be 1 here and 0
        // on Folder B.
        DataBaseItem *a = object(1, 0, "Folder A", CDS_CLASS_STORAGE_FOLDER, 1);
        DataBase_AddNewInt32KeyItem(8, 1, a, db_);
        DataBaseItem *b = object(2, 0, "Folder B", CDS_CLASS_STORAGE_FOLDER, 1);
        // The 7 is deliberately not the real number of children, which is 1. It proves that a
        // stored count wins, while Folder A, which has none, gets its four songs counted.
        DataBase_AddNewInt32KeyItem(20, 7, b, db_); // a stored count is written as it is
        DataBase_AddNewStrKeyItem(16, "0", b, db_);
        // The insertion order of the table is also the order in which unsorted answers list the
        // songs.
        for (const MemCdsSong &s : kMemCdsSongs) {
            DataBaseItem *song = object(s.number, s.parent, s.title, CDS_CLASS_AUDIO_ITEM, 2);
            DataBase_AddNewStrKeyItem(CDS_PROP_ARTIST, s.artist, song, db_);
            DataBase_AddNewStrKeyItem(CDS_PROP_GENRE, s.genre, song, db_);
            DataBase_AddNewStrKeyItem(CDS_PROP_ALBUM, s.album, song, db_);
            DataBase_AddNewStrKeyItem(CDS_PROP_DATE, "2012-11-01", song, db_);
            // Kept so that the resources can be attached to the right song below.
            songs_[s.number] = song;
        }
        // The property numbers come back as res attributes: 34 as size, 35 as duration, 36 as
        // bitrate, 37 as sampleFrequency, 39 as nrAudioChannels, 40 as resolution and 42 as
        // protocolInfo. Sizes are stored as 64-bit records, the others as 32-bit numbers or text.
        // Durations are milliseconds: 185000 is 185 seconds, written 00:03:05.
        DataBaseItem *res = resource(songs_[3], "http://h/DLNA/3.mp3", "http-get:*:audio/mpeg:DLNA.ORG_PN=MP3");
        DataBase_AddNewInt64KeyItem(34, 4000000, res, db_);
        DataBase_AddNewInt32KeyItem(35, 185000, res, db_);
        DataBase_AddNewInt32KeyItem(36, 16000, res, db_);
        // The & in the URL has to be escaped in the document and come back whole when it is read.
        res = resource(songs_[4], "http://h/DLNA/4.mp3?a=1&b=2", "http-get:*:audio/mpeg:*");
        DataBase_AddNewUInt32KeyItem(37, 44100, res, db_);
        DataBase_AddNewInt32KeyItem(39, 2, res, db_);
        // This song gets two resources of different size, so a size condition can hold for one and
        // fail for the other.
        res = resource(songs_[7], "http://h/DLNA/7.mp3", "http-get:*:audio/mpeg:*");
        DataBase_AddNewInt64KeyItem(34, 9000000, res, db_);
        res = resource(songs_[7], "http://h/DLNA/7.wav", "http-get:*:audio/wav:*");
        DataBase_AddNewInt64KeyItem(34, 30000000, res, db_);
        // The clip takes number 6, which the song table leaves free. It is the one child of Folder
        // B.
        DataBaseItem *clip = object(6, 2, "Clip", CDS_CLASS_VIDEO_ITEM, 2);
        res = resource(clip, "http://h/DLNA/6.mp4", "http-get:*:video/mp4:*");
        DataBase_AddNewInt64KeyItem(34, 50000000, res, db_);
        DataBase_AddNewInt32KeyItem(35, 3723000, res, db_);
        DataBase_AddNewStrKeyItem(40, "1920x1080", res, db_);
    }
    void TearDown() override
    {
        // The records in songs_ belong to the database and go with it. The base class is torn down
        // last, the reverse of SetUp.
        DataBase_Terminate(server_.mediaDB);
        free(server_.searchCaps);
        MediaDbTest::TearDown();
    }

    // Adds an object as an id record with no parent record, then hangs its properties below it.
    // The hierarchy of folders is not expressed by nesting but by the parent number. Type is 1 for
    // the containers and 2 for the items made here.
    DataBaseItem *object(int32_t number, int32_t parent, const char *title, int32_t classType, int32_t type)
    {
        DataBaseItem *o = DataBase_AddNewInt32KeyItem(CDS_PROP_ID, number, nullptr, db_);
        DataBase_AddNewInt32KeyItem(CDS_PROP_PARENT_ID, parent, o, db_);
        DataBase_AddNewStrKeyItem(CDS_PROP_TITLE, title, o, db_);
        DataBase_AddNewInt32KeyItem(CDS_PROP_CLASS, classType, o, db_);
        DataBase_AddNewInt32KeyItem(CDS_PROP_TYPE, type, o, db_);
        DataBase_AddNewInt32KeyItem(CDS_PROP_RESTRICTED, 1, o, db_);
        return o;
    }
    // Returns the resource record, not the item, because size, duration and the like must be
    // attached to the resource they describe.
    DataBaseItem *resource(DataBaseItem *item, const char *url, const char *protocolInfo)
    {
        DataBaseItem *res = DataBase_AddNewStrKeyItem(CDS_PROP_RES, url, item, db_);
        DataBase_AddNewStrKeyItem(42, protocolInfo, res, db_);
        return res;
    }

    // Holds copies, since the document is gone by the time a test looks at the answer.
    struct Answer {
        int rc;
        uint32_t returned, total;
        std::string text;
    };
    // Browse flag 1 goes with metadata and 2 with children. The request fields are plain char
    // pointers, hence the casts. In the braced return the values are evaluated from left to right,
    // and memCdsFinish destroys the document last.
    Answer metadata(const char *id)
    {
        BrowseRequest r{};
        r.browseFlag = 1;
        r.objectId = const_cast<char *>(id);
        DidlDocument *doc = DIDL_Init();
        const int rc = ContentDirectory_MakeMetadataDidlFromDB(&r, doc, &server_);
        return {rc, r.numberReturned, r.totalMatches, memCdsFinish(doc)};
    }
    // The default count of 0 asks for everything from start onwards; the default sort keeps the
    // order found.
    Answer children(const char *id, const char *sort = "", int start = 0, int count = 0)
    {
        BrowseRequest r{};
        r.browseFlag = 2;
        r.objectId = const_cast<char *>(id);
        r.sortCriteria = const_cast<char *>(sort);
        r.startingIndex = start;
        r.requestedCount = count;
        DidlDocument *doc = DIDL_Init();
        const int rc = ContentDirectory_MakeChildDidlFromDB(&r, doc, &server_);
        return {rc, r.numberReturned, r.totalMatches, memCdsFinish(doc)};
    }
    // Searches everything below the container, not just its direct children: a search from the
    // root reaches the songs inside Folder A.
    Answer search(const char *id, const char *criteria, const char *sort = "", int start = 0, int count = 0)
    {
        SearchRequest r{};
        r.containerId = const_cast<char *>(id);
        r.searchCriteria = const_cast<char *>(criteria);
        r.sortCriteria = const_cast<char *>(sort);
        r.startingIndex = start;
        r.requestedCount = count;
        DidlDocument *doc = DIDL_Init();
        const int rc = ContentDirectory_MakeSearchMetadataDidlFromDB(&r, doc, &server_);
        return {rc, r.numberReturned, r.totalMatches, memCdsFinish(doc)};
    }

    // The same objects in the media database: the folders in container_tb, the songs in audio_tb
    // and the clip in video_tb.
    void mirrorIntoMediaDb()
    {
        // The ids differ from the in-memory ones, with FA and FB for the folders, M3 for song 3
        // and V6 for the clip, so comparisons between the two back ends go by title.
        ZLT_makeDBWithContainerInfo(ZLT_DB_MAIN, "FA", "0", "Folder A", ZLT_CLASS_CONTAINER, 1, 1, "", "", "");
        ZLT_makeDBWithContainerInfo(ZLT_DB_MAIN, "FB", "0", "Folder B", ZLT_CLASS_CONTAINER, 1, 1, "", "", "");
        for (const MemCdsSong &s : kMemCdsSongs) {
            const std::string id = "M" + std::to_string(s.number);
            const std::string path = "/m/" + std::to_string(s.number) + ".mp3";
            ZLT_insertAudioRow(ZLT_DB_MAIN, id.c_str(), s.parent == 1 ? "FA" : "FB", path.c_str(), s.title,
                               "audio/mpeg", ZLT_CLASS_AUDIO, 1, 1000, "", "", "2012-11-01", "", "", 0, 0, 0, s.artist,
                               s.genre, s.album, 0, 0, 0, "2012", 0, 0, "", 185000, 1);
        }
        ZLT_insertVideoRow(ZLT_DB_MAIN, "V6", "FB", ZLT_CLASS_VIDEO, "/m/6.mp4", "Clip", "video/mp4", 2, 5000, "", "",
                           "2012-11-01", "", "", 0, 0, 0, 0, 0, 0);
    }

    Server server_{};
    // The same pointer as server_.mediaDB, kept for the helpers that add records.
    DataBase *db_ = nullptr;
    std::map<int32_t, DataBaseItem *> songs_;
};

TEST_F(ContentDirectoryMemory, AnswersWriteTheRecordsAsDidlLite)
{
    // The number after the last # names the object, and the text before it is not checked: cds#0,
    // x#0 and a#b#3 are all accepted.
    const Answer root = metadata("cds#0");
    ASSERT_EQ(root.rc, 0);
    EXPECT_EQ(root.returned, 1u);
    EXPECT_EQ(root.total, 1u);
    auto objects = memCdsRead(root.text);
    ASSERT_TRUE(objects) << root.text;
    ASSERT_EQ(objects->size(), 1u);
    const MemCdsObject &r = (*objects)[0];
    EXPECT_EQ(r.kind, "container");
    EXPECT_EQ(r.attr("id"), "0");
    EXPECT_EQ(r.attr("parentID"), "-1");
    EXPECT_EQ(r.attr("childCount"), "2"); // counted: the root stores none
    EXPECT_EQ(r.attr("restricted"), "1");
    EXPECT_EQ(r.element("upnp:class"), "object.container");
    EXPECT_EQ(r.element("dc:title"), "ROOT");

    const Answer folders = children("x#0");
    ASSERT_EQ(folders.rc, 0);
    EXPECT_EQ(folders.returned, 2u);
    EXPECT_EQ(folders.total, 2u);
    objects = memCdsRead(folders.text);
    ASSERT_TRUE(objects) << folders.text;
    ASSERT_EQ(objects->size(), 2u);
    EXPECT_EQ((*objects)[0].attr("childCount"), "4");
    EXPECT_EQ((*objects)[0].attr("searchable"), "1");
    EXPECT_EQ((*objects)[0].element("upnp:class"), "object.container.storageFolder");
    EXPECT_EQ((*objects)[1].attr("childCount"), "7");
    EXPECT_EQ((*objects)[1].attr("parentID"), "0");
    EXPECT_EQ((*objects)[1].attr("searchable"), "0");

    // every res attribute the record has, in the fixed order, and the other properties after
    const Answer song = metadata("a#b#3");
    ASSERT_EQ(song.rc, 0);
    // Compares raw text because the order of attributes and elements matters here, which reading
    // the document back into maps would hide.
    EXPECT_NE(song.text.find("<item id=\"3\" parentID=\"1\" restricted=\"1\"><dc:title>Love Song</dc:title>"
                             "<upnp:class>object.item.audioItem</upnp:class><res size=\"4000000\" "
                             "duration=\"00:03:05\" bitrate=\"16000\" protocolInfo=\"http-get:*:audio/mpeg:"
                             "DLNA.ORG_PN=MP3\">http://h/DLNA/3.mp3</res><upnp:artist>Abba</upnp:artist>"
                             "<upnp:genre>Pop</upnp:genre><upnp:album>Gold</upnp:album><dc:date>2012-11-01</dc:date></item>"),
              std::string::npos)
        << song.text;

    const Answer folderA = children("x#1");
    objects = memCdsRead(folderA.text);
    ASSERT_TRUE(objects) << folderA.text;
    ASSERT_EQ(objects->size(), 4u);
    // Holds pointers into *objects, so objects must not be assigned again before the last use of
    // byTitle.
    std::map<std::string, const MemCdsObject *> byTitle;
    for (const MemCdsObject &o : *objects)
        byTitle[o.element("dc:title")] = &o;
    ASSERT_EQ(byTitle.count("song & dance"), 1u) << folderA.text; // escaped once, read back whole
    const MemCdsObject &dance = *byTitle["song & dance"];
    ASSERT_EQ(dance.res.size(), 1u);
    // This song has neither size nor duration, and those attributes are missing altogether instead
    // of being written empty or as 0.
    EXPECT_EQ(dance.res[0], (std::vector<std::pair<std::string, std::string>>{
                                {"sampleFrequency", "44100"}, {"nrAudioChannels", "2"},
                                {"protocolInfo", "http-get:*:audio/mpeg:*"}}));
    EXPECT_EQ(dance.resUrls[0], "http://h/DLNA/4.mp3?a=1&b=2");
    EXPECT_EQ(dance.element("upnp:artist"), "Queen");
    EXPECT_EQ(dance.element("dc:date"), "2012-11-01");
    EXPECT_TRUE(byTitle["Zebra"]->res.empty());
    const MemCdsObject &loveMe = *byTitle["Love Me"];
    // Both resources are written, in the order they were added.
    ASSERT_EQ(loveMe.resUrls, (std::vector<std::string>{"http://h/DLNA/7.mp3", "http://h/DLNA/7.wav"}));
    EXPECT_EQ(loveMe.attr("parentID"), "1");

    const Answer clip = children("x#2");
    objects = memCdsRead(clip.text);
    ASSERT_TRUE(objects) << clip.text;
    ASSERT_EQ(objects->size(), 1u);
    EXPECT_EQ((*objects)[0].element("upnp:class"), "object.item.videoItem");
    ASSERT_EQ((*objects)[0].res.size(), 1u);
    // 3723000 ms is 3723 seconds, that is 1 hour, 2 minutes and 3 seconds.
    EXPECT_EQ((*objects)[0].res[0], (std::vector<std::pair<std::string, std::string>>{
                                        {"size", "50000000"}, {"duration", "01:02:03"}, {"resolution", "1920x1080"},
                                        {"protocolInfo", "http-get:*:video/mp4:*"}}));

    // Audio and video items both derive from object.item, so four songs and one clip match while
    // the folders do not.
    const Answer found = search("x#0", "upnp:class derivedfrom \"object.item\"");
    ASSERT_EQ(found.rc, 0);
    EXPECT_EQ(found.returned, 5u);
    EXPECT_EQ(found.total, 5u);
    ASSERT_TRUE(memCdsRead(found.text)) << found.text;
}

// Titles sort by character code, so capitals come first and "song & dance" follows "Zebra". Paging
// is applied after sorting: start 2 with count 2 gives the third and fourth title. A negative
// start counts as 0, a count past the end is cut short, and a start past the end gives an empty
// page. The total stays 4 throughout, because it counts the matches before paging.
TEST_F(ContentDirectoryMemory, SortsAndPagesTheSet)
{
    struct Case {
        bool isSearch;
        const char *sort;
        int start, count;
        std::vector<std::string> titles;
        uint32_t total;
    };
    const char *criteria = "upnp:class derivedfrom \"object.item.audioItem\"";
    const Case cases[] = {
        {false, "", 0, 0, {"Love Song", "song & dance", "Zebra", "Love Me"}, 4},
        {false, "+dc:title", 0, 0, {"Love Me", "Love Song", "Zebra", "song & dance"}, 4},
        {false, "-dc:title", 0, 0, {"song & dance", "Zebra", "Love Song", "Love Me"}, 4},
        {false, "+dc:title", 2, 2, {"Zebra", "song & dance"}, 4},
        {false, "+dc:title", 3, 5, {"song & dance"}, 4},
        {false, "+dc:title", -2, 1, {"Love Me"}, 4},
        {false, "+dc:title", 4, 2, {}, 4},
        {false, "+dc:title", 1000, 0, {}, 4},
        {true, "+dc:title", 0, 0, {"Love Me", "Love Song", "Zebra", "song & dance"}, 4},
        {true, "-dc:title", 2, 2, {"Love Song", "Love Me"}, 4},
        {true, "", 0, 0, {"Love Song", "song & dance", "Zebra", "Love Me"}, 4},
        {true, "+dc:title", 9, 0, {}, 4},
        // a Search sort it cannot read leaves the order found, as the live Search does
        {true, "title", 0, 1, {"Love Song"}, 4},
    };
    for (const Case &c : cases) {
        // The browse cases list Folder A and the search cases start at the root. Both see the same
        // four songs, so the expected titles can be shared.
        const Answer a = c.isSearch ? search("x#0", criteria, c.sort, c.start, c.count)
                                    : children("x#1", c.sort, c.start, c.count);
        // Names the case in a failure message, since the loop runs them all through the same
        // lines.
        const std::string what = std::string(c.isSearch ? "search " : "browse ") + c.sort + " " +
                                 std::to_string(c.start) + "/" + std::to_string(c.count);
        ASSERT_EQ(a.rc, 0) << what;
        const auto objects = memCdsRead(a.text);
        ASSERT_TRUE(objects) << what << a.text;
        EXPECT_EQ(memCdsTitles(*objects), c.titles) << what;
        EXPECT_EQ(a.returned, c.titles.size()) << what;
        EXPECT_EQ(a.total, c.total) << what;
    }
}

// The code tells which part of the request was wrong: 701 for the object id, 709 for the sort
// criteria, 708 for the search criteria. In each case the counts stay 0 and the document holds no
// object.
TEST_F(ContentDirectoryMemory, MalformedInputGivesTheLiveErrorsAndAnEmptyDocument)
{
    // A finalised document without objects serves as the exact text a failed answer must match.
    const std::string empty = memCdsFinish(DIDL_Init());
    struct Case {
        int answer; // 1 metadata, 2 children, 3 search
        const char *id;
        const char *criteriaOrSort;
        int rc;
    };
    // The ids fail for having no #, nothing after it, a letter or blank in the number, no such
    // object, or a number beyond 32 bits. The sorts lack a sign, name an unknown property or end
    // in a comma. The criteria have an open quote, are empty or null, or lack an operator between
    // conditions.
    const Case cases[] = {
        {1, "3", "", 701},          {1, "x#", "", 701},         {1, "x#3a", "", 701},
        {1, "x# 3", "", 701},       {1, "x#99", "", 701},       {1, nullptr, "", 701},
        {1, "x#99999999999", "", 701}, {2, "1", "", 701},       {2, "x#42", "", 701},
        {2, "x#1", "title", 709},   {2, "x#1", "+nothing", 709}, {2, "x#1", "+dc:title,", 709},
        {3, "0", "dc:title = \"x\"", 701},
        {3, "x#0", "dc:title = \"open", 708},
        {3, "x#0", "", 708},
        {3, "x#0", nullptr, 708},
        {3, "x#0", "dc:title = \"a\" dc:title = \"b\" dc:title = \"c\"", 708},
    };
    for (const Case &c : cases) {
        const Answer a = c.answer == 1   ? metadata(c.id)
                         : c.answer == 2 ? children(c.id, c.criteriaOrSort)
                                         : search(c.id, c.criteriaOrSort);
        const std::string what = std::to_string(c.answer) + " " + (c.id ? c.id : "(null)") + " " +
                                 (c.criteriaOrSort ? c.criteriaOrSort : "(null)");
        EXPECT_EQ(a.rc, c.rc) << what;
        EXPECT_EQ(a.returned, 0u) << what;
        EXPECT_EQ(a.total, 0u) << what;
        EXPECT_EQ(a.text, empty) << what;
    }
    // an unknown property parses and finds nothing, as the live Search does
    const Answer unknown = search("x#0", "dc:nothing = \"x\"");
    EXPECT_EQ(unknown.rc, 0);
    EXPECT_EQ(unknown.total, 0u);
    EXPECT_EQ(unknown.text, empty);
}

TEST_F(ContentDirectoryMemory, AnObjectThatCannotBeWrittenIsLeftOutWhole)
{
    // Each & takes five characters once escaped, so the 900 of them become 4500. The total still
    // counts the object, but numberReturned counts what was written, hence 5 against 4.
    DataBaseItem *big = object(8, 1, "", CDS_CLASS_AUDIO_ITEM, 2);
    DataBase_AddNewStrKeyItem(CDS_PROP_ARTIST, std::string(900, '&').c_str(), big, db_);
    const Answer a = children("x#1");
    ASSERT_EQ(a.rc, 0);
    EXPECT_EQ(a.total, 5u);
    EXPECT_EQ(a.returned, 4u);
    const auto objects = memCdsRead(a.text);
    ASSERT_TRUE(objects) << a.text;
    EXPECT_EQ(objects->size(), 4u);
    // Not even the start tag may remain, or the document would no longer parse.
    EXPECT_EQ(a.text.find("id=\"8\""), std::string::npos);

    // a finalised document takes nothing
    DidlDocument *doc = DIDL_Init();
    DIDL_Finalize(doc);
    // A copy is needed, since doc->text itself is what the next call might change.
    const std::string before = doc->text;
    BrowseRequest r{};
    r.objectId = const_cast<char *>("x#1");
    // Success with nothing returned: a document that is already closed is not reported as an
    // error. The sort criteria are null in this request, which is accepted like an empty sort.
    EXPECT_EQ(ContentDirectory_MakeChildDidlFromDB(&r, doc, &server_), 0);
    EXPECT_EQ(r.numberReturned, 0u);
    EXPECT_EQ(std::string(doc->text), before);
    // Destroyed directly because memCdsFinish would finalise the document a second time.
    DIDL_Destroy(doc);
}

// One criteria table over both back ends holding the same objects: the media database answers
// through the live Search (with the dispatch's parse check), the in-memory database through its
// own. Where the media database finds another set (it searches its songs, by UPnP's grammar),
// that set is given.
TEST_F(ContentDirectoryMemory, CriteriaFindTheSameObjectsInBothBackEnds)
{
    mirrorIntoMediaDb();
    using Titles = std::set<std::string>;
    // An empty mediaDb means that both back ends find the same set. Write Titles{} when the media
    // database should find nothing: {} leaves the optional without a value, so the in-memory
    // titles would be expected instead.
    struct Case {
        const char *criteria;
        int rc;
        Titles titles;
        std::optional<Titles> mediaDb; // when the media database finds another set
    };
    // The contains operator ignores case and = does not, hence the pairs with love and Zebra. A
    // negated condition also matches folders and the clip in memory. For the mixed and/or case,
    // grouping to the right asks for love and (Rock or Queen), which only "Love Me" meets; binding
    // and first gives (love and Rock) or Queen, which adds both Queen songs.
    const Case cases[] = {
        {"dc:title contains \"love\"", 0, {"Love Song", "Love Me"}, {}},
        {"dc:title contains \"LOVE\"", 0, {"Love Song", "Love Me"}, {}},
        {"dc:title = \"Zebra\"", 0, {"Zebra"}, {}},
        {"dc:title = \"zebra\"", 0, {}, {}},
        {"dc:title != \"Zebra\"", 0, {"Love Song", "Love Me", "song & dance", "Clip", "Folder A", "Folder B"},
         Titles{"Love Song", "Love Me", "song & dance"}}, // the media database searches its songs only
        {"upnp:artist = \"Queen\"", 0, {"song & dance", "Zebra"}, {}},
        {"upnp:genre = \"Pop\" and upnp:artist = \"Abba\"", 0, {"Love Song"}, {}},
        {"upnp:genre = \"Rock\" or upnp:artist = \"Abba\"", 0, {"song & dance", "Love Song", "Love Me"}, {}},
        {"upnp:class derivedfrom \"object.item.audioItem\"", 0, {"Love Song", "song & dance", "Zebra", "Love Me"}, {}},
        {"upnp:class derivedfrom \"object.item.audioItem\" and dc:title contains \"love\"", 0,
         {"Love Song", "Love Me"}, {}},
        {"upnp:class derivedfrom \"object.item.videoItem\"", 0, {"Clip"}, Titles{}},
        {"upnp:class derivedfrom \"object.nothing\"", 0, {}, {}},
        {"( upnp:genre = \"Pop\" or upnp:genre = \"Rock\" ) and dc:title contains \"love\"", 0,
         {"Love Song", "Love Me"}, {}},
        // the in-memory parser groups to the right; the media database binds and before or
        {"dc:title contains \"love\" and upnp:genre = \"Rock\" or upnp:artist = \"Queen\"", 0, {"Love Me"},
         Titles{"Love Me", "song & dance", "Zebra"}},
        {"upnp:artist exists true", 0, {"Love Song", "song & dance", "Zebra", "Love Me"}, {}},
        {"upnp:artist exists false", 0, {"Folder A", "Folder B", "Clip"}, Titles{}},
        {"upnp:album exists true and upnp:genre = \"Rock\"", 0, {"song & dance", "Love Me"}, {}},
        // not among the server's search capabilities in memory; the media database searches what
        // its songs carry, and "*" finds them all
        {"res@size exists true", 0, {}, Titles{"Love Song", "song & dance", "Zebra", "Love Me"}},
        {"*", 0, {}, Titles{"Love Song", "song & dance", "Zebra", "Love Me"}},
        {"dc:title = \"open", 708, {}, {}},
        {"", 708, {}, {}},
        {"dc:title = \"a\" dc:title = \"b\" dc:title = \"c\"", 708, {}, {}},
    };
    for (const Case &c : cases) {
        const Answer memory = search("x#0", c.criteria);
        EXPECT_EQ(memory.rc, c.rc) << c.criteria;
        const auto objects = memCdsRead(memory.text);
        ASSERT_TRUE(objects) << c.criteria << memory.text;
        const std::vector<std::string> found = memCdsTitles(*objects);
        EXPECT_EQ(Titles(found.begin(), found.end()), c.titles) << "in memory: " << c.criteria;
        // Sets hide repeats, so the sizes are compared as well: an object must not be listed twice
        // for matching on more than one property.
        EXPECT_EQ(found.size(), Titles(found.begin(), found.end()).size()) << c.criteria;

        // Both parsers must agree on what is malformed. Criteria that do not parse are not passed
        // on to the media database.
        const bool parsed = ZLT_searchCriteriaValid(c.criteria);
        EXPECT_EQ(parsed ? 0 : 708, c.rc) << c.criteria;
        if (!parsed)
            continue;
        SearchRequest r{};
        // The media database takes the bare container id, without the prefix and # of the
        // in-memory ids.
        r.containerId = const_cast<char *>("0");
        r.searchCriteria = const_cast<char *>(c.criteria);
        r.sortCriteria = const_cast<char *>("");
        // The caller owns the returned document; memCdsFinish destroys it.
        DidlDocument *doc = ContentDirectory_SearchResultdata(&r, nullptr, nullptr);
        ASSERT_NE(doc, nullptr) << c.criteria;
        const std::string text = memCdsFinish(doc);
        const auto rows = memCdsRead(text);
        ASSERT_TRUE(rows) << c.criteria << text;
        const std::vector<std::string> media = memCdsTitles(*rows);
        EXPECT_EQ(Titles(media.begin(), media.end()), c.mediaDb.value_or(c.titles)) << "media database: " << c.criteria;
    }
}

// Calls the parser and the evaluator directly with a capability table of its own, so that
// properties the server does not list as searchable can be tested too.
TEST_F(ContentDirectoryMemory, EvaluatorReadsStoredTypesAndSurvivesLoops)
{
    // every property searchable, the numbers as numbers
    SearchCaps caps{};
    // Overwrites every entry first and then marks the numeric ones, so the order of the two loops
    // matters. Of the numbers below, 34 is the size and 37 the sample frequency, as SetUp stores
    // them.
    for (SearchCapability &e : caps.entries)
        e = {1, 1};
    for (int32_t number : {34, 37, 60})
        caps.entries[number].keyType = 2;
    // Parses the criteria, evaluates the tree below the container and returns the titles found.
    // The search yields matching records, which may be properties, so DataBase_MakeRootItemIter
    // turns them into the objects they belong to before the titles are read. The container is
    // given as a bare number here.
    const auto titlesOf = [&](const char *container, const char *criteria) {
        SearchNode *tree = nullptr;
        EXPECT_EQ(Search_SearchCrit(criteria, &caps, &tree), 0) << criteria;
        std::set<std::string> out;
        DBDicIter *found = Search_SearchProcess(container, tree, db_, &caps);
        DBDicIter *objects = found ? DataBase_MakeRootItemIter(found, db_) : nullptr;
        while (objects && objects->ops->hasNext(objects)) {
            DataBaseItem *title = DataBase_GetSubItem(CDS_PROP_TITLE, objects->ops->next(objects));
            out.insert(title ? title->key->value.text : "<none>");
        }
        // Released in reverse order of creation: the object iterator, then the one it was made
        // from, then the tree.
        if (objects)
            objects->ops->terminate(objects);
        if (found)
            found->ops->terminate(found);
        Search_FreeTree(tree);
        return out;
    };
    using Titles = std::set<std::string>;
    // sizes are 64-bit records, compared as numbers of their own width
    EXPECT_EQ(titlesOf("0", "res@size > \"9000000\""), (Titles{"Love Me", "Clip"}));
    // Only the 4000000 of "Love Song" is small enough. In the case above, "Love Me" matched
    // through its 30000000 resource, as its other one is exactly 9000000 and the comparison is
    // strict.
    EXPECT_EQ(titlesOf("0", "res@size <= \"4000000\""), (Titles{"Love Song"}));
    EXPECT_EQ(titlesOf("0", "res@sampleFrequency = \"44100\""), (Titles{"song & dance"}));
    // Dates are stored as text as well, yet they can be ordered, unlike the title in the next
    // case.
    EXPECT_EQ(titlesOf("0", "dc:date >= \"2012-01-01\""), (Titles{"Love Song", "song & dance", "Zebra", "Love Me"}));
    EXPECT_EQ(titlesOf("0", "dc:title >= \"A\""), Titles{}); // no ordering of texts
    // Starting at Folder B leaves out the songs, which all lie in Folder A.
    EXPECT_EQ(titlesOf("2", "upnp:class derivedfrom \"object.item\""), (Titles{"Clip"}));
    EXPECT_EQ(titlesOf("0", "upnp:class = \"object.item.videoItem\""), (Titles{"Clip"}));
    EXPECT_EQ(titlesOf("0", "upnp:class derivedfrom \"object\""),
              (Titles{"Folder A", "Folder B", "Love Song", "song & dance", "Zebra", "Love Me", "Clip"}));
    // "Zebra" and "Clip" are the titles without an o; both folder names contain one.
    EXPECT_EQ(titlesOf("0", "dc:title doesNotContain \"o\""), (Titles{"Zebra", "Clip"}));
    EXPECT_EQ(titlesOf("0", "res@size exists true"), (Titles{"Love Song", "Love Me", "Clip"}));
    // An object without any resource counts as having no size, and so does "song & dance", whose
    // resource carries other properties but no size.
    EXPECT_EQ(titlesOf("0", "res@size exists false"), (Titles{"Folder A", "Folder B", "song & dance", "Zebra"}));
    // A comparison needs a quoted value and exists needs a bare true or false. With the two
    // swapped, the criteria still parse but match nothing.
    EXPECT_EQ(titlesOf("0", "dc:title = true"), Titles{});
    EXPECT_EQ(titlesOf("0", "dc:title exists \"x\""), Titles{});
    // A container id that is not a number finds nothing.
    EXPECT_EQ(titlesOf("zero", "dc:title contains \"o\""), Titles{});

    // a folder that is its own grandparent is searched once
    DataBaseItem *loop = object(20, 21, "Loop one", CDS_CLASS_CONTAINER, 1);
    object(21, 20, "Loop two", CDS_CLASS_CONTAINER, 1);
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(titlesOf("20", "dc:title contains \"loop\""), (Titles{"Loop one", "Loop two"}));

    SearchNode *tree = nullptr;
    ASSERT_EQ(Search_SearchCrit("dc:title contains \"o\"", &caps, &tree), 0);
    // Evaluates a single condition node, not the whole tree.
    DBDicIter *below = Search_GetSearchIter("0", tree->first, db_, &caps);
    ASSERT_NE(below, nullptr);
    DBDicIter *objects = DataBase_MakeRootItemIter(below, db_);
    // Folder A and Folder B contain an o as well, but as direct children of the start container
    // they are not included at this level.
    EXPECT_EQ(objects->count, 3); // only below the folders: "Love Song", "song & dance", "Love Me"
    objects->ops->terminate(objects);
    below->ops->terminate(below);
    Search_FreeTree(tree);

    // Blanks count in the indexes: the outer group opens at 0 and closes at 10, the inner one runs
    // from 4 to 8. The bracket at 12 has no partner and index 1 is no opening bracket, so both
    // give -1.
    TokenList *tokens = Search_Tokenize("( a ( b ) ) (");
    ASSERT_NE(tokens, nullptr);
    EXPECT_EQ(Search_GetEndIndexOfGroup(tokens, 0), 10);
    EXPECT_EQ(Search_GetEndIndexOfGroup(tokens, 4), 8);
    EXPECT_EQ(Search_GetEndIndexOfGroup(tokens, 12), -1);
    EXPECT_EQ(Search_GetEndIndexOfGroup(tokens, 1), -1);
    Token_FreeList(tokens);
    // The same eight characters name a property only as a bare word. In quotes they are a value,
    // and the result is 0.
    const Token title = {TOKEN_WORD, 8, const_cast<char *>("dc:title")};
    const Token quoted = {TOKEN_QUOTED, 8, const_cast<char *>("dc:title")};
    EXPECT_EQ(Search_CheckProperty(&title), CDS_PROP_TITLE);
    EXPECT_EQ(Search_CheckProperty(&quoted), 0);
}

// Covers the writers that work from the media database: songs listed under an artist, a container
// from a filled struct, a single item by id, and the category text.
TEST_F(ContentDirectoryMemory, MediaDbRemaindersWriteTheirForms)
{
    mirrorIntoMediaDb();
    // Must follow the mirroring, since the artist row queried next is derived from the songs
    // already inserted.
    ZLT_appendKXDependItemsOnlyiOS(ZLT_DB_MAIN, ZLT_TB_ARTIST);
    const std::string abba = one("select browseID from artist_tb where title = 'Abba'");
    // the songs of a category, each item read by its own id: the same page as Browse writes
    std::vector<std::string> pages;
    // Runs the same request through both functions and collects the two texts, which have to match
    // byte for byte. "Abba" has two songs, numbers 3 and 7.
    for (bool own : {false, true}) {
        BrowseRequest r{};
        r.browseFlag = 2;
        r.objectId = const_cast<char *>(abba.c_str());
        r.sortCriteria = const_cast<char *>("+dc:title");
        DidlDocument *doc = DIDL_Init();
        ASSERT_EQ(own ? ContentDirectory_MakeAudioCategoryDataFromFileDB(&r, doc, nullptr)
                      : ContentDirectory_MakeChildDidlFromFileDB(&r, doc, nullptr),
                  0);
        EXPECT_EQ(r.numberReturned, 2u);
        pages.push_back(memCdsFinish(doc));
    }
    EXPECT_EQ(pages[0], pages[1]);
    const auto songs = memCdsRead(pages[1]);
    ASSERT_TRUE(songs) << pages[1];
    ASSERT_EQ(songs->size(), 2u);
    // "Love Me" sorts before "Love Song", so song 7 comes first. Below a category, an item's id is
    // the category id, a colon and the song's own id, and its parent is the category instead of
    // the folder FA.
    EXPECT_EQ((*songs)[0].attr("id"), abba + ":M7");
    EXPECT_EQ((*songs)[0].attr("parentID"), abba);

    ZLT_ContainerInfo folder{};
    ASSERT_EQ(ZLT_getContainerInfos(&folder, "FA"), 0);
    // Sets album art on the struct to show that this writer does not emit an album element for it.
    snprintf(folder.albumArt, sizeof folder.albumArt, "http://h/art.jpg");
    DidlDocument *doc = DIDL_Init();
    EXPECT_EQ(ContentDirectory_MakeCategoryFromFileDB_Extend(&folder, nullptr, doc), 0);
    EXPECT_EQ(ContentDirectory_MakeItemFromFileDBMixedCategory("M5", ZLT_CLASS_AUDIO, nullptr, doc), 0);
    const std::string text = memCdsFinish(doc);
    const auto objects = memCdsRead(text);
    ASSERT_TRUE(objects) << text;
    ASSERT_EQ(objects->size(), 2u) << text;
    // Song M5 is "Zebra", and FA holds all four songs.
    EXPECT_EQ((*objects)[0].attr("childCount"), "4");
    EXPECT_EQ((*objects)[0].element("zelta:AlbumInfo"), "<none>");
    EXPECT_EQ((*objects)[1].element("dc:title"), "Zebra");

    Util_StringData *data = Util_StringData_Init();
    ASSERT_NE(data, nullptr);
    // Changed after the container has been written, so the new title affects the category text
    // alone. The & must come out escaped there too.
    snprintf(folder.title, sizeof folder.title, "A & B");
    EXPECT_EQ(ContentDirectory_MakeStringDataFromFileDB(data, &folder), 0);
    EXPECT_NE(std::string(data->text).find("<CategoryData name=\"A &amp; B\" id=\"FA\"/>"), std::string::npos)
        << data->text;
    EXPECT_EQ(ContentDirectory_MakeStringDataFromFileDB(data, nullptr), 1);
    Util_StringData_Free(data);
}

// Needs no fixture: the server is zeroed and the class functions get a small database made inside
// the test.
TEST(ContentDirectoryRemainders, EmptyBrowseAnswerAndClassTables)
{
    Server server{};
    ActionRequestRecord action{};
    ASSERT_EQ(ContentDirectory_BrowseNoItemResponse(&action, &server), 0);
    ASSERT_NE(action.ActionResult, nullptr);
    const auto argument = [&](const char *name) {
        IXML_NodeList *list = ixmlDocument_getElementsByTagName(action.ActionResult, name);
        std::string out = "<none>";
        if (list) {
            out = memCdsNodeText(ixmlNodeList_item(list, 0));
            ixmlNodeList_free(list);
        }
        return out;
    };
    // Reading the node undoes one level of escaping, so the embedded document appears as plain
    // markup.
    EXPECT_EQ(argument("Result"), "<DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\" "
                                  "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                                  "xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\"></DIDL-Lite>");
    EXPECT_EQ(argument("NumberReturned"), "");
    EXPECT_EQ(argument("TotalMatches"), "");
    EXPECT_EQ(argument("UpdateID"), "0");
    // The response document belongs to the caller once the call has succeeded.
    ixmlDocument_free(action.ActionResult);
    EXPECT_EQ(ContentDirectory_BrowseNoItemResponse(nullptr, &server), 6);
    EXPECT_EQ(ContentDirectory_CreateObjectResponse(nullptr, &action, &server), 3);

    // 0 for the classes each writer describes, 74 for the rest
    const std::set<int> closing = {7, 12, 15, 18};
    DidlDocument *doc = DIDL_Init();
    const std::string before = doc->text;
    DataBase *db = DataBase_Create(0, 0);
    DataBaseItem *record = DataBase_AddNewInt32KeyItem(CDS_PROP_ID, 1, nullptr, db);
    DataBase_AddNewStrKeyItem(CDS_PROP_ARTIST, "Abba", record, db);
    // Runs past both ends of the range to check the refusals there. The four functions do not
    // accept the same classes: the container one goes on to 34 where the others stop at 31, and
    // the item one for the media database also refuses 19.
    for (int c = -1; c <= 37; ++c) {
        const bool listed = c >= 3 && c <= 31 && !closing.count(c);
        EXPECT_EQ(ContentDirectory_AddClassItem(c), listed ? 0 : 74) << c;
        EXPECT_EQ(CDS_DidlAddClassItem(c, record, nullptr, doc), listed ? 0 : 74) << c;
        EXPECT_EQ(CDS_DidlAddClassContainerFromFileDB(c, doc), c >= 3 && c <= 34 && !closing.count(c) ? 0 : 74) << c;
        EXPECT_EQ(CDS_DidlAddClassItemFromFileDB(c, doc), listed && c != 19 ? 0 : 74) << c;
    }
    EXPECT_EQ(std::string(doc->text), before); // the filter leaves every listed property out
    DataBase_Terminate(db);
    DIDL_Destroy(doc);

    int n = 0;
    // Of the four names, two add an entry, and these follow seven others, which makes 9. The
    // artist lands at index 7 as 21 and the size at index 8 as 34; dc:title and the unknown name
    // add nothing at the end.
    int32_t *list = ContentDirectory_NewFilterList("upnp:artist,res@size,dc:title,nothing", 2, &n);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(n, 9);
    EXPECT_EQ(list[7], 21);
    EXPECT_EQ(list[8], 34);
    ContentDirectory_DestroyFilterList(list);
}

TEST(ContentDirectoryRemainders, KeyListsWriteEscapedElementsAndAttributes)
{
    // Built from the back, because each attribute and element holds a pointer to the next one,
    // which has to exist already.
    CDS_DidlAttribute second = {"b", "x\"y", nullptr};
    CDS_DidlAttribute first = {"a", "1", &second};
    CDS_DidlElement empty = {"vlm:empty", nullptr, nullptr, nullptr};
    CDS_DidlElement element = {"vlm:key", &first, "Rock & Roll", &empty};
    DidlDocument *doc = DIDL_Init();
    // Skips the opening text that DIDL_Init has already written, so that just the new elements are
    // compared.
    const uint32_t start = doc->length;
    EXPECT_EQ(CDS_DidlAddKeyList(doc, &element), 0);
    // Attributes follow their chain, a before b, and a quote inside a value is escaped. An element
    // with null text closes itself.
    EXPECT_EQ(std::string(doc->text + start), "<vlm:key a=\"1\" b=\"x&quot;y\">Rock &amp; Roll</vlm:key><vlm:empty/>");
    CDS_DidlElement nameless = {"", nullptr, "x", nullptr};
    const uint32_t written = doc->length;
    // An element with an empty name is refused, and the unchanged length shows that nothing was
    // written before the refusal.
    EXPECT_EQ(CDS_DidlAddKeyList(doc, &nameless), 30);
    EXPECT_EQ(doc->length, written);
    DIDL_Destroy(doc);
}

// A container is written the same whether its values go in as they are or need escaping, with
// and without its id, parent, title and album art.
TEST(ContentDirectoryRemainders, ContainersOfEveryForm)
{
    struct Case {
        const char *id, *parent, *title, *art;
        const char *written;
    };
    // The second case has no id, parent or title, and the matching attributes and element are left
    // out instead of being written empty. Its album art does not appear in the output either. The
    // third puts special characters into id and title.
    const Case cases[] = {
        {"FA", "0", "Folder", "", "<container id=\"FA\" parentID=\"0\" childCount=\"7\" restricted=\"1\" searchable=\"0\">"
                                  "<dc:title>Folder</dc:title><upnp:class>object.container</upnp:class></container>"},
        {"", "", "", "http://h/a.jpg", "<container childCount=\"7\" restricted=\"1\" searchable=\"0\">"
                                        "<upnp:class>object.container</upnp:class></container>"},
        {"A&B", "0", "Rock & <Roll>", "", "<container id=\"A&amp;B\" parentID=\"0\" childCount=\"7\" restricted=\"1\" "
                                          "searchable=\"0\"><dc:title>Rock &amp; &lt;Roll&gt;</dc:title>"
                                          "<upnp:class>object.container</upnp:class></container>"},
    };
    for (const Case &c : cases) {
        // A fresh zeroed struct for each case, so that no value from the previous one can leak
        // into the output.
        ZLT_ContainerInfo container{};
        snprintf(container.browseID, sizeof container.browseID, "%s", c.id);
        snprintf(container.parentID, sizeof container.parentID, "%s", c.parent);
        snprintf(container.title, sizeof container.title, "%s", c.title);
        snprintf(container.albumArt, sizeof container.albumArt, "%s", c.art);
        container.classType = ZLT_CLASS_CONTAINER;
        container.restricted = 1;
        container.childCount = 7;
        DidlDocument *doc = DIDL_Init();
        const uint32_t start = doc->length;
        EXPECT_EQ(ContentDirectory_MakeCategoryFromFileDB_Extend(&container, nullptr, doc), 0) << c.id;
        // the count is looked up: nothing in the database
        std::string text(doc->text + start);
        // Puts a fixed 7 in place of whatever count was looked up, so the comparison does not
        // depend on the database. The 12 is the length of childCount=" with its quote, and the
        // replaced part runs up to the closing quote.
        const size_t count = text.find("childCount=\"");
        if (count != std::string::npos)
            text.replace(count + 12, text.find('"', count + 12) - count - 12, "7");
        EXPECT_EQ(text, c.written) << c.id;
        DIDL_Destroy(doc);
    }
}

} // namespace
} // namespace qm::test
