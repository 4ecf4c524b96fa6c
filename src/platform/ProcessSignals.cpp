/*
 * Turns termination signals into a Qt signal through a pipe: the handler writes the signal number
 * as one byte, and a socket notifier on the read end wakes the event loop, which emits it. The
 * descriptors are global because a handler gets no context pointer, and they also mark that an
 * instance is active.
 */
#include "platform/ProcessSignals.h"

#include "platform/Log.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace qm {

namespace {

void brokenPipe(int)
{
    // The handler may interrupt code that is about to read errno, so its own write must not change
    // it.
    const int saved = errno;
    [[maybe_unused]] const auto written = ::write(2, kBrokenPipeLine, std::strlen(kBrokenPipeLine));
    errno = saved;
}

// The write end is read by the signal handler, so it is a plain int set before the handlers.
int g_signalPipe[2] = {-1, -1};

void termination(int signalNumber)
{
    const int saved = errno;
    // The numbers fit in a byte: SIGINT is 2 and SIGTERM is 15.
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const auto written = ::write(g_signalPipe[1], &byte, 1);
    errno = saved;
}

void setHandler(int signalNumber, void (*handler)(int))
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signalNumber, &action, nullptr);
}

} // namespace

void installBrokenPipeLogger()
{
    setHandler(SIGPIPE, brokenPipe);
}

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{
    // A second instance gets no notifier, so its destructor leaves the first one's handlers and
    // pipe alone.
    if (g_signalPipe[0] >= 0) {
        log("Termination signals are caught already");
        return;
    }
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        log(QStringLiteral("Termination signals not caught: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        return;
    }
    m_notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readSignal);
    // Installed last, when the pipe is ready to be written.
    setHandler(SIGTERM, termination);
    setHandler(SIGINT, termination);
}

TerminationSignals::~TerminationSignals()
{
    if (!m_notifier)
        return;
    // Default actions return before the pipe closes, so no handler writes to a closed descriptor.
    setHandler(SIGTERM, SIG_DFL);
    setHandler(SIGINT, SIG_DFL);
    delete m_notifier;
    ::close(g_signalPipe[0]);
    ::close(g_signalPipe[1]);
    g_signalPipe[0] = g_signalPipe[1] = -1;
}

void TerminationSignals::readSignal()
{
    unsigned char byte = 0;
    // The pipe is non-blocking: once it is empty, read() returns -1 and the loop ends.
    while (::read(g_signalPipe[0], &byte, 1) == 1)
        emit terminationRequested(int(byte));
}

} // namespace qm
