// Searches and announcements on the wire, inside the private namespace with its veth pair
// (qm0 10.77.0.2, qm1 10.77.0.3): what the sender puts out per interface, how long a collector
// listens, the listener's datagram rules, and a real device (minidlna) found by search and by
// its announcements.
#include "remote/discovery/ControlPointFixture.h"

#include "support/Netns.h"
#include "support/Shell.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <fstream>
#include <net/if.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Checks SSDP traffic by comparing real datagrams with the exact text and sequence expected.
// WireCapture records on its own thread what crosses the veth pair, and the tests poll it, turning
// each interface's sends into a letter pattern such as MMB. SsdpNetnsVeth prepares the namespace
// and starts the control point's tasks on request, since a test may need the search side, the
// listener or both. MiniDlnaNetnsVeth adds a real server process, whose device entry is compared
// with the description that curl reads. Timers are ticked by hand and some durations shortened, so
// long protocol waits need not pass in real time.
extern char **environ;

using namespace qm::discovery;
using qm::test::ControlPointTest;
using qm::test::CpEvent;

namespace {

using Clock = std::chrono::steady_clock;

const char *kQm0 = "10.77.0.2";
const char *kQm1 = "10.77.0.3";

// Both ends of the veth pair are this host's: let each accept what the other sends, so the
// multicast that leaves one arrives at the other (nothing here leaves the namespace).
void acceptLocalTraffic()
{
    // Linux normally drops a packet that arrives with one of the host's own addresses as its
    // source. Both veth ends are in one namespace, so without this setting nothing sent from one
    // would be received at the other.
    for (const char *dev : {"all", "qm0", "qm1"}) {
        std::ofstream f(std::string("/proc/sys/net/ipv4/conf/") + dev + "/accept_local");
        f << "1";
    }
}

int udpSocket(const char *bindAddr, int port, bool reuse)
{
    // Returns a bound IPv4 socket that the caller closes, or -1 when the address or port cannot be
    // bound. Port 0 lets the kernel choose a free port, which is enough for a socket that just
    // sends.
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    const int on = 1;
    if (reuse) {
        // Both options must be set before bind. They let the capture share port 1900 with a
        // listener, and each socket that joined the group still gets its own copy of a multicast.
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    inet_pton(AF_INET, bindAddr, &a.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Every datagram to port 1900 that crossed the veth pair, with its source, destination and time.
class WireCapture {
public:
    // One received packet, kept whole so that tests can compare the exact bytes. The destination
    // tells a multicast from a broadcast, and the source port shows whether two sends used the
    // same socket.
    struct Datagram {
        // Stamped by the kernel as it crossed, which is when it was sent: a busy reader does not
        // move it.
        std::chrono::system_clock::time_point at;
        std::string source;
        int sourcePort;
        std::string destination;
        std::string text;
    };

    WireCapture()
    {
        // Bound to the wildcard address because broadcasts must arrive too; a socket bound to the
        // group address would receive nothing but multicasts.
        m_fd = udpSocket("0.0.0.0", 1900, true);
        for (const char *a : {kQm0, kQm1}) {
            // Membership is per interface, and the interface is picked by its address. With a
            // single join, the multicasts arriving at the other end would be missed.
            ip_mreq req{};
            inet_pton(AF_INET, SSDP_MULTICAST_ADDR, &req.imr_multiaddr);
            inet_pton(AF_INET, a, &req.imr_interface);
            setsockopt(m_fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &req, sizeof req);
        }
        const int on = 1;
        // A plain receive gives the sender but neither the destination address nor the arriving
        // interface. run() needs both, the first for the pattern and the second to discard local
        // copies.
        setsockopt(m_fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
        setsockopt(m_fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
        m_qm0 = int(if_nametoindex("qm0"));
        m_qm1 = int(if_nametoindex("qm1"));
        // Started last, because run() reads the socket and both interface indexes without a lock.
        // If the bind failed, poll ignores the negative descriptor and the thread idles until the
        // destructor.
        m_thread = std::thread([this] { run(); });
    }
    ~WireCapture()
    {
        // The thread sees the flag after at most one 20 ms poll. It has to be joined before the
        // close, or it could poll a descriptor number that already belongs to something else.
        m_stop = true;
        m_thread.join();
        close(m_fd);
    }
    // if_nametoindex returns 0 for an unknown interface, so this also fails when the veth pair is
    // absent. Tests ask it first, since a capture that cannot work would look like silence on the
    // wire.
    bool ok() const { return m_fd >= 0 && m_qm0 > 0 && m_qm1 > 0; }
    std::vector<Datagram> from(const char *source, const std::string &prefix = "M-SEARCH")
    {
        // The result is a copy made under the lock, in the order of reception, so callers can walk
        // it while the capture goes on. rfind with position 0 is a starts-with test; the default
        // prefix leaves announcements out.
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<Datagram> out;
        for (const Datagram &d : m_seen)
            if (d.source == source && d.text.rfind(prefix, 0) == 0)
                out.push_back(d);
        return out;
    }
    void clear()
    {
        // Called between the phases of a test, so that the next pattern starts empty.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_seen.clear();
    }
    // Waits at least `least`, and beyond it until each end of the pair sent `count` searches (a
    // loaded machine or a sanitizer build sends late); surplus sends within `least` still show.
    void waitForEach(size_t count, std::chrono::milliseconds least)
    {
        // Running into the 60 s deadline is not reported here; the caller's pattern check then
        // shows what is missing. With a count of 3 and 1200 ms, six searches seen after 700 ms
        // still mean waiting until 1200 ms, so a fourth send would be noticed.
        const auto start = Clock::now();
        const auto deadline = start + std::chrono::seconds(60);
        while (Clock::now() < deadline &&
               (Clock::now() < start + least || from(kQm0).size() < count || from(kQm1).size() < count))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

private:
    void run()
    {
        while (!m_stop) {
            // The short timeout is what lets the loop look at m_stop when no traffic arrives.
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0)
                continue;
            char buf[4096];
            // The control buffer is read through cmsghdr pointers and so needs that type's
            // alignment. It has ample room for the two messages asked for, packet info and
            // timestamp.
            alignas(cmsghdr) char control[512];
            sockaddr_in src{};
            iovec iov{buf, sizeof buf - 1};
            msghdr msg{};
            msg.msg_name = &src;
            msg.msg_namelen = sizeof src;
            msg.msg_iov = &iov;
            msg.msg_iovlen = 1;
            msg.msg_control = control;
            msg.msg_controllen = sizeof control;
            const ssize_t n = recvmsg(m_fd, &msg, 0);
            if (n <= 0)
                continue;
            int ifindex = 0;
            in_addr dst{};
            // A fallback for a datagram that carries no timestamp message; otherwise the kernel's
            // time replaces it below.
            auto at = std::chrono::system_clock::now();
            for (cmsghdr *c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c))
                if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
                    // The control data is copied out because CMSG_DATA does not promise suitable
                    // alignment for the structure.
                    in_pktinfo info;
                    std::memcpy(&info, CMSG_DATA(c), sizeof info);
                    ifindex = info.ipi_ifindex;
                    // This is the destination from the packet's header, so it stays the group or
                    // broadcast address rather than the receiving interface's own one.
                    dst = info.ipi_addr;
                } else if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
                    timespec ts;
                    std::memcpy(&ts, CMSG_DATA(c), sizeof ts);
                    // The kernel stamps wall-clock time, hence system_clock here, while the
                    // waiting loops use the steady clock.
                    at = std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
                        std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec)));
                }
            char source[16];
            char destination[16];
            inet_ntop(AF_INET, &src.sin_addr, source, sizeof source);
            inet_ntop(AF_INET, &dst, destination, sizeof destination);
            // Only what arrived at the other end of the pair: the host's own loop-back copies don't count.
            const bool crossed = (std::strcmp(source, kQm0) == 0 && ifindex == m_qm1) ||
                                 (std::strcmp(source, kQm1) == 0 && ifindex == m_qm0);
            if (!crossed)
                continue;
            // Held just for the append, so a test polling from() hardly delays the reading of the
            // next packet.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_seen.push_back({at, source, ntohs(src.sin_port), destination, std::string(buf, size_t(n))});
        }
    }

    int m_fd = -1;
    int m_qm0 = 0;
    int m_qm1 = 0;
    // Written by the destructor and read by the capture thread without the mutex, hence atomic.
    std::atomic<bool> m_stop{false};
    // Guards m_seen, which the capture thread fills while the test thread copies or clears it.
    std::mutex m_mutex;
    std::vector<Datagram> m_seen;
    std::thread m_thread;
};

std::string searchText(int mx, const std::string &st)
{
    // The complete request as expected on the wire. pattern() compares whole datagrams, so header
    // order, spacing and the final blank line all count.
    return "M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMAN: \"ssdp:discover\"\r\nMX: " + std::to_string(mx) +
           "\r\nST: " + st + "\r\nCONTENT-LENGTH: 0\r\n\r\n";
}

template <typename TimePoint>
long msBetween(TimePoint a, TimePoint b)
{
    // Both times must come from the same clock, which the single template parameter enforces. The
    // result is cut to whole milliseconds, so 249.9 ms counts as 249.
    return long(std::chrono::duration_cast<std::chrono::milliseconds>(b - a).count());
}

// Common ground for the wire tests: a checked namespace, local traffic enabled, and helpers that
// start the tasks a test needs. cp holds the handle of the registered control point.
struct SsdpNetnsVeth : ControlPointTest {
    int32_t cp = -1;
    void SetUp() override
    {
        ControlPointTest::SetUp();
        // A failure rather than a skip, so a run outside the namespace cannot pass unnoticed. It
        // also returns before acceptLocalTraffic, which keeps the kernel settings of the real host
        // untouched.
        if (!qm::test::inPrivateNetns() || if_nametoindex("qm1") == 0)
            GTEST_FAIL() << "needs scripts/netns-run --veth (ctest does that)";
        acceptLocalTraffic();
    }
    void startLoop() { ASSERT_EQ(upnp_create_detached(cp_task, nullptr), 1); }
    void startListener()
    {
        // The socket setup has to succeed before the task that serves it starts. A failed ASSERT
        // leaves just this helper; the test continues with the failure recorded.
        ASSERT_EQ(ms_initialize_mt1900(), 1);
        ASSERT_EQ(upnp_create_detached(ms_mt1900_task, nullptr), 1);
    }
    // The patterns each interface put on the wire so far: "M" for a multicast, "B" for a broadcast.
    static std::string pattern(const std::vector<WireCapture::Datagram> &ds, const std::string &text)
    {
        std::string out;
        // A datagram with the wrong text is reported yet still gets its letter, so text and
        // sequence are judged separately. An unexpected destination becomes a question mark
        // instead of vanishing.
        for (const auto &d : ds) {
            EXPECT_EQ(d.text, text);
            out += d.destination == SSDP_MULTICAST_ADDR ? "M" : d.destination == SSDP_BROADCAST_ADDR ? "B" : "?";
        }
        return out;
    }
};

} // namespace

// Follows one continuing search through its first sends and its timer repeat, then checks a plain
// search. The sequence matters: each phase clears the capture and relies on the timer state left
// by the phase before.
TEST_F(SsdpNetnsVeth, AContinuingSearchAndItsPlainRepeatOnEachInterface)
{
    WireCapture wire;
    ASSERT_TRUE(wire.ok());
    cp = registerCp(nullptr);
    startLoop();
    const std::string st = "urn:test-org:device:Speaker:1";
    ASSERT_EQ(cpSendMSearch(cp, nullptr, 4, st.c_str(), 1), 1);
    // Three sends with two 300 ms gaps take about 600 ms, and a fourth would be due near 900 ms.
    // Watching for at least 1200 ms therefore shows a surplus send too.
    wire.waitForEach(3, std::chrono::milliseconds(1200));
    for (const char *iface : {kQm0, kQm1}) {
        const auto sent = wire.from(iface);
        EXPECT_EQ(pattern(sent, searchText(4, st)), "MMB") << iface << ": twice to the group, once broadcast";
        // The pattern check does not stop the test, so the size is checked again before the
        // elements are indexed.
        if (sent.size() == 3) {
            // The 300 ms gap; a busy sender's delays can only lengthen it, seen to twice that.
            EXPECT_GE(msBetween(sent[0].at, sent[1].at), 250) << iface;
            EXPECT_LE(msBetween(sent[0].at, sent[1].at), 7000) << iface;
            EXPECT_GE(msBetween(sent[1].at, sent[2].at), 250) << iface;
            EXPECT_LE(msBetween(sent[1].at, sent[2].at), 7000) << iface;
            EXPECT_EQ(sent[0].sourcePort, sent[2].sourcePort) << "one socket per interface for the whole search";
        }
    }
    // The repeat waits in the timer for MX + 3 s: due at the seventh tick after the request.
    wire.clear();
    // MX 4 plus 3 makes seven ticks. Calling the tick function directly replaces seven seconds of
    // waiting, and the first six calls must leave the repeat pending.
    for (int i = 0; i < 6; ++i)
        check_timers_at_tick_time();
    // Gives a repeat that fired too early time to reach the wire; without the pause the emptiness
    // check could pass before the packet arrived.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(wire.from(kQm0).empty()) << "not within six ticks";
    check_timers_at_tick_time();
    wire.waitForEach(4, std::chrono::milliseconds(1400));
    for (const char *iface : {kQm0, kQm1})
        EXPECT_EQ(pattern(wire.from(iface), searchText(4, st)), "MMBB") << iface << ": the repeat is plain";

    // MX 7 goes out plain at once; an empty address list sends nothing at all.
    wire.clear();
    ASSERT_EQ(cpSendMSearch(cp, nullptr, 7, st.c_str(), 0), 1);
    // A null list, as used above, gets searches out on both interfaces, while this present but
    // empty one must yield none. Its different target would break the text comparison if anything
    // were sent after all.
    upnp_ip_addrs_t none{};
    EXPECT_EQ(cpSendMSearch(cp, &none, 4, "urn:test-org:device:Other:1", 1), 1);
    wire.waitForEach(4, std::chrono::milliseconds(1400));
    for (const char *iface : {kQm0, kQm1})
        EXPECT_EQ(pattern(wire.from(iface), searchText(7, st)), "MMBB") << iface;
    EXPECT_EQ(upnp_timer_count, 0) << "no repeat for nothing";
}

// Sending must not depend on the collection still running. With MX 1 counted as three units of 1
// ms, the collector finishes in milliseconds, while the sends need about 600 ms.
TEST_F(SsdpNetnsVeth, ASearchShorterThanItsSendsStillSendsThemAll)
{
    WireCapture wire;
    ASSERT_TRUE(wire.ok());
    cp = registerCp(nullptr);
    startLoop();
    // A collection of a few milliseconds: the collector closes its sockets long before the sender is done.
    upnp_durations.collectSecondUsec = 1000;
    upnp_durations.waitSliceUsec = 1000;
    ASSERT_EQ(cpSendMSearch(cp, nullptr, 1, "ssdp:all", 0), 1);
    wire.waitForEach(3, std::chrono::milliseconds(1200));
    for (const char *iface : {kQm0, kQm1})
        EXPECT_EQ(pattern(wire.from(iface), searchText(1, "ssdp:all")), "MMB") << iface;
    // Waits up to 30 s for the search task to end, so that it does not outlive the test that
    // shortened its durations.
    EXPECT_EQ(ts_cp_task_join(cp, CP_TASK_MSEARCH_CONTINUE, 30000000), 1);
}

// Each answer may extend the listening, but the total has to stay bounded. A second thread answers
// without pause, and the time until the search task ends must lie beyond the nominal 3 s and near
// the 6 s bound.
TEST_F(SsdpNetnsVeth, AFloodOfAnswersEndsTheCollectionAtTwiceItsTime)
{
    WireCapture wire;
    ASSERT_TRUE(wire.ok());
    cp = registerCp(nullptr);
    // Accepts each answered device and does nothing else, so the made-up location in the flood's
    // replies plays no part in the measured time.
    cp_add_device_call = [](int32_t, const char *, const char *, int32_t, int32_t, cp_callback_info_t *) { return 1; };
    startLoop();
    // MX 1: 3 "seconds" of 1 s, in 25 ms slices; the bound is 6 s. The margins are seconds, so
    // that a loaded machine's delays stay well inside them.
    upnp_durations.collectSecondUsec = 1000000;
    upnp_durations.waitSliceUsec = 25000;
    // Puts the sends out almost at once, so the flood soon learns the port to answer.
    upnp_durations.msearchSendGapUsec = 1000;
    std::atomic<bool> stop{false};
    std::thread flood([&] {
        const int fd = udpSocket(kQm1, 0, false);
        const std::string reply = "HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=60\r\nEXT:\r\nLOCATION: http://10.77.0.3:1/d\r\n"
                                  "SERVER: s\r\nST: ssdp:all\r\nUSN: uuid:flood\r\n\r\n";
        while (!stop) {
            // The captured source port is where the collector listens. One reply goes out per
            // captured search every 5 ms or so, about five rounds in each 25 ms slice, which keeps
            // slices from passing empty.
            for (const auto &d : wire.from(kQm0)) {
                sockaddr_in to{};
                to.sin_family = AF_INET;
                to.sin_port = htons(uint16_t(d.sourcePort));
                inet_pton(AF_INET, kQm0, &to.sin_addr);
                sendto(fd, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        close(fd);
    });
    const auto start = Clock::now();
    ASSERT_EQ(cpSendMSearch(cp, nullptr, 1, "ssdp:all", 0), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(ts_cp_task_join(cp, CP_TASK_MSEARCH_CONTINUE, 30000000), 1);
    // Taken before the flood is stopped. If the answers ended earlier, the collector could finish
    // for lack of traffic and the upper bound would not be tested.
    const long took = msBetween(start, Clock::now());
    stop = true;
    // The thread uses wire and stop by reference, so it must end before they go out of scope.
    flood.join();
    EXPECT_GE(took, 3000) << "answers in every slice keep the collector listening past its nominal time";
    EXPECT_LE(took, 9000) << "but never beyond twice that";
}

TEST_F(SsdpNetnsVeth, AStopDuringASearchEndsItAtOnce)
{
    cp = registerCp(nullptr);
    startLoop();
    startListener();
    ASSERT_EQ(cpSendMSearch(cp, nullptr, 4, "ssdp:all", 1), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // A join of just 10 ms serves as a probe: -1 means the task has not ended, so the stop below
    // really interrupts a running search.
    EXPECT_EQ(ts_cp_task_join(cp, CP_TASK_MSEARCH_CONTINUE, 10000), -1) << "collector and sender are running";
    const auto start = Clock::now();
    EXPECT_TRUE(stopEverything(30000000));
    EXPECT_LT(msBetween(start, Clock::now()), 3000) << "not at the search's own end, seconds away";
}

// Sends unicast datagrams straight to port 1900 and records which ones lead to an added device. No
// capture is opened here, because a unicast datagram goes to just one of the sockets sharing a
// port and could miss the listener.
TEST_F(SsdpNetnsVeth, TheListenerKeepsNotifyRequestsOnly)
{
    struct Adds {
        std::mutex m;
        std::vector<std::string> usns;
    };
    // Static, so the callback can reach it without a capture. It outlives the test, hence the
    // clearing before use, and its mutex is needed because the add jobs run on their own threads.
    static Adds adds;
    adds.usns.clear();
    cp_add_device_call = [](int32_t, const char *usn, const char *, int32_t, int32_t, cp_callback_info_t *) {
        std::lock_guard<std::mutex> lock(adds.m);
        adds.usns.push_back(usn);
        return 1;
    };
    cp = registerCp(nullptr);
    startListener();
    const int tx = udpSocket(kQm1, 0, false);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(1900);
    inet_pton(AF_INET, kQm0, &to.sin_addr);

    // Builds a datagram of `total` bytes with the USN line at its very end, so that losing the
    // last byte damages that line. If the head and the USN already fill `total`, no padding is
    // added.
    auto notifyOf = [](const std::string &requestLine, const std::string &id, size_t total) {
        // The tab and blank before HOST are deliberate input: the listener has to drop them from
        // the start of a header line.
        const std::string head = requestLine + "\r\n\t HOST: 239.255.255.250:1900\r\nCACHE-CONTROL: max-age=60\r\n"
                                               "LOCATION: http://10.77.0.3/d\r\nNT: x\r\nNTS: ssdp:alive\r\nSERVER: s\r\n";
        const std::string usn = "USN: uuid:" + id + "::urn:schemas-upnp-org:device:MediaServer:1\r\n";
        // Padding lines below the line scanner's 1,024 characters, up to `total` in all.
        std::string text = head;
        while (text.size() + usn.size() < total) {
            const size_t room = total - text.size() - usn.size();
            // For "whole" the head takes 141 bytes and the USN 60, leaving 2871, which become
            // lines of 900, 900, 900 and 171. Each count includes "X-PAD: " and the line end, 9
            // characters; a rest below 10 becomes plain blanks.
            const size_t line = room > 900 ? 900 : room;
            text += line >= 10 ? "X-PAD: " + std::string(line - 9, 'p') + "\r\n" : std::string(line, ' ');
        }
        return text + usn;
    };
    struct Case {
        const char *what;
        std::string datagram;
        bool kept;
    };
    const Case cases[] = {
        {"a NOTIFY of exactly 3072 bytes", notifyOf("NOTIFY * HTTP/1.1", "whole", 3072), true},
        {"a NOTIFY of 3073 bytes, cut in its last line", notifyOf("NOTIFY * HTTP/1.1", "cut", 3073), false},
        {"lower-case notify", notifyOf("notify * HTTP/1.1", "lower", 300), true},
        {"a slash for a target", notifyOf("NOTIFY / HTTP/1.1", "slash", 300), false},
        {"another control point's search", notifyOf("M-SEARCH * HTTP/1.1", "search", 300), false},
        {"one line without an end", "NOTIFY * HTTP/1.1", false},
    };
    // These guard the padding arithmetic, as the two size cases mean something just at these exact
    // lengths. Cut to 3072 bytes, the second datagram loses the newline that ends its USN line.
    ASSERT_EQ(cases[0].datagram.size(), 3072u);
    ASSERT_EQ(cases[1].datagram.size(), 3073u);
    for (const Case &c : cases) {
        ASSERT_EQ(sendto(tx, c.datagram.data(), c.datagram.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to),
                  ssize_t(c.datagram.size()));
    }
    // A last one that is kept marks the end (the ones before it are read first).
    const std::string last = notifyOf("NOTIFY * HTTP/1.1", "last", 200);
    sendto(tx, last.data(), last.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
    const auto until = Clock::now() + std::chrono::seconds(60);
    for (;;) {
        {
            // The lock lives in this inner block, so it is free during the sleep and the add jobs
            // can record their names.
            std::lock_guard<std::mutex> lock(adds.m);
            if (std::any_of(adds.usns.begin(), adds.usns.end(),
                            [](const std::string &u) { return u.rfind("uuid:last::", 0) == 0; }))
                break;
        }
        ASSERT_LT(Clock::now(), until) << "the listener took nothing";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    close(tx);
    // Seeing the last datagram's job does not mean the earlier jobs are done, since they run in
    // parallel. This join waits for them before the list is judged.
    ASSERT_EQ(ts_cp_task_join(cp, CP_TASK_ADD_DEVICE, 30000000), 1);
    std::lock_guard<std::mutex> lock(adds.m);
    std::vector<std::string> kept;
    // Cuts out the part between "uuid:" and "::". For "uuid:whole::urn..." the separator is at 10,
    // so five characters from position 5 give "whole".
    for (const std::string &u : adds.usns)
        kept.push_back(u.substr(5, u.find("::") - 5));
    std::sort(kept.begin(), kept.end()); // each job is its own thread
    EXPECT_EQ(kept, (std::vector<std::string>{"last", "lower", "whole"}))
        << "header lines lose their leading blanks; only NOTIFY requests are kept";
}

namespace {

// minidlna as a test peer, on qm1 with its own configuration and folders.
class MiniDlna {
public:
    // Written to the configuration without a prefix; the device announces it as "uuid:" followed
    // by this text.
    static constexpr const char *kUuid = "4d696e69-444c-164e-9d41-00000000abcd";
    static bool installed() { return access("/usr/sbin/minidlnad", X_OK) == 0; }

    bool start()
    {
        // mkdtemp writes the chosen name into its argument, so this has to be a modifiable array
        // and not a string literal.
        char tmpl[] = "/tmp/qm-minidlna-XXXXXX";
        if (!mkdtemp(tmpl))
            return false;
        m_dir = tmpl;
        mkdir((m_dir + "/media").c_str(), 0700);
        mkdir((m_dir + "/db").c_str(), 0700);
        std::ofstream(m_dir + "/media/song.mp3") << "not really music";
        std::ofstream conf(m_dir + "/minidlna.conf");
        conf << "media_dir=A," << m_dir << "/media\ndb_dir=" << m_dir << "/db\nlog_dir=" << m_dir
             << "\nnetwork_interface=qm1\nport=8200\nfriendly_name=Quillmesh Test Library\ninotify=no\n"
                "notify_interval=900\nuuid="
             << kUuid << "\n";
        // Flushes the configuration to disk before the server is spawned, which might otherwise
        // read an incomplete file.
        conf.close();
        const std::string confPath = m_dir + "/minidlna.conf";
        const std::string pidPath = m_dir + "/minidlna.pid";
        // -S keeps minidlnad from detaching, so m_pid is the server itself and stop() signals the
        // right process. The two path strings must outlive the spawn, because the array just
        // points into them.
        const char *argv[] = {"/usr/sbin/minidlnad", "-S", "-f", confPath.c_str(), "-P", pidPath.c_str(), nullptr};
        if (posix_spawn(&m_pid, argv[0], nullptr, nullptr, const_cast<char **>(argv), environ) != 0)
            return false;
        // Ready once its HTTP port answers.
        for (int i = 0; i < 100; ++i) {
            // Each attempt needs a fresh socket, since one whose connect failed cannot be relied
            // on for another try. After about 5 s start() gives up; the process, if still there,
            // is left to stop().
            const int fd = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(8200);
            inet_pton(AF_INET, kQm1, &a.sin_addr);
            const bool up = connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
            close(fd);
            if (up)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    void stop()
    {
        // This makes repeated calls harmless, and a test, TearDown and the destructor may each
        // call it. It also matters for kill, where a pid of -1 would address every process the
        // caller may signal.
        if (m_pid <= 0)
            return;
        // SIGTERM lets minidlna say goodbye on the network, which the announcement test waits for.
        // SIGKILL, after about 5 s, sends nothing and is just the fallback.
        kill(m_pid, SIGTERM);
        for (int i = 0; i < 100; ++i) {
            if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
                m_pid = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    ~MiniDlna()
    {
        // The server has to be gone before its database and log folder are deleted under it.
        stop();
        if (!m_dir.empty())
            qm::test::runCommand("rm -rf '" + m_dir + "'");
    }

private:
    pid_t m_pid = -1;
    std::string m_dir;
};

// The text of each element named `tag`, in order.
std::vector<std::string> elements(const std::string &xml, const std::string &tag)
{
    std::vector<std::string> out;
    const std::string open = "<" + tag + ">";
    const std::string close = "</" + tag + ">";
    // A plain text search, so an opening tag with attributes is not matched and entities stay
    // encoded. In "<UDN>a</UDN>" the closing tag is at 6 and the opening one is 5 long, leaving
    // one character.
    for (size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at + 1)) {
        const size_t end = xml.find(close, at);
        if (end == std::string::npos)
            break;
        out.push_back(xml.substr(at + open.size(), end - at - open.size()));
    }
    return out;
}

struct MiniDlnaNetnsVeth : SsdpNetnsVeth {
    MiniDlna server;
    void SetUp() override
    {
        SsdpNetnsVeth::SetUp();
        // Unlike a missing namespace, a missing minidlna skips the test. TearDown still runs then,
        // and its stop() returns at once as no process was started.
        if (!MiniDlna::installed())
            GTEST_SKIP() << "minidlna is not installed (scripts/setup installs it): no real media server to find";
        cp = registerCp("MediaServer", false, nullptr, "VLM_HHP_test");
    }
    void TearDown() override
    {
        server.stop();
        SsdpNetnsVeth::TearDown();
    }
};

} // namespace

// No listener is started here, so the server's own announcements cannot add the device and the
// entry must come from the answer to the search.
TEST_F(MiniDlnaNetnsVeth, ASearchFindsItWithItsDescription)
{
    ASSERT_TRUE(server.start());
    startLoop();
    ASSERT_EQ(cpSendMSearch(cp, nullptr, 1, "urn:schemas-upnp-org:device:MediaServer:1", 0), 1);
    CpEvent added;
    ASSERT_TRUE(recorder.waitFor(UPNP_EVENT_DEVICE_ADDED, 30000, &added)) << "no answer from minidlna";
    ASSERT_GE(added.index, 0);
    CPDEVICELIST_LOCK();
    // The copy is shallow: services still points into the list's memory. That is why the service
    // URLs are copied before the unlock, and later lines use just the entry's own character
    // arrays.
    const Device_tag_t e = CpDeviceList[added.index];
    std::vector<std::string> control, event, scpd;
    for (int32_t s = 0; s < e.numservice; ++s) {
        control.push_back(e.services[s].controlURL);
        event.push_back(e.services[s].eventSubURL);
        scpd.push_back(e.services[s].SCPDURL);
    }
    CPDEVICELIST_UNLOCK();
    EXPECT_EQ(added.friendlyName, "Quillmesh Test Library");
    EXPECT_EQ(e.additionType, 0) << "from a search answer";

    // What curl reads from the same location.
    const std::string xml = qm::test::runCommand("curl -s --max-time 5 '" + std::string(e.location) + "'");
    ASSERT_FALSE(xml.empty()) << "curl read nothing from " << e.location;
    const std::string base = std::string(e.location).substr(0, std::string(e.location).find('/', 7));
    // Comparing whole vectors also checks that the description has exactly one such element.
    EXPECT_EQ(std::vector<std::string>{e.friendlyName}, elements(xml, "friendlyName"));
    EXPECT_EQ(std::vector<std::string>{e.manufacturer}, elements(xml, "manufacturer"));
    // Only the expected text is cut to 31 characters, so the entry must hold a longer model name
    // cut at that same length.
    EXPECT_EQ(std::string(e.modelName), elements(xml, "modelName").at(0).substr(0, 31));
    EXPECT_EQ(std::vector<std::string>{e.UDN}, elements(xml, "UDN"));
    EXPECT_EQ(std::string(e.UDN), std::string("uuid:") + MiniDlna::kUuid);
    // The description gives paths starting with a slash, while the entry is expected to hold
    // complete URLs in the same service order.
    auto absolute = [&](const std::vector<std::string> &paths) {
        std::vector<std::string> out;
        for (const std::string &p : paths)
            out.push_back(base + p);
        return out;
    };
    EXPECT_EQ(control, absolute(elements(xml, "controlURL")));
    EXPECT_EQ(event, absolute(elements(xml, "eventSubURL")));
    EXPECT_EQ(scpd, absolute(elements(xml, "SCPDURL")));
}

// Runs without the control point loop or a search, so the listener is the sole source. It starts
// before the server, because the first alive messages would otherwise be missed and the next ones
// come 900 s later.
TEST_F(MiniDlnaNetnsVeth, ItsAnnouncementsAloneAddAndRemoveIt)
{
    startListener();
    ASSERT_TRUE(server.start());
    CpEvent added;
    ASSERT_TRUE(recorder.waitFor(UPNP_EVENT_DEVICE_ADDED, 30000, &added)) << "no alive announcement taken";
    EXPECT_EQ(added.friendlyName, "Quillmesh Test Library");
    CPDEVICELIST_LOCK();
    EXPECT_EQ(CpDeviceList[added.index].additionType, 1) << "from a NOTIFY";
    // minidlna announces a lifetime of twice its notify interval plus ten seconds: 2 * 900 + 10 =
    // 1810.
    EXPECT_EQ(CpDeviceList[added.index].TimeOut, 1810);
    CPDEVICELIST_UNLOCK();
    server.stop();
    CpEvent removed;
    ASSERT_TRUE(recorder.waitFor(UPNP_EVENT_DEVICE_REMOVED, 30000, &removed)) << "no byebye taken";
    EXPECT_EQ(removed.index, added.index);
    EXPECT_EQ(removed.reason, CP_REASON_BYEBYE);
    EXPECT_TRUE(removed.present);
}
