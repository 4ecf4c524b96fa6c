/*
 * Collects the encoded pictures of an audio file through TagLib and writes one as a JPEG. The path
 * overload opens the file and passes it to the TagLib::File overload, which picks the tag format
 * by the file's concrete class and copies the pictures out. embeddedImages decodes them all, while
 * writeLastPicture searches from the back and hands the first that decodes to writeJpeg.
 */
#include "mediahost/ArtworkReader.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <taglib/aifffile.h>
#include <taglib/asffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

namespace qm::mediahost {

namespace {

// A deep copy with explicit length: picture data contains zero bytes, and the copy must outlive
// the TagLib file.
QByteArray bytes(const TagLib::ByteVector &v)
{
    return QByteArray(v.data(), static_cast<qsizetype>(v.size()));
}

void addId3v2(const TagLib::ID3v2::Tag *tag, QList<QByteArray> &out)
{
    if (!tag)
        return;
    // A frame with this ID can still be of another class, such as one TagLib could not parse,
    // hence the checked cast.
    for (const TagLib::ID3v2::Frame *frame : tag->frameList("APIC"))
        if (const auto *picture = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame *>(frame))
            out.append(bytes(picture->picture()));
}

void addXiph(TagLib::Ogg::XiphComment *comment, QList<QByteArray> &out)
{
    if (!comment)
        return;
    for (const TagLib::FLAC::Picture *picture : comment->pictureList())
        out.append(bytes(picture->data()));
}

} // namespace

QList<QByteArray> embeddedPictures(const QString &path)
{
    // Only regular files: reading a pipe or device could wait for ever.
    if (!QFileInfo(path).isFile())
        return {};
    // Kept in a variable because constData() points into it.
    const QByteArray name = QFile::encodeName(path);
    // false skips the audio properties, which are not needed for pictures.
    TagLib::FileRef ref(name.constData(), false);
    // file() is null for an unrecognised type, which the overload accepts. ref owns the file and
    // closes it on return.
    return embeddedPictures(ref.file());
}

// Borrows the file. None of the tested classes derives from another, so at most one branch
// matches; other formats give an empty list.
QList<QByteArray> embeddedPictures(TagLib::File *file)
{
    QList<QByteArray> out;
    if (!file || !file->isValid())
        return out;
    if (auto *mpeg = dynamic_cast<TagLib::MPEG::File *>(file)) {
        if (mpeg->hasID3v2Tag())
            addId3v2(mpeg->ID3v2Tag(), out);
    } else if (auto *mp4 = dynamic_cast<TagLib::MP4::File *>(file)) {
        if (TagLib::MP4::Tag *tag = mp4->tag(); tag && tag->contains("covr"))
            for (const TagLib::MP4::CoverArt &art : tag->item("covr").toCoverArtList())
                out.append(bytes(art.data()));
    } else if (auto *flac = dynamic_cast<TagLib::FLAC::File *>(file)) {
        // Picture blocks come before those of the comment, so writeLastPicture prefers the
        // comment's.
        for (const TagLib::FLAC::Picture *picture : flac->pictureList())
            out.append(bytes(picture->data()));
        if (flac->hasXiphComment())
            addXiph(flac->xiphComment(), out);
    } else if (auto *vorbis = dynamic_cast<TagLib::Ogg::Vorbis::File *>(file)) {
        addXiph(vorbis->tag(), out);
    } else if (auto *opus = dynamic_cast<TagLib::Ogg::Opus::File *>(file)) {
        addXiph(opus->tag(), out);
    } else if (auto *oggFlac = dynamic_cast<TagLib::Ogg::FLAC::File *>(file)) {
        addXiph(oggFlac->tag(), out);
    } else if (auto *wav = dynamic_cast<TagLib::RIFF::WAV::File *>(file)) {
        if (wav->hasID3v2Tag())
            addId3v2(wav->ID3v2Tag(), out);
    } else if (auto *aiff = dynamic_cast<TagLib::RIFF::AIFF::File *>(file)) {
        if (aiff->hasID3v2Tag())
            addId3v2(aiff->tag(), out);
    } else if (auto *asf = dynamic_cast<TagLib::ASF::File *>(file)) {
        if (TagLib::ASF::Tag *tag = asf->tag(); tag && tag->contains("WM/Picture"))
            for (const TagLib::ASF::Attribute &attribute : tag->attribute("WM/Picture"))
                out.append(bytes(attribute.toPicture().picture()));
    }
    return out;
}

// Undecodable pictures are dropped, so indices can differ from those of embeddedPictures.
QList<QImage> embeddedImages(const QString &path)
{
    QList<QImage> out;
    for (const QByteArray &data : embeddedPictures(path)) {
        QImage image;
        if (image.loadFromData(data))
            out.append(image);
    }
    return out;
}

bool writeLastPicture(const QList<QByteArray> &pictures, const QString &path)
{
    for (auto it = pictures.crbegin(); it != pictures.crend(); ++it) {
        QImage image;
        // For a good picture followed by a broken one, the good one is written. If writing fails,
        // earlier pictures are not tried.
        if (image.loadFromData(*it))
            return writeJpeg(image, path);
    }
    return false;
}

bool writeJpeg(const QImage &image, const QString &path)
{
    if (image.isNull())
        return false;
    QSaveFile file(path);
    // commit() runs only after a complete save; otherwise QSaveFile discards its temporary file
    // and path keeps its old content.
    return file.open(QIODevice::WriteOnly) && image.save(&file, "JPG", 100) && file.commit();
}

} // namespace qm::mediahost
