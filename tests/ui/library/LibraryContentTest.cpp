// Whole listings read page by page, and containers expanded to their songs by kind.

#include "support/model/FakeLocalLibrary.h"
#include "mediahost/LMCItem.h"
#include "model/content/ZQMusicItem.h"
#include "model/sources/ZQLocalSource.h"
#include "ui/library/ZQLibraryContent.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A listing stops at the first page holding fewer than 1000 rows. An exact multiple therefore
// costs one extra, empty query: 1000 songs take two calls, 2500 take three (1000, 1000 and 500
// rows), and an empty library is still asked once.
TEST(LibraryContentTest, AllSongsReadsPagesOfAThousandUntilAShortPage)
{
    struct Case { int songs; int queries; };
    for (const Case c : {Case{0, 1}, Case{3, 1}, Case{1000, 2}, Case{2500, 3}}) {
        // A fresh library for each case keeps songs and recorded calls from adding up across
        // cases. It is not handed to the shared source; the source reaches it by itself.
        qm::fakes::FakeLocalLibrary library;
        for (int i = 0; i < c.songs; ++i)
            library.addSong(QStringLiteral("t%1").arg(i, 4, 10, QLatin1Char('0')));
        const auto songs = ZQLibraryContent::allSongs(*ZQLocalSource::sharedLocalSource());
        // Asserted, not just expected, because first() and last() below must not run on an empty
        // list.
        ASSERT_EQ(songs.size(), c.songs);
        if (c.songs > 0) {
            EXPECT_EQ(songs.first()->title(), QStringLiteral("t0000"));
            EXPECT_EQ(songs.last()->title(), QStringLiteral("t%1").arg(c.songs - 1, 4, 10, QLatin1Char('0')));
        }
        const auto calls = library.calls();
        ASSERT_EQ(calls.size(), c.queries) << c.songs;
        for (int i = 0; i < calls.size(); ++i) {
            // The start is a row offset, not a page number: the third call for 2500 songs starts
            // at 2000. The count stays 1000 although 500 rows remain.
            EXPECT_EQ(calls[i].start, i * 1000);
            EXPECT_EQ(calls[i].count, 1000);
        }
    }
}

// The expander links the playback menu manager to the library: the manager is given containers and
// a kind, and the songs come back from the library's queries.
TEST(LibraryContentTest, ContainersAreAskedForTheirSongsByKind)
{
    qm::fakes::FakeLocalLibrary library;
    // Artist and album cross on purpose. Gold holds a and c, Abba holds a and b, so looking up by
    // the wrong tag gives a different pair.
    library.addSong(QStringLiteral("a"), QStringLiteral("Abba"), QStringLiteral("Gold"));
    library.addSong(QStringLiteral("b"), QStringLiteral("Abba"), QStringLiteral("Arrival"));
    library.addSong(QStringLiteral("c"), QStringLiteral("Other"), QStringLiteral("Gold"));
    ZQLibraryContent::installContainerExpander();
    auto &manager = ZQUICPlaybackMenuManager::sharedInstance();

    // The item gets an id and a type but no title, so the album has to be found by its id.
    auto albumItem = std::make_shared<ZQMusicItem>();
    albumItem->setContentId(QStringLiteral("album:Gold"));
    albumItem->setType(QStringLiteral("album"));
    auto songs = manager.songsForItems({albumItem}, ZQLibraryItemKind::Album);
    ASSERT_EQ(songs.size(), 2);
    EXPECT_EQ(songs[0]->title(), QStringLiteral("a"));
    EXPECT_EQ(songs[1]->title(), QStringLiteral("c"));

    auto artist = std::make_shared<ZQMusicItem>();
    artist->setContentId(QStringLiteral("artist:Abba"));
    artist->setType(QStringLiteral("artist"));
    songs = manager.songsForItems({artist}, ZQLibraryItemKind::Artist);
    ASSERT_EQ(songs.size(), 2);
    // The log also holds the album query from above, so the last call is the one that belongs to
    // the artist.
    EXPECT_EQ(library.calls().back().name, QStringLiteral("GetContentsOfArtist"));
    EXPECT_EQ(library.calls().back().argument, QStringLiteral("artist:Abba"));
    // The manager is shared by the whole process; an expander left in place would still be there
    // for later tests.
    manager.setContainerExpander(nullptr);
}

TEST(LibraryContentTest, EveryListingIsReadWholeInPagesOfAThousand)
{
    // 2,500 rows of each kind: every listing returns all of them in three queries of one page.
    qm::fakes::FakeLocalLibrary library;
    for (int i = 0; i < 2500; ++i) {
        const QString n = QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
        // Each container's title starts with x, so the searches for "x" below match all 2500
        // albums and all 2500 artists.
        for (const char *parent : {"album", "artist", "genre", "year", "folder"})
            library.addContainer(QString::fromLatin1(parent), QStringLiteral("x") + n);
        LMCItem song;
        // The favourites below are built from the same number pattern, so these ids must keep
        // their four padded digits to match.
        song.setObjectId(QStringLiteral("song:") + n);
        song.setTitle(QStringLiteral("x") + n);
        song.setArtist(QStringLiteral("Big"));
        song.setAlbum(QStringLiteral("Box"));
        song.setGenre(QStringLiteral("Rock"));
        song.setYear(QStringLiteral("1999"));
        // All songs share one artist, album, genre, year and folder, so each filter below must
        // return the full 2500. Folder Deep is not added as a container: its songs are found
        // through their parent id alone.
        song.setParentId(QStringLiteral("folder:Deep"));
        library.addSongItem(song);
    }
    QStringList favourites;
    for (int i = 0; i < 2500; ++i)
        favourites << QStringLiteral("song:%1").arg(i, 4, 10, QLatin1Char('0'));
    library.setFavouriteIds(favourites);
    ZQLocalSource &source = *ZQLocalSource::sharedLocalSource();
    auto album = std::make_shared<ZQMusicItem>();
    album->setContentId(QStringLiteral("album:Box"));

    // Pairs the query a listing must use with the call that makes it. A listing that reads just
    // its first page, or goes through another query, fails under its own query name.
    struct Case
    {
        const char *query;
        std::function<ZQLibraryContent::Items()> list;
    };
    const QList<Case> cases = {
        {"GetAlbumList", [&] { return ZQLibraryContent::allAlbums(source); }},
        {"GetAlbumSearch", [&] { return ZQLibraryContent::albumsWithName(source, QStringLiteral("x")); }},
        {"GetArtistList", [&] { return ZQLibraryContent::allArtists(source); }},
        {"GetArtistSearch", [&] { return ZQLibraryContent::artistsWithName(source, QStringLiteral("x")); }},
        {"GetGenreList", [&] { return ZQLibraryContent::allGenres(source); }},
        {"GetYearList", [&] { return ZQLibraryContent::allYears(source); }},
        {"GetFolderList", [&] { return ZQLibraryContent::allFolders(source); }},
        {"GetFavouritesList", [&] { return ZQLibraryContent::favorites(source); }},
        {"GetSearchByTitle", [&] { return ZQLibraryContent::songsWithTitle(source, QStringLiteral("x")); }},
        {"GetSearchByArtist", [&] { return ZQLibraryContent::songsWithArtist(source, QStringLiteral("Big")); }},
        {"GetSearchByAlbum", [&] { return ZQLibraryContent::songsWithAlbum(source, QStringLiteral("Box")); }},
        {"GetContentsOfAlbum",
         [&] { return ZQLibraryContent::songsOfContainer(source, ZQLibraryItemKind::Album, *album); }},
        {"GetContentsOfGenre",
         [&] { return ZQLibraryContent::songsOfCategory(source, QStringLiteral("genre"), QStringLiteral("genre:Rock")); }},
        {"GetContentsOfYear",
         [&] { return ZQLibraryContent::songsOfCategory(source, QStringLiteral("year"), QStringLiteral("year:1999")); }},
        {"GetContentsOfFolder",
         [&] {
             auto folder = std::make_shared<ZQMusicItem>();
             folder->setContentId(QStringLiteral("folder:Deep"));
             return ZQLibraryContent::songsOfContainer(source, ZQLibraryItemKind::Folder, *folder);
         }},
        {"GetBrowseMixed",
         [&] {
             return ZQLibraryContent::songsOfCategories(source, QStringLiteral("artist:Big"), QStringLiteral("year:1999"));
         }},
    };
    for (const Case &c : cases) {
        // Drops the calls of the case before, so the three counted below belong to this listing
        // alone.
        library.clearCalls();
        const auto rows = c.list();
        EXPECT_EQ(rows.size(), 2500) << c.query;
        const auto calls = library.calls();
        ASSERT_EQ(calls.size(), 3) << c.query;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(calls[i].name, QString::fromLatin1(c.query));
            EXPECT_EQ(calls[i].start, i * 1000) << c.query;
            EXPECT_EQ(calls[i].count, 1000) << c.query;
        }
    }
    // A category of unknown kind gives an empty list.
    EXPECT_TRUE(ZQLibraryContent::songsOfCategory(source, QStringLiteral("mood"), QStringLiteral("mood:x")).isEmpty());
}

// The typed text is matched as it stands. The names include characters that mean something in SQL
// LIKE (% and _) and in regular expressions (the dot), so a search that treated them as patterns
// would find too much.
TEST(LibraryContentTest, FolderSearchIsALiteralCaseInsensitiveContains)
{
    qm::fakes::FakeLocalLibrary library;
    for (const char *name : {"Rock", "Hard ROCK", "Jazz", "50% off", "a_b", "R.ck"})
        library.addContainer(QStringLiteral("folder"), QString::fromLatin1(name));
    ZQLocalSource &source = *ZQLocalSource::sharedLocalSource();
    const auto titles = [&source](const QString &text) {
        QStringList out;
        for (const auto &folder : ZQLibraryContent::foldersWithName(source, text))
            out << folder->title();
        return out;
    };
    EXPECT_EQ(titles(QStringLiteral("rock")), (QStringList{QStringLiteral("Rock"), QStringLiteral("Hard ROCK")}));
    // As a LIKE wildcard, % would match all six folders.
    EXPECT_EQ(titles(QStringLiteral("%")), QStringList{QStringLiteral("50% off")});
    EXPECT_EQ(titles(QStringLiteral("_")), QStringList{QStringLiteral("a_b")});
    // As a regular expression, "R." would also match Rock and Hard ROCK.
    EXPECT_EQ(titles(QStringLiteral("R.")), QStringList{QStringLiteral("R.ck")});
    // Empty text is contained in every name, so no folder is filtered out.
    EXPECT_EQ(titles(QString()).size(), 6);
}

} // namespace
