// The service catalogue answers through the real dispatch: the speaker's services and their
// sign-in state follow the list, the selected service follows the selection answers, and
// refusals report without touching services they do not concern.

#include "HandlerFixtures.h"

#include "model/sources/ZQSourceSet.h"
#include "support/NotificationRecorder.h"

#include <QThread>

#include <map>

using qm::test::cpmAnswer;
using qm::test::requestId;
using qm::test::runAnswer;
using qm::test::SentLogSpeaker;

namespace {

// The base fixture supplies speaker and source(). Tests look a source up again by identifier after
// a list answer, since such an answer can replace the set.
class ServiceCatalogueHandlers : public qm::test::ServiceHandlersTest
{
protected:
    // Sorted as text, so an expected list does not depend on the order of the source set. Digits
    // come before letters, and "13" would come before "2".
    QStringList identifiers() const
    {
        QStringList ids;
        for (const auto &s : speaker->cpmSources()->allSources())
            ids << s->identifier();
        ids.sort();
        return ids;
    }
};

QString cp(const QString &children)
{
    return QStringLiteral("<cp>%1</cp>").arg(children);
}

} // namespace

TEST_F(ServiceCatalogueHandlers, CpListTable)
{
    struct SignIn
    {
        bool signedIn;
        QString username;
    };
    struct Case
    {
        const char *name;
        QString result;
        QString entries;
        QStringList identifiers; // sorted; empty: the sources stay as they were
        // Checked only for the identifiers it holds; an empty map checks no sign-in state.
        std::map<QString, SignIn> signIns;
    };
    const QString pandora = cp("<cpid>0</cpid><signinstatus>1</signinstatus><cpname>Pandora</cpname>"
                               "<username>ann</username>");
    const QString qobuz = cp("<cpid>13</cpid><signinstatus>0</signinstatus><cpname>Qobuz</cpname><username/>");
    // TuneIn and Amazon are in the expected lists though no entry names them: a list that is taken
    // replaces the other services and leaves these two. Status "01" shows that the sign-in flag is
    // compared as text, since as a number it would equal 1; the username is stored all the same.
    const Case cases[] = {
        {"two services", "ok", pandora + qobuz, {"0", "13", "Amazon", "TuneIn"},
         {{"0", {true, "ann"}}, {"13", {false, ""}}, {"TuneIn", {false, ""}}, {"Amazon", {false, ""}}}},
        {"a refused list is still read", "ng", pandora, {"0", "Amazon", "TuneIn"}, {{"0", {true, "ann"}}}},
        {"01 is not signed in", "ok",
         cp("<cpid>13</cpid><signinstatus>01</signinstatus><cpname>Qobuz</cpname><username>bo</username>"),
         {"13", "Amazon", "TuneIn"}, {{"13", {false, "bo"}}}},
        {"an entry without cpid is skipped", "ok",
         cp("<signinstatus>1</signinstatus><cpname>Deezer</cpname>") + qobuz, {"13", "Amazon", "TuneIn"}, {}},
        {"an entry without username has an empty one", "ok",
         cp("<cpid>2</cpid><signinstatus>1</signinstatus><cpname>Deezer</cpname>"), {"2", "Amazon", "TuneIn"},
         {{"2", {true, ""}}}},
        {"an empty list keeps the sources", "ok", "", {}, {}},
    };
    for (const Case &c : cases) {
        // Refilled per case, or a case would start from the list its predecessor left. The queue
        // is drained before the identifiers are read and the recorder is made, so that work still
        // queued by the refill is not taken for an effect of the answer.
        speaker->fillSources();
        qm::test::pumpMainQueue();
        const QStringList before = identifiers();
        qm::test::NotificationRecorder recorder({kCPMCpListNotification});
        runAnswer(cpmAnswer("CpList", c.result, "<cplist>" + c.entries + "</cplist>"), speaker);
        // One announcement per answer, even when the result is "ng" or the list is empty.
        EXPECT_EQ(recorder.count(), 1) << c.name;
        EXPECT_EQ(identifiers(), c.identifiers.isEmpty() ? before : c.identifiers) << c.name;
        for (const auto &[id, expected] : c.signIns) {
            const auto s = source(id);
            // The source is dereferenced below, so a missing one ends the whole test, not just
            // this case.
            ASSERT_TRUE(s) << c.name << " " << id.toStdString();
            EXPECT_EQ(s->isSignedIn(), expected.signedIn) << c.name << " " << id.toStdString();
            EXPECT_EQ(s->username(), expected.username) << c.name << " " << id.toStdString();
            EXPECT_EQ(s->speaker().get(), speaker.get()) << c.name;
        }
    }
}

TEST_F(ServiceCatalogueHandlers, CpListTakesServicesWithoutAClassAndLogsThemOnce)
{
    testing::internal::CaptureStderr();
    runAnswer(cpmAnswer("CpList", "ok",
                        "<cplist>" + cp("<cpid>99</cpid><signinstatus>1</signinstatus><cpname>New</cpname>")
                            + cp("<cpid>6</cpid><signinstatus>0</signinstatus><cpname>Rdio</cpname>") + "</cplist>"),
              speaker);
    const std::string log = testing::internal::GetCapturedStderr();
    // Services without a class are listed like the others.
    EXPECT_EQ(identifiers(), (QStringList{"6", "99", "Amazon", "TuneIn"}));
    EXPECT_TRUE(source("99")->isSignedIn());
    const std::string unknown = "unrecognized CPM service identifier: 99";
    // First and last position agree when the message occurs once, but also when it is absent, as
    // both are then npos. The next check rules that out, so the two belong together.
    EXPECT_EQ(log.find(unknown), log.rfind(unknown)) << log;
    EXPECT_NE(log.find(unknown), std::string::npos) << log;
    EXPECT_NE(log.find("unrecognized CPM service identifier: 6"), std::string::npos) << log;
}

// Rdio is reported as unrecognized when a list answer brings it, as the test above shows, but not
// when a new speaker sets up its own sources.
TEST_F(ServiceCatalogueHandlers, ASpeakerOfItsOwnMakesRdioWithoutAnError)
{
    testing::internal::CaptureStderr();
    auto other = SentLogSpeaker::at("127.0.0.3");
    qm::test::pumpMainQueue();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(other->cpmSources()->sourceWithIdentifier(ZQSourceIDRdio));
    EXPECT_EQ(log.find("unrecognized CPM service identifier"), std::string::npos) << log;
}

TEST_F(ServiceCatalogueHandlers, CpInfoOfAnotherClientChangesNothing)
{
    // Held across the answers: CpInfo changes the source in place, so this pointer sees the new
    // state.
    const auto pandora = source(ZQSourceIDPandora);
    qm::test::NotificationRecorder recorder({kCPMCpInfoNotification});
    const QString signedIn = "<cpname>Pandora</cpname><signinstatus>1</signinstatus><username>ann</username>";
    // The request id carries the name of the client that asked. With another client's name the
    // answer must leave no trace, not even a notification; the same body with the speaker's own
    // client name is applied below.
    runAnswer(cpmAnswer("CpInfo", "ok", signedIn, requestId("GetCpInfo", "other-host")), speaker);
    EXPECT_EQ(recorder.count(), 0);
    EXPECT_FALSE(pandora->isSignedIn());

    runAnswer(cpmAnswer("CpInfo", "ok", signedIn, requestId("GetCpInfo", speaker->clientSocketMobileName())), speaker);
    EXPECT_EQ(recorder.count(), 1);
    EXPECT_TRUE(pandora->isSignedIn());
    EXPECT_EQ(pandora->username(), "ann");

    // A refusal signs the named service out and announces it twice.
    recorder.clear();
    runAnswer(cpmAnswer("CpInfo", "ng", "<cpname>Pandora</cpname><errmessage>no</errmessage>"), speaker);
    EXPECT_EQ(recorder.count(), 2);
    EXPECT_FALSE(pandora->isSignedIn());
    EXPECT_TRUE(pandora->username().isEmpty());
}

TEST_F(ServiceCatalogueHandlers, SelectCpServiceTable)
{
    struct Case
    {
        const char *name;
        QString result;
        QString response;
        QString selected;     // identifier of the selected source afterwards ("" none)
        bool pandoraSignedIn; // afterwards
        QString message, code; // of the error notification ("-" none posted)
    };
    // A refusal without a name is handled as one for Pandora: "0" is selected and Pandora signed
    // out. A refusal for Deezer reports the error but leaves Qobuz selected and Pandora signed in.
    // An accepted answer for an unknown name clears the selection and still posts the normal
    // notification.
    const Case cases[] = {
        {"selected and signed in", "ok", "<cpname>Deezer</cpname><signinstatus>1</signinstatus><username>u</username>",
         "2", true, "-", "-"},
        {"no source of that name", "ok", "<cpname>Nope</cpname><signinstatus>1</signinstatus>", "", true, "-", "-"},
        {"refused Pandora", "ng", "<cpname>Pandora</cpname><errmessage>a &amp; b</errmessage><errcode>7</errcode>",
         "0", false, "a & b", "7"},
        {"refused without a name", "ng", "", "0", false, "", ""},
        {"refused Deezer", "ng", "<cpname>Deezer</cpname><errmessage>x</errmessage>", "13", true, "x", ""},
    };
    for (const Case &c : cases) {
        const auto pandora = source(ZQSourceIDPandora);
        // Set anew for each case: with Pandora signed in and Qobuz selected, an unwanted change of
        // either shows. The recorder is made afterwards, so it does not count anything the setters
        // post.
        pandora->setSignedIn(true);
        speaker->setSelectedCPMSource(source(ZQSourceIDQobuz));
        qm::test::NotificationRecorder recorder({kCPMCpSelectedNotification, kCPMCpSelectedErrorNotification});
        runAnswer(cpmAnswer("SelectCpService", c.result, c.response), speaker);
        const auto selected = speaker->selectedCPMSource();
        EXPECT_EQ(selected ? selected->identifier() : QString(""), c.selected) << c.name;
        EXPECT_EQ(pandora->isSignedIn(), c.pandoraSignedIn) << c.name;
        if (c.message == "-") {
            EXPECT_EQ(recorder.count(kCPMCpSelectedNotification), 1) << c.name;
            EXPECT_EQ(recorder.count(kCPMCpSelectedErrorNotification), 0) << c.name;
        } else {
            ASSERT_EQ(recorder.count(kCPMCpSelectedErrorNotification), 1) << c.name;
            const QVariantMap info = recorder.records(kCPMCpSelectedErrorNotification)[0].userInfo;
            EXPECT_EQ(info.value(kZQErrorMessageKey).toString(), c.message) << c.name;
            EXPECT_EQ(info.value(kZQErrorCodeKey).toString(), c.code) << c.name;
        }
    }
    // Stored by the first case and still there after the last one: Deezer's refusal does not clear
    // its username.
    EXPECT_EQ(source(ZQSourceIDDeezer)->username(), "u");
}

// The request id names another client and the result is "ng", yet the answer is applied: unlike
// CpInfo, it is not filtered by client.
TEST_F(ServiceCatalogueHandlers, RadioSelectedSelectsTuneInWhateverTheResult)
{
    qm::test::NotificationRecorder recorder({kCPMCpSelectedNotification});
    runAnswer(cpmAnswer("RadioSelected", "ng", "<signinstatus>1</signinstatus>", requestId("SetSelectRadio", "other")),
              speaker);
    EXPECT_EQ(speaker->selectedCPMSource(), source(ZQSourceIDTuneIn));
    EXPECT_TRUE(source(ZQSourceIDTuneIn)->isSignedIn());
    ASSERT_EQ(recorder.count(), 1);
    EXPECT_EQ(recorder.records()[0].thread, QThread::currentThread());
}

TEST_F(ServiceCatalogueHandlers, AnnouncementsTable)
{
    struct Case
    {
        QString method, result, response;
        QString posted; // "" nothing
        QString message;
    };
    // The popup text is matched with case, so "duplicate streaming" posts nothing. An error text
    // is unescaped before it is posted.
    const Case cases[] = {
        {"ShowPopup", "ok", "<errmessage>Duplicate streaming</errmessage>", kCPMShowPopupNotification, ""},
        {"ShowPopup", "ok", "<errmessage>duplicate streaming</errmessage>", "", ""},
        {"ShowPopup", "ng", "<errmessage>it &lt;failed&gt;</errmessage>", kCPMShowPopupErrorNotification,
         "it <failed>"},
        {"LocaleChange", "ok", "", "CPMLocaleChangeNotification", ""},
        {"LocaleChange", "ng", "", "", ""},
    };
    for (const Case &c : cases) {
        // An empty filter records notifications of any name, so comparing the whole name list also
        // catches one that should not be there.
        qm::test::NotificationRecorder recorder({});
        runAnswer(cpmAnswer(c.method, c.result, c.response), speaker);
        QStringList names;
        for (const auto &r : recorder.records())
            names << r.name;
        EXPECT_EQ(names, c.posted.isEmpty() ? QStringList{} : QStringList{c.posted}) << c.method.toStdString();
        if (!c.message.isEmpty()) {
            EXPECT_EQ(recorder.records()[0].userInfo.value(kZQErrorMessageKey).toString(), c.message);
        }
    }
}
