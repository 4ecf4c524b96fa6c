// A grid of 10,000 albums: showing it (content set, laid out, first frame painted), scrolling it
// a screen at a time, and the heap it holds (tiles, layout, model; the items themselves are made
// before and not counted). Tiles are objects the grid's delegate paints,
// never widgets, so the grid keeps a fixed few child widgets whatever its content.

#include "model/content/ZQMusicItem.h"
#include "ui/widgets/ZQAlbumsCollectionView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>

#include <malloc.h>

namespace {

constexpr int kAlbums = 10000;

QApplication &application()
{
    static QApplication *app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "bench_collection_grid";
        static char *argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *app;
}

// Heap bytes in use, in KiB.
double heapKiB()
{
    return double(mallinfo2().uordblks) / 1024.0;
}

std::vector<std::shared_ptr<ZQMusicItem>> albums()
{
    QImage cover(120, 120, QImage::Format_ARGB32);
    cover.fill(QColor(90, 90, 90));
    std::vector<std::shared_ptr<ZQMusicItem>> items;
    items.reserve(kAlbums);
    for (int i = 0; i < kAlbums; ++i) {
        auto item = ZQMusicItem::musicItemWithArtist(QString("Artist %1").arg(i % 700),
                                                     QString("Album number %1").arg(i), "", "", 0, 0);
        item->setAlbumThumbnail(cover);
        items.push_back(item);
    }
    return items;
}

void BM_ShowAlbumGrid(benchmark::State &state)
{
    application();
    const auto items = albums();
    double memory = 0;
    int childWidgets = 0;
    for (auto _ : state) {
        const double before = heapKiB();
        ZQAlbumsCollectionView grid;
        grid.resize(900, 700);
        grid.setContent(items);
        grid.show();
        const QPixmap frame = grid.grab();
        benchmark::DoNotOptimize(frame);
        memory = heapKiB() - before - double(frame.width()) * frame.height() * 4 / 1024.0;
        childWidgets = int(grid.findChildren<QWidget *>().size());
    }
    state.counters["tiles"] = kAlbums;
    state.counters["child_widgets"] = childWidgets;
    state.counters["heap_KiB"] = memory;
}

void BM_ScrollAlbumGrid(benchmark::State &state)
{
    application();
    ZQAlbumsCollectionView grid;
    grid.resize(900, 700);
    grid.setContent(albums());
    grid.show();
    QCoreApplication::processEvents();
    QScrollBar *bar = grid.verticalScrollBar();
    const int page = grid.viewport()->height();
    for (auto _ : state) {
        const int next = bar->value() + page;
        bar->setValue(next > bar->maximum() ? 0 : next);
        grid.viewport()->repaint();
    }
    state.counters["tiles"] = kAlbums;
    state.counters["child_widgets"] = double(grid.findChildren<QWidget *>().size());
}

} // namespace

BENCHMARK(BM_ShowAlbumGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollAlbumGrid)->Unit(benchmark::kMicrosecond);
