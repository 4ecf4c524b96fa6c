#pragma once
// Command channel to one speaker (TCP port 55001): the "/connect" request, the key exchange,
// one "GET" request per command whose path is plain, Base64, or AES-128 then Base64, and a
// receive thread that reads each answer (status line, headers, "Content-Length" body) and hands
// the body to the callbacks, which run on that thread.

#include "remote/channel/ClientSocket.h"

#include <chrono>
#include <string>

namespace qm::remote {

class ChannelStream;

class ClientSocketHTTP : public ClientSocket {
public:
    using ParsingDone = void (*)(const char *body, int length);
    using ImageGetDone = void (*)(const unsigned char *body, int length);
    using SecurityCallback = void (*)(const unsigned char *publicKey, int length);
    // Encrypts `plain`; *out receives a new[] array the channel delete[]s (also on failure).
    using SecurityEncryptCallback = bool (*)(const unsigned char *plain, int length, unsigned char **out,
                                             int *outLength);
    using ParsingDoneSocket = void (*)(ClientSocketHTTP *channel, const char *body, int length);
    using DisconnectCallback = void (*)(ClientSocketHTTP *channel);
    using SecurityRoomspeakerCallback = void (*)(ClientSocketHTTP *channel, const unsigned char *publicKey,
                                                 int length);
    using SecurityRoomspeakerEncryptCallback = bool (*)(ClientSocketHTTP *channel, const unsigned char *plain,
                                                        int length, unsigned char **out, int *outLength);

    static constexpr int kPort = 55001;
    // Bodies announced above this size close the connection.
    static constexpr long long kMaxContentLength = 16LL * 1024 * 1024;
    // The escaped path holds at most this many bytes; longer text is cut.
    static constexpr int kMaxPathLength = 393215;
    static constexpr const char kConnectRequest[] =
        "GET /connect HTTP/1.1\r\nConnection: interactive\r\nAccept-Encoding:aes128\r\n\r\n";

    ClientSocketHTTP();
    ~ClientSocketHTTP() override;

    int Init(ParsingDone parsingDone, ImageGetDone imageGetDone);
    int Init(ParsingDone parsingDone, ImageGetDone imageGetDone, SecurityCallback security,
             SecurityEncryptCallback encrypt);
    int Init(ParsingDoneSocket parsingDone, DisconnectCallback disconnect, SecurityRoomspeakerCallback security,
             SecurityRoomspeakerEncryptCallback encrypt);

    // A new socket for a channel that was closed (by either side, or by a failed Connect), with
    // its callbacks and in plain mode as Init leaves it; 1, or -1 while still open.
    int Reopen();
    // 0 once the speaker confirmed (211 or 212) within the connect wait, else -1 (closed).
    int Connect(const char *ip, int port, int timeoutSeconds);
    void Close();
    bool IsClosed() const { return !Connected.load(); }

    // One command request; the client header lines are left out when their values are empty.
    void Action(const char *uuid, const char *name, const char *version, const char *text);
    void Action(const char *text);
    int SendAES128Key(const unsigned char *key, int length);
    void RequestImage(const char *path);
    void SendRemote(const char *word);

    // Builds the request Action sends: 1 built, 0 nothing to send on the channel (empty text or a
    // "Remote:" word, which goes to SendRemote), -1 dropped (no encryption in AES mode).
    int MakeActionRequest(const char *uuid, const char *name, const char *version, const char *text,
                          std::string &request);

    // Reads one answer: 1 taken, -1 stream ended or unreadable, else the status-line scan result.
    int Parsing(ChannelStream &stream);

    // Percent-escapes space and "/" ("%20", "%2F"); copies at most `capacity` bytes; returns that
    // count.
    static int AsciiStringToHTMLString(const char *text, char *out, int capacity);
    // "%" and two hexadecimal digits become that byte; writes at most capacity - 1 bytes and a
    // terminator; returns the count written.
    static int HTMLStringToAsciiValue(const char *text, char *out, int capacity);

    int GetEncodingMode() const { return EncodingMode.load(); }

    // How long Connect waits for the speaker's confirmation (20 s unless changed).
    void SetConnectWait(std::chrono::milliseconds wait) { m_connectWait = wait; }

protected:
    void SocketProcess() override;

private:
    int initCommon();
    bool encryptPath(const std::string &path, std::string &encrypted);
    void setConnected(bool connected);
    void deliverBody(int status, const std::string &body);

    std::mutex MutexLock; // serialises Connect
    ParsingDone parsingDone = nullptr;
    ImageGetDone imageGetDone = nullptr;
    SecurityCallback SecurityCallbck = nullptr;
    SecurityEncryptCallback SecurityEncrytCallback = nullptr;
    ParsingDoneSocket parsingDoneSocket = nullptr;
    DisconnectCallback disconnectCallback = nullptr;
    SecurityRoomspeakerCallback securityRoomspeakerCallback = nullptr;
    SecurityRoomspeakerEncryptCallback securityRoomspeakerEncryptCallback = nullptr;
    // 0 plain, 1 Base64, 2 AES-128 then Base64.
    std::atomic<int> EncodingMode{0};
    std::atomic<bool> Connected{false};
    std::chrono::milliseconds m_connectWait{20000};
};

} // namespace qm::remote
