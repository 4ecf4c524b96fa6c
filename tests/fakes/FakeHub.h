#pragma once
// The hub for tests, on a loopback address. FakeHub is its web server: serves one scripted answer
// (status, header fields, body bytes) to every HTTP request, records the request heads, or accepts
// and never answers. FakeHubBandPeer is its wireless-band port: it records the bytes of every
// connection and answers a read request (8 bytes, 00 00 00 07 first) with a scripted reply (whole,
// in chunks, or none), and takes the band of a set request (9 bytes, 00 00 00 08 first) as its
// own. Both live on the thread that made them and serve from that thread's event loop (tests pump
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

class FakeHubBandPeer
{
public:
    FakeHubBandPeer();
    ~FakeHubBandPeer();
    FakeHubBandPeer(const FakeHubBandPeer &) = delete;
    FakeHubBandPeer &operator=(const FakeHubBandPeer &) = delete;

    // Listens on address:port (0 picks a free port); false when binding fails.
    bool start(const QString &address = QStringLiteral("127.0.0.1"), quint16 port = 0);
    quint16 port() const;
    // Stops listening: later connections are refused.
    void stop();

    // The reply a read request gets: 00 00 00 07 00 5A 00 00 and the band.
    static QByteArray bandReply(quint8 band);
    // Replies to every read request with `reply`, in pieces of the sizes in `chunks` (sent some
    // milliseconds apart; the rest of the reply goes last), then closes unless `stayOpen`. An
    // empty reply: never answers (the connection stays open).
    void setReadReply(const QByteArray &reply, const QList<int> &chunks = {}, bool stayOpen = false);
    void setBand(quint8 band) { setReadReply(bandReply(band)); }
    void setSilent() { setReadReply(QByteArray()); }

    // The bytes of each connection, in the order the connections came.
    QList<QByteArray> received() const { return m_received; }
    int connections() const { return int(m_received.size()); }
    // The band the last set request carried; 0 before any.
    quint8 band() const { return m_band; }

private:
    void serve(QTcpSocket *socket, int index);

    std::unique_ptr<QTcpServer> m_server;
    QByteArray m_reply;
    QList<int> m_chunks;
    bool m_stayOpen = false;
    QList<QByteArray> m_received;
    quint8 m_band = 0;
};

} // namespace qm::test
