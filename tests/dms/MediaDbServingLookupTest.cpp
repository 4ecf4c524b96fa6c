// The web server's look-up of a media key: one indexed "=" whatever the library's size, an
// index that older databases get when they are opened, 64-bit sizes, and readers that run on
// connections of their own beside the writer.

#include "MediaDbFixture.h"

#include "dms/db/ZLT_DBInternal.h"

#include <atomic>
#include <thread>

using qm::test::md5Of;
using qm::test::MediaDbTest;

namespace {

void addResRow(const std::string &path, int64_t size)
{
    const std::string key = md5Of(path);
    ASSERT_EQ(ZLT_insertResRow(ZLT_DB_MAIN, key.c_str(), ("/DLNA/" + key + ".mp3").c_str(),
                               "http-get:*:audio/mpeg:DLNA.ORG_PN=MP3", size, path.c_str(), path.c_str(), 0, "0x0", 0),
              0);
}

} // namespace

TEST_F(MediaDbTest, MediaKeyLookUpUsesItsIndex)
{
    EXPECT_EQ(column("select name from sqlite_master where type = 'index' and tbl_name = 'res_tb' order by name"),
              (std::vector<std::string>{"res_tb_browseID", "res_tb_mediaKey"}));
    sqlite3_stmt *stmt = nullptr;
    const std::string explain = std::string("explain query plan select count(*) from [res_tb]") + ZLT_MEDIA_KEY_CONDITION;
    ASSERT_EQ(sqlite3_prepare_v2(ZLT_GetCurDB(ZLT_DB_MAIN), explain.c_str(), -1, &stmt, nullptr), SQLITE_OK);
    std::string plan;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        plan += reinterpret_cast<const char *>(sqlite3_column_text(stmt, 3)) + std::string("\n");
    sqlite3_finalize(stmt);
    EXPECT_NE(plan.find("SEARCH res_tb USING INDEX res_tb_mediaKey"), std::string::npos) << plan;

    // A database made before the index gets it when it is opened; its rows stay.
    addResRow("/music/old.mp3", 100);
    sqlite3_exec(ZLT_GetCurDB(ZLT_DB_MAIN), "DROP INDEX [res_tb_mediaKey]", nullptr, nullptr, nullptr);
    ZLT_closeDB(ZLT_DB_MAIN);
    ASSERT_EQ(ZLT_readyToUseDB(ZLT_DB_MAIN), 0);
    EXPECT_EQ(one("select count(*) from sqlite_master where name = 'res_tb_mediaKey'"), "1");
    EXPECT_EQ(ZLT_getAllContentsCount(md5Of("/music/old.mp3").c_str()), 1);
    // Opening a database without tables creates none of the schema's (nor their indexes).
    ZLT_dropTables(ZLT_DB_MAIN);
    ZLT_closeDB(ZLT_DB_MAIN);
    ASSERT_EQ(ZLT_readyToUseDB(ZLT_DB_MAIN), 0);
    EXPECT_EQ(one("select group_concat(name) from sqlite_master"), "update_tb");
}

TEST_F(MediaDbTest, MediaRowsKeepSixtyFourBitSizes)
{
    struct Case {
        const char *path;
        int64_t size;
    } cases[] = {{"/music/small.mp3", 4000},
                 {"/music/4gib.mp3", 4294967296LL},
                 {"/music/5gb.mp3", 5368709120LL},
                 {"/music/huge.mp3", 1099511627776LL}};
    for (const Case &c : cases)
        addResRow(c.path, c.size);
    for (const Case &c : cases) {
        ZLT_AllContentsItemInfo *row = ZLT_getAllContentsItemInfos(md5Of(c.path).c_str());
        ASSERT_NE(row, nullptr) << c.path;
        EXPECT_EQ(row->size, static_cast<uint64_t>(c.size)) << c.path;
        EXPECT_STREQ(row->fullPath, c.path);
        free(row);
    }
}

TEST_F(MediaDbTest, ReadersDoNotWaitForTheWriter)
{
    EXPECT_EQ(one("pragma journal_mode"), "wal");
    addResRow("/music/committed.mp3", 10);
    const std::string pending = md5Of("/music/pending.mp3");
    // A write transaction stays open on the writer's connection; readers on other threads
    // neither queue behind it nor see its rows before it commits.
    ASSERT_EQ(sqlite3_exec(ZLT_GetCurDB(ZLT_DB_MAIN), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    addResRow("/music/pending.mp3", 20);
    int seenPending = -1, seenCommitted = -1;
    std::thread reader([&] {
        seenPending = ZLT_getAllContentsCount(pending.c_str());
        seenCommitted = ZLT_getAllContentsCount(md5Of("/music/committed.mp3").c_str());
    });
    reader.join();
    EXPECT_EQ(seenPending, 0);
    EXPECT_EQ(seenCommitted, 1);
    ASSERT_EQ(sqlite3_exec(ZLT_GetCurDB(ZLT_DB_MAIN), "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    std::thread after([&] { seenPending = ZLT_getAllContentsCount(pending.c_str()); });
    after.join();
    EXPECT_EQ(seenPending, 1);

    // Closing ends the readers; the look-up then answers from nothing, and a reopen serves again.
    ZLT_closeDB(ZLT_DB_MAIN);
    EXPECT_EQ(ZLT_getAllContentsCount(pending.c_str()), 0);
    ASSERT_EQ(ZLT_readyToUseDB(ZLT_DB_MAIN), 0);
    EXPECT_EQ(ZLT_getAllContentsCount(pending.c_str()), 1);
}

TEST_F(MediaDbTest, ManyReadersAtOnceDuringRegistration)
{
    std::vector<std::unique_ptr<ZLT_MediaInfo>> records;
    for (int i = 0; i < 400; ++i)
        records.push_back(song(dir + "/music/s" + std::to_string(i) + ".mp3", "S" + std::to_string(i)));
    auto ptrs = pointers(records);
    const std::string first = md5Of(records[0]->fullPath);
    ASSERT_EQ(ZLT_makeDBWithMediaInfoEx(ZLT_DB_MAIN, ptrs.data(), 1), 0);
    ASSERT_EQ(ZLT_publishItemWithResInfoEx(ZLT_DB_MAIN, ptrs.data(), 1, dir.c_str()), 0);
    std::atomic<bool> done{false};
    std::atomic<int> misses{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 8; ++t) {
        readers.emplace_back([&] {
            while (!done) {
                ZLT_AllContentsItemInfo *row = ZLT_getAllContentsItemInfos(first.c_str());
                misses += row ? 0 : 1;
                free(row);
            }
        });
    }
    // Batches go on committing while the readers look up.
    ASSERT_EQ(ZLT_makeDBWithMediaInfoEx(ZLT_DB_MAIN, ptrs.data() + 1, 399), 0);
    ASSERT_EQ(ZLT_publishItemWithResInfoEx(ZLT_DB_MAIN, ptrs.data() + 1, 399, dir.c_str()), 0);
    done = true;
    for (std::thread &t : readers)
        t.join();
    EXPECT_EQ(misses, 0);
    EXPECT_EQ(one("select count(*) from res_tb"), "400");
    EXPECT_EQ(ZLT_getAllContentsCount(md5Of(records[399]->fullPath).c_str()), 1);
}
