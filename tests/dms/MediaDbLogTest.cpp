// The main database's write-ahead log is copied back into the file and emptied once the writes
// have stopped: after a scan, and after a lone write while serving, not only when it closes.
#include "MediaDbFixture.h"

#include "support/Eventually.h"

#include <filesystem>

namespace qm::test {
namespace {

using namespace std::chrono_literals;

class MediaDbLog : public MediaDbTest {
protected:
    // A batch of songs registered as the folder scan hands it over: rows, then resources.
    int registerSongs(int first, int count)
    {
        std::vector<std::unique_ptr<ZLT_MediaInfo>> records;
        for (int i = first; i < first + count; ++i)
            records.push_back(song(dir + "/music/" + std::to_string(i) + ".mp3", "t" + std::to_string(i)));
        auto ptrs = pointers(records);
        const int rc = ZLT_makeDBWithMediaInfoEx(ZLT_DB_MAIN, ptrs.data(), count);
        return rc != 0 ? rc : ZLT_publishItemWithResInfoEx(ZLT_DB_MAIN, ptrs.data(), count, dir.c_str());
    }

    std::uintmax_t logSize() const
    {
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(dbPath() + "-wal", error);
        return error ? 0 : size;
    }

    // A query on a copy of the database file alone, without its log: what has been copied back.
    std::string inFileAlone(const std::string &sql)
    {
        const std::string copy = dir + "/alone.db";
        std::filesystem::copy_file(dbPath(), copy, std::filesystem::copy_options::overwrite_existing);
        sqlite3 *db = nullptr;
        std::string out = "(none)";
        if (sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt *stmt = nullptr;
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
                out = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
            sqlite3_finalize(stmt);
        }
        sqlite3_close(db);
        std::filesystem::remove(copy);
        return out;
    }
};

TEST_F(MediaDbLog, IsEmptiedOnceAScanAndALaterLoneWriteHaveCommitted)
{
    for (int batch = 0; batch < 20; ++batch)
        ASSERT_EQ(registerSongs(batch * 50, 50), 0);
    EXPECT_TRUE(eventually([this] { return logSize() == 0; }, 30s)) << logSize() << " bytes still in the log";
    EXPECT_EQ(inFileAlone("SELECT COUNT(*) FROM [audio_tb]"), "1000");

    // The log's emptying ended with it; a write while serving starts it again.
    ASSERT_EQ(registerSongs(1000, 1), 0);
    EXPECT_TRUE(eventually([this] { return logSize() == 0; }, 30s)) << logSize() << " bytes still in the log";
    EXPECT_EQ(inFileAlone("SELECT COUNT(*) FROM [audio_tb]"), "1001");
    EXPECT_EQ(one("SELECT COUNT(*) FROM [audio_tb]"), "1001");
}

} // namespace
} // namespace qm::test
