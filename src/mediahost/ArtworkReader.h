#pragma once
// Pictures embedded in an audio file's tags, read synchronously with TagLib: ID3v2 APIC frames
// (MP3, WAV, AIFF), MP4 covr items, FLAC picture blocks, Xiph picture comments (Vorbis, Opus,
// Ogg FLAC) and ASF WM/Picture attributes, in tag order.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

namespace TagLib {
class File;
}

namespace qm::mediahost {

// The encoded pictures (JPEG, PNG, ...) of the file; empty when it has none or cannot be read.
QList<QByteArray> embeddedPictures(const QString &path);
// The same of a file TagLib has opened already (a FileRef's file, an MPEG::File), so that the
// tags and the pictures come from one reading; null or invalid: none.
QList<QByteArray> embeddedPictures(TagLib::File *file);

// The pictures that decode, in the same order.
QList<QImage> embeddedImages(const QString &path);

// Writes the last of the pictures that decodes as a JPEG thumbnail at path (writeJpeg). False
// when none decodes or it cannot be written.
bool writeLastPicture(const QList<QByteArray> &pictures, const QString &path);

// Writes the image as a JPEG of the best quality, through a file beside it that replaces the
// path once complete: a reader (or a second writer of the same picture) never sees half of it.
// False when it cannot be written.
bool writeJpeg(const QImage &image, const QString &path);

} // namespace qm::mediahost
