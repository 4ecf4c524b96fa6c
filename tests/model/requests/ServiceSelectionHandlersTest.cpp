// Service tabs, the selected service and sign-in, through the real dispatch: the service sources
// and the speaker's selection follow the answers, refusals report as each service expects.

#include "HandlerFixtures.h"

#include "fakes/FakeSpeaker.h"
#include "model/SpeakerFixtures.h"
#include "model/content/ZQGlobalSearchManager.h"
#include "model/requests/cpm/ZQCPMSubMenu.h"
#include "support/NotificationRecorder.h"

#include <QThread>

using qm::test::cpmAnswer;
using qm::test::requestId;
using qm::test::runAnswer;
using qm::test::runQueuedAnswer;
using qm::test::SentLogSpeaker;
using qm::test::serviceSource;

namespace {

// The tests share the inherited speaker, whose service sources hold the state under test: tabs,
// selected tab, sign-in and user name. An answer goes in through runAnswer or runQueuedAnswer, and
// the tests then read the sources, the speaker's selected source and the recorded notifications.
// That state lasts from one answer to the next within a test, so many steps first set a value that
// the answer has to change.
class ServiceSelectionHandlers : public qm::test::ServiceHandlersTest
{
};

// Builds the envelope for Browse, with the body in async_response and an empty user_identifier.
// The three values go into a single arg() call, so a percent marker inside the children would not
// be replaced in turn.
QString asyncAnswer(const QString &method, const QString &result, const QString &children)
{
    return QStringLiteral("<CPM><method>%1</method><version>1.0</version><user_identifier/>"
                          "<async_response result=\"%2\">%3</async_response></CPM>")
        .arg(method, result, children);
}

} // namespace

TEST_F(ServiceSelectionHandlers, SubMenuStoresTheTabsAndReplacesThem)
{
    const auto amazon = source(ZQSourceIDAmazon);
    ASSERT_TRUE(amazon);
    qm::test::NotificationRecorder recorder({kCPMAmazonSubMenuNotification});
    // The listcount is far above the three entries given. The tabs are counted from the
    // submenuitem elements, so the list below has size 3. The id "x" belongs to the third entry,
    // hence index 2.
    runAnswer(cpmAnswer("SubMenu", "ok",
                        "<cpname>Amazon</cpname><listcount>2000000000</listcount><submenu selected_id=\"x\">"
                        "<submenuitem text=\"Home\" id=\"h\"/><submenuitem text=\"Prime\" id=\"p\"/>"
                        "<submenuitem id=\"x\"/></submenu>"),
              speaker);
    EXPECT_EQ(amazon->selectedSubmenuIndex(), 2u) << "the position of the entry whose id is selected";
    ASSERT_EQ(amazon->submenus().size(), 3);
    EXPECT_EQ(amazon->submenus()[0]->name(), "Home");
    EXPECT_EQ(amazon->submenus()[1]->identifier(), "p");
    // An entry without a text attribute is kept with an empty name. Dropping it would shift the
    // positions that the selected index refers to.
    EXPECT_TRUE(amazon->submenus()[2]->name().isEmpty());
    EXPECT_EQ(recorder.count(), 1);
    EXPECT_EQ(recorder.records()[0].object, speaker.get());

    // The new list replaces the old one, so three tabs become one. The index keeps its value
    // because it moves only when a selected_id matches, so it is not tied to the length of the
    // list.
    runAnswer(cpmAnswer("SubMenu", "ok", "<cpname>Amazon</cpname><submenu><submenuitem text=\"Only\" id=\"o\"/></submenu>"),
              speaker);
    ASSERT_EQ(amazon->submenus().size(), 1);
    EXPECT_EQ(amazon->submenus()[0]->name(), "Only");
    EXPECT_EQ(amazon->selectedSubmenuIndex(), 2u); // no selected_id: unchanged
    EXPECT_EQ(recorder.count(), 2);
}

TEST_F(ServiceSelectionHandlers, SubMenuSelectionNamesAnEntryById)
{
    const auto amazon = source(ZQSourceIDAmazon);
    ASSERT_TRUE(amazon);
    // The index is set to before, the answer names selectedId, and after is expected. "x" moves 0
    // to 1 and "h" moves 1 to 0. "2" and "1" match no id and leave the index alone; read as a
    // position, "1" would have moved it from 0 to 1.
    struct Case
    {
        const char *selectedId;
        quint64 before;
        quint64 after;
    };
    // The speaker's own shape: entries "h" and "x"; "2" is an id no entry has.
    for (const Case &c : {Case{"x", 0, 1}, Case{"h", 1, 0}, Case{"2", 1, 1}, Case{"1", 0, 0}}) {
        // Starting from a known index tells a real change from a value left by the previous case.
        amazon->setSelectedSubmenuIndex(c.before);
        runAnswer(cpmAnswer("SubMenu", "ok",
                            QStringLiteral("<cpname>Amazon</cpname><listcount>99999999</listcount>"
                                           "<submenu selected_id=\"%1\"><submenuitem text=\"Home\" id=\"h\"/>"
                                           "<submenuitem id=\"x\"/></submenu>")
                                .arg(QLatin1String(c.selectedId))),
                  speaker);
        EXPECT_EQ(amazon->selectedSubmenuIndex(), c.after) << c.selectedId;
        EXPECT_EQ(amazon->submenus().size(), 2) << c.selectedId;
    }
}

TEST_F(ServiceSelectionHandlers, SubMenuNamesKeepTheServiceNameAsReceived)
{
    // The key is put together around the name exactly as given, so the space in "Wisp Music" stays
    // inside it. The second argument picks the error form.
    EXPECT_EQ(ZQCPMSubMenu::notificationKeyForSourceName("Wisp Music", false), "CPMWisp MusicSubMenuNotification");
    EXPECT_EQ(ZQCPMSubMenu::notificationKeyForSourceName("Rhapsody", true), kCPMRhapsodySubMenuErrorNotification);
    qm::test::NotificationRecorder recorder({kCPMAmazonSubMenuErrorNotification, "CPMNobodySubMenuNotification"});
    runAnswer(cpmAnswer("SubMenu", "ng", "<cpname>Amazon</cpname><errmessage>a &amp; b</errmessage>"), speaker);
    // No source is called Nobody, yet the notification named after it is still posted, which is
    // why two records are expected.
    runAnswer(cpmAnswer("SubMenu", "ok", "<cpname>Nobody</cpname><submenu/>"), speaker);
    ASSERT_EQ(recorder.count(), 2);
    EXPECT_EQ(recorder.records()[0].userInfo.value(kZQErrorMessageKey), QString("a & b"));
}

TEST_F(ServiceSelectionHandlers, BrowsePostsSongsOnTheMainThread)
{
    // The Qobuz error is watched as well, so that the count at the end shows a refused Browse does
    // not raise it.
    qm::test::NotificationRecorder recorder({kGlobalSearchnthLevelResultDidChangeNotification,
                                             kGlobalSearchResultDidFailedNotification,
                                             kCPMQobuzRadioListErrorNotification});
    // The recorder keeps the object's address only; the list itself goes once it is delivered.
    std::shared_ptr<const ZQGlobalSearchManager::Items> delivered;
    // The observer takes shared ownership of the list during delivery, so the items can still be
    // read afterwards. The lambda captures delivered by reference, so delivered is declared first
    // and outlives keeper.
    const auto keeper = qm::NotificationCenter::defaultCenter().addObserver(
        kGlobalSearchnthLevelResultDidChangeNotification, nullptr, nullptr,
        [&](const qm::Notification &n) { delivered = n.objectAs<const ZQGlobalSearchManager::Items>(); });
    // Line breaks go and entities are decoded in each text: "Line\nOne" gives "LineOne", "By\r
    // Ann" keeps its space and gives "By Ann", and "Dee&amp;zer\n" gives "Dee&zer". The details
    // element ends up as the artist. The album is there to show that it does not join the songs.
    runQueuedAnswer(asyncAnswer("Browse", "ok",
                                "<category>artist</category><cpname>Dee&amp;zer\n</cpname>"
                                "<songs><song><title>Line\nOne</title><mediaid>m1</mediaid><thumbnail>t</thumbnail>"
                                "<details>By\r Ann</details></song><song><title>Two</title></song></songs>"
                                "<albums><album><title>Album</title></album></albums>"),
                    speaker);
    // The result reaches its observers on the main thread, so the main queue has to run before
    // anything is counted.
    qm::test::pumpMainQueue();
    ASSERT_EQ(recorder.count(), 1);
    const auto r = recorder.records()[0];
    EXPECT_EQ(r.thread, QThread::currentThread());
    const auto items = delivered;
    ASSERT_TRUE(items);
    // Comparing addresses is sound only because delivered keeps the list alive; otherwise the
    // address could already belong to something else.
    EXPECT_EQ(r.object, items.get());
    // Two songs and one album were sent, and only the songs are in the list.
    ASSERT_EQ(items->size(), 2);
    EXPECT_EQ(items->at(0)->title(), "LineOne");
    EXPECT_EQ(items->at(0)->artist(), "By Ann");
    EXPECT_EQ(items->at(0)->cpname(), "Dee&zer");
    EXPECT_EQ(items->at(0)->type(), "song");
    EXPECT_EQ(items->at(0)->mediaId(), "m1");
    EXPECT_EQ(items->at(1)->type(), "song");

    // Dropping the first record lets the count of 1 below speak for the refusal alone.
    recorder.clear();
    runQueuedAnswer(asyncAnswer("Browse", "ng", "<errmessage>no</errmessage>"), speaker);
    qm::test::pumpMainQueue();
    EXPECT_EQ(qm::test::postedFor(recorder, nullptr), QStringList{kGlobalSearchResultDidFailedNotification});
    EXPECT_EQ(recorder.count(), 1);
}

TEST_F(ServiceSelectionHandlers, CpSelectedTableOverEveryService)
{
    // Pairs the method of an answer with the identifier of the service it has to select.
    struct Member
    {
        const char *method;
        QLatin1String identifier;
    };
    const Member members[] = {
        {"NapsterCpSelected", ZQSourceIDNapster},   {"QobuzCpSelected", ZQSourceIDQobuz},
        {"TidalHiFiCpSelected", ZQSourceIDTidalHiFi}, {"MurfieCpSelected", ZQSourceIDMurfie},
        {"AmazonCpSelected", ZQSourceIDAmazon},     {"DeezerCpSelected", ZQSourceIDDeezer},
        {"WispMusicCpSelected", ZQSourceIDWispMusic}, {"BugsMusicCpSelected", ZQSourceIDBugsMusic},
        {"PandoraCpSelected", ZQSourceIDPandora},   {"RdioCpSelected", ZQSourceIDRdio},
        {"JUKECpSelected", ZQSourceIDJuke},         {"7digitalCpSelected", ZQSourceID7digital},
        {"MelOnCpSelected", ZQSourceIDMelon},       {"iHeartRadioCpSelected", ZQSourceIDiHeart},
        {"SiriusXMCpSelected", ZQSourceIDSiriusXM},
    };
    // Each service goes through four answers in a row: signed in under its own name, a status that
    // is not 1, an unknown name, and a refusal. The recorder lives for one service, so its counts
    // start again with the next.
    for (const Member &m : members) {
        const auto own = source(m.identifier);
        ASSERT_TRUE(own) << m.method;
        // The name is read from the source itself, so the cpname in the answers is sure to match
        // it.
        const QString name = own->name();
        qm::test::NotificationRecorder recorder({kCPMCpSelectedNotification, kCPMCpSelectedErrorNotification});

        // With the selection cleared first, finding the service selected afterwards can only come
        // from this answer.
        speaker->setSelectedCPMSource(nullptr);
        runAnswer(cpmAnswer(m.method, "ok", "<cpname>" + name + "</cpname><signinstatus>1</signinstatus>"), speaker);
        EXPECT_TRUE(own->isSignedIn()) << m.method;
        EXPECT_EQ(speaker->selectedCPMSource(), own) << m.method;

        // Read leniently for the named source, exactly for the service's own: signed out.
        runAnswer(cpmAnswer(m.method, "ok", "<cpname>" + name + "</cpname><signinstatus>Yes</signinstatus>"), speaker);
        EXPECT_FALSE(own->isSignedIn()) << m.method;

        // A name of no source still selects the service.
        speaker->setSelectedCPMSource(nullptr);
        runAnswer(cpmAnswer(m.method, "ok", "<cpname>Nobody</cpname><signinstatus>1</signinstatus>"), speaker);
        EXPECT_EQ(speaker->selectedCPMSource(), own) << m.method;
        // Three accepted answers give three notifications; the one with the unknown name counts
        // too.
        EXPECT_EQ(recorder.count(kCPMCpSelectedNotification), 3) << m.method;

        // Signing in first makes the sign-out by the refusal visible, since the "Yes" answer above
        // had already cleared it.
        own->setSignedIn(true);
        speaker->setSelectedCPMSource(nullptr);
        // The refusal carries no cpname, so the service to sign out and select is found from the
        // method alone.
        runAnswer(cpmAnswer(m.method, "ng", "<errmessage>No &amp; way</errmessage><errcode>E&lt;1</errcode>"), speaker);
        EXPECT_FALSE(own->isSignedIn()) << m.method;
        EXPECT_EQ(speaker->selectedCPMSource(), own) << m.method;
        // Pandora alone reports a refusal under the error notification, with message and code
        // under their own keys. The other services reuse the normal notification with a plain
        // "errmessage" entry and no code, so an observer there has to look into the user info to
        // notice a refusal.
        const bool pandora = m.identifier == ZQSourceIDPandora;
        const auto refusal = recorder.records().back();
        if (pandora) {
            EXPECT_EQ(refusal.name, kCPMCpSelectedErrorNotification);
            EXPECT_EQ(refusal.userInfo.value(kZQErrorMessageKey), QString("No & way"));
            EXPECT_EQ(refusal.userInfo.value(kZQErrorCodeKey), QString("E<1"));
        } else {
            EXPECT_EQ(refusal.name, kCPMCpSelectedNotification) << m.method;
            EXPECT_EQ(refusal.userInfo, (QVariantMap{{"errmessage", QString("No & way")}})) << m.method;
        }
    }
}

TEST_F(ServiceSelectionHandlers, AServiceTheSpeakerLacksClearsTheSelection)
{
    auto bare = SentLogSpeaker::at("127.0.0.8");
    qm::test::pumpMainQueue();
    // With an empty source set, no service named in an answer can be found on this speaker.
    bare->setCpmSources(ZQSourceSet::sourceSet());
    // The source is borrowed from the fixture's speaker so that the selection starts out filled.
    // The null found after the answer then proves that it was cleared, not merely left unset.
    bare->setSelectedCPMSource(serviceSource(speaker, ZQSourceIDDeezer));
    qm::test::NotificationRecorder recorder({kCPMCpSelectedNotification, kCPMCpSelectedErrorNotification});
    runAnswer(cpmAnswer("DeezerCpSelected", "ok", "<cpname>Deezer</cpname><signinstatus>1</signinstatus>"), bare);
    EXPECT_FALSE(bare->selectedCPMSource());
    // Even an empty refusal posts both keys, each with an empty text, so observers find the same
    // keys as for a full one.
    runAnswer(cpmAnswer("PandoraCpSelected", "ng", ""), bare);
    ASSERT_EQ(recorder.count(), 2);
    EXPECT_EQ(recorder.records()[1].userInfo,
              (QVariantMap{{kZQErrorMessageKey, QString("")}, {kZQErrorCodeKey, QString("")}}));
}

TEST_F(ServiceSelectionHandlers, SignInTable)
{
    // One row is one answer with all its effects: the notification for the speaker, its exact user
    // info, and the sign-in state and user name of the source called identifier afterwards. For
    // answers about an unknown service, identifier names a source that has to stay as it was.
    struct Case
    {
        const char *name;
        QString method, result, response;
        QString posted; // "" nothing
        QVariantMap userInfo;
        QString identifier;
        bool signedIn;
        QString username;
    };
    // Rows build on each other: "bo" from the second row is still Deezer's user name in the later
    // ones, so moving a row can change what others expect. Only an exact "1" signs in; "01" does
    // not, though its user name is stored. Pandora's error code stays text, while Napster's
    // becomes a number read from the leading digits, so "12x" gives 12; the device info code "x"
    // gives 0. A registration status signs Pandora in or out, but the same answer for Deezer
    // changes nothing and posts nothing.
    const Case cases[] = {
        {"Deezer signs in with its user", "SignInStatus", "ok",
         "<cpname>Deezer</cpname><signinstatus>1</signinstatus><username>ann</username>", kCPMSignInStatusNotification,
         {{kZQCPIdentifier, QString("2")}}, ZQSourceIDDeezer, true, "ann"},
        {"Deezer 01 is not signed in", "SignInStatus", "ok",
         "<cpname>Deezer</cpname><signinstatus>01</signinstatus><username>bo</username>", kCPMSignInStatusNotification,
         {{kZQCPIdentifier, QString("2")}}, ZQSourceIDDeezer, false, "bo"},
        {"a name of no source", "SignInStatus", "ok", "<cpname>Nobody</cpname><signinstatus>1</signinstatus>", "",
         {}, ZQSourceIDDeezer, false, "bo"},
        {"Pandora refused: texts", "SignInStatus", "ng",
         "<cpname>Pandora</cpname><errcode>12</errcode><errmessage>bad &amp; wrong</errmessage>",
         kCPMPandoraSignInErrorNotification,
         {{kZQErrorMessageKey, QString("bad & wrong")}, {kZQErrorCodeKey, QString("12")}}, ZQSourceIDPandora, false, ""},
        {"Napster refused: a number", "SignInStatus", "ng",
         "<cpname>Napster</cpname><errcode>12x</errcode><errmessage>m</errmessage>", kCPMSignInStatusNotification,
         {{kZQResponseErrorCodeKey, 12}, {kZQResponseErrorMessageKey, QString("m")}, {kZQCPIdentifier, QString("3")}},
         ZQSourceIDNapster, true, ""},
        {"refused for no source", "SignInStatus", "ng", "<cpname>Nobody</cpname>", "", {}, ZQSourceIDNapster, true, ""},
        {"signed out", "SignOutStatus", "ok", "<cpname>Deezer</cpname><signoutstatus>1</signoutstatus>",
         kCPMSignOutStatusNotification,
         {{kZQCPIdentifier, QString("2")}, {kZQCPName, QString("Deezer")}, {kZQSignOutStatus, QString("1")}},
         ZQSourceIDDeezer, false, "bo"},
        {"sign-out 0 posts an empty user info", "SignOutStatus", "ok", "<cpname>Napster</cpname><signoutstatus>0</signoutstatus>",
         kCPMSignOutStatusNotification, {}, ZQSourceIDNapster, true, ""},
        {"Pandora sign-out refused", "SignOutStatus", "ng", "<cpname>Pandora</cpname><errcode>4</errcode>",
         kCPMPandoraSignOutErrorNotification, {{kZQErrorMessageKey, QString("")}, {kZQErrorCodeKey, QString("4")}},
         ZQSourceIDPandora, false, ""},
        {"other sign-out refused", "SignOutStatus", "ng", "<cpname>Deezer</cpname>", kCPMSignOutStatusNotification, {},
         ZQSourceIDDeezer, false, "bo"},
        {"Pandora registered", "RegisterStatus", "ok", "<cpname>Pandora</cpname><registrationstatus>1</registrationstatus>",
         kCPMPandoraRegistrationNotification, {{kZQCPName, QString("Pandora")}, {kZQSignInStatus, QString("1")}},
         ZQSourceIDPandora, true, ""},
        {"Pandora not registered", "RegisterStatus", "ok", "<cpname>Pandora</cpname><registrationstatus>0</registrationstatus>",
         kCPMPandoraRegistrationNotification, {{kZQCPName, QString("Pandora")}, {kZQSignInStatus, QString("0")}},
         ZQSourceIDPandora, false, ""},
        {"Deezer registration is nobody's", "RegisterStatus", "ok", "<cpname>Deezer</cpname><registrationstatus>1</registrationstatus>",
         "", {}, ZQSourceIDDeezer, false, "bo"},
        {"iHeart registration refused", "RegisterStatus", "ng", "<cpname>iHeartRadio</cpname><errmessage>m</errmessage>",
         kCPMiHeartRegistrationErrorNotification, {{kZQErrorMessageKey, QString("m")}, {kZQErrorCodeKey, QString("")}},
         ZQSourceIDiHeart, false, ""},
        {"Wisp device info signs in 17", "DeviceInfo", "ok",
         "<cpname>Wisp Music</cpname><registrationcode>C-1</registrationcode><signinstatus>1</signinstatus>"
         "<registrationurl>javascript:alert(1)</registrationurl>",
         kCPMDeviceInfoNotification,
         {{kZQCPName, QString("Wisp Music")}, {kZQRegistrationCodeKey, QString("C-1")}, {kZQSignInStatus, QString("1")},
          {kRegistrationURLTagName, QString("javascript:alert(1)")}},
         ZQSourceIDWispMusic, true, ""},
        {"device info refused", "DeviceInfo", "ng", "<errcode>x</errcode>", kCPMDeviceInfoNotification,
         {{kZQResponseErrorCodeKey, 0}, {kZQResponseErrorMessageKey, QString("")}}, ZQSourceIDWispMusic, true, ""},
    };
    // Napster starts signed in so that its rows can show that neither a refused sign-in nor a
    // sign-out status of 0 signs it out.
    source(ZQSourceIDNapster)->setSignedIn(true);
    for (const Case &c : cases) {
        // No names are given, so a notification that a row does not expect is caught as well.
        qm::test::NotificationRecorder recorder({});
        runAnswer(cpmAnswer(c.method, c.result, c.response), speaker);
        const auto records = recorder.records();
        // Only notifications posted with this speaker as their object count; others may arrive
        // while the answer runs and are left out.
        std::vector<qm::test::NotificationRecorder::Record> mine;
        for (const auto &r : records)
            if (r.object == speaker.get())
                mine.push_back(r);
        // An empty name means silence is expected, so any notification from the speaker fails the
        // row.
        if (c.posted.isEmpty()) {
            EXPECT_TRUE(mine.empty()) << c.name;
        } else {
            ASSERT_EQ(mine.size(), 1u) << c.name;
            EXPECT_EQ(mine[0].name, c.posted) << c.name;
            EXPECT_EQ(mine[0].userInfo, c.userInfo) << c.name;
        }
        // The source is checked for silent rows too, because an answer that posts nothing must not
        // change the state unnoticed either.
        const auto s = source(c.identifier);
        ASSERT_TRUE(s) << c.name;
        EXPECT_EQ(s->isSignedIn(), c.signedIn) << c.name;
        EXPECT_EQ(s->username(), c.username) << c.name;
    }
}

TEST_F(ServiceSelectionHandlers, AnotherClientsRefusedRegistrationIsNotReported)
{
    qm::test::NotificationRecorder recorder({kCPMPandoraRegistrationErrorNotification});
    // A refusal meant for another client is dropped. The same answer under this client's own name
    // is reported below, which also proves that the recorder listens for the right notification.
    runAnswer(cpmAnswer("RegisterStatus", "ng", "<cpname>Pandora</cpname>", requestId("RegisterStatus", "other-host")),
              speaker);
    EXPECT_EQ(recorder.count(), 0);
    runAnswer(cpmAnswer("RegisterStatus", "ng", "<cpname>Pandora</cpname>",
                        requestId("RegisterStatus", speaker->clientSocketMobileName())),
              speaker);
    EXPECT_EQ(recorder.count(), 1);
}

// Runs a sign-in over a real socket against a fake speaker while standard error is captured. The
// command goes out with the password, the fake answers, the speaker posts the sign-in status, and
// only then is the log searched. It builds its own speaker and does not use the fixture above.
TEST(ServiceSignInRoad, ThePasswordNeverReachesTheLog)
{
    qm::test::FakeSpeaker fake;
    ASSERT_TRUE(fake.start("127.0.0.5"));
    const std::string answer =
        cpmAnswer("SignInStatus", "ok", "<cpname>Deezer</cpname><signinstatus>1</signinstatus><username>ann</username>")
            .toStdString();
    // Only SetSignIn is answered; other requests, such as those sent on connecting, get nothing
    // back. The answer is captured by value, so the handler has its own copy.
    fake.setAnswerHandler([answer](const qm::test::FakeSpeaker::Request &request) -> std::vector<std::string> {
        if (request.name == "SetSignIn")
            return {answer};
        return {};
    });
    qm::test::TestDirectory directory;
    auto info = std::make_shared<ZQRemoteDeviceInfo>();
    info->setIp(QString::fromStdString(fake.address()));
    info->setSpeakerType(1);
    auto speaker = ZQSpeaker::speakerWithInfo(info);
    // The port has to be set before connect(), since the fake listens on a port of its own.
    speaker->clientSocket()->setPort(fake.port());
    directory.add(speaker);
    // Capturing begins before the connection is made, so whatever is logged from then on is
    // searched too.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(speaker->connect());
    qm::test::pumpMainQueue();
    qm::test::NotificationRecorder recorder({kCPMSignInStatusNotification});
    // Requests may already have arrived while connecting, so the wait below is for one more than
    // this count and not for a fixed number.
    const size_t before = fake.requests().size();
    speaker->performActionWithTemplateAndParams(kCPMSetSignIn, {QStringLiteral("Deezer"), QStringLiteral("ann"),
                                                                QStringLiteral("pw-7fQ")});
    ASSERT_TRUE(fake.waitForRequests(before + 1));
    // A received request only shows that the command went out; this wait makes sure the answer has
    // been handled as well.
    ASSERT_TRUE(recorder.waitForCount(1));
    // Log lines may still come from queued work, so the queues are emptied here and again after
    // closing, before the capture ends.
    qm::test::drainQueues();
    speaker->closeSocket();
    directory.remove(speaker);
    qm::test::drainQueues();
    const std::string log = testing::internal::GetCapturedStderr();
    // The first two checks give the third its meaning: a missing password proves something only if
    // the command really carried it and was really logged.
    EXPECT_NE(fake.requests().back().text.find("pw-7fQ"), std::string::npos); // it did go to the speaker
    EXPECT_NE(log.find("SetSignIn"), std::string::npos) << log; // the command was logged, masked
    EXPECT_EQ(log.find("pw-7fQ"), std::string::npos) << log;
    // The speaker has left the directory, but the local pointer keeps it alive, so its source can
    // still be asked whether the answer took effect.
    EXPECT_TRUE(serviceSource(speaker, ZQSourceIDDeezer)->isSignedIn());
}
