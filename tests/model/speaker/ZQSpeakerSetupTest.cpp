/*
 * Checks how a speaker setup object judges the joined Wi-Fi network by its name, and which preset
 * names and images are offered for speakers. A fake interface holds network names per Wi-Fi
 * interface; the tests change a name or the configured interface and ask again, so answers must
 * follow the current state. The presets are compared with a table, in order.
 */
#include "model/speaker/ZQDefaultSpeakerName.h"
#include "model/speaker/ZQSpeakerSetup.h"

#include "platform/Defaults.h"
#include "platform/Settings.h"
#include "support/FakeWifiInterface.h"

#include <gtest/gtest.h>

TEST(ZQSpeakerSetup, RecognisesSetUpNetworksByPrefix)
{
    qm::Defaults::TestScope scope;
    auto wifi = std::make_shared<qm::test::FakeWifiInterface>();
    ZQSpeakerSetup setup(wifi);
    EXPECT_EQ(setup.hubAvailability(), 0);
    EXPECT_EQ(setup.deviceType(), 0);
    EXPECT_EQ(setup.networkMode(), 0);
    EXPECT_FALSE(setup.isReachabilityForSpkDirectAp());

    struct Case
    {
        const char *network;
        bool setUp;
    };
    // The start of the name decides, and case counts: "Velmora Ferrolyn 4711" passes, its
    // lower-case form does not, and "Velmora" alone is too short. A quote before the bracket is
    // accepted, a leading space is not.
    const Case cases[] = {
        {"Velmora_Speaker2013", true},
        {"Velmora_Speaker2013_A1B2", true},
        {"Velmora Ferrolyn 4711", true},
        {"velmora ferrolyn 4711", false},
        {"\"[Velmora] Speaker", true},
        {"[Velmora] Speaker", true},
        {" [Velmora]", false},
        {"Velmora", false},
        {"Home", false},
        {"", false}, // not joined
    };
    for (const Case &c : cases) {
        // One setup object serves all rows, so a false row after a true one also shows that the
        // earlier answer is not kept.
        wifi->setNetworkName(QStringLiteral("wlan0"), QString::fromUtf8(c.network));
        EXPECT_EQ(setup.reachabilityForSpkDirectAp(), c.setUp) << c.network;
        EXPECT_EQ(setup.isReachabilityForSpkDirectAp(), c.setUp) << c.network;
    }

    wifi->setNetworkName(QStringLiteral("wlan0"), QStringLiteral("Home"));
    EXPECT_TRUE(setup.reachabilityForAp(QStringLiteral("Home")));
    EXPECT_FALSE(setup.reachabilityForAp(QStringLiteral("home")));
}

TEST(ZQSpeakerSetup, AsksTheConfiguredInterfaceAndAnswersEmptyWithoutOne)
{
    qm::Defaults::TestScope scope;
    auto wifi = std::make_shared<qm::test::FakeWifiInterface>();
    ZQSpeakerSetup setup(wifi);
    EXPECT_EQ(setup.currentWifiSSID(), QStringLiteral("")); // no Wi-Fi interface at all
    EXPECT_FALSE(setup.reachabilityForSpkDirectAp());

    wifi->setNetworkName(QStringLiteral("wlan0"), QStringLiteral("First"));
    wifi->setNetworkName(QStringLiteral("wlan1"), QStringLiteral("[Velmora] Second"));
    EXPECT_EQ(setup.currentWifiSSID(), QStringLiteral("First"));
    // The setting takes effect on the existing setup object: its next answer comes from wlan1
    // without a rebuild.
    qm::settings::setNetworkInterface(QStringLiteral("wlan1"));
    EXPECT_EQ(setup.currentWifiSSID(), QStringLiteral("[Velmora] Second"));
    EXPECT_TRUE(setup.reachabilityForSpkDirectAp());
    // An interface that has no network name gives an empty answer; there is no fallback to wlan0.
    qm::settings::setNetworkInterface(QStringLiteral("eth9"));
    EXPECT_EQ(setup.currentWifiSSID(), QStringLiteral(""));

    // The default setup asks the platform's current interface.
    qm::WifiInterface::setCurrent(wifi);
    // Clears eth9 first; were it still configured, the name on wlan0 would not be the one asked
    // for.
    qm::settings::setNetworkInterface(QString());
    EXPECT_EQ(ZQSpeakerSetup().currentWifiSSID(), QStringLiteral("First"));
    // The current interface is set through a static call, not through this test's objects, so it
    // is put back by hand.
    qm::WifiInterface::setCurrent(nullptr);
}

TEST(ZQDefaultSpeakerName, PresetsInOrderWithTheirImages)
{
    ZQDefaultSpeakerName one(QStringLiteral("Den"), QStringLiteral("speakers_icon_livingroom_02_"));
    EXPECT_EQ(one.name(), QStringLiteral("Den"));
    EXPECT_EQ(one.normalImageName(), QStringLiteral("speakers_icon_livingroom_02_nor"));
    EXPECT_EQ(one.selectedImageName(), QStringLiteral("speakers_icon_livingroom_02_sel"));

    const auto names = ZQDefaultSpeakerName::defaultNames();
    const char *const expected[][2] = {
        {"HTS_SID_LIVING_ROOM", "speakers_icon_livingroom_02_"}, {"HTS_SID_BEDROOM", "speakers_icon_bedroom_02_"},
        {"HTS_SID_BATHROOM", "speakers_icon_bathroom_02_"},       {"HTS_SID_ROMM", "speakers_icon_room_02_"},
        {"HTS_SID_SMAL_ROMM", "speakers_icon_room_02_"},          {"COM_SID_TRANS_KITCHEN", "speakers_icon_kitchen_02_"},
        {"HTS_LIBRARY", "speakers_icon_library_02_"},             {"HTS_SID_HOME", "speakers_icon_home_02_"},
        {"HTS_SID_OFFICE", "speakers_icon_office_02_"},           {"COM_SID_SPEAKER", "speakers_icon_seaker_02_"},
    };
    // Stops the test on a wrong size, because the loop indexes ten entries.
    ASSERT_EQ(names.size(), 10);
    for (int i = 0; i < 10; ++i) {
        // No table is loaded: a missing key shows the key.
        EXPECT_EQ(names[i]->name(), QString::fromLatin1(expected[i][0])) << i;
        EXPECT_EQ(names[i]->normalImageName(), QString::fromLatin1(expected[i][1]) + QLatin1String("nor")) << i;
        EXPECT_EQ(names[i]->selectedImageName(), QString::fromLatin1(expected[i][1]) + QLatin1String("sel")) << i;
    }
    // Presets 3 and 4 differ in name but share one image.
    EXPECT_EQ(names[3]->normalImageName(), names[4]->normalImageName());
}
