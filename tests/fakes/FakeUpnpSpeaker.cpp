#include "fakes/FakeUpnpSpeaker.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace qm::test {

namespace {

constexpr const char *kGroup = "239.255.255.250";

int tcpListener(const std::string &address, int port, int *boundPort)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    inet_pton(AF_INET, address.c_str(), &a.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        return -1;
    }
    socklen_t size = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &size);
    if (boundPort)
        *boundPort = ntohs(a.sin_port);
    return fd;
}

// Waits for `fd` or the wake pipe; true when `fd` is readable.
bool readable(int fd, int wake)
{
    pollfd p[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
    if (::poll(p, 2, 200) <= 0)
        return false;
    return !(p[1].revents & POLLIN) && (p[0].revents & POLLIN);
}

std::string headerValue(const std::string &text, const std::string &name)
{
    size_t at = 0;
    while ((at = text.find("\r\n", at)) != std::string::npos) {
        at += 2;
        if (strncasecmp(text.c_str() + at, name.c_str(), name.size()) == 0 && text[at + name.size()] == ':') {
            size_t v = at + name.size() + 1;
            while (v < text.size() && text[v] == ' ')
                ++v;
            return text.substr(v, text.find("\r\n", v) - v);
        }
    }
    return {};
}

} // namespace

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
    return "<?xml version=\"1.0\"?>\r\n<root xmlns=\"urn:schemas-upnp-org:device-1-0\">"
           "<specVersion><major>1</major><minor>0</minor></specVersion><device>"
           "<deviceType>" + m_device.deviceType + "</deviceType>"
           "<friendlyName>" + m_device.friendlyName + "</friendlyName>"
           "<manufacturer>Velmora</manufacturer><modelName>" + m_device.modelName + "</modelName>"
           "<UDN>uuid:" + m_device.uuid + "</UDN><serviceList><service>"
           "<serviceType>urn:schemas-upnp-org:service:RenderingControl:1</serviceType>"
           "<serviceId>urn:upnp-org:serviceId:RenderingControl</serviceId>"
           "<controlURL>/upnp/control/RenderingControl1</controlURL>"
           "<eventSubURL>/upnp/event/RenderingControl1</eventSubURL>"
           "<SCPDURL>/RenderingControl_1.xml</SCPDURL></service></serviceList></device></root>\r\n";
}

bool FakeUpnpSpeaker::start()
{
    if (::pipe(m_wake) != 0)
        return false;
    m_http = tcpListener(m_device.address, 0, &m_httpPort);
    m_liveness = tcpListener(m_device.address, m_device.livenessPort, nullptr);
    m_ssdp = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(m_ssdp, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    setsockopt(m_ssdp, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(1900);
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    if (m_http == -1 || m_liveness == -1 || ::bind(m_ssdp, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0)
        return false;
    // Members on every interface the searches may come in on.
    for (const char *name : {"lo", "qm0", "qm1"}) {
        ip_mreqn m{};
        inet_pton(AF_INET, kGroup, &m.imr_multiaddr);
        m.imr_ifindex = int(if_nametoindex(name));
        if (m.imr_ifindex)
            setsockopt(m_ssdp, IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof m);
    }
    m_ssdpOn = true;
    m_livenessOn = true;
    m_ssdpThread = std::thread([this] { ssdpLoop(); });
    m_httpThread = std::thread([this] { httpLoop(); });
    m_livenessThread = std::thread([this] { livenessLoop(); });
    return true;
}

void FakeUpnpSpeaker::stopSsdp()
{
    m_ssdpOn = false;
}

void FakeUpnpSpeaker::stopLiveness()
{
    m_livenessOn = false;
    std::lock_guard lock(m_mutex);
    if (m_liveness != -1) {
        ::shutdown(m_liveness, SHUT_RDWR);
        ::close(m_liveness);
        m_liveness = -1;
    }
}

void FakeUpnpSpeaker::byebye()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    in_addr from{};
    inet_pton(AF_INET, m_device.address.c_str(), &from);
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
    char buffer[2048];
    while (!m_stopping.load()) {
        if (!readable(m_ssdp, m_wake[0]))
            continue;
        sockaddr_in from{};
        socklen_t size = sizeof from;
        const ssize_t n = ::recvfrom(m_ssdp, buffer, sizeof buffer - 1, 0, reinterpret_cast<sockaddr *>(&from), &size);
        if (n <= 0)
            continue;
        const std::string text(buffer, size_t(n));
        if (text.rfind("M-SEARCH", 0) != 0)
            continue;
        const std::string st = headerValue(text, "ST");
        if (st != m_device.deviceType && st != "ssdp:all")
            continue;
        {
            std::lock_guard lock(m_mutex);
            m_searchDelays.push_back(headerValue(text, "MX"));
        }
        if (!m_ssdpOn.load())
            continue;
        const std::string answer = "HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=1800\r\nEXT:\r\nLOCATION: " + location()
                                   + "\r\nSERVER: Linux/5 UPnP/1.0 FakeSpeaker/1.0\r\nST: " + m_device.deviceType
                                   + "\r\nUSN: uuid:" + m_device.uuid + "::" + m_device.deviceType + "\r\n\r\n";
        const int out = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in self{};
        self.sin_family = AF_INET;
        inet_pton(AF_INET, m_device.address.c_str(), &self.sin_addr);
        ::bind(out, reinterpret_cast<sockaddr *>(&self), sizeof self);
        ::sendto(out, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr *>(&from), sizeof from);
        ::close(out);
        ++m_answered;
    }
}

void FakeUpnpSpeaker::httpLoop()
{
    while (!m_stopping.load()) {
        if (!readable(m_http, m_wake[0]))
            continue;
        const int fd = ::accept4(m_http, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        std::string head;
        char buffer[2048];
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < 16384) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0)
                break;
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            head.append(buffer, size_t(n));
        }
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(head);
        }
        const std::string body = description();
        const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: "
                                   + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
        ::shutdown(fd, SHUT_WR);
        ::close(fd);
    }
}

void FakeUpnpSpeaker::livenessLoop()
{
    while (!m_stopping.load() && m_livenessOn.load()) {
        int fd;
        {
            std::lock_guard lock(m_mutex);
            fd = m_liveness;
        }
        if (fd == -1 || !readable(fd, m_wake[0]))
            continue;
        int c;
        {
            std::lock_guard lock(m_mutex);
            if (m_liveness == -1)
                break;
            c = ::accept4(m_liveness, nullptr, nullptr, SOCK_CLOEXEC);
        }
        if (c < 0)
            continue;
        ++m_livenessConnections;
        if (m_device.serveLiveness)
            m_device.serveLiveness(c);
        ::close(c);
    }
}

} // namespace qm::test
