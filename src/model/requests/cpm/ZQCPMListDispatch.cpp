/*
 * Passes a service list or search answer on to the handler class of the service it names. If asked
 * to, it first queues the selection of that service as the speaker's current source. The handler
 * is created from the registry of the speaker's connection, or from the shared one when there is
 * no connection.
 */
#include "model/requests/cpm/ZQCPMListDispatch.h"

#include "model/ZQClientSocket.h"
#include "model/ZQRequestConstants.h"
#include "model/ZQSpeakerLink.h"
#include "model/requests/ZQReplyDispatch.h"
#include "model/speaker/ZQSpeaker.h"

namespace {

const ZQHandlerRegistry &registryOf(const ZQBaseHandler::Speaker &speaker)
{
    const ZQClientSocket *connection = speaker->clientSocket();
    return connection ? connection->handlerRegistry() : sharedHandlerRegistry();
}

void selectServiceNamed(const ZQBaseHandler::Speaker &speaker, const QString &cpname)
{
    const auto owner = std::dynamic_pointer_cast<ZQSpeaker>(speaker);
    if (!owner)
        return;
    const auto set = owner->cpmSources();
    // A missing set or an unknown name gives null, which clears the selection instead of keeping
    // the former service.
    const auto source = set ? std::dynamic_pointer_cast<ZQCPMSource>(set->sourceWithName(cpname)) : nullptr;
    owner->setSelectedCPMSource(source);
}

} // namespace

void ZQCPMListHandler::dispatchToService(const qm::XmlDocument &document, const Speaker &speaker,
                                         const QString &serviceClassName, bool selectService)
{
    if (!speaker)
        return;
    const qm::XmlElement root = document.root();
    if (selectService) {
        const QString cpname = root.firstChild(kResponseTagName).childText(kCpnameTagName);
        // Must be queued before the hand-over, so that the selection precedes the page's own
        // write.
        applyOnMainQueue([speaker, cpname] { selectServiceNamed(speaker, cpname); });
    }
    // A service without a class of its own ends in the family base, which does nothing.
    handOver(makeHandler(registryOf(speaker), root.name(), serviceClassName + root.childText(kMethodTagName)), document,
             speaker);
}
