/*
 * Starts a program with its output connected to pipes and gathers what it writes until it ends.
 * readLine and waitForFinished both draw on readSome, which appends to buffers that are kept
 * whole, so lines already handed out still appear in standardOutput. reap records the end of the
 * child once, and after that its process id is neither waited for nor signalled. If starting
 * fails, the process id stays -1 and started() is false. Nothing here is locked, so calls on one
 * object must not overlap.
 */
#include "support/ChildProcess.h"

#include <QFile>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace qm::test {

namespace {

using ChildWaitClock = std::chrono::steady_clock;

// Null-terminated pointers into `texts`, as posix_spawn takes them.
std::vector<char *> pointersTo(std::vector<QByteArray> &texts)
{
    // The pointers lead into the byte arrays, so `texts` must stay alive and unchanged until the
    // spawn call has returned.
    std::vector<char *> pointers;
    for (QByteArray &text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Sets the descriptor to -1, which the rest of the class reads as closed, so a second call does
// nothing.
void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Never negative, because poll would take a negative timeout as waiting without limit.
std::chrono::milliseconds timeLeft(ChildWaitClock::time_point deadline)
{
    return std::max(std::chrono::milliseconds(0),
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - ChildWaitClock::now()));
}

} // namespace

ChildProcess::ChildProcess(const QString &program, const QStringList &arguments, const QStringList &environment,
                           Errors errors)
{
    const bool readErrors = errors == Errors::Read;
    int out[2], err[2] = {-1, -1};
    if (::pipe2(out, O_CLOEXEC) != 0)
        return;
    if (readErrors && ::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return;
    }
    std::vector<QByteArray> argumentTexts{QFile::encodeName(program)};
    for (const QString &argument : arguments)
        argumentTexts.push_back(argument.toLocal8Bit());
    std::vector<QByteArray> environmentTexts;
    for (const QString &entry : environment)
        environmentTexts.push_back(entry.toLocal8Bit());
    std::vector<char *> argv = pointersTo(argumentTexts);
    std::vector<char *> envp = pointersTo(environmentTexts);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The duplicate does not inherit O_CLOEXEC, so it stays open in the program while the original
    // pipe ends close.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    if (readErrors)
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // nothing else of the test process: a socket or pipe it closes must close for its peer too
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    // run as from a shell: SIGPIPE as the default (the tests ignore it), no signal blocked
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults, none;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    // The signal set and mask above take effect only with these flags.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    const int failed = ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(),
                                      environment.isEmpty() ? environ : envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // While this process held a write end, the pipe would never report its end, even after the
    // child had gone.
    if (readErrors)
        ::close(err[1]);
    m_outFd = out[0];
    m_errFd = err[0];
    if (failed != 0) {
        closeFd(m_outFd);
        closeFd(m_errFd);
        return;
    }
    m_pid = pid;
}

ChildProcess::~ChildProcess()
{
    if (started() && !m_reaped) {
        terminate();
        waitForFinished(std::chrono::seconds(5));
    }
    closeFd(m_outFd);
    closeFd(m_errFd);
}

// Reads at most 4096 bytes from each ready stream. A timeout also returns true, since the pipes
// are still open; callers must check the time themselves.
bool ChildProcess::readSome(std::chrono::milliseconds wait)
{
    struct Stream
    {
        // A reference, so that closeFd below resets the member itself.
        int &fd;
        QByteArray &into;
    } streams[] = {{m_outFd, m_out}, {m_errFd, m_err}};
    pollfd fds[2];
    nfds_t count = 0;
    for (const Stream &stream : streams)
        if (stream.fd >= 0)
            fds[count++] = pollfd{stream.fd, POLLIN, 0};
    if (count == 0)
        return false;
    if (::poll(fds, count, static_cast<int>(wait.count())) <= 0)
        return true;
    for (nfds_t i = 0; i < count; ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        // `fds` lists only open streams, so its index may differ from that in `streams`; the
        // descriptor links the two.
        for (Stream &stream : streams) {
            if (stream.fd != fds[i].fd)
                continue;
            char buffer[4096];
            const ssize_t got = ::read(stream.fd, buffer, sizeof buffer);
            if (got > 0)
                stream.into.append(buffer, got);
            else
                closeFd(stream.fd);
        }
    }
    return m_outFd >= 0 || m_errFd >= 0;
}

// With "ab\ncd\n" buffered, the first call finds the newline at 2, returns "ab" and moves
// m_lineStart to 3. Buffered lines are tried before the deadline, so even a timeout of 0 delivers
// them. Last text without a newline is not returned here.
std::optional<QByteArray> ChildProcess::readLine(std::chrono::milliseconds timeout)
{
    const auto deadline = ChildWaitClock::now() + timeout;
    for (;;) {
        const qsizetype end = m_out.indexOf('\n', m_lineStart);
        if (end >= 0) {
            QByteArray line = m_out.mid(m_lineStart, end - m_lineStart);
            m_lineStart = end + 1;
            return line;
        }
        if (m_outFd < 0 || ChildWaitClock::now() >= deadline)
            return std::nullopt;
        readSome(timeLeft(deadline));
    }
}

bool ChildProcess::reap(bool block)
{
    // waitpid can report a child's end only once, so later calls rely on the stored result.
    if (m_reaped)
        return true;
    int status = 0;
    if (::waitpid(m_pid, &status, block ? 0 : WNOHANG) != m_pid)
        return false;
    m_reaped = true;
    m_crashed = WIFSIGNALED(status);
    m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
}

bool ChildProcess::waitForFinished(std::chrono::milliseconds timeout)
{
    if (!started())
        return false;
    const auto deadline = ChildWaitClock::now() + timeout;
    // The outputs are read meanwhile, so that a child writing much never blocks on a full pipe;
    // the wait ends with the child, not with its outputs, which a process it started may hold.
    while (!reap(false) && ChildWaitClock::now() < deadline) {
        // Waits of at most 50 ms let the child's end be noticed while its pipes are silent. Once
        // both are closed readSome returns at once, and the sleep keeps the loop from spinning.
        if (!readSome(std::min(timeLeft(deadline), std::chrono::milliseconds(50))))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (reap(false)) {
        // what it wrote before it ended
        for (qsizetype before = -1; before != m_out.size() + m_err.size();) {
            before = m_out.size() + m_err.size();
            if (!readSome(std::chrono::milliseconds(0)))
                break;
        }
        return true;
    }
    ::kill(m_pid, SIGKILL);
    // SIGKILL cannot be caught or ignored, so this blocking wait ends.
    reap(true);
    return false;
}

void ChildProcess::terminate() const
{
    // After reaping, the system may give the process id to another process, which must not get the
    // signal.
    if (started() && !m_reaped)
        ::kill(m_pid, SIGTERM);
}

} // namespace qm::test
