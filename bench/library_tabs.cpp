// The library's Albums, Artists, Genres, Folders and Favourites tabs over 50,000 generated songs
// in the media database (bench/LibraryGenerator.h), read back through the local-browse bridge.
// Measured per tab: the time to load its whole list, to show and draw it the first time, and to
// scroll it a page; a genre's songs page likewise; the heap a loaded tab takes; and the widgets
// it made (never one per row or tile). Compare with bench_songs_tab at 10,000 songs.

#include "LibraryGenerator.h"
#include "dms/db/ZLT_SQLite3.h"
#include "mediahost/ZELTA_MAC_DMS_Lib.h"
#include "mediahost/ZLT_HTTP_Interface.h"
#include "model/sources/ZQLocalBrowseBridge.h"
#include "model/sources/ZQLocalSource.h"
#include "ui/library/ZQLibraryContent.h"
#include "ui/library/ZQMyMacAlbumsStackedViewController.h"
#include "ui/library/ZQMyMacContainerListViewControllers.h"
#include "ui/library/ZQMyMacFavoritesViewControllers.h"
#include "ui/widgets/ZQAlbumsCollectionView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>
#include <QTemporaryDir>

#include <malloc.h>

#include <functional>

namespace {

constexpr int kLibraryTabsSongs = 50000;

// Creates the one QApplication on the first call and returns it afterwards. It is deliberately
// left undeleted, so widgets and other statics can rely on it until the process ends.
QApplication &libraryTabsApplication()
{
    // QApplication keeps a reference to argc and the argv pointer for its whole life, so these
    // must be static rather than locals.
    static int argc = 1;
    static char name[] = "bench_library_tabs";
    static char *argv[] = {name, nullptr};
    static QApplication *app = [] {
        // The platform plugin is chosen in the constructor, so this must be set first; offscreen
        // needs no display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

// Counts the bytes malloc has handed out and not got back, not resident memory, so only the
// difference of two readings means anything.
long libraryTabsHeapKiB()
{
    return long(mallinfo2().uordblks / 1024);
}

// Runs the set-up once per process, whichever benchmark asks first, and remembers its result: a
// failure is not retried, and each later benchmark skips as well.
bool libraryTabsPrepare(benchmark::State &state)
{
    libraryTabsApplication();
    static const bool ready = [] {
        // Static, so the folder outlives the lambda and stays there for all benchmarks; it is
        // removed at exit.
        static QTemporaryDir scratch;
        const QString home = scratch.path() + QStringLiteral("/home");
        // The environment must point into the scratch folder before the facade is first touched,
        // so paths derived from it do not lead to the user's own files.
        qputenv("HOME", home.toUtf8());
        qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/.cache")).toUtf8());
        qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
        qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toUtf8());
        ZELTA_MAC_DMS_Lib &facade = ZELTA_MAC_DMS_Lib::sharedInstance();
        if (ZLT_Check_DBOpen(facade.generateDBfilePath().toUtf8().constData()) != 0)
            return false;
        ZLT_HTTP_dbDropMac(ZLT_DB_MAIN);
        qm::bench::registerLibrary(kLibraryTabsSongs, false);
        ZQLocalBrowseBridge::installShared();
        // Reading the albums back checks the whole route, from database through bridge to source;
        // an empty list counts as failure.
        return ZQLibraryContent::allAlbums(*ZQLocalSource::sharedLocalSource()).size() > 0;
    }();
    // Outside the lambda, because each benchmark has its own state to mark as skipped.
    if (!ready)
        state.SkipWithError("could not register the library");
    return ready;
}

using LibraryTabsMaker = std::function<std::shared_ptr<ZQLocalSourceStackedViewController>()>;

template <class Stack>
std::shared_ptr<ZQLocalSourceStackedViewController> libraryTabsMake()
{
    auto stack = std::make_shared<Stack>();
    stack->loadViewIfNeeded();
    // One fixed size gives every tab the same area to lay out and draw.
    stack->view()->resize(1000, 700);
    return stack;
}

// The genre tab with its first genre's songs page open.
std::shared_ptr<ZQLocalSourceStackedViewController> libraryTabsGenreSongs()
{
    auto stack = std::make_shared<ZQMyMacGenresStackedViewController>();
    stack->loadViewIfNeeded();
    stack->view()->resize(1000, 700);
    auto list = stack->genresList();
    list->musicItemsTable()->selectRowIndexes({0}, false);
    list->doubleClickRow(0);
    return stack;
}

// The numbers must agree with the names below and the registered arguments; 5 falls to the
// default.
LibraryTabsMaker libraryTabsMakerOf(int tab)
{
    switch (tab) {
    case 0: return libraryTabsMake<ZQMyMacAlbumsStackedViewController>;
    case 1: return libraryTabsMake<ZQMyMacArtistsStackedViewController>;
    case 2: return libraryTabsMake<ZQMyMacGenresStackedViewController>;
    case 3: return libraryTabsMake<ZQMyMacFoldersStackedViewController>;
    case 4: return libraryTabsMake<ZQMyMacFavoritesStackedViewController>;
    default: return libraryTabsGenreSongs;
    }
}

const char *libraryTabsName(int tab)
{
    // Indexed directly, so tab must lie in 0 to 5.
    static const char *names[] = {"albums", "artists", "genres", "folders", "favourites", "genre_songs"};
    return names[tab];
}

void BM_LoadLibraryTab(benchmark::State &state)
{
    if (!libraryTabsPrepare(state))
        return;
    const LibraryTabsMaker make = libraryTabsMakerOf(int(state.range(0)));
    state.SetLabel(libraryTabsName(int(state.range(0))));
    // The kept tab is built between two heap readings and outside the timed loop, so first-use
    // costs do not enter the time.
    const long before = libraryTabsHeapKiB();
    auto kept = make();
    state.counters["loaded_tab_heap_KiB"] = double(libraryTabsHeapKiB() - before);
    state.counters["rows"] = double(kept->topViewController()->contentItems().size());
    for (auto _ : state) {
        // The stack is destroyed at the end of each pass, so the time covers teardown as well as
        // loading.
        auto stack = make();
        benchmark::DoNotOptimize(stack->topViewController()->contentItems().size());
    }
}

void BM_ShowLibraryTab(benchmark::State &state)
{
    if (!libraryTabsPrepare(state))
        return;
    const LibraryTabsMaker make = libraryTabsMakerOf(int(state.range(0)));
    state.SetLabel(libraryTabsName(int(state.range(0))));
    for (auto _ : state) {
        state.PauseTiming();
        auto stack = make();
        state.ResumeTiming();
        stack->view()->show();
        // Paints at once instead of waiting for a queued update.
        stack->view()->repaint();
        QApplication::processEvents();
        state.PauseTiming();
        stack.reset();
        // Drains the events left by the teardown while the clock is stopped, so the next pass does
        // not pay for them.
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_PageScrollLibraryTab(benchmark::State &state)
{
    if (!libraryTabsPrepare(state))
        return;
    const LibraryTabsMaker make = libraryTabsMakerOf(int(state.range(0)));
    state.SetLabel(libraryTabsName(int(state.range(0))));
    auto stack = make();
    // Taken after the tab is built, so widgets_shown counts only what showing it adds.
    const auto widgetsBefore = QApplication::allWidgets().size();
    stack->view()->show();
    QApplication::processEvents();
    const auto widgetsShown = QApplication::allWidgets().size();
    auto *area = qobject_cast<QAbstractScrollArea *>(stack->topViewController()->responderView());
    QScrollBar *bar = area ? area->verticalScrollBar() : nullptr;
    if (!bar || bar->maximum() <= 0) {
        state.SkipWithError("nothing to scroll");
        return;
    }
    for (auto _ : state) {
        // Wraps to the top when a full page no longer fits: with a maximum of 1000 and a page of
        // 300 the values run 300, 600, 900, 0.
        bar->setValue(bar->value() + bar->pageStep() > bar->maximum() ? 0 : bar->value() + bar->pageStep());
        area->repaint();
    }
    state.counters["widgets_shown"] = double(widgetsShown - widgetsBefore);
    state.counters["widgets_added_scrolling"] = double(QApplication::allWidgets().size() - widgetsShown);
}

} // namespace

// 0 albums, 1 artists, 2 genres, 3 folders, 4 favourites, 5 a genre's songs page.
BENCHMARK(BM_LoadLibraryTab)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShowLibraryTab)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->UseRealTime();
// A tab listed here must overflow its 700-pixel view, or its run is skipped.
BENCHMARK(BM_PageScrollLibraryTab)->Arg(0)->Arg(1)->Arg(5)->Unit(benchmark::kMicrosecond)->UseRealTime();
