/*
 * Checks counting, paging, sorting and searching in the media database against a small fixed set
 * of folders and songs. SetUp fills the tables before each test, and the expected ids, titles and
 * counts are worked out from those rows by hand, so a change to the fixture moves numbers in
 * nearly every test. Two styles of listing are covered: one fills rows the caller supplies, the
 * other returns an allocated page of object pointers that LocalList counts and frees. The last
 * test compares both with plain SQL ordering and checks through SQLite's profile callback that no
 * page needed a sort step.
 */
#include "MediaDbFixture.h"

#include "dms/db/ZLT_DBBrowse.h"
#include "dms/db/ZLT_DBLocalBrowse.h"
#include "dms/dlna/DLNA_Common.h"

#include <cstdio>
#include <cstring>
#include <set>

namespace qm::test {
namespace {

// One folder "F" under "0" with 40 sub-folders and 10 songs (two artists, two albums).
class MediaDbBrowse : public MediaDbTest {
protected:
    // Builds the rows the whole suite counts on: 41 containers, namely F and S00 to S39, and ten
    // songs directly under F. The base fixture has to run first, since the inserts need its open
    // database.
    void SetUp() override
    {
        MediaDbTest::SetUp();
        ZLT_makeDBWithContainerInfo(ZLT_DB_MAIN, "F", "0", "Folder", ZLT_CLASS_CONTAINER, 1, 1, "", "", "");
        for (int i = 0; i < 40; ++i) {
            char id[16], title[16];
            snprintf(id, sizeof id, "S%02d", i);
            snprintf(title, sizeof title, "sub %02d", i);
            ZLT_makeDBWithContainerInfo(ZLT_DB_MAIN, id, "F", title, ZLT_CLASS_CONTAINER, 1, 1, "", "", "");
        }
        // Title numbers fall as ids rise, so M0 is "song 9", M1 is "Love 8" and M9 is "Love 0"; id
        // order and title order therefore differ. The groups end at different songs: Abba has M0
        // to M3, Pop M0 to M4, Gold M0 to M5. That leaves M4 as the single Queen song in Pop, and
        // M5 to M9 as the five Queen songs in Rock.
        for (int i = 0; i < 10; ++i) {
            char id[16], title[32], path[64];
            snprintf(id, sizeof id, "M%d", i);
            snprintf(title, sizeof title, "%s %d", i % 2 ? "Love" : "song", 9 - i);
            snprintf(path, sizeof path, "/m/%d.mp3", i);
            // The file size is 100 * i, so sorting by size gives id order: M0 with 0 bytes first,
            // M9 with 900 last.
            ZLT_insertAudioRow(ZLT_DB_MAIN, id, "F", path, title, "audio/mpeg", ZLT_CLASS_AUDIO, 1, 100 * i, "", "",
                               "2012", "", "", 0, 0, 0, i < 4 ? "Abba" : "Queen", i < 5 ? "Pop" : "Rock",
                               i < 6 ? "Gold" : "Blue", 0, 0, 0, "1999", 0, 0, "", 1000, i);
        }
        // The category rows are derived from the songs already stored, so this has to follow the
        // inserts. It yields two albums, two artists, two genres and the single year 1999.
        for (int category : {ZLT_TB_ALBUM, ZLT_TB_ARTIST, ZLT_TB_GENRE, ZLT_TB_YEAR, ZLT_TB_MOOD})
            ZLT_appendKXDependItemsOnlyiOS(ZLT_DB_MAIN, category);
    }

    // Undoes useBaseUrl if the test called it, then lets the base fixture finish.
    void TearDown() override
    {
        if (upnp_) {
            // The library's pointer is cleared before the record is freed, so that it is not left
            // pointing at released memory.
            DLNA_SetUPnPInfo(nullptr);
            free(upnp_);
        }
        MediaDbTest::TearDown();
    }

    // Resource addresses start with the UPnP record's base URL.
    void useBaseUrl(const char *url)
    {
        upnp_ = DLNA_CreateUPnP("127.0.0.1", 49200);
        // A failed ASSERT returns from this helper only and the calling test goes on, but it does
        // keep the line below from writing through a null pointer.
        ASSERT_NE(upnp_, nullptr);
        snprintf(upnp_->baseURL, sizeof upnp_->baseURL, "%s", url);
    }

    // Owned by the fixture and released in TearDown; stays null in tests that never call
    // useBaseUrl.
    UPnPInfo *upnp_ = nullptr;

    // Runs a statement straight on the main database, past the library's own insert functions, to
    // give rows values such as NULL or over-long text. A failure is reported with SQLite's message
    // and the test continues.
    void sql(const std::string &statement)
    {
        char *error = nullptr;
        EXPECT_EQ(sqlite3_exec(ZLT_GetCurDB(ZLT_DB_MAIN), statement.c_str(), nullptr, nullptr, &error), SQLITE_OK)
            << (error ? error : "") << statement;
        // SQLite allocates the message, so it goes back through sqlite3_free, which accepts the
        // null left by a successful call.
        sqlite3_free(error);
    }

    // Fetches one page through the caller-supplied-rows interface and returns just the rows that
    // were filled. The offset counts songs alone: offset 0 in F gives its first song, although F
    // also has 40 sub-folders.
    std::vector<ZLT_ItemInfo> items(const char *id, const char *sort, int offset, int page,
                                    const char *criteria = "")
    {
        std::vector<ZLT_ItemInfo> rows(page);
        std::vector<ZLT_ItemInfo *> ptrs;
        // The pointers refer into the vector's storage, so they are taken only once it has its
        // full size.
        for (auto &r : rows)
            ptrs.push_back(&r);
        // SQLITE_DONE is expected even when the page finds no song; an empty result is not an
        // error here.
        EXPECT_EQ(ZLT_getChildFileList(id, sort, offset, page, criteria, nullptr, ptrs.data()), SQLITE_DONE);
        // Unfilled rows keep an empty objectId and sit at the end, so trimming from the back
        // leaves the real page. Asking for 5 from offset 8 of ten songs leaves 2.
        while (!rows.empty() && !rows.back().objectId[0])
            rows.pop_back();
        return rows;
    }
    static std::vector<std::string> titles(const std::vector<ZLT_ItemInfo> &rows)
    {
        std::vector<std::string> out;
        for (const auto &r : rows)
            out.push_back(r.title);
        return out;
    }
};

TEST_F(MediaDbBrowse, CountsPackContainersHighItemsLow)
{
    // F counts its 40 sub-folders and 10 songs together. The root counts direct children alone,
    // which is just F, while "songs" takes in every song wherever it is filed.
    EXPECT_EQ(ZLT_getMaxChildCount("F", "", nullptr), 50u);
    EXPECT_EQ(ZLT_getMaxChildCount("0", "", nullptr), 1u);
    EXPECT_EQ(ZLT_getMaxChildCount("songs", "", nullptr), 10u);
    // A page of F runs through the 40 containers first and the 10 songs after them. Offset 35 with
    // page 10 thus takes S35 to S39 and five songs, offset 45 skips five songs and returns the
    // last five, and offset 60 is past the end.
    struct Case {
        int offset, page;
        uint32_t containers, items;
    } cases[] = {{0, 30, 30, 0}, {30, 30, 10, 10}, {35, 10, 5, 5}, {45, 30, 0, 5}, {60, 10, 0, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(ZLT_getChildItemCount("F", "", c.offset, c.page, "", nullptr),
                  ZLT_packChildCount(c.containers, c.items))
            << c.offset << "/" << c.page;
    EXPECT_EQ(ZLT_getChildItemCount("songs", "+dc:title", 0, 4, "", nullptr), ZLT_packChildCount(0, 4));
    EXPECT_EQ(ZLT_getChildItemCount("album", "", 0, 30, "", nullptr), ZLT_packChildCount(2, 0));
    // The container count is the high 32 bits of the packed value, so shifting the low half away
    // shows that an album id holds no containers.
    EXPECT_EQ(ZLT_getChildItemCount("al_0", "", 0, 30, "", nullptr) >> 32, 0u);
    // This count is the full 40 even though the third argument is 5, and a second argument of 1
    // turns it into 0.
    EXPECT_EQ(ZLT_getChildContainerCount("F", 0, 5, "", nullptr), 40u);
    EXPECT_EQ(ZLT_getChildContainerCount("F", 1, 5, "", nullptr), 0u);
    EXPECT_EQ(ZLT_getChildContainerCount("audio_tb", 0, 5, "", nullptr), 0u);
    // Criteria narrow the containers by title: the first half matches S03 alone and the second
    // half excludes nothing.
    EXPECT_EQ(ZLT_getChildContainerCount("F", 0, 5, "dc:title = \"sub 03\" and dc:title != \"x\"", nullptr), 1u);
}

TEST_F(MediaDbBrowse, ContainerPages)
{
    std::vector<ZLT_ContainerInfo> rows(30);
    std::vector<ZLT_ContainerInfo *> ptrs;
    for (auto &r : rows)
        ptrs.push_back(&r);
    // From offset 35 only S35 to S39 remain, so the sixth row must come back untouched with an
    // empty browseID.
    EXPECT_EQ(ZLT_getChildContainerList("F", "+dc:title", 35, 30, "", nullptr, ptrs.data()), SQLITE_DONE);
    EXPECT_STREQ(rows[0].browseID, "S35");
    EXPECT_STREQ(rows[4].title, "sub 39");
    EXPECT_EQ(rows[5].browseID[0], '\0');

    // Assigning the same number of rows reuses the vector's storage, so the pointers in ptrs stay
    // valid while the rows of the previous page are wiped.
    rows.assign(30, ZLT_ContainerInfo{});
    EXPECT_EQ(ZLT_getChildContainerList("album", "+dc:title", 0, 30, "", nullptr, ptrs.data()), SQLITE_DONE);
    EXPECT_STREQ(rows[0].title, "Blue");
    EXPECT_STREQ(rows[1].title, "Gold");
    EXPECT_EQ(rows[0].classType, ZLT_CLASS_CONTAINER);
    EXPECT_EQ(rows[0].restricted, 1);
    EXPECT_EQ(rows[0].searchable, 1);
    EXPECT_STREQ(rows[0].parentID, "album");
    // A song table name is not something that lists containers, which is reported as -1 and not as
    // an empty page.
    EXPECT_EQ(ZLT_getChildContainerList("audio_tb", "", 0, 30, "", nullptr, ptrs.data()), -1);
}

TEST_F(MediaDbBrowse, ItemPages)
{
    auto page = items("F", "", 0, 3);
    // With no sort key songs come by title. Each object id is the listed container and the song id
    // joined by a colon, here F and M9.
    ASSERT_EQ(page.size(), 3u);
    EXPECT_EQ(titles(page), (std::vector<std::string>{"Love 0", "Love 2", "Love 4"}));
    EXPECT_STREQ(page[0].objectId, "F:M9");
    EXPECT_STREQ(page[0].parentID, "F");
    EXPECT_EQ(items("F", "-res@size", 8, 5).size(), 2u);

    const std::string gold = one("select browseID from album_tb where title = 'Gold'");
    // an album lists by title, or in the order asked for
    page = items(gold.c_str(), "", 0, 10);
    ASSERT_EQ(page.size(), 6u);
    EXPECT_EQ(page[0].title, std::string("Love 4"));
    // rfind with position 0 tests for a prefix: the song ids start with the album's id and a
    // colon.
    EXPECT_EQ(std::string(page[0].objectId).rfind(gold + ":", 0), 0u);
    std::vector<std::string> reversed = titles(page);
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(titles(items(gold.c_str(), "-dc:title", 0, 10)), reversed);

    page = items("songs", "+upnp:artist", 0, 10);
    ASSERT_EQ(page.size(), 10u);
    EXPECT_EQ(titles(page)[0], "Love 6"); // Abba first, its titles in order
    EXPECT_EQ(titles(page)[3], "song 9");

    // With criteria the search reaches songs below F although the id is the root, and the object
    // ids are the bare song ids without a container prefix.
    page = items("0", "", 0, 10, "dc:title contains \"love\"");
    EXPECT_EQ(titles(page), (std::vector<std::string>{"Love 0", "Love 2", "Love 4", "Love 6", "Love 8"}));
    EXPECT_STREQ(page[0].objectId, "M9");
}

TEST_F(MediaDbBrowse, MixedCategoryPages)
{
    const std::string queen = one("select browseID from artist_tb where title = 'Queen'");
    const std::string rock = one("select browseID from genre_tb where title = 'Rock'");
    // Two category ids joined mean songs in both: Queen has M4 to M9 and Rock M5 to M9, so five
    // are shared. A bare "genre" as second id adds no restriction and leaves Queen's six. Among
    // the five, "Love" keeps M5, M7 and M9. Two bare category names select nothing.
    EXPECT_EQ(ZLT_getMaxChildCount_Extend(queen.c_str(), rock.c_str(), ""), 5u);
    EXPECT_EQ(ZLT_getMaxChildCount_Extend(queen.c_str(), "genre", ""), 6u);
    EXPECT_EQ(ZLT_getMaxChildCount_Extend(queen.c_str(), rock.c_str(), "dc:title contains \"Love\""), 3u);
    EXPECT_EQ(ZLT_getMaxChildCount_Extend("artist", "genre", ""), 0u);
    // Of the five shared songs, offset 3 leaves two. The high half stays 0 because this listing
    // has no containers.
    EXPECT_EQ(ZLT_getChildItemCount_Extend(queen.c_str(), rock.c_str(), "", 3, 10, ""), ZLT_packChildCount(0, 2));

    std::vector<ZLT_ItemInfo> rows(10);
    std::vector<ZLT_ItemInfo *> ptrs;
    for (auto &r : rows)
        ptrs.push_back(&r);
    EXPECT_EQ(ZLT_getChildFileList_Extend(queen.c_str(), rock.c_str(), "", 0, 10, "", ptrs.data()), SQLITE_DONE);
    EXPECT_STREQ(rows[0].title, "Love 0");
    // In a mixed listing the prefix and the parent id are both category ids joined by a plus sign,
    // in the order they were passed.
    EXPECT_EQ(std::string(rows[0].objectId), queen + "+" + rock + ":M9");
    EXPECT_EQ(std::string(rows[0].parentID), queen + "+" + rock);
    EXPECT_EQ(rows[5].objectId[0], '\0');
}

TEST_F(MediaDbBrowse, HostileCriteriaFindNothingAndHarmNothing)
{
    // Three kinds of criteria must select nothing: quotes and SQL text inside a value, wildcard
    // characters compared with equality, and forms that are not accepted, such as a trailing "or".
    // None of them may fall back to an unfiltered listing, which would return a non-zero count.
    for (const char *criteria : {"dc:title = \"'; drop table audio_tb; --\"", "dc:title contains \"'\"",
                                 "dc:title = \"%\"", "dc:title = \"_\"", "upnp:artist@role = \"x\"",
                                 "upnp:genre exists \"x\"", "dc:title contains \"x\" or"}) {
        EXPECT_EQ(ZLT_getMaxChildCount("0", criteria, nullptr), 0u) << criteria;
        EXPECT_EQ(ZLT_getChildItemCount("0", "", 0, 10, criteria, nullptr), 0u) << criteria;
        EXPECT_TRUE(items("0", "", 0, 10, criteria).empty()) << criteria;
    }
    EXPECT_EQ(ZLT_getMaxChildCount(std::string(300, 'F').c_str(), "", nullptr), 0u);
    EXPECT_EQ(one("select count(*) from audio_tb"), "10");
    // ZLT_hasID returns 0 for an id it finds and -1 otherwise, and it looks past a container
    // prefix such as "songs:". The root "0" is accepted as well, though the 41 container rows are
    // F and its sub-folders. A table argument that is not a plain known name gives -1.
    EXPECT_EQ(ZLT_hasID("audio_tb", "songs:M3"), 0);
    EXPECT_EQ(ZLT_hasID("audio_tb", "M3' or '1'='1"), -1);
    EXPECT_EQ(ZLT_hasID("container_tb", "0"), 0);
    EXPECT_EQ(ZLT_hasID("audio_tb; drop table x", "M3"), -1);
}

// Owns one page returned by the local listing calls and frees it on leaving scope. The size must
// be the page size that was asked for, not the number of rows found. Keep one LocalList per list
// and pass it by reference, since a copy would free the same list a second time.
struct LocalList {
    ZLT_LMC_Object **list;
    int size;
    ~LocalList() { ZLT_freeLMCObjectList(list, size); }
    // Counts up to the first null slot; a null list, which is how an empty result is often
    // returned, counts as 0.
    int rows() const
    {
        int n = 0;
        while (list && n < size && list[n])
            ++n;
        return n;
    }
    // True when no object follows the first null slot, so that rows() has really seen the whole
    // page.
    bool nullTail() const
    {
        for (int i = rows(); list && i < size; ++i)
            if (list[i])
                return false;
        return true;
    }
    // The cast does not look at the object's kind, so use this on song pages and container() on
    // container pages, with an index below rows().
    const ZLT_LMC_ItemInfo &song(int i) const { return *static_cast<ZLT_LMC_ItemInfo *>(list[i]->info); }
    const ZLT_LMC_ContainerInfo &container(int i) const
    {
        return *static_cast<ZLT_LMC_ContainerInfo *>(list[i]->info);
    }
};

TEST_F(MediaDbBrowse, LocalSongPages)
{
    const std::string abba = one("select browseID from artist_tb where title = 'Abba'");
    const std::string pop = one("select browseID from genre_tb where title = 'Pop'");
    {
        LocalList l{ZLT_getLMCFileList("songs", "", 0, 10, ""), 10};
        ASSERT_EQ(l.rows(), 10);
        EXPECT_STREQ(l.song(0).objectId, "songs:M9");
        EXPECT_STREQ(l.song(0).parentId, "songs");
        EXPECT_STREQ(l.song(0).title, "Love 0");
        EXPECT_STREQ(l.song(0).date, "<unknown>");
        EXPECT_EQ(l.song(0).duration, 1000);
    }
    {
        LocalList l{ZLT_getLMCFileList("songs", "+upnp:artist", 0, 10, ""), 10};
        // Abba's four songs fill positions 0 to 3 in title order, so position 4 is the first Queen
        // song.
        ASSERT_EQ(l.rows(), 10);
        EXPECT_STREQ(l.song(0).artist, "Abba");
        EXPECT_STREQ(l.song(0).title, "Love 6");
        EXPECT_STREQ(l.song(4).artist, "Queen");
    }
    {
        // Ten songs less an offset of 7 fill three slots; the other seven of the page must be
        // null.
        LocalList l{ZLT_getLMCFileList("songs", "", 7, 10, ""), 10};
        EXPECT_EQ(l.rows(), 3);
        EXPECT_TRUE(l.nullTail());
    }
    {
        // artist containers order by album, then title, whatever the key
        LocalList l{ZLT_getLMCFileList(abba.c_str(), "-dc:title", 0, 10, ""), 10};
        ASSERT_EQ(l.rows(), 4);
        // All of Abba's songs are on Gold, so the album order leaves them tied and the title
        // decides: "Love 6" first and "song 9" last, although a descending key was passed.
        EXPECT_EQ(std::string(l.song(0).objectId), abba + ":M3");
        EXPECT_STREQ(l.song(0).title, "Love 6");
        EXPECT_STREQ(l.song(3).title, "song 9");
    }
    {
        LocalList l{ZLT_getObjectList_Extend(abba.c_str(), pop.c_str(), 0, 10, "", ""), 10};
        ASSERT_EQ(l.rows(), 4);
        EXPECT_EQ(std::string(l.song(0).objectId), abba + "+" + pop + ":M3");
        EXPECT_EQ(std::string(l.song(0).parentId), abba + "+" + pop);
    }
    {
        const std::string queen = one("select browseID from artist_tb where title = 'Queen'");
        LocalList l{ZLT_getObjectList_Extend(queen.c_str(), pop.c_str(), 0, 10, "", ""), 10};
        // M4 is the only Queen song in Pop, while the bare "genre" in the next list restricts
        // nothing and gives all six.
        EXPECT_EQ(l.rows(), 1);
        LocalList all{ZLT_getObjectList_Extend(queen.c_str(), "genre", 0, 10, "", ""), 10};
        EXPECT_EQ(all.rows(), 6);
    }
    // A page of zero rows, criteria that match nothing and two bare category names all give a null
    // list, not an allocated page of nulls.
    EXPECT_EQ(ZLT_getLMCFileList("songs", "", 0, 0, ""), nullptr);
    EXPECT_EQ(ZLT_getLMCFileList("songs", "", 0, 10, "dc:title = \"'; drop table audio_tb; --\""), nullptr);
    EXPECT_EQ(ZLT_getObjectList_Extend("artist", "genre", 0, 10, "", ""), nullptr);
    {
        // With criteria the id does not choose the songs: an id that exists nowhere still lists
        // the five "Love" titles and is simply used as the prefix of their object ids.
        LocalList l{ZLT_getLMCFileList("anything+x", "", 0, 10, "dc:title contains \"love\""), 10};
        ASSERT_EQ(l.rows(), 5);
        EXPECT_STREQ(l.song(0).objectId, "anything+x:M9");
    }
}

TEST_F(MediaDbBrowse, LocalObjectsAndContainers)
{
    // The caller owns the returned object and releases it with free. The parent is taken from the
    // id's prefix when there is one; for a bare "M3" it is the folder stored in the row, F.
    std::unique_ptr<ZLT_LMC_ItemInfo, decltype(&free)> song(ZLT_getObject("songs:M3"), &free);
    ASSERT_NE(song, nullptr);
    EXPECT_STREQ(song->objectId, "songs:M3");
    EXPECT_STREQ(song->parentId, "songs");
    std::unique_ptr<ZLT_LMC_ItemInfo, decltype(&free)> bare(ZLT_getObject("M3"), &free);
    ASSERT_NE(bare, nullptr);
    EXPECT_STREQ(bare->parentId, "F");
    EXPECT_EQ(ZLT_getObject("songs:nope"), nullptr);
    EXPECT_EQ(ZLT_getObject("songs:M3' or '1'='1"), nullptr);

    {
        // Offset 38 of 40 sub-folders leaves S38 and S39.
        LocalList l{ZLT_getLMCContainerList("F", "", 38, 5, ""), 5};
        ASSERT_EQ(l.rows(), 2);
        EXPECT_STREQ(l.container(0).objectId, "S38");
        EXPECT_STREQ(l.container(0).parentId, "F");
    }
    {
        LocalList l{ZLT_getLMCContainerList("album", "", 0, 5, ""), 5};
        ASSERT_EQ(l.rows(), 2);
        EXPECT_STREQ(l.container(0).title, "Blue");
        EXPECT_STREQ(l.container(0).parentId, "album");
        // Album rows carry an artist too. Every song on Blue is by Queen, so there is one possible
        // answer here.
        EXPECT_STREQ(l.container(0).artist, "Queen");
    }
    {
        // Category rows are searched with searchartist, and "ue" matches Queen alone. The same
        // text under dc:title, checked below, gives a null list.
        LocalList l{ZLT_getLMCContainerList("artist", "", 0, 5, "searchartist contains \"ue\""), 5};
        ASSERT_EQ(l.rows(), 1);
        EXPECT_STREQ(l.container(0).title, "Queen");
        EXPECT_STREQ(l.container(0).parentId, "artist");
    }
    EXPECT_EQ(ZLT_getLMCContainerList("artist", "", 0, 5, "dc:title contains \"ue\""), nullptr);
    EXPECT_EQ(one("select count(*) from audio_tb"), "10");
}

TEST_F(MediaDbBrowse, MaxChildCountsById)
{
    const std::string gold = one("select browseID from album_tb where title = 'Gold'");
    // Plain ids first: a category counts its entries, a table name its rows, and an unknown id
    // nothing. In the criteria cases searchalbum and searchartist count albums and artists, not
    // songs, so "o" finds just Gold and "a" just Abba. Pop together with Queen is M4 alone.
    struct Case {
        std::string id, criteria;
        uint32_t count;
    } cases[] = {
        {"album", "", 2},
        {"artist", "", 2},
        {gold, "", 6},
        {"audio_tb", "", 10},
        {"container_tb", "", 41},
        {"songs", "", 10},
        {"F", "", 50},
        {"nowhere", "", 0},
        // criteria: the id plays no part
        {"nowhere", "dc:title contains \"love\"", 5},
        {"F", "searchalbum contains \"o\"", 1},
        {"F", "searchartist contains \"a\"", 1},
        {"F", "upnp:genre = \"Pop\" or upnp:genre = \"Rock\"", 10},
        {"F", "upnp:genre = \"Pop\" and upnp:artist = \"Queen\"", 1},
        {"F", "dc:title contains \"" + std::string(300, 'x') + "\"", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ZLT_getMaxChildCount(c.id.c_str(), c.criteria.c_str(), nullptr), c.count) << c.id << " " << c.criteria;
    std::vector<ZLT_ContainerInfo> rows(30);
    std::vector<ZLT_ContainerInfo *> ptrs;
    for (auto &r : rows)
        ptrs.push_back(&r);
    // The lower bound is included and the upper one is not, so the page is S10, S11 and S12 and
    // the fourth row stays empty.
    EXPECT_EQ(ZLT_getChildContainerList("F", "", 0, 30, "dc:title >= \"sub 10\" and dc:title < \"sub 13\"", nullptr,
                                        ptrs.data()),
              SQLITE_DONE);
    EXPECT_STREQ(rows[0].browseID, "S10");
    EXPECT_STREQ(rows[2].browseID, "S12");
    EXPECT_EQ(rows[3].browseID[0], '\0');
}

TEST_F(MediaDbBrowse, SongInBothTablesListedOnce)
{
    // M3 now sits in both song tables under the same id. Copying with SELECT * relies on the two
    // tables having matching columns.
    sql("INSERT INTO itunes_tb SELECT * FROM audio_tb WHERE browseID = 'M3'");
    ZLT_insertiTunesRow(ZLT_DB_MAIN, "T1", "iTunes", ZLT_CLASS_AUDIO, "/it/t1.mp3", "Zed", "audio/mpeg", 1, 5, "", "",
                        "", "", "", 0, 0, 0, "Abba", "Pop", "Gold", 0, 0, 0, "2001", "", 0, 0, 700);
    // Ten songs plus T1 make 11; a count of 12 would mean that M3 was taken from both tables.
    EXPECT_EQ(ZLT_getMaxChildCount("songs", "", nullptr), 11u);
    EXPECT_EQ(ZLT_getChildItemCount("songs", "", 0, 30, "", nullptr), ZLT_packChildCount(0, 11));
    LocalList l{ZLT_getLMCFileList("songs", "", 0, 30, ""), 30};
    ASSERT_EQ(l.rows(), 11);
    std::set<std::string> ids;
    for (int i = 0; i < l.rows(); ++i)
        ids.insert(l.song(i).objectId);
    // As many distinct ids as rows shows that the page repeats no song, which the row count alone
    // could not tell.
    EXPECT_EQ(ids.size(), 11u);
    EXPECT_STREQ(l.song(10).objectId, "songs:T1"); // "zed" sorts last
    EXPECT_EQ(titles(items("songs", "", 0, 30)).back(), "Zed");
    // T1 exists in the iTunes table only, so a lookup by id has to search there as well as in
    // audio_tb.
    std::unique_ptr<ZLT_LMC_ItemInfo, decltype(&free)> t1(ZLT_getObject("T1"), &free);
    ASSERT_NE(t1, nullptr);
    EXPECT_STREQ(t1->parentId, "iTunes");
    EXPECT_EQ(t1->duration, 700);
}

TEST_F(MediaDbBrowse, SearchTextMatchesLiterally)
{
    // M0 is the single title holding a percent sign and an underscore. Read as wildcards, "100_"
    // would match it and "L%e" would match the Love titles, so the expected zeros prove a literal
    // comparison. Case is still ignored by contains: "LOVE" finds five.
    sql("UPDATE audio_tb SET title = '100% Pure_x' WHERE browseID = 'M0'");
    struct Case {
        const char *criteria;
        uint32_t count;
    } cases[] = {
        {"dc:title contains \"%\"", 1},       {"dc:title contains \"_\"", 1},
        {"dc:title contains \"0% P\"", 1},    {"dc:title contains \"100_\"", 0},
        {"dc:title contains \"L%e\"", 0},     {"dc:title contains \"\\\"", 0},
        {"dc:title contains \"LOVE\"", 5},    {"dc:title = \"%\"", 0},
        {"dc:title = \"100% Pure_x\"", 1},   {"dc:title contains \"'\"", 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ZLT_getMaxChildCount("0", c.criteria, nullptr), c.count) << c.criteria;
        LocalList l{ZLT_getLMCFileList("songs", "", 0, 20, c.criteria), 20};
        EXPECT_EQ(l.rows(), static_cast<int>(c.count)) << c.criteria;
    }
}

TEST_F(MediaDbBrowse, HostileInputLeavesTheFileIntact)
{
    const std::string longText(300, 'x');
    // Some entries have a half that is harmless by itself: genre Pop alone matches five songs, so
    // the last entry shows that an over-long text empties the whole result and is not merely
    // dropped from the criteria.
    const std::string hostile[] = {
        "dc:title = \"'; drop table audio_tb; --\"",
        "dc:title contains \"'; drop table audio_tb; --\"",
        "dc:title = \"\\\" or 1=1 --\"",
        "upnp:artist = \"x' or '1'='1\" or dc:title contains \"'); delete from container_tb; --\"",
        "searchartist contains \"'; drop table artist_tb; --\"",
        "dc:title contains \"" + longText + "\"",
        "upnp:genre = \"Pop\" and dc:title contains \"" + longText + "\"",
    };
    const std::string queen = one("select browseID from artist_tb where title = 'Queen'");
    for (const std::string &h : hostile) {
        const char *c = h.c_str();
        // Each criteria text goes through the counting and listing calls of both interfaces, plain
        // and mixed, because all of them have to reject it.
        EXPECT_EQ(ZLT_getMaxChildCount("0", c, nullptr), 0u) << h;
        EXPECT_EQ(ZLT_getChildItemCount("F", "", 0, 10, c, nullptr), 0u) << h;
        EXPECT_TRUE(items("F", "", 0, 10, c).empty()) << h;
        EXPECT_EQ(ZLT_getChildContainerCount("F", 0, 10, c, nullptr), 0u) << h;
        EXPECT_EQ(ZLT_getMaxChildCount_Extend(queen.c_str(), "genre", c), 0u) << h;
        EXPECT_EQ(ZLT_getLMCChildItemCount(queen.c_str(), "genre", "", 0, 10, c), 0u) << h;
        LocalList files{ZLT_getLMCFileList("songs", "", 0, 10, c), 10};
        EXPECT_EQ(files.rows(), 0) << h;
        LocalList containers{ZLT_getLMCContainerList("artist", "", 0, 10, c), 10};
        EXPECT_EQ(containers.rows(), 0) << h;
        LocalList mixed{ZLT_getObjectList_Extend(queen.c_str(), "genre", 0, 10, c, ""), 10};
        EXPECT_EQ(mixed.rows(), 0) << h;
    }
    // ids are values too; over-long ones give nothing
    for (const std::string &id : {std::string("songs:M3' or '1'='1"), std::string("x'; drop table audio_tb; --"),
                                  std::string(300, 'F'), "songs:" + longText}) {
        EXPECT_EQ(ZLT_getObject(id.c_str()), nullptr) << id;
        LocalList l{ZLT_getLMCFileList(id.c_str(), "", 0, 10, ""), 10};
        EXPECT_EQ(l.rows(), 0) << id;
        EXPECT_EQ(ZLT_getMaxChildCount(id.c_str(), "", nullptr), 0u) << id;
    }
    EXPECT_EQ(ZLT_getLMCMaxChildCount(std::string(300, 'F').c_str(), queen.c_str(), ""), 0u);
    ZLT_destoryDB(); // let the shell read the closed file
    // The sqlite3 shell is a separate process reading the file on disk, so the counts do not
    // depend on the library: 10 songs, F with its 40 sub-folders, and 2 artists.
    EXPECT_EQ(runCommand("sqlite3 '" + dbPath() + "' 'select count(*) from audio_tb; select count(*) from "
                                                  "container_tb; select count(*) from artist_tb'"),
              "10\n41\n2\n");
    EXPECT_EQ(runCommand("sqlite3 '" + dbPath() + "' \"select count(*) from sqlite_master where type = 'table'\""),
              "17\n"); // the schema's 16 and the kept SystemUpdateID
}

TEST_F(MediaDbBrowse, LocalMixedCounts)
{
    const std::string queen = one("select browseID from artist_tb where title = 'Queen'");
    const std::string abba = one("select browseID from artist_tb where title = 'Abba'");
    const std::string rock = one("select browseID from genre_tb where title = 'Rock'");
    const char *love = "dc:title contains \"Love\"";
    struct Case {
        std::string first, second;
        const char *criteria;
        int offset, page;
        uint32_t pageItems, all;
    } cases[] = {
        {queen, rock, "", 0, 10, 5, 5},
        {queen, rock, "", 3, 10, 2, 5},
        {queen, rock, "", 0, 2, 2, 5},
        {queen, "genre", "", 0, 10, 6, 6},
        {abba, rock, "", 0, 10, 0, 0},
        // the page count reads the criteria alone, the total both restrictions too
        {queen, rock, love, 0, 10, 5, 3},
        {"artist", "genre", "", 0, 10, 0, 0},
        {"artist", "genre", love, 0, 10, 5, 5},
    };
    // The two calls differ in what they count: the first gives the songs on the requested page,
    // packed with 0 containers, and the second the total whatever the page. For Queen and Rock at
    // offset 3 that is 2 against 5. With the "Love" criteria the page count takes all five such
    // titles, while the total keeps the three that are also by Queen and in Rock.
    for (const Case &c : cases) {
        EXPECT_EQ(ZLT_getLMCChildItemCount(c.first.c_str(), c.second.c_str(), "", c.offset, c.page, c.criteria),
                  ZLT_packChildCount(0, c.pageItems))
            << c.first << "+" << c.second << " " << c.criteria;
        EXPECT_EQ(ZLT_getLMCMaxChildCount(c.first.c_str(), c.second.c_str(), c.criteria), c.all)
            << c.first << "+" << c.second << " " << c.criteria;
    }
    // a mixed parent id over 64 characters gives nothing
    const std::string longFirst = "ar_" + std::string(70, '1');
    // The criteria would match five songs, so the null list can only come from the length of the
    // id.
    LocalList l{ZLT_getObjectList_Extend(longFirst.c_str(), rock.c_str(), 0, 10, love, ""), 10};
    EXPECT_EQ(l.list, nullptr);
}

TEST_F(MediaDbBrowse, LocalSongFields)
{
    // Needed before the listing, because the album art addresses checked below begin with this
    // base URL.
    useBaseUrl("http://127.0.0.1:49200");
    sql("UPDATE audio_tb SET title = ' ', albumArt = NULL WHERE browseID = 'M0'");
    sql("UPDATE audio_tb SET title = '" + std::string(300, 't') + "', year = '1234567890', albumArt = '', "
        "albumpath = '/art/1.jpg' WHERE browseID = 'M1'");
    sql("UPDATE audio_tb SET albumArt = '/DLNA/a.jpg', genre = NULL WHERE browseID = 'M2'");
    // texts that fit their fields stay whole
    sql("UPDATE audio_tb SET title = '" + std::string(255, 'u') + "', year = '123456789' WHERE browseID = 'M3'");
    // Looks songs up by id because the updates above change titles and with them the order. The
    // pointer refers into the list and is valid only as long as that list lives.
    const auto find = [](const LocalList &l, const char *id) -> const ZLT_LMC_ItemInfo * {
        for (int i = 0; i < l.rows(); ++i)
            if (std::string(l.song(i).objectId) == id)
                return &l.song(i);
        return nullptr;
    };
    LocalList l{ZLT_getLMCFileList("songs", "", 0, 10, ""), 10};
    const ZLT_LMC_ItemInfo *m0 = find(l, "songs:M0"), *m1 = find(l, "songs:M1"), *m2 = find(l, "songs:M2"),
                           *m3 = find(l, "songs:M3");
    ASSERT_TRUE(m0 && m1 && m2 && m3);
    // A title of 255 characters is kept whole, but one of 300 is cut to 254, one short of the
    // longest that fits. Years behave alike: nine digits stay, ten become eight.
    EXPECT_EQ(strlen(m3->title), 255u);
    EXPECT_STREQ(m3->year, "123456789");
    EXPECT_STREQ(m0->title, "<unknown>");
    EXPECT_STREQ(m0->albumArtUri, "");
    EXPECT_EQ(strlen(m1->title), 254u);
    EXPECT_STREQ(m1->year, "12345678");
    // An empty album art text still gives the base URL by itself, whereas the NULL of M0 gives an
    // empty address.
    EXPECT_STREQ(m1->albumArtUri, "http://127.0.0.1:49200");
    EXPECT_STREQ(m1->albumArtLocalPath, "/art/1.jpg");
    EXPECT_STREQ(m2->albumArtUri, "http://127.0.0.1:49200/DLNA/a.jpg");
    // A NULL genre is shown as "<unknown>" in a listing, while an empty mood stays empty.
    EXPECT_STREQ(m2->genre, "<unknown>");
    EXPECT_STREQ(m2->mood, "");
    EXPECT_EQ(m2->fileSize, 200);

    // A single lookup handles the same rows differently from a listing: the blank title of M0
    // stays a space, a NULL genre and the missing date come back empty, and long texts are cut to
    // 255 and 9 characters. A null title here means that only the length is checked.
    struct Object {
        const char *id;
        const char *title;
        size_t titleLength;
        const char *year;
        const char *genre;
    } objects[] = {
        {"songs:M0", " ", 1, "1999", "Pop"},
        {"M1", nullptr, 255, "123456789", "Pop"},
        {"F:M2", "song 7", 6, "1999", ""},
    };
    for (const Object &o : objects) {
        std::unique_ptr<ZLT_LMC_ItemInfo, decltype(&free)> song(ZLT_getObject(o.id), &free);
        ASSERT_NE(song, nullptr) << o.id;
        if (o.title) {
            EXPECT_STREQ(song->title, o.title) << o.id;
        }
        EXPECT_EQ(strlen(song->title), o.titleLength) << o.id;
        EXPECT_STREQ(song->year, o.year) << o.id;
        EXPECT_STREQ(song->genre, o.genre) << o.id;
        EXPECT_STREQ(song->date, "") << o.id;
    }
}

TEST_F(MediaDbBrowse, LocalSongsByContainer)
{
    const std::string gold = one("select browseID from album_tb where title = 'Gold'");
    const std::string rock = one("select browseID from genre_tb where title = 'Rock'");
    // "song 5" is added before "Love 8", so the expected favourites list, with "Love 8" first,
    // cannot come from the order of adding.
    ASSERT_EQ(ZLT_addItemToFavouritesTB("songs:M4"), 1);
    ASSERT_EQ(ZLT_addItemToFavouritesTB("songs:M1"), 1);
    // The page holds 8, so the F cases show the first eight of ten songs. Descending titles put
    // "song" before "Love", and ascending size follows the ids from M0 to M7. S01 has no songs and
    // "album" is a category, so neither lists a song.
    struct Case {
        std::string id;
        const char *sort;
        std::vector<std::string> titles;
    } cases[] = {
        {"F", "-dc:title", {"song 9", "song 7", "song 5", "song 3", "song 1", "Love 8", "Love 6", "Love 4"}},
        {"F", "+res@size", {"song 9", "Love 8", "song 7", "Love 6", "song 5", "Love 4", "song 3", "Love 2"}},
        // album containers by title whatever the key
        {gold, "-dc:title", {"Love 4", "Love 6", "Love 8", "song 5", "song 7", "song 9"}},
        // genre containers follow the key
        {rock, "-dc:title", {"song 3", "song 1", "Love 4", "Love 2", "Love 0"}},
        {rock, "", {"Love 0", "Love 2", "Love 4", "song 1", "song 3"}},
        {"favourites", "", {"Love 8", "song 5"}},
        {"S01", "", {}},
        {"album", "", {}},
    };
    for (const Case &c : cases) {
        LocalList l{ZLT_getLMCFileList(c.id.c_str(), c.sort, 0, 8, ""), 8};
        std::vector<std::string> got;
        for (int i = 0; i < l.rows(); ++i) {
            got.push_back(l.song(i).title);
            EXPECT_EQ(std::string(l.song(i).parentId), c.id);
        }
        EXPECT_EQ(got, c.titles) << c.id << " " << c.sort;
        EXPECT_TRUE(l.nullTail());
        // No songs at all means a null list, not a page of nulls.
        if (c.titles.empty()) {
            EXPECT_EQ(l.list, nullptr) << c.id;
        }
    }
    // a container id too long to prefix a song id gives nothing
    const std::string longFolder(230, 'L');
    ZLT_insertAudioRow(ZLT_DB_MAIN, "X1", longFolder.c_str(), "/x/1.mp3", "x", "audio/mpeg", ZLT_CLASS_AUDIO, 1, 1, "",
                       "", "", "", "", 0, 0, 0, "a", "g", "b", 0, 0, 0, "1999", 0, 0, "", 1, 0);
    EXPECT_EQ(ZLT_getLMCFileList(longFolder.c_str(), "", 0, 8, ""), nullptr);
    // The same song can be reached with an empty id and criteria: no prefix is added, so its
    // object id is the bare "X1" and the 230-character parent comes back whole.
    LocalList bare{ZLT_getLMCFileList("", "", 0, 20, "dc:title = \"x\""), 20};
    ASSERT_EQ(bare.rows(), 1);
    EXPECT_STREQ(bare.song(0).objectId, "X1");
    EXPECT_EQ(std::string(bare.song(0).parentId), longFolder);
}

TEST_F(MediaDbBrowse, LocalContainerLists)
{
    useBaseUrl("http://127.0.0.1:49200");
    sql("UPDATE album_tb SET albumArt = '/DLNA/g.jpg', albumLocalPath = '/art/g.jpg' WHERE title = 'Gold'");
    // A blank category title is listed as "<unknown>" and, being empty in the table, sorts ahead
    // of Queen.
    sql("UPDATE artist_tb SET title = '' WHERE title = 'Abba'");
    // With searchalbum the criteria pick the table: asking for "genre" returns the album Gold, and
    // the id only supplies the parent. Criteria on dc:title, or on album and artist together, list
    // nothing, so the parent given in those cases is never compared.
    struct Case {
        const char *id, *sort, *criteria;
        std::vector<std::string> titles;
        const char *parent;
    } cases[] = {
        {"album", "-dc:title", "", {"Gold", "Blue"}, "album"},
        {"artist", "", "", {"<unknown>", "Queen"}, "artist"},
        {"genre", "", "", {"Pop", "Rock"}, "genre"},
        {"year", "", "", {"1999"}, "year"},
        {"0", "", "", {"Folder"}, "0"},
        {"F", "-dc:title", "", {"sub 39", "sub 38", "sub 37"}, "F"},
        {"genre", "", "searchalbum contains \"ol\"", {"Gold"}, "genre"},
        {"album", "", "dc:title contains \"ol\"", {}, ""},
        {"album", "", "searchalbum contains \"ol\" and searchartist contains \"ue\"", {}, ""},
    };
    for (const Case &c : cases) {
        LocalList l{ZLT_getLMCContainerList(c.id, c.sort, 0, 3, c.criteria), 3};
        std::vector<std::string> got;
        for (int i = 0; i < l.rows(); ++i) {
            EXPECT_EQ(l.list[i]->kind, ZLT_LMC_CONTAINER);
            got.push_back(l.container(i).title);
            EXPECT_STREQ(l.container(i).parentId, c.parent) << c.id;
        }
        EXPECT_EQ(got, c.titles) << c.id << " " << c.sort << " " << c.criteria;
    }
    LocalList albums{ZLT_getLMCContainerList("album", "", 0, 3, ""), 3};
    ASSERT_EQ(albums.rows(), 2);
    EXPECT_STREQ(albums.container(1).title, "Gold");
    EXPECT_STREQ(albums.container(1).albumArtUri, "http://127.0.0.1:49200/DLNA/g.jpg");
    EXPECT_STREQ(albums.container(1).albumArtLocalPath, "/art/g.jpg");
    // Gold holds songs by Abba and by Queen but shows one artist. The name is still Abba although
    // that artist's own row was blanked above.
    EXPECT_STREQ(albums.container(1).artist, "Abba");
    EXPECT_STREQ(albums.container(0).albumArtUri, "");
    // a key naming a column the category table lacks fails: a page of nulls
    LocalList failed{ZLT_getLMCContainerList("genre", "+upnp:artist", 0, 3, ""), 3};
    // The list is non-null here, unlike the null of a search without matches, so callers have to
    // check the first slot as well as the pointer.
    ASSERT_NE(failed.list, nullptr);
    EXPECT_EQ(failed.rows(), 0);
}

} // namespace
} // namespace qm::test

namespace qm::test {
namespace {

// Strips the container prefix so that ids compare with the browseID column: "songs:M9" gives "M9",
// and an id without a colon is returned whole. It points into the argument, which must outlive the
// result.
std::string afterColon(const char *objectId)
{
    const char *colon = strrchr(objectId, ':');
    return colon ? colon + 1 : objectId;
}

// Statements that had to sort their rows, seen through the connection's profile callback.
int gSortingStatements = 0;
// SQLite calls this when a statement finishes, with the statement as the third argument. Its sort
// counter is above zero if rows had to be sorted instead of being read in index order. The final 0
// leaves the counter as it is.
int countSorts(unsigned, void *, void *statement, void *)
{
    if (sqlite3_stmt_status(static_cast<sqlite3_stmt *>(statement), SQLITE_STMTSTATUS_SORT, 0) > 0)
        ++gSortingStatements;
    return 0;
}

TEST_F(MediaDbBrowse, PagesComeFromTheIndexesInTheOrderOfAPlainSort)
{
    // 120 more songs under "G", titles in mixed case so the lower-case order differs from the plain one.
    for (int i = 0; i < 120; ++i) {
        // 37 and 120 share no factor, so the numbers 000 to 119 each occur once. Multiples of
        // three get the capital B: a lower-case sort gives B000, b001, b002, while a plain one
        // gives B000, B003, B006.
        char id[16], title[32], path[64];
        snprintf(id, sizeof id, "N%03d", i);
        snprintf(title, sizeof title, "%s%03d", i % 3 ? "b" : "B", (i * 37) % 120);
        snprintf(path, sizeof path, "/n/%d.mp3", i);
        ZLT_insertAudioRow(ZLT_DB_MAIN, id, "G", path, title, "audio/mpeg", ZLT_CLASS_AUDIO, 1, i, "", "", "2012",
                           "", "", 0, 0, 0, i % 2 ? "Abba" : "Queen", "Pop", "Gold", 0, 0, 0, "1999", 0, 0, "", 1000,
                           i);
    }
    // The artist rows are rebuilt with the new songs in place, and Abba's id is read only
    // afterwards because the rebuild may change it. The string has to outlive the cases, which
    // keep a pointer to its text.
    ZLT_deleteTable("artist_tb", ZLT_DB_MAIN);
    ZLT_appendKXDependItemsOnlyiOS(ZLT_DB_MAIN, ZLT_TB_ARTIST);
    const std::string abba = one("select browseID from artist_tb where title = 'Abba'");
    // Every page of every order, checked against the same rows sorted by the database.
    struct Case {
        const char *id;
        const char *sort;
        const char *reference; // over audio_tb, in the order the page promises
    } cases[] = {
        {"songs", "", "select browseID from audio_tb order by lower(title), rowid"},
        {"songs", "+dc:title", "select browseID from audio_tb order by title, rowid"},
        {"songs", "-dc:title", "select browseID from audio_tb order by title desc, rowid desc"},
        {"songs", "+upnp:artist", "select browseID from audio_tb order by artist, title, rowid"},
        {"G", "", "select browseID from audio_tb where parentID = 'G' order by lower(title), rowid"},
        {abba.c_str(), "", "select browseID from audio_tb where artist = 'Abba' order by album, title, rowid"},
    };
    gSortingStatements = 0;
    for (const Case &c : cases) {
        // The reference query may sort, so it runs while the callback is off; otherwise it would
        // be counted against the library.
        const std::vector<std::string> all = column(c.reference);
        for (int offset : {0, 37, 100}) {
            sqlite3_trace_v2(ZLT_GetCurDB(ZLT_DB_MAIN), SQLITE_TRACE_PROFILE, countSorts, nullptr);
            // Both ends are clamped to the rows there are. At offset 100 "songs" with its 130 rows
            // fills the page, G with 120 gives 20, and Abba with 64 gives an empty page that must
            // still agree.
            std::vector<std::string> want(all.begin() + std::min<size_t>(offset, all.size()),
                                          all.begin() + std::min<size_t>(offset + 30, all.size()));
            std::vector<std::string> got;
            for (const ZLT_ItemInfo &r : items(c.id, c.sort, offset, 30))
                got.push_back(afterColon(r.objectId));
            EXPECT_EQ(got, want) << c.id << " " << c.sort << " at " << offset;
            ZLT_LMC_Object **list = ZLT_getLMCFileList(c.id, c.sort, offset, 30, "");
            std::vector<std::string> local;
            // The page may be null, full or partly filled, so the loop checks the pointer, the
            // page size and the null slot.
            for (int i = 0; list && i < 30 && list[i]; ++i)
                local.push_back(afterColon(static_cast<ZLT_LMC_ItemInfo *>(list[i]->info)->objectId));
            ZLT_freeLMCObjectList(list, 30);
            EXPECT_EQ(local, want) << "local " << c.id << " " << c.sort << " at " << offset;
            const uint64_t count = ZLT_getChildItemCount(c.id, c.sort, offset, 30, "", nullptr);
            // An empty mask and a null callback end the tracing before the next reference query
            // runs.
            sqlite3_trace_v2(ZLT_GetCurDB(ZLT_DB_MAIN), 0, nullptr, nullptr);
            EXPECT_EQ(count, ZLT_packChildCount(0, static_cast<uint32_t>(want.size()))) << c.id << " " << c.sort;
        }
    }
    // Checked once over all orders and offsets, so a failure tells that something sorted but not
    // which case; the correct order is covered by the comparisons above.
    EXPECT_EQ(gSortingStatements, 0);
}

} // namespace
} // namespace qm::test
