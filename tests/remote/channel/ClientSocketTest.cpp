// The bare socket and its default receive loop, which frames binary packets.

#include "fakes/FakeSpeaker.h"
#include "remote/channel/ClientSocket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

using namespace qm::remote;
using qm::test::FakeSpeaker;
using namespace std::chrono_literals;

namespace {

std::mutex g_mutex;
std::condition_variable g_changed;
std::vector<std::string> g_packets; // target name and kind of each delivered packet
std::vector<int> g_sessionKinds;
int g_lost = 0;
ClientSocket *g_closeFromParser = nullptr;

// Runs on the receive thread as the parser given to Init and stores name and kind, so kind 5 for
// target a becomes "a:5".
void recordPacket(Packet &packet)
{
    char name[64] = {};
    // Passing one byte less than the array holds keeps a final zero, so even a name that fills the
    // buffer ends properly.
    packet.GetTargetName(name, sizeof name - 1);
    int16_t kind = 0;
    packet >> kind;
    // Close runs before the packet is recorded and without g_mutex held, so a test that sees the
    // packet knows that Close has already returned.
    if (g_closeFromParser)
        g_closeFromParser->Close();
    std::lock_guard lock(g_mutex);
    g_packets.push_back(std::string(name) + ":" + std::to_string(kind));
    g_changed.notify_all();
}

// Collects the kinds that the loop hands to the session rather than to the parser. It does not
// wake waitFor, so a test has to wait for some other event before it reads g_sessionKinds.
bool recordControl(ClientSocket &, Packet &, int kind)
{
    std::lock_guard lock(g_mutex);
    g_sessionKinds.push_back(kind);
    return true;
}

void recordLost(ClientSocket &)
{
    std::lock_guard lock(g_mutex);
    ++g_lost;
    g_changed.notify_all();
}

// The predicate runs with g_mutex held: it may read the globals but must not lock again. False
// means that 30 s passed without it becoming true.
template <typename Pred>
bool waitFor(Pred pred)
{
    std::unique_lock lock(g_mutex);
    return g_changed.wait_for(lock, 30s, pred);
}

// wire("b", 7) gives 8 bytes: one for the status, two for the name length, one for the name, two
// for the payload length and two for the kind. Each further value adds two.
std::string wire(const char *target, int16_t kind, std::initializer_list<uint16_t> values = {})
{
    Packet p(0, target);
    p << kind;
    for (uint16_t v : values)
        p << v;
    return std::string(reinterpret_cast<const char *>(p.GetBuffer()), p.Size());
}

class PacketLoop : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The globals outlive each fixture, so results of an earlier test would otherwise count in
        // this one.
        g_packets.clear();
        g_sessionKinds.clear();
        g_lost = 0;
        g_closeFromParser = nullptr;
        ClientSocket::LegacySession session;
        session.controlPacket = &recordControl;
        session.connectionLost = &recordLost;
        ClientSocket::SetLegacySession(session);
        fake.setMode(FakeSpeaker::Mode::Silent);
        ASSERT_TRUE(fake.start());
        ASSERT_EQ(socket.Init(&recordPacket), 1);
        ASSERT_EQ(socket.Connect("127.0.0.1", fake.port(), 15), 0);
        ASSERT_TRUE(fake.waitForConnections(1));
    }
    // The session is static and not tied to this socket; left in place, it would go on calling the
    // recorders in later tests.
    void TearDown() override { ClientSocket::SetLegacySession({}); }

    // Declared before the socket and therefore destroyed after it, so the peer outlives the client
    // end.
    FakeSpeaker fake;
    ClientSocket socket;
};

} // namespace

TEST_F(PacketLoop, FramesPacketsAcrossReceives)
{
    ASSERT_EQ(socket.StartRecv(), 0);
    const std::string second = wire("b", 7);
    // The first 4 of b's 8 bytes stop right after its name, before the payload length. The loop
    // has to keep them until the rest arrives, and the wait for "a:5" keeps the two pushes apart.
    fake.pushRaw(wire("a", 5) + second.substr(0, 4));
    ASSERT_TRUE(waitFor([] { return g_packets.size() >= 1; }));
    fake.pushRaw(second.substr(4) + wire("s", 200, {2, 0x100}) + wire("c", 200, {2, 0}) + wire("d", 10, {1}));
    ASSERT_TRUE(waitFor([] { return g_packets.size() >= 3; }));
    fake.closeConnection();
    // Three recorded packets do not prove that d was handled, as it goes to recordControl. The
    // loss is reported after the buffered packets, so waiting for it covers d too.
    ASSERT_TRUE(waitFor([] { return g_lost == 1; }));
    std::lock_guard lock(g_mutex);
    // The s packet has the same kind as c:200 but a different second value, and shows up in
    // neither list.
    EXPECT_EQ(g_packets, (std::vector<std::string>{"a:5", "b:7", "c:200"}));
    EXPECT_EQ(g_sessionKinds, std::vector<int>{10});
}

TEST_F(PacketLoop, SendsWholePacketsUpToTheLimit)
{
    Packet full(0, "t");
    // An empty packet with a one-letter name takes 6 bytes, so this payload fills the packet to
    // exactly kMaxSize.
    std::vector<unsigned char> fill(Packet::kMaxSize - 6, 'z');
    full.PutData(fill.data(), static_cast<int>(fill.size()));
    ASSERT_EQ(full.Size(), Packet::kMaxSize);
    EXPECT_EQ(socket.Send(full), 1);
    EXPECT_EQ(socket.SendRaw("tail", 4), 1);
    ASSERT_TRUE(fake.waitForReceived(Packet::kMaxSize + 4));
    EXPECT_EQ(fake.received().size(), static_cast<size_t>(Packet::kMaxSize + 4));
    socket.Close();
    EXPECT_TRUE(socket.IsClosed());
    EXPECT_EQ(socket.Send(full), -1);
    EXPECT_EQ(socket.SendRaw("x", 1), -1);
    EXPECT_EQ(socket.Recv(fill.data(), 4), -1);
    socket.Close(); // on a closed socket: returns at once
}

TEST_F(PacketLoop, CloseFromInsideTheReceiveThreadDoesNotWaitForItself)
{
    // A Close that waited for its own thread would block for 60 s, beyond both the 30 s of waitFor
    // and the 5 s checked below.
    socket.SetCloseWait(60s);
    g_closeFromParser = &socket;
    ASSERT_EQ(socket.StartRecv(), 0);
    const auto started = std::chrono::steady_clock::now();
    fake.pushRaw(wire("a", 5));
    ASSERT_TRUE(waitFor([] { return g_packets.size() == 1; }));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    EXPECT_TRUE(socket.IsClosed());
    EXPECT_TRUE(fake.waitForClosedByClient(1));
    EXPECT_EQ(g_lost, 0); // closed by us, not lost
}

// A Close right after the start, often before the receive thread first runs, stops that thread;
// it must not wake later, take the next connection of the same socket for its own and end it as
// lost.
TEST_F(PacketLoop, ACloseBeforeTheReceiveThreadRunsStopsItForGood)
{
    // Whether Close beats the new thread depends on scheduling, so the race is run 50 times. Each
    // round needs a fresh Init before it can connect again.
    for (int round = 0; round < 50; ++round) {
        ASSERT_EQ(socket.StartRecv(), 0) << round;
        socket.Close();
        ASSERT_EQ(socket.Init(&recordPacket), 1);
        ASSERT_EQ(socket.Connect("127.0.0.1", fake.port(), 15), 0) << round;
    }
    ASSERT_EQ(socket.StartRecv(), 0);
    // SetUp made one connection and the loop 50 more. The push must wait for the last, the one
    // that the running thread reads.
    ASSERT_TRUE(fake.waitForConnections(51));
    fake.pushRaw(wire("a", 5));
    ASSERT_TRUE(waitFor([] { return g_packets.size() == 1; }));
    EXPECT_FALSE(socket.IsClosed());
    std::lock_guard lock(g_mutex);
    EXPECT_EQ(g_lost, 0);
}

TEST(ClientSocketConnect, NonBlockingConnect)
{
    // A speaker is started only to obtain a port number; once it is destroyed at the end of the
    // block, connecting there is refused.
    int closedPort;
    {
        FakeSpeaker gone;
        ASSERT_TRUE(gone.start());
        closedPort = gone.port();
    }
    FakeSpeaker open;
    open.setMode(FakeSpeaker::Mode::Silent);
    ASSERT_TRUE(open.start());

    // A time-out of 6 s polls for up to 5 s: far beyond the 2 s that each case is given.
    const struct {
        const char *what;
        const char *ip;
        int port;
        int timeout;
        int expected;
    } cases[] = {
        {"refused, polled once", "127.0.0.1", closedPort, 1, -1},
        {"refused, with time to wait", "127.0.0.1", closedPort, 6, -1},
        {"no time at all", "127.0.0.1", open.port(), 0, -1},
        {"not an address", "127.0.0.300", open.port(), 6, -1},
        {"listening", "127.0.0.1", open.port(), 6, 0},
    };
    for (const auto &c : cases) {
        ClientSocket s;
        ASSERT_EQ(s.Init(nullptr), 1);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(s.ConnectNB(c.ip, c.port, c.timeout), c.expected) << c.what;
        EXPECT_LT(std::chrono::steady_clock::now() - started, 2s) << c.what;
        s.Close();
    }
    // Without Init both ways to connect fail, even though the port is listening.
    ClientSocket never;
    EXPECT_EQ(never.ConnectNB("127.0.0.1", open.port(), 3), -1);
    EXPECT_EQ(never.Connect("127.0.0.1", open.port(), 3), -1);
}
