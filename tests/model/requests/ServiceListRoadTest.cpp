// Service list pages in arrival order, also when the first one is slow to parse, and the road of a
// page from the fake speaker's answer to the browsers' notification.

#include "HandlerFixtures.h"

#include "fakes/FakeSpeaker.h"
#include "model/SpeakerFixtures.h"
#include "model/requests/cpm/ZQCPMRadioList.h"
#include "model/sources/ZQServiceCPMSources.h"
#include "model/sources/ZQSourceSet.h"
#include "support/NotificationRecorder.h"

#include <QThread>

#include <condition_variable>
#include <mutex>

using qm::test::cpmAnswer;
using qm::test::FakeSpeaker;
using qm::test::SentLogSpeaker;
using qm::test::serviceSource;
using qm::test::titles;

namespace {

// Builds one RadioList answer holding rows start to start + count - 1. The total is passed
// separately, so a page can be one part of a longer list: tuneInPage(40, 40, 95) gives rows 40 to
// 79 and a total of 95. Both %1 marks in an entry take the same number, so title and content id
// agree.
QString tuneInPage(int start, int count, int total)
{
    QString entries;
    for (int i = start; i < start + count; ++i)
        entries += QStringLiteral("<menuitem type=\"2\"><title>row %1</title><contentid>%1</contentid></menuitem>").arg(i);
    return cpmAnswer("RadioList", "ok",
                     QStringLiteral("<cpname>TuneIn</cpname><root>Browse</root><category isroot=\"1\">Stations</category>"
                                    "<startindex>%1</startindex><listcount>%2</listcount><totallistcount>%3</totallistcount>"
                                    "<menulist>%4</menulist>")
                         .arg(start)
                         .arg(count)
                         .arg(total)
                         .arg(entries));
}

// The expected titles always begin at row 0, so a comparison holds only when the pages were joined
// without a gap, a repeat or a swap.
QStringList rowTitles(int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QStringLiteral("row %1").arg(i);
    return out;
}

// Holds the first page it parses until the test lets it go.
struct Gate
{
    std::mutex lock; // guards the flags
    // Serves both directions: the parsing thread reports its entry through it and later waits on
    // it for the release.
    std::condition_variable changed;
    bool entered = false;
    bool released = false;

    // Runs on the thread that parses. Only the first caller stops here; the flag stays set, so
    // later pages go straight through.
    void holdFirst()
    {
        std::unique_lock guard(lock);
        if (entered)
            return;
        entered = true;
        changed.notify_all();
        // Waiting gives up the lock, which lets waitEntered() and release() take it. The predicate
        // covers spurious wake-ups and a release that came first. There is no time limit, so
        // release() must be called for the parsing thread to go on.
        changed.wait(guard, [this] { return released; });
    }
    // Returns false after five seconds instead of hanging the test, and true at once when the
    // first page is already inside.
    bool waitEntered()
    {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(5), [this] { return entered; });
    }
    void release()
    {
        std::lock_guard guard(lock);
        released = true;
        changed.notify_all();
    }
};

// The registry is given the handler as a type and a name only, so the gate reaches it through this
// pointer. It must be set before an answer is dispatched.
Gate *gate = nullptr;

class HeldTuneInRadioList : public ZQCPMTuneInRadioList
{
public:
    // Blocks before the base class sees the page, so nothing of that page reaches the source or
    // the observers until the release.
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override
    {
        gate->holdFirst();
        ZQCPMTuneInRadioList::positiveResponseWithMethodName(method, document, speaker);
    }
};

} // namespace

TEST(ServiceListOrder, PagesLandInArrivalOrderWhenTheFirstIsSlow)
{
    Gate held;
    gate = &held;
    ZQHandlerRegistry registry;
    // The slow handler is registered under the plain TuneIn list's name and so is the one used for
    // TuneIn pages.
    registry.add<ZQCPMRadioList>(QStringLiteral("ZQCPMRadioList"));
    registry.add<HeldTuneInRadioList>(QStringLiteral("ZQCPMTuneInRadioList"));
    auto speaker = SentLogSpeaker::at("127.0.0.2");
    speaker->clientSocket()->setHandlerRegistry(&registry);
    qm::test::pumpMainQueue();
    const auto tuneIn = serviceSource(speaker, ZQSourceIDTuneIn);

    qm::test::NotificationRecorder recorder({kCPMTuneInRadioListNotification, kCPMTuneInRadioListErrorNotification});
    // As the receive thread delivers them: back to back, each dispatched before the next arrives.
    const QString answers[] = {tuneInPage(0, 40, 95),
                               cpmAnswer("RadioList", "ng", "<cpname>TuneIn</cpname><root>Following</root>"),
                               tuneInPage(40, 40, 95)};
    // The refusal in the middle posts a different name from the pages around it, which makes the
    // order visible in the records.
    for (const QString &answer : answers) {
        const auto document = qm::XmlDocument::parse(answer);
        ASSERT_TRUE(document);
        // Dispatch has to return while the first page is still held: the release comes later on
        // this same thread.
        ZQBaseHandler::dispatch(makeHandler(registry, "CPM", "RadioList"), *document, speaker);
    }
    // Without this wait, the empty list checked below could merely mean that parsing had not
    // begun.
    ASSERT_TRUE(held.waitEntered());
    // While the first page is held nothing after it lands.
    EXPECT_FALSE(qm::test::pumpUntil([&] { return recorder.count() > 0; }, std::chrono::milliseconds(100)));
    EXPECT_TRUE(tuneIn->currentRadioList().isEmpty());
    held.release();

    // Draining after the third notification lets a surplus one arrive too, so the size check below
    // would catch it.
    ASSERT_TRUE(recorder.waitForCount(3));
    ASSERT_TRUE(qm::test::drainQueues());
    const auto records = recorder.records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].name, kCPMTuneInRadioListNotification);
    EXPECT_EQ(records[1].name, kCPMTuneInRadioListErrorNotification);
    EXPECT_EQ(records[2].name, kCPMTuneInRadioListNotification);
    // Rows 0 to 39 come from the first page and 40 to 79 from the second, appended behind them.
    // The refusal between them removes nothing.
    EXPECT_EQ(titles(tuneIn->currentRadioList()), rowTitles(80));
    // Counts the 80 loaded rows, not the 95 announced as the total.
    EXPECT_EQ(tuneIn->currentItemsCount(), 80u);
    // The registry and the gate are locals of this test, so the pointers to them are cleared
    // before they go out of scope.
    speaker->clientSocket()->setHandlerRegistry(nullptr);
    gate = nullptr;
}

TEST(ServiceListRoad, TheFakeSpeakersPageReachesTheSourceAndTheBrowsers)
{
    FakeSpeaker fake;
    ASSERT_TRUE(fake.start("127.0.0.5"));
    const std::string page = tuneInPage(0, 40, 120).toStdString();
    // Only the list request gets the page; other requests get no answer. The page is captured by
    // value, so the handler holds its own copy.
    fake.setAnswerHandler([page](const FakeSpeaker::Request &request) -> std::vector<std::string> {
        if (request.name == "GetCurrentRadioList")
            return {page};
        return {};
    });
    qm::test::TestDirectory directory;
    auto info = std::make_shared<ZQRemoteDeviceInfo>();
    info->setIp(QString::fromStdString(fake.address()));
    info->setSpeakerType(1);
    auto speaker = ZQSpeaker::speakerWithInfo(info);
    // The port comes from the started fake speaker and must be set before connect().
    speaker->clientSocket()->setPort(fake.port());
    directory.add(speaker);
    ASSERT_TRUE(speaker->connect());
    qm::test::pumpMainQueue();
    const auto tuneIn = std::dynamic_pointer_cast<ZQTuneInCPMSource>(serviceSource(speaker, ZQSourceIDTuneIn));
    const auto deezer = std::dynamic_pointer_cast<ZQDeezerCPMSource>(serviceSource(speaker, ZQSourceIDDeezer));
    ASSERT_TRUE(tuneIn && deezer);

    // Asked with two values (browse mode empty) and with three (browse mode "0", as the browsing
    // services other than TuneIn ask); the speaker answers with the current list either way.
    struct Form
    {
        const char *name;
        std::function<void()> ask;
        std::string browseMode;
    };
    const Form forms[] = {
        {"two values", [&] { tuneIn->getCurrentRadioListFromIndex(0, 40); }, "name=\"browsemode\" val=\"\""},
        {"three values", [&] { deezer->browseMainFromIndex(0, 40); }, "name=\"browsemode\" val=\"0\""},
    };
    // Runs on across both forms, because the fake speaker keeps earlier requests: the first pass
    // waits for one, the second for two.
    size_t asked = 0;
    for (const Form &form : forms) {
        // Emptied so that the 40 rows found in the second pass can't be left over from the first.
        tuneIn->setCurrentRadioList({});
        qm::test::NotificationRecorder recorder({kCPMTuneInRadioListNotification});
        form.ask();
        ASSERT_TRUE(fake.waitForRequests(++asked)) << form.name;
        EXPECT_NE(fake.requests().back().text.find(form.browseMode), std::string::npos)
            << form.name << ": " << fake.requests().back().text;
        // The page names TuneIn, so TuneIn's notification is awaited and TuneIn's list is filled
        // even when the Deezer source asked.
        ASSERT_TRUE(recorder.waitForCount(1)) << form.name;
        ASSERT_TRUE(qm::test::drainQueues());
        EXPECT_EQ(recorder.count(), 1) << form.name;
        // The notification must arrive on the test's own thread, with the speaker as its object.
        EXPECT_EQ(recorder.records()[0].thread, QThread::currentThread()) << form.name;
        EXPECT_EQ(recorder.records()[0].object, speaker.get()) << form.name;
        EXPECT_EQ(titles(tuneIn->currentRadioList()), rowTitles(40)) << form.name;
        EXPECT_EQ(tuneIn->totalItemsCount(), 120u) << form.name;
    }
    speaker->closeSocket();
    directory.remove(speaker);
    qm::test::drainQueues();
}
