// The local-browse pages over a database filled by the folder registration, without an engine:
// limits, ids, categories, mixed pages, folders, searches with hostile texts, favourites, single
// songs.

#include "MediaHostFixture.h"
#include "support/media/AudioFiles.h"
#include "support/media/MusicLibrary.h"

#include "mediahost/MediaInfoRecord.h"
#include "mediahost/ZLT_LMC_Inter_Interface.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QMap>

using namespace qm::test;
using namespace qm::test::media;

namespace {

// Fills the media database and reads it back through the browse and search calls of the facade.
// SetUp opens the database and prepares it before the body of a test runs; the test then registers
// songs, either as real files found by a folder scan or as records handed straight to the host.
// Pages come back as optionals, where an absent value and an empty list mean different things. The
// static helpers flatten such a page into ids or titles, or pick one container whose object id
// leads to the next call.
class LocalBrowse : public MediaHostTest
{
protected:
    void SetUp() override
    {
        MediaHostTest::SetUp();
        // The byte array made by toUtf8 lives until the end of this statement, so the pointer is
        // valid for the whole call. A failed assertion here also keeps the test body from running
        // on a database that did not open.
        ASSERT_EQ(ZLT_Check_DBOpen(facade().generateDBfilePath().toUtf8().constData()), 0);
        skipDiskSyncs();
        ZLT_HTTP_dbDropMac(0);
    }

    // 30 songs: 3 artists of 2 albums of 5 tracks.
    QStringList registerLibrary()
    {
        // Song i lands on album i / 5 and artist i / 10: song 20, for example, is on Album 0004 by
        // Artist 002. The counts expected in the tests rest on this layout, so a change of these
        // numbers changes them too.
        MusicLibraryOptions options;
        options.files = 30;
        options.tracksPerAlbum = 5;
        options.albumsPerArtist = 2;
        options.coverSize = 0;
        const QString folder = scratch.path() + QStringLiteral("/music");
        const QStringList paths = writeMusicLibrary(folder, options);
        // The function returns a value, so gtest's ASSERT macros, which return nothing, cannot be
        // used in it.
        EXPECT_EQ(paths.size(), 30);
        // The folder has to be set before the scan on the next line is started. The paths returned
        // to the caller are the ones later hashed into the expected song ids.
        facade().ZLT_DMS_SetMediaPathList({QUrl::fromLocalFile(folder + QLatin1Char('/'))});
        facade().addedUserFolderDatasOnly();
        return paths;
    }

    // count songs straight through the host, in batches as registration makes them.
    void registerRecords(int count)
    {
        QList<int> numbers;
        for (int i = 0; i < count; ++i)
            numbers.append(i);
        qm::mediahost::inBatches(numbers, [](const QList<int> &batch) {
            qm::mediahost::RecordBatch records;
            for (int i : batch) {
                auto r = qm::mediahost::newAudioRecord();
                // The number is padded to five digits, so song 7 becomes 00007.mp3 and paths sort
                // as texts in the order of their numbers. Nothing creates these files; the records
                // alone are registered.
                qm::mediahost::setField(r->fullPath, QStringLiteral("/srv/music/%1.mp3").arg(i, 5, 10, QLatin1Char('0')));
                qm::mediahost::setField(r->displayTitle, QStringLiteral("Song %1").arg(i, 5, 10, QLatin1Char('0')));
                qm::mediahost::setField(r->title, QStringLiteral("Song %1").arg(i));
                qm::mediahost::setField(r->artist, QStringLiteral("Artist"));
                // The batch takes over the record, so r must not be used after this.
                records.add(std::move(r));
            }
            // The batch object outlives the call below, so whatever the list refers to inside it
            // still exists while the host reads it.
            ZLT_MediaList list = records.list();
            EXPECT_EQ(ZLT_HTTP_AddMediaInfoFromMediaLibrary(&list, ZLT_DB_MAIN), 0);
        });
        // Runs once after the last batch, not for each one, and before any page is read.
        ZLT_updateDBforKXOnlyiOS(ZLT_DB_MAIN);
    }

    // An absent page and an empty one both give no ids, so a test that must tell them apart checks
    // the optional itself.
    static QStringList ids(const std::optional<QList<LMCItem>> &songs)
    {
        QStringList out;
        // value_or returns the list by value, and the range for keeps that temporary alive until
        // the loop ends.
        for (const LMCItem &s : songs.value_or(QList<LMCItem>{}))
            out.append(s.objectId());
        return out;
    }
    static QStringList titles(const std::optional<QList<LMCContainer>> &containers)
    {
        QStringList out;
        for (const LMCContainer &c : containers.value_or(QList<LMCContainer>{}))
            out.append(c.title());
        return out;
    }
    // Upper-case hex over the UTF-8 bytes of the path, which is the form the host uses after the
    // colon of a song id. Lower-case digits would match no id.
    static QString md5(const QString &text)
    {
        return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
    }
    // Returns a copy of the first container with exactly this title, so the result stays usable
    // when the list passed in was a temporary.
    static std::optional<LMCContainer> named(const std::optional<QList<LMCContainer>> &list, const QString &title)
    {
        for (const LMCContainer &c : list.value_or(QList<LMCContainer>{}))
            if (c.title() == title)
                return c;
        return std::nullopt;
    }
};

} // namespace

TEST_F(LocalBrowse, PageLimits)
{
    // One song more than the largest page, so that the cap of 1000 shows and a start of 1000 still
    // has one song left.
    registerRecords(1001);
    // A count of zero or less asks for the largest page, and a count above 1000 is cut to it. Near
    // the end the page is what remains: from 995, a count of 10 gives songs 995 to 1000, which is
    // 6.
    const struct {
        int start, count;
        int expected;
    } cases[] = {{0, 0, 1000}, {0, 1000, 1000}, {0, 1001, 1000}, {0, -3, 1000}, {0, 7, 7}, {1000, 0, 1}, {995, 10, 6}};
    for (const auto &c : cases) {
        const auto songs = facade().ZLT_LMC_GetSongs(c.start, c.count);
        ASSERT_TRUE(songs) << c.start << " " << c.count;
        EXPECT_EQ(songs->size(), c.expected) << c.start << " " << c.count;
    }
    // A negative start is read as 0 and does not shorten the page: the three songs are the same as
    // from the beginning.
    EXPECT_EQ(ids(facade().ZLT_LMC_GetSongs(-5, 3)), ids(facade().ZLT_LMC_GetSongs(0, 3)));
    EXPECT_EQ(ZLT_LMC_Inter_Interface::limitStart(-5), 0);
    EXPECT_EQ(ZLT_LMC_Inter_Interface::limitCount(100500), 1000);
    EXPECT_EQ(ZLT_LMC_Inter_Interface::limitCount(1), 1);
}

TEST_F(LocalBrowse, SongsCategoriesAndMixedPages)
{
    const QStringList paths = registerLibrary();
    const auto songs = facade().ZLT_LMC_GetSongs(0, 0);
    ASSERT_TRUE(songs);
    ASSERT_EQ(songs->size(), 30);
    QStringList expectedIds;
    for (const QString &p : paths)
        expectedIds.append(QStringLiteral("songs:") + md5(p));
    // Only the set of ids is compared, not their order, so both sides are sorted.
    QStringList got = ids(songs);
    got.sort();
    expectedIds.sort();
    EXPECT_EQ(got, expectedIds);
    // A reference into the list held by songs. It is used down to the end of the test, so songs
    // must stay unchanged until then.
    const LMCItem &first = songs->first();
    EXPECT_EQ(first.title(), QStringLiteral("Track 00000"));
    EXPECT_EQ(first.artist(), QStringLiteral("Artist 000"));
    EXPECT_EQ(first.parentId(), QStringLiteral("songs"));
    EXPECT_EQ(first.localFilePath(), paths.first());
    EXPECT_TRUE(first.mood().isEmpty());
    EXPECT_FALSE(first.mood().isNull()) << "an empty mood is a text, never a missing one";
    EXPECT_GT(first.fileSize(), 0);

    const auto artists = facade().ZLT_LMC_GetArtistList(0, 0);
    // The parentheses around the list are needed: braces do not shield commas from the macro,
    // which would otherwise see more than two arguments.
    EXPECT_EQ(titles(artists), (QStringList{"Artist 000", "Artist 001", "Artist 002"}));
    EXPECT_EQ(artists->first().parentId(), QStringLiteral("artist"));
    // A container search without a text lists everything.
    EXPECT_EQ(titles(facade().ZLT_LMC_GetArtistSearch(QString(), 0, 0)), titles(artists));
    EXPECT_EQ(titles(facade().ZLT_LMC_GetArtistSearch(QLatin1String(""), 0, 0)), titles(artists));
    // The text may stand anywhere in the name; here it matches only the end of it.
    EXPECT_EQ(titles(facade().ZLT_LMC_GetArtistSearch(QStringLiteral("001"), 0, 0)), QStringList{"Artist 001"});
    EXPECT_EQ(titles(facade().ZLT_LMC_GetAlbumSearch(QStringLiteral("Album 0003"), 0, 0)), QStringList{"Album 0003"});
    EXPECT_EQ(facade().ZLT_LMC_GetAlbumList(0, 0)->size(), 6);
    // Genres repeat after 17 songs: song i has genre i % 17, so songs 17 to 29 reuse the first
    // thirteen.
    EXPECT_EQ(facade().ZLT_LMC_GetGenreList(0, 0)->size(), 17);
    // No two songs share a year, so there are as many years as songs, and the page for one year
    // holds a single song.
    EXPECT_EQ(facade().ZLT_LMC_GetYearList(0, 0)->size(), 30);

    const auto album = named(facade().ZLT_LMC_GetAlbumList(0, 0), QStringLiteral("Album 0001"));
    ASSERT_TRUE(album);
    EXPECT_EQ(album->artist(), QStringLiteral("Artist 000"));
    const auto albumSongs = facade().ZLT_LMC_GetContentsOfAlbum(album->objectId(), 0, 0);
    ASSERT_TRUE(albumSongs);
    ASSERT_EQ(albumSongs->size(), 5);
    // A song listed inside a container carries the container's id in front of its own, so its id
    // differs from the one it has under "songs".
    EXPECT_TRUE(albumSongs->first().objectId().startsWith(album->objectId() + QLatin1Char(':')));
    const auto artist = named(artists, QStringLiteral("Artist 002"));
    // Artist 002 has songs 20 to 29.
    EXPECT_EQ(facade().ZLT_LMC_GetContentsOfArtist(artist->objectId(), 0, 0)->size(), 10);
    const auto genre = named(facade().ZLT_LMC_GetGenreList(0, 0), QStringLiteral("Genre 3"));
    EXPECT_EQ(facade().ZLT_LMC_GetContentsOfGenre(genre->objectId(), 0, 0)->size(), 2); // songs 3 and 20
    const auto year = named(facade().ZLT_LMC_GetYearList(0, 0), QStringLiteral("1965"));
    EXPECT_EQ(facade().ZLT_LMC_GetContentsOfYear(year->objectId(), 0, 0)->size(), 1);

    // Both category names: all songs; two entries: the songs of both.
    EXPECT_EQ(facade().ZLT_LMC_GetBrowseMixed(QStringLiteral("album"), QStringLiteral("genre"), 0, 0)->size(), 30);
    // The artist has songs 20 to 29 and the genre has songs 3 and 20, so song 20 is the only one
    // in both.
    const auto mixed = facade().ZLT_LMC_GetBrowseMixed(artist->objectId(), genre->objectId(), 0, 0);
    ASSERT_TRUE(mixed);
    ASSERT_EQ(mixed->size(), 1);
    EXPECT_EQ(mixed->first().title(), QStringLiteral("Track 00020"));
    // The id of a mixed page joins both container ids with a plus sign, and the song follows after
    // a colon.
    EXPECT_TRUE(mixed->first().objectId().startsWith(artist->objectId() + QLatin1Char('+') + genre->objectId() + ':'));
    EXPECT_FALSE(facade().ZLT_LMC_GetBrowseMixed(QString(), genre->objectId(), 0, 0));
    // Two entries without a common song give an absent page, whereas a search that finds nothing
    // gives an empty one.
    EXPECT_FALSE(facade().ZLT_LMC_GetBrowseMixed(named(artists, "Artist 001")->objectId(), year->objectId(), 0, 0))
        << "nothing in both";

    const auto folders = facade().ZLT_LMC_GetFolderList(0, 0);
    ASSERT_TRUE(folders);
    EXPECT_FALSE(folders->isEmpty());
    EXPECT_FALSE(facade().ZLT_LMC_Browse(QStringLiteral("songs"), QString(), 0, 10, QString(), QString()));

    // One song by id; an unknown id gives nothing.
    const auto info = facade().ZLT_LMC_GetObjectInfo(first.objectId());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->title(), first.title());
    EXPECT_EQ(info->localFilePath(), first.localFilePath());
    EXPECT_FALSE(facade().ZLT_LMC_GetObjectInfo(QStringLiteral("songs:00000000000000000000000000000000")));
}

TEST_F(LocalBrowse, SearchTextsStayValues)
{
    registerLibrary();
    // The text matches the titles Track 00000 to Track 00009, as the last digit is left open.
    EXPECT_EQ(facade().ZLT_LMC_GetSearchByTitle(QStringLiteral("Track 0000"), 0, 0)->size(), 10);
    EXPECT_EQ(facade().ZLT_LMC_GetSearchByArtist(QStringLiteral("Artist 001"), 0, 0)->size(), 10);
    // Album 0005 is the last album, with songs 25 to 29.
    EXPECT_EQ(facade().ZLT_LMC_GetSearchByAlbum(QStringLiteral("Album 0005"), 0, 0)->size(), 5);
    // Only song 16 has this genre; the next would be song 33, and the library ends at 29.
    EXPECT_EQ(facade().ZLT_LMC_GetSearchByGenre(QStringLiteral("Genre 16"), 0, 0)->size(), 1);
    EXPECT_TRUE(facade().ZLT_LMC_GetSearchByTitle(QString(), 0, 0)) << "no text, no search";

    // Texts that would change a query if pasted into it come back as plain searches. (A double
    // quote ends the value inside the criteria, so a"b searches for a.)
    const struct {
        QString text;
        bool literal; // matches nothing in this library
    } hostile[] = {{QStringLiteral("a\"b"), false},          {QStringLiteral("x' OR 1=1 --"), true},
                   {QStringLiteral("%"), true},              {QStringLiteral("_"), true},
                   {QStringLiteral("\\"), true},             {QStringLiteral("\"); DROP TABLE audio_tb; --"), false}};
    // The percent sign and the underscore are wildcards of SQL LIKE, so unescaped they would match
    // every song instead of none. The two texts with a double quote are cut at it and may match
    // songs, so for them only the presence of a page is checked.
    for (const auto &h : hostile) {
        const std::string name = h.text.toStdString();
        // The calls in the braces are all made before the first result is checked.
        for (const auto &songs :
             {facade().ZLT_LMC_GetSearchByTitle(h.text, 0, 0), facade().ZLT_LMC_GetSearchByArtist(h.text, 0, 0),
              facade().ZLT_LMC_GetSearchByAlbum(h.text, 0, 0), facade().ZLT_LMC_GetSearchByGenre(h.text, 0, 0)}) {
            ASSERT_TRUE(songs) << name;
            if (h.literal) {
                EXPECT_TRUE(songs->isEmpty()) << name;
            }
        }
        for (const auto &containers :
             {facade().ZLT_LMC_GetArtistSearch(h.text, 0, 0), facade().ZLT_LMC_GetAlbumSearch(h.text, 0, 0)}) {
            ASSERT_TRUE(containers) << name;
            if (h.literal) {
                EXPECT_TRUE(containers->isEmpty()) << name;
            }
        }
    }
    // The library must still be complete after the searches, including the one that carries a DROP
    // TABLE.
    EXPECT_EQ(facade().ZLT_LMC_GetSongs(0, 0)->size(), 30);
    sqlite3_stmt *stmt = nullptr;
    // Asks SQLite directly, past the facade. For a sound database the check gives a single row
    // with the text "ok".
    ASSERT_EQ(sqlite3_prepare_v2(ZLT_GetCurDB(ZLT_DB_MAIN), "PRAGMA integrity_check", -1, &stmt, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    // The text belongs to the statement and is gone once that is finalized, so it is compared
    // first.
    EXPECT_STREQ(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)), "ok");
    sqlite3_finalize(stmt);
}

TEST_F(LocalBrowse, FavouritesAndPagesWithoutAnything)
{
    // Before anything is registered: empty pages, not failures.
    ZLT_destoryDB();
    // Removed only after ZLT_destoryDB. The pages below are then read without an explicit open, so
    // the browse calls have to cope with a database that is not there yet.
    QDir(facade().generateDBfilePath()).removeRecursively();
    const auto none = facade().ZLT_LMC_GetSongs(0, 10);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->isEmpty());
    EXPECT_TRUE(facade().ZLT_LMC_GetArtistList(0, 10)->isEmpty());
    EXPECT_TRUE(facade().ZLT_LMC_GetFavouritesList(0, 10)->isEmpty());
    // Repeats the preparation from SetUp, which was made on the database removed above.
    skipDiskSyncs();
    ZLT_HTTP_dbDropMac(0);

    registerLibrary();
    const QString id = facade().ZLT_LMC_GetSongs(0, 1)->first().objectId();
    // The result is 1 when the list was changed and 0 when no id is given; removal below answers
    // in the same way.
    EXPECT_EQ(facade().ZLT_LMC_AddSongToFavourites(id), 1);
    EXPECT_EQ(facade().ZLT_LMC_AddSongToFavourites(QString()), 0);
    const auto favourites = facade().ZLT_LMC_GetFavouritesList(0, 0);
    ASSERT_TRUE(favourites);
    ASSERT_EQ(favourites->size(), 1);
    // For an id "songs:HASH" the section after the first colon is HASH. Only this tail is
    // compared, because a song's id depends on the page that lists it.
    EXPECT_TRUE(favourites->first().objectId().endsWith(id.section(QLatin1Char(':'), 1)));
    // Removal takes the id from the song page, not the one the favourites page gave.
    EXPECT_EQ(facade().ZLT_LMC_RemoveSongFromFavourites(id), 1);
    EXPECT_EQ(facade().ZLT_LMC_RemoveSongFromFavourites(QString()), 0);
    EXPECT_TRUE(facade().ZLT_LMC_GetFavouritesList(0, 0)->isEmpty());

    // A page of songs has no containers; an index past the end gives nothing.
    const auto page = ZLT_LMC_Inter_Interface::sharedInstance().ZLT_LMCII_getChildObjectsFromFileDB(
        QStringLiteral("songs"), QString(), 0, 4, QString());
    // The checks below go through the page object, so it has to be there first.
    ASSERT_TRUE(page);
    EXPECT_EQ(page->itemsCount(), 4);
    // With four items, 3 is the last valid index; 4 and -1 are just outside on either side.
    EXPECT_TRUE(page->getItemObject(3));
    EXPECT_FALSE(page->getItemObject(4));
    EXPECT_FALSE(page->getItemObject(-1));
    EXPECT_FALSE(page->getContaninerObject(0));
    // Without an object id there is no page at all, not an empty one. The search below behaves
    // alike.
    EXPECT_FALSE(ZLT_LMC_Inter_Interface::sharedInstance().ZLT_LMCII_getChildObjectsFromFileDB(QString(), QString(), 0,
                                                                                               4, QString()));
    EXPECT_FALSE(ZLT_LMC_Inter_Interface::sharedInstance().ZLT_LMCII_getSearchObjectsFromFileDB(
        QString(), QString(), 0, 4, QString(), QString()));
}

TEST_F(LocalBrowse, AlbumAndArtistSearchesMatchTheWholeTextLiterally)
{
    // Names the criteria reader would split, cut or read as operators find exactly themselves.
    const QStringList albums = {QStringLiteral("Rock and Roll"), QStringLiteral("Rock"), QStringLiteral("Roll"),
                                QStringLiteral("12\" Mix"), QStringLiteral("12 Mix"), QStringLiteral("50%"),
                                QStringLiteral("500"), QStringLiteral("a=b or c"), QStringLiteral("Fresh Start")};
    QList<int> numbers;
    for (int i = 0; i < albums.size(); ++i)
        numbers.append(i);
    qm::mediahost::inBatches(numbers, [&albums](const QList<int> &batch) {
        qm::mediahost::RecordBatch records;
        for (int i : batch) {
            auto r = qm::mediahost::newAudioRecord();
            // The index keeps the path distinct for each record, since the names hold characters
            // such as a quote or a percent sign.
            qm::mediahost::setField(r->fullPath, QStringLiteral("/srv/music/%1.mp3").arg(i));
            qm::mediahost::setField(r->displayTitle, QStringLiteral("Song %1").arg(i));
            qm::mediahost::setField(r->title, QStringLiteral("Song %1").arg(i));
            // Each name is both artist and album of its one song, so the same texts serve the
            // album, artist and song searches below.
            qm::mediahost::setField(r->artist, albums[i]);
            qm::mediahost::setField(r->album, albums[i]);
            records.add(std::move(r));
        }
        ZLT_MediaList list = records.list();
        EXPECT_EQ(ZLT_HTTP_AddMediaInfoFromMediaLibrary(&list, ZLT_DB_MAIN), 0);
    });
    ZLT_updateDBforKXOnlyiOS(ZLT_DB_MAIN);
    for (const QString &name : {QStringLiteral("Rock and Roll"), QStringLiteral("12\" Mix"), QStringLiteral("50%"),
                                QStringLiteral("a=b or c"), QStringLiteral("Fresh Start")}) {
        // The list must hold the name and nothing else, which is what the near names are for. A
        // split at "and" could bring in Rock or Roll, a lost quote 12 Mix, and 50% read as a
        // wildcard would also match 500.
        EXPECT_EQ(titles(facade().ZLT_LMC_GetAlbumSearch(name, 0, 0)), QStringList{name}) << name.toStdString();
        EXPECT_EQ(titles(facade().ZLT_LMC_GetArtistSearch(name, 0, 0)), QStringList{name}) << name.toStdString();
        // The song search by album has to treat the text in the same way as the container
        // searches.
        const auto songs = facade().ZLT_LMC_GetSearchByAlbum(name, 0, 0);
        ASSERT_TRUE(songs) << name.toStdString();
        ASSERT_EQ(songs->size(), 1) << name.toStdString();
        EXPECT_EQ(songs->first().album(), name);
    }
    // Case does not matter, as for a plain search; a text in no name finds nothing.
    EXPECT_EQ(titles(facade().ZLT_LMC_GetAlbumSearch(QStringLiteral("ROCK AND"), 0, 0)), QStringList{"Rock and Roll"});
    // Cut at "and", this text would find Rock. Taken whole it is in no name, and the page is empty
    // but present.
    const auto none = facade().ZLT_LMC_GetAlbumSearch(QStringLiteral("Rock and Jazz"), 0, 0);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->isEmpty());
}

TEST_F(LocalBrowse, EachFolderListsOnlyItsOwnSongs)
{
    // Rock/a.mp3 and Rock/Live/b.mp3, tagged and scanned as the user's folder.
    const QString folder = scratch.path() + QStringLiteral("/folders");
    const QString a = folder + QStringLiteral("/Rock/a.mp3");
    const QString b = folder + QStringLiteral("/Rock/Live/b.mp3");
    // One Tags object serves both files, so whatever is not set again, here the artist, carries
    // over to the second file.
    Tags tags;
    tags.title = QStringLiteral("Song A");
    tags.artist = QStringLiteral("Band");
    tags.album = QStringLiteral("Studio");
    ASSERT_TRUE(writeMusicFile(a, 4, tags));
    tags.title = QStringLiteral("Song B");
    tags.album = QStringLiteral("Live");
    ASSERT_TRUE(writeMusicFile(b, 4, tags));
    // Only the top folder is given; the scan has to find Rock and the Live folder inside it by
    // itself.
    facade().ZLT_DMS_SetMediaPathList({QUrl::fromLocalFile(folder + QLatin1Char('/'))});
    facade().addedUserFolderDatasOnly();
    ASSERT_EQ(facade().ZLT_LMC_GetSongs(0, 0).value_or(QList<LMCItem>{}).size(), 2);

    const auto folders = facade().ZLT_LMC_GetFolderList(0, 0);
    ASSERT_TRUE(folders);
    // A folder is titled with the last part of its path, not the whole path.
    const auto rock = named(folders, QStringLiteral("Rock"));
    const auto live = named(folders, QStringLiteral("Live"));
    ASSERT_TRUE(rock) << titles(folders).join(QLatin1Char(',')).toStdString();
    ASSERT_TRUE(live) << titles(folders).join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(rock->parentId(), QStringLiteral("folder"));
    const auto paths = [this](const LMCContainer &container) {
        QStringList out;
        for (const LMCItem &song : facade().ZLT_LMC_GetContentsOfFolder(container.objectId(), 0, 0).value_or(QList<LMCItem>{}))
            out.append(song.localFilePath());
        return out;
    };
    // The path of b.mp3 also begins with the path of Rock, so a match on the beginning of the path
    // would list it here too.
    EXPECT_EQ(paths(*rock), QStringList{a}) << "a folder lists its own songs, not those of the folders inside it";
    EXPECT_EQ(paths(*live), QStringList{b});
    const auto songs = facade().ZLT_LMC_GetContentsOfFolder(rock->objectId(), 0, 0);
    // The size is checked together with the presence, because first() needs a song to return.
    ASSERT_TRUE(songs && songs->size() == 1);
    EXPECT_EQ(songs->first().title(), QStringLiteral("Song A"));
}

TEST_F(LocalBrowse, ScannedSongsCarryTheirTagsTrackNumberOnEveryRoad)
{
    const QString folder = scratch.path() + QStringLiteral("/numbered");
    Tags tags;
    tags.artist = QStringLiteral("Band");
    tags.album = QStringLiteral("Studio");
    tags.genre = QStringLiteral("Rock");
    tags.title = QStringLiteral("Numbered");
    tags.track = 4;
    ASSERT_TRUE(writeMusicFile(folder + QStringLiteral("/a.mp3"), 4, tags));
    tags.title = QStringLiteral("Unnumbered");
    // Has to be reset, or the second file would keep track 4 from the first. A song without a
    // number is expected to read back as 0.
    tags.track = 0;
    ASSERT_TRUE(writeMusicFile(folder + QStringLiteral("/b.mp3"), 4, tags));
    facade().ZLT_DMS_SetMediaPathList({QUrl::fromLocalFile(folder + QLatin1Char('/'))});
    facade().addedUserFolderDatasOnly();

    // Title -> track number of each song a road gives.
    const auto numbers = [](const std::optional<QList<LMCItem>> &songs) {
        // Keyed by title, so the order in which a page lists the songs does not matter.
        QMap<QString, int> out;
        for (const LMCItem &song : songs.value_or(QList<LMCItem>{}))
            out.insert(song.title(), song.track());
        return out;
    };
    // Both songs share artist, album and genre, so each list below must give this same map.
    const QMap<QString, int> expected{{QStringLiteral("Numbered"), 4}, {QStringLiteral("Unnumbered"), 0}};
    EXPECT_EQ(numbers(facade().ZLT_LMC_GetSongs(0, 0)), expected) << "all songs";
    const auto album = named(facade().ZLT_LMC_GetAlbumList(0, 0), QStringLiteral("Studio"));
    const auto genre = named(facade().ZLT_LMC_GetGenreList(0, 0), QStringLiteral("Rock"));
    ASSERT_TRUE(album && genre);
    EXPECT_EQ(numbers(facade().ZLT_LMC_GetContentsOfAlbum(album->objectId(), 0, 0)), expected) << "the album";
    EXPECT_EQ(numbers(facade().ZLT_LMC_GetBrowseMixed(album->objectId(), genre->objectId(), 0, 0)), expected)
        << "album and genre";
    for (const LMCItem &song : facade().ZLT_LMC_GetSongs(0, 0).value_or(QList<LMCItem>{})) {
        const auto one = facade().ZLT_LMC_GetObjectInfo(song.objectId());
        ASSERT_TRUE(one) << song.title().toStdString();
        // value() gives 0 for a title the map does not hold; the titles themselves were already
        // compared above.
        EXPECT_EQ(one->track(), expected.value(song.title())) << song.title().toStdString();
    }
}
