#pragma once
// A program a test starts (a peer such as dbus-daemon, a checker such as xmllint, the application
// itself), with its standard output and error read back. Started with posix_spawn, not QProcess:
// Qt 6.4's QProcess starts its child with clone(CLONE_VM | CLONE_VFORK), and the child's calls,
// made in the starting process's memory, change ThreadSanitizer's state of the starting thread,
// which then loses its later locks (false races) or is taken for a forked child and stopped when
// it starts a thread. glibc's posix_spawn child makes no call the checker intercepts.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <sys/types.h>

namespace qm::test {

class ChildProcess
{
public:
    // Standard error read as standard output is, or sent to /dev/null (a long-lived child that
    // nobody reads after its start, whose messages could otherwise fill the pipe and stop it).
    enum class Errors { Read, Discarded };
    // `program` is looked up in PATH when it has no slash. `environment` ("NAME=value" entries)
    // is the child's whole environment; empty, it gets ours. Standard input is /dev/null.
    ChildProcess(const QString &program, const QStringList &arguments, const QStringList &environment = {},
                 Errors errors = Errors::Read);
    // A child still running is ended (SIGTERM, then SIGKILL after 5 s) and reaped.
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    bool started() const { return m_pid > 0; }

    // The next line of standard output without its newline; nothing at its end or when none
    // came within `timeout`.
    std::optional<QByteArray> readLine(std::chrono::milliseconds timeout);

    // Reads its outputs until the child has ended. False when it still ran after `timeout`: it
    // is then killed and reaped.
    bool waitForFinished(std::chrono::milliseconds timeout);

    // True once the child has ended (it is then reaped); never waits and never ends it.
    bool hasFinished() { return started() && reap(false); }

    void terminate() const;

    // What has been read so far (all of it once the child has finished).
    const QByteArray &standardOutput() const { return m_out; }
    const QByteArray &standardError() const { return m_err; }
    // Ended by a signal (abort, segfault, kill).
    bool crashed() const { return m_crashed; }
    int exitCode() const { return m_exitCode; }

private:
    // Reads what is ready on the open pipes, waiting up to `wait`; false when both are closed.
    bool readSome(std::chrono::milliseconds wait);
    // Reaps the child if it has ended (or, with `block`, once it does).
    bool reap(bool block);

    pid_t m_pid = -1;
    int m_outFd = -1;
    int m_errFd = -1;
    QByteArray m_out;
    QByteArray m_err;
    qsizetype m_lineStart = 0; // how much of m_out readLine has handed out
    bool m_reaped = false;
    bool m_crashed = false;
    int m_exitCode = -1;
};

} // namespace qm::test
