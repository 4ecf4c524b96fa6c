// The legacy remote session against a fake TV peer on loopback: the key exchange and
// authentication, the control packets it reads, key presses, the "Remote:" words of the command
// channel and the loss of its server.
#include "remote/channel/ClientSocketHTTP.h"
#include "support/Eventually.h"
#include "remote/discovery/IRemoteSetting.h"
#include "remote/discovery/UpnpIpAddrs.h"
#include "remote/legacy/IRemoteCommunicator.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using qm::discovery::IRemoteSetting;
using qm::discovery::TVInfo;
using qm::remote::ClientSocket;
using qm::remote::IRemoteCommunicator;
using qm::remote::IRemoteRemocon;
using qm::remote::Packet;

namespace {

using namespace std::chrono_literals;

// One packet as the peer read it.
struct Seen {
    int8_t status = 0;
    std::string target;
    int16_t kind = -1;
    Packet packet; // positioned after the kind
};

// A TV-class device's side of the session: accepts one connection, reads packets, sends packets.
class FakeTvPeer {
public:
    // Port 0, left by the zeroed address, lets the kernel choose a free port, which getsockname
    // then reads back. Listening starts before the constructor returns, so a session may connect
    // before run() has reached accept.
    FakeTvPeer()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(m_listen, 2);
        socklen_t size = sizeof a;
        ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &size);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { run(); });
    }
    // Shutting the sockets down wakes the thread from accept or recv, so the join can end. The
    // accepted descriptor is closed only after the join, because run() uses it until then.
    ~FakeTvPeer()
    {
        ::shutdown(m_listen, SHUT_RDWR);
        ::close(m_listen);
        {
            std::lock_guard lock(m_mutex);
            if (m_fd != -1)
                ::shutdown(m_fd, SHUT_RDWR);
        }
        m_thread.join();
        if (m_fd != -1)
            ::close(m_fd);
    }
    int port() const { return m_port; }
    // Waits for run() to have accepted the connection, since a test may send right after Connect
    // has returned.
    void send(const Packet &packet)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, 30s, [this] { return m_fd != -1; });
        ASSERT_EQ(::send(m_fd, packet.GetBuffer(), packet.Size(), MSG_NOSIGNAL), packet.Size());
    }
    // The count is the total since the connection began, not the number of new packets: after
    // waitFor(1), waitFor(3) waits for two more.
    bool waitFor(size_t count)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 30s, [&] { return m_seen.size() >= count; });
    }
    bool waitClosed()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 30s, [&] { return m_closed; });
    }
    // Returns a copy, so a test can read the packets while run() appends others.
    std::vector<Seen> seen()
    {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }
    std::vector<int> kinds()
    {
        std::vector<int> k;
        for (const Seen &s : seen())
            k.push_back(s.kind);
        return k;
    }

private:
    // Serves a single connection. TCP keeps no packet borders, so the received bytes are collected
    // in a buffer, complete packets are cut from its front, and an incomplete rest waits for the
    // next recv.
    void run()
    {
        const int fd = ::accept(m_listen, nullptr, nullptr);
        if (fd < 0)
            return;
        {
            std::lock_guard lock(m_mutex);
            m_fd = fd;
        }
        m_changed.notify_all();
        std::vector<unsigned char> buffer;
        unsigned char chunk[4096];
        for (;;) {
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0)
                break;
            buffer.insert(buffer.end(), chunk, chunk + n);
            for (;;) {
                Packet p;
                // The buffer may hold several packets, so no more than the largest packet size is
                // copied. An invalid result is taken to mean that more bytes are needed.
                p.CopyToBuffer(buffer.data(), int(std::min<size_t>(buffer.size(), Packet::kMaxSize)));
                if (!p.IsValidPacket())
                    break;
                Seen s;
                s.status = p.GetTVStatus();
                char name[256];
                s.target.assign(name, size_t(p.GetTargetName(name, sizeof name)));
                // The kind is read from the copy, which leaves that copy's read position at the
                // first argument, where the tests continue.
                s.packet = p;
                s.packet >> s.kind;
                buffer.erase(buffer.begin(), buffer.begin() + p.Size());
                std::lock_guard lock(m_mutex);
                m_seen.push_back(s);
                m_changed.notify_all();
            }
        }
        // Reached when recv reports the end of the stream or an error; waitClosed() waits for this
        // flag.
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_changed.notify_all();
    }

    int m_listen = -1;
    int m_port = 0;
    int m_fd = -1;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Seen> m_seen;
    bool m_closed = false;
};

// Builds a packet as the TV sends it: status 0, target "tv", then the kind. Callers append the
// arguments in the order in which the session reads them.
Packet control(int16_t kind)
{
    Packet p(0, "tv");
    p << kind;
    return p;
}

// Stands in for the public-key encryption. The readable prefix lets a test see that the callback
// received exactly the key the peer sent: "PUBLIC-KEY-TEXT" becomes "wrapped:PUBLIC-KEY-TEXT".
bool wrapKey(const unsigned char *in, int length, std::string &out)
{
    out = "wrapped:" + std::string(reinterpret_cast<const char *>(in), size_t(length));
    return true;
}

// "Encryption" that a test can read: every byte plus one.
bool shiftUp(const unsigned char *in, int length, std::string &out)
{
    out.assign(reinterpret_cast<const char *>(in), size_t(length));
    for (char &c : out)
        ++c;
    return true;
}

// The inverse of shiftUp, installed as the decryption: "Ifmmp" becomes "Hello".
bool shiftDown(const unsigned char *in, int length, std::string &out)
{
    out.assign(reinterpret_cast<const char *>(in), size_t(length));
    for (char &c : out)
        --c;
    return true;
}

// Guards the two parser results below, which the parser callback fills while a test polls them.
std::mutex g_parsedMutex;
std::vector<std::pair<int, std::string>> g_parsed; // kind, target
std::string g_parsedText;
// Counts calls of the disconnect callback that SetUp installs; atomic, so it needs no lock.
std::atomic<int> g_disconnected{0};

// Receives the packets the session passes on to the application. The kind has to be read first,
// because for decrypted text the string follows it directly.
void parser(Packet &packet)
{
    int16_t kind = 0;
    packet >> kind;
    char name[64];
    const int n = packet.GetTargetName(name, sizeof name);
    std::lock_guard lock(g_parsedMutex);
    g_parsed.emplace_back(kind, std::string(name, size_t(n)));
    if (kind == IRemoteCommunicator::kKindDecrypted)
        packet.GetString(g_parsedText);
}

// Reports one loopback interface with a fixed hardware address, so the authentication packet does
// not depend on the machine. The bytes 0x0D and 0x0F show whether leading zeros survive
// formatting.
void fakeInterfaces(qm::discovery::upnp_ip_addrs_t *list)
{
    *list = {};
    list->count = 1;
    inet_pton(AF_INET, "127.0.0.1", &list->ip[0]);
    const uint8_t mac[6] = {0xAA, 0xBB, 0xCC, 0x0D, 0xEE, 0x0F};
    std::memcpy(list->mac[0], mac, 6);
}

// The session and its settings are singletons that outlive each test, so SetUp installs the
// callbacks and resets the state, and TearDown takes them back. The peer is a member and is
// destroyed only after TearDown has closed the session.
class LegacySession : public ::testing::Test {
protected:
    void SetUp() override
    {
        IRemoteCommunicator::InstallHooks();
        session.SetPacketParser(&parser);
        session.InstallSecurityCallback(&wrapKey, &shiftUp, &shiftDown);
        session.SetConnectCallback(nullptr, nullptr, [](IRemoteCommunicator &) { return ++g_disconnected; }, nullptr,
                                   nullptr, nullptr, nullptr);
        // Short enough for a quick test, yet long enough for LossOfItsServerClosesItAfterTheWait
        // to measure.
        session.SetLossWait(50ms);
        qm::discovery::upnp_ip_addrs_source = &fakeInterfaces;
        // ControlPacketsSetModesAndPassDecryptedText changes this mode, so each test starts again
        // from 0.
        IRemoteSetting::GetInstance().SetPacketMode(0);
        g_parsed.clear();
        g_disconnected = 0;
    }
    void TearDown() override
    {
        session.Close();
        session.SetConnectCallback(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        session.InstallSecurityCallback(nullptr, nullptr, nullptr);
        session.SetPacketParser(nullptr);
        qm::discovery::upnp_ip_addrs_source = nullptr;
        // Replaces a key stored by the key exchange test with one of length 0; otherwise
        // AnOversizedKeyIsRefused, which expects no stored key, could find it.
        const std::string none;
        IRemoteSetting::GetInstance().SetRSAPublicKey(none.data(), 0);
    }
    // A model name the classifier gives model year 2 or more (AES) or 0 (no AES).
    void connect(bool aes)
    {
        TVInfo device{};
        qm::discovery::copyField(device.ip, "127.0.0.1");
        qm::discovery::copyField(device.name, "Living room");
        qm::discovery::copyField(device.modelName, aes ? "ZZZZE" : "ZZZZC");
        ASSERT_EQ(session.Connect(device, peer.port(), "My computer"), 0);
    }
    IRemoteCommunicator &session = IRemoteCommunicator::GetInstance();
    FakeTvPeer peer;
};

} // namespace

// Follows the whole exchange: the session asks with 120, the peer answers 120 with its public key,
// and the session sends the wrapped key as 121 and then authenticates with 100.
TEST_F(LegacySession, KeyExchangeThenAuthentication)
{
    connect(true);
    ASSERT_TRUE(peer.waitFor(1));
    EXPECT_EQ(peer.kinds(), std::vector<int>{120});
    EXPECT_EQ(peer.seen()[0].target, session.ApplicationIdentifier());
    // rfind with position 0 returns 0 only if the identifier starts with the prefix.
    EXPECT_EQ(session.ApplicationIdentifier().rfind("iphone.", 0), 0u);

    Packet key = control(120);
    key << int32_t(1);
    const std::string publicKey = "PUBLIC-KEY-TEXT";
    key.PutString(publicKey.c_str(), int(publicKey.size()));
    peer.send(key);
    ASSERT_TRUE(peer.waitFor(3));
    const auto seen = peer.seen();
    EXPECT_EQ(peer.kinds(), (std::vector<int>{120, 121, 100}));
    // Reading moves a packet's position, so the test reads from its own copy, which starts after
    // the kind.
    Packet wrapped = seen[1].packet;
    char bytes[512];
    const int n = wrapped.GetUIntBuffer(bytes, sizeof bytes);
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::string(bytes, size_t(n)), "wrapped:" + publicKey);
    Packet auth = seen[2].packet;
    // The strings must be read in the order in which they were written: address, hardware address,
    // name.
    std::string ip, mac, name;
    ASSERT_TRUE(auth.GetString(ip) && auth.GetString(mac) && auth.GetString(name));
    EXPECT_EQ(ip, "127.0.0.1");
    EXPECT_EQ(mac, "AA-BB-CC-0D-EE-0F");
    EXPECT_EQ(name, "My computer");
    // The same hardware address in its other form, lower case without separators; here too 0x0D
    // stays "0d".
    EXPECT_EQ(IRemoteCommunicator::GetMacAddressFromUPnP("127.0.0.1"), "aabbcc0dee0f");
}

// With the "ZZZZC" model no key is requested, so the first packet is already the authentication,
// 100.
TEST_F(LegacySession, WithoutAesItAuthenticatesAtOnce)
{
    connect(false);
    ASSERT_TRUE(peer.waitFor(1));
    EXPECT_EQ(peer.kinds(), std::vector<int>{100});
    // A second connect while open returns at once and sends nothing.
    connect(false);
    EXPECT_TRUE(session.IsConnect());
}

// A key of 300 characters must be neither stored nor answered: no 121 and no 100 may follow.
TEST_F(LegacySession, AnOversizedKeyIsRefused)
{
    connect(true);
    ASSERT_TRUE(peer.waitFor(1));
    Packet key = control(120);
    key << int32_t(1);
    const std::string tooLong(300, 'K');
    key.PutString(tooLong.c_str(), int(tooLong.size()));
    peer.send(key);
    // Something after it shows the key was read.
    session.RequestStatus();
    ASSERT_TRUE(peer.waitFor(2));
    // Leaves time for a wrongly sent answer to arrive before the list is compared.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(peer.kinds(), (std::vector<int>{120, 200}));
    unsigned char *stored = nullptr;
    EXPECT_EQ(IRemoteSetting::GetInstance().GetRSAPublicKey(&stored), -1);
}

// The session handles 10, 122 and 131 itself, while the parser sees just the decrypted text and
// one of the two status packets.
TEST_F(LegacySession, ControlPacketsSetModesAndPassDecryptedText)
{
    connect(false);
    ASSERT_TRUE(peer.waitFor(1));
    // 10 with 0: later packets carry status 1; 122 with 1: strings go encrypted.
    Packet report = control(10);
    report << int32_t(0);
    peer.send(report);
    Packet aes = control(122);
    aes << int32_t(1);
    peer.send(aes);
    const std::string encrypted = "Ifmmp"; // "Hello" shifted up
    Packet secret = control(131);
    secret.PutUIntBuffer(encrypted.data(), int(encrypted.size()));
    peer.send(secret);
    // Two status packets that differ in their second value: with 0x100 the session keeps the
    // packet to itself, with 0 it reaches the parser.
    Packet statusSwallowed = control(200);
    statusSwallowed << uint16_t(2) << uint16_t(0x100);
    peer.send(statusSwallowed);
    Packet statusPassed = control(200);
    statusPassed << uint16_t(2) << uint16_t(0);
    peer.send(statusPassed);
    ASSERT_TRUE(qm::test::eventually([&] { return session.IsAESEncodingMode(); }));
    // The result is not checked here, because the size assertion below fails if the packets did
    // not come. That assertion also demands exactly two, so a passed-on 0x100 status would show.
    qm::test::eventually([] {
        std::lock_guard lock(g_parsedMutex);
        return g_parsed.size() >= 2;
    });
    {
        std::lock_guard lock(g_parsedMutex);
        ASSERT_EQ(g_parsed.size(), 2u);
        // The decrypted text arrives as a new packet of kind 3 for "target", not as the 131 the
        // peer sent.
        EXPECT_EQ(g_parsed[0], (std::pair<int, std::string>{3, "target"}));
        EXPECT_EQ(g_parsedText, "Hello");
        EXPECT_EQ(g_parsed[1].first, 200);
    }
    EXPECT_EQ(IRemoteSetting::GetInstance().PacketMode(), 1);

    ASSERT_EQ(session.SendString("abc"), 0);
    ASSERT_TRUE(peer.waitFor(2));
    // Index 0 is the authentication packet, so the string is at index 1.
    Seen s = peer.seen()[1];
    EXPECT_EQ(s.kind, 130);
    EXPECT_EQ(s.status, 1);
    char bytes[64];
    const int n = s.packet.GetUIntBuffer(bytes, sizeof bytes);
    // The length of the plain text follows the encrypted bytes, so it can only be read after them:
    // "abc" travels as "bcd" and then 3.
    int16_t plainLength = 0;
    s.packet >> plainLength;
    // A failed read with a negative count becomes an empty string here instead of a huge size.
    EXPECT_EQ(std::string(bytes, size_t(std::max(n, 0))), "bcd");
    EXPECT_EQ(plainLength, 3);

    // 10 with 1 undoes the earlier report: the packet mode returns to 0 and the key flag, set here
    // first, is cleared.
    Packet back = control(10);
    back << int32_t(1);
    IRemoteSetting::GetInstance().SetKeyFlag(true);
    peer.send(back);
    qm::test::eventually([] { return IRemoteSetting::GetInstance().PacketMode() == 0; });
    EXPECT_EQ(IRemoteSetting::GetInstance().PacketMode(), 0);
    EXPECT_FALSE(IRemoteSetting::GetInstance().KeyFlag());
}

// Unknown names and the codes 0 and 204 are refused with -1 and send nothing, which the final list
// of exactly two names confirms.
TEST_F(LegacySession, KeyWordsAndRemoteWordsSendKeyNames)
{
    connect(false);
    ASSERT_TRUE(peer.waitFor(1));
    EXPECT_EQ(IRemoteRemocon::GetInstance().SendRemocon("VOLUP", 5, 1), 0);
    EXPECT_EQ(IRemoteRemocon::GetInstance().SendRemocon("VOLU", 4, 1), -1);
    EXPECT_EQ(IRemoteRemocon::GetInstance().SendRemocon(0, 1), -1);
    EXPECT_EQ(IRemoteRemocon::GetInstance().SendRemocon(204, 1), -1);
    // "Remote:up" of the command channel arrives as key code 22.
    qm::remote::ClientSocketHTTP channel;
    std::string request;
    EXPECT_EQ(channel.MakeActionRequest("u", "n", "v", "Remote:up", request), 0);
    // The word was sent through the session as a key press, so no HTTP request is left to send.
    EXPECT_TRUE(request.empty());
    // The authentication and two key presses; the loop below therefore starts at 1.
    ASSERT_TRUE(peer.waitFor(3));
    const auto seen = peer.seen();
    std::vector<std::string> names;
    for (size_t i = 1; i < seen.size(); ++i) {
        Packet p = seen[i].packet;
        // 9 is neither of the expected values, so a press that was not read would be noticed.
        uint8_t press = 9;
        std::string name;
        p >> press;
        ASSERT_TRUE(p.GetString(name));
        EXPECT_EQ(seen[i].kind, 0);
        names.push_back(name);
        // The direct call passed 1 as its last argument and the "Remote:" word sends 0.
        EXPECT_EQ(press, i == 1 ? 1 : 0);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"KEY_VOLUP", "KEY_UP"}));
    EXPECT_STREQ(IRemoteRemocon::KeyName(14), "KEY_VOLUP");
    EXPECT_STREQ(IRemoteRemocon::KeyName(36), "KEY_FF");
    EXPECT_STREQ(IRemoteRemocon::KeyName(122), "KEY_UP");
}

TEST_F(LegacySession, LossOfItsServerClosesItAfterTheWait)
{
    connect(false);
    ASSERT_TRUE(peer.waitFor(1));
    EXPECT_STREQ(IRemoteSetting::GetInstance().GetServer().ip, "127.0.0.1");
    // DisconnectToServer waits out the loss time before it returns, so the elapsed time must reach
    // the 50 ms set in SetUp.
    const auto start = std::chrono::steady_clock::now();
    session.DisconnectToServer();
    EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
    EXPECT_FALSE(session.IsConnect());
    EXPECT_EQ(g_disconnected.load(), 1);
    EXPECT_STREQ(IRemoteSetting::GetInstance().GetServer().ip, "");
    EXPECT_TRUE(peer.waitClosed());
    // Closed already: nothing more is reported.
    session.DisconnectToServer();
    EXPECT_EQ(g_disconnected.load(), 1);
    // Without a connection, sending fails with -1.
    EXPECT_EQ(session.SendKeyInputEnd(), -1);
}
