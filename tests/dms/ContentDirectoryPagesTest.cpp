// Pages of Browse and Search as the server writes them: the resources of a page are read in one
// look-up and the whole answer reads one snapshot of the database.
#include "MediaDbFixture.h"

#include "dms/db/ZLT_DBBrowse.h"
#include "dms/db/ZLT_DBInternal.h"
#include "dms/device/DLNA_Service.h"
#include "dms/server/DMS_ContentDirectory.h"
#include "upnp/util/UpnpTools.h"

#include <algorithm>
#include <atomic>
#include <regex>
#include <set>
#include <thread>

namespace qm::test {
namespace {

// Takes over the document: it is destroyed here, so a caller must not touch the pointer after the
// call. The printed text is a separate malloc block, copied into the string before being freed.
std::string printed(DidlDocument *doc)
{
    // A missing document becomes readable text, so a failed page shows up in a comparison rather
    // than crashing the test.
    if (!doc)
        return "(no document)";
    char *text = DIDL_Print(doc);
    std::string out = text ? text : "(null)";
    free(text);
    DIDL_Destroy(doc);
    return out;
}

// Folder "F" holds 40 songs; their resources vary in number, kind and the order they were added.
class ContentDirectoryPages : public MediaDbTest {
protected:
    // The order matters: the base fixture comes first because the inserts write through
    // ZLT_DB_MAIN, then the folder, then its songs, and last the resources that refer to the songs
    // by id.
    void SetUp() override
    {
        MediaDbTest::SetUp();
        ZLT_makeDBWithContainerInfo(ZLT_DB_MAIN, "F", "0", "Folder", ZLT_CLASS_CONTAINER, 1, 1, "", "", "");
        for (int i = 0; i < kSongs; ++i) {
            // Song i gets the id "Mi", the title "song & i" and the path "/m/i.mp3". The ampersand
            // makes each page go through escaping, and the artist is Queen for i = 0, 3, 6 and so
            // on, Abba otherwise.
            const std::string id = "M" + std::to_string(i);
            const std::string path = "/m/" + std::to_string(i) + ".mp3";
            ZLT_insertAudioRow(ZLT_DB_MAIN, id.c_str(), "F", path.c_str(), ("song & " + std::to_string(i)).c_str(),
                               "audio/mpeg", ZLT_CLASS_AUDIO, 1, 100 * i, "", "", "2012-01-01 00:00:00", "", "", 0,
                               0, 0, i % 3 ? "Abba" : "Queen", "Pop", "Gold", 0, 0, 0, "1999", 0, 0, "", 1000, i);
        }
        // interleaved over the objects, so one object's rows are not neighbours in the table
        for (int round = 0; round < 3; ++round)
            for (int i = kSongs - 1; i >= 0; --i)
                addResources(i, round);
    }

    // Larger than the 30 objects most tests ask for, so a list needs a second window: offset 30
    // leaves 10 songs, offset 39 leaves one.
    static constexpr int kSongs = 40;

    // Adds at most one resource to song i per round, chosen by (i + round) % 5. M3 meets 3, 4 and
    // 0: two plain audio resources, then one whose URL ends in "-2.mp3". M4 meets 4, 0 and 1,
    // ending in album art; M1 meets 1, 2 and 3, so its art comes first. Three consecutive values
    // contain 2 at most once, so every song but M7 gets at least two calls.
    void addResources(int i, int round)
    {
        if (i == 7)
            return; // a song without resources
        const std::string id = "M" + std::to_string(i);
        // The URL holds the MD5 of the file path. Later tests rebuild the same key from the path
        // to find a given song's resources in a page.
        const std::string key = md5Of("/m/" + std::to_string(i) + ".mp3");
        // Size and duration depend on i, so a resource handed to the wrong song changes the
        // printed page even where the protocol text is the same.
        const auto res = [&](const std::string &url, const std::string &protocol, const std::string &file) {
            ZLT_insertResRow(ZLT_DB_MAIN, id.c_str(), url.c_str(), protocol.c_str(), 1000 + i, file.c_str(), "", 1,
                             "0x0", 180 + i);
        };
        switch ((i + round) % 5) {
        // The round in the URL keeps this resource apart from the plain ".mp3" one that the same
        // song may get in another round.
        case 0: // a second audio resource
            res("/DLNA/" + key + "-" + std::to_string(round) + ".mp3", "http-get:*:audio/mpeg:DLNA.ORG_PN=MP3",
                "/m/" + std::to_string(i) + ".mp3");
            break;
        case 1: // album art ends the resources
            res("/DLNA/" + key + ".jpg", "http-get:*:image/jpeg:DLNA.ORG_PN=JPEG_TN", "/m/art" + std::to_string(i) + ".jpg");
            break;
        case 2: // none this round
            break;
        default:
            res("/DLNA/" + key + ".mp3", "http-get:*:audio/mpeg:*", "/m/" + std::to_string(i) + ".mp3");
        }
    }

    // The page as each item used to be written: its row and its resources looked up one by one.
    std::string perObject(const char *id, const char *sort, int offset, int count, const char *criteria,
                          bool withParent)
    {
        // One record per requested place. The records start out value-initialised, so places past
        // the end of the list keep an empty objectId, by which the loop below skips them.
        std::vector<ZLT_ItemInfo> rows(static_cast<size_t>(count));
        std::vector<ZLT_ItemInfo *> pointers;
        // The pointers refer into rows, so that vector must keep its size from here on; growing it
        // would move the records.
        for (auto &r : rows)
            pointers.push_back(&r);
        // Yields the rows in page order, with the same sort, window and criteria as the page under
        // test. Only ids and class are used from them; each item is then looked up again by the
        // calls below.
        ZLT_getChildFileList(id, sort, offset, count, criteria, nullptr, pointers.data());
        DidlDocument *doc = DIDL_Init();
        for (const ZLT_ItemInfo &r : rows) {
            if (!r.objectId[0])
                continue;
            // The first form is given the parent the row was listed with, the second only the
            // object id. The tests choose the form that matches how the compared page is written.
            if (withParent)
                ContentDirectory_MakeItemFromFileDBWithParentID(r.objectId, r.parentID, r.classType, nullptr, doc);
            else
                ContentDirectory_MakeItemFromFileDB(r.objectId, r.classType, nullptr, doc);
        }
        // The document has to be finalized before it is printed; printed() then destroys it.
        DIDL_Finalize(doc);
        return printed(doc);
    }

    // Builds the page document directly, without the surrounding action response. The request
    // fields are plain char pointers, hence the casts; the strings passed in must outlive the
    // call.
    std::string browse(const char *id, const char *sort, int offset, int count)
    {
        BrowseRequest request{};
        // 2 asks for the children of the object; the answer test below uses 1 for the object's own
        // metadata.
        request.browseFlag = 2;
        request.objectId = const_cast<char *>(id);
        request.sortCriteria = const_cast<char *>(sort);
        request.filter = const_cast<char *>("*");
        request.startingIndex = offset;
        request.requestedCount = count;
        return printed(ContentDirectory_DirectChildren(&request, nullptr, nullptr));
    }

    // Searches from container "0", the root, so its counterpart is perObject with id "0" and the
    // same criteria.
    std::string search(const char *criteria, const char *sort, int offset, int count)
    {
        SearchRequest request{};
        request.containerId = const_cast<char *>("0");
        request.searchCriteria = const_cast<char *>(criteria);
        request.sortCriteria = const_cast<char *>(sort);
        request.filter = const_cast<char *>("*");
        request.startingIndex = offset;
        request.requestedCount = count;
        return printed(ContentDirectory_SearchResultdata(&request, nullptr, nullptr));
    }
};

// Compares the page code with the item-by-item path as whole strings, so order, escaping,
// resources and closing tags must all agree.
TEST_F(ContentDirectoryPages, PageEqualsTheItemsWrittenOneByOne)
{
    const char *audio = "upnp:class derivedfrom \"object.item.audioItem\"";
    struct Case {
        int offset, count;
        const char *sort;
    };
    // The windows cover a full page from the start, one from the middle, two that run past the end
    // (25 + 30 and 39 + 5 against 40 songs) and a single item. The sorts cover the default order
    // and both directions.
    for (const Case c : {Case{0, 30, ""}, Case{7, 30, "+dc:title"}, Case{25, 30, "-dc:date"}, Case{39, 5, ""},
                         Case{0, 1, "+upnp:artist"}}) {
        SCOPED_TRACE(std::to_string(c.offset) + " " + c.sort);
        const std::string page = browse("F", c.sort, c.offset, c.count);
        // The server may turn the requested count into another page size, so the expected page has
        // to pass through the same function; the raw count could give a list of another length.
        EXPECT_EQ(page, perObject("F", c.sort, c.offset, ContentDirectory_PageCount(c.count), "", true));
        EXPECT_EQ(search(audio, c.sort, c.offset, c.count),
                  perObject("0", c.sort, c.offset, ContentDirectory_PageCount(c.count), audio, false));
    }
    // the pages hold every kind of resource list: several, album art after a resource, none
    const std::string all = browse("F", "+dc:title", 0, 30) + browse("F", "+dc:title", 30, 30);
    // These checks guard the comparison above: two pages equally lacking resources would match as
    // well.
    EXPECT_NE(all.find("<upnp:albumArtURI"), std::string::npos);
    // Such a URL comes from round 2 with i % 5 equal to 3, for example M3: (3 + 2) % 5 = 0.
    EXPECT_NE(all.find("-2.mp3</res>"), std::string::npos);
    EXPECT_NE(all.find("</res><res "), std::string::npos);
    // Class followed directly by artist means nothing was written between them, which is the case
    // of the song without resources, M7.
    EXPECT_NE(all.find("</upnp:class><upnp:artist>"), std::string::npos);
}

// Containers with fields at their longest, plain or holding every character that needs
// escaping: each is written whole, its values escaped exactly where needed.
TEST_F(ContentDirectoryPages, ContainersAtTheirLongestAreWrittenWholeAndEscapedWhereNeeded)
{
    const std::string longId(255, 'i'), longTitle(259, 't');
    const std::string special = "A & B <C> \"D\" 'E'" + std::string(240, 's');
    ZLT_makeDBWithContainerInfo(ZLT_DB_MAIN, longId.c_str(), "F", longTitle.c_str(), ZLT_CLASS_CONTAINER, 1, 0, "",
                                "", "");
    ZLT_makeDBWithContainerInfo(ZLT_DB_MAIN, "X&1", "F", special.c_str(), ZLT_CLASS_CONTAINER, 0, 1, "", "", "");
    // Two objects are enough only because the containers are listed ahead of the folder's 40
    // songs; the checks below rely on that order.
    const std::string page = browse("F", "", 0, 2);
    // The two containers are inserted with opposite flags, 1, 0 here and 0, 1 for the next, so
    // restricted and searchable written the wrong way round would be noticed.
    EXPECT_NE(page.find("<container id=\"" + longId + "\" parentID=\"F\" childCount=\"0\" restricted=\"1\" "
                        "searchable=\"0\"><dc:title>" + longTitle + "</dc:title><upnp:class>"),
              std::string::npos)
        << page;
    // Ampersand, angle brackets and double quotes are escaped, in the id attribute as well as in
    // the title, while the apostrophes stay as they are.
    EXPECT_NE(page.find("<container id=\"X&amp;1\" parentID=\"F\" childCount=\"0\" restricted=\"0\" "
                        "searchable=\"1\"><dc:title>A &amp; B &lt;C&gt; &quot;D&quot; 'E'" +
                        std::string(240, 's') + "</dc:title>"),
              std::string::npos)
        << page;
    // Parsing the whole page also covers what the two searches do not look at, such as the closing
    // tags after a value of full length.
    IXML_Document *parsed = nullptr;
    EXPECT_EQ(ixmlParseBufferEx(page.c_str(), &parsed), IXML_SUCCESS) << page;
    ixmlDocument_free(parsed);
}

// Checks that begin and end of a read nest: the snapshot lasts until the outermost end, and one
// end too many has no effect.
TEST_F(ContentDirectoryPages, ReadsOfOneAnswerSeeOneSnapshot)
{
    // The connection the inserts go through. SQLite shows a connection its own changes at once, so
    // the old count seen below has to come from a different connection.
    sqlite3 *writer = ZLT_GetCurDB(ZLT_DB_MAIN);
    const auto songs = [] { return ZLT_getMaxChildCount("audio_tb", "", nullptr); };
    // A SQLite read transaction fixes its snapshot at the first read, not at its start, so the
    // count right after this also pins the state before the insert.
    ZLT_beginRead();
    EXPECT_EQ(songs(), static_cast<uint32_t>(kSongs));
    ZLT_insertAudioRow(ZLT_DB_MAIN, "NEW", "F", "/m/new.mp3", "new", "audio/mpeg", ZLT_CLASS_AUDIO, 1, 1, "", "", "",
                       "", "", 0, 0, 0, "", "", "", 0, 0, 0, "", 0, 0, "", 0, 0);
    ZLT_beginRead(); // nested: the same snapshot
    EXPECT_EQ(songs(), static_cast<uint32_t>(kSongs));
    // Closes the inner read only. Were the snapshot dropped here, the next count would be 41
    // instead of 40.
    ZLT_endRead();
    EXPECT_EQ(songs(), static_cast<uint32_t>(kSongs));
    ZLT_endRead();
    // With the outermost read closed, the next count starts from the current state and sees the
    // inserted row.
    EXPECT_EQ(songs(), static_cast<uint32_t>(kSongs + 1));
    ZLT_endRead(); // an unmatched end changes nothing
    // Autocommit is 1 when no transaction is open, so the surplus end has left none behind on the
    // writing connection.
    EXPECT_EQ(sqlite3_get_autocommit(writer), 1);
}

TEST_F(ContentDirectoryPages, SongsInBothTablesWrittenAsTheirOwnLookUpReadsThem)
{
    // The order of the statements below matters. The UPDATE without a WHERE changes M3's copy
    // alone because M5 is copied afterwards, and that copy then becomes T1, an id the first table
    // does not have.
    sqlite3 *db = ZLT_GetCurDB(ZLT_DB_MAIN);
    // M3 in both song tables with other fields in its second row, T1 only in the second table
    ASSERT_EQ(sqlite3_exec(db,
                           "INSERT INTO itunes_tb SELECT * FROM audio_tb WHERE browseID = 'M3';"
                           "UPDATE itunes_tb SET title = 'other', artist = 'Other';"
                           "INSERT INTO itunes_tb SELECT * FROM audio_tb WHERE browseID = 'M5';"
                           "UPDATE itunes_tb SET browseID = 'T1', title = 'only here' WHERE browseID = 'M5';",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    for (const char *sort : {"", "+dc:title", "-dc:date"}) {
        SCOPED_TRACE(sort);
        // M3 counts once and T1 adds one, giving 41 objects; T1 keeps the parent F of the row it
        // was copied from. Offsets 0 and 30 therefore cover the whole list, the second window
        // holding 11.
        for (int offset : {0, 30}) {
            EXPECT_EQ(browse("songs", sort, offset, 30), perObject("songs", sort, offset, 30, "", true));
            EXPECT_EQ(browse("F", sort, offset, 30), perObject("F", sort, offset, 30, "", true));
        }
    }
    const std::string songs = browse("songs", "", 0, 50);
    // Equality with perObject alone would not show that the second table is read at all, so its
    // own row is looked for by title.
    EXPECT_NE(songs.find("only here"), std::string::npos);
    EXPECT_EQ(songs.find(">other<"), std::string::npos); // the first table's row stands for M3
}

TEST_F(ContentDirectoryPages, PagesWithOnlyTheFirstSongTableMatchTheMergedView)
{
    // The first UPDATE below gives the even songs one title in three spellings: M0 "Same", M4
    // "same", M2 "SAME". The second gives M1, M5, M9 and so on a later date, so a date order too
    // has large groups of equal keys.
    sqlite3 *db = ZLT_GetCurDB(ZLT_DB_MAIN);
    // titles equal but for case, so the order leans on how equal keys follow each other
    ASSERT_EQ(sqlite3_exec(db,
                           "UPDATE audio_tb SET title = CASE CAST(substr(browseID, 2) AS INT) % 3 WHEN 0 THEN 'Same' WHEN 1 THEN 'same' "
                           "ELSE 'SAME' END WHERE CAST(substr(browseID, 2) AS INT) % 2 = 0;"
                           "UPDATE audio_tb SET creDate = '2012-01-02 00:00:00' WHERE CAST(substr(browseID, 2) AS "
                           "INT) % 4 = 1",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    struct Page {
        const char *id, *sort;
        int offset;
    };
    // Offsets such as 10, 12 and 25 cut the list inside a group of equal keys, where a different
    // order of ties would put other songs on the page.
    const Page pages[] = {{"songs", "", 0},           {"songs", "", 25},         {"songs", "+dc:title", 10},
                          {"songs", "-dc:date", 0},   {"songs", "+upnp:artist", 5}, {"F", "", 0},
                          {"F", "+dc:title", 30},     {"F", "-dc:date", 12}};
    // Read while the second table is still empty; these pages are the reference for the merged
    // reads below.
    std::vector<std::string> alone;
    for (const Page &p : pages)
        alone.push_back(browse(p.id, p.sort, p.offset, 30));
    // a second-table row that no page lists (its id is in the first table, its folder elsewhere)
    // makes every page read the merged view
    ASSERT_EQ(sqlite3_exec(db,
                           "INSERT INTO itunes_tb SELECT * FROM audio_tb WHERE browseID = 'M3';"
                           "UPDATE itunes_tb SET parentID = 'elsewhere'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // The extra row belongs on none of these pages, so they must come out byte for byte as before,
    // ties included.
    for (size_t i = 0; i < std::size(pages); ++i) {
        SCOPED_TRACE(std::string(pages[i].id) + " " + pages[i].sort + " " + std::to_string(pages[i].offset));
        EXPECT_EQ(browse(pages[i].id, pages[i].sort, pages[i].offset, 30), alone[i]);
    }
}

TEST_F(ContentDirectoryPages, SongRowsAPageReadServeOnlyThatRead)
{
    sqlite3 *db = ZLT_GetCurDB(ZLT_DB_MAIN);
    // Collects the distinct artists of a page. One stale row among fresh ones would add a second
    // name to the set.
    const auto artists = [](const std::string &page) {
        std::set<std::string> out;
        static const std::regex artist("<upnp:artist>([^<]*)</upnp:artist>");
        for (std::sregex_iterator it(page.begin(), page.end(), artist), end; it != end; ++it)
            out.insert((*it)[1]);
        return out;
    };
    // Only 26 of the 40 songs are by Abba, so 30 songs hold both artists in whatever order they
    // are listed.
    EXPECT_EQ(artists(browse("songs", "", 0, 30)), (std::set<std::string>{"Abba", "Queen"}));
    ASSERT_EQ(sqlite3_exec(db, "UPDATE audio_tb SET artist = 'Changed'", nullptr, nullptr, nullptr), SQLITE_OK);
    // the next answer reads the rows anew
    EXPECT_EQ(artists(browse("songs", "", 0, 30)), (std::set<std::string>{"Changed"}));
    // inside one read, a change committed meanwhile is not seen, by the page or its look-ups
    ZLT_beginRead();
    // This page is the first read of the transaction and so fixes the snapshot that the later
    // change must not reach.
    const std::string first = browse("songs", "", 0, 30);
    ASSERT_EQ(sqlite3_exec(db, "UPDATE audio_tb SET artist = 'Later'", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(browse("songs", "", 0, 30), first);
    ZLT_endRead();
    // Neither the snapshot nor rows remembered for it may outlive the end of the read; the new
    // artist has to appear at once.
    EXPECT_EQ(artists(browse("songs", "", 0, 30)), (std::set<std::string>{"Later"}));
}

// Asks for the same counts repeatedly within one read and again after a commit, so both a wrong
// remembered count and one kept too long are caught.
TEST_F(ContentDirectoryPages, CountsOfOneSnapshotAreNotCarriedPastACommit)
{
    sqlite3 *db = ZLT_GetCurDB(ZLT_DB_MAIN);
    // The order of these values is relied on below: the last one, index 9, is the number of
    // containers in the root. The window at kSongs - 2 reaches just past the end of the list, and
    // the one at kSongs + 5 starts beyond it, even with one more song.
    const auto counts = [] {
        return std::vector<uint64_t>{ZLT_getMaxChildCount("songs", "", nullptr),
                                     ZLT_getMaxChildCount("F", "", nullptr),
                                     static_cast<uint64_t>(ZLT_getContainerChildCount("songs")),
                                     static_cast<uint64_t>(ZLT_getContainerChildCount("F")),
                                     ZLT_getChildItemCount("songs", "", kSongs - 2, 30, "", nullptr),
                                     ZLT_getChildItemCount("songs", "", kSongs + 5, 30, "", nullptr),
                                     ZLT_getChildItemCount("F", "", kSongs - 2, 30, "", nullptr),
                                     ZLT_getChildItemCount("F", "", 0, 30, "", nullptr),
                                     ZLT_getChildItemCount("0", "", 0, 30, "", nullptr),
                                     ZLT_getChildContainerCount("0", 0, 30, "", nullptr)};
    };
    // the root's containers, as a page of the container table gives them (twice: the second
    // is the one remembered for the snapshot)
    const auto rootContainers = [] {
        std::vector<std::string> ids;
        for (int round = 0; round < 2; ++round) {
            std::vector<ZLT_ContainerInfo> rows(30);
            std::vector<ZLT_ContainerInfo *> records;
            for (auto &r : rows)
                records.push_back(&r);
            // The return code is kept as the first element of the list, so it is compared along
            // with the rows. It must be the same before and after a container is added.
            const int rc = ZLT_getChildContainerList("0", "", 0, 30, "", nullptr, records.data());
            std::vector<std::string> read{std::to_string(rc)};
            // Rows the call did not fill keep an empty browseID and are left out.
            for (const auto &r : rows)
                if (r.browseID[0])
                    read.push_back(std::string(r.browseID) + "|" + r.title);
            if (round == 1) {
                EXPECT_EQ(read, ids) << "the remembered page differs from the one read";
            }
            ids = read;
        }
        return ids;
    };
    const uint64_t n = kSongs;
    ZLT_beginRead();
    const std::vector<uint64_t> before = counts();
    const std::vector<std::string> containersBefore = rootContainers();
    const uint64_t top = before[9]; // the containers of the root
    // With an empty root, the container counts and the list below would be zero or empty and prove
    // nothing.
    ASSERT_GT(top, 0u);
    // From offset 38 two of 40 songs are left, from 45 none, and from 0 the window of 30 is full.
    // A packed count holds containers first and items second, so the root gives (top, 0).
    EXPECT_EQ(before, (std::vector<uint64_t>{n, n, n, n, ZLT_packChildCount(0, 2), 0, ZLT_packChildCount(0, 2),
                                             ZLT_packChildCount(0, 30), ZLT_packChildCount(static_cast<uint32_t>(top), 0),
                                             top}));
    // The second call within the same read must give the same values, whether they are read again
    // or remembered.
    EXPECT_EQ(counts(), before);
    // One song in F and one container in the root are committed while the read is open, so a leak
    // would show in the item counts as well as in the container counts.
    ZLT_insertAudioRow(ZLT_DB_MAIN, "NEW", "F", "/m/new.mp3", "new", "audio/mpeg", ZLT_CLASS_AUDIO, 1, 1, "", "", "",
                       "", "", 0, 0, 0, "", "", "", 0, 0, 0, "", 0, 0, "", 0, 0);
    ZLT_makeDBWithContainerInfo(ZLT_DB_MAIN, "G", "0", "Another", ZLT_CLASS_CONTAINER, 1, 1, "", "", "");
    EXPECT_EQ(counts(), before); // still the snapshot the read began with
    EXPECT_EQ(rootContainers(), containersBefore);
    ZLT_endRead();
    ZLT_beginRead();
    std::vector<std::string> containersAfter = containersBefore;
    containersAfter.push_back("G|Another");
    std::vector<std::string> containersNow = rootContainers();
    // The new container's place in the list is not what is checked, so both lists are sorted; the
    // first element is left out because it is the return code, not a row.
    std::sort(containersNow.begin() + 1, containersNow.end());
    std::sort(containersAfter.begin() + 1, containersAfter.end());
    EXPECT_EQ(containersNow, containersAfter);
    // With 41 songs, three are left from offset 38, and the window at 45 is still empty. The root
    // has gained one container.
    EXPECT_EQ(counts(), (std::vector<uint64_t>{n + 1, n + 1, n + 1, n + 1, ZLT_packChildCount(0, 3), 0,
                                               ZLT_packChildCount(0, 3), ZLT_packChildCount(0, 30),
                                               ZLT_packChildCount(static_cast<uint32_t>(top + 1), 0), top + 1}));
    ZLT_endRead();
    // a song row of the container class is counted as a container, wherever the window falls
    ASSERT_EQ(sqlite3_exec(db, "UPDATE audio_tb SET classType = 19 WHERE browseID = 'NEW'", nullptr, nullptr, nullptr),
              SQLITE_OK);
    // The window of 100 takes in all 41 rows: one now counted as a container, 40 as items. The
    // count must be the same inside a read, where it may be remembered, and outside one.
    ZLT_beginRead();
    EXPECT_EQ(ZLT_getChildItemCount("songs", "", 0, 100, "", nullptr), ZLT_packChildCount(1, n));
    ZLT_endRead();
    EXPECT_EQ(ZLT_getChildItemCount("songs", "", 0, 100, "", nullptr), ZLT_packChildCount(1, n));
}

// Checks the resources of pages three ways: against the item-by-item path, against a repeated
// reading, and across a commit made during a read.
TEST_F(ContentDirectoryPages, ResourcesGivenAgainInOneSnapshotAreTheOnesReadAndNotCarriedPastACommit)
{
    sqlite3 *db = ZLT_GetCurDB(ZLT_DB_MAIN);
    // two pages that overlap, so the second takes some objects' rows as the first read them;
    // between them they hold the song without resources (M7), M3 and M11
    const auto pages = [&] { return browse("F", "+dc:title", 0, 30) + browse("F", "+dc:title", 20, 20); };
    // Builds the same two windows, places 0 to 29 and 20 to 39, one item at a time. Places 20 to
    // 29 are in both.
    const auto pagesPerObject = [&] {
        return perObject("F", "+dc:title", 0, 30, "", true) + perObject("F", "+dc:title", 20, 20, "", true);
    };
    const std::string first = pages();
    EXPECT_EQ(first, pagesPerObject());
    EXPECT_EQ(pages(), first);
    const std::string key = md5Of("/m/3.mp3");
    // The searches after the commit expect this key to be gone, which means something only if it
    // was there before.
    ASSERT_NE(first.find("/DLNA/" + key), std::string::npos);
    // Items listed below a folder carry its id in front of their own, so the song appears as
    // "F:M7".
    ASSERT_NE(first.find("\"F:M7\""), std::string::npos);
    ZLT_beginRead();
    EXPECT_EQ(pages(), first);
    // a resource changed, one added to the song that had none, one song's removed
    ASSERT_EQ(sqlite3_exec(db,
                           "UPDATE res_tb SET resUrl = '/DLNA/changed.mp3' WHERE browseID = 'M3';"
                           "INSERT INTO res_tb (browseID, resUrl, protocolInfo, size, fullPath, ownerPath, type, "
                           "resolution, duration) VALUES ('M7', '/DLNA/added.mp3', 'http-get:*:audio/mpeg:*', 1, "
                           "'/m/7.mp3', '', 1, '0x0', 1);"
                           "DELETE FROM res_tb WHERE browseID = 'M11';",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    EXPECT_EQ(pages(), first); // the read's own snapshot still
    ZLT_endRead();
    // Read outside any explicit read, so it starts from the committed state; comparing with
    // perObject also shows that the remembered pages give way.
    const std::string after = pages();
    EXPECT_EQ(after, pagesPerObject());
    // The UPDATE replaces the URL of each of M3's resources, so no trace of the old key may
    // remain.
    EXPECT_EQ(after.find("/DLNA/" + key), std::string::npos);
    EXPECT_NE(after.find("/DLNA/changed.mp3"), std::string::npos);
    EXPECT_NE(after.find("/DLNA/added.mp3"), std::string::npos);
    EXPECT_EQ(after.find(md5Of("/m/11.mp3")), std::string::npos);
}

TEST_F(ContentDirectoryPages, SongPagesGivenAgainInOneSnapshotAreTheOnesReadAndNotCarriedPastACommit)
{
    sqlite3 *db = ZLT_GetCurDB(ZLT_DB_MAIN);
    struct Case {
        const char *id, *sort;
        int offset;
        bool withParent;
    };
    // different windows, orders and lists of one library: none may be taken for another
    const Case cases[] = {{"songs", "", 0, false},      {"songs", "+dc:title", 0, false}, {"songs", "", 5, false},
                          {"songs", "+upnp:artist", 0, false}, {"F", "", 0, true},        {"F", "-dc:title", 10, true}};
    // Gives the pages of all the cases in table order, so results can be compared index by index.
    // With perObjectToo set, each page is also checked against the item-by-item one while the
    // database is in that same state.
    const auto pages = [&](bool perObjectToo) {
        std::vector<std::string> out;
        for (const Case &c : cases) {
            out.push_back(browse(c.id, c.sort, c.offset, 30));
            if (perObjectToo) {
                EXPECT_EQ(out.back(), perObject(c.id, c.sort, c.offset, 30, "", c.withParent)) << c.id << c.sort;
            }
        }
        return out;
    };
    const std::vector<std::string> first = pages(true);
    // Repeats the pages outside a read, then again inside one below; both must give what was first
    // read.
    EXPECT_EQ(pages(false), first);
    ZLT_beginRead();
    EXPECT_EQ(pages(false), first);
    ASSERT_EQ(sqlite3_exec(db, "UPDATE audio_tb SET title = 'zz renamed', artist = 'Other' WHERE browseID = 'M0'", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    EXPECT_EQ(pages(false), first); // the read's own snapshot still
    ZLT_endRead();
    // the renamed song moves to the end of the title orders: every page changes
    const std::vector<std::string> after = pages(true);
    // M0 was first by title and is now last. At offset 10 of the descending order, it moves from
    // behind the window to ahead of it, pushing the other songs one place down, so even that page
    // changes without showing M0.
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_TRUE(after[i] != first[i]) << cases[i].id << cases[i].sort << cases[i].offset;
}

TEST_F(ContentDirectoryPages, ObjectsNamedTwiceGetTheirResourcesEachWhetherReadOrRemembered)
{
    // Joins the fields into one line so that records from separate look-ups can be compared by
    // content rather than by pointer.
    const auto text = [](const ZLT_ResInfo &r) {
        return std::string(r.objectId) + "|" + r.resUrl + "|" + r.protocolInfo + "|" + std::to_string(r.size) + "|" +
               r.fullPath + "|" + std::to_string(r.duration);
    };
    // Mixes ids with and without the folder in front, repeats two of them, and puts the song
    // without resources in the middle, where a wrong count would shift what follows it.
    const char *ids[] = {"F:M3", "M5", "M7", "F:M3", "M5", "M12"};
    constexpr int n = 6;
    std::vector<std::string> expected;
    std::vector<int> expectedCounts;
    for (const char *id : ids) {
        const int count = ZLT_getResCount(id);
        expectedCounts.push_back(count);
        // The expected list is built by asking for one id at a time, in the order of ids, so a
        // repeated id adds its resources again.
        ZLT_ResInfo **one = ZLT_getResInfos(id, count);
        // A song without resources may give no array, so the pointer is tested before it is used
        // and before it is freed.
        for (int k = 0; k < count && one; ++k)
            expected.push_back(text(*one[k]));
        if (one)
            ZLT_freeResInfos(count, one);
    }
    ASSERT_EQ(expectedCounts[2], 0); // M7 has none
    // Both rounds have to lie inside this one read, since what is remembered holds for a single
    // snapshot.
    ZLT_beginRead();
    zltdb::keepResourcesOfThisRead(); // as a page that is kept asks
    for (int round = 0; round < 2; ++round) { // read, then remembered
        SCOPED_TRACE(round);
        // Cleared for each round, so the second cannot pass on the numbers left by the first.
        int counts[n] = {};
        int total = 0;
        ZLT_ResInfo **all = ZLT_getResInfosOfObjects(ids, n, counts, &total);
        ASSERT_NE(all, nullptr);
        std::vector<std::string> got;
        for (int k = 0; k < total; ++k)
            got.push_back(text(*all[k]));
        // The result is one flat list, object after object in the order asked; the counts checked
        // next tell where each object's part ends.
        EXPECT_EQ(got, expected);
        EXPECT_EQ(std::vector<int>(counts, counts + n), expectedCounts);
        // Each round owns its array and frees it, so the second round must also get records that
        // do not depend on the first one's.
        ZLT_freeResInfos(total, all);
    }
    ZLT_endRead();
}

// The answers carry their page written escaped as it goes: byte for byte the text of the page
// written plain and escaped whole afterwards, for pages whose values hold every special
// character, objects too long for one append, and objects left out because a value cannot be
// escaped within its limit.
TEST_F(ContentDirectoryPages, AnswersCarryThePageAsThePlainPageEscapedWhole)
{
    // The percent sign is included because it too is escaped, as "&#37;" in the page.
    const std::string special = "A & B <C> \"D\" 'E' 50%";
    ZLT_makeDBWithContainerInfo(ZLT_DB_MAIN, "X&1", "F", special.c_str(), ZLT_CLASS_CONTAINER, 0, 1, "", "", "");
    ZLT_makeDBWithContainerInfo(ZLT_DB_MAIN, std::string(255, 'i').c_str(), "F", std::string(259, 't').c_str(),
                                ZLT_CLASS_CONTAINER, 1, 0, "", "", "");
    // Each quote grows to the six characters of "&quot;", so 250 of them need 1500. This is the
    // object expected to be left out.
    ZLT_makeDBWithContainerInfo(ZLT_DB_MAIN, "Q", "F", std::string(250, '"').c_str(), ZLT_CLASS_CONTAINER, 1, 0, "",
                                "", "");
    // A container whose id itself needs care, holding one song with special characters in its id,
    // title, artist, genre, album and resource URL.
    ZLT_makeDBWithContainerInfo(ZLT_DB_MAIN, "P'1", "0", "Plain", ZLT_CLASS_CONTAINER, 1, 0, "", "", "");
    ZLT_insertAudioRow(ZLT_DB_MAIN, "S<1>", "P'1", "/m/s.mp3", "it's \"quoted\" <b>", "audio/mpeg", ZLT_CLASS_AUDIO, 1,
                       100, "", "", "2012-01-01 00:00:00", "", "", 0, 0, 0, "AC/DC & co", "R&B", "<Live>", 0, 0, 0,
                       "1999", 0, 0, "", 1000, 0);
    ZLT_insertResRow(ZLT_DB_MAIN, "S<1>", "/DLNA/s.mp3?a=1&b=2", "http-get:*:audio/mpeg:*", 1000, "/m/s.mp3", "", 1,
                     "0x0", 180);
    const char *type = Service_GetTypeText(0);
    // Builds the expected answer the slow way: the page is printed whole, and
    // UpnpActionResponseText escapes it as the Result argument. Takes over doc through printed().
    const auto plainEscaped = [&](const char *action, DidlDocument *doc, uint32_t returned, uint32_t total) {
        // These strings must be named locals, because the argument list below holds pointers into
        // them.
        const std::string page = printed(doc), n = std::to_string(returned), t = std::to_string(total);
        return UpnpActionResponseText(action, type,
                                      {{"Result", page.c_str()},
                                       {"NumberReturned", n.c_str()},
                                       {"TotalMatches", t.c_str()},
                                       {"UpdateID", "0"}});
    };
    struct Case {
        const char *id;
        uint32_t flag;
        int offset, count;
        const char *sort;
    };
    // Flag 2 rows are pages of children, among them a request with count 0 and a window from the
    // middle; flag 1 rows ask for the metadata of single objects, containers as well as songs.
    const Case cases[] = {{"0", 2, 0, 0, ""},       {"F", 2, 0, 10, ""},   {"F", 2, 2, 30, "+dc:title"},
                          {"P'1", 2, 0, 5, ""},     {"S<1>", 1, 0, 0, ""}, {"X&1", 1, 0, 0, ""},
                          {"F", 1, 0, 0, ""},       {"M3", 1, 0, 0, ""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.id) + " flag " + std::to_string(c.flag) + " from " + std::to_string(c.offset));
        BrowseRequest request{};
        request.browseFlag = c.flag;
        request.objectId = const_cast<char *>(c.id);
        request.sortCriteria = const_cast<char *>(c.sort);
        request.filter = const_cast<char *>("*");
        request.startingIndex = c.offset;
        request.requestedCount = c.count;
        ActionRequestRecord action{};
        ASSERT_EQ(ContentDirectory_BrowseResponse(&request, nullptr, &action, nullptr), 0);
        // The copy lets the plain document fill in its own numberReturned and totalMatches, so
        // they can be compared with what the answer wrote into request.
        BrowseRequest again = request;
        DidlDocument *plain =
            c.flag == 1 ? ContentDirectory_BrowseMetadata(&again) : ContentDirectory_DirectChildren(&again, nullptr, nullptr);
        // Equal text covers the page as well as the counts placed after it in the answer.
        EXPECT_EQ(action.ActionResultText, plainEscaped("Browse", plain, again.numberReturned, again.totalMatches));
        EXPECT_EQ(request.numberReturned, again.numberReturned);
    }
    // what the table covers: escaped values, a value too long to escape left out, a long object
    BrowseRequest request{};
    request.browseFlag = 2;
    request.objectId = const_cast<char *>("F");
    request.sortCriteria = const_cast<char *>("");
    request.requestedCount = 10;
    const std::string page = printed(ContentDirectory_DirectChildren(&request, nullptr, nullptr));
    EXPECT_NE(page.find("A &amp; B &lt;C&gt; &quot;D&quot; 'E' 50&#37;"), std::string::npos) << page;
    // An object that cannot be escaped is dropped as a whole, so not even its opening tag may
    // remain; the checks around it show that its neighbours are still written.
    EXPECT_EQ(page.find("id=\"Q\""), std::string::npos) << page;
    EXPECT_NE(page.find(std::string(259, 't')), std::string::npos) << page;

    SearchRequest search{};
    search.containerId = const_cast<char *>("0");
    search.searchCriteria = const_cast<char *>("upnp:class derivedfrom \"object.item.audioItem\"");
    // "it's" sorts before "song", so the song full of special characters falls inside the 30
    // results out of 41.
    search.sortCriteria = const_cast<char *>("+dc:title");
    search.filter = const_cast<char *>("*");
    search.requestedCount = 30;
    ActionRequestRecord action{};
    strcpy(action.ActionName, "Search");
    ASSERT_EQ(ContentDirectory_SearchResponse(&search, nullptr, &action, nullptr), 0);
    SearchRequest again = search;
    DidlDocument *plain = ContentDirectory_SearchResultdata(&again, nullptr, nullptr);
    EXPECT_EQ(action.ActionResultText, plainEscaped("Search", plain, again.numberReturned, again.totalMatches));
}

// Two requests that shared a key would be given each other's remembered result, so a key has to
// hold its text whole, however long.
TEST(MemoKey, LongKeysAreKeptWholeSoTwoNeverShareOne)
{
    // The keys agree in everything up to their last character, so cutting them at any fixed length
    // within these 700 characters would make them equal.
    const std::string shared(700, 'x');
    const zltdb::CountKey a("songs ", 0, 30, {shared, "a"});
    const zltdb::CountKey b("songs ", 0, 30, {shared, "b"});
    // The numbers are set apart by spaces, the text parts follow one another directly: prefix,
    // offset, count, then the parts.
    EXPECT_EQ(std::string_view(a), "songs 0 30 " + shared + "a");
    EXPECT_NE(std::string_view(a), std::string_view(b));
    // The form without numbers simply joins its parts.
    EXPECT_EQ(std::string_view(zltdb::CountKey({"max ", "F"})), "max F");
}

// Runs real concurrent commits against browses and looks for two generations in one page.
TEST_F(ContentDirectoryPages, CommitsDuringBrowsesNeverTearAPage)
{
    // Each commit renames every song and its resources to a new generation, as a rescan rewrites
    // rows; a page that mixed two generations would have read across a commit.
    std::atomic<bool> stop{false};
    // Counts finished commits, so the reading loop can tell whether the writer has really been at
    // work alongside it.
    std::atomic<int> commits{0};
    std::thread writer([&] {
        sqlite3 *db = ZLT_GetCurDB(ZLT_DB_MAIN);
        for (int g = 1; !stop; ++g) {
            const std::string n = std::to_string(g);
            // Titles and URLs change in a single transaction, for example to "g12 M3" and
            // "/DLNA/g12/M3.mp3". A page that reads songs and resources from different snapshots
            // would therefore show two numbers.
            const std::string sql = "BEGIN; UPDATE [audio_tb] SET [title] = 'g" + n +
                                    " ' || [browseID]; UPDATE [res_tb] SET [resUrl] = '/DLNA/g" + n +
                                    "/' || [browseID] || '.mp3'; COMMIT;";
            ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
            ++commits;
        }
    });
    // Captures the generation from titles and URLs alike. The fixture's own titles start with
    // "song" and its URLs with a hex digest, so a page from before the first commit matches
    // nothing.
    const std::regex generation("(?:<dc:title>g|/DLNA/g)([0-9]+)");
    int pages = 0, torn = 0;
    // Runs for at least 20 pages and goes on until 20 commits are done. The limit of 300 pages
    // ends the loop even if the writer is slow or has stopped on a failed statement.
    while (pages < 300 && (pages < 20 || commits < 20)) {
        // Offsets run from 0 to 10, so the window of 30 stays full: 10 + 30 is just the 40 songs.
        const std::string page = browse("F", "", pages % 11, 30);
        std::set<std::string> seen;
        for (auto m = std::sregex_iterator(page.begin(), page.end(), generation); m != std::sregex_iterator(); ++m)
            seen.insert((*m)[1]);
        // An empty set is a page from before the first commit and one number is a page from a
        // single snapshot; more than one means the page was read across a commit.
        torn += seen.size() > 1 ? 1 : 0;
        ++pages;
    }
    // Must be set before the join, as the writer loops until it sees it.
    stop = true;
    writer.join();
    // Without a single commit, finding no torn page would say nothing.
    EXPECT_GT(commits.load(), 0);
    EXPECT_EQ(torn, 0) << "of " << pages << " pages, " << commits << " commits";
}

} // namespace
} // namespace qm::test
