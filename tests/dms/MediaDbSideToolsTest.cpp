/*
 * Runs the database's helper operations against a fixture library: category records, folder
 * expansion, small row updates and the freeing of records. The fixture tests mostly call an entry
 * point and then read the tables back through one() and column(), so they check what was stored as
 * well as the return code. The last test needs no database: it turns date texts into 32-bit
 * numbers and back.
 */
#include "MediaDbFixture.h"

#include "dms/dlna/DLNA_Date.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

using qm::test::md5Of;
using qm::test::MediaDbTest;

TEST_F(MediaDbTest, CategoryRecordsReadAndWrittenBack)
{
    std::vector<std::unique_ptr<ZLT_MediaInfo>> records;
    records.push_back(song(dir + "/m/1.mp3", "1", "X", "B"));
    records.push_back(song(dir + "/m/2.mp3", "2", "X", "A"));
    records.push_back(song(dir + "/m/3.mp3", "3", "Y", "A"));
    auto ptrs = pointers(records);
    ASSERT_EQ(ZLT_makeDBWithMediaInfoEx(ZLT_DB_MAIN, ptrs.data(), 3), 0);
    // With song 1's album set to null, album B is gone. What is left is a null group of one song
    // and album A with two.
    sqlite3_exec(ZLT_GetCurDB(ZLT_DB_MAIN), "update audio_tb set album = null where title = '1'", nullptr, nullptr,
                 nullptr);

    int n = -1;
    // The array carries one null entry after its n records, and the null album sorts first as
    // "<unknown>". Its count is 0 although song 1 belongs to it.
    ZLT_KXDependItemInfo **albums = ZLT_getKXDependItemInfos(ZLT_TB_ALBUM, &n);
    ASSERT_NE(albums, nullptr);
    ASSERT_EQ(n, 2);
    EXPECT_STREQ(albums[0]->title, "<unknown>");
    EXPECT_EQ(albums[0]->count, 0);
    EXPECT_STREQ(albums[1]->title, "A");
    EXPECT_EQ(albums[1]->count, 2);
    EXPECT_EQ(albums[2], nullptr);

    ASSERT_EQ(ZLT_insertKXDependItemRow(albums, n, ZLT_TB_ALBUM), 0); // frees the records
    // The ids come from the prefix "al_" and the record's position in the array, so they follow
    // the order read above.
    EXPECT_EQ(column("select browseID || '|' || title || '|' || count from album_tb order by browseID"),
              (std::vector<std::string>{"al_0|<unknown>|0", "al_1|A|2"}));
    // An unknown category gives no array and also resets n, which still held 2, so a caller
    // looping to n does nothing.
    EXPECT_EQ(ZLT_getKXDependItemInfos(99, &n), nullptr);
    EXPECT_EQ(n, 0);
}

TEST_F(MediaDbTest, FolderExpansionAddsSubFoldersAndTextFilesOnce)
{
    // The container's title is the folder path to expand. The closing slash matters, because ids
    // are the md5 of the path with it.
    const std::string share = dir + "/share/";
    makeFile("share/b.txt", 5);
    makeFile("share/a.mp3");
    makeFile("share/it's.txt", 7); // a quote in a name is only a value
    std::filesystem::create_directories(share + "sub2");
    std::filesystem::create_directories(share + "sub1");
    ZLT_makeDBWithContainerInfo(ZLT_DB_MAIN, "F1", "folder", share.c_str(), ZLT_CLASS_CONTAINER, 1, 1, "", "", "");

    ASSERT_EQ(ZLT_addChildFilesToDB("F1", nullptr), 0);
    ASSERT_EQ(ZLT_addChildFilesToDB("F1", nullptr), 0); // files already there are not added again
    EXPECT_EQ(column("select title from container_tb where parentID = 'F1' order by title"),
              (std::vector<std::string>{share + "sub1/", share + "sub2/"}));
    EXPECT_EQ(one("select browseID from container_tb where title = '" + share + "sub1/'"), md5Of(share + "sub1/"));
    EXPECT_EQ(column("select title || '|' || size || '|' || mediaType || '|' || details from file_tb order by title"),
              (std::vector<std::string>{"b.txt|5|3|details", "it's.txt|7|3|details"}));
    // Files hang under the md5 of the folder's path, whereas the sub-folders above hang under the
    // id passed in, F1. The mp3 gets no row here.
    EXPECT_EQ(one("select distinct parentID from file_tb"), md5Of(share));
    EXPECT_EQ(one("select count(*) from res_tb where browseID = '" + md5Of(share + "b.txt") + "'"), "1");

    EXPECT_EQ(ZLT_addChildFilesToDB("nothing", nullptr), -1);
    EXPECT_EQ(ZLT_addChildContainer((dir + "/missing").c_str(), "F1"), -1);
    EXPECT_EQ(ZLT_addChildItems(std::string(300, 'a').c_str(), 0, nullptr), -1); // longer than a folder path
}

TEST_F(MediaDbTest, SmallMaintenanceOperations)
{
    ZLT_makeDBWithContainerInfoforFB("C1", "0", "Music/", ZLT_CLASS_CONTAINER, 1, 1, 0, "", "", "");
    EXPECT_EQ(one("select title from container_tb where browseID = 'C1'"), "Music");

    ZLT_createTable(ZLT_DB_MAIN, ZLT_TB_ALL_CONTENTS);
    sqlite3_exec(ZLT_GetCurDB(ZLT_DB_MAIN),
                 "insert into all_contents_tb values ('k1', '/m/x.mp3', 1, 'audio/mpeg'),"
                 "('k2', '/m/y.mp3', 1, 'audio/mpeg')",
                 nullptr, nullptr, nullptr);
    // Only the row with that path changes; k2 keeps its size of 1.
    EXPECT_EQ(ZLT_setSizeFromFullpathOnAllContentTb(4096, "/m/x.mp3"), 1);
    EXPECT_EQ(column("select size from all_contents_tb order by browseID"), (std::vector<std::string>{"4096", "1"}));

    // The caption header names the object's text resource; without one out stays as it was.
    ZLT_insertResRow(ZLT_DB_MAIN, "S1", "/DLNA/ABC.srt", "http-get:*:text/plain:*", 10, "/m/x.srt", "/m/x.mp3",
                     ZLT_RES_CAPTION, "", 0);
    char header[64] = "untouched";
    EXPECT_EQ(ZLT_getResCaptionInfos("S2", header, sizeof header), 1);
    EXPECT_STREQ(header, "untouched");
    EXPECT_EQ(ZLT_getResCaptionInfos("S1", header, sizeof header), 1);
    EXPECT_STREQ(header, (std::string("CaptionInfo.vlm: ") + ZLT_getBaseURL() + "/DLNA/ABC.srt").c_str());
    // Eight bytes hold seven characters and the terminator, so the header is cut to "Caption" and
    // still ends properly.
    char small[8];
    ZLT_getResCaptionInfos("S1", small, sizeof small);
    EXPECT_STREQ(small, "Caption");

    // The dates run against the order of insertion: f0 gets 2012-01-04 and f3 gets 2012-01-01.
    for (int i = 0; i < 4; ++i)
        ZLT_insertFileRow(ZLT_DB_MAIN, ("f" + std::to_string(i)).c_str(), "0", 2, "/p", "t", "", 3, 1, "", "",
                          ("2012-01-0" + std::to_string(4 - i)).c_str(), "", "", 0, 0, 0);
    EXPECT_EQ(ZLT_sortByDateOrderAsc(ZLT_TB_FILE), SQLITE_DONE);
    EXPECT_EQ(ZLT_sortByDateOrderAsc(6), -1);

    ZLT_ItemInfo dummy;
    setDummyItemRow(&dummy);
    EXPECT_EQ(dummy.size, 99999999);
    EXPECT_STREQ(dummy.modDate, "2012-10-11 11:22:12");

    // Only the first of two slots is filled. The other stays null from calloc, so freeing has to
    // accept an empty slot within the count.
    auto **songs = static_cast<ZLT_LMC_ItemInfo **>(calloc(2, sizeof(ZLT_LMC_ItemInfo *)));
    songs[0] = static_cast<ZLT_LMC_ItemInfo *>(calloc(1, sizeof(ZLT_LMC_ItemInfo)));
    print_infoLMCObject(songs[0]);
    EXPECT_EQ(ZLT_freeLMC_ItemInfos(2, songs), 0);
    EXPECT_EQ(ZLT_freeLMC_ItemInfos(0, nullptr), -1);
    EXPECT_EQ(ZLT_freeFileInfos(0, nullptr), -1);
}

TEST(MediaVocabulary, TimeBaseReadsBackAsDate)
{
    // The dates sit on both sides of a leap day and reach 2105, which must still fit in 32 bits.
    // In the 24:00 row the extra hour carries through the day into the next month, from 30 June to
    // 1 July.
    struct Case {
        const char *text;
        const char *back; // null: as text
    } cases[] = {
        {"1970-01-01 00:00:00", nullptr}, {"2012-10-11 11:22:12", nullptr}, {"2024-02-29 23:59:59", nullptr},
        {"2024-03-01 00:00:01", nullptr}, {"2000-12-30 08:00:00", nullptr}, {"2105-12-31 23:59:59", nullptr},
        {"2026-06-30 24:00:00", "2026-07-01 00:00:00"}, // 24:00 is the next midnight
        {"2024-12-31 10:00:00", "2025-01-01 10:00:00"}, // a leap year's last day shares its number
    };
    for (const Case &c : cases) {
        DateRecord date;
        const uint32_t timeBase = Util_ParseDateTimeBase(c.text, &date);
        char *text = Util_DateGetStringFromAbsTimeTimeBase(timeBase);
        ASSERT_NE(text, nullptr) << c.text;
        EXPECT_STREQ(text, c.back ? c.back : c.text);
        free(text);
    }
    // Zero does not read back as the 1970 date of the first row. It gives a fixed text, which the
    // caller frees like the others.
    char *none = Util_DateGetStringFromAbsTimeTimeBase(0);
    EXPECT_STREQ(none, "1900-01-01 00:00:00");
    free(none);
}
