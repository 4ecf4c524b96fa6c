#pragma once
// A one-exchange TCP client (the hub's wireless-band protocol): connects to a dotted IPv4 address
// and port, writes one message as soon as the connection stands and hands each chunk the peer
// sends back, or one error, to the completion. Runs on the event loop of the thread that creates
// it: every event, time-out and completion runs there.
//
//   auto controller = ZQSocketController::init();
//   if (controller->currentStatus() != ZQSocketController::kStatusNoSocket)
//       controller->sendData(message, "192.168.0.20", 60000, [](const QByteArray &data,
//                                                           const std::optional<ZQSocketError> &error) { ... });
//
// The controller keeps itself alive from the connect until its exchange is over, so the caller
// may drop it at once. The exchange is over when it failed (one error), when the peer closed the
// connection after replying, or when the peer stayed silent for the reply time-out after its last
// chunk; the controller then lets itself go on the next turn of the event loop. Two optional
// handlers hear of the write and of a replied exchange's end (the completion hears neither).
//
// Errors (domain kZQSocketErrorDomain):
//   -1  "Can't connect to address with error: -1"   the host is no dotted IPv4 address
//   -1  "didConnectWithResult kCFSocketError"       the connection failed (refused, unreachable)
//   100 "Socket closed by remote host"              closed before any reply
//   101 "Socket closed by timeout"                  no connection within the connect time-out
//   102 "Socket closed by reply timeout"            connected, but no reply within the reply time-out
//   103 "Socket write failed"                       the message could not be written
// Host names are never resolved: "hub.local" is refused; 0.0.0.0 means this machine.

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QAbstractSocket;

inline constexpr const char *kZQSocketErrorDomain = "org.quillmesh.ZQSocketController";

struct ZQSocketError
{
    QString domain;
    int64_t code = 0;
    QString localizedDescription;
};

class ZQSocketController : public std::enable_shared_from_this<ZQSocketController>
{
public:
    // The states; there is no 2.
    static constexpr int32_t kStatusReady = 0;      // socket made, not connected
    static constexpr int32_t kStatusNoSocket = 1;   // no socket could be made
    static constexpr int32_t kStatusConnecting = 3;
    static constexpr int32_t kStatusFailed = 4;     // refused or timed out (passes on to 7 at once)
    static constexpr int32_t kStatusConnected = 5;  // connected, message written
    static constexpr int32_t kStatusReplied = 6;    // a reply was delivered
    static constexpr int32_t kStatusClosed = 7;

    static constexpr int64_t kErrorConnectFailed = -1;
    static constexpr int64_t kErrorRemoteClosed = 100;
    static constexpr int64_t kErrorConnectTimeout = 101;
    static constexpr int64_t kErrorReplyTimeout = 102;
    static constexpr int64_t kErrorWriteFailed = 103;

    // Called with a chunk of the reply (no error) or with an error (no data); a refused second
    // sendData gets neither set when no error happened before.
    using Completion = std::function<void(const QByteArray &data, const std::optional<ZQSocketError> &error)>;
    // Makes the socket; tests hand in stand-ins. A null socket leaves the controller in state 1.
    using SocketFactory = std::function<QAbstractSocket *()>;

    // A controller with a new TCP socket (or the factory's), owned by the calling thread.
    static std::shared_ptr<ZQSocketController> init(const SocketFactory &factory = {});
    ~ZQSocketController();
    ZQSocketController(const ZQSocketController &) = delete;
    ZQSocketController &operator=(const ZQSocketController &) = delete;

    // Stores the message and the completion, then connects; a refused connect completes at once.
    void sendData(const QByteArray &data, const char *host, int32_t port, Completion completion);
    // False, changing nothing, unless in state 0; false with the error set when the host is no
    // dotted IPv4 address.
    bool connectWithHost(const char *host, int32_t port);
    // Negative: no time-out.
    void startConnectTimeout(double seconds);
    void doConnectTimeout();
    void endConnectTimeout();
    // 0: connected; -1: the connection failed. Ignored unless connecting.
    void connectWithResult(int64_t result);
    // Writes the whole message; true when the socket took it.
    bool writeData(const QByteArray &data);
    void didReceiveData(const QByteArray &data);
    // Whether the connection still stands; ends the exchange when it does not.
    bool validate();
    // Always false.
    bool closeSocket();

    int32_t currentStatus() const { return m_status; }
    std::optional<ZQSocketError> socketError() const { return m_socketError; }
    QString host() const { return m_host; }
    int32_t port() const { return m_port; }

    static ZQSocketError errorWithDescription(const QString &text, int64_t code);

    // Told once the message was written: the connection stood and the socket took the whole of it.
    void setDidWriteHandler(std::function<void()> handler) { m_didWrite = std::move(handler); }
    // Told once when an exchange that delivered a reply ends without an error (the peer closed, or
    // stayed silent for the reply time-out): a caller that gathers chunks learns the reply is whole.
    void setDidEndHandler(std::function<void()> handler) { m_didEnd = std::move(handler); }

    // The waits: 5 s each unless changed (before sendData). They run on the platform clock.
    void setConnectTimeoutSeconds(double seconds) { m_connectTimeoutSeconds = seconds; }
    void setReplyTimeout(std::chrono::milliseconds timeout) { m_replyTimeout = timeout; }

private:
    ZQSocketController() = default;
    struct Relay;
    enum class TimerKind { Connect, Reply };

    void attachSocket(QAbstractSocket *socket);
    void startTimer(TimerKind kind, std::chrono::milliseconds delay);
    void timerFired(TimerKind kind, uint64_t generation);
    void doReplyTimeout();
    void peerClosed();
    void fail(const QString &text, int64_t code);
    // The exchange ended after its reply: closes and tells the end handler.
    void endAfterReply();
    void complete(const QByteArray &data, const std::optional<ZQSocketError> &error);
    // Runs `block` on the owning thread's next loop turn while the controller lives.
    void later(std::function<void(ZQSocketController &)> block);

    QAbstractSocket *m_socket = nullptr; // owned; deleted on the owning thread
    std::shared_ptr<Relay> m_relay;      // lets timer ticks from other threads reach the owner
    int32_t m_status = kStatusReady;
    QByteArray m_message;
    std::optional<ZQSocketError> m_socketError;
    Completion m_socketBlock;
    std::function<void()> m_didWrite;
    std::function<void()> m_didEnd;
    QString m_host;
    int32_t m_port = -1;
    double m_connectTimeoutSeconds = 5.0;
    std::chrono::milliseconds m_replyTimeout{5000};
    uint64_t m_connectTimerGeneration = 0; // a tick of an older generation is stale
    uint64_t m_replyTimerGeneration = 0;
    bool m_connectTimerRunning = false;
    std::shared_ptr<ZQSocketController> m_self; // held from the connect to the end of the exchange
};
