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
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace qm::test {

struct SsdpDatagram {
    std::string text;
    // When the kernel took it in, which on the namespace's links is when it was sent: a busy
    // reader does not move it.
    std::chrono::nanoseconds at{0};
    std::string destination; // the address it was sent to, where the socket asked for it
};

// Has the kernel stamp each datagram the socket receives with its arrival time.
inline void stampArrivals(int fd)
{
    const int on = 1;
    EXPECT_EQ(setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof(on)), 0) << strerror(errno);
}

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
    stampArrivals(fd);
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

// One datagram waiting up to waitMs; false when none came.
inline bool receiveSsdp(int fd, int waitMs, SsdpDatagram *out)
{
    pollfd pfd = {fd, POLLIN, 0};
    if (poll(&pfd, 1, waitMs) != 1)
        return false;
    char buf[3000];
    alignas(cmsghdr) char control[512];
    iovec iov = {buf, sizeof(buf)};
    msghdr msg = {};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof(control);
    const ssize_t n = recvmsg(fd, &msg, 0);
    if (n <= 0)
        return false;
    *out = SsdpDatagram{std::string(buf, static_cast<size_t>(n)), {}, {}};
    for (cmsghdr *c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
            timespec ts;
            memcpy(&ts, CMSG_DATA(c), sizeof(ts));
            out->at = std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
        } else if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
            in_pktinfo info;
            memcpy(&info, CMSG_DATA(c), sizeof(info));
            char text[INET_ADDRSTRLEN];
            inet_ntop(AF_INET, &info.ipi_addr, text, sizeof(text));
            out->destination = text;
        }
    }
    EXPECT_NE(out->at.count(), 0) << "the socket does not stamp arrivals (stampArrivals)";
    return true;
}

// The datagrams starting with prefix: waits (up to a minute) until `expected` of them came, then
// takes what else comes until quietMs pass without a datagram. The quiet time only finds extras,
// so a slow sender never splits what the test waits for.
inline std::vector<SsdpDatagram> collectSsdp(int fd, int quietMs, const std::string &prefix, size_t expected = 0)
{
    std::vector<SsdpDatagram> out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    for (;;) {
        int waitMs = quietMs;
        if (out.size() < expected) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return out;
            waitMs = static_cast<int>(left.count());
        }
        SsdpDatagram d;
        if (!receiveSsdp(fd, waitMs, &d))
            return out;
        if (d.text.rfind(prefix, 0) == 0)
            out.push_back(std::move(d));
    }
}

// Waits (up to a minute) for a datagram whose text `wanted` accepts; false when none came.
inline bool waitForSsdp(int fd, const std::function<bool(const std::string &)> &wanted)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        SsdpDatagram d;
        if (left.count() <= 0 || !receiveSsdp(fd, static_cast<int>(left.count()), &d))
            return false;
        if (wanted(d.text))
            return true;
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
