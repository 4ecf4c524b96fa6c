/*
 * Plays many UPnP devices with one set of sockets and at most three threads: a search gets one
 * datagram per matching device, each naming a description URL at that device's own loopback
 * address, and one HTTP listener serves them all. The device number ties the steps together: it
 * becomes an address, a UDN and a URL path, and is read back from the search target or the request
 * line. start() must succeed before aliveBurst(), which needs its socket and HTTP port.
 */
#include "fakes/FakeSsdpFlood.h"

#include "fakes/UpnpWire.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qm::test {

using namespace upnpwire;

// m_options is declared before m_requests, so the count is read from the options already moved in.
FakeSsdpFlood::FakeSsdpFlood(Options options) : m_options(std::move(options)), m_requests(size_t(m_options.count), 0)
{
    if (!m_options.friendlyName)
        m_options.friendlyName = [](int i) { return "Flood " + std::to_string(i); };
}

FakeSsdpFlood::~FakeSsdpFlood()
{
    // The flag is set before the byte is written, so a thread woken through the pipe finds it set
    // when it tests its loop condition.
    m_stopping = true;
    if (m_wake[1] != -1) {
        const char c = 0;
        [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &c, 1);
    }
    for (std::thread &t : m_threads)
        t.join();
    // Closed only after the joins, when no loop can still be using a descriptor.
    for (int fd : {m_ssdp, m_send, m_http, m_liveness, m_wake[0], m_wake[1]})
        if (fd != -1)
            ::close(fd);
}

std::string FakeSsdpFlood::address(int i)
{
    return "127.1." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1);
}

std::string FakeSsdpFlood::uuid(int i) const
{
    // One length for all, as real UUIDs have: a control point may take "uuid:x-1" for part of
    // "uuid:x-10".
    char digits[16];
    std::snprintf(digits, sizeof digits, "%05d", i);
    return m_options.uuidPrefix + digits;
}

std::string FakeSsdpFlood::location(int i) const
{
    // The path repeats the number because httpLoop() identifies the device by it, not by the
    // address the connection reached.
    return "http://" + address(i) + ":" + std::to_string(m_httpPort) + "/" + std::to_string(i) + ".xml";
}

int FakeSsdpFlood::descriptionRequests() const
{
    std::lock_guard lock(m_mutex);
    int total = 0;
    for (int n : m_requests)
        total += n;
    return total;
}

int FakeSsdpFlood::descriptionRequests(int i) const
{
    std::lock_guard lock(m_mutex);
    return i >= 0 && i < int(m_requests.size()) ? m_requests[size_t(i)] : 0;
}

bool FakeSsdpFlood::start()
{
    if (::pipe(m_wake) != 0)
        return false;
    m_http = tcpListener("0.0.0.0", 0, &m_httpPort, 256);
    m_ssdp = ssdpSocket();
    m_send = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_options.liveness)
        m_liveness = tcpListener("0.0.0.0", 55000, nullptr, 256);
    if (m_http == -1 || m_ssdp == -1 || m_send == -1 || (m_options.liveness && m_liveness == -1))
        return false;
    // Announcements reach the listeners of this host through the multicast route.
    const unsigned char loop = 1;
    setsockopt(m_send, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop);
    m_threads.emplace_back([this] { ssdpLoop(); });
    m_threads.emplace_back([this] { httpLoop(); });
    if (m_options.liveness)
        m_threads.emplace_back([this] { livenessLoop(); });
    return true;
}

void FakeSsdpFlood::aliveBurst()
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(1900);
    inet_pton(AF_INET, kGroup, &to.sin_addr);
    for (int i = 0; i < m_options.count && !m_stopping.load(); ++i) {
        const std::string text = ssdpAdvert(true, m_options.deviceType, uuid(i), location(i));
        ::sendto(m_send, text.data(), text.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
    }
}

void FakeSsdpFlood::answerSearch(const std::string &text, const void *from, unsigned fromSize)
{
    const std::string st = headerValue(text, "ST");
    int first = 0;
    int end = m_options.count;
    const std::string udn = "uuid:" + m_options.uuidPrefix;
    if (st.rfind(udn, 0) == 0) {
        char *rest = nullptr;
        // "uuid:flood-00042" leaves "00042", which base 10 reads as 42 despite the leading zeros;
        // the range becomes 42 up to, not including, 43.
        const long i = std::strtol(st.c_str() + udn.size(), &rest, 10);
        if (*rest != '\0' || i < 0 || i >= m_options.count)
            return;
        first = int(i);
        end = first + 1;
    } else if (st != m_options.deviceType && st != "ssdp:all") {
        return;
    }
    ++m_searches;
    // The flag is tested before each datagram, so the destructor need not wait for a whole burst.
    for (int i = first; i < end && !m_stopping.load(); ++i) {
        const std::string answer = ssdpAdvert(false, m_options.deviceType, uuid(i), location(i));
        ::sendto(m_send, answer.data(), answer.size(), 0, static_cast<const sockaddr *>(from), fromSize);
    }
}

void FakeSsdpFlood::ssdpLoop()
{
    Search search;
    while (!m_stopping.load())
        if (nextSearch(m_ssdp, m_wake[0], &search))
            answerSearch(search.text, &search.from, search.fromSize);
}

void FakeSsdpFlood::httpLoop()
{
    while (!m_stopping.load()) {
        const int fd = nextConnection(m_http, m_wake[0]);
        if (fd < 0)
            continue;
        const std::string head = readRequestHead(fd);
        // "GET /<i>.xml HTTP/1.0"
        int i = -1;
        // atoi() stops at the first non-digit, so "GET /17.xml" gives 17. Any other method leaves
        // -1, and the connection is closed unanswered and uncounted.
        if (head.rfind("GET /", 0) == 0)
            i = std::atoi(head.c_str() + 5);
        if (i < 0 || i >= m_options.count) {
            ::close(fd);
            continue;
        }
        {
            // Counted before the answer goes out, so a client holding its description is already
            // in the totals.
            std::lock_guard lock(m_mutex);
            ++m_requests[size_t(i)];
        }
        // The friendlyName callback runs on this thread with the mutex released, so it may itself
        // call descriptionRequests().
        answerAndClose(fd, speakerDescription(m_options.deviceType, m_options.friendlyName(i), m_options.modelName,
                                              uuid(i)));
    }
}

void FakeSsdpFlood::livenessLoop()
{
    while (!m_stopping.load()) {
        const int c = nextConnection(m_liveness, m_wake[0]);
        if (c >= 0)
            ::close(c);
    }
}

} // namespace qm::test
