#pragma once
// Running speaker answers through the application's handler registry against a real speaker
// object that keeps the commands it is asked to send instead of sending them.

#include "model/ZQRequestConstants.h"
#include "model/requests/ZQReplyDispatch.h"
#include "model/speaker/ZQRemoteDeviceInfo.h"
#include "model/sources/ZQSourceSet.h"
#include "model/speaker/ZQSpeaker.h"
#include "support/MainQueuePump.h"
#include "support/NotificationRecorder.h"
#include "support/model/RecordingSpeaker.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace qm::test {

class SentLogSpeaker : public ZQSpeaker
{
public:
    static std::shared_ptr<SentLogSpeaker> at(const QString &ip, const QString &name = QStringLiteral("Kitchen"))
    {
        auto info = std::make_shared<ZQRemoteDeviceInfo>();
        info->setIp(ip);
        auto speaker = std::make_shared<SentLogSpeaker>();
        speaker->initWithInfo(info);
        speaker->setName(name);
        return speaker;
    }

    using ZQSpeaker::performActionWithId;
    void performActionWithId(const QString &identifier, const QString &text) override { record(text, identifier); }
    void performActionWithData(const QString &text) override { record(text, QString()); }
    // Its connection counts as up until the test closes it.
    bool isConnected() const override { return connected; }
    std::atomic<bool> connected{true};

    // Names ("GetMute", ...) of the commands sent so far, in order.
    QStringList sentNames() const
    {
        std::lock_guard lock(m_lock);
        QStringList names;
        for (const auto &c : m_sent)
            names << c.name;
        return names;
    }
    QList<SentCommand> sent() const
    {
        std::lock_guard lock(m_lock);
        return m_sent;
    }
    void clearSent()
    {
        std::lock_guard lock(m_lock);
        m_sent.clear();
    }

private:
    void record(const QString &text, const QString &identifier)
    {
        std::lock_guard lock(m_lock);
        if (auto command = parseSentCommand(text)) {
            command->identifier = identifier;
            m_sent.append(*command);
        }
    }
    mutable std::mutex m_lock;
    QList<SentCommand> m_sent;
};

// A request identifier as a client named `device` sends it.
inline QString requestId(const QString &requestName, const QString &device)
{
    const QJsonObject o{{"requestType", "UIC"}, {"requestName", requestName}, {"deviceName", device}, {"timeStamp", 1.0}};
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// A "UIC" answer of `method` with result `result`, the children of "response" and the identifier.
inline QString uicAnswer(const QString &method, const QString &result, const QString &response,
                         const QString &identifier = QString(), const QString &extra = QString())
{
    return QStringLiteral("<UIC><method>%1</method><version>1.0</version><speakerip>127.0.0.9</speakerip>"
                          "<user_identifier>%4</user_identifier><response result=\"%2\">%3</response>%5</UIC>")
        .arg(method, result, response, identifier, extra);
}

// A "CPM" answer of `method` with result `result`, the children of "response" and the identifier.
inline QString cpmAnswer(const QString &method, const QString &result, const QString &response,
                         const QString &identifier = QString())
{
    return QStringLiteral("<CPM><method>%1</method><version>1.0</version><speakerip>127.0.0.9</speakerip>"
                          "<user_identifier>%4</user_identifier><response result=\"%2\">%3</response></CPM>")
        .arg(method, result, response, identifier);
}

// Runs the answer through the handler its root and method name in the application's registry,
// then lets the main queue deliver what it posted.
inline void runAnswer(const QString &xml, const std::shared_ptr<ZQSpeaker> &speaker)
{
    const auto document = qm::XmlDocument::parse(xml);
    ASSERT_TRUE(document.has_value()) << xml.toStdString();
    const qm::XmlElement root = document->root();
    ZQBaseHandler::dispatch(makeHandler(sharedHandlerRegistry(), root.name(), root.childText(kMethodTagName)),
                            *document, speaker);
    pumpMainQueue();
}

// The names `recorder` saw posted with `object` as the object, in order.
inline QStringList postedFor(const NotificationRecorder &recorder, const void *object)
{
    QStringList names;
    for (const auto &r : recorder.records())
        if (r.object == object)
            names << r.name;
    return names;
}

// As runAnswer, for answers whose handlers finish on a background strand: waits until every queue
// is idle.
inline void runQueuedAnswer(const QString &xml, const std::shared_ptr<ZQSpeaker> &speaker)
{
    runAnswer(xml, speaker);
    ASSERT_TRUE(drainQueues());
}

// The speaker's streaming-service source of that identifier; null when it has none.
inline std::shared_ptr<ZQCPMSource> serviceSource(const std::shared_ptr<ZQSpeaker> &speaker, const QString &identifier)
{
    const auto set = speaker->cpmSources();
    return set ? std::dynamic_pointer_cast<ZQCPMSource>(set->sourceWithIdentifier(identifier)) : nullptr;
}

// The titles of list rows, in order.
inline QStringList titles(const ZQCPMSource::Items &items)
{
    QStringList out;
    for (const auto &item : items)
        out << item->title();
    return out;
}

// A speaker with its streaming-service sources, for the service handlers.
class ServiceHandlersTest : public ::testing::Test
{
protected:
    ServiceHandlersTest() { pumpMainQueue(); } // the speaker fills its sources there
    void TearDown() override { drainQueues(); }
    std::shared_ptr<ZQCPMSource> source(const QString &identifier) const { return serviceSource(speaker, identifier); }

    std::shared_ptr<SentLogSpeaker> speaker = SentLogSpeaker::at("127.0.0.2");
};

} // namespace qm::test
