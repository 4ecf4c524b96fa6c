/*
 * Turns a speaker's answers to player commands into notifications, and for repeat, shuffle and the
 * two kinds of like also writes the new value into the playing item. Each class pairs a positive
 * hook, which derives its notification name from the method name, with a negative hook, which
 * posts a fixed error name. Both take their values from the answer's response element, and an item
 * write goes ahead of the notification that reports it. The skip and track-explain classes filter
 * by request identifier up front, while the like classes do so only inside their negative hooks.
 */
#include "model/requests/cpm/ZQCPMLikeStatus.h"

#include "model/ZQRequestConstants.h"
#include "model/requests/ZQNowPlaying.h"
#include "model/util/ZQMusicItemHelper.h"

#include <optional>

using namespace ZQNowPlaying;

namespace {

// Names the service next to the explanation text. Only ZQCPMTrackExplain sends it, and only for
// Pandora and Qobuz.
const QLatin1String kSelectedCPNameKey{"SelectedCPName"};
// Compared with the answer's service name exactly, upper and lower case included, like the
// ZQSourceName constants used beside it.
const QLatin1String kQobuzService{"Qobuz"};
const QLatin1String kMelOnService{"MelOn"};
// The player information worth announcing.
const QLatin1String kPlayerInfoShownCode{"15014"};

// The request-identifier filter, asked from a negative hook.
QString identifierOf(const qm::XmlDocument &document)
{
    // The identifier is a child of the root, not of the response element the other values come
    // from. shouldHandleResponse receives it as an argument; the hooks do not, so they read it
    // again here.
    return document.root().childText(kUserIdentifierTagName);
}

} // namespace

// ---- ZQCPMPlayerInfo

void ZQCPMPlayerInfo::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                     const Speaker &speaker)
{
    // A positive answer with any other code ends here without a notification, so an observer
    // cannot count on hearing back after each request.
    if (unescaped(response(document), kCPMErrorCodeTagName) == kPlayerInfoShownCode)
        postNotificationName(notificationKeyFromMethodName(method), speaker);
}

// The code is not looked at here: each refusal raises the popup notification with the message of
// the answer.
void ZQCPMPlayerInfo::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                     const Speaker &speaker)
{
    postNotificationName(kCPMShowPopupErrorNotification, speaker, messageInfo(response(document)));
}

// ---- skip

bool ZQCPMSkipInfo::shouldHandleResponse(const QString &identifier, const Speaker &speaker)
{
    // The command asked about is "SetSkipCurrentTrack", the same as in ZQCPMSetSkipCurrentTrack,
    // so both classes apply one and the same test to an identifier.
    return answersThisClient(*this, identifier, QStringLiteral("SetSkipCurrentTrack"), speaker);
}

// The notification goes out for every service, but the skip status is attached for iHeart alone.
// An observer must cope with the key being absent.
void ZQCPMSkipInfo::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                   const Speaker &speaker)
{
    const qm::XmlElement values = response(document);
    QVariantMap info;
    if (unescaped(values, kCpnameTagName) == ZQSourceNameiHeart)
        info.insert(kZQCPMiHeartSkipStatusMessageKey, unescaped(values, kCPMTrackSkipStatusTagName));
    postNotificationName(notificationKeyFromMethodName(method), speaker, info);
}

void ZQCPMSkipInfo::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                   const Speaker &speaker)
{
    // Status 0 marks the item as playing. The write is issued before the error notification, so an
    // observer that reacts by reading the item finds the restored status.
    writePlayingItem(*this, speaker, [](ZQMusicItem &item) { item.setPlaybackStatus(0); });
    postNotificationName(kCPMSkipCurrentTrackErrorNotification, speaker,
                         messageAndCodeInfo(response(document), kCPMErrorCodeTagName));
}

bool ZQCPMSetSkipCurrentTrack::shouldHandleResponse(const QString &identifier, const Speaker &speaker)
{
    return answersThisClient(*this, identifier, QStringLiteral("SetSkipCurrentTrack"), speaker);
}

// Unlike ZQCPMSkipInfo, this attaches the skip status without asking which service answered.
void ZQCPMSetSkipCurrentTrack::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                              const Speaker &speaker)
{
    postNotificationName(notificationKeyFromMethodName(method), speaker,
                         {{kZQCPMiHeartSkipStatusMessageKey, unescaped(response(document), kCPMTrackSkipStatusTagName)}});
}

// The playing item is left alone and the error code is not passed on, both unlike ZQCPMSkipInfo.
// The notification name is shared with ZQCPMTrackExplain, so a change to what it carries reaches
// the observers of both.
void ZQCPMSetSkipCurrentTrack::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                              const Speaker &speaker)
{
    // The service error the players manager observes.
    postNotificationName(kCPMTrackExplainErrorNotification, speaker, messageInfo(response(document)));
}

// ---- repeat and shuffle

void ZQCPMRepeatMode::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                     const Speaker &speaker)
{
    // The text is converted before the write and the number captured by value, so the callback
    // holds no reference to the document.
    const int32_t mode = ZQMusicItemHelper::repeatModeFromString(response(document).childText(kCPMRepeatModeTagName));
    writePlayingItem(*this, speaker, [mode](ZQMusicItem &item) { item.setRepeatMode(mode); });
    postNotificationName(notificationKeyFromMethodName(method), speaker);
}

// A refusal writes nothing: the item keeps the repeat mode it had.
void ZQCPMRepeatMode::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                     const Speaker &speaker)
{
    postNotificationName(kCPMRepeatModeErrorNotification, speaker, messageInfo(response(document)));
}

void ZQCPMToggleShuffle::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                        const Speaker &speaker)
{
    // Works as in ZQCPMRepeatMode: convert first, capture the number, write, then announce.
    const int32_t mode = ZQMusicItemHelper::shuffleModeFromString(response(document).childText(kCPMShuffleModeTagName));
    writePlayingItem(*this, speaker, [mode](ZQMusicItem &item) { item.setShuffleMode(mode); });
    postNotificationName(notificationKeyFromMethodName(method), speaker);
}

void ZQCPMToggleShuffle::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                        const Speaker &speaker)
{
    postNotificationName(kCPMToggleShuffleErrorNotification, speaker, messageInfo(response(document)));
}

// ---- likes

void ZQCPMLikeStatus::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                     const Speaker &speaker)
{
    // The raw status text goes to the observers, while the item gets a number, and only for the
    // combinations of status and service accepted below.
    const qm::XmlElement values = response(document);
    const QString status = unescaped(values, kCPMLikeStatusTagName);
    const QString service = unescaped(values, kCpnameTagName);

    // Unset means that the item keeps its rating. "1" counts for every service, "-1" only for
    // Pandora and "0" only for 8Tracks. So "-1" from iHeart leaves the item alone, yet the text
    // "-1" still travels in the notification.
    std::optional<int32_t> rating;
    if (status == QLatin1String("1"))
        rating = 1;
    QVariantMap info;
    // At most one service key is inserted. A service outside this chain is still announced, with
    // empty user info.
    if (service == ZQSourceNamePandora) {
        if (status == QLatin1String("-1"))
            rating = -1;
        info.insert(kZQCPMPandoraLikeStatusMessageKey, status);
    } else if (service == ZQSourceName8Tracks) {
        if (status == QLatin1String("0"))
            rating = 0;
        info.insert(kZQCPM8TracksLikeStatusMessageKey, status);
    } else if (service == ZQSourceNameiHeart) {
        info.insert(kZQCPMiHeartRadioLikeStatusMessageKey, status);
    } else if (service == ZQSourceNameWispMusic) {
        info.insert(kZQCPMWispMusicLikeStatusMessageKey, status);
    } else if (service == kMelOnService) {
        info.insert(kZQCPMMelOnLikeStatusMessageKey, status);
    }
    // Tests whether a rating was chosen, not whether it is nonzero: the 0 of 8Tracks passes and is
    // written.
    if (rating)
        writePlayingItem(*this, speaker, [value = *rating](ZQMusicItem &item) { item.setSongRating(value); });
    postNotificationName(notificationKeyFromMethodName(method), speaker, info);
}

void ZQCPMLikeStatus::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                     const Speaker &speaker)
{
    const qm::XmlElement values = response(document);
    const QString service = unescaped(values, kCpnameTagName);
    // Message and code come from the shared helper; the service name is added so that one observer
    // can tell the services apart.
    QVariantMap info = messageAndCodeInfo(values, kCPMErrorCodeTagName);
    info.insert(kZQCPNameKey, service);
    // Comes before the identifier test, so Pandora's refusal is posted whichever client asked.
    // When this client asked, two notifications follow: this one and the general one below, with
    // the same info.
    if (service == ZQSourceNamePandora)
        postNotificationName(kZQCPMPandoraLikeStatusErrorMessageKey, speaker, info);
    // The test sits here and not in shouldHandleResponse, because a filter there would also drop
    // the positive answers to other clients' likes, which must still update the item.
    if (answersThisClient(*this, identifierOf(document), QStringLiteral("SetLikeStatus"), speaker))
        postNotificationName(kCPMLikeStatusErrorNotification, speaker, info);
}

void ZQCPMSetLikeMix::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                     const Speaker &speaker)
{
    const qm::XmlElement values = response(document);
    const QString status = unescaped(values, kCPMMixLikeStatusTagName);
    // Only "1" changes the mix rating. Another status leaves the item as it was, but is still
    // passed on for 8Tracks.
    if (status == QLatin1String("1"))
        writePlayingItem(*this, speaker, [](ZQMusicItem &item) { item.setMixRating(1); });
    QVariantMap info;
    if (unescaped(values, kCpnameTagName) == ZQSourceName8Tracks)
        info.insert(kZQCPM8TracksMixLikeStatusMessageKey, status);
    postNotificationName(notificationKeyFromMethodName(method), speaker, info);
}

void ZQCPMSetLikeMix::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                     const Speaker &speaker)
{
    // Another client's refusal is dropped silently. This client's own uses the notification of a
    // refused song like, with the message alone: neither code nor service name is included.
    if (answersThisClient(*this, identifierOf(document), QStringLiteral("SetLikeMix"), speaker))
        postNotificationName(kCPMLikeStatusErrorNotification, speaker, messageInfo(response(document)));
}

// ---- why this track

bool ZQCPMTrackExplain::shouldHandleResponse(const QString &identifier, const Speaker &speaker)
{
    // The filter covers both hooks, since only the client that asked for the explanation has a use
    // for it.
    return answersThisClient(*this, identifier, QStringLiteral("WhyThisTrack"), speaker);
}

void ZQCPMTrackExplain::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                       const Speaker &speaker)
{
    const qm::XmlElement values = response(document);
    const QString service = unescaped(values, kCpnameTagName);
    QVariantMap info;
    // Pandora delivers a finished explanation. For Qobuz the text is put together from separate
    // fields, and another service gets a notification with empty user info.
    if (service == ZQSourceNamePandora) {
        info = {{kZQCPMPandoraTrackExplainMessageKey, unescaped(values, kCPMTrackExplainTagName)},
                {kSelectedCPNameKey, service}};
    } else if (service == kQobuzService) {
        // Number 3, title "Blue", length "4:10", artist "Ann" and performers "Bob" give "3 Blue",
        // "4:10", an empty line, "Ann" and "Bob", each on its own line. The five values go in with
        // a single arg call, so a "%2" inside a title is not taken for a placeholder.
        const QString text = QStringLiteral("%1 %2\n%3\n\n%4\n%5")
                                 .arg(unescaped(values, kCPMTrackNumberTagName), unescaped(values, kTitleTagName),
                                      unescaped(values, kCPMTrackLengthTagName), unescaped(values, kArtistTagName),
                                      unescaped(values, kCPMPerformersTagName));
        info = {{kZQCPMQobuzTrackExplainMessageKey, text}, {kSelectedCPNameKey, service}};
    }
    postNotificationName(notificationKeyFromMethodName(method), speaker, info);
}

void ZQCPMTrackExplain::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                       const Speaker &speaker)
{
    postNotificationName(kCPMTrackExplainErrorNotification, speaker, messageInfo(response(document)));
}

// ---- bookmark

void ZQCPMBookmarkSong::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                       const Speaker &speaker)
{
    postNotificationName(notificationKeyFromMethodName(method), speaker);
}

void ZQCPMBookmarkSong::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                       const Speaker &speaker)
{
    const qm::XmlElement values = response(document);
    // One name or the other is posted, never both, in contrast to a refused like, where Pandora's
    // own notification can be joined by the general one.
    const QString name = unescaped(values, kCpnameTagName) == ZQSourceNamePandora ? QString(kCPMPandoraBookmarkSongErrorNotification)
                                                                                  : QString(kCPMBookmarkSongErrorNotification);
    postNotificationName(name, speaker, messageAndCodeInfo(values, kCPMErrorCodeTagName));
}
