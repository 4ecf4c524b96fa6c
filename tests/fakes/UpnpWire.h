#pragma once
// What the fake UPnP devices share on the wire: a TCP listener, a wait on a socket that a wake
// pipe can cut short (for a search or a connection), a header of a message, the request head an
// HTTP client sends, and a device description.

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace qm::test::upnpwire {

inline constexpr const char *kGroup = "239.255.255.250";

// Listening on address:port (port 0: any free one, told in *boundPort); -1 when it cannot bind.
inline int tcpListener(const std::string &address, int port, int *boundPort, int backlog = 16)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    inet_pton(AF_INET, address.c_str(), &a.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(fd, backlog) != 0) {
        ::close(fd);
        return -1;
    }
    socklen_t size = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &size);
    if (boundPort)
        *boundPort = ntohs(a.sin_port);
    return fd;
}

// A UDP socket on port 1900 of every address, a member of the SSDP group on every interface a
// search may come in on; -1 when it cannot bind.
inline int ssdpSocket()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(1900);
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    for (const char *name : {"lo", "qm0", "qm1"}) {
        ip_mreqn m{};
        inet_pton(AF_INET, kGroup, &m.imr_multiaddr);
        m.imr_ifindex = int(if_nametoindex(name));
        if (m.imr_ifindex)
            setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof m);
    }
    return fd;
}

// Waits up to 200 ms for `fd` or the wake pipe; true when `fd` is readable.
inline bool readable(int fd, int wake)
{
    pollfd p[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
    if (::poll(p, 2, 200) <= 0)
        return false;
    return !(p[1].revents & POLLIN) && (p[0].revents & POLLIN);
}

// A search a device received, and where its answer goes.
struct Search {
    std::string text;
    sockaddr_in from{};
    socklen_t fromSize = sizeof from;
};

// Waits (as readable() does) for one datagram on the SSDP socket; true with an M-SEARCH in
// *search, false for anything else or nothing.
inline bool nextSearch(int fd, int wake, Search *search)
{
    if (!readable(fd, wake))
        return false;
    char buffer[2048];
    search->fromSize = sizeof search->from;
    const ssize_t n =
        ::recvfrom(fd, buffer, sizeof buffer - 1, 0, reinterpret_cast<sockaddr *>(&search->from), &search->fromSize);
    if (n <= 0)
        return false;
    search->text.assign(buffer, size_t(n));
    return search->text.rfind("M-SEARCH", 0) == 0;
}

// Waits (as readable() does) for a connection on the listener; its descriptor, or -1.
inline int nextConnection(int listener, int wake)
{
    return readable(listener, wake) ? ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC) : -1;
}

// The value of header `name` of a message (letter case ignored), "" when it has none.
inline std::string headerValue(const std::string &text, const std::string &name)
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

// The request head of an accepted connection, read until its empty line (or 2 s of silence).
inline std::string readRequestHead(int fd)
{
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
    return head;
}

// Sends `body` as the whole answer of an HTTP server that closes after it.
inline void answerAndClose(int fd, const std::string &body)
{
    const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: "
                               + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
}

// A speaker's device description; the friendly name goes in as it is (escape it yourself).
inline std::string speakerDescription(const std::string &deviceType, const std::string &friendlyName,
                                      const std::string &modelName, const std::string &uuid)
{
    return "<?xml version=\"1.0\"?>\r\n<root xmlns=\"urn:schemas-upnp-org:device-1-0\">"
           "<specVersion><major>1</major><minor>0</minor></specVersion><device>"
           "<deviceType>" + deviceType + "</deviceType>"
           "<friendlyName>" + friendlyName + "</friendlyName>"
           "<manufacturer>Velmora</manufacturer><modelName>" + modelName + "</modelName>"
           "<UDN>uuid:" + uuid + "</UDN><serviceList><service>"
           "<serviceType>urn:schemas-upnp-org:service:RenderingControl:1</serviceType>"
           "<serviceId>urn:upnp-org:serviceId:RenderingControl</serviceId>"
           "<controlURL>/upnp/control/RenderingControl1</controlURL>"
           "<eventSubURL>/upnp/event/RenderingControl1</eventSubURL>"
           "<SCPDURL>/RenderingControl_1.xml</SCPDURL></service></serviceList></device></root>\r\n";
}

// A search answer (or, with `notify`, an alive announcement) of one device.
inline std::string ssdpAdvert(bool notify, const std::string &deviceType, const std::string &uuid,
                              const std::string &location, int maxAge = 1800)
{
    const std::string cache = "CACHE-CONTROL: max-age=" + std::to_string(maxAge) + "\r\n";
    const std::string usn = "USN: uuid:" + uuid + "::" + deviceType + "\r\n";
    const std::string server = "SERVER: Linux/5 UPnP/1.0 FakeSpeaker/1.0\r\n";
    if (notify)
        return "NOTIFY * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\n" + cache + "LOCATION: " + location + "\r\nNT: "
               + deviceType + "\r\nNTS: ssdp:alive\r\n" + server + usn + "\r\n";
    return "HTTP/1.1 200 OK\r\n" + cache + "EXT:\r\nLOCATION: " + location + "\r\n" + server + "ST: " + deviceType
           + "\r\n" + usn + "\r\n";
}

} // namespace qm::test::upnpwire
