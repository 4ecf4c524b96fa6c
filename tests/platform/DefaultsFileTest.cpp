// The store's file on disk: one that was spoiled is kept aside and the store starts empty; a
// process killed while it writes leaves the old file or the new one, never a part.
#include "platform/Defaults.h"
#include "support/StderrLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

using qm::Defaults;
using qm::test::StderrLog;

namespace {

const QString kUuidKey = QStringLiteral("DMS_UUID_KEY");
const QString kFoldersKey = QStringLiteral("kQJDMSManagerMusicLibraryKey");

// What the store writes for the server's identity and its shared folders.
QByteArray wholeStoreFile(const QString &dir)
{
    const QString path = dir + QStringLiteral("/whole.ini");
    {
        // The block ends the store's life before the file is read, and sync has to succeed first
        // so that the bytes on disk are complete.
        Defaults store(path);
        store.setText(kUuidKey, QStringLiteral("12345678-9abc-def0-1234-56789abcdef0"));
        store.setList(kFoldersKey, {QStringLiteral("/home/me/Music"), QStringLiteral("/home/me/More music")});
        // A leading "@" needs escaping, because QSettings also uses it to open typed values such
        // as @Variant(.
        store.setText(QStringLiteral("zz last"), QStringLiteral("@at the start"));
        EXPECT_TRUE(store.sync());
    }
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// False if the file can't be opened or takes fewer bytes than given. The bytes are flushed when
// the file object closes on return.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Looks for directories and hidden entries as well as files, since a directory in the settings
// file's place is set aside too.
QStringList keptAside(const QString &dir)
{
    return QDir(dir).entryList({QStringLiteral("Quillmesh.ini.damaged-*")}, QDir::AllEntries | QDir::Hidden | QDir::System);
}

} // namespace

TEST(DefaultsFile, ASpoiledFileIsKeptAsideLoggedAndTheStoreStartsEmpty)
{
    QTemporaryDir scratch;
    const QByteArray whole = wholeStoreFile(scratch.path());
    // One case below cuts the file relative to this marker. Were it absent, indexOf would give -1
    // and the cut would fall at byte 19, testing something else.
    ASSERT_TRUE(whole.contains("@Variant(")) << whole.constData();
    // Filled by a formula and not by chance, so each run sees the same garbage: the first two
    // bytes are 13 and 151.
    QByteArray random(4096, '\0');
    for (int i = 0; i < random.size(); ++i)
        random[i] = char((i * 7919 + 13) % 251);
    const struct {
        const char *what;
        std::function<bool(const QString &)> spoil;
    } cases[] = {
        {"garbage", [&](const QString &p) { return writeBytes(p, random); }},
        {"text that is not settings", [](const QString &p) { return writeBytes(p, "hello\nworld\n"); }},
        {"empty", [](const QString &p) { return writeBytes(p, ""); }},
        {"NUL-filled", [](const QString &p) { return writeBytes(p, QByteArray(2048, '\0')); }},
        {"a directory", [](const QString &p) { return QDir().mkpath(p + QStringLiteral("/inside")); }},
        {"cut inside the folder list", [&](const QString &p) {
             // Keeps the nine characters of the marker and eleven bytes after it, so the file
             // stops in the middle of a value.
             return writeBytes(p, whole.left(whole.indexOf("@Variant(") + 20));
         }},
        {"cut at the end of its last line",
         [&](const QString &p) { return writeBytes(p, whole.left(whole.size() - 1)); }},
        {"NUL-filled at the end", [&](const QString &p) { return writeBytes(p, whole + QByteArray(512, '\0')); }},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a directory of its own, so the count of files kept aside below belongs to
        // that case alone.
        const QString dir = scratch.filePath(QString::number(n++));
        ASSERT_TRUE(QDir().mkpath(dir));
        const QString path = dir + QStringLiteral("/Quillmesh.ini");
        ASSERT_TRUE(c.spoil(path));
        QByteArray before;
        // A directory can't be opened as a file, so before stays empty for that case and the check
        // further down looks at its contents instead.
        if (QFile file(path); file.open(QIODevice::ReadOnly))
            before = file.readAll();
        const bool wasDirectory = QFileInfo(path).isDir();

        // Created ahead of the store, so that what is logged while the store opens is caught.
        StderrLog log;
        {
            Defaults store(path);
            // Some of the damaged files still contain this key in readable form, such as the one
            // with NULs added at the end. Nothing may be salvaged from them.
            EXPECT_FALSE(store.contains(kUuidKey));
            EXPECT_TRUE(store.listValue(kFoldersKey).isEmpty()) << "nothing read from what is left";
            store.setText(kUuidKey, QStringLiteral("new"));
            EXPECT_TRUE(store.sync()) << "the store writes its file again";
        }
        const QStringList aside = keptAside(dir);
        ASSERT_EQ(aside.size(), 1) << QDir(dir).entryList().join(QLatin1Char(' ')).toStdString();
        const QString kept = dir + QLatin1Char('/') + aside[0];
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^Quillmesh\\.ini\\.damaged-\\d{8}-\\d{6}$")).match(aside[0]).hasMatch())
            << aside[0].toStdString();
        if (wasDirectory) {
            // The directory has to be moved with what it holds, not replaced by an empty one.
            EXPECT_TRUE(QFileInfo::exists(kept + QStringLiteral("/inside")));
        } else {
            QFile file(kept);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), before) << "kept as it was";
        }
        EXPECT_TRUE(log.text().contains(QStringLiteral("kept as ") + kept)) << log.text().toStdString();

        // The file written since is whole: it opens as it is.
        EXPECT_EQ(Defaults(path).textValue(kUuidKey), QStringLiteral("new"));
        // Still one: opening the rewritten file must not set it aside as well.
        EXPECT_EQ(keptAside(dir).size(), 1);
    }
}

TEST(DefaultsFile, AWholeFileOpensAsItIs)
{
    QTemporaryDir scratch;
    const QString dir = scratch.filePath(QStringLiteral("whole"));
    ASSERT_TRUE(QDir().mkpath(dir));
    // Has the same file name as in the damage test, because keptAside matches on that name and
    // would find nothing under another one.
    const QString path = dir + QStringLiteral("/Quillmesh.ini");
    ASSERT_TRUE(writeBytes(path, wholeStoreFile(scratch.path())));
    StderrLog log;
    Defaults store(path);
    EXPECT_EQ(store.textValue(kUuidKey), QStringLiteral("12345678-9abc-def0-1234-56789abcdef0"));
    EXPECT_EQ(store.listValue(kFoldersKey).size(), 2);
    EXPECT_EQ(store.textValue(QStringLiteral("zz last")), QStringLiteral("@at the start"));
    EXPECT_TRUE(keptAside(dir).isEmpty());
    // Opening a sound file must not log a message about it either.
    EXPECT_FALSE(log.text().contains(QStringLiteral("Settings file"))) << log.text().toStdString();
    // No file at all is simply an empty store.
    EXPECT_FALSE(Defaults(dir + QStringLiteral("/absent.ini")).contains(kUuidKey));
    EXPECT_TRUE(keptAside(dir).isEmpty());
}

TEST(DefaultsFile, AKillDuringAWriteLeavesTheOldOrTheNewFileWhole)
{
    QTemporaryDir scratch;
    const QString path = scratch.filePath(QStringLiteral("Quillmesh.ini"));
    constexpr int kKeys = 200;
    // Every value of a write carries its generation: a file mixing two writes shows.
    const auto valueOf = [](int generation, int key) {
        // For generation 3 and key 7 this gives "3:7:" followed by 600 times "d". With 200 keys a
        // write exceeds 120,000 characters, which gives the kill a fair chance to land inside one.
        return QStringLiteral("%1:%2:").arg(generation).arg(key) + QString(600, QChar(u'a' + generation % 26));
    };
    int lastGeneration = 0;
    for (int round = 0; round < 12; ++round) {
        // The child sends one byte through this pipe after each finished write, which lets the
        // parent count whole writes without touching the file.
        int written[2];
        ASSERT_EQ(pipe(written), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(written[0]);
            Defaults store(path);
            // Has no end of its own: the child leaves through the parent's kill, or through _exit,
            // which skips the test program's exit handlers that the fork copied.
            for (int generation = lastGeneration + 1;; ++generation) {
                for (int key = 0; key < kKeys; ++key)
                    store.setText(QStringLiteral("key %1").arg(key), valueOf(generation, key));
                store.setInt(QStringLiteral("generation"), generation);
                // The byte follows a successful sync, so each byte the parent reads stands for a
                // generation already on disk.
                if (!store.sync() || write(written[1], "w", 1) != 1)
                    _exit(2);
            }
        }
        // With the parent's copy of the write end closed, a child that dies early ends the pipe,
        // and the read returns at once instead of waiting out the timeout.
        close(written[1]);
        // The kill lands at a different point of a write each round: after 1 to 3 whole ones.
        int seen = 0;
        // Rounds 0, 1 and 2 wait for one, two and three bytes, and then the pattern repeats.
        for (char byte = 0; seen < 1 + round % 3; ++seen) {
            pollfd wait = {written[0], POLLIN, 0};
            if (poll(&wait, 1, 60000) != 1 || read(written[0], &byte, 1) != 1)
                break;
        }
        // SIGKILL can't be caught, so the child gets no chance to finish or tidy up its write.
        kill(child, SIGKILL);
        int status = 0;
        // Waits until the child is really gone, so that the store opened below is the file's sole
        // user.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        close(written[0]);
        // Checked after the kill and the wait, so that a failing round leaves no child behind.
        ASSERT_EQ(seen, 1 + round % 3) << "the child did not write";

        StderrLog log;
        Defaults store(path);
        EXPECT_TRUE(keptAside(scratch.path()).isEmpty()) << "round " << round << ": " << log.text().toStdString();
        const int generation = store.intValue(QStringLiteral("generation"));
        // If the last round ended at 5 and two bytes came, generations 6 and 7 were written, so at
        // least 7 is expected. It may be higher, as the child kept writing until the kill.
        EXPECT_GE(generation, lastGeneration + seen) << "round " << round;
        // Each value has to match the one stored generation, so a file that mixes two writes fails
        // at the first stray key.
        for (int key = 0; key < kKeys; ++key)
            ASSERT_EQ(store.textValue(QStringLiteral("key %1").arg(key)), valueOf(generation, key))
                << "round " << round << " key " << key;
        lastGeneration = generation;
    }
}
