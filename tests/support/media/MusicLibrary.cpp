/*
 * Lays out a numbered library of tagged MP3 files. Names, tags and folders are computed from the
 * file's index, so equal options give the same tree and tests can predict each path.
 */
#include "support/media/MusicLibrary.h"

#include "support/media/AudioFiles.h"

#include <QDir>

namespace qm::test::media {

bool writeMusicFile(const QString &path, int frames, const Tags &tags)
{
    // Dropping the last path section leaves the folder, which must exist before the frames are
    // written; the tags then go into the finished file.
    return QDir().mkpath(path.section(QLatin1Char('/'), 0, -2)) && writeMp3Frames(path, frames) &&
           writeTags(path, Format::Mp3, tags);
}

QStringList writeMusicLibrary(const QString &folder, const MusicLibraryOptions &options)
{
    QStringList paths;
    const QByteArray cover = options.coverSize > 0 ? pictureBytes(options.coverSize, options.coverSize) : QByteArray();
    const int perArtist = options.tracksPerAlbum * options.albumsPerArtist;
    for (int i = 0; i < options.files; ++i) {
        // Albums are numbered across the whole library. With the default options file 130 is album
        // 10, artist 1, and track 130 % 12 + 1 = 11. Both divisors must be at least 1.
        const int album = i / options.tracksPerAlbum, artist = i / perArtist;
        const QString artistName = QStringLiteral("Artist %1").arg(artist, 3, 10, QLatin1Char('0'));
        const QString albumName = QStringLiteral("Album %1").arg(album, 4, 10, QLatin1Char('0'));
        const QString title = QStringLiteral("Track %1").arg(i, 5, 10, QLatin1Char('0'));
        const QString path = folder + QLatin1Char('/') + artistName + QLatin1Char('/') + albumName +
                             QStringLiteral("/%1 ").arg(i % options.tracksPerAlbum + 1, 2, 10, QLatin1Char('0')) +
                             title + QStringLiteral(".mp3");
        Tags tags;
        tags.title = title;
        tags.artist = artistName;
        tags.album = albumName;
        tags.genre = QStringLiteral("Genre %1").arg(i % 17);
        tags.year = QString::number(1960 + i % 60);
        if (i % options.tracksPerAlbum == 0)
            tags.picture = cover;
        // Files written before the failure stay on disk.
        if (!writeMusicFile(path, options.framesPerFile, tags))
            return {};
        paths.append(path);
    }
    return paths;
}

} // namespace qm::test::media
