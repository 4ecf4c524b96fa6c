/*
 * Checks how the answer of a speaker goes from ZQBaseHandler::dispatch through the hooks of a
 * handler to the main queue. The first tests dispatch on the test's own thread and look at which
 * hooks ran, which handler was picked and which notification key it builds. The later ones
 * dispatch from a receive thread, join it and then pump the main queue, because writes and posts
 * take effect only there. The handlers note what they did through plain pointers to locals of the
 * test, as dispatch takes ownership of the handler itself. Those locals must outlive the queued
 * blocks too.
 */
#include "model/ZQRequestConstants.h"
#include "model/ZQSpeakerAction.h"
#include "model/requests/ZQCPMBaseHandler.h"
#include "model/requests/ZQReplyDispatch.h"
#include "model/requests/ZQUICBaseHandler.h"
#include "SpeakerFixtures.h"
#include "support/MainQueuePump.h"
#include "support/NotificationRecorder.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

using qm::test::TestSpeaker;

namespace {

// Records which hooks ran, in order; optionally filters as "SetVolume" like the volume handler.
class RecordingHandler : public ZQUICBaseHandler
{
public:
    explicit RecordingHandler(QStringList *calls, bool filters = false) : m_calls(calls), m_filters(filters) {}

    bool shouldHandleResponse(const QString &identifier, const Speaker &speaker) override
    {
        // With the filter on, the base check gets the request name "SetVolume", not the method
        // name of the answer, which is "VolumeLevel" in the gate test. With it off, every answer
        // is let through.
        return m_filters ? ZQBaseHandler::shouldHandleResponse(identifier, QStringLiteral("SetVolume"), speaker) : true;
    }
    // The overrides only note a word and do not call the base class, so this handler forwards no
    // search results and posts nothing.
    void positiveResponseWithMethodName(const QString &, const qm::XmlDocument &, const Speaker &) override { *m_calls << "ok"; }
    void negativeResponseWithMethodName(const QString &, const qm::XmlDocument &, const Speaker &) override { *m_calls << "ng"; }
    void positiveResponseWithMethodNameGlobalSearch(const QString &, const qm::XmlDocument &, const Speaker &) override { *m_calls << "async-ok"; }
    void negativeResponseWithMethodNameGlobalSearch(const QString &, const qm::XmlDocument &, const Speaker &) override { *m_calls << "async-ng"; }
    void positiveResponseDMSWithMethodName(const QString &, const qm::XmlDocument &, const Speaker &) override { *m_calls << "dms-ok"; }
    void negativeResponseDMSWithMethodName(const QString &, const qm::XmlDocument &, const Speaker &) override { *m_calls << "dms-ng"; }

private:
    // Not owned. The list belongs to the test and is still there to be compared once dispatch has
    // consumed the handler.
    QStringList *m_calls;
    bool m_filters;
};

qm::XmlDocument doc(const QString &xml)
{
    auto d = qm::XmlDocument::parse(xml);
    EXPECT_TRUE(d.has_value()) << xml.toStdString();
    return *d;
}

QString identifier(const QString &requestName, const QString &deviceName)
{
    // Only the request name and the device name vary. The result is compact JSON such as
    // {"deviceName":"other-host","requestName":"SetVolume","requestType":"UIC","timeStamp":7.5}.
    QJsonObject o{{"requestType", "UIC"}, {"requestName", requestName}, {"deviceName", deviceName}, {"timeStamp", 7.5}};
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

} // namespace

TEST(BaseHandler, HooksRunInTheirFixedOrder)
{
    struct Case { const char *name; const char *body; QStringList hooks; };
    // The rows fix these rules: an async ok runs before the plain ok, a plain ng suppresses an
    // async ng, and a media-server search runs its own hook before the general one. The result
    // word is case-sensitive, so "OK" runs no hook, and neither does a response without a result.
    const Case cases[] = {
        {"ok", "<method>M</method><response result=\"ok\"/>", {"ok"}},
        {"ng", "<method>M</method><response result=\"ng\"/>", {"ng"}},
        {"async ok", "<method>M</method><async_response result=\"ok\"/>", {"async-ok"}},
        {"async ng", "<method>M</method><async_response result=\"ng\"/>", {"async-ng"}},
        {"media-server search ok", "<method>UniversalSearchMusicList</method><response result=\"ok\"/>", {"dms-ok", "ok"}},
        {"media-server search ng", "<method>UniversalSearchMusicList</method><response result=\"ng\"/>", {"dms-ng", "ng"}},
        {"ok and async ok", "<method>M</method><response result=\"ok\"/><async_response result=\"ok\"/>", {"async-ok", "ok"}},
        {"ng wins over async ng", "<method>M</method><response result=\"ng\"/><async_response result=\"ng\"/>", {"ng"}},
        {"neither", "<method>M</method><response/>", {}},
        {"other word", "<method>M</method><response result=\"OK\"/>", {}},
    };
    auto speaker = std::make_shared<TestSpeaker>();
    for (const Case &c : cases) {
        QStringList calls;
        // The list is compared right after this call, so the test relies on the hooks having run
        // before dispatch returns. A handler that parses on the speaker's strand could not be
        // checked this way.
        ZQBaseHandler::dispatch(std::make_unique<RecordingHandler>(&calls),
                                doc(QStringLiteral("<UIC>%1</UIC>").arg(QString::fromUtf8(c.body))), speaker);
        EXPECT_EQ(calls, c.hooks) << c.name;
    }
}

TEST(BaseHandler, RequestIdentifierGateDropsOnlyOtherClientsSameRequest)
{
    auto speaker = std::make_shared<TestSpeaker>();
    const QString me = speaker->clientSocketMobileName();
    struct Case { const char *name; QString id; bool handled; };
    // An answer is dropped only if its identifier names both the filtered request and a device
    // other than this host. An identifier that is absent, is not a JSON object or lacks the device
    // name lets the answer through, so an unclear sender never hides a change of volume.
    const Case cases[] = {
        {"another client's SetVolume", identifier("SetVolume", "other-host"), false},
        {"this host's SetVolume", identifier("SetVolume", me), true},
        {"another client's GetVolume", identifier("GetVolume", "other-host"), true},
        {"no identifier", QString(), true},
        {"not JSON", QStringLiteral("Living-Room-Mac"), true},
        {"JSON without deviceName", QStringLiteral("{\"requestName\":\"SetVolume\"}"), true},
        {"bare JSON value", QStringLiteral("\"SetVolume\""), true},
    };
    for (const Case &c : cases) {
        QStringList calls;
        // The JSON goes in unescaped, which works because quotes and braces are allowed in XML
        // text. An identifier with "<" or "&" would need escaping.
        const QString body = QStringLiteral("<UIC><method>VolumeLevel</method><response result=\"ok\"/>"
                                            "<user_identifier>%1</user_identifier></UIC>").arg(c.id);
        ZQBaseHandler::dispatch(std::make_unique<RecordingHandler>(&calls, true), doc(body), speaker);
        EXPECT_EQ(!calls.isEmpty(), c.handled) << c.name;
    }
}

TEST(BaseHandler, FamilyNotificationKeys)
{
    // The two families put their own prefix before the method name and "Notification" after it.
    // The plain base class returns the name unchanged, so observers of the two families need
    // different keys even for the same method.
    EXPECT_EQ(ZQUICBaseHandler().notificationKeyFromMethodName("MusicInfo"), QStringLiteral("UICMusicInfoNotification"));
    EXPECT_EQ(ZQCPMBaseHandler().notificationKeyFromMethodName("RadioInfo"), QStringLiteral("CPMRadioInfoNotification"));
    EXPECT_EQ(ZQBaseHandler().notificationKeyFromMethodName("RadioInfo"), QStringLiteral("RadioInfo"));
}

TEST(BaseHandler, FallbackByRootAndUniversalSearchForwardedOnce)
{
    // With nothing registered, makeHandler has to choose by the root name alone. The case of the
    // root does not matter, and an unknown root such as "XYZ" gets the CPM handler.
    ZQHandlerRegistry empty;
    EXPECT_NE(dynamic_cast<ZQUICBaseHandler *>(makeHandler(empty, "UIC", "VolumeLevel").get()), nullptr);
    EXPECT_NE(dynamic_cast<ZQUICBaseHandler *>(makeHandler(empty, "uic", "VolumeLevel").get()), nullptr);
    EXPECT_NE(dynamic_cast<ZQCPMBaseHandler *>(makeHandler(empty, "CPM", "RadioInfo").get()), nullptr);
    EXPECT_NE(dynamic_cast<ZQCPMBaseHandler *>(makeHandler(empty, "XYZ", "RadioInfo").get()), nullptr);

    int positive = 0, negative = 0;
    // The callbacks are shared by all ZQUICBaseHandler objects, not set on one handler, and they
    // capture the two local counters by reference.
    ZQUICBaseHandler::setGlobalSearchMusicList([&](auto &&...) { ++positive; }, [&](auto &&...) { ++negative; });
    auto speaker = std::make_shared<TestSpeaker>();
    ZQBaseHandler::dispatch(makeHandler(empty, "UIC", "UniversalSearchMusicList"),
                            doc("<UIC><method>UniversalSearchMusicList</method><response result=\"ok\"/></UIC>"), speaker);
    ZQBaseHandler::dispatch(makeHandler(empty, "UIC", "UniversalSearchMusicList"),
                            doc("<UIC><method>UniversalSearchMusicList</method><response result=\"ng\"/></UIC>"), speaker);
    // Must come before the counters go out of scope, or a search answered in a later test would
    // call lambdas with dangling references.
    ZQUICBaseHandler::setGlobalSearchMusicList({}, {});
    // A search answer runs two hooks, the media-server one and the general one, yet the callback
    // may be called just once. A count of 2 would mean that both hooks forward it.
    EXPECT_EQ(positive, 1);
    EXPECT_EQ(negative, 1);
}

namespace {

class ApplyingHandler : public ZQUICBaseHandler
{
public:
    explicit ApplyingHandler(std::vector<int> *writes) : m_writes(writes) {}
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &, const Speaker &speaker) override
    {
        // Copied to a local so that the lambdas capture the pointer itself and not this. The
        // blocks run later on the main queue and so do not depend on the handler still being
        // alive.
        auto writes = m_writes;
        applyOnMainQueue([writes] { writes->push_back(1); });
        // Posted between the two writes on purpose: an observer must find the first write done and
        // the second one not yet.
        postNotificationName(notificationKeyFromMethodName(method), speaker, {{kZQErrorCodeKey, 5}});
        applyOnMainQueue([writes] { writes->push_back(2); });
    }

private:
    std::vector<int> *m_writes;
};

} // namespace

// Writes and posts of one answer reach the main thread together, in order, after run() returned.
TEST(BaseHandler, ApplyAndPostInOneMainQueueBlock)
{
    qm::test::NotificationRecorder recorder({QStringLiteral("UICVolumeLevelNotification")});
    std::vector<int> writes;
    std::vector<int> seenAtPost;
    // Copies the writes at the moment of the post, which the recorder alone could not show.
    auto token = qm::NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("UICVolumeLevelNotification"), nullptr, nullptr,
        [&](const qm::Notification &) { seenAtPost = writes; });
    auto speaker = std::make_shared<TestSpeaker>();
    std::thread receive([&] {
        ZQBaseHandler::dispatch(std::make_unique<ApplyingHandler>(&writes),
                                doc("<UIC><method>VolumeLevel</method><response result=\"ok\"/></UIC>"), speaker);
    });
    receive.join();
    // The answer is fully parsed by now, but the main thread was blocked in join and has not
    // pumped its queue. A write made directly on the receive thread would show up here.
    EXPECT_TRUE(writes.empty());
    ASSERT_TRUE(recorder.waitForCount(1));
    // The wait ends on the post, and the second write, which follows the post, must be there as
    // well. That holds because all three steps run in one block of the main queue.
    EXPECT_EQ(writes, (std::vector<int>{1, 2}));
    EXPECT_EQ(seenAtPost, (std::vector<int>{1}));
    const auto r = recorder.records().front();
    EXPECT_EQ(r.thread, QThread::currentThread());
    EXPECT_EQ(r.object, static_cast<const void *>(speaker.get()));
    EXPECT_EQ(r.userInfo.value(kZQErrorCodeKey).toInt(), 5);
}

namespace {

// What the answers of the ordering tests did, as the main thread saw it, and where they parsed.
struct Journal
{
    // Needs no lock, as the blocks that append to it and the test that reads it share the main
    // thread.
    QStringList applied; // main thread only
    std::mutex lock;     // guards parsedOn
    std::map<QString, std::thread::id> parsedOn;
};

// Parses on `queue`, waits `delay` there, hands over one write and one post, then throws when told.
class JournalHandler : public ZQUICBaseHandler
{
public:
    JournalHandler(Journal *journal, QString label, ParseQueue queue, int delayMs = 0, bool throws = false)
        : m_journal(journal), m_label(std::move(label)), m_queue(queue), m_delayMs(delayMs), m_throws(throws)
    {
    }
    // Tells dispatch where to run the hooks: at once on the receiving thread, or on the strand of
    // the speaker.
    ParseQueue parseQueue() const override { return m_queue; }
    void positiveResponseWithMethodName(const QString &, const qm::XmlDocument &, const Speaker &speaker) override
    {
        {
            // The inner scope releases the lock before the sleep. Held any longer, it would make
            // the other handlers wait and so hide a wrong order.
            std::lock_guard guard(m_journal->lock);
            m_journal->parsedOn[m_label] = std::this_thread::get_id();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(m_delayMs));
        // Captures copies of the pointer and the label, not this, since the block may run after
        // the handler is gone.
        applyOnMainQueue([journal = m_journal, label = m_label] { journal->applied << label; });
        postNotificationName(QStringLiteral("JournalNotification"), speaker, {{"label", m_label}});
        // Thrown only after the write and the post were handed over. These must still take effect,
        // and the answers that follow must not get stuck.
        if (m_throws)
            throw std::runtime_error("broken answer");
        // Passes the answer on with a freshly parsed document and gives up ownership of the next
        // handler. A handler that throws never gets here.
        if (m_next)
            handOver(std::move(m_next), doc(kOk), speaker);
    }
    // The handler this one hands the answer to when it is done.
    std::unique_ptr<ZQBaseHandler> m_next;
    static constexpr const char *kOk = "<UIC><method>M</method><response result=\"ok\"/></UIC>";

private:
    Journal *m_journal;
    QString m_label;
    ParseQueue m_queue;
    int m_delayMs;
    bool m_throws;
};

using Queue = ZQBaseHandler::ParseQueue;

} // namespace

// A long answer parsed on the speaker's strand holds back the later answers of its speaker only;
// every answer's writes and posts take effect in the order the answers arrived, also after one
// whose parse failed half-way.
TEST(BaseHandler, AnswersTakeEffectInArrivalOrderWhicheverQueueParsesThem)
{
    Journal journal;
    qm::test::NotificationRecorder recorder({QStringLiteral("JournalNotification")});
    auto speaker = std::make_shared<TestSpeaker>();
    auto other = std::make_shared<TestSpeaker>(QStringLiteral("127.0.0.2"));
    // Set on the receive thread and read only after the join, so it needs no lock.
    std::thread::id receiveThread;
    std::thread receive([&] {
        receiveThread = std::this_thread::get_id();
        const auto answer = [&](const std::shared_ptr<TestSpeaker> &to, const char *label, Queue queue, int delayMs = 0,
                                bool throws = false) {
            ZQBaseHandler::dispatch(std::make_unique<JournalHandler>(&journal, label, queue, delayMs, throws),
                                    doc(JournalHandler::kOk), to);
        };
        // The 150 ms keep this parse running on the strand while the next answers arrive. "volume"
        // is parsed at once on the receive thread, but its write has to wait until "list" is done.
        answer(speaker, "list", Queue::SpeakerStrand, 150);
        answer(speaker, "volume", Queue::ReceiveThread);
        answer(speaker, "broken", Queue::ReceiveThread, 0, true);
        answer(speaker, "second list", Queue::SpeakerStrand);
        // Dispatched last but expected first, because the other speaker has an order of its own
        // and does not wait for the slow list.
        answer(other, "other speaker", Queue::ReceiveThread);
    });
    receive.join();
    // Five labels include "broken", whose write was handed over before it threw.
    ASSERT_TRUE(qm::test::pumpUntil([&] { return journal.applied.size() == 5; }));
    EXPECT_EQ(journal.applied, (QStringList{"other speaker", "list", "volume", "broken", "second list"}));
    QStringList posted;
    for (const auto &record : recorder.records()) {
        EXPECT_EQ(record.thread, QThread::currentThread());
        posted << record.userInfo.value("label").toString();
    }
    EXPECT_EQ(posted, journal.applied);

    std::lock_guard guard(journal.lock);
    // A label that was never noted would give a default id here, which is the id of no thread, so
    // the comparison would fail.
    EXPECT_EQ(journal.parsedOn["volume"], receiveThread);
    EXPECT_NE(journal.parsedOn["list"], receiveThread);
    EXPECT_EQ(journal.parsedOn["list"], journal.parsedOn["second list"]) << "one strand per speaker";
}

// A handler that dispatches a second time keeps the answer's place: the handler it picks may parse
// on the strand, and the answer after it still takes effect after both.
TEST(BaseHandler, HandOverKeepsTheAnswersPlace)
{
    Journal journal;
    auto speaker = std::make_shared<TestSpeaker>();
    std::thread receive([&] {
        auto outer = std::make_unique<JournalHandler>(&journal, "select source", Queue::ReceiveThread);
        // Must be set before the dispatch below, which takes the outer handler away. The 100 ms
        // leave time for "next answer" to arrive and be parsed while "list" is still busy on the
        // strand.
        outer->m_next = std::make_unique<JournalHandler>(&journal, "list", Queue::SpeakerStrand, 100);
        ZQBaseHandler::dispatch(std::move(outer), doc(JournalHandler::kOk), speaker);
        ZQBaseHandler::dispatch(std::make_unique<JournalHandler>(&journal, "next answer", Queue::ReceiveThread),
                                doc(JournalHandler::kOk), speaker);
    });
    receive.join();
    ASSERT_TRUE(qm::test::pumpUntil([&] { return journal.applied.size() == 3; }));
    // "next answer" is parsed before "list" has finished, yet it comes last: the place of the
    // first answer is not given up until the handler it was handed to is done as well.
    EXPECT_EQ(journal.applied, (QStringList{"select source", "list", "next answer"}));
}
