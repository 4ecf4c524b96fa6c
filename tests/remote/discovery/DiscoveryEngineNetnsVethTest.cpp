// The discovery engine on the veth pair of the private namespace: fake receivers are found through
// the control point, the liveness thread probes them, removes the one that stops answering
// (deleting only the control-point entry of exactly its address), sleeps while stopped and
// resumes after a restart. (Its exit while running is shown by the model's end-to-end test, which
// has the namespace process to itself.)
#include "fakes/FakeUpnpSpeaker.h"
#include "remote/discovery/IDiscovery.h"
#include "remote/discovery/IRemoteSetting.h"
#include "remote/discovery/UpnpCpApi.h"
#include "support/Netns.h"

#include <gtest/gtest.h>

#include <net/if.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using qm::discovery::IDiscovery;
using qm::discovery::IRemoteSetting;
using qm::discovery::TVInfo;
using qm::test::FakeUpnpSpeaker;
using namespace std::chrono_literals;

namespace {

constexpr const char *kType = "urn:schemas-engine-test:device:RemoteControlReceiver:1";

// Guards both lists, which the engine's callbacks fill while the test thread reads them.
std::mutex g_mutex;
std::vector<std::string> g_added, g_deleted; // "ip uuid"

// The callback gets no context argument, so the results have to go into globals.
void onAdded(TVInfo &info)
{
    std::lock_guard lock(g_mutex);
    g_added.push_back(std::string(info.ip) + " " + info.uuid);
}

void onDeleted(TVInfo &info)
{
    std::lock_guard lock(g_mutex);
    g_deleted.push_back(std::string(info.ip) + " " + info.uuid);
}

// The condition runs with g_mutex held. It may read the lists directly but must not lock the mutex
// again, since std::mutex is not recursive.
bool waitFor(const std::function<bool()> &condition, std::chrono::milliseconds timeout = 30s)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        {
            std::lock_guard lock(g_mutex);
            if (condition())
                return true;
        }
        // Sleeping outside the locked block lets the callbacks append between two checks.
        std::this_thread::sleep_for(20ms);
    }
    // One last look after the deadline catches a condition that became true during the final
    // sleep.
    std::lock_guard lock(g_mutex);
    return condition();
}

bool contains(const std::vector<std::string> &list, const std::string &item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Addresses of the control point's entries.
std::vector<std::string> entryAddresses()
{
    int32_t indexes[40];
    int32_t count = 0;
    std::vector<std::string> out;
    if (qm::discovery::UPnP_CP_GetCurrentCDLists(indexes, &count) != 1)
        return out;
    for (int32_t i = 0; i < count; ++i) {
        char *ip = nullptr;
        if (qm::discovery::UPnP_CP_GetDeviceIPAddr(indexes[i], &ip) == 1)
            out.push_back(ip);
        // The returned address belongs to the caller. The pointer starts as null, so freeing it is
        // harmless when the call did not set it.
        std::free(ip);
    }
    return out;
}

class DiscoveryEngineNetnsVeth : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Stops before the lines below change kernel settings and addresses outside the private
        // namespace. A fatal failure in SetUp also keeps the test body from running.
        if (!qm::test::inPrivateNetns() || if_nametoindex("qm1") == 0)
            GTEST_FAIL() << "needs scripts/netns-run --veth (ctest does that)";
        // Both ends of the pair live in one namespace, so packets arrive with a source address
        // that is itself local; the kernel drops those unless accept_local is set.
        for (const char *dev : {"all", "qm0", "qm1"})
            std::ofstream(std::string("/proc/sys/net/ipv4/conf/") + dev + "/accept_local") << "1";
        // Gives the second speaker its address. The error output is discarded because the address
        // may already exist from an earlier run.
        std::system("ip addr add 10.77.0.33/24 dev qm1 2>/dev/null");
        {
            std::lock_guard lock(g_mutex);
            g_added.clear();
            g_deleted.clear();
        }
        // The engine and the settings are singletons, so devices found earlier would otherwise
        // still be known.
        IRemoteSetting::GetInstance().ClearFindTV();
        IDiscovery::VendorValues values;
        // Has to match the domain inside kType, or the search target would not fit the fake
        // receivers.
        values.urnDomain = "schemas-engine-test";
        values.port60000ModelCode = "QMHUB0";
        engine.SetVendorValues(values);
        IDiscovery::Durations durations;
        durations.aliveInterval = 200ms;
        durations.failedProbePause = 50ms;
        durations.inactivePoll = 50ms;
        durations.probeLimit = 2;
        engine.SetDurations(durations);
        IDiscovery::InstallUPnPCallback(&onAdded, &onDeleted);
    }
    IDiscovery &engine = IDiscovery::GetInstance();
};

} // namespace

TEST_F(DiscoveryEngineNetnsVeth, TheLivenessThreadRemovesOnlyTheDeviceThatStoppedAnswering)
{
    // The two addresses are chosen so that one is a textual prefix of the other; a removal that
    // compared only beginnings would drop both.
    FakeUpnpSpeaker near({"10.77.0.3", "uuid-3", kType, "[LFD]Three", "QMSPKR_1000"});
    FakeUpnpSpeaker far({"10.77.0.33", "uuid-33", kType, "Thirty-three", "QMSPKR_1000"});
    ASSERT_TRUE(near.start());
    ASSERT_TRUE(far.start());
    ASSERT_EQ(engine.StartUPnP("engine-test", "AREA_US"), 1);
    EXPECT_EQ(engine.UserAgent(), "VLM_HHP_engine-test");
    ASSERT_TRUE(waitFor([] { return contains(g_added, "10.77.0.3 uuid-3") && contains(g_added, "10.77.0.33 uuid-33"); }))
        << "searches seen " << near.searchDelays().size() << ", answered " << near.searchesAnswered()
        << ", descriptions " << near.descriptionRequests().size() << ", entries " << entryAddresses().size();
    // Both must have been probed once before one goes silent, so the later removal follows from a
    // lost answer and not from a device that never answered.
    ASSERT_TRUE(waitFor([&] { return near.livenessConnections() >= 1 && far.livenessConnections() >= 1; }));
    EXPECT_NE(near.descriptionRequests().at(0).find("USER-AGENT: VLM_HHP_engine-test"), std::string::npos);

    // Discovery is silenced together with the liveness port, otherwise the speaker could answer a
    // search and be added again.
    near.stopSsdp();
    near.stopLiveness();
    ASSERT_TRUE(waitFor([] { return contains(g_deleted, "10.77.0.3 uuid-3"); })) << "the silent device was kept";
    {
        std::lock_guard lock(g_mutex);
        // Comparing the whole list also proves that the other speaker was not reported as deleted.
        EXPECT_EQ(g_deleted, std::vector<std::string>{"10.77.0.3 uuid-3"});
    }
    const auto addresses = entryAddresses();
    EXPECT_FALSE(contains(addresses, "10.77.0.3"));
    EXPECT_TRUE(contains(addresses, "10.77.0.33")) << "an entry whose address only begins with the lost one went too";
    // Two more connections from this baseline show that the probing goes on after a removal.
    const int probes = far.livenessConnections();
    ASSERT_TRUE(waitFor([&] { return far.livenessConnections() >= probes + 2; }));

    // Stopped: no probes; started again: probing resumes.
    ASSERT_EQ(engine.StopUPnP(), 1);
    // The first pause lets a probe that is already under way finish. The 500 ms after it span more
    // than two alive intervals of 200 ms, so a thread still probing would raise the count.
    std::this_thread::sleep_for(300ms);
    const int stopped = far.livenessConnections();
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(far.livenessConnections(), stopped);
    ASSERT_EQ(engine.StartUPnP("engine-test", "AREA_US"), 1);
    EXPECT_TRUE(waitFor([&] { return far.livenessConnections() > stopped; }));
    ASSERT_EQ(engine.StopUPnP(), 1);
    IRemoteSetting::GetInstance().ClearFindTV();
}
