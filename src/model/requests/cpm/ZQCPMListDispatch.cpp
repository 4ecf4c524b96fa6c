#include "model/requests/cpm/ZQCPMListDispatch.h"

#include "model/ZQClientSocket.h"
#include "model/ZQRequestConstants.h"
#include "model/ZQSpeakerLink.h"
#include "model/requests/ZQReplyDispatch.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Dispatch.h"

#include <mutex>
#include <unordered_map>

namespace {

// One serial strand per speaker for its list and search answers.
std::shared_ptr<qm::DispatchQueue> listStrandOf(const ZQBaseHandler::Speaker &speaker)
{
    struct Entry
    {
        std::weak_ptr<ZQSpeakerLink> speaker;
        std::shared_ptr<qm::DispatchQueue> strand;
    };
    static std::mutex lock; // guards strands
    static std::unordered_map<const ZQSpeakerLink *, Entry> strands;

    std::lock_guard guard(lock);
    for (auto it = strands.begin(); it != strands.end();)
        it = it->second.speaker.expired() ? strands.erase(it) : std::next(it);
    Entry &entry = strands[speaker.get()];
    if (!entry.strand) {
        entry.speaker = speaker;
        entry.strand = qm::makeSerialQueue(QStringLiteral("speaker.lists.%1").arg(speaker->ipAddress()));
    }
    return entry.strand;
}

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
    const QString rootName = root.name();
    const QString method = root.childText(kMethodTagName);
    const QString cpname = root.firstChild(kResponseTagName).childText(kCpnameTagName);
    const ZQHandlerRegistry *registry = &registryOf(speaker);
    listStrandOf(speaker)->async([document, speaker, rootName, method, cpname, serviceClassName, selectService,
                                  registry] {
        if (selectService)
            qm::mainQueue().async([speaker, cpname] { selectServiceNamed(speaker, cpname); });
        // A service without a class of its own ends in the family base, which does nothing.
        makeHandler(*registry, rootName, serviceClassName + method)->run(document, speaker);
    });
}

void ZQCPMListHandler::handOverTo(std::unique_ptr<ZQBaseHandler> next, const qm::XmlDocument &document,
                                  const Speaker &speaker)
{
    // Already on the speaker's strand: the next handler parses at once, in this answer's place.
    next->run(document, speaker);
}
