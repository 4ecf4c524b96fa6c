/*
 * Lets one process at a time hold an flock and answer requests on a local socket beside it.
 * acquire() settles who holds the lock and starts the socket for the winner only; a losing process
 * can then call sendReopenRequest(), which that socket answers. The lock alone decides who is
 * running, so the socket is created after it and closed before it is dropped. isHeld() tests the
 * same lock on a descriptor of its own.
 */
#include "platform/SingleInstance.h"

#include "platform/Log.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace qm {

namespace {

// A reopen request is one short line; anything longer is not ours.
constexpr qint64 kMaxRequestBytes = 64;

// No O_TRUNC: a start that loses the lock must leave the holder's process id in the file.
// O_CLOEXEC keeps the descriptor out of programs this process starts, which could otherwise hold
// the lock after it ends.
int openLockFile(const QString &path)
{
    return ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

} // namespace

SingleInstance::SingleInstance(const QString &name, const QString &directory, QObject *parent)
    : QObject(parent), m_name(name), m_directory(directory.isEmpty() ? runtimeDirectory() : directory)
{
}

SingleInstance::~SingleInstance()
{
    // The socket goes first, while the lock still keeps other copies out. In the other order a new
    // copy could already be listening at this path, and close() would remove its socket.
    if (m_server) {
        m_server->close(); // removes the socket file
        delete m_server;
    }
    if (m_lockFd >= 0)
        ::close(m_lockFd); // drops the lock
}

QString SingleInstance::runtimeDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

SingleInstance::Result SingleInstance::acquire()
{
    if (m_acquired)
        return m_result;
    // Set before any attempt, so a failure is remembered too and not retried.
    m_acquired = true;
    if (m_directory.isEmpty() || !QDir().mkpath(m_directory)) {
        log(QStringLiteral("Single instance: no runtime folder, running without the lock"));
        return m_result = Result::Failed;
    }
    const int fd = openLockFile(lockFilePath());
    if (fd < 0) {
        log(QStringLiteral("Single instance: cannot open %1: %2").arg(lockFilePath(), QString::fromLocal8Bit(std::strerror(errno))));
        return m_result = Result::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved because close() may change errno.
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return m_result = Result::AlreadyRunning;
        log(QStringLiteral("Single instance: cannot lock %1: %2").arg(lockFilePath(), QString::fromLocal8Bit(std::strerror(error))));
        return m_result = Result::Failed;
    }
    m_lockFd = fd;
    // The process id, for a person looking at the folder.
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    // Emptied first so that a shorter id leaves no old digits behind: 99 written over 12345 would
    // leave 45 on a second line.
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const auto written = ::pwrite(fd, pid.constData(), size_t(pid.size()), 0);
    }
    listen();
    return m_result = Result::Primary;
}

void SingleInstance::listen()
{
    // Holding the lock, any socket left at the path belongs to a copy that has ended.
    QLocalServer::removeServer(socketPath());
    m_server = new QLocalServer;
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A failure here still leaves acquire() at Primary: the lock is held, and later starts just
    // get no answer.
    if (!m_server->listen(socketPath())) {
        log(QStringLiteral("Single instance: cannot listen on %1: %2").arg(socketPath(), m_server->errorString()));
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::serveConnection);
}

void SingleInstance::serveConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            const qint64 limit = m_queryHandler ? kMaxQueryBytes : kMaxRequestBytes;
            while (socket->canReadLine()) {
                // One byte beyond the limit leaves room for the newline: a query of 4096 bytes
                // arrives as 4097. A longer line comes back cut, without its newline, and is
                // refused below.
                const QByteArray line = socket->readLine(limit + 1);
                if (line == kReopenRequest) {
                    socket->write(kReopenAnswer);
                    socket->flush();
                    socket->disconnectFromServer();
                    // Emitted after the answer is flushed, so slow work in a connected slot does
                    // not use up the sender's time-out.
                    emit reopenRequested();
                    return;
                }
                if (line == kPingRequest) {
                    socket->write(kPingAnswer);
                    socket->flush();
                    continue;
                }
                if (!m_queryHandler || !line.endsWith('\n')) {
                    socket->abort();
                    return;
                }
                socket->write(m_queryHandler(line.chopped(1)) + '\n');
                socket->flush();
            }
            if (socket->bytesAvailable() > limit)
                socket->abort();
        });
    }
}

bool SingleInstance::sendReopenRequest(std::chrono::milliseconds timeout) const
{
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    const int ms = int(timeout.count());
    if (!socket.waitForConnected(ms))
        return false;
    socket.write(kReopenRequest);
    if (!socket.waitForBytesWritten(ms))
        return false;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(ms))
            return false;
    }
    return socket.readLine(kMaxRequestBytes + 1) == kReopenAnswer;
}

bool SingleInstance::isHeld(const QString &name, const QString &directory)
{
    const SingleInstance probe(name, directory);
    // Opened without O_CREAT, so asking leaves no file behind, and a missing file means nobody
    // holds the lock.
    const int fd = ::open(QFile::encodeName(probe.lockFilePath()).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // A lock taken on a file description of our own succeeds only when nobody holds one.
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

} // namespace qm
