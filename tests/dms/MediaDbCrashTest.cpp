// A registration killed in the middle (the process dies while it writes its batches) leaves a
// database that opens, passes the integrity check, and takes a new full registration.
#include "MediaDbFixture.h"

#include <csignal>
#include <filesystem>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qm::test {
namespace {

class MediaDbCrash : public MediaDbTest {
protected:
    static constexpr int kBatch = 50; // the registration's hand-over

    // One batch of songs registered the way the folder scan hands it over: rows, then resources.
    int registerBatch(int first)
    {
        std::vector<std::unique_ptr<ZLT_MediaInfo>> records;
        for (int i = first; i < first + kBatch; ++i)
            records.push_back(song(dir + "/music/" + std::to_string(i / 100) + "/" + std::to_string(i) + ".mp3",
                                   "t" + std::to_string(i), "A" + std::to_string(i % 7)));
        auto ptrs = pointers(records);
        const int rc = ZLT_makeDBWithMediaInfoEx(ZLT_DB_MAIN, ptrs.data(), kBatch);
        return rc != 0 ? rc : ZLT_publishItemWithResInfoEx(ZLT_DB_MAIN, ptrs.data(), kBatch, dir.c_str());
    }
};

TEST_F(MediaDbCrash, KilledMidRegistrationLeavesADatabaseThatOpensAndRescans)
{
    ASSERT_EQ(registerBatch(0), 0); // an earlier start's rows
    ZLT_destoryDB(); // the child opens its own connection
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        if (ZLT_readyToUseDB(ZLT_DB_MAIN) != 0)
            _exit(2);
        // with the durability settings the scan uses
        for (int batch = 1; batch < 2000; ++batch) {
            if (registerBatch(batch * kBatch) != 0)
                _exit(3);
            if (batch == 2 && write(ready[1], "r", 1) != 1)
                _exit(4);
        }
        _exit(0);
    }
    close(ready[1]);
    pollfd wait = {ready[0], POLLIN, 0};
    char byte = 0;
    const bool started = poll(&wait, 1, 60000) == 1 && read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    kill(child, SIGKILL); // lands while it writes later batches
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(started) << "the child did not register its first batches";
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself: " << status;

    ASSERT_EQ(ZLT_readyToUseDB(ZLT_DB_MAIN), 0);
    EXPECT_EQ(one("PRAGMA integrity_check"), "ok");
    // every committed batch is whole; the one being written when the process died is not there
    const int songs = std::stoi(one("SELECT COUNT(*) FROM [audio_tb]"));
    EXPECT_GE(songs, 3 * kBatch);
    EXPECT_EQ(songs % kBatch, 0);
    EXPECT_EQ(one("SELECT COUNT(*) FROM [res_tb] WHERE [browseID] NOT IN (SELECT [browseID] FROM [audio_tb])"), "0");

    // the next start rebuilds and registers everything again
    ZLT_deleteAllRowInAllTables(ZLT_DB_MAIN);
    ZLT_dropTables(ZLT_DB_MAIN);
    ZLT_createTables(ZLT_DB_MAIN);
    for (int batch = 0; batch < 4; ++batch)
        ASSERT_EQ(registerBatch(batch * kBatch), 0);
    EXPECT_EQ(one("SELECT COUNT(*) FROM [audio_tb]"), std::to_string(4 * kBatch));
    EXPECT_EQ(one("SELECT COUNT(DISTINCT [browseID]) FROM [res_tb]"), std::to_string(4 * kBatch));
    EXPECT_EQ(one("PRAGMA integrity_check"), "ok");
}

// The scan's commits go to the write-ahead log without waiting for the disk each time, which a
// crash cannot turn into a broken database (the test above); without the log that setting could,
// and never is the database written with syncs off.
TEST_F(MediaDbCrash, OpenedDatabaseCommitsToALongLogWithoutASyncEach)
{
    ZLT_destoryDB();
    ASSERT_EQ(ZLT_readyToUseDB(ZLT_DB_MAIN), 0);
    EXPECT_EQ(one("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(one("PRAGMA synchronous"), "1") << "NORMAL";
    // copied back into the file seldom enough that a large library's scan does not copy its
    // index pages over and over: some 3,000 pages of commits stay in the log (SQLite's own
    // checkpoint after 1,000 would have started it over), and 10,000 are copied back
    sqlite3 *db = ZLT_GetCurDB(ZLT_DB_MAIN);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE [pages] ([b] BLOB)", nullptr, nullptr, nullptr), SQLITE_OK);
    const auto logPages = [this] { return std::filesystem::file_size(dbPath() + "-wal") / 4096; };
    const auto commitPages = [db](int pages) {
        for (int i = 0; i < pages / 100; ++i)
            ASSERT_EQ(sqlite3_exec(db, "INSERT INTO [pages] SELECT zeroblob(100 * 4096)", nullptr, nullptr, nullptr),
                      SQLITE_OK);
    };
    commitPages(3000);
    EXPECT_GE(logPages(), 3000u);
    commitPages(8000);
    EXPECT_LT(logPages(), 10500u) << "checkpointed at 10,000 pages, then started over";
    EXPECT_EQ(one("SELECT COUNT(*) FROM [pages]"), "110");
}

} // namespace
} // namespace qm::test
