/*
 * Serves canned HTTP answers from one background thread that handles a single connection at a
 * time. The thread sleeps in poll() on the listening socket and a wake descriptor, and leaves its
 * loop only through the latter. Request text goes into a list under a mutex, so a test can read it
 * while the thread is still serving.
 */
#include "fakes/FakeDescriptionServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace qm::test {

FakeDescriptionServer::FakeDescriptionServer(std::vector<Answer> answers)
    : m_answers(std::move(answers)), m_listener("fake description server")
{
    m_thread = std::thread([this] { run(); });
}

FakeDescriptionServer::~FakeDescriptionServer()
{
    // Must come before the join: run() polls without a timeout, so joining first would wait
    // forever.
    m_listener.stop();
    m_thread.join();
}

std::string FakeDescriptionServer::location(const std::string &path) const
{
    return "http://127.0.0.1:" + std::to_string(m_listener.port) + path;
}

std::vector<std::string> FakeDescriptionServer::requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

std::string FakeDescriptionServer::okAnswer(const std::string &body)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
           body;
}

void FakeDescriptionServer::run()
{
    size_t next = 0;
    for (;;) {
        pollfd fds[2] = {{m_listener.fd, POLLIN, 0}, {m_listener.wake[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0)
            continue;
        // Checked before accept(), so a stop wins over a connection that is already waiting.
        if (fds[1].revents)
            return;
        const int c = accept(m_listener.fd, nullptr, nullptr);
        if (c < 0)
            continue;
        ++m_connections;
        std::string request;
        char buf[1024];
        // A peer that closes early ends this loop too, and whatever it sent is still recorded
        // below.
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = recv(c, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            request.append(buf, size_t(n));
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.push_back(request);
        }
        // Once the answers are used up, further connections are recorded and closed without a
        // byte.
        if (next < m_answers.size()) {
            const Answer &a = m_answers[next++];
            size_t sent = 0;
            while (sent < a.bytes.size()) {
                // With trickleMs 50, a 3-byte answer takes three one-byte sends, each followed by
                // a wait of up to 50 ms.
                const size_t chunk = a.trickleMs > 0 ? 1 : a.bytes.size() - sent;
                const ssize_t n = send(c, a.bytes.data() + sent, chunk, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += size_t(n);
                if (a.trickleMs > 0) {
                    // Until the next byte is due, the peer closes or the server stops.
                    pollfd w[2] = {{c, POLLIN, 0}, {m_listener.wake[0], POLLIN, 0}};
                    if (poll(w, 2, a.trickleMs) != 0)
                        break;
                }
            }
            if (a.holdOpen) {
                // Until the client gives up (or the server stops).
                pollfd w[2] = {{c, POLLIN, 0}, {m_listener.wake[0], POLLIN, 0}};
                while (poll(w, 2, -1) > 0) {
                    if (w[1].revents)
                        break;
                    if (recv(c, buf, sizeof buf, 0) <= 0)
                        break;
                }
            }
        }
        close(c);
    }
}

} // namespace qm::test
