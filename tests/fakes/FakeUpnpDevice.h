#pragma once
// A UPnP device's control and event side on 127.0.0.1, for exact request texts and failures: each
// connection's whole request (head and Content-Length body) is kept, and the connection gets the
// next scripted answer: sent as given, after an optional action, and then closed or held open
// until the client gives up. It also sends the NOTIFY requests of a device to a subscriber's callback.

#include "fakes/LoopbackListener.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qm::test {

class FakeUpnpDevice {
public:
    struct Answer {
        std::string bytes;
        bool hold = false; // after the bytes (if any), keep the connection until the peer closes
        std::function<void(const std::string &)> before; // runs with the request before the answer
    };

    explicit FakeUpnpDevice(std::vector<Answer> answers);
    ~FakeUpnpDevice();
    FakeUpnpDevice(const FakeUpnpDevice &) = delete;
    FakeUpnpDevice &operator=(const FakeUpnpDevice &) = delete;

    int port() const { return m_listener.port; }
    // "http://127.0.0.1:<port><path>"
    std::string url(const std::string &path) const;
    std::vector<std::string> requests() const;
    // Waits until `n` requests arrived; false after `ms`.
    bool waitForRequests(size_t n, int ms) const;

    static std::string okAnswer(const std::string &body, const std::string &status = "200 OK");
    // A GENA NOTIFY to host:port/path; the answer's status line ("" when none came).
    static std::string notify(int port, const std::string &path, const std::string &sid, int seq,
                              const std::string &body);

private:
    void run();

    std::vector<Answer> m_answers;
    LoopbackListener m_listener;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_requests;
    std::thread m_thread;
};

} // namespace qm::test
