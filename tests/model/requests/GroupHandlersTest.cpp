// Group answers: the speaker fields they write, their user info, and that they take effect on the
// main thread like every answer, the join observers seeing the multi-speaker fields first.

#include "HandlerFixtures.h"

#include "model/registry/ZQGroupsManager.h"
#include "model/speaker/ZQSpeakerVolume.h"
#include "platform/NotificationCenter.h"
#include "support/NotificationRecorder.h"

#include <QThread>

#include <thread>

using qm::test::runAnswer;
using qm::test::SentLogSpeaker;
using qm::test::uicAnswer;

namespace {

// Runs group answers through the shared handler registry against one command-logging speaker, then
// compares the posted user info and the speaker's group fields. runOnReceiveThread dispatches from
// a second thread and pumps the main queue on the test's thread, so a recorded thread equal to the
// current one shows that delivery moved there. runAnswer does the whole trip on the test's thread
// and serves where only the contents matter. A recorder has to exist before the answer runs, and
// the speaker keeps its state between answers within one test.
class GroupHandlers : public ::testing::Test
{
protected:
    // Lets work still queued by one test finish here, so that it cannot run during the next one.
    void TearDown() override { qm::test::drainQueues(); }

    // Runs the answer's handler on a thread of its own, as a receive thread would.
    void runOnReceiveThread(const QString &xml)
    {
        // Capturing by reference is sound because the join below comes before this function
        // returns. The answer must be well-formed XML, as the parsed document is dereferenced
        // directly.
        std::thread receive([&] {
            const auto document = qm::XmlDocument::parse(xml);
            const auto root = document->root();
            ZQBaseHandler::dispatch(makeHandler(sharedHandlerRegistry(), root.name(), root.childText(kMethodTagName)),
                                    *document, speaker);
        });
        // Joining first means that whatever the handler queued is already waiting when the pump
        // runs. The other order could pump an empty queue and deliver nothing.
        receive.join();
        qm::test::pumpMainQueue();
    }

    std::shared_ptr<SentLogSpeaker> speaker = SentLogSpeaker::at("127.0.0.2");
};

const QString kOk = kZQResponseDataStatusOk;

} // namespace

TEST_F(GroupHandlers, JoinAnswersTellMainFromSub)
{
    struct Case
    {
        const char *name;
        QString response;
        QVariantMap info;
        // Mode expected afterwards. 7 is the value set before each case, so 7 here means that the
        // handler left the mode alone.
        int groupMode;
    };
    // The main flag and the mode follow different fields. The second row has no grouptype but does
    // have a subspklistcount, so it reports main, leaves out the main address it was sent, and
    // still keeps mode 7. Speaker counts pass through as text, even "x".
    const Case cases[] = {
        {"main", "<spknum>3</spknum><grouptype>M</grouptype><groupname>Party</groupname><subspklistcount>2</subspklistcount>",
         {{kZQResponseDataStatusKey, kOk}, {kZQResponseGroupSpeakersCount, "3"}, {kZQResponseGroupSpeakerIsMain, true}}, 1},
        {"a count of 0 still means main", "<spknum>2</spknum><subspklistcount>0</subspklistcount><groupmainip>127.0.0.9</groupmainip>",
         {{kZQResponseDataStatusKey, kOk}, {kZQResponseGroupSpeakersCount, "2"}, {kZQResponseGroupSpeakerIsMain, true}}, 7},
        {"sub", "<spknum>3</spknum><grouptype>S</grouptype><groupname>Other</groupname><groupmainip>127.0.0.3</groupmainip>"
                "<groupmainmacaddr>AA:00:00:00:00:03</groupmainmacaddr>",
         {{kZQResponseDataStatusKey, kOk}, {kZQResponseGroupSpeakersCount, "3"}, {kZQResponseGroupSpeakerIsMain, false},
          {kZQResponseGroupMainIPKey, "127.0.0.3"}, {kZQResponseGroupMainMacAddrKey, "AA:00:00:00:00:03"}}, 7},
        {"sub without a main address", "<spknum>x</spknum>",
         {{kZQResponseDataStatusKey, kOk}, {kZQResponseGroupSpeakersCount, "x"}, {kZQResponseGroupSpeakerIsMain, false},
          {kZQResponseGroupMainIPKey, ""}, {kZQResponseGroupMainMacAddrKey, ""}}, 7},
    };
    for (const Case &c : cases) {
        // The speaker is shared by the rows, so both fields are reset each time. Otherwise mode 1
        // and "Party" from the first row would leak into the later ones.
        speaker->setGroupMode(7);
        speaker->setGroupName("before");
        qm::test::NotificationRecorder recorder({kZQSpeakerDidJoinGroup});
        runOnReceiveThread(uicAnswer("MultispkGroup", "ok", c.response));
        ASSERT_EQ(recorder.count(), 1) << c.name;
        const auto record = recorder.records()[0];
        EXPECT_EQ(record.userInfo, c.info) << c.name;
        EXPECT_EQ(record.thread, QThread::currentThread()) << c.name; // delivered on the main thread
        EXPECT_EQ(speaker->groupMode(), c.groupMode) << c.name;
        // The name is taken only together with mode 1: the sub row sends "Other", yet the speaker
        // keeps "before".
        EXPECT_EQ(speaker->groupName(), c.groupMode == 1 ? QStringLiteral("Party") : QStringLiteral("before")) << c.name;
    }
    qm::test::NotificationRecorder recorder({kZQSpeakerDidJoinGroup});
    // A refused answer posts no join even though it says M. runAnswer has pumped the queue by
    // then, so a count of 0 is not just a late delivery.
    runAnswer(uicAnswer("MultispkGroup", "ng", "<grouptype>M</grouptype>"), speaker);
    EXPECT_EQ(recorder.count(), 0);
}

TEST_F(GroupHandlers, MultichannelJoinObserversSeeTheMultispeakerFieldsFirst)
{
    // Starts at a value that differs from the modes expected here, so an observer that never ran
    // fails the check below.
    int modeSeenByJoinObserver = -1;
    // Reads the mode during delivery. Reading it after the answer would only show the final value.
    const auto token = qm::NotificationCenter::defaultCenter().addObserver(
        kZQSpeakerDidJoinGroup, nullptr, nullptr, [&](const qm::Notification &) { modeSeenByJoinObserver = speaker->groupMode(); });
    qm::test::NotificationRecorder recorder({kUICMultichGroupNotification});
    runOnReceiveThread(uicAnswer("MultichGroup", "ok",
                                 "<grouptype>M</grouptype><subspklistcount>1</subspklistcount><channeltype>fl</channeltype>"
                                 "<channelvolume>-3</channelvolume>"));
    // The join is delivered while the mode is still 1; the multichannel part of the same answer
    // then raises it to 2.
    EXPECT_EQ(modeSeenByJoinObserver, 1);
    EXPECT_EQ(speaker->groupMode(), 2);
    EXPECT_EQ(speaker->acmMode(), 1);
    ASSERT_TRUE(speaker->surroundInfo());
    EXPECT_EQ(speaker->surroundInfo()->channelType(), QStringLiteral("fl"));
    EXPECT_EQ(speaker->surroundInfo()->channelVolume(), -3);
    ASSERT_EQ(recorder.count(), 1);
    EXPECT_EQ(recorder.records()[0].thread, QThread::currentThread()); // on the main queue

    // A volume that is not a number is stored as 0 and does not keep the earlier -3.
    runAnswer(uicAnswer("MultichGroup", "ok", "<channeltype>rr</channeltype><channelvolume>loud</channelvolume>"), speaker);
    EXPECT_EQ(speaker->surroundInfo()->channelVolume(), 0);
    // An empty channel type removes the surround info altogether.
    runAnswer(uicAnswer("MultichGroup", "ok", "<channeltype></channeltype>"), speaker);
    EXPECT_EQ(speaker->surroundInfo(), nullptr);
}

TEST_F(GroupHandlers, StartAndUngroupPostOnTheMainThread)
{
    // Starting in mode 2 with surround info makes the reset to 0 visible, and also that ungrouping
    // leaves the surround info in place.
    speaker->setGroupMode(2);
    speaker->setSurroundInfo(std::make_shared<ZQSurroundInfo>());
    qm::test::NotificationRecorder recorder({kUICSpeakerGroupDidStart, kUICSpeakerGroupDidUngroup});
    runOnReceiveThread(uicAnswer("MultispkGroupStartEvent", "ok", ""));
    runOnReceiveThread(uicAnswer("Ungroup", "ok", ""));
    ASSERT_EQ(recorder.count(), 2);
    for (const auto &record : recorder.records()) {
        EXPECT_EQ(record.thread, QThread::currentThread()) << record.name.toStdString();
        EXPECT_TRUE(record.userInfo.isEmpty());
    }
    EXPECT_EQ(speaker->groupMode(), 0);
    EXPECT_NE(speaker->surroundInfo(), nullptr); // the registry clears it, not the handler
}

TEST_F(GroupHandlers, HomeTheatreAndNameAnswersPostTheirTexts)
{
    qm::test::NotificationRecorder recorder(
        {kUICHtsMultispkGroupNotification, kUICHtsUngroupNotification, kUICGroupNameNotification});
    runAnswer(uicAnswer("HtsMultispkGroup", "ok",
                        "<htsmacaddr>AA:00:00:00:00:05</htsmacaddr><groupmainip>127.0.0.2</groupmainip>"),
              speaker);
    runAnswer(uicAnswer("HtsUngroup", "ok", "<htsmacaddr>AA:00:00:00:00:05</htsmacaddr>"), speaker);
    runAnswer(uicAnswer("HtsUngroup", "ng", "<htsmacaddr>AA:00:00:00:00:05</htsmacaddr>"), speaker);
    runAnswer(uicAnswer("GroupName", "ok", "<groupname>Upstairs</groupname>"), speaker);
    runAnswer(uicAnswer("GroupName", "ng", "<groupname>Upstairs</groupname>"), speaker);
    const auto records = recorder.records();
    // Five answers give four posts: the refused HtsUngroup is silent, while the refused GroupName
    // still posts.
    ASSERT_EQ(records.size(), 4u);
    // The answer has no main MAC address, and its key is still present with an empty text.
    EXPECT_EQ(records[0].userInfo, (QVariantMap{{kZQResponseDataStatusKey, kOk},
                                                {kZQResponseGroupMainIPKey, "127.0.0.2"},
                                                {kZQResponseGroupMainMacAddrKey, ""},
                                                {kZQResponseHTSMacAddrKey, "AA:00:00:00:00:05"}}));
    // The whole map is compared, so this also shows that HtsUngroup posts no status entry.
    EXPECT_EQ(records[1].userInfo, (QVariantMap{{kZQResponseHTSMacAddrKey, "AA:00:00:00:00:05"}}));
    EXPECT_EQ(records[2].userInfo, (QVariantMap{{kZQResponseDataStatusKey, kOk}, {kZQResponseGroupNameKey, "Upstairs"}}));
    // On a refusal only the status is posted, and the name that was sent is dropped.
    EXPECT_EQ(records[3].userInfo,
              (QVariantMap{{kZQResponseDataStatusKey, QString(kZQResponseDataStatusFail)}}));
    EXPECT_TRUE(speaker->sentNames().isEmpty());
}
