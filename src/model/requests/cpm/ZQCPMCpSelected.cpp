/*
 * Records a speaker's answer about a newly selected music service and announces it. An accepted
 * answer runs through selectService, a refused one through signOutAndSelect; both look up the
 * speaker first and then change sign-in state and selection together in one main-queue block. The
 * notification is posted after that block has been handed over. Pandora's class has a different
 * base, so it borrows both steps by passing itself and its own identifier, and differs in how a
 * refusal is announced.
 */
#include "model/requests/cpm/ZQCPMCpSelected.h"

#include "model/ZQRequestConstants.h"
#include "model/requests/ZQNowPlaying.h"
#include "model/requests/ZQSourceLookup.h"
#include "platform/TextValue.h"

namespace {

// Signs the service out and makes it (or nothing, when the speaker lacks it) the selection.
void signOutAndSelect(ZQBaseHandler &handler, const QString &identifier, const ZQBaseHandler::Speaker &speaker)
{
    // Without an owner nothing is queued, yet the callers still post their notification.
    const auto owner = ZQNowPlaying::speakerOf(speaker);
    if (!owner)
        return;
    // The block holds its own copies of owner and identifier, so it does not depend on the handler
    // or the caller's arguments.
    handler.applyOnMainQueue([owner, identifier] {
        const auto source = ZQSourceLookup::serviceWithIdentifier(*owner, identifier);
        if (source)
            source->setSignedIn(false);
        owner->setSelectedCPMSource(source);
    });
}

} // namespace

// Static and given the handler, because Pandora's class does not derive from this one but must
// queue and post through itself.
void ZQCPMCpSelectedHandler::selectService(ZQBaseHandler &handler, const QString &identifier,
                                           const qm::XmlDocument &document, const Speaker &speaker)
{
    const auto owner = ZQNowPlaying::speakerOf(speaker);
    const qm::XmlElement response = ZQNowPlaying::response(document);
    const QString name = response.childText(kCpnameTagName);
    const QString status = response.childText(kSigninStatusTagName);
    // The texts were read above, so the block needs no reference to the document.
    if (owner) {
        handler.applyOnMainQueue([owner, identifier, name, status] {
            // The named source takes the lenient reading, the service's own the exact "1": when
            // they are one source, as usual, the exact reading decides.
            if (const auto named = ZQSourceLookup::serviceNamed(*owner, name))
                named->setSignedIn(qm::boolValue(status));
            const auto own = ZQSourceLookup::serviceWithIdentifier(*owner, identifier);
            if (own)
                own->setSignedIn(status == QLatin1String("1"));
            // The service is selected even when the status has just signed it out; if the speaker
            // lacks it, null is passed.
            owner->setSelectedCPMSource(own);
        });
    }
    // Stands outside the owner check, so the selection is announced even when no speaker was found
    // to update.
    handler.postNotificationName(kCPMCpSelectedNotification, speaker);
}

void ZQCPMCpSelectedHandler::positiveResponseWithMethodName(const QString &, const qm::XmlDocument &document,
                                                            const Speaker &speaker)
{
    selectService(*this, serviceIdentifier(), document, speaker);
}

void ZQCPMCpSelectedHandler::negativeResponseWithMethodName(const QString &, const qm::XmlDocument &document,
                                                            const Speaker &speaker)
{
    signOutAndSelect(*this, serviceIdentifier(), speaker);
    postNotificationName(kCPMCpSelectedNotification, speaker,
                         {{kErrorMessageTagName, ZQNowPlaying::unescaped(ZQNowPlaying::response(document),
                                                                         kErrorMessageTagName)}});
}

void ZQCPMPandoraCpSelected::positiveResponseWithMethodName(const QString &, const qm::XmlDocument &document,
                                                            const Speaker &speaker)
{
    // The identifier is fixed here, since serviceIdentifier() belongs to the handler family this
    // class is not part of.
    ZQCPMCpSelectedHandler::selectService(*this, ZQSourceIDPandora, document, speaker);
}

void ZQCPMPandoraCpSelected::negativeResponseWithMethodName(const QString &, const qm::XmlDocument &document,
                                                            const Speaker &speaker)
{
    signOutAndSelect(*this, ZQSourceIDPandora, speaker);
    postNotificationName(kCPMCpSelectedErrorNotification, speaker,
                         ZQNowPlaying::messageAndCodeInfo(ZQNowPlaying::response(document), kCPMErrorCodeTagName));
}
