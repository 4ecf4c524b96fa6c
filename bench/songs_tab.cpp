// The Songs tab over a library of 10,000 songs: the time to load the whole list into the tab,
// to show it and to scroll it page by page, the memory the loaded tab takes, and the widgets it
// made (never one per row).

#include "fakes/FakeLocalLibrary.h"
#include "ui/library/ZQMyMacSongsViewControllers.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QScrollBar>

namespace {

constexpr int kSongs = 10000;

QApplication &application()
{
    static int argc = 1;
    static char name[] = "bench_songs_tab";
    static char *argv[] = {name, nullptr};
    static QApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

long residentKiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * 4 : 0;
}

qm::fakes::FakeLocalLibrary &library()
{
    static qm::fakes::FakeLocalLibrary *made = [] {
        auto *fake = new qm::fakes::FakeLocalLibrary;
        for (int i = 0; i < kSongs; ++i)
            fake->addSong(QStringLiteral("Song %1").arg(i), QStringLiteral("Artist %1").arg(i % 300),
                          QStringLiteral("Album %1").arg(i % 900));
        return fake;
    }();
    return *made;
}

std::shared_ptr<ZQMyMacSongsStackedViewController> makeTab()
{
    auto stack = std::make_shared<ZQMyMacSongsStackedViewController>();
    stack->loadViewIfNeeded();
    stack->view()->resize(1000, 700);
    return stack;
}

void BM_LoadSongsTab(benchmark::State &state)
{
    application();
    library();
    const long before = residentKiB();
    for (auto _ : state) {
        auto stack = makeTab();
        benchmark::DoNotOptimize(stack->contentItems().size());
    }
    auto kept = makeTab();
    state.counters["loaded_tab_KiB"] = double(residentKiB() - before);
    state.counters["songs"] = double(kept->contentItems().size());
}

void BM_ShowAndScrollSongsTab(benchmark::State &state)
{
    application();
    library();
    auto stack = makeTab();
    const auto widgetsBefore = QApplication::allWidgets().size();
    stack->view()->show();
    QApplication::processEvents();
    state.counters["widgets_shown"] = double(QApplication::allWidgets().size() - widgetsBefore);
    QScrollBar *bar = stack->responderView() ? static_cast<QAbstractScrollArea *>(stack->responderView())->verticalScrollBar()
                                             : nullptr;
    if (!bar) {
        state.SkipWithError("no table");
        return;
    }
    long pages = 0;
    for (auto _ : state) {
        bar->setValue(bar->value() + bar->pageStep() > bar->maximum() ? 0 : bar->value() + bar->pageStep());
        stack->responderView()->repaint();
        ++pages;
    }
    state.counters["pages_per_s"] = benchmark::Counter(double(pages), benchmark::Counter::kIsRate);
    state.counters["widgets_added_scrolling"] = double(QApplication::allWidgets().size() - widgetsBefore);
}

} // namespace

BENCHMARK(BM_LoadSongsTab)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowAndScrollSongsTab)->Unit(benchmark::kMicrosecond);
