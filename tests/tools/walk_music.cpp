// Songs for the robot user's walk (scripts/walk): a few short tagged MP3 files in a folder, over
// three albums of two artists, and optionally a library file of the other platform's player that
// lists them, so that a returning user has songs in the library at once.
//   walk_music FOLDER [--itunes LIBRARY.xml]
#include "support/media/AudioFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QUrl>

#include <cstdio>

namespace {

// Writes the eight songs of a fixed table as tagged MP3 files and, on request, an XML property
// list describing the same files. One loop does both jobs: it fills the tags for a song, writes
// the file, then appends that song's entry to a growing string. The string goes into the library
// file after the loop, so a song that cannot be written ends the run with code 1 before the
// library is touched. Wrong arguments end it with code 2 before anything is created.
struct Song
{
    const char *title, *artist, *album, *genre;
    unsigned int track;
};

constexpr Song kSongs[] = {
    {"Northern Lights", "Aurora Vale", "Polar Nights", "Ambient", 1},
    {"Ice Field", "Aurora Vale", "Polar Nights", "Ambient", 2},
    {"Midnight Sun", "Aurora Vale", "Polar Nights", "Ambient", 3},
    {"Harbour Lights", "The Quaysiders", "Low Tide", "Folk", 1},
    {"Sea Wall", "The Quaysiders", "Low Tide", "Folk", 2},
    {"Gull Song", "The Quaysiders", "Low Tide", "Folk", 3},
    {"Lamplighter", "The Quaysiders", "Evening Streets", "Folk", 1},
    {"Last Tram", "The Quaysiders", "Evening Streets", "Folk", 2},
};

// Makes text fit for an XML element: an ampersand, angle bracket or double quote in a title or
// path would otherwise break the property list.
QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    // One argument or exactly three pass; two arguments, such as a folder and --itunes without a
    // file name, get the usage text.
    if (args.isEmpty() || (args.size() != 1 && (args.size() != 3 || args[1] != QLatin1String("--itunes")))) {
        std::fprintf(stderr, "usage: walk_music FOLDER [--itunes LIBRARY.xml]\n");
        return 2;
    }
    const QDir folder(args[0]);
    if (!QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "walk_music: cannot make %s\n", qPrintable(folder.path()));
        return 1;
    }
    QString tracks;
    int id = 100;
    for (const Song &song : kSongs) {
        qm::test::media::Tags tags;
        tags.title = QString::fromUtf8(song.title);
        tags.artist = QString::fromUtf8(song.artist);
        tags.album = QString::fromUtf8(song.album);
        tags.genre = QString::fromUtf8(song.genre);
        tags.year = QStringLiteral("2024");
        tags.track = song.track;
        // The name is built from artist and title without the album, so that pair must stay unique
        // in kSongs or a later song would overwrite an earlier file.
        const QString path = folder.absoluteFilePath(tags.artist + QStringLiteral(" - ") + tags.title + QStringLiteral(".mp3"));
        if (!qm::test::media::writeTaggedFile(path, qm::test::media::Format::Mp3, tags, 30000)) {
            std::fprintf(stderr, "walk_music: cannot write %s\n", qPrintable(path));
            return 1;
        }
        // The entry is built after the file is written because it records the file's size. Ids run
        // from 100 to 107, and %1 fills both the dict key and Track ID. The location goes in last:
        // its encoded URL holds sequences such as %20, which a later arg() could take for place
        // markers. Total Time and Year are literals here, so they must change together with
        // tags.year and the 30000 given to writeTaggedFile.
        tracks += QStringLiteral("\t\t<key>%1</key>\n\t\t<dict>\n"
                                 "\t\t\t<key>Track ID</key><integer>%1</integer>\n"
                                 "\t\t\t<key>Name</key><string>%2</string>\n"
                                 "\t\t\t<key>Artist</key><string>%3</string>\n"
                                 "\t\t\t<key>Album</key><string>%4</string>\n"
                                 "\t\t\t<key>Genre</key><string>%5</string>\n"
                                 "\t\t\t<key>Kind</key><string>MPEG audio file</string>\n"
                                 "\t\t\t<key>Size</key><integer>%6</integer>\n"
                                 "\t\t\t<key>Total Time</key><integer>30000</integer>\n"
                                 "\t\t\t<key>Year</key><integer>2024</integer>\n"
                                 "\t\t\t<key>Track Type</key><string>File</string>\n"
                                 "\t\t\t<key>Location</key><string>%7</string>\n"
                                 "\t\t</dict>\n")
                      .arg(id++)
                      .arg(escaped(tags.title), escaped(tags.artist), escaped(tags.album), escaped(tags.genre))
                      .arg(QFile(path).size())
                      .arg(escaped(QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded())));
    }
    if (args.size() == 3) {
        QFile library(args[2]);
        // The parent folder is made first, since opening a file for writing does not create
        // missing folders.
        if (!QDir().mkpath(QFileInfo(library).absolutePath()) || !library.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "walk_music: cannot write %s\n", qPrintable(args[2]));
            return 1;
        }
        library.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                                     "\t<key>Tracks</key>\n\t<dict>\n%1\t</dict>\n"
                                     "\t<key>Playlists</key>\n\t<array>\n\t</array>\n</dict>\n</plist>\n")
                          .arg(tracks)
                          .toUtf8());
    }
    std::printf("walk_music: %d songs in %s\n", int(std::size(kSongs)), qPrintable(folder.path()));
    return 0;
}
