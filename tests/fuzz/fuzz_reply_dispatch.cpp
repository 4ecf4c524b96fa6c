// Arbitrary answer bodies through the reply dispatch: XML parsing, handler choice by root and
// method, the request-identifier gate and the hooks of a handler that reads and posts.

#include "model/ZQClientSocket.h"
#include "model/ZQRequestConstants.h"
#include "model/ZQSpeakerLink.h"
#include "model/requests/ZQReplyDispatch.h"
#include "model/requests/ZQUICBaseHandler.h"

#include <cstddef>
#include <cstdint>

namespace {

// Passes each input to dispatchReply as an answer body, with one directory, registry and channel
// kept for the whole process. Both handler names registered lead to FuzzHandler, and every
// directory lookup answers with the same speaker. A reply that a handler accepts is turned into a
// map of its response children and posted as a notification for that speaker.
class FuzzSpeaker : public ZQSpeakerLink
{
public:
    FuzzSpeaker() : m_socket(nullptr) {}
    QString clientSocketMobileName() const override { return QStringLiteral("fuzz-host"); }
    QString name() const override { return QStringLiteral("Fuzz"); }
    QString ipAddress() const override { return QStringLiteral("127.0.0.1"); }
    // The interface method is const but hands out a mutable socket. The socket stays a member of
    // the speaker, so callers must not delete it.
    ZQClientSocket *clientSocket() const override { return const_cast<ZQClientSocket *>(&m_socket); }
    void performActionWithId(const QString &, const QString &) override {}

private:
    ZQClientSocket m_socket;
};

class FuzzDirectory : public ZQSpeakerDirectory
{
public:
    std::shared_ptr<ZQSpeakerLink> speaker = std::make_shared<FuzzSpeaker>();
    std::shared_ptr<ZQSpeakerLink> speakerWithSocket(const qm::remote::ClientSocketHTTP *) const override { return speaker; }
    std::shared_ptr<ZQSpeakerLink> selectedSpeaker() const override { return speaker; }
    std::recursive_mutex &lock() const override { return m_lock; }

private:
    mutable std::recursive_mutex m_lock;
};

class FuzzHandler : public ZQUICBaseHandler
{
public:
    bool shouldHandleResponse(const QString &identifier, const Speaker &speaker) override
    {
        // The gate is asked for the fixed method SetVolume, whatever method the input names.
        return ZQBaseHandler::shouldHandleResponse(identifier, QStringLiteral("SetVolume"), speaker);
    }
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document, const Speaker &speaker) override
    {
        const qm::XmlElement response = document.root().firstChild(kResponseTagName);
        QVariantMap info;
        // insert replaces an existing key, so of two children with the same name the later one
        // stays.
        for (const qm::XmlElement &child : response.children())
            info.insert(child.name(), child.text());
        postNotificationName(notificationKeyFromMethodName(method), speaker, info);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static FuzzDirectory directory;
    static ZQHandlerRegistry registry;
    static qm::remote::ClientSocketHTTP channel;
    // The static initializer runs on the first input only, after the directory and registry above
    // it are constructed, so the handlers are registered once.
    static const bool once = [] {
        registry.add<FuzzHandler>(QStringLiteral("ZQUICVolumeLevel"));
        registry.add<FuzzHandler>(QStringLiteral("ZQCPMRadioInfo"));
        directory.speaker->clientSocket()->setHandlerRegistry(&registry);
        return true;
    }();
    (void)once;
    dispatchReply(QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)), &channel,
                  &directory, registry);
    return 0;
}
