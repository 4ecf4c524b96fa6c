// The global search over fake speakers: the speaker bar's requests (timing on a fake clock, exact
// texts, scope), the results page (order, rows, drill-downs) and its actions (what a double click
// and the row menu send or store).

#include "ShellFixtures.h"

#include "support/model/FakeLocalLibrary.h"
#include "model/ZQRequestConstants.h"
#include "model/content/ZQGlobalSearchManager.h"
#include "model/content/ZQMusicItem.h"
#include "model/content/ZQPlaylist.h"
#include "model/content/ZQPlaylistsManager.h"
#include "model/content/ZQQueuelist.h"
#include "model/sources/ZQCPMSource.h"
#include "model/sources/ZQDMSSource.h"
#include "model/sources/ZQLocalSource.h"
#include "model/sources/ZQSourceFactory.h"
#include "platform/Resources.h"
#include "support/FakeClock.h"
#include "support/NotificationRecorder.h"
#include "support/model/RecordingSpeaker.h"
#include "support/ui/RenderToPng.h"
#include "ui/shell/ZQGlobalSearchController.h"
#include "ui/shell/ZQPlaylistsLink.h"
#include "ui/shell/ZQPlaylistsManagerLink.h"
#include "ui/shell/ZQSourceListViewController.h"
#include "ui/shell/ZQSpeakerBarController.h"
#include "ui/widgets/ZQLoaderView.h"
#include "ui/widgets/ZQToastPopup.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QMenu>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>

namespace qm::test {

namespace {

// Builds an item whose artist and media id both follow from the title: "t1" gets "Artist of t1"
// and "m-t1". Tests that check a sent id, such as the PlayById one, depend on this "m-" prefix.
std::shared_ptr<ZQMusicItem> item(const QString &title, const QString &cpname, const QString &type = QStringLiteral("song"))
{
    auto made = std::make_shared<ZQMusicItem>();
    made->setTitle(title);
    made->setArtist(QStringLiteral("Artist of ") + title);
    made->setCpname(cpname);
    made->setType(type);
    made->setMediaId(QStringLiteral("m-") + title);
    return made;
}

// Playlists by name; a playlist holds the items added to it.
class PlaylistsStandIn : public ZQPlaylistsLink
{
public:
    // Installs itself as the shared link for as long as it lives, and the destructor puts null
    // back so that nothing later reaches a destroyed object. Two of them alive at once would
    // replace each other.
    PlaylistsStandIn() { ZQPlaylistsLink::setShared(this); }
    ~PlaylistsStandIn() override { ZQPlaylistsLink::setShared(nullptr); }
    QList<Playlist> playlists() const override
    {
        QList<Playlist> out;
        for (const auto &entry : stored)
            out.append({entry.first, int(entry.second.size()), nullptr});
        return out;
    }
    // The returned position is the number the other methods take for this playlist. A second
    // playlist with the same name is stored as a separate entry; the manager's link, tested
    // further down, answers with the existing one instead.
    int addPlaylist(const QString &name) override
    {
        stored.append({name, {}});
        return int(stored.size()) - 1;
    }
    // Items are compared as shared pointers, so an equal looking but separately made item counts
    // as new. The playlist number must be one that is stored at the moment.
    void addUniqueMusicItems(int playlist, const ZQMusicItemArray &songs) override
    {
        for (const auto &song : songs)
            if (!stored[playlist].second.contains(song))
                stored[playlist].second.append(song);
    }
    // Uses the same pointer comparison as addUniqueMusicItems, so it answers true exactly when
    // that call would append the song. The row menu test relies on it to find "Mix" disabled.
    bool canAddSong(int playlist, const std::shared_ptr<ZQMusicItem> &song) const override
    {
        return !stored[playlist].second.contains(song);
    }
    // A source is its own whole content here, which makes every added item a list of one.
    ZQMusicItemArray contentFromSource(const std::shared_ptr<ZQMusicItem> &source) override { return {source}; }
    // Position is the playlist's number. It is public so that a test can shift the numbers behind
    // an open menu: putting one entry in front turns playlist 1 into playlist 2.
    QList<QPair<QString, ZQMusicItemArray>> stored;
};


} // namespace

// Fixture for the search tests. It supplies speakers with a chosen number of signed-in services
// and ways to read back what a fake speaker was sent, either parsed or as raw text.
class GlobalSearchTest : public ShellSpeakersTest
{
protected:
    // The search manager is shared by the whole process, so results and asked sources from one
    // test would show up in the next. It is replaced by a fresh one here and again in the
    // destructor.
    GlobalSearchTest() { ZQGlobalSearchManager::sharedInstance() = ZQGlobalSearchManager(); }
    ~GlobalSearchTest() override { ZQGlobalSearchManager::sharedInstance() = ZQGlobalSearchManager(); }

    // A speaker whose region offers every service; `signedIn` services beside TuneIn are signed in.
    std::shared_ptr<ZQSpeaker> speakerWithSignedIn(int signedIn, int host = 31)
    {
        auto speaker = arrive(host);
        const QList<QPair<QString, QString>> others{{ZQSourceIDDeezer, ZQSourceNameDeezer}, {ZQSourceIDSpotify, "Spotify"},
                                                    {ZQSourceIDNapster, ZQSourceNameNapster}, {ZQSourceIDPandora, ZQSourceNamePandora},
                                                    {ZQSourceIDQobuz, ZQSourceNameQobuz}, {ZQSourceIDiHeart, ZQSourceNameiHeart}};
        QList<std::shared_ptr<ZQCPMSource>> listed;
        for (int i = 0; i < others.size(); ++i) {
            auto source = ZQSourceFactory::sharedInstance().generateCPMSourceForID(others[i].first, others[i].second, false);
            // Sign-in goes by position in the list above: 2 signs in Deezer and Spotify and leaves
            // the other four signed out. Tests that look for Deezer in the scope therefore need at
            // least 1.
            source->setSignedIn(i < signedIn);
            listed.append(source);
        }
        speaker->updateSources(listed);
        auto servers = ZQSourceSet::sourceSet();
        // The server with the id "local" stands beside the services on each of these speakers. A
        // search over all sources still sends a server request, but counts this server as zero
        // devices.
        servers->insertSource(std::make_shared<ZQDMSSource>(QStringLiteral("This computer"), QStringLiteral("local")));
        speaker->setDmsSources(servers);
        // The speaker is selected only after its services and servers are in place, so a bar made
        // afterwards finds the full set.
        select(speaker);
        return speaker;
    }
    // Parses the fake's whole request log on each call, dropping what does not parse or bears
    // another name, and keeps the order of arrival. Counts therefore run on over a test: after six
    // searches the next one is number 7.
    std::vector<SentCommand> sent(FakeSpeaker &fake, const QString &name)
    {
        std::vector<SentCommand> out;
        for (const auto &request : fake.requests())
            if (auto command = parseSentCommand(QString::fromStdString(request.text)); command && command->name == name)
                out.push_back(*command);
        return out;
    }
    // Returns the unparsed text, in which escaping and the order of the parameters can still be
    // checked; sent() gives only the values.
    std::vector<std::string> texts(FakeSpeaker &fake, const std::string &name)
    {
        std::vector<std::string> out;
        for (const auto &request : fake.requests())
            if (request.name == name)
                out.push_back(request.text);
        return out;
    }
    // Waits briefly for the fake to have `count` commands of that name, and that no more come.
    bool exactly(FakeSpeaker &fake, const QString &name, int count)
    {
        // Waiting for "at least" lets a surplus request end the wait too; the equality below then
        // reports it. With a count of 0 the condition holds from the start, so only the pumping
        // that follows gives an unwanted request its chance to appear.
        pumpUntil([&] { return int(sent(fake, name).size()) >= count; }, std::chrono::milliseconds(2000));
        // Without this pass over the main queue, a request already queued behind the expected one
        // would be missed and the count would look right.
        pumpMainQueue();
        return int(sent(fake, name).size()) == count;
    }

    // The bars are given its address, so it belongs to the fixture, which outlives each bar made
    // inside a test.
    ZQShellClassRegistry noClasses;
};

TEST_F(GlobalSearchTest, ServiceRequestsAreSpacedByTheNumberOfServicesTakingPart)
{
    // TuneIn takes part without signing in, so the number of services is signedIn + 1: one service
    // gives 1000 ms, two give 1500, five give 2000 and six give 3000.
    const struct { int signedIn; int intervalMs; } cases[] = {{0, 1000}, {1, 1500}, {4, 2000}, {5, 3000}};
    int host = 40;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.signedIn + 1);
        // Each case gets a speaker of its own, hosts 41 to 44, so its request log starts empty and
        // the counts below can begin at 1.
        auto speaker = speakerWithSignedIn(c.signedIn, ++host);
        FakeSpeaker &fake = fakeOf(speaker);
        ZQSpeakerBarController bar(&noClasses);
        // The fake clock must be in place before the search starts, because the spacing of the
        // requests is measured on it.
        FakeClock clock;
        bar.didSearchWithText(QStringLiteral("  x "));
        // Blanks around the typed text are dropped before it is kept or sent.
        EXPECT_EQ(bar.searchString(), "x");
        // The first request leaves without any waiting and the three others one interval apart, so
        // the clock is moved only after requests 1 to 3.
        for (int i = 1; i <= 4; ++i) {
            ASSERT_TRUE(exactly(fake, QStringLiteral("GlobalSearch"), i));
            if (i < 4) {
                // Probes both sides of the limit. With two services the count must still be i
                // after 1499 ms and become i + 1 at 1500 ms.
                clock.advance(std::chrono::milliseconds(c.intervalMs - 1));
                EXPECT_TRUE(exactly(fake, QStringLiteral("GlobalSearch"), i));
                clock.advance(std::chrono::milliseconds(1));
            }
        }
        const auto requests = sent(fake, QStringLiteral("GlobalSearch"));
        QStringList types;
        for (const auto &request : requests)
            types << request.value(QStringLiteral("type"));
        // One request for each category, in this fixed order. The position in the list is also the
        // number requestCPSearchXMLString takes for the category.
        EXPECT_EQ(types, (QStringList{"song", "album", "artist", "station"}));
        // TuneIn takes part unsigned, the unsigned others do not.
        const QString text = QString::fromStdString(texts(fake, "GlobalSearch").front());
        EXPECT_TRUE(text.contains(QStringLiteral("<item>TuneIn</item>")));
        // Counting the item tags shows that nobody else is asked: with four signed in there are
        // five tags, TuneIn's included.
        EXPECT_EQ(text.count(QStringLiteral("<item>")), c.signedIn + 1);
        EXPECT_FALSE(text.contains(QStringLiteral("<item>Amazon</item>")));
        // The media-server request sees only this computer's own server.
        ASSERT_TRUE(exactly(fake, QStringLiteral("SearchUniversalQuery"), 1));
        EXPECT_EQ(sent(fake, QStringLiteral("SearchUniversalQuery")).front().value(QStringLiteral("devicecount")), "0");
        // Twenty seconds is well past the longest spacing, so whatever this bar still has timed
        // comes due while the bar and the clock exist, before the next case selects another
        // speaker.
        clock.advance(std::chrono::seconds(20));
        pumpMainQueue();
    }
}

TEST_F(GlobalSearchTest, ASingleServiceScopeSendsFourRequestsNamingItAlone)
{
    auto speaker = speakerWithSignedIn(2);
    FakeSpeaker &fake = fakeOf(speaker);
    ZQSpeakerBarController bar(&noClasses);
    const auto scope = ZQSpeakerBarController::CPSourcesList(speaker);
    ASSERT_GE(scope.size(), 4);
    // Entry 0 is null and means all sources, which is why the loop below starts at 1.
    EXPECT_EQ(scope[0], nullptr);
    int deezer = -1;
    for (int i = 1; i < scope.size(); ++i)
        if (scope[i] && scope[i]->identifier() == ZQSourceIDDeezer)
            deezer = i;
    // The start value -1 fails here if Deezer is not offered; passing it on as a menu number would
    // test nothing.
    ASSERT_GT(deezer, 0);
    FakeClock clock;
    // Choosing a scope starts a search only if there is a search text. None has been entered yet,
    // so the speaker must hear nothing until didSearchWithText below.
    bar.menuItemSelected(deezer);
    EXPECT_TRUE(bar.allButtonText()->isHidden());
    EXPECT_TRUE(exactly(fake, QStringLiteral("GlobalSearch"), 0)) << "no search text: only the scope changes";
    bar.didSearchWithText(QStringLiteral("rock"));
    for (int i = 1; i <= 4; ++i) {
        ASSERT_TRUE(exactly(fake, QStringLiteral("GlobalSearch"), i));
        if (i < 4) {
            // The spacing follows the chosen scope, not the signed-in services: three could take
            // part here, but one is asked, so the interval is 1000 ms.
            clock.advance(std::chrono::milliseconds(999));
            EXPECT_TRUE(exactly(fake, QStringLiteral("GlobalSearch"), i));
            clock.advance(std::chrono::milliseconds(1));
        }
    }
    for (const auto &text : texts(fake, "GlobalSearch")) {
        EXPECT_NE(text.find("<item>Deezer</item>"), std::string::npos);
        EXPECT_EQ(QString::fromStdString(text).count(QStringLiteral("<item>")), 1);
    }
    // A service scope leaves the media servers out entirely; there is not even a request with a
    // device count of 0.
    EXPECT_TRUE(exactly(fake, QStringLiteral("SearchUniversalQuery"), 0));
}

TEST_F(GlobalSearchTest, RequestTextsAreExactAndEscaped)
{
    // The text builders are static and take everything as arguments, the timestamp included, so
    // this test needs neither a speaker nor a clock and can compare whole strings.
    auto tuneIn = ZQSourceFactory::sharedInstance().generateCPMSourceForID(ZQSourceIDTuneIn, ZQSourceNameTuneIn, false);
    auto deezer = ZQSourceFactory::sharedInstance().generateCPMSourceForID(ZQSourceIDDeezer, ZQSourceNameDeezer, false);
    // Category 2 is "artist", counting from zero in song, album, artist, station. The query holds
    // each of the characters &, <, double quote and apostrophe once, and all four must come out as
    // XML entities.
    EXPECT_EQ(ZQSpeakerBarController::requestCPSearchXMLString({tuneIn, deezer}, QStringLiteral("a&b<\"c'"), 2,
                                                               QStringLiteral("1700000000")),
              QStringLiteral("CPM?cmd=<name>GlobalSearch</name><p type=\"str_arr\" name=\"cpnames\"><item>TuneIn</item>"
                             "<item>Deezer</item></p><p type=\"str\" name=\"query\" val=\"a&amp;b&lt;&quot;c&apos;\"/>"
                             "<p type=\"dec\" name=\"startindex\" val=\"0\"/><p type=\"dec\" name=\"listcount\" val=\"20\"/>"
                             "<p type=\"str\" name=\"type\" val=\"artist\"/><p type=\"str\" name=\"timestamp\" val=\"1700000000\"/>"));
    auto nas = std::make_shared<ZQDMSSource>(QStringLiteral("NAS"), QStringLiteral("uuid:n&s"));
    // A server other than this computer's is counted and named by its id, so devicecount is 1 and
    // one device_udn follows. The id is escaped like the query: "n&s" becomes "n&amp;s".
    EXPECT_EQ(ZQSpeakerBarController::requestDMSSearchXMLString({nas}, QStringLiteral("x"), QStringLiteral("5")),
              QStringLiteral("UIC?cmd=<name>SearchUniversalQuery</name><p type=\"dec\" name=\"devicecount\" val=\"1\"/>"
                             "<p type=\"str\" name=\"device_udn\" val=\"uuid:n&amp;s\"/><p type=\"str\" name=\"filter\" val=\"folder\"/>"
                             "<p type=\"str\" name=\"category\" val=\"all\"/><p type=\"str\" name=\"query\" val=\"x\"/>"
                             "<p type=\"dec\" name=\"liststartindex\" val=\"0\"/><p type=\"dec\" name=\"listcount\" val=\"30\"/>"
                             "<p type=\"str\" name=\"timestamp\" val=\"5\"/>"));
    // The limit is 20 characters. A name of 25 keeps its first 19 and gets three dots, while one
    // of exactly 20 stays whole.
    EXPECT_EQ(ZQSpeakerBarController::cutName(QString(25, QLatin1Char('n'))), QString(19, QLatin1Char('n')) + "...");
    EXPECT_EQ(ZQSpeakerBarController::cutName(QString(20, QLatin1Char('n'))), QString(20, QLatin1Char('n')));
    // The menu point is measured from the window's right and top edges: 100 + 1200 - 245 gives x =
    // 1055, and 50 + 80 gives y = 130.
    EXPECT_EQ(ZQSpeakerBarController::scopeMenuPoint(QRect(100, 50, 1200, 800)), QPoint(100 + 1200 - 245, 50 + 80));
}

// What reaches the speaker: the golden texts with the search text escaped, a "%" in it untouched.
TEST_F(GlobalSearchTest, TheSentTextsAreTheGoldenOnes)
{
    auto speaker = speakerWithSignedIn(1);
    FakeSpeaker &fake = fakeOf(speaker);
    ZQSpeakerBarController bar(&noClasses);
    FakeClock clock;
    // "%2" and "%4" look like the placeholders of QString::arg. If the text were filled in before
    // other arguments, a later arg() would replace them, so they must come out unchanged.
    bar.didSearchWithText(QStringLiteral(" a&b<\"c'%2%4 "));
    ASSERT_TRUE(exactly(fake, QStringLiteral("GlobalSearch"), 1));
    ASSERT_TRUE(exactly(fake, QStringLiteral("SearchUniversalQuery"), 1));
    // The timestamp differs from run to run. It is read out of the sent text and put into the
    // expected one, which leaves every other character to be compared exactly.
    const QRegularExpression stampOf(QStringLiteral("name=\"timestamp\" val=\"([0-9]+)\""));

    const QString service = QString::fromStdString(texts(fake, "GlobalSearch").front());
    const QString serviceStamp = stampOf.match(service).captured(1);
    // A failed match gives an empty string, and the comparison below would then fail without
    // saying that the timestamp was the cause.
    ASSERT_FALSE(serviceStamp.isEmpty()) << service.toStdString();
    // The services in their region's order.
    const QString goldenService = QStringLiteral("CPM?cmd=<name>GlobalSearch</name><p type=\"str_arr\" name=\"cpnames\"><item>Deezer</item>"
                                      "<item>TuneIn</item></p><p type=\"str\" name=\"query\" val=\"a&amp;b&lt;&quot;c&apos;%2%4\"/>"
                                      "<p type=\"dec\" name=\"startindex\" val=\"0\"/><p type=\"dec\" name=\"listcount\" val=\"20\"/>"
                                      "<p type=\"str\" name=\"type\" val=\"song\"/><p type=\"str\" name=\"timestamp\" val=\"")
                                  + serviceStamp + QStringLiteral("\"/>");
    EXPECT_EQ(service.toStdString(), goldenService.toStdString());

    const QString servers = QString::fromStdString(texts(fake, "SearchUniversalQuery").front());
    const QString serverStamp = stampOf.match(servers).captured(1);
    ASSERT_FALSE(serverStamp.isEmpty()) << servers.toStdString();
    // With a device count of 0 there is no device_udn parameter at all: "filter" follows
    // "devicecount" directly.
    const QString goldenServers = QStringLiteral("UIC?cmd=<name>SearchUniversalQuery</name><p type=\"dec\" name=\"devicecount\" val=\"0\"/>"
                                      "<p type=\"str\" name=\"filter\" val=\"folder\"/><p type=\"str\" name=\"category\" val=\"all\"/>"
                                      "<p type=\"str\" name=\"query\" val=\"a&amp;b&lt;&quot;c&apos;%2%4\"/>"
                                      "<p type=\"dec\" name=\"liststartindex\" val=\"0\"/><p type=\"dec\" name=\"listcount\" val=\"30\"/>"
                                      "<p type=\"str\" name=\"timestamp\" val=\"")
                                  + serverStamp + QStringLiteral("\"/>");
    EXPECT_EQ(servers.toStdString(), goldenServers.toStdString());
    clock.advance(std::chrono::seconds(20));
    pumpMainQueue();
}

// The fake speaker answers no search: this computer's songs (title, artist or album matching)
// are listed at once, with a line saying the other sources are still searched; at the watchdog
// the line goes and the page says who did not answer.
TEST_F(GlobalSearchTest, ASearchNobodyAnswersListsTheLocalResultsAtOnceAndEndsSayingWhoIsSilent)
{
    // Four of the five songs hold "Ada": one in the title, two in the artist and one in the album.
    // "Unrelated" holds it nowhere and must not be listed.
    fakes::FakeLocalLibrary library;
    library.addSong(QStringLiteral("Ada"), QStringLiteral("Someone"), QStringLiteral("Record"));
    library.addSong(QStringLiteral("Morning"), QStringLiteral("Ada Brook"), QStringLiteral("First"));
    library.addSong(QStringLiteral("Evening"), QStringLiteral("Ada Brook"), QStringLiteral("First"));
    library.addSong(QStringLiteral("Harbour"), QStringLiteral("Band"), QStringLiteral("Ada's Album"));
    library.addSong(QStringLiteral("Unrelated"), QStringLiteral("Band"), QStringLiteral("Record"));
    speakerWithSignedIn(1); // Deezer and TuneIn take part
    ZQSpeakerBarController bar(&noClasses);
    ZQGlobalSearchController page;
    page.view()->resize(400, 600);
    // The page has to be on screen because isVisible() is false for a child of a window that is
    // not shown. isHidden() asks only about the widget itself and works without this.
    ASSERT_TRUE(showAndWait(page.view()));
    FakeClock clock;

    bar.didSearchWithText(QStringLiteral("Ada"));
    // The page's waiting begins here and lasts 45 seconds on the fake clock, so 44 seconds later
    // it must still wait and one second after that it must have ended.
    page.showLoader();
    const auto asked = ZQGlobalSearchManager::sharedInstance().askedSources();
    EXPECT_TRUE(asked.contains(QStringLiteral("TuneIn")) && asked.contains(ZQSourceNameDeezer)) << asked.join(',').toStdString();
    pumpMainQueue();
    // Flattens the rows into strings with headers marked by "#", so one comparison covers the
    // sections, their order and their content.
    auto listed = [&] {
        QStringList shown;
        for (const auto &row : page.listArray())
            shown << (row.isHeader() ? "#" + row.header : row.item->title());
        return shown;
    };
    const QStringList local{"#" + qm::localized("PC_APP_PENDING_STRING12"), "Ada", "Morning", "Evening", "Harbour"};
    EXPECT_EQ(listed(), local) << "this computer's results wait for nobody";
    // Two labels are involved: searchingLabel takes the place of the list and stays hidden while
    // there are rows, and searchStatusLabel is shown together with the rows.
    EXPECT_TRUE(page.searchingLabel()->isHidden());
    EXPECT_TRUE(page.searchListTableView()->isVisible());
    EXPECT_FALSE(ZQLoaderView::isLoaderViewPresentedOnView(page.view())) << "the listed results take clicks";
    EXPECT_TRUE(page.searchStatusLabel()->isVisible()) << "nothing says the services are still searched";
    EXPECT_EQ(page.searchStatusLabel()->text(), qm::localized("COM_SID_SEARCHING"));
    clock.advance(std::chrono::seconds(44));
    pumpMainQueue();
    EXPECT_TRUE(page.isWaitingForAnswers()) << "still waiting";

    clock.advance(std::chrono::seconds(1));
    pumpMainQueue();
    // The end of the waiting changes only the status line and brings the toast; rows already
    // listed stay as they are.
    EXPECT_EQ(listed(), local);
    EXPECT_FALSE(page.isWaitingForAnswers());
    EXPECT_TRUE(page.searchStatusLabel()->isHidden());
    EXPECT_TRUE(page.searchingLabel()->isHidden());
    QString toast;
    // Toasts are looked up from the window, not the page. If there were several, the last one
    // found would be checked.
    for (auto *popup : page.view()->window()->findChildren<ZQToastPopup *>())
        toast = popup->label()->text();
    EXPECT_TRUE(toast.startsWith(QStringLiteral("No answer from "))) << toast.toStdString();
    for (const QString &name : {QStringLiteral("TuneIn"), QString(ZQSourceNameDeezer)})
        EXPECT_TRUE(toast.contains(name)) << toast.toStdString();

    // Without any result the page says it in place of the list.
    bar.didSearchWithText(QStringLiteral("Nothing like it"));
    // The second search also drops the first one's rows. With nothing to list, the message about
    // the silent services appears in searchingLabel and not only as a passing toast.
    page.showLoader();
    clock.advance(std::chrono::seconds(45));
    pumpMainQueue();
    EXPECT_TRUE(page.listArray().isEmpty());
    EXPECT_FALSE(page.searchingLabel()->isHidden());
    EXPECT_TRUE(page.searchingLabel()->text().startsWith(QStringLiteral("No answer from "))) << page.searchingLabel()->text().toStdString();
    // As drawn: the text lies over the empty table, not under it.
    {
        // A label can be visible for Qt and still be covered by the table, so the drawn picture is
        // examined. More than 40 pixels brighter than 160 within the label's rectangle count as
        // drawn text.
        const QImage shot = qm::test::renderImage(page.view());
        QLabel *label = page.searchingLabel();
        const QRect area(label->mapTo(page.view(), QPoint(0, 0)), label->size());
        int light = 0;
        // QRect's bottom() and right() are the last row and column inside the rectangle, hence
        // "<=".
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                light += qGray(shot.pixel(x, y)) > 160 ? 1 : 0;
        EXPECT_GT(light, 40) << "the message is not drawn";
    }
    clock.advance(std::chrono::seconds(20));
    pumpMainQueue();
}

// The words at the end name the services as the source list does, and a search closed before
// then says nothing afterwards.
TEST_F(GlobalSearchTest, TheSilentAreNamedAsTheSourceListNamesThemAndAClosedSearchEndsQuietly)
{
    // No bar and no speaker take part: the test fills the shared store and posts the notifications
    // itself, so it decides exactly who was asked and who answered.
    ZQGlobalSearchController page;
    page.view()->resize(400, 600);
    ASSERT_TRUE(showAndWait(page.view()));
    FakeClock clock;
    auto toasts = [&] {
        QStringList texts;
        for (auto *popup : page.view()->window()->findChildren<ZQToastPopup *>())
            texts << popup->label()->text();
        return texts;
    };
    auto &store = ZQGlobalSearchManager::sharedInstance();
    auto answered = ZQGlobalSearchManager::ItemsByName{{QStringLiteral("TuneIn"), {item("t1", "TuneIn")}}};

    page.showLoader();
    // Three services are asked and only TuneIn has a result in the store, which leaves two to be
    // named when the waiting ends.
    store.addAskedSources({QStringLiteral("TuneIn"), QString(ZQSourceNameAmazon), QString(ZQSourceNameTidalHiFi)});
    store.globalSearchCPResultDict().insert(QStringLiteral("song"), answered);
    NotificationCenter::defaultCenter().post(kGlobalSearchResultDidChangeNotification);
    pumpMainQueue();
    EXPECT_TRUE(page.searchStatusLabel()->isVisible()) << "two services have not answered";
    clock.advance(std::chrono::seconds(45));
    pumpMainQueue();
    const QStringList said = toasts();
    ASSERT_EQ(said.size(), 1) << said.join('|').toStdString();
    // TuneIn is left out because it has answered. The other two appear under their display names,
    // not under the names they were asked by.
    EXPECT_EQ(said.front(), QStringLiteral("No answer from Amazon Music, TIDAL"));

    // The toast just checked is removed so that the last check sees only new ones. findChildren
    // returned a list of its own, so deleting its members during the loop does not disturb the
    // loop.
    for (auto *popup : page.view()->window()->findChildren<ZQToastPopup *>())
        delete popup;
    // Who was asked and what was found are kept separately, and both must be emptied to begin the
    // second half without a trace of the first.
    store.clearAskedSources();
    store.globalSearchCPResultDict().clear();
    page.showLoader();
    store.addAskedSources({QString(ZQSourceNameAmazon)});
    NotificationCenter::defaultCenter().post(QStringLiteral("RemoveGlobalSearch"));
    pumpMainQueue();
    // Sixty seconds is past the 45 at which an open search would have spoken.
    clock.advance(std::chrono::seconds(60));
    pumpMainQueue();
    EXPECT_TRUE(toasts().isEmpty()) << "a closed search spoke: " << toasts().join('|').toStdString();
    EXPECT_FALSE(page.isWaitingForAnswers());
}

// A new search, or emptying the field, drops what the search before still had queued: the
// speaker hears each category once for the text searched, and nothing after a cancel.
TEST_F(GlobalSearchTest, ANewSearchOrACancelDropsTheRequestsTheOldOneStillHadQueued)
{
    auto speaker = speakerWithSignedIn(5); // seven take part: 3 s apart
    FakeSpeaker &fake = fakeOf(speaker);
    ZQSpeakerBarController bar(&noClasses);
    FakeClock clock;
    bar.didSearchWithText(QStringLiteral("first"));
    ASSERT_TRUE(exactly(fake, QStringLiteral("GlobalSearch"), 1));
    // Four seconds cover one interval of three: "album" leaves at 3 s, and "artist" would be due
    // at 6 s, after the second search has begun.
    clock.advance(std::chrono::seconds(4));
    ASSERT_TRUE(exactly(fake, QStringLiteral("GlobalSearch"), 2));
    bar.didSearchWithText(QStringLiteral("second"));
    // The second search sends "song" at once and the rest after 3, 6 and 9 seconds. Moving one
    // interval at a time and pumping in between lets each request leave in its turn.
    for (int i = 0; i < 4; ++i) {
        clock.advance(std::chrono::seconds(3));
        pumpMainQueue();
    }
    clock.advance(std::chrono::seconds(20));
    // Two requests from the first search and four from the second make six. The extra 20 seconds
    // would have brought out the first search's "artist" and "station" if they were still queued.
    ASSERT_TRUE(exactly(fake, QStringLiteral("GlobalSearch"), 6));
    QStringList sent;
    // The local list named sent hides the fixture's method of that name, so the method has to be
    // called through this.
    for (const auto &request : this->sent(fake, QStringLiteral("GlobalSearch")))
        sent << request.value(QStringLiteral("query")) + "/" + request.value(QStringLiteral("type"));
    EXPECT_EQ(sent, (QStringList{"first/song", "first/album", "second/song", "second/album", "second/artist",
                                 "second/station"}));

    bar.didSearchWithText(QStringLiteral("third"));
    ASSERT_TRUE(exactly(fake, QStringLiteral("GlobalSearch"), 7));
    // "third/song" has already left and cannot be taken back, so the count stays at 7. The three
    // remaining categories would have needed 9 of the 30 seconds.
    bar.didCancelSearch();
    clock.advance(std::chrono::seconds(30));
    EXPECT_TRUE(exactly(fake, QStringLiteral("GlobalSearch"), 7)) << "a cancelled search went on asking";
    pumpMainQueue();
}

// The scope control names the chosen source beside its icon, and keeps it when the speakers are
// listed again (a rename, a resize of the bar) while the source is still offered.
TEST_F(GlobalSearchTest, TheScopeNamesItsSourceAndKeepsItWhenTheSpeakersAreListedAgain)
{
    auto speaker = speakerWithSignedIn(2);
    ZQSpeakerBarController bar(&noClasses);
    // The bar's view is put into a host of known size and shown, because the checks below ask for
    // real visibility and for the width the layout gives the name.
    auto *host = make<QWidget>();
    host->resize(900, 60);
    bar.view()->setParent(host);
    bar.view()->resize(host->size());
    ASSERT_TRUE(showAndWait(host));
    const auto scope = ZQSpeakerBarController::CPSourcesList(speaker);
    const int local = int(scope.indexOf(ZQLocalSourceLink::localSource()));
    ASSERT_GT(local, 0);
    int deezer = -1;
    for (int i = 1; i < scope.size(); ++i)
        if (scope[i] && scope[i]->identifier() == ZQSourceIDDeezer)
            deezer = i;
    ASSERT_GT(deezer, 0);

    bar.getHiddenItems();
    bar.menuItemSelected(local);
    ASSERT_TRUE(bar.scopeNameText()->isVisible()) << "the scope shows only an icon";
    EXPECT_EQ(bar.scopeNameText()->text(), qm::localized("PC_APP_PENDING_STRING12"));
    EXPECT_TRUE(bar.allButtonImage()->isVisible());
    // The text alone would compare equal even if the label were too narrow, so its width is
    // measured against the label's own font.
    const int shown = bar.scopeNameText()->fontMetrics().horizontalAdvance(bar.scopeNameText()->text());
    EXPECT_GE(bar.scopeNameText()->width(), shown) << "the name is cut";

    // This notification makes the bar list its speakers again. The chosen source is still offered,
    // so its number must survive and not fall back to 0.
    NotificationCenter::defaultCenter().post(kUICSpkNameNotification);
    pumpMainQueue();
    EXPECT_EQ(bar.selectedMenu(), local) << "a rename gave all sources back";
    EXPECT_TRUE(bar.scopeNameText()->isVisible());
    EXPECT_TRUE(bar.allButtonText()->isHidden());

    bar.getHiddenItems();
    bar.menuItemSelected(deezer);
    EXPECT_EQ(bar.scopeNameText()->text(), QStringLiteral("Deezer"));
    // Deezer signed out leaves the scope list: all sources again.
    std::dynamic_pointer_cast<ZQCPMSource>(speaker->cpmSources()->sourceWithIdentifier(ZQSourceIDDeezer))->setSignedIn(false);
    bar.reloadSpeakersList();
    // The relisting no longer finds Deezer among the sources, so the choice falls back to entry 0:
    // the words for all sources return, and the name and icon go.
    EXPECT_EQ(bar.selectedMenu(), 0);
    EXPECT_FALSE(bar.allButtonText()->isHidden());
    EXPECT_TRUE(bar.scopeNameText()->isHidden());
    EXPECT_TRUE(bar.allButtonImage()->isHidden());
}

TEST_F(GlobalSearchTest, LocalResultsAreStoredSilentlyOrAnnouncedForTheLocalScope)
{
    fakes::FakeLocalLibrary library;
    library.addSong(QStringLiteral("Blue Song"), QStringLiteral("Band"), QStringLiteral("Record"));
    auto speaker = speakerWithSignedIn(0);
    ZQSpeakerBarController bar(&noClasses);
    // The recorder is set up before the first search so that it would catch an announcement made
    // there; the count of 0 below depends on that.
    NotificationRecorder local({QStringLiteral("GlobalSearchMyMacResultDidChange")});
    FakeClock clock;
    bar.didSearchWithText(QStringLiteral("Blue"));
    // A reference into the shared store. With the scope on all sources the local results are
    // already stored when didSearchWithText returns, without a wait or any pumping.
    const auto &stored = ZQGlobalSearchManager::sharedInstance().globalSearchMyMacResultDict();
    ASSERT_TRUE(stored.contains(QStringLiteral("song")));
    EXPECT_EQ(stored.value(QStringLiteral("song")).size(), 1);
    EXPECT_EQ(local.count(), 0);

    const auto scope = ZQSpeakerBarController::CPSourcesList(speaker);
    const int localIndex = int(scope.indexOf(ZQLocalSourceLink::localSource()));
    ASSERT_GT(localIndex, 0);
    bar.menuItemSelected(localIndex);
    // The text "Blue" is still set, so choosing this computer repeats the search, and this time
    // the local result is announced, once.
    EXPECT_EQ(local.count(), 1) << "choosing a scope with a search text searches again";
    clock.advance(std::chrono::seconds(20));
    pumpMainQueue();
}

// ---- the results page

TEST_F(GlobalSearchTest, ResultsFromAWorkerThreadAreListedInSourceOrder)
{
    auto speaker = speakerWithSignedIn(0);
    FakeSpeaker &fake = fakeOf(speaker);
    ZQGlobalSearchController page;
    page.view()->resize(500, 600);
    auto &store = ZQGlobalSearchManager::sharedInstance();
    // TuneIn is entered before Deezer here but must be listed after it, so the order on the page
    // cannot come from the order of filling.
    store.globalSearchCPResultDict()[QStringLiteral("song")] = {
        {QStringLiteral("TuneIn"), {item("t1", "TuneIn")}}, {QStringLiteral("Deezer"), {item("d1", "Deezer"), item("d2", "Deezer")}}};
    store.globalSearchMyMacResultDict()[QStringLiteral("song")] = {item("l1", ZQSourceIDMyMac)};
    store.globalSearchDMSResultDict()[QStringLiteral("song")] = {{QStringLiteral("NAS"), {item("n1", ZQSourceIDDevices)}}};
    store.globalSearchCPResultDict()[QStringLiteral("artist")] = {{QStringLiteral("TuneIn"), {item("a1", "TuneIn", "artist")}}};
    page.showLoader();
    EXPECT_EQ(page.searchingLabel()->text(), qm::localized("COM_SID_SEARCHING"));

    // Results can be announced from a worker thread, while Qt widgets may be touched only on the
    // main one. wait() makes sure the post has happened, and pumping the main queue then lets the
    // page take it up.
    QThread *poster = QThread::create([] { NotificationCenter::defaultCenter().post(kGlobalSearchResultDidChangeNotification); });
    poster->start();
    poster->wait();
    delete poster;
    pumpMainQueue();

    QStringList shown;
    for (const auto &row : page.listArray())
        shown << (row.isHeader() ? "#" + row.header : row.item->title());
    // Services come first, then this computer, then the media servers. The headers land in rows 0,
    // 3, 5 and 7, which the checks below use by number. The stored artist "a1" is absent because
    // the song tab is shown.
    EXPECT_EQ(shown, (QStringList{"#Deezer", "d1", "d2", "#TuneIn", "t1", "#" + qm::localized("PC_APP_PENDING_STRING12"), "l1",
                                  "#NAS", "n1"}));
    auto *table = page.searchListTableView();
    EXPECT_EQ(page.tableViewHeightOfRow(table, 0), 50.0);
    EXPECT_EQ(page.tableViewHeightOfRow(table, 1), 40.0);
    // Headers cannot be selected, so double clicks and row menus act on item rows only. This is
    // why the later tests select row 1, the first item.
    EXPECT_EQ(page.tableViewShouldSelectRow(table, 0), false);
    EXPECT_EQ(page.tableViewShouldSelectRow(table, 1), true);
    EXPECT_TRUE(page.searchingLabel()->isHidden());
    EXPECT_EQ(ZQGlobalSearchController::iconNameFromCP(QStringLiteral("Tidal HiFi")), "icon_s_service_tidal");
    // An unknown service gets an empty icon name, not one that belongs to another service.
    EXPECT_EQ(ZQGlobalSearchController::iconNameFromCP(QStringLiteral("Nobody")), "");
    // A header that names no source of the scope list (here none is loaded) keeps its own name:
    // only this computer's section is headed as this computer.
    EXPECT_EQ(page.cellForRow(0)->songTitle()->text(), "Deezer");
    EXPECT_EQ(page.cellForRow(5)->songTitle()->text(), qm::localized("PC_APP_PENDING_STRING12"));
    EXPECT_EQ(page.cellForRow(7)->songTitle()->text(), "NAS");
    ASSERT_FALSE(renderToPng(page.view(), QStringLiteral("global_search_results")).isEmpty());
    // As drawn: the four section headers differ from one another (one "This Computer" header).
    const QImage shot = qm::test::renderImage(page.view());
    QList<QImage> headers;
    // Each header is cut out over the full width of the table and compared with all earlier ones.
    // This catches headers that hold different texts but are drawn alike.
    for (int row : {0, 3, 5, 7}) {
        QRect rect = table->rectOfRow(row);
        rect.setLeft(0);
        rect.setWidth(table->viewport()->width());
        // Row rectangles are in the viewport's coordinates and the picture is in the page's, so
        // the corner has to be mapped before cutting.
        const QImage crop = shot.copy(QRect(table->viewport()->mapTo(page.view(), rect.topLeft()), rect.size()));
        for (const QImage &other : headers)
            EXPECT_NE(crop, other) << "header row " << row << " is drawn like an earlier one";
        headers << crop;
    }

    // Another tab: stored results, nothing sent.
    page.selectedTabChange(2);
    // selectedTabChange counts tabs from 1 and selectedTab() from 0. Tab 2 shows artists and tab 3
    // albums, although the speaker is asked for albums first.
    EXPECT_EQ(page.selectedTab(), 1);
    ASSERT_EQ(page.listArray().size(), 2);
    EXPECT_EQ(page.listArray()[1].item->title(), "a1");
    page.selectedTabChange(4);
    for (const char *command : {"GlobalSearch", "SearchUniversalQuery", "Browse"})
        EXPECT_TRUE(exactly(fake, QString::fromLatin1(command), 0)) << command << " sent on a tab change";
    // Nothing is stored for this tab, and no search is under way, so the label reports that there
    // is no match and not that it is still searching.
    EXPECT_TRUE(page.listArray().isEmpty());
    EXPECT_FALSE(page.searchingLabel()->isHidden());
    EXPECT_EQ(page.searchingLabel()->text(), qm::localized("HTS_SID_NO_MATCHE_FOUND"));
}

TEST_F(GlobalSearchTest, DrillDownsStackAndANewResultReturnsToTheTop)
{
    ZQGlobalSearchController page;
    page.view()->resize(500, 600);
    auto &store = ZQGlobalSearchManager::sharedInstance();
    store.globalSearchCPResultDict()[QStringLiteral("song")] = {{QStringLiteral("TuneIn"), {item("t1", "TuneIn")}}};
    // Fills the list directly from the store, without a notification: one header and "t1".
    page.addCPItemsToContentData();
    page.backToUpperList();
    // Going back at the top level changes nothing; the level must not become negative.
    EXPECT_EQ(page.nthLevel(), 0);

    // The notification carries a shared pointer to a list of exactly this type. Anything else, or
    // nothing, is not taken as a level, as the post without a payload shows further down.
    auto level = std::make_shared<ZQGlobalSearchController::Items>(ZQGlobalSearchController::Items{item("s1", "TuneIn"), item("s2", "TuneIn")});
    NotificationCenter::defaultCenter().post(kGlobalSearchnthLevelResultDidChangeNotification, level);
    pumpMainQueue();
    EXPECT_EQ(page.nthLevel(), 1);
    // The two items plus one header row. Posting the same list again still adds a level, since
    // levels are stacked without being compared.
    ASSERT_EQ(page.listArray().size(), 3);
    NotificationCenter::defaultCenter().post(kGlobalSearchnthLevelResultDidChangeNotification, level);
    pumpMainQueue();
    EXPECT_EQ(page.nthLevel(), 2);
    EXPECT_FALSE(page.cellForRow(0)->backButton()->isHidden());
    ASSERT_FALSE(renderToPng(page.view(), QStringLiteral("global_search_drilldown")).isEmpty());
    page.backToUpperList();
    EXPECT_EQ(page.nthLevel(), 1);
    EXPECT_EQ(page.listArray().size(), 3);
    // Not an array: no list changes, the busy state ends.
    NotificationCenter::defaultCenter().post(kGlobalSearchnthLevelResultDidChangeNotification);
    pumpMainQueue();
    EXPECT_EQ(page.nthLevel(), 1);

    NotificationCenter::defaultCenter().post(kGlobalSearchResultDidChangeNotification);
    pumpMainQueue();
    // A fresh search result drops all levels at once. The list again holds the two rows built from
    // the store, and the header loses its back button.
    EXPECT_EQ(page.nthLevel(), 0);
    EXPECT_EQ(page.listArray().size(), 2);
    EXPECT_TRUE(page.cellForRow(0)->backButton()->isHidden());
}

TEST_F(GlobalSearchTest, DoubleClicksPlayAndBrowseServiceItems)
{
    auto speaker = speakerWithSignedIn(0);
    FakeSpeaker &fake = fakeOf(speaker);
    ZQGlobalSearchController page;
    page.view()->resize(500, 600);
    auto &store = ZQGlobalSearchManager::sharedInstance();
    store.globalSearchCPResultDict()[QStringLiteral("song")] = {{QStringLiteral("TuneIn"), {item("t1", "TuneIn")}}};
    store.globalSearchCPResultDict()[QStringLiteral("album")] = {{QStringLiteral("TuneIn"), {item("al1", "TuneIn", "album")}}};
    page.addCPItemsToContentData();
    // An older item waits in the queue so that its disappearance can be seen: playing a service
    // item by id leaves the queue empty.
    speaker->queuelist()->addItems({item("old", "TuneIn")});

    auto *table = page.searchListTableView();
    table->selectRowIndexes({1}, false);
    page.doubleClickRow();
    // front() on the next line needs at least one command, so the test stops here if none arrives.
    ASSERT_TRUE(pumpUntil([&] { return !sent(fake, QStringLiteral("PlayById")).empty(); }));
    const auto play = sent(fake, QStringLiteral("PlayById")).front();
    // The values come in the order they were sent: the service's name, then the media id that
    // item() made from the title "t1".
    EXPECT_EQ(play.values, (QStringList{"TuneIn", "m-t1"}));
    EXPECT_EQ(speaker->queuelist()->items().size(), 0);
    EXPECT_EQ(page.selectedTitle(), "t1");

    page.selectedTabChange(3);
    table->selectRowIndexes({1}, false);
    page.doubleClickRow();
    // An album is opened rather than played: its content is requested by media id, from the start
    // and up to 200 entries.
    ASSERT_TRUE(pumpUntil([&] { return !sent(fake, QStringLiteral("Browse")).empty(); }));
    const auto browse = sent(fake, QStringLiteral("Browse")).front();
    EXPECT_EQ(browse.value(QStringLiteral("startindex")), "0");
    EXPECT_EQ(browse.value(QStringLiteral("listcount")), "200");
    EXPECT_EQ(browse.value(QStringLiteral("type")), "album");
    EXPECT_EQ(browse.value(QStringLiteral("contentid")), "m-al1");
}

TEST_F(GlobalSearchTest, LocalItemsPlayAsOneSongPlaylistsWithEscapedTexts)
{
    auto speaker = speakerWithSignedIn(0);
    FakeSpeaker &fake = fakeOf(speaker);
    ZQGlobalSearchController page;
    // The title mixes characters with a meaning in percent escapes, in queries and in XML. The
    // artist below holds the end marker of a CDATA section.
    auto song = item(QStringLiteral("50%=?&<"), ZQSourceIDMyMac);
    song->setArtist(QStringLiteral("a]]>b"));
    ZQGlobalSearchManager::sharedInstance().globalSearchMyMacResultDict()[QStringLiteral("song")] = {song};
    page.addMyMacItemsToContentData();
    page.searchListTableView()->selectRowIndexes({1}, false);
    page.doubleClickRow();
    ASSERT_TRUE(pumpUntil([&] { return !sent(fake, QStringLiteral("SetPlaylistPlaybackControl")).empty(); }));
    const auto command = sent(fake, QStringLiteral("SetPlaylistPlaybackControl")).front();
    ASSERT_GE(command.values.size(), 4);
    // Only the first four values are compared by position, which is why the size is checked first;
    // the device id is then looked up by name.
    EXPECT_EQ(command.values.mid(0, 4), (QStringList{"This computer", "0", "0", "1"}));
    EXPECT_EQ(command.value(QStringLiteral("device_udn")), "local");
    const std::string text = texts(fake, "SetPlaylistPlaybackControl").front();
    // The fake undoes one level of percent escapes: the title arrived as "50%25%3D%3F%26%3C".
    EXPECT_NE(text.find("<![CDATA[50%=?&<]]>"), std::string::npos) << text;
    // Five characters are escaped and the digits are kept: % gives %25, = gives %3D, ? gives %3F,
    // & gives %26 and < gives %3C.
    EXPECT_EQ(ZQGlobalSearchController::encodeString(QStringLiteral("50%=?&<")), "50%25%3D%3F%26%3C");
    EXPECT_EQ(text.find("a]]>b"), std::string::npos) << "the end marker is split";
    // The marker is divided between two CDATA sections, "a]]" in the first and ">b" in the second.
    // An XML parser joins them to "a]]>b" again, while the text itself never shows the three
    // characters together in the middle of the artist.
    EXPECT_NE(text.find("<![CDATA[a]]]]><![CDATA[>b]]>"), std::string::npos) << text;
}

TEST_F(GlobalSearchTest, TheRowMenuOfALocalSongAndItsPlaylists)
{
    auto speaker = speakerWithSignedIn(0);
    PlaylistsStandIn playlists;
    playlists.addPlaylist(QStringLiteral("Mix"));
    playlists.addPlaylist(QStringLiteral("Run"));
    ZQGlobalSearchController page;
    auto song = item(QStringLiteral("l1"), ZQSourceIDMyMac);
    playlists.addUniqueMusicItems(0, {song});
    // The service item is put among the local results on purpose: it shows that the menu depends
    // on the item itself and not on the section it stands in.
    ZQGlobalSearchManager::sharedInstance().globalSearchMyMacResultDict()[QStringLiteral("song")] = {song, item("svc", "TuneIn")};
    page.addMyMacItemsToContentData();
    page.searchListTableView()->selectRowIndexes({1}, false);

    EXPECT_EQ(page.menuForRow(0), nullptr) << "headers have no menu";
    EXPECT_EQ(page.menuForRow(2), nullptr) << "service items have no menu";
    QMenu *menu = page.menuForRow(1);
    ASSERT_NE(menu, nullptr);
    const auto entries = menu->actions();
    // Later lines use the entries by number: 1 is playing on another speaker, 2 holds the
    // playlists and 3 adds to the queue.
    ASSERT_EQ(entries.size(), 5);
    EXPECT_FALSE(entries[1]->isEnabled()) << "one speaker: nobody else to play on";
    QMenu *playlistMenu = entries[2]->menu();
    ASSERT_NE(playlistMenu, nullptr);
    const auto playlistEntries = playlistMenu->actions();
    // Two entries, the second a separator, stand before the playlists, so playlist n is entry n +
    // 2: "Mix" is 2 and "Run" is 3.
    ASSERT_EQ(playlistEntries.size(), 4);
    EXPECT_TRUE(playlistEntries[1]->isSeparator());
    EXPECT_EQ(playlistEntries[2]->text(), "Mix");
    EXPECT_FALSE(playlistEntries[2]->isEnabled()) << "Mix holds the song already";
    EXPECT_TRUE(playlistEntries[3]->isEnabled());

    // A playlist added in front: the entry still fills its own playlist.
    playlists.stored.prepend({QStringLiteral("New"), {}});
    // The menu was built when "Run" was playlist 1. With "New" in front, number 1 is now "Mix" and
    // "Run" is 2, so an entry that remembered only its number would fill the wrong playlist.
    playlistEntries[3]->trigger();
    EXPECT_TRUE(playlists.stored[2].second.contains(song));
    EXPECT_TRUE(playlists.stored[0].second.isEmpty());

    entries[3]->trigger(); // add to queue
    EXPECT_EQ(speaker->queuelist()->items().size(), 1);
}

// The row menu over the stored playlists, as the application installs them.
TEST_F(GlobalSearchTest, StoredPlaylistsHoldingTheItemAreDisabledAndFilledByName)
{
    auto speaker = speakerWithSignedIn(0);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The settings live in a temporary file, so the test touches no stored playlists of the user.
    // They are declared before the managers that refer to them and thus outlive them.
    Defaults settings(folder.filePath(QStringLiteral("playlists.ini")));
    ZQLocalSource::sharedLocalSource()->setIdentifier(QStringLiteral("uuid:this-computer"));
    auto song = item(QStringLiteral("l1"), ZQSourceIDMyMac);
    {
        // The inner block ends this manager's life before a second one reads the same settings.
        ZQPlaylistsManager manager(settings);
        manager.addPlaylist(ZQPlaylist::playlistWithName(QStringLiteral("Mix"), ZQPlaylist::MusicItems{song}));
        manager.addPlaylist(ZQPlaylist::playlistWithName(QStringLiteral("Run"), ZQPlaylist::Songs()));
        ZQPlaylistsManagerLink link(manager);
        ZQPlaylistsLink::setShared(&link);
        // A failed ASSERT leaves the test at once. The guard still takes the link out of use then
        // and, being declared after the link, runs before the link is destroyed.
        auto uninstall = qScopeGuard([] { ZQPlaylistsLink::setShared(nullptr); });

        const auto listed = link.playlists();
        ASSERT_EQ(listed.size(), 2);
        EXPECT_EQ(listed[0].songCount, 1);
        ASSERT_NE(listed[0].firstSong, nullptr);
        EXPECT_EQ(listed[0].firstSong->title(), "l1");
        EXPECT_EQ(listed[1].firstSong, nullptr);
        EXPECT_FALSE(link.canAddSong(0, song));
        EXPECT_TRUE(link.canAddSong(1, song));
        EXPECT_FALSE(link.canAddSong(2, song)) << "no such playlist";
        EXPECT_EQ(link.addPlaylist(QStringLiteral("Walk")), 2);
        // Both calls return 2: the second one finds the existing "Walk" and gives its position
        // instead of adding a fourth playlist.
        EXPECT_EQ(link.addPlaylist(QStringLiteral("Walk")), 2) << "an equal playlist is not added twice";
        EXPECT_EQ(link.contentFromSource(song), ZQMusicItemArray{song});

        ZQGlobalSearchController page;
        ZQGlobalSearchManager::sharedInstance().globalSearchMyMacResultDict()[QStringLiteral("song")] = {song};
        page.addMyMacItemsToContentData();
        page.searchListTableView()->selectRowIndexes({1}, false);
        QMenu *menu = page.menuForRow(1);
        ASSERT_NE(menu, nullptr);
        const auto entries = menu->actions()[2]->menu()->actions();
        // Two leading entries and three playlists: "Mix" at 2, "Run" at 3 and "Walk" at 4.
        ASSERT_EQ(entries.size(), 5);
        EXPECT_EQ(entries[2]->text(), "Mix");
        EXPECT_FALSE(entries[2]->isEnabled()) << "Mix holds the song";
        EXPECT_TRUE(entries[3]->isEnabled());
        // A playlist removed in front: "Run" still gets the song.
        manager.deletePlaylistAtIndex(0);
        // The entry was made when "Run" was playlist 1. After the removal "Run" is 0 and "Walk" is
        // 1, so the song must go by name; "Walk" staying empty proves it.
        entries[3]->trigger();
        ASSERT_EQ(manager.playlists().size(), 2);
        EXPECT_EQ(manager.playlists()[0]->songs().size(), 1);
        EXPECT_TRUE(manager.playlists()[1]->songs().isEmpty());
        // The enabled state is worked out when a menu is built, so a new one is requested. Its
        // entry 2 is now "Run", the first playlist left.
        QMenu *again = page.menuForRow(1);
        EXPECT_FALSE(again->actions()[2]->menu()->actions()[2]->isEnabled()) << "Run holds the song now";
    }
    // Saved: a new manager over the same settings reads the song back.
    ZQPlaylistsManager reread(settings);
    ASSERT_EQ(reread.playlists().size(), 2);
    EXPECT_EQ(reread.playlists()[0]->name(), "Run");
    ASSERT_EQ(reread.playlists()[0]->songs().size(), 1);
    EXPECT_EQ(reread.playlists()[0]->songs()[0]->musicItem()->title(), "l1");
    // The local source is shared by the process, so the id set at the start is taken back for the
    // tests that follow.
    ZQLocalSource::sharedLocalSource()->setIdentifier(QString());
}

// The scope menu: every source of the scope list, names cut, a server's icon stored on it once it
// comes (here it cannot be loaded: the computer's icon).
TEST_F(GlobalSearchTest, TheScopeMenuListsEverySource)
{
    auto speaker = speakerWithSignedIn(2);
    // A new server set replaces the helper's one, so this computer's server is entered again
    // beside the one under test.
    auto servers = ZQSourceSet::sourceSet();
    servers->insertSource(std::make_shared<ZQDMSSource>(QStringLiteral("This computer"), QStringLiteral("local")));
    auto nas = std::make_shared<ZQDMSSource>(QStringLiteral("Basement network storage 2"), QStringLiteral("uuid:nas"));
    servers->insertSource(nas);
    speaker->setDmsSources(servers);
    ZQSpeakerBarController bar(&noClasses);
    bar.view()->resize(600, 60);

    QMenu *menu = bar.getHiddenItems();
    QStringList titles;
    for (QAction *entry : menu->actions())
        titles << entry->text();
    // All sources, three services, this computer and one server make six. The server with the id
    // "local" gets no entry of its own, since this computer is listed already.
    ASSERT_EQ(titles.size(), 6) << titles.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(titles[0], qm::localized("COM_LFD_TXT_PRIMARY_SOURCE_ALL"));
    EXPECT_EQ(titles.mid(1, 3), (QStringList{"Deezer", "Spotify", "TuneIn"})) << "the region's order";
    EXPECT_EQ(titles[4], qm::localized("PC_APP_PENDING_STRING12"));
    EXPECT_EQ(titles[5], "Basement network st...");
    EXPECT_TRUE(menu->actions()[0]->icon().isNull());
    EXPECT_FALSE(menu->actions()[4]->icon().isNull());
    // The icon arrives later and is first stored on the server's source. Only after another pass
    // over the main queue is it sure to be on the menu entry as well.
    ASSERT_TRUE(pumpUntil([&] { return !nas->thumbnailImage().isNull(); }));
    pumpMainQueue();
    EXPECT_FALSE(menu->actions()[5]->icon().isNull());
    // Each entry carries its position in the scope list, the same number that menuItemSelected
    // takes and selectedMenu() returns.
    for (int i = 0; i < menu->actions().size(); ++i)
        EXPECT_EQ(menu->actions()[i]->data().toInt(), i);

    // The menu is drawn without being opened, so it has to be given its size by hand.
    menu->resize(menu->sizeHint());
    ASSERT_FALSE(renderToPng(menu, QStringLiteral("global_search_scope_menu")).isEmpty());

    // The server's entry: its icon beside the field, the label hidden.
    menu->actions()[5]->trigger();
    EXPECT_EQ(bar.selectedMenu(), 5);
    EXPECT_TRUE(bar.allButtonText()->isHidden());
    menu->actions()[0]->trigger();
    EXPECT_EQ(bar.selectedMenu(), 0);
    EXPECT_FALSE(bar.allButtonText()->isHidden());
}

// The scope is one control: a click on its words opens the menu, which names the services as
// the source list does.
TEST_F(GlobalSearchTest, TheScopeOpensFromItsWordsAndNamesServicesAsTheSourceListDoes)
{
    // The speaker is set up by hand because the helper offers neither of the two services whose
    // display names differ from their source names.
    auto speaker = arrive(37);
    QList<std::shared_ptr<ZQCPMSource>> listed;
    for (const auto &[id, name] : QList<QPair<QString, QString>>{{ZQSourceIDAmazon, ZQSourceNameAmazon},
                                                                   {ZQSourceIDTidalHiFi, ZQSourceNameTidalHiFi},
                                                                   {ZQSourceIDDeezer, ZQSourceNameDeezer}}) {
        auto source = ZQSourceFactory::sharedInstance().generateCPMSourceForID(id, name, false);
        source->setSignedIn(true);
        listed.append(source);
    }
    speaker->updateSources(listed);
    select(speaker);
    ZQSpeakerBarController bar(&noClasses);
    auto *host = make<QWidget>();
    host->resize(700, 60);
    bar.view()->setParent(host);
    bar.view()->resize(host->size());
    ASSERT_TRUE(showAndWait(host));

    QLabel *words = bar.allButtonText();
    ASSERT_TRUE(words && words->isVisible());
    // A real mouse click on the label is used instead of a call to getHiddenItems(), because the
    // point is that the words themselves react.
    QTest::mouseClick(words, Qt::LeftButton, {}, words->rect().center());
    processEvents();
    // An open QMenu is the application's active popup, so it can be found without asking the bar
    // for it.
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu) << "a click on the scope's words opens no menu";
    QStringList titles, named;
    for (QAction *entry : menu->actions())
        titles << entry->text();
    // The cast keeps only the services: the null entry for all sources, this computer and media
    // servers give null and are skipped.
    for (const auto &source : ZQSpeakerBarController::CPSourcesList(speaker))
        if (std::dynamic_pointer_cast<ZQCPMSource>(source))
            named << ZQSourceListViewController::displayNameForService(source->name());
    // The titles are already copied, and closing before the next ASSERT keeps a failure from
    // leaving an open popup behind.
    menu->close();
    // With an empty list the loop at the end would pass without checking anything. The next check
    // likewise makes sure that at least one name really differs from its source name.
    ASSERT_FALSE(named.isEmpty());
    EXPECT_TRUE(named.contains(QStringLiteral("Amazon Music")) || named.contains(QStringLiteral("TIDAL")))
        << named.join(QLatin1Char('|')).toStdString();
    for (const QString &name : named)
        EXPECT_TRUE(titles.contains(name)) << name.toStdString() << " not in " << titles.join(QLatin1Char('|')).toStdString();
}

} // namespace qm::test
