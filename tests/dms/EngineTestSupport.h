#pragma once
// What the engine tests over the veth pair share: a free port for the engine and an HTTP reply
// read back from curl.

#include <arpa/inet.h>
#include <cstdint>
#include <cstdlib>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A port the engine may take (49150 and above; not the real 49200), free in this namespace.
uint16_t freeEnginePort()
{
    for (uint16_t port = 49300; port < 50000; ++port) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        const bool ok = bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) == 0;
        close(fd);
        if (ok)
            return port;
    }
    return 0;
}

struct HttpReply {
    std::string headers;
    std::string body;
    int status() const { return headers.size() > 12 ? atoi(headers.c_str() + 9) : 0; }
    // The value of a header line (name compared without case), or "<none>".
    std::string header(const std::string &name) const
    {
        size_t pos = 0;
        while ((pos = headers.find("\r\n", pos)) != std::string::npos) {
            pos += 2;
            if (strncasecmp(headers.c_str() + pos, (name + ":").c_str(), name.size() + 1) == 0) {
                size_t start = pos + name.size() + 1;
                while (headers[start] == ' ')
                    ++start;
                return headers.substr(start, headers.find("\r\n", start) - start);
            }
        }
        return "<none>";
    }
};

// One request over a connection from a local address (for the server, the requester's address);
// the whole answer until the server closes.
inline std::string exchangeFrom(const std::string &from, const std::string &ip, uint16_t port,
                                const std::string &request)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from.c_str(), &local.sin_addr);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    inet_pton(AF_INET, ip.c_str(), &addr.sin_addr);
    std::string out;
    if (bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof(local)) != 0 ||
        connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0) {
        close(fd);
        return out;
    }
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

// A raw answer split into its head (with the status line) and body.
inline HttpReply splitReply(const std::string &raw)
{
    const size_t at = raw.find("\r\n\r\n");
    if (at == std::string::npos)
        return {raw, ""};
    return {raw.substr(0, at + 2), raw.substr(at + 4)};
}

} // namespace
