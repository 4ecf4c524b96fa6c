/*
 * Sends commands to a speaker as HTTP-like GET requests and reads the answers on the receive
 * thread. SocketProcess sends the connect request when a parsing callback is set, then calls
 * Parsing for one answer after another, and deliverBody hands the bodies to callbacks on that same
 * thread. Status 211 or 212 marks the channel Connected and ends the wait in Connect. EncodingMode
 * links the two directions: Parsing sets it from the answers, and Action and RequestImage read it
 * to send paths plain (0), in Base64 (1) or encrypted and then in Base64 (2).
 */
#include "remote/channel/ClientSocketHTTP.h"

#include "remote/channel/ChannelLog.h"
#include "remote/channel/ChannelStream.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace qm::remote {

namespace {

constexpr size_t kProtocolMax = 127;
constexpr size_t kLineTextMax = 4095;

bool startsWith(const std::string &s, const char *prefix) { return s.rfind(prefix, 0) == 0; }

// The value of a "Content-Length" line as a decimal integer (leading blanks, sign, digits),
// clamped far above any accepted length.
long long decimalValue(const std::string &value)
{
    size_t i = 0;
    while (i < value.size() && std::isspace(static_cast<unsigned char>(value[i])))
        ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == '+' || value[i] == '-'))
        negative = value[i++] == '-';
    // The bound below keeps n from overflowing: under 2^40 one more digit gives at most about 1.1
    // * 10^13, and later digits are skipped. A text without digits gives 0.
    long long n = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i)
        if (n < (1LL << 40))
            n = n * 10 + (value[i] - '0');
    return negative ? -n : n;
}

// "%127s %d %4095[^\n\r]\r\n": the number of fields taken, or -1 when the stream ended first.
int scanStatusLine(ChannelStream &stream, std::string &protocol, int &status, std::string &reason)
{
    // "HTTP/1.1 200 OK" gives protocol HTTP/1.1, status 200, reason OK and the result 3. When no
    // number follows the protocol, status keeps the caller's value.
    if (!stream.ScanWord(protocol, kProtocolMax))
        return stream.Peek() == -1 ? -1 : 0;
    stream.SkipSpace();
    if (!stream.ScanInt(status))
        return 1;
    stream.SkipSpace();
    if (!stream.ScanUntil(reason, "\n\r", kLineTextMax))
        return 2;
    stream.SkipSpace();
    return 3;
}

// "%4095[^:]: %4095[^\n\r]\r\n".
int scanHeaderLine(ChannelStream &stream, std::string &name, std::string &value)
{
    value.clear();
    if (!stream.ScanUntil(name, ":", kLineTextMax))
        return stream.Peek() == -1 ? -1 : 0;
    if (stream.Peek() != ':')
        return 1;
    stream.Get();
    stream.SkipSpace();
    if (!stream.ScanUntil(value, "\n\r", kLineTextMax))
        return 1;
    stream.SkipSpace();
    return 2;
}

std::string escapedPath(const char *text)
{
    std::string path;
    if (text[0] != '/')
        path.push_back('/');
    for (const char *p = text; *p; ++p) {
        const bool escape = *p == ' ' || *p == '/';
        // Stops before a character whose whole form does not fit, so a three-byte escape is not
        // cut in two. "a b/c" becomes "/a%20b%2Fc".
        if (path.size() + (escape ? 3 : 1) > static_cast<size_t>(ClientSocketHTTP::kMaxPathLength))
            break;
        if (escape) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%2X", static_cast<unsigned char>(*p));
            path += hex;
        } else {
            path.push_back(*p);
        }
    }
    return path;
}

// The command name of a command text ("<name>X</name>"), for log lines: never its values.
std::string commandName(const char *text)
{
    const char *open = std::strstr(text, "<name>");
    const char *close = open ? std::strstr(open, "</name>") : nullptr;
    if (!open || !close)
        return "(unnamed)";
    // The 6 is the length of the opening tag, so the copy starts at the first character of the
    // name; at most 64 characters of it reach the log.
    return std::string(open + 6, close).substr(0, 64);
}

void appendClientHeaders(std::string &request, const char *uuid, const char *name, const char *version)
{
    const auto add = [&request](const char *key, const char *value) {
        if (value && *value) {
            request += key;
            request += value;
            request += "\r\n";
        }
    };
    add("mobileUUID:", uuid);
    add("mobileName:", name);
    add("mobileVersion:", version);
    request += "\r\n";
}

} // namespace

ClientSocketHTTP::ClientSocketHTTP() = default;

ClientSocketHTTP::~ClientSocketHTTP()
{
    Connected = false;
    ShutDownForDestruction();
}

int ClientSocketHTTP::initCommon()
{
    EncodingMode = 0;
    return ClientSocket::Init(nullptr);
}

int ClientSocketHTTP::Init(ParsingDone parsing, ImageGetDone image)
{
    return Init(parsing, image, nullptr, nullptr);
}

int ClientSocketHTTP::Init(ParsingDone parsing, ImageGetDone image, SecurityCallback security,
                           SecurityEncryptCallback encrypt)
{
    parsingDone = parsing;
    imageGetDone = image;
    SecurityCallbck = security;
    SecurityEncrytCallback = encrypt;
    return initCommon();
}

int ClientSocketHTTP::Init(ParsingDoneSocket parsing, DisconnectCallback disconnect,
                           SecurityRoomspeakerCallback security, SecurityRoomspeakerEncryptCallback encrypt)
{
    parsingDoneSocket = parsing;
    disconnectCallback = disconnect;
    securityRoomspeakerCallback = security;
    securityRoomspeakerEncryptCallback = encrypt;
    Connected = false;
    imageGetDone = nullptr;
    return initCommon();
}

int ClientSocketHTTP::Reopen()
{
    if (!ClientSocket::IsClosed())
        return -1;
    // The new connection starts plain, as a new channel does, until the speaker confirms again.
    Connected = false;
    EncodingMode = 0;
    return ClientSocket::Reopen();
}

void ClientSocketHTTP::setConnected(bool connected)
{
    Connected = connected;
    NotifyStateChanged();
}

// Succeeds only when the speaker has confirmed, not merely when TCP is connected: the receive
// thread sets Connected through setConnected, which wakes the wait below. Every failure after the
// first test closes the socket, so a new one is needed before another attempt (see Reopen).
int ClientSocketHTTP::Connect(const char *ip, int port, int timeoutSeconds)
{
    std::lock_guard lock(MutexLock);
    if (Connected.load())
        return -1;
    if (ClientSocket::Connect(ip, port, timeoutSeconds) == 0) {
        // Commands are small and interactive: each goes out at once, not held back to fill a
        // segment while an earlier one waits for its acknowledgement.
        const int one = 1;
        ::setsockopt(m_socket.load(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (StartRecv() == 0) {
            std::unique_lock wait(m_stateMutex);
            // Also ends when the socket is closed, so a speaker that hangs up at once does not
            // cost the full m_connectWait.
            m_stateChanged.wait_for(wait, m_connectWait,
                                    [this] { return Connected.load() || m_socket.load() == -1; });
            if (Connected.load())
                return 0;
        }
    }
    Close();
    return -1;
}

void ClientSocketHTTP::Close()
{
    Connected = false;
    ClientSocket::Close();
}

void ClientSocketHTTP::SocketProcess()
{
    const int fd = m_recvFd;
    const int flags = ::fcntl(fd, F_GETFL);
    // ChannelStream takes EAGAIN for the end of the stream, so a non-blocking mode left by
    // ConnectNB would end the loop at the first pause. The mode belongs to the open socket, not to
    // the descriptor number, so this also makes sends on m_socket blocking.
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        ClientSocket::Close();
        ::close(fd);
        m_recvFd = -1;
        SetRecvState(0);
        return;
    }
    if (parsingDone || parsingDoneSocket)
        SendRaw(kConnectRequest, sizeof kConnectRequest - 1);
    {
        // The block ends the stream, and with it the duplicate descriptor, before
        // disconnectCallback runs. That callback may therefore Reopen the channel and start a new
        // loop, which sets m_recvFd afresh.
        ChannelStream stream(fd, ChannelStream::Acks::Quick);
        m_recvFd = -1; // the stream owns it now
        while (nRunRecvProcessFlag.load() == 1)
            if (Parsing(stream) <= 0)
                break;
    }
    if (ClaimPeerClosed()) {
        Close();
        if (disconnectCallback)
            disconnectCallback(this);
    }
    SetRecvState(0);
}

// Returns 1 when the loop may read the next answer, 0 or less when it must end. An answer has to
// name its Content-Length, because that header is what ends the header loop; an Encoding header
// counts only when it comes earlier.
int ClientSocketHTTP::Parsing(ChannelStream &stream)
{
    std::string protocol, reason;
    int status = 0;
    const int scanned = scanStatusLine(stream, protocol, status, reason);
    if (scanned <= 0)
        return scanned;
    const bool http10 = protocol == "HTTP/1.0";

    long long length = 0;
    std::string name, value;
    for (;;) {
        if (scanHeaderLine(stream, name, value) < 1)
            return -1;
        if (startsWith(name, "Encoding") && startsWith(value, "interactive"))
            EncodingMode = 1;
        if (startsWith(name, "Content-Length")) {
            length = decimalValue(value);
            break;
        }
    }
    if (!http10) {
        // Whatever follows "Content-Length" up to the empty line.
        std::string line;
        do {
            if (!stream.ReadLine(line, kLineTextMax))
                return -1;
        } while (!startsWith(line, "\r\n"));
    }

    if (status == 211) {
        // The mode is set before setConnected: that call may let Connect return on another thread,
        // and the caller's first Action must already use the new mode.
        EncodingMode = 2;
        setConnected(true);
    } else if (status == 212) {
        EncodingMode = 1;
        setConnected(true);
    }

    // Checked before the body is allocated, so an answer cannot demand more than kMaxContentLength
    // bytes. The refused body is still unread, so the next answer could not be found and the loop
    // must end.
    if (length > kMaxContentLength) {
        channelLog("Speaker channel: answer of %lld bytes refused, closing the connection", length);
        return -1;
    }
    if (length > 0) {
        std::string body(static_cast<size_t>(length), '\0');
        if (stream.Read(body.data(), body.size()) != body.size()) {
            channelLog("Speaker channel: connection ended inside an answer body");
            return -1;
        }
        deliverBody(status, body);
    }
    return 1;
}

// Chooses by status and first byte. Status 210 goes to the security callbacks when one is set;
// otherwise a body that starts with '<' goes to the parsing callbacks and anything else to
// imageGetDone. The pointers refer to a local string of Parsing and are valid only during the
// call, so a callback must copy what it keeps. The body must not be empty.
void ClientSocketHTTP::deliverBody(int status, const std::string &body)
{
    const int length = static_cast<int>(body.size());
    const auto *bytes = reinterpret_cast<const unsigned char *>(body.c_str());
    if (status == 210 && (SecurityCallbck || securityRoomspeakerCallback)) {
        if (SecurityCallbck)
            SecurityCallbck(bytes, length);
        if (securityRoomspeakerCallback)
            securityRoomspeakerCallback(this, bytes, length);
    } else if (body[0] == '<') {
        if (parsingDone)
            parsingDone(body.c_str(), length);
        if (parsingDoneSocket)
            parsingDoneSocket(this, body.c_str(), length);
    } else if (imageGetDone) {
        imageGetDone(bytes, length);
    }
}

bool ClientSocketHTTP::encryptPath(const std::string &path, std::string &encrypted)
{
    const auto *plain = reinterpret_cast<const unsigned char *>(path.data());
    const int length = static_cast<int>(path.size());
    const auto attempt = [&](auto &&call) {
        unsigned char *out = nullptr;
        int outLength = 0;
        const bool ok = call(&out, &outLength);
        // Takes over the callback's buffer before the result is tested, so it is released on
        // failure too. The callback must allocate it with new[], since this releases it with
        // delete[].
        std::unique_ptr<unsigned char[]> owned(out);
        if (!ok || !out || outLength < 0)
            return false;
        encrypted.assign(reinterpret_cast<const char *>(out), static_cast<size_t>(outLength));
        return true;
    };
    if (SecurityEncrytCallback &&
        attempt([&](unsigned char **out, int *n) { return SecurityEncrytCallback(plain, length, out, n); }))
        return true;
    return securityRoomspeakerEncryptCallback && attempt([&](unsigned char **out, int *n) {
               return securityRoomspeakerEncryptCallback(this, plain, length, out, n);
           });
}

// Returns 1 with a request to send, 0 when there is nothing to send and -1 when encryption failed;
// request is empty in the last two cases. The path is escaped first and only then encrypted or
// encoded, so the receiver has to undo the steps in reverse order.
int ClientSocketHTTP::MakeActionRequest(const char *uuid, const char *name, const char *version, const char *text,
                                        std::string &request)
{
    request.clear();
    if (!text || !*text)
        return 0;
    // "Remote:up" passes "up" to SendRemote and builds no request; a bare "Remote:" is treated as
    // an ordinary command.
    if (std::strncmp(text, "Remote:", 7) == 0 && text[7] != '\0') {
        SendRemote(text + 7);
        return 0;
    }
    const std::string path = escapedPath(text);
    request = "GET ";
    switch (EncodingMode.load()) {
    case 1:
        request += Packet::EncodeBase64(path);
        request += " HTTP/1.1\r\nConnection:interactive\r\nAccept-Encoding:interactive\r\n";
        break;
    case 2: {
        std::string encrypted;
        if (!encryptPath(path, encrypted)) {
            request.clear();
            return -1;
        }
        request += Packet::EncodeBase64(encrypted);
        request += " HTTP/1.1\r\nConnection:interactive\r\nAccept-Encoding:aes128\r\n";
        break;
    }
    default:
        request += path;
        request += " HTTP/1.1\r\nConnection:interactive\r\n";
        break;
    }
    appendClientHeaders(request, uuid, name, version);
    return 1;
}

void ClientSocketHTTP::Action(const char *uuid, const char *name, const char *version, const char *text)
{
    std::string request;
    const int made = MakeActionRequest(uuid, name, version, text, request);
    // Comes before the closed test, so a Remote key word works on a closed channel and an empty
    // text is not logged as refused. It also keeps a null text away from commandName.
    if (made == 0)
        return;
    if (ClientSocket::IsClosed()) {
        // Closed by us, by the speaker, by a failed connect or a failed read: the command would
        // vanish unseen.
        channelLog("Speaker channel %s: command %s refused, the connection is closed", GetIP().c_str(),
                   commandName(text).c_str());
        return;
    }
    if (made < 0) {
        // Without its path the request would reach the speaker as a different, empty command.
        channelLog("Speaker channel %s: command %s dropped, it could not be encrypted", GetIP().c_str(),
                   commandName(text).c_str());
        return;
    }
    if (SendRaw(request.data(), static_cast<int>(request.size())) < 0)
        channelLog("Speaker channel %s: command %s could not be sent: %s", GetIP().c_str(), commandName(text).c_str(),
                   std::strerror(errno));
}

void ClientSocketHTTP::Action(const char *text) { Action(nullptr, nullptr, nullptr, text); }

int ClientSocketHTTP::SendAES128Key(const unsigned char *key, int length)
{
    char head[128];
    // The fixed text and the longest int together make 72 characters, so head holds the whole
    // request head and n is its true length.
    const int n = std::snprintf(head, sizeof head,
                                "AES128KEY / HTTP/1.1\r\nConnection: interactive\r\nKey-Size: %d\r\n\r\n", length);
    // One write, so that no command can come between the key request and its key bytes.
    std::string request(head, static_cast<size_t>(n));
    if (key && length > 0)
        request.append(reinterpret_cast<const char *>(key), static_cast<size_t>(length));
    return SendRaw(request.data(), static_cast<int>(request.size()));
}

void ClientSocketHTTP::RequestImage(const char *path)
{
    if (!path)
        return;
    std::string request = "GET ";
    switch (EncodingMode.load()) {
    case 1:
        request += Packet::EncodeBase64(std::string(path));
        request += " HTTP/1.1\r\nConnection:interactive\r\nAccept-Encoding:interactive\r\n\r\n";
        break;
    case 2: {
        // Only the key-only encrypt callback serves images; without it nothing is sent.
        if (!SecurityEncrytCallback)
            return;
        unsigned char *out = nullptr;
        int outLength = 0;
        const bool ok = SecurityEncrytCallback(reinterpret_cast<const unsigned char *>(path),
                                               static_cast<int>(std::strlen(path)), &out, &outLength);
        std::unique_ptr<unsigned char[]> owned(out);
        if (!ok || !out || outLength < 0)
            return;
        request += Packet::EncodeBase64(std::string(reinterpret_cast<const char *>(out), outLength));
        request += " HTTP/1.1\r\nConnection:interactive\r\nAccept-Encoding:aes128\r\n\r\n";
        break;
    }
    default:
        request += path;
        request += " HTTP/1.1\r\nConnection:interactive\r\n\r\n";
        break;
    }
    SendRaw(request.data(), static_cast<int>(request.size()));
}

void ClientSocketHTTP::SendRemote(const char *word)
{
    static constexpr struct {
        const char *word;
        int code;
    } kKeys[] = {{"ff", 36}, {"rew", 35}, {"up", 22}, {"down", 23}, {"left", 24}, {"right", 25}};
    if (!word)
        return;
    for (const auto &key : kKeys) {
        if (std::strcmp(word, key.word) == 0) {
            // Works on a copy of the session, so no lock is held during the callback. "up" sends
            // key code 22 with press kind 0; an unknown word does nothing.
            const LegacySession session = GetLegacySession();
            if (session.sendRemocon)
                session.sendRemocon(key.code, 0);
            return;
        }
    }
}

// Writes no terminating NUL; the returned count is the only sign of the end. An escape may be cut
// by the capacity: "a b" gives "a%20b" and 5 with room, but "a%2" and 3 with a capacity of 3.
int ClientSocketHTTP::AsciiStringToHTMLString(const char *text, char *out, int capacity)
{
    if (!text || !out || capacity <= 0)
        return 0;
    int n = 0;
    for (const char *p = text; *p && n < capacity; ++p) {
        if (*p == ' ' || *p == '/') {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%2X", static_cast<unsigned char>(*p));
            for (int i = 0; i < 3 && n < capacity; ++i)
                out[n++] = hex[i];
        } else {
            out[n++] = *p;
        }
    }
    return n;
}

int ClientSocketHTTP::HTMLStringToAsciiValue(const char *text, char *out, int capacity)
{
    if (!text || !out || capacity <= 0)
        return 0;
    const auto hexValue = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    int n = 0;
    for (const char *p = text; *p && n < capacity - 1;) {
        // Testing p[1] before p[2] keeps the read inside the text when a percent sign is near its
        // end. A sign without two hex digits after it is copied as it stands. "%2F" gives 2 * 16 +
        // 15 = 47, a slash.
        if (p[0] == '%' && p[1] && p[2] && hexValue(p[1]) >= 0 && hexValue(p[2]) >= 0) {
            out[n++] = static_cast<char>(hexValue(p[1]) * 16 + hexValue(p[2]));
            p += 3;
        } else {
            out[n++] = *p++;
        }
    }
    out[n] = '\0';
    return n;
}

} // namespace qm::remote
