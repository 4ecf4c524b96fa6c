// Now playing end to end: a fake speaker pushes its answers over the encrypted channel, the real
// handlers keep the speaker's record on the main thread in arrival order, and the cover comes from
// a loopback server through a cache over a temporary folder, without holding later answers back.

#include "CoverServer.h"

#include "fakes/FakeSpeaker.h"
#include "model/SpeakerFixtures.h"
#include "model/ZQClientSocket.h"
#include "model/ZQRequestConstants.h"
#include "model/cache/ZQCache.h"
#include "model/requests/uic/ZQUICMusicInfo.h"
#include "model/speaker/ZQRemoteDeviceInfo.h"
#include "model/speaker/ZQSpeaker.h"
#include "model/speaker/ZQSpeakerSource.h"
#include "platform/Defaults.h"
#include "support/MainQueuePump.h"
#include "support/NotificationRecorder.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using qm::test::CoverServer;
using qm::test::FakeSpeaker;

namespace {

// Wraps a response in the envelope a speaker sends, with the family as the outer element, "UIC" or
// "CPM" in these tests. The result is fixed to "ok" and the user identifier is empty. The response
// goes in as it stands and must already be well-formed markup.
std::string answer(const std::string &family, const std::string &method, const std::string &response)
{
    return "<" + family + "><method>" + method + "</method><version>1.0</version><user_identifier></user_identifier>"
           "<response result=\"ok\">" + response + "</response></" + family + ">";
}

// Joins a fake speaker, a cover server and a real speaker object over loopback sockets. Tests push
// events from the fake and then wait on the recorder, because the answers arrive asynchronously.
class NowPlayingRoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        cache->setTimeout(std::chrono::seconds(2));
        // The cover cache is set on the class and not on the speaker, so it has to be in place
        // before the first answer and must be taken back in TearDown.
        ZQUICMusicInfo::setCoverCache(cache);
        ASSERT_TRUE(server.listening());
        ASSERT_TRUE(fake.start("127.0.0.6"));
        auto info = std::make_shared<ZQRemoteDeviceInfo>();
        info->setIp(QStringLiteral("127.0.0.6"));
        speaker = ZQSpeaker::speakerWithInfo(info);
        // The fake's port is known only once it has started, and the socket needs it before
        // connect().
        speaker->clientSocket()->setPort(fake.port());
        directory.add(speaker);
        ASSERT_TRUE(speaker->connect());
        auto dlna = std::make_shared<ZQWifiSpeakerSource>();
        dlna->setSubMode(kZQSpeakerSubModeDLNA);
        speaker->setConnectionSource(dlna);
    }
    void TearDown() override
    {
        // Hanging up first ends a fetch that a test left held, so the wait below does not depend
        // on the cache's time-out. The cache is detached only when no fetch is pending.
        server.hangUp();
        qm::test::pumpUntil([this] { return cache->pendingFetchCount() == 0; });
        speaker->closeSocket();
        directory.remove(speaker);
        ZQUICMusicInfo::setCoverCache(nullptr);
        qm::test::drainQueues();
    }
    // The object id also makes the title, so "o1" gives "Song o1". The "resume" in the pause
    // element is read as playback status 1.
    std::string musicInfo(const std::string &objectId, const std::string &thumbnail)
    {
        return answer("UIC", "MusicInfo", "<objectid>" + objectId + "</objectid><title>Song " + objectId
                                              + "</title><pause>resume</pause><thumbnail>" + thumbnail + "</thumbnail>");
    }
    std::shared_ptr<ZQMusicItem> item() const { return speaker->mixedMusicItem()->musicItem(); }

    qm::Defaults::TestScope defaults;
    // Declared before the cache, so the folder exists when the cache is built and is removed only
    // after the fixture has let go of it.
    QTemporaryDir cacheDir;
    std::shared_ptr<ZQCache> cache = std::make_shared<ZQCache>(1 << 20, 1 << 20, cacheDir.path());
    // An odd size that tells the fetched cover apart from the default one.
    CoverServer server{QSize(5, 3)};
    qm::test::TestDirectory directory;
    FakeSpeaker fake;
    std::shared_ptr<ZQSpeaker> speaker;
};

} // namespace

TEST_F(NowPlayingRoad, TheCoverFollowsTheMusicInformation)
{
    qm::test::NotificationRecorder recorder({kMusicItemDidChangeNotification});
    fake.pushEvent(musicInfo("o1", server.url().toString().toStdString()));
    // Two changes are expected: one for the music information and a second when the cover arrives.
    ASSERT_TRUE(recorder.waitForCount(2));
    ASSERT_TRUE(item());
    EXPECT_EQ(item()->title(), QStringLiteral("Song o1"));
    EXPECT_EQ(item()->playbackStatus(), 1);
    EXPECT_EQ(item()->albumThumbnail().size(), QSize(5, 3));
    for (const auto &r : recorder.records()) {
        EXPECT_EQ(r.object, speaker.get());
        // The answers come in over a socket, yet observers must be called on the main thread.
        EXPECT_EQ(r.thread, QCoreApplication::instance()->thread());
    }
    EXPECT_EQ(server.requests, 1);
}

TEST_F(NowPlayingRoad, LaterAnswersDoNotWaitForAHangingCover)
{
    server.mode = CoverServer::Mode::Hold;
    qm::test::NotificationRecorder recorder({});
    // Stays at -1 if the observer never runs. The count is taken inside the post, since by the
    // time the test looks again the fetch might have ended.
    int fetchesAtTheLastAnswer = -1;
    const auto token = qm::NotificationCenter::defaultCenter().addObserver(
        kCPMRadioInfoNotification, nullptr, nullptr,
        [&](const qm::Notification &) { fetchesAtTheLastAnswer = cache->pendingFetchCount(); });

    fake.pushEvent(musicInfo("o1", server.url().toString().toStdString()));
    fake.pushEvent(answer("UIC", "PlaybackStatus", "<playstatus>pause</playstatus>"));
    fake.pushEvent(answer("UIC", "MusicPlayTime", "<playtime>12</playtime>"));
    fake.pushEvent(answer("CPM", "RadioInfo", "<cpname>Deezer</cpname><mediaid>d1</mediaid><title>Stream</title>"));
    ASSERT_TRUE(recorder.waitForCount(kCPMRadioInfoNotification, 1));

    EXPECT_EQ(fetchesAtTheLastAnswer, 1) << "the cover was still on its way";
    QStringList names;
    // The recorder hears every sender, so posts from other objects are left out before the order
    // is compared.
    for (const auto &r : recorder.records())
        if (r.object == speaker.get())
            names << r.name;
    // The first three names belong to MusicInfo, then one each to PlaybackStatus and
    // MusicPlayTime. RadioInfo brings the last three, because "d1" starts a new item.
    EXPECT_EQ(names, (QStringList{kNewMusicItemDidSetNotification, kMusicItemDidChangeNotification,
                                  kUICMusicInfoNotification, kUICPlaybackStatusNotification,
                                  kUICMusicPlayTimeNotification, kNewMusicItemDidSetNotification,
                                  kMusicItemDidChangeNotification, kCPMRadioInfoNotification}));
    ASSERT_TRUE(item());
    EXPECT_EQ(item()->mediaId(), QStringLiteral("d1"));
    EXPECT_EQ(item()->title(), QStringLiteral("Stream"));
    EXPECT_TRUE(speaker->mixedMusicItem()->musicInfo()) << "each answer keeps its own part";
    EXPECT_TRUE(speaker->mixedMusicItem()->radioInfo());

    // The cover of the item that went arrives late and changes nothing.
    ASSERT_TRUE(qm::test::pumpUntil([this] { return server.requests == 1; }));
    server.release();
    ASSERT_TRUE(qm::test::pumpUntil([this] { return cache->pendingFetchCount() == 0; }));
    // One more round on the main queue gives a late cover its chance to be applied, so the count
    // of 2, one change per item, means something.
    qm::test::pumpMainQueue();
    EXPECT_EQ(recorder.count(kMusicItemDidChangeNotification), 2);
    EXPECT_NE(item()->albumThumbnail().size(), QSize(5, 3));
}
