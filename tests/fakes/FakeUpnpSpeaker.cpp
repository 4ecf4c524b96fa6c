/*
 * Plays a single UPnP device at one address with three threads: one answers SSDP searches with the
 * description's URL, one serves that description over HTTP, and one accepts connections on the
 * liveness port. start() opens all sockets before it launches the threads. Search answers and
 * liveness can be switched off separately while the description stays available. Once the threads
 * run, the mutex guards the recorded requests, the search delays and the liveness descriptor.
 */
#include "fakes/FakeUpnpSpeaker.h"

#include "fakes/UpnpWire.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace qm::test {

using namespace upnpwire;

FakeUpnpSpeaker::FakeUpnpSpeaker(Device device) : m_device(std::move(device))
{
}

FakeUpnpSpeaker::~FakeUpnpSpeaker()
{
    m_stopping = true;
    if (m_wake[1] != -1) {
        const char c = 0;
        [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &c, 1);
    }
    // The threads are not joinable when start() was never called or failed, and join() on such a
    // thread would throw.
    for (std::thread *t : {&m_ssdpThread, &m_httpThread, &m_livenessThread})
        if (t->joinable())
            t->join();
    for (int fd : {m_ssdp, m_http, m_liveness, m_wake[0], m_wake[1]})
        if (fd != -1)
            ::close(fd);
}

std::string FakeUpnpSpeaker::location() const
{
    return "http://" + m_device.address + ":" + std::to_string(m_httpPort) + "/description.xml";
}

std::vector<std::string> FakeUpnpSpeaker::descriptionRequests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::vector<std::string> FakeUpnpSpeaker::searchDelays() const
{
    std::lock_guard lock(m_mutex);
    return m_searchDelays;
}

std::string FakeUpnpSpeaker::description() const
{
    return speakerDescription(m_device.deviceType, m_device.friendlyName, m_device.modelName, m_device.uuid);
}

bool FakeUpnpSpeaker::start()
{
    if (::pipe(m_wake) != 0)
        return false;
    // The system picks the port, which must be stored before the SSDP thread puts it into answers
    // through location().
    m_http = tcpListener(m_device.address, 0, &m_httpPort);
    m_liveness = tcpListener(m_device.address, m_device.livenessPort, nullptr);
    m_ssdp = ssdpSocket();
    if (m_http == -1 || m_liveness == -1 || m_ssdp == -1)
        return false;
    // Both switches go on before the threads start; livenessLoop() would end at once if it found
    // its own off.
    m_ssdpOn = true;
    m_livenessOn = true;
    m_ssdpThread = std::thread([this] { ssdpLoop(); });
    m_httpThread = std::thread([this] { httpLoop(); });
    m_livenessThread = std::thread([this] { livenessLoop(); });
    return true;
}

void FakeUpnpSpeaker::stopSsdp()
{
    // The socket stays open and the loop keeps recording searches; only the answers cease.
    m_ssdpOn = false;
}

void FakeUpnpSpeaker::stopLiveness()
{
    // The switch goes off first, so the loop ends at its next test. The descriptor is closed under
    // the mutex that livenessLoop() holds while accepting, so accept4() cannot hit a closed or
    // reused number. shutdown() precedes close() because closing alone does not wake a thread
    // already polling it. The -1 makes a second call harmless and keeps the destructor from
    // closing it again.
    m_livenessOn = false;
    std::lock_guard lock(m_mutex);
    if (m_liveness != -1) {
        ::shutdown(m_liveness, SHUT_RDWR);
        ::close(m_liveness);
        m_liveness = -1;
    }
}

// Sends only the notice: searches are still answered afterwards unless stopSsdp() is called too.
void FakeUpnpSpeaker::byebye()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    in_addr from{};
    inet_pton(AF_INET, m_device.address.c_str(), &from);
    // Multicast leaves through the interface that owns the device's address, and the loop option
    // below lets listeners on this same host receive it.
    setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &from, sizeof from);
    const unsigned char loop = 1;
    setsockopt(fd, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(1900);
    inet_pton(AF_INET, kGroup, &to.sin_addr);
    const std::string text = "NOTIFY * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nNT: " + m_device.deviceType
                             + "\r\nNTS: ssdp:byebye\r\nUSN: uuid:" + m_device.uuid + "::" + m_device.deviceType
                             + "\r\n\r\n";
    ::sendto(fd, text.data(), text.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
    ::close(fd);
}

void FakeUpnpSpeaker::ssdpLoop()
{
    Search search;
    while (!m_stopping.load()) {
        if (!nextSearch(m_ssdp, m_wake[0], &search))
            continue;
        const std::string st = headerValue(search.text, "ST");
        if (st != m_device.deviceType && st != "ssdp:all")
            continue;
        {
            std::lock_guard lock(m_mutex);
            // Noted before the switch is tested, so the MX values of searches left unanswered are
            // kept as well.
            m_searchDelays.push_back(headerValue(search.text, "MX"));
        }
        if (!m_ssdpOn.load())
            continue;
        const std::string answer = ssdpAdvert(false, m_device.deviceType, m_device.uuid, location());
        const int out = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        // Binding to the device's address with port 0 makes the answer come from that address
        // rather than one the system chooses.
        sockaddr_in self{};
        self.sin_family = AF_INET;
        inet_pton(AF_INET, m_device.address.c_str(), &self.sin_addr);
        ::bind(out, reinterpret_cast<sockaddr *>(&self), sizeof self);
        ::sendto(out, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr *>(&search.from), search.fromSize);
        ::close(out);
        ++m_answered;
    }
}

void FakeUpnpSpeaker::httpLoop()
{
    while (!m_stopping.load()) {
        const int fd = nextConnection(m_http, m_wake[0]);
        if (fd < 0)
            continue;
        // The path is not examined: each request is recorded and gets the same description.
        const std::string head = readRequestHead(fd);
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(head);
        }
        answerAndClose(fd, description());
    }
}

void FakeUpnpSpeaker::livenessLoop()
{
    while (!m_stopping.load() && m_livenessOn.load()) {
        int fd;
        {
            // The descriptor is copied under the lock but waited on without it; otherwise
            // stopLiveness() would block until a client connected.
            std::lock_guard lock(m_mutex);
            fd = m_liveness;
        }
        if (fd == -1 || !readable(fd, m_wake[0]))
            continue;
        int c;
        {
            std::lock_guard lock(m_mutex);
            // Tested again because stopLiveness() may have closed the listener during the wait.
            if (m_liveness == -1)
                break;
            c = ::accept4(m_liveness, nullptr, nullptr, SOCK_CLOEXEC);
        }
        if (c < 0)
            continue;
        ++m_livenessConnections;
        // The callback runs on this thread, so no other connection is accepted until it returns.
        // It must leave the descriptor open, as it is closed right after.
        if (m_device.serveLiveness)
            m_device.serveLiveness(c);
        ::close(c);
    }
}

} // namespace qm::test
