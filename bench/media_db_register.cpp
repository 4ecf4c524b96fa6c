// Registering a shared library of 10,000 songs into a fresh media database the way the host
// does: batches of 50 records, song rows then resource rows, then the five category tables.
// Counters: songs per second and the database file's size.

#include "dms/db/ZLT_SQLite3.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Times the filling of an empty database with song records that exist only in memory. The records
// are made once before the loop, and each pass closes the old database, deletes its file and
// recreates the tables with the clock stopped. The clock then covers the batches and the category
// tables. The file size is read with the clock stopped again.
constexpr int kSongs = 10000;
// Must divide kSongs evenly, since each call passes exactly this many pointers: 10,000 / 50 gives
// 200 full batches. With a remainder, the last call would read past the end of the pointer array.
constexpr int kHostBatch = 50;

std::vector<std::unique_ptr<ZLT_MediaInfo>> makeLibrary()
{
    std::vector<std::unique_ptr<ZLT_MediaInfo>> songs;
    songs.reserve(kSongs);
    for (int i = 0; i < kSongs; ++i) {
        auto m = std::make_unique<ZLT_MediaInfo>();
        *m = ZLT_MediaInfo{};
        // Albums nest inside artists because 120 is a multiple of 12. Song 1234 gets artist 10,
        // album 102 and track 11, and the last artist has just 40 songs.
        const int artist = i / 120, album = i / 12;
        m->mediaKind = ZLT_MEDIA_AUDIO;
        snprintf(m->fullPath, sizeof m->fullPath, "/home/user/Music/Artist %03d/Album %04d/%02d Track %05d.mp3", artist,
                 album, i % 12 + 1, i);
        snprintf(m->displayTitle, sizeof m->displayTitle, "Track %05d", i);
        snprintf(m->title, sizeof m->title, "Track %05d", i);
        snprintf(m->artist, sizeof m->artist, "Artist %03d", artist);
        snprintf(m->album, sizeof m->album, "Album %04d", album);
        snprintf(m->genre, sizeof m->genre, "Genre %d", i % 17);
        snprintf(m->year, sizeof m->year, "%d", 1960 + i % 60);
        snprintf(m->durationText, sizeof m->durationText, "%d:%02d", 2 + i % 5, i % 60);
        snprintf(m->cdate, sizeof m->cdate, "2012-11-01 00:00:00.000");
        snprintf(m->resolution, sizeof m->resolution, "0x0");
        // The first track of each album names a cover; the other eleven keep the empty path of the
        // zeroed record.
        if (i % 12 == 0) {
            snprintf(m->thumbnailPath, sizeof m->thumbnailPath, "/home/user/Music/Artist %03d/Album %04d/cover.jpg",
                     artist, album);
            m->thumbnailSize = 40000;
        }
        m->trackNumber = i % 12 + 1;
        m->size = 4000000 + i;
        songs.push_back(std::move(m));
    }
    return songs;
}

void BM_MediaDbRegister(benchmark::State &state)
{
    const auto library = makeLibrary();
    // Borrowed pointers in the array form the batch calls take; library owns the records and has
    // to outlive the loop.
    std::vector<ZLT_MediaInfo *> pointers;
    for (const auto &m : library)
        pointers.push_back(m.get());
    char pattern[] = "/tmp/qm_bench_mediadb_XXXXXX";
    if (!mkdtemp(pattern)) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::string dir = pattern;
    ZLT_settingDBCreationPath(dir.c_str());
    double bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ZLT_destoryDB();
        // On the first pass there is no file yet, which remove reports by returning false, not by
        // throwing.
        std::filesystem::remove(dir + "/zelta.db");
        ZLT_readyToUseDB(ZLT_DB_MAIN);
        ZLT_createTables(ZLT_DB_MAIN);
        state.ResumeTiming();
        for (int first = 0; first < kSongs; first += kHostBatch) {
            ZLT_MediaInfo **batch = pointers.data() + first;
            if (ZLT_makeDBWithMediaInfoEx(ZLT_DB_MAIN, batch, kHostBatch) == 0)
                ZLT_publishItemWithResInfoEx(ZLT_DB_MAIN, batch, kHostBatch, "/home/user/Music/");
        }
        for (int category : {ZLT_TB_ALBUM, ZLT_TB_ARTIST, ZLT_TB_GENRE, ZLT_TB_MOOD, ZLT_TB_YEAR})
            ZLT_appendKXDependItemsOnlyiOS(ZLT_DB_MAIN, category);
        state.PauseTiming();
        bytes = static_cast<double>(std::filesystem::file_size(dir + "/zelta.db"));
        // The clock has to run again before the next pass, because PauseTiming expects a running
        // timer.
        state.ResumeTiming();
    }
    ZLT_destoryDB();
    std::filesystem::remove_all(dir);
    state.counters["songs_per_s"] = benchmark::Counter(static_cast<double>(kSongs) * static_cast<double>(state.iterations()),
                                                       benchmark::Counter::kIsRate);
    state.counters["db_bytes"] = bytes;
}

} // namespace

BENCHMARK(BM_MediaDbRegister)->Unit(benchmark::kMillisecond)->Iterations(3);
