#include "model/speaker/ZQSpeakerSetupFlow.h"

#include "model/ZQRequestConstants.h"
#include "model/speaker/ZQRemoteDeviceInfo.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Defaults.h"
#include "platform/NotificationCenter.h"
#include "support/FakeClock.h"
#include "support/FakeWifiInterface.h"
#include "support/MainQueuePump.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace {

class SetupFlowRecordingView : public ZQSpeakerSetupFlowView
{
public:
    void showFailurePage(bool wired) override { events.append(wired ? "failure:wired" : "failure:manual"); }
    void showInstructionsPage() override { events.append("instructions"); }
    void showPasswordPage() override
    {
        passwordShown = true;
        events.append("password");
    }
    bool isPasswordPageShown() const override { return passwordShown; }
    void setManualNextEnabled(bool enabled) override { events.append(enabled ? "manual-next:on" : "manual-next:off"); }
    void showToast(ZQSpeakerSetupToast toast) override { events.append("toast:" + QString::number(int(toast))); }

    QStringList events;
    bool passwordShown = false;
};

std::shared_ptr<ZQSpeaker> setupFlowSpeaker(const QString &mac, const QString &name)
{
    auto speaker = std::make_shared<ZQSpeaker>();
    auto info = std::make_shared<ZQRemoteDeviceInfo>();
    info->setRealMacAddress(mac);
    speaker->setRemoteDeviceInfo(info);
    speaker->setName(name);
    return speaker;
}

struct SetupFlowRig
{
    qm::Defaults::TestScope scope;
    qm::test::FakeClock clock;
    std::shared_ptr<qm::test::FakeWifiInterface> wifi = std::make_shared<qm::test::FakeWifiInterface>();
    SetupFlowRecordingView view;
    QList<std::shared_ptr<ZQSpeaker>> speakers;
    QList<std::shared_ptr<ZQSpeaker>> mainInfoAsked;
    int clears = 0;
    int refreshes = 0;
    std::unique_ptr<ZQSpeakerSetupFlow> flow;

    SetupFlowRig()
    {
        wifi->setNetworkName(QStringLiteral("wlan0"), QStringLiteral("Home"));
        wifi->setConnection(QStringLiteral("/Settings/3"), QStringLiteral("Home"));
        wifi->setScanResults({{QStringLiteral("Home"), true}, {QStringLiteral("Velmora_Speaker2013-AB"), true}});
        ZQSpeakerSetupModel model;
        model.speakers = [this] { return speakers; };
        model.clearSpeakers = [this] { ++clears; };
        model.refreshDiscovery = [this] { ++refreshes; };
        model.selectSpeaker = [](const std::shared_ptr<ZQSpeaker> &) {};
        model.requestMainInfo = [this](const std::shared_ptr<ZQSpeaker> &s) { mainInfoAsked.append(s); };
        model.requestName = [](const std::shared_ptr<ZQSpeaker> &) {};
        flow = std::make_unique<ZQSpeakerSetupFlow>(&view, wifi, model);
        flow->setPreviousWiFiApName(QStringLiteral("Home"));
        bool remembered = false;
        flow->joiner().rememberHomeConnection([&remembered] { remembered = true; });
        qm::test::pumpUntil([&remembered] { return remembered; });
    }

    // Moves the clock one second at a time, letting the main queue run after each step.
    void run(std::chrono::seconds span)
    {
        for (auto s = std::chrono::seconds(0); s < span; s += std::chrono::seconds(1)) {
            clock.advance(std::chrono::seconds(1));
            qm::test::drainQueues();
        }
    }
};

} // namespace

TEST(ZQSpeakerSetupFlow, FailingJoinsAreTriedFourTimesThenTheManualFailurePage)
{
    using namespace std::chrono_literals;
    SetupFlowRig rig;
    rig.wifi->setJoinSucceeds(false);
    rig.flow->startConnecting();
    QList<int> joinTimes;
    for (int second = 1; second <= 60; ++second) {
        const auto before = rig.wifi->joins().size();
        rig.run(1s);
        if (rig.wifi->joins().size() > before)
            joinTimes.append(second);
        if (second == 49) {
            EXPECT_TRUE(rig.view.events.isEmpty());
        }
    }
    EXPECT_EQ(joinTimes, (QList<int>{10, 20, 30, 40}));
    EXPECT_EQ(rig.view.events, QStringList{"failure:manual"});
    for (const auto &join : rig.wifi->joins()) {
        EXPECT_EQ(join.first, QStringLiteral("Velmora_Speaker2013-AB"));
        EXPECT_EQ(join.second, QStringLiteral("5820164937"));
    }
}

TEST(ZQSpeakerSetupFlow, AJoinInFlightMakesTheNextRunWait)
{
    using namespace std::chrono_literals;
    SetupFlowRig rig;
    rig.wifi->setHoldAnswers(true);
    rig.flow->startConnecting();
    rig.run(35s);
    EXPECT_EQ(rig.wifi->joins().size(), 1); // runs at 20 and 30 s found it in flight
    rig.wifi->setJoinSucceeds(false);
    rig.wifi->setHoldAnswers(false);
    rig.wifi->releaseHeld();
    rig.run(10s);
    EXPECT_EQ(rig.wifi->joins().size(), 2);
}

TEST(ZQSpeakerSetupFlow, TheConnectedSpeakerWithAKnownAddressOpensThePasswordPageAtOnce)
{
    using namespace std::chrono_literals;
    SetupFlowRig rig;
    auto stale = setupFlowSpeaker(QStringLiteral("AA:AA:AA:AA:AA:AA"), QStringLiteral("Kitchen"));
    rig.speakers = {stale}; // listed on the home network before the join
    rig.flow->startConnecting();
    rig.run(10s);
    ASSERT_EQ(rig.wifi->joins().size(), 1);
    EXPECT_GE(rig.clears, 1);

    auto fresh = setupFlowSpeaker(QStringLiteral("11:22:33:44:55:66"), QStringLiteral("Living"));
    rig.speakers = {stale, fresh};
    qm::NotificationCenter::defaultCenter().post(kZQSpeakerDidConnect, fresh);
    qm::test::drainQueues();
    EXPECT_EQ(rig.view.events, QStringList{"password"});
    EXPECT_EQ(rig.flow->realMacAddress(), QStringLiteral("11:22:33:44:55:66"));
    EXPECT_EQ(rig.flow->identifiedSpeaker(), fresh);
    EXPECT_TRUE(rig.mainInfoAsked.isEmpty());
    rig.run(60s);
    EXPECT_EQ(rig.view.events, QStringList{"password"}); // no wait is left to fire
}

TEST(ZQSpeakerSetupFlow, AnUnknownAddressIsAskedAndSilenceEndsOnTheWiredFailureAtHome)
{
    using namespace std::chrono_literals;
    SetupFlowRig rig;
    rig.flow->startConnecting();
    rig.run(10s);
    ASSERT_EQ(rig.wifi->currentNetworkName(QString()), QStringLiteral("Velmora_Speaker2013-AB"));

    auto fresh = setupFlowSpeaker(QString(), QStringLiteral("Living"));
    rig.speakers = {fresh};
    qm::NotificationCenter::defaultCenter().post(kZQSpeakerDidConnect, fresh);
    qm::test::drainQueues();
    ASSERT_EQ(rig.mainInfoAsked, QList<std::shared_ptr<ZQSpeaker>>{fresh});
    rig.run(39s);
    EXPECT_TRUE(rig.view.events.isEmpty());
    rig.run(1s);
    EXPECT_EQ(rig.view.events, QStringList{"failure:wired"});
    qm::test::drainQueues();
    EXPECT_EQ(rig.wifi->activations(), QStringList{QStringLiteral("/Settings/3")});
    EXPECT_EQ(rig.wifi->currentNetworkName(QString()), QStringLiteral("Home"));
}

TEST(ZQSpeakerSetupFlow, TheMainInformationOfTheAskedSpeakerIdentifiesIt)
{
    using namespace std::chrono_literals;
    SetupFlowRig rig;
    rig.flow->startConnecting();
    rig.run(10s);
    auto fresh = setupFlowSpeaker(QString(), QStringLiteral("Living"));
    auto other = setupFlowSpeaker(QStringLiteral("99:99:99:99:99:99"), QStringLiteral("Other"));
    rig.speakers = {other, fresh};
    qm::NotificationCenter::defaultCenter().post(kZQSpeakerDidConnect, fresh);
    qm::test::drainQueues();
    // Another speaker's answer is not the one awaited.
    qm::NotificationCenter::defaultCenter().post(kUICMainInfoNotification, other);
    qm::test::drainQueues();
    EXPECT_TRUE(rig.view.events.isEmpty());
    fresh->remoteDeviceInfo()->setRealMacAddress(QStringLiteral("11:22:33:44:55:66"));
    qm::NotificationCenter::defaultCenter().post(kUICMainInfoNotification, fresh);
    qm::test::drainQueues();
    EXPECT_EQ(rig.view.events, QStringList{"password"});
    EXPECT_EQ(rig.flow->identifiedSpeaker(), fresh);
    rig.run(60s);
    EXPECT_EQ(rig.view.events, QStringList{"password"});
}

TEST(ZQSpeakerSetupFlow, NoSpeakerAfterTheJoinSearchesAgainThenFails)
{
    using namespace std::chrono_literals;
    SetupFlowRig rig;
    rig.flow->startConnecting();
    rig.run(10s);
    rig.run(40s); // no connection: the list is empty, a new search
    EXPECT_EQ(rig.refreshes, 1);
    EXPECT_TRUE(rig.view.events.isEmpty());
    rig.run(40s);
    EXPECT_EQ(rig.view.events, QStringList{"failure:manual"});
}

TEST(ZQSpeakerSetupFlow, NextPressedOnTheSetUpNetworkItselfGoesBackToTheInstructions)
{
    using namespace std::chrono_literals;
    SetupFlowRig rig;
    rig.wifi->setNetworkName(QStringLiteral("wlan0"), QStringLiteral("Velmora_Speaker2013-AB"));
    rig.flow->setPreviousWiFiApName(QStringLiteral("Velmora_Speaker2013-AB"));
    rig.flow->startConnecting();
    rig.run(10s);
    EXPECT_EQ(rig.view.events, QStringList{"instructions"});
    EXPECT_EQ(rig.wifi->scanCount(), 0);
}
