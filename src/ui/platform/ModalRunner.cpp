/*
 * Makes windows application-modal in two ways: a blocking run with its own nested event loop, or a
 * session that returns to the caller at once. Both show the window through showWithModality() and
 * give it back its former modality at the end. The stop methods only mark a Run and ask its loop
 * to exit; runModal() itself then takes the run off the stack and returns the code.
 */
#include "ui/platform/ModalRunner.h"

#include <QEventLoop>

#include <algorithm>

namespace qm::ui {

Qt::WindowModality showWithModality(QWidget *window, Qt::WindowModality modality)
{
    const Qt::WindowModality previous = window->windowModality();
    if (previous != modality) {
        const bool visible = window->isVisible();
        if (visible)
            window->hide();
        window->setWindowModality(modality);
    }
    window->show();
    window->raise();
    window->activateWindow();
    return previous;
}

namespace {

// Gives a window back the modality it had before a run or session, keeping it shown or hidden.
void restoreModality(QWidget *window, Qt::WindowModality previous)
{
    if (!window || window->windowModality() == previous)
        return;
    const bool visible = window->isVisible();
    if (visible)
        window->hide();
    window->setWindowModality(previous);
    if (visible)
        window->show();
}

} // namespace

ModalRunner &ModalRunner::instance()
{
    static ModalRunner runner;
    return runner;
}

int ModalRunner::runModal(QWidget *window)
{
    if (!window)
        return kResponseAbort;
    QEventLoop loop;
    Run run;
    run.window = window;
    run.loop = &loop;
    // The stack holds pointers to locals of active runModal() calls, so each must be erased before
    // its call returns. Pushing before the window is shown lets a stop made during showing find
    // this run.
    m_runs.push_back(&run);

    const Qt::WindowModality previous = showWithModality(window, Qt::ApplicationModal);
    const auto gone = QObject::connect(window, &QObject::destroyed, &loop, [&run] {
        // A code set by an earlier stop is kept when the window is destroyed afterwards.
        if (!run.stopped) {
            run.stopped = true;
            run.code = kResponseAbort;
            run.loop->exit(0);
        }
    });
    // A stop that came while the window was being shown ends the run at once.
    if (!run.stopped)
        loop.exec(QEventLoop::DialogExec);
    QObject::disconnect(gone);

    m_runs.erase(std::remove(m_runs.begin(), m_runs.end(), &run), m_runs.end());
    restoreModality(run.window, previous);
    return run.code;
}

void ModalRunner::stopModal(int code)
{
    if (m_runs.empty())
        return;
    Run *run = m_runs.back();
    // A stopped run stays on the stack until its loop returns. A second stop in that time is
    // dropped: the first code wins and the outer run is not touched.
    if (run->stopped)
        return;
    // The flag is needed besides exit(), because an exit() made before exec() is lost.
    run->stopped = true;
    run->code = code;
    run->loop->exit(0);
}

bool ModalRunner::stopModalFor(const QWidget *window, int code)
{
    if (!window)
        return false;
    for (auto it = m_runs.rbegin(); it != m_runs.rend(); ++it) {
        Run *run = *it;
        if (run->window != window || run->stopped)
            continue;
        run->stopped = true;
        run->code = code;
        run->loop->exit(0);
        return true;
    }
    return false;
}

bool ModalRunner::isRunning(const QWidget *window) const
{
    return window && std::any_of(m_runs.begin(), m_runs.end(), [&](const Run *run) { return run->window == window; });
}

void ModalRunner::abortAll()
{
    for (Run *run : m_runs) {
        if (run->stopped)
            continue;
        run->stopped = true;
        run->code = kResponseAbort;
        run->loop->exit(0);
    }
}

QWidget *ModalRunner::modalWindow() const
{
    return m_runs.empty() ? nullptr : m_runs.back()->window.data();
}

ModalRunner::Session ModalRunner::beginModalSession(QWidget *window)
{
    if (!window)
        return 0;
    // Ids start at 1, which leaves 0 to mean that no session was begun.
    SessionEntry entry;
    entry.id = m_nextSession++;
    entry.window = window;
    entry.previous = showWithModality(window, Qt::ApplicationModal);
    m_sessions.push_back(entry);
    return entry.id;
}

void ModalRunner::endModalSession(Session session)
{
    auto it = std::find_if(m_sessions.begin(), m_sessions.end(), [&](const SessionEntry &e) { return e.id == session; });
    if (it == m_sessions.end())
        return;
    // Copied because erase() invalidates the iterator; the session is already gone when the window
    // is shown again.
    const SessionEntry entry = *it;
    m_sessions.erase(it);
    restoreModality(entry.window, entry.previous);
}

bool ModalRunner::hasSession(Session session) const
{
    return std::any_of(m_sessions.begin(), m_sessions.end(), [&](const SessionEntry &e) { return e.id == session; });
}

} // namespace qm::ui
