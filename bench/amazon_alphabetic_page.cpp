// The Amazon artists page (an alphabetic list page) showing 10,000 artists of its source's current
// list: the time to show the list in its letter sections (didReceiveMusicList), to scroll through
// it page by page, and to rebuild the sections when a further page of 40 arrives; the widgets it
// made (a handful: one cell widget per cell kind, drawn in each row's place, no widget per row).

#include "OffscreenPages.h"
#include "model/content/ZQMusicItem.h"
#include "model/sources/ZQServiceCPMSources.h"
#include "ui/services/ZQAmazonListItemViewControllers.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/widgets/tables/ZQCustomMenuTableView.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>

namespace {

constexpr int kArtists = 10000;
constexpr int kFurtherPage = 40;

QApplication &application()
{
    return qm::bench::offscreenApplication("bench_amazon_alphabetic_page");
}

// Artists whose titles start with every letter in turn (and some with an article), so every
// section grows all along the list, as a service's own order may have it.
ZQCPMSource::Items artists(int from, int count)
{
    static const QString articles[] = {QString(), QStringLiteral("The "), QString(), QStringLiteral("A ")};
    ZQCPMSource::Items items;
    items.reserve(count);
    for (int i = from; i < from + count; ++i) {
        auto item = std::make_shared<ZQMusicItem>();
        const QChar letter(QLatin1Char(char('A' + i % 26)));
        item->setTitle(articles[i % 4] + letter + QStringLiteral("rtist number %1").arg(i));
        item->setAlbum(QString::number(i % 30));
        item->setContentId(QStringLiteral("ar%1").arg(i));
        item->setType(QStringLiteral("3"));
        items.append(item);
    }
    return items;
}

std::shared_ptr<ZQAmazonCPMSource> sourceWithArtists()
{
    auto source = std::make_shared<ZQAmazonCPMSource>(QStringLiteral("Amazon"), QStringLiteral("Amazon"));
    source->setCurrentRadioList(artists(0, kArtists));
    source->setStartItemsIndex(0);
    source->setCurrentItemsCount(kArtists);
    source->setTotalItemsCount(kArtists + kFurtherPage);
    return source;
}

std::unique_ptr<ZQAmazonArtistsListItemViewController> showPage(const std::shared_ptr<ZQAmazonCPMSource> &source)
{
    return qm::bench::shownListPage(std::make_unique<ZQAmazonArtistsListItemViewController>(QString(kZQContentTableView)),
                                    source, QSize(640, 480));
}

void BM_ShowAmazonAlphabeticPage(benchmark::State &state)
{
    application();
    auto source = sourceWithArtists();
    size_t sections = 0;
    qm::bench::measureShownPage(
        state,
        [&] {
            auto page = showPage(source);
            sections = page->contentTable()->sectionedTableViewController()->sectionedDictionary().size();
            return page;
        },
        "the page made a widget per row");
    state.counters["sections"] = double(sections);
}

void BM_ScrollAmazonAlphabeticPage(benchmark::State &state)
{
    application();
    auto page = showPage(sourceWithArtists());
    const qint64 pages = qm::bench::scrollScreenByScreen(state, page->contentTable());
    state.counters["pages_per_s"] = benchmark::Counter(double(pages), benchmark::Counter::kIsRate);
}

// A further page of 40 joins the list: the sections are rebuilt over all 10,040 items.
void BM_FurtherPageRebuildsAmazonSections(benchmark::State &state)
{
    application();
    auto source = sourceWithArtists();
    auto page = showPage(source);
    const ZQCPMSource::Items first = source->currentRadioList();
    const ZQCPMSource::Items further = artists(kArtists, kFurtherPage);
    for (auto _ : state) {
        state.PauseTiming();
        source->setCurrentRadioList(first);
        source->setStartItemsIndex(0);
        source->setCurrentItemsCount(kArtists);
        page->didReceiveMusicList(nullptr);
        source->setCurrentRadioList(first + further);
        source->setStartItemsIndex(kArtists);
        source->setCurrentItemsCount(kArtists + kFurtherPage);
        state.ResumeTiming();
        page->didReceiveMusicList(nullptr);
        page->contentTable()->viewport()->repaint();
    }
    state.counters["rows"] = double(page->contentTable()->numberOfRows());
}

} // namespace

BENCHMARK(BM_ShowAmazonAlphabeticPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollAmazonAlphabeticPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FurtherPageRebuildsAmazonSections)->Unit(benchmark::kMillisecond);
