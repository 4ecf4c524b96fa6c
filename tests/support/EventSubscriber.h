#pragma once
// A GENA subscriber's callback for tests: a listener on one local address whose NOTIFY requests
// the test takes one at a time, each answered 200.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace qm::test {

class EventSubscriber {
public:
    explicit EventSubscriber(const std::string &ip)
    {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        inet_pton(AF_INET, ip.c_str(), &addr.sin_addr);
        bound_ = bind(fd_, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) == 0 && listen(fd_, 4) == 0;
        socklen_t len = sizeof(addr);
        getsockname(fd_, reinterpret_cast<sockaddr *>(&addr), &len);
        callback_ = "http://" + ip + ":" + std::to_string(ntohs(addr.sin_port)) + "/";
    }
    ~EventSubscriber() { close(fd_); }
    EventSubscriber(const EventSubscriber &) = delete;
    EventSubscriber &operator=(const EventSubscriber &) = delete;

    bool bound() const { return bound_; }
    // The URL to give as CALLBACK.
    const std::string &callback() const { return callback_; }

    // True when a NOTIFY waits to be taken (after up to waitMs).
    bool ready(int waitMs = 0) const
    {
        pollfd pfd = {fd_, POLLIN, 0};
        return poll(&pfd, 1, waitMs) == 1;
    }
    // The next NOTIFY, head and body, answered 200; "<none>" when none came within waitMs.
    std::string next(int waitMs = 5000)
    {
        if (!ready(waitMs))
            return "<none>";
        const int c = accept(fd_, nullptr, nullptr);
        std::string in;
        char buf[8192];
        while (in.find("</e:propertyset>") == std::string::npos) {
            pollfd p = {c, POLLIN, 0};
            if (poll(&p, 1, 3000) != 1)
                break;
            const ssize_t n = recv(c, buf, sizeof(buf), 0);
            if (n <= 0)
                break;
            in.append(buf, static_cast<size_t>(n));
        }
        send(c, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", 38, MSG_NOSIGNAL);
        close(c);
        return in;
    }

private:
    int fd_ = -1;
    bool bound_ = false;
    std::string callback_;
};

} // namespace qm::test
