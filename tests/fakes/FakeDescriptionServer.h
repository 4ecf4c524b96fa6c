#pragma once
// A device's description server on 127.0.0.1: each connection reads one request and gets the next
// canned answer, sent as given (so broken and oversized answers can be served too).

#include "fakes/LoopbackListener.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qm::test {

class FakeDescriptionServer {
public:
    struct Answer {
        std::string bytes;
        bool holdOpen = false; // keep the connection open after sending, until the peer closes
        int trickleMs = 0;     // send one byte at a time, this far apart
    };

    explicit FakeDescriptionServer(std::vector<Answer> answers);
    ~FakeDescriptionServer();
    FakeDescriptionServer(const FakeDescriptionServer &) = delete;
    FakeDescriptionServer &operator=(const FakeDescriptionServer &) = delete;

    int port() const { return m_listener.port; }
    // "http://127.0.0.1:<port><path>"
    std::string location(const std::string &path) const;
    // The request head of every connection so far, in order.
    std::vector<std::string> requests() const;
    int connections() const { return m_connections; }

    // A whole HTTP answer with a Content-Length header for `body`.
    static std::string okAnswer(const std::string &body);

private:
    void run();

    std::vector<Answer> m_answers;
    LoopbackListener m_listener;
    std::atomic<int> m_connections{0};
    mutable std::mutex m_mutex;
    std::vector<std::string> m_requests;
    std::thread m_thread;
};

} // namespace qm::test
