#pragma once
// The application's modal loop: runModal(window) shows the window application-modal and spins a
// nested event loop until stopModal(); runs nest, and stopping the inner one returns to the outer.
// A modal session makes a window application-modal without blocking the caller.

#include <QPointer>
#include <QWidget>

#include <vector>

class QEventLoop;

namespace qm::ui {

class ModalRunner
{
public:
    // The platform's modal responses.
    static constexpr int kResponseStop = -1000;
    static constexpr int kResponseAbort = -1001;

    static ModalRunner &instance();

    // Returns the code given to stopModal(); kResponseAbort when the window is destroyed while it
    // runs (a run for a window that is gone would never end).
    int runModal(QWidget *window);
    // Ends the innermost run; nothing when none runs. For the window's own buttons (OK, Cancel),
    // which only the innermost run's window can take.
    void stopModal(int code = kResponseStop);
    // Ends the run of `window`, wherever it is in the stack (an inner run goes on until it ends
    // itself; the outer returns after it). Nothing when `window` runs none: a window's close or a
    // callback about one window never ends another's run. True when a run was ended.
    bool stopModalFor(const QWidget *window, int code = kResponseStop);
    // Ends every run at once with kResponseAbort (the process is quitting: no question of a
    // window is to be answered).
    void abortAll();

    using Session = quint64;
    Session beginModalSession(QWidget *window);
    void endModalSession(Session session);

    int runDepth() const { return int(m_runs.size()); }
    // Whether `window` runs modally now (at any depth).
    bool isRunning(const QWidget *window) const;
    // The window of the innermost run, or nullptr.
    QWidget *modalWindow() const;
    bool hasSession(Session session) const;

private:
    struct Run
    {
        QPointer<QWidget> window;
        QEventLoop *loop = nullptr;
        bool stopped = false;
        int code = kResponseStop;
    };
    struct SessionEntry
    {
        Session id = 0;
        QPointer<QWidget> window;
        Qt::WindowModality previous = Qt::NonModal;
    };

    std::vector<Run *> m_runs;
    std::vector<SessionEntry> m_sessions;
    Session m_nextSession = 1;
};

// Shows `window` with the given modality, re-showing it when it is already visible (Qt reads the
// modality only when a window is shown). Gives the previous modality.
Qt::WindowModality showWithModality(QWidget *window, Qt::WindowModality modality);

} // namespace qm::ui
