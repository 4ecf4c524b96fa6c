#pragma once
// The UPnP side of a fake speaker on one address: an SSDP responder that answers searches for its
// device type and can announce its leaving (byebye), a description server, and a TCP listener on
// the liveness port (55000). Run it inside the private network namespace only (it multicasts).
// The command channel is a FakeSpeaker on the same address.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qm::test {

class FakeUpnpSpeaker {
public:
    struct Device {
        std::string address;      // e.g. "10.77.0.3"
        std::string uuid;         // without "uuid:"
        std::string deviceType;   // full URN with version
        std::string friendlyName; // written into the description as is (escape it yourself)
        std::string modelName;
        int livenessPort = 55000;
        // Talks on each connection to the liveness port before it is closed (a hub's band port is
        // its liveness port); none: closed at once.
        std::function<void(int fd)> serveLiveness;
    };

    explicit FakeUpnpSpeaker(Device device);
    ~FakeUpnpSpeaker();
    FakeUpnpSpeaker(const FakeUpnpSpeaker &) = delete;
    FakeUpnpSpeaker &operator=(const FakeUpnpSpeaker &) = delete;

    // Starts the three parts; false when one cannot bind.
    bool start();
    // Stops answering searches (the description server stays).
    void stopSsdp();
    // Stops accepting on the liveness port (connections are refused from then on).
    void stopLiveness();
    // Sends one ssdp:byebye for its device type from its address.
    void byebye();

    std::string location() const;
    // Request heads the description server got.
    std::vector<std::string> descriptionRequests() const;
    int searchesAnswered() const { return m_answered.load(); }
    // The MX value of every search for its type it saw, in order (also while not answering).
    std::vector<std::string> searchDelays() const;
    int livenessConnections() const { return m_livenessConnections.load(); }

private:
    void ssdpLoop();
    void httpLoop();
    void livenessLoop();
    std::string description() const;

    Device m_device;
    int m_ssdp = -1;
    int m_http = -1;
    int m_httpPort = 0;
    int m_liveness = -1;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_ssdpOn{false};
    std::atomic<bool> m_livenessOn{false};
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_answered{0};
    std::atomic<int> m_livenessConnections{0};
    mutable std::mutex m_mutex;
    std::vector<std::string> m_requests;
    std::vector<std::string> m_searchDelays;
    std::thread m_ssdpThread;
    std::thread m_httpThread;
    std::thread m_livenessThread;
};

} // namespace qm::test
