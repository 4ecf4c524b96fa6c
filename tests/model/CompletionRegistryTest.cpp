/*
 * Checks how completions are stored under an action's name and how an action builds its request
 * identifier. The registry tests use a ZQNotificationCenter of their own, while the last test goes
 * through the shared defaultCenter() and has to clean up after itself. Callbacks are registered
 * for the main queue, so their counters are read only after that queue has been pumped. The action
 * tests use a TestSpeaker on which connect() is not called, since they look at the action and the
 * registry and not at the network.
 */
#include "model/ZQNotificationCenter.h"
#include "model/ZQSpeakerAction.h"
#include "model/ZQRequestConstants.h"
#include "SpeakerFixtures.h"
#include "support/MainQueuePump.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// GoogleTest allows one stderr capture at a time, so calls may follow each other but must not be
// nested.
QString stderrOf(const std::function<void()> &run)
{
    testing::internal::CaptureStderr();
    run();
    return QString::fromStdString(testing::internal::GetCapturedStderr());
}

} // namespace

TEST(CompletionRegistry, OnceAndRepeatingEntries)
{
    ZQNotificationCenter center;
    // The pointer serves purely as the observer's identity; the int is not read. Removal later
    // compares by this address.
    auto observer = std::make_shared<int>(1);
    int once = 0, repeating = 0;
    // The same observer is registered twice under one name. Both entries are kept, so a single
    // notification raises the counter to 2 and leaves no entry behind.
    center.addOnceObserver(observer, &qm::mainQueue(), "SetVolume", [&](auto &&...) { ++once; });
    center.addOnceObserver(observer, &qm::mainQueue(), "SetVolume", [&](auto &&...) { ++once; });
    center.addObserver(observer, &qm::mainQueue(), "GetMute", [&](auto &&...) { ++repeating; });
    // An empty completion adds no entry and does not disturb the existing one: the count stays 1
    // and the first callback still runs.
    center.addObserver(observer, &qm::mainQueue(), "GetMute", ZQNotificationCenter::Completion());
    EXPECT_EQ(center.observerCount("GetMute"), 1);

    center.notifyForKeyPath("SetVolume", nullptr, nullptr);
    center.notifyForKeyPath("GetMute", nullptr, nullptr);
    center.notifyForKeyPath("GetMute", nullptr, nullptr);
    ASSERT_TRUE(qm::test::pumpMainQueue());
    EXPECT_EQ(once, 2);
    EXPECT_EQ(center.observerCount("SetVolume"), 0);
    EXPECT_EQ(repeating, 2);

    center.removeObserver(observer.get(), "GetMute");
    center.notifyForKeyPath("GetMute", nullptr, nullptr);
    // Pumped although nothing should come, so that a callback queued by mistake would have run
    // before the counter is compared.
    ASSERT_TRUE(qm::test::pumpMainQueue());
    EXPECT_EQ(repeating, 2);
}

// Two different misses give two different messages: a known action name with an unknown observer,
// and an action name under which nothing was registered.
TEST(CompletionRegistry, RemovingUnknownObserversLogs)
{
    ZQNotificationCenter center;
    auto a = std::make_shared<int>(1);
    auto b = std::make_shared<int>(2);
    center.addObserver(a, &qm::mainQueue(), "SetVolume", [](auto &&...) {});
    EXPECT_TRUE(stderrOf([&] { center.removeObserver(b.get(), "SetVolume"); }).contains("Observer is not found."));
    EXPECT_TRUE(stderrOf([&] { center.removeObserver(b.get(), "Nothing"); })
                    .contains("is not found in list of registered observers"));
    center.removeAllObserversForAction("SetVolume");
    EXPECT_EQ(center.observerCount("SetVolume"), 0);
}

TEST(SpeakerAction, RequestIdentifierIsCompactJsonFixedAtFirstUse)
{
    auto speaker = std::make_shared<qm::test::TestSpeaker>();
    auto action = ZQSpeakerAction::createActionWithTemplate(kUICSetVolume, {TemplateValue("12")});
    ASSERT_TRUE(action);
    EXPECT_EQ(action->requestType(), QStringLiteral("UIC"));
    EXPECT_EQ(action->requestName(), QStringLiteral("SetVolume"));
    EXPECT_TRUE(action->request().startsWith(QStringLiteral("UIC?cmd=<name>SetVolume</name>")));
    EXPECT_TRUE(action->request().contains(QStringLiteral("val=\"12\"")));

    // The first call fixes the time stamp. The comparison with a second call further down would
    // fail if the text were built anew with a later time.
    const QString id = action->requestIDStringWithSpeaker(speaker);
    EXPECT_FALSE(id.contains(QLatin1Char(' ')));
    EXPECT_FALSE(id.contains(QLatin1Char('\n')));
    const QJsonObject o = QJsonDocument::fromJson(id.toUtf8()).object();
    EXPECT_EQ(o.size(), 4);
    EXPECT_EQ(o.value("requestType").toString(), QStringLiteral("UIC"));
    EXPECT_EQ(o.value("requestName").toString(), QStringLiteral("SetVolume"));
    EXPECT_EQ(o.value("deviceName").toString(), QSysInfo::machineHostName());
    const double stamp = o.value("timeStamp").toDouble();
    // Converts the current time to the identifier's scale: milliseconds since 1970 become seconds,
    // then the offset to the 2001 reference date is subtracted. The tolerance of five seconds
    // covers the time between the two readings.
    const double now = QDateTime::currentMSecsSinceEpoch() / 1000.0 - ZQSpeakerAction::kReferenceDateOffset;
    EXPECT_NEAR(stamp, now, 5.0);
    EXPECT_GT(stamp, 7e8); // seconds since 2001, not since 1970
    EXPECT_EQ(action->requestIDStringWithSpeaker(speaker), id);
    // "UI" is too short to hold a family such as UIC or CPM, so no action is created and the
    // caller gets null.
    EXPECT_EQ(ZQSpeakerAction::createActionWithTemplate(QStringLiteral("UI")), nullptr);
}

TEST(SpeakerAction, CompletionIsRegisteredUnderTheRequestName)
{
    auto speaker = std::make_shared<qm::test::TestSpeaker>();
    // The default center is shared by the whole process and may already hold entries, so the test
    // checks for an increase by one.
    const int before = ZQNotificationCenter::defaultCenter().observerCount("GetMute");
    ZQSpeakerAction::startActionWithTemplate(kUICGetMute, {}, speaker, [](auto &&...) {});
    EXPECT_EQ(ZQNotificationCenter::defaultCenter().observerCount("GetMute"), before + 1);
    // Removes every GetMute entry, so that this test's completion does not stay behind in the
    // shared center; the queued send is then drained.
    ZQNotificationCenter::defaultCenter().removeAllObserversForAction("GetMute");
    ASSERT_TRUE(qm::test::drainQueues());
}
