#pragma once
// The process's signals:
// - a broken pipe (a write to a connection the peer closed) is logged as "SigPipe Occured" and the
//   process goes on;
// - SIGTERM and SIGINT become a Qt signal on the main thread, so that the application ends in
//   order (its handler runs outside the signal context).

#include <QObject>

class QSocketNotifier;

namespace qm {

// The line the broken-pipe handler writes (with write(2), safe in a signal handler).
inline constexpr const char *kBrokenPipeLine = "SigPipe Occured\n";

// Installs the broken-pipe handler for the whole process.
void installBrokenPipeLogger();

class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    // One per process; catches SIGTERM and SIGINT until it goes (the default action comes back).
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    bool isInstalled() const { return m_notifier != nullptr; }

signals:
    void terminationRequested(int signalNumber);

private:
    void readSignal();

    QSocketNotifier *m_notifier = nullptr;
};

} // namespace qm
