/*
 * Takes what an outside service streams and writes it into the speaker's now-playing record, its
 * queue and the notifications that announce both. A stream answer is first read into a plain
 * value, which is copied into the block given to applyOnMainQueue; record, item and queue are
 * touched inside that block. There the old item's details are taken before anything changes, since
 * the later notifications carry them. Play-status answers take a shorter way: they change the
 * playing item through writePlayingItem and then notify.
 */
#include "model/requests/cpm/ZQCPMRadioInfo.h"

#include "model/ZQRequestConstants.h"
#include "model/requests/ZQNowPlaying.h"
#include "model/speaker/ZQSpeaker.h"
#include "model/speaker/ZQSpeakerSource.h"
#include "model/util/ZQMusicItemHelper.h"
#include "platform/Log.h"
#include "platform/TextValue.h"

using namespace ZQNowPlaying;

namespace {

const QLatin1String kUnknownService{"Unknown"};
const QLatin1String kBugsMusicService{"BugsMusic"};
const QLatin1String kStillThereQuestion{"Are you still there?"};

// Everything a "RadioInfo" answer tells, read as the item takes it.
struct Stream
{
    QString mediaId, cpname, contentId;
    int32_t shuffleMode = 0, repeatMode = 0, streamType = 0;
    QString title, artist, description, album, thumbnail;
    double length = 0;
    // The 2 for feedback is the value readStream also gives when the answer has no feedback text,
    // so 0 stays free for a real answer.
    int32_t songRating = 0, mixRating = 0, feedbackStatus = 2, playbackStatus = 0;
    int32_t favouriteAlbum = 0, favouriteTrack = 0, favouriteArtist = 0, inCollection = 0;
    QString likesCount, playsCount, mixName, tags, creationDate, bugsMessage;
};

// Copies the fields out of the XML into values, so that the block run later needs neither the
// document nor its elements.
Stream readStream(const qm::XmlElement &values)
{
    Stream s;
    s.mediaId = values.childText(kMediaidTagName);
    s.cpname = values.childText(kCpnameTagName);
    s.contentId = values.childText(kPresetindexTagName);
    s.shuffleMode = ZQMusicItemHelper::shuffleModeFromString(values.childText(kCPMShuffleModeTagName));
    s.repeatMode = ZQMusicItemHelper::repeatModeFromString(values.childText(kCPMRepeatModeTagName));
    // TuneIn plays stations only, whatever it reports.
    s.streamType = s.cpname == ZQSourceNameTuneIn
                       ? 1
                       : ZQMusicItemHelper::streamTypeFromString(values.childText(kCPMStreamTypeTagName));
    s.title = oneLine(values, kTitleTagName);
    s.artist = oneLine(values, kArtistTagName);
    s.description = oneLine(values, kDescriptionTagName);
    s.album = values.childText(kCPMAlbumTagName);
    // Read as a whole number and then widened to the double the item takes.
    s.length = qm::intValue(values.childText(kTracklengthTagName));
    s.thumbnail = unescaped(values, kThumbnailTagName);
    s.songRating = qm::intValue(values.childText(kSongRatingTagName));
    s.likesCount = values.childText(kLikesCountTagName);
    s.playsCount = values.childText(kPlaysCountTagName);
    s.mixName = values.childText(kMixNameTagName);
    s.tags = values.childText(kTagsTagName);
    s.creationDate = values.childText(kCreationDateTagName);
    s.favouriteAlbum = qm::intValue(values.childText(kfavoritealbumTagName));
    s.favouriteTrack = qm::intValue(values.childText(kfavoritetrackTagName));
    s.favouriteArtist = qm::intValue(values.childText(kfavoriteartistTagName));
    s.inCollection = qm::intValue(values.childText(kIsIncollection));
    // An absent feedback text is not the same as a zero: "" gives 2, while "0" gives 0.
    const QString feedback = values.childText(kAllowfeedbackTagName);
    s.feedbackStatus = feedback.isEmpty() ? 2 : qm::intValue(feedback);
    s.mixRating = qm::intValue(values.childText(kCPMMixLikeStatusTagName));
    // A stream without a status is playing.
    const QString status = values.childText(kPlaystatusTagName);
    s.playbackStatus = status.isEmpty() ? 0 : ZQMusicItemHelper::playbackStatusFromString(status);
    s.bugsMessage = values.childText(kCPMExcMsgTagName);
    return s;
}

// Services whose stream may come without a media id.
bool playsWithoutMediaId(const QString &cpname)
{
    return cpname == ZQSourceNameJuke || cpname == ZQSourceNameSpotify || cpname == ZQSourceNamePandora;
}

// Writes the fields that may change while one stream goes on. Service, media id, content id,
// shuffle, repeat and stream type are not among them: applyStream sets those once, when it makes
// the item.
void fill(ZQMusicItem &item, const Stream &s)
{
    item.setTitle(s.title);
    item.setArtist(item.cpname() == ZQSourceIDTuneIn ? s.description : s.artist);
    item.setAlbum(s.album);
    item.setLength(s.length);
    item.setAlbumThumbnailResource(s.thumbnail);
    item.setSongRating(s.songRating);
    item.setLikesCount(s.likesCount);
    item.setPlaysCount(s.playsCount);
    item.setMixName(s.mixName);
    item.setTags(s.tags);
    item.setCreationdate(s.creationDate);
    item.setFavouritealbum(s.favouriteAlbum);
    item.setFavouritetrack(s.favouriteTrack);
    item.setFavouriteartist(s.favouriteArtist);
    item.setIsincollection(s.inCollection);
    item.setFeedbackStatus(s.feedbackStatus);
    item.setMixRating(s.mixRating);
    item.setPlaybackStatus(s.playbackStatus);
    // Other services leave the item's message as it was. applyStream posts the same text in a
    // notification of its own.
    if (s.cpname == kBugsMusicService)
        item.setBugsMessage(s.bugsMessage);
    // Stations and Pandora have no position to show.
    if (item.streamType() == 1 || item.cpname() == ZQSourceNamePandora)
        item.setPlaytime(0);
}

// Applies one named stream to the record; runs in the answer's block.
void applyStream(const ZQBaseHandler::Speaker &speaker, const Stream &s)
{
    const auto target = speakerOf(speaker);
    const auto record = recordOf(target);
    if (!record) {
        qm::log(QStringLiteral("RadioInfo: the speaker keeps no now-playing record, answer dropped"));
        return;
    }
    auto item = record->musicItem();
    const auto previous = item ? item : std::make_shared<ZQMusicItem>();
    // Must come before fill, which changes this same object in place when the stream goes on. With
    // nothing playing, an empty item stands in, so the snapshot and the stream type test below
    // need no null check.
    const QVariantMap old = oldItemInfo(previous);

    // The stream type tested is the one of the item that played before this answer.
    if (const auto queue = target->queuelist()) {
        // Either side is enough. After a station (type 1), the first answer of a non-station
        // service still empties the queue; at the next answer the previous item is that service's
        // own, and if its type is not 1 the queue is kept. For a station-like service this runs
        // again at each refresh.
        if (previous->streamType() == 1 || ZQCPMRadioInfo::isStationLikeService(s.cpname)) {
            queue->setClearQueue(true);
            queue->removeAllItems();
            post(kCPMQueuelistchangedNotification, speaker);
        } else {
            queue->setClearQueue(false);
        }
    }

    // Comes after the queue step, so the queue is adjusted in other function modes too. There the
    // record stays as it is, but listeners still get the change notification with the old details.
    const auto source = target->connectionSource();
    if (!source || source->functionMode() != QLatin1String(kZQWifiFunctionMode)) {
        post(kMusicItemDidChangeNotification, speaker, old);
        return;
    }

    // While the speaker has music info of its own, the item stays and nothing is posted here.
    // Juke, Spotify and Pandora go on with an empty id instead.
    if (s.mediaId.isEmpty() && !playsWithoutMediaId(s.cpname)) {
        record->setRadioInfo(nullptr);
        if (!record->musicInfo()) {
            record->setMusicItem(nullptr);
            post(kMusicItemDidChangeNotification, speaker, old);
        }
        return;
    }

    // An item without a media id (one made for a play command) never counts as the same stream.
    if (!item || item->mediaId().isNull() || item->mediaId() != s.mediaId) {
        // The null test in the condition is needed because QString treats a null and an empty
        // string as equal: an item with a null id would otherwise match a Pandora answer without
        // an id, be taken for the same stream and keep its old service and modes.
        auto info = std::make_shared<ZQRadioInfo>();
        info->setMediaId(s.mediaId);
        item = std::make_shared<ZQMusicItem>();
        item->setCpname(s.cpname);
        item->setMediaId(s.mediaId);
        item->setContentId(s.contentId);
        item->setShuffleMode(s.shuffleMode);
        item->setRepeatMode(s.repeatMode);
        item->setStreamType(s.streamType);
        record->setRadioInfo(info);
        record->setMusicItem(item);
        // Posted after the record holds the new item, so a listener that reads the record finds
        // it. At this point the item has its service, ids and modes but no title yet; those texts
        // come with fill.
        post(kNewMusicItemDidSetNotification, speaker, old);
    }

    fill(*item, s);
    if (s.cpname == kBugsMusicService)
        post(kBugsMusicExecMessageNotification, speaker, {{kBugsMusicExecMessageNotification, s.bugsMessage}});
    // A new stream has now sent two notifications, "new item" and this one; a refresh sends just
    // this one. Both carry the details of the item before the answer.
    post(kMusicItemDidChangeNotification, speaker, old);
}

} // namespace

bool ZQCPMRadioInfo::isStationLikeService(const QString &cpname)
{
    return cpname == ZQSourceNameiHeart || cpname == ZQSourceNameTuneIn || cpname == ZQSourceName8Tracks
        || cpname == ZQSourceNameWispMusic || cpname == ZQSourceNamePandora;
}

bool ZQCPMRadioInfo::shouldHandleResponse(const QString &identifier, const Speaker &speaker)
{
    return answersThisClient(*this, identifier, QStringLiteral("GetRadioInfo"), speaker);
}

void ZQCPMRadioInfo::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                    const Speaker &speaker)
{
    const Stream stream = readStream(response(document));
    // Tested before anything is queued, so such an answer leaves record and queue alone and not
    // even the method's own notification is sent.
    if (stream.cpname == kUnknownService) {
        qm::log(QStringLiteral("RadioInfo: service \"Unknown\", answer dropped"));
        return;
    }
    const QString name = notificationKeyFromMethodName(method);
    // The captures are copies, because the document and the arguments may be gone when the block
    // runs. The method's notification follows applyStream so that its listeners read the updated
    // record, and it is sent even where applyStream returned early.
    applyOnMainQueue([speaker, stream, name] {
        applyStream(speaker, stream);
        post(name, speaker);
        qm::log(QStringLiteral("notification name is %1").arg(name));
    });
}

void ZQCPMRadioInfo::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                    const Speaker &speaker)
{
    const qm::XmlElement values = response(document);
    const QString message = unescaped(values, kErrorMessageTagName);
    const QString code = unescaped(values, kCPMErrorCodeTagName);
    qm::log(QStringLiteral("\n RadioInfo error: %1").arg(message));
    // Code 70 marks the item as paused, 72 leaves the record alone, and any other code, an empty
    // one included, ends the service's stream. The playback error at the end goes out in all of
    // these cases, even when there is no record.
    applyOnMainQueue([speaker, message, code] {
        if (const auto record = recordOf(speakerOf(speaker))) {
            const auto item = record->musicItem();
            const QVariantMap old = oldItemInfo(item ? item : std::make_shared<ZQMusicItem>());
            // True when an item is shown and the speaker has no music info of its own. Without
            // this test a service's error would pause or remove an item that belongs to the
            // speaker's own playback.
            const bool onlyTheService = item && !record->musicInfo();
            if (code == QLatin1String("70")) {
                // Paused by the service.
                if (onlyTheService) {
                    item->setPlaybackStatus(2);
                    post(kCPMPlaybackStatusNotification, speaker, old);
                }
            } else if (code != QLatin1String("72")) {
                // The service's part goes in any case; the item, and with it the change
                // notification, depends on the test above.
                record->setRadioInfo(nullptr);
                if (onlyTheService) {
                    record->setMusicItem(nullptr);
                    post(kMusicItemDidChangeNotification, speaker, old);
                }
            }
        }
        post(kZQPlaybackErrorNotification, speaker, {{kZQErrorMessageKey, message}});
    });
}

// ---- ZQCPMPlaybackStatus

void ZQCPMPlaybackStatus::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                         const Speaker &speaker)
{
    // An empty status goes through the converter here, whereas readStream replaces it with 0
    // itself.
    const int32_t status = ZQMusicItemHelper::playbackStatusFromString(response(document).childText(kPlaystatusTagName));
    writePlayingItem(*this, speaker, [status](ZQMusicItem &item) { item.setPlaybackStatus(status); });
    postNotificationName(notificationKeyFromMethodName(method), speaker);
}

void ZQCPMPlaybackStatus::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                         const Speaker &speaker)
{
    const qm::XmlElement values = response(document);
    // Set for any refusal and before either notification, so listeners of both are told after the
    // write was requested.
    writePlayingItem(*this, speaker, [](ZQMusicItem &item) { item.setPlaybackStatus(6); });
    const QString timeout = unescaped(values, kPlaybacktimeoutTagName);
    // Both the service and the exact question must match. The same text from another service, or
    // another text from Pandora, ends in the ordinary status notification; the error message
    // itself goes to the log.
    if (unescaped(values, kCpnameTagName) == ZQSourceNamePandora && timeout == kStillThereQuestion)
        postNotificationName(kCPMPlaybackStatusErrorNotification, speaker, {{kZQErrorMessageKey, timeout}});
    else
        postNotificationName(kCPMPlaybackStatusNotification, speaker);
    qm::log(QStringLiteral("\n Playstatus error: %1").arg(unescaped(values, kErrorMessageTagName)));
}
