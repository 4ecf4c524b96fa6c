// The selected speaker's other inputs, by device type, model, grouping and group mode, and the AV
// devices it may offer while other grouped speakers play from some of them.

#include "model/requests/HandlerFixtures.h"

#include "model/sources/ZQOtherSourcesListManager.h"
#include "platform/Defaults.h"
#include "model/speaker/ZQRemoteDeviceInfo.h"
#include "model/speaker/ZQSpeakerSource.h"

#include <set>

using qm::test::SentLogSpeaker;

namespace {

// Holds the state that the manager reads through callbacks: the model lists, the selected speaker,
// the known speakers and the grouped ones. A test changes these fields and asks again, with no
// need to rebuild the manager.
class OtherSources : public ::testing::Test
{
protected:
    OtherSources()
    {
        // The groups overlap on purpose: DUAL-A lacks sound share and also matches a dual-HDMI
        // prefix, whereas a model such as TWIN-9 is in no list and matches by prefix alone.
        lists.auxSpeakerModels = {"AUX-1"};
        lists.noSoundShareSoundbarModels = {"DUAL-A", "DUAL-B"};
        lists.usbSoundbarModels = {"USB-1", "USB-2", "USB-3", "USB-4", "USB-5"};
        lists.dualHdmiSoundbarPrefixes = {"DUAL-", "TWIN-"};
        qm::test::pumpMainQueue();
    }

    // The four callbacks capture this, so they see the fixture's current fields at call time, and
    // the manager must not outlive the fixture.
    ZQOtherSourcesListManager manager()
    {
        return ZQOtherSourcesListManager({[this] { return selected; }, [this] { return speakers; },
                                          [this](const std::shared_ptr<ZQSpeaker> &s) { return grouped.count(s.get()) > 0; },
                                          [this] { return lists; }});
    }

    // Registers the new speaker as known but neither selects nor groups it; the test does that
    // itself.
    std::shared_ptr<SentLogSpeaker> speaker(const QString &ip, int type, const QString &model, int mx = 0)
    {
        auto s = SentLogSpeaker::at(ip);
        s->remoteDeviceInfo()->setSpeakerType(type);
        s->remoteDeviceInfo()->setModelName(model);
        s->remoteDeviceInfo()->setMxSpeakerType(mx);
        speakers.append(s);
        return s;
    }

    static std::shared_ptr<ZQAVSpeakerSource> device(const QString &name, const QString &mac)
    {
        auto av = std::make_shared<ZQAVSpeakerSource>();
        av->setDeviceName(name);
        av->setDeviceMACAddr(mac);
        return av;
    }

    // Function modes, AV devices by name, optical with its soundbar flag ("optical*").
    static QStringList describe(const ZQOtherSourcesListManager::Sources &sources)
    {
        QStringList out;
        for (const auto &s : sources) {
            // Tested first, so that an AV device is listed by its name and never by its function
            // mode.
            if (std::dynamic_pointer_cast<ZQAVSpeakerSource>(s))
                out << s->deviceName();
            else if (s->functionMode() == QLatin1String(kZQDinFunctionMode) || dynamic_cast<ZQDinSpeakerSource *>(s.get()))
                out << (s->isSoundBar() ? QStringLiteral("optical*") : QStringLiteral("optical"));
            else
                out << s->functionMode();
        }
        return out;
    }

    qm::settings::InputModelLists lists;
    std::shared_ptr<ZQSpeaker> selected;
    QList<std::shared_ptr<ZQSpeaker>> speakers;
    // Raw pointers used for identity; the objects are owned by the shared pointers in speakers and
    // in the tests.
    std::set<ZQSpeaker *> grouped;
};

} // namespace

// Runs each row on a fresh speaker and manager, comparing the order of inputs as well as their
// presence. The count method must agree with the list.
TEST_F(OtherSources, ListsByTypeModelAndGrouping)
{
    struct Case
    {
        const char *name;
        int type;
        QString model;
        int mx;
        bool grouped;
        int groupMode;
        bool avDevices;
        QStringList expected;
    };
    // Type 2 rows are soundbars, 1 speakers and 3 adapters. Grouping removes sound share,
    // Bluetooth and the AV devices, even where the row supplies them. Group mode then decides the
    // wired inputs: a soundbar in mode 1 keeps usb if its model is listed and nothing otherwise,
    // while in mode 2 TWIN-9 gets usb without being listed. AUX-1 offers aux with mx 3 but not
    // with mx 2. AV devices follow sound share on a soundbar and come first on the AUX speaker.
    const Case cases[] = {
        {"plain soundbar with two AV devices", 2, "BAR-1", 0, false, 0, true,
         {"soundshare", "AV1", "AV2", "bt", "aux", "optical*", "hdmi"}},
        {"soundbar without sound share, dual HDMI", 2, "DUAL-A", 0, false, 0, false,
         {"bt", "aux", "optical*", "hdmi1", "hdmi2"}},
        {"USB soundbar", 2, "USB-3", 0, false, 0, false, {"soundshare", "usb", "bt", "aux", "optical*", "hdmi"}},
        {"grouped soundbar, mode 2", 2, "TWIN-9", 0, true, 2, true, {"optical*", "usb", "aux", "hdmi1", "hdmi2"}},
        {"grouped USB soundbar, mode 1", 2, "USB-1", 0, true, 1, false, {"usb"}},
        {"grouped plain soundbar, mode 1", 2, "BAR-1", 0, true, 1, false, {}},
        {"grouped AUX speaker", 1, "AUX-1", 3, true, 1, true, {"aux"}},
        {"AUX speaker alone", 1, "AUX-1", 3, false, 0, true, {"AV1", "AV2", "soundshare", "bt", "aux"}},
        {"AUX model of another multichannel type", 1, "AUX-1", 2, false, 0, false, {"soundshare", "bt"}},
        {"adapter", 3, "ADP-1", 0, false, 0, false, {"soundshare", "bt", "optical", "coaxial", "aux"}},
        {"grouped adapter, mode 1", 3, "ADP-1", 0, true, 1, false, {"aux"}},
        {"grouped adapter, mode 2", 3, "ADP-1", 0, true, 2, false, {"optical", "coaxial", "aux"}},
        {"unknown type", 7, "X", 0, false, 0, false, {"soundshare", "bt"}},
    };
    for (const Case &c : cases) {
        speakers.clear();
        // The set holds raw pointers, so an entry left from an earlier row could match a new
        // speaker created at the same address.
        grouped.clear();
        auto s = speaker("127.0.0.2", c.type, c.model, c.mx);
        s->setGroupMode(c.groupMode);
        if (c.grouped)
            grouped.insert(s.get());
        if (c.avDevices)
            s->setAVSources({device("AV1", "AA:01"), device("AV2", "AA:02")});
        selected = s;
        auto m = manager();
        EXPECT_EQ(describe(m.getSpeakerOtherSources()), c.expected) << c.name;
        EXPECT_EQ(m.getSpeakerOtherSourcesCount(), c.expected.size()) << c.name;
    }
}

// With nothing selected the manager falls back to the same two inputs as for an unknown speaker
// type, and offers no AV devices.
TEST_F(OtherSources, NoSpeakerOffersSoundShareAndBluetooth)
{
    auto m = manager();
    EXPECT_EQ(describe(m.getSpeakerOtherSources()), (QStringList{"soundshare", "bt"}));
    EXPECT_TRUE(m.availableAVSources().isEmpty());
}

TEST_F(OtherSources, AnAVDeviceAGroupedSpeakerPlaysIsLeftOutUntilItUngroups)
{
    auto bar = speaker("127.0.0.2", 2, "BAR-1");
    const auto tv = device("TV", "AA:01");
    const auto player = device("Player", "AA:02");
    // Pairs with the empty address on the third speaker below: two empty addresses must not count
    // as the same device, so this one stays available.
    const auto unnamed = device("Unnamed", "");
    bar->setAVSources({tv, player, unnamed});
    selected = bar;
    auto other = speaker("127.0.0.3", 1, "SPK");
    // A separate object with another name but the same MAC address, which shows that devices are
    // matched by address and not by name or pointer.
    other->setConnectionSource(device("TV seen by the other", "AA:01"));
    auto third = speaker("127.0.0.4", 1, "SPK");
    third->setConnectionSource(device("", "")); // an empty address matches nothing
    grouped.insert(other.get());
    grouped.insert(third.get());
    auto m = manager();

    const auto available = m.availableAVSources();
    ASSERT_EQ(available.size(), 2);
    EXPECT_EQ(available[0], player); // the speaker's own objects
    EXPECT_EQ(available[1], unnamed);
    EXPECT_FALSE(describe(m.getSpeakerOtherSources()).contains("TV"));

    // The other speaker still has the TV as its connection source; leaving the group is enough to
    // make the TV available again. The third speaker stays grouped and still blocks nothing.
    grouped.erase(other.get());
    EXPECT_EQ(describe(m.getSpeakerOtherSources()),
              (QStringList{"soundshare", "TV", "Player", "Unnamed", "bt", "aux", "optical*", "hdmi"}));
}

TEST_F(OtherSources, EveryRequestIsASnapshot)
{
    auto bar = speaker("127.0.0.2", 2, "BAR-1");
    selected = bar;
    auto m = manager();
    // The stored list is filled by getSpeakerOtherSources(), so it is empty until the first such
    // call.
    EXPECT_TRUE(m.speakerOtherSourcesArray().isEmpty());
    const auto first = m.getSpeakerOtherSources();
    EXPECT_EQ(describe(m.speakerOtherSourcesArray()), describe(first));
    // Turns the same speaker from a soundbar into an adapter. The second list follows the new
    // type, while the first keeps its five inputs, including the optical one flagged as a
    // soundbar's.
    bar->remoteDeviceInfo()->setSpeakerType(3);
    const auto second = m.getSpeakerOtherSources();
    EXPECT_EQ(describe(first), (QStringList{"soundshare", "bt", "aux", "optical*", "hdmi"}));
    EXPECT_EQ(describe(second), (QStringList{"soundshare", "bt", "optical", "coaxial", "aux"}));
    // The manager's list is the last one built; what a caller holds stays as it was.
    EXPECT_EQ(describe(m.speakerOtherSourcesArray()), describe(second));
}

TEST(OtherSourcesSettings, ModelListsHaveNeutralPlaceholdersAndCanBeSet)
{
    // Declared first, so it covers the reading of the placeholders as well as the later write, and
    // ends after both.
    qm::Defaults::TestScope defaults;
    const auto placeholders = qm::settings::inputModelLists();
    EXPECT_EQ(placeholders.auxSpeakerModels.size(), 1);
    EXPECT_EQ(placeholders.noSoundShareSoundbarModels.size(), 2);
    EXPECT_EQ(placeholders.usbSoundbarModels.size(), 5);
    EXPECT_EQ(placeholders.dualHdmiSoundbarPrefixes.size(), 2);
    // Each placeholder model without sound share must also match a dual-HDMI prefix, so the two
    // lists have to be changed together.
    for (const QString &model : placeholders.noSoundShareSoundbarModels) {
        bool prefixed = false;
        for (const QString &prefix : placeholders.dualHdmiSoundbarPrefixes)
            prefixed = prefixed || model.startsWith(prefix);
        EXPECT_TRUE(prefixed) << model.toStdString();
    }
    // The lists are written as one structure, so a change to one starts from a copy of the current
    // set; the AUX list must read back as it was.
    qm::settings::InputModelLists set = placeholders;
    set.usbSoundbarModels = {"MINE"};
    qm::settings::setInputModelLists(set);
    EXPECT_EQ(qm::settings::inputModelLists().usbSoundbarModels, QStringList{"MINE"});
    EXPECT_EQ(qm::settings::inputModelLists().auxSpeakerModels, placeholders.auxSpeakerModels);
}
