#pragma once
// Small audio files made from nothing for tests and benchmarks: minimal MP3 frames, an MP4 audio
// box tree, a FLAC stream header and Ogg Vorbis pages (valid enough for TagLib and for media
// servers to recognise and serve), and their tags and pictures written with TagLib.

#include <QByteArray>
#include <QString>

#include <optional>

namespace qm::test::media {

enum class Format { Mp3, M4a, Flac, Ogg };

// MPEG-1 Layer III, 128 kbit/s, 44.1 kHz mono: frames of 417 bytes, 26.12 ms each.
bool writeMp3Frames(const QString &path, int frames);
// An MP4 audio file (ftyp, moov with one sound track of the duration, empty mdat).
bool writeM4a(const QString &path, int durationMs);
// A FLAC stream: "fLaC" and a STREAMINFO block of that many 44.1 kHz samples.
bool writeFlac(const QString &path, qint64 samples);
// An Ogg Vorbis stream: identification, comment and setup headers and one audio page.
bool writeOggVorbis(const QString &path, qint64 samples);

struct Tags {
    QString title, artist, album, genre;
    // Digits; ID3v2 and MP4 store the number, Xiph comments the text as it is (DATE).
    QString year;
    // The track number; 0 writes none.
    unsigned int track = 0;
    // An encoded picture (front cover) and its MIME type.
    QByteArray picture;
    QString pictureMime = QStringLiteral("image/jpeg");
};

// Writes the tags (only the fields given) into an existing file of the format.
bool writeTags(const QString &path, Format format, const Tags &tags);

// A file of the format with about durationMs of audio and the tags.
bool writeTaggedFile(const QString &path, Format format, const Tags &tags, int durationMs = 1000);

// A JPEG (or PNG) picture of that size in one colour.
QByteArray pictureBytes(int width, int height, const char *format = "JPG");

} // namespace qm::test::media
