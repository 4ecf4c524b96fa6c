/*
 * Pins down the main database's layout and life cycle: the exact table and index statements, the
 * stored version 4, what opening, creating, emptying, dropping and closing do to them, and the
 * digest used for browse ids. The tests share the fixture's freshly created database, and some
 * close it and open it again in the same folder. The schema and the digests are checked against
 * the sqlite3 and md5sum commands, so both must be installed for these tests to pass.
 */
#include "MediaDbFixture.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

using qm::test::MediaDbTest;

namespace {

// Output is returned with its final newline, which comparisons have to allow for.
std::string run(const std::string &command) { return qm::test::runCommand(command); }

} // namespace

TEST_F(MediaDbTest, SchemaAsTheSqliteShellShowsIt)
{
    ZLT_destoryDB(); // let the shell read a closed file
    const std::string schema = run("sqlite3 '" + dbPath() + "' .schema");
    // Each media table starts with these columns; image_tb and file_tb have no others. A change
    // here therefore touches six tables.
    const char *common = "[browseID] VARCHAR(256) NOT NULL PRIMARY KEY, [parentID] VARCHAR(256), [classType] INT8, "
                         "[fullPath] VARCHAR(1024) NOT NULL, [title] VARCHAR(256), [mimeType] VARCHAR(256), "
                         "[mediaType] SHORT, [size] UNSIGNED BIG INT, [playedDate] DATETIME, [regDate] DATETIME, "
                         "[creDate] DATETIME, [modDate] DATETIME, [details] VARCHAR(1024), [ageLimit] INT8, "
                         "[hit] INT8, [rating] INT8";
    // audio_tb, itunes_tb and favourites_tb must have the same columns in the same order. Inside
    // this test the name hides the fixture's song() helper.
    const std::string song = std::string(common) +
                             ", [artist] VARCHAR(256), [genre] VARCHAR(256), [album] VARCHAR(256), [track] UNSIGNED "
                             "INT, [bitrate] UNSIGNED INT, [samplingRate] UNSIGNED INT, [numOfAudioChannel] UNSIGNED "
                             "INT, [year] VARCHAR(10), [mood] INT8, [like] INT8, [albumArt] VARCHAR(1024), "
                             "[albumpath] VARCHAR(1024), [duration] UNSIGNED BIG INT";
    // Shared start of the five category tables; only album_tb and artist_tb add columns to it.
    const std::string category = "[browseID] VARCHAR(256) NOT NULL PRIMARY KEY, [title] VARCHAR(1024), [count] "
                                 "UNSIGNED INT";
    // These lines are joined and compared as one text, so the order of the tables counts as well
    // as their wording.
    const std::string expected[] = {
        // made when the database opens, before the schema's tables, and kept by rebuilds
        "CREATE TABLE [update_tb] ([id] INTEGER PRIMARY KEY CHECK ([id] = 0), [systemUpdateID] INTEGER NOT NULL);",
        "CREATE TABLE [video_tb] (" + std::string(common) +
            ", [bitrate] UNSIGNED INT, [samplingRate] UNSIGNED INT, [numOfAudioChannel] UNSIGNED INT);",
        "CREATE TABLE [audio_tb] (" + song + ");",
        "CREATE TABLE [itunes_tb] (" + song + ");",
        "CREATE TABLE [image_tb] (" + std::string(common) + ");",
        "CREATE TABLE [file_tb] (" + std::string(common) + ");",
        "CREATE TABLE [res_tb] ([browseID] VARCHAR(256) NOT NULL, [resUrl] VARCHAR(1024), [protocolInfo] "
        "VARCHAR(1024), [size] UNSIGNED INT, [fullPath] VARCHAR(1024) NOT NULL, [ownerPath] VARCHAR(1024), [type] "
        "INT8, [resolution] VARCHAR(256), [duration] UNSIGNED BIG INT);",
        "CREATE TABLE [container_tb] ([browseID] VARCHAR(256) NOT NULL PRIMARY KEY, [parentID] VARCHAR(256), "
        "[classType] INT8, [title] VARCHAR(1024), [restricted] INT8, [searchable] INT8, [regDate] DATETIME, "
        "[creDate] DATETIME, [modDate] DATETIME);",
        "CREATE TABLE [album_tb] (" + category +
            ", [albumArt] VARCHAR(1024), [albumLocalPath] VARCHAR(1024), [artist] VARCHAR(256));",
        "CREATE TABLE [artist_tb] (" + category + ", [albumArt] VARCHAR(1024), [albumLocalPath] VARCHAR(1024));",
        "CREATE TABLE [genre_tb] (" + category + ");",
        "CREATE TABLE [mood_tb] (" + category + ");",
        "CREATE TABLE [year_tb] (" + category + ");",
        "CREATE TABLE [validity_tb] ([validity] INT8 PRIMARY KEY);",
        "CREATE TABLE [version_tb] ([version] INT8 PRIMARY KEY);",
        "CREATE TABLE [state_tb] ([state] INT8 PRIMARY KEY);",
        "CREATE TABLE [favourites_tb] (" + song + ");",
    };
    std::string tables, indexes;
    // Walks the shell's output line by line. A last line without a newline ends at the end of the
    // text, and stepping one past it stops the loop.
    for (size_t at = 0; at < schema.size();) {
        size_t end = schema.find('\n', at);
        if (end == std::string::npos)
            end = schema.size();
        // Whatever does not start with CREATE INDEX lands among the tables, so an unexpected view
        // or trigger makes the comparison fail too.
        const std::string line = schema.substr(at, end - at);
        (line.rfind("CREATE INDEX ", 0) == 0 ? indexes : tables) += line + "\n";
        at = end + 1;
    }
    std::string all;
    for (const std::string &line : expected)
        all += line + "\n";
    EXPECT_EQ(tables, all);
    // The library has closed the database by now, so the version is read through the shell as
    // well.
    EXPECT_EQ(run("sqlite3 '" + dbPath() + "' 'select * from version_tb'"), "4\n");

    // Beside the tables, only the named indexes: they hold no data of their own.
    const std::string expectedIndexes[] = {
        "CREATE INDEX [res_tb_mediaKey] ON [res_tb] (substr([resUrl], 7, 32));",
        "CREATE INDEX [res_tb_browseID] ON [res_tb] ([browseID]);",
        "CREATE INDEX [audio_tb_title] ON [audio_tb] (LOWER([title]), [classType]);",
        "CREATE INDEX [audio_tb_plainTitle] ON [audio_tb] ([title], [classType]);",
        "CREATE INDEX [audio_tb_parent] ON [audio_tb] ([parentID], LOWER([title]), [classType]);",
        "CREATE INDEX [audio_tb_artist] ON [audio_tb] ([artist], [album], [title], [classType]);",
        "CREATE INDEX [audio_tb_artistTitle] ON [audio_tb] ([artist], [title], [classType]);",
        "CREATE INDEX [audio_tb_album] ON [audio_tb] ([album], [title], [classType]);",
        "CREATE INDEX [audio_tb_genre] ON [audio_tb] ([genre], LOWER([title]), [classType]);",
        "CREATE INDEX [audio_tb_year] ON [audio_tb] ([year], LOWER([title]), [classType]);",
        "CREATE INDEX [audio_tb_mood] ON [audio_tb] ([mood], LOWER([title]), [classType]);",
        "CREATE INDEX [itunes_tb_title] ON [itunes_tb] (LOWER([title]), [classType]);",
        "CREATE INDEX [itunes_tb_plainTitle] ON [itunes_tb] ([title], [classType]);",
        "CREATE INDEX [itunes_tb_parent] ON [itunes_tb] ([parentID], LOWER([title]), [classType]);",
        "CREATE INDEX [itunes_tb_artist] ON [itunes_tb] ([artist], [album], [title], [classType]);",
        "CREATE INDEX [itunes_tb_artistTitle] ON [itunes_tb] ([artist], [title], [classType]);",
        "CREATE INDEX [itunes_tb_album] ON [itunes_tb] ([album], [title], [classType]);",
        "CREATE INDEX [itunes_tb_genre] ON [itunes_tb] ([genre], LOWER([title]), [classType]);",
        "CREATE INDEX [itunes_tb_year] ON [itunes_tb] ([year], LOWER([title]), [classType]);",
        "CREATE INDEX [itunes_tb_mood] ON [itunes_tb] ([mood], LOWER([title]), [classType]);",
        "CREATE INDEX [favourites_tb_title] ON [favourites_tb] (LOWER([title]), [classType]);",
        "CREATE INDEX [container_tb_parent] ON [container_tb] ([parentID], LOWER([title]));",
        "CREATE INDEX [video_tb_parent] ON [video_tb] ([parentID]);",
        "CREATE INDEX [image_tb_parent] ON [image_tb] ([parentID]);",
        "CREATE INDEX [file_tb_parent] ON [file_tb] ([parentID]);",
        "CREATE INDEX [album_tb_title] ON [album_tb] (LOWER([title]));",
        "CREATE INDEX [artist_tb_title] ON [artist_tb] (LOWER([title]));",
        "CREATE INDEX [genre_tb_title] ON [genre_tb] (LOWER([title]));",
        "CREATE INDEX [year_tb_title] ON [year_tb] (LOWER([title]));",
        "CREATE INDEX [mood_tb_title] ON [mood_tb] (LOWER([title]));",
    };
    std::vector<std::string> want(std::begin(expectedIndexes), std::end(expectedIndexes));
    std::vector<std::string> got;
    // No check for a missing newline is needed here, because the loop above ended each index line
    // with one.
    for (size_t at = 0; at < indexes.size();) {
        const size_t end = indexes.find('\n', at);
        got.push_back(indexes.substr(at, end - at));
        at = end + 1;
    }
    // Both lists are sorted because the order in which indexes are made does not matter, unlike
    // that of the tables. A missing, extra or altered index still fails.
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want);
}

// Imitates an older database by dropping each named index from a filled one, then checks that
// opening alone brings them back.
TEST_F(MediaDbTest, DatabaseMadeBeforeTheIndexesGainsThemOnOpen)
{
    std::vector<std::unique_ptr<ZLT_MediaInfo>> records;
    records.push_back(song(dir + "/music/a.mp3", "A"));
    records.push_back(song(dir + "/music/b.mp3", "B", "Other", "Second"));
    auto ptrs = pointers(records);
    ASSERT_EQ(ZLT_makeDBWithMediaInfoEx(ZLT_DB_MAIN, ptrs.data(), 2), 0);
    // Indexes that SQLite makes itself for a primary key have no SQL text and cannot be dropped,
    // so the condition leaves them out.
    const std::vector<std::string> indexes = column("select name from sqlite_master where type = 'index' and sql "
                                                    "is not null order by name");
    // With an empty list the later comparison would prove nothing.
    ASSERT_FALSE(indexes.empty());
    for (const std::string &name : indexes)
        ASSERT_EQ(sqlite3_exec(ZLT_GetCurDB(ZLT_DB_MAIN), ("DROP INDEX [" + name + "]").c_str(), nullptr, nullptr,
                               nullptr),
                  SQLITE_OK);
    ZLT_closeDB(ZLT_DB_MAIN);

    // ZLT_createTables is not called after this, so the indexes can only come from the opening.
    ASSERT_EQ(ZLT_readyToUseDB(ZLT_DB_MAIN), 0);
    EXPECT_EQ(column("select name from sqlite_master where type = 'index' and sql is not null order by name"),
              indexes);
    EXPECT_EQ(column("select title from audio_tb order by title"), (std::vector<std::string>{"A", "B"}));
    // The integrity check compares indexes with their tables, so the new ones must also cover the
    // two rows stored before they existed.
    EXPECT_EQ(one("select integrity_check from pragma_integrity_check"), "ok");
    EXPECT_EQ(ZLT_get_DB_version(), 4);
}

TEST_F(MediaDbTest, CreatingTwiceKeepsOneVersionRowAndTheData)
{
    std::vector<std::unique_ptr<ZLT_MediaInfo>> records;
    records.push_back(song(dir + "/music/a.mp3", "A"));
    auto ptrs = pointers(records);
    ASSERT_EQ(ZLT_makeDBWithMediaInfoEx(ZLT_DB_MAIN, ptrs.data(), 1), 0);

    // Set-up has already created the tables, so this is the second time: it must neither add a
    // version row nor touch the stored song.
    ZLT_createTables(ZLT_DB_MAIN);
    EXPECT_EQ(column("select version from version_tb"), std::vector<std::string>{"4"});
    EXPECT_EQ(one("select count(*) from audio_tb"), "1");
    EXPECT_EQ(ZLT_get_DB_version(), 4);

    for (int number : {0, 17, 19})
        EXPECT_EQ(ZLT_createTable(ZLT_DB_MAIN, number), 0) << number;
    // An unknown database number is an error, unlike the table numbers above, which are answered
    // with 0.
    EXPECT_EQ(ZLT_createTable(4711, ZLT_TB_AUDIO), -1);
    EXPECT_EQ(ZLT_isDBExist(ZLT_DB_REPLACE), -1);
    EXPECT_EQ(ZLT_isDBExist(1), -1);

    // Emptying removes the songs but must leave a version to read, while dropping the tables below
    // makes the version read as 0.
    ZLT_deleteAllRowInAllTables(ZLT_DB_MAIN);
    EXPECT_EQ(one("select count(*) from audio_tb"), "0");
    EXPECT_EQ(ZLT_get_DB_version(), 4);

    ZLT_dropTables(ZLT_DB_MAIN);
    EXPECT_EQ(ZLT_get_DB_version(), 0);
    // SystemUpdateID's table stays for the next content
    EXPECT_EQ(one("select group_concat(name) from sqlite_master"), "update_tb");
    // Only the schema's table names reach statement text.
    EXPECT_EQ(ZLT_dropTable("audio_tb]; DROP TABLE [x", ZLT_DB_MAIN), -1);
    // sqlite_master is a real table but not one of the schema's, so existing in the file is not
    // enough to be accepted.
    EXPECT_EQ(ZLT_deleteTable("sqlite_master", ZLT_DB_MAIN), -1);
}

TEST_F(MediaDbTest, FoldersAndClosing)
{
    // A slash already at the end is not doubled.
    EXPECT_STREQ(ZLT_settingDBCreationPath((dir + "/").c_str()), (dir + "/").c_str());
    EXPECT_EQ(std::string(ZLT_GetDBCreationPath()), dir + "/");
    // An empty path is ignored and the folder set before stays in force.
    ZLT_settingDBCreationPath("");
    EXPECT_EQ(std::string(ZLT_GetDBCreationPath()), dir + "/");
    EXPECT_STREQ(ZLT_setSharedPath("/media/music"), "/media/music/");
    EXPECT_STREQ(ZLT_setSharedPath("/media/other/"), "/media/other/");

    // Closing leaves the file on disk, yet the database then counts as not existing, since that
    // answer is about the open one. Closing again is harmless and also returns 0.
    EXPECT_EQ(ZLT_destoryDB(), 0);
    EXPECT_EQ(ZLT_isDBExist(ZLT_DB_MAIN), -1);
    EXPECT_EQ(ZLT_destoryDB(), 0);
    // The library is still usable: the database opens again in the same process.
    ASSERT_EQ(ZLT_readyToUseDB(ZLT_DB_MAIN), 0);
    // No tables are created after the reopening, so this version comes from the file that set-up
    // filled.
    EXPECT_EQ(ZLT_get_DB_version(), 4);
}

TEST_F(MediaDbTest, BrowseIdsAreTheShellsMd5)
{
    const std::string path = "/home/user/Music/It's a \"song\" $x.mp3";
    // The sequence '\'' ends the quoted text, adds an apostrophe and starts quoting again, so the
    // shell leaves $x alone. printf %s adds no newline, which would change the digest.
    std::string shell = run("printf %s '" + std::string("/home/user/Music/It'\\''s a \"song\" $x.mp3") + "' | md5sum");
    // md5sum prints a file mark after the 32 hex digits; only the digits are kept.
    shell = shell.substr(0, 32);
    // md5sum writes lower-case digits and the library upper-case ones. The cast is needed because
    // toupper is undefined for negative char values.
    for (char &c : shell)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(qm::test::md5Of(path), shell);
    EXPECT_EQ(qm::test::md5Of(""), "D41D8CD98F00B204E9800998ECF8427E");
    // A trailing slash changes the digest, so a folder has to be spelled the same way each time to
    // keep its id.
    EXPECT_NE(qm::test::md5Of("/a/b/"), qm::test::md5Of("/a/b"));
    // Null gives null and not the digest of an empty text.
    EXPECT_EQ(encryptMD5(nullptr), nullptr);
}
