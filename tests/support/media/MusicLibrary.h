#pragma once
// A music library written to a folder for the media server's tests: small tagged MP3 files laid
// out as Artist/Album/Track.
//
//   <folder>/Artist 007/Album 0093/01 Track 01116.mp3
//   title "Track 01116", artist "Artist 007", album "Album 0093", genre "Genre 11", year 1960 + i % 60
//
// Every album has `tracksPerAlbum` tracks and every artist `albumsPerArtist` albums; the
// first track of each album carries a front-cover JPEG when covers are asked for.

#include <QString>
#include <QStringList>

namespace qm::test::media {

struct Tags;

// One MP3 file of that many frames with the tags, its folders made as needed.
bool writeMusicFile(const QString &path, int frames, const Tags &tags);

struct MusicLibraryOptions {
    int files = 100;
    int tracksPerAlbum = 12;
    int albumsPerArtist = 10;
    int framesPerFile = 4;   // 417-byte MP3 frames (about 26 ms each)
    int coverSize = 64;      // pixels of the square cover; 0: no covers
};

// Writes the library below folder (made as needed); the written paths in track order, empty
// when a file could not be written.
QStringList writeMusicLibrary(const QString &folder, const MusicLibraryOptions &options = {});

} // namespace qm::test::media
