// Favourites and the maker's own service's library: per-service status keys, the 8tracks name for
// the other services' removals, the like status raising the rating only while an item plays, and
// answers to other clients' requests kept out.

#include "HandlerFixtures.h"

#include "support/NotificationRecorder.h"

using qm::test::cpmAnswer;
using qm::test::NotificationRecorder;
using qm::test::requestId;
using qm::test::runAnswer;

namespace {

// Runs prepared CPM answers through the handlers for one speaker and compares the posts that
// follow, by name and user info, with tables of expected cases. playing() supplies the item whose
// rating a like status may change, and posted() narrows a recorder to this speaker's posts. The
// recorder has to exist before the answer runs. The table loops make a new one for each case, so
// the posts of one case are not counted in the next.
class FavouriteHandlers : public qm::test::ServiceHandlersTest
{
protected:
    // Returns the same item the speaker now holds, so a test can read the rating a handler wrote
    // to it.
    std::shared_ptr<ZQMusicItem> playing(int rating)
    {
        auto item = std::make_shared<ZQMusicItem>();
        item->setMediaId("m1");
        item->setSongRating(rating);
        speaker->mixedMusicItem()->setMusicItem(item);
        return item;
    }
    QStringList posted(const NotificationRecorder &recorder) const { return qm::test::postedFor(recorder, speaker.get()); }
};

} // namespace

TEST_F(FavouriteHandlers, StatusGoesUnderTheServicesKey)
{
    struct Case
    {
        const char *method;
        QString cpname;
        QString notification;
        QString key; // empty: no user info
    };
    // The service name is decoded before the key is chosen, so "Wisp&#32;Music" gets the Wisp
    // Music key, and "Tidal HiFi" maps to the Tidal key. A service without a key still posts, but
    // with empty user info. On removal "Tidal HiFi" has no key of its own either and takes the
    // 8tracks name, as SiriusXM does.
    const Case cases[] = {
        {"FavoriteAdded", "Deezer", kCPMFavoriteAddedNotification, kZQCPMDeezerFavoriteAddedStatusMessageKey},
        {"FavoriteAdded", "Wisp&#32;Music", kCPMFavoriteAddedNotification, kZQCPMWispMusicFavoriteAddedStatusMessageKey},
        {"FavoriteAdded", "JUKE", kCPMFavoriteAddedNotification, kZQCPMJUKEFavoriteAddedStatusMessageKey},
        {"FavoriteAdded", "Tidal HiFi", kCPMFavoriteAddedNotification, kZQCPMTidalFavoriteAddedStatusMessageKey},
        {"FavoriteAdded", "SiriusXM", kCPMFavoriteAddedNotification, ""},
        {"FavoriteRemoved", "Deezer", kCPMFavoriteRemovedNotification, kZQCPMDeezerFavoriteRemovedStatusMessageKey},
        {"FavoriteRemoved", "Wisp Music", kCPMFavoriteRemovedNotification, kZQCPMWispMusicFavoriteRemovedStatusMessageKey},
        {"FavoriteRemoved", "JUKE", kCPMFavoriteRemovedNotification, kZQCPMJUKEFavoriteRemovedStatusMessageKey},
        {"FavoriteRemoved", "Tidal HiFi", kCPM8TracksFavoriteRemovedNotification, ""},
        {"FavoriteRemoved", "SiriusXM", kCPM8TracksFavoriteRemovedNotification, ""},
        {"AddToLibrary", "Wisp Music", kCPMAddToLibraryNotification, kZQCPMWispMusicStationStatusMessageKey},
    };
    for (const Case &c : cases) {
        NotificationRecorder recorder({});
        // The status is sent escaped: "Added &amp; kept" has to arrive in the user info as "Added
        // & kept".
        runAnswer(cpmAnswer(c.method, "ok", "<cpname>" + c.cpname + "</cpname><status>Added &amp; kept</status>"), speaker);
        // Stops the test when the post is missing, because front() below needs at least one
        // record.
        ASSERT_EQ(posted(recorder), QStringList{c.notification}) << c.method << " " << c.cpname.toStdString();
        const QVariantMap info = recorder.records(c.notification).front().userInfo;
        if (c.key.isEmpty())
            EXPECT_TRUE(info.isEmpty()) << c.cpname.toStdString();
        else
            EXPECT_EQ(info, (QVariantMap{{c.key, QString("Added & kept")}})) << c.cpname.toStdString();
    }
}

TEST_F(FavouriteHandlers, RemovedFromLibraryComparesTheTextsAsSent)
{
    struct Case
    {
        QString children;
        bool posted;
        // Compared only when a post is expected.
        QVariantMap info;
    };
    // Unlike the status answers above, nothing is decoded before comparing. "Wisp&#32;Music" is
    // not equal to "Wisp Music", so the post goes without user info. The delstatus decides whether
    // there is a post at all: a small "s" in "station deleted" or a missing element gives none.
    // The value under the key is "0", not the text that was sent.
    const Case cases[] = {
        {"<cpname>Wisp Music</cpname><delstatus>Station deleted</delstatus>", true,
         {{kZQCPMWispMusicStationStatusMessageKey, QString("0")}}},
        {"<cpname>Wisp&#32;Music</cpname><delstatus>Station deleted</delstatus>", true, {}},
        {"<cpname>Wisp Music</cpname><delstatus>station deleted</delstatus>", false, {}},
        {"<cpname>Wisp Music</cpname>", false, {}},
    };
    for (const Case &c : cases) {
        NotificationRecorder recorder({});
        runAnswer(cpmAnswer("RemovedFromLibrary", "ok", c.children), speaker);
        ASSERT_EQ(posted(recorder).size(), c.posted ? 1 : 0) << c.children.toStdString();
        if (c.posted) {
            EXPECT_EQ(recorder.records().front().name, kCPMRemovedFromLibraryNotification);
            EXPECT_EQ(recorder.records().front().userInfo, c.info);
        }
    }
}

TEST_F(FavouriteHandlers, LikeStatusOnlyRaisesTheRatingWhileAnItemPlays)
{
    // Starts at 0 so that the rise to 1 shows. The later like status of 0 must leave the rating at
    // 1.
    const auto item = playing(0);
    NotificationRecorder recorder({});
    runAnswer(cpmAnswer("AddToFavorite", "ok", "<likestatus>1</likestatus>"), speaker);
    EXPECT_EQ(item->songRating(), 1);
    runAnswer(cpmAnswer("RemoveFromFavorite", "ok", "<likestatus>0</likestatus>"), speaker);
    EXPECT_EQ(item->songRating(), 1);
    EXPECT_EQ(posted(recorder), (QStringList{"CPMAddToFavoriteNotification", "CPMRemoveFromFavoriteNotification"}));
    // The post carries the 0 as sent, although the rating did not follow it.
    EXPECT_EQ(recorder.records()[1].userInfo, (QVariantMap{{kZQCPMWispMusicLikeStatusMessageKey, QString("0")}}));

    // With nothing playing nothing is written, the post still goes.
    speaker->mixedMusicItem()->setMusicItem(nullptr);
    // Drops the two posts above, so that only the answer without an item is compared.
    recorder.clear();
    runAnswer(cpmAnswer("AddToFavorite", "ok", "<likestatus>1</likestatus>"), speaker);
    EXPECT_EQ(posted(recorder), QStringList{"CPMAddToFavoriteNotification"});
}

TEST_F(FavouriteHandlers, OtherClientsAnswersAreKeptOut)
{
    const QString mine = speaker->clientSocketMobileName();
    struct Case
    {
        const char *method;
        const char *result;
        QString identifier;
        QStringList posts;
    };
    // An identifier that is empty or not JSON cannot be tied to another client, so its answer is
    // handled like one of our own. The methods differ in what they filter: FavoriteAdded drops
    // another client's success and refusal alike, while AddToFavorite drops the refusal only.
    const Case cases[] = {
        {"AddToFavorite", "ng", requestId("AddToFavorite", "other-host"), {}},
        {"AddToFavorite", "ng", "not json", {kCPMLikeStatusErrorNotification}},
        {"AddToFavorite", "ng", requestId("AddToFavorite", mine), {kCPMLikeStatusErrorNotification}},
        // Only its refusal is filtered: another client's success is heard.
        {"AddToFavorite", "ok", requestId("AddToFavorite", "other-host"), {"CPMAddToFavoriteNotification"}},
        {"RemoveFromFavorite", "ng", requestId("RemoveFromFavorite", "other-host"), {}},
        {"FavoriteAdded", "ok", requestId("FavoriteAdded", "other-host"), {}},
        {"FavoriteAdded", "ng", requestId("FavoriteAdded", "other-host"), {}},
        {"FavoriteAdded", "ng", requestId("FavoriteAdded", mine), {kCPMTrackExplainErrorNotification}},
        {"FavoriteRemoved", "ng", "", {kCPMTrackExplainErrorNotification}},
        {"AddToLibrary", "ok", requestId("AddToLibrary", "other-host"), {}},
        {"RemoveFromLibraryCurrentPlaying", "ok", requestId("RemoveFromLibraryCurrentPlaying", "other-host"), {}},
        {"RemoveFromLibraryCurrentPlaying", "ok", "", {"CPMRemoveFromLibraryCurrentPlayingNotification"}},
    };
    for (const Case &c : cases) {
        // A new item for each case, so a rating raised by one answer does not carry over to the
        // next.
        const auto item = playing(0);
        NotificationRecorder recorder({});
        // Every case gets the same children, enough for the favourite, like and refusal answers
        // alike, so an empty list of posts comes from the identifier and not from a missing
        // element.
        runAnswer(cpmAnswer(c.method, c.result, "<cpname>Deezer</cpname><likestatus>1</likestatus><errmessage>no</errmessage>",
                            c.identifier),
                  speaker);
        EXPECT_EQ(posted(recorder), c.posts) << c.method << " " << c.result << " " << c.identifier.toStdString();
    }
}

TEST_F(FavouriteHandlers, RefusalsCarryTheUnescapedMessage)
{
    struct Case
    {
        const char *method;
        QString notification; // empty: nothing posted
    };
    // The error name depends on the method: the JUKE and 8tracks item answers share the delete
    // status error, while the three library methods stay silent when refused.
    const Case cases[] = {
        {"JukeAddToFavorite", kCPMDeleteStatusErrorNotification},
        {"8TracksRemoveFromFavorite", kCPMDeleteStatusErrorNotification},
        {"FavoriteRemoved", kCPMTrackExplainErrorNotification},
        {"RemoveFromFavorite", kCPMLikeStatusErrorNotification},
        {"AddToLibrary", ""},
        {"RemovedFromLibrary", ""},
        {"RemoveFromLibraryCurrentPlaying", ""},
    };
    for (const Case &c : cases) {
        NotificationRecorder recorder({});
        runAnswer(cpmAnswer(c.method, "ng", "<errmessage>Not &lt;now&gt;</errmessage>"), speaker);
        if (c.notification.isEmpty()) {
            EXPECT_TRUE(posted(recorder).isEmpty()) << c.method;
            continue;
        }
        // Guards the front() below, as a refusal without a post would leave no record to read.
        ASSERT_EQ(posted(recorder), QStringList{c.notification}) << c.method;
        EXPECT_EQ(recorder.records().front().userInfo, (QVariantMap{{kZQErrorMessageKey, QString("Not <now>")}}));
    }
    // Success of the item answers: the method-named post without user info.
    NotificationRecorder recorder({});
    // One recorder takes both answers, so the order of the posts is compared too. The name is the
    // method between "CPM" and "Notification".
    runAnswer(cpmAnswer("JukeAddToFavorite", "ok", ""), speaker);
    runAnswer(cpmAnswer("8TracksRemoveFromFavorite", "ok", ""), speaker);
    EXPECT_EQ(posted(recorder),
              (QStringList{"CPMJukeAddToFavoriteNotification", "CPM8TracksRemoveFromFavoriteNotification"}));
}
