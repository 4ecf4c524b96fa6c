// Both parts of a global search through the real dispatch: the media servers' rows and drill-down
// songs, the services' rows and their kinds, the merge rules of the store, the failures, and the
// answers of a speaker that was not searched.

#include "HandlerFixtures.h"

#include "model/SpeakerFixtures.h"
#include "model/content/ZQGlobalSearchManager.h"
#include "model/requests/uic/ZQUICGlobalSearchMusicList.h"
#include "model/sources/ZQDMSSource.h"
#include "model/sources/ZQLocalSource.h"
#include "model/sources/ZQServiceCPMSources.h"
#include "support/NotificationRecorder.h"

#include <QThread>

using qm::test::runAnswer;
using qm::test::runQueuedAnswer;
using qm::test::uicAnswer;
using qm::test::SentLogSpeaker;

namespace {

// Feeds media server and service answers to a searched speaker and reads the rows back from the
// process-wide ZQGlobalSearchManager. Media server answers are checked straight after runAnswer(),
// while service answers go through runQueuedAnswer() and need pumpMainQueue() before their results
// are read. Since the store is shared and keeps the first answer per category and source, the
// fixture empties it before and after each test. The static helpers build the XML, and their
// arguments go in unescaped, so they must already be valid XML.
class GlobalSearchHandlers : public qm::test::ServiceHandlersTest
{
protected:
    GlobalSearchHandlers()
    {
        // Answers count only for the speaker that is searched, which here is the selected one. The
        // last test runs the same kinds of answer on another speaker.
        directory.setSelected(speaker);
        // Other tests put their own forwards in the base; the registry installs this one once.
        ZQUICGlobalSearchMusicList::install();
        // Rows left under "song" and "Shelf" by an earlier test would win over this test's rows,
        // as first answers stay.
        clearStore();
        // Teaches the speaker that "uuid:1" is called "Shelf". Without this list the rows would be
        // filed under the reported name instead.
        runAnswer(uicAnswer("DmsList", "ok", "<dmslist><dms><dmsname>Shelf</dmsname><dmsid>uuid:1</dmsid></dms></dmslist>"),
                  speaker);
    }
    ~GlobalSearchHandlers() override { clearStore(); }

    // Static, so it fetches the store itself instead of using the member. The getters return
    // references, so clear() empties the store's own dictionaries.
    static void clearStore()
    {
        auto &store = ZQGlobalSearchManager::sharedInstance();
        store.globalSearchCPResultDict().clear();
        store.globalSearchDMSResultDict().clear();
        store.globalSearchMyMacResultDict().clear();
        store.globalSearchDMSInnerArtistResultDict().clear();
        store.globalSearchDMSInnerAlbumsResultDict().clear();
    }

    // The counts 3 and 30, the source name and "uid-9" are fixed, whatever rows are passed in.
    // Tests can therefore tell a count that was sent from the number of rows.
    static QString dmsAnswer(const QString &udn, const QString &category, const QString &musics,
                             const QString &result = "ok")
    {
        return uicAnswer("UniversalSearchMusicList", result,
                         QStringLiteral("<device_udn>%1</device_udn><category>%2</category><listcount>3</listcount>"
                                        "<listtotalcount>30</listtotalcount><sourcename>Reported</sourcename>"
                                        "<musiclist>%3</musiclist>")
                             .arg(udn, category, musics),
                         "uid-9");
    }
    // The id is the last argument but the first value in the text, hence %4 ahead of %1.
    static QString music(const QString &title, const QString &artist, const QString &album, const QString &id)
    {
        return QStringLiteral("<music object_id=\"%4\"><title>%1</title><artist>%2</artist><album>%3</album>"
                              "<thumbnail>t</thumbnail></music>")
            .arg(title, artist, album, id);
    }
    static QString cpAnswer(const QString &result, const QString &children)
    {
        return QStringLiteral("<CPM><method>GlobalSearch</method><version>1.0</version><user_identifier/>"
                              "<async_response result=\"%1\">%2</async_response></CPM>")
            .arg(result, children);
    }

    qm::test::TestDirectory directory;
    ZQGlobalSearchManager &store = ZQGlobalSearchManager::sharedInstance();
};

QStringList titlesOf(const ZQGlobalSearchManager::Items &items)
{
    return qm::test::titles(items);
}

} // namespace

TEST(GlobalSearchStore, FiveEmptyDictionariesAndIndependentEmptying)
{
    // A store of its own, not the shared one, so rows from other tests cannot disturb the check
    // for emptiness.
    ZQGlobalSearchManager store;
    EXPECT_TRUE(store.globalSearchCPResultDict().isEmpty());
    EXPECT_TRUE(store.globalSearchDMSResultDict().isEmpty());
    EXPECT_TRUE(store.globalSearchMyMacResultDict().isEmpty());
    EXPECT_TRUE(store.globalSearchDMSInnerArtistResultDict().isEmpty());
    EXPECT_TRUE(store.globalSearchDMSInnerAlbumsResultDict().isEmpty());
    // A source with an empty list is still entered as a key, which is enough to show below that
    // clearing one dictionary leaves the other alone.
    ZQGlobalSearchManager::mergeFirstAnswers(store.globalSearchCPResultDict(), "song", {{"Deezer", {}}});
    ZQGlobalSearchManager::mergeFirstAnswers(store.globalSearchDMSResultDict(), "song", {{"Shelf", {}}});
    store.globalSearchCPResultDict().clear();
    EXPECT_TRUE(store.globalSearchCPResultDict().isEmpty());
    EXPECT_EQ(store.globalSearchDMSResultDict().value("song").keys(), QStringList{"Shelf"});
    EXPECT_EQ(&ZQGlobalSearchManager::sharedInstance(), &ZQGlobalSearchManager::sharedInstance());
}

TEST_F(GlobalSearchHandlers, MediaServerTitlesFileUnderSongAndAServersFirstAnswerStays)
{
    qm::test::NotificationRecorder recorder({kGlobalSearchResultDidChangeNotification});
    // The category is sent as "title" but the rows are filed under "song", which is also their
    // type.
    runAnswer(dmsAnswer("uuid:1", "title", music("One", "Ann", "First", "o1") + music("Two", "Bo", "Second", "o2")), speaker);
    ASSERT_EQ(recorder.count(), 1);
    EXPECT_EQ(recorder.records()[0].thread, QThread::currentThread());
    EXPECT_EQ(recorder.records()[0].object, nullptr);
    const auto rows = store.globalSearchDMSResultDict().value("song").value("Shelf");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->title(), "One");
    EXPECT_EQ(rows[0]->type(), "song");
    EXPECT_EQ(rows[0]->itemId(), "o1");
    EXPECT_EQ(rows[0]->deviceUdn(), "uuid:1");
    // The time stamp field carries the sent total of 30, and listCount the sent 3, although only
    // two rows came.
    EXPECT_EQ(rows[0]->timeStamp(), "30");
    EXPECT_EQ(rows[0]->listCount(), "3");
    EXPECT_EQ(rows[0]->userIdentifier(), "uid-9");
    EXPECT_EQ(rows[0]->cpname(), ZQSourceIDDevices);

    // A second answer from the same server for the same category is dropped whole: "Late" is
    // neither added nor put in place of the first rows.
    runAnswer(dmsAnswer("uuid:1", "title", music("Late", "Cy", "Third", "o3")), speaker);
    EXPECT_EQ(titlesOf(store.globalSearchDMSResultDict().value("song").value("Shelf")), (QStringList{"One", "Two"}));
    // A server the speaker did not list goes by its reported name; no rows, nothing stored.
    runAnswer(dmsAnswer("uuid:9", "title", music("Far", "Di", "Fourth", "o4")), speaker);
    EXPECT_EQ(titlesOf(store.globalSearchDMSResultDict().value("song").value("Reported")), QStringList{"Far"});
    runAnswer(dmsAnswer("uuid:1", "album", ""), speaker);
    EXPECT_FALSE(store.globalSearchDMSResultDict().contains("album"));
    // All four answers post the change, including the dropped one and the one without rows.
    EXPECT_EQ(recorder.count(), 4);
}

TEST_F(GlobalSearchHandlers, ArtistRowsAndTheirDrillDownLastFirst)
{
    // Each song gives one artist row titled with the artist, and equal names are not folded: three
    // songs by Ann make three rows "Ann".
    runAnswer(dmsAnswer("uuid:1", "artist",
                        music("One", "Ann", "First", "o1") + music("Two", "Ann", "First", "o2")
                            + music("Three", "Ann", "Second", "o3")),
              speaker);
    const auto rows = store.globalSearchDMSResultDict().value("artist").value("Shelf");
    EXPECT_EQ(titlesOf(rows), (QStringList{"Ann", "Ann", "Ann"}));
    EXPECT_EQ(rows[0]->type(), "artist");
    // The drill-down has a fixed outer key, then the artist's name, then the songs.
    const auto inner = store.globalSearchDMSInnerArtistResultDict().value(kZQGlobalSearchInnerArtistKey);
    ASSERT_EQ(inner.keys(), QStringList{"Ann"});
    const auto songs = inner.value("Ann");
    // The songs are stored in reverse: sent as One, Two, Three, they are read back as Three, Two,
    // One.
    EXPECT_EQ(titlesOf(songs), (QStringList{"Three", "Two", "One"}));
    EXPECT_EQ(songs[0]->type(), "song");
    // A drill-down song keeps the server's name as its content id.
    EXPECT_EQ(songs[0]->contentId(), "Shelf");
    EXPECT_TRUE(store.globalSearchDMSInnerAlbumsResultDict().isEmpty());

    // An album answer works the same way with the album's name: it fills the albums drill-down and
    // gives a row titled "First".
    runAnswer(dmsAnswer("uuid:1", "album", music("One", "Ann", "First", "o1")), speaker);
    EXPECT_EQ(store.globalSearchDMSInnerAlbumsResultDict().value(kZQGlobalSearchInnerAlbumsKey).keys(),
              QStringList{"First"});
    EXPECT_EQ(titlesOf(store.globalSearchDMSResultDict().value("album").value("Shelf")), QStringList{"First"});
}

TEST_F(GlobalSearchHandlers, ThisComputersServerIsNamedByTheLocalSource)
{
    // Set before the local source is asked for its name and identifier. The setter is static, so
    // the provider is taken out again at the end, or it would stay in place for later tests.
    ZQDMSSource::setMyDMSUdnProvider([] { return QStringLiteral("uuid:mine"); });
    const auto local = ZQLocalSource::sharedLocalSource();
    const QString name = local->name();
    // The speaker's list never named this identifier, yet the rows go under the local source's
    // name and not under "Reported".
    runAnswer(dmsAnswer(local->identifier(), "title", music("Mine", "Me", "Home", "m1")), speaker);
    EXPECT_EQ(titlesOf(store.globalSearchDMSResultDict().value("song").value(name)), QStringList{"Mine"});
    ZQDMSSource::setMyDMSUdnProvider({});
}

TEST_F(GlobalSearchHandlers, AFailedMediaServerPartEndsTheWait)
{
    qm::test::NotificationRecorder recorder({kGlobalSearchResultDidFailedNotification});
    // The refused answer carries a valid row on purpose, to show that nothing from it is stored.
    runAnswer(dmsAnswer("uuid:1", "title", music("One", "Ann", "First", "o1"), "ng"), speaker);
    EXPECT_EQ(recorder.count(), 1);
    EXPECT_TRUE(store.globalSearchDMSResultDict().isEmpty());
}

TEST_F(GlobalSearchHandlers, ServiceRowsByKind)
{
    qm::test::NotificationRecorder recorder({kGlobalSearchResultDidChangeNotification});
    // The line break is taken out of the title, so "A\nB" becomes "AB", and the details become the
    // artist after unescaping. The second row can be played but not browsed, which makes it a
    // "station".
    runQueuedAnswer(cpAnswer("ok", "<category>song</category><cpname>Deezer</cpname><songs>"
                                   "<song><title>A\nB</title><details>Ann &amp; Bo</details><mediaid>m1</mediaid>"
                                   "<thumbnail>t</thumbnail></song>"
                                   "<song><title>Radio</title><browsing_available>false</browsing_available>"
                                   "<playback_available>true</playback_available></song></songs>"),
                    speaker);
    // The flags are also understood as "0" and "Yes". A genre row without flags gets the type
    // "audio".
    runQueuedAnswer(cpAnswer("ok", "<category>genre</category><cpname>Deezer</cpname><menulist>"
                                   "<menuitem><title>Jazz</title></menuitem>"
                                   "<menuitem><title>Live</title><browsing_available>0</browsing_available>"
                                   "<playback_available>Yes</playback_available></menuitem></menulist>"),
                    speaker);
    // Same category and service as the first answer, so its row is not stored, but the change is
    // still posted: three answers, three posts.
    runQueuedAnswer(cpAnswer("ok", "<category>song</category><cpname>Deezer</cpname><songs>"
                                   "<song><title>Second answer</title></song></songs>"),
                    speaker);
    // The queued answers must have run before the store and the recorder are read.
    qm::test::pumpMainQueue();
    EXPECT_EQ(recorder.count(), 3);
    for (const auto &r : recorder.records())
        EXPECT_EQ(r.thread, QThread::currentThread());
    const auto songs = store.globalSearchCPResultDict().value("song").value("Deezer");
    ASSERT_EQ(songs.size(), 2);
    EXPECT_EQ(songs[0]->title(), "AB");
    EXPECT_EQ(songs[0]->artist(), "Ann & Bo");
    EXPECT_EQ(songs[0]->mediaId(), "m1");
    EXPECT_EQ(songs[0]->type(), "song");
    EXPECT_EQ(songs[1]->type(), "station");
    const auto genres = store.globalSearchCPResultDict().value("genre").value("Deezer");
    ASSERT_EQ(genres.size(), 2);
    EXPECT_EQ(genres[0]->type(), "audio");
    EXPECT_EQ(genres[1]->type(), "station");
}

TEST_F(GlobalSearchHandlers, AFailedServicePartMoves7digitalAndReports)
{
    const auto digital = std::dynamic_pointer_cast<ZQ7digitalCPMSource>(source(ZQSourceID7digital));
    ASSERT_TRUE(digital);
    qm::test::NotificationRecorder recorder({kCPM7DigitalRadioListErrorNotification, kGlobalSearchResultDidFailedNotification});
    // The root "Store" moves 7digital's root element to 1. The failure is posted twice, first as
    // the service's error with the speaker and the unescaped message, then as the failed search.
    runQueuedAnswer(cpAnswer("ng", "<root>Store</root><errmessage>Not &amp; now</errmessage>"), speaker);
    qm::test::pumpMainQueue();
    EXPECT_EQ(digital->rootElement(), 1);
    ASSERT_EQ(recorder.count(), 2);
    EXPECT_EQ(recorder.records()[0].name, kCPM7DigitalRadioListErrorNotification);
    EXPECT_EQ(recorder.records()[0].object, speaker.get());
    EXPECT_EQ(recorder.records()[0].userInfo, (QVariantMap{{kZQErrorMessageKey, QString("Not & now")}}));
    EXPECT_EQ(recorder.records()[1].name, kGlobalSearchResultDidFailedNotification);

    // "Search" moves the root element to 2. The unknown "Elsewhere" after it changes nothing, so 2
    // is still there at the end.
    runQueuedAnswer(cpAnswer("ng", "<root>Search</root>"), speaker);
    runQueuedAnswer(cpAnswer("ng", "<root>Elsewhere</root>"), speaker);
    qm::test::pumpMainQueue();
    EXPECT_EQ(digital->rootElement(), 2);
    // Another browsing service's root is not 7digital's.
    EXPECT_EQ(std::dynamic_pointer_cast<ZQBrowsingCPMSource>(source(ZQSourceIDDeezer))->rootElement(), 0);
}

TEST_F(GlobalSearchHandlers, AnotherSpeakersAnswersStoreNothing)
{
    auto other = SentLogSpeaker::at("127.0.0.9");
    // Runs whatever is queued by now, so it cannot reach the recorder made next.
    qm::test::pumpMainQueue();
    qm::test::NotificationRecorder recorder({kGlobalSearchResultDidChangeNotification, kGlobalSearchResultDidFailedNotification});
    // Capturing starts before the first answer and ends only after the queue has been pumped, so
    // the log lines of the queued answers are caught as well.
    testing::internal::CaptureStderr();
    runAnswer(dmsAnswer("uuid:1", "title", music("One", "Ann", "First", "o1")), other);
    runQueuedAnswer(cpAnswer("ok", "<category>song</category><cpname>Deezer</cpname><songs><song><title>X</title></song></songs>"),
                    other);
    // A refusal from a speaker that was not searched must not post the failure either, so both
    // notifications are recorded.
    runQueuedAnswer(cpAnswer("ng", "<root>Store</root>"), other);
    qm::test::pumpMainQueue();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(store.globalSearchDMSResultDict().isEmpty());
    EXPECT_TRUE(store.globalSearchCPResultDict().isEmpty());
    EXPECT_EQ(recorder.count(), 0);
    EXPECT_NE(log.find("not searched"), std::string::npos) << log;
}
