// The registry end to end: fake speakers on 127.0.0.2-4 are found, connected, queried, answer
// through the application's real handlers, form groups from their own group answers and events,
// and leave again. The address table is a fixture, so that a group made before its main speaker
// finds that main by its hardware address.

#include "ArpTableFixture.h"
#include "fakes/FakeSpeaker.h"
#include "model/ZQClientSocket.h"
#include "model/ZQRequestConstants.h"
#include "model/registry/ZQGroupsManager.h"
#include "model/registry/ZQMixedSpeakerListItem.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/requests/uic/ZQUICMainInfo.h"
#include "model/speaker/ZQRemoteDeviceInfo.h"
#include "model/speaker/ZQSpeaker.h"
#include "model/speaker/ZQSpeakerGroup.h"
#include "model/speaker/ZQSpeakerVolume.h"
#include "platform/Defaults.h"
#include "model/SpeakerFixtures.h"
#include "support/FakeClock.h"
#include "support/FakeWifiInterface.h"
#include "support/MainQueuePump.h"
#include "support/NotificationRecorder.h"
#include "support/StderrLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <thread>

using qm::test::FakeSpeaker;

namespace {

// Runs a speakers manager and a groups manager against fake speakers on loopback addresses. A test
// scripts the answers of its peers, hands the manager a speaker that points at a peer's port, and
// pumps the main queue until the answers have shown their effect in the bar, the groups or the
// recorded notifications. The helpers build the answers and the hardware addresses, which have to
// agree between a peer, the group answers that name it and the address table. Work crosses
// threads, so results are mostly awaited as conditions, and where the length of a pause matters a
// fake clock is moved instead.
std::string answer(const std::string &method, const std::string &response, const std::string &result = "ok")
{
    return "<UIC><method>" + method + "</method><version>1.0</version><user_identifier></user_identifier>"
           "<response result=\"" + result + "\">" + response + "</response></UIC>";
}

// The last byte is the host in two uppercase hex digits: host 2 gives AA:00:00:00:00:02 and host
// 29 gives AA:00:00:00:00:1D. Tests compare stored addresses with this uppercase form, while the
// address table holds the lowercase one.
std::string macOf(int host)
{
    char text[32];
    std::snprintf(text, sizeof text, "AA:00:00:00:00:%02X", host);
    return text;
}

// A fake speaker at 127.0.0.<host> answering its main information (ungrouped), name and volume.
struct Peer
{
    explicit Peer(int host) : host(host), ip("127.0.0." + std::to_string(host)), name("Room " + std::to_string(host))
    {
        fake.setAnswer("GetMainInfo", answer("MainInfo", "<party>off</party><groupmode>aasync</groupmode><spkmacaddr>"
                                                             + macOf(host) + "</spkmacaddr><grouptype>N</grouptype>"));
        fake.setAnswer("GetSpkName", answer("SpkName", "<spkname>" + name + "</spkname>"));
        fake.setAnswer("GetVolume", answer("VolumeLevel", "<volume>" + std::to_string(host) + "</volume>"));
    }
    QString address() const { return QString::fromStdString(ip); }

    int host;
    std::string ip;
    std::string name;
    FakeSpeaker fake;
};

class SpeakersEndToEnd : public ::testing::Test
{
protected:
    // The members, the manager included, are built before this body runs. The network name given
    // here is the one the selection test expects to be remembered, and the short alive check lets
    // a removed speaker be dropped quickly; tests that look at that wait itself set their own.
    SpeakersEndToEnd()
    {
        wifi->setNetworkName("wlan0", "Home");
        qm::WifiInterface::setCurrent(wifi);
        manager.setAliveCheckWait(std::chrono::milliseconds(50));
    }
    // Both settings are static and outlive the fixture, so they are put back for the next test,
    // whatever this one had chosen.
    ~SpeakersEndToEnd() override
    {
        qm::WifiInterface::setCurrent(nullptr);
        ZQSpeakerGroup::setMainLostWait(std::chrono::seconds(60));
    }
    // Runs before the destructor and before the members go, also after a failed assertion. Sockets
    // are closed and the queues drained while manager, groups and peers still exist, so that late
    // work doesn't meet destroyed objects.
    void TearDown() override
    {
        for (const auto &speaker : manager.speakersList())
            speaker->closeSocket();
        qm::test::drainQueues();
    }

    // Tests keep the returned reference while they add more peers. That holds because a deque
    // doesn't move its elements when it grows at the end; a vector would. A failed start is
    // reported with EXPECT, since ASSERT can't be used in a function that returns a value.
    Peer &peer(int host)
    {
        peers.emplace_back(host);
        EXPECT_TRUE(peers.back().fake.start(peers.back().ip));
        return peers.back();
    }
    // `confirmWait` bounds the key exchange; twenty at once take a while in a sanitizer build.
    std::shared_ptr<ZQSpeaker> discover(Peer &peer, std::chrono::milliseconds confirmWait = std::chrono::seconds(10))
    {
        auto info = std::make_shared<ZQRemoteDeviceInfo>();
        info->setIp(peer.address());
        info->setSpeakerType(1);
        auto speaker = ZQSpeaker::speakerWithInfo(info);
        // The fake's port and the wait have to be in place before speakerDiscovered, which hands
        // the speaker over to be connected.
        speaker->clientSocket()->setPort(peer.fake.port());
        speaker->clientSocket()->clientSocket().SetConnectWait(confirmWait);
        manager.speakerDiscovered(speaker);
        return speaker;
    }
    // Discovers the peers and waits until each is in the bar with its name.
    std::vector<std::shared_ptr<ZQSpeaker>> arrive(const std::vector<Peer *> &arriving)
    {
        std::vector<std::shared_ptr<ZQSpeaker>> speakers;
        for (Peer *p : arriving)
            speakers.push_back(discover(*p));
        // Named entries are counted over the whole bar, so those of earlier calls are added to the
        // target: after one speaker has arrived, a second call with one more waits for 1 + 1 = 2.
        // Entries removed between two calls aren't subtracted, and the second call would then wait
        // for too many.
        EXPECT_TRUE(qm::test::pumpUntil([&] { return size_t(named(bar()).size()) >= arriving.size() + before; }));
        before = size_t(bar().size());
        return speakers;
    }
    // Finishes the manager's pending jobs first, so that the list includes what was reported
    // before the call. A list that doesn't exist yet comes back as an empty one; a test that must
    // tell the two apart asks the manager itself.
    ZQSpeakerItemList bar()
    {
        manager.waitForJobs();
        return manager.speakerItemsList().value_or(ZQSpeakerItemList{});
    }
    // Entries whose name hasn't arrived are left out, so waiting for a count of names also waits
    // for the name answers. Group entries get the prefix "G:", as in "G:Room 2 + Room 3", which
    // lets one comparison check both the text and the kind of entry.
    static QStringList named(const ZQSpeakerItemList &items)
    {
        QStringList names;
        for (const auto &item : items)
            if (!item->itemName().isEmpty())
                names << (item->group() ? "G:" : "") + item->itemName();
        return names;
    }
    // The pump runs the main queue, and before every look at the condition the manager's jobs are
    // finished too, so a result that passes through both queues is seen. The return value is false
    // when the time runs out, so callers have to assert it.
    bool waitFor(const std::function<bool()> &condition)
    {
        return qm::test::pumpUntil([&] {
            manager.waitForJobs();
            return condition();
        });
    }

    // The address table: every fake's hardware address.
    static QList<qm::test::ArpTableFixture::Entry> everyFake()
    {
        QList<qm::test::ArpTableFixture::Entry> entries;
        // Covers hosts 2 to 39. A test that uses a host outside this range and relies on the
        // address table needs the range widened.
        for (int host = 2; host < 40; ++host)
            entries.append({QStringLiteral("127.0.0.%1").arg(host), QString::fromStdString(macOf(host)).toLower()});
        return entries;
    }
    qm::test::ArpTableFixture arp{everyFake()};
    std::shared_ptr<qm::test::FakeWifiInterface> wifi = std::make_shared<qm::test::FakeWifiInterface>();
    std::deque<Peer> peers; // outlive the registry: its connections close first
    // Declared before the manager and therefore destroyed after it, so the manager's whole life
    // falls inside this scope of the defaults.
    qm::Defaults::TestScope defaults;
    ZQSpeakersManager manager{true};
    // Holds on to the manager it is given, so it must be declared after it: members are destroyed
    // in reverse order, which takes the groups away first.
    ZQGroupsManager groups{manager};
    // Size of the bar at the end of the last arrive().
    size_t before = 0;
};

// The initial queries of a connected speaker, in the order they must reach it.
const std::vector<std::string> kBurst = {
    "GetMainInfo", "GetSpkName", "GetSpeakerBuyer", "GetVolume", "GetMute", "GetSpeakerWifiRegion",
    "GetCpList", "GetCpInfo", "GetCurrentRadioList", "GetMusicInfo", "GetRadioInfo", "GetAvSourceAll",
    "GetFunc", "GetEQMode", "GetCurrentEQMode", "Get7BandEQList", "GetCpInfo", "GetMute",
    "GetSoftwareVersion", "GetChVolMultich", "GetDmsList"};

std::vector<std::string> namesOf(const FakeSpeaker &fake)
{
    std::vector<std::string> names;
    for (const auto &request : fake.requests())
        names.push_back(request.name);
    return names;
}

} // namespace

TEST_F(SpeakersEndToEnd, FoundSpeakersAreQueriedAndShownWithTheirNames)
{
    Peer &a = peer(2), &b = peer(3), &c = peer(4);
    qm::test::NotificationRecorder recorder({kZQSpeakerListDidUpdate, kZQSpeakerDidConnect});
    for (Peer *p : {&a, &b, &c}) {
        discover(*p);
        discover(*p); // a second quick report of the same address is ignored
    }
    for (Peer *p : {&a, &b, &c}) {
        // The burst in table order, with the mute query that the level answer asks for
        // somewhere after the volume query.
        ASSERT_TRUE(p->fake.waitForRequests(kBurst.size() + 1)) << p->ip;
        const std::vector<std::string> names = namesOf(p->fake);
        ASSERT_EQ(names.size(), kBurst.size() + 1) << p->ip;
        bool burstInOrder = false;
        // 21 queries are in the table and one extra GetMute makes 22. The table has GetMute twice
        // itself, so the extra one can't be picked out by name: from index 4, the first place
        // after GetVolume at index 3, each GetMute is taken out in turn, and one of the remainders
        // must equal the table.
        for (size_t i = 4; i < names.size() && !burstInOrder; ++i) {
            std::vector<std::string> without = names;
            without.erase(without.begin() + i);
            burstInOrder = names[i] == "GetMute" && without == kBurst;
        }
        EXPECT_TRUE(burstInOrder) << p->ip;
        // One connection for two reports shows that the second report didn't start another.
        EXPECT_EQ(p->fake.connectionCount(), 1) << p->ip;
        for (const auto &request : p->fake.requests())
            EXPECT_TRUE(request.decoded) << request.name;
        // Two of the three values the page template places: the browse mode goes out empty.
        std::string radioListText;
        for (const auto &request : p->fake.requests())
            if (request.name == "GetCurrentRadioList")
                radioListText = request.text;
        const auto radioList = qm::test::commandParameters(radioListText);
        EXPECT_EQ(radioList, (std::vector<std::pair<std::string, std::string>>{
                                 {"liststartindex", "0"}, {"listcount", "40"}, {"browsemode", ""}}));
    }
    ASSERT_TRUE(qm::test::pumpUntil([&] { return named(bar()).size() == 3; }));
    QStringList expected{"Room 2", "Room 3", "Room 4"};
    // The three connect at the same time and may enter the bar in any order, so the names are
    // sorted before they are compared.
    QStringList shown = named(bar());
    shown.sort();
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(manager.speakersList().size(), 3);

    // The added entries' notifications name each entry's index once (entries added together
    // are announced together), with the speaker of the first index they name.
    const auto addedIndexes = [&] {
        QList<int> all;
        for (const auto &record : recorder.records(kZQSpeakerListDidUpdate))
            all += record.userInfo.value(kZQAddedSpeakerListItemsIndexes).value<QList<int>>();
        std::sort(all.begin(), all.end());
        return all;
    };
    // The names can be in the bar before the notifications have been delivered, so the indexes are
    // awaited separately. Sorted and compared as a whole, they also reveal an index that was
    // announced twice.
    ASSERT_TRUE(qm::test::pumpUntil([&] { return addedIndexes().size() >= 3; }));
    EXPECT_EQ(addedIndexes(), (QList<int>{0, 1, 2}));
    const auto items = bar();
    for (const auto &record : recorder.records(kZQSpeakerListDidUpdate)) {
        const QList<int> indexes = record.userInfo.value(kZQAddedSpeakerListItemsIndexes).value<QList<int>>();
        ASSERT_FALSE(indexes.isEmpty());
        // The index was recorded earlier but is looked up in the final list. This works as long as
        // entries keep their place once added; nothing is removed in this test.
        EXPECT_EQ(items.at(indexes[0])->speaker().get(), record.object);
    }
    EXPECT_EQ(recorder.count(kZQSpeakerDidConnect), 3);
    // The level answer was stored and followed by a mute query.
    const auto speakers = manager.speakersList();
    for (const auto &speaker : speakers) {
        ASSERT_TRUE(waitFor([&] { return speaker->volume()->currentLevel() == speaker->ipAddress().section('.', 3).toInt(); }))
            << speaker->ipAddress().toStdString();
    }
}

TEST_F(SpeakersEndToEnd, ASpeakerThatNeverConfirmsChangesNothing)
{
    Peer &a = peer(2);
    a.fake.setMode(FakeSpeaker::Mode::NoConfirm);
    qm::test::NotificationRecorder recorder({});
    // The wait covers the connection and the key exchange too: on a busy machine a shorter one
    // gave up before the key went out.
    discover(a, std::chrono::seconds(2));
    // Waiting for the key exchange makes sure the connection was really tried. Without it the
    // empty list below could be that of a speaker nobody had contacted yet.
    ASSERT_TRUE(a.fake.waitForKeyExchanges(1));
    ASSERT_TRUE(waitFor([&] { return manager.speakersList().isEmpty(); }));
    qm::test::drainQueues();
    EXPECT_EQ(recorder.count(), 0);
    // No list at all, which is more than an empty one; bar() would hide the difference.
    EXPECT_FALSE(manager.speakerItemsList().has_value());
    EXPECT_TRUE(a.fake.requests().empty());
}

TEST_F(SpeakersEndToEnd, SelectionAnnouncesItselfAsksForTheProvidersAndIsRemembered)
{
    Peer &a = peer(2), &b = peer(3);
    // Arriving one after the other fixes the order of the bar, so items[0] belongs to host 2 and
    // items[1] to host 3.
    arrive({&a});
    arrive({&b});
    const auto items = bar();
    ASSERT_EQ(items.size(), 2u);
    // The burst and the mute query that follows the level answer.
    ASSERT_TRUE(a.fake.waitForRequests(kBurst.size() + 1));
    // The initial queries contain a GetCpList of their own. All 22 requests have to be in before
    // this count is taken, or a late one would pass for a command of the selection.
    const size_t sentBefore = a.fake.requests().size();
    qm::test::NotificationRecorder recorder({kZQSelectedSpeakerWillChange, kZQSelectedSpeakerDidChange});
    manager.setSelectedSpeakerListItem(items[0]);
    ASSERT_TRUE(recorder.waitForCount(2));
    const auto records = recorder.records();
    EXPECT_EQ(records[0].name, QString(kZQSelectedSpeakerWillChange));
    EXPECT_EQ(records[0].object, items[0]->speaker().get());
    EXPECT_EQ(records[1].name, QString(kZQSelectedSpeakerDidChange));
    EXPECT_EQ(records[1].object, nullptr); // the speaker selected before: none
    // The providers are asked for by name: the first command the selection sends.
    const auto sentSince = [&] {
        const auto all = a.fake.requests();
        // The start is limited to the number of requests, so the range stays valid even if the
        // list were shorter than the earlier count.
        return std::vector<FakeSpeaker::Request>(all.begin() + std::ptrdiff_t(std::min(sentBefore, all.size())), all.end());
    };
    ASSERT_TRUE(qm::test::pumpUntil([&] {
        for (const auto &request : sentSince())
            if (request.name == "GetCpList")
                return true;
        return false;
    }));
    const auto cpList = sentSince().front();
    EXPECT_EQ(cpList.name, "GetCpList");
    EXPECT_EQ(qm::test::commandParameters(cpList.text), (std::vector<std::pair<std::string, std::string>>{{"liststartindex", "1"}}));
    auto &defaults = qm::Defaults::standard();
    EXPECT_EQ(defaults.textValue("lastUsedSpeakermacAddr"), QString::fromStdString(macOf(2)));
    EXPECT_EQ(defaults.textValue("lastUsedwifiSSID"), QStringLiteral("Home"));

    // The selected speaker lost: the first remaining entry is selected, then none.
    manager.removeItemWithSpeaker(items[0]->speaker());
    ASSERT_TRUE(waitFor([&] { return manager.selectedZQSpeaker() == items[1]->speaker(); }));
    manager.removeItemWithSpeaker(items[1]->speaker());
    ASSERT_TRUE(waitFor([&] { return manager.selectedZQSpeaker() == nullptr && manager.speakersList().isEmpty(); }));
}

TEST_F(SpeakersEndToEnd, GroupsFormFromTheSpeakersOwnAnswersAndDissolveAgain)
{
    Peer &a = peer(2), &b = peer(3), &c = peer(4);
    // "Group 0" is also the name given in the test of a late main speaker, where the main's own
    // name is shown in its place.
    a.fake.setAnswer("GetGroupName", answer("GroupName", "<groupname>Group 0</groupname>"));
    arrive({&a, &b, &c});
    qm::test::NotificationRecorder recorder({kZQSpeakerGroupCreationDidEnd});

    // The start event alone creates the group, with its sender as main speaker and no subs yet.
    // The group is then awaited before the next event, so that its first status can be seen.
    a.fake.pushEvent(answer("MultispkGroupStartEvent", ""));
    ASSERT_TRUE(waitFor([&] { return groups.groupsList().size() == 1; }));
    const auto group = groups.groupsList().first();
    EXPECT_EQ(group->status(), uint32_t(ZQSpeakerGroup::BeingCreated));
    // Three speakers in all, of which two are subs; the group isn't complete until both have
    // reported themselves.
    a.fake.pushEvent(answer("MultispkGroup", "<spknum>3</spknum><grouptype>M</grouptype><groupname>Trio</groupname>"
                                             "<subspklistcount>2</subspklistcount>"));
    const std::string sub = "<spknum>3</spknum><grouptype>S</grouptype><groupmainip>127.0.0.2</groupmainip>"
                            "<groupmainmacaddr>" + macOf(2) + "</groupmainmacaddr>";
    b.fake.pushEvent(answer("MultispkGroup", sub));
    // The first sub must be in before the second one reports. This fixes their order and with it
    // the name expected below, "Room 2 + Room 3 + Room 4".
    ASSERT_TRUE(waitFor([&] { return group->subSpeakers().size() == 1; }));
    c.fake.pushEvent(answer("MultispkGroup", sub));
    ASSERT_TRUE(waitFor([&] { return group->status() == ZQSpeakerGroup::Complete; }));
    EXPECT_EQ(groups.groupsList().size(), 1);
    EXPECT_EQ(group->joinedSpeakersCount(), 3);
    EXPECT_EQ(group->mainSpeaker()->ipAddress(), QStringLiteral("127.0.0.2"));
    ASSERT_TRUE(recorder.waitForCount(1));
    // The condition is never met, so this merely keeps the main queue running for 50 ms. A second
    // announcement of the same group would arrive in that time and raise the count.
    qm::test::pumpUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(recorder.count(), 1);
    EXPECT_EQ(recorder.records()[0].object, group->mainSpeaker().get());
    ASSERT_TRUE(waitFor([&] { return bar().size() == 1; }));
    // The three entries have become one, named after its rooms and not after the "Trio" of the
    // group answer.
    EXPECT_EQ(named(bar()), QStringList{"G:Room 2 + Room 3 + Room 4"});

    // The main speaker alone reports the end, and that must bring back the entries of both subs as
    // well.
    a.fake.pushEvent(answer("Ungroup", ""));
    ASSERT_TRUE(waitFor([&] { return groups.groupsList().isEmpty() && bar().size() == 3; }));
    EXPECT_EQ(named(bar()), (QStringList{"Room 2", "Room 3", "Room 4"}));
    for (const auto &item : bar())
        EXPECT_EQ(item->group(), nullptr);
}

TEST_F(SpeakersEndToEnd, ASubReportedBeforeItsMainWaitsForItThenTheMainIsNamedByItself)
{
    Peer &a = peer(2), &b = peer(3);
    // The sub names its main by network and hardware address, which is all that is known of host 2
    // until it is discovered.
    const std::string mainInfoSub = answer(
        "MainInfo", "<groupmode>aasync</groupmode><spkmacaddr>" + macOf(3) + "</spkmacaddr><grouptype>S</grouptype>"
                    "<groupmainip>127.0.0.2</groupmainip><groupmainmacaddr>" + macOf(2) + "</groupmainmacaddr>"
                    "<groupspknum>2</groupspknum>");
    b.fake.setAnswer("GetMainInfo", mainInfoSub);
    a.fake.setAnswer("GetMainInfo", answer("MainInfo", "<groupmode>aasync</groupmode><spkmacaddr>" + macOf(2)
                                                           + "</spkmacaddr><grouptype>M</grouptype><groupspknum>2</groupspknum>"));
    a.fake.setAnswer("GetGroupName", answer("GroupName", "<groupname>Group 0</groupname>"));
    b.fake.setAnswer("GetGroupName", answer("GroupName", "<groupname>Group 0</groupname>"));

    // The check of a group without main runs when the test moves the clock past its wait, so
    // the main's arrival is always before it.
    ZQSpeakerGroup::setMainLostWait(std::chrono::milliseconds(1000));
    // Must exist before the sub is discovered, because the wait for the missing main begins when
    // its group is made.
    qm::test::FakeClock clock;
    discover(b);
    ASSERT_TRUE(waitFor([&] { return groups.groupsList().size() == 1; }));
    const auto group = groups.groupsList().first();
    EXPECT_EQ(group->mainSpeaker(), nullptr);
    EXPECT_EQ(group->status(), uint32_t(ZQSpeakerGroup::WithoutMain));
    // The group keeps the hardware address of the main it lacks, and the speaker that arrives
    // later is matched to it.
    EXPECT_EQ(group->mainMacAddress(), QString::fromStdString(macOf(2)));
    ASSERT_TRUE(waitFor([&] { return bar().size() == 1; }));

    discover(a);
    ASSERT_TRUE(waitFor([&] { return group->mainSpeaker() != nullptr; }));
    EXPECT_EQ(group->mainSpeaker()->ipAddress(), QStringLiteral("127.0.0.2"));
    EXPECT_EQ(group->status(), uint32_t(ZQSpeakerGroup::Complete));
    // The main joined the waiting group; a second group made from its own main information would
    // be counted here.
    EXPECT_EQ(groups.groupsList().size(), 1);
    // "Group 0" shows the main speaker's own name, once its name and the group name have come.
    ASSERT_TRUE(waitFor([&] { return group->mainSpeaker()->groupName() == QStringLiteral("Room 2"); }));
    ASSERT_TRUE(waitFor([&] { return bar().size() == 1 && bar()[0]->speaker() == group->mainSpeaker(); }));
    EXPECT_EQ(named(bar()), QStringList{"G:Room 2 + Room 3"});
    // One millisecond past the wait, 1001 ms in all, so a check that is still pending would run
    // now and change the status.
    clock.advance(ZQSpeakerGroup::mainLostWait() + std::chrono::milliseconds(1));
    qm::test::drainQueues();
    EXPECT_EQ(group->status(), uint32_t(ZQSpeakerGroup::Complete)); // the main came in time
}

TEST_F(SpeakersEndToEnd, LossWaitsForTheAliveCheckAndALostMainLeavesItsGroupWaiting)
{
    ZQSpeakerGroup::setMainLostWait(std::chrono::milliseconds(50));
    Peer &a = peer(2), &b = peer(3), &c = peer(4);
    arrive({&a, &b, &c});
    const auto speakers = manager.speakersList();
    // Searches the list taken before anything was removed, so it still finds speakers that the
    // manager has since dropped. An address that isn't in it gives an empty pointer.
    const auto speakerAt = [&](const char *ip) {
        for (const auto &s : speakers)
            if (s->ipAddress() == QLatin1String(ip))
                return s;
        return std::shared_ptr<ZQSpeaker>();
    };

    // The waits end when the test moves the clock, so an answer always comes within one.
    qm::test::FakeClock clock;
    // A software-version answer from any speaker during the wait keeps the waiting one.
    manager.setAliveCheckWait(std::chrono::milliseconds(400));
    qm::test::NotificationRecorder recorder({kZQSpeakerDidDisconnect, kZQSpeakerListDidUpdate});
    manager.removeItemWithSpeaker(speakerAt("127.0.0.4"));
    ASSERT_TRUE(waitFor([&] { return bar().size() == 2; }));
    // Delivers the list update of the entry just removed before the recorder is cleared, so that
    // it isn't counted with what follows.
    qm::test::pumpMainQueue();
    recorder.clear();
    qm::test::NotificationRecorder versions({kUICsoftwareVersionNotification});
    a.fake.pushEvent(answer("SoftwareVersion", "<version>1.0</version>"));
    // The answer has to be handled before the clock moves; otherwise the wait would end as if
    // there had been silence. It comes from host 2 while host 4 is the one waiting.
    ASSERT_TRUE(versions.waitForCount(1));
    qm::test::pumpMainQueue();
    clock.advance(std::chrono::milliseconds(400));
    qm::test::drainQueues();
    EXPECT_EQ(recorder.count(kZQSpeakerDidDisconnect), 0);
    // All three are still listed although the bar shows two: a kept speaker doesn't get its entry
    // back by this answer alone.
    EXPECT_EQ(manager.speakersList().size(), 3);

    // Silence: the entry is gone at once, the speaker after the wait.
    manager.setAliveCheckWait(std::chrono::milliseconds(50));
    manager.removeItemWithSpeaker(speakerAt("127.0.0.3"));
    ASSERT_TRUE(waitFor([&] { return bar().size() == 1; }));
    qm::test::pumpMainQueue();
    EXPECT_EQ(recorder.count(kZQSpeakerDidDisconnect), 0) << "not before the wait";
    clock.advance(std::chrono::milliseconds(50));
    ASSERT_TRUE(recorder.waitForCount(kZQSpeakerDidDisconnect, 1));
    const auto records = recorder.records();
    EXPECT_EQ(records[0].name, QString(kZQSpeakerDidDisconnect));
    EXPECT_EQ(records[0].object, speakerAt("127.0.0.3").get());
    ASSERT_TRUE(recorder.waitForCount(2));
    EXPECT_EQ(recorder.records()[1].name, QString(kZQSpeakerListDidUpdate));
    EXPECT_EQ(manager.speakersList().size(), 2);
    // The manager lets go of the connection too; the test's own pointers still hold the speaker,
    // so its destruction can't be what closes it.
    ASSERT_TRUE(b.fake.waitForClosedByClient(1));

    // A main speaker lost: its group waits without main, then gives up on it.
    a.fake.pushEvent(answer("MultispkGroupStartEvent", ""));
    ASSERT_TRUE(waitFor([&] { return groups.groupsList().size() == 1; }));
    const auto group = groups.groupsList().first();
    // Host 4 has no entry in the bar any more but is still a listed speaker. It is added directly,
    // which leaves a sub in the group when the main goes.
    group->addSubSpeaker(speakerAt("127.0.0.4"));
    qm::test::NotificationRecorder stateRecorder({kZQSpeakerGroupStateDidChange});
    manager.removeItemWithSpeaker(speakerAt("127.0.0.2"));
    // The clock hasn't moved since the removal, so the group loses its main at once and not at the
    // end of the alive check.
    ASSERT_TRUE(waitFor([&] { return group->mainSpeaker() == nullptr; }));
    EXPECT_EQ(group->status(), uint32_t(ZQSpeakerGroup::WithoutMain));
    EXPECT_EQ(group->mainMacAddress(), QString::fromStdString(macOf(2)));
    clock.advance(ZQSpeakerGroup::mainLostWait());
    ASSERT_TRUE(stateRecorder.waitForCount(1));
    EXPECT_EQ(group->status(), uint32_t(ZQSpeakerGroup::StillWithoutMain));
}

TEST_F(SpeakersEndToEnd, TwentySpeakersAtOnceThenHalfOfThemDropped)
{
    std::vector<Peer *> all;
    // Hosts 10 to 29, ten even and ten odd; the odd ones are dropped below.
    for (int host = 10; host < 30; ++host)
        all.push_back(&peer(host));
    for (Peer *p : all)
        discover(*p);
    ASSERT_TRUE(qm::test::pumpUntil([&] { return named(bar()).size() == 20; }, std::chrono::seconds(20)));

    // A bounded burst of events from every speaker while half of them are lost.
    for (int round = 0; round < 10; ++round)
        for (Peer *p : all)
            p->fake.pushEvent(answer("VolumeLevel", "<volume>" + std::to_string(round) + "</volume>"));
    // Weak pointers, because a strong one held here would keep the speakers alive and defeat the
    // check at the end.
    std::vector<std::weak_ptr<ZQSpeaker>> dropped;
    for (const auto &speaker : manager.speakersList()) {
        if (speaker->ipAddress().section('.', 3).toInt() % 2 == 0)
            continue;
        dropped.push_back(speaker);
        manager.removeItemWithSpeaker(speaker);
    }
    ASSERT_EQ(dropped.size(), 10u);
    ASSERT_TRUE(waitFor([&] { return manager.speakersList().size() == 10; }));
    EXPECT_EQ(bar().size(), 10);
    for (const auto &speaker : manager.speakersList())
        EXPECT_EQ(speaker->ipAddress().section('.', 3).toInt() % 2, 0);
    // Work still queued may hold a speaker, so it has to finish before the pointers are expected
    // to have expired.
    qm::test::drainQueues();
    for (const auto &weak : dropped)
        EXPECT_TRUE(weak.expired()) << "a dropped speaker is still held";
}

// Two answers arrive while the main thread is busy: they take effect in the order they came, and
// so do their notifications.
TEST_F(SpeakersEndToEnd, AnswersTakeEffectInArrivalOrderWhileTheMainThreadIsBusy)
{
    struct Row
    {
        const char *name;
        std::string first, second;
        int groupMode, acmMode;
        QStringList notifications;
    };
    // In both rows the second answer changes what the first one set, so the final state shows
    // which was applied last. In the second row the main information describes a group with a
    // surround channel, and the ungroup after it must leave group mode 0 and no surround
    // information.
    const Row rows[] = {
        {"main information, then a group answer",
         answer("MainInfo", "<groupmode>avsync</groupmode><grouptype>N</grouptype>"),
         answer("MultispkGroup", "<spknum>2</spknum><grouptype>M</grouptype><groupname>Duo</groupname>"
                                 "<subspklistcount>1</subspklistcount>"),
         1, 0, {kUICMainInfoNotification, kZQSpeakerDidJoinGroup}},
        {"main information with a surround channel, then ungroup",
         answer("MainInfo", "<groupmode>avsync</groupmode><grouptype>M</grouptype><groupspknum>2</groupspknum>"
                            "<groupmainmacaddr>" + macOf(9) + "</groupmainmacaddr><channeltype>fl</channeltype>"
                            "<channelvolume>3</channelvolume>"),
         answer("Ungroup", ""), 0, 1, {kUICMainInfoNotification, kUICSpeakerGroupDidUngroup}},
    };
    int host = 5;
    for (const Row &row : rows) {
        Peer &p = peer(host++);
        const auto speaker = arrive({&p}).front();
        // Created after the arrival, so the main information of the initial queries isn't among
        // the records.
        qm::test::NotificationRecorder recorder(
            {kUICMainInfoNotification, kZQSpeakerDidJoinGroup, kUICSpeakerGroupDidUngroup});
        p.fake.pushEvent(row.first);
        p.fake.pushEvent(row.second);
        std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the main thread is busy meanwhile
        ASSERT_TRUE(recorder.waitForCount(2)) << row.name;
        QStringList seen;
        for (const auto &record : recorder.records())
            if (record.object == speaker.get())
                seen << record.name;
        EXPECT_EQ(seen, row.notifications) << row.name;
        EXPECT_EQ(speaker->groupMode(), row.groupMode) << row.name;
        EXPECT_EQ(speaker->acmMode(), row.acmMode) << row.name;
        EXPECT_EQ(speaker->surroundInfo(), nullptr) << row.name;
    }
}

TEST_F(SpeakersEndToEnd, ARefusedMainInformationIsAskedForUntilAnsweredOrTheSpeakerLeaves)
{
    ZQUICMainInfo::setRetryDelay(std::chrono::milliseconds(10));
    // The delay is static, and a failed ASSERT leaves the test early; a destructor puts it back on
    // every way out.
    struct RestoreDelay
    {
        ~RestoreDelay() { ZQUICMainInfo::setRetryDelay(std::chrono::seconds(2)); }
    } restore;
    Peer &late = peer(6), &gone = peer(7);
    // Raised in the fakes' answer handlers and read by the test while they run, hence atomic.
    std::atomic<int> lateAsked{0}, goneAsked{0};
    const std::string refused = answer("MainInfo", "", "ng");
    late.fake.setAnswerHandler([&](const FakeSpeaker::Request &request) -> std::vector<std::string> {
        // The counter goes up for main information queries alone, since the name is tested first.
        // Queries 1 to 8 are refused and the ninth falls through to the scripted answer, which is
        // why exactly 9 are expected below.
        if (request.name == "GetMainInfo" && ++lateAsked <= 8)
            return {refused};
        return {}; // the scripted answers
    });
    gone.fake.setAnswerHandler([&](const FakeSpeaker::Request &request) -> std::vector<std::string> {
        // The count is never zero after the increment, so this speaker refuses each time; the
        // increment stands in the condition just to count.
        if (request.name == "GetMainInfo" && ++goneAsked)
            return {refused};
        return {};
    });
    discover(late);
    const auto leaving = discover(gone);
    ASSERT_TRUE(waitFor([&] { return named(bar()).contains(QStringLiteral("Room 6")); }));
    EXPECT_EQ(lateAsked.load(), 9);
    ASSERT_TRUE(waitFor([&] { return goneAsked.load() >= 3; }));
    EXPECT_FALSE(named(bar()).contains(QStringLiteral("Room 7")));

    manager.removeItemWithSpeaker(leaving);
    ASSERT_TRUE(waitFor([&] { return manager.speakersList().size() == 1; }));
    ASSERT_TRUE(gone.fake.waitForClosedByClient(1));
    // Taken after the connection has closed, so no query is still on its way. The 100 ms that
    // follow are ten retry delays, enough for a retry that wasn't stopped to show.
    const int asked = goneAsked.load();
    qm::test::pumpUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(goneAsked.load(), asked);
}

TEST_F(SpeakersEndToEnd, AConnectionTheSpeakerEndsIsLoggedOnceAndRefusesCommands)
{
    const struct
    {
        int host;
        bool answersItsName;
        const char *logged;
    } rows[] = {
        {8, true, "Connection to speaker Room 8 (127.0.0.8) ended;"},
        // Lost before its name arrived: the address alone names it.
        {9, false, "Connection to speaker 127.0.0.9 ended;"},
    };
    for (const auto &row : rows) {
        Peer &p = peer(row.host);
        if (!row.answersItsName)
            p.fake.setAnswer("GetSpkName", "");
        const auto speaker = discover(p);
        // The initial queries include a GetVolume. Waiting for them keeps it from being mistaken
        // for the command given after the connection has ended.
        ASSERT_TRUE(p.fake.waitForRequests(kBurst.size())) << row.host;
        // The comparison covers both rows: with a name expected it holds once the name is there,
        // and without one it holds while the name is empty.
        ASSERT_TRUE(waitFor([&] { return speaker->isConnected() && speaker->name().isEmpty() != row.answersItsName; }))
            << row.host;
        bool closed = false;
        bool logged = false;
        bool answered = false;
        const QString refused = QStringLiteral("Speaker channel %1: command GetVolume refused").arg(p.address());
        const QString unsent = QStringLiteral("Speaker channel %1: command GetVolume could not be sent").arg(p.address());
        // The outcomes are kept in flags and checked after the lambda, because ASSERT can't be
        // used in a function that returns a value. The capture also ends with the lambda, and its
        // text is returned for the checks and their messages.
        const QString log = [&] {
            // The end is logged from the channel's own thread, after the socket reads closed.
            qm::test::StderrLog stderrLog;
            p.fake.closeConnection();
            closed = waitFor([&] { return !speaker->isConnected(); });
            logged = stderrLog.waitFor(QString::fromLatin1(row.logged));
            speaker->performActionWithTemplateAndParams(kUICGetVolume);
            answered = qm::test::pumpUntil([&] {
                const QString text = stderrLog.text();
                return text.contains(refused) || text.contains(unsent);
            });
            // Lets remaining work write its messages before the text is read, so that a repeated
            // one would be counted.
            qm::test::drainQueues();
            return stderrLog.text();
        }();
        ASSERT_TRUE(closed) << log.toStdString();
        EXPECT_TRUE(logged) << log.toStdString();
        EXPECT_TRUE(answered) << log.toStdString();
        // The general count rules out a second message in other words, for instance with the
        // address in place of the name; the next one checks the exact form.
        EXPECT_EQ(log.count(QStringLiteral("Connection to speaker ")), 1) << log.toStdString();
        EXPECT_EQ(log.count(QString::fromLatin1(row.logged)), 1) << log.toStdString();
        // Refused by the ended channel, or, when the send wins the race with the end's report,
        // failed on the closed socket: either way once, and never sent.
        EXPECT_EQ(log.count(refused) + log.count(unsent), 1)
            << log.toStdString();
    }
}


namespace {

// What a speaker sends when it goes wrong: an answer over the channel's size limit, as a whole
// 64 MiB body or as a length of 2^31 - 1 that nothing follows.
std::string refusedAnswer(bool wholeBody)
{
    // 64 << 20 is 67,108,864 bytes, and the opening bracket makes the body one byte longer than 64
    // MiB.
    if (wholeBody)
        return FakeSpeaker::answer(200, "<" + std::string(64 << 20, 'x'));
    // One byte of the body is sent, so the refusal has to come from the announced length and not
    // from counting what arrives.
    return "HTTP/1.1 200 OK\r\nContent-Length: 2147483647\r\n\r\n<";
}

} // namespace

TEST_F(SpeakersEndToEnd, ASpeakerWhoseAnswerIsRefusedIsConnectedAgainAndShownNamed)
{
    // The first pause and the longest one, kept short here because this test runs in real time.
    manager.setReconnectWait(std::chrono::milliseconds(10), std::chrono::milliseconds(40));
    const struct
    {
        const char *what;
        int host;
        bool wholeBody;
    } rows[] = {
        {"a 64 MiB answer to its name query", 10, true},
        {"a length of 2^31 - 1 in that answer", 11, false},
    };
    for (const auto &row : rows) {
        Peer &p = peer(row.host);
        std::atomic<int> nameQueries{0};
        p.fake.setAnswerHandler([&p, &nameQueries, &row](const FakeSpeaker::Request &request) -> std::vector<std::string> {
            // The refused answer is pushed before the handler returns, so it precedes the scripted
            // one. The second query, on the new connection, gets the scripted answer alone.
            if (request.name == "GetSpkName" && ++nameQueries == 1)
                p.fake.pushRaw(refusedAnswer(row.wholeBody));
            return {}; // the scripted answers
        });
        qm::test::NotificationRecorder recorder({kZQSpeakerDidConnect, kZQSpeakerDidDisconnect});
        const auto speaker = discover(p);
        const QString name = QString::fromStdString(p.name);
        ASSERT_TRUE(waitFor([&] { return named(bar()).contains(name); })) << row.what;
        EXPECT_EQ(p.fake.connectionCount(), 2) << row.what;
        EXPECT_EQ(nameQueries.load(), 2) << row.what << ": the second connection is queried afresh";
        // The speaker must come back as the entry it had, not as a second one beside it.
        EXPECT_EQ(named(bar()).count(name), 1) << row.what;
        EXPECT_TRUE(speaker->isConnected()) << row.what;
        // Announced gone while its connection was down, then back.
        ASSERT_TRUE(recorder.waitForCount(kZQSpeakerDidConnect, 2)) << row.what;
        QStringList seen;
        for (const auto &record : recorder.records())
            if (record.object == speaker.get())
                seen << record.name;
        EXPECT_EQ(seen, (QStringList{kZQSpeakerDidConnect, kZQSpeakerDidDisconnect, kZQSpeakerDidConnect})) << row.what;
    }
    EXPECT_EQ(manager.speakersList().size(), 2);
}

TEST_F(SpeakersEndToEnd, ASpeakerThatKeepsEndingItsConnectionIsRetriedAfterGrowingPausesUntilItLeaves)
{
    qm::test::FakeClock clock;
    manager.setReconnectWait(std::chrono::milliseconds(100), std::chrono::milliseconds(400));
    Peer &p = peer(12);
    // Every connection ends at its first query, before the speaker is shown.
    p.fake.setAnswerHandler([&p](const FakeSpeaker::Request &request) -> std::vector<std::string> {
        if (request.name == "GetMainInfo")
            p.fake.pushRaw(refusedAnswer(false));
        return {};
    });
    qm::test::NotificationRecorder recorder({kZQSpeakerDidDisconnect});
    const auto speaker = discover(p);
    // The pause doubles from 100 ms and stops growing at the maximum of 400 ms, so the fourth
    // equals the third.
    const int pauses[] = {100, 200, 400, 400};
    int connections = 1;
    for (const int pause : pauses) {
        // Each connection ends once, so the number of connections so far is also the number of
        // disconnections to wait for.
        ASSERT_TRUE(recorder.waitForCount(kZQSpeakerDidDisconnect, connections)) << "connection " << connections;
        manager.waitForJobs(); // the next attempt is set
        // The pause is split to pin down both sides of it: for 200 ms the clock moves 199 ms, with
        // no new connection allowed, and then 1 ms, after which one must come.
        clock.advance(std::chrono::milliseconds(pause - 1));
        EXPECT_EQ(p.fake.connectionCount(), connections) << "not before its pause of " << pause << " ms";
        clock.advance(std::chrono::milliseconds(1));
        ASSERT_TRUE(p.fake.waitForConnections(++connections)) << "after its pause of " << pause << " ms";
    }
    EXPECT_TRUE(bar().isEmpty()) << "never shown: it never answered";

    // Lost meanwhile: unlisted at the end of its alive check, and never tried again.
    ASSERT_TRUE(recorder.waitForCount(kZQSpeakerDidDisconnect, connections));
    manager.waitForJobs();
    manager.removeItemWithSpeaker(speaker);
    manager.waitForJobs();
    // The removal has to be taken in before the clock moves, or the alive check would start after
    // the advance and not be ended by it.
    ASSERT_TRUE(qm::test::pumpMainQueue());
    clock.advance(std::chrono::milliseconds(50));
    ASSERT_TRUE(waitFor([&] { return manager.speakersList().isEmpty(); }));
    // With the 50 ms before, this passes the longest pause, so an attempt that was still pending
    // would fall due and raise the number of connections.
    clock.advance(std::chrono::milliseconds(400));
    ASSERT_TRUE(qm::test::drainQueues());
    EXPECT_EQ(p.fake.connectionCount(), connections);
}
