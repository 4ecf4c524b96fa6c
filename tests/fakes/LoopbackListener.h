#pragma once
// The listening side shared by the fake servers: a TCP listener on 127.0.0.1 with a port of the
// system's choice, and a pipe that wakes the serving thread to stop.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace qm::test {

struct LoopbackListener {
    int fd = -1;
    int port = 0;
    int wake[2] = {-1, -1};

    explicit LoopbackListener(const char *who)
    {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || listen(fd, 8) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) != 0 || pipe(wake) != 0)
            throw std::runtime_error(std::string(who) + ": cannot listen");
        port = ntohs(addr.sin_port);
    }
    ~LoopbackListener()
    {
        close(fd);
        close(wake[0]);
        close(wake[1]);
    }
    LoopbackListener(const LoopbackListener &) = delete;
    LoopbackListener &operator=(const LoopbackListener &) = delete;

    // Tells the serving thread to stop (it polls wake[0]).
    void stop()
    {
        const char x = 'x';
        if (write(wake[1], &x, 1) != 1) {
        }
    }
};

} // namespace qm::test
