#pragma once
// What the benchmarks of list pages share: the offscreen application, the process's resident
// memory, a page shown with its source's list, the widgets a shown page makes, and a table
// scrolled a screen a step.

#include "ProcessTools.h"

#include <benchmark/benchmark.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QByteArray>
#include <QScrollBar>
#include <QSize>

#include <memory>

namespace qm::bench {

// The process's one application, on the offscreen platform; `name` is its program name.
inline QApplication &offscreenApplication(const char *name)
{
    static int argc = 1;
    static QByteArray program(name);
    static char *argv[] = {program.data(), nullptr};
    static QApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

// This process's resident memory, as the other benchmarks read it.
inline long residentKiB() { return statusKiB(getpid(), "VmRSS:"); }

// `page` showing the current list of `source` at `size`, drawn once.
template<class Page, class Source>
std::unique_ptr<Page> shownListPage(std::unique_ptr<Page> page, const std::shared_ptr<Source> &source, QSize size)
{
    page->setSource(source);
    page->loadViewConnections();
    page->view()->resize(size);
    page->view()->show();
    page->didReceiveMusicList(nullptr);
    QCoreApplication::processEvents();
    page->contentTable()->viewport()->repaint();
    return page;
}

// Shows a page made by `show` each iteration and counts the widgets it made; more than 100 means
// a widget per row, which fails the benchmark with `error`.
template<class Show>
void measureShownPage(benchmark::State &state, Show show, const char *error)
{
    const qsizetype widgetsBefore = QApplication::allWidgets().size();
    qsizetype widgets = 0;
    for (auto _ : state) {
        auto page = show();
        widgets = QApplication::allWidgets().size() - widgetsBefore;
        benchmark::DoNotOptimize(page.get());
    }
    QCoreApplication::processEvents();
    state.counters["widgets"] = double(widgets);
    if (widgets > 100)
        state.SkipWithError(error);
}

// Scrolls `table` a screen each iteration, back to the top past the end, and counts the widgets
// scrolling added; the screens scrolled.
inline qint64 scrollScreenByScreen(benchmark::State &state, QAbstractItemView *table)
{
    const qsizetype widgetsShown = QApplication::allWidgets().size();
    QScrollBar *bar = table->verticalScrollBar();
    const int step = bar->pageStep();
    qint64 pages = 0;
    for (auto _ : state) {
        int next = bar->value() + step;
        if (next > bar->maximum())
            next = 0;
        bar->setValue(next);
        table->viewport()->repaint();
        ++pages;
    }
    state.counters["widgets_added"] = double(QApplication::allWidgets().size() - widgetsShown);
    return pages;
}

} // namespace qm::bench
