// Registering a shared folder of 10,000 small tagged MP3 files the way a rebuild start does:
// the walk, the tags (TagLib), the artwork thumbnails and the database, in batches of 50, then
// the category tables. Counters: files registered per second and the peak resident memory of
// the registration.
//
// The files carry the songs the database benchmarks register (LibraryGenerator.h), below the
// folder instead of its root, with 4 MP3 frames each and a 64 x 64 cover on each album's first
// track. Set QM_BENCH_LIBRARY_DIR to write it to (or reuse it from) a folder that stays, e.g. to
// run another media server on the same files.

#include "LibraryGenerator.h"

#include "MusicFolder.h"
#include "mediahost/ZELTA_MAC_DMS_Lib.h"
#include "support/media/AudioFiles.h"
#include "support/media/MusicLibrary.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

constexpr int kFiles = 10000;
constexpr char kGeneratedRoot[] = "/home/user/Music";

bool writeLibrary(const QString &folder)
{
    using namespace qm::test::media;
    const QByteArray cover = pictureBytes(64, 64);
    ZLT_MediaInfo song;
    QString previousAlbum;
    for (int i = 0; i < kFiles; ++i) {
        qm::bench::fillSong(i, kFiles, &song);
        if (strncmp(song.fullPath, kGeneratedRoot, sizeof kGeneratedRoot - 1) != 0)
            return false;
        Tags tags;
        tags.title = QString::fromUtf8(song.title);
        tags.artist = QString::fromUtf8(song.artist);
        tags.album = QString::fromUtf8(song.album);
        tags.genre = QString::fromUtf8(song.genre);
        tags.year = QString::fromUtf8(song.year);
        if (tags.album != previousAlbum)
            tags.picture = cover;
        previousAlbum = tags.album;
        if (!writeMusicFile(folder + QString::fromUtf8(song.fullPath + sizeof kGeneratedRoot - 1), 4, tags))
            return false;
    }
    return true;
}

// The kernel's peak resident set of this process since the last reset, in kB.
long peakResidentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

void resetPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

void BM_MediaFolderScan(benchmark::State &state)
{
    QTemporaryDir scratch;
    const QByteArray keep = qgetenv("QM_BENCH_LIBRARY_DIR");
    const QString library = keep.isEmpty() ? scratch.path() + QStringLiteral("/Music") : QString::fromLocal8Bit(keep);
    if (qm::bench::countMusicFiles(library) != kFiles) {
        QDir(library).removeRecursively();
        if (!writeLibrary(library)) {
            state.SkipWithError("could not write the library");
            return;
        }
    }
    // Thumbnails and the database go below a home of the benchmark's own.
    qputenv("HOME", (scratch.path() + QStringLiteral("/home")).toUtf8());
    qputenv("XDG_CACHE_HOME", (scratch.path() + QStringLiteral("/home/.cache")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (scratch.path() + QStringLiteral("/home/.config")).toUtf8());

    ZELTA_MAC_DMS_Lib &facade = ZELTA_MAC_DMS_Lib::sharedInstance();
    facade.ZLT_DMS_SetRegisterContentType(1);
    facade.ZLT_DMS_SetMediaPathList({QUrl::fromLocalFile(library + QLatin1Char('/'))});
    ZLT_HTTP_Setting("", "", "", "", "bench", "", facade.generateiTunesThumbnailPath().toUtf8().constData(),
                     facade.generateDBfilePath().toUtf8().constData(), 49200, 0, 1);
    ZLT_Check_DBOpen(facade.generateDBfilePath().toUtf8().constData());
    long peakKb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ZLT_HTTP_DropFileDB(ZLT_DB_MAIN);
        ZLT_HTTP_dbDropMac(ZLT_DB_MAIN);
        facade.resetTmpUserFuction();
        resetPeakResident();
        state.ResumeTiming();
        facade.addedUserFolderDatasOnly();
        state.PauseTiming();
        peakKb = std::max(peakKb, peakResidentKb());
        state.ResumeTiming();
    }
    const int registered = ZLT_getAudio_tb_SongCount(facade.generateDBfilePath().toUtf8().constData());
    ZLT_destoryDB();
    if (registered != kFiles)
        state.SkipWithError("not every file was registered");
    state.counters["files_per_s"] =
        benchmark::Counter(static_cast<double>(kFiles) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    state.counters["peak_rss_MB"] = static_cast<double>(peakKb) / 1024.0;
}

} // namespace

BENCHMARK(BM_MediaFolderScan)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
