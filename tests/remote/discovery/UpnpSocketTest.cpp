/*
 * Exercises the socket wrappers on loopback sockets and a local socket pair: timed waits,
 * connecting, client ports, sending, receiving and the per-interface SSDP sockets. The waits and
 * the longer calls take a test function with one int argument, and countingTest records in g_calls
 * how often it was asked. Wait slices are a global setting that some tests shorten, so it has to
 * be put back to 200,000 us afterwards. Elapsed-time checks show that a call ended early or waited
 * long enough.
 */
#include "remote/discovery/UpnpSocket.h"

#include "remote/discovery/UpnpTask.h"
#include "support/Netns.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using namespace qm::discovery;

namespace {

// The test function is a plain function pointer without a context, so the count is global; set it
// to 0 before each wait that checks it.
int g_calls = 0;
// Returns 1 to go on and 0 to stop; a stopAfter of 0 never stops. With 2, calls one and two return
// 1 and the third returns 0, so a stopped wait leaves g_calls at 3.
int countingTest(int stopAfter)
{
    ++g_calls;
    return stopAfter == 0 || g_calls <= stopAfter ? 1 : 0;
}
int neverContinue(int)
{
    return 0;
}

sockaddr_in loopback(int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// Tells which port the kernel chose after a bind to port 0, in host byte order.
int localPort(int fd)
{
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    return ntohs(a.sin_port);
}

// ip is in network byte order and port in host byte order. A failed bind closes the socket and
// gives -1; otherwise the caller closes it.
int boundSocket(int type, uint32_t ip, int port)
{
    const int fd = socket(AF_INET, type, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = ip;
    if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

struct Sockets : ::testing::Test {
    // Runs even when an ASSERT leaves the test early, so a shortened slice cannot reach the next
    // test.
    void TearDown() override { upnp_durations.waitSliceUsec = 200000; }
};

double elapsedSeconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

} // namespace

TEST_F(Sockets, WaitRunsItsSlicesAndGivesNothingOnASilentSocket)
{
    // Slices scaled down a hundredfold: 1,000,000 us is five slices, 300,000 us two (200 + 100).
    upnp_durations.waitSliceUsec = 2000;
    const int fd = boundSocket(SOCK_DGRAM, htonl(INADDR_LOOPBACK), 0);
    ASSERT_GE(fd, 0);
    struct Case { int64_t usec; int slices; };
    // With 2,000 us slices, 10,000 us asks the test five times and 3,000 us twice, the last slice
    // being 1,000 us. A wait of 0 does not ask at all.
    for (const Case c : {Case{10000, 5}, Case{3000, 2}, Case{0, 0}}) {
        g_calls = 0;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(FDWait2(fd, c.usec, countingTest, 0), 0) << c.usec;
        EXPECT_EQ(g_calls, c.slices) << c.usec;
        // A tenth of the time is allowed for early timer wake-ups; there is no upper limit, as a
        // busy machine may take longer.
        EXPECT_GE(elapsedSeconds(start), double(c.usec) / 1e6 * 0.9) << c.usec;
    }
    // A test that says stop ends the wait before its time.
    g_calls = 0;
    // A stopped wait returns 0, the same as one that ran out of time, so a caller cannot tell them
    // apart by the result.
    EXPECT_EQ(FDWait2(fd, 10000, countingTest, 2), 0);
    EXPECT_EQ(g_calls, 3);

    // Data waiting: a positive result at once.
    const sockaddr_in to = loopback(localPort(fd));
    const int tx = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_EQ(SENDTO(tx, "x", 1, 0, reinterpret_cast<const sockaddr *>(&to), sizeof to), 1);
    EXPECT_GT(FDWait(fd, 1000000), 0);
    char buf[4];
    sockaddr_in from{};
    socklen_t fromLen = sizeof from;
    EXPECT_EQ(RECVFROM(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&from), &fromLen), 1);
    EXPECT_EQ(from.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    close(tx);
    close(fd);
}

TEST_F(Sockets, WaitsEndOnceTheEventServerIsStopping)
{
    const int fd = boundSocket(SOCK_DGRAM, htonl(INADDR_LOOPBACK), 0);
    // The stop state is global to the process, hence the reset straight after the wait; left set,
    // it would cut short the waits of later tests.
    ts_task_kill(UPNP_TASK_WS);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(FDWait(fd, 5000000), 0);
    ts_task_reset(UPNP_TASK_WS);
    EXPECT_LT(elapsedSeconds(start), 2.5) << "not the whole 5 s";
    close(fd);
}

TEST_F(Sockets, ConnectFailsAtOnceOnAClosedPortAndSucceedsOnAListeningOne)
{
    // A port that was just free: nothing listens there.
    const int probe = boundSocket(SOCK_STREAM, htonl(INADDR_LOOPBACK), 0);
    const sockaddr_in closed = loopback(localPort(probe));
    close(probe);
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(CONNECT(fd, reinterpret_cast<const sockaddr *>(&closed), sizeof closed, 5), -1);
    // Half the 5 s time-out: a loaded machine refuses within milliseconds.
    EXPECT_LT(elapsedSeconds(start), 2.5) << "a refused connect waited for its time-out";
    start = std::chrono::steady_clock::now();
    // The descriptor is passed by pointer because the call may replace the socket, so the value to
    // close is the one found in fd afterwards.
    EXPECT_EQ(TRY_CONNECT(&fd, reinterpret_cast<const sockaddr *>(&closed), sizeof closed, 5, 3), -1);
    EXPECT_LT(elapsedSeconds(start), 2.5);
    EXPECT_GE(fd, 0) << "the caller is left a fresh socket to close";
    close(fd);

    const int listener = boundSocket(SOCK_STREAM, htonl(INADDR_LOOPBACK), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    const sockaddr_in open = loopback(localPort(listener));
    fd = socket(AF_INET, SOCK_STREAM, 0);
    // countingTest with 0 always says go on, so the test function cannot be what ends this
    // connect.
    EXPECT_EQ(TRY_CONNECT2(&fd, reinterpret_cast<const sockaddr *>(&open), sizeof open, 1, 3, countingTest, 0), 1);
    const int port = localPort(fd);
    EXPECT_GE(port, 32768); // bound by CLIENT_BIND before connecting
    EXPECT_LE(port, 60999);
    char *ip = nullptr;
    int peerPort = 0;
    EXPECT_EQ(get_peer_ip_port(fd, &ip, &peerPort), 1);
    EXPECT_STREQ(ip, "127.0.0.1");
    EXPECT_EQ(peerPort, ntohs(open.sin_port));
    // The socket's blocking mode is as it was.
    EXPECT_EQ(fcntl(fd, F_GETFL, 0) & O_NONBLOCK, 0);
    close(fd);
    close(listener);
}

TEST_F(Sockets, RandomClientPortsStayInTheirRange)
{
    // The port is random, so one bind would prove little; 32 draws make a wrong range likely to
    // show.
    for (int i = 0; i < 32; ++i) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_EQ(CLIENT_BIND(fd), 1);
        const int port = localPort(fd);
        EXPECT_GE(port, 32768);
        EXPECT_LE(port, 60999);
        close(fd);
    }
}

TEST_F(Sockets, SendLoopStopsOnTheTestAndReceiveReadsWhatCame)
{
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    // The test function refuses before the first byte goes out. The receive below proves it: it
    // gets the five bytes of "hello" with no "abc" in front.
    EXPECT_EQ(SEND2(pair[0], "abc", 3, 0, neverContinue, 0), 0);
    EXPECT_EQ(SEND(pair[0], "hello", 5, 0), 5);
    char buf[16] = {};
    EXPECT_EQ(RECV(pair[1], buf, sizeof buf, 0), 5);
    EXPECT_STREQ(buf, "hello");
    close(pair[1]);
    // A peer that is gone fails the send instead of raising SIGPIPE.
    EXPECT_EQ(SEND(pair[0], "x", 1, 0), -1);
    close(pair[0]);
    EXPECT_EQ(RECV(-1, buf, sizeof buf, 0), -1);
}

TEST_F(Sockets, SourceAddressTowardsLoopback)
{
    char out[16] = {};
    EXPECT_EQ(UPnP_SelectSourceAddr("127.0.0.1", out), 1);
    EXPECT_STREQ(out, "127.0.0.1");
    EXPECT_EQ(UPnP_SelectSourceAddr("not an address", out), -1);
}

TEST_F(Sockets, SsdpArgumentsAreChecked)
{
    upnp_ip_addrs_t empty{};
    int *fds = nullptr;
    // Starts at a value the call would not give, so the -1 below must have been written by it.
    int highest = -7;
    // An empty list is not an error: the call succeeds with an array that still has to be closed,
    // and no highest descriptor.
    EXPECT_EQ(openSSDPSocks(&empty, 4, &fds, &highest), 1);
    EXPECT_NE(fds, nullptr);
    EXPECT_EQ(highest, -1);
    EXPECT_EQ(closeSSDPSocks(&empty, fds), 1);
    EXPECT_EQ(openSSDPSocks(nullptr, 4, &fds, &highest), -1);
    EXPECT_EQ(closeSSDPSocks(nullptr, nullptr), -1);
    EXPECT_EQ(SendSSDPMessage(nullptr, "x", 1, 0, nullptr, 0, SSDP_MSG_SEARCH, &empty, 0), -1);
}

// The SSDP socket tests bind fixed ports and set multicast options: only in the private namespace.
TEST(SsdpSocketNetns, SocketsSkipTheSsdpPortAndSendPerInterface)
{
    QM_REQUIRE_NETNS();
    // Take every port below 1900 so that the next free one is behind it.
    rlimit lim{};
    getrlimit(RLIMIT_NOFILE, &lim);
    // The loop below holds 875 sockets (ports 1025 to 1899) at once, which can exceed the usual
    // soft limit on open files.
    lim.rlim_cur = lim.rlim_max;
    setrlimit(RLIMIT_NOFILE, &lim);
    const uint32_t lo = htonl(INADDR_LOOPBACK);
    std::vector<int> taken;
    for (int port = 1025; port < 1900; ++port) {
        const int fd = boundSocket(SOCK_DGRAM, lo, port);
        ASSERT_GE(fd, 0) << port;
        taken.push_back(fd);
    }
    upnp_ip_addrs_t list{};
    list.count = 1;
    list.ip[0] = lo;
    int *fds = nullptr;
    int highest = -1;
    ASSERT_EQ(openSSDPSocks(&list, 4, &fds, &highest), 1);
    // Port 1900 is free at this point and comes next, but it belongs to SSDP itself, so the search
    // has to pass over it to 1901.
    EXPECT_EQ(localPort(fds[0]), 1901);
    EXPECT_EQ(highest, fds[0]);

    // A receiver on loopback: unicast, so the per-interface loop can be read back.
    const int rx = boundSocket(SOCK_DGRAM, lo, 0);
    const sockaddr_in to = loopback(localPort(rx));
    const std::string format = "M-SEARCH * HTTP/1.1\r\nFROM: %s\r\n\r\n";
    // This kind treats the text as a format and fills %s with the address of the interface it is
    // sent from.
    ASSERT_EQ(SendSSDPMessage(fds, format.c_str(), format.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to,
                              SSDP_MSG_FORMAT_ADDR, &list, 0),
              1);
    char buf[256] = {};
    ASSERT_GT(FDWait(rx, 1000000), 0);
    ASSERT_GT(RECV(rx, buf, sizeof buf - 1, 0), 0);
    EXPECT_STREQ(buf, "M-SEARCH * HTTP/1.1\r\nFROM: 127.0.0.1\r\n\r\n");

    ASSERT_EQ(SendSSDPMessage(fds, format.c_str(), format.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to,
                              SSDP_MSG_SEARCH, &list, 0),
              1);
    // The second message is shorter, as "%s" has two characters where the address had nine, so the
    // old tail and its missing terminator would spoil the comparison.
    std::memset(buf, 0, sizeof buf);
    ASSERT_GT(FDWait(rx, 1000000), 0);
    ASSERT_GT(RECV(rx, buf, sizeof buf - 1, 0), 0);
    EXPECT_EQ(std::string(buf), format) << "kind 3 goes out unchanged";

    // An unknown kind sends nothing.
    EXPECT_EQ(SendSSDPMessage(fds, "x", 1, 0, reinterpret_cast<const sockaddr *>(&to), sizeof to, 2, &list, 0), -1);
    // Ten slices of 2 ms show that nothing arrived. This test does not use the Sockets fixture, so
    // it restores the slice length itself.
    upnp_durations.waitSliceUsec = 2000;
    EXPECT_EQ(FDWait(rx, 20000), 0);
    upnp_durations.waitSliceUsec = 200000;

    EXPECT_EQ(closeSSDPSocks(&list, fds), 1);
    close(rx);
    for (int fd : taken)
        close(fd);
}
