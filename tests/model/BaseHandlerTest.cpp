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

using qm::test::TestSpeaker;

namespace {

// Records which hooks ran, in order; optionally filters as "SetVolume" like the volume handler.
class RecordingHandler : public ZQUICBaseHandler
{
public:
    explicit RecordingHandler(QStringList *calls, bool filters = false) : m_calls(calls), m_filters(filters) {}

    bool shouldHandleResponse(const QString &identifier, const Speaker &speaker) override
    {
        return m_filters ? ZQBaseHandler::shouldHandleResponse(identifier, QStringLiteral("SetVolume"), speaker) : true;
    }
    void positiveResponseWithMethodName(const QString &, const qm::XmlDocument &, const Speaker &) override { *m_calls << "ok"; }
    void negativeResponseWithMethodName(const QString &, const qm::XmlDocument &, const Speaker &) override { *m_calls << "ng"; }
    void positiveResponseWithMethodNameGlobalSearch(const QString &, const qm::XmlDocument &, const Speaker &) override { *m_calls << "async-ok"; }
    void negativeResponseWithMethodNameGlobalSearch(const QString &, const qm::XmlDocument &, const Speaker &) override { *m_calls << "async-ng"; }
    void positiveResponseDMSWithMethodName(const QString &, const qm::XmlDocument &, const Speaker &) override { *m_calls << "dms-ok"; }
    void negativeResponseDMSWithMethodName(const QString &, const qm::XmlDocument &, const Speaker &) override { *m_calls << "dms-ng"; }

private:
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
    QJsonObject o{{"requestType", "UIC"}, {"requestName", requestName}, {"deviceName", deviceName}, {"timeStamp", 7.5}};
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

} // namespace

TEST(BaseHandler, HooksRunInTheirFixedOrder)
{
    struct Case { const char *name; const char *body; QStringList hooks; };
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
        RecordingHandler handler(&calls);
        handler.run(doc(QStringLiteral("<UIC>%1</UIC>").arg(QString::fromUtf8(c.body))), speaker);
        EXPECT_EQ(calls, c.hooks) << c.name;
    }
}

TEST(BaseHandler, RequestIdentifierGateDropsOnlyOtherClientsSameRequest)
{
    auto speaker = std::make_shared<TestSpeaker>();
    const QString me = speaker->clientSocketMobileName();
    struct Case { const char *name; QString id; bool handled; };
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
        RecordingHandler handler(&calls, true);
        const QString body = QStringLiteral("<UIC><method>VolumeLevel</method><response result=\"ok\"/>"
                                            "<user_identifier>%1</user_identifier></UIC>").arg(c.id);
        handler.run(doc(body), speaker);
        EXPECT_EQ(!calls.isEmpty(), c.handled) << c.name;
    }
}

TEST(BaseHandler, FamilyNotificationKeys)
{
    EXPECT_EQ(ZQUICBaseHandler().notificationKeyFromMethodName("MusicInfo"), QStringLiteral("UICMusicInfoNotification"));
    EXPECT_EQ(ZQCPMBaseHandler().notificationKeyFromMethodName("RadioInfo"), QStringLiteral("CPMRadioInfoNotification"));
    EXPECT_EQ(ZQBaseHandler().notificationKeyFromMethodName("RadioInfo"), QStringLiteral("RadioInfo"));
}

TEST(BaseHandler, FallbackByRootAndUniversalSearchForwardedOnce)
{
    ZQHandlerRegistry empty;
    EXPECT_NE(dynamic_cast<ZQUICBaseHandler *>(makeHandler(empty, "UIC", "VolumeLevel").get()), nullptr);
    EXPECT_NE(dynamic_cast<ZQUICBaseHandler *>(makeHandler(empty, "uic", "VolumeLevel").get()), nullptr);
    EXPECT_NE(dynamic_cast<ZQCPMBaseHandler *>(makeHandler(empty, "CPM", "RadioInfo").get()), nullptr);
    EXPECT_NE(dynamic_cast<ZQCPMBaseHandler *>(makeHandler(empty, "XYZ", "RadioInfo").get()), nullptr);

    int positive = 0, negative = 0;
    ZQUICBaseHandler::setGlobalSearchMusicList([&](auto &&...) { ++positive; }, [&](auto &&...) { ++negative; });
    auto speaker = std::make_shared<TestSpeaker>();
    makeHandler(empty, "UIC", "UniversalSearchMusicList")
        ->run(doc("<UIC><method>UniversalSearchMusicList</method><response result=\"ok\"/></UIC>"), speaker);
    makeHandler(empty, "UIC", "UniversalSearchMusicList")
        ->run(doc("<UIC><method>UniversalSearchMusicList</method><response result=\"ng\"/></UIC>"), speaker);
    ZQUICBaseHandler::setGlobalSearchMusicList({}, {});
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
        auto writes = m_writes;
        applyOnMainQueue([writes] { writes->push_back(1); });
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
    auto token = qm::NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("UICVolumeLevelNotification"), nullptr, nullptr,
        [&](const qm::Notification &) { seenAtPost = writes; });
    auto speaker = std::make_shared<TestSpeaker>();
    std::thread receive([&] {
        ApplyingHandler(&writes).run(doc("<UIC><method>VolumeLevel</method><response result=\"ok\"/></UIC>"), speaker);
    });
    receive.join();
    EXPECT_TRUE(writes.empty());
    ASSERT_TRUE(recorder.waitForCount(1));
    EXPECT_EQ(writes, (std::vector<int>{1, 2}));
    EXPECT_EQ(seenAtPost, (std::vector<int>{1}));
    const auto r = recorder.records().front();
    EXPECT_EQ(r.thread, QThread::currentThread());
    EXPECT_EQ(r.object, static_cast<const void *>(speaker.get()));
    EXPECT_EQ(r.userInfo.value(kZQErrorCodeKey).toInt(), 5);
}
