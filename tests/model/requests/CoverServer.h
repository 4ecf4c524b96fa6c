#pragma once
// A loopback HTTP server for album covers, on the main thread's event loop: "/cover.png" answers a
// small picture of a size the test picks. It can hold its answers back (a server that accepts and
// stays silent) until released or hung up. Counts the requests it reads.

#include <QBuffer>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <memory>
#include <utility>

namespace qm::test {

inline QByteArray pngOfSize(QSize size, Qt::GlobalColor color = Qt::darkGreen)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class CoverServer
{
public:
    enum class Mode { Answer, Hold };

    explicit CoverServer(QSize coverSize = QSize(6, 4)) : m_cover(pngOfSize(coverSize))
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                auto head = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, head] {
                    head->append(socket->readAll());
                    if (!head->contains("\r\n\r\n"))
                        return;
                    ++requests;
                    m_waiting.append({socket, head->split(' ').value(1)});
                    if (mode == Mode::Answer)
                        release();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QUrl url(const char *path = "/cover.png") const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(QLatin1String(path)));
    }
    bool listening() const { return m_server.isListening(); }

    // Answers every request held so far.
    void release()
    {
        for (const auto &[socket, path] : std::exchange(m_waiting, {})) {
            if (!socket)
                continue;
            const bool found = path == "/cover.png";
            const QByteArray body = found ? m_cover : QByteArray("not here");
            socket->write(QByteArray(found ? "HTTP/1.1 200 OK" : "HTTP/1.1 404 Not Found")
                          + "\r\nContent-Type: image/png\r\nContent-Length: " + QByteArray::number(body.size())
                          + "\r\nConnection: close\r\n\r\n" + body);
            socket->disconnectFromHost();
        }
    }

    // Closes every held connection without an answer.
    void hangUp()
    {
        for (const auto &[socket, path] : std::exchange(m_waiting, {}))
            if (socket)
                socket->abort();
    }

    Mode mode = Mode::Answer;
    int requests = 0;

private:
    QTcpServer m_server;
    QByteArray m_cover;
    QList<std::pair<QPointer<QTcpSocket>, QByteArray>> m_waiting;
};

} // namespace qm::test
