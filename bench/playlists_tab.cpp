// The Playlists tab and the add-songs window over a library in memory: the playlist page with 200
// stored playlists, the song list of a 360-song playlist, and the add-songs window's song page
// over 50,000 songs, beside the Songs tab loading 10,000 songs from the same kind of library as
// the yardstick (the song page should stay within five times that load, the other pages as fast).

#include "support/model/FakeLocalLibrary.h"

#include "mediahost/LMCItem.h"

#include "model/content/ZQPlaylist.h"
#include "model/content/ZQPlaylistsManager.h"
#include "model/sources/ZQLocalSource.h"
#include "platform/Defaults.h"
#include "platform/Resources.h"
#include "ui/library/ZQAddSongsToPlaylistController.h"
#include "ui/library/ZQLibraryContent.h"
#include "ui/library/ZQMyMacSongsViewControllers.h"
#include "ui/library/ZQPlaylistsStackedViewController.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>

namespace {

QApplication &playlistsBenchApplication()
{
    static int argc = 1;
    static char name[] = "bench_playlists_tab";
    static char *argv[] = {name, nullptr};
    static QApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

// The library in memory, its song pages sliced straight from the list: the test library's own
// pages filter a copy of every song for each page, which would be what the benchmark measures.
class PlaylistsBenchLibrary : public qm::fakes::FakeLocalLibrary
{
public:
    explicit PlaylistsBenchLibrary(int songs)
    {
        for (int i = 0; i < songs; ++i) {
            LMCItem song;
            const QString title = QStringLiteral("Song %1").arg(i, 5, 10, QLatin1Char('0'));
            song.setObjectId(QStringLiteral("song:") + title);
            song.setTitle(title);
            song.setArtist(QStringLiteral("Artist %1").arg(i % 400));
            song.setAlbum(QStringLiteral("Album %1").arg(i % 2000));
            song.setDuration(200000);
            m_all.append(song);
        }
    }
    Songs ZLT_LMC_GetSongs(int start, int count) override
    {
        if (start < 0 || start >= m_all.size())
            return std::nullopt;
        return m_all.mid(start, count);
    }

private:
    QList<LMCItem> m_all;
};

// A library of `songs` songs in memory, the process's library while it lives.
std::unique_ptr<PlaylistsBenchLibrary> playlistsBenchLibrary(int songs)
{
    playlistsBenchApplication();
    ZQLocalSource::sharedLocalSource()->setIdentifier(QStringLiteral("uuid:bench-library"));
    return std::make_unique<PlaylistsBenchLibrary>(songs);
}

// 200 playlists of 20 songs, and one of 360, in the shared store.
void playlistsBenchStore()
{
    ZQPlaylistsManager &store = ZQPlaylistsManager::sharedInstance();
    store.deleteAllPlaylists();
    const auto songs = ZQLocalSource::sharedLocalSource()->songsFromIndex(0, 360).value_or(QList<std::shared_ptr<ZQMusicItem>>());
    for (int p = 0; p < 199; ++p)
        store.insertObjectInPlaylistsAtIndex(
            ZQPlaylist::playlistWithName(QStringLiteral("Playlist %1").arg(p), songs.mid(p % 300, 20), ZQLocalSource::sharedLocalSource()),
            p);
    store.addPlaylist(ZQPlaylist::playlistWithName(QStringLiteral("Long"), songs, ZQLocalSource::sharedLocalSource()));
}

void BM_SongsTabLoads10000Songs(benchmark::State &state)
{
    const auto library = playlistsBenchLibrary(10000);
    for (auto _ : state) {
        auto stack = std::make_shared<ZQMyMacSongsStackedViewController>();
        stack->loadViewIfNeeded();
        benchmark::DoNotOptimize(stack->contentItems().size());
    }
}
BENCHMARK(BM_SongsTabLoads10000Songs)->Unit(benchmark::kMillisecond);

void BM_ReadAll50000Songs(benchmark::State &state)
{
    const auto library = playlistsBenchLibrary(50000);
    for (auto _ : state)
        benchmark::DoNotOptimize(ZQLibraryContent::allSongs(*ZQLocalSource::sharedLocalSource()).size());
}
BENCHMARK(BM_ReadAll50000Songs)->Unit(benchmark::kMillisecond);

void BM_PlaylistPageWith200Playlists(benchmark::State &state)
{
    const auto library = playlistsBenchLibrary(400);
    qm::Defaults::TestScope scope;
    playlistsBenchStore();
    auto stack = std::make_shared<ZQPlaylistsStackedViewController>();
    stack->loadViewIfNeeded();
    stack->view()->resize(1000, 700);
    const QString type = qm::localized("HTS_SID_MY_PLAYLISTS");
    for (auto _ : state) {
        stack->didSelectPlaylistType(type);
        stack->playlistsView()->musicItemsTable()->viewport()->repaint();
        stack->playlistsView()->backButtonClicked();
    }
    state.counters["playlists"] = double(ZQPlaylistsManager::sharedInstance().playlists().size());
}
BENCHMARK(BM_PlaylistPageWith200Playlists)->Unit(benchmark::kMillisecond);

void BM_SongListOf360Songs(benchmark::State &state)
{
    const auto library = playlistsBenchLibrary(400);
    qm::Defaults::TestScope scope;
    playlistsBenchStore();
    const auto longest = ZQPlaylistsManager::sharedInstance().playlists().last();
    for (auto _ : state) {
        ZQPlaylistSongListViewController songs(longest);
        songs.view()->resize(1000, 700);
        songs.musicItemsTable()->viewport()->repaint();
        benchmark::DoNotOptimize(songs.contentItems().size());
    }
}
BENCHMARK(BM_SongListOf360Songs)->Unit(benchmark::kMillisecond);

void BM_AddSongsSongPageOver50000Songs(benchmark::State &state)
{
    const auto library = playlistsBenchLibrary(50000);
    ZQAddSongsToPlaylistController window;
    ZQAddSongsStackedViewController *stack = window.addViewController();
    const QString songs = qm::localized("COM_TV_SID_SONGS");
    for (auto _ : state) {
        stack->didSelectSongListType(songs);
        benchmark::DoNotOptimize(stack->songsItemList()->contentItems().size());
        stack->songsItemList()->backButtonClicked();
    }
}
BENCHMARK(BM_AddSongsSongPageOver50000Songs)->Unit(benchmark::kMillisecond);

} // namespace
