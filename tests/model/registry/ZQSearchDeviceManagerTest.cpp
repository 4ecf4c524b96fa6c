// The discovery manager with a scripted engine: the escaped host name, start, stop and refresh,
// the conversion of device records and which records reach the registry.
#include "ArpTableFixture.h"
#include "model/registry/ZQSearchDeviceManager.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/speaker/ZQRemoteDeviceInfo.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Defaults.h"
#include "platform/Settings.h"
#include "support/MainQueuePump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using qm::discovery::TVInfo;

namespace {

// Starts from a zeroed record, so fields not named here stay 0 or empty. The three numbers are
// arbitrary to the manager tests; the conversion test checks that they arrive unchanged.
TVInfo record(const char *ip, const char *uuid, const char *model, const char *name = "Kitchen")
{
    TVInfo info{};
    qm::discovery::copyField(info.ip, ip);
    qm::discovery::copyField(info.uuid, uuid);
    qm::discovery::copyField(info.modelName, model);
    qm::discovery::copyField(info.name, name);
    qm::discovery::copyField(info.upnpDeviceType, "RemoteControlReceiver:1");
    info.modelType = 190;
    info.modelYear = 3;
    info.deviceType = 1;
    return info;
}

// Stands in for the discovery engine: it logs each call by name and keeps the strings passed to
// start. The callables capture this object, so it must outlive the manager that holds them; the
// fixture owns it and the tests create the manager locally.
struct ScriptedEngine {
    std::vector<int> startResults; // consumed in order; then 1
    std::vector<std::string> calls;
    std::string deviceName, area;

    ZQSearchDeviceManager::Engine engine()
    {
        return {[this](const char *name, const char *areaInfo) {
                    calls.push_back("start");
                    deviceName = name;
                    area = areaInfo;
                    // With the script used up, start succeeds. A test therefore lists just the
                    // failures it wants, such as -1.
                    if (startResults.empty())
                        return 1;
                    const int r = startResults.front();
                    startResults.erase(startResults.begin());
                    return r;
                },
                [this] {
                    calls.push_back("stop");
                    return 1;
                },
                [this] { calls.push_back("refresh"); }};
    }
};

// The destructor's body runs before the members are destroyed, so queued work ends while the
// registry still exists. Managers local to a test are already gone by then.
class SearchDeviceManager : public ::testing::Test {
protected:
    ~SearchDeviceManager() override { qm::test::drainQueues(); }
    qm::Defaults::TestScope defaults;
    // A hub is listed with its hardware address.
    qm::test::ArpTableFixture arp{{{QStringLiteral("127.0.0.63"), QStringLiteral("aa:00:00:00:00:63")}}};
    ZQSpeakersManager speakers{false};
    ScriptedEngine scripted;
};

} // namespace

// Ampersands must be escaped ahead of the other characters, or the "&" of a fresh "&quot;" would
// be escaped again. Text that already looks like an entity gets no exception: "&amp;" becomes
// "&amp;amp;".
TEST(SearchDeviceManagerNames, HostNameIsEscapedInOrderAndCutWhole)
{
    struct Case {
        std::string host, escaped;
    } cases[] = {
        {"a&b\"c", "a&amp;b&quot;c"},
        {"a&&b", "a&amp;&amp;b"},
        {"<it's>", "&lt;it&apos;s&gt;"},
        {"&amp;", "&amp;amp;"},
        {"plain", "plain"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ZQSearchDeviceManager::escapedHostName(c.host), c.escaped) << c.host;

    // 200 two-byte characters: cut to 255 bytes ends before the half character.
    std::string wide;
    for (int i = 0; i < 200; ++i)
        wide += "\xC3\xA9";
    // The text has 400 bytes. A cut at 255 would keep 127 whole characters and half of the next,
    // so the result ends at 254.
    const std::string cutWide = ZQSearchDeviceManager::escapedHostName(wide);
    EXPECT_EQ(cutWide.size(), 254u);
    EXPECT_EQ(cutWide, wide.substr(0, 254));
    // An entity the cut would split is left out whole.
    std::string amps(252, 'h');
    amps.append("&x");
    // Escaped, the text is 252 + 5 + 1 = 258 bytes, and a cut at 255 would leave "&am". The whole
    // entity goes, and the "x" behind it too.
    EXPECT_EQ(ZQSearchDeviceManager::escapedHostName(amps), std::string(252, 'h'));
    std::string text = "a-b-c";
    // The replacement contains the character being replaced, so the search must continue behind
    // the inserted text; otherwise it would not end.
    EXPECT_EQ(ZQSearchDeviceManager::replaceChar(text, '-', "--"), "a--b--c");
}

TEST_F(SearchDeviceManager, StartsOnceRefreshesOnlyWhenStartedAndRetriesAFailedStart)
{
    ZQSearchDeviceManager manager(speakers, scripted.engine(), QStringLiteral("Mac&Pro"));
    // The host name is escaped when the manager is made, before any start.
    EXPECT_STREQ(manager.currentDeviceName(), "Mac&amp;Pro");
    EXPECT_STREQ(manager.currentAreaInfo(), "AREA_US");

    // One scripted failure, then success: the first start returns false and leaves the manager not
    // started.
    scripted.startResults = {-1};
    EXPECT_FALSE(manager.startUPnP());
    EXPECT_TRUE(manager.refreshUPnP()); // a failed start: refresh starts again
    EXPECT_EQ(scripted.calls, (std::vector<std::string>{"start", "start"}));
    EXPECT_EQ(scripted.deviceName, "Mac&amp;Pro");
    EXPECT_EQ(scripted.area, "AREA_US");
    // Already started, so this returns true without calling the engine; the log checked below has
    // no third "start".
    EXPECT_TRUE(manager.startUPnP());
    EXPECT_TRUE(manager.refreshUPnP());
    EXPECT_EQ(scripted.calls, (std::vector<std::string>{"start", "start", "refresh"}));
    // The result is the started state after the call, not the engine's answer: the engine returned
    // 1, yet this is false.
    EXPECT_FALSE(manager.stopUPnP());
    EXPECT_EQ(scripted.calls.back(), "stop");
    EXPECT_FALSE(manager.isStartedUpnp());
}

// With nothing started yet, a refresh becomes a start. Once that has succeeded, the next refresh
// goes to the engine as a refresh.
TEST_F(SearchDeviceManager, RefreshBeforeAnyStartStarts)
{
    ZQSearchDeviceManager manager(speakers, scripted.engine(), QStringLiteral("host"));
    EXPECT_TRUE(manager.refreshUPnP());
    EXPECT_EQ(scripted.calls, std::vector<std::string>{"start"});
    // The link the views call reaches the same manager.
    manager.link().refreshUPnP();
    EXPECT_EQ(scripted.calls, (std::vector<std::string>{"start", "refresh"}));
}

TEST_F(SearchDeviceManager, RecordsConvertFieldByField)
{
    // The speaker type is worked out from the model name, so the patterns must be in place before
    // the conversion.
    qm::settings::setModelNamePatterns(qm::settings::defaultModelNamePatterns());
    TVInfo info = record("10.0.0.4", "uuid-4", "QMSPKR_5000X", "Living");
    const auto device = ZQSearchDeviceManager::converTvInfo(info);
    EXPECT_EQ(device->name(), "Living");
    EXPECT_EQ(device->modelName(), "QMSPKR_5000X");
    EXPECT_EQ(device->ip(), "10.0.0.4");
    // The record's uuid fills the substitute address field. The real hardware address stays empty,
    // as checked below, because the record does not provide one.
    EXPECT_EQ(device->upnpFakeMacAddress(), "uuid-4");
    EXPECT_EQ(device->uPnPType(), "RemoteControlReceiver:1");
    // The helper puts no port in the record, so the device reports 0.
    EXPECT_EQ(device->port(), 0);
    EXPECT_EQ(device->type(), 190);
    EXPECT_EQ(device->modelYear(), 3);
    EXPECT_EQ(device->deviceType(), 1);
    // The record was given no speaker type, so this value shows that the model name matched a
    // pattern.
    EXPECT_EQ(device->speakerType(), kZQSpeakerTypeSpeaker);
    EXPECT_EQ(device->mxSpeakerType(), 2);
    EXPECT_TRUE(device->realMacAddress().isEmpty());

    const auto empty = ZQSearchDeviceManager::converTvInfo(record("10.0.0.5", "u", ""));
    // An empty model name matches no speaker kind; unset and 0 are both accepted here.
    EXPECT_EQ(empty->speakerType().value_or(0), 0);
}

TEST_F(SearchDeviceManager, OnlyKnownSpeakersReachTheRegistryAndUnknownRemovalsDropHubs)
{
    qm::settings::setModelNamePatterns(qm::settings::defaultModelNamePatterns());
    // The callbacks below receive just a record and no manager. This object has to exist before
    // the first of them so that the records have somewhere to go.
    ZQSearchDeviceManager manager(speakers, scripted.engine(), QStringLiteral("host"));
    speakers.setHubHttpPort(9); // nothing answers: the hub keeps its placeholder version

    TVInfo unknown = record("127.0.0.61", "u-61", "NOT-OURS");
    deviceAdded(unknown);
    TVInfo noModel = record("127.0.0.62", "u-62", "");
    deviceAdded(noModel);
    speakers.waitForJobs();
    // A model that matches no pattern and an empty model are both dropped: they appear neither as
    // speakers nor as hubs.
    EXPECT_TRUE(speakers.speakersList().isEmpty());
    EXPECT_TRUE(speakers.vantors().isEmpty());

    TVInfo hub = record("127.0.0.63", "u-63", "QMHUB0-A");
    deviceAdded(hub);
    // The record takes more than one queue to reach the hub list, so the main queue is pumped and
    // the jobs are awaited in turn until the entry shows up.
    EXPECT_TRUE(qm::test::pumpUntil([&] {
        speakers.waitForJobs();
        return speakers.isVantorHostExists(QStringLiteral("127.0.0.63"));
    }));
    EXPECT_TRUE(speakers.speakersList().isEmpty());

    // No speaker at that address and identity: the hub there goes.
    deviceDeleted(hub);
    EXPECT_TRUE(qm::test::pumpUntil([&] {
        speakers.waitForJobs();
        return !speakers.isVantorHostExists(QStringLiteral("127.0.0.63"));
    }));
    // A removal of a record of type 0 changes nothing.
    deviceAdded(hub);
    EXPECT_TRUE(qm::test::pumpUntil([&] {
        speakers.waitForJobs();
        return speakers.isVantorHostExists(QStringLiteral("127.0.0.63"));
    }));
    // Address and uuid are those of the listed hub, but the model matches no pattern. The type is
    // checked before the removal, so the hub must stay.
    TVInfo sameAddressNotOurs = record("127.0.0.63", "u-63", "NOT-OURS");
    deviceDeleted(sameAddressNotOurs);
    speakers.waitForJobs();
    // Lets a wrongly queued removal run before the check; without this the test could pass too
    // early.
    qm::test::drainQueues();
    EXPECT_TRUE(speakers.isVantorHostExists(QStringLiteral("127.0.0.63")));
}
