#include "model/hub/ZQSocketController.h"

#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/ThreadChecker.h"

#include <QAbstractSocket>
#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QTcpSocket>

#include <arpa/inet.h>

#include <functional>
#include <mutex>

namespace {

// A timer tick on its way from a scheduler thread to the socket's thread. It is ours rather than
// a queued call's slot object so that the thread sanitizer sees it handed over: it is released
// once made, and acquired where Qt delivers it (Dispatch.cpp) or drops it undelivered.
class TickEvent : public QEvent
{
public:
    explicit TickEvent(std::function<void()> block)
        : QEvent(type())
        , m_block(std::move(block))
    {
    }
    ~TickEvent() override { qm::threadCheckerAcquire(this); }

    static QEvent::Type type()
    {
        static const auto registered = static_cast<QEvent::Type>(QEvent::registerEventType());
        return registered;
    }

    void run() const { m_block(); }

private:
    std::function<void()> m_block;
};

// Lives as the socket's child, so in its thread and no longer than it.
class TickReceiver : public QObject
{
public:
    using QObject::QObject;

    bool event(QEvent *event) override
    {
        if (event->type() != TickEvent::type())
            return QObject::event(event);
        static_cast<TickEvent *>(event)->run();
        return true;
    }
};

} // namespace

// The owner's tick receiver as seen from the dispatch scheduler's threads: a tick posts to it only
// while it lives (the controller clears it on the owning thread before the socket goes).
struct ZQSocketController::Relay
{
    std::mutex lock;
    QObject *context = nullptr;
};

namespace {

bool isDottedIPv4(const QByteArray &host)
{
    in_addr address{};
    return inet_pton(AF_INET, host.constData(), &address) == 1;
}

} // namespace

std::shared_ptr<ZQSocketController> ZQSocketController::init(const SocketFactory &factory)
{
    std::shared_ptr<ZQSocketController> controller(new ZQSocketController);
    controller->m_status = kStatusReady;
    controller->m_socketError.reset();
    QAbstractSocket *socket = factory ? factory() : new QTcpSocket;
    if (!socket) {
        qm::log(QStringLiteral("Error: Can't open socket."));
        controller->m_status = kStatusNoSocket;
        return controller;
    }
    controller->attachSocket(socket);
    return controller;
}

ZQSocketController::~ZQSocketController()
{
    if (m_relay) {
        std::lock_guard guard(m_relay->lock);
        m_relay->context = nullptr;
    }
    if (m_socket) {
        m_socket->disconnect();
        // The last reference can go while the application object cleans up its undelivered
        // events, holding the lock that posting (deleteLater) and removing events take: the
        // process is ending, so the socket is left to it.
        if (QCoreApplication::closingDown())
            return;
        m_socket->abort();
        m_socket->deleteLater(); // may be inside one of its own signals
    }
}

void ZQSocketController::attachSocket(QAbstractSocket *socket)
{
    m_socket = socket;
    m_relay = std::make_shared<Relay>();
    m_relay->context = new TickReceiver(socket);
    const std::weak_ptr<ZQSocketController> weak = weak_from_this();
    const auto with = [weak](auto member) {
        return [weak, member] {
            if (const auto self = weak.lock())
                member(*self);
        };
    };
    QObject::connect(socket, &QAbstractSocket::connected, socket,
                     with([](ZQSocketController &self) { self.connectWithResult(0); }));
    QObject::connect(socket, &QAbstractSocket::readyRead, socket, with([](ZQSocketController &self) {
                         if (self.m_socket)
                             self.didReceiveData(self.m_socket->readAll());
                     }));
    QObject::connect(socket, &QAbstractSocket::disconnected, socket,
                     with([](ZQSocketController &self) { self.peerClosed(); }));
    QObject::connect(socket, &QAbstractSocket::errorOccurred, socket, with([](ZQSocketController &self) {
                         if (self.m_status == kStatusConnecting)
                             self.connectWithResult(-1);
                         else
                             self.peerClosed();
                     }));
}

void ZQSocketController::sendData(const QByteArray &data, const char *host, int32_t port, Completion completion)
{
    const auto keep = shared_from_this();
    if (m_status != kStatusReady || !m_socket) {
        // A controller already in use keeps its message and completion; this caller hears at once.
        if (completion)
            completion(QByteArray(), m_socketError);
        return;
    }
    m_message = data;
    m_socketBlock = completion;
    // A refused host closed the controller (dropping the stored copy): the caller's own is called.
    if (!connectWithHost(host, port) && completion)
        completion(QByteArray(), m_socketError);
}

bool ZQSocketController::connectWithHost(const char *host, int32_t port)
{
    if (m_status != kStatusReady || !m_socket)
        return false;
    m_status = kStatusConnecting;
    m_port = port;
    const QByteArray hostBytes(host ? host : "");
    m_host = QString::fromUtf8(hostBytes);
    if (!isDottedIPv4(hostBytes) || port < 0 || port > 65535) {
        // Names are not resolved: connecting to them would reach this machine instead.
        m_status = kStatusFailed;
        qm::log(QStringLiteral("Not a dotted IPv4 address and port: %1:%2").arg(m_host).arg(port));
        const QString text = QStringLiteral("Can't connect to address with error: %1").arg(kErrorConnectFailed);
        m_socketError = errorWithDescription(text, kErrorConnectFailed);
        qm::log(text);
        closeSocket();
        return false;
    }
    m_self = shared_from_this();
    m_socket->connectToHost(m_host, quint16(port));
    if (m_status == kStatusConnecting)
        startConnectTimeout(m_connectTimeoutSeconds);
    return true;
}

void ZQSocketController::startConnectTimeout(double seconds)
{
    if (seconds < 0)
        return;
    m_connectTimerRunning = true;
    startTimer(TimerKind::Connect, std::chrono::milliseconds(qint64(seconds * 1000.0)));
}

void ZQSocketController::doConnectTimeout()
{
    if (m_status == kStatusConnected || m_status == kStatusReplied) {
        endConnectTimeout();
        return;
    }
    if (m_status != kStatusConnecting)
        return;
    m_status = kStatusFailed;
    endConnectTimeout();
    fail(QStringLiteral("Socket closed by timeout"), kErrorConnectTimeout);
}

void ZQSocketController::endConnectTimeout()
{
    m_connectTimerRunning = false;
    ++m_connectTimerGeneration;
}

void ZQSocketController::connectWithResult(int64_t result)
{
    if (m_status != kStatusConnecting)
        return;
    if (result == 0) {
        m_status = kStatusConnected;
        endConnectTimeout();
        startTimer(TimerKind::Reply, m_replyTimeout);
        const auto keep = shared_from_this();
        if (!writeData(m_message)) {
            if (m_status == kStatusConnected)
                fail(QStringLiteral("Socket write failed"), kErrorWriteFailed);
        } else if (const auto written = m_didWrite) {
            written();
        }
        return;
    }
    qm::log(QStringLiteral("didConnectWithResult kCFSocketError"));
    endConnectTimeout();
    fail(QStringLiteral("didConnectWithResult kCFSocketError"), kErrorConnectFailed);
}

bool ZQSocketController::writeData(const QByteArray &data)
{
    if (m_status != kStatusConnected || !validate())
        return false;
    return m_socket->write(data) == data.size();
}

void ZQSocketController::didReceiveData(const QByteArray &data)
{
    if (m_status != kStatusConnected && m_status != kStatusReplied)
        return;
    if (!data.isEmpty()) {
        m_status = kStatusReplied;
        // The reply may come in chunks: the wait starts again after each.
        startTimer(TimerKind::Reply, m_replyTimeout);
        complete(data, std::nullopt);
    }
    later([](ZQSocketController &self) { self.validate(); });
}

bool ZQSocketController::validate()
{
    if (m_status != kStatusConnected && m_status != kStatusReplied)
        return false;
    if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState)
        return true;
    if (m_status == kStatusConnected)
        fail(QStringLiteral("Socket closed by remote host"), kErrorRemoteClosed);
    else
        endAfterReply(); // the peer ended the exchange after its reply
    return false;
}

void ZQSocketController::peerClosed()
{
    // What arrived before the close is still the reply.
    if (m_socket && m_socket->bytesAvailable() > 0)
        didReceiveData(m_socket->readAll());
    validate();
}

void ZQSocketController::doReplyTimeout()
{
    if (m_status == kStatusConnected)
        fail(QStringLiteral("Socket closed by reply timeout"), kErrorReplyTimeout);
    else if (m_status == kStatusReplied)
        endAfterReply(); // replied, then silent: the exchange is over
}

bool ZQSocketController::closeSocket()
{
    m_status = kStatusClosed;
    endConnectTimeout();
    ++m_replyTimerGeneration;
    if (m_socket) {
        m_socket->disconnect();
        m_socket->abort();
    }
    m_host.clear();
    m_port = -1;
    m_socketBlock = nullptr;
    m_didWrite = nullptr;
    m_didEnd = nullptr;
    // Let go on the next loop turn: a caller up the stack may still be inside this object.
    if (m_self && m_socket)
        QMetaObject::invokeMethod(m_socket, [self = std::move(m_self)] {}, Qt::QueuedConnection);
    m_self.reset();
    return false;
}

ZQSocketError ZQSocketController::errorWithDescription(const QString &text, int64_t code)
{
    return {QString::fromLatin1(kZQSocketErrorDomain), code, text};
}

void ZQSocketController::fail(const QString &text, int64_t code)
{
    m_socketError = errorWithDescription(text, code);
    complete(QByteArray(), m_socketError);
    closeSocket();
}

void ZQSocketController::endAfterReply()
{
    const auto keep = shared_from_this();
    const auto ended = std::move(m_didEnd);
    m_didEnd = nullptr;
    closeSocket();
    if (ended)
        ended();
}

void ZQSocketController::complete(const QByteArray &data, const std::optional<ZQSocketError> &error)
{
    // The completion may start another exchange or drop its last reference to this controller.
    const auto keep = shared_from_this();
    if (const Completion block = m_socketBlock)
        block(data, error);
}

void ZQSocketController::later(std::function<void(ZQSocketController &)> block)
{
    if (!m_socket)
        return;
    QMetaObject::invokeMethod(
        m_socket,
        [weak = weak_from_this(), block = std::move(block)] {
            if (const auto self = weak.lock())
                block(*self);
        },
        Qt::QueuedConnection);
}

void ZQSocketController::startTimer(TimerKind kind, std::chrono::milliseconds delay)
{
    const uint64_t generation = kind == TimerKind::Connect ? m_connectTimerGeneration : ++m_replyTimerGeneration;
    // The delay runs on the platform clock (tests move it); the tick itself runs on the owner.
    qm::globalQueue(qm::QueuePriority::Default)
        .after(delay, [relay = m_relay, weak = weak_from_this(), kind, generation] {
            std::lock_guard guard(relay->lock);
            if (!relay->context)
                return;
            auto *tick = new TickEvent([weak, kind, generation] {
                if (const auto self = weak.lock())
                    self->timerFired(kind, generation);
            });
            qm::threadCheckerRelease(tick);
            QCoreApplication::postEvent(relay->context, tick);
        });
}

void ZQSocketController::timerFired(TimerKind kind, uint64_t generation)
{
    if (kind == TimerKind::Connect) {
        if (generation == m_connectTimerGeneration && m_connectTimerRunning)
            doConnectTimeout();
    } else if (generation == m_replyTimerGeneration) {
        doReplyTimeout();
    }
}
