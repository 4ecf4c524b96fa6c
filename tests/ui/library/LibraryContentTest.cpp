// The whole song list read page by page, and containers expanded to their songs by kind.

#include "support/model/FakeLocalLibrary.h"
#include "model/content/ZQMusicItem.h"
#include "model/sources/ZQLocalSource.h"
#include "ui/library/ZQLibraryContent.h"

#include <gtest/gtest.h>

namespace {

TEST(LibraryContentTest, AllSongsReadsPagesOfAThousandUntilAShortPage)
{
    struct Case { int songs; int queries; };
    for (const Case c : {Case{0, 1}, Case{3, 1}, Case{1000, 2}, Case{2500, 3}}) {
        qm::fakes::FakeLocalLibrary library;
        for (int i = 0; i < c.songs; ++i)
            library.addSong(QStringLiteral("t%1").arg(i, 4, 10, QLatin1Char('0')));
        const auto songs = ZQLibraryContent::allSongs(*ZQLocalSource::sharedLocalSource());
        ASSERT_EQ(songs.size(), c.songs);
        if (c.songs > 0) {
            EXPECT_EQ(songs.first()->title(), QStringLiteral("t0000"));
            EXPECT_EQ(songs.last()->title(), QStringLiteral("t%1").arg(c.songs - 1, 4, 10, QLatin1Char('0')));
        }
        const auto calls = library.calls();
        ASSERT_EQ(calls.size(), c.queries) << c.songs;
        for (int i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].start, i * 1000);
            EXPECT_EQ(calls[i].count, 1000);
        }
    }
}

TEST(LibraryContentTest, ContainersAreAskedForTheirSongsByKind)
{
    qm::fakes::FakeLocalLibrary library;
    library.addSong(QStringLiteral("a"), QStringLiteral("Abba"), QStringLiteral("Gold"));
    library.addSong(QStringLiteral("b"), QStringLiteral("Abba"), QStringLiteral("Arrival"));
    library.addSong(QStringLiteral("c"), QStringLiteral("Other"), QStringLiteral("Gold"));
    ZQLibraryContent::installContainerExpander();
    auto &manager = ZQUICPlaybackMenuManager::sharedInstance();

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
    EXPECT_EQ(library.calls().back().name, QStringLiteral("GetContentsOfArtist"));
    EXPECT_EQ(library.calls().back().argument, QStringLiteral("artist:Abba"));
    manager.setContainerExpander(nullptr);
}

} // namespace
