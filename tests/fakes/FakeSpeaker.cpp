/*
 * Plays a speaker that clients reach over TCP with HTTP-like requests, optionally after an
 * RSA-wrapped AES key exchange. An accept thread starts one serve() thread per connection, which
 * cuts the byte stream into heads and passes each to handleRequest(). Tests script the replies,
 * push events and wait for traffic from their own threads. State shared between threads is under
 * m_mutex, and m_changed announces changes to the waiters. Each connection's sendMutex protects
 * its descriptor; where both locks are held, sendMutex is taken first.
 */
#include "fakes/FakeSpeaker.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <cctype>
#include <cerrno>
#include <cstring>

namespace qm::test {

namespace {

constexpr size_t kMaxHead = 2 * 1024 * 1024; // well above the longest command request
constexpr int kMaxKeySize = 4096;

EVP_PKEY *speakerKey()
{
    // One key for every fake of the process: making a 2048-bit key takes a while.
    static EVP_PKEY *key = EVP_RSA_gen(2048);
    return key;
}

// Given a null pointer, the OpenSSL encoders allocate the buffer themselves, hence the
// OPENSSL_free() here. A failed encoding gives an empty string.
std::string derOf(int (*encode)(const EVP_PKEY *, unsigned char **))
{
    unsigned char *der = nullptr;
    const int n = encode(speakerKey(), &der);
    std::string out;
    if (n > 0)
        out.assign(reinterpret_cast<char *>(der), n);
    OPENSSL_free(der);
    return out;
}

int i2dPkcs1(const EVP_PKEY *key, unsigned char **out) { return i2d_PublicKey(key, out); }
int i2dSpki(const EVP_PKEY *key, unsigned char **out) { return i2d_PUBKEY(key, out); }

// Strict decoder: the length must be a multiple of 4, and padding may stand only in the last two
// places of the last group. "QUI=" gives v = 0x414200 with one pad, so two bytes come out, "AB".
std::optional<std::string> base64Decode(const std::string &in)
{
    if (in.size() % 4 != 0)
        return std::nullopt;
    std::string out;
    for (size_t i = 0; i < in.size(); i += 4) {
        uint32_t v = 0;
        int pad = 0;
        for (int j = 0; j < 4; ++j) {
            const char c = in[i + j];
            int d;
            if (c >= 'A' && c <= 'Z')
                d = c - 'A';
            else if (c >= 'a' && c <= 'z')
                d = c - 'a' + 26;
            else if (c >= '0' && c <= '9')
                d = c - '0' + 52;
            else if (c == '+')
                d = 62;
            else if (c == '/')
                d = 63;
            else if (c == '=' && i + 4 == in.size() && j >= 2)
                d = 0, ++pad;
            else
                return std::nullopt;
            // Once padding has begun only padding may follow, so "QQ=A" is rejected.
            if (pad && c != '=')
                return std::nullopt;
            v = (v << 6) | d;
        }
        out.push_back(static_cast<char>(v >> 16));
        if (pad < 2)
            out.push_back(static_cast<char>(v >> 8));
        if (pad < 1)
            out.push_back(static_cast<char>(v));
    }
    return out;
}

std::optional<std::string> aesDecrypt(const std::string &cipher, const std::vector<unsigned char> &key)
{
    unsigned char k[16] = {};
    if (key.size() == 16)
        std::memcpy(k, key.data(), 16);
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    // Decryption may need up to one block more than the input while it runs; the resize at the end
    // cuts the string to the real length.
    std::string out(cipher.size() + 16, '\0');
    int n = 0, tail = 0;
    // Final checks the padding, so a wrong key or a cut-off cipher text normally shows up there as
    // a failure.
    const bool ok =
        ctx && EVP_DecryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, k, nullptr) == 1 &&
        EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char *>(out.data()), &n,
                          reinterpret_cast<const unsigned char *>(cipher.data()), static_cast<int>(cipher.size())) ==
            1 &&
        EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char *>(out.data()) + n, &tail) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok)
        return std::nullopt;
    out.resize(n + tail);
    return out;
}

std::vector<unsigned char> unwrapKey(const std::vector<unsigned char> &wrapped)
{
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_from_pkey(nullptr, speakerKey(), nullptr);
    // Roomy enough for a 2048-bit key, whose decrypted data is shorter than 256 bytes. The call
    // replaces n with the actual length.
    std::vector<unsigned char> out(512);
    size_t n = out.size();
    const bool ok = ctx && EVP_PKEY_decrypt_init(ctx) > 0 && EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) > 0 &&
                    EVP_PKEY_decrypt(ctx, out.data(), &n, wrapped.data(), wrapped.size()) > 0;
    EVP_PKEY_CTX_free(ctx);
    if (!ok)
        return {};
    out.resize(n);
    return out;
}

// Turns "%3Cname%3E" into "<name>". A percent sign without two hex digits after it is copied
// unchanged, so malformed input never fails.
std::string percentDecode(const std::string &in)
{
    std::string out;
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '%' && i + 2 < in.size() && std::isxdigit(static_cast<unsigned char>(in[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(in[i + 2]))) {
            out.push_back(static_cast<char>(std::stoi(in.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(in[i]);
        }
    }
    return out;
}

} // namespace

// Held by m_connections and by its own serve() thread, so neither can outlive the data it uses.
struct FakeSpeaker::Connection {
    int fd = -1;
    std::string local; // the address it reached
    std::mutex sendMutex; // guards fd while it is used or released
    // Read and written under m_mutex, so that serve() can tell whose close it was.
    bool closingByUs = false;
    // Touched only by the connection's serve() thread, so it needs no lock.
    std::vector<unsigned char> sessionKey;
    std::thread thread;
};

// Names are compared exactly, case included, and the first match wins; an absent header reads as
// empty.
std::string FakeSpeaker::Request::header(const std::string &name) const
{
    for (const auto &[n, v] : headers)
        if (n == name)
            return v;
    return {};
}

FakeSpeaker::FakeSpeaker() : m_publicKeyBody(publicKeyPkcs1()) {}

FakeSpeaker::~FakeSpeaker() { stop(); }

std::string FakeSpeaker::publicKeyPkcs1() { return derOf(i2dPkcs1); }
std::string FakeSpeaker::publicKeySpki() { return derOf(i2dSpki); }

bool FakeSpeaker::start(const std::string &address, uint16_t port)
{
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0)
        return false;
    const int one = 1;
    ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    // getsockname() below replaces the requested port with the bound one, so port 0 ends up as the
    // number the system picked.
    socklen_t size = sizeof a;
    if (::inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1 ||
        ::bind(m_listenFd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(m_listenFd, 16) != 0 ||
        ::getsockname(m_listenFd, reinterpret_cast<sockaddr *>(&a), &size) != 0) {
        ::close(m_listenFd);
        m_listenFd = -1;
        return false;
    }
    m_address = address;
    m_port = ntohs(a.sin_port);
    m_acceptThread = std::thread(&FakeSpeaker::acceptLoop, this);
    return true;
}

// Shuts down in stages: wake the threads, end accepting, end the connections, then join them.
// m_stopping stays set, so a second call, such as the destructor's after an explicit stop, returns
// at once.
void FakeSpeaker::stop()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping || m_listenFd < 0)
            return;
        m_stopping = true;
    }
    m_changed.notify_all();
    ::shutdown(m_listenFd, SHUT_RDWR);
    // The shutdown above makes accept4() fail, which ends the thread. The descriptor is closed
    // only after the join, so its number cannot be reused while the loop still accepts on it.
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    ::close(m_listenFd);
    // Unblocks serve() threads waiting in recv(); without it the joins below could hang on an idle
    // client.
    closeConnection();
    std::vector<std::shared_ptr<Connection>> connections;
    {
        // Copied so the joins run without m_mutex, which each serve() thread needs in order to
        // finish.
        std::lock_guard lock(m_mutex);
        connections = m_connections;
    }
    for (auto &c : connections)
        if (c->thread.joinable())
            c->thread.join();
}

void FakeSpeaker::acceptLoop()
{
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        auto connection = std::make_shared<Connection>();
        connection->fd = fd;
        sockaddr_in local{};
        socklen_t localSize = sizeof local;
        char localText[INET_ADDRSTRLEN] = {};
        if (::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &localSize) == 0 &&
            inet_ntop(AF_INET, &local.sin_addr, localText, sizeof localText))
            connection->local = localText;
        // Held until the thread object is stored. A connection therefore either is in the list
        // before stop() sets m_stopping, or sees the flag here and is dropped.
        std::lock_guard lock(m_mutex);
        if (m_stopping) {
            ::close(fd);
            return;
        }
        // Applies at accept time, so setNagle() has no effect on connections that already exist.
        if (!m_nagle) {
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        }
        m_connections.push_back(connection);
        connection->thread = std::thread(&FakeSpeaker::serve, this, connection);
        m_changed.notify_all();
    }
}

void FakeSpeaker::serve(const std::shared_ptr<Connection> &connection)
{
    std::string buffer;
    char chunk[16384];
    // Blocks in recv() without a lock, then adds the bytes both to this connection's buffer and to
    // the record shared by all connections.
    const auto receive = [&]() {
        const ssize_t n = ::recv(connection->fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            return false;
        buffer.append(chunk, static_cast<size_t>(n));
        std::lock_guard lock(m_mutex);
        m_received.append(chunk, static_cast<size_t>(n));
        m_changed.notify_all();
        return true;
    };
    bool open = true;
    while (open) {
        {
            std::unique_lock lock(m_mutex);
            // While stalled nothing more is read, so the client's data piles up in the socket
            // buffers. The check comes before each read or request; a recv() already waiting still
            // completes once.
            m_changed.wait(lock, [&] { return !m_stalled || m_stopping; });
            if (m_stopping)
                break;
        }
        const size_t end = buffer.find("\r\n\r\n");
        if (end == std::string::npos) {
            // No complete head yet: read more and go round again, or give up on the connection
            // when the buffer has outgrown the limit.
            open = buffer.size() <= kMaxHead && receive();
            continue;
        }
        const std::string head = buffer.substr(0, end + 4);
        // What remains may be the start of a body or of the next request, so it is kept for
        // handleRequest() or the next round.
        buffer.erase(0, end + 4);
        open = handleRequest(*connection, head, buffer);
    }
    // Held until fd is -1, so sendOn() and closeConnection() never use a descriptor number the
    // system has already given to something else.
    std::lock_guard sendLock(connection->sendMutex);
    {
        std::lock_guard lock(m_mutex);
        // A close begun by closeConnection() or stop() is not counted as the client's.
        if (!connection->closingByUs && !m_stopping)
            ++m_closedByClient;
        m_changed.notify_all();
    }
    ::close(connection->fd);
    connection->fd = -1;
}

// Handles three kinds of request: the connect request, the key exchange and, for everything else,
// a command. Returning false makes serve() close the connection. Only the key exchange takes bytes
// from buffer, for its body.
bool FakeSpeaker::handleRequest(Connection &connection, const std::string &head, std::string &buffer)
{
    Request request;
    request.head = head;
    request.local = connection.local;
    const size_t lineEnd = head.find("\r\n");
    const std::string line = head.substr(0, lineEnd);
    const size_t sp1 = line.find(' ');
    // Searching from the end keeps a target with spaces whole: "GET /a b HTTP/1.1" gives "/a b".
    const size_t sp2 = line.rfind(' ');
    request.method = line.substr(0, sp1);
    if (sp1 != std::string::npos && sp2 > sp1)
        request.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    for (size_t pos = lineEnd + 2; pos < head.size();) {
        const size_t e = head.find("\r\n", pos);
        if (e == std::string::npos || e == pos)
            break;
        const std::string h = head.substr(pos, e - pos);
        const size_t colon = h.find(':');
        if (colon != std::string::npos) {
            size_t v = colon + 1;
            while (v < h.size() && h[v] == ' ')
                ++v;
            request.headers.emplace_back(h.substr(0, colon), h.substr(v));
        }
        pos = e + 2;
    }

    // Read once, so a setMode() call in the middle cannot make one request follow two modes.
    Mode mode;
    {
        std::lock_guard lock(m_mutex);
        mode = m_mode;
    }

    if (request.method == "GET" && request.target == "/connect") {
        {
            std::lock_guard lock(m_mutex);
            // Keeps the first connect request; later ones do not replace it.
            if (m_connectRequest.empty())
                m_connectRequest = head;
            m_changed.notify_all();
        }
        std::string keyBody;
        {
            std::lock_guard lock(m_mutex);
            keyBody = m_publicKeyBody;
        }
        // NoConfirm hands out the public key here but gets no reply in the key exchange below. A
        // mode not named here leaves the client without a reply on an open connection.
        if (mode == Mode::Aes || mode == Mode::AesThenBase64 || mode == Mode::NoConfirm)
            sendOn(connection, answer(210, keyBody));
        else if (mode == Mode::Base64)
            sendOn(connection, answer(212, {}));
        return true;
    }

    if (request.method == "AES128KEY") {
        KeyExchange exchange;
        exchange.head = head;
        exchange.keySize = std::atoi(request.header("Key-Size").c_str());
        if (exchange.keySize < 0 || exchange.keySize > kMaxKeySize)
            return false;
        char chunk[4096];
        // Part of the body may have come with the head. With Key-Size 256 and 100 bytes buffered,
        // reading goes on until at least 256 are there, and any surplus stays for the next
        // request.
        while (buffer.size() < static_cast<size_t>(exchange.keySize)) {
            const ssize_t n = ::recv(connection.fd, chunk, sizeof chunk, 0);
            if (n <= 0)
                return false;
            buffer.append(chunk, static_cast<size_t>(n));
            std::lock_guard lock(m_mutex);
            m_received.append(chunk, static_cast<size_t>(n));
        }
        exchange.wrapped.assign(buffer.begin(), buffer.begin() + exchange.keySize);
        buffer.erase(0, exchange.keySize);
        exchange.key = unwrapKey(exchange.wrapped);
        // AES-128 takes a 16-byte key. With any other result the exchange is still recorded, but
        // nothing is sent and the earlier session key stays.
        const bool good = exchange.key.size() == 16;
        if (good)
            connection.sessionKey = exchange.key;
        {
            std::lock_guard lock(m_mutex);
            // Recorded before the confirmation goes out, so a client that has the reply can count
            // on the record being there.
            m_keyExchanges.push_back(exchange);
            m_changed.notify_all();
        }
        if (good && mode == Mode::Aes)
            sendOn(connection, answer(211, {}));
        else if (good && mode == Mode::AesThenBase64)
            sendOn(connection, answer(212, {}));
        return true;
    }

    request.encoding = request.header("Accept-Encoding");
    // A target that cannot be decoded is still recorded and answered like the rest, only without
    // path, text and name being filled in.
    if (auto path = decodeTarget(request.target, request.encoding, connection.sessionKey)) {
        request.decoded = true;
        request.path = *path;
        // The target "/%3Cname%3EStop%3C/name%3E" becomes the text "<name>Stop</name>" and the
        // name "Stop"; the 6 below is the length of the opening tag.
        request.text = percentDecode(!path->empty() && (*path)[0] == '/' ? path->substr(1) : *path);
        const size_t open = request.text.find("<name>");
        const size_t close = request.text.find("</name>");
        if (open != std::string::npos && close != std::string::npos && close > open)
            request.name = request.text.substr(open + 6, close - open - 6);
    }
    std::vector<std::string> bodies;
    {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(request);
        m_changed.notify_all();
    }
    {
        // Lets one handler run at a time and makes setAnswerHandler() wait for it. m_mutex is
        // released before the call, so the handler may use methods that lock it, such as
        // requests() or pushEvent().
        std::lock_guard call(m_handlerCall);
        AnswerHandler handler;
        {
            std::lock_guard lock(m_mutex);
            handler = m_handler;
        }
        if (handler)
            bodies = handler(request);
    }
    // The fixed answers are a fallback for when the handler is unset or returns nothing. With no
    // entry, or an empty one, the command gets no reply.
    if (bodies.empty()) {
        std::lock_guard lock(m_mutex);
        const auto it = m_answers.find(request.name);
        if (it != m_answers.end() && !it->second.empty())
            bodies.push_back(it->second);
    }
    // Each body goes out as a message of its own, so one request can draw several.
    for (const auto &body : bodies)
        sendOn(connection, answer(200, body));
    return true;
}

// For "aes128" the target is base64 around AES cipher text, for "interactive" base64 alone; any
// other encoding passes it through unchanged.
std::optional<std::string> FakeSpeaker::decodeTarget(const std::string &target, const std::string &encoding,
                                                     const std::vector<unsigned char> &key)
{
    if (encoding == "aes128") {
        const auto cipher = base64Decode(target);
        if (!cipher)
            return std::nullopt;
        return aesDecrypt(*cipher, key);
    }
    if (encoding == "interactive")
        return base64Decode(target);
    return target;
}

// The length header is what lets a client separate messages, since replies and events follow one
// another on the same open connection.
std::string FakeSpeaker::answer(int status, const std::string &body, const char *reason)
{
    return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: interactive\r\n\r\n" + body;
}

void FakeSpeaker::sendOn(Connection &connection, const std::string &bytes)
{
    // Held for the whole message, so an event pushed from a test thread cannot land in the middle
    // of a reply.
    std::lock_guard lock(connection.sendMutex);
    size_t sent = 0;
    // send() may take only part of the bytes, so it repeats from where it stopped. A connection
    // already released is skipped silently, and MSG_NOSIGNAL turns a vanished peer into an error
    // instead of a signal.
    while (connection.fd != -1 && sent < bytes.size()) {
        const ssize_t n = ::send(connection.fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        sent += static_cast<size_t>(n);
    }
}

void FakeSpeaker::sendToAll(const std::string &bytes)
{
    std::vector<std::shared_ptr<Connection>> connections;
    {
        // Copied so that m_mutex is free while sending: a slow client would otherwise block every
        // other thread, and taking sendMutex under it would reverse the lock order.
        std::lock_guard lock(m_mutex);
        connections = m_connections;
    }
    for (auto &c : connections)
        sendOn(*c, bytes);
}

void FakeSpeaker::pushEvent(const std::string &xml) { sendToAll(answer(200, xml)); }

// Sends the bytes without adding a head, so a test can send partial or malformed messages.
void FakeSpeaker::pushRaw(const std::string &bytes) { sendToAll(bytes); }

void FakeSpeaker::closeConnection()
{
    std::vector<std::shared_ptr<Connection>> connections;
    {
        std::lock_guard lock(m_mutex);
        connections = m_connections;
    }
    for (auto &c : connections) {
        std::lock_guard lock(c->sendMutex);
        if (c->fd != -1) {
            {
                std::lock_guard stateLock(m_mutex);
                // Set before the shutdown, because serve() may wake at once and look at it. The
                // descriptor is only shut down here; closing it is left to serve().
                c->closingByUs = true;
            }
            ::shutdown(c->fd, SHUT_RDWR);
        }
    }
}

void FakeSpeaker::setMode(Mode mode)
{
    std::lock_guard lock(m_mutex);
    m_mode = mode;
}

void FakeSpeaker::setNagle(bool on)
{
    std::lock_guard lock(m_mutex);
    m_nagle = on;
}

// Changes only what the connect request returns; unwrapping still uses the process-wide key.
void FakeSpeaker::setPublicKeyBody(std::string body)
{
    std::lock_guard lock(m_mutex);
    m_publicKeyBody = std::move(body);
}

void FakeSpeaker::setAnswer(const std::string &commandName, std::string body)
{
    std::lock_guard lock(m_mutex);
    m_answers[commandName] = std::move(body);
}

// When this returns, the old handler is no longer running and will not be called again.
void FakeSpeaker::setAnswerHandler(AnswerHandler handler)
{
    // after any answer under way: the old handler may capture what its owner is about to free
    std::lock_guard call(m_handlerCall);
    std::lock_guard lock(m_mutex);
    m_handler = std::move(handler);
}

void FakeSpeaker::setStalled(bool stalled)
{
    {
        std::lock_guard lock(m_mutex);
        m_stalled = stalled;
    }
    // Wakes the serve() threads parked by the stall so they look at the flag again.
    m_changed.notify_all();
}

std::vector<FakeSpeaker::Request> FakeSpeaker::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::vector<std::string> FakeSpeaker::commands() const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::string> out;
    for (const auto &r : m_requests)
        out.push_back(r.text);
    return out;
}

std::string FakeSpeaker::connectRequest() const
{
    std::lock_guard lock(m_mutex);
    return m_connectRequest;
}

std::vector<FakeSpeaker::KeyExchange> FakeSpeaker::keyExchanges() const
{
    std::lock_guard lock(m_mutex);
    return m_keyExchanges;
}

// The bytes of all connections in the order they were read, key bodies included, without marks
// between connections.
std::string FakeSpeaker::received() const
{
    std::lock_guard lock(m_mutex);
    return m_received;
}

// Counts every connection accepted into the list so far, closed ones included, since entries are
// never taken out.
int FakeSpeaker::connectionCount() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_connections.size());
}

int FakeSpeaker::closedByClientCount() const
{
    std::lock_guard lock(m_mutex);
    return m_closedByClient;
}

// The predicate runs with m_mutex held, so it must read the members directly and not through the
// locking getters. The result is its value at the end, so false means the time ran out first.
template <typename Pred>
bool FakeSpeaker::waitFor(Duration timeout, Pred pred) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, pred);
}

bool FakeSpeaker::waitForRequests(size_t count, Duration timeout) const
{
    return waitFor(timeout, [&] { return m_requests.size() >= count; });
}

bool FakeSpeaker::waitForCommand(const std::string &name, Duration timeout) const
{
    return waitFor(timeout, [&] {
        // Looks through the whole history, so a command that came before the call satisfies the
        // wait at once.
        for (const auto &r : m_requests)
            if (r.name == name)
                return true;
        return false;
    });
}

bool FakeSpeaker::waitForKeyExchanges(size_t count, Duration timeout) const
{
    return waitFor(timeout, [&] { return m_keyExchanges.size() >= count; });
}

bool FakeSpeaker::waitForConnections(int count, Duration timeout) const
{
    return waitFor(timeout, [&] { return static_cast<int>(m_connections.size()) >= count; });
}

bool FakeSpeaker::waitForClosedByClient(int count, Duration timeout) const
{
    // The counts only grow, so these waits ask for "at least" and cannot miss a value that was
    // passed quickly.
    return waitFor(timeout, [&] { return m_closedByClient >= count; });
}

bool FakeSpeaker::waitForReceived(size_t bytes, Duration timeout) const
{
    return waitFor(timeout, [&] { return m_received.size() >= bytes; });
}

} // namespace qm::test
