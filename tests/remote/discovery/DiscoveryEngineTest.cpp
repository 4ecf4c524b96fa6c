// The discovery engine's handling of added and removed devices: the name-tag rules, the TV
// receiver's names, the model-year rule, unclassified models, the liveness port and the targets.
#include "remote/discovery/IDiscovery.h"
#include "remote/discovery/IRemoteSetting.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <mutex>
#include <string>
#include <vector>

using qm::discovery::IDiscovery;
using qm::discovery::IRemoteSetting;
using qm::discovery::ModelFinder;
using qm::discovery::TVInfo;

namespace {

std::mutex g_mutex;
std::vector<TVInfo> g_added;
std::vector<TVInfo> g_deleted;

// Stores a copy, so the tests can inspect the record after the engine's call has ended.
void recordAdded(TVInfo &info)
{
    std::lock_guard lock(g_mutex);
    g_added.push_back(info);
}

void recordDeleted(TVInfo &info)
{
    std::lock_guard lock(g_mutex);
    g_deleted.push_back(info);
}

// Each test gets its own engine object, but the installed callbacks and the list of found devices
// are shared by the process. That is why both are reset before and after a test.
class DiscoveryEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        IRemoteSetting::GetInstance().ClearFindTV();
        g_added.clear();
        g_deleted.clear();
        IDiscovery::InstallUPnPCallback(&recordAdded, &recordDeleted);
        IDiscovery::VendorValues values;
        values.urnDomain = "schemas-test-org";
        values.port60000ModelCode = "QMHUB0";
        values.fallbackNames = {"TA", "TB", "TD", "TH", "TS", "TA000001", "TA000002"};
        engine.SetVendorValues(values);
    }
    void TearDown() override
    {
        // Takes the recorders out again so that later tests in the same process do not write into
        // these lists.
        IDiscovery::InstallUPnPCallback(nullptr, nullptr);
        IRemoteSetting::GetInstance().ClearFindTV();
    }
    // Adds one device and returns the record that the callback received. It reads the list right
    // after the call, so it relies on DeviceAdded reporting before it returns.
    TVInfo added(const char *name, const char *model, const char *ip = "10.0.0.2", const char *uuid = "u-1")
    {
        g_added.clear();
        engine.DeviceAdded(name, model, ip, uuid, "RemoteControlReceiver:1");
        // EXPECT instead of ASSERT, because a function that returns a value cannot use the fatal
        // form; the empty case is handled in the next line.
        EXPECT_EQ(g_added.size(), 1u);
        return g_added.empty() ? TVInfo{} : g_added.back();
    }
    IDiscovery engine;
};

} // namespace

TEST_F(DiscoveryEngine, NameTagsAreStrippedOnAdditionAndLessSoOnRemoval)
{
    // Addition drops the whole tag, five characters for "[LFD]" and four for "[TV]". Removal drops
    // four in both cases, which leaves "]Name" from "[LFD]Name". For "[A]Name" four characters are
    // "[A]N", hence "ame".
    struct Case {
        const char *friendly;
        const char *stored;
        const char *removed;
    } cases[] = {
        {"[LFD]Name", "Name", "]Name"},
        {"[MON]Name", "Name", "]Name"},
        {"[TV]Name", "Name", "Name"},
        {"[AB]Name", "Name", "Name"},
        {"[A]Name", "ame", "ame"}, // a one-letter tag is cut as a two-letter one
        {"Plain [x]", "Plain [x]", "Plain [x]"},
        {"[", "", ""},
    };
    for (const Case &c : cases) {
        EXPECT_STREQ(added(c.friendly, "QMSPKR_1000").name, c.stored) << c.friendly;
        g_deleted.clear();
        engine.DeviceDeleted(c.friendly, "QMSPKR_1000", "10.0.0.2", "u-1", "RemoteControlReceiver:1");
        ASSERT_EQ(g_deleted.size(), 1u);
        EXPECT_STREQ(g_deleted[0].name, c.removed) << c.friendly;
        // The entry is gone even where the removed name differs from the stored one, so the
        // removal cannot depend on equal names.
        EXPECT_TRUE(IRemoteSetting::GetInstance().GetFindTv().empty()) << c.friendly;
    }
}

TEST_F(DiscoveryEngine, RecordsCarryTheDeviceAndItsClassification)
{
    const TVInfo tv = added("[TV]Living room", "Velmora DTV RCR 2014");
    // For this model the tag stays in place, and the friendly name also replaces the model name.
    EXPECT_STREQ(tv.name, "[TV]Living room");
    EXPECT_STREQ(tv.modelName, "[TV]Living room");

    const TVInfo speaker = added("Kitchen", "ZZZZ1", "10.0.0.7", "uuid-7");
    EXPECT_STREQ(speaker.ip, "10.0.0.7");
    EXPECT_STREQ(speaker.uuid, "uuid-7");
    EXPECT_STREQ(speaker.upnpDeviceType, "RemoteControlReceiver:1");
    EXPECT_EQ(speaker.modelType, 190);
    EXPECT_EQ(speaker.port, 0);
    EXPECT_STREQ(speaker.name, "Kitchen");

    // Unclassified (-1) is stored as 15.
    EXPECT_EQ(added("One", "X").modelType, 15);
    // A disc player (device type 1, model year 1) takes its model name.
    EXPECT_STREQ(added("Player", "TDxx7999").name, "TDxx7999");

    // Absent texts: nothing happens.
    g_added.clear();
    // The missing model and the missing uuid are what stop these two calls. A null device type
    // alone does not: the model-year test passes one and still gets its records.
    engine.DeviceAdded("n", nullptr, "10.0.0.2", "u", nullptr);
    engine.DeviceAdded("n", "m", "10.0.0.2", nullptr, nullptr);
    EXPECT_TRUE(g_added.empty());

    // Long texts keep 127 characters.
    const std::string longName(300, 'n');
    // A name of 300 characters is cut to 127 without an error.
    EXPECT_EQ(std::string(added(longName.c_str(), "ZZZZ").name), std::string(127, 'n'));
}

// Builds a small model table, saves it and loads it through the settings, so that the model years
// 2 and 3 can be compared under one device type.
TEST_F(DiscoveryEngine, ModelYearDecidesWhetherADeviceOfType1TakesItsModelName)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("models.txt")).toStdString();
    ModelFinder table;
    table.AddModelType("Y2");
    table.AddModelType("Y3");
    // Types and years are numbered in the order they are added: "d1" becomes 1 and "y2" becomes 2.
    // The unused entries exist only to hold the lower positions.
    for (const char *t : {"d0", "d1"})
        table.AddDeviceType(t);
    for (const char *t : {"y0", "y1", "y2", "y3"})
        table.AddModelYear(t);
    table.AddPrefix("MM");
    table.LinkPrefixWithModelType("Y2", "MM");
    table.LinkPrefixWithModelType("Y3", "MM");
    // Both model types share the prefix "MM", so the rest decides: "MM2000" leaves "2000", which
    // fits "2*", and "MM3000" fits "3*".
    table.AddModel("Y2", "2*");
    table.AddModel("Y3", "3*");
    for (const char *t : {"Y2", "Y3"})
        table.LinkModelDeviceType(t, "d1");
    table.LinkModelYear("Y2", "y2");
    table.LinkModelYear("Y3", "y3");
    ASSERT_TRUE(table.SaveData(path.c_str()));

    IRemoteSetting::GetInstance().InitSetting(nullptr, path.c_str());
    IDiscovery withTable;
    TVInfo year2{}, year3{};
    withTable.DeviceAdded("Friendly", "MM2000", "10.0.0.2", "u-2", nullptr);
    withTable.DeviceAdded("Friendly", "MM3000", "10.0.0.3", "u-3", nullptr);
    // The settings object is shared, so the table is taken out before the assertions, which may
    // leave the test early.
    IRemoteSetting::GetInstance().InitSetting(nullptr, "");
    ASSERT_EQ(g_added.size(), 2u);
    year2 = g_added[0];
    year3 = g_added[1];
    EXPECT_EQ(year2.modelYear, 2);
    EXPECT_EQ(year2.deviceType, 1);
    // Year 2 takes the model name and year 3 keeps the friendly one, which places the limit
    // between them.
    EXPECT_STREQ(year2.name, "MM2000");
    EXPECT_EQ(year3.modelYear, 3);
    EXPECT_STREQ(year3.name, "Friendly");
}

TEST_F(DiscoveryEngine, TargetsAndLivenessPortsFollowTheConfiguredValues)
{
    EXPECT_EQ(engine.InterestingDeviceType(), "urn:schemas-test-org:device:RemoteControlReceiver");
    // The search target carries the version, while the device type used for matching leaves it
    // off.
    EXPECT_EQ(engine.SearchTarget(), "urn:schemas-test-org:device:RemoteControlReceiver:1");
    TVInfo info{};
    qm::discovery::copyField(info.modelName, "QMHUB0-1");
    // The full configured code has to be present: "QMHUB0-1" contains "QMHUB0" and gets 60000,
    // whereas the shorter "QMHUB" falls back to 55000.
    EXPECT_EQ(engine.LivenessPort(info), 60000);
    qm::discovery::copyField(info.modelName, "QMHUB");
    EXPECT_EQ(engine.LivenessPort(info), 55000);
    qm::discovery::copyField(info.modelName, "QMSPKR_1");
    EXPECT_EQ(engine.LivenessPort(info), 55000);
    // A device name too long is refused before anything starts.
    const std::string huge(513, 'h');
    EXPECT_EQ(engine.StartUPnP(huge.c_str(), "AREA_US"), -1);
    // The area reads as AREA_US although the call was refused.
    EXPECT_STREQ(IDiscovery::AreaInfo, "AREA_US");
}
