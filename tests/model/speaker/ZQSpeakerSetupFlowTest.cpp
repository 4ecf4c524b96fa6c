/*
 * Runs the speaker set-up flow against a fake Wi-Fi interface, a fake clock and a recording view,
 * and checks which pages, toasts and speaker commands come out and at which second. Each test
 * builds its own SetupFlowRig, whose model callbacks write into the rig's lists and counters. A
 * test drives the flow by calling it, by posting notifications and by stepping the clock; the
 * posts and the steps are followed by draining the queues, so the work they started has run before
 * anything is read. Events are compared as whole lists, so an extra, repeated or reordered event
 * fails a test too.
 */
#include "model/speaker/ZQSpeakerSetupFlow.h"

#include "model/ZQRequestConstants.h"
#include "model/speaker/ZQRemoteDeviceInfo.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Defaults.h"
#include "platform/NotificationCenter.h"
#include "platform/Reachability.h"
#include "support/FakeClock.h"
#include "support/FakeWifiInterface.h"
#include "support/MainQueuePump.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

namespace {

// Turns the flow's calls into one ordered list of strings, so a single comparison covers order and
// count. Calls to removeDim and speakerAdded are kept apart and do not show up in the expected
// event lists.
class SetupFlowRecordingView : public ZQSpeakerSetupFlowView
{
public:
    void showFailurePage(bool wired) override { events.append(wired ? "failure:wired" : "failure:manual"); }
    void showInstructionsPage() override { events.append("instructions"); }
    void showPasswordPage() override
    {
        // Nothing sets this back, so isPasswordPageShown() stays true for the rest of the rig's
        // life, even after a test clears the events.
        passwordShown = true;
        events.append("password");
    }
    bool isPasswordPageShown() const override { return passwordShown; }
    void setManualNextEnabled(bool enabled) override { events.append(enabled ? "manual-next:on" : "manual-next:off"); }
    // The toast is written as its enum number, so expectations such as "toast:5" change meaning if
    // the enumerators are reordered.
    void showToast(ZQSpeakerSetupToast toast) override { events.append("toast:" + QString::number(int(toast))); }
    void passwordAttemptEnded() override { events.append("attempt-ended"); }
    void clearPasswords() override { events.append("passwords-cleared"); }
    void removeDim() override { ++dimsRemoved; }
    void showCompletionPage(const QString &name) override { events.append("complete:" + name); }
    void speakerAdded(const std::shared_ptr<ZQSpeaker> &speaker) override { added.append(speaker); }

    QStringList events;
    bool passwordShown = false;
    int dimsRemoved = 0;
    QList<std::shared_ptr<ZQSpeaker>> added;
};

// One command as the flow gave it to the model's send callback. The speaker it was meant for is
// not recorded, so these tests check what is sent and in which order, not to whom.
struct SetupFlowSent
{
    QString templateName;
    QList<QVariant> values;
};

// An empty address gives a speaker that must still be asked for it, an empty name one whose name
// is still unknown. Each call makes a new object, so two calls with the same address act as one
// device found twice.
std::shared_ptr<ZQSpeaker> setupFlowSpeaker(const QString &mac, const QString &name)
{
    auto speaker = std::make_shared<ZQSpeaker>();
    auto info = std::make_shared<ZQRemoteDeviceInfo>();
    info->setRealMacAddress(mac);
    speaker->setRemoteDeviceInfo(info);
    speaker->setName(name);
    return speaker;
}

// The model callbacks capture this rig and the flow holds a pointer to its view, so a rig must
// stay where it was built. The flow is declared last and is therefore destroyed first, while the
// view, the interface and the lists it reports to still exist.
struct SetupFlowRig
{
    qm::Defaults::TestScope scope;
    qm::test::FakeClock clock;
    std::shared_ptr<qm::test::FakeWifiInterface> wifi = std::make_shared<qm::test::FakeWifiInterface>();
    SetupFlowRecordingView view;
    // What the flow sees as the found speakers. The callback copies this list at each request, so
    // a test changes the flow's picture simply by assigning here.
    QList<std::shared_ptr<ZQSpeaker>> speakers;
    QList<std::shared_ptr<ZQSpeaker>> mainInfoAsked;
    QList<SetupFlowSent> sent;
    int namesAsked = 0;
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
        // A clear is counted but does not empty the list. A speaker listed at home thus stays
        // listed until the test replaces it, which the tests with Kitchen depend on.
        model.clearSpeakers = [this] { ++clears; };
        model.refreshDiscovery = [this] { ++refreshes; };
        model.selectSpeaker = [](const std::shared_ptr<ZQSpeaker> &) {};
        model.requestMainInfo = [this](const std::shared_ptr<ZQSpeaker> &s) { mainInfoAsked.append(s); };
        model.requestName = [this](const std::shared_ptr<ZQSpeaker> &) { ++namesAsked; };
        model.send = [this](const std::shared_ptr<ZQSpeaker> &, const QString &name, const QList<QVariant> &values) {
            sent.append({name, values});
        };
        flow = std::make_unique<ZQSpeakerSetupFlow>(&view, wifi, model);
        flow->setPreviousWiFiApName(QStringLiteral("Home"));
        bool remembered = false;
        // The callback writes to a local of this constructor, hence the pumping before it returns.
        // The connection remembered here, /Settings/3, is the one later tests expect to see
        // activated on the way home.
        flow->joiner().rememberHomeConnection([&remembered] { remembered = true; });
        qm::test::pumpUntil([&remembered] { return remembered; });
    }

    // Up to the password page with `speaker` identified on the set-up network.
    std::shared_ptr<ZQSpeaker> identify()
    {
        flow->startConnecting();
        run(std::chrono::seconds(10));
        auto speaker = setupFlowSpeaker(QStringLiteral("11:22:33:44:55:66"), QStringLiteral("Living"));
        // Listed only after the join at 10 s: a speaker that was already on the list before it
        // belongs to the home network and would not be identified.
        speakers = {speaker};
        qm::NotificationCenter::defaultCenter().post(kZQSpeakerDidConnect, speaker);
        qm::test::drainQueues();
        EXPECT_EQ(view.events, QStringList{"password"});
        // The password event is checked and dropped here, so the tests that start from this point
        // list only what follows.
        view.events.clear();
        // Entering the page asks the speaker for its access point list, so the recorded commands
        // of tests that start here begin with one UICGetApList.
        flow->enterPasswordPage();
        return speaker;
    }

    // The order of the names matters, because a network is handed over by its index counted from
    // 0: in {"Other", "Home", "Home"} the first "Home" is 1.
    static ZQWiFiApList aps(std::initializer_list<const char *> names)
    {
        ZQWiFiApList list;
        for (const char *name : names) {
            auto ap = std::make_shared<ZQWiFiAp>();
            ap->setName(QString::fromUtf8(name));
            list.append(ap);
        }
        return list;
    }

    // The sender is part of the answer: a list posted from a speaker other than the identified one
    // must not be used for the hand-over.
    void postApList(const std::shared_ptr<ZQSpeaker> &from, const ZQWiFiApList &list)
    {
        qm::NotificationCenter::defaultCenter().post(UICApListNotification, from,
                                                     {{kApListTagName, QVariant::fromValue(list)}});
        qm::test::drainQueues();
    }

    QStringList sentNames() const
    {
        QStringList names;
        for (const auto &s : sent)
            names.append(s.templateName);
        return names;
    }

    // Moves the clock one second at a time, letting the main queue run after each step.
    void run(std::chrono::seconds span)
    {
        // Work that falls due in one second is finished before the clock moves on, so a timer
        // started by that work counts from the right moment. A single jump over the whole span
        // would blur a chain such as joins at 10, 20, 30 and 40 s.
        for (auto s = std::chrono::seconds(0); s < span; s += std::chrono::seconds(1)) {
            clock.advance(std::chrono::seconds(1));
            qm::test::drainQueues();
        }
    }
};

} // namespace

// The set-up network is in the scan, but the joins are refused. The runs come 10 s apart: four of
// them join, at 10, 20, 30 and 40 s, and the fifth, at 50 s, gives up and shows the page.
TEST(ZQSpeakerSetupFlow, FailingJoinsAreTriedFourTimesThenTheManualFailurePage)
{
    using namespace std::chrono_literals;
    SetupFlowRig rig;
    rig.wifi->setJoinSucceeds(false);
    rig.flow->startConnecting();
    QList<int> joinTimes;
    for (int second = 1; second <= 60; ++second) {
        // Comparing the number of joins before and after each second turns the fake's plain list
        // of calls into a list of times.
        const auto before = rig.wifi->joins().size();
        rig.run(1s);
        if (rig.wifi->joins().size() > before)
            joinTimes.append(second);
        // The last second before the fifth run: a failure page shown right after the fourth
        // refusal, at 40 s, would be caught here.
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

TEST(ZQSpeakerSetupFlow, AJoinWithTheRadioOffToastsAndTheNextRunTriesAgain)
{
    using namespace std::chrono_literals;
    SetupFlowRig rig;
    rig.wifi->setPowerOn(false);
    rig.flow->startConnecting();
    rig.run(10s);
    EXPECT_EQ(rig.view.events, QStringList{"toast:0"});
    EXPECT_TRUE(rig.wifi->joins().isEmpty());
    // With the radio off the run ends at the toast, before it even scans.
    EXPECT_EQ(rig.wifi->scanCount(), 0);
    rig.wifi->setPowerOn(true);
    rig.run(10s);
    ASSERT_EQ(rig.wifi->joins().size(), 1);
    EXPECT_EQ(rig.view.events, QStringList{"toast:0"});
}

TEST(ZQSpeakerSetupFlow, AJoinInFlightMakesTheNextRunWait)
{
    using namespace std::chrono_literals;
    SetupFlowRig rig;
    rig.wifi->setHoldAnswers(true);
    rig.flow->startConnecting();
    rig.run(35s);
    EXPECT_EQ(rig.wifi->joins().size(), 1); // runs at 20 and 30 s found it in flight
    // The fake is set to refuse and to stop holding before the held answer is let go. The 10 s
    // after that move the clock from 35 to 45 s, across the run at 40 s, which finds no join in
    // flight and makes the second one.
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
    // The list is to be cleared around the join, because it still holds speakers of the home
    // network.
    EXPECT_GE(rig.clears, 1);

    auto fresh = setupFlowSpeaker(QStringLiteral("11:22:33:44:55:66"), QStringLiteral("Living"));
    // Both are listed, so the flow has to pick the one that connected and not simply the first
    // entry.
    rig.speakers = {stale, fresh};
    qm::NotificationCenter::defaultCenter().post(kZQSpeakerDidConnect, fresh);
    qm::test::drainQueues();
    EXPECT_EQ(rig.view.events, QStringList{"password"});
    EXPECT_EQ(rig.flow->realMacAddress(), QStringLiteral("11:22:33:44:55:66"));
    EXPECT_EQ(rig.flow->identifiedSpeaker(), fresh);
    // The address was already in the speaker's record, so there is no need to ask for its main
    // information.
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
    // The wait for the main information lasts 40 s from the request: nothing may show after 39 s,
    // and the next second brings the failure page.
    rig.run(39s);
    EXPECT_TRUE(rig.view.events.isEmpty());
    rig.run(1s);
    EXPECT_EQ(rig.view.events, QStringList{"failure:wired"});
    // The way home goes through the queues as well, so they are drained once more before the
    // interface is looked at.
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
    // Both speakers are listed and the other one even has an address, so only the sender of the
    // answer can tell them apart.
    rig.speakers = {other, fresh};
    qm::NotificationCenter::defaultCenter().post(kZQSpeakerDidConnect, fresh);
    qm::test::drainQueues();
    // Another speaker's answer is not the one awaited.
    qm::NotificationCenter::defaultCenter().post(kUICMainInfoNotification, other);
    qm::test::drainQueues();
    EXPECT_TRUE(rig.view.events.isEmpty());
    // The notification carries just the speaker, so its record must hold the address before the
    // post.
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
    // The first wait runs from the join at 10 s to 50 s and ends in one new search without an
    // event. The second runs from 50 to 90 s and ends on the failure page.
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
    // Current and previous network are both the set-up network here. Where only the current one
    // is, as in the later test with Kitchen still listed, the flow goes on to look for a speaker
    // instead.
    rig.flow->setPreviousWiFiApName(QStringLiteral("Velmora_Speaker2013-AB"));
    rig.flow->startConnecting();
    rig.run(10s);
    EXPECT_EQ(rig.view.events, QStringList{"instructions"});
    EXPECT_EQ(rig.wifi->scanCount(), 0);
}

TEST(ZQSpeakerSetupFlow, TheHomeNetworkIsHandedOverOnceByItsFirstIndexOrByName)
{
    struct Case
    {
        const char *label;
        std::initializer_list<const char *> listed;
        bool secured;
        const char *password;
        QStringList commands; // after "UICGetApList"
        QList<QVariant> values;
        QStringList events;
    };
    const QString pw = QStringLiteral("pw-7fQ");
    // A listed network goes out by its index, with the password only if it is secured, and the
    // first of two equal names wins, hence 1. An unlisted one goes out by name with a security
    // text. For a secured network a password of blanks alone sends nothing: the attempt ends with
    // a toast and the passwords are not cleared.
    const Case cases[] = {
        {"secured, listed twice", {"Other", "Home", "Home"}, true, "pw-7fQ", {"UICSetApSecured"}, {1, pw},
         {"passwords-cleared"}},
        {"open, listed twice", {"Other", "Home", "Home"}, false, "", {"UICSetApUnsecured"}, {1}, {"passwords-cleared"}},
        {"unlisted", {"Other"}, true, "pw-7fQ", {"UICSetApManual"}, {QStringLiteral("Home"), pw, QStringLiteral("WPA/WPA2/FT PSK")},
         {"passwords-cleared"}},
        {"blanks", {"Other", "Home"}, true, "  \t ", {}, {}, {"toast:5", "attempt-ended"}},
        {"blanks, unlisted", {"Other"}, true, "   ", {}, {}, {"toast:5", "attempt-ended"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        SetupFlowRig rig;
        const auto speaker = rig.identify();
        rig.postApList(speaker, SetupFlowRig::aps(c.listed));
        rig.flow->connect(c.secured, QString::fromUtf8(c.password));
        rig.run(std::chrono::seconds(1));
        QStringList expected{QStringLiteral("UICGetApList")};
        expected += c.commands;
        EXPECT_EQ(rig.sentNames(), expected);
        // Without an expected command the last entry is the list request, whose values are not the
        // subject of this test.
        if (!c.commands.isEmpty()) {
            EXPECT_EQ(rig.sent.last().values, c.values);
        }
        EXPECT_EQ(rig.view.events, c.events);
    }
}

TEST(ZQSpeakerSetupFlow, WithoutAListWithinFortySecondsTheManualCommandGoesOut)
{
    SetupFlowRig rig;
    const auto speaker = rig.identify();
    // Another speaker's list is not this speaker's.
    rig.postApList(setupFlowSpeaker(QStringLiteral("99:99:99:99:99:99"), QStringLiteral("Other")),
                   SetupFlowRig::aps({"Home"}));
    rig.flow->connect(true, QStringLiteral("pw-7fQ"));
    // The first request came from entering the page. Connect finds no list from this speaker and
    // asks again at once, before the clock moves.
    EXPECT_EQ(rig.sentNames(), (QStringList{"UICGetApList", "UICGetApList"}));
    // The 40 s count from Connect, not from the first request: at 39 s there are still just the
    // two requests, and one second later the network goes out by name.
    rig.run(std::chrono::seconds(39));
    EXPECT_EQ(rig.sent.size(), 2);
    rig.run(std::chrono::seconds(1));
    EXPECT_EQ(rig.sentNames(), (QStringList{"UICGetApList", "UICGetApList", "UICSetApManual"}));
    EXPECT_EQ(rig.view.events, (QStringList{"toast:4", "passwords-cleared"}));
}

TEST(ZQSpeakerSetupFlow, AListArrivingWhileConnectWaitsIsHandedOverAtOnce)
{
    SetupFlowRig rig;
    const auto speaker = rig.identify();
    rig.flow->connect(true, QStringLiteral("pw-7fQ"));
    // No clock step lies between this post and the check below, so the hand-over must come from
    // the arrival of the list itself.
    rig.postApList(speaker, SetupFlowRig::aps({"Home"}));
    EXPECT_EQ(rig.sentNames(), (QStringList{"UICGetApList", "UICGetApList", "UICSetApSecured"}));
    // 45 s reach past the 40 s wait, which would otherwise add a UICSetApManual as a fourth
    // command.
    rig.run(std::chrono::seconds(45));
    EXPECT_EQ(rig.sent.size(), 3); // the 40 s wait is gone
}

TEST(ZQSpeakerSetupFlow, RejoinsEveryNineSecondsThenWrongPasswordOnAnotherNetwork)
{
    SetupFlowRig rig;
    const auto speaker = rig.identify();
    rig.postApList(speaker, SetupFlowRig::aps({"Home"}));
    rig.wifi->setActivationSucceeds(false);
    rig.wifi->setConnection(QStringLiteral("/Settings/3"), QStringLiteral("Home"));
    // The computer sits on a network that is neither home nor the set-up one, and the activations
    // fail, so it stays there until the flow gives up.
    rig.wifi->setNetworkName(QStringLiteral("wlan0"), QStringLiteral("Other"));
    rig.flow->connect(true, QStringLiteral("pw-7fQ"));
    QList<int> rejoinTimes;
    for (int second = 1; second <= 45; ++second) {
        const auto before = rig.wifi->activations().size();
        rig.run(std::chrono::seconds(1));
        if (rig.wifi->activations().size() > before)
            rejoinTimes.append(second - 1); // counted from the rejoin's start, 1 s after Connect
    }
    // The activations fall in seconds 1, 10, 19 and 28 after Connect; less the one second before
    // the first rejoin that is 0, 9, 18 and 27.
    EXPECT_EQ(rejoinTimes, (QList<int>{0, 9, 18, 27}));
    EXPECT_EQ(rig.view.events, (QStringList{"passwords-cleared", "toast:6", "failure:wired"}));
    // The typed password is meant for the speaker alone. The computer goes home through its saved
    // connection and must not join with that password.
    for (const auto &join : rig.wifi->joins())
        EXPECT_NE(join.second, QStringLiteral("pw-7fQ"));
}

TEST(ZQSpeakerSetupFlow, TheSpeakerOnTheHomeNetworkCompletesOnce)
{
    SetupFlowRig rig;
    const auto speaker = rig.identify();
    rig.postApList(speaker, SetupFlowRig::aps({"Home"}));
    rig.flow->connect(true, QStringLiteral("pw-7fQ"));
    rig.run(std::chrono::seconds(2)); // rejoined at 1 s
    ASSERT_EQ(rig.wifi->currentNetworkName(QString()), QStringLiteral("Home"));

    // Back home the same speaker shows up again under a new object, its name not known yet.
    auto home = setupFlowSpeaker(QStringLiteral("11:22:33:44:55:66"), QString());
    auto other = setupFlowSpeaker(QStringLiteral("99:99:99:99:99:99"), QStringLiteral("Other"));
    rig.speakers = {other, home};
    qm::NotificationCenter::defaultCenter().post(kZQSpeakerDidConnect, other);
    qm::NotificationCenter::defaultCenter().post(kZQSpeakerDidConnect, home);
    qm::test::drainQueues();
    // One request although two speakers connected: the other one has a different address and is
    // left alone.
    EXPECT_EQ(rig.namesAsked, 1);
    EXPECT_TRUE(rig.view.added.isEmpty());
    home->setName(QStringLiteral("Living room"));
    qm::NotificationCenter::defaultCenter().post(kUICSpkNameNotification, home);
    qm::test::drainQueues();
    EXPECT_EQ(rig.view.events, (QStringList{"passwords-cleared", "complete:Living room"}));
    EXPECT_EQ(rig.view.added, QList<std::shared_ptr<ZQSpeaker>>{home});
    EXPECT_TRUE(qm::Defaults::standard().boolValue(QStringLiteral("NewSpeakerFound")));
    EXPECT_TRUE(rig.flow->isComplete());

    // Whatever was still pending changes nothing.
    qm::NotificationCenter::defaultCenter().post(kZQSpeakerDidConnect, home);
    // Together with the 2 s before, this goes past the 57 s within which the next test sees its
    // final check, so a check left running would show up as a second completion.
    rig.run(std::chrono::seconds(70));
    EXPECT_EQ(rig.view.events, (QStringList{"passwords-cleared", "complete:Living room"}));
    EXPECT_EQ(rig.view.added.size(), 1);
}

TEST(ZQSpeakerSetupFlow, NoSpeakerOnTheHomeNetworkEndsWithTheFinalCheck)
{
    SetupFlowRig rig;
    const auto speaker = rig.identify();
    rig.postApList(speaker, SetupFlowRig::aps({"Home"}));
    rig.flow->connect(false, QString());
    rig.run(std::chrono::seconds(2));
    // An empty list makes the flow search anew, once within the first 47 s, and this search brings
    // no event.
    rig.speakers = {};
    rig.run(std::chrono::seconds(45));
    EXPECT_EQ(rig.refreshes, 1);
    EXPECT_EQ(rig.view.events, QStringList{"passwords-cleared"});
    // No notification is posted for this speaker, so the completion in the next 10 s must come
    // from the flow's own look at the list.
    rig.speakers = {setupFlowSpeaker(QStringLiteral("11:22:33:44:55:66"), QStringLiteral("Living"))};
    rig.run(std::chrono::seconds(10));
    EXPECT_EQ(rig.view.events, (QStringList{"passwords-cleared", "complete:Living"}));
}

TEST(ZQSpeakerSetupFlow, TheManualRouteWaitsForTheUsersJoinThenForTheSpeaker)
{
    SetupFlowRig rig;
    auto stale = setupFlowSpeaker(QStringLiteral("AA:AA:AA:AA:AA:AA"), QStringLiteral("Kitchen"));
    rig.speakers = {stale};
    rig.flow->startManualRoute();
    qm::test::drainQueues();
    EXPECT_EQ(rig.view.events, QStringList{"manual-next:off"});

    // The user joins the set-up network in the system's settings.
    rig.wifi->setNetworkName(QStringLiteral("wlan0"), QStringLiteral("[Velmora] M7"));
    qm::NotificationCenter::defaultCenter().post(QString::fromLatin1(qm::kNetworkReachabilityChangedNotification));
    qm::test::drainQueues();
    // Being on the set-up network is not enough: Next stays off until a speaker that was not
    // listed at home has connected there.
    EXPECT_EQ(rig.view.events, QStringList{"manual-next:off"});
    EXPECT_TRUE(rig.wifi->joins().isEmpty());

    auto fresh = setupFlowSpeaker(QStringLiteral("11:22:33:44:55:66"), QStringLiteral("Living"));
    rig.speakers = {stale, fresh};
    qm::NotificationCenter::defaultCenter().post(kZQSpeakerDidConnect, fresh);
    qm::test::drainQueues();
    EXPECT_EQ(rig.view.events, (QStringList{"manual-next:off", "manual-next:on"}));
    EXPECT_EQ(rig.flow->identifiedSpeaker(), fresh);

    // Closing the wizard now takes the computer home.
    rig.flow.reset();
    // The flow is already destroyed, so the return home has to finish without it; the rig's own
    // shared pointer keeps the interface alive for the question.
    qm::test::pumpUntil([&rig] { return rig.wifi->currentNetworkName(QString()) == QStringLiteral("Home"); });
    EXPECT_EQ(rig.wifi->activations(), QStringList{QStringLiteral("/Settings/3")});
}

TEST(ZQSpeakerSetupFlow, ARejoinWithTheRadioOffSaysSoAndTheNextRunTriesAgain)
{
    SetupFlowRig rig;
    const auto speaker = rig.identify();
    rig.postApList(speaker, SetupFlowRig::aps({"Home"}));
    rig.flow->connect(true, QStringLiteral("pw-7fQ"));
    // Switched off after Connect but before the first rejoin, which comes 1 s later and then ends
    // in the toast instead of an activation.
    rig.wifi->setPowerOn(false);
    rig.run(std::chrono::seconds(2));
    EXPECT_EQ(rig.view.events, (QStringList{"passwords-cleared", "toast:0"}));
    EXPECT_TRUE(rig.wifi->activations().isEmpty());
    rig.wifi->setPowerOn(true);
    // The clock goes from 2 to 11 s after Connect, across the next rejoin at 10 s.
    rig.run(std::chrono::seconds(9));
    EXPECT_EQ(rig.wifi->activations(), QStringList{QStringLiteral("/Settings/3")});
    EXPECT_EQ(rig.view.events, (QStringList{"passwords-cleared", "toast:0"}));
}

TEST(ZQSpeakerSetupFlow, EveryManualFailureTakesTheComputerHome)
{
    using namespace std::chrono_literals;
    struct Case
    {
        const char *label;
        bool joins;                   // whether the set-up network can be joined
        std::function<void(SetupFlowRig &)> afterJoin; // what the network does meanwhile
        std::chrono::seconds failsAt; // from the connecting page's start
    };
    // The times add up from the join at 10 s. Refused joins end with the fifth run at 50 s, an
    // empty search takes two waits of 40 s and so ends at 90 s, and a lost set-up network ends
    // after the first wait, at 50 s, without a second search.
    const Case cases[] = {
        // A refused join can leave the computer on no network at all.
        {"the joins refused", false, [](SetupFlowRig &rig) { rig.wifi->setNetworkName(QStringLiteral("wlan0"), QString()); }, 50s},
        {"nobody found after a new search", true, [](SetupFlowRig &) {}, 90s},
        {"the set-up network gone", true, [](SetupFlowRig &rig) { rig.wifi->setNetworkName(QStringLiteral("wlan0"), QString()); }, 50s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        SetupFlowRig rig;
        rig.wifi->setJoinSucceeds(c.joins);
        rig.flow->startConnecting();
        rig.run(10s);
        c.afterJoin(rig);
        // Stops one second short of the failure: 10 s have already run, so for 50 s this adds 39
        // and for 90 s it adds 79. The single second afterwards must bring both the page and the
        // way home.
        rig.run(c.failsAt - 11s);
        EXPECT_TRUE(rig.view.events.isEmpty());
        EXPECT_TRUE(rig.wifi->activations().isEmpty());
        rig.run(1s);
        EXPECT_EQ(rig.view.events, QStringList{"failure:manual"});
        qm::test::drainQueues();
        EXPECT_EQ(rig.wifi->activations(), QStringList{QStringLiteral("/Settings/3")});
        EXPECT_EQ(rig.wifi->currentNetworkName(QString()), QStringLiteral("Home"));
    }
}

TEST(ZQSpeakerSetupFlow, AHomeSpeakerStillListedOnASetUpNetworkJoinedByHandIsNeverIdentified)
{
    using namespace std::chrono_literals;
    SetupFlowRig rig;
    auto kitchen = setupFlowSpeaker(QStringLiteral("AA:AA:AA:AA:AA:AA"), QStringLiteral("Kitchen"));
    rig.speakers = {kitchen};
    rig.flow->startConnecting();
    // Before the first run the user joins the set-up network in the system's settings; the
    // list is cleared on another queue, so Kitchen is still listed when the run comes.
    rig.wifi->setNetworkName(QStringLiteral("wlan0"), QStringLiteral("Velmora_Speaker2013-AB"));
    rig.run(10s);
    // The run at 10 s finds the computer already on a set-up network and therefore does not join
    // one itself.
    EXPECT_TRUE(rig.wifi->joins().isEmpty());
    EXPECT_GE(rig.clears, 1);
    EXPECT_EQ(rig.view.events, QStringList{"toast:1"}); // "speaker not found"
    EXPECT_FALSE(rig.flow->identifiedSpeaker());

    // Kitchen's late connection is not the new speaker either; the new one is awaited still.
    qm::NotificationCenter::defaultCenter().post(kZQSpeakerDidConnect, kitchen);
    qm::test::drainQueues();
    EXPECT_EQ(rig.view.events, QStringList{"toast:1"});
    EXPECT_TRUE(rig.mainInfoAsked.isEmpty());
    auto fresh = setupFlowSpeaker(QStringLiteral("11:22:33:44:55:66"), QStringLiteral("Living"));
    rig.speakers = {kitchen, fresh};
    // The clock reaches 30 s with both speakers listed. The full event list below shows that this
    // time brings no second toast.
    rig.run(20s);
    qm::NotificationCenter::defaultCenter().post(kZQSpeakerDidConnect, fresh);
    qm::test::drainQueues();
    EXPECT_EQ(rig.view.events, (QStringList{"toast:1", "password"}));
    EXPECT_EQ(rig.flow->identifiedSpeaker(), fresh);
    rig.flow->enterPasswordPage();
    EXPECT_EQ(rig.sentNames(), QStringList{"UICGetApList"});
}

TEST(ZQSpeakerSetupFlow, TheManualRouteOnASetUpNetworkAlreadyJoinedKeepsTheHomeSpeakersOut)
{
    using namespace std::chrono_literals;
    SetupFlowRig rig;
    auto kitchen = setupFlowSpeaker(QStringLiteral("AA:AA:AA:AA:AA:AA"), QStringLiteral("Kitchen"));
    rig.speakers = {kitchen};
    // With only the home network in the scan there is nothing to join, so the automatic route
    // fails at 50 s and leads to the manual page.
    rig.wifi->setScanResults({{QStringLiteral("Home"), true}});
    rig.flow->startConnecting();
    rig.run(50s);
    ASSERT_EQ(rig.view.events, QStringList{"failure:manual"});
    rig.view.events.clear();
    // The user is on the set-up network before the manual page opens; Kitchen is still listed.
    rig.wifi->setNetworkName(QStringLiteral("wlan0"), QStringLiteral("[Velmora] M7"));
    rig.flow->startManualRoute();
    qm::test::drainQueues();
    qm::NotificationCenter::defaultCenter().post(kZQSpeakerDidConnect, kitchen);
    qm::test::drainQueues();
    // The list stays empty altogether: unlike on the manual route begun at home, no
    // "manual-next:off" is sent, and Kitchen's connection does not switch Next on.
    EXPECT_TRUE(rig.view.events.isEmpty());
    EXPECT_FALSE(rig.flow->identifiedSpeaker());
    auto fresh = setupFlowSpeaker(QStringLiteral("11:22:33:44:55:66"), QStringLiteral("Living"));
    rig.speakers = {kitchen, fresh};
    qm::NotificationCenter::defaultCenter().post(kZQSpeakerDidConnect, fresh);
    qm::test::drainQueues();
    EXPECT_EQ(rig.view.events, QStringList{"manual-next:on"});
    EXPECT_EQ(rig.flow->identifiedSpeaker(), fresh);
}

TEST(ZQSpeakerSetupFlow, TheRejoinDecisionComesThirtySixSecondsAfterTheFirstRejoin)
{
    SetupFlowRig rig;
    const auto speaker = rig.identify();
    rig.postApList(speaker, SetupFlowRig::aps({"Home"}));
    rig.wifi->setActivationSucceeds(false);
    rig.wifi->setNetworkName(QStringLiteral("wlan0"), QStringLiteral("Other"));
    rig.flow->connect(true, QStringLiteral("pw-7fQ"));
    rig.run(std::chrono::seconds(1)); // the first rejoin, 1 s after Connect
    ASSERT_EQ(rig.wifi->activations().size(), 1);
    // 36 s after Connect are 35 s after the first rejoin. By then the four rejoins, at 1, 10, 19
    // and 28 s, are done and nothing has been decided.
    rig.run(std::chrono::seconds(35));
    EXPECT_EQ(rig.view.events, QStringList{"passwords-cleared"}) << "decided before 36 s";
    EXPECT_EQ(rig.wifi->activations().size(), 4);
    rig.run(std::chrono::seconds(1));
    EXPECT_EQ(rig.view.events, (QStringList{"passwords-cleared", "toast:6", "failure:wired"}));
    // The decision falls where a fifth rejoin would be due, 4 x 9 = 36 s after the first, and
    // takes its place.
    EXPECT_EQ(rig.wifi->activations().size(), 4);
}
