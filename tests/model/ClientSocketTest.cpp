// The road of one command and one answer over the fake speaker: template, request identifier,
// encoded request, answer on the receive thread, handler by name, notification on the main thread.

#include "fakes/FakeSpeaker.h"
#include "model/ZQRequestConstants.h"
#include "model/ZQSpeakerAction.h"
#include "model/requests/ZQUICBaseHandler.h"
#include "SpeakerFixtures.h"
#include "support/MainQueuePump.h"
#include "support/NotificationRecorder.h"

#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

using qm::test::FakeSpeaker;
using qm::test::TestDirectory;
using qm::test::TestSpeaker;

namespace {

// Process-wide record of handler calls. The receive thread appends while the test thread reads, so
// both the append and count() take the lock. Nothing in this file empties it, so each test that
// uses it notes count() first and compares against that number.
struct Seen
{
    std::mutex lock;
    std::vector<std::pair<const void *, QThread *>> parses; // speaker, thread
    int count()
    {
        std::lock_guard l(lock);
        return static_cast<int>(parses.size());
    }
};
Seen g_seen;

// Stands in for the handler of VolumeLevel answers. It notes the call before it posts the
// notification, so a test that has seen the notification can rely on the entry being there.
class TestVolumeLevel : public ZQUICBaseHandler
{
public:
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override
    {
        {
            // The inner block ends the lock before the document is read and the notification is
            // posted, so nothing downstream runs while g_seen is locked.
            std::lock_guard l(g_seen.lock);
            g_seen.parses.emplace_back(speaker.get(), QThread::currentThread());
        }
        // For <UIC><response><volume>7</volume></response></UIC> the root is UIC, its response
        // child is taken and the text "7" goes out as a string, not as a number.
        const QString level = document.root().firstChild(kResponseTagName).childText(kVolumeTagName);
        postNotificationName(notificationKeyFromMethodName(method), speaker, {{kVolumeTagName, level}});
    }
};

// Returns what is written to stderr while run executes. Output from other threads counts only if
// it arrives before run returns, so callers wait for the last expected event inside run.
QString stderrOf(const std::function<void()> &run)
{
    testing::internal::CaptureStderr();
    run();
    return QString::fromStdString(testing::internal::GetCapturedStderr());
}

class CommandRoad : public ::testing::Test
{
protected:
    // The order matters: the fake must listen before its address and port can be read, and the
    // handler registry and directory entry must be in place before connect(), so that even an
    // immediate answer finds its handler and its speaker.
    void SetUp() override
    {
        // The lookup name is "ZQ" plus the root element plus the method, so root UIC and method
        // VolumeLevel give ZQUICVolumeLevel.
        registry.add<TestVolumeLevel>(QStringLiteral("ZQUICVolumeLevel"));
        ASSERT_TRUE(fake.start("127.0.0.1"));
        speaker = std::make_shared<TestSpeaker>(QString::fromStdString(fake.address()));
        speaker->clientSocket()->setPort(fake.port());
        speaker->clientSocket()->setHandlerRegistry(&registry);
        directory.add(speaker);
        ASSERT_TRUE(speaker->clientSocket()->connect());
    }
    // Closes the connection before the speaker leaves the directory, then drains the queues while
    // the members that queued work may still use are alive.
    void TearDown() override
    {
        speaker->clientSocket()->closeSocket();
        directory.remove(speaker);
        qm::test::drainQueues();
    }

    // Members are destroyed in reverse order. The registry comes first here because the speaker's
    // socket was given its address, so it has to outlive the speaker.
    ZQHandlerRegistry registry;
    FakeSpeaker fake;
    TestDirectory directory;
    std::shared_ptr<TestSpeaker> speaker;
};

} // namespace

TEST_F(CommandRoad, AnswerReachesItsHandlerAndNotificationArrivesOnMainThread)
{
    // Created before the event is pushed, so that the notification cannot pass before anyone
    // listens.
    qm::test::NotificationRecorder recorder({QString(kUICVolumeLevelNotification)});
    const int before = g_seen.count();
    fake.pushEvent("<UIC><method>VolumeLevel</method><response result=\"ok\"><volume>7</volume></response></UIC>");
    ASSERT_TRUE(recorder.waitForCount(1));
    ASSERT_EQ(g_seen.count(), before + 1);
    EXPECT_EQ(g_seen.parses.back().first, speaker.get());
    EXPECT_NE(g_seen.parses.back().second, QThread::currentThread()); // parsed on the receive thread
    const auto r = recorder.records().front();
    EXPECT_EQ(r.thread, QThread::currentThread());
    EXPECT_EQ(r.object, static_cast<const void *>(speaker.get()));
    EXPECT_EQ(r.userInfo.value(kVolumeTagName).toString(), QStringLiteral("7"));
}

// Three answers on one channel: the first parses but has a lower-case root, the second lacks its
// closing </UIC>, the third reaches the base handler's forwarding callback. As they are handled in
// order, the third one's arrival shows that the first two are done.
TEST_F(CommandRoad, LowerCaseRootFallsBackToTheFamilyBaseAndBadXmlOnlyLogs)
{
    std::atomic<int> forwarded{0};
    // The callback is global and captures the local counter by reference, so it must be cleared
    // before this test ends.
    ZQUICBaseHandler::setGlobalSearchMusicList([&](auto &&...) { ++forwarded; }, {});
    const int before = g_seen.count();
    const QString log = stderrOf([&] {
        fake.pushEvent("<uic><method>VolumeLevel</method><response result=\"ok\"/></uic>");
        fake.pushEvent("<UIC><method>VolumeLevel</method><response result=\"ok\">");
        fake.pushEvent("<uic><method>UniversalSearchMusicList</method><response result=\"ok\"/></uic>");
        // A failing ASSERT inside the lambda returns only from the lambda, so the reset of the
        // global callback below still runs.
        ASSERT_TRUE(qm::test::pumpUntil([&] { return forwarded.load() == 1; }));
    });
    ZQUICBaseHandler::setGlobalSearchMusicList({}, {});
    EXPECT_EQ(g_seen.count(), before); // class names are case-sensitive: no ZQuicVolumeLevel
    EXPECT_TRUE(log.contains(QStringLiteral("XML parse error: "))) << log.toStdString();
    // Two of the three answers are well-formed; the broken one ends at the parse error and does
    // not write this line.
    EXPECT_EQ(log.count(QStringLiteral("Socket callback parsingDone")), 2) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("speakerIP=%1, name=Living, method=VolumeLevel").arg(speaker->ipAddress())));
}

TEST_F(CommandRoad, AnswerFromAChannelNobodyOwnsIsDropped)
{
    // Only the directory entry goes. The fixture still holds the speaker and its open connection,
    // so answers keep arriving on a channel that the lookup maps to null.
    directory.remove(speaker);
    const int before = g_seen.count();
    const int lookups = directory.lookups();
    const QString log = stderrOf([&] {
        // Answers of one channel are handled in order: once the second is looked up, the first is done.
        fake.pushEvent("<UIC><method>VolumeLevel</method><response result=\"ok\"/></UIC>");
        fake.pushEvent("<UIC><method>VolumeLevel</method><response result=\"ok\"/></UIC>");
        ASSERT_TRUE(qm::test::pumpUntil([&] { return directory.lookups() >= lookups + 2; }));
    });
    directory.add(speaker);
    EXPECT_EQ(g_seen.count(), before);
    EXPECT_TRUE(log.contains(QStringLiteral("XML parse: Received response from non-existent speaker. Socket: ")));
}

TEST_F(CommandRoad, ValuesReachTheSpeakerUnchangedAndThePasswordStaysOutOfTheLog)
{
    // The middle value contains "%@" itself: filling in repeated passes would put the next value,
    // the password, inside it. The values also carry the XML special characters, so escaping and
    // decoding must cancel out exactly.
    const QStringList values{QStringLiteral("Deezer"), QStringLiteral("a%@b & \"c\" <d>"), QStringLiteral("p&<'%@\">w")};
    const QString log = stderrOf([&] {
        ZQSpeakerAction::startActionWithTemplate(kCPMSetSignIn, {values[0], values[1], values[2]}, speaker);
        ASSERT_TRUE(fake.waitForCommand("SetSignIn"));
    });
    // The password would appear escaped, as p&amp;&lt;&apos;%@&quot;&gt;w. The two fragments
    // checked here come from its start and its middle, and neither occurs in the other values.
    EXPECT_FALSE(log.contains(QStringLiteral("p&amp;&lt;"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("%@&quot;"))) << log.toStdString();
    const auto requests = fake.requests();
    const auto &request = requests.back();
    EXPECT_TRUE(request.decoded);
    // rfind with start position 0 can only match at the beginning, so this is a prefix test.
    EXPECT_EQ(request.text.rfind("CPM?cmd=<name>SetSignIn</name>", 0), 0u) << request.text;
    const auto params = qm::test::commandParameters(request.text);
    ASSERT_EQ(params.size(), 3u) << request.text;
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(params[i].second, values[int(i)].toStdString());
    EXPECT_EQ(request.header("mobileName"), QSysInfo::machineHostName().toStdString());
    EXPECT_EQ(request.header("mobileVersion"), "1.0");
}

// The identifier belongs to the action, not to the single send: both requests carry the same text
// in their mobileUUID header.
TEST_F(CommandRoad, SendingOneActionTwiceRepeatsItsIdentifier)
{
    auto action = ZQSpeakerAction::createActionWithTemplate(kUICSetVolume, {TemplateValue("9")});
    action->startRequestToSpeaker(speaker);
    // Waiting for the first request before the second send keeps the two apart and gives
    // requests[0] and requests[1] a known order.
    ASSERT_TRUE(fake.waitForRequests(1));
    action->startRequestToSpeaker(speaker);
    ASSERT_TRUE(fake.waitForRequests(2));
    const auto requests = fake.requests();
    const std::string id = requests[0].header("mobileUUID");
    EXPECT_EQ(requests[1].header("mobileUUID"), id);
    EXPECT_NE(id.find("\"requestName\":\"SetVolume\""), std::string::npos) << id;
    EXPECT_EQ(qm::test::commandParameters(requests[0].text), (std::vector<std::pair<std::string, std::string>>{{"volume", "9"}}));
}

TEST_F(CommandRoad, ACommandAfterTheSpeakerClosedIsRefusedInTheLogAndTheSpeakerHearsOnce)
{
    fake.closeConnection();
    // Waits until the speaker's own side has learned of the closing. Until then a command could
    // still be accepted for writing.
    ASSERT_TRUE(qm::test::pumpUntil([&] { return speaker->closedCount() > 0; }));
    const size_t received = fake.received().size();
    const QString log = stderrOf([&] {
        ZQSpeakerAction::startActionWithTemplate(kUICGetVolume, speaker);
        // Sending goes through a background queue, so the queues are drained inside the capture;
        // otherwise the refusal could be logged after the capture ends.
        qm::test::drainQueues();
    });
    EXPECT_EQ(log.count(QStringLiteral("refused")), 1) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Speaker channel %1: command GetVolume refused, the connection is closed")
                                 .arg(speaker->ipAddress())))
        << log.toStdString();
    EXPECT_EQ(fake.received().size(), received);
    // The refused command must not report the closing a second time.
    EXPECT_EQ(speaker->closedCount(), 1);
}
