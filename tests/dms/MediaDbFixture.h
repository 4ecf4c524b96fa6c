/*
 * Gives each test a media database of its own in a unique folder under /tmp. Set-up hands the
 * folder to the library, opens the main database there and then creates the tables, in that order;
 * tear-down shuts the database before the folder goes. Tests fill in records, pass raw pointers to
 * them to the library, and read the stored rows back with SQL on the library's own connection.
 */
#pragma once
// A fresh main media database in a scratch folder, and helpers to read it back.

#include "support/Shell.h"
#include "dms/db/ZLT_SQLite3.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace qm::test {

class MediaDbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X characters in place, so this must be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/qm_mediadb_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        ZLT_settingDBCreationPath(dir.c_str());
        ASSERT_EQ(ZLT_readyToUseDB(ZLT_DB_MAIN), 0);
        // scratch files need no disk syncs: each one costs tens of milliseconds on a busy disk
        sqlite3_exec(ZLT_GetCurDB(ZLT_DB_MAIN), "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
        ZLT_createTables(ZLT_DB_MAIN);
    }
    void TearDown() override
    {
        ZLT_destoryDB();
        std::filesystem::remove_all(dir);
    }

    std::string dbPath() const { return dir + "/zelta.db"; }

    // A file of size bytes under the scratch folder (folders made as needed).
    std::string makeFile(const std::string &relative, size_t size = 16)
    {
        const std::string path = dir + "/" + relative;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << std::string(size, 'x');
        return path;
    }

    // One text column of each row of a query on the main database.
    std::vector<std::string> column(const std::string &sql)
    {
        std::vector<std::string> out;
        sqlite3_stmt *stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(ZLT_GetCurDB(ZLT_DB_MAIN), sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql;
        // stmt stays null when the SQL does not compile; the loop is then skipped and the result
        // is empty.
        while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
            const unsigned char *t = sqlite3_column_text(stmt, 0);
            // A SQL NULL arrives as a null pointer, which std::string cannot take.
            out.push_back(t ? reinterpret_cast<const char *>(t) : "(null)");
        }
        sqlite3_finalize(stmt);
        return out;
    }
    // First row only: "(none)" means no row came back, "(null)" a row holding NULL.
    std::string one(const std::string &sql)
    {
        auto rows = column(sql);
        return rows.empty() ? "(none)" : rows.front();
    }

    // Builds the record only and creates no file at path. snprintf cuts a text that is too long
    // for its field.
    static std::unique_ptr<ZLT_MediaInfo> song(const std::string &path, const std::string &title,
                                               const std::string &artist = "Artist",
                                               const std::string &album = "Album")
    {
        auto m = std::make_unique<ZLT_MediaInfo>();
        *m = ZLT_MediaInfo{};
        m->mediaKind = ZLT_MEDIA_AUDIO;
        snprintf(m->fullPath, sizeof m->fullPath, "%s", path.c_str());
        snprintf(m->displayTitle, sizeof m->displayTitle, "%s", title.c_str());
        snprintf(m->title, sizeof m->title, "%s", title.c_str());
        snprintf(m->artist, sizeof m->artist, "%s", artist.c_str());
        snprintf(m->album, sizeof m->album, "%s", album.c_str());
        snprintf(m->genre, sizeof m->genre, "Rock");
        snprintf(m->durationText, sizeof m->durationText, "3:05");
        snprintf(m->cdate, sizeof m->cdate, "2012-11-01 00:00:00.000");
        snprintf(m->resolution, sizeof m->resolution, "0x0");
        snprintf(m->year, sizeof m->year, "1999");
        m->size = 1234;
        return m;
    }

    // The pointers are borrowed, so records must outlive their use.
    static std::vector<ZLT_MediaInfo *> pointers(const std::vector<std::unique_ptr<ZLT_MediaInfo>> &records)
    {
        std::vector<ZLT_MediaInfo *> out;
        for (const auto &r : records)
            out.push_back(r.get());
        return out;
    }

    std::string dir;
};

// The digest is released here with free; a null one becomes an empty string.
inline std::string md5Of(const std::string &text)
{
    char *md5 = encryptMD5(text.c_str());
    std::string out = md5 ? md5 : "";
    free(md5);
    return out;
}

} // namespace qm::test
