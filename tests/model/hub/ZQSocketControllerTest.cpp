// The hub's one-exchange TCP client against an in-test QTcpServer on 127.0.0.1, and against
// stand-in sockets for what loopback cannot show (a connect that never finishes, a failed write).

#include "model/hub/ZQSocketController.h"
#include "support/FakeClock.h"
#include "support/MainQueuePump.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using qm::test::pumpUntil;

namespace {

// One completion as it arrived. Both arguments are copied, so a test can check them after the
// callback has returned.
struct Call
{
    QByteArray data;
    std::optional<ZQSocketError> error;
};

// Collects every completion call.
struct Calls
{
    std::vector<Call> calls;
    // The returned function holds a pointer to this object, so a Calls must stay in place and
    // outlive the exchange that was given it.
    ZQSocketController::Completion completion()
    {
        return [this](const QByteArray &data, const std::optional<ZQSocketError> &error) { calls.push_back({data, error}); };
    }
    size_t size() const { return calls.size(); }
};

// A server that hands each accepted connection to `onConnection`.
class Server
{
public:
    Server()
    {
        // No port is given, so the system picks a free one and port() reports it; tests cannot
        // collide on a fixed number.
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            // One newConnection signal may stand for several waiting connections, so the queue is
            // emptied until it returns null.
            while (QTcpSocket *peer = server.nextPendingConnection()) {
                peers.push_back(peer);
                // The peer is also the context object, so the handler goes away with it. Bytes
                // from all peers are appended to the one buffer, and before onData runs, so a wait
                // on `received` can hold while the reply is still to be written.
                QObject::connect(peer, &QTcpSocket::readyRead, peer, [this, peer] {
                    received += peer->readAll();
                    if (onData)
                        onData(peer);
                });
                if (onConnection)
                    onConnection(peer);
            }
        });
    }
    int32_t port() const { return server.serverPort(); }

    QTcpServer server;
    std::vector<QTcpSocket *> peers; // owned by the server
    QByteArray received;
    std::function<void(QTcpSocket *)> onConnection;
    std::function<void(QTcpSocket *)> onData;
};

// A socket whose connect never finishes, or finishes at once with writes that fail.
class StandInSocket : public QTcpSocket
{
public:
    explicit StandInSocket(bool connects) : m_connects(connects) {}
    using QTcpSocket::connectToHost;
    // The arguments are ignored, so no network is touched and the port 9 that tests pass is never
    // contacted. Overriding this overload would hide the base class's other one, hence the using
    // declaration above.
    void connectToHost(const QString &, quint16, OpenMode, NetworkLayerProtocol) override
    {
        setSocketState(ConnectingState);
        // The socket stays in ConnectingState and emits nothing more, which leaves the
        // controller's own time-out as the way out.
        if (!m_connects)
            return;
        // Queued, so connected() comes from the event loop after connectToHost has returned, as
        // with a real socket. With `this` as the context, the call is dropped if the socket is
        // deleted first.
        QMetaObject::invokeMethod(
            this,
            [this] {
                setSocketState(ConnectedState);
                // QIODevice::write passes data to writeData only on a device open for writing.
                // Without this line the write would be refused earlier, and writeData's -1 would
                // not be what is tested.
                setOpenMode(ReadWrite);
                emit connected();
            },
            Qt::QueuedConnection);
    }

protected:
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    bool m_connects;
};

// Waits until the last owner has let go of the controller. The caller must reset its own
// shared_ptr first, or this cannot become true. Pumping here also gives an unwanted extra
// completion the chance to arrive, which is why call counts are often checked again afterwards.
bool freed(const std::weak_ptr<ZQSocketController> &controller)
{
    return pumpUntil([&] { return controller.expired(); });
}

void expectError(const Call &call, int64_t code, const char *text)
{
    EXPECT_TRUE(call.data.isEmpty());
    // A failed ASSERT leaves this helper only, which is enough to keep the lines below from
    // reading an empty optional; the calling test goes on.
    ASSERT_TRUE(call.error.has_value());
    EXPECT_EQ(call.error->code, code);
    EXPECT_EQ(call.error->localizedDescription, QString::fromLatin1(text));
    EXPECT_EQ(call.error->domain, QString::fromLatin1(kZQSocketErrorDomain));
}

} // namespace

TEST(ZQSocketControllerExchange, SendsTheMessageAndDeliversTheReply)
{
    Server server;
    server.onData = [](QTcpSocket *peer) {
        peer->write("pong");
        // disconnectFromHost closes only after the pending bytes are written, so "pong" still goes
        // out; abort() would discard it.
        peer->disconnectFromHost(); // the peer ends the exchange
    };
    Calls calls;
    std::weak_ptr<ZQSocketController> weak;
    {
        auto controller = ZQSocketController::init();
        ASSERT_EQ(controller->currentStatus(), ZQSocketController::kStatusReady);
        // The call returns before the connection is made, so the status right after it is
        // Connecting and the completion arrives later through the event loop.
        controller->sendData("ping\x01", "127.0.0.1", server.port(), calls.completion());
        EXPECT_EQ(controller->currentStatus(), ZQSocketController::kStatusConnecting);
        EXPECT_EQ(controller->host(), QStringLiteral("127.0.0.1"));
        weak = controller;
    } // the caller lets go at once
    ASSERT_TRUE(pumpUntil([&] { return calls.size() == 1; }));
    EXPECT_EQ(server.received, QByteArray("ping\x01"));
    EXPECT_EQ(calls.calls[0].data, QByteArray("pong"));
    EXPECT_FALSE(calls.calls[0].error.has_value());
    EXPECT_TRUE(freed(weak));
    // The peer's close came after the reply and must not have added a second call.
    EXPECT_EQ(calls.size(), 1u);
}

TEST(ZQSocketControllerExchange, AReplyInTwoChunksCompletesTwice)
{
    Server server;
    server.onData = [](QTcpSocket *peer) { peer->write("ab"); };
    Calls calls;
    auto controller = ZQSocketController::init();
    const std::weak_ptr<ZQSocketController> weak = controller;
    controller->sendData("q", "127.0.0.1", server.port(), calls.completion());
    controller.reset();
    // The second chunk is written only once the first has been delivered; sent back to back, "ab"
    // and "cd" could arrive as one read of "abcd".
    ASSERT_TRUE(pumpUntil([&] { return calls.size() == 1; }));
    ASSERT_EQ(server.peers.size(), 1u);
    server.peers[0]->write("cd");
    ASSERT_TRUE(pumpUntil([&] { return calls.size() == 2; }));
    EXPECT_EQ(calls.calls[0].data, QByteArray("ab"));
    EXPECT_EQ(calls.calls[1].data, QByteArray("cd"));
    EXPECT_FALSE(weak.expired()); // still open for more
    server.peers[0]->disconnectFromHost();
    EXPECT_TRUE(freed(weak));
    EXPECT_EQ(calls.size(), 2u); // a close after a reply is no error
}

TEST(ZQSocketControllerExchange, FailuresCompleteOnceWithTheirError)
{
    // A closed port.
    {
        quint16 port;
        {
            QTcpServer gone;
            ASSERT_TRUE(gone.listen(QHostAddress::LocalHost));
            // The port was free a moment ago and its listener ends with this scope, so a
            // connection to it is refused.
            port = gone.serverPort();
        }
        Calls calls;
        auto controller = ZQSocketController::init();
        const std::weak_ptr<ZQSocketController> weak = controller;
        controller->sendData("x", "127.0.0.1", port, calls.completion());
        controller.reset();
        ASSERT_TRUE(pumpUntil([&] { return calls.size() == 1; }));
        expectError(calls.calls[0], -1, "didConnectWithResult kCFSocketError");
        EXPECT_TRUE(freed(weak));
        EXPECT_EQ(calls.size(), 1u);
    }
    // A peer that closes before replying.
    {
        Server server;
        // The connection is dropped as soon as it is accepted, whether or not the message has
        // arrived, so no reply can come before the close.
        server.onConnection = [](QTcpSocket *peer) { peer->abort(); };
        Calls calls;
        auto controller = ZQSocketController::init();
        const std::weak_ptr<ZQSocketController> weak = controller;
        controller->sendData("x", "127.0.0.1", server.port(), calls.completion());
        controller.reset();
        ASSERT_TRUE(pumpUntil([&] { return calls.size() == 1; }));
        expectError(calls.calls[0], 100, "Socket closed by remote host");
        EXPECT_TRUE(freed(weak));
        EXPECT_EQ(calls.size(), 1u);
    }
}

TEST(ZQSocketControllerExchange, HostsMustBeDottedIPv4)
{
    Server server;
    // "localhost" and "::1" name the loopback too, and "127.1" is a short form that some parsers
    // read as 127.0.0.1. They are refused all the same: four decimal parts are required, and no
    // name is looked up.
    for (const char *host : {"hub.local", "localhost", "::1", "127.1", ""}) {
        Calls calls;
        auto controller = ZQSocketController::init();
        const std::weak_ptr<ZQSocketController> weak = controller;
        controller->sendData("x", host, server.port(), calls.completion());
        // Checked without pumping: the completion has run inside sendData itself.
        ASSERT_EQ(calls.size(), 1u) << host; // at once
        expectError(calls.calls[0], -1, "Can't connect to address with error: -1");
        // The controller is still held here, so its state after the refusal can be read; it is
        // released only below.
        EXPECT_EQ(controller->currentStatus(), ZQSocketController::kStatusClosed);
        EXPECT_EQ(controller->port(), -1);
        controller.reset();
        EXPECT_TRUE(freed(weak)) << host;
    }
    // Lets a connection that was started by mistake reach the server before the list is checked
    // for being empty.
    qm::test::pumpMainQueue();
    EXPECT_TRUE(server.peers.empty());
}

TEST(ZQSocketControllerExchange, ASecondSendCompletesAtOnceAndSendsNothing)
{
    Server server;
    server.onData = [](QTcpSocket *peer) { peer->write("r"); };
    Calls first;
    auto controller = ZQSocketController::init();
    controller->sendData("one", "127.0.0.1", server.port(), first.completion());
    // Once the first reply is in, the connection is open and stays open, so the second send meets
    // a controller in use.
    ASSERT_TRUE(pumpUntil([&] { return first.size() == 1; }));

    Calls second;
    controller->sendData("two", "127.0.0.1", server.port(), second.completion());
    ASSERT_EQ(second.size(), 1u);
    EXPECT_TRUE(second.calls[0].data.isEmpty());
    EXPECT_FALSE(second.calls[0].error.has_value()); // no error happened before
    // Gives a wrongly sent "two" time to arrive; without pumping, the check on `received` would
    // pass too early.
    qm::test::pumpMainQueue();
    EXPECT_EQ(server.received, QByteArray("one"));
    EXPECT_EQ(server.peers.size(), 1u);
    // The first exchange keeps its completion.
    server.peers[0]->write("more");
    ASSERT_TRUE(pumpUntil([&] { return first.size() == 2; }));
    EXPECT_EQ(first.calls[1].data, QByteArray("more"));
    EXPECT_EQ(second.size(), 1u);
    const std::weak_ptr<ZQSocketController> weak = controller;
    // The open exchange keeps the controller alive after this; it goes when the peer disconnects.
    controller.reset();
    server.peers[0]->disconnectFromHost();
    EXPECT_TRUE(freed(weak));
}

TEST(ZQSocketControllerExchange, TimeOutsOnTheClock)
{
    qm::test::FakeClock clock;
    // No connection within 5 s.
    {
        Calls calls;
        auto controller = ZQSocketController::init([] { return new StandInSocket(false); });
        const std::weak_ptr<ZQSocketController> weak = controller;
        controller->sendData("x", "127.0.0.1", 9, calls.completion());
        controller.reset();
        // 4.9 s is just short of the limit, and the further 100 ms below makes exactly 5 s.
        // Draining the queues in between would bring out a time-out that fired early.
        clock.advance(4900ms);
        qm::test::drainQueues();
        EXPECT_EQ(calls.size(), 0u);
        clock.advance(100ms);
        ASSERT_TRUE(pumpUntil([&] { return calls.size() == 1; }));
        expectError(calls.calls[0], 101, "Socket closed by timeout");
        EXPECT_TRUE(freed(weak));
    }
    // Connected, then silent: one reply time-out.
    {
        Server server;
        Calls calls;
        auto controller = ZQSocketController::init();
        const std::weak_ptr<ZQSocketController> weak = controller;
        controller->sendData("x", "127.0.0.1", server.port(), calls.completion());
        controller.reset();
        // The message must have arrived before the clock moves. If the socket were still
        // connecting, the 5 s would run out the connection time-out and give 101 instead of 102.
        ASSERT_TRUE(pumpUntil([&] { return server.received == "x"; }));
        clock.advance(5s);
        ASSERT_TRUE(pumpUntil([&] { return calls.size() == 1; }));
        expectError(calls.calls[0], 102, "Socket closed by reply timeout");
        EXPECT_TRUE(freed(weak));
        // Ten more seconds show that the time-out does not fire again for the same exchange.
        clock.advance(10s);
        qm::test::drainQueues();
        EXPECT_EQ(calls.size(), 1u);
    }
    // Replied, then silent: the exchange ends without an error.
    {
        Server server;
        server.onData = [](QTcpSocket *peer) { peer->write("r"); };
        Calls calls;
        auto controller = ZQSocketController::init();
        const std::weak_ptr<ZQSocketController> weak = controller;
        controller->sendData("x", "127.0.0.1", server.port(), calls.completion());
        controller.reset();
        ASSERT_TRUE(pumpUntil([&] { return calls.size() == 1; }));
        // The same 5 s that gave error 102 above now end the exchange quietly, since a reply has
        // been delivered: the count stays at 1.
        clock.advance(5s);
        EXPECT_TRUE(freed(weak));
        EXPECT_EQ(calls.size(), 1u);
    }
}

TEST(ZQSocketControllerExchange, AFailedWriteIsReportedAndCloses)
{
    Calls calls;
    auto controller = ZQSocketController::init([] { return new StandInSocket(true); });
    const std::weak_ptr<ZQSocketController> weak = controller;
    controller->sendData("x", "127.0.0.1", 9, calls.completion());
    controller.reset();
    ASSERT_TRUE(pumpUntil([&] { return calls.size() == 1; }));
    expectError(calls.calls[0], 103, "Socket write failed");
    EXPECT_TRUE(freed(weak));
}

TEST(ZQSocketControllerExchange, NoSocketMeansStateOne)
{
    auto controller = ZQSocketController::init([]() -> QAbstractSocket * { return nullptr; });
    EXPECT_EQ(controller->currentStatus(), ZQSocketController::kStatusNoSocket);
    Calls calls;
    controller->sendData("x", "127.0.0.1", 9, calls.completion());
    // As with a second send, the completion runs within the call and carries no error, although
    // nothing could be sent.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FALSE(calls.calls[0].error.has_value());
}

TEST(ZQSocketControllerExchange, TheWriteAndTheEndOfARepliedExchangeAreTold)
{
    qm::test::FakeClock clock;
    struct Case
    {
        const char *what;
        std::function<void(QTcpSocket *)> peer; // on the message
        bool calledBeforeTimeOut; // a reply or error 100; else error 102 after the time-out
        bool ends;
    };
    const Case cases[] = {
        {"replied, then closed", [](QTcpSocket *p) { p->write("r"); p->disconnectFromHost(); }, true, true},
        {"replied, then silent", [](QTcpSocket *p) { p->write("r"); }, true, true},
        {"closed before replying", [](QTcpSocket *p) { p->disconnectFromHost(); }, true, false},
        {"silent", [](QTcpSocket *) {}, false, false},
    };
    for (const Case &c : cases) {
        Server server;
        server.onData = c.peer;
        Calls calls;
        int written = 0;
        int ended = 0;
        auto controller = ZQSocketController::init();
        // Both handlers refer to counters local to this pass of the loop, so the controller has to
        // be gone before the pass ends; freed() below checks that.
        controller->setDidWriteHandler([&] { ++written; });
        controller->setDidEndHandler([&] { ++ended; });
        const std::weak_ptr<ZQSocketController> weak = controller;
        controller->sendData("x", "127.0.0.1", server.port(), calls.completion());
        controller.reset();
        if (c.calledBeforeTimeOut)
            ASSERT_TRUE(pumpUntil([&] { return calls.size() == 1; })) << c.what;
        else
            ASSERT_TRUE(pumpUntil([&] { return server.received == "x"; })) << c.what;
        // Ends the two silent cases: the one with a reply closes without an error, the other
        // completes with 102. Where the peer has closed, the advance must change nothing.
        clock.advance(5s); // the reply time-out
        EXPECT_TRUE(freed(weak)) << c.what;
        // The message goes out in all four cases, so the write is told once even when the exchange
        // later fails.
        EXPECT_EQ(written, 1) << c.what;
        // The end is told only for an exchange that had a reply. One that fails reports through
        // its completion instead, so here `ended` stays 0.
        EXPECT_EQ(ended, c.ends ? 1 : 0) << c.what;
        EXPECT_EQ(calls.size(), 1u) << c.what;
    }
    // Nothing was written to a closed port: neither handler hears anything.
    int heard = 0;
    Calls calls;
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    // The port has to be read while the server still listens; after close() serverPort() returns
    // 0.
    const quint16 port = closed.serverPort();
    closed.close();
    auto controller = ZQSocketController::init();
    controller->setDidWriteHandler([&] { ++heard; });
    controller->setDidEndHandler([&] { ++heard; });
    controller->sendData("x", "127.0.0.1", port, calls.completion());
    controller.reset();
    ASSERT_TRUE(pumpUntil([&] { return calls.size() == 1; }));
    EXPECT_EQ(calls.calls[0].error->code, ZQSocketController::kErrorConnectFailed);
    EXPECT_EQ(heard, 0);
}
