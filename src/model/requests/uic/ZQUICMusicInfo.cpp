/*
 * Turns the speaker's description of its current track into the now-playing item of its record.
 * Text is parsed and a stored cover decoded first; one main-queue block then creates or refreshes
 * the item, posts the changes and, if needed, starts the cover fetch. That fetch ends in a later
 * callback, which has to check again that its item still plays. The cache used for covers is
 * shared by all answers and can be swapped at run time under a lock.
 */
#include "model/requests/uic/ZQUICMusicInfo.h"

#include "model/ZQRequestConstants.h"
#include "model/cache/ZQCache.h"
#include "model/requests/ZQNowPlaying.h"
#include "model/sources/ZQDMSSource.h"
#include "model/speaker/ZQSpeaker.h"
#include "model/speaker/ZQSpeakerSource.h"
#include "model/util/ZQMusicItemHelper.h"
#include "platform/Log.h"

#include <QUrl>

#include <mutex>

using namespace ZQNowPlaying;

namespace {

const QLatin1String kPlaylistPlaybackType{"playlist"};

std::mutex cacheLock; // guards chosenCache()
// Hands out a reference, so a caller must hold cacheLock for as long as it uses it. Null means
// that no cache was chosen.
std::shared_ptr<ZQCache> &chosenCache()
{
    static std::shared_ptr<ZQCache> cache;
    return cache;
}

// How the cover of one answer is got: at once from the cache, later by a fetch, or not at all.
struct CoverPlan
{
    QImage cached;      // the stored cover (null: the default cover)
    QUrl fetch;         // empty: nothing to fetch
};

// At most one of the two members gets filled. Stored data that does not decode leaves both empty,
// so the default cover shows and no fetch follows.
CoverPlan planCover(const QString &resource, ZQCache &cache)
{
    CoverPlan plan;
    if (resource.isEmpty())
        return plan;
    const QUrl url(resource);
    if (!ZQCache::isFetchable(url)) {
        // The address comes from the speaker and can be long, so the log gets its first 200
        // characters.
        qm::log(QStringLiteral("MusicInfo: cover not fetched (not an http or https address with a host): %1")
                    .arg(resource.left(200)));
        return plan;
    }
    // A stored cover is decoded here, off the main thread, and set with the answer.
    if (const auto stored = cache.internalCache()->cachedData(url))
        plan.cached = QImage::fromData(*stored);
    else
        plan.fetch = url;
    return plan;
}

// Asks the cache for the cover; when it arrives and `item` is still the speaker's playing item
// with that address, it becomes the item's cover and the change is announced once more.
void fetchCover(const std::shared_ptr<ZQCache> &cache, const QUrl &url, const ZQBaseHandler::Speaker &speaker,
                const std::shared_ptr<ZQMusicItem> &item)
{
    // Weak pointers keep a slow download from holding a removed speaker or a replaced item alive.
    const std::weak_ptr<ZQSpeakerLink> weakSpeaker = speaker;
    const std::weak_ptr<ZQMusicItem> weakItem = item;
    // Remembers the address asked for, because the same item can be refreshed with another one
    // meanwhile. If it changes from A to B while A loads, A's picture is dropped.
    const QString resource = item->albumThumbnailResource();
    cache->requestImageResourceAtURL(url, [weakSpeaker, weakItem, resource](const std::shared_ptr<ZQCacheImageItem> &got) {
        const auto speaker = weakSpeaker.lock();
        const auto item = weakItem.lock();
        if (!speaker || !item || playingItemOf(speakerOf(speaker)) != item || item->albumThumbnailResource() != resource) {
            qm::log(QStringLiteral("MusicInfo: cover arrived for an item no longer playing, dropped"));
            return;
        }
        const QImage image = got ? got->image() : QImage();
        if (image.isNull()) {
            qm::log(QStringLiteral("MusicInfo: the cover address gave no picture; the default cover stays"));
            return;
        }
        item->setAlbumThumbnail(image);
        post(kMusicItemDidChangeNotification, speaker, oldItemInfo(item));
    });
}

} // namespace

// The default cache is wrapped with a deleter that does nothing, since no caller owns it. A chosen
// cache is returned as a counted copy made under the lock, so replacing it cannot destroy it
// during use.
std::shared_ptr<ZQCache> ZQUICMusicInfo::coverCache()
{
    std::lock_guard lock(cacheLock);
    if (chosenCache())
        return chosenCache();
    // The process's cache lives as long as the process.
    return std::shared_ptr<ZQCache>(&ZQCache::defaultCache(), [](ZQCache *) {});
}

// Works from the next answer on; a block already queued keeps the cache it captured.
void ZQUICMusicInfo::setCoverCache(std::shared_ptr<ZQCache> cache)
{
    std::lock_guard lock(cacheLock);
    chosenCache() = std::move(cache);
}

bool ZQUICMusicInfo::shouldHandleResponse(const QString &identifier, const Speaker &speaker)
{
    return answersThisClient(*this, identifier, QStringLiteral("GetMusicInfo"), speaker);
}

void ZQUICMusicInfo::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                    const Speaker &speaker)
{
    const qm::XmlElement values = response(document);
    const QString objectId = values.childText(kObjectidTagName);
    const QString infoName = notificationKeyFromMethodName(method);

    struct Fields
    {
        QString cpname, title, artist, thumbnail, playIndex;
        double length = 0;
        // None of these defaults reaches an item: without an object id the block returns before it
        // reads the fields.
        int32_t status = 3;
    } fields;
    CoverPlan cover;
    std::shared_ptr<ZQCache> cache;
    if (!objectId.isEmpty()) {
        // This computer's own server plays its library, except for a play list the user made.
        const QString sourceName = unescaped(values, kSourceNameTagName);
        const bool mine = ZQDMSSource::isMyDMSEqualToID(unescaped(values, kDeviceUdnTagName));
        // This computer's server with type "playlist" gives the source name, with another type
        // ZQSourceIDMyMac; a foreign server gives the source name in both cases.
        fields.cpname = mine && unescaped(values, kPlaybackTypeTagName) != kPlaylistPlaybackType
                            ? QString(ZQSourceIDMyMac)
                            : sourceName;
        fields.title = unescaped(values, kTitleTagName);
        fields.artist = unescaped(values, kArtistTagName);
        fields.length = ZQMusicItemHelper::timeIntervalFromString(values.childText(kTimelengthTagName));
        fields.thumbnail = values.childText(kThumbnailTagName);
        fields.playIndex = values.childText(kPlayIndexTagName);
        fields.status = ZQMusicItemHelper::playbackStatusFromString(values.childText(kPauseTagName));
        // Taken once, so the lookup now and the fetch later use the same cache even if it is
        // swapped in between.
        cache = coverCache();
        cover = planCover(fields.thumbnail, *cache);
    }

    applyOnMainQueue([speaker, objectId, fields, cover, cache, infoName] {
        const auto target = speakerOf(speaker);
        const auto record = recordOf(target);
        if (!record) {
            qm::log(QStringLiteral("MusicInfo: the speaker keeps no now-playing record, answer dropped"));
            // infoName is posted on all three ways out of this block, also when nothing could be
            // stored.
            post(infoName, speaker);
            return;
        }
        auto item = record->musicItem();
        // An empty item stands in when nothing was playing, so the old values and modes can be
        // read without null checks.
        const auto previous = item ? item : std::make_shared<ZQMusicItem>();
        // Must be taken before the changes below: a refresh edits this same item, and its old
        // values would be gone.
        const QVariantMap old = oldItemInfo(previous);

        if (objectId.isEmpty()) {
            record->setMusicInfo(nullptr);
            if (!record->radioInfo()) {
                record->setMusicItem(nullptr);
                post(kMusicItemDidChangeNotification, speaker, old);
            }
            post(infoName, speaker);
            return;
        }

        if (!item || item->mediaId() != objectId) {
            item = std::make_shared<ZQMusicItem>();
            item->setMediaId(objectId);
            auto info = std::make_shared<ZQMusicInfo>();
            if (const auto before = record->musicInfo()) {
                // USB playback keeps its modes on the item; the others on the record.
                const bool usb = bool(std::dynamic_pointer_cast<ZQUsbSpeakerSource>(target->connectionSource()));
                // The new info object gets the same modes as the item, so the next change of track
                // finds them in either place.
                const int32_t repeat = usb ? previous->repeatMode() : before->repeatMode();
                const int32_t shuffle = usb ? previous->shuffleMode() : before->shuffleMode();
                item->setRepeatMode(repeat);
                item->setShuffleMode(shuffle);
                info->setRepeatMode(repeat);
                info->setShuffleMode(shuffle);
            }
            // Item and info are in the record before the post, but title, artist and cover are not
            // filled yet. A new id therefore gives this post and then the change post; a known id
            // gives just the latter.
            record->setMusicItem(item);
            record->setMusicInfo(info);
            post(kNewMusicItemDidSetNotification, speaker, old);
        }

        item->setCpname(fields.cpname);
        item->setTitle(fields.title);
        item->setArtist(fields.artist);
        item->setLength(fields.length);
        item->setAlbumThumbnailResource(fields.thumbnail);
        item->setPlayIndex(fields.playIndex);
        // A null image also replaces the cover of a refreshed item, until the fetch delivers one.
        item->setAlbumThumbnail(cover.cached);
        item->setPlaybackStatus(fields.status);
        post(kMusicItemDidChangeNotification, speaker, old);
        post(infoName, speaker);

        // Has to come last: fetchCover reads the address from the item, and its callback expects
        // that item in the record.
        if (!cover.fetch.isEmpty())
            fetchCover(cache, cover.fetch, speaker, item);
    });
}

void ZQUICMusicInfo::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                    const Speaker &speaker)
{
    const qm::XmlElement values = response(document);
    qm::log(QStringLiteral("\n MusicInfo error: code: %1,\n  message: %2")
                .arg(values.childText(kUICErrorCodeTagName), unescaped(values, kErrorMessageTagName)));
    applyOnMainQueue([speaker] {
        const auto target = speakerOf(speaker);
        const auto record = recordOf(target);
        if (!record)
            return;
        // Done even while a service stream is recorded; in that case the item stays and nothing is
        // posted.
        record->setMusicInfo(nullptr);
        if (record->musicItem() && !record->radioInfo()) {
            record->setMusicItem(nullptr);
            // The map carries an error text here instead of the previous item's values.
            post(kMusicItemDidChangeNotification, speaker,
                 {{kErrorMessageTagName, QStringLiteral("Can't start playback")}});
        }
    });
}
