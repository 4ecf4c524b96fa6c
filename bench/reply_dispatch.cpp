// Dispatch of a typical answer: XML parse, handler lookup by name, request-identifier gate, hook
// and post. Run with stderr redirected (every dispatch writes its log line), e.g.
//   ./bin/bench_reply_dispatch 2>/dev/null

#include "model/ZQClientSocket.h"
#include "model/ZQRequestConstants.h"
#include "model/ZQSpeakerLink.h"
#include "model/ZQTemplateManager.h"
#include "model/requests/ZQReplyDispatch.h"
#include "model/requests/ZQUICBaseHandler.h"

#include <benchmark/benchmark.h>

namespace {

class BenchSpeaker : public ZQSpeakerLink
{
public:
    BenchSpeaker() : m_socket(nullptr) {}
    QString clientSocketMobileName() const override { return QStringLiteral("bench-host"); }
    QString name() const override { return QStringLiteral("Living"); }
    QString ipAddress() const override { return QStringLiteral("127.0.0.1"); }
    // The interface wants a mutable socket from a const method. The cast is allowed because the
    // speaker itself is not created const; the speaker keeps ownership.
    ZQClientSocket *clientSocket() const override { return const_cast<ZQClientSocket *>(&m_socket); }
    void performActionWithId(const QString &, const QString &) override {}

private:
    ZQClientSocket m_socket;
};

class BenchDirectory : public ZQSpeakerDirectory
{
public:
    std::shared_ptr<ZQSpeakerLink> speaker = std::make_shared<BenchSpeaker>();
    // Ignores the channel, so a default-constructed one is enough to find the speaker.
    std::shared_ptr<ZQSpeakerLink> speakerWithSocket(const qm::remote::ClientSocketHTTP *) const override { return speaker; }
    std::shared_ptr<ZQSpeakerLink> selectedSpeaker() const override { return speaker; }
    std::recursive_mutex &lock() const override { return m_lock; }

private:
    // Mutable because lock() is const yet hands out a reference callers can lock.
    mutable std::recursive_mutex m_lock;
};

class VolumeLevel : public ZQUICBaseHandler
{
public:
    bool shouldHandleResponse(const QString &identifier, const Speaker &speaker) override
    {
        // The qualified call goes straight to ZQBaseHandler, bypassing any override in
        // ZQUICBaseHandler, and adds the request name.
        return ZQBaseHandler::shouldHandleResponse(identifier, QStringLiteral("SetVolume"), speaker);
    }
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document, const Speaker &speaker) override
    {
        // The level is passed on as text, not converted to a number.
        const QString level = document.root().firstChild(kResponseTagName).childText(kVolumeTagName);
        postNotificationName(notificationKeyFromMethodName(method), speaker, {{kVolumeTagName, level}});
    }
};

// The deviceName here equals BenchSpeaker's clientSocketMobileName; change both together.
const QByteArray kAnswer =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><UIC><method>VolumeLevel</method><version>1.0</version>"
    "<speakerip>192.0.2.10</speakerip><user_identifier>{\"requestType\":\"UIC\",\"requestName\":\"GetVolume\","
    "\"deviceName\":\"bench-host\",\"timeStamp\":712345678.25}</user_identifier>"
    "<response result=\"ok\"><volume>12</volume></response></UIC>";

void BM_DispatchVolumeAnswer(benchmark::State &state)
{
    BenchDirectory directory;
    ZQHandlerRegistry registry;
    // The registered name is ZQ, the root tag UIC and the method VolumeLevel joined together.
    registry.add<VolumeLevel>(QStringLiteral("ZQUICVolumeLevel"));
    // Handed over by address, so the registry has to stay alive while answers are dispatched.
    directory.speaker->clientSocket()->setHandlerRegistry(&registry);
    qm::remote::ClientSocketHTTP channel;
    for (auto _ : state)
        dispatchReply(kAnswer, &channel, &directory, registry);
    state.SetBytesProcessed(state.iterations() * kAnswer.size());
}
BENCHMARK(BM_DispatchVolumeAnswer);

void BM_FillTemplateFormatStyle(benchmark::State &state)
{
    // Four placeholders, filled in order by the four values below: text, text, number, markup. The
    // ampersand in the first value is a character XML needs escaped.
    const QString text = QStringLiteral("<name>SetMultichGroupMain</name><p type=\"str\" name=\"name\" val=\"%@\"/>"
                                        "<p type=\"str\" name=\"index\" val=\"%@\"/><p type=\"dec\" name=\"v\" val=\"%d\"/>%@");
    const TemplateValues values{TemplateValue("Living + Kitchen & Bath"), TemplateValue("1"), -3,
                                TemplateValue::markup("<p type=\"str\" name=\"subspkip\" val=\"192.0.2.11\"/>")};
    for (auto _ : state)
        benchmark::DoNotOptimize(ZQTemplateManager::fillFormat(text, values));
}
BENCHMARK(BM_FillTemplateFormatStyle);

} // namespace
