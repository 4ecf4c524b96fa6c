// A folder page of another media server over a stored list of 10,000 items (as many as the Songs
// tab's benchmark lists): the time to show the stored list, to draw it the first time, and to
// scroll it page by page, with the widgets it made (never one per row). No speaker is selected,
// so the page's request goes nowhere and only the stored list is measured.

#include "model/content/ZQMusicItem.h"
#include "model/content/ZQMusicItemsList.h"
#include "model/sources/ZQDMSSource.h"
#include "ui/library/ZQUICSubFolderContentViewController.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>

namespace {

// Builds one in-memory server with a single stored folder and opens pages on it. Every benchmark
// creates the application first, then gets its pages from makeServerFolderPage, and all pages
// share the same server. Loading, first drawing and scrolling are timed separately, with set-up
// kept out of the clock where it would hide the step being measured.
constexpr int kServerFolderItems = 10000;

QApplication &serverFolderApplication()
{
    // Static because QApplication keeps references to argc and argv for its whole life.
    static int argc = 1;
    static char name[] = "bench_server_folder_page";
    static char *argv[] = {name, nullptr};
    static QApplication *app = [] {
        // Has to be set before the constructor runs, since that is when Qt picks its platform
        // plugin.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

// The server, with folder "17" stored: a tenth sub-folders, the rest songs.
std::shared_ptr<ZQDMSSource> serverWithStoredFolder()
{
    // Built on the first call and kept until the program ends, so later pages do not pay for
    // creating 10,000 items.
    static const std::shared_ptr<ZQDMSSource> server = [] {
        auto made = std::make_shared<ZQDMSSource>(QStringLiteral("NAS"), QStringLiteral("uuid:nas"));
        auto list = std::make_shared<ZQMusicItemsList>(kServerFolderItems, QStringLiteral("folder"), QStringLiteral("17"),
                                                       QString());
        // Matches the number of items the loop adds; keep the two equal.
        list->setTotalCount(kServerFolderItems);
        for (int i = 0; i < kServerFolderItems; ++i) {
            auto item = ZQMusicItem::musicItemWithArtist(QStringLiteral("Artist %1").arg(i % 97),
                                                         QStringLiteral("Title %1").arg(i), QString(), QString(), 0, 0);
            // Items 0, 10, 20 and so on are containers: 1,000 of them beside 9,000 audio items.
            item->setType(i % 10 == 0 ? QStringLiteral("CONTAINER") : QStringLiteral("AUDIO"));
            item->setMediaId(QStringLiteral("id%1").arg(i));
            list->addMusicItem(item);
        }
        made->musicItemListCollection()->addMusicItemsList(list);
        return made;
    }();
    return server;
}

std::shared_ptr<ZQDevicesUICSubFolderContentViewController> makeServerFolderPage()
{
    auto page = std::make_shared<ZQDevicesUICSubFolderContentViewController>();
    page->setContentKey(QStringLiteral("folder17"));
    // The same "17" the stored list was created with. Keys and source are set before the view is
    // loaded.
    page->setFetchingKey(QStringLiteral("17"));
    page->setSource(serverWithStoredFolder());
    page->loadViewIfNeeded();
    page->view()->resize(1000, 700);
    page->updateContentFromSpeaker(nullptr);
    return page;
}

void BM_LoadServerFolderPage(benchmark::State &state)
{
    serverFolderApplication();
    // Making this page first also builds the shared server, which keeps that cost out of the timed
    // loop.
    auto kept = makeServerFolderPage();
    state.counters["rows"] = double(kept->contentItems().size());
    // After SkipWithError the loop below runs no passes, so no early return is needed.
    if (kept->contentItems().size() != kServerFolderItems)
        state.SkipWithError("the page does not list the stored folder");
    for (auto _ : state) {
        auto page = makeServerFolderPage();
        benchmark::DoNotOptimize(page->contentItems().size());
    }
}

void BM_ShowServerFolderPage(benchmark::State &state)
{
    serverFolderApplication();
    for (auto _ : state) {
        state.PauseTiming();
        // A new page for each pass, so that every draw measured is a first draw.
        auto page = makeServerFolderPage();
        state.ResumeTiming();
        page->view()->show();
        page->view()->repaint();
        QApplication::processEvents();
        state.PauseTiming();
        // The page is destroyed and its pending events handled while the clock is stopped, so they
        // do not count towards the next pass.
        page.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_PageScrollServerFolderPage(benchmark::State &state)
{
    serverFolderApplication();
    auto page = makeServerFolderPage();
    // Taken after the page is built but before it is shown, so widgets_shown counts just what
    // showing adds.
    const auto widgetsBefore = QApplication::allWidgets().size();
    page->view()->show();
    QApplication::processEvents();
    const auto widgetsShown = QApplication::allWidgets().size();
    auto *area = qobject_cast<QAbstractScrollArea *>(page->responderView());
    QScrollBar *bar = area ? area->verticalScrollBar() : nullptr;
    // A maximum of 0 means all rows fit and there is nothing to scroll.
    if (!bar || bar->maximum() <= 0) {
        state.SkipWithError("no scrolling table");
        return;
    }
    for (auto _ : state) {
        // Goes back to the top when a full step would pass the end. With a step of 20 and a
        // maximum of 90 the values run 0, 20, 40, 60, 80, 0.
        bar->setValue(bar->value() + bar->pageStep() > bar->maximum() ? 0 : bar->value() + bar->pageStep());
        // Draws immediately, so each pass pays for exactly one requested page.
        page->responderView()->repaint();
    }
    state.counters["pages_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["widgets_shown"] = double(widgetsShown - widgetsBefore);
    state.counters["widgets_added_scrolling"] = double(QApplication::allWidgets().size() - widgetsShown);
}

} // namespace

// Wall-clock time is reported instead of CPU time.
BENCHMARK(BM_LoadServerFolderPage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShowServerFolderPage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PageScrollServerFolderPage)->Unit(benchmark::kMicrosecond)->UseRealTime();
