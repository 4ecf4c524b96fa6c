// A list of 10,000 songs drawn through row views and one cell view per column kind: showing it
// (first frame), scrolling it a screen at a time, the row views alive and the heap it holds. Rows
// and cells are painted, never made as widgets per row.

#include "ui/platform/TableRowView.h"
#include "ui/widgets/ZQCustomImageTextCellView.h"
#include "ui/widgets/ZQSongsTableRowView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>

#include <malloc.h>

namespace {

constexpr int kSongs = 10000;

QApplication &application()
{
    static QApplication *app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "bench_song_rows";
        static char *argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *app;
}

double heapKiB()
{
    return double(mallinfo2().uordblks) / 1024.0;
}

// The page's part: a table over its songs, row views from the song row class, and one cell view
// it fills for whichever row is drawn.
struct SongList
{
    QTableView table;
    QStandardItemModel model{kSongs, 2};
    ZQCustomImageWithDescriptionsTextCellView cell;
    qm::ui::TableRowViewHost *host = nullptr;

    SongList()
    {
        table.verticalHeader()->hide();
        table.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        table.verticalHeader()->setDefaultSectionSize(33);
        table.setModel(&model);
        table.setColumnWidth(0, 600);
        host = new qm::ui::TableRowViewHost(&table, [](int) { return std::make_shared<ZQSongsTableRowView>(); });
        auto *delegate = new qm::ui::TableItemDelegate(host, &table);
        delegate->setCellViewProvider([this](int column, int row) -> QWidget * {
            if (column != 0)
                return nullptr;
            cell.textView()->setText(QString("Song number %1").arg(row));
            cell.centerTextView()->setText(QString("Artist %1").arg(row % 700));
            cell.rightTextView()->setText(QString("Album %1").arg(row % 900));
            cell.setPlaying(row == 42);
            return &cell;
        });
        table.setItemDelegate(delegate);
        table.resize(900, 700);
    }
};

void BM_ShowSongList(benchmark::State &state)
{
    application();
    double memory = 0;
    int rowViews = 0;
    for (auto _ : state) {
        const double before = heapKiB();
        SongList list;
        list.table.show();
        const QPixmap frame = list.table.grab();
        benchmark::DoNotOptimize(frame);
        memory = heapKiB() - before - double(frame.width()) * frame.height() * 4 / 1024.0;
        rowViews = list.host->availableRowViewCount();
    }
    state.counters["rows"] = kSongs;
    state.counters["row_views"] = rowViews;
    state.counters["heap_KiB"] = memory;
}

void BM_ScrollSongList(benchmark::State &state)
{
    application();
    SongList list;
    list.table.show();
    QCoreApplication::processEvents();
    QScrollBar *bar = list.table.verticalScrollBar();
    const int page = bar->pageStep();
    for (auto _ : state) {
        const int next = bar->value() + page;
        bar->setValue(next > bar->maximum() ? 0 : next);
        list.table.viewport()->repaint();
    }
    state.counters["rows"] = kSongs;
    state.counters["row_views"] = list.host->availableRowViewCount();
    state.counters["child_widgets"] = double(list.table.findChildren<QWidget *>().size());
}

} // namespace

BENCHMARK(BM_ShowSongList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollSongList)->Unit(benchmark::kMicrosecond);
