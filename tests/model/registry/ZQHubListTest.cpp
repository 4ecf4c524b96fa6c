// The hub list: entries "address,hardware address,version", the placeholder version until the
// hub's page (code page 949) has been read, a hub that does not answer left as it was.

#include "ArpTableFixture.h"
#include "fakes/FakeHub.h"
#include "model/ZQRequestConstants.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/speaker/ZQRemoteDeviceInfo.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Defaults.h"
#include "platform/Settings.h"
#include "support/MainQueuePump.h"
#include "support/NotificationRecorder.h"

#include <gtest/gtest.h>

using qm::test::FakeHub;

namespace {

// A registry whose hub requests go to a local fake. The address-table fixture supplies the
// hardware addresses, since a reported hub brings just its IP.
class HubList : public ::testing::Test
{
protected:
    void TearDown() override { qm::test::drainQueues(); }

    // Speaker type 4 makes the registry treat the device as a hub. Waiting for the jobs puts the
    // placeholder entry in place; the version from the page follows later, while the main queue is
    // pumped.
    void reportHub(const QString &ip)
    {
        auto info = std::make_shared<ZQRemoteDeviceInfo>();
        info->setIp(ip);
        info->setSpeakerType(4);
        manager.speakerDiscovered(ZQSpeaker::speakerWithInfo(info));
        manager.waitForJobs();
    }
    // The answer is set before the fake listens, and the port is passed on afterwards because it
    // is known once the fake has started. A failed start returns false, so callers assert on it.
    bool startHub(const QByteArray &page, int status = 200)
    {
        hub.setAnswer(status, page);
        if (!hub.start(QStringLiteral("127.0.0.5")))
            return false;
        manager.setHubHttpPort(hub.port());
        return true;
    }

    // The first address has a complete entry, the second is marked incomplete. The table's letters
    // are lower case, while the hub list shows them in upper case.
    qm::test::ArpTableFixture arp{{{"127.0.0.5", "aa:00:00:00:00:05"}, {"127.0.0.6", "00:00:00:00:00:00", false}}};
    qm::Defaults::TestScope defaults;
    ZQSpeakersManager manager;
    FakeHub hub;
};

// The fixed part of the entry, ending in a comma so that a test can append the version it expects.
const QString kEntry = QStringLiteral("127.0.0.5,AA:00:00:00:00:05,");

} // namespace

TEST_F(HubList, EntriesAreAddedFoundAndRemoved)
{
    qm::test::NotificationRecorder recorder({kZQSpeakerListDidUpdate});
    manager.addVantor("127.0.0.7", "AA:00:00:00:00:07", "1.0");
    // Same address but another hardware address: this counts as a second entry, not as an update
    // of the first.
    manager.addVantor("127.0.0.7", "AA:00:00:00:00:08", "1.1");
    manager.addVantor("127.0.0.9", "AA:00:00:00:00:09", "1.2");
    manager.addVantor("127.0.0.10", "", "1.3"); // no hardware address: nothing
    manager.addVantor("", "AA:00:00:00:00:11", "1.4");
    EXPECT_EQ(manager.vantors().size(), 3);
    EXPECT_TRUE(manager.isVantorHostExists("127.0.0.7"));
    EXPECT_FALSE(manager.isVantorHostExists("127.0.0.70"));
    manager.removeVantorWithHost("127.0.0.7");
    EXPECT_EQ(manager.vantors(), QStringList{"127.0.0.9,AA:00:00:00:00:09,1.2"});
    ASSERT_TRUE(recorder.waitForCount(1)); // both entries removed at once: one announcement
    manager.removeVantorWithMAC("AA:00:00:00:00:09");
    EXPECT_TRUE(manager.vantors().isEmpty());
    ASSERT_TRUE(recorder.waitForCount(2));
    manager.addVantor("127.0.0.9", "AA:00:00:00:00:09", "1.2");
    manager.clearHublist();
    EXPECT_TRUE(manager.vantors().isEmpty());
    qm::test::pumpMainQueue();
    // Still the two notices from the removals: neither adding an entry nor clearing the list
    // announces anything.
    EXPECT_EQ(recorder.count(), 2);
}

// Counted from the first marker, the text is split at single spaces and the second field is the
// version. "marker 3.1.4 </b>" gives the fields marker, "3.1.4" and "</b>", while two spaces after
// the marker leave the second field empty.
TEST_F(HubList, TheVersionFollowsTheMarkerUpToTheNextSpace)
{
    const QString marker = qm::settings::hubVersionMarker();
    struct Case
    {
        QString page;
        QString version;
    } cases[] = {
        {"<b>" + marker + " 3.1.4 </b>", "3.1.4"},
        {marker + " 3.1.4", "3.1.4"},
        {marker + " 3.1.4 " + marker + " 9.9", "3.1.4"}, // the first marker counts
        {marker + "  3.1.4", QString()},                  // single spaces split: the second field is empty
        {marker, QString()},
        {"no marker 3.1.4", QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ZQSpeakersManager::parsingVersionWithHtml(c.page), c.version) << c.page.toStdString();
}

TEST_F(HubList, AReportedHubShowsItsPageVersionDecodedFromCodePage949)
{
    // The marker is Korean text, so it is found just when the page's bytes have been decoded with
    // the right code page first.
    qm::settings::setHubVersionMarker(QStringLiteral("펌웨어"));
    // "펌웨어 4.0.2 버전" in code page 949.
    ASSERT_TRUE(startHub(QByteArray("<p>\xc6\xdf\xbf\xfe\xbe\xee 4.0.2 \xb9\xf6\xc0\xfc</p>")));
    manager.addVantor("127.0.0.9", "AA:00:00:00:00:09", "1.2");
    reportHub("127.0.0.5");
    // Checked before the main queue is pumped: the hub is listed at once with the placeholder
    // "2.2.12", behind the entry that was already there.
    EXPECT_EQ(manager.vantors(), (QStringList{"127.0.0.9,AA:00:00:00:00:09,1.2", kEntry + "2.2.12"}));
    ASSERT_TRUE(qm::test::pumpUntil([&] { return manager.vantors().last() == kEntry + "4.0.2"; }));
    // The version is replaced inside the existing entry, so the list does not grow.
    EXPECT_EQ(manager.vantors().size(), 2);
    EXPECT_TRUE(hub.requests().first().startsWith("GET /login.html "));

    // Reported again while listed: not read again.
    reportHub("127.0.0.5");
    // The condition cannot become true, so this pumps for the full 50 ms and gives an unwanted
    // second request time to arrive.
    qm::test::pumpUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(hub.requests().size(), 1);
    // After clearing, a new report adds it again and reads it again.
    manager.clearHublist();
    reportHub("127.0.0.5");
    EXPECT_EQ(manager.vantors(), QStringList{kEntry + "2.2.12"});
    ASSERT_TRUE(qm::test::pumpUntil([&] { return manager.vantors() == QStringList{kEntry + "4.0.2"}; }));
    EXPECT_EQ(hub.requests().size(), 2);
}

TEST_F(HubList, AHubThatDoesNotAnswerKeepsItsPlaceholder)
{
    struct Case
    {
        const char *name;
        int status;
        bool silent;
    } cases[] = {{"redirect", 302, false}, {"silent", 200, true}, {"no version on the page", 200, false}};
    // Short only here, where the silence is the point: a hub that answers gets the whole time-out,
    // which a loaded machine can need.
    manager.setHubTimeout(std::chrono::milliseconds(200));
    ASSERT_TRUE(startHub("<p>nothing here</p>"));
    for (const Case &c : cases) {
        // A hub still listed would not be read again, so each case starts from an empty list.
        manager.clearHublist();
        hub.setAnswer(c.status, "<p>nothing here</p>");
        hub.setSilent(c.silent);
        // Requests pile up over the cases; waiting for more than this number proves that the
        // current case really asked the hub.
        const auto asked = hub.requests().size();
        reportHub("127.0.0.5");
        ASSERT_TRUE(qm::test::pumpUntil([&] { return hub.requests().size() > asked; })) << c.name;
        // Waits 300 ms against a time-out of 200 ms, so the silent case has given up before the
        // entry is checked.
        qm::test::pumpUntil([] { return false; }, std::chrono::milliseconds(300)); // past the time-out
        EXPECT_EQ(manager.vantors(), QStringList{kEntry + "2.2.12"}) << c.name;
    }
}

TEST_F(HubList, AHubWithoutAnAddressTableEntryIsNotListed)
{
    reportHub("127.0.0.6"); // incomplete entry
    reportHub("127.0.0.8"); // none
    qm::test::pumpUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_TRUE(manager.vantors().isEmpty());
    EXPECT_TRUE(manager.speakersList().isEmpty());
    // No bar list has been built at all, which differs from one that is present and empty.
    EXPECT_FALSE(manager.speakerItemsList().has_value());
}
