// A TuneIn list page and a Deezer track table showing 10,000 items of its source's current list: the time to show the list
// (didReceiveMusicList) and to scroll through it page by page, the memory it takes, and the
// widgets it made (a handful: one cell widget per cell kind, drawn in each row's place).

#include "OffscreenPages.h"
#include "model/content/ZQMusicItem.h"
#include "model/sources/ZQServiceCPMSources.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/services/ZQTuneInBaseItemViewController.h"
#include "ui/services/tracks/ZQServiceTracksItemViewControllers.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>

namespace {

// Builds sources already filled with synthetic items, hands them to the real list pages offscreen,
// and measures memory, showing and scrolling with Google Benchmark. A source is filled first and
// then passed to a show function, which returns an owned page for the benchmark to time or scroll.
// The TuneIn page and the Deezer track table follow the same path with their own source and
// controller types. Every benchmark calls application() first, because Qt widgets need a
// QApplication and a filter may run any one benchmark alone.
constexpr int kItems = 10000;

QApplication &application()
{
    return qm::bench::offscreenApplication("bench_service_list_page");
}

// Stations and categories, as a long TuneIn list holds them (no picture addresses: no fetches).
std::shared_ptr<ZQTuneInCPMSource> sourceWithItems()
{
    auto source = std::make_shared<ZQTuneInCPMSource>(QStringLiteral("TuneIn"), QStringLiteral("TuneIn"));
    ZQCPMSource::Items items;
    items.reserve(kItems);
    for (int i = 0; i < kItems; ++i) {
        auto item = std::make_shared<ZQMusicItem>();
        item->setTitle(QStringLiteral("Station number %1").arg(i));
        item->setMediaId(QStringLiteral("s%1").arg(i));
        item->setContentId(QString::number(i));
        // Two item types are mixed through the list: indexes 0, 10, 20 and so on get "0", the rest
        // "2", so 1,000 of the 10,000 differ from their neighbours.
        item->setType(i % 10 == 0 ? QStringLiteral("0") : QStringLiteral("2"));
        items.append(item);
    }
    source->setCurrentRadioList(items);
    // Both counts equal the list length, so the source describes a list that is already complete.
    source->setCurrentItemsCount(kItems);
    source->setTotalItemsCount(kItems);
    return source;
}

std::unique_ptr<ZQTuneInBaseItemViewController> showPage(const std::shared_ptr<ZQTuneInCPMSource> &source)
{
    return qm::bench::shownListPage(std::make_unique<ZQTuneInBaseItemViewController>(QString(kZQContentTableView)),
                                    source, QSize(640, 480));
}

void BM_ServiceListPageMemory(benchmark::State &state)
{
    application();
    for (auto _ : state) {
        // Resident size is read three times, so the cost of the items and the cost of the page
        // over them are reported apart.
        const long start = qm::bench::residentKiB();
        auto source = sourceWithItems();
        const long withItems = qm::bench::residentKiB();
        auto page = showPage(source);
        const long shown = qm::bench::residentKiB();
        state.counters["items_KiB"] = double(withItems - start);
        state.counters["shown_page_KiB"] = double(shown - withItems);
    }
}

void BM_ShowServiceListPage(benchmark::State &state)
{
    application();
    auto source = sourceWithItems();
    // The source is built once, outside the lambda, so each new page shares it and filling the
    // list is not part of making a page.
    qm::bench::measureShownPage(state, [&] { return showPage(source); }, "the page made a widget per row");
}

void BM_ScrollServiceListPage(benchmark::State &state)
{
    application();
    auto page = showPage(sourceWithItems());
    const qint64 pages = qm::bench::scrollScreenByScreen(state, page->contentTable());
    // kIsRate divides the count by the elapsed time: 500 pages in 2 s are reported as 250.
    state.counters["pages_per_s"] = benchmark::Counter(double(pages), benchmark::Counter::kIsRate);
}

// ---- the track table: an album header item and 10,000 tracks.

std::shared_ptr<ZQDeezerCPMSource> sourceWithTracks()
{
    auto source = std::make_shared<ZQDeezerCPMSource>(QStringLiteral("Deezer"), QStringLiteral("Deezer"));
    ZQCPMSource::Items items;
    // One place more than the tracks, for the album item that goes in first; track i therefore
    // sits at index i + 1.
    items.reserve(kItems + 1);
    auto album = std::make_shared<ZQMusicItem>();
    album->setType(QStringLiteral("11"));
    album->setTitle(QStringLiteral("Album"));
    items.append(album);
    for (int i = 0; i < kItems; ++i) {
        auto item = std::make_shared<ZQMusicItem>();
        item->setTitle(QStringLiteral("Track number %1").arg(i));
        // The remainders repeat names across rows: track 100 gets "Artist 3" and "Album 7".
        item->setArtist(QStringLiteral("Artist %1").arg(i % 97));
        item->setAlbum(QStringLiteral("Album %1").arg(i % 31));
        item->setMediaId(QStringLiteral("t%1").arg(i));
        item->setContentId(QString::number(i));
        item->setType(QStringLiteral("audio"));
        items.append(item);
    }
    source->setCurrentRadioList(items);
    // Taken from the list rather than kItems, so the album item is counted too: 10,001.
    source->setCurrentItemsCount(quint64(items.size()));
    source->setTotalItemsCount(quint64(items.size()));
    return source;
}

std::unique_ptr<ZQDeezerTracksItemViewController> showTrackTable(const std::shared_ptr<ZQDeezerCPMSource> &source)
{
    return qm::bench::shownListPage(std::make_unique<ZQDeezerTracksItemViewController>(
                                        QString::fromLatin1(kZQDeezerArtTrackArtistItemViewControllerNibName)),
                                    source, QSize(760, 520));
}

void BM_ShowTrackTable(benchmark::State &state)
{
    application();
    auto source = sourceWithTracks();
    qm::bench::measureShownPage(state, [&] { return showTrackTable(source); }, "the track table made a widget per row");
}

void BM_ScrollTrackTable(benchmark::State &state)
{
    application();
    auto page = showTrackTable(sourceWithTracks());
    // The returned page count is dropped here; this benchmark reports no rate counter.
    qm::bench::scrollScreenByScreen(state, page->contentTable());
}

} // namespace

// One iteration only: a second could reuse memory freed by the first and show too little growth,
// and the counters keep just the last values assigned. Benchmarks run in registration order by
// default, so this one measures before the others have grown the process.
BENCHMARK(BM_ServiceListPageMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowServiceListPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollServiceListPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShowTrackTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollTrackTable)->Unit(benchmark::kMicrosecond);
