#pragma once
// A speaker's side of the command channel for tests: listens on a loopback address, answers the
// "/connect" request with its RSA public key (status 210), unwraps the session key of the
// "AES128KEY" request, confirms with 211 or 212, decodes every command request by its encoding,
// records it, and answers with scripted XML bodies. It can push events and raw bytes, close its
// connections and stall. Several fakes can run at once on different 127.0.0.x addresses.
//
// All methods are thread-safe; the fake serves each connection on a thread of its own.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace qm::test {

class FakeSpeaker {
public:
    enum class Mode {
        Aes,           // 210 with the key, then 211 (paths AES-128 encrypted, then Base64)
        AesThenBase64, // 210 with the key, then 212 (paths Base64)
        Base64,        // 212 at once, no key exchange
        NoConfirm,     // 210 with the key, unwraps it, never confirms
        Silent,        // reads and records, answers nothing of its own
    };

    struct Request {
        std::string head;        // request line and header lines as received
        std::string method;      // "GET", "AES128KEY", ...
        std::string target;      // the request target as sent (encoded)
        std::string encoding;    // value of "Accept-Encoding" ("" without one)
        std::string path;        // the target decoded by its encoding (still percent-escaped)
        std::string text;        // the command text: path unescaped, the added leading "/" dropped
        std::string name;        // the text between "<name>" and "</name>", if any
        std::vector<std::pair<std::string, std::string>> headers; // in order, names as sent
        bool decoded = false;    // the target decoded cleanly (Base64 and, for aes128, the cipher)
        std::string local;       // the address the connection reached (the fake may listen on 0.0.0.0)
        std::string header(const std::string &name) const;
    };

    struct KeyExchange {
        std::string head;                   // the "AES128KEY" request head
        int keySize = 0;                    // its Key-Size value
        std::vector<unsigned char> wrapped; // the bytes that followed
        std::vector<unsigned char> key;     // the unwrapped session key (empty when unwrapping failed)
    };

    // Answers a command request; returns the bodies to send (each as one answer), or nothing.
    using AnswerHandler = std::function<std::vector<std::string>(const Request &)>;

    FakeSpeaker();
    ~FakeSpeaker();
    FakeSpeaker(const FakeSpeaker &) = delete;
    FakeSpeaker &operator=(const FakeSpeaker &) = delete;

    // Listens on address:port (port 0 picks a free one); false when binding fails.
    bool start(const std::string &address = "127.0.0.1", uint16_t port = 0);
    void stop();
    uint16_t port() const { return m_port; }
    const std::string &address() const { return m_address; }

    void setMode(Mode mode);
    // Whether connections accepted from now on hold small answers back until the previous one
    // is acknowledged (Nagle's algorithm, the system's default: on).
    void setNagle(bool on);
    // The body of the 210 answer (default: the fake's key as DER PKCS#1 RSAPublicKey).
    void setPublicKeyBody(std::string body);
    // The fake's own public key in DER PKCS#1 RSAPublicKey and in DER SubjectPublicKeyInfo.
    static std::string publicKeyPkcs1();
    static std::string publicKeySpki();

    // The XML body answered to every command of this name (empty body: no answer).
    void setAnswer(const std::string &commandName, std::string body);
    // Consulted before the scripted answers.
    void setAnswerHandler(AnswerHandler handler);

    // Sends an answer with this body (status 200) on every open connection.
    void pushEvent(const std::string &xml);
    // Sends raw bytes on every open connection.
    void pushRaw(const std::string &bytes);
    // Closes every open connection from the speaker's side.
    void closeConnection();
    // While stalled the fake neither reads nor answers.
    void setStalled(bool stalled);

    // An answer as the fake sends it: "HTTP/1.1 <status> <reason>", Content-Length, empty line.
    static std::string answer(int status, const std::string &body, const char *reason = "OK");

    std::vector<Request> requests() const;         // command requests (not /connect, not AES128KEY)
    std::vector<std::string> commands() const;     // their decoded command texts
    std::string connectRequest() const;            // bytes of the first "/connect" request
    std::vector<KeyExchange> keyExchanges() const;
    std::string received() const;                  // every byte received, all connections
    int connectionCount() const;                   // connections accepted so far
    int closedByClientCount() const;               // connections the client ended

    using Duration = std::chrono::milliseconds;
    static constexpr Duration kWait{30000};
    bool waitForRequests(size_t count, Duration timeout = kWait) const;
    bool waitForCommand(const std::string &name, Duration timeout = kWait) const;
    bool waitForKeyExchanges(size_t count, Duration timeout = kWait) const;
    bool waitForConnections(int count, Duration timeout = kWait) const;
    bool waitForClosedByClient(int count, Duration timeout = kWait) const;
    bool waitForReceived(size_t bytes, Duration timeout = kWait) const;

    // Decodes a command target as the fake does (for tests that check the wire by hand).
    static std::optional<std::string> decodeTarget(const std::string &target, const std::string &encoding,
                                                   const std::vector<unsigned char> &key);

private:
    struct Connection;
    void acceptLoop();
    void serve(const std::shared_ptr<Connection> &connection);
    bool handleRequest(Connection &connection, const std::string &head, std::string &buffer);
    void sendOn(Connection &connection, const std::string &bytes);
    void sendToAll(const std::string &bytes);
    template <typename Pred>
    bool waitFor(Duration timeout, Pred pred) const;

    std::string m_address;
    uint16_t m_port = 0;
    int m_listenFd = -1;
    std::thread m_acceptThread;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    Mode m_mode = Mode::Aes;
    bool m_nagle = true;
    std::string m_publicKeyBody;
    std::map<std::string, std::string> m_answers;
    AnswerHandler m_handler;
    // Held while a handler answers: a handler is never replaced, or its owner gone, mid-answer.
    std::recursive_mutex m_handlerCall;
    bool m_stalled = false;
    bool m_stopping = false;
    std::vector<std::shared_ptr<Connection>> m_connections;
    std::vector<Request> m_requests;
    std::vector<KeyExchange> m_keyExchanges;
    std::string m_connectRequest;
    std::string m_received;
    int m_closedByClient = 0;
};

} // namespace qm::test
