#pragma once
// Raw HTTP exchanges for tests that need to choose the requester's address or send what curl
// would not.

#include <arpa/inet.h>
#include <cstdint>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace qm::test {

// A connection from a local address (for the server, the requester's address); -1 when it
// cannot be made. The caller closes it.
inline int connectFrom(const std::string &from, const std::string &ip, uint16_t port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from.c_str(), &local.sin_addr);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    inet_pton(AF_INET, ip.c_str(), &addr.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof(local)) != 0 ||
        connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// One request over a connection from a local address; the whole answer until the server closes.
inline std::string exchangeFrom(const std::string &from, const std::string &ip, uint16_t port,
                                const std::string &request)
{
    std::string out;
    const int fd = connectFrom(from, ip, port);
    if (fd < 0)
        return out;
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    char buf[16384];
    for (;;) {
        pollfd pfd = {fd, POLLIN, 0};
        if (poll(&pfd, 1, 10000) != 1)
            break;
        const ssize_t n = recv(fd, buf, sizeof(buf), 0);
        if (n <= 0)
            break;
        out.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return out;
}

} // namespace qm::test
