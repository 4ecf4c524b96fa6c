#pragma once
// Many devices of one type from one process, for tests and benchmarks inside the private
// namespace only (it multicasts): device i lives at address(i), an address of 127.0.0.0/8 (all of
// which is this host's). Every device answers every search for its type at once (a search for its
// UDN only that device), all of them announce themselves in bursts of alive notices, their
// descriptions come from one server on every address, and their liveness port (55000 on every
// address) accepts. The command channel, when a test wants one, is a FakeSpeaker on 0.0.0.0.

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qm::test {

class FakeSsdpFlood {
public:
    struct Options {
        int count = 5000;
        std::string deviceType; // full URN with version
        std::string modelName = "QMSPKR_1000";
        std::string uuidPrefix = "flood-";
        // The friendly name of device i, written into its description as is ("Flood <i>" unset).
        std::function<std::string(int)> friendlyName;
        bool liveness = true; // listen on port 55000
    };

    explicit FakeSsdpFlood(Options options);
    ~FakeSsdpFlood();
    FakeSsdpFlood(const FakeSsdpFlood &) = delete;
    FakeSsdpFlood &operator=(const FakeSsdpFlood &) = delete;

    // False when a socket cannot bind.
    bool start();
    // One alive announcement per device, back to back.
    void aliveBurst();

    static std::string address(int i);
    std::string uuid(int i) const; // without "uuid:": the prefix and i in five digits
    std::string location(int i) const;
    // Description requests so far: of every device, and of device i.
    int descriptionRequests() const;
    int descriptionRequests(int i) const;
    // Searches answered so far (a search for the type counts once, however many answered it).
    int searchesAnswered() const { return m_searches.load(); }

private:
    void ssdpLoop();
    void httpLoop();
    void livenessLoop();
    void answerSearch(const std::string &text, const void *from, unsigned fromSize);

    Options m_options;
    int m_ssdp = -1;
    int m_send = -1;
    int m_http = -1;
    int m_httpPort = 0;
    int m_liveness = -1;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_searches{0};
    mutable std::mutex m_mutex;
    std::vector<int> m_requests; // by device, guarded by m_mutex
    std::vector<std::thread> m_threads;
};

} // namespace qm::test
