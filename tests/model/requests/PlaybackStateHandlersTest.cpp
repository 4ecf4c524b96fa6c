// The speaker's own playback: the music information starts or refreshes the now-playing item,
// carries the modes over, names the source, fetches covers through the cache without holding the
// speaker's answers back; status, position, mode answers and events adjust the item only while one
// plays and post in order.

#include "CoverServer.h"
#include "HandlerFixtures.h"

#include "model/cache/ZQCache.h"
#include "model/requests/uic/ZQUICMusicInfo.h"
#include "model/sources/ZQDMSSource.h"
#include "model/speaker/ZQSpeakerSource.h"
#include "support/NotificationRecorder.h"

#include <QFile>
#include <QTemporaryDir>

#include <functional>

using qm::test::CoverServer;
using qm::test::requestId;
using qm::test::runAnswer;
using qm::test::SentLogSpeaker;
using qm::test::uicAnswer;

namespace {

// Stands for the computer's own server. A device_udn equal to it marks an answer as coming from
// that server, as long as the provider reports the same value.
const QString kThisComputer = QStringLiteral("uuid:this-computer");

// Answers are run straight through the handlers here, without a socket. The cover cache and the
// UDN provider are set on classes and not on the speaker, so the constructor installs them for
// each test and the destructor takes them back.
class PlaybackStateHandlers : public ::testing::Test
{
public: // the case table's checks take the fixture
    PlaybackStateHandlers()
    {
        // Short, because some tests leave a fetch hanging and the wait in TearDown lasts until the
        // cache gives up.
        cache->setTimeout(std::chrono::milliseconds(300));
        ZQUICMusicInfo::setCoverCache(cache);
        // The provider reads myUdn at each call, so a test changes the running server by assigning
        // the member. It captures the fixture, which is why the destructor must replace it before
        // the fixture is gone.
        ZQDMSSource::setMyDMSUdnProvider([this] { return myUdn; });
    }
    ~PlaybackStateHandlers() override
    {
        ZQUICMusicInfo::setCoverCache(nullptr);
        ZQDMSSource::setMyDMSUdnProvider({});
    }
    void TearDown() override
    {
        // Pending fetches are waited for here, before the destructor detaches the cache.
        qm::test::pumpUntil([this] { return cache->pendingFetchCount() == 0; });
        qm::test::drainQueues();
    }

    std::shared_ptr<ZQMixedMusicItem> record() const { return speaker->mixedMusicItem(); }
    std::shared_ptr<ZQMusicItem> item() const { return record()->musicItem(); }
    // A playing item of the speaker's own playback.
    std::shared_ptr<ZQMusicItem> playing(const QString &mediaId)
    {
        auto playing = std::make_shared<ZQMusicItem>();
        playing->setMediaId(mediaId);
        record()->setMusicItem(playing);
        record()->setMusicInfo(std::make_shared<ZQMusicInfo>());
        return playing;
    }
    // Runs a MusicInfo answer for one object; further elements follow the object id. The
    // identifier is needed only to pass an answer off as another client's.
    void musicInfo(const QString &objectId, const QString &more = QString(), const QString &identifier = QString())
    {
        runAnswer(uicAnswer("MusicInfo", "ok", "<objectid>" + objectId + "</objectid>" + more, identifier), speaker);
    }
    // The names posted for this speaker, in order.
    QStringList posted(const qm::test::NotificationRecorder &recorder) const
    {
        return qm::test::postedFor(recorder, speaker.get());
    }
    // The item that played before the change, as sent with the post. It is null when the user info
    // has no such entry.
    static std::shared_ptr<ZQMusicItem> oldItemIn(const qm::test::NotificationRecorder::Record &r)
    {
        return r.userInfo.value(kZQServiceOldMusicItemKey).value<std::shared_ptr<ZQMusicItem>>();
    }

    QString myUdn = kThisComputer; // the computer's own server, while it runs
    // Comes before the cache in the class, so the folder is created first and removed last.
    QTemporaryDir cacheDir;
    std::shared_ptr<ZQCache> cache = std::make_shared<ZQCache>(1 << 20, 1 << 20, cacheDir.path());
    std::shared_ptr<SentLogSpeaker> speaker = SentLogSpeaker::at("127.0.0.2");
};

const QString kDidChange = kMusicItemDidChangeNotification;
const QString kNewItem = kNewMusicItemDidSetNotification;
const QString kInfo = kUICMusicInfoNotification;

} // namespace

// The first answer starts an item and the second one names the same object, so the very same item
// must be updated and no new-item post may appear.
TEST_F(PlaybackStateHandlers, TheSameObjectRefreshesTheItemInPlace)
{
    qm::test::NotificationRecorder recorder({});
    musicInfo("o1", "<title>First</title><pause>pause</pause>");
    const auto first = item();
    ASSERT_TRUE(first);
    EXPECT_EQ(posted(recorder), (QStringList{kNewItem, kDidChange, kInfo}));
    EXPECT_EQ(first->playbackStatus(), 2);

    recorder.clear();
    // The values go through conversion: the entities become "&" and "'", and 00:03:35 becomes 3 *
    // 60 + 35 = 215 seconds. The source name is taken as it is because the udn belongs to another
    // server.
    musicInfo("o1", "<title>B &amp; C</title><artist>Ann&#39;s</artist><timelength>00:03:35</timelength>"
                    "<playindex>4</playindex><sourcename>Den</sourcename><device_udn>uuid:other</device_udn>");
    EXPECT_EQ(item(), first);
    EXPECT_EQ(posted(recorder), (QStringList{kDidChange, kInfo}));
    // The item was refreshed in place, so the "old" item in the post is the current one.
    EXPECT_EQ(oldItemIn(recorder.records()[0]), first);
    EXPECT_EQ(first->title(), QStringLiteral("B & C"));
    EXPECT_EQ(first->artist(), QStringLiteral("Ann's"));
    EXPECT_EQ(first->length(), 215.0);
    EXPECT_EQ(first->playIndex(), QStringLiteral("4"));
    EXPECT_EQ(first->cpname(), QStringLiteral("Den"));
    EXPECT_EQ(first->playbackStatus(), 3) << "no pause element means stopped";
    EXPECT_TRUE(record()->musicInfo());
}

// The previous item and the music info are given different modes, 3 and 0 against 1 and 1, so the
// result shows which of the two the new item took them from.
TEST_F(PlaybackStateHandlers, ANewObjectCarriesTheModesOver)
{
    struct Case
    {
        const char *name;
        std::shared_ptr<ZQSpeakerSource> input;
        bool withMusicInfo;
        int repeat, shuffle;
    };
    const Case cases[] = {
        {"network input: the modes of the music info", std::make_shared<ZQWifiSpeakerSource>(), true, 1, 1},
        {"USB: the modes of the previous item", std::make_shared<ZQUsbSpeakerSource>(), true, 3, 0},
        {"no music info: none", std::make_shared<ZQUsbSpeakerSource>(), false, 0, 0},
    };
    for (const Case &c : cases) {
        // Back to "o1" in each round, so that "o2" is a new object every time.
        const auto previous = playing("o1");
        previous->setRepeatMode(3);
        previous->setShuffleMode(0);
        if (c.withMusicInfo) {
            record()->musicInfo()->setRepeatMode(1);
            record()->musicInfo()->setShuffleMode(1);
        } else {
            record()->setMusicInfo(nullptr);
        }
        speaker->setConnectionSource(c.input);
        // Created after the set-up, so the single expected post can come only from the answer.
        qm::test::NotificationRecorder recorder({kNewItem});
        musicInfo("o2");
        ASSERT_NE(item(), previous) << c.name;
        EXPECT_EQ(item()->mediaId(), QStringLiteral("o2")) << c.name;
        EXPECT_EQ(item()->repeatMode(), c.repeat) << c.name;
        EXPECT_EQ(item()->shuffleMode(), c.shuffle) << c.name;
        // The carried modes land in the record's music info as well as in the item. In the last
        // case the info was null before, so the answer must also have created one.
        EXPECT_EQ(record()->musicInfo()->repeatMode(), c.repeat) << c.name;
        EXPECT_EQ(record()->musicInfo()->shuffleMode(), c.shuffle) << c.name;
        ASSERT_EQ(recorder.count(), 1) << c.name;
        EXPECT_EQ(oldItemIn(recorder.records()[0]), previous) << c.name;
    }
}

// The library's own name replaces the sent source name only if the udn matches the running server
// and the playback type is "folder".
TEST_F(PlaybackStateHandlers, TheSourceNameFollowsTheServer)
{
    struct Case
    {
        const char *name;
        QString running, deviceUdn, playbackType, cpname;
    };
    // Only the second row gets the library name. The row with both udns empty matters most: the
    // two texts are equal, but a server that is not running must not count as a match.
    const Case cases[] = {
        {"own server, a play list", kThisComputer, kThisComputer, "playlist", "Den & Co"},
        {"own server, its library", kThisComputer, kThisComputer, "folder", ZQSourceIDMyMac},
        {"another server", kThisComputer, "uuid:other", "folder", "Den & Co"},
        {"own server stopped", "", kThisComputer, "folder", "Den & Co"},
        {"no udn while stopped", "", "", "folder", "Den & Co"},
        {"no udn while running", kThisComputer, "", "folder", "Den & Co"},
    };
    for (const Case &c : cases) {
        myUdn = c.running;
        // The case name goes into the object id, so each row starts a new item and cannot inherit
        // the name from the row before.
        musicInfo("o-" + QString::fromLatin1(c.name), "<device_udn>" + c.deviceUdn + "</device_udn><playbacktype>"
                                                          + c.playbackType + "</playbacktype><sourcename>Den &amp; Co</sourcename>");
        ASSERT_TRUE(item()) << c.name;
        EXPECT_EQ(item()->cpname(), c.cpname) << c.name;
    }
}

// An accepted answer without an object id drops the speaker's own music info. Whether the item
// goes too depends on a radio info being recorded beside it.
TEST_F(PlaybackStateHandlers, AnAnswerNamingNothingClearsOnlyTheSpeakersOwnPart)
{
    // A service stream is recorded: the item stays.
    const auto stream = playing("s1");
    // With the radio info in place the item counts as a service stream. The answer's title must
    // not reach it either, and only the info notification is posted.
    record()->setRadioInfo(std::make_shared<ZQRadioInfo>());
    qm::test::NotificationRecorder recorder({});
    runAnswer(uicAnswer("MusicInfo", "ok", "<title>ignored</title>"), speaker);
    EXPECT_EQ(item(), stream);
    EXPECT_FALSE(record()->musicInfo());
    EXPECT_EQ(posted(recorder), QStringList{kInfo});

    // Nothing else: the item goes.
    record()->setRadioInfo(nullptr);
    recorder.clear();
    runAnswer(uicAnswer("MusicInfo", "ok", ""), speaker);
    EXPECT_FALSE(item());
    // Now the removal is announced before the info notification, with the stream as the old item.
    EXPECT_EQ(posted(recorder), (QStringList{kDidChange, kInfo}));
    EXPECT_EQ(oldItemIn(recorder.records()[0]), stream);
}

// A refusal clears the music info in both halves. A recorded service stream keeps its item and
// nothing is posted; without one the item is removed.
TEST_F(PlaybackStateHandlers, ARefusedMusicInfoStopsOnlyTheSpeakersOwnPlayback)
{
    qm::test::NotificationRecorder recorder({});
    const QString refusal = uicAnswer("MusicInfo", "ng", "<errCode>5</errCode><errmessage>no</errmessage>");

    const auto stream = playing("s1");
    record()->setRadioInfo(std::make_shared<ZQRadioInfo>());
    runAnswer(refusal, speaker);
    EXPECT_EQ(item(), stream);
    EXPECT_FALSE(record()->musicInfo());
    EXPECT_TRUE(posted(recorder).isEmpty());

    record()->setRadioInfo(nullptr);
    // Needed because the first refusal cleared the music info; this restores a playback of the
    // speaker's own.
    playing("o1");
    runAnswer(refusal, speaker);
    EXPECT_FALSE(item());
    EXPECT_FALSE(record()->musicInfo());
    ASSERT_EQ(posted(recorder), QStringList{kDidChange});
    // The change post carries a fixed text for the user and nothing else: neither the speaker's
    // "no" nor its code 5 is passed on.
    EXPECT_EQ(recorder.records()[0].userInfo,
              (QVariantMap{{kErrorMessageTagName, QStringLiteral("Can't start playback")}}));

    // Another client's query is not this client's business.
    runAnswer(uicAnswer("MusicInfo", "ok", "<objectid>o9</objectid>", requestId("GetMusicInfo", "other-host")), speaker);
    EXPECT_FALSE(item());
}

namespace {

// Covers from a loopback server through a cache over a temporary folder.
class MusicInfoCovers : public PlaybackStateHandlers
{
protected:
    // The item's cover at each item-change post, as the observers saw it.
    struct Seen
    {
        QList<QSize> sizes;
        qm::ObserverToken token;
    };
    // Records the size at the moment of each post, since a later look at the item would show the
    // fetched cover for the earlier posts as well. Posts made while no item plays add no entry.
    void watchCovers(Seen &seen)
    {
        seen.token = qm::NotificationCenter::defaultCenter().addObserver(
            kDidChange, nullptr, nullptr, [this, &seen](const qm::Notification &) {
                if (const auto now = item())
                    seen.sizes << now->albumThumbnail().size();
            });
    }
    void withCover(const QString &objectId, const QString &address)
    {
        musicInfo(objectId, "<thumbnail>" + address + "</thumbnail>");
    }

    // This size identifies the server's cover. The tests compare against it because they do not
    // know the size of the default cover.
    CoverServer server{QSize(6, 4)};
};

} // namespace

TEST_F(MusicInfoCovers, AFetchedCoverArrivesWithOneMoreChange)
{
    ASSERT_TRUE(server.listening());
    Seen seen;
    watchCovers(seen);
    withCover("o1", server.url().toString());
    // Checked right after the answer: it must have posted once already, without the cover.
    ASSERT_EQ(seen.sizes.size(), 1);
    EXPECT_NE(seen.sizes[0], QSize(6, 4)) << "the answer goes out with the default cover";
    // The second change has to be waited for, as it comes only when the fetch is done.
    ASSERT_TRUE(qm::test::pumpUntil([&] { return seen.sizes.size() == 2; }));
    EXPECT_EQ(seen.sizes[1], QSize(6, 4));
    EXPECT_EQ(server.requests, 1);

    // Stored now: the next answer carries it with its own posts, and nothing more follows.
    withCover("o2", server.url().toString());
    // The second answer should need no fetch. Waiting and pumping anyway would bring out a surplus
    // post before the list is compared.
    qm::test::pumpUntil([this] { return cache->pendingFetchCount() == 0; });
    qm::test::pumpMainQueue();
    // The first entry is compared with itself because the default size is unknown; what counts are
    // the other two and the total of three. The request count stays at 1, so the second cover came
    // from the cache.
    EXPECT_EQ(seen.sizes, (QList<QSize>{seen.sizes[0], QSize(6, 4), QSize(6, 4)}));
    EXPECT_EQ(server.requests, 1);
}

TEST_F(MusicInfoCovers, OnlyWebAddressesWithAHostAreFetched)
{
    QTemporaryDir dir;
    // A real picture of 7 by 5, so loading it from the file or the data address would succeed and
    // show in the cover's size.
    const QString file = dir.filePath("cover.png");
    {
        // The inner block closes the file, which writes its content out before any address refers
        // to it.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(qm::test::pngOfSize(QSize(7, 5)));
    }
    // Each address breaks a different condition: a file address, an inline picture, a bare path,
    // http without a host and a scheme other than the web's.
    const QString addresses[] = {
        QUrl::fromLocalFile(file).toString(),
        "data:image/png;base64," + QString::fromLatin1(qm::test::pngOfSize(QSize(7, 5)).toBase64()),
        file,
        QStringLiteral("http:///cover.png"),
        QStringLiteral("ftp://127.0.0.1/cover.png"),
    };
    Seen seen;
    watchCovers(seen);
    for (const QString &address : addresses) {
        seen.sizes.clear();
        // The first twelve characters of the address keep the object ids apart, so each address
        // starts a new item.
        withCover("o-" + address.left(12), address);
        qm::test::pumpMainQueue();
        EXPECT_EQ(seen.sizes.size(), 1) << address.toStdString();
        // The address is still kept on the item as it was sent; only the fetch is left out.
        EXPECT_EQ(item()->albumThumbnailResource(), address);
        EXPECT_NE(item()->albumThumbnail().size(), QSize(7, 5)) << address.toStdString();
    }
    EXPECT_EQ(cache->pendingFetchCount(), 0);
}

TEST_F(MusicInfoCovers, ASilentServerHoldsNoAnswerBack)
{
    server.mode = CoverServer::Mode::Hold;
    qm::test::NotificationRecorder recorder({kNewItem});
    withCover("o1", server.url().toString());
    // Waits until the request has reached the server, so the fetch is really hanging when the
    // second answer comes.
    ASSERT_TRUE(qm::test::pumpUntil([&] { return server.requests == 1; }));
    // The fetch still hangs; the next answer takes effect at once.
    EXPECT_EQ(cache->pendingFetchCount(), 1);
    withCover("o2", QString());
    EXPECT_EQ(item()->mediaId(), QStringLiteral("o2"));
    // Both answers have set a new item while the first cover was still outstanding.
    EXPECT_EQ(recorder.count(), 2);
    // The cache gives up after its time-out; nothing reaches the item.
    ASSERT_TRUE(qm::test::pumpUntil([this] { return cache->pendingFetchCount() == 0; }));
}

TEST_F(MusicInfoCovers, ACoverOfAnItemNoLongerPlayingIsDropped)
{
    server.mode = CoverServer::Mode::Hold;
    Seen seen;
    watchCovers(seen);
    withCover("o1", server.url().toString());
    // Kept so that the replaced item can be checked too: the late cover must reach neither the old
    // item nor the new one.
    const auto first = item();
    ASSERT_TRUE(qm::test::pumpUntil([&] { return server.requests == 1; }));
    withCover("o2", QString());
    // The release comes after the second answer, so the cover arrives when "o1" is no longer
    // playing.
    server.release();
    ASSERT_TRUE(qm::test::pumpUntil([this] { return cache->pendingFetchCount() == 0; }));
    qm::test::pumpMainQueue();
    EXPECT_EQ(seen.sizes.size(), 2) << "one change per answer, none for the late cover";
    EXPECT_NE(first->albumThumbnail().size(), QSize(6, 4));
    EXPECT_NE(item()->albumThumbnail().size(), QSize(6, 4));
}

// Each row runs one answer against a seeded item with status 0 and play time 7, then compares the
// exact posts and the state. An expected status of 0 therefore means that the answer left it
// alone.
TEST_F(PlaybackStateHandlers, StatusModeAndEventAnswersAdjustOnlyAPlayingItem)
{
    using Setup = std::function<void(PlaybackStateHandlers &)>;
    using Check = std::function<void(PlaybackStateHandlers &, const std::shared_ptr<ZQMusicItem> &seeded)>;
    // Returns a set-up step that gives the speaker this input. The returned function holds the
    // source itself, as it runs only when the row is reached.
    const auto input = [](std::shared_ptr<ZQSpeakerSource> source) {
        return [source](PlaybackStateHandlers &t) { t.speaker->setConnectionSource(source); };
    };
    // The source is created when the step runs. Its connection status decides whether a USB
    // playback answer may change the item: "pause" gives 2 when connected and is ignored without a
    // playable file, though the post goes out either way.
    const auto usbWithStatus = [](int status) {
        return [status](PlaybackStateHandlers &t) {
            auto usb = std::make_shared<ZQUsbSpeakerSource>();
            usb->setConnectionStatus(status);
            t.speaker->setConnectionSource(usb);
        };
    };
    // Makes a check for the seeded item's status. The rows show "resume" as 1, "pause" as 2,
    // "disable" as 4 and a refused playback answer as 6.
    const auto status = [](int expected) {
        return [expected](PlaybackStateHandlers &, const std::shared_ptr<ZQMusicItem> &i) {
            EXPECT_EQ(i->playbackStatus(), expected);
        };
    };
    const auto dlna = std::make_shared<ZQWifiSpeakerSource>();
    dlna->setSubMode(kZQSpeakerSubModeDLNA);

    struct Case
    {
        const char *name;
        // May be empty, in which case the row runs with the plain source set in the loop.
        Setup setup;
        bool itemPlaying;
        QString answer;
        // Gets the seeded item even when it was taken out of the record. It may be empty where the
        // loop's own checks are enough.
        Check check;
        // The complete list in order; an empty one demands that nothing is posted for this
        // speaker.
        QStringList posts;
    };
    const Case cases[] = {
        {"PlayStatus wifi while the sub mode is cp", input(std::make_shared<ZQWifiSpeakerSource>()), true,
         uicAnswer("PlayStatus", "ok", "<function>wifi</function><playstatus>pause</playstatus>"), status(0),
         {kDidChange}},
        {"PlayStatus wifi while the sub mode is dlna", input(dlna), true,
         uicAnswer("PlayStatus", "ok", "<function>wifi</function><playstatus>pause</playstatus>"), status(2),
         {kDidChange}},
        {"PlayStatus usb", input(std::make_shared<ZQSpeakerSource>()), true,
         uicAnswer("PlayStatus", "ok", "<function>usb</function><playstatus>resume</playstatus>"), status(1),
         {kDidChange}},
        {"PlayStatus refused", nullptr, true, uicAnswer("PlayStatus", "ng", "<errmessage>x</errmessage>"), status(0),
         {kUICRepeatModeErrorNotification}},
        {"UsbPlaybackStatus without a playable file", usbWithStatus(kZQSourceConnectedNoFile), true,
         uicAnswer("UsbPlaybackStatus", "ok", "<playstatus>pause</playstatus>"), status(0),
         {kUICPlaybackStatusNotification}},
        {"UsbPlaybackStatus connected", usbWithStatus(kZQSourceConnected), true,
         uicAnswer("UsbPlaybackStatus", "ok", "<playstatus>pause</playstatus>"), status(2),
         {kUICPlaybackStatusNotification}},
        {"PlaybackStatus", nullptr, true, uicAnswer("PlaybackStatus", "ok", "<playstatus>disable</playstatus>"),
         status(4), {kUICPlaybackStatusNotification}},
        {"PlaybackStatus refused", nullptr, true, uicAnswer("PlaybackStatus", "ng", "<errmessage>x</errmessage>"),
         status(6), {kUICPlaybackStatusNotification}},
        {"PlaybackStatus refused, nothing playing", nullptr, false,
         uicAnswer("PlaybackStatus", "ng", "<errmessage>x</errmessage>"), nullptr, {kUICPlaybackStatusNotification}},
        {"UsbTrickMode refused", nullptr, true, uicAnswer("UsbTrickMode", "ng", ""), status(6),
         {kUICPlaybackStatusNotification}},
        {"UsbTrickMode", nullptr, true, uicAnswer("UsbTrickMode", "ok", "<playstatus>pause</playstatus>"), status(0),
         {}},
        {"MusicPlayTime", nullptr, true, uicAnswer("MusicPlayTime", "ok", "<playtime>42</playtime>"),
         [](PlaybackStateHandlers &, const std::shared_ptr<ZQMusicItem> &i) { EXPECT_EQ(i->playtime(), 42.0); },
         {kUICMusicPlayTimeNotification}},
        {"MusicPlayTime of another client", nullptr, true,
         uicAnswer("MusicPlayTime", "ok", "<playtime>42</playtime>", requestId("GetCurrentPlayTime", "other-host")),
         [](PlaybackStateHandlers &, const std::shared_ptr<ZQMusicItem> &i) { EXPECT_EQ(i->playtime(), 7.0); }, {}},
        {"RepeatMode all, only the music info set", nullptr, false,
         uicAnswer("RepeatMode", "ok", "<repeat>all</repeat>"),
         [](PlaybackStateHandlers &t, const std::shared_ptr<ZQMusicItem> &) {
             // "all" is stored as 1. No item plays in this row, so the music info is the only
             // place to take it.
             EXPECT_EQ(t.record()->musicInfo()->repeatMode(), 1);
         },
         {kUICRepeatModeNotification}},
        {"ShuffleMode on", nullptr, true, uicAnswer("ShuffleMode", "ok", "<shuffle>on</shuffle>"),
         [](PlaybackStateHandlers &t, const std::shared_ptr<ZQMusicItem> &i) {
             // "on" has to reach both the item and the music info.
             EXPECT_EQ(i->shuffleMode(), 1);
             EXPECT_EQ(t.record()->musicInfo()->shuffleMode(), 1);
         },
         {kUICShuffleModeNotification}},
        {"UsbRepeatMode leaves the music info", nullptr, true, uicAnswer("UsbRepeatMode", "ok", "<repeat>1</repeat>"),
         [](PlaybackStateHandlers &t, const std::shared_ptr<ZQMusicItem> &i) {
             // The USB variant changes only the item; the music info keeps its 0.
             EXPECT_EQ(i->repeatMode(), 1);
             EXPECT_EQ(t.record()->musicInfo()->repeatMode(), 0);
         },
         {kUICRepeatModeNotification}},
        {"EndPlaybackEvent", nullptr, true, uicAnswer("EndPlaybackEvent", "ok", ""),
         [](PlaybackStateHandlers &t, const std::shared_ptr<ZQMusicItem> &i) {
             // The end of playback keeps the item in place but stops it: status 3, with the play
             // time going from 7 back to 0.
             EXPECT_EQ(t.item(), i);
             EXPECT_EQ(i->playbackStatus(), 3);
             EXPECT_EQ(i->playtime(), 0.0);
         },
         {kUICPlaybackStatusNotification}},
        {"StopPlaybackEvent", nullptr, true, uicAnswer("StopPlaybackEvent", "ok", ""), status(0),
         {kUICStopPlaybackEventNotification}},
        {"LastMusicEvent", nullptr, true, uicAnswer("LastMusicEvent", "ok", ""), status(0),
         {kUICLastMusicEventNotification}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All rows share one speaker, so the source is reset first; otherwise a row without a
        // set-up would run with the input of the row before.
        speaker->setConnectionSource(std::make_shared<ZQSpeakerSource>());
        const auto seeded = playing("o1");
        seeded->setPlaybackStatus(0);
        seeded->setPlaytime(7);
        // Only the item is removed. The music info from playing() stays, which the RepeatMode row
        // relies on.
        if (!c.itemPlaying)
            record()->setMusicItem(nullptr);
        // Calling an empty std::function throws, so both the set-up and the check are tested
        // before use.
        if (c.setup)
            c.setup(*this);
        // Starts after the seeding and the set-up, so their posts do not count against the row.
        qm::test::NotificationRecorder recorder({});
        runAnswer(c.answer, speaker);
        EXPECT_EQ(posted(recorder), c.posts);
        // The answer must not bring an item back, and it must not touch the one that was taken
        // out.
        if (!c.itemPlaying) {
            EXPECT_FALSE(item());
            EXPECT_EQ(seeded->playbackStatus(), 0);
        }
        if (c.check)
            c.check(*this, seeded);
    }
}
