// Shared-folder registration through a recording host: which entries the walk keeps, the
// batches, the records' texts and limits, artwork thumbnails, and files that cannot be read.

#include "MediaHostFixture.h"
#include "support/media/AudioFiles.h"
#include "support/media/MusicLibrary.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDirIterator>
#include <QImage>

#include <sys/stat.h>
#include <unistd.h>

using namespace qm::test;
using namespace qm::test::media;

namespace {

// Drives the folder scan on real files in a scratch folder and checks what comes out of it. A test
// writes songs below music(), names the folders with share(), and starts the registration, which
// is handed no folders and so takes the shared ones. The earlier tests call recordBatches() first
// and read batches, records, return codes and delegate calls from the recorder. The last two let
// the scan write a real SQLite database and compare its rows as text, between runs or with a kept
// file.
class FolderRegistration : public MediaHostTest
{
protected:
    QString music() const { return scratch.path() + QStringLiteral("/music"); }
    QString musicFile(const QString &relative) const { return scratch.file(QStringLiteral("music/") + relative); }

    // A small tagged MP3 under the music folder.
    QString song(const QString &relative, const Tags &tags = {})
    {
        const QString path = musicFile(relative);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function must
        // return the path. A failed write is recorded and the path is returned all the same.
        EXPECT_TRUE(writeMp3Frames(path, 3)) << path.toStdString();
        // Only a non-null title or a picture leads to tagging. A Tags holding just an artist or a
        // year leaves the file untagged.
        if (!tags.title.isNull() || !tags.picture.isEmpty()) {
            EXPECT_TRUE(writeTags(path, Format::Mp3, tags)) << path.toStdString();
        }
        return path;
    }

    void share(const QStringList &folders)
    {
        // Each folder gets a final "/" before it becomes a URL, so callers pass plain paths
        // without one.
        QList<QUrl> urls;
        for (const QString &f : folders)
            urls.append(QUrl::fromLocalFile(f + QLatin1Char('/')));
        facade().ZLT_DMS_SetMediaPathList(urls);
    }

    // The digest is taken over the UTF-8 bytes and written in upper case. Thumbnail names are
    // compared with it letter by letter, so the case matters.
    static QString md5(const QString &text)
    {
        return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
    }

    // Every row of every table of the database, table by table in rowid order, as "table|v|v|...".
    static QStringList tableRows(sqlite3 *db)
    {
        QStringList tables, out;
        sqlite3_stmt *st = nullptr;
        // Sorting by name makes the result independent of the order in which the tables were
        // created.
        sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            tables.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))));
        sqlite3_finalize(st);
        for (const QString &table : tables) {
            // The brackets let a table name that is also an SQL word pass as a name. SQLite
            // promises no row order without ORDER BY, and the callers compare line by line.
            const QByteArray sql = "SELECT * FROM [" + table.toUtf8() + "] ORDER BY rowid";
            sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
            while (sqlite3_step(st) == SQLITE_ROW) {
                QString row = table;
                for (int c = 0; c < sqlite3_column_count(st); ++c) {
                    // SQLite returns a null pointer for an SQL NULL, which is written as the word
                    // NULL to tell it from an empty text. A row of table t with 7, NULL and ''
                    // becomes "t|7|NULL|".
                    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(st, c));
                    row += QLatin1Char('|') + (text ? QString::fromUtf8(text) : QStringLiteral("NULL"));
                }
                // The table name in front lets callers pick out one table with a filter such as
                // "audio_tb|".
                out.append(row);
            }
            sqlite3_finalize(st);
        }
        return out;
    }

    // When a path occurs twice, its last record wins, so the size of the map counts distinct paths
    // and not records. A test that cares about duplicates has to go through the vector.
    static std::map<QString, ZLT_MediaInfo> byPath(const std::vector<ZLT_MediaInfo> &records)
    {
        std::map<QString, ZLT_MediaInfo> out;
        for (const ZLT_MediaInfo &r : records)
            out[textOf(r.fullPath)] = r;
        return out;
    }
};

} // namespace

TEST_F(FolderRegistration, WalkKeepsRegularMusicFilesAndEndsOnLinkLoops)
{
    // All four files hold MP3 frames, so they are expected for their names and not their content.
    // "MP3" and "Flac" are kept here although isMusicExtension() refuses "MP3" further down: the
    // walk has to deal with the case itself.
    const QString kept[] = {song(QStringLiteral("A.MP3")), song(QStringLiteral("b.mp3/c.mp3")),
                            song(QStringLiteral("deep/er/x.Flac")), song(QStringLiteral("m.m4a"))};
    // Near misses, each written as a real file with the same frames so that only its name can
    // exclude it: a shortened or lengthened ending, no ending, or nothing before the dot.
    for (const char *name : {"a.txt", "a.mp", "noextension", ".mp3", "a.mp3x", "a.if"})
        song(QString::fromLatin1(name));
    // A folder named like a music file, links back up the tree, a dangling link and a FIFO.
    QDir().mkpath(music() + QStringLiteral("/folder.mp3"));
    // Points at its own folder. A walk that followed it without remembering where it had been
    // would find loop/A.MP3, loop/loop/A.MP3 and so on.
    ASSERT_EQ(symlink(".", QFile::encodeName(music() + QStringLiteral("/loop")).constData()), 0);
    // The target is resolved from the folder holding the link, so "../.." seen from music/deep/er
    // is the music folder again.
    ASSERT_EQ(symlink("../..", QFile::encodeName(music() + QStringLiteral("/deep/er/up")).constData()), 0);
    ASSERT_EQ(symlink("gone.mp3", QFile::encodeName(music() + QStringLiteral("/dead.mp3")).constData()), 0);
    // Opening a FIFO for reading normally blocks until someone writes to it, so a walk that tried
    // to open this one could hang.
    ASSERT_EQ(mkfifo(QFile::encodeName(music() + QStringLiteral("/pipe.mp3")).constData(), 0600), 0);
    // A linked folder outside the share is walked once.
    const QString outside = scratch.path() + QStringLiteral("/outside");
    QDir().mkpath(outside);
    ASSERT_TRUE(writeMp3Frames(outside + QStringLiteral("/o.wma"), 2));
    ASSERT_EQ(symlink(QFile::encodeName(outside).constData(), QFile::encodeName(music() + QStringLiteral("/linked")).constData()), 0);

    QStringList paths = facade().multiDirectoryScanning({QUrl::fromLocalFile(music() + QLatin1Char('/'))});
    // The order of the walk is not under test here, so both lists are sorted before they are
    // compared.
    paths.sort();
    QStringList expected(std::begin(kept), std::end(kept));
    // The file is expected under the path through the link, not under the folder the link leads
    // to.
    expected.append(music() + QStringLiteral("/linked/o.wma"));
    expected.sort();
    EXPECT_EQ(paths, expected);

    // A folder URL without its final "/" and one with percent escapes give the same paths.
    const QString spaced = scratch.path() + QStringLiteral("/with space");
    QDir().mkpath(spaced);
    ASSERT_TRUE(writeMp3Frames(spaced + QStringLiteral("/s.mp3"), 2));
    EXPECT_EQ(facade().multiDirectoryScanning({QUrl::fromLocalFile(spaced)}),
              QStringList{spaced + QStringLiteral("/s.mp3")});
    // The encoded path holds "%20" for the space and the URL carries a host name. The result must
    // still be the plain local path.
    EXPECT_EQ(facade().multiDirectoryScanning({QUrl(QStringLiteral("file://localhost") + QUrl::fromLocalFile(spaced + QLatin1Char('/')).path(QUrl::FullyEncoded))}),
              QStringList{spaced + QStringLiteral("/s.mp3")});

    // The extension list is compared word by word.
    for (const char *yes : {"mp3", "wav", "flac", "ogg", "wma", "midi", "mid", "mpa", "ape", "aac", "m4a", "3gp", "aif",
                            "aifc", "aiff"})
        EXPECT_TRUE(ZELTA_MAC_DMS_Lib::isMusicExtension(QString::fromLatin1(yes))) << yes;
    // A search for these in one joined text could succeed: "c" is part of "flac" and "aac", "if"
    // of "aif", "3g" of "3gp". Upper case and a trailing space are refused too.
    for (const char *no : {"mp", "c", "if", "", "MP3", "mp3 ", "3g", "flac,"})
        EXPECT_FALSE(ZELTA_MAC_DMS_Lib::isMusicExtension(QString::fromLatin1(no))) << no;
}

TEST_F(FolderRegistration, BatchesOfFifty)
{
    const struct {
        int files;
        // The expected batch sizes in order. 51 files give a full batch and a rest of 1, 100 give
        // two full batches with no empty third, and 0 give no batch.
        std::vector<int> batches;
    } cases[] = {{50, {50}}, {51, {50, 1}}, {100, {50, 50}}, {0, {}}};
    for (const auto &c : cases) {
        // Each case has a folder of its own, and naming a new share must replace the previous one:
        // otherwise the 51 files would be counted together with the 50 before them.
        const QString folder = scratch.path() + QStringLiteral("/set%1").arg(c.files);
        QDir().mkpath(folder);
        for (int i = 0; i < c.files; ++i)
            ASSERT_TRUE(writeMp3Frames(folder + QStringLiteral("/%1.mp3").arg(i, 3, 10, QLatin1Char('0')), 2));
        share({folder});
        auto host = recordBatches();
        // The delegate keeps its calls across the cases, so each case looks at the increase and
        // not at the total.
        const size_t doneBefore = delegate->done().size();
        EXPECT_EQ(facade().addedUserFolderDatas(), 0) << c.files;
        EXPECT_EQ(RecordingHost::sizes(host->folderBatches), c.batches) << c.files;
        // The categories are built once per run, however many batches came before, and also when
        // the folder is empty.
        EXPECT_EQ(host->categoryBuilds, std::vector<int>{ZLT_DB_MAIN}) << c.files;
        EXPECT_EQ(host->engineStarts, 0) << "not a rebuild start";
        EXPECT_EQ(delegate->done().size(), doneBefore + 1) << c.files;
    }
    // An empty list handed straight to this step is an error, while a whole registration that
    // finds no file returns 0, as the last case above shows.
    EXPECT_EQ(facade().addedUserFolderDatasSubProcess({}), -1);

    // With iTunes registered too, the iTunes registration finishes the run.
    facade().ZLT_DMS_SetRegisterContentType(3);
    // The share is still the empty folder of the last case. What counts here is what does not
    // happen: the folder part neither builds the categories nor reports the run as done.
    auto host = recordBatches();
    const size_t doneBefore = delegate->done().size();
    facade().addedUserFolderDatas();
    EXPECT_TRUE(host->categoryBuilds.empty());
    EXPECT_EQ(delegate->done().size(), doneBefore);
}

TEST_F(FolderRegistration, AWriteTheDatabaseRefusesEndsTheRegistrationUnfinished)
{
    const QString folder = scratch.path() + QStringLiteral("/many");
    QDir().mkpath(folder);
    // 160 files make four batches of 50, 50, 50 and 10, so there are batches left to try after an
    // early failure.
    for (int i = 0; i < 160; ++i)
        ASSERT_TRUE(writeMp3Frames(folder + QStringLiteral("/%1.mp3").arg(i, 3, 10, QLatin1Char('0')), 2));
    share({folder});
    const struct {
        const char *what;
        // Index of the first batch the recorder refuses: 1 lets one batch through, 0 none, and -1
        // refuses no batch.
        int failBatchesFrom;
        bool failCategories;
        int failure;
        // Sizes of the batches accepted before the failure. They stay recorded and are not taken
        // back.
        std::vector<int> kept;
    } cases[] = {
        {"second batch, disk full", 1, false, ZLT_HTTP_ERR_DISK_FULL, {50}},
        {"first batch, another write failure", 0, false, ZLT_HTTP_ERR_WRITE_FAILED, {}},
        {"the category tables", -1, true, ZLT_HTTP_ERR_DISK_FULL, {50, 50, 50, 10}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Both ways into the registration must return the host's own failure code unchanged.
        for (const bool refresh : {false, true}) {
            auto host = recordBatches();
            host->failFolderBatchesFrom = c.failBatchesFrom;
            host->failCategories = c.failCategories;
            host->failure = c.failure;
            const size_t doneBefore = delegate->done().size();
            // A rebuild start's registration, then a refresh's.
            EXPECT_EQ(refresh ? facade().ZLT_DMS_RefreshContents() : facade().addedUserFolderDatas(), c.failure);
            EXPECT_EQ(RecordingHost::sizes(host->folderBatches), c.kept);
            // The count is 1 when a batch fails and 0 when only the categories do.
            EXPECT_LE(host->refusedFolderBatches, 1) << "no batch is tried after the first refused one";
            // After a refused batch the category build must not be reached. When the build itself
            // is refused, the attempt is still recorded once.
            EXPECT_EQ(host->categoryBuilds.size(), c.failCategories ? 1u : 0u);
            EXPECT_EQ(host->engineStarts, 0);
            EXPECT_EQ(delegate->done().size(), doneBefore) << "an unfinished library is not reported registered";
        }
    }
    EXPECT_TRUE(delegate->errors().empty()) << "no file was refused: the start or refresh answers the failure";
}

TEST_F(FolderRegistration, RecordsCarryTheTagsWithinTheirLimits)
{
    // Three characters of three bytes each, 9 bytes in all.
    const QString unicode = QString::fromUtf8("\xEC\x95\x84\xEC\x9D\xB4\xEC\x9C\xA0");
    Tags long600;
    // The title is longer than the 511 bytes its record field is expected to hold, and the artist
    // below is longer than its 255.
    long600.title = QString(600, QLatin1Char('t'));
    long600.artist = QString(300, QLatin1Char('a'));
    long600.album = unicode.repeated(100); // 900 bytes of three-byte characters
    long600.genre = QStringLiteral("Pop");
    long600.year = QStringLiteral("1999");
    const QString longTags = song(QStringLiteral("long.mp3"), long600);
    const QString plain = song(QStringLiteral("plain.mp3"));

    // Years as they come from FLAC comments.
    const struct {
        const char *file;
        const char *tagYear;
        // The year the record must hold. Four, six and eight digits give the first four, so
        // "201205" becomes "2012". The other lengths used here, as in "20125", "999" and "0", give
        // an empty year.
        const char *year;
    } years[] = {{"y6.flac", "201205", "2012"},  {"y8.flac", "20120501", "2012"}, {"y4.flac", "2012", "2012"},
                 {"y0.flac", "0", ""},           {"y5.flac", "20125", ""},        {"y3.flac", "999", ""}};
    for (const auto &y : years) {
        Tags t;
        t.title = QStringLiteral("y");
        t.year = QString::fromLatin1(y.tagYear);
        ASSERT_TRUE(writeTaggedFile(musicFile(QString::fromLatin1(y.file)), Format::Flac, t));
    }

    share({music()});
    auto host = recordBatches();
    ASSERT_EQ(facade().addedUserFolderDatas(), 0);
    auto records = byPath(host->folderRecords());
    // Guards the lookups below: square brackets on a map create a blank record for a path that is
    // missing.
    ASSERT_EQ(records.size(), 2u + std::size(years));

    const ZLT_MediaInfo &l = records[longTags];
    EXPECT_EQ(strlen(l.title), 511u);
    EXPECT_EQ(strlen(l.displayTitle), 511u);
    EXPECT_EQ(strlen(l.artist), 255u);
    // 85 characters of three bytes fill exactly 255 bytes, the length the artist is cut to as
    // well.
    EXPECT_EQ(textOf(l.album), unicode.repeated(100).left(85)) << "cut on a character boundary";
    EXPECT_EQ(textOf(l.genre), QStringLiteral("Pop"));
    EXPECT_EQ(textOf(l.year), QStringLiteral("1999"));
    EXPECT_EQ(l.mediaKind, ZLT_MEDIA_AUDIO);
    EXPECT_EQ(l.size, QFileInfo(longTags).size());
    EXPECT_EQ(textOf(l.extension), QStringLiteral(".mp3"));
    EXPECT_EQ(textOf(l.resolution), QStringLiteral("0x0"));
    // The date is expected to be this constant. Nothing in the test sets a time on the file.
    EXPECT_EQ(textOf(l.cdate), QStringLiteral("2012-11-01 00:00:00.000"));
    EXPECT_GT(textOf(l.durationText).toInt(), 0);

    // No tag: the file name and "Unknown"; the year "Unknown" is not a year.
    const ZLT_MediaInfo &p = records[plain];
    EXPECT_EQ(textOf(p.title), QStringLiteral("plain"));
    EXPECT_EQ(textOf(p.displayTitle), QStringLiteral("plain"));
    EXPECT_EQ(textOf(p.artist), QStringLiteral("Unknown"));
    EXPECT_EQ(textOf(p.year), QString());
    // Both songs are written with the same three frames, but only the tagged one is expected to
    // come with a duration.
    EXPECT_EQ(textOf(p.durationText), QString());
    EXPECT_EQ(p.thumbnailPath[0], '\0');
    EXPECT_EQ(p.thumbnailSize, 0);

    for (const auto &y : years)
        EXPECT_EQ(textOf(records[musicFile(QString::fromLatin1(y.file))].year), QString::fromLatin1(y.year)) << y.file;
}

TEST_F(FolderRegistration, OverLongNamesAndPathsAreReportedAndSkipped)
{
    // A path of exactly 255 characters is registered.
    QString path = scratch.path() + QStringLiteral("/p");
    // Adds folders until the path has at least 215 characters, which leaves a limited rest for the
    // file name to fill.
    while (path.size() < 255 - 40)
        path += QStringLiteral("/dddddddddddddddddddd");
    path += QLatin1Char('/');
    // Fills up to 255 exactly: with 220 characters so far, 31 times "n" and the four of ".mp3"
    // make 255.
    path += QString(255 - path.size() - 4, QLatin1Char('n')) + QStringLiteral(".mp3");
    ASSERT_EQ(path.size(), 255);
    QDir().mkpath(QFileInfo(path).path());
    ASSERT_TRUE(writeMp3Frames(path, 2));
    // Names and paths of 256 characters cannot exist on this file system: they come as they would
    // from a scan.
    const QString longName = scratch.path() + QLatin1Char('/') + QString(252, QLatin1Char('n')) + QStringLiteral(".mp3");
    // 250 characters of the valid path plus the six of "/x.mp3" make 256, one too many, while the
    // file name itself is short.
    const QString longPath = path.left(250) + QStringLiteral("/x.mp3");
    ASSERT_EQ(QFileInfo(longName).fileName().size(), 256);
    ASSERT_EQ(longPath.size(), 256);

    auto host = recordBatches();
    // The list goes directly to the step after the walk. The valid path stands between the two bad
    // ones, so registering it shows that the first refusal did not end the run, and the result is
    // still 0.
    EXPECT_EQ(facade().addedUserFolderDatasSubProcess({longName, path, longPath}), 0);
    const auto records = host->folderRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(textOf(records[0].fullPath), path);
    // One code per refused entry, in list order. The first entry is too long both as a name and as
    // a path and is reported once, as -2002, so the name is what decides there. Only the path is
    // too long in the last one, which gives -2001.
    EXPECT_EQ(delegate->errors(), (std::vector<int>{-2002, -2001}));
}

TEST_F(FolderRegistration, FilesThatCannotBeReadDoNotStopTheScan)
{
    Tags tags;
    tags.title = QStringLiteral("Whole");
    tags.picture = pictureBytes(300, 300);
    // The numbers put the unreadable files between two good ones in name order, so a scan that
    // gave up on one of them would lose a song expected below.
    const QString good = song(QStringLiteral("1 good.mp3"), tags);
    const QString locked = song(QStringLiteral("2 locked.mp3"), tags);
    // Takes away every permission bit, the owner's included.
    ASSERT_EQ(chmod(QFile::encodeName(locked).constData(), 0), 0);
    // Tagged, then cut in the middle of its tag (and of its picture).
    const QString cut = song(QStringLiteral("3 cut.mp3"), tags);
    ASSERT_TRUE(QFile::resize(cut, QFileInfo(cut).size() / 3));
    const QString garbage = scratch.write(QStringLiteral("music/4 noise.ogg"), QByteArray(5000, '\x5a'));
    const QString last = song(QStringLiteral("5 last.mp3"), tags);

    share({music()});
    auto host = recordBatches();
    ASSERT_EQ(facade().addedUserFolderDatas(), 0);
    auto records = byPath(host->folderRecords());
    EXPECT_EQ(textOf(records[good].title), QStringLiteral("Whole"));
    EXPECT_EQ(textOf(records[last].title), QStringLiteral("Whole"));
    // count() is used because square brackets would create the entry they look for. Only the
    // presence of the cut file is checked, not how much of its tag survives.
    EXPECT_EQ(records.count(cut), 1u);
    // Without readable tags the title falls back to the file name without its ending, as for an
    // untagged song.
    EXPECT_EQ(textOf(records[garbage].title), QStringLiteral("4 noise"));
    EXPECT_EQ(textOf(records[garbage].artist), QStringLiteral("Unknown"));
    // Only a process that may read anything (root) reads the locked file.
    EXPECT_EQ(records.count(locked), geteuid() == 0 ? 1u : 0u);
    // Bad files must not prevent the final report, and must not cause a second one.
    EXPECT_EQ(delegate->done().size(), 1u);
}

TEST_F(FolderRegistration, ArtworkBecomesAThumbnailNamedByThePath)
{
    struct ArtCase {
        const char *file;
        Format format;
        const char *pictureFormat;
        const char *mime;
        // Several pictures have unequal sides, so swapped sides or a picture made square would
        // show in the size check.
        int width, height;
    } cases[] = {{"apic.mp3", Format::Mp3, "JPG", "image/jpeg", 600, 300},
                 {"png.mp3", Format::Mp3, "PNG", "image/png", 40, 40},
                 {"covr.m4a", Format::M4a, "JPG", "image/jpeg", 120, 90},
                 {"pic.flac", Format::Flac, "JPG", "image/jpeg", 64, 64},
                 {"pic.ogg", Format::Ogg, "PNG", "image/png", 32, 48}};
    for (const ArtCase &c : cases) {
        Tags t;
        t.title = QString::fromLatin1(c.file);
        t.picture = pictureBytes(c.width, c.height, c.pictureFormat);
        t.pictureMime = QString::fromLatin1(c.mime);
        ASSERT_TRUE(writeTaggedFile(musicFile(QString::fromLatin1(c.file)), c.format, t)) << c.file;
    }
    // Two shares that overlap reach one file twice: two records, one thumbnail.
    share({music(), music() + QStringLiteral("/sub")});
    Tags twice;
    twice.title = QStringLiteral("twice");
    twice.picture = pictureBytes(50, 50);
    // The file and its folder are written after the share was named. It is enough that they exist
    // when the registration runs.
    const QString shared = song(QStringLiteral("sub/twice.mp3"), twice);

    auto host = recordBatches();
    ASSERT_EQ(facade().addedUserFolderDatas(), 0);
    const auto records = host->folderRecords();
    for (const ArtCase &c : cases) {
        const QString path = musicFile(QString::fromLatin1(c.file));
        const auto it = std::find_if(records.begin(), records.end(),
                                     [&](const ZLT_MediaInfo &r) { return textOf(r.fullPath) == path; });
        ASSERT_NE(it, records.end()) << c.file;
        // The name comes from the song's full path and not from the picture. A PNG picture is
        // expected under a .jpg name too.
        const QString thumbnail = artworkFolder() + QStringLiteral("/Users/") + md5(path) + QStringLiteral(".jpg");
        EXPECT_EQ(textOf(it->thumbnailPath), thumbnail) << c.file;
        EXPECT_EQ(it->thumbnailSize, QFileInfo(thumbnail).size()) << c.file;
        QImage image(thumbnail, "JPG");
        ASSERT_FALSE(image.isNull()) << c.file;
        EXPECT_EQ(image.size(), QSize(c.width, c.height)) << c.file << ": no scaling on this road";
    }
    int sharedRecords = 0;
    for (const ZLT_MediaInfo &r : records)
        if (textOf(r.fullPath) == shared) {
            ++sharedRecords;
            // Both records have the same path and therefore the same thumbnail name, so the two
            // must point to a single file.
            EXPECT_EQ(textOf(r.thumbnailPath), artworkFolder() + QStringLiteral("/Users/") + md5(shared) + ".jpg");
        }
    EXPECT_EQ(sharedRecords, 2);
}

// The files are read on several threads while one writes the database: the rows, their order
// and the thumbnails must be those of a single reader. Early files are slow to read (large
// pictures) so that later ones finish first.
TEST_F(FolderRegistration, ReadersOnSeveralThreadsWriteTheRowsOfOne)
{
    MusicLibraryOptions options;
    // 120 files at 5 to an album make 24 albums, and 3 albums to an artist give each artist 15
    // songs. The counts checked further down rest on these numbers.
    options.files = 120;
    options.tracksPerAlbum = 5;
    options.albumsPerArtist = 3;
    options.coverSize = 32;
    ASSERT_EQ(writeMusicLibrary(music() + QStringLiteral("/lib"), options).size(), 120);
    Tags slow;
    slow.title = QStringLiteral("slow");
    slow.picture = pictureBytes(1200, 1200);
    for (const char *name : {"0 a.mp3", "0 b.mp3", "0 c.mp3"})
        song(QString::fromLatin1(name), slow);
    song(QStringLiteral("0 untagged.mp3"));
    Tags flac;
    flac.title = QStringLiteral("flac");
    flac.picture = pictureBytes(64, 64, "PNG");
    flac.pictureMime = QStringLiteral("image/png");
    ASSERT_TRUE(writeTaggedFile(musicFile(QStringLiteral("0 pic.flac")), Format::Flac, flac));
    scratch.write(QStringLiteral("music/0 noise.ogg"), QByteArray(5000, '\x5a'));
    // An overlapping share reaches the files of one folder twice.
    share({music(), music() + QStringLiteral("/lib/Artist 001")});

    ASSERT_EQ(ZLT_Check_DBOpen(facade().generateDBfilePath().toUtf8().constData()), 0);
    skipDiskSyncs();
    // Registers the whole library from nothing with the given number of readers and returns the
    // result as text: first the database rows, then one line per thumbnail.
    const auto registerWith = [&](int threads) {
        facade().setFolderReaderThreads(threads);
        // The order matters: dropping clears the mark that the tables exist, and
        // ZLT_HTTP_dbDropMac() sets it again before the scan writes.
        ZLT_HTTP_DropFileDB(ZLT_DB_MAIN);
        ZLT_HTTP_dbDropMac(ZLT_DB_MAIN);
        facade().resetTmpUserFuction();
        facade().addedUserFolderDatasOnly();
        QStringList rows = tableRows(ZLT_GetCurDB(ZLT_DB_MAIN));
        QDir thumbnails(artworkFolder() + QStringLiteral("/Users"));
        // Sorted by name, since a folder listing has no fixed order and the lines are compared by
        // position.
        for (const QString &name : thumbnails.entryList(QDir::Files, QDir::Name)) {
            QFile file(thumbnails.filePath(name));
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            // md5() takes text, and raw picture bytes would not survive the conversion to it.
            // Base64 is plain ASCII and keeps every byte distinct.
            rows.append(name + QLatin1Char(' ') + md5(QString::fromLatin1(file.readAll().toBase64())));
        }
        return rows;
    };
    const QStringList one = registerWith(1);
    // Put back before the checks, because a failing ASSERT leaves the test at once and would leave
    // the forced number behind.
    facade().setFolderReaderThreads(0);
    // 120 library songs, 3 slow ones, the untagged one, the FLAC and the noise file make 126. The
    // 15 songs reached twice add no rows here.
    ASSERT_EQ(one.filter(QStringLiteral("audio_tb|")).size(), 126) << "every file (one reached twice replaces its row)";
    // The 15 songs of the overlapping share add their resources again, which makes at least 141.
    ASSERT_GE(one.filter(QStringLiteral("res_tb|")).size(), 126 + 15) << "a resource for each reach";
    ASSERT_EQ(one.filter(QStringLiteral(".jpg ")).size(), 24 + 3 + 1) << "the covers, the slow ones and the FLAC's";
    for (int threads : {4, 3}) {
        const QStringList several = registerWith(threads);
        facade().setFolderReaderThreads(0);
        // Comparing the sizes first keeps the index below within both lists.
        ASSERT_EQ(several.size(), one.size()) << threads;
        for (qsizetype i = 0; i < one.size(); ++i)
            ASSERT_EQ(several[i].toStdString(), one[i].toStdString()) << threads << " readers, line " << i;
    }
}

// A scan writes the database it always wrote: every row of every table, in order, is compared
// with the rows kept in tests/mediahost/data (the scratch folder's path written as "<root>").
// Where a change of the scan means other rows, the file is written anew beside the test binary.
TEST_F(FolderRegistration, ScanWritesTheRowsItAlwaysWrote)
{
    MusicLibraryOptions options;
    options.files = 160;
    options.tracksPerAlbum = 4;
    options.albumsPerArtist = 2;
    options.coverSize = 16;
    ASSERT_EQ(writeMusicLibrary(music() + QStringLiteral("/lib"), options).size(), 160);
    song(QStringLiteral("0 untagged.mp3"));
    Tags flac;
    flac.title = QStringLiteral("flac");
    // A letter outside ASCII, so that the comparison also covers how such text is stored.
    flac.artist = QStringLiteral("Ärtist");
    flac.picture = pictureBytes(24, 24, "PNG");
    flac.pictureMime = QStringLiteral("image/png");
    ASSERT_TRUE(writeTaggedFile(musicFile(QStringLiteral("z/pic.flac")), Format::Flac, flac));
    scratch.write(QStringLiteral("music/0 noise.ogg"), QByteArray(5000, '\x5a'));
    share({music()});

    ASSERT_EQ(ZLT_Check_DBOpen(facade().generateDBfilePath().toUtf8().constData()), 0);
    skipDiskSyncs();
    // a full rebuild, whatever a scan before this one left
    ZLT_HTTP_DropFileDB(ZLT_DB_MAIN);
    ZLT_HTTP_dbDropMac(ZLT_DB_MAIN);
    facade().resetTmpUserFuction();
    facade().addedUserFolderDatasOnly();
    QStringList rows = tableRows(ZLT_GetCurDB(ZLT_DB_MAIN));
    // Only a lower bound that catches an empty or broken scan. The exact rows are settled by the
    // kept file below.
    ASSERT_GE(rows.filter(QStringLiteral("audio_tb|")).size(), 162);
    // Ids and file names are digests of paths: each digest of a path under the scratch folder is
    // written as the digest of the path with "<root>" in it, in the case it came in.
    const QString root = scratch.path();
    // Pairs of a digest and the readable text that replaces it. The scratch path differs between
    // runs, and so does every digest made from it, so raw rows could not be compared with a file.
    std::vector<std::pair<QString, QString>> digests;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    // The iterator lists what is below the root but not the root itself, so it is put in first.
    QStringList paths{root};
    while (it.hasNext())
        paths.append(it.next());
    for (const QString &path : paths) {
        const QString shown = QStringLiteral("<root>") + path.mid(root.size());
        // A folder may have been digested with or without its final "/", and the two digests have
        // nothing in common, so both are prepared.
        for (const QString &suffix : {QString(), QStringLiteral("/")}) {
            const QString name = QStringLiteral("md5(") + shown + suffix + QLatin1Char(')');
            digests.emplace_back(md5(path + suffix), name);
            // The replacement is lowered together with the digest, so the two cases stay apart in
            // the rows wherever the path holds a capital letter.
            digests.emplace_back(md5(path + suffix).toLower(), name.toLower());
        }
    }
    // Replacing the digest of a thumbnail's path brings in text that itself holds the song's
    // digest in the file name. If the song's pair was already passed in the list, only another
    // round can replace it.
    for (QString &row : rows) {
        // twice: a digest of a thumbnail's path holds the digest of its song's path
        for (int pass = 0; pass < 2; ++pass)
            for (const auto &[digest, name] : digests)
                row.replace(digest, name);
        row.replace(root, QStringLiteral("<root>"));
    }

    QFile kept(QStringLiteral(QM_TEST_SOURCE_DIR "/mediahost/data/folder-scan-rows.txt"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << kept.fileName().toStdString();
    // The file ends with a newline, which would otherwise give an empty last entry and a wrong
    // count.
    const QStringList expected = QString::fromUtf8(kept.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Writing the new rows does not make the test pass: the checks below still fail. The relative
    // name puts the file in the directory the test runs in.
    if (rows != expected) {
        QFile now(QStringLiteral("folder-scan-rows.txt"));
        if (now.open(QIODevice::WriteOnly))
            now.write(rows.join(QLatin1Char('\n')).toUtf8() + '\n');
    }
    // Checked first so that the loop can index both lists. The loop then stops at the first line
    // that differs, counted from 1 as in an editor.
    ASSERT_EQ(rows.size(), expected.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        ASSERT_EQ(rows[i].toStdString(), expected[i].toStdString()) << "line " << i + 1;
}
