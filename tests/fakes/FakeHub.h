#pragma once
// The hub's web server for tests: serves one scripted answer (status, header fields, body bytes)
// to every HTTP request on a loopback address, records the request heads, or accepts and never
// answers. Lives on the thread that made it and serves from that thread's event loop (tests pump
// the main queue).

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

class QTcpServer;
class QTcpSocket;

namespace qm::test {

class FakeHub
{
public:
    FakeHub();
    ~FakeHub();
    FakeHub(const FakeHub &) = delete;
    FakeHub &operator=(const FakeHub &) = delete;

    // Listens on address:port (0 picks a free port); false when binding fails.
    bool start(const QString &address = QStringLiteral("127.0.0.1"), quint16 port = 0);
    quint16 port() const;

    // The answer to every request; `headers` are extra lines such as "Location: /x".
    void setAnswer(int status, const QByteArray &body, const QList<QByteArray> &headers = {});
    // Accepts connections and reads them, but never answers.
    void setSilent(bool silent) { m_silent = silent; }

    // The request heads received, each up to its empty line.
    QList<QByteArray> requests() const { return m_requests; }

private:
    void serve(QTcpSocket *socket);

    std::unique_ptr<QTcpServer> m_server;
    int m_status = 200;
    QByteArray m_body;
    QList<QByteArray> m_headers;
    bool m_silent = false;
    QList<QByteArray> m_requests;
};

} // namespace qm::test
