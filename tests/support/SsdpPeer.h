#pragma once
// The other side of SSDP for tests inside the private namespace: a listener on port 1900 bound
// the way the discovery library binds it, and datagrams sent from the stack's own address (to the
// group they reach the stack's port-1900 socket through the local loop).

#include "upnp/api/UpnpApi.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace qm::test {

struct SsdpDatagram {
    std::string text;
    std::chrono::steady_clock::time_point at;
};

// Bound to port 1900 with SO_REUSEADDR and SO_REUSEPORT, a member of the group on the stack's
// address; with packetInfo each datagram also tells the address it was sent to. The caller
// closes it.
inline int ssdpListener(bool packetInfo = false)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof(on));
    if (packetInfo)
        setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof(on));
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(1900);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)), 0) << strerror(errno);
    ip_mreq mreq = {};
    inet_pton(AF_INET, "239.255.255.250", &mreq.imr_multiaddr);
    inet_pton(AF_INET, UpnpGetServerIpAddress(), &mreq.imr_interface);
    EXPECT_EQ(setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &mreq, sizeof(mreq)), 0);
    return fd;
}

// The datagrams starting with prefix that arrive until quietMs pass without any datagram.
inline std::vector<SsdpDatagram> collectSsdp(int fd, int quietMs, const std::string &prefix)
{
    std::vector<SsdpDatagram> out;
    for (;;) {
        pollfd pfd = {fd, POLLIN, 0};
        if (poll(&pfd, 1, quietMs) != 1)
            return out;
        char buf[3000];
        const ssize_t n = recv(fd, buf, sizeof(buf), 0);
        if (n <= 0)
            return out;
        std::string text(buf, static_cast<size_t>(n));
        if (text.rfind(prefix, 0) == 0)
            out.push_back({text, std::chrono::steady_clock::now()});
    }
}

// The value of a header line of an SSDP message, or "<none>".
inline std::string ssdpHeader(const std::string &message, const std::string &name)
{
    const std::string key = "\r\n" + name + ": ";
    const size_t at = message.find(key);
    if (at == std::string::npos)
        return "<none>";
    const size_t start = at + key.size();
    return message.substr(start, message.find("\r\n", start) - start);
}

inline void sendSsdpFromServer(const std::string &text, const char *to = "239.255.255.250", uint16_t port = 1900)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    in_addr local = {};
    inet_pton(AF_INET, UpnpGetServerIpAddress(), &local);
    setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &local, sizeof(local));
    sockaddr_in dest = {};
    dest.sin_family = AF_INET;
    dest.sin_port = htons(port);
    inet_pton(AF_INET, to, &dest.sin_addr);
    sendto(fd, text.data(), text.size(), 0, reinterpret_cast<sockaddr *>(&dest), sizeof(dest));
    close(fd);
}

// A NOTIFY for the device type with that NTS, USN "udn::type", and the extra header lines.
inline std::string ssdpNotify(const std::string &nts, const std::string &udn, const std::string &type,
                              const std::string &extra)
{
    return "NOTIFY * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nNT: " + type + "\r\nNTS: " + nts + "\r\nUSN: " + udn +
           "::" + type + "\r\n" + extra + "\r\n";
}

} // namespace qm::test
