#pragma once
// A stand-in hub on one address, for trying the application by hand (scripts/demo --hub): found by
// the same search as the speakers (its model name carries the hub code, so discovery lists it as a
// hub and probes it on 60000), and on that port it answers the wireless-band protocol: a read
// request (00 00 00 07 ...) gets its band, a set request (00 00 00 08 ... band) changes it. Run it
// inside the private namespace with its veth pair only (it multicasts).

#include "fakes/FakeUpnpSpeaker.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace qm::test {

class DemoHub {
public:
    struct Options {
        std::string address = "10.77.0.30";
        std::string name = "Hub";
        std::string uuid = "demo-hub";
        uint8_t band = 1; // 1, 2 or 3, as the band window lists them
    };

    explicit DemoHub(Options options);
    DemoHub(const DemoHub &) = delete;
    DemoHub &operator=(const DemoHub &) = delete;

    // Called with a line saying what each band connection asked (on the liveness thread).
    void onRequest(std::function<void(const std::string &)> observer) { m_observer = std::move(observer); }
    // False with the reason in `error` when an address cannot be bound.
    bool start(std::string &error);
    void byebye() { m_upnp.byebye(); }
    uint8_t band() const { return m_band.load(); }

private:
    void serve(int fd);

    Options m_options;
    std::atomic<uint8_t> m_band;
    std::function<void(const std::string &)> m_observer;
    FakeUpnpSpeaker m_upnp;
};

} // namespace qm::test
