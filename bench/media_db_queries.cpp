// Local-browse query cost over a generated library of 10,000 and of 50,000 songs: the first
// page of songs, the first page of albums, one artist's songs (120 songs per artist), and the
// count of all songs a ContentDirectory Browse reports.
// Figures in microseconds per query.

#include "dms/db/ZLT_DBBrowse.h"
#include "dms/db/ZLT_DBLocalBrowse.h"
#include "dms/db/ZLT_SQLite3.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kHostBatch = 50;
constexpr int kPage = 50;


// Scratch folders of the generated libraries, removed when the program ends.
std::map<int, std::string> &libraryDirs()
{
    static std::map<int, std::string> dirs;
    return dirs;
}

void removeLibraries()
{
    ZLT_destoryDB();
    for (const auto &[songs, dir] : libraryDirs())
        std::filesystem::remove_all(dir);
}

// Builds (once per size) the library the way the host registers it.
void openLibrary(int songs)
{
    std::map<int, std::string> &dirs = libraryDirs();
    static int open = 0;
    if (open == songs)
        return;
    ZLT_destoryDB();
    auto it = dirs.find(songs);
    if (it != dirs.end()) {
        ZLT_settingDBCreationPath(it->second.c_str());
        ZLT_readyToUseDB(ZLT_DB_MAIN);
        open = songs;
        return;
    }
    char pattern[] = "/tmp/qm_bench_mediadb_q_XXXXXX";
    if (!mkdtemp(pattern))
        return;
    if (dirs.empty())
        atexit(removeLibraries);
    dirs[songs] = pattern;
    ZLT_settingDBCreationPath(pattern);
    ZLT_readyToUseDB(ZLT_DB_MAIN);
    ZLT_createTables(ZLT_DB_MAIN);
    std::vector<std::unique_ptr<ZLT_MediaInfo>> batch;
    for (int first = 0; first < songs; first += kHostBatch) {
        batch.clear();
        std::vector<ZLT_MediaInfo *> ptrs;
        for (int i = first; i < first + kHostBatch && i < songs; ++i) {
            auto m = std::make_unique<ZLT_MediaInfo>();
            *m = ZLT_MediaInfo{};
            const int artist = i / 120, album = i / 12;
            m->mediaKind = ZLT_MEDIA_AUDIO;
            snprintf(m->fullPath, sizeof m->fullPath, "/home/user/Music/Artist %03d/Album %04d/%02d Track %05d.mp3",
                     artist, album, i % 12 + 1, i);
            snprintf(m->title, sizeof m->title, "Track %05d", (i * 7919) % songs);
            snprintf(m->displayTitle, sizeof m->displayTitle, "%s", m->title);
            snprintf(m->artist, sizeof m->artist, "Artist %03d", artist);
            snprintf(m->album, sizeof m->album, "Album %04d", album);
            snprintf(m->genre, sizeof m->genre, "Genre %d", i % 17);
            snprintf(m->year, sizeof m->year, "%d", 1960 + i % 60);
            snprintf(m->durationText, sizeof m->durationText, "3:%02d", i % 60);
            snprintf(m->cdate, sizeof m->cdate, "2012-11-01 00:00:00.000");
            m->size = 4000000 + i;
            ptrs.push_back(m.get());
            batch.push_back(std::move(m));
        }
        ZLT_makeDBWithMediaInfoEx(ZLT_DB_MAIN, ptrs.data(), static_cast<int>(ptrs.size()));
    }
    for (int category : {ZLT_TB_ALBUM, ZLT_TB_ARTIST, ZLT_TB_GENRE, ZLT_TB_MOOD, ZLT_TB_YEAR})
        ZLT_appendKXDependItemsOnlyiOS(ZLT_DB_MAIN, category);
    open = songs;
}

template <typename Query>
void run(benchmark::State &state, Query query)
{
    openLibrary(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        ZLT_LMC_Object **list = query();
        benchmark::DoNotOptimize(list);
        ZLT_freeLMCObjectList(list, kPage);
    }
}

void BM_FirstSongPage(benchmark::State &state)
{
    run(state, [] { return ZLT_getLMCFileList("songs", "", 0, kPage, ""); });
}
void BM_FirstAlbumPage(benchmark::State &state)
{
    run(state, [] { return ZLT_getLMCContainerList("album", "", 0, kPage, ""); });
}
void BM_ArtistSongs(benchmark::State &state)
{
    run(state, [] { return ZLT_getLMCFileList("ar_10", "", 0, kPage, ""); });
}

// TotalMatches of a ContentDirectory Browse of all songs.
void BM_SongCount(benchmark::State &state)
{
    openLibrary(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(ZLT_getMaxChildCount("songs", "", nullptr));
}

BENCHMARK(BM_FirstSongPage)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FirstAlbumPage)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArtistSongs)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SongCount)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);

} // namespace
