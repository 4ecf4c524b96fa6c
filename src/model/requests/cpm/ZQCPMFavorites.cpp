/*
 * Translates the speaker's answers about favourites and library entries into notifications. An
 * accepted answer usually takes its notification name from the method name and carries the status
 * under a key that can depend on the service; a refusal is announced under a fixed error name or,
 * for the library answers, not at all. Where a class overrides shouldHandleResponse, the request
 * identifier decides there whether the answer is handled; refused likes make the same check inside
 * likeRefused. Only accepted likes touch the model, through writePlayingItem.
 */
#include "model/requests/cpm/ZQCPMFavorites.h"

#include "model/ZQRequestConstants.h"
#include "model/requests/ZQNowPlaying.h"

using namespace ZQNowPlaying;

namespace {

// The one status that counts as a removal in ZQCPMRemovedFromLibrary. The comparison is exact, so
// a different case or wording does not match.
const QLatin1String kStationDeleted{"Station deleted"};

// The identifier is read directly from the document's root, while the other values here are read
// through response().
QString identifierOf(const qm::XmlDocument &document)
{
    return document.root().childText(kUserIdentifierTagName);
}

// Both like answers only ever raise the rating: "1" likes, anything else leaves it.
void likeAnswer(ZQBaseHandler &handler, const QString &method, const qm::XmlDocument &document,
                const ZQBaseHandler::Speaker &speaker)
{
    // One unescaped reading serves both the rating and the notification, so observers get the same
    // text that decided the rating.
    const QString status = unescaped(response(document), kCPMLikeStatusTagName);
    if (status == QLatin1String("1"))
        writePlayingItem(handler, speaker, [](ZQMusicItem &item) { item.setSongRating(1); });
    // Posted for every status: "1" sets the rating to 1 and is passed on, while "0" is passed on
    // with the rating left as it was. The name comes from the method, which is how adding and
    // removing stay distinguishable.
    handler.postNotificationName(handler.notificationKeyFromMethodName(method), speaker,
                                 {{kZQCPMWispMusicLikeStatusMessageKey, status}});
}

// The like classes have no shouldHandleResponse of their own, so the identifier check sits here
// and covers refusals only; accepted likes are announced without it. requestName has to be the
// request the calling class answers, because it is checked together with the identifier.
void likeRefused(ZQBaseHandler &handler, const QString &requestName, const qm::XmlDocument &document,
                 const ZQBaseHandler::Speaker &speaker)
{
    const QVariantMap info = messageInfo(response(document));
    if (answersThisClient(handler, identifierOf(document), requestName, speaker))
        handler.postNotificationName(kCPMLikeStatusErrorNotification, speaker, info);
}

} // namespace

// ---- likes of the playing track (Qobuz)

void ZQCPMAddToFavorite::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                        const Speaker &speaker)
{
    likeAnswer(*this, method, document, speaker);
}

void ZQCPMAddToFavorite::negativeResponseWithMethodName(const QString &, const qm::XmlDocument &document,
                                                        const Speaker &speaker)
{
    // The request name is given as a literal and the method argument is ignored, so the name must
    // be kept in step with the class.
    likeRefused(*this, QStringLiteral("AddToFavorite"), document, speaker);
}

void ZQCPMRemoveFromFavorite::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                             const Speaker &speaker)
{
    // Takes the same path as an added favourite; only the method name, and so the notification
    // name, differs.
    likeAnswer(*this, method, document, speaker);
}

void ZQCPMRemoveFromFavorite::negativeResponseWithMethodName(const QString &, const qm::XmlDocument &document,
                                                             const Speaker &speaker)
{
    likeRefused(*this, QStringLiteral("RemoveFromFavorite"), document, speaker);
}

// ---- favourite added and removed, per service

bool ZQCPMFavoriteAdded::shouldHandleResponse(const QString &identifier, const Speaker &speaker)
{
    // Both the accepted and the refused answer depend on this check, so neither method repeats it.
    return answersThisClient(*this, identifier, QStringLiteral("FavoriteAdded"), speaker);
}

void ZQCPMFavoriteAdded::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                        const Speaker &speaker)
{
    const qm::XmlElement values = response(document);
    const QString status = unescaped(values, kCPMStationStatusTagName);
    const QString service = unescaped(values, kCpnameTagName);
    QVariantMap info;
    // At most one key is filled. A Deezer answer carries its status under the Deezer key alone, so
    // an observer can tell the service from the key that is present.
    if (service == ZQSourceNameDeezer)
        info.insert(kZQCPMDeezerFavoriteAddedStatusMessageKey, status);
    else if (service == ZQSourceNameWispMusic)
        info.insert(kZQCPMWispMusicFavoriteAddedStatusMessageKey, status);
    else if (service == ZQSourceNameJuke)
        info.insert(kZQCPMJUKEFavoriteAddedStatusMessageKey, status);
    else if (service == ZQSourceNameTidalHiFi)
        info.insert(kZQCPMTidalFavoriteAddedStatusMessageKey, status);
    // A service not listed above is still announced, but with empty info: its status is not passed
    // on.
    postNotificationName(notificationKeyFromMethodName(method), speaker, info);
}

void ZQCPMFavoriteAdded::negativeResponseWithMethodName(const QString &, const qm::XmlDocument &document,
                                                        const Speaker &speaker)
{
    // A refused removal uses this same name, so the name alone does not tell an observer which of
    // the two failed.
    postNotificationName(kCPMTrackExplainErrorNotification, speaker, messageInfo(response(document)));
}

bool ZQCPMFavoriteRemoved::shouldHandleResponse(const QString &identifier, const Speaker &speaker)
{
    return answersThisClient(*this, identifier, QStringLiteral("FavoriteRemoved"), speaker);
}

void ZQCPMFavoriteRemoved::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                          const Speaker &speaker)
{
    const qm::XmlElement values = response(document);
    const QString status = unescaped(values, kCPMStationStatusTagName);
    const QString service = unescaped(values, kCpnameTagName);
    // The default name, kept by the three services with a key of their own below and replaced for
    // all others.
    QString name = notificationKeyFromMethodName(method);
    QVariantMap info;
    // The list is shorter than the one for added favourites: TIDAL HiFi has a key there but takes
    // the last branch here, so its removal is announced under the 8tracks name and without the
    // status.
    if (service == ZQSourceNameDeezer) {
        info.insert(kZQCPMDeezerFavoriteRemovedStatusMessageKey, status);
    } else if (service == ZQSourceNameWispMusic) {
        info.insert(kZQCPMWispMusicFavoriteRemovedStatusMessageKey, status);
    } else if (service == ZQSourceNameJuke) {
        info.insert(kZQCPMJUKEFavoriteRemovedStatusMessageKey, status);
    } else {
        // The other services' observers listen under the 8tracks name.
        name = kCPM8TracksFavoriteRemovedNotification;
    }
    postNotificationName(name, speaker, info);
}

void ZQCPMFavoriteRemoved::negativeResponseWithMethodName(const QString &, const qm::XmlDocument &document,
                                                          const Speaker &speaker)
{
    postNotificationName(kCPMTrackExplainErrorNotification, speaker, messageInfo(response(document)));
}

// ---- chosen items (JUKE, Deezer; 8tracks, iHeartRadio)

void ZQCPMJukeAddToFavorite::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &,
                                                            const Speaker &speaker)
{
    // The answer's content is not read; the notification only says that the speaker accepted the
    // request.
    postNotificationName(notificationKeyFromMethodName(method), speaker);
}

void ZQCPMJukeAddToFavorite::negativeResponseWithMethodName(const QString &, const qm::XmlDocument &document,
                                                            const Speaker &speaker)
{
    // Shared with the refused removal in ZQCPM8TracksRemoveFromFavorite, so observers cannot tell
    // adding from removing by this name.
    postNotificationName(kCPMDeleteStatusErrorNotification, speaker, messageInfo(response(document)));
}

void ZQCPM8TracksRemoveFromFavorite::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &,
                                                                    const Speaker &speaker)
{
    // As for added items, acceptance itself is the whole message and no info is attached.
    postNotificationName(notificationKeyFromMethodName(method), speaker);
}

void ZQCPM8TracksRemoveFromFavorite::negativeResponseWithMethodName(const QString &, const qm::XmlDocument &document,
                                                                    const Speaker &speaker)
{
    postNotificationName(kCPMDeleteStatusErrorNotification, speaker, messageInfo(response(document)));
}

// ---- the maker's own service's library

bool ZQCPMAddToLibrary::shouldHandleResponse(const QString &identifier, const Speaker &speaker)
{
    return answersThisClient(*this, identifier, QStringLiteral("AddToLibrary"), speaker);
}

void ZQCPMAddToLibrary::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                       const Speaker &speaker)
{
    // The status is passed on as text whatever it says, with no check of the service; interpreting
    // it is left to the observer.
    postNotificationName(notificationKeyFromMethodName(method), speaker,
                         {{kZQCPMWispMusicStationStatusMessageKey, unescaped(response(document), kCPMStationStatusTagName)}});
}

// A refusal ends here: no notification is posted and the model stays as it is.
void ZQCPMAddToLibrary::negativeResponseWithMethodName(const QString &, const qm::XmlDocument &, const Speaker &) {}

bool ZQCPMRemovedFromLibrary::shouldHandleResponse(const QString &identifier, const Speaker &speaker)
{
    return answersThisClient(*this, identifier, QStringLiteral("RemovedFromLibrary"), speaker);
}

void ZQCPMRemovedFromLibrary::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                             const Speaker &speaker)
{
    // Compared as sent: this answer's texts are not unescaped.
    const qm::XmlElement values = response(document);
    // An accepted answer with any other status, an empty one included, ends without a
    // notification.
    if (values.childText(kCPMDeleteStatusTagName) != kStationDeleted)
        return;
    QVariantMap info;
    // The "0" is fixed here and not taken from the answer. It uses the key under which
    // ZQCPMAddToLibrary passes its status, so an observer of that key can follow both changes. For
    // other services the removal is announced with empty info.
    if (values.childText(kCpnameTagName) == ZQSourceNameWispMusic)
        info.insert(kZQCPMWispMusicStationStatusMessageKey, QStringLiteral("0"));
    postNotificationName(notificationKeyFromMethodName(method), speaker, info);
}

// A refused removal is dropped silently, like a refused addition.
void ZQCPMRemovedFromLibrary::negativeResponseWithMethodName(const QString &, const qm::XmlDocument &, const Speaker &) {}

bool ZQCPMRemoveFromLibraryCurrentPlaying::shouldHandleResponse(const QString &identifier, const Speaker &speaker)
{
    return answersThisClient(*this, identifier, QStringLiteral("RemoveFromLibraryCurrentPlaying"), speaker);
}

void ZQCPMRemoveFromLibraryCurrentPlaying::positiveResponseWithMethodName(const QString &method,
                                                                          const qm::XmlDocument &,
                                                                          const Speaker &speaker)
{
    // Unlike ZQCPMRemovedFromLibrary, this does not look at a status text: being accepted is
    // enough to be announced.
    postNotificationName(notificationKeyFromMethodName(method), speaker);
}

// The refusal's message is not passed on; observers waiting for this request hear nothing.
void ZQCPMRemoveFromLibraryCurrentPlaying::negativeResponseWithMethodName(const QString &, const qm::XmlDocument &,
                                                                          const Speaker &)
{
}
