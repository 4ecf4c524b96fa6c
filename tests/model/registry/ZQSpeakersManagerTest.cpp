// The speakers registry: the bar entries its jobs keep in order, its look-ups and the selection
// with its notifications and remembered speaker.

#include "model/requests/HandlerFixtures.h"
#include "model/ZQAppDelegateLink.h"
#include "model/ZQClientSocket.h"
#include "model/ZQRequestConstants.h"
#include "model/registry/ZQMixedSpeakerListItem.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/speaker/ZQRemoteDeviceInfo.h"
#include "model/speaker/ZQSpeaker.h"
#include "model/speaker/ZQSpeakerGroup.h"
#include "model/speaker/ZQSpeakerVolume.h"
#include "platform/Defaults.h"
#include "support/MainQueuePump.h"
#include "support/NotificationRecorder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace {

// The made-up hardware address is derived from the IP, so two speakers of one address agree in
// both. The real one stays null unless given. A null name becomes "Speaker " and the address; an
// empty name that is not null is kept.
std::shared_ptr<ZQSpeaker> speakerAt(const QString &ip, const QString &name = {}, std::optional<int> type = std::nullopt,
                                     const QString &mac = {})
{
    auto info = std::make_shared<ZQRemoteDeviceInfo>();
    info->setIp(ip);
    info->setUpnpFakeMacAddress(QStringLiteral("uuid-") + ip);
    info->setRealMacAddress(mac);
    info->setSpeakerType(type);
    auto speaker = ZQSpeaker::speakerWithInfo(info);
    speaker->setName(name.isNull() ? QStringLiteral("Speaker ") + ip : name);
    return speaker;
}

std::shared_ptr<ZQSpeakerGroup> groupOf(const std::shared_ptr<ZQSpeaker> &main, const QList<std::shared_ptr<ZQSpeaker>> &subs)
{
    auto group = ZQSpeakerGroup::initWithMainSpeaker(main, uint32_t(subs.size() + 1));
    group->setSubSpeakers(subs);
    return group;
}

class SpeakersManager : public ::testing::Test
{
protected:
    void TearDown() override { qm::test::drainQueues(); }

    // The entry speakers' addresses in bar order, "G:" before a group entry's main speaker.
    QStringList bar()
    {
        // The jobs change the entries on the manager's own queue, so an earlier read could miss
        // them. The main queue is left alone: announcements stay pending.
        manager.waitForJobs();
        QStringList out;
        const ZQSpeakerItemList items = manager.speakerItemsList().value_or(ZQSpeakerItemList{});
        for (const auto &item : items)
            out << (item->group() ? QStringLiteral("G:") : QString()) + (item->speaker() ? item->speaker()->ipAddress() : QString());
        return out;
    }
    // Jobs first, then the main queue, as the jobs hand their announcements to it; the other way
    // round they would be delivered only at the next turn.
    void settle()
    {
        manager.waitForJobs();
        qm::test::pumpMainQueue();
    }

    // Declared before the manager, so the manager is built and destroyed while the test's own user
    // defaults are in force.
    qm::Defaults::TestScope defaults;
    ZQSpeakersManager manager;
    std::shared_ptr<ZQSpeaker> a = speakerAt("127.0.0.2"), b = speakerAt("127.0.0.3"), c = speakerAt("127.0.0.4"),
                               d = speakerAt("127.0.0.5");
};

} // namespace

TEST_F(SpeakersManager, AddingASpeakerAppendsOneEntryAndNamesItsIndex)
{
    qm::test::NotificationRecorder recorder({kZQSpeakerListDidUpdate});
    // Before the first entry there is no list at all, which is not the same as an empty one.
    EXPECT_FALSE(manager.speakerItemsList().has_value());
    manager.addItemWithSpeaker(a);
    // Settling here keeps a's announcement apart. Without it the changes would be joined into one,
    // with the indexes 0 and 1.
    settle();
    manager.addItemWithSpeaker(b);
    // An equal address makes it the same speaker, whatever its name and although it is another
    // object. It gets no entry and adds no index to b's announcement, which names just 1.
    manager.addItemWithSpeaker(speakerAt("127.0.0.2", "Same address, other name"));
    settle();
    EXPECT_EQ(bar(), (QStringList{"127.0.0.2", "127.0.0.3"}));
    const auto records = recorder.records(kZQSpeakerListDidUpdate);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].object, a.get());
    EXPECT_EQ(records[0].userInfo.value(kZQAddedSpeakerListItemsIndexes).value<QList<int>>(), QList<int>{0});
    EXPECT_EQ(records[1].object, b.get());
    EXPECT_EQ(records[1].userInfo.value(kZQAddedSpeakerListItemsIndexes).value<QList<int>>(), QList<int>{1});
}

// While the main thread is busy, the changes made meanwhile wait for it in one announcement: the
// windows reload once for a crowd of arriving speakers.
TEST_F(SpeakersManager, ChangesMadeWhileTheMainThreadIsBusyAreAnnouncedOnce)
{
    // object and indexes are what the one announcement should carry. A missing indexes means the
    // key is absent from the user info, not that its list is empty.
    struct Case {
        const char *what;
        std::function<void()> changes;
        const ZQSpeaker *object;
        std::optional<QList<int>> indexes; // none: a whole reload
    };
    // The cases build on each other over one manager: a b c, then d appended and moved to the
    // front, d a b c, then 0 to 2 gives a d b c and 1 to 3 gives a b d c. A new case must go at
    // the end and change the expected bar below.
    const Case cases[] = {
        {"entries appended together", [&] { for (const auto &s : {a, b, c}) manager.addItemWithSpeaker(s); },
         a.get(), QList<int>{0, 1, 2}},
        {"an entry appended and one moved", [&] {
             manager.addItemWithSpeaker(d);
             manager.moveItemFromIndex(3, 0);
         }, d.get(), std::nullopt},
        {"entries moved", [&] {
             manager.moveItemFromIndex(0, 2);
             manager.moveItemFromIndex(1, 3);
         }, nullptr, std::nullopt},
    };
    // Inside the loop c is the case and hides the speaker. The lambdas were written outside it and
    // still mean the speaker.
    for (const Case &c : cases) {
        qm::test::NotificationRecorder recorder({kZQSpeakerListDidUpdate});
        c.changes();
        manager.waitForJobs();
        qm::test::pumpMainQueue();
        const auto records = recorder.records(kZQSpeakerListDidUpdate);
        ASSERT_EQ(records.size(), 1u) << c.what;
        EXPECT_EQ(records[0].object, c.object) << c.what;
        // One move in the batch is enough to drop the indexes, even when an entry was appended as
        // well: an index noted before the move may be wrong after it.
        const QVariant indexes = records[0].userInfo.value(kZQAddedSpeakerListItemsIndexes);
        EXPECT_EQ(indexes.isValid(), c.indexes.has_value()) << c.what;
        if (c.indexes) {
            EXPECT_EQ(indexes.value<QList<int>>(), *c.indexes) << c.what;
        }
    }
    EXPECT_EQ(bar(), (QStringList{"127.0.0.2", "127.0.0.3", "127.0.0.5", "127.0.0.4"}));
}

TEST_F(SpeakersManager, GroupEntriesReplaceTheMainAndTakeTheSubs)
{
    for (const auto &s : {a, b, c, d})
        manager.addItemWithSpeaker(s);
    const auto group = groupOf(b, {c, a});
    // The group takes the place of b, its main. a's entry stood before it and goes, so the group
    // moves from index 1 to 0 and d follows.
    manager.addItemWithGroup(group);
    EXPECT_EQ(bar(), (QStringList{"G:127.0.0.3", "127.0.0.5"}));

    // The main speaker of a listed group gets no entry of its own.
    manager.addItemWithSpeaker(b);
    EXPECT_EQ(bar(), (QStringList{"G:127.0.0.3", "127.0.0.5"}));
    // Nor does the listed group get a second one.
    manager.addItemWithGroup(group);
    EXPECT_EQ(bar(), (QStringList{"G:127.0.0.3", "127.0.0.5"}));

    // Dissolving puts main and subs back where the group was, skipping subs already listed.
    manager.addItemWithSpeaker(a);
    // The bar is group, d, a at this point. b and c go where the group was; a is already listed
    // and stays last.
    manager.removeItemWithGroup(group);
    EXPECT_EQ(bar(), (QStringList{"127.0.0.3", "127.0.0.4", "127.0.0.5", "127.0.0.2"}));

    // A group no entry has changes nothing and posts nothing.
    settle();
    qm::test::NotificationRecorder recorder({kZQSpeakerListDidUpdate});
    manager.removeItemWithGroup(group);
    settle();
    EXPECT_EQ(recorder.count(), 0);
}

TEST_F(SpeakersManager, AGroupWithoutAMainEntryIsAppended)
{
    manager.addItemWithSpeaker(a);
    manager.addItemWithGroup(groupOf(b, {c}));
    EXPECT_EQ(bar(), (QStringList{"127.0.0.2", "G:127.0.0.3"}));
}

TEST_F(SpeakersManager, MembersJoinAndLeaveAKnownGroup)
{
    const auto hts = speakerAt("127.0.0.9", "Theatre", 5);
    for (const auto &s : {a, b, c})
        manager.addItemWithSpeaker(s);
    const auto group = groupOf(a, {b});
    manager.addItemWithGroup(group);
    EXPECT_EQ(bar(), (QStringList{"G:127.0.0.2", "127.0.0.4"}));

    // The manager is merely told of the change; the test leaves the group's own sub list as it is.
    // c's entry goes because c is now shown through the group.
    manager.speakerDidAddToGroup(c, group);
    EXPECT_EQ(bar(), (QStringList{"G:127.0.0.2"}));

    // A home-theatre unit leaving gets no entry; a speaker does, right after the group.
    manager.speakerDidRemoveFromGroup(hts, group);
    manager.speakerDidRemoveFromGroup(c, group);
    EXPECT_EQ(bar(), (QStringList{"G:127.0.0.2", "127.0.0.4"}));

    // The last one out takes the group entry with it.
    group->setMainSpeaker(nullptr);
    group->setSubSpeakers({});
    // The group is emptied before the report, because its entry leaves when no member is left. b
    // then gets an entry where the group stood, before c.
    manager.speakerDidRemoveFromGroup(b, group);
    EXPECT_EQ(bar(), (QStringList{"127.0.0.3", "127.0.0.4"}));
}

TEST_F(SpeakersManager, AGroupWithoutAnEntryTakesTheEntryOfItsMain)
{
    struct Case
    {
        const char *name;
        QString mainMac;  // the group's main hardware address
        bool withMain;    // the group knows its main speaker
        QStringList expected;
    } cases[] = {
        {"by its main speaker", QString(), true, {"G:127.0.0.2", "127.0.0.4"}},
        {"by its main hardware address", "AA:00:00:00:00:02", false, {"G:", "127.0.0.4"}},
        // Neither known: no entry is taken, least of all one of a speaker without an address.
        {"by nothing", QString(), false, {"127.0.0.2", "127.0.0.4"}},
    };
    for (const Case &k : cases) {
        ZQSpeakersManager fresh;
        const auto main = speakerAt("127.0.0.2", "Main", std::nullopt, "AA:00:00:00:00:02");
        const auto other = speakerAt("127.0.0.4"); // no hardware address
        fresh.addItemWithSpeaker(main);
        fresh.addItemWithSpeaker(other);
        // Built from a hardware address alone, the group has no main speaker object, hence the
        // bare "G:" in the second case. The third passes a null address; other has none either,
        // and two missing addresses must not count as a match.
        auto group = k.withMain ? ZQSpeakerGroup::initWithMainSpeaker(main, 2) : ZQSpeakerGroup::initWithMainSpeakerMAC(k.mainMac, 2);
        group->addSubSpeaker(b);
        // No entry shows this group yet, so the report must find one to take over. b has no entry
        // of its own, so the bar keeps two entries in all three cases.
        fresh.speakerDidAddToGroup(b, group);
        fresh.waitForJobs();
        QStringList out;
        const ZQSpeakerItemList items = fresh.speakerItemsList().value();
        for (const auto &item : items)
            out << (item->group() ? QStringLiteral("G:") : QString()) + (item->speaker() ? item->speaker()->ipAddress() : QString());
        EXPECT_EQ(out, k.expected) << k.name;
    }
}

TEST_F(SpeakersManager, MovingEntries)
{
    struct Row
    {
        // to is a gap between entries, counted before the entry is taken out: with four entries 4
        // is the end, and 3 to 1 puts d in front of b. Beyond the end it means the end, while a
        // from beyond the last entry moves nothing.
        int from, to;
        QStringList expected;
    } rows[] = {
        {0, 4, {"127.0.0.3", "127.0.0.4", "127.0.0.5", "127.0.0.2"}},
        {3, 1, {"127.0.0.2", "127.0.0.5", "127.0.0.3", "127.0.0.4"}},
        {4, 0, {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"}}, // source beyond the end
        {0, 9, {"127.0.0.3", "127.0.0.4", "127.0.0.5", "127.0.0.2"}}, // destination beyond the end
    };
    for (const auto &row : rows) {
        // The managers share the fixture's user defaults, but these speakers have no hardware
        // address, which the remembered order goes by. So a row does not start from the order the
        // row before it left. With addresses the rows would affect each other.
        ZQSpeakersManager fresh;
        for (const auto &s : {a, b, c, d})
            fresh.addItemWithSpeaker(s);
        fresh.moveItemFromIndex(row.from, row.to);
        fresh.waitForJobs();
        QStringList out;
        const ZQSpeakerItemList items = fresh.speakerItemsList().value();
        for (const auto &item : items)
            out << item->speaker()->ipAddress();
        EXPECT_EQ(out, row.expected) << row.from << " -> " << row.to;
    }
}

TEST_F(SpeakersManager, LookUpsCompareAddressesNeverNames)
{
    const auto withMac = speakerAt("127.0.0.6", "Kitchen", std::nullopt, "AA:BB:CC:DD:EE:0F");
    for (const auto &s : {a, b, withMac})
        manager.appendSpeaker(s);
    // Letter case does not matter in a hardware address. A null one, next, is not compared, and a
    // differing one rules the speaker out although its IP fits.
    EXPECT_EQ(manager.speakerWithIp("127.0.0.6", "aa:bb:cc:dd:ee:0f"), withMac);
    EXPECT_EQ(manager.speakerWithIp("127.0.0.6", QString()), withMac);
    EXPECT_EQ(manager.speakerWithIp("127.0.0.6", "AA:BB:CC:DD:EE:00"), nullptr);
    // This look-up compares the made-up address, not the real one, which b does not have.
    EXPECT_EQ(manager.speakerWithIpAndMAC("127.0.0.3", "uuid-127.0.0.3"), b);
    EXPECT_EQ(manager.speakerWithIpAndMAC("127.0.0.3", "uuid-127.0.0.2"), nullptr);
    // Both probes are new objects. The first shares a's address under another name and is found;
    // the second has a's name at another address and is not.
    EXPECT_TRUE(manager.checkIfSpeakerAlreadyAdded(*speakerAt("127.0.0.2", "Other name")));
    EXPECT_FALSE(manager.checkIfSpeakerAlreadyAdded(*speakerAt("127.0.0.7", "Speaker 127.0.0.2")));
    EXPECT_EQ(manager.speakerWithDeviceInfo(*b->remoteDeviceInfo()), b);

    b->setIsSpeakerVolumeLinkedToGroupVolume(true);
    EXPECT_EQ(manager.getLinkedSpeakerVolmeArray(), (QList<std::shared_ptr<ZQSpeaker>>{b}));
    manager.removeSpeaker(*speakerAt("127.0.0.3"));
    EXPECT_EQ(manager.speakersList().size(), 2);
}

// The look-ups run on receive threads, jobs and the main thread while speakers, bar entries and
// hubs arrive and leave: each copy a reader gets is whole and nobody writes into it (the thread
// sanitizer build checks the latter).
TEST_F(SpeakersManager, LookUpsOnOtherThreadsWhileTheListsGrowAndShrink)
{
    QList<std::shared_ptr<ZQSpeaker>> arriving;
    for (int host = 10; host < 110; ++host)
        arriving.append(speakerAt(QStringLiteral("127.0.1.%1").arg(host)));
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    // Between here and the joins no ASSERT may be used: it would return from the test and destroy
    // running threads, which ends the program.
    for (int r = 0; r < 2; ++r)
        readers.emplace_back([&] {
            while (!done.load()) {
                for (const auto &speaker : manager.speakersList())
                    if (!speaker->ipAddress().startsWith(QLatin1String("127.0.1.")))
                        ++wrong;
                // a is not registered in this test, so its socket must find nobody.
                if (manager.speakerWithSocket(&a->clientSocket()->clientSocket()))
                    ++wrong;
                (void)manager.speakerWithIp(QStringLiteral("127.0.1.50"), QString());
                for (const auto &item : manager.speakerItemsList().value_or(ZQSpeakerItemList{}))
                    if (!item->speaker())
                        ++wrong;
                for (const QString &hub : manager.vantors())
                    if (!hub.startsWith(QLatin1String("127.0.2.")))
                        ++wrong;
            }
        });
    for (const auto &speaker : arriving)
        manager.addItemWithSpeaker(speaker); // jobs on the manager's queue, beside the rounds below
    for (int round = 0; round < 20; ++round) {
        for (const auto &speaker : arriving)
            manager.appendSpeaker(speaker);
        // Ten hubs share one host and differ in the second argument, so the single removal by host
        // has to take all ten.
        for (int hub = 0; hub < 10; ++hub)
            manager.addVantor(QStringLiteral("127.0.2.%1").arg(round), QStringLiteral("AA:BB:%1").arg(hub), QStringLiteral("1"));
        for (const auto &speaker : arriving)
            manager.removeSpeaker(*speaker);
        manager.removeVantorWithHost(QStringLiteral("127.0.2.%1").arg(round));
    }
    // The jobs end before the readers are stopped, so the bar entries too are read while they are
    // made.
    manager.waitForJobs();
    done = true;
    for (auto &reader : readers)
        reader.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_TRUE(manager.speakersList().isEmpty());
    EXPECT_TRUE(manager.vantors().isEmpty());
    // Removing a speaker from speakersList() leaves its bar entry: the list ends empty, the bar
    // with 100.
    EXPECT_EQ(bar().size(), arriving.size());
}

TEST_F(SpeakersManager, SelectionPostsWillThenDidAndRemembersTheSpeaker)
{
    const auto withMac = speakerAt("127.0.0.6", "Kitchen", std::nullopt, "AA:BB:CC:DD:EE:0F");
    qm::test::NotificationRecorder recorder({kZQSelectedSpeakerWillChange, kZQSelectedSpeakerDidChange});
    const auto item = ZQMixedSpeakerListItem::initWithSpeaker(withMac);
    manager.setSelectedSpeakerListItem(item);
    settle();
    auto records = recorder.records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].name, QString(kZQSelectedSpeakerWillChange));
    // Will-change names the speaker coming in, did-change the one going out, which is nobody at
    // the first selection.
    EXPECT_EQ(records[0].object, withMac.get());
    EXPECT_EQ(records[1].name, QString(kZQSelectedSpeakerDidChange));
    EXPECT_EQ(records[1].object, nullptr);
    EXPECT_EQ(manager.selectedZQSpeaker(), withMac);
    EXPECT_EQ(manager.selectedSpeaker(), withMac);
    EXPECT_EQ(qm::Defaults::standard().textValue("lastUsedSpeakermacAddr"), "AA:BB:CC:DD:EE:0F");
    EXPECT_TRUE(qm::Defaults::standard().contains("lastUsedwifiSSID"));

    // The same entry again, or another entry for the same address: nothing posted.
    recorder.clear();
    manager.setSelectedSpeakerListItem(item);
    manager.setSelectedSpeakerListItem(ZQMixedSpeakerListItem::initWithSpeaker(speakerAt("127.0.0.6")));
    settle();
    EXPECT_EQ(recorder.count(), 0);

    // A speaker without a hardware address removes the remembered one; did-change names the old.
    manager.setSelectedSpeaker(a);
    settle();
    records = recorder.records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].object, a.get());
    EXPECT_EQ(records[1].object, withMac.get());
    EXPECT_FALSE(qm::Defaults::standard().contains("lastUsedSpeakermacAddr"));
}

TEST_F(SpeakersManager, EverySelectionAsksForTheProvidersAlsoOfTheSpeakerAlreadySelected)
{
    const auto speaker = qm::test::SentLogSpeaker::at("127.0.0.7");
    manager.setSelectedSpeaker(speaker);
    settle();
    // Made after the first selection, so a count of 0 speaks for the second one only, while the
    // speaker's log counts the commands of both: two.
    qm::test::NotificationRecorder recorder({kZQSelectedSpeakerWillChange, kZQSelectedSpeakerDidChange});
    manager.setSelectedSpeaker(speaker);
    settle();
    EXPECT_EQ(recorder.count(), 0);
    ASSERT_TRUE(qm::test::pumpUntil([&] { return speaker->sent().size() == 2; }));
    for (const auto &command : speaker->sent()) {
        EXPECT_EQ(command.name, QStringLiteral("GetCpList"));
        EXPECT_EQ(command.values, QStringList{QStringLiteral("1")});
    }
}

TEST_F(SpeakersManager, ANewSelectionEndsEditingInTheMainWindowBeforeItIsAnnounced)
{
    qm::test::NotificationRecorder recorder({kZQSelectedSpeakerWillChange, kZQSelectedSpeakerDidChange});
    struct Window : ZQMainWindowLink
    {
        explicit Window(qm::test::NotificationRecorder &recorder) : recorder(recorder) {}
        // Notes how many notifications had been posted at each call. The expected list of a single
        // 0 therefore says two things: called once, and before will-change.
        void makeFirstResponderNil() override { postedBefore.push_back(recorder.count()); }
        qm::test::NotificationRecorder &recorder;
        std::vector<int> postedBefore;
    } window(recorder);
    struct Shell : ZQAppDelegateLink
    {
        ZQMainWindowLink *currentMainWindow() const override { return window; }
        ZQMainWindowLink *window = nullptr;
    } shell;
    shell.window = &window;
    // The link is shared by the whole program and points at a local, so it has to be taken back
    // before the test returns.
    ZQAppDelegateLink::setShared(&shell);
    manager.setSelectedSpeaker(a);
    settle();
    manager.setSelectedSpeaker(a); // no change: editing goes on
    settle();
    ZQAppDelegateLink::setShared(nullptr);
    EXPECT_EQ(window.postedBefore, std::vector<int>{0});
    EXPECT_EQ(recorder.count(), 2);
}

TEST_F(SpeakersManager, SelectingNothingWhileNothingIsSelectedStillPostsBoth)
{
    qm::test::NotificationRecorder recorder({kZQSelectedSpeakerWillChange, kZQSelectedSpeakerDidChange});
    // Old and new are both null here, yet they count as a change, unlike a speaker selected twice.
    manager.setSelectedSpeakerListItem(nullptr);
    settle();
    const auto records = recorder.records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].object, nullptr);
    EXPECT_EQ(records[1].object, nullptr);
}

TEST_F(SpeakersManager, DefaultSelectionTakesTheFirstSpeakerOnce)
{
    manager.selectDefaultSpeaker();
    EXPECT_EQ(manager.selectedSpeakerListItem(), nullptr);
    // b goes first, to show that the order of the list decides, not the address.
    manager.appendSpeaker(b);
    manager.appendSpeaker(a);
    manager.selectDefaultSpeaker();
    const auto first = manager.selectedSpeakerListItem();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->speaker(), b);
    manager.selectDefaultSpeaker();
    EXPECT_EQ(manager.currentSelectedSpeaker(), first);
}

TEST_F(SpeakersManager, DissolvingTheSelectedGroupSelectsItsMain)
{
    manager.addItemWithSpeaker(a);
    manager.addItemWithSpeaker(b);
    const auto group = groupOf(a, {b});
    manager.addItemWithGroup(group);
    manager.waitForJobs();
    const auto groupEntry = manager.speakerItemsList()->first();
    manager.setSelectedSpeakerListItem(groupEntry);
    manager.removeItemWithGroup(group);
    settle();
    const auto selected = manager.selectedSpeakerListItem();
    ASSERT_NE(selected, nullptr);
    // The group's entry left the bar, so the selection cannot stay on it. It must be the very
    // object the bar now holds first, not another entry for a.
    EXPECT_NE(selected, groupEntry);
    EXPECT_EQ(selected, manager.speakerItemsList()->first());
    EXPECT_EQ(selected->speaker(), a);
}

namespace {

// Speakers as a house reports them: addresses, and the hardware addresses their main information
// gives, which the bar's order and the remembered speaker go by.
struct House
{
    std::shared_ptr<ZQSpeaker> speaker(char name)
    {
        const int n = name - 'A' + 10;
        return speakerAt(QStringLiteral("127.0.1.%1").arg(n), QString(QChar::fromLatin1(name)), std::nullopt,
                         QStringLiteral("AA:00:00:00:00:%1").arg(n, 2, 16, QLatin1Char('0')));
    }
};

// The entries' names in bar order, once the jobs have run.
QString barNames(ZQSpeakersManager &manager)
{
    manager.waitForJobs();
    QString out;
    for (const auto &item : manager.speakerItemsList().value_or(ZQSpeakerItemList{}))
        out += item->speaker()->name();
    return out;
}

} // namespace

// A start is a new registry over the same user defaults; the speakers arrive in any order.
TEST_F(SpeakersManager, TheBarKeepsTheOrderTheUserLeftItInAcrossStarts)
{
    House house;
    {
        ZQSpeakersManager first;
        for (char c : {'A', 'B', 'C', 'D'})
            first.addItemWithSpeaker(house.speaker(c));
        first.moveItemFromIndex(3, 0); // the user drags D to the front
        first.waitForJobs();
        ASSERT_EQ(barNames(first), "DABC");
    }
    struct Start
    {
        const char *arrivals;
        const char *bar;
        const char *what;
    } starts[] = {
        {"CADB", "DABC", "the user's order whatever the order of arrival"},
        {"BEDA", "DABE", "C absent; E, never seen, comes after the known ones"},
        {"ECBDA", "DABCE", "C keeps its place while it was away, E the place it got"},
    };
    // The starts build on each other's remembered order. The second leaves D A B C E behind
    // although C was absent, which the third shows: E is last even though it arrives first.
    for (const Start &start : starts) {
        ZQSpeakersManager next;
        for (const char *c = start.arrivals; *c; ++c)
            next.addItemWithSpeaker(house.speaker(*c));
        EXPECT_EQ(barNames(next), start.bar) << start.what;
        qm::test::pumpMainQueue();
    }
    // A group's entry stands where its main speaker stood; its member keeps its own place.
    {
        ZQSpeakersManager next;
        // New objects that hide the fixture's a and d, whose missing hardware addresses could not
        // be remembered.
        const auto d = house.speaker('D'), a = house.speaker('A');
        for (const auto &s : {house.speaker('C'), a, d, house.speaker('B'), house.speaker('E')})
            next.addItemWithSpeaker(s);
        // a is the main, so the group stands at A and D's entry at the front goes. D's place is
        // not given up: the last start brings it back first.
        next.addItemWithGroup(groupOf(a, {d}));
        EXPECT_EQ(barNames(next), "ABCE");
    }
    ZQSpeakersManager last;
    for (char c : {'E', 'D', 'C', 'B', 'A'})
        last.addItemWithSpeaker(house.speaker(c));
    EXPECT_EQ(barNames(last), "DABCE") << "the group's member came back to its place";
}

TEST_F(SpeakersManager, AtStartTheSpeakerTheUserChoseLastIsSelectedOnceItArrives)
{
    House house;
    {
        ZQSpeakersManager first;
        for (char c : {'A', 'B', 'C'})
            first.addItemWithSpeaker(house.speaker(c));
        first.waitForJobs();
        first.setSelectedSpeakerListItem(first.speakerItemsList()->at(2)); // the user chooses C
        first.waitForJobs();
        qm::test::pumpMainQueue();
    }
    ZQSpeakersManager next;
    const auto b = house.speaker('B'), c = house.speaker('C'), a = house.speaker('A');
    next.addItemWithSpeaker(b);
    next.waitForJobs();
    // The speaker remembered is C, which has not come, so B takes the selection for now. This
    // choice must not be written down as the user's, or C would be forgotten before it arrives.
    next.selectDefaultSpeaker(); // the bar's reload, with only B there yet
    qm::test::pumpMainQueue();
    EXPECT_EQ(next.selectedZQSpeaker(), b);
    EXPECT_EQ(qm::Defaults::standard().textValue("lastUsedSpeakermacAddr"), c->realMacAddress())
        << "the start's own choice replaced the user's";
    next.addItemWithSpeaker(c);
    next.waitForJobs();
    // C is there now and B was not the user's choice, so the same call moves the selection from B
    // to C.
    next.selectDefaultSpeaker();
    qm::test::pumpMainQueue();
    EXPECT_EQ(next.selectedZQSpeaker(), c) << "the speaker chosen last was not selected when it came";
    EXPECT_EQ(next.selectedSpeakerListItem(), next.speakerItemsList()->at(1));

    // Once the user chooses, later arrivals change nothing.
    next.setSelectedSpeakerListItem(next.speakerItemsList()->at(0));
    next.waitForJobs();
    qm::test::pumpMainQueue();
    next.addItemWithSpeaker(a);
    next.waitForJobs();
    // A now stands in the bar too, but the user has chosen B, so the call keeps it; B is also what
    // is remembered from now on.
    next.selectDefaultSpeaker();
    qm::test::pumpMainQueue();
    EXPECT_EQ(next.selectedZQSpeaker(), b);
    EXPECT_EQ(qm::Defaults::standard().textValue("lastUsedSpeakermacAddr"), b->realMacAddress());
}
