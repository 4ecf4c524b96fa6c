/*
 * Creates, compares and archives music items and finds a cover for each. Identity rests on the
 * media id after its first colon: isEqual() and hash() both take it from mediaIdStripped(), so
 * they must change together. A cover comes from the item itself, a web address through ZQCache, a
 * local file, or one of two default pictures that namedCover() loads once and shares. encode() and
 * decode() must use the same keys, and a field that is not written there is lost when an item is
 * restored. ZQTuneInPresetItem adds its preset type after the common fields and has its own
 * default picture.
 */
#include "model/content/ZQMusicItem.h"

#include "model/ZQRequestConstants.h"
#include "model/cache/ZQCache.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Resources.h"

#include <QBuffer>
#include <QHash>
#include <QRandomGenerator>
#include <QUrl>

#include <mutex>

const QString kZQBugsDomasticGenres = QStringLiteral("국내 장르");
const QString kZQBugsOverseasGenres = QStringLiteral("해외 장르");
const QString kZQBugsOtherGenres = QStringLiteral("기타 장르");

namespace {

// Serves both as the side of the grey square for small covers and as the limit below which
// adjustedForDisplay() acts.
constexpr int kSmallCoverSide = 29;

// A named cover from the images folder; a plain grey square when the picture is missing, so an
// item always has a cover to show.
// `variant` 1 or 2 names one of the two; any other value draws one at random.
QImage namedCover(const QString &templateText, int side, int variant = 0)
{
    if (variant != 1 && variant != 2)
        variant = int(QRandomGenerator::global()->bounded(2)) + 1;
    // The "%lu" is replaced as plain text, not by a format call: with variant 2, a name ending in
    // "_0%lu" ends in "_02".
    const QString name = QString(templateText).replace(QLatin1String("%lu"), QString::number(variant));
    // Read once per name: every tile and row without its own cover shares the one picture, so a
    // scrolling grid neither reads the file again nor scales it again per tile.
    static std::mutex lock;
    static QHash<QString, QImage> loaded;
    // The side belongs to the key because the grey square is made to that size.
    const QString key = name + QLatin1Char('/') + QString::number(side);
    // Held while the file loads, so two threads asking for the same picture read it once.
    std::lock_guard guard(lock);
    if (auto found = loaded.constFind(key); found != loaded.constEnd())
        return *found;
    QImage image;
    const QString path = qm::Resources::path(QStringLiteral("images"), name, QStringLiteral("png"));
    if (!path.isEmpty())
        image.load(path);
    if (image.isNull()) {
        image = QImage(side, side, QImage::Format_ARGB32);
        image.fill(QColor(0x80, 0x80, 0x80));
        image.setText(QStringLiteral("name"), name);
    }
    // The grey square is stored too, so a missing picture is not looked for again during this run.
    loaded.insert(key, image);
    return image;
}

// A null image yields empty data, for which decode() leaves the cover unset.
QByteArray imageData(const QImage &image)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

// Its initialiser runs the registration together with this file's other globals; the comma
// expression only supplies a value to store.
[[maybe_unused]] const bool kRegistered = (ZQMusicItem::registerArchiveClasses(), true);

} // namespace

void ZQMusicItem::registerArchiveClasses()
{
    // Callers may register before every archive operation, from any thread; the work is done once.
    static std::once_flag once;
    std::call_once(once, [] {
        qm::ArchiveRegistry::registerClass<ZQMusicItem>(QStringLiteral("ZQMusicItem"));
        qm::ArchiveRegistry::registerClass<ZQTuneInPresetItem>(QStringLiteral("ZQTuneInPresetItem"));
    });
}

// The four texts are empty but not null, while the media id stays null, so a new item equals only
// itself until it is given one.
ZQMusicItem::ZQMusicItem() : ZQMusicItem(QString(""), QString(""), QString(""), QString(""), 0, 0) {}

ZQMusicItem::ZQMusicItem(const QString &artist, const QString &title, const QString &album,
                         const QString &thumbnailResource, double playtime, double length)
    : m_artist(artist), m_title(title), m_album(album), m_albumThumbnailResource(thumbnailResource),
      m_playtime(playtime), m_length(length)
{
    // A new item starts at 3, whereas decode() sets 0, so new and restored items differ here.
    setPlaybackStatus(3);
    setRepeatMode(0);
    setShuffleMode(0);
}

ZQMusicItem::~ZQMusicItem() = default;

std::shared_ptr<ZQMusicItem> ZQMusicItem::musicItemWithArtist(const QString &artist, const QString &title,
                                                              const QString &album, const QString &thumbnailResource,
                                                              double playtime, double length)
{
    return std::make_shared<ZQMusicItem>(artist, title, album, thumbnailResource, playtime, length);
}

QString ZQMusicItem::mediaIdStripped() const
{
    if (m_mediaId.isNull())
        return {};
    // Only the first colon splits: "a:12:7" gives "12:7", and an id without a colon is returned
    // whole.
    const qsizetype colon = m_mediaId.indexOf(QLatin1Char(':'));
    return colon < 0 ? m_mediaId : m_mediaId.mid(colon + 1);
}

QString ZQMusicItem::parentID() const
{
    if (m_mediaId.isNull())
        return {};
    // The counterpart of mediaIdStripped(): "a:12:7" gives "a", but an id without a colon gives
    // the whole id in both.
    const qsizetype colon = m_mediaId.indexOf(QLatin1Char(':'));
    return colon < 0 ? m_mediaId : m_mediaId.left(colon);
}

bool ZQMusicItem::isEqual(const ZQMusicItem *other) const
{
    if (other == this)
        return true;
    if (!other)
        return false;
    const QString mine = mediaIdStripped();
    const QString theirs = other->mediaIdStripped();
    // Two items without a media id are not equal, even if all their other fields agree.
    return !mine.isNull() && !theirs.isNull() && mine == theirs;
}

size_t ZQMusicItem::hash() const
{
    const QString stripped = mediaIdStripped();
    // Items without a media id share the hash 0, which is allowed although they are unequal; equal
    // items get equal hashes, as hashed containers require.
    return stripped.isNull() ? 0 : qHash(stripped);
}

bool ZQMusicItem::isAlbum() const { return type() == kAlbumsMusicItemType; }
bool ZQMusicItem::isArtist() const { return type() == kArtistsMusicItemType; }
bool ZQMusicItem::isFolder() const { return type() == kFolderMusicItemType; }
bool ZQMusicItem::isGenre() const { return type() == kGenresMusicItemType; }
bool ZQMusicItem::isPlayList() const { return type() == kPlayListMusicItemType; }

bool ZQMusicItem::isContainerType() const
{
    // Holds both the word types and the numeric menu codes. An item of type "4" is therefore a
    // container, although isAlbum() is false for it. New entries must be in lower case, because
    // type() lower-cases before the comparison.
    static const QLatin1String containers[] = {
        kContainerMusicItemType, kCPMMenuItemDefault, kCPMMenuItemAlbum,   kCPMMenuItemArtist,
        kCPMMenuItemPlaylist,    kCPMMenuItemGenre,   kAlbumsMusicItemType, kGenresMusicItemType,
        kArtistsMusicItemType,   kFolderMusicItemType, kPlayListMusicItemType};
    const QString kind = type();
    if (kind.isNull())
        return false;
    for (const QLatin1String &container : containers)
        if (kind == container)
            return true;
    return false;
}

QString ZQMusicItem::normalizedLength() const
{
    // Fractions of a second are cut off and hours are not split out: 245900 ms gives 245 s and
    // "4:05", and 3600000 ms gives "60:00".
    const long seconds = long(m_length / 1000.0);
    return QString::asprintf("%ld:%02li", seconds / 60, seconds % 60);
}

QImage ZQMusicItem::randomImage()
{
    return namedCover(kDefaultAlbumThumbnailTemplate, kSmallCoverSide);
}

QImage ZQMusicItem::defaultCoverForAlbum(const QString &album)
{
    // The name's hash stands for the draw, so that every song of one album shows the same disc
    // (the hash is not seeded per run: the same album keeps its disc from one start to the next).
    if (album.isEmpty())
        return randomImage();
    // The remainder is 0 or 1, so adding 1 gives a variant that namedCover() accepts and does not
    // replace by a random draw.
    return namedCover(kDefaultAlbumThumbnailTemplate, kSmallCoverSide, int(qHash(album, 0) % 2) + 1);
}

QImage ZQMusicItem::defaultCover() const
{
    return defaultCoverForAlbum(m_album);
}

QImage ZQMusicItem::albumThumbnail()
{
    // The chosen default is stored on the item, so a random draw happens once and the cover does
    // not change between two reads.
    if (m_albumThumbnail.isNull())
        m_albumThumbnail = defaultCover();
    return m_albumThumbnail;
}

QImage ZQMusicItem::adjustedForDisplay(const QImage &image)
{
    // A QImage has no point size apart from its pixels; a small cover keeps a device pixel ratio
    // of 1 so that it is drawn at its own size.
    if (image.width() < kSmallCoverSide && image.height() < kSmallCoverSide && image.devicePixelRatio() != 1.0) {
        QImage adjusted = image;
        adjusted.setDevicePixelRatio(1.0);
        return adjusted;
    }
    return image;
}

void ZQMusicItem::requestAlbumThumbnailForItem(const std::shared_ptr<ZQMusicItem> &item, ImageCompletion completion)
{
    // Without an item the completion is not called; the same holds for an address that is refused
    // below.
    if (!item)
        return;
    const QString resource = item->albumThumbnailResource();
    if (resource.isEmpty()) {
        // The completion runs before this call returns here, but for a web address it is handed to
        // the cache, so callers must cope with both.
        if (completion)
            completion(adjustedForDisplay(item->albumThumbnail()));
        return;
    }
    // Only web addresses are fetched (the cache applies its time-out); anything else gives no cover.
    const QUrl url(resource);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        qm::log(QStringLiteral("Album cover not fetched, not a web address: %1").arg(resource));
        return;
    }
    ZQCache::defaultCache().requestImageResourceAtURL(
        url, [completion, album = item->album()](const std::shared_ptr<ZQCacheImageItem> &cached) {
            QImage image = cached ? cached->image() : QImage();
            if (image.isNull())
                image = defaultCoverForAlbum(album);
            if (completion)
                completion(adjustedForDisplay(image));
        });
}

void ZQMusicItem::requestLocalAlbumThumbnailForItem(const std::shared_ptr<ZQMusicItem> &item,
                                                    ImageCompletion completion)
{
    if (!item)
        return;
    const QString resource = item->albumThumbnailResource();
    QImage image;
    if (!resource.isEmpty()) {
        image.load(resource);
        // The picture is kept on the item, so later albumThumbnail() calls need not read the file.
        // If it could not be loaded, the null image makes the next such call choose a default.
        item->setAlbumThumbnail(image);
    } else {
        image = item->albumThumbnail();
    }
    if (completion)
        completion(image);
}

QString ZQMusicItem::archiveClassName() const
{
    return QStringLiteral("ZQMusicItem");
}

void ZQMusicItem::encode(qm::ArchiveEncoder &coder) const
{
    // These keys are the stored format: after renaming one, decode() no longer finds that value in
    // archives written earlier.
    coder.encode(kMusicItemListCountKey, m_listCount);
    coder.encode(kMusicItemTrackNumberKey, m_trackNumber);
    coder.encode(kMusicItemContentIdKey, m_contentId);
    coder.encode(kMusicItemMediaIdKey, m_mediaId);
    coder.encode(kMusicItemArtistKey, m_artist);
    coder.encode(kMusicItemTitleKey, m_title);
    coder.encode(kMusicItemAlbumKey, m_album);
    coder.encode(kMusicItemAlbumThumbnailResourceKey, m_albumThumbnailResource);
    // Through the getter, so an item without a cover writes the default cover it keeps.
    coder.encode(kMusicItemAlbumThumbnailKey, imageData(const_cast<ZQMusicItem *>(this)->albumThumbnail()));
    // The length is what goes under the playtime key, and decode() reads it back as the length;
    // m_playtime itself is not archived.
    coder.encode(kMusicItemPlaytimeKey, m_length);
    coder.encode(kMusicItemCPNameKey, m_cpname);
    // Written through the getter, so "Album" comes back as "album"; the type tests give the same
    // result.
    coder.encode(kMusicItemType, type());
    coder.encode(kMusicItemBuyLinkKey, m_buyLink);
    coder.encode(kMusicItemLikesCountKey, m_likesCount);
    coder.encode(kMusicItemPlaysCountKey, m_playsCount);
    coder.encode(kMusicItemMixNameKey, m_mixName);
    coder.encode(kMusicItemTagsKey, m_tags);
    coder.encode(kMusicItemIdKey, m_itemId);
    coder.encode(kMusicItemUserIdentifierKey, m_userIdentifier);
    coder.encode(kMusicItemDeviceUdnKey, m_deviceUdn);
    coder.encode(kMusicItemTimeStampKey, m_timeStamp);
}

bool ZQMusicItem::decode(const qm::ArchiveDecoder &coder)
{
    // A restored item has only its archived values: its playback status stays 0.
    m_playbackStatus = 0;
    m_listCount = coder.decodeText(kMusicItemListCountKey);
    m_trackNumber = coder.decodeText(kMusicItemTrackNumberKey);
    m_contentId = coder.decodeText(kMusicItemContentIdKey);
    m_mediaId = coder.decodeText(kMusicItemMediaIdKey);
    m_artist = coder.decodeText(kMusicItemArtistKey);
    m_title = coder.decodeText(kMusicItemTitleKey);
    m_album = coder.decodeText(kMusicItemAlbumKey);
    m_albumThumbnailResource = coder.decodeText(kMusicItemAlbumThumbnailResourceKey);
    const QByteArray cover = coder.decodeData(kMusicItemAlbumThumbnailKey);
    // Without stored data the cover stays unset, and albumThumbnail() chooses a default on the
    // first read.
    if (!cover.isEmpty())
        m_albumThumbnail.loadFromData(cover, "PNG");
    // A value that is not a number restores length 0 without failing the archive.
    const qm::ArchiveValue length = coder.value(kMusicItemPlaytimeKey);
    // Whole numbers are accepted as well as doubles, so a length stored as an integer is not lost.
    m_length = (length.type() == qm::ArchiveValue::Type::Double || length.type() == qm::ArchiveValue::Type::Int)
                   ? length.toDouble()
                   : 0;
    m_cpname = coder.decodeText(kMusicItemCPNameKey);
    m_type = coder.decodeText(kMusicItemType);
    m_buyLink = coder.decodeText(kMusicItemBuyLinkKey);
    m_likesCount = coder.decodeText(kMusicItemLikesCountKey);
    m_playsCount = coder.decodeText(kMusicItemPlaysCountKey);
    m_mixName = coder.decodeText(kMusicItemMixNameKey);
    m_tags = coder.decodeText(kMusicItemTagsKey);
    m_itemId = coder.decodeText(kMusicItemIdKey);
    m_userIdentifier = coder.decodeText(kMusicItemUserIdentifierKey);
    m_deviceUdn = coder.decodeText(kMusicItemDeviceUdnKey);
    m_timeStamp = coder.decodeText(kMusicItemTimeStampKey);
    // Failure is checked once at the end, so a failed decode can leave the item partly filled.
    return !coder.failed();
}

// Must match the name used in registerArchiveClasses(), which ties the stored entry to this class.
QString ZQTuneInPresetItem::archiveClassName() const
{
    return QStringLiteral("ZQTuneInPresetItem");
}

void ZQTuneInPresetItem::encode(qm::ArchiveEncoder &coder) const
{
    ZQMusicItem::encode(coder);
    coder.encode(kTuneInPresetItemTypeKey, m_presetType);
}

bool ZQTuneInPresetItem::decode(const qm::ArchiveDecoder &coder)
{
    // The common fields come first; if they fail, the preset type keeps its earlier value and the
    // failure is passed on.
    if (!ZQMusicItem::decode(coder))
        return false;
    m_presetType = coder.decodeInt(kTuneInPresetItemTypeKey);
    return !coder.failed();
}

QImage ZQTuneInPresetItem::defaultCover() const
{
    // No variant is passed, so one of the two pictures is drawn at random whatever the album;
    // albumThumbnail() then keeps it for this item.
    return namedCover(QStringLiteral("albumcover_default_94x94_0%lu"), 94);
}
