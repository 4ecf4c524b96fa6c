/*
 * Drives the network joiner against a fake Wi-Fi interface, from the home network to a speaker's
 * set-up network and back. The rig makes the joiner remember the home connection first, since
 * every way back relies on that stored profile. Joins and rejoins return at once whether they were
 * accepted and deliver a result code later, so the tests pump the main queue between request and
 * check. Going home can also be triggered by destroying the joiner or by a direct call that needs
 * no queue turn.
 */
#include "model/speaker/ZQSetupNetworkJoiner.h"

#include "platform/Defaults.h"
#include "platform/Settings.h"
#include "support/FakeWifiInterface.h"
#include "support/MainQueuePump.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// Members are destroyed in reverse order, so the joiner goes first, while the counter its callback
// writes to and the settings scope still exist.
struct SetupJoinerRig
{
    qm::Defaults::TestScope scope;
    // Shared with the joiner, so a test can still read the recorded requests after the joiner is
    // gone.
    std::shared_ptr<qm::test::FakeWifiInterface> wifi = std::make_shared<qm::test::FakeWifiInterface>();
    int cleared = 0;
    // Held by pointer so that a test can destroy the joiner early and watch what that causes.
    std::unique_ptr<ZQSetupNetworkJoiner> joiner;

    SetupJoinerRig()
    {
        // The fake must already be on the home network, with its profile path, before the joiner
        // is asked to remember it.
        wifi->setNetworkName(QStringLiteral("wlan0"), QStringLiteral("Home"));
        wifi->setConnection(QStringLiteral("/Settings/3"), QStringLiteral("Home"));
        joiner = std::make_unique<ZQSetupNetworkJoiner>(wifi, [this]() { ++cleared; });
        bool remembered = false;
        joiner->rememberHomeConnection([&remembered]() { remembered = true; });
        // Waits for the answer, so the tests start with the home connection already stored.
        qm::test::pumpUntil([&remembered]() { return remembered; });
    }

    // Gives the result code, or no value if none arrived. The joiner must be idle, because the
    // request is expected to be accepted.
    std::optional<int> join(const QString &ssid, const QString &passphrase = QStringLiteral("5820164937"))
    {
        std::optional<int> result;
        EXPECT_TRUE(joiner->joinNetwork(ssid, passphrase, [&result](int code) { result = code; }));
        qm::test::pumpUntil([&result]() { return result.has_value(); });
        return result;
    }

    std::optional<int> rejoin()
    {
        std::optional<int> result;
        EXPECT_TRUE(joiner->rejoinHome([&result](int code) { result = code; }));
        qm::test::pumpUntil([&result]() { return result.has_value(); });
        return result;
    }
};

// Keeps the given order, which matters because the joiner takes the first fitting network of a
// scan.
QList<qm::WifiNetwork> setupJoinerNetworks(std::initializer_list<const char *> names)
{
    QList<qm::WifiNetwork> networks;
    for (const char *name : names)
        networks.append({QString::fromUtf8(name), true});
    return networks;
}

} // namespace

TEST(ZQSetupNetworkJoiner, JoinResultsFollowTheWifiState)
{
    // One row is a starting state plus the expected result code and traces in the fake.
    struct Case
    {
        const char *label;
        const char *current;
        bool powerOn;
        std::initializer_list<const char *> inRange;
        bool joinSucceeds;
        const char *wanted; // "" any set-up network
        int result;
        int scans;
        const char *joined; // the network asked of the system, or nullptr
        bool cleared;
    };
    // Results 0 and -6 come after a join request, -2 and -3 after a scan without a usable network,
    // and 1 and -1 before any scan. In "first prefixed in scan order", "Home" is skipped and
    // "[Velmora] M7" is taken before the later match. The clearing callback runs whenever the
    // computer ends up on a set-up network, even if it was there already.
    const Case cases[] = {
        {"off", "Home", false, {"Velmora_Speaker2013-AB"}, true, "", -1, 0, nullptr, false},
        {"on the named network", "Home", true, {"Home"}, true, "Home", 1, 0, nullptr, false},
        {"no name, on a set-up network", "Velmora_Speaker2013-AB", true, {}, true, "", 1, 0, nullptr, true},
        {"empty scan", "Home", true, {}, true, "", -2, 1, nullptr, false},
        {"absent", "Home", true, {"Home", "Neighbour"}, true, "", -3, 1, nullptr, false},
        {"named and absent", "Home", true, {"Velmora_Speaker2013-AB"}, true, "Office", -3, 1, nullptr, false},
        {"refused", "Home", true, {"Velmora_Speaker2013-AB"}, false, "", -6, 1, "Velmora_Speaker2013-AB", false},
        {"joined", "Home", true, {"Home", "Velmora_Speaker2013-AB"}, true, "", 0, 1, "Velmora_Speaker2013-AB", true},
        {"first prefixed in scan order", "Home", true, {"Home", "[Velmora] M7", "Velmora Ferrolyn1234"}, true, "", 0, 1,
         "[Velmora] M7", true},
        {"quoted prefix", "Home", true, {"\"[Velmora] M5\""}, true, "", 0, 1, "\"[Velmora] M5\"", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // A new rig for each row starts the scan, join and callback counts from zero.
        SetupJoinerRig rig;
        // Changes the current network only after the rig has stored "Home", so a row can begin
        // away from home.
        rig.wifi->setNetworkName(QStringLiteral("wlan0"), QString::fromUtf8(c.current));
        rig.wifi->setPowerOn(c.powerOn);
        rig.wifi->setScanResults(setupJoinerNetworks(c.inRange));
        rig.wifi->setJoinSucceeds(c.joinSucceeds);
        EXPECT_EQ(rig.join(QString::fromUtf8(c.wanted)), c.result);
        EXPECT_EQ(rig.wifi->scanCount(), c.scans);
        const auto joins = rig.wifi->joins();
        if (c.joined) {
            // Stops before at(0) if no join was recorded.
            ASSERT_EQ(joins.size(), 1);
            EXPECT_EQ(joins.at(0).first, QString::fromUtf8(c.joined));
            EXPECT_EQ(joins.at(0).second, QStringLiteral("5820164937"));
        } else {
            EXPECT_TRUE(joins.isEmpty());
        }
        // Only whether the callback ran is compared, not how often.
        EXPECT_EQ(rig.cleared > 0, c.cleared);
        // Every outcome, failures included, must leave the joiner free for the next request.
        EXPECT_FALSE(rig.joiner->isBusy());
    }
}

TEST(ZQSetupNetworkJoiner, RejoinsHomeByItsOwnProfileNeverByPassword)
{
    SetupJoinerRig rig;
    EXPECT_EQ(rig.joiner->homeNetworkName(), QStringLiteral("Home"));
    EXPECT_EQ(rig.joiner->homeConnection(), QStringLiteral("/Settings/3"));
    EXPECT_EQ(rig.rejoin(), 1); // still home: nothing to do
    EXPECT_TRUE(rig.wifi->activations().isEmpty());

    rig.wifi->setScanResults(setupJoinerNetworks({"Velmora_Speaker2013-AB"}));
    // A null name works like the empty one: any set-up network in range will do.
    ASSERT_EQ(rig.join(QString()), 0);
    EXPECT_EQ(rig.wifi->currentNetworkName(QString()), QStringLiteral("Velmora_Speaker2013-AB"));

    rig.wifi->setActivationSucceeds(false);
    // A failed activation leaves the computer away, so the next call tries again instead of
    // reporting that it is home.
    EXPECT_EQ(rig.rejoin(), -6);
    rig.wifi->setActivationSucceeds(true);
    EXPECT_EQ(rig.rejoin(), 0);
    EXPECT_EQ(rig.wifi->currentNetworkName(QString()), QStringLiteral("Home"));
    // The path appears twice because the refused attempt is recorded as well.
    EXPECT_EQ(rig.wifi->activations(), (QStringList{QStringLiteral("/Settings/3"), QStringLiteral("/Settings/3")}));
    EXPECT_EQ(rig.wifi->joins().size(), 1); // only the set-up network was joined by name

    rig.wifi->setPowerOn(false);
    // The power state decides before the network name: the computer was last on "Home", yet the
    // answer is -1 and not 1.
    EXPECT_EQ(rig.rejoin(), -1);
}

TEST(ZQSetupNetworkJoiner, OneJoinAtATimeAndACancelledAnswerIsDropped)
{
    SetupJoinerRig rig;
    rig.wifi->setScanResults(setupJoinerNetworks({"Velmora_Speaker2013-AB"}));
    // The fake keeps its answers back, which holds the joiner in its busy state for as long as the
    // test needs.
    rig.wifi->setHoldAnswers(true);
    int answers = 0;
    ASSERT_TRUE(rig.joiner->joinNetwork(QString(), QStringLiteral("5820164937"), [&answers](int) { ++answers; }));
    // Waits until the request has reached the fake; before that there would be no held answer to
    // cancel.
    qm::test::pumpUntil([&rig]() { return !rig.wifi->joins().isEmpty(); });
    EXPECT_TRUE(rig.joiner->isBusy());
    // A busy joiner refuses by returning false and does not call the callback, so these two add
    // nothing to the counter.
    EXPECT_FALSE(rig.joiner->joinNetwork(QString(), QStringLiteral("5820164937"), [&answers](int) { ++answers; }));
    EXPECT_FALSE(rig.joiner->rejoinHome([&answers](int) { ++answers; }));

    rig.joiner->cancel();
    // Cancelling frees the joiner at once, although the fake still holds an answer.
    EXPECT_FALSE(rig.joiner->isBusy());
    rig.wifi->releaseHeld();
    // Lets the late answer travel through the queues before the counter is checked; otherwise a
    // stray call could go unnoticed.
    qm::test::drainQueues();
    EXPECT_EQ(answers, 0);
}

TEST(ZQSetupNetworkJoiner, GoingAwayTakesTheComputerHome)
{
    SetupJoinerRig rig;
    rig.wifi->setScanResults(setupJoinerNetworks({"Velmora_Speaker2013-AB"}));
    ASSERT_EQ(rig.join(QString()), 0);
    // Destroying the joiner while away starts the way home. The request outlives the joiner, so
    // the test pumps until the fake has changed networks.
    rig.joiner.reset();
    qm::test::pumpUntil([&rig]() { return rig.wifi->currentNetworkName(QString()) == QStringLiteral("Home"); });
    EXPECT_EQ(rig.wifi->activations(), QStringList{QStringLiteral("/Settings/3")});
    EXPECT_EQ(rig.wifi->currentNetworkName(QString()), QStringLiteral("Home"));

    // Never away: nothing is re-activated.
    SetupJoinerRig home;
    home.joiner.reset();
    // Draining gives an unwanted activation the chance to show up before the list is checked.
    qm::test::drainQueues();
    EXPECT_TRUE(home.wifi->activations().isEmpty());
}

TEST(ZQSetupNetworkJoiner, QuittingAwayAsksForTheHomeProfileAtOnce)
{
    SetupJoinerRig rig;
    rig.wifi->setScanResults(setupJoinerNetworks({"Velmora_Speaker2013-AB"}));
    ASSERT_EQ(rig.join(QString()), 0);
    // No queue turn follows: the request is made before the call returns.
    rig.joiner->restoreHomeNow();
    // Checked without pumping, because during a quit the event loop may not run again.
    EXPECT_EQ(rig.wifi->activations(), QStringList{QStringLiteral("/Settings/3")});
    // The destructor also restores the home network, but must notice that this was already asked
    // for.
    rig.joiner.reset();
    qm::test::drainQueues();
    EXPECT_EQ(rig.wifi->activations().size(), 1) << "only once";

    SetupJoinerRig home;
    // At home the direct call has nothing to restore and makes no request.
    home.joiner->restoreHomeNow();
    EXPECT_TRUE(home.wifi->activations().isEmpty());
}
