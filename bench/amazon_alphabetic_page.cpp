// The Amazon artists page (an alphabetic list page) showing 10,000 artists of its source's current
// list: the time to show the list in its letter sections (didReceiveMusicList), to scroll through
// it page by page, and to rebuild the sections when a further page of 40 arrives; the widgets it
// made (a handful: one cell widget per cell kind, drawn in each row's place, no widget per row).

#include "model/content/ZQMusicItem.h"
#include "model/sources/ZQServiceCPMSources.h"
#include "ui/services/ZQAmazonListItemViewControllers.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/widgets/tables/ZQCustomMenuTableView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>

#include <memory>

namespace {

constexpr int kArtists = 10000;
constexpr int kFurtherPage = 40;

QApplication &application()
{
    static int argc = 1;
    static char name[] = "bench_amazon_alphabetic_page";
    static char *argv[] = {name, nullptr};
    static QApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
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
    auto page = std::make_unique<ZQAmazonArtistsListItemViewController>(QString(kZQContentTableView));
    page->setSource(source);
    page->loadViewConnections();
    page->view()->resize(640, 480);
    page->view()->show();
    page->didReceiveMusicList(nullptr);
    QCoreApplication::processEvents();
    page->contentTable()->viewport()->repaint();
    return page;
}

void BM_ShowAmazonAlphabeticPage(benchmark::State &state)
{
    application();
    auto source = sourceWithArtists();
    const qsizetype widgetsBefore = QApplication::allWidgets().size();
    qsizetype widgets = 0;
    size_t sections = 0;
    for (auto _ : state) {
        auto page = showPage(source);
        widgets = QApplication::allWidgets().size() - widgetsBefore;
        sections = page->contentTable()->sectionedTableViewController()->sectionedDictionary().size();
        benchmark::DoNotOptimize(page.get());
    }
    QCoreApplication::processEvents();
    state.counters["widgets"] = double(widgets);
    state.counters["sections"] = double(sections);
    if (widgets > 100)
        state.SkipWithError("the page made a widget per row");
}

void BM_ScrollAmazonAlphabeticPage(benchmark::State &state)
{
    application();
    auto page = showPage(sourceWithArtists());
    const qsizetype widgetsShown = QApplication::allWidgets().size();
    QScrollBar *bar = page->contentTable()->verticalScrollBar();
    const int step = bar->pageStep();
    qint64 pages = 0;
    for (auto _ : state) {
        int next = bar->value() + step;
        if (next > bar->maximum())
            next = 0;
        bar->setValue(next);
        page->contentTable()->viewport()->repaint();
        ++pages;
    }
    state.counters["pages_per_s"] = benchmark::Counter(double(pages), benchmark::Counter::kIsRate);
    state.counters["widgets_added"] = double(QApplication::allWidgets().size() - widgetsShown);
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
