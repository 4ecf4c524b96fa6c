// Registration of the iTunes library: its audio file tracks, their artwork and the batches.

#include "mediahost/ZELTA_MAC_DMS_Lib.h"

#include "mediahost/ArtworkReader.h"
#include "mediahost/ITunesLibrary.h"
#include "mediahost/MediaInfoRecord.h"
#include "platform/Log.h"
#include "platform/Settings.h"

#include <QFileInfo>
#include <QOperatingSystemVersion>

using namespace qm::mediahost;

namespace {

const QString kUnknownText = QStringLiteral("<unknown>");
// In bytes; used when the library gives no size, zero or a negative one, so that no record carries
// an empty size.
constexpr qint64 kSizeWhenUnknown = 10000000;

// A missing key and an empty value are treated alike, since an absent entry also converts to an
// empty text.
QString textOr(const QVariantMap &track, const char *key, const QString &fallback)
{
    const QString value = track.value(QLatin1String(key)).toString();
    return value.isEmpty() ? fallback : value;
}

bool isFileTrack(const QVariantMap &track)
{
    // The presence of "Has Video" is enough to exclude a track, whatever its value.
    return track.value(QStringLiteral("Track Type")).toString() == QLatin1String("File") &&
           !track.contains(QStringLiteral("Has Video"));
}

} // namespace

int ZELTA_MAC_DMS_Lib::registerITunes(bool startForm)
{
    qm::log("[Engine] itunesData load start ");
    QList<QVariantMap> tracks = readITunesTracks(qm::settings::iTunesLibraryPath());
    // Done before batching, so the logged count and the batches hold only file tracks. In a
    // refresh the same tracks are weeded out one by one in addeditunesDataSubProcess.
    if (startForm)
        tracks.removeIf([](const QVariantMap &track) { return !isFileTrack(track); });
    qm::logf("arrs count is [%d]", static_cast<int>(tracks.size()));
    inBatches(tracks, [this](const QList<QVariantMap> &batch) { addeditunesDataSubProcess(batch); });
    return finishRegistration(startForm, nullptr, "[Engine] itunes media info get end.");
}

int ZELTA_MAC_DMS_Lib::addedItunesData()
{
    return registerITunes(true);
}

int ZELTA_MAC_DMS_Lib::addedItunesDataOnly()
{
    registerITunes(false);
    return 0;
}

// Returns -1 only for an empty batch. Skipped tracks do not change the 0.
int ZELTA_MAC_DMS_Lib::addeditunesDataSubProcess(const QList<QVariantMap> &tracks)
{
    if (tracks.isEmpty())
        return -1;
    RecordBatch batch;
    const QString thumbnailFolder = generateiTunesThumbnailPath();
    const QOperatingSystemVersion os = QOperatingSystemVersion::current();
    qm::logf("OSX currentVersion is versMaj[%d], versMin[%d], versBugFix[%d]", os.majorVersion(), os.minorVersion(),
             os.microVersion());
    // Unlike a folder batch, the lock is held from here to the return, so it also covers the
    // artwork reading and the messages to the delegate.
    std::lock_guard lock(m_objectLock);
    qm::log("[Engine] getting the itunes mediainfo [start]");
    int index = 0;
    for (const QVariantMap &track : tracks) {
        if (m_logOnOff)
            qm::logf("[Engine] [%d]Track name is [%s], Artist name is [%s]", index,
                     qPrintable(track.value(QStringLiteral("Name")).toString()),
                     qPrintable(track.value(QStringLiteral("Artist")).toString()));
        // Counted before any check, so the logged number is the track's place in the batch, not
        // among the registered ones.
        ++index;
        if (track.isEmpty()) {
            qm::log("track is nil");
            continue;
        }
        const QString location = track.value(QStringLiteral("Location")).toString();
        if (location.isEmpty()) {
            qm::log("Location is nil");
            continue;
        }
        if (!location.contains(QLatin1String("file://")) ||
            !isMusicExtension(QFileInfo(location).suffix().toLower()))
            continue;
        if (track.contains(QStringLiteral("Has Video"))) {
            qm::log("Has Video - Not auido");
            continue;
        }
        if (track.contains(QStringLiteral("Video Width")) || track.contains(QStringLiteral("Video Height"))) {
            qm::log("Movie - Not auido");
            continue;
        }
        const QString path = pathOfFileUrl(QUrl::fromPercentEncoding(location.toUtf8()));
        qm::logf("iTunes Music path is [%s]", qPrintable(path));
        // The name is checked before the path because a name of 256 characters makes the path too
        // long as well; in the other order -2002 would never be sent.
        if (QFileInfo(path).fileName().size() >= 256) {
            qm::log("FileName too long error!");
            tellDelegateError(-2002);
            continue;
        }
        if (path.size() >= 256) {
            qm::log("FilePath too long error!");
            tellDelegateError(-2001);
            continue;
        }
        // Rules out a blank path and a bare "/", which name no file.
        if (path.trimmed().size() <= 1) {
            qm::log("filePath is null string");
            continue;
        }
        qm::logf("FilePath length is [%ld]", static_cast<long>(path.size()));
        // Keyed by the track's path like the folders' thumbnails: tracks that share a name keep
        // their own art, and no name from the library becomes part of a path.
        const QString thumbnail = thumbnailFolder + QLatin1Char('/') + ZLT_DMS_MakeMD5(path) + QStringLiteral(".jpg");
        if (thumbnail.size() >= 256) {
            tellDelegateError(-2001);
            continue;
        }

        auto record = newAudioRecord();
        setField(record->fullPath, path);
        setField(record->title, textOr(track, "Name", kUnknownText));
        const qint64 size = track.value(QStringLiteral("Size")).toLongLong();
        // A track with size 0 is registered with 10000000.
        record->size = size > 0 ? size : kSizeWhenUnknown;
        // The library's number is passed on unconverted; a track without "Total Time" gets "0".
        setField(record->durationText, QString::number(track.value(QStringLiteral("Total Time")).toLongLong()));
        // The dot is put back and the case kept: "Song.MP3" gives ".MP3".
        setField(record->extension, QStringLiteral(".") + QFileInfo(path).suffix());
        setField(record->album, textOr(track, "Album", kUnknownText));
        setField(record->artist, textOr(track, "Artist", kUnknownText));
        setField(record->genre, textOr(track, "Genre", kUnknownText));
        // Without the test an absent year would be stored as "0" instead of being left unset.
        if (track.contains(QStringLiteral("Year")))
            setField(record->year, QString::number(track.value(QStringLiteral("Year")).toLongLong()));

        // An existing thumbnail is kept as it is, which spares the decoding on later runs; changed
        // artwork shows only once the old thumbnail is gone.
        if (!QFileInfo::exists(thumbnail))
            saveImage(thumbnail, embeddedImages(path));
        // A missing file has size 0, so path and size are set together or not at all, and a track
        // without artwork points to no thumbnail.
        if (const qint64 thumbnailSize = QFileInfo(thumbnail).size(); thumbnailSize > 0) {
            setField(record->thumbnailPath, thumbnail);
            record->thumbnailSize = static_cast<int32_t>(thumbnailSize);
        }
        batch.add(std::move(record));
    }
    qm::log("[Engine] getting the itunes mediainfo [end]");
    qm::logf("> Registering Media files.count [%d]\n", batch.count());
    qm::log("[Engine] Registering file [start]");
    ZLT_MediaList list = batch.list();
    hostCalls()->addMediaInfoITunes(&list, ZLT_DB_MAIN);
    qm::log("[Engine] Registering file [end]");
    return 0;
}

// Uses the first image, whereas the folders' thumbnails use the last one that decodes. Without
// images no file is written.
void ZELTA_MAC_DMS_Lib::saveImage(const QString &thumbPath, const QList<QImage> &images) const
{
    if (images.isEmpty())
        return;
    QImage image = images.first();
    // Square art above 200 x 200 becomes a 200 x 200 thumbnail; other shapes are kept as they
    // are rather than distorted.
    if (image.width() > 200 && image.height() > 200 && image.width() == image.height())
        image = image.scaled(200, 200, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    writeJpeg(image, thumbPath);
}
