/*
 * Checks the media database from registration to look-up: records go in through the ZLT_ calls and
 * the results are read back by plain SQL or by the look-up calls. Rows are tied together by the
 * MD5 of the full path, which is the browseID of a song, the key of its resource rows and, for a
 * folder path ending in a slash, the id of its container. Order matters in these tests: songs are
 * registered before their resources are published, and the album, artist and other group tables
 * change only when they are rebuilt after a registration. The record vectors own the memory, and
 * the pointer arrays handed to the library only borrow it.
 */
#include "MediaDbFixture.h"

#include <cstring>

using qm::test::md5Of;
using qm::test::MediaDbTest;

namespace {

// SQLite calls this once for each commit on the hooked connection, with the counter passed in as
// the user pointer.
int countCommits(void *counter)
{
    ++*static_cast<int *>(counter);
    // Zero lets the commit go on; a non-zero result from a commit hook would turn it into a
    // rollback.
    return 0;
}

const char *const kMp3Info =
    "http-get:*:audio/mpeg:DLNA.ORG_PN=MP3;DLNA.ORG_OP=01;DLNA.ORG_CI=0;DLNA.ORG_FLAGS=01700000000000000000000000000000";
const char *const kPngThumbnail =
    "http-get:*:image/png:DLNA.ORG_PN=PNG_TN;DLNA.ORG_OP=01;DLNA.ORG_CI=0;DLNA.ORG_FLAGS=01700000000000000000000000000000";

} // namespace

// One record more than fits in a single transaction: 201 songs must give exactly two commits,
// neither one for all nor one for each song.
TEST_F(MediaDbTest, BatchOf201SongsIsTwoTransactions)
{
    std::vector<std::unique_ptr<ZLT_MediaInfo>> records;
    for (int i = 0; i < 201; ++i)
        records.push_back(song(makeFile("music/song" + std::to_string(i) + ".mp3"), "Song " + std::to_string(i)));
    auto ptrs = pointers(records);
    int commits = 0;
    sqlite3_commit_hook(ZLT_GetCurDB(ZLT_DB_MAIN), countCommits, &commits);
    ASSERT_EQ(ZLT_parseMediaInfo(ZLT_DB_MAIN, ptrs.data(), 201), 0);
    // The hook holds the address of a local variable, so it is removed before that variable goes
    // out of scope.
    sqlite3_commit_hook(ZLT_GetCurDB(ZLT_DB_MAIN), nullptr, nullptr);
    EXPECT_EQ(commits, 2);
    EXPECT_EQ(one("select count(*) from audio_tb"), "201");
    // All 201 files lie in music/, so they share one folder row. Registering through
    // ZLT_parseMediaInfo leaves no category rows here, unlike ZLT_makeDBWithMediaInfoEx in the
    // next test.
    EXPECT_EQ(one("select count(*) from container_tb"), "1");

    const auto &first = *records[0];
    const std::string id = md5Of(first.fullPath);
    // In SQL, joining anything with null gives null, so mood needs ifnull or the whole text would
    // be lost. The empty part between the last two bars shows that albumArt is an empty string and
    // not null.
    EXPECT_EQ(one("select parentID || '|' || classType || '|' || mediaType || '|' || size || '|' || creDate || '|' || "
                  "details || '|' || track || '|' || year || '|' || duration || '|' || albumArt || '|' || "
                  "ifnull(mood, 'null') from audio_tb where browseID = '" + id + "'"),
              md5Of(dir + "/music/") + "|3|1|1234|2012-11-01 00:00:00.000|detail|0|1999|185000||null");
}

// Six records go in and three rows come out: the null pointer, the record without a path and the
// image are passed over without making the call fail.
TEST_F(MediaDbTest, RegistrationRulesForFoldersTitlesAndRepeats)
{
    std::vector<std::unique_ptr<ZLT_MediaInfo>> records;
    records.push_back(song(dir + "/a/b/x.mp3", "", " ", "Album"));
    records.push_back(song(dir + "/a/b/c/y.mp3", "Y"));
    records.push_back(song(dir + "/a/b/z.mp3", "Z"));
    records.push_back(nullptr);
    records.push_back(song("", "no path"));
    records.push_back(song(dir + "/a/pic.jpg", "image"));
    records.back()->mediaKind = ZLT_MEDIA_IMAGE;
    auto ptrs = pointers(records);
    ASSERT_EQ(ZLT_makeDBWithMediaInfoEx(ZLT_DB_MAIN, ptrs.data(), static_cast<int>(ptrs.size())), 0);

    EXPECT_EQ(one("select count(*) from audio_tb"), "3");
    // Sorting by rowid checks the order of insertion as well as the content: the six categories
    // must be created in exactly this order under the root id '0'.
    EXPECT_EQ(column("select browseID || ':' || title from container_tb where parentID = '0' order by rowid"),
              (std::vector<std::string>{"songs:SONGS", "folder:FOLDER", "album:ALBUM", "artist:ARTIST",
                                        "genre:GENRE", "year:YEAR"}));
    // Folders are listed flat: c lies inside b on disk, yet both have 'folder' as parent. The
    // folder a is absent because it holds only the image directly.
    EXPECT_EQ(column("select title from container_tb where parentID = 'folder' order by title"),
              (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(one("select browseID from container_tb where title = 'c'"), md5Of(dir + "/a/b/c/"));
    const std::string x = md5Of(dir + "/a/b/x.mp3");
    // An empty title and an artist of one space are both stored as <unknown>.
    EXPECT_EQ(one("select title || '|' || artist from audio_tb where browseID = '" + x + "'"), "<unknown>|<unknown>");

    // The same song again: one row, the later values.
    auto again = song(dir + "/a/b/x.mp3", "New title", "New artist");
    ZLT_MediaInfo *one_[] = {again.get()};
    ASSERT_EQ(ZLT_makeDBWithMediaInfoEx(ZLT_DB_MAIN, one_, 1), 0);
    EXPECT_EQ(one("select count(*) from audio_tb"), "3");
    EXPECT_EQ(one("select title || '|' || artist from audio_tb where browseID = '" + x + "'"), "New title|New artist");

    // A null array, a count of zero and an unknown database number are each refused with -1.
    EXPECT_EQ(ZLT_makeDBWithMediaInfoEx(ZLT_DB_MAIN, nullptr, 1), -1);
    EXPECT_EQ(ZLT_makeDBWithMediaInfoEx(ZLT_DB_MAIN, ptrs.data(), 0), -1);
    EXPECT_EQ(ZLT_parseMediaInfo(4711, ptrs.data(), 1), -1);
}

TEST_F(MediaDbTest, DurationTexts)
{
    // Results are milliseconds. Text without a colon is taken as milliseconds already; 3:05 is 3 *
    // 60 + 5 = 185 seconds, and in 12:34:56:78 the fourth part is dropped, leaving 43200 + 2040 +
    // 56 = 45296 seconds. With a trailing colon, 01:02: counts as hours and minutes (3720
    // seconds), but 1:2: as minutes and seconds (62) and 12: as minutes (720).
    struct Case {
        const char *text;
        int64_t ms;
    } cases[] = {{"3:05", 185000},    {"1:02:03", 3723000}, {"245000", 245000}, {"12:34:56:78", 45296000},
                 {"01:02:", 3720000}, {"12:", 720000},      {"1:2:", 62000},    {"", 0}};
    for (const Case &c : cases)
        EXPECT_EQ(getDurationSecFromStr(c.text), c.ms) << c.text;
}

TEST_F(MediaDbTest, ResourcesAndThumbnails)
{
    // The upper-case extensions are deliberate: the hash is taken over the path as written, while
    // the URL ends in lower-case .mp3 or .png.
    const std::string songPath = makeFile("music/Track.MP3", 1234);
    const std::string thumbPath = makeFile("music/Cover.PNG", 300);
    auto m = song(songPath, "T");
    snprintf(m->thumbnailPath, sizeof m->thumbnailPath, "%s", thumbPath.c_str());
    m->thumbnailSize = 300;
    auto plain = song(makeFile("music/noext"), "N");
    ZLT_MediaInfo *records[] = {m.get(), plain.get()};
    ASSERT_EQ(ZLT_makeDBWithMediaInfoEx(ZLT_DB_MAIN, records, 2), 0);
    ASSERT_EQ(ZLT_publishItemWithResInfoEx(ZLT_DB_MAIN, records, 2, dir.c_str()), 0);

    const std::string id = md5Of(songPath);
    const std::string thumbUrl = "/DLNA/" + md5Of(thumbPath) + ".png";
    // The song's own resource comes first and its thumbnail second, both under the song's
    // browseID; only the type, 1 or 4, tells them apart.
    EXPECT_EQ(column("select resUrl || '|' || protocolInfo || '|' || type || '|' || resolution || '|' || size from "
                     "res_tb where browseID = '" + id + "' order by rowid"),
              (std::vector<std::string>{"/DLNA/" + id + ".mp3|" + kMp3Info + "|1|0x0|1234",
                                        thumbUrl + "|" + kPngThumbnail + "|4|300x300|300"}));
    EXPECT_EQ(one("select albumArt from audio_tb where browseID = '" + id + "'"), thumbUrl);
    // Without an extension to append, the URL is the hash followed by a slash and the file name.
    EXPECT_EQ(one("select resUrl from res_tb where fullPath like '%noext'"), "/DLNA/" + md5Of(plain->fullPath) + "/noext");

    // No shared root: no thumbnail row.
    ASSERT_EQ(ZLT_publishItemWithResInfoEx(ZLT_DB_MAIN, records, 1, ""), 0);
    // Publishing adds rows and does not replace them: two from the first call plus the song row
    // from this one make three.
    EXPECT_EQ(one("select count(*) from res_tb where browseID = '" + id + "'"), "3");

    // Single items: res row, and the virtual file when a server is given.
    const std::string jpg = makeFile("pics/Photo.jpg", 10);
    EXPECT_EQ(ZLT_publishItemWithResInfo(ZLT_DB_MAIN, jpg.c_str(), nullptr, 10, "0x0", "0", 0), 0);
    EXPECT_EQ(one("select protocolInfo from res_tb where fullPath = '" + jpg + "'"),
              "http-get:*:image/jpeg:DLNA.ORG_PN=JPEG_LRG;DLNA.ORG_OP=01;DLNA.ORG_CI=0;DLNA.ORG_FLAGS="
              "00F00000000000000000000000000000");
    EXPECT_EQ(ZLT_publishItemWithResInfo(ZLT_DB_MAIN, "", nullptr, 10, "0x0", "0", 0), -1);
    EXPECT_EQ(ZLT_publishThumbnailWithResInfo(ZLT_DB_MAIN, thumbPath.c_str(), songPath.c_str(), nullptr, 0, ""), -1);
}

// Groups are numbered from 0 in sorted order, with null first, so a group's id is its position at
// the last rebuild and not a lasting key.
TEST_F(MediaDbTest, CategoryRebuildNumbersGroupsAndShowsNewValues)
{
    std::vector<std::unique_ptr<ZLT_MediaInfo>> records;
    records.push_back(song(dir + "/m/1.mp3", "1", "X", "B"));
    records.push_back(song(dir + "/m/2.mp3", "2", "X", "A"));
    records.push_back(song(dir + "/m/3.mp3", "3", "Y", "A"));
    records.push_back(song(dir + "/m/4.mp3", "4", "Y", "none"));
    auto ptrs = pointers(records);
    ASSERT_EQ(ZLT_makeDBWithMediaInfoEx(ZLT_DB_MAIN, ptrs.data(), 4), 0);
    // Sets up a real null album, which forms a group of its own beside A and B; that is why three
    // groups are expected below.
    sqlite3_exec(ZLT_GetCurDB(ZLT_DB_MAIN), "update audio_tb set album = null where title = '4'", nullptr, nullptr,
                 nullptr);

    EXPECT_EQ(ZLT_getKXDependItemCount(ZLT_DB_MAIN, ZLT_TB_ALBUM), 3);
    for (int category : {ZLT_TB_ALBUM, ZLT_TB_ARTIST, ZLT_TB_GENRE, ZLT_TB_MOOD, ZLT_TB_YEAR})
        EXPECT_EQ(ZLT_appendKXDependItemsOnlyiOS(ZLT_DB_MAIN, category), 0);
    // The null group is listed but counts 0, although song 4 belongs to it. A has songs 2 and 3
    // from different artists and shows X.
    EXPECT_EQ(column("select browseID || '|' || ifnull(title, 'null') || '|' || count || '|' || ifnull(artist, '') "
                     "from album_tb order by browseID"),
              (std::vector<std::string>{"al_0|null|0|Y", "al_1|A|2|X", "al_2|B|1|X"}));
    EXPECT_EQ(column("select browseID || '|' || title || '|' || count from artist_tb order by browseID"),
              (std::vector<std::string>{"ar_0|X|2", "ar_1|Y|2"}));
    EXPECT_EQ(column("select browseID || '|' || ifnull(title, 'null') || '|' || count from mood_tb"),
              (std::vector<std::string>{"mo_0|null|0"}));

    // A new album and artist appear after a second rebuild; the ids follow the new order.
    auto later = song(dir + "/m/5.mp3", "5", "W", "AA");
    ZLT_MediaInfo *more[] = {later.get()};
    ASSERT_EQ(ZLT_makeDBWithMediaInfoEx(ZLT_DB_MAIN, more, 1), 0);
    ZLT_appendKXDependItemsOnlyiOS(ZLT_DB_MAIN, ZLT_TB_ALBUM);
    ZLT_appendKXDependItemsOnlyiOS(ZLT_DB_MAIN, ZLT_TB_ARTIST);
    // AA sorts between A and B, so B moves from al_2 to al_3. An id kept from before a rebuild may
    // therefore name another album afterwards.
    EXPECT_EQ(column("select browseID || '|' || ifnull(title, 'null') from album_tb order by browseID"),
              (std::vector<std::string>{"al_0|null", "al_1|A", "al_2|AA", "al_3|B"}));
    EXPECT_EQ(column("select title from artist_tb order by browseID"), (std::vector<std::string>{"W", "X", "Y"}));

    EXPECT_EQ(ZLT_getContainerChildCount("al_1"), 2);
    EXPECT_EQ(ZLT_getContainerChildCount("album"), 4);
    // The two numbers are a limit and an offset, and a limit of -1 means no limit. Below, limit 10
    // with offset 3 over four albums leaves one.
    EXPECT_EQ(ZLT_getKXDependItemCountInSubContainer(ZLT_TB_ALBUM, -1, 0, "al_1"), 2);
    EXPECT_EQ(ZLT_getKXDependItemCountInSubContainer(ZLT_TB_ALBUM, 1, 0, "al_1"), 1);
    EXPECT_EQ(ZLT_getKXDependItemCountInContainer(ZLT_TB_ALBUM, -1, 0), 4);
    EXPECT_EQ(ZLT_getKXDependItemCountInContainer(ZLT_TB_ALBUM, 10, 3), 1);
    ZLT_ContainerInfo info = {};
    ZLT_getContainerInfos(&info, "al_3");
    EXPECT_STREQ(info.title, "B");
    EXPECT_STREQ(info.parentID, "album"); // the category that lists it
    EXPECT_EQ(info.childCount, 1);
    EXPECT_EQ(info.classType, ZLT_CLASS_CONTAINER);
    EXPECT_EQ(ZLT_appendKXDependItemsOnlyiOS(ZLT_DB_MAIN, 5), -1);
}

TEST_F(MediaDbTest, LookUpsOfResourcesItemsAndContainers)
{
    const std::string songPath = makeFile("music/a.mp3", 1234);
    auto m = song(songPath, "A");
    ZLT_MediaInfo *records[] = {m.get()};
    ASSERT_EQ(ZLT_makeDBWithMediaInfoEx(ZLT_DB_MAIN, records, 1), 0);
    ASSERT_EQ(ZLT_publishItemWithResInfoEx(ZLT_DB_MAIN, records, 1, dir.c_str()), 0);
    const std::string id = md5Of(songPath);

    ASSERT_EQ(ZLT_getResCount(id.c_str()), 1);
    // Two slots are requested for one matching row. The look-up uses the part after the colon, but
    // objectId returns the id as it was asked for.
    ZLT_ResInfo **res = ZLT_getResInfos(("folder:" + id).c_str(), 2);
    ASSERT_NE(res, nullptr);
    EXPECT_EQ(std::string(res[0]->resUrl), "/DLNA/" + id + ".mp3");
    EXPECT_EQ(std::string(res[0]->objectId), "folder:" + id);
    EXPECT_EQ(res[0]->duration, 185000);
    const ZLT_ResInfo zero = {};
    // The unused slot must be zero in every byte, padding included, so callers can read it without
    // finding stale data.
    EXPECT_EQ(memcmp(res[1], &zero, sizeof zero), 0);
    // The count given here is the one requested, not the number of rows found.
    ZLT_freeResInfos(2, res);
    EXPECT_EQ(ZLT_getResInfos(id.c_str(), 0), nullptr);
    EXPECT_EQ(ZLT_getResInfos("nothing", 1), nullptr);

    // The media key is matched exactly.
    EXPECT_EQ(ZLT_getAllContentsCount(id.c_str()), 1);
    EXPECT_EQ(ZLT_getAllContentsCount((id + ".mp3").c_str()), 1);
    // These keys would match if the look-up used LIKE patterns, prefixes or any extension: % and _
    // are wildcards, and 32 underscores would fit every MD5 key. The last one has the right length
    // but ends in a quote, which must be handled as plain text.
    for (const std::string &key : {std::string(""), std::string("%"), std::string("_"), id.substr(0, 31),
                                   id.substr(1), std::string(32, '_'), id + ".wav", id + "x", id.substr(0, 31) + "'"})
        EXPECT_EQ(ZLT_getAllContentsCount(key.c_str()), 0) << key;
    EXPECT_EQ(ZLT_getAllContentsItemInfos("%"), nullptr);
    EXPECT_EQ(ZLT_getAllContentsItemInfos(std::string(600, 'A').c_str()), nullptr);
    ZLT_AllContentsItemInfo *content = ZLT_getAllContentsItemInfos(id.c_str());
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(std::string(content->fullPath), songPath);
    EXPECT_EQ(content->size, 1234u);
    // The caller owns the returned record and releases it with free.
    free(content);

    // Items: class 19 is refused and leaves the record alone; a prefixed id finds the same row.
    ZLT_ItemInfo item;
    // A recognisable fill byte shows whether the refused call wrote to the record; zeros could not
    // prove that.
    memset(&item, 0x5A, sizeof item);
    EXPECT_EQ(ZLT_getItemInfos(&item, id.c_str(), ZLT_CLASS_CONTAINER), -1);
    EXPECT_EQ(static_cast<unsigned char>(item.objectId[0]), 0x5A);
    memset(&item, 0, sizeof item);
    EXPECT_EQ(ZLT_getItemInfos(&item, ("folder:" + id).c_str(), ZLT_CLASS_AUDIO), 0);
    EXPECT_EQ(std::string(item.objectId), "folder:" + id);
    // The parent comes from the prefix of the requested id; the bare id further down gives the
    // song's real folder instead.
    EXPECT_STREQ(item.parentID, "folder");
    EXPECT_STREQ(item.title, "A");
    EXPECT_STREQ(item.year, "1999");
    EXPECT_STREQ(item.playedDate, " ");
    EXPECT_EQ(item.size, 1234);
    ZLT_ItemInfo bare = {};
    ZLT_getItemInfos(&bare, id.c_str(), ZLT_CLASS_AUDIO);
    EXPECT_EQ(std::string(bare.parentID), md5Of(dir + "/music/"));
    ZLT_ItemInfo colon = {};
    ZLT_getItemInfos(&colon, "folder:", ZLT_CLASS_AUDIO); // looks up "folder:" itself: nothing
    EXPECT_STREQ(colon.objectId, "");

    ZLT_ContainerInfo songs = {};
    ZLT_getContainerInfos(&songs, "songs");
    EXPECT_EQ(songs.childCount, 1);
    EXPECT_EQ(ZLT_getContainerChildCount("songs"), 1);
    EXPECT_STREQ(songs.title, "SONGS");
    EXPECT_EQ(ZLT_getContainerChildCount("folder"), 1);
    EXPECT_EQ(ZLT_getContainerChildCount("mood"), 0);
    EXPECT_EQ(ZLT_getContainerType("0"), ZLT_CLASS_CONTAINER);
    EXPECT_EQ(ZLT_getContainerType("folder"), ZLT_CLASS_CONTAINER);
    // The quotes are part of the key, so the condition inside it is not run as SQL and no
    // container is found.
    EXPECT_EQ(ZLT_getContainerType("x' or '1'='1"), 0);
}

TEST_F(MediaDbTest, FavouritesAndCounts)
{
    std::vector<std::unique_ptr<ZLT_MediaInfo>> records;
    for (int i = 0; i < 3; ++i)
        records.push_back(song(dir + "/m/" + std::to_string(i) + ".mp3", "S" + std::to_string(i)));
    auto ptrs = pointers(records);
    ASSERT_EQ(ZLT_makeDBWithMediaInfoEx(ZLT_DB_MAIN, ptrs.data(), 3), 0);
    for (int i = 0; i < 2; ++i) {
        const std::string path = dir + "/it/" + std::to_string(i) + ".m4a";
        ZLT_makeDBWithMediaInfo(ZLT_DB_MAIN, path.c_str(), "T", ZLT_MEDIA_ITUNES, "2012-11-01", 5, "Al", "Ar", "Ge",
                                "details", 0, 5, 6, 7, "2001", "", 1000, 1);
    }
    EXPECT_EQ(one("select count(*) from itunes_tb where parentID = 'iTunes'"), "2");

    const std::string songId = "songs:" + md5Of(records[0]->fullPath);
    EXPECT_EQ(ZLT_addItemToFavouritesTB(songId.c_str()), 1);
    // Adding the same item twice reports success both times but keeps a single row.
    EXPECT_EQ(ZLT_addItemToFavouritesTB(songId.c_str()), 1);
    EXPECT_EQ(one("select count(*) from favourites_tb"), "1");
    EXPECT_EQ(one("select title || '|' || details || '|' || classType from favourites_tb"), "S0|detail|3");
    // The favourite is found among the iTunes rows too, even with the songs: prefix.
    EXPECT_EQ(ZLT_addItemToFavouritesTB(("songs:" + md5Of(dir + "/it/1.m4a")).c_str()), 1);
    EXPECT_EQ(ZLT_addItemToFavouritesTB("songs:%"), 0);
    EXPECT_EQ(ZLT_addItemToFavouritesTB("songs:nothing"), 0);
    EXPECT_EQ(one("select count(*) from favourites_tb"), "2");
    EXPECT_EQ(ZLT_deleteItemFromFavouritesTB(songId.c_str()), 1);
    // Deleting an item that is not there also returns 1, so the result does not tell whether a row
    // was removed.
    EXPECT_EQ(ZLT_deleteItemFromFavouritesTB("songs:absent"), 1);
    EXPECT_EQ(one("select count(*) from favourites_tb"), "1");

    // Three songs and two iTunes items are counted together.
    EXPECT_EQ(ZLT_getAudioFilesCount(), 5);
    EXPECT_EQ(ZLT_checkFileCount(), 5);
    EXPECT_EQ(ZLT_getAudioFilesCountforApple(), 5);
    EXPECT_EQ(ZLT_isDBExist(ZLT_DB_MAIN), -1);
    // Asked again after ZLT_isDBExist to show that the count still reaches the same five rows.
    EXPECT_EQ(ZLT_getAudioFilesCountforApple(), 5);
    EXPECT_EQ(ZLT_isDBExist(ZLT_DB_MAIN), -1);
    // A closed connection finds nothing.
    EXPECT_EQ(ZLT_getResCount("x"), 0);
    EXPECT_EQ(ZLT_getAllContentsItemInfos(md5Of("x").c_str()), nullptr);
}
