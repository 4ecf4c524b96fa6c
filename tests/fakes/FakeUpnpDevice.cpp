/*
 * Accepts TCP connections one at a time on a single thread, reads one HTTP request from each,
 * records it and plays back the next scripted answer. The thread runs from the constructor until
 * the destructor stops the listener; the script is fixed by then, while the recorded requests are
 * shared with the test's thread under the mutex. As one connection is finished before the next is
 * accepted, a held answer makes later clients wait. notify() stands apart as a static client that
 * needs no running device.
 */
#include "fakes/FakeUpnpDevice.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdlib>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qm::test {

namespace {

// Head and body (by Content-Length) of one request; what arrived when the peer stops early.
std::string readRequest(int c)
{
    std::string request;
    char buf[4096];
    size_t want = std::string::npos;
    for (;;) {
        const size_t head = request.find("\r\n\r\n");
        // The wanted size is worked out once, when the empty line has arrived: a head ending at
        // offset 60 with a Content-Length of 10 gives 60 + 4 + 10 = 74 bytes. Without that header
        // the length is 0 and the request ends with its head.
        if (head != std::string::npos && want == std::string::npos) {
            size_t length = 0;
            for (size_t at = 0; at < head;) {
                // This always finds a line end, because the last header line is closed by the
                // first half of the empty-line marker at head.
                const size_t eol = request.find("\r\n", at);
                if (strncasecmp(request.c_str() + at, "CONTENT-LENGTH:", 15) == 0)
                    length = size_t(std::strtoul(request.c_str() + at + 15, nullptr, 10));
                at = eol + 2;
            }
            want = head + 4 + length;
        }
        if (want != std::string::npos && request.size() >= want)
            return request;
        // The five seconds apply to each wait for data, not to the whole request.
        pollfd p{c, POLLIN, 0};
        if (poll(&p, 1, 5000) != 1)
            return request;
        const ssize_t n = recv(c, buf, sizeof buf, 0);
        if (n <= 0)
            return request;
        request.append(buf, size_t(n));
    }
}

} // namespace

FakeUpnpDevice::FakeUpnpDevice(std::vector<Answer> answers)
    : m_answers(std::move(answers)), m_listener("fake UPnP device")
{
    // Started in the body, when the answers, listener, mutex and request list that run() uses are
    // all constructed.
    m_thread = std::thread([this] { run(); });
}

FakeUpnpDevice::~FakeUpnpDevice()
{
    // run() polls without a time limit and leaves only through the listener's wake descriptor, so
    // joining before stop() would wait forever.
    m_listener.stop();
    m_thread.join();
}

std::string FakeUpnpDevice::url(const std::string &path) const
{
    return "http://127.0.0.1:" + std::to_string(m_listener.port) + path;
}

std::vector<std::string> FakeUpnpDevice::requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

bool FakeUpnpDevice::waitForRequests(size_t n, int ms) const
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The time is tested first, so a wait of 0 ms returns false without looking at the requests.
    while (std::chrono::steady_clock::now() < end) {
        if (requests().size() >= n)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

std::string FakeUpnpDevice::okAnswer(const std::string &body, const std::string &status)
{
    return "HTTP/1.1 " + status + "\r\nCONTENT-TYPE: text/xml; charset=\"utf-8\"\r\nCONTENT-LENGTH: " +
           std::to_string(body.size()) + "\r\nSERVER: Fake/1.0 UPnP/1.0\r\n\r\n" + body;
}

std::string FakeUpnpDevice::notify(int port, const std::string &path, const std::string &sid, int seq,
                                   const std::string &body)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    if (connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        close(fd);
        return "";
    }
    const std::string text = "NOTIFY " + path + " HTTP/1.1\r\nHOST: 127.0.0.1:" + std::to_string(port) +
                             "\r\nCONTENT-TYPE: text/xml; charset=\"utf-8\"\r\nNT: upnp:event\r\nNTS: upnp:propchange\r\n"
                             "SID: " + sid + "\r\nSEQ: " + std::to_string(seq) + "\r\nCONTENT-LENGTH: " +
                             std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    std::string answer;
    char buf[1024];
    // Reads until the peer closes, as the request's "Connection: close" asks, or until 40 seconds
    // pass without data.
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 40000) != 1)
            break;
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        answer.append(buf, size_t(n));
    }
    close(fd);
    // Without a line end find() gives npos, and substr() then returns everything that came,
    // possibly nothing.
    return answer.substr(0, answer.find("\r\n"));
}

void FakeUpnpDevice::run()
{
    size_t next = 0;
    for (;;) {
        pollfd fds[2] = {{m_listener.fd, POLLIN, 0}, {m_listener.wake[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0)
            continue;
        // Tested before accept(), so a connection still pending at shutdown is not served.
        if (fds[1].revents)
            return;
        const int c = accept(m_listener.fd, nullptr, nullptr);
        if (c < 0)
            continue;
        const std::string request = readRequest(c);
        {
            // Recorded before answering, so a client that has its answer can rely on requests()
            // holding its request.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.push_back(request);
        }
        // The index sticks at the last answer: two answers are used as 0, 1, 1, 1. An empty script
        // is handled apart because size() - 1 would wrap around; its connections are closed
        // without a byte.
        const Answer a = m_answers.empty() ? Answer{} : m_answers[std::min(next++, m_answers.size() - 1)];
        // Runs without the mutex held, so the action may call requests(); the answer waits until
        // it returns.
        if (a.before)
            a.before(request);
        if (!a.bytes.empty())
            send(c, a.bytes.data(), a.bytes.size(), MSG_NOSIGNAL);
        if (a.hold) {
            // Discards whatever the client still sends until it closes or fails. Watching the wake
            // descriptor too keeps a client that never closes from blocking the destructor.
            pollfd w[2] = {{c, POLLIN, 0}, {m_listener.wake[0], POLLIN, 0}};
            char buf[512];
            while (poll(w, 2, -1) > 0 && !w[1].revents && recv(c, buf, sizeof buf, 0) > 0) {
            }
        }
        close(c);
    }
}

} // namespace qm::test
