// A service's stream on the speaker: the radio information starts or refreshes the now-playing
// item, empties the queue for station-like services, stops on "Unknown" and on other inputs; the
// player command outcomes adjust the playing item only while one plays and post the service's keys.

#include "HandlerFixtures.h"

#include "model/speaker/ZQSpeakerSource.h"
#include "support/NotificationRecorder.h"

#include <functional>
#include <optional>

using qm::test::cpmAnswer;
using qm::test::requestId;
using qm::test::runAnswer;
using qm::test::SentLogSpeaker;

namespace {

const QString kDidChange = kMusicItemDidChangeNotification;
const QString kNewItem = kNewMusicItemDidSetNotification;
const QString kRadioInfo = kCPMRadioInfoNotification;
const QString kQueue = kCPMQueuelistchangedNotification;

// Each test gets a fresh speaker, while the rows of a table share one. The checks tell a replaced
// item from a refreshed one by comparing the pointer kept from before the answer with the one the
// speaker holds now.
class ServiceNowPlayingHandlers : public ::testing::Test
{
public: // the case tables' checks take the fixture
    // The speaker member is initialised before this body runs, although it is declared at the end
    // of the class.
    ServiceNowPlayingHandlers() { speaker->setConnectionSource(std::make_shared<ZQWifiSpeakerSource>()); }
    // Work still queued is finished while the fixture's speaker exists.
    void TearDown() override { qm::test::drainQueues(); }

    std::shared_ptr<ZQMixedMusicItem> record() const { return speaker->mixedMusicItem(); }
    // Looks the item up anew on each call, so after an answer it shows a replacement or null, not
    // the item a test started with.
    std::shared_ptr<ZQMusicItem> item() const { return record()->musicItem(); }
    std::shared_ptr<ZQQueuelist> queue() const { return speaker->queuelist(); }
    // A service stream playing, with two entries queued.
    std::shared_ptr<ZQMusicItem> streaming(const QString &mediaId, int streamType = 0)
    {
        // Sets the starting state before each table row and returns the item, which the caller
        // keeps for comparison even after the speaker has dropped it.
        auto playing = std::make_shared<ZQMusicItem>();
        playing->setMediaId(mediaId);
        playing->setStreamType(streamType);
        // Rating 5 and position 30 are starting values the tables look for afterwards: a 5 or a 30
        // still there means the answer left the field alone.
        playing->setSongRating(5);
        playing->setPlaytime(30);
        playing->setPlaybackStatus(0);
        record()->setMusicItem(playing);
        // The radio information carries the same media id as the item, so an answer with that id
        // counts as the same stream and one with another id as a new one.
        auto radio = std::make_shared<ZQRadioInfo>();
        radio->setMediaId(mediaId);
        record()->setRadioInfo(radio);
        // Takes away the music information an earlier row may have set. Rows that need it must set
        // it after this call.
        record()->setMusicInfo(nullptr);
        // The queue isn't emptied first. The tables only ask whether it is empty, apart from the
        // first radio information row, which expects exactly two entries and runs on a fresh
        // queue.
        queue()->addItems({entry("q1"), entry("q2")});
        // Starts as false, so a true seen later was set while the answer was handled.
        queue()->setClearQueue(false);
        return playing;
    }
    static std::shared_ptr<ZQMusicItem> entry(const QString &mediaId)
    {
        auto e = std::make_shared<ZQMusicItem>();
        e->setMediaId(mediaId);
        return e;
    }
    // The names posted for this speaker, in order.
    QStringList posted(const qm::test::NotificationRecorder &recorder) const
    {
        // Leaves out notifications posted for other objects; the order of the rest is part of what
        // the tests compare.
        return qm::test::postedFor(recorder, speaker.get());
    }

    std::shared_ptr<SentLogSpeaker> speaker = SentLogSpeaker::at("127.0.0.3");
};

// Builds a successful answer without a request id. An empty media id gives an empty element, which
// is how the rows express "no stream". The extra text goes in as it stands, so it must already be
// valid XML with its entities escaped.
QString radioInfo(const QString &cpname, const QString &mediaId, const QString &more = QString())
{
    return cpmAnswer("RadioInfo", "ok", "<cpname>" + cpname + "</cpname><mediaid>" + mediaId + "</mediaid>" + more);
}

} // namespace

TEST_F(ServiceNowPlayingHandlers, RadioInfoTable)
{
    using Check = std::function<void(ServiceNowPlayingHandlers &, const std::shared_ptr<ZQMusicItem> &before)>;
    // One row holds the state before the answer, the answer itself and what must follow from it.
    struct Case
    {
        const char *name;
        // With 1 the item playing before counts as a station, and then even a Deezer stream
        // empties the queue.
        int streamTypeBefore;
        QString input;   // function mode of the speaker's input
        // Music information stands for the speaker's own playback, which an answer without a
        // stream must not clear.
        bool withMusicInfo;
        QString answer;
        // Compared as a whole list, so the order counts as well as the names; an empty list means
        // nothing may be posted.
        QStringList posts;
        bool queueEmptied; // else kept, flag reset (or untouched when nothing is posted)
        // Null where the posts and the queue say enough.
        Check check;
        // Stands last and has a default, so only the rows that refresh a Pandora or TuneIn item
        // need to name it.
        QString cpnameBefore = QString(); // of the item playing before
    };
    // For rows where the item must stay the same object and nothing more about it is checked.
    const auto sameItem = [](ServiceNowPlayingHandlers &t, const std::shared_ptr<ZQMusicItem> &before) {
        EXPECT_EQ(t.item(), before);
    };
    const Case cases[] = {
        {"Unknown changes nothing", 0, "wifi", false, radioInfo("Unknown", "n1", "<title>x</title>"), {}, false,
         [](ServiceNowPlayingHandlers &t, const std::shared_ptr<ZQMusicItem> &before) {
             EXPECT_EQ(t.item(), before);
             // The answer did carry a title, "x", so the empty title shows that it was ignored.
             EXPECT_EQ(before->title(), QStringLiteral(""));
             EXPECT_EQ(t.queue()->items().size(), 2);
         }},
        {"TuneIn: description, station, position 0", 0, "wifi", false,
         radioInfo("TuneIn", "t1",
                   "<title>Jazz\nFM</title><artist>nobody</artist><description>Smooth &amp; easy</description>"
                   "<streamtype>track</streamtype><presetindex>3</presetindex>"),
         {kQueue, kNewItem, kDidChange, kRadioInfo}, true,
         [](ServiceNowPlayingHandlers &t, const std::shared_ptr<ZQMusicItem> &before) {
             const auto now = t.item();
             // A new media id, "t1" after "m1", gives a new item object. A failed assertion here
             // leaves only this lambda; the table goes on.
             ASSERT_NE(now, before);
             // The line break is taken out without a space in its place, so "Jazz" and "FM" run
             // together.
             EXPECT_EQ(now->title(), QStringLiteral("JazzFM"));
             // For TuneIn the description is shown as the artist, with its entity decoded, and the
             // artist "nobody" is passed over.
             EXPECT_EQ(now->artist(), QStringLiteral("Smooth & easy"));
             // The type is 1 although the answer says "track".
             EXPECT_EQ(now->streamType(), 1);
             EXPECT_EQ(now->playtime(), 0.0);
             // The content id is taken from the preset index.
             EXPECT_EQ(now->contentId(), QStringLiteral("3"));
             EXPECT_EQ(now->cpname(), QStringLiteral("TuneIn"));
             EXPECT_EQ(t.record()->radioInfo()->mediaId(), QStringLiteral("t1"));
         }},
        {"Deezer without a status is playing and keeps the queue", 0, "wifi", false,
         radioInfo("Deezer", "d1", "<artist>Band</artist><album>A &amp; B</album><tracklength>215</tracklength>"),
         {kNewItem, kDidChange, kRadioInfo}, false,
         [](ServiceNowPlayingHandlers &t, const std::shared_ptr<ZQMusicItem> &) {
             // With no play status in the answer the item counts as playing, which is 0; "pause"
             // gives 2 in a later row.
             EXPECT_EQ(t.item()->playbackStatus(), 0);
             EXPECT_EQ(t.item()->artist(), QStringLiteral("Band"));
             // The album keeps the entity as it was sent, unlike TuneIn's description above.
             EXPECT_EQ(t.item()->album(), QStringLiteral("A &amp; B"));
             EXPECT_EQ(t.item()->length(), 215.0);
             EXPECT_EQ(t.item()->feedbackStatus(), 2);
         }},
        {"iHeartRadio empties the queue", 0, "wifi", false, radioInfo("iHeartRadio", "h1"),
         {kQueue, kNewItem, kDidChange, kRadioInfo}, true, nullptr},
        {"a station playing before empties the queue for any service", 1, "wifi", false, radioInfo("Deezer", "d2"),
         {kQueue, kNewItem, kDidChange, kRadioInfo}, true, nullptr},
        {"the same stream refreshes the item", 0, "wifi", false,
         radioInfo("Deezer", "m1", "<title>Again</title><playstatus>pause</playstatus><songrating>1</songrating>"),
         {kDidChange, kRadioInfo}, false,
         [](ServiceNowPlayingHandlers &t, const std::shared_ptr<ZQMusicItem> &before) {
             // The media id is the one already playing, so the item is updated in place and no
             // new-item notification is posted.
             EXPECT_EQ(t.item(), before);
             EXPECT_EQ(before->title(), QStringLiteral("Again"));
             EXPECT_EQ(before->playbackStatus(), 2);
             EXPECT_EQ(before->songRating(), 1);
             // The position survives a refresh: it is still the 30 set before the answer. Pandora
             // and its reset to 0 come further down.
             EXPECT_EQ(before->playtime(), 30.0);
         }},
        {"another input posts only the change", 0, "bt", false, radioInfo("Deezer", "d3", "<title>x</title>"),
         {kDidChange, kRadioInfo}, false,
         [](ServiceNowPlayingHandlers &t, const std::shared_ptr<ZQMusicItem> &before) {
             // On Bluetooth input the change is announced, yet the item is neither replaced nor
             // given the new title.
             EXPECT_EQ(t.item(), before);
             EXPECT_EQ(before->title(), QStringLiteral(""));
         }},
        {"another input still empties a station-like queue", 0, "bt", false, radioInfo("Pandora", "p3"),
         {kQueue, kDidChange, kRadioInfo}, true, sameItem},
        {"no stream clears the item", 0, "wifi", false, radioInfo("Deezer", ""), {kDidChange, kRadioInfo}, false,
         [](ServiceNowPlayingHandlers &t, const std::shared_ptr<ZQMusicItem> &) {
             // An empty media id ends a Deezer stream: the item and the radio information both go.
             EXPECT_FALSE(t.item());
             EXPECT_FALSE(t.record()->radioInfo());
         }},
        {"no stream keeps the speaker's own playback", 0, "wifi", true, radioInfo("Deezer", ""), {kRadioInfo}, false,
         [](ServiceNowPlayingHandlers &t, const std::shared_ptr<ZQMusicItem> &before) {
             // The speaker's own playback keeps its item and no change is posted, but the radio
             // information is still cleared.
             EXPECT_EQ(t.item(), before);
             EXPECT_FALSE(t.record()->radioInfo());
         }},
        {"Spotify without a media id starts a stream", 0, "wifi", false,
         radioInfo("Spotify", "", "<title>Song</title>"), {kNewItem, kDidChange, kRadioInfo}, false,
         [](ServiceNowPlayingHandlers &t, const std::shared_ptr<ZQMusicItem> &) {
             // The same empty media id that ends a Deezer stream starts one for Spotify, and the
             // new item keeps the empty id.
             EXPECT_EQ(t.item()->title(), QStringLiteral("Song"));
             EXPECT_EQ(t.item()->mediaId(), QStringLiteral(""));
         }},
        {"Pandora stays at position 0", 0, "wifi", false, radioInfo("Pandora", "m1"), {kQueue, kDidChange, kRadioInfo},
         true,
         [](ServiceNowPlayingHandlers &t, const std::shared_ptr<ZQMusicItem> &before) {
             // A refresh of the same stream, but here the position goes from 30 to 0 and the queue
             // is emptied, where the Deezer refresh left both alone.
             EXPECT_EQ(t.item(), before);
             EXPECT_EQ(before->playtime(), 0.0);
         },
         "Pandora"},
        {"a TuneIn stream shows its description", 0, "wifi", false,
         radioInfo("TuneIn", "m1", "<artist>nobody</artist><description>News</description>"),
         {kQueue, kDidChange, kRadioInfo}, true,
         [](ServiceNowPlayingHandlers &t, const std::shared_ptr<ZQMusicItem> &before) {
             // The description replaces the artist on a refresh too, not only when a stream
             // starts.
             EXPECT_EQ(t.item(), before);
             EXPECT_EQ(before->artist(), QStringLiteral("News"));
         },
         "TuneIn"},
        {"BugsMusic posts its message", 0, "wifi", false, radioInfo("BugsMusic", "b1", "<excmessage>hello</excmessage>"),
         {kNewItem, kBugsMusicExecMessageNotification, kDidChange, kRadioInfo}, false,
         [](ServiceNowPlayingHandlers &t, const std::shared_ptr<ZQMusicItem> &) {
             // The message is stored on the item and also announced, after the new item and before
             // the change.
             EXPECT_EQ(t.item()->BugsMessage(), QStringLiteral("hello"));
         }},
        {"another client's query is dropped", 0, "wifi", false,
         cpmAnswer("RadioInfo", "ok", "<cpname>Deezer</cpname><mediaid>d9</mediaid>", requestId("GetRadioInfo", "other")),
         {}, false, sameItem},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every row starts from "m1", so an answer naming "m1" is a refresh and a different id
        // that isn't empty is another stream.
        const auto before = streaming("m1", c.streamTypeBefore);
        before->setCpname(c.cpnameBefore);
        // Has to follow streaming(), which sets the music information to null.
        if (c.withMusicInfo)
            record()->setMusicInfo(std::make_shared<ZQMusicInfo>());
        // Set for each row, as the speaker is shared and would otherwise keep the input of the row
        // before. It happens before the recorder exists, so anything it posts isn't counted.
        speaker->setConnectionSource(ZQSpeakerSourceFactory::sourceFromString(c.input));
        // An empty list of names records without a filter on the name, so an unexpected
        // notification shows up as well.
        qm::test::NotificationRecorder recorder({});
        runAnswer(c.answer, speaker);
        EXPECT_EQ(posted(recorder), c.posts);
        // Both item notifications must carry the item from before the answer as the old one. On a
        // refresh that is the very object still playing.
        for (const auto &r : recorder.records()) {
            if (r.name == kNewItem || r.name == kDidChange) {
                EXPECT_EQ(r.userInfo.value(kZQServiceOldMusicItemKey).value<std::shared_ptr<ZQMusicItem>>(), before);
            }
        }
        EXPECT_EQ(queue()->items().isEmpty(), c.queueEmptied);
        // Rows that post nothing say nothing about this flag, so it is checked only for the
        // others.
        if (!c.posts.isEmpty()) {
            EXPECT_EQ(queue()->clearQueue(), c.queueEmptied);
        }
        if (c.check)
            c.check(*this, before);
    }
}

// The error code decides what a refused radio information does to the stream. In these rows 70
// pauses, 72 only reports and 9 ends the stream, while music information on the speaker protects
// the item. The error itself is posted last in each case.
TEST_F(ServiceNowPlayingHandlers, RadioInfoFailuresByCode)
{
    struct Case
    {
        const char *name;
        QString code;
        bool withMusicInfo;
        QStringList posts;
        bool itemKept, radioInfoKept;
        // Playback status of the item from before the answer, which starts at 0; only the plain 70
        // row moves it, to 2.
        int status;
    };
    // With code 9 and the speaker's own playback the item stays but the radio information still
    // goes, so the two flags differ in that row.
    const Case cases[] = {
        {"70 pauses", "70", false, {kCPMPlaybackStatusNotification, kZQPlaybackErrorNotification}, true, true, 2},
        {"70 with the speaker's own playback", "70", true, {kZQPlaybackErrorNotification}, true, true, 0},
        {"72 only reports", "72", false, {kZQPlaybackErrorNotification}, true, true, 0},
        {"another code ends the stream", "9", false, {kDidChange, kZQPlaybackErrorNotification}, false, false, 0},
        {"another code keeps the speaker's own playback", "9", true, {kZQPlaybackErrorNotification}, true, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = streaming("m1");
        if (c.withMusicInfo)
            record()->setMusicInfo(std::make_shared<ZQMusicInfo>());
        qm::test::NotificationRecorder recorder({});
        runAnswer(cpmAnswer("RadioInfo", "ng", "<errcode>" + c.code + "</errcode><errmessage>Gone &amp; done</errmessage>"),
                  speaker);
        EXPECT_EQ(posted(recorder), c.posts);
        EXPECT_EQ(item() == before, c.itemKept);
        EXPECT_EQ(bool(record()->radioInfo()), c.radioInfoKept);
        // Read through the kept pointer, so it also works in the row where the speaker has let the
        // item go.
        EXPECT_EQ(before->playbackStatus(), c.status);
        // The whole map is compared: the message with its entity decoded, and no error code beside
        // it.
        EXPECT_EQ(recorder.records().back().userInfo,
                  (QVariantMap{{kZQErrorMessageKey, QStringLiteral("Gone & done")}}));
    }
}

TEST_F(ServiceNowPlayingHandlers, LikesRateThePlayingItemWithTheServicesKey)
{
    struct Case
    {
        QString service, status;
        bool playing;
        // A 5 here means the rating was left alone, since streaming() sets 5.
        int rating; // the song rating afterwards (5 before)
        QVariantMap info;
    };
    // Rating and message don't depend on each other. Pandora takes -1 as a rating while Deezer
    // leaves the 5 in place for it and accepts 1. iHeartRadio's "0" changes no rating but is still
    // passed on under its key. Deezer has no key, so its map is empty.
    const Case cases[] = {
        {"Pandora", "-1", true, -1, {{kZQCPMPandoraLikeStatusMessageKey, "-1"}}},
        {"Pandora", "1", true, 1, {{kZQCPMPandoraLikeStatusMessageKey, "1"}}},
        {"8tracks", "0", true, 0, {{kZQCPM8TracksLikeStatusMessageKey, "0"}}},
        {"Deezer", "-1", true, 5, {}},
        {"Deezer", "1", true, 1, {}},
        {"iHeartRadio", "0", true, 5, {{kZQCPMiHeartRadioLikeStatusMessageKey, "0"}}},
        {"Wisp Music", "1", true, 1, {{kZQCPMWispMusicLikeStatusMessageKey, "1"}}},
        {"MelOn", "1", true, 1, {{kZQCPMMelOnLikeStatusMessageKey, "1"}}},
        {"Deezer", "1", false, 5, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.service + " " + c.status).toStdString());
        const auto rated = streaming("m1");
        // Removed only after streaming() has returned the item, so the test can still see that its
        // rating stayed at 5.
        if (!c.playing)
            record()->setMusicItem(nullptr);
        qm::test::NotificationRecorder recorder({});
        runAnswer(cpmAnswer("LikeStatus", "ok", "<likestatus>" + c.status + "</likestatus><cpname>" + c.service + "</cpname>"),
                  speaker);
        EXPECT_EQ(rated->songRating(), c.rating);
        // An assertion, because the next line reads the first record.
        ASSERT_EQ(posted(recorder), QStringList{kCPMLikeStatusNotification});
        EXPECT_EQ(recorder.records()[0].userInfo, c.info);
    }
}

// A refusal is matched to the client through the request id. The general error is posted when the
// id carries this client's name or there is no id at all. Pandora's own notification is posted
// whichever client asked.
TEST_F(ServiceNowPlayingHandlers, ARefusedLikeIsShownToTheClientThatAsked)
{
    struct Case
    {
        const char *name;
        QString service, identifier;
        QStringList posts;
    };
    // The name this speaker's socket goes by; a request id built with it marks the answer as one
    // to our own request.
    const QString mine = speaker->clientSocketMobileName();
    const Case cases[] = {
        {"Pandora, this client", "Pandora", requestId("SetLikeStatus", mine),
         {kZQCPMPandoraLikeStatusErrorMessageKey, kCPMLikeStatusErrorNotification}},
        {"Pandora, another client", "Pandora", requestId("SetLikeStatus", "other"), {kZQCPMPandoraLikeStatusErrorMessageKey}},
        {"Deezer, another client", "Deezer", requestId("SetLikeStatus", "other"), {}},
        {"Deezer, an event", "Deezer", QString(), {kCPMLikeStatusErrorNotification}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        qm::test::NotificationRecorder recorder({});
        runAnswer(cpmAnswer("LikeStatus", "ng",
                            "<cpname>" + c.service + "</cpname><errcode>3</errcode><errmessage>No &amp; no</errmessage>",
                            c.identifier),
                  speaker);
        EXPECT_EQ(posted(recorder), c.posts);
        // Each notification of a refusal carries the same three values, so Pandora's two are held
        // to one map. Where nothing is posted the loop has nothing to check.
        for (const auto &r : recorder.records())
            EXPECT_EQ(r.userInfo, (QVariantMap{{kZQErrorMessageKey, "No & no"}, {kZQErrorCodeKey, "3"},
                                               {kZQCPNameKey, c.service}}));
    }
}

// Each row plays one answer to a player command against an item whose status is 4, then checks the
// posts, the data of the first one and, where given, the item.
TEST_F(ServiceNowPlayingHandlers, PlayerCommandOutcomes)
{
    using Check = std::function<void(const std::shared_ptr<ZQMusicItem> &playing)>;
    struct Case
    {
        const char *name;
        QString answer;
        bool playing;
        QStringList posts;
        // Empty optional and empty map differ: without a value the data isn't checked, as in the
        // rows that post nothing, while an empty map demands a notification that carries no data.
        std::optional<QVariantMap> info; // of the first post
        Check check;
    };
    const QString mine = speaker->clientSocketMobileName();
    // Some refusals post the message alone and others the code as well, though both kinds are
    // built from the same failure text. The entity in that text must arrive decoded.
    const QVariantMap message{{kZQErrorMessageKey, "x & y"}};
    const QVariantMap messageAndCode{{kZQErrorMessageKey, "x & y"}, {kZQErrorCodeKey, "12"}};
    const QString failure = "<errmessage>x &amp; y</errmessage><errcode>12</errcode>";
    // Makes a check for one expected status. The number is captured by value because the returned
    // lambda is used after this call has ended.
    const auto status = [](int expected) {
        return [expected](const std::shared_ptr<ZQMusicItem> &i) { EXPECT_EQ(i->playbackStatus(), expected); };
    };
    // The expected explanation joins these fields in a fixed layout: number and title on one line,
    // the length below, an empty line, then artist and performers, giving "7 Air & Water", "4:01",
    // "", "Quartet", "A, B".
    const QString qobuz = "<cpname>Qobuz</cpname><tracknumber>7</tracknumber><title>Air &amp; Water</title>"
                          "<tracklength>4:01</tracklength><artist>Quartet</artist><performers>A, B</performers>";
    // From a status of 4, "pause" gives 2 and a refused PlaybackStatus gives 6. A refused skip
    // goes back to 0, as the stream plays on, but the same refusal meant for another client leaves
    // the 4 and posts nothing. Pandora's timeout text turns the refusal into an error notification
    // with that text as its message. A refused bookmark is posted under a separate name for
    // Pandora.
    const Case cases[] = {
        {"PlaybackStatus", cpmAnswer("PlaybackStatus", "ok", "<playstatus>pause</playstatus>"), true,
         {kCPMPlaybackStatusNotification}, QVariantMap{}, status(2)},
        {"PlaybackStatus refused", cpmAnswer("PlaybackStatus", "ng", failure), true, {kCPMPlaybackStatusNotification},
         QVariantMap{}, status(6)},
        {"PlaybackStatus: Pandora asks whether anybody listens",
         cpmAnswer("PlaybackStatus", "ng", "<cpname>Pandora</cpname><playbacktimeout>Are you still there?</playbacktimeout>"),
         true, {kCPMPlaybackStatusErrorNotification}, QVariantMap{{kZQErrorMessageKey, "Are you still there?"}}, status(6)},
        {"PlayerInfo 15014", cpmAnswer("PlayerInfo", "ok", "<errcode>15014</errcode>"), true,
         {QStringLiteral("CPMPlayerInfoNotification")}, QVariantMap{}, nullptr},
        {"PlayerInfo other code", cpmAnswer("PlayerInfo", "ok", "<errcode>1</errcode>"), true, {}, std::nullopt, nullptr},
        {"PlayerInfo refused", cpmAnswer("PlayerInfo", "ng", failure), true, {kCPMShowPopupErrorNotification}, message,
         nullptr},
        {"SkipInfo iHeartRadio", cpmAnswer("SkipInfo", "ok", "<cpname>iHeartRadio</cpname><skipstatus>2</skipstatus>"),
         true, {kCPMSkipInfoNotification}, QVariantMap{{kZQCPMiHeartSkipStatusMessageKey, "2"}}, nullptr},
        {"SkipInfo Deezer", cpmAnswer("SkipInfo", "ok", "<cpname>Deezer</cpname><skipstatus>2</skipstatus>"), true,
         {kCPMSkipInfoNotification}, QVariantMap{}, nullptr},
        {"SkipInfo refused plays on", cpmAnswer("SkipInfo", "ng", failure), true, {kCPMSkipCurrentTrackErrorNotification},
         messageAndCode, status(0)},
        {"SkipInfo refused, nothing playing", cpmAnswer("SkipInfo", "ng", failure), false,
         {kCPMSkipCurrentTrackErrorNotification}, messageAndCode, nullptr},
        {"SkipInfo of another client", cpmAnswer("SkipInfo", "ng", failure, requestId("SetSkipCurrentTrack", "other")),
         true, {}, std::nullopt, status(4)},
        {"SetSkipCurrentTrack", cpmAnswer("SetSkipCurrentTrack", "ok", "<cpname>Deezer</cpname><skipstatus>1</skipstatus>"),
         true, {QStringLiteral("CPMSetSkipCurrentTrackNotification")},
         QVariantMap{{kZQCPMiHeartSkipStatusMessageKey, "1"}}, nullptr},
        {"SetSkipCurrentTrack refused", cpmAnswer("SetSkipCurrentTrack", "ng", failure), true,
         {kCPMTrackExplainErrorNotification}, message, nullptr},
        {"RepeatMode", cpmAnswer("RepeatMode", "ok", "<repeatmode>all</repeatmode>"), true, {kCPMRepeatModeNotification},
         QVariantMap{}, [](const std::shared_ptr<ZQMusicItem> &i) { EXPECT_EQ(i->repeatMode(), 1); }},
        {"RepeatMode refused", cpmAnswer("RepeatMode", "ng", failure), true, {kCPMRepeatModeErrorNotification}, message,
         nullptr},
        {"ToggleShuffle", cpmAnswer("ToggleShuffle", "ok", "<shufflemode>on</shufflemode>"), true,
         {kCPMToggleShuffleNotification}, QVariantMap{},
         [](const std::shared_ptr<ZQMusicItem> &i) { EXPECT_EQ(i->shuffleMode(), 1); }},
        {"ToggleShuffle refused", cpmAnswer("ToggleShuffle", "ng", failure), true, {kCPMToggleShuffleErrorNotification},
         message, nullptr},
        {"SetLikeMix 8tracks", cpmAnswer("SetLikeMix", "ok", "<cpname>8tracks</cpname><mixlikestatus>1</mixlikestatus>"),
         true, {QStringLiteral("CPMSetLikeMixNotification")},
         QVariantMap{{kZQCPM8TracksMixLikeStatusMessageKey, "1"}},
         [](const std::shared_ptr<ZQMusicItem> &i) { EXPECT_EQ(i->mixRating(), 1); }},
        {"SetLikeMix refused for this client", cpmAnswer("SetLikeMix", "ng", failure, requestId("SetLikeMix", mine)),
         true, {kCPMLikeStatusErrorNotification}, message, nullptr},
        {"SetLikeMix refused for another client",
         cpmAnswer("SetLikeMix", "ng", failure, requestId("SetLikeMix", "other")), true, {}, std::nullopt, nullptr},
        {"TrackExplain Qobuz", cpmAnswer("TrackExplain", "ok", qobuz), true, {kCPMTrackExplainNotification},
         QVariantMap{{kZQCPMQobuzTrackExplainMessageKey, "7 Air & Water\n4:01\n\nQuartet\nA, B"}, {"SelectedCPName", "Qobuz"}},
         nullptr},
        {"TrackExplain Pandora",
         cpmAnswer("TrackExplain", "ok", "<cpname>Pandora</cpname><trackexplain>Because &amp; so</trackexplain>"), true,
         {kCPMTrackExplainNotification},
         QVariantMap{{kZQCPMPandoraTrackExplainMessageKey, "Because & so"}, {"SelectedCPName", "Pandora"}}, nullptr},
        {"TrackExplain Deezer", cpmAnswer("TrackExplain", "ok", "<cpname>Deezer</cpname>"), true,
         {kCPMTrackExplainNotification}, QVariantMap{}, nullptr},
        {"TrackExplain of another client", cpmAnswer("TrackExplain", "ok", qobuz, requestId("WhyThisTrack", "other")),
         true, {}, std::nullopt, nullptr},
        {"TrackExplain refused", cpmAnswer("TrackExplain", "ng", failure), true, {kCPMTrackExplainErrorNotification},
         message, nullptr},
        {"BookmarkSong", cpmAnswer("BookmarkSong", "ok", ""), true, {kCPMBookmarkSongNotification}, QVariantMap{}, nullptr},
        {"BookmarkSong refused by Pandora", cpmAnswer("BookmarkSong", "ng", failure + "<cpname>Pandora</cpname>"), true,
         {kCPMPandoraBookmarkSongErrorNotification}, messageAndCode, nullptr},
        {"BookmarkSong refused", cpmAnswer("BookmarkSong", "ng", failure + "<cpname>Deezer</cpname>"), true,
         {kCPMBookmarkSongErrorNotification}, messageAndCode, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto playing = streaming("m1");
        // Differs from each status the checks expect after a change, 0, 2 and 6, so a status that
        // was never touched can't pass for one that was set.
        playing->setPlaybackStatus(4);
        // The item is detached from the speaker but kept here, to show that an answer with nothing
        // playing doesn't reach it.
        if (!c.playing)
            record()->setMusicItem(nullptr);
        qm::test::NotificationRecorder recorder({});
        runAnswer(c.answer, speaker);
        EXPECT_EQ(posted(recorder), c.posts);
        // The test for an empty list keeps a missing notification, already reported by the line
        // above, from becoming a read past the end.
        if (c.info && !recorder.records().empty()) {
            EXPECT_EQ(recorder.records()[0].userInfo, *c.info);
        }
        // With nothing playing, a refused skip still posts its error but must not set the old item
        // to 0.
        if (!c.playing) {
            EXPECT_EQ(playing->playbackStatus(), 4);
        }
        // Gets the item the row started with, not one looked up again on the speaker.
        if (c.check)
            c.check(playing);
    }
}
