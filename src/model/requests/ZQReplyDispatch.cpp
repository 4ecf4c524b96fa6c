/*
 * Takes a raw reply body to the handler that processes it. dispatchReply() parses the body, finds
 * the speaker that owns the channel, lets makeHandler() pick the class and hands handler, document
 * and speaker to ZQBaseHandler::dispatch(). The speaker is looked up before the handler is made,
 * because its connection may bring its own registry.
 */
#include "model/requests/ZQReplyDispatch.h"

#include "model/ZQClientSocket.h"
#include "model/ZQRequestConstants.h"
#include "model/ZQSpeakerLink.h"
#include "model/requests/ZQCPMBaseHandler.h"
#include "model/requests/ZQUICBaseHandler.h"
#include "platform/Log.h"
#include "remote/channel/ClientSocketHTTP.h"

std::unique_ptr<ZQBaseHandler> makeHandler(const ZQHandlerRegistry &registry, const QString &root, const QString &method)
{
    // Case counts in this lookup but not in the fallback below: root "uic" with method
    // "MuteStatus" misses as "ZQuicMuteStatus" and still gets ZQUICBaseHandler.
    if (auto handler = registry.create(QStringLiteral("ZQ") + root + method))
        return handler;
    if (root.toUpper() == kUICReqesutPrefix)
        return std::make_unique<ZQUICBaseHandler>();
    return std::make_unique<ZQCPMBaseHandler>();
}

void dispatchReply(const QByteArray &body, const qm::remote::ClientSocketHTTP *channel,
                   const ZQSpeakerDirectory *directory, const ZQHandlerRegistry &fallbackRegistry)
{
    if (!channel || body.isEmpty())
        return;
    QString error;
    std::optional<qm::XmlDocument> document = qm::XmlDocument::parse(body, &error);
    if (!document) {
        qm::log(QStringLiteral("XML parse error: %1").arg(error));
        return;
    }
    const qm::XmlElement root = document->root();
    const qm::XmlElement methodElement = root.firstChild(kMethodTagName);
    // Without a method element no key can be formed, so the body is dropped without a log line.
    if (methodElement.isNull())
        return;
    const QString rootName = root.name();
    const QString method = root.childText(kMethodTagName);

    const std::shared_ptr<ZQSpeakerLink> speaker = directory ? directory->speakerWithSocket(channel) : nullptr;
    // A borrowed pointer; the speaker held above has to outlive its use.
    const ZQClientSocket *connection = speaker ? speaker->clientSocket() : nullptr;
    const ZQHandlerRegistry &registry = connection ? connection->handlerRegistry() : fallbackRegistry;
    std::unique_ptr<ZQBaseHandler> handler = makeHandler(registry, rootName, method);

    qm::log(QStringLiteral("\nSocket callback parsingDone: speakerIP=%1, name=%2, method=%3")
                .arg(speaker ? speaker->ipAddress() : QStringLiteral("(null)"),
                     speaker ? speaker->name() : QStringLiteral("(null)"), method));
    // A reply from a channel that no speaker owns is only logged, and the handler made for it is
    // destroyed unused.
    if (speaker) {
        ZQBaseHandler::dispatch(std::move(handler), *document, speaker);
    } else {
        qm::log(QStringLiteral("XML parse: Received response from non-existent speaker. Socket: %1, IP: %2")
                    .arg(reinterpret_cast<quintptr>(channel))
                    .arg(QString::fromStdString(channel->GetIP())));
    }
}
