#include "MediaDbFixture.h"

#include "dms/db/ZLT_DBBrowse.h"
#include "dms/db/ZLT_DBLocalBrowse.h"

#include <cstdio>

namespace qm::test {
namespace {

// One folder "F" under "0" with 40 sub-folders and 10 songs (two artists, two albums).
class MediaDbBrowse : public MediaDbTest {
protected:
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
        for (int i = 0; i < 10; ++i) {
            char id[16], title[32], path[64];
            snprintf(id, sizeof id, "M%d", i);
            snprintf(title, sizeof title, "%s %d", i % 2 ? "Love" : "song", 9 - i);
            snprintf(path, sizeof path, "/m/%d.mp3", i);
            ZLT_insertAudioRow(ZLT_DB_MAIN, id, "F", path, title, "audio/mpeg", ZLT_CLASS_AUDIO, 1, 100 * i, "", "",
                               "2012", "", "", 0, 0, 0, i < 4 ? "Abba" : "Queen", i < 5 ? "Pop" : "Rock",
                               i < 6 ? "Gold" : "Blue", 0, 0, 0, "1999", 0, 0, "", 1000, i);
        }
        for (int category : {ZLT_TB_ALBUM, ZLT_TB_ARTIST, ZLT_TB_GENRE, ZLT_TB_YEAR, ZLT_TB_MOOD})
            ZLT_appendKXDependItemsOnlyiOS(ZLT_DB_MAIN, category);
    }

    std::vector<ZLT_ItemInfo> items(const char *id, const char *sort, int offset, int page,
                                    const char *criteria = "")
    {
        std::vector<ZLT_ItemInfo> rows(page);
        std::vector<ZLT_ItemInfo *> ptrs;
        for (auto &r : rows)
            ptrs.push_back(&r);
        EXPECT_EQ(ZLT_getChildFileList(id, sort, offset, page, criteria, nullptr, ptrs.data()), SQLITE_DONE);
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
    EXPECT_EQ(ZLT_getMaxChildCount("F", "", nullptr), 50u);
    EXPECT_EQ(ZLT_getMaxChildCount("0", "", nullptr), 1u);
    EXPECT_EQ(ZLT_getMaxChildCount("songs", "", nullptr), 10u);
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
    EXPECT_EQ(ZLT_getChildItemCount("al_0", "", 0, 30, "", nullptr) >> 32, 0u);
    EXPECT_EQ(ZLT_getChildContainerCount("F", 0, 5, "", nullptr), 40u);
    EXPECT_EQ(ZLT_getChildContainerCount("F", 1, 5, "", nullptr), 0u);
    EXPECT_EQ(ZLT_getChildContainerCount("audio_tb", 0, 5, "", nullptr), 0u);
    EXPECT_EQ(ZLT_getChildContainerCount("F", 0, 5, "dc:title = \"sub 03\" and dc:title != \"x\"", nullptr), 1u);
}

TEST_F(MediaDbBrowse, ContainerPages)
{
    std::vector<ZLT_ContainerInfo> rows(30);
    std::vector<ZLT_ContainerInfo *> ptrs;
    for (auto &r : rows)
        ptrs.push_back(&r);
    EXPECT_EQ(ZLT_getChildContainerList("F", "+dc:title", 35, 30, "", nullptr, ptrs.data()), SQLITE_DONE);
    EXPECT_STREQ(rows[0].browseID, "S35");
    EXPECT_STREQ(rows[4].title, "sub 39");
    EXPECT_EQ(rows[5].browseID[0], '\0');

    rows.assign(30, ZLT_ContainerInfo{});
    EXPECT_EQ(ZLT_getChildContainerList("album", "+dc:title", 0, 30, "", nullptr, ptrs.data()), SQLITE_DONE);
    EXPECT_STREQ(rows[0].title, "Blue");
    EXPECT_STREQ(rows[1].title, "Gold");
    EXPECT_EQ(rows[0].classType, ZLT_CLASS_CONTAINER);
    EXPECT_EQ(rows[0].restricted, 1);
    EXPECT_EQ(rows[0].searchable, 1);
    EXPECT_STREQ(rows[0].parentID, "album");
    EXPECT_EQ(ZLT_getChildContainerList("audio_tb", "", 0, 30, "", nullptr, ptrs.data()), -1);
}

TEST_F(MediaDbBrowse, ItemPages)
{
    auto page = items("F", "", 0, 3);
    ASSERT_EQ(page.size(), 3u);
    EXPECT_EQ(titles(page), (std::vector<std::string>{"Love 0", "Love 2", "Love 4"}));
    EXPECT_STREQ(page[0].objectId, "F:M9");
    EXPECT_STREQ(page[0].parentID, "F");
    EXPECT_EQ(items("F", "-res@size", 8, 5).size(), 2u);

    const std::string gold = one("select browseID from album_tb where title = 'Gold'");
    page = items(gold.c_str(), "-dc:title", 0, 10);
    ASSERT_EQ(page.size(), 6u);
    EXPECT_EQ(page[0].title, std::string("Love 4"));
    EXPECT_EQ(std::string(page[0].objectId).rfind(gold + ":", 0), 0u);

    page = items("songs", "+upnp:artist", 0, 10);
    ASSERT_EQ(page.size(), 10u);
    EXPECT_EQ(titles(page)[0], "Love 6"); // Abba first, its titles in order
    EXPECT_EQ(titles(page)[3], "song 9");

    page = items("0", "", 0, 10, "dc:title contains \"love\"");
    EXPECT_EQ(titles(page), (std::vector<std::string>{"Love 0", "Love 2", "Love 4", "Love 6", "Love 8"}));
    EXPECT_STREQ(page[0].objectId, "M9");
}

TEST_F(MediaDbBrowse, MixedCategoryPages)
{
    const std::string queen = one("select browseID from artist_tb where title = 'Queen'");
    const std::string rock = one("select browseID from genre_tb where title = 'Rock'");
    EXPECT_EQ(ZLT_getMaxChildCount_Extend(queen.c_str(), rock.c_str(), ""), 5u);
    EXPECT_EQ(ZLT_getMaxChildCount_Extend(queen.c_str(), "genre", ""), 6u);
    EXPECT_EQ(ZLT_getMaxChildCount_Extend(queen.c_str(), rock.c_str(), "dc:title contains \"Love\""), 3u);
    EXPECT_EQ(ZLT_getMaxChildCount_Extend("artist", "genre", ""), 0u);
    EXPECT_EQ(ZLT_getChildItemCount_Extend(queen.c_str(), rock.c_str(), "", 3, 10, ""), ZLT_packChildCount(0, 2));

    std::vector<ZLT_ItemInfo> rows(10);
    std::vector<ZLT_ItemInfo *> ptrs;
    for (auto &r : rows)
        ptrs.push_back(&r);
    EXPECT_EQ(ZLT_getChildFileList_Extend(queen.c_str(), rock.c_str(), "", 0, 10, "", ptrs.data()), SQLITE_DONE);
    EXPECT_STREQ(rows[0].title, "Love 0");
    EXPECT_EQ(std::string(rows[0].objectId), queen + "+" + rock + ":M9");
    EXPECT_EQ(std::string(rows[0].parentID), queen + "+" + rock);
    EXPECT_EQ(rows[5].objectId[0], '\0');
}

TEST_F(MediaDbBrowse, HostileCriteriaFindNothingAndHarmNothing)
{
    for (const char *criteria : {"dc:title = \"'; drop table audio_tb; --\"", "dc:title contains \"'\"",
                                 "dc:title = \"%\"", "dc:title = \"_\"", "upnp:artist@role = \"x\"",
                                 "upnp:genre exists true"}) {
        EXPECT_EQ(ZLT_getMaxChildCount("0", criteria, nullptr), 0u) << criteria;
        EXPECT_EQ(ZLT_getChildItemCount("0", "", 0, 10, criteria, nullptr), 0u) << criteria;
        EXPECT_TRUE(items("0", "", 0, 10, criteria).empty()) << criteria;
    }
    EXPECT_EQ(ZLT_getMaxChildCount(std::string(300, 'F').c_str(), "", nullptr), 0u);
    EXPECT_EQ(one("select count(*) from audio_tb"), "10");
    EXPECT_EQ(ZLT_hasID("audio_tb", "songs:M3"), 0);
    EXPECT_EQ(ZLT_hasID("audio_tb", "M3' or '1'='1"), -1);
    EXPECT_EQ(ZLT_hasID("container_tb", "0"), 0);
    EXPECT_EQ(ZLT_hasID("audio_tb; drop table x", "M3"), -1);
}

struct LocalList {
    ZLT_LMC_Object **list;
    int size;
    ~LocalList() { ZLT_freeLMCObjectList(list, size); }
    int rows() const
    {
        int n = 0;
        while (list && n < size && list[n])
            ++n;
        return n;
    }
    bool nullTail() const
    {
        for (int i = rows(); list && i < size; ++i)
            if (list[i])
                return false;
        return true;
    }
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
        ASSERT_EQ(l.rows(), 10);
        EXPECT_STREQ(l.song(0).artist, "Abba");
        EXPECT_STREQ(l.song(0).title, "Love 6");
        EXPECT_STREQ(l.song(4).artist, "Queen");
    }
    {
        LocalList l{ZLT_getLMCFileList("songs", "", 7, 10, ""), 10};
        EXPECT_EQ(l.rows(), 3);
        EXPECT_TRUE(l.nullTail());
    }
    {
        // artist containers order by album, then title, whatever the key
        LocalList l{ZLT_getLMCFileList(abba.c_str(), "-dc:title", 0, 10, ""), 10};
        ASSERT_EQ(l.rows(), 4);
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
        EXPECT_EQ(l.rows(), 1);
        LocalList all{ZLT_getObjectList_Extend(queen.c_str(), "genre", 0, 10, "", ""), 10};
        EXPECT_EQ(all.rows(), 6);
    }
    EXPECT_EQ(ZLT_getLMCFileList("songs", "", 0, 0, ""), nullptr);
    EXPECT_EQ(ZLT_getLMCFileList("songs", "", 0, 10, "dc:title = \"'; drop table audio_tb; --\""), nullptr);
    EXPECT_EQ(ZLT_getObjectList_Extend("artist", "genre", 0, 10, "", ""), nullptr);
    {
        LocalList l{ZLT_getLMCFileList("anything+x", "", 0, 10, "dc:title contains \"love\""), 10};
        ASSERT_EQ(l.rows(), 5);
        EXPECT_STREQ(l.song(0).objectId, "anything+x:M9");
    }
}

TEST_F(MediaDbBrowse, LocalObjectsAndContainers)
{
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
        EXPECT_STREQ(l.container(0).artist, "Queen");
    }
    {
        LocalList l{ZLT_getLMCContainerList("artist", "", 0, 5, "searchartist contains \"ue\""), 5};
        ASSERT_EQ(l.rows(), 1);
        EXPECT_STREQ(l.container(0).title, "Queen");
        EXPECT_STREQ(l.container(0).parentId, "artist");
    }
    EXPECT_EQ(ZLT_getLMCContainerList("artist", "", 0, 5, "dc:title contains \"ue\""), nullptr);
    EXPECT_EQ(one("select count(*) from audio_tb"), "10");
}

} // namespace
} // namespace qm::test
