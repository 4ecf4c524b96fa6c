#include "fakes/FakeHub.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace qm::test {

FakeHub::FakeHub() : m_server(std::make_unique<QTcpServer>()) {}

FakeHub::~FakeHub() = default;

bool FakeHub::start(const QString &address, quint16 port)
{
    if (!m_server->listen(QHostAddress(address), port))
        return false;
    QObject::connect(m_server.get(), &QTcpServer::newConnection, [this] {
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
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
        buffer->append(socket->readAll());
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0)
            return;
        m_requests.append(buffer->left(end));
        buffer->clear();
        if (m_silent)
            return;
        QByteArray answer = "HTTP/1.1 " + QByteArray::number(m_status) + " Scripted\r\n";
        for (const QByteArray &header : m_headers)
            answer += header + "\r\n";
        answer += "Content-Length: " + QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n" + m_body;
        socket->write(answer);
        socket->disconnectFromHost();
    });
}

} // namespace qm::test
