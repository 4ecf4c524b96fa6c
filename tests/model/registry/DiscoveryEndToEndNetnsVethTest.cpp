// Discovery end to end inside the private namespace with its veth pair: fake speakers answer
// searches for the receiver type, serve their descriptions and listen on the liveness port; the
// application's discovery manager finds them, the registry connects and queries them, and they
// leave again by liveness loss and by byebye.
#include "ArpTableFixture.h"
#include "fakes/FakeSpeaker.h"
#include "fakes/FakeUpnpSpeaker.h"
#include "model/ZQRequestConstants.h"
#include "model/registry/ZQGroupsManager.h"
#include "model/registry/ZQSearchDeviceManager.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/speaker/ZQRemoteDeviceInfo.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Defaults.h"
#include "platform/Settings.h"
#include "remote/discovery/IDiscovery.h"
#include "remote/discovery/IRemoteSetting.h"
#include "support/FakeWifiInterface.h"
#include "support/MainQueuePump.h"
#include "support/Netns.h"
#include "support/NotificationRecorder.h"

#include <gtest/gtest.h>

#include <net/if.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <memory>

using qm::discovery::IDiscovery;
using qm::discovery::IRemoteSetting;
using qm::test::FakeSpeaker;
using qm::test::FakeUpnpSpeaker;
using namespace std::chrono_literals;

namespace {

constexpr const char *kDeviceType = "urn:schemas-quillmesh-test:device:RemoteControlReceiver:1";

std::string answer(const std::string &method, const std::string &response)
{
    return "<UIC><method>" + method + "</method><version>1.0</version><user_identifier></user_identifier>"
           "<response result=\"ok\">" + response + "</response></UIC>";
}

// The initial queries of a connected speaker, in table order.
const std::vector<std::string> kBurst = {
    "GetMainInfo", "GetSpkName", "GetSpeakerBuyer", "GetVolume", "GetMute", "GetSpeakerWifiRegion",
    "GetCpList", "GetCpInfo", "GetCurrentRadioList", "GetMusicInfo", "GetRadioInfo", "GetAvSourceAll",
    "GetFunc", "GetEQMode", "GetCurrentEQMode", "Get7BandEQList", "GetCpInfo", "GetMute",
    "GetSoftwareVersion", "GetChVolMultich", "GetDmsList"};

// One fake speaker: its UPnP side and its command channel.
struct Device {
    Device(const std::string &address, const std::string &uuid, const std::string &friendlyName,
           const std::string &modelName, int livenessPort = 55000)
        : address(address), upnp({address, uuid, kDeviceType, friendlyName, modelName, livenessPort})
    {
        channel.setAnswer("GetMainInfo", answer("MainInfo", "<party>off</party><groupmode>aasync</groupmode>"
                                                            "<spkmacaddr>AA:00:00:00:00:03</spkmacaddr>"
                                                            "<grouptype>N</grouptype>"));
        channel.setAnswer("GetSpkName", answer("SpkName", "<spkname>" + uuid + "</spkname>"));
    }
    // The command port listens before the device announces itself: a speaker found while its
    // port refuses is unlisted again.
    bool start(bool withChannel = true)
    {
        return (!withChannel || channel.start(address, 55001)) && upnp.start();
    }
    std::string address;
    FakeUpnpSpeaker upnp;
    FakeSpeaker channel;
};

class DiscoveryEndToEndNetnsVeth : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!qm::test::inPrivateNetns() || if_nametoindex("qm1") == 0)
            GTEST_FAIL() << "needs scripts/netns-run --veth (ctest does that)";
        // The veth pair carries traffic between addresses of this one namespace.
        for (const char *dev : {"all", "qm0", "qm1"})
            std::ofstream(std::string("/proc/sys/net/ipv4/conf/") + dev + "/accept_local") << "1";
        for (const char *extra : {"10.77.0.30", "10.77.0.31", "10.77.0.32"})
            std::system((std::string("ip addr add ") + extra + "/24 dev qm1 2>/dev/null").c_str());

        wifi->setNetworkName("wlan0", "Home");
        qm::WifiInterface::setCurrent(wifi);
        qm::settings::DiscoveryValues values = qm::settings::defaultDiscoveryValues();
        values.urnDomain = QStringLiteral("schemas-quillmesh-test");
        values.port60000ModelCode = QStringLiteral("QMHUB0");
        qm::settings::setDiscoveryValues(values);
        qm::settings::setModelNamePatterns(qm::settings::defaultModelNamePatterns());
        IDiscovery::Durations durations;
        durations.aliveInterval = 300ms;
        durations.failedProbePause = 50ms;
        durations.inactivePoll = 50ms;
        durations.probeLimit = 2;
        IDiscovery::GetInstance().SetDurations(durations);
        speakers.setAliveCheckWait(100ms);
        speakers.setHubHttpPort(9);
        manager = std::make_unique<ZQSearchDeviceManager>(speakers, ZQSearchDeviceManager::Engine{},
                                                          QStringLiteral("Test&Host"));
    }
    void TearDown() override
    {
        if (manager)
            manager->stopUPnP();
        IDiscovery::InstallUPnPCallback(nullptr, nullptr);
        manager.reset();
        for (const auto &speaker : speakers.speakersList())
            speaker->closeSocket();
        qm::test::drainQueues();
        qm::WifiInterface::setCurrent(nullptr);
    }

    bool waitFor(const std::function<bool()> &condition, std::chrono::milliseconds timeout = 30s)
    {
        return qm::test::pumpUntil(
            [&] {
                speakers.waitForJobs();
                return condition();
            },
            timeout);
    }
    std::shared_ptr<ZQSpeaker> speakerAt(const char *ip)
    {
        for (const auto &speaker : speakers.speakersList())
            if (speaker->remoteDeviceInfo() && speaker->remoteDeviceInfo()->ip() == QLatin1String(ip))
                return speaker;
        return nullptr;
    }
    // Sends the device's byebye until `gone` holds: a search answer it sent just before it stopped
    // answering may be taken after the first byebye and list it once more.
    bool leaves(Device &device, const std::function<bool()> &gone)
    {
        std::chrono::steady_clock::time_point sent{};
        return waitFor([&] {
            if (gone())
                return true;
            if (std::chrono::steady_clock::now() - sent > 1s) {
                device.upnp.byebye();
                sent = std::chrono::steady_clock::now();
            }
            return false;
        });
    }
    static bool found(const char *uuid)
    {
        for (const auto &info : IRemoteSetting::GetInstance().GetFindTv())
            if (std::string(info.uuid) == uuid)
                return true;
        return false;
    }

    qm::Defaults::TestScope defaults;
    // Addresses of this namespace have no entries in the kernel's table; a hub is listed with one.
    qm::test::ArpTableFixture arp{{{QStringLiteral("10.77.0.32"), QStringLiteral("aa:00:00:00:00:32")}}};
    std::shared_ptr<qm::test::FakeWifiInterface> wifi = std::make_shared<qm::test::FakeWifiInterface>();
    std::deque<std::unique_ptr<Device>> devices; // outlive the registry: its connections close first
    ZQSpeakersManager speakers{true};
    ZQGroupsManager groups{speakers};
    std::unique_ptr<ZQSearchDeviceManager> manager;
};

std::vector<std::string> namesOf(const FakeSpeaker &fake)
{
    std::vector<std::string> names;
    for (const auto &request : fake.requests())
        names.push_back(request.name);
    return names;
}

// The burst in table order, allowing the one mute query the level answer may add after GetVolume.
bool burstInOrder(const std::vector<std::string> &names)
{
    if (names == kBurst)
        return true;
    for (size_t i = 4; i < names.size(); ++i) {
        std::vector<std::string> without = names;
        without.erase(without.begin() + long(i));
        if (names[i] == "GetMute" && without == kBurst)
            return true;
    }
    return false;
}

} // namespace

TEST_F(DiscoveryEndToEndNetnsVeth, SpeakersAreFoundKeptAliveRefreshedAndLost)
{
    Device &a = *devices.emplace_back(std::make_unique<Device>("10.77.0.3", "uuid-a", "[LFD]Kitchen", "QMSPKR_1000"));
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(manager->startUPnP());

    // Found, connected and queried once.
    ASSERT_TRUE(waitFor([&] { return speakerAt("10.77.0.3") != nullptr; })) << "the speaker was not found";
    ASSERT_TRUE(a.channel.waitForRequests(kBurst.size()));
    EXPECT_EQ(a.channel.connectRequest().rfind("GET /connect HTTP/1.1\r\n", 0), 0u) << a.channel.connectRequest();
    EXPECT_TRUE(burstInOrder(namesOf(a.channel))) << testing::PrintToString(namesOf(a.channel));
    for (const auto &request : a.channel.requests())
        EXPECT_TRUE(request.decoded) << request.name;
    const auto speaker = speakerAt("10.77.0.3");
    EXPECT_EQ(speaker->remoteDeviceInfo()->name(), "Kitchen");
    EXPECT_EQ(speaker->remoteDeviceInfo()->upnpFakeMacAddress(), "uuid-a");
    EXPECT_EQ(speaker->remoteDeviceInfo()->uPnPType(), "RemoteControlReceiver:1");
    const auto heads = a.upnp.descriptionRequests();
    ASSERT_FALSE(heads.empty());
    EXPECT_NE(heads[0].find("USER-AGENT: VLM_HHP_Test&amp;Host\r\n"), std::string::npos) << heads[0];
    // The first search asks for MX 4; the liveness thread's MX 1 search starts at the same time
    // and may reach the wire first, and the MX 4 search repeats, so look for it among them.
    EXPECT_TRUE(waitFor([&] {
        const auto delays = a.upnp.searchDelays();
        return std::find(delays.begin(), delays.end(), "4") != delays.end();
    })) << testing::PrintToString(a.upnp.searchDelays());

    // Liveness passes keep it and search again (MX 1) without a second arrival.
    const int probes = a.upnp.livenessConnections();
    ASSERT_TRUE(waitFor([&] { return a.upnp.livenessConnections() >= probes + 2; }));
    EXPECT_EQ(a.channel.connectionCount(), 1);
    EXPECT_EQ(speakers.speakersList().size(), 1);
    const auto later = a.upnp.searchDelays();
    EXPECT_NE(std::find(later.begin(), later.end(), "1"), later.end());

    // Refresh: entries deleted silently, found again, still one speaker.
    qm::test::NotificationRecorder lost({kZQSpeakerDidDisconnect});
    const size_t searchesBefore = a.upnp.searchDelays().size();
    ASSERT_TRUE(manager->refreshUPnP());
    ASSERT_TRUE(waitFor([&] { return a.upnp.searchDelays().size() > searchesBefore && found("uuid-a"); }));
    const auto after = a.upnp.searchDelays();
    EXPECT_NE(std::find(after.begin() + long(searchesBefore), after.end(), "1"), after.end());
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(waitFor([&] { return speakers.speakersList().size() == 1; }));
    EXPECT_EQ(a.channel.connectionCount(), 1);
    EXPECT_EQ(lost.count(), 0);

    // A second speaker at an address of its own.
    Device &b = *devices.emplace_back(std::make_unique<Device>("10.77.0.30", "uuid-b", "Study", "QMSPKR_3000"));
    ASSERT_TRUE(b.start());
    ASSERT_TRUE(waitFor([&] { return speakerAt("10.77.0.30") != nullptr; })) << "the second speaker was not found";
    ASSERT_TRUE(b.channel.waitForRequests(kBurst.size()));

    // The first stops answering: it leaves at the next pass, after the alive wait; the second stays.
    qm::test::NotificationRecorder recorder({kZQSpeakerDidDisconnect, kZQSpeakerListDidUpdate});
    a.upnp.stopSsdp();
    a.upnp.stopLiveness();
    ASSERT_TRUE(waitFor([&] { return speakerAt("10.77.0.3") == nullptr; })) << "the silent speaker was kept";
    ASSERT_TRUE(qm::test::pumpUntil([&] { return !recorder.records(kZQSpeakerDidDisconnect).empty(); }));
    const auto disconnects = recorder.records(kZQSpeakerDidDisconnect);
    ASSERT_EQ(disconnects.size(), 1u);
    EXPECT_EQ(disconnects[0].object, speaker.get());
    const auto updates = recorder.records(kZQSpeakerListDidUpdate);
    ASSERT_FALSE(updates.empty());
    EXPECT_GT(updates.back().order, disconnects[0].order);
    // A search answer sent just before it fell silent may list it once more until the next pass.
    EXPECT_TRUE(waitFor([&] { return !found("uuid-a"); }));
    const int bProbes = b.upnp.livenessConnections();
    ASSERT_TRUE(waitFor([&] { return b.upnp.livenessConnections() >= bProbes + 2; }));
    EXPECT_NE(speakerAt("10.77.0.30"), nullptr);

    // A byebye removes the second the same way.
    b.upnp.stopSsdp();
    ASSERT_TRUE(leaves(b, [&] { return speakerAt("10.77.0.30") == nullptr && !found("uuid-b"); }))
        << "the byebye was not taken";
    EXPECT_TRUE(waitFor([&] { return recorder.records(kZQSpeakerDidDisconnect).size() >= 2; }));
}

TEST_F(DiscoveryEndToEndNetnsVeth, OnlySpeakersReachTheRegistryAndHubsTheHubList)
{
    Device &other = *devices.emplace_back(std::make_unique<Device>("10.77.0.31", "uuid-x", "Printer", "NOT-OURS"));
    Device &hub = *devices.emplace_back(
        std::make_unique<Device>("10.77.0.32", "uuid-h", "Hub", "QMHUB0-H", IDiscovery::kLivenessPortForModelCode));
    ASSERT_TRUE(other.start(false));
    ASSERT_TRUE(hub.start(false));
    ASSERT_TRUE(manager->startUPnP());
    ASSERT_TRUE(waitFor([&] { return speakers.isVantorHostExists(QStringLiteral("10.77.0.32")); }))
        << "the hub did not reach the hub list";
    ASSERT_TRUE(waitFor([&] { return found("uuid-x"); })) << "the other device was not found";
    // The hub is probed on 60000 and stays.
    const int probes = hub.upnp.livenessConnections();
    ASSERT_TRUE(waitFor([&] { return hub.upnp.livenessConnections() >= probes + 2; }));
    EXPECT_TRUE(speakers.isVantorHostExists(QStringLiteral("10.77.0.32")));
    EXPECT_TRUE(speakers.speakersList().isEmpty());

    // Its leaving (no speaker there) drops the hub.
    hub.upnp.stopSsdp();
    EXPECT_TRUE(leaves(hub, [&] { return !speakers.isVantorHostExists(QStringLiteral("10.77.0.32")); }));
}

TEST_F(DiscoveryEndToEndNetnsVeth, ExitWithDiscoveryRunningIsClean)
{
    // Left running: the engine's end at exit stops the liveness thread and the control point.
    Device &a = *devices.emplace_back(std::make_unique<Device>("10.77.0.3", "uuid-e", "Exit", "QMSPKR_1000"));
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(manager->startUPnP());
    ASSERT_TRUE(waitFor([&] { return speakerAt("10.77.0.3") != nullptr; }));
    ASSERT_TRUE(waitFor([&] { return a.upnp.livenessConnections() >= 1; }));
    IDiscovery::InstallUPnPCallback(nullptr, nullptr);
    manager.reset(); // without a stop
}

// Names longer than the entry holds are cut; a description that is refused all the same (its
// model name is too long for any entry) is not fetched again at each search answer.
TEST_F(DiscoveryEndToEndNetnsVeth, LongNamedSpeakersAreListedOnceAndTheirDescriptionsFetchedOnce)
{
    std::string threeBytes;
    for (int i = 0; i < 300; ++i)
        threeBytes += "\xE6\x97\xA5";
    std::string escaped;
    for (int i = 0; i < 1000; ++i)
        escaped += "&amp;";
    struct Case {
        const char *address;
        const char *uuid;
        std::string friendlyName; // as the description carries it
        std::string modelName;
        std::string name; // as the speaker is listed; empty: never listed
    };
    const Case cases[] = {
        {"10.77.0.3", "uuid-l1", "[LFD]" + std::string(257, 'k'), "QMSPKR_1000", std::string(58, 'k')},
        {"10.77.0.30", "uuid-l2", threeBytes, "QMSPKR_1000", std::string(threeBytes, 0, 63)},
        {"10.77.0.31", "uuid-l3", escaped, "QMSPKR_1000", std::string(63, '&')},
        {"10.77.0.32", "uuid-l4", "Refused", "QMSPKR_1000" + std::string(300, 'x'), ""},
    };
    for (const Case &c : cases)
        ASSERT_TRUE(devices.emplace_back(std::make_unique<Device>(c.address, c.uuid, c.friendlyName, c.modelName))
                        ->start());
    ASSERT_TRUE(manager->startUPnP());
    for (const Case &c : cases) {
        if (c.name.empty())
            continue;
        ASSERT_TRUE(waitFor([&] { return speakerAt(c.address) != nullptr; })) << c.uuid << " was not listed";
        EXPECT_EQ(speakerAt(c.address)->remoteDeviceInfo()->name().toStdString(), c.name) << c.uuid;
    }
    // Several searches later each is still listed once, on the one description it sent.
    ASSERT_TRUE(waitFor([&] { return !devices.back()->upnp.descriptionRequests().empty(); }));
    std::vector<int> answered;
    for (const auto &device : devices)
        answered.push_back(device->upnp.searchesAnswered());
    ASSERT_TRUE(waitFor([&] {
        for (size_t i = 0; i < devices.size(); ++i)
            if (devices[i]->upnp.searchesAnswered() < answered[i] + 3)
                return false;
        return true;
    }));
    EXPECT_EQ(speakers.speakersList().size(), std::size(cases) - 1);
    EXPECT_EQ(speakerAt("10.77.0.32"), nullptr);
    for (size_t i = 0; i < devices.size(); ++i) {
        EXPECT_EQ(devices[i]->upnp.descriptionRequests().size(), 1u) << cases[i].uuid;
        if (!cases[i].name.empty()) {
            EXPECT_EQ(devices[i]->channel.connectionCount(), 1) << cases[i].uuid;
        }
    }
}
