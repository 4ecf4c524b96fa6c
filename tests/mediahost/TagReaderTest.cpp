// The tag reader over files made with TagLib: texts in every format as Unicode, the fallbacks of
// unreadable files, years and lengths.

#include "ScratchFolder.h"
#include "support/media/AudioFiles.h"

#include "mediahost/TagLibPort.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace qm::test::media;

namespace {

// Nine UTF-8 bytes, three for each of the three characters. A reader that took them as Latin-1
// would return nine characters, so comparing with this string shows up a wrong decoding.
const QString kKorean = QString::fromUtf8("\xEC\x95\x84\xEC\x9D\xB4\xEC\x9C\xA0"); // IU in Hangul

struct TagCase {
    const char *name;
    Format format;
    const char *fileName;
    Tags tags;
    // Expected; "" means the key is absent.
    QString title, artist, album, genre, year;
    bool hasDuration;
};

// Reads one file the way the tests need it. The file name goes in with its extension, and the
// title fallback is expected without it. When the reader gives no result, the map holds just a
// "missing" key, so the title comparison of a test fails with a readable message and no empty
// optional is dereferenced.
QVariantMap read(const QString &path)
{
    TLPortLib reader;
    const auto info = reader.getAudioFileInfo(path, QFileInfo(path).fileName());
    return info.value_or(QVariantMap{{QStringLiteral("missing"), true}});
}

} // namespace

TEST(TagReader, ReadsEveryFormatAsUnicodeWithFallbacks)
{
    qm::test::ScratchFolder dir;
    const QString unknown = QStringLiteral("Unknown");
    Tags hello;
    hello.title = QStringLiteral("Hello");
    hello.artist = QStringLiteral("Artist");
    hello.album = QStringLiteral("Album");
    hello.genre = QStringLiteral("Pop");
    hello.year = QStringLiteral("2012");
    Tags korean = hello;
    korean.artist = kKorean;
    korean.title = kKorean;
    // A readable tag without a year is expected to give "0". "Unknown" for the year is what
    // UnreadableFilesGetTheFallbacks expects of files with no usable tag.
    Tags noYear = hello;
    noYear.year.clear();
    // Just the title falls back here: "Empty Title.mp3" gives "Empty Title", while artist, album,
    // genre and year still come from the tag.
    Tags emptyTitle = hello;
    emptyTitle.title = QLatin1String("");
    const TagCase cases[] = {
        {"ID3v2 title", Format::Mp3, "Song Title.mp3", hello, "Hello", "Artist", "Album", "Pop", "2012", true},
        {"Korean in MP3", Format::Mp3, "k.mp3", korean, kKorean, kKorean, "Album", "Pop", "2012", true},
        {"Korean in M4A", Format::M4a, "k.m4a", korean, kKorean, kKorean, "Album", "Pop", "2012", true},
        {"Korean in FLAC", Format::Flac, "k.flac", korean, kKorean, kKorean, "Album", "Pop", "2012", true},
        {"Korean in OGG", Format::Ogg, "k.ogg", korean, kKorean, kKorean, "Album", "Pop", "2012", true},
        {"no year", Format::Mp3, "y.mp3", noYear, "Hello", "Artist", "Album", "Pop", "0", true},
        {"no year in FLAC", Format::Flac, "y.flac", noYear, "Hello", "Artist", "Album", "Pop", "0", true},
        {"empty title", Format::Mp3, "Empty Title.mp3", emptyTitle, "Empty Title", "Artist", "Album", "Pop", "2012",
         true},
        {"empty tag texts", Format::M4a, "Bare.m4a", Tags{}, "Bare", unknown, unknown, unknown, "0", true},
    };
    for (const TagCase &c : cases) {
        const QString path = dir.file(QString::fromLatin1(c.fileName));
        // A fatal check, because comparing the tags of a file that was not written would tell
        // nothing. It ends the whole test, whereas the EXPECT lines below let the remaining rows
        // run.
        ASSERT_TRUE(writeTaggedFile(path, c.format, c.tags, 2000)) << c.name;
        const QVariantMap info = read(path);
        EXPECT_EQ(info.value(kTagTitle).toString(), c.title) << c.name;
        EXPECT_EQ(info.value(kTagArtist).toString(), c.artist) << c.name;
        EXPECT_EQ(info.value(kTagAlbum).toString(), c.album) << c.name;
        EXPECT_EQ(info.value(kTagGenre).toString(), c.genre) << c.name;
        EXPECT_EQ(info.value(kTagYear).toString(), c.year) << c.name;
        // Checks the presence of the key and not its value; LengthInMilliseconds checks the
        // values.
        EXPECT_EQ(info.contains(kTagDuration), c.hasDuration) << c.name;
    }
}

TEST(TagReader, TrackNumbersOfEveryFormatAndNoneWithout)
{
    qm::test::ScratchFolder dir;
    struct Case {
        Format format;
        const char *fileName;
        unsigned int track;
    };
    // A track of 0 stands for no track number. The last two rows use it for MP3 and FLAC.
    const Case cases[] = {{Format::Mp3, "t.mp3", 7},   {Format::M4a, "t.m4a", 12}, {Format::Flac, "t.flac", 3},
                          {Format::Ogg, "t.ogg", 21},  {Format::Mp3, "n.mp3", 0},  {Format::Flac, "n.flac", 0}};
    for (const Case &c : cases) {
        Tags tags;
        tags.title = QStringLiteral("Song");
        tags.track = c.track;
        const QString path = dir.file(QString::fromLatin1(c.fileName));
        ASSERT_TRUE(writeTaggedFile(path, c.format, tags, 2000)) << c.fileName;
        const QVariantMap info = read(path);
        EXPECT_EQ(info.value(kTagTitle).toString(), QStringLiteral("Song")) << c.fileName;
        // A missing track leaves the key out, unlike a missing year, which is reported as "0".
        // Code that reads the map must therefore test for the key.
        if (c.track > 0)
            EXPECT_EQ(info.value(kTagTrack).toString(), QString::number(c.track)) << c.fileName;
        else
            EXPECT_FALSE(info.contains(kTagTrack)) << c.fileName;
    }
}

TEST(TagReader, LengthInMilliseconds)
{
    qm::test::ScratchFolder dir;
    Tags tags;
    tags.title = QStringLiteral("t");
    const struct {
        Format format;
        const char *name;
    } formats[] = {{Format::M4a, "a.m4a"}, {Format::Flac, "a.flac"}, {Format::Ogg, "a.ogg"}};
    for (const auto &f : formats) {
        const QString path = dir.file(QString::fromLatin1(f.name));
        ASSERT_TRUE(writeTaggedFile(path, f.format, tags, 3000)) << f.name;
        // The length is kept as text in milliseconds. An absent key would turn into 0 here and
        // fall outside the accepted 2970 to 3030.
        EXPECT_NEAR(read(path).value(kTagDuration).toString().toInt(), 3000, 30) << f.name;
    }
    // 115 frames of 26.12 ms.
    const QString mp3 = dir.file(QStringLiteral("a.mp3"));
    // The frames come first and the tag is then put into the existing file. 115 times 26.12 ms is
    // 3003.8, hence 3004; the tolerance of 60 is a little over two frames.
    ASSERT_TRUE(writeMp3Frames(mp3, 115));
    ASSERT_TRUE(writeTags(mp3, Format::Mp3, tags));
    EXPECT_NEAR(read(mp3).value(kTagDuration).toString().toInt(), 3004, 60);
}

// The file with `gap` bytes that are no audio put between its ID3v2 tag and its first frame.
static bool tagReaderInsertAfterTag(const QString &path, const QByteArray &gap)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = f.readAll();
    f.close();
    // An ID3v2 header is ten bytes long, and the loop below reads bytes 6 to 9 of it, so a shorter
    // file is refused before it is indexed.
    if (!bytes.startsWith("ID3") || bytes.size() < 10)
        return false;
    // The tag size is stored in four bytes of seven bits each, highest first. Bytes 0, 0, 2, 1
    // give 2 * 128 + 1 = 257. The size leaves out the ten header bytes, so the gap would go in at
    // offset 267.
    qsizetype size = 0;
    for (int i = 6; i < 10; ++i)
        size = (size << 7) | (static_cast<unsigned char>(bytes[i]) & 0x7f);
    bytes.insert(10 + size, gap);
    // The whole file is rewritten from memory, and a short write counts as a failure.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

TEST(TagReader, AnMp3WithoutAudioNearItsStartHasItsTagsAndNoLength)
{
    qm::test::ScratchFolder dir;
    Tags tags;
    tags.title = QStringLiteral("Gap");
    tags.artist = QStringLiteral("Artist");
    const struct {
        const char *name;
        int frames;
        qsizetype gap;
        int length;
    } cases[] = {
        // frames after a gap TagLib also steps over: the length is read
        {"small gap", 115, 4096, 3004},
        // no frame at all, only a body that is no audio: the tags, a length of 0
        {"no audio", 0, 3 * 1024 * 1024, 0},
        // frames only beyond the window: taken as no audio
        {"gap past the window", 115, 1024 * 1024 + 4096, 0},
    };
    for (const auto &c : cases) {
        const QString path = dir.file(QString::fromLatin1(c.name) + QStringLiteral(".mp3"));
        // The order of these three steps matters: the gap can be inserted only once the tag stands
        // at the start of the file, since the helper returns false without "ID3" there. With 0
        // frames the audio part consists of the gap alone.
        ASSERT_TRUE(writeMp3Frames(path, c.frames)) << c.name;
        ASSERT_TRUE(writeTags(path, Format::Mp3, tags)) << c.name;
        ASSERT_TRUE(tagReaderInsertAfterTag(path, QByteArray(c.gap, 'm'))) << c.name;
        const QVariantMap info = read(path);
        EXPECT_EQ(info.value(kTagTitle).toString(), QStringLiteral("Gap")) << c.name;
        EXPECT_EQ(info.value(kTagArtist).toString(), QStringLiteral("Artist")) << c.name;
        // Checked apart from the value, because an absent key would also read as 0 and pass the
        // two rows that expect no length. A tagged MP3 without audio keeps the key, unlike the
        // files of the next test.
        ASSERT_TRUE(info.contains(kTagDuration)) << c.name;
        EXPECT_NEAR(info.value(kTagDuration).toString().toInt(), c.length, 60) << c.name;
    }
}

TEST(TagReader, UnreadableFilesGetTheFallbacks)
{
    qm::test::ScratchFolder dir;
    const QString noTag = dir.file(QStringLiteral("Song Title.mp3"));
    ASSERT_TRUE(writeMp3Frames(noTag, 20));
    const QString text = dir.write(QStringLiteral("Notes.ogg"), "just some text, not an Ogg stream\n");
    const QString empty = dir.write(QStringLiteral("Empty.flac"), QByteArray());
    const QString unknownKind = dir.write(QStringLiteral("Tune.mid"), "MThd");
    const QString unknown = QStringLiteral("Unknown");
    for (const QString &path : {noTag, text, empty, unknownKind}) {
        const QVariantMap info = read(path);
        // Removes the last extension only, so "Song Title.mp3" is expected to give "Song Title".
        const QString base = QFileInfo(path).completeBaseName();
        EXPECT_EQ(info.value(kTagTitle).toString(), base) << path.toStdString();
        for (const char *key : {kTagArtist, kTagAlbum, kTagGenre, kTagYear})
            EXPECT_EQ(info.value(key).toString(), unknown) << path.toStdString() << " " << key;
        // Holds for the untagged MP3 too, although its 20 frames are about 522 ms of audio.
        EXPECT_FALSE(info.contains(kTagDuration)) << path.toStdString();
    }
    // A file that is not there cannot be opened: no result at all.
    TLPortLib reader;
    EXPECT_FALSE(reader.getAudioFileInfo(dir.path() + QStringLiteral("/gone.mp3"), QStringLiteral("gone.mp3")));
}

TEST(TagReader, DictionaryFormSetsOnlyNonEmptyTexts)
{
    qm::test::ScratchFolder dir;
    const QString path = dir.file(QStringLiteral("d.mp3"));
    Tags tags;
    tags.title = kKorean;
    tags.artist = QStringLiteral("A");
    ASSERT_TRUE(writeTaggedFile(path, Format::Mp3, tags));
    TLPortLib reader;
    // The passed map already has an album and the file has none. The old value must survive, and
    // the genre must stay absent instead of becoming "Unknown" as it does with getAudioFileInfo.
    const QVariantMap dic =
        reader.getAudioInfo(path, QVariantMap{{QStringLiteral("Album"), QStringLiteral("kept")}});
    EXPECT_EQ(dic.value(kTagTitle).toString(), kKorean);
    EXPECT_EQ(dic.value(kTagArtist).toString(), QStringLiteral("A"));
    EXPECT_EQ(dic.value(kTagAlbum).toString(), QStringLiteral("kept"));
    EXPECT_FALSE(dic.contains(kTagGenre));
    // Comes last, after the results were compared; from then on tlport() is null.
    reader.TLSysUnload();
    EXPECT_EQ(reader.tlport(), nullptr);
}
