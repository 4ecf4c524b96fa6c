// The Songs tab over a library of 10,000 songs registered the way the application registers a
// shared folder: small tagged MP3 files written below a scratch folder, walked, read with TagLib
// and stored by the media-server host, then read back through the local-browse bridge. Measured:
// the time to load the whole list into the tab, to show it, and to scroll it page by page; the
// heap the loaded tab takes; and the widgets it made (never one per row).
//
// Set QM_BENCH_LIBRARY_DIR to write the files to (or reuse them from) a folder that stays.

#include "MusicFolder.h"
#include "OffscreenPages.h"
#include "mediahost/ZELTA_MAC_DMS_Lib.h"
#include "mediahost/ZLT_HTTP_Interface.h"
#include "model/sources/ZQLocalBrowseBridge.h"
#include "support/media/MusicLibrary.h"
#include "ui/library/ZQMyMacSongsViewControllers.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QUrl>

#include <malloc.h>

namespace {

constexpr int kSongs = 10000;

QApplication &application()
{
    return qm::bench::offscreenApplication("bench_songs_tab");
}

// Heap in use: the registration before the tab leaves freed pages behind that the tab reuses, so the
// resident size would not show what the tab takes.
long heapInUseKiB()
{
    return long(mallinfo2().uordblks / 1024);
}

// The library, registered once per run; the seconds the registration took, or a negative number
// when it failed.
double registeredLibrary()
{
    static const double seconds = [] {
        static QTemporaryDir scratch;
        const QByteArray keep = qgetenv("QM_BENCH_LIBRARY_DIR");
        const QString folder = keep.isEmpty() ? scratch.path() + QStringLiteral("/Music") : QString::fromLocal8Bit(keep);
        if (qm::bench::countMusicFiles(folder) != kSongs) {
            QDir(folder).removeRecursively();
            qm::test::media::MusicLibraryOptions options;
            options.files = kSongs;
            if (qm::test::media::writeMusicLibrary(folder, options).size() != kSongs)
                return -1.0;
        }
        // The database and thumbnails go below a home of the benchmark's own.
        const QString home = scratch.path() + QStringLiteral("/home");
        qputenv("HOME", home.toUtf8());
        qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/.cache")).toUtf8());
        qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
        ZELTA_MAC_DMS_Lib &facade = ZELTA_MAC_DMS_Lib::sharedInstance();
        facade.ZLT_DMS_SetRegisterContentType(1);
        if (ZLT_Check_DBOpen(facade.generateDBfilePath().toUtf8().constData()) != 0)
            return -1.0;
        ZLT_HTTP_dbDropMac(ZLT_DB_MAIN);
        facade.ZLT_DMS_SetMediaPathList({QUrl::fromLocalFile(folder + QLatin1Char('/'))});
        QElapsedTimer timer;
        timer.start();
        facade.addedUserFolderDatasOnly();
        const double took = double(timer.nsecsElapsed()) / 1e9;
        ZQLocalBrowseBridge::installShared();
        return took;
    }();
    return seconds;
}

bool prepare(benchmark::State &state)
{
    application();
    const double seconds = registeredLibrary();
    if (seconds < 0) {
        state.SkipWithError("could not write or register the library");
        return false;
    }
    state.counters["register_s"] = seconds;
    return true;
}

std::shared_ptr<ZQMyMacSongsStackedViewController> makeTab()
{
    auto stack = std::make_shared<ZQMyMacSongsStackedViewController>();
    stack->loadViewIfNeeded();
    stack->view()->resize(1000, 700);
    return stack;
}

QScrollBar *verticalBarOf(const std::shared_ptr<ZQMyMacSongsStackedViewController> &stack)
{
    auto *area = qobject_cast<QAbstractScrollArea *>(stack->responderView());
    return area ? area->verticalScrollBar() : nullptr;
}

// Loading: the tab made and its page filled with every song from the database.
void BM_LoadSongsTab(benchmark::State &state)
{
    if (!prepare(state))
        return;
    const long before = heapInUseKiB();
    auto kept = makeTab();
    state.counters["loaded_tab_heap_KiB"] = double(heapInUseKiB() - before);
    state.counters["songs"] = double(kept->contentItems().size());
    if (kept->contentItems().size() != kSongs)
        state.SkipWithError("the tab does not list every registered song");
    for (auto _ : state) {
        auto stack = makeTab();
        benchmark::DoNotOptimize(stack->contentItems().size());
    }
}

// Showing: a loaded tab shown and drawn for the first time.
void BM_ShowSongsTab(benchmark::State &state)
{
    if (!prepare(state))
        return;
    for (auto _ : state) {
        state.PauseTiming();
        auto stack = makeTab();
        state.ResumeTiming();
        stack->view()->show();
        stack->view()->repaint();
        QApplication::processEvents();
        state.PauseTiming();
        stack.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

// Scrolling: one page down per iteration (back to the top at the end), drawn each time.
void BM_PageScrollSongsTab(benchmark::State &state)
{
    if (!prepare(state))
        return;
    auto stack = makeTab();
    const auto widgetsBefore = QApplication::allWidgets().size();
    stack->view()->show();
    QApplication::processEvents();
    const auto widgetsShown = QApplication::allWidgets().size();
    QScrollBar *bar = verticalBarOf(stack);
    if (!bar || bar->maximum() <= 0) {
        state.SkipWithError("no scrolling table");
        return;
    }
    for (auto _ : state) {
        bar->setValue(bar->value() + bar->pageStep() > bar->maximum() ? 0 : bar->value() + bar->pageStep());
        stack->responderView()->repaint();
    }
    state.counters["pages_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["widgets_shown"] = double(widgetsShown - widgetsBefore);
    state.counters["widgets_added_scrolling"] = double(QApplication::allWidgets().size() - widgetsShown);
}

} // namespace

BENCHMARK(BM_LoadSongsTab)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShowSongsTab)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PageScrollSongsTab)->Unit(benchmark::kMicrosecond)->UseRealTime();
