// Local-browse query cost over a generated library of 10,000 and of 50,000 songs: the first
// page of songs, the first page of albums, one artist's songs (120 songs per artist), and the
// count of all songs a ContentDirectory Browse reports.
// Figures in microseconds per query.

#include "dms/db/ZLT_DBBrowse.h"
#include "dms/db/ZLT_DBLocalBrowse.h"
#include "dms/db/ZLT_SQLite3.h"
#include "LibraryGenerator.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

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
    qm::bench::registerLibrary(songs, false);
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
