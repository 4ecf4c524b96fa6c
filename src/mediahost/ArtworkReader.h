#pragma once
// Pictures embedded in an audio file's tags, read synchronously with TagLib: ID3v2 APIC frames
// (MP3, WAV, AIFF), MP4 covr items, FLAC picture blocks, Xiph picture comments (Vorbis, Opus,
// Ogg FLAC) and ASF WM/Picture attributes, in tag order.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

namespace qm::mediahost {

// The encoded pictures (JPEG, PNG, ...) of the file; empty when it has none or cannot be read.
QList<QByteArray> embeddedPictures(const QString &path);

// The pictures that decode, in the same order.
QList<QImage> embeddedImages(const QString &path);

// Writes the image as a JPEG of the best quality. False when it cannot be written.
bool writeJpeg(const QImage &image, const QString &path);

} // namespace qm::mediahost
