/*
 * Plays a hub's two ports with Qt sockets, driven wholly by signals on the owner's event loop, so
 * no locks are needed. In both classes start() hooks newConnection to serve(), which collects
 * bytes per connection, because a request may arrive split over several readyRead signals. The
 * reply is built from whatever the setters hold when the request becomes complete.
 */
#include "fakes/FakeHub.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace qm::test {

FakeHub::FakeHub() : m_server(std::make_unique<QTcpServer>()) {}

FakeHub::~FakeHub() = default;

bool FakeHub::start(const QString &address, quint16 port)
{
    if (!m_server->listen(QHostAddress(address), port))
        return false;
    QObject::connect(m_server.get(), &QTcpServer::newConnection, [this] {
        // One newConnection signal can stand for several waiting sockets, so the queue is emptied
        // each time.
        while (QTcpSocket *socket = m_server->nextPendingConnection())
            serve(socket);
    });
    return true;
}

quint16 FakeHub::port() const
{
    return m_server->serverPort();
}

void FakeHub::setAnswer(int status, const QByteArray &body, const QList<QByteArray> &headers)
{
    m_status = status;
    m_body = body;
    m_headers = headers;
}

void FakeHub::serve(QTcpSocket *socket)
{
    // Shared with the lambda below, which keeps the buffer alive as long as the socket's
    // connection to it exists.
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
        buffer->append(socket->readAll());
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0)
            return;
        m_requests.append(buffer->left(end));
        // Drops everything read so far, including any bytes that came after the head.
        buffer->clear();
        if (m_silent)
            return;
        QByteArray answer = "HTTP/1.1 " + QByteArray::number(m_status) + " Scripted\r\n";
        for (const QByteArray &header : m_headers)
            answer += header + "\r\n";
        answer += "Content-Length: " + QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n" + m_body;
        socket->write(answer);
        // Qt sends the pending bytes before it closes, so the answer written above is not cut off.
        socket->disconnectFromHost();
    });
}

// ---- the wireless-band port

namespace {

constexpr int kBandChunkGapMs = 30;
const QByteArray kBandReadHeader = QByteArray::fromHex("00000007");
const QByteArray kBandSetHeader = QByteArray::fromHex("00000008");

} // namespace

FakeHubBandPeer::FakeHubBandPeer() : m_server(std::make_unique<QTcpServer>()) {}

FakeHubBandPeer::~FakeHubBandPeer() = default;

bool FakeHubBandPeer::start(const QString &address, quint16 port)
{
    if (!m_server->listen(QHostAddress(address), port))
        return false;
    QObject::connect(m_server.get(), &QTcpServer::newConnection, [this] {
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            m_received.append(QByteArray());
            // The index stays valid because records are only appended, never removed.
            serve(socket, int(m_received.size()) - 1);
        }
    });
    return true;
}

quint16 FakeHubBandPeer::port() const
{
    return m_server->serverPort();
}

void FakeHubBandPeer::stop()
{
    m_server->close();
}

QByteArray FakeHubBandPeer::bandReply(quint8 band)
{
    return QByteArray::fromHex("00000007005A0000") + QByteArray(1, char(band));
}

void FakeHubBandPeer::setReadReply(const QByteArray &reply, const QList<int> &chunks, bool stayOpen)
{
    m_reply = reply;
    m_chunks = chunks;
    m_stayOpen = stayOpen;
}

void FakeHubBandPeer::serve(QTcpSocket *socket, int index)
{
    socket->setParent(m_server.get());
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, index] {
        QByteArray &bytes = m_received[index];
        // Taken before the append so that a read request is answered once. If 5 bytes arrive and
        // then 3, the second signal replies; a later byte finds 8 already there and gets nothing.
        const bool answered = bytes.size() >= 8;
        bytes.append(socket->readAll());
        if (bytes.startsWith(kBandSetHeader) && bytes.size() >= 9) {
            // The hub takes the band and goes off to reconnect.
            m_band = quint8(bytes.at(8));
            socket->disconnectFromHost();
            return;
        }
        if (answered || bytes.size() < 8 || !bytes.startsWith(kBandReadHeader) || m_reply.isEmpty())
            return;
        // A 9-byte reply with chunks {4, 2} becomes pieces of 4, 2 and 3 bytes, sent after 0, 30
        // and 60 ms.
        QList<QByteArray> pieces;
        qsizetype at = 0;
        for (int size : m_chunks) {
            pieces << m_reply.mid(at, size);
            at += size;
        }
        if (at < m_reply.size())
            pieces << m_reply.mid(at);
        // Copied now, so a setReadReply() call between two timers does not change how this reply
        // ends.
        const bool stayOpen = m_stayOpen;
        QPointer<QTcpSocket> guard(socket);
        for (int k = 0; k < pieces.size(); ++k) {
            const bool last = k + 1 == pieces.size();
            QTimer::singleShot(k * kBandChunkGapMs, socket, [guard, piece = pieces.at(k), last, stayOpen] {
                if (!guard)
                    return;
                guard->write(piece);
                guard->flush();
                if (last && !stayOpen)
                    guard->disconnectFromHost();
            });
        }
    });
}

} // namespace qm::test
