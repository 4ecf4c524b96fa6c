// A list of 10,000 music items in the music-items table: the time to show it and to scroll through
// it page by page, the memory the shown list takes, and the widgets it made (a handful, never one
// per row: cells are one filled widget per column drawn in each row's place).

#include "OffscreenPages.h"
#include "model/content/ZQMusicItem.h"
#include "ui/widgets/tables/ZQCustomMenuTableView.h"
#include "ui/widgets/tables/ZQSectionedTableViewController.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>
#include <QScrollBar>

#include <memory>
#include <vector>

namespace {

// Shows one generated list through a real table, with SongsPage as both its data source and its
// delegate. showList wires the items, the controller and the page to the table and forces a first
// draw. The three benchmarks build on it to measure memory, showing and scrolling. SongsPage
// counts the cells it fills, which the scroll benchmark turns into a cost per page.
constexpr int kItems = 10000;

// Each benchmark calls this first, since Qt allows no widget before the application object exists.
QApplication &application()
{
    return qm::bench::offscreenApplication("bench_music_items_table");
}

// The cell a list page fills for the row asked for.
class TextCell : public QWidget
{
public:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(QColor(255, 255, 255, 153));
        painter.drawText(rect().adjusted(5, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
    }
    QString text;
};

// Serves the whole table from two cells, one per text column. A returned cell holds its row's text
// just until the next request for the same column, so the table has to draw it before asking
// again.
class SongsPage : public ZQTableViewDataSource, public ZQTableViewDelegate
{
public:
    explicit SongsPage(const QVariantList &items) : items(items) {}

    QWidget *tableViewViewForTableColumn(ZQSectionedTableView *, const ZQTableColumn *column, int row) override
    {
        // The checkbox column gets no cell and is left out of fills; its state comes from
        // tableViewObjectValue.
        if (!column || column->identifier() == QLatin1String("Checkbox"))
            return nullptr;
        ++fills;
        const auto item = items.at(row).value<std::shared_ptr<ZQMusicItem>>();
        TextCell &cell = column->identifier() == QLatin1String("Song") ? song : artist;
        cell.text = column->identifier() == QLatin1String("Song") ? item->title() : item->artist();
        return &cell;
    }
    std::optional<QVariant> tableViewObjectValue(ZQSectionedTableView *, const ZQTableColumn *, int row) override
    {
        // Rows 0, 3, 6 and so on are true, whichever column asks.
        return QVariant(row % 3 == 0);
    }

    QVariantList items;
    TextCell song, artist;
    qint64 fills = 0;
};

// Artists repeat every 97 items and albums every 31: item 100 is "Song number 100" by "Artist 3"
// on "Album 7".
QVariantList musicItems()
{
    QVariantList items;
    items.reserve(kItems);
    for (int i = 0; i < kItems; ++i) {
        auto item = ZQMusicItem::musicItemWithArtist(QStringLiteral("Artist %1").arg(i % 97),
                                                     QStringLiteral("Song number %1").arg(i),
                                                     QStringLiteral("Album %1").arg(i % 31), QString(), 0, 180000);
        items.append(QVariant::fromValue(item));
    }
    return items;
}

// Members are destroyed in reverse order, so the table goes before the page it points to. Keep
// page declared ahead of table.
struct ShownList
{
    std::unique_ptr<SongsPage> page;
    std::unique_ptr<ZQMusicItemsTableView> table;
    std::shared_ptr<ZQSectionedTableViewController> controller;
};

ShownList showList(const QVariantList &items)
{
    ShownList list;
    list.page = std::make_unique<SongsPage>(items);
    list.table = std::make_unique<ZQMusicItemsTableView>();
    list.table->resize(640, 480);
    list.table->addTableColumn(QStringLiteral("Checkbox"), QString(), 20);
    list.table->addTableColumn(QStringLiteral("Song"), QStringLiteral("Song"), 300);
    list.table->addTableColumn(QStringLiteral("Artist"), QStringLiteral("Artist"), 300);
    list.table->setFirstColumnType(1);
    list.controller = std::make_shared<ZQSectionedTableViewController>();
    list.controller->setContentItems(items);
    list.table->setSectionedTableViewController(list.controller);
    // The table gets raw pointers to the page. They stay valid when the list is returned, because
    // moving a unique_ptr does not move the object it owns.
    list.table->setDelegate(list.page.get());
    list.table->setDataSource(list.page.get());
    list.table->reloadData();
    list.table->show();
    QCoreApplication::processEvents();
    // repaint draws at once instead of queuing an update, so the first draw falls inside the
    // caller's measurement.
    list.table->viewport()->repaint();
    return list;
}

// Runs once, first: the resident memory the 10,000 items take, then what showing them adds.
void BM_MusicItemsListMemory(benchmark::State &state)
{
    application();
    for (auto _ : state) {
        // Read after the application exists, so that Qt's own start-up memory is not charged to
        // the items.
        const long start = qm::bench::residentKiB();
        const QVariantList items = musicItems();
        const long withItems = qm::bench::residentKiB();
        ShownList list = showList(items);
        const long shown = qm::bench::residentKiB();
        state.counters["items_KiB"] = double(withItems - start);
        state.counters["shown_list_KiB"] = double(shown - withItems);
    }
}

void BM_ShowMusicItemsList(benchmark::State &state)
{
    application();
    const QVariantList items = musicItems();
    // Taken before any list exists; the count inside the loop is read while the list is still
    // alive, and the last pass sets the counter.
    const qsizetype widgetsBefore = QApplication::allWidgets().size();
    qsizetype widgets = 0;
    for (auto _ : state) {
        ShownList list = showList(items);
        widgets = QApplication::allWidgets().size() - widgetsBefore;
        benchmark::DoNotOptimize(list.table.get());
    }
    QCoreApplication::processEvents();
    state.counters["widgets"] = double(widgets);
    if (widgets > 100)
        state.SkipWithError("the list made a widget per row");
}

void BM_ScrollMusicItemsList(benchmark::State &state)
{
    application();
    ShownList list = showList(musicItems());
    // Leaves out the cells filled while the list was first shown.
    const qint64 fillsBefore = list.page->fills;
    const qint64 pages = qm::bench::scrollScreenByScreen(state, list.table.get());
    state.counters["pages_per_s"] = benchmark::Counter(double(pages), benchmark::Counter::kIsRate);
    // Checkbox cells are not in this figure: 20 rows drawn once count as 40 cells. With no pages
    // scrolled the counter is 0 instead of a division by zero.
    state.counters["cells_per_page"] = pages ? double(list.page->fills - fillsBefore) / double(pages) : 0;
}

} // namespace

// A second pass could reuse memory freed by the first and report too small a growth, hence the
// single iteration.
BENCHMARK(BM_MusicItemsListMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowMusicItemsList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollMusicItemsList)->Unit(benchmark::kMicrosecond);
