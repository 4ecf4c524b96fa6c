#pragma once
// The binary remote-control session for a television-class device: connects a ClientSocket,
// exchanges an RSA-wrapped AES key, authenticates and sends input as Packets. The application
// never connects it; what reaches it are the socket's control packets, the command channel's
// "Remote:" key words and the liveness probe's loss of the session's server. Constructing it
// installs those hooks in ClientSocket.
//
// Threads: Connect, Close and the senders may be called from any thread; control packets arrive
// on the session socket's receive thread. m_mutex guards the names and the callbacks.

#include "remote/channel/ClientSocket.h"
#include "remote/channel/Packet.h"
#include "remote/discovery/TVInfo.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

namespace qm::remote {

class IRemoteCommunicator {
public:
    using Callback = int (*)();
    using SessionCallback = int (*)(IRemoteCommunicator &session);
    // Input bytes → output bytes; false on failure.
    using CryptoCallback = bool (*)(const unsigned char *in, int length, std::string &out);

    // Packet kinds.
    enum : int16_t {
        kKindRemocon = 0,
        kKindString = 1,
        kKindChar = 2,
        kKindDecrypted = 3,
        kKindKeyInputEnd = 4,
        kKindGesture = 5,
        kKindAccelerometer = 6,
        kKindTouch = 7,
        kKindTouchSemantic = 8,
        kKindKeyReport = 10,
        kKindCreateMouse = 15,
        kKindDestroyMouse = 16,
        kKindProcessMouse = 17,
        kKindAbsoluteMouse = 20,
        kKindKeyboard = 30,
        kKindAuthentication = 100,
        kKindBluetoothMAC = 110,
        kKindPublicKey = 120,
        kKindAESKey = 121,
        kKindAESMode = 122,
        kKindAESString = 130,
        kKindEncrypted = 131,
        kKindStatus = 200,
    };
    static constexpr const char *kApplicationSuffix = ".quillmesh";
    static constexpr const char *kGestureTarget = "gesture.quillmesh";

    static IRemoteCommunicator &GetInstance();
    IRemoteCommunicator();
    // Puts the session's hooks into ClientSocket (the constructor does).
    static void InstallHooks();
    ~IRemoteCommunicator();
    IRemoteCommunicator(const IRemoteCommunicator &) = delete;
    IRemoteCommunicator &operator=(const IRemoteCommunicator &) = delete;

    void SetConnectCallback(Callback authenticated, Callback connectFailed, SessionCallback disconnected,
                            Callback connected, Callback authenticationFailed, Callback authenticationDenied,
                            Callback sessionFull);
    void InstallSecurityCallback(CryptoCallback keyWrapper, CryptoCallback encrypt, CryptoCallback decrypt);
    void SetPacketParser(ClientSocket::PacketParser parser) { m_parser = parser; }

    // The result of the first send (0), or 0 after a failure that called connect-failed.
    int Connect(const discovery::TVInfo &device, int port, const char *clientName);
    void Close();
    void AuthenticationSuccess();
    int AuthenticationFail();
    int AuthenticationDeny();
    int AuthenticationFull();
    // Waits the loss wait (1 s); then, when the socket is still open, closes it and reports.
    void DisconnectToServer();
    // 0 sent, -1 not.
    int SendPacket(const Packet &packet);
    int SendRawPacket(const void *bytes, int length);
    bool IsConnect() const;
    bool IsValidTVInfo(const discovery::TVInfo &info);
    void SetAESEncodingMode(bool on) { m_aesMode = on; }
    bool IsAESEncodingMode() const { return m_aesMode.load(); }
    bool EncryptAES128(const unsigned char *in, int length, std::string &out);
    bool DecryptAES128(const unsigned char *in, int length, std::string &out);

    int Authentication();
    int RequestPublicKey();
    int SendAES128Key();
    int SendString(const char *text);
    int SendChar(uint16_t character);
    int SendKeyInputEnd();
    int RequestStatus();
    int RequestBluetoothMAC(const unsigned char (&mac)[6]);
    int SendAccelerometer(float x, float y, float z);
    int SendTouchEvent(int64_t event, const int32_t (&values)[6]);
    int SendTouchSemanticEvent(int64_t event, const int32_t (&values)[4]);
    int CreateMouse();
    int DestroyMouse();
    int ProcessMouse(const int32_t (&values)[6]);
    int SetAbsoluteMouse();
    int ProcessKeyboard(int64_t a, int32_t b, int64_t c);

    // A control packet of the socket's receive loop (kind already read); true when consumed.
    bool HandleControlPacket(ClientSocket &socket, Packet &packet, int kind);

    // A packet with the settings' packet byte and the application identifier (or `target`).
    Packet NewPacket(int16_t kind, const char *target = nullptr) const;
    std::string ApplicationIdentifier() const;
    std::string ClientName() const;
    std::string LocalAddress() const;

    // The hardware address of the interface on the server's network, twelve lower-case digits.
    static std::string GetMacAddressFromUPnP(const char *serverIp);
    static std::string GetMACStringForLinux();

    void SetLossWait(std::chrono::milliseconds wait) { m_lossWaitMs = wait.count(); }
    void SetConnectLimit(int seconds) { m_connectLimit = seconds; }

private:
    int sendKind(int16_t kind);
    // The result of a callback (0 without one), called outside the lock.
    int callOutside(Callback IRemoteCommunicator::*member);

    ClientSocket m_socket;
    ClientSocket::PacketParser m_parser = nullptr;
    mutable std::mutex m_mutex;
    Callback m_authenticated = nullptr;
    Callback m_connectFailed = nullptr;
    SessionCallback m_disconnected = nullptr;
    Callback m_connected = nullptr;
    Callback m_authenticationFailed = nullptr;
    Callback m_authenticationDenied = nullptr;
    Callback m_sessionFull = nullptr;
    CryptoCallback m_keyWrapper = nullptr;
    CryptoCallback m_encrypt = nullptr;
    CryptoCallback m_decrypt = nullptr;
    std::string m_applicationId; // at most 127 characters
    std::string m_clientName;    // at most 255 characters
    std::atomic<bool> m_aesMode{false};
    std::atomic<int64_t> m_lossWaitMs{1000};
    std::atomic<int> m_connectLimit{15};
};

// Turns key codes and key words into key names and sends them through the session.
class IRemoteRemocon {
public:
    static constexpr int kMinCode = 1;
    static constexpr int kMaxCode = 203;

    static IRemoteRemocon &GetInstance();

    // The "KEY_" name of a key code (1 to 203), or null.
    static const char *KeyName(int keyCode);
    // The key code of a key word ("UP", "VOLUP", "5", ...) compared over `length`; -1 for others.
    static int KeyCodeOfWord(const char *word, int length);

    // Sends the key as kind 0: the press kind, its name and, with the flag, the bytes 5 and 1.
    int SendRemocon(int keyCode, uint8_t pressKind, bool flag = false);
    // The key word form; other words send nothing (-1).
    int SendRemocon(const char *word, int length, uint8_t pressKind);
    int SendGesture(int32_t a, int32_t b, int32_t c);
};

} // namespace qm::remote
