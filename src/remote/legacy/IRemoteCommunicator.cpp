/*
 * Runs one remote-control session with a television over a ClientSocket and turns key codes and
 * key words into packets for it. Connect opens the socket, records the server in IRemoteSetting
 * and sends either a public key request or, without AES support, the authentication packet. The
 * answer to the key request comes back through HandleControlPacket, which stores the key, sends
 * the wrapped AES key and then authenticates. Senders build on NewPacket and go through
 * SendPacket, which ends the session when a send fails. Callbacks are copied under m_mutex and
 * called after it is released, so they may call the session again.
 */
#include "remote/legacy/IRemoteCommunicator.h"

#include "remote/discovery/IDiscovery.h"
#include "remote/discovery/IRemoteSetting.h"
#include "remote/discovery/UpnpIpAddrs.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

namespace qm::remote {

using discovery::IRemoteSetting;
using discovery::TVInfo;

namespace {

// The hook gets no session pointer, so it goes to the singleton; HandleControlPacket then checks
// that the socket is the session's own.
bool controlPacketHook(ClientSocket &socket, Packet &packet, int kind)
{
    return IRemoteCommunicator::GetInstance().HandleControlPacket(socket, packet, kind);
}

// The result is dropped, so a key code without a name is silently ignored here.
void sendRemoconHook(int keyCode, int pressKind)
{
    IRemoteRemocon::GetInstance().SendRemocon(keyCode, uint8_t(pressKind));
}

// With upper case and "-", the bytes 0A 1B 2C 3D 4E 5F give "0A-1B-2C-3D-4E-5F"; a null separator
// joins the digits. The buffer holds two digits and the terminator.
std::string hex(const uint8_t (&mac)[6], bool upper, const char *separator)
{
    std::string text;
    char pair[3];
    for (int i = 0; i < 6; ++i) {
        std::snprintf(pair, sizeof pair, upper ? "%02X" : "%02x", mac[i]);
        if (i && separator)
            text += separator;
        text += pair;
    }
    return text;
}

// The interface on the server's network (same first three address bytes), else the first one.
bool macOnNetworkOf(const char *serverIp, uint8_t (&mac)[6])
{
    discovery::upnp_ip_addrs_t list{};
    discovery::GetActiveIPAddrs(&list);
    if (list.count <= 0)
        return false;
    in_addr server{};
    int chosen = 0;
    if (serverIp && inet_pton(AF_INET, serverIp, &server) == 1 && list.count > 1) {
        for (int i = 0; i < list.count && i < discovery::UPNP_MAX_IP_ADDRS; ++i)
            if (std::memcmp(&list.ip[i], &server.s_addr, 3) == 0) {
                chosen = i;
                break;
            }
    }
    std::memcpy(mac, list.mac[chosen], 6);
    return true;
}

} // namespace

IRemoteCommunicator &IRemoteCommunicator::GetInstance()
{
    static IRemoteCommunicator instance;
    return instance;
}

IRemoteCommunicator::IRemoteCommunicator()
{
    // Touching the settings first makes sure they exist before any hook can reach this session.
    IRemoteSetting::GetInstance();
    InstallHooks();
}

// Runs inside the constructor while GetInstance is still initialising its static, so it may only
// register functions. Calling GetInstance here directly would re-enter that initialisation, which
// is undefined; the lambda calls it only when it runs.
void IRemoteCommunicator::InstallHooks()
{
    ClientSocket::LegacySession hooks;
    hooks.controlPacket = &controlPacketHook;
    hooks.connectionLost = [](ClientSocket &socket) {
        IRemoteCommunicator &self = GetInstance();
        // Other ClientSockets share these hooks; their loss must not end this session.
        if (&socket != &self.m_socket)
            return;
        self.Close();
        SessionCallback disconnected;
        {
            // m_mutex is not recursive and the callback may call methods that lock it, so the
            // pointer is copied here and called after the block.
            std::lock_guard lock(self.m_mutex);
            disconnected = self.m_disconnected;
        }
        if (disconnected)
            disconnected(self);
    };
    hooks.sendRemocon = &sendRemoconHook;
    ClientSocket::SetLegacySession(hooks);
}

IRemoteCommunicator::~IRemoteCommunicator()
{
    // The hooks go first, so that what happens on the socket from here on is no longer routed to
    // an object being destroyed.
    ClientSocket::SetLegacySession({});
    m_socket.Close();
}

void IRemoteCommunicator::SetConnectCallback(Callback authenticated, Callback connectFailed,
                                             SessionCallback disconnected, Callback connected,
                                             Callback authenticationFailed, Callback authenticationDenied,
                                             Callback sessionFull)
{
    // All seven are replaced together, so a null argument removes the earlier callback. A callback
    // that another thread has already copied may still run once after this returns.
    std::lock_guard lock(m_mutex);
    m_authenticated = authenticated;
    m_connectFailed = connectFailed;
    m_disconnected = disconnected;
    m_connected = connected;
    m_authenticationFailed = authenticationFailed;
    m_authenticationDenied = authenticationDenied;
    m_sessionFull = sessionFull;
}

void IRemoteCommunicator::InstallSecurityCallback(CryptoCallback keyWrapper, CryptoCallback encrypt,
                                                  CryptoCallback decrypt)
{
    // The three may be null: without a wrapper SendAES128Key returns -1, and without the others
    // encryption and decryption report failure.
    std::lock_guard lock(m_mutex);
    m_keyWrapper = keyWrapper;
    m_encrypt = encrypt;
    m_decrypt = decrypt;
}

std::string IRemoteCommunicator::ApplicationIdentifier() const
{
    std::lock_guard lock(m_mutex);
    return m_applicationId;
}

// Returns a copy made under the lock, because Close may clear the member at any moment.
std::string IRemoteCommunicator::ClientName() const
{
    std::lock_guard lock(m_mutex);
    return m_clientName;
}

// Asks the connected socket for its own end, which is the address the system chose for the route
// to the device. Without a socket or on a failed call the text is empty.
std::string IRemoteCommunicator::LocalAddress() const
{
    sockaddr_in local{};
    socklen_t size = sizeof local;
    const int fd = m_socket.GetSocket();
    char text[INET_ADDRSTRLEN] = {};
    if (fd == -1 || getsockname(fd, reinterpret_cast<sockaddr *>(&local), &size) != 0
        || !inet_ntop(AF_INET, &local.sin_addr, text, sizeof text))
        return {};
    return text;
}

int IRemoteCommunicator::Connect(const TVInfo &device, int port, const char *clientName)
{
    // An open session is left alone: the result is 0 and neither the connected nor the
    // connect-failed callback runs.
    if (!m_socket.IsClosed())
        return 0;
    // Shared exit of the failing steps. The callback runs before the socket is closed and without
    // the lock held.
    auto fail = [this] {
        Callback connectFailed;
        {
            std::lock_guard lock(m_mutex);
            connectFailed = m_connectFailed;
        }
        if (connectFailed)
            connectFailed();
        m_socket.Close();
        return 0;
    };
    // The parser is handed over here, so SetPacketParser belongs before Connect.
    if (m_socket.Init(m_parser) != 1)
        return fail();
    // A working copy: GetModelType is given the record along with the name, and the caller's
    // device is const.
    TVInfo record = device;
    char modelName[128];
    // Copies the whole buffer size and then forces a terminator, so a field filled to its end is
    // cut to 127 characters instead of being read past it. The source field must be at least 128
    // bytes long.
    std::memcpy(modelName, record.modelName, sizeof modelName);
    modelName[sizeof modelName - 1] = '\0';
    discovery::IDiscovery::GetInstance().GetModelType(modelName, record);
    char ip[128];
    std::memcpy(ip, record.ip, sizeof ip);
    ip[sizeof ip - 1] = '\0';
    if (m_socket.ConnectNB(ip, port, m_connectLimit) != 0)
        return fail();
    // The bounded connect leaves the descriptor non-blocking; the receive loop reads blocking.
    const int fd = m_socket.GetSocket();
    // A missing descriptor is carried on as flags -1, which takes the same failure exit.
    // O_NONBLOCK must be cleared before StartRecv, or the receive loop would start on a
    // non-blocking descriptor.
    const int flags = fd == -1 ? -1 : ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0 || m_socket.StartRecv() != 0)
        return fail();
    IRemoteSetting &settings = IRemoteSetting::GetInstance();
    Callback connected;
    {
        std::lock_guard lock(m_mutex);
        m_clientName = std::string(clientName ? clientName : "").substr(0, 255);
        // Named after the server before this one, as it stood.
        char previous[128];
        // Has to be read before SetServer below replaces the record.
        std::memcpy(previous, settings.GetServer().name, sizeof previous);
        previous[sizeof previous - 1] = '\0';
        // The prefix takes 7 characters and the suffix 10, so a previous name of up to 110
        // characters keeps the suffix whole; a longer one pushes its end past the cut at 127.
        m_applicationId = (std::string("iphone.") + previous + kApplicationSuffix).substr(0, 127);
        connected = m_connected;
    }
    // Comes before the connected callback and before Authentication, which reads the server's
    // address back from the settings.
    settings.SetServer(record);
    if (connected)
        connected();
    // Drops the mode left by an earlier session; strings go out unencrypted until the device
    // reports AES mode again.
    m_aesMode = false;
    // With AES the authentication is not sent here but follows the device's public key in
    // HandleControlPacket.
    return settings.IsSupportedAES128() ? RequestPublicKey() : Authentication();
}

// Runs none of the application's callbacks; callers that have something to report do it
// afterwards. The application identifier is kept, only the client name is cleared.
void IRemoteCommunicator::Close()
{
    {
        std::lock_guard lock(m_mutex);
        m_clientName.clear();
    }
    IRemoteSetting &settings = IRemoteSetting::GetInstance();
    const TVInfo empty{};
    settings.SetServer(empty);
    settings.SetAuthenticated(false);
    // The empty identity tells the middleware that the device is gone. It is sent only while the
    // socket is still open, so a repeated Close does not announce it again, and the test must stay
    // ahead of the socket's Close.
    if (!m_socket.IsClosed())
        discovery::IDiscovery::GetInstance().CallMiddlewareCallback(discovery::DeviceIdentity{});
    m_socket.Close();
}

void IRemoteCommunicator::AuthenticationSuccess()
{
    IRemoteSetting &settings = IRemoteSetting::GetInstance();
    // A copy, so the steps below work on one record even if another thread replaces the server
    // meanwhile.
    const TVInfo server = settings.GetServer();
    settings.SaveServer(server);
    settings.LoadSavedServer();
    discovery::DeviceIdentity identity{};
    discovery::copyField(identity.uuid, server.uuid);
    discovery::copyField(identity.upnpDeviceType, server.upnpDeviceType);
    discovery::copyField(identity.name, server.name);
    discovery::copyField(identity.ip, server.ip);
    discovery::IDiscovery::GetInstance().CallMiddlewareCallback(identity);
    // Set before the callback, so the application already finds the session marked as
    // authenticated.
    settings.SetAuthenticated(true);
    Callback authenticated;
    {
        std::lock_guard lock(m_mutex);
        authenticated = m_authenticated;
    }
    if (authenticated)
        authenticated();
}

int IRemoteCommunicator::AuthenticationFail()
{
    // Closing first lets the callback find the session closed, so it may call Connect again; the
    // denied and full cases keep the same order.
    Close();
    return callOutside(&IRemoteCommunicator::m_authenticationFailed);
}

int IRemoteCommunicator::AuthenticationDeny()
{
    Close();
    return callOutside(&IRemoteCommunicator::m_authenticationDenied);
}

int IRemoteCommunicator::AuthenticationFull()
{
    Close();
    return callOutside(&IRemoteCommunicator::m_sessionFull);
}

// The member pointer lets the three refusals share one locked read: AuthenticationDeny passes
// m_authenticationDenied, and its current value is fetched under the lock.
int IRemoteCommunicator::callOutside(Callback IRemoteCommunicator::*member)
{
    Callback callback;
    {
        std::lock_guard lock(m_mutex);
        callback = this->*member;
    }
    return callback ? callback() : 0;
}

void IRemoteCommunicator::DisconnectToServer()
{
    // Blocks the calling thread, 1000 ms by default. This leaves the connectionLost hook time to
    // close the session and report it first.
    std::this_thread::sleep_for(std::chrono::milliseconds(m_lossWaitMs.load()));
    // Someone else has closed the session during the wait, so a second disconnect report is
    // avoided.
    if (m_socket.IsClosed())
        return;
    Close();
    SessionCallback disconnected;
    {
        std::lock_guard lock(m_mutex);
        disconnected = m_disconnected;
    }
    if (disconnected)
        disconnected(*this);
}

// A closed socket returns -1 at once, while a failed send first sits through the loss wait. Never
// call it with m_mutex held, because the failure path locks it in Close.
int IRemoteCommunicator::SendPacket(const Packet &packet)
{
    if (m_socket.IsClosed())
        return -1;
    if (m_socket.Send(packet) < 0) {
        DisconnectToServer();
        return -1;
    }
    return 0;
}

// Goes straight to the socket: a failure here does not end the session, and the result is the
// socket's own.
int IRemoteCommunicator::SendRawPacket(const void *bytes, int length)
{
    return m_socket.SendRaw(bytes, length);
}

bool IRemoteCommunicator::IsConnect() const
{
    return !m_socket.IsClosed();
}

// Valid means that the current list of found devices has an entry with the same address and the
// same uuid. The comparisons are bounded by the field size, so an unterminated field is not
// overrun.
bool IRemoteCommunicator::IsValidTVInfo(const TVInfo &info)
{
    const std::vector<TVInfo> list = IRemoteSetting::GetInstance().GetFindTv();
    for (const TVInfo &found : list)
        if (std::strncmp(found.ip, info.ip, sizeof info.ip) == 0
            && std::strncmp(found.uuid, info.uuid, sizeof info.uuid) == 0)
            return true;
    return false;
}

bool IRemoteCommunicator::EncryptAES128(const unsigned char *in, int length, std::string &out)
{
    CryptoCallback encrypt;
    {
        std::lock_guard lock(m_mutex);
        encrypt = m_encrypt;
    }
    // Without an installed callback the result is false and the output stays as it was.
    return encrypt && encrypt(in, length, out);
}

bool IRemoteCommunicator::DecryptAES128(const unsigned char *in, int length, std::string &out)
{
    CryptoCallback decrypt;
    {
        std::lock_guard lock(m_mutex);
        decrypt = m_decrypt;
    }
    return decrypt && decrypt(in, length, out);
}

// Puts the packet byte, the target and the kind in front; callers append their fields in the order
// the message needs. The packet mode is read now, so a later key report affects only packets built
// after it.
Packet IRemoteCommunicator::NewPacket(int16_t kind, const char *target) const
{
    const std::string application = target ? std::string(target) : ApplicationIdentifier();
    Packet packet(int8_t(IRemoteSetting::GetInstance().PacketMode()), application.c_str());
    packet << kind;
    return packet;
}

int IRemoteCommunicator::sendKind(int16_t kind)
{
    return SendPacket(NewPacket(kind));
}

int IRemoteCommunicator::Authentication()
{
    Packet packet = NewPacket(kKindAuthentication);
    const std::string ip = LocalAddress();
    char server[128];
    std::memcpy(server, IRemoteSetting::GetInstance().GetServer().ip, sizeof server);
    server[sizeof server - 1] = '\0';
    uint8_t mac[6] = {};
    // The result is not needed: without an active interface the bytes stay zero and
    // "00-00-00-00-00-00" is sent.
    macOnNetworkOf(server, mac);
    const std::string macText = hex(mac, true, "-");
    const std::string name = ClientName();
    // The fields go out as local address, hardware address, client name.
    packet.PutString(ip.c_str(), int(ip.size()));
    packet.PutString(macText.c_str(), int(macText.size()));
    packet.PutString(name.c_str(), int(name.size()));
    return SendPacket(packet);
}

int IRemoteCommunicator::RequestPublicKey() { return sendKind(kKindPublicKey); }

// The wrapper callback receives the device's public key and delivers the bytes to send; this class
// never sees how they were made.
int IRemoteCommunicator::SendAES128Key()
{
    CryptoCallback wrapper;
    {
        std::lock_guard lock(m_mutex);
        wrapper = m_keyWrapper;
    }
    unsigned char *key = nullptr;
    const int length = IRemoteSetting::GetInstance().GetRSAPublicKey(&key);
    if (length < 0)
        return -1;
    std::string wrapped;
    const bool ok = wrapper && wrapper(key, length, wrapped);
    // The buffer from GetRSAPublicKey belongs to this method. It is freed before the result is
    // tested, so both outcomes release it.
    delete[] key;
    if (!ok)
        return -1;
    Packet packet = NewPacket(kKindAESKey);
    packet.PutUIntBuffer(wrapped.data(), int(wrapped.size()));
    return SendPacket(packet);
}

int IRemoteCommunicator::SendString(const char *text)
{
    if (!text)
        return -1;
    // Counts bytes, not characters: an "é" in UTF-8 counts as two.
    const int length = int(std::strlen(text));
    if (!m_aesMode.load()) {
        Packet packet = NewPacket(kKindString);
        packet.PutString(text, length);
        return SendPacket(packet);
    }
    std::string encrypted;
    // A failed encryption sends nothing; there is no fallback to the plain kind.
    if (!EncryptAES128(reinterpret_cast<const unsigned char *>(text), length, encrypted))
        return -1;
    Packet packet = NewPacket(kKindAESString);
    packet.PutUIntBuffer(encrypted.data(), int(encrypted.size()));
    // The plain length follows the encrypted bytes because these may be longer, for example 16
    // bytes for a text of 5 when the cipher pads to blocks.
    packet << int16_t(length);
    return SendPacket(packet);
}

// Carries one 16-bit unit, so a character above U+FFFF does not fit in one call.
int IRemoteCommunicator::SendChar(uint16_t character)
{
    Packet packet = NewPacket(kKindChar);
    packet.PutUnicodeChar(character);
    return SendPacket(packet);
}

int IRemoteCommunicator::SendKeyInputEnd() { return sendKind(kKindKeyInputEnd); }
int IRemoteCommunicator::RequestStatus() { return sendKind(kKindStatus); }

int IRemoteCommunicator::RequestBluetoothMAC(const unsigned char (&mac)[6])
{
    Packet packet = NewPacket(kKindBluetoothMAC);
    // Six raw bytes, unlike the hyphenated text in Authentication.
    packet.PutData(mac, 6);
    return SendPacket(packet);
}

int IRemoteCommunicator::SendAccelerometer(float x, float y, float z)
{
    Packet packet = NewPacket(kKindAccelerometer);
    packet << x << y << z;
    return SendPacket(packet);
}

int IRemoteCommunicator::SendTouchEvent(int64_t event, const int32_t (&values)[6])
{
    // The event goes first, then the values in array order. The array reference in the signature
    // makes the compiler reject any other number of values.
    Packet packet = NewPacket(kKindTouch);
    packet << event;
    for (int32_t v : values)
        packet << v;
    return SendPacket(packet);
}

int IRemoteCommunicator::SendTouchSemanticEvent(int64_t event, const int32_t (&values)[4])
{
    Packet packet = NewPacket(kKindTouchSemantic);
    packet << event;
    for (int32_t v : values)
        packet << v;
    return SendPacket(packet);
}

int IRemoteCommunicator::CreateMouse() { return sendKind(kKindCreateMouse); }
int IRemoteCommunicator::DestroyMouse() { return sendKind(kKindDestroyMouse); }

int IRemoteCommunicator::ProcessMouse(const int32_t (&values)[6])
{
    Packet packet = NewPacket(kKindProcessMouse);
    for (int32_t v : values)
        packet << v;
    return SendPacket(packet);
}

int IRemoteCommunicator::SetAbsoluteMouse()
{
    Packet packet = NewPacket(kKindAbsoluteMouse);
    packet << int32_t(0);
    return SendPacket(packet);
}

int IRemoteCommunicator::ProcessKeyboard(int64_t a, int32_t b, int64_t c)
{
    Packet packet = NewPacket(kKindKeyboard);
    // The parameter types select the stream operators, so changing one of them may change the
    // message on the wire.
    packet << a << b << c;
    return SendPacket(packet);
}

// False hands the packet back to the receive loop. True means consumed, which includes packets of
// a known kind whose content is refused.
bool IRemoteCommunicator::HandleControlPacket(ClientSocket &socket, Packet &packet, int kind)
{
    // Only the session's own connection speaks this protocol.
    if (&socket != &m_socket)
        return false;
    IRemoteSetting &settings = IRemoteSetting::GetInstance();
    int32_t value = 0;
    switch (kind) {
    case kKindKeyReport:
        packet >> value;
        // SendRemocon sets this flag for the two keys that wait for a report; any report clears
        // it, whatever its value.
        if (settings.KeyFlag())
            settings.SetKeyFlag(false);
        // The value is turned round: 1 gives mode 0, anything else, such as 0 or 2, gives mode 1.
        // NewPacket uses it from the next packet on.
        settings.SetPacketMode(value == 1 ? 0 : 1);
        return true;
    case kKindPublicKey: {
        packet >> value;
        // Any other value ends the exchange here, with no key stored and no authentication sent.
        if (value != 1)
            return true;
        std::string key;
        // A key too long for its slot is refused: nothing stored, nothing sent.
        if (!packet.GetString(key) || key.empty() || !settings.SetRSAPublicKey(key.data(), int(key.size())))
            return true;
        // The wrapped key goes out ahead of the authentication. Its result is not examined, so the
        // authentication follows either way.
        SendAES128Key();
        Authentication();
        return true;
    }
    case kKindAESMode:
        packet >> value;
        // Only 1 has an effect; other values leave the mode as it is, and Connect is what resets
        // it.
        if (value == 1)
            SetAESEncodingMode(true);
        return true;
    case kKindEncrypted: {
        std::vector<unsigned char> encrypted(Packet::kMaxSize);
        const int length = packet.GetUIntBuffer(encrypted.data(), int(encrypted.size()));
        std::string plain;
        // An unreadable or undecryptable packet is dropped but still counts as consumed.
        if (length < 0 || !DecryptAES128(encrypted.data(), length, plain))
            return true;
        // The plain text is wrapped in a new packet of the decrypted kind, so the parser receives
        // it in the same form as other packets. The parser runs on the thread that delivered the
        // encrypted one.
        Packet decrypted(0, "target");
        decrypted << int16_t(kKindDecrypted);
        decrypted.PutString(plain.c_str(), int(plain.size()));
        if (m_parser)
            m_parser(decrypted);
        return true;
    }
    default:
        return false;
    }
}

// The bytes 0A 1B 2C 3D 4E 5F give "0a1b2c3d4e5f"; without an active interface the text is empty.
std::string IRemoteCommunicator::GetMacAddressFromUPnP(const char *serverIp)
{
    uint8_t mac[6] = {};
    if (!macOnNetworkOf(serverIp, mac))
        return {};
    return hex(mac, false, nullptr);
}

std::string IRemoteCommunicator::GetMACStringForLinux()
{
    // The first file that opens decides, even if it holds no digits. Keeping only hex digits turns
    // "0a:1b:2c:3d:4e:5f" into "0a1b2c3d4e5f".
    for (const char *path : {"/sys/class/net/eth0/address", "/sys/class/net/wlan0/address", "/sys/class/net/en0/address"}) {
        std::ifstream file(path);
        if (!file)
            continue;
        std::string line, digits;
        std::getline(file, line);
        for (char c : line)
            if (std::isxdigit(static_cast<unsigned char>(c)))
                digits += c;
        return digits;
    }
    return {};
}

// ---- key sender

namespace {

struct KeyWord {
    const char *word;
    int code;
};

// Each code is an index into kKeyNames below, so the two tables must change together: "UP" is 22
// and entry 22 is "KEY_UP". Codes 26, 32, 33, 34 and 40 have names but no word.
constexpr KeyWord kKeyWords[] = {
    {"UP", 22},    {"DOWN", 23},    {"LEFT", 24},   {"RIGHT", 25}, {"TOOLS", 20}, {"ENTER", 17},  {"EXIT", 27},
    {"RETURN", 18}, {"INFO", 42},   {"REW", 35},    {"PLAY", 37},  {"STOP", 41},  {"FF", 36},     {"PAUSE", 38},
    {"REC", 39},   {"0", 10},       {"1", 1},       {"2", 2},      {"3", 3},      {"4", 4},       {"5", 5},
    {"6", 6},      {"7", 7},        {"8", 8},       {"9", 9},      {"DASH", 11},  {"PRECH", 16},  {"CHUP", 12},
    {"CHDOWN", 13}, {"VOLUP", 14},  {"VOLDOWN", 15}, {"MUTE", 19}, {"MENU", 21},  {"RED", 28},    {"GREEN", 29},
    {"BLUE", 30},  {"YELLOW", 31},
};

// Labels of the first layout; the second layout's codes are these plus 100.
const char *const kKeyNames[] = {
    nullptr,       "KEY_1",       "KEY_2",      "KEY_3",        "KEY_4",      "KEY_5",      "KEY_6",
    "KEY_7",       "KEY_8",       "KEY_9",      "KEY_0",        "KEY_DASH",   "KEY_CHUP",   "KEY_CHDOWN",
    "KEY_VOLUP",   "KEY_VOLDOWN", "KEY_PRECH",  "KEY_ENTER",    "KEY_RETURN", "KEY_MUTE",   "KEY_TOOLS",
    "KEY_MENU",    "KEY_UP",      "KEY_DOWN",   "KEY_LEFT",     "KEY_RIGHT",  "KEY_SOURCE", "KEY_EXIT",
    "KEY_RED",     "KEY_GREEN",   "KEY_BLUE",   "KEY_YELLOW",   "KEY_PMODE",  "KEY_MTS",    "KEY_POWER",
    "KEY_REW",     "KEY_FF",      "KEY_PLAY",   "KEY_PAUSE",    "KEY_REC",    "KEY_GUIDE",  "KEY_STOP",
    "KEY_INFO",
};
// Counts 43 entries including the null at index 0, which lets codes index the table directly.
constexpr int kLayoutCount = int(sizeof kKeyNames / sizeof kKeyNames[0]);
constexpr int kSecondLayout = 100;

} // namespace

IRemoteRemocon &IRemoteRemocon::GetInstance()
{
    static IRemoteRemocon instance;
    return instance;
}

const char *IRemoteRemocon::KeyName(int keyCode)
{
    if (keyCode < kMinCode || keyCode > kMaxCode)
        return nullptr;
    // Code 122 becomes 22 and gives "KEY_UP". 100 itself is not reduced and lies beyond the table,
    // so names exist only for 1 to 42 and 101 to 142; the rest of the accepted range gives null.
    const int code = keyCode > kSecondLayout ? keyCode - kSecondLayout : keyCode;
    return code < kLayoutCount ? kKeyNames[code] : nullptr;
}

int IRemoteRemocon::KeyCodeOfWord(const char *word, int length)
{
    if (!word || length <= 0)
        return -1;
    for (const KeyWord &key : kKeyWords)
        if (std::strlen(key.word) == size_t(length) && std::strncmp(word, key.word, size_t(length)) == 0)
            return key.code;
    return -1;
}

int IRemoteRemocon::SendRemocon(int keyCode, uint8_t pressKind, bool flag)
{
    // Looked up before the session is touched, so a code without a name neither builds a packet
    // nor sets the key flag.
    const char *name = KeyName(keyCode);
    if (!name)
        return -1;
    IRemoteCommunicator &session = IRemoteCommunicator::GetInstance();
    Packet packet = session.NewPacket(IRemoteCommunicator::kKindRemocon);
    packet << pressKind;
    packet.PutString(name, int(std::strlen(name)));
    if (flag)
        packet << uint8_t(5) << uint8_t(1);
    // These keys wait for the device's kind-10 report.
    if (std::strcmp(name, "KEY_PMODE") == 0 || std::strcmp(name, "KEY_MTS") == 0)
        IRemoteSetting::GetInstance().SetKeyFlag(true);
    // Sent only after the flag is set: the report arrives on the receive thread, and one that came
    // before the flag was set would leave it standing.
    return session.SendPacket(packet);
}

int IRemoteRemocon::SendRemocon(const char *word, int length, uint8_t pressKind)
{
    const int code = KeyCodeOfWord(word, length);
    // An unknown word gives -1, the same result as a failed send.
    return code < 0 ? -1 : SendRemocon(code, pressKind);
}

int IRemoteRemocon::SendGesture(int32_t a, int32_t b, int32_t c)
{
    IRemoteCommunicator &session = IRemoteCommunicator::GetInstance();
    // The gesture target takes the place of the application identifier in this packet.
    Packet packet = session.NewPacket(IRemoteCommunicator::kKindGesture, IRemoteCommunicator::kGestureTarget);
    packet << a << b << c;
    return session.SendPacket(packet);
}

} // namespace qm::remote
