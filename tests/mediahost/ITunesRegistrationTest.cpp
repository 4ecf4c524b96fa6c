// iTunes library registration through a recording host, over a library file the test writes:
// which tracks are kept, the record fill, and the artwork thumbnails.

#include "MediaHostFixture.h"
#include "support/media/AudioFiles.h"

#include "mediahost/ITunesLibrary.h"
#include "platform/Settings.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDirIterator>
#include <QImage>
#include <QXmlStreamWriter>

#include <sys/stat.h>

using namespace qm::test;
using namespace qm::test::media;

namespace {

using Track = QVariantMap;

// Turns a QVariant into the matching plist element and calls itself for a nested map, so a whole
// track can be passed as one value. The variant's type decides the element: true gives an empty
// <true/>, 4321 gives <integer>4321</integer>. Types without a case of their own, a double or a
// list for example, end up as a string.
void writeValue(QXmlStreamWriter &xml, const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        xml.writeEmptyElement(value.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
        xml.writeTextElement(QStringLiteral("integer"), QString::number(value.toLongLong()));
        break;
    case QMetaType::QVariantMap: {
        xml.writeStartElement(QStringLiteral("dict"));
        const QVariantMap map = value.toMap();
        // A QVariantMap is walked in key order, so the keys of a track appear alphabetically in
        // the file, whatever order the test inserted them in. Key and value must be written as a
        // pair, since a plist dict links them by position alone.
        for (auto it = map.begin(); it != map.end(); ++it) {
            xml.writeTextElement(QStringLiteral("key"), it.key());
            writeValue(xml, it.value());
        }
        xml.writeEndElement();
        break;
    }
    default:
        xml.writeTextElement(QStringLiteral("string"), value.toString());
    }
}

// A library file in the iTunes format with the tracks under "Tracks", keyed by their ids.
void writeLibrary(const QString &path, const QList<Track> &tracks)
{
    // A failed ASSERT in this helper returns from the helper, not from the calling test, which
    // then goes on without a complete library file.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QXmlStreamWriter xml(&file);
    xml.writeStartDocument();
    xml.writeDTD(QStringLiteral("<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
                                "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">"));
    xml.writeStartElement(QStringLiteral("plist"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    xml.writeStartElement(QStringLiteral("dict"));
    xml.writeTextElement(QStringLiteral("key"), QStringLiteral("Major Version"));
    xml.writeTextElement(QStringLiteral("integer"), QStringLiteral("1"));
    xml.writeTextElement(QStringLiteral("key"), QStringLiteral("Tracks"));
    xml.writeStartElement(QStringLiteral("dict"));
    // Ids follow the list: the first track gets key 100, the second 101, so file order is the
    // order the test gave.
    int id = 100;
    for (const Track &t : tracks) {
        xml.writeTextElement(QStringLiteral("key"), QString::number(id++));
        writeValue(xml, t);
    }
    xml.writeEndElement();
    // A section after the tracks with a dict of its own. It has a Name but no Location and must
    // not add to the batches the tests count.
    xml.writeTextElement(QStringLiteral("key"), QStringLiteral("Playlists"));
    xml.writeStartElement(QStringLiteral("array"));
    writeValue(xml, QVariantMap{{QStringLiteral("Name"), QStringLiteral("Library")}});
    xml.writeEndElement();
    // Closes the outer dict and the plist element, which are still open here. The file itself is
    // closed when it goes out of scope, so the library is complete once this function returns.
    xml.writeEndDocument();
}

// Upper-case hex of the hash over the UTF-8 bytes, 32 digits. The case matters, because
// thumbnailOf() compares the result as part of a file name.
QString md5(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
}

// Sets up a library path in the scratch folder and points the settings at it. A test builds tracks
// with fileTrack(), changes single keys, writes them with writeLibrary() and then starts the
// registration through facade(). pathOf() and recordOf() lead from a track back to the record the
// host received.
class ITunesRegistration : public MediaHostTest
{
protected:
    void SetUp() override
    {
        MediaHostTest::SetUp();
        facade().ZLT_DMS_SetRegisterContentType(2);
        library = scratch.path() + QStringLiteral("/iTunes Music Library.xml");
        // The settings name the library before it exists; a test has to write it before it starts
        // a registration.
        qm::settings::setITunesRecentDatabasePaths({library});
    }

    // A track of a real MP3 with a cover of that size (none for 0).
    Track fileTrack(const QString &name, const QString &file, int coverWidth = 0, int coverHeight = 0)
    {
        const QString path = scratch.file(QStringLiteral("Music/") + file);
        Tags tags;
        // Differs from the Name given in the library, so a title check also shows which of the two
        // sources was used.
        tags.title = QStringLiteral("tag title, not used");
        // The width alone decides: with a width of 0 the height is ignored and the file gets no
        // picture.
        if (coverWidth > 0)
            tags.picture = pictureBytes(coverWidth, coverHeight);
        // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
        // returns a value. The content is MP3 whatever the file name says, so clip.m4a and
        // book.pdf hold MP3 data too.
        EXPECT_TRUE(writeTaggedFile(path, Format::Mp3, tags));
        Track t{{QStringLiteral("Track Type"), QStringLiteral("File")},
                {QStringLiteral("Location"), QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)
                                                 .replace(QLatin1String("file://"), QLatin1String("file://localhost"))},
                {QStringLiteral("Size"), 4321},
                {QStringLiteral("Total Time"), 215000},
                {QStringLiteral("Album"), QStringLiteral("Album")},
                {QStringLiteral("Artist"), QStringLiteral("Artist")},
                {QStringLiteral("Genre"), QStringLiteral("Jazz")},
                {QStringLiteral("Year"), 1997}};
        // A null name leaves the key out altogether; an empty but non-null one would still be
        // inserted.
        if (!name.isNull())
            t.insert(QStringLiteral("Name"), name);
        return t;
    }

    // Reverses what fileTrack() did to the path, dropping the host and decoding the escapes. A
    // track without a Location, or with an http one, gives an empty string.
    QString pathOf(const Track &t) const
    {
        return QUrl(t.value(QStringLiteral("Location")).toString().replace(QLatin1String("file://localhost"),
                                                                          QLatin1String("file://")))
            .toLocalFile();
    }

    // Expected thumbnail file for a song. Hashing the full path gives songs in different folders
    // different names and leaves no slash or dots from the song in the file name.
    QString thumbnailOf(const QString &path) const
    {
        return artworkFolder() + QStringLiteral("/itl/") + md5(path) + QStringLiteral(".jpg");
    }

    // The result points into the vector passed in, so that vector has to outlive its use. It is
    // null when no record has the path, and the first match when several do.
    static const ZLT_MediaInfo *recordOf(const std::vector<ZLT_MediaInfo> &records, const QString &path)
    {
        for (const ZLT_MediaInfo &r : records)
            if (textOf(r.fullPath) == path)
                return &r;
        return nullptr;
    }

    QString library;
};

} // namespace

// Writes eleven tracks, of which six must arrive: full, noSize, zeroSize, bare, longName and pipe.
// The other five each differ from a good track in what should exclude them: a stream, two marks of
// video, a missing Location and a file type that isn't audio.
TEST_F(ITunesRegistration, KeepsAudioFileTracksAndFillsTheirRecords)
{
    Track full = fileTrack(QStringLiteral("Full"), QStringLiteral("full song.mp3"));
    Track noSize = fileTrack(QStringLiteral("No Size"), QStringLiteral("nosize.mp3"));
    noSize.remove(QStringLiteral("Size"));
    Track zeroSize = fileTrack(QStringLiteral("Zero"), QStringLiteral("zero.mp3"));
    zeroSize.insert(QStringLiteral("Size"), 0);
    Track bare = fileTrack(QString(), QStringLiteral("bare.mp3"));
    for (const char *key : {"Album", "Artist", "Genre", "Year", "Total Time"})
        bare.remove(QLatin1String(key));
    Track longName = fileTrack(QString(600, QLatin1Char('n')), QStringLiteral("long.mp3"));
    Track url = fileTrack(QStringLiteral("Radio"), QStringLiteral("radio.mp3"));
    url.insert(QStringLiteral("Track Type"), QStringLiteral("URL"));
    // The address still ends in .mp3, so the extension alone would not exclude this track.
    url.insert(QStringLiteral("Location"), QStringLiteral("http://radio.example/stream.mp3"));
    Track video = fileTrack(QStringLiteral("Clip"), QStringLiteral("clip.m4a"));
    video.insert(QStringLiteral("Has Video"), true);
    // Has the extension of a song and no Has Video key; the Video Width is all that tells it from
    // one.
    Track movie = fileTrack(QStringLiteral("Movie"), QStringLiteral("movie.mp3"));
    movie.insert(QStringLiteral("Video Width"), 640);
    Track noLocation = fileTrack(QStringLiteral("Nowhere"), QStringLiteral("nowhere.mp3"));
    noLocation.remove(QStringLiteral("Location"));
    Track notMusic = fileTrack(QStringLiteral("Book"), QStringLiteral("book.pdf"));
    // A pipe where the file should be: registered as the library says, its artwork not waited for.
    const QString pipePath = scratch.file(QStringLiteral("Music/pipe.mp3"));
    // Opening a pipe for reading blocks until something opens it for writing, which nothing here
    // does. Code that simply opened the file for its cover would hang the test.
    ASSERT_EQ(mkfifo(QFile::encodeName(pipePath).constData(), 0600), 0);
    Track pipe = fileTrack(QStringLiteral("Pipe"), QStringLiteral("pipe source.mp3"));
    pipe.insert(QStringLiteral("Location"), QUrl::fromLocalFile(pipePath).toString());
    writeLibrary(library, {full, noSize, zeroSize, bare, longName, url, video, movie, noLocation, notMusic, pipe});

    auto host = recordBatches();
    ASSERT_EQ(facade().addedItunesData(), 0);
    const auto records = host->iTunesRecords();
    // One batch holding all six records, not six batches of one.
    EXPECT_EQ(RecordingHost::sizes(host->iTunesBatches), std::vector<int>{6});
    ASSERT_NE(recordOf(records, pipePath), nullptr);
    EXPECT_EQ(recordOf(records, pipePath)->thumbnailPath[0], '\0');
    EXPECT_EQ(host->categoryBuilds, std::vector<int>{ZLT_DB_MAIN});
    EXPECT_EQ(delegate->done(), std::vector<int>{0});

    const ZLT_MediaInfo *f = recordOf(records, pathOf(full));
    ASSERT_NE(f, nullptr) << "the escaped Location is decoded";
    EXPECT_EQ(textOf(f->title), QStringLiteral("Full"));
    EXPECT_EQ(textOf(f->displayTitle), QString());
    EXPECT_EQ(f->size, 4321);
    // Total Time is passed on as the text of the number, not turned into minutes and seconds.
    EXPECT_EQ(textOf(f->durationText), QStringLiteral("215000"));
    EXPECT_EQ(textOf(f->album), QStringLiteral("Album"));
    EXPECT_EQ(textOf(f->artist), QStringLiteral("Artist"));
    EXPECT_EQ(textOf(f->genre), QStringLiteral("Jazz"));
    EXPECT_EQ(textOf(f->year), QStringLiteral("1997"));
    EXPECT_EQ(textOf(f->extension), QStringLiteral(".mp3"));
    // The tracks hold no date, so this value can't come from the library.
    EXPECT_EQ(textOf(f->cdate), QStringLiteral("2012-11-01 00:00:00.000"));
    EXPECT_EQ(f->mediaKind, ZLT_MEDIA_AUDIO);

    // A missing Size and a Size of 0 are treated alike: both records get the same substitute size.
    EXPECT_EQ(recordOf(records, pathOf(noSize))->size, 10000000);
    EXPECT_EQ(recordOf(records, pathOf(zeroSize))->size, 10000000);
    const ZLT_MediaInfo *b = recordOf(records, pathOf(bare));
    ASSERT_NE(b, nullptr);
    // Missing values are not all filled the same way: title, album, artist and genre become
    // <unknown>, the year stays empty and the duration is 0.
    EXPECT_EQ(textOf(b->title), QStringLiteral("<unknown>"));
    for (const char *field : {b->album, b->artist, b->genre})
        EXPECT_EQ(textOf(field), QStringLiteral("<unknown>"));
    EXPECT_EQ(textOf(b->year), QString());
    EXPECT_EQ(textOf(b->durationText), QStringLiteral("0"));
    // The 600 letters are cut to 511, with the terminating zero after them.
    EXPECT_EQ(strlen(recordOf(records, pathOf(longName))->title), 511u);

    // The refresh form takes every track; the URL track is then dropped for its Location.
    auto refresh = recordBatches();
    ASSERT_EQ(facade().addedItunesDataOnly(), 0);
    EXPECT_EQ(RecordingHost::sizes(refresh->iTunesBatches), std::vector<int>{6});
    // /stream.mp3 is the path part of the radio address. A record under it would mean the address
    // had been taken for a local file.
    EXPECT_EQ(recordOf(refresh->iTunesRecords(), QStringLiteral("/stream.mp3")), nullptr);
    EXPECT_EQ(refresh->engineStarts, 0);
}

// Covers four shapes of artwork and one song without any. The 600x600 cover shrinks to 200x200,
// while 600x300 keeps its size for not being square and 150x150 is not enlarged.
TEST_F(ITunesRegistration, ThumbnailsAreKeyedByThePathAndScaledWhenSquare)
{
    // Shares its Name with the next track but lies in another folder, so thumbnails named by title
    // would overwrite each other.
    const Track square = fileTrack(QStringLiteral("Same"), QStringLiteral("a/square.mp3"), 600, 600);
    const Track wide = fileTrack(QStringLiteral("Same"), QStringLiteral("b/wide.mp3"), 600, 300);
    const Track small = fileTrack(QStringLiteral("Small"), QStringLiteral("small.mp3"), 150, 150);
    // Used as a file name, this title would lead out of the folder for thumbnails.
    const Track climber = fileTrack(QStringLiteral("../x"), QStringLiteral("climber.mp3"), 64, 64);
    const Track plain = fileTrack(QStringLiteral("Plain"), QStringLiteral("plain.mp3"));
    writeLibrary(library, {square, wide, small, climber, plain});

    auto host = recordBatches();
    ASSERT_EQ(facade().addedItunesData(), 0);
    const auto records = host->iTunesRecords();
    const struct {
        const Track &track;
        QSize size;
    } expected[] = {{square, {200, 200}}, {wide, {600, 300}}, {small, {150, 150}}, {climber, {64, 64}}};
    for (const auto &e : expected) {
        const QString path = pathOf(e.track);
        const ZLT_MediaInfo *r = recordOf(records, path);
        ASSERT_NE(r, nullptr) << path.toStdString();
        EXPECT_EQ(textOf(r->thumbnailPath), thumbnailOf(path)) << path.toStdString();
        EXPECT_EQ(r->thumbnailSize, QFileInfo(thumbnailOf(path)).size());
        // An image that can't be loaded has size 0x0, so this also fails when the file is missing
        // or damaged.
        EXPECT_EQ(QImage(thumbnailOf(path), "JPG").size(), e.size) << path.toStdString();
    }
    // Tracks of one name keep their own art; no name leaves the thumbnail folder.
    EXPECT_NE(thumbnailOf(pathOf(square)), thumbnailOf(pathOf(wide)));
    const ZLT_MediaInfo *p = recordOf(records, pathOf(plain));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->thumbnailPath[0], '\0');
    // Walks the whole artwork folder and compares complete lists, so a leftover file or a
    // thumbnail for the plain track fails too. Both lists are sorted because the iterator promises
    // no order.
    QStringList written;
    QDirIterator it(artworkFolder(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        written.append(it.next());
    written.sort();
    QStringList thumbnails;
    for (const auto &e : expected)
        thumbnails.append(thumbnailOf(pathOf(e.track)));
    thumbnails.sort();
    EXPECT_EQ(written, thumbnails);
}

// Goes through an empty file, one cut off after a track's key, text that isn't XML, a plist
// without a dict, and at the end a missing file. In each case the call returns 0 and no batch is
// sent.
TEST_F(ITunesRegistration, UnreadableLibraryStillFinishesTheRun)
{
    for (const QByteArray &content : {QByteArray(), QByteArray("<plist><dict><key>Tracks</key><dict><key>1</key>"),
                                      QByteArray("not xml at all"), QByteArray("<plist><array/></plist>")}) {
        scratch.write(QFileInfo(library).fileName(), content);
        auto host = recordBatches();
        // The delegate is shared by the rounds of this loop and its list keeps growing, so each
        // round checks for exactly one more entry.
        const size_t before = delegate->done().size();
        EXPECT_EQ(facade().addedItunesData(), 0);
        EXPECT_TRUE(host->iTunesBatches.empty());
        EXPECT_EQ(host->categoryBuilds, std::vector<int>{ZLT_DB_MAIN});
        EXPECT_EQ(delegate->done().size(), before + 1);
    }
    qm::settings::setITunesRecentDatabasePaths({scratch.path() + QStringLiteral("/missing.xml")});
    auto host = recordBatches();
    EXPECT_EQ(facade().addedItunesData(), 0);
    EXPECT_TRUE(host->iTunesBatches.empty());
}

// Calls the reader directly, with a hand-written file holding value types that writeValue() can't
// produce: real, data and array.
TEST_F(ITunesRegistration, LibraryReaderKeepsFileOrderAndValueTypes)
{
    // Id 9 stands before id 1, so sorting by id would swap the two tracks. The After key behind
    // the Tracks dict must not be counted as a track.
    const QString path = scratch.write(QStringLiteral("lib.xml"),
                                       "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                                       "<key>Tracks</key><dict>"
                                       "<key>9</key><dict><key>Name</key><string>B &amp; C</string>"
                                       "<key>Size</key><integer>12</integer><key>Has Video</key><true/>"
                                       "<key>Rating</key><real>0.5</real><key>Art</key><data>aGk=</data>"
                                       "<key>Tags</key><array><string>x</string></array></dict>"
                                       "<key>1</key><dict><key>Name</key><string>A</string></dict>"
                                       "</dict><key>After</key><string>z</string></dict></plist>");
    const QList<QVariantMap> tracks = qm::mediahost::readITunesTracks(path);
    ASSERT_EQ(tracks.size(), 2);
    EXPECT_EQ(tracks[0].value(QStringLiteral("Name")).toString(), QStringLiteral("B & C"));
    EXPECT_EQ(tracks[0].value(QStringLiteral("Size")).toLongLong(), 12);
    EXPECT_EQ(tracks[0].value(QStringLiteral("Has Video")).toBool(), true);
    EXPECT_EQ(tracks[0].value(QStringLiteral("Rating")).toDouble(), 0.5);
    EXPECT_EQ(tracks[0].value(QStringLiteral("Art")).toByteArray(), QByteArray("hi"));
    EXPECT_EQ(tracks[0].value(QStringLiteral("Tags")).toList().size(), 1);
    EXPECT_EQ(tracks[1].value(QStringLiteral("Name")).toString(), QStringLiteral("A"));

    // Nesting deeper than any library is refused without exhausting the stack.
    QByteArray deep = "<plist><dict><key>Tracks</key><dict><key>1</key>";
    // The arrays are never closed, so the file is cut short as well as deep. A reader that called
    // itself per level would need 100000 nested calls.
    for (int i = 0; i < 100000; ++i)
        deep += "<array>";
    const QString deepPath = scratch.write(QStringLiteral("deep.xml"), deep);
    // Either no track or one partial track is accepted; what counts is that the call returns.
    EXPECT_TRUE(qm::mediahost::readITunesTracks(deepPath).size() <= 1);

    // The location comes from the settings, "~" expanded, else the usual place.
    qm::settings::setITunesRecentDatabasePaths({QStringLiteral("~/Lib/My Library.xml")});
    EXPECT_EQ(qm::settings::iTunesLibraryPath(), home + QStringLiteral("/Lib/My Library.xml"));
    // An empty list clears the path set above, which brings back the default under the home
    // folder. This test creates no file at either place.
    qm::settings::setITunesRecentDatabasePaths({});
    EXPECT_EQ(qm::settings::iTunesLibraryPath(), home + QStringLiteral("/Music/iTunes/iTunes Music Library.xml"));
}
