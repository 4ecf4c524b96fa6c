// The manager over the real server and database across starts of the program: a scan whose disk
// fills up is reported and scanned again at the next start, and songs copied into a shared folder
// while the program is not running are listed after its next start. The stack refuses a
// loopback-only host, so this runs in the namespace with the veth pair; its private mount
// namespace lets the database live on a small file system of its own.

#include "ManagerFixture.h"
#include "MediaHostFixture.h"
#include "support/Netns.h"
#include "support/StderrLog.h"
#include "support/media/MusicLibrary.h"

#include <QDir>
#include <QFile>

#include <sys/mount.h>

using namespace qm::test;
using namespace qm::test::media;

namespace {

constexpr int kSongs = 400;

class LibraryStartsNetnsVeth : public MediaHostTest
{
protected:
    void SetUp() override
    {
        QM_REQUIRE_NETNS();
        MediaHostTest::SetUp();
        songs = writeMusicLibrary(music(), {.files = kSongs, .coverSize = 0});
        ASSERT_EQ(songs.size(), kSongs);
        qm::Defaults &store = qm::Defaults::standard();
        store.setBool(QStringLiteral("kDMSDIsFirstAppLaunch"), false);
        store.setInt(QStringLiteral("kSourceMediaType"), 1);
        store.setList(QStringLiteral("kQJDMSManagerMusicLibraryKey"), {music()});
    }
    void TearDown() override
    {
        quit();
        if (mounted)
            umount2(qPrintable(dbFolder()), MNT_DETACH);
        MediaHostTest::TearDown();
    }

    QString music() const { return scratch.path() + QStringLiteral("/music"); }

    // The program starts: a new manager, as the settings module makes it.
    void launch()
    {
        QJDMSManagerEnvironment env;
        env.isReachable = [] { return true; };
        env.sleepInhibitor = std::make_shared<FakeInhibitor>();
        env.arpTablePath = scratch.path() + QStringLiteral("/arp");
        env.globalCacheDirectory = scratch.path() + QStringLiteral("/cache");
        env.watchReachability = false;
        manager = QJDMSManager::create(env);
        settings = std::make_shared<RecordingSettingsDelegate>();
        manager->setDelegate(settings);
    }
    // The server starts as at every launch; true once its start has ended (well or not).
    bool start()
    {
        return manager->startDMS() && pumpUntil([this] { return settings->events.contains(QStringLiteral("updated")); },
                                                std::chrono::seconds(120)) &&
               drainQueues();
    }
    // The program quits: the server stops and the database is closed.
    void quit()
    {
        if (!manager)
            return;
        manager->stopEngineScheduleTimer(false, 0);
        manager.reset();
        drainQueues();
        ZLT_destoryDB();
    }
    int songCount() const { return ZLT_getAudio_tb_SongCount(qPrintable(dbFolder())); }
    bool rescanned() const { return settings->events.contains(QStringLiteral("startUpdating")); }

    QStringList songs;
    std::shared_ptr<QJDMSManager> manager;
    std::shared_ptr<RecordingSettingsDelegate> settings;
    bool mounted = false;
};

} // namespace

TEST_F(LibraryStartsNetnsVeth, AFullDiskIsReportedAndTheNextStartScansAgain)
{
    // The database's folder on a file system that a ballast file all but fills.
    ASSERT_TRUE(QDir().mkpath(dbFolder()));
    ASSERT_EQ(mount("tmpfs", qPrintable(dbFolder()), "tmpfs", 0, "size=8m"), 0) << strerror(errno);
    mounted = true;
    const QString ballast = dbFolder() + QStringLiteral("/ballast");
    {
        QFile file(ballast);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray block(7 * 1024 * 1024 + 512 * 1024, 'b');
        ASSERT_EQ(file.write(block), block.size());
    }

    StderrLog log;
    launch();
    ASSERT_TRUE(start());
    ASSERT_EQ(settings->errors.size(), 1u);
    EXPECT_EQ(settings->errors[0].code, kQJDMSDiskFullError);
    EXPECT_TRUE(settings->errors[0].localizedDescription().contains(QStringLiteral("disk is full")))
        << settings->errors[0].localizedDescription().toStdString();
    EXPECT_TRUE(log.text().contains(QStringLiteral("the disk of the media database is full"))) << log.text().toStdString();
    EXPECT_EQ(manager->currentStatus(), 0) << "a library cut short is not served as whole";
    EXPECT_FALSE(manager->isMusicLibraryUpdated());
    quit();
    EXPECT_LT(songCount(), kSongs);

    ASSERT_TRUE(QFile::remove(ballast)); // space freed while the program was closed
    launch();
    ASSERT_TRUE(start());
    EXPECT_TRUE(settings->errors.empty());
    EXPECT_EQ(manager->currentStatus(), 3);
    EXPECT_TRUE(manager->isMusicLibraryUpdated());
    quit();
    EXPECT_EQ(songCount(), kSongs);
}

TEST_F(LibraryStartsNetnsVeth, ASongCopiedInWhileStoppedIsListedAfterTheNextStart)
{
    launch();
    ASSERT_TRUE(start());
    ASSERT_EQ(manager->currentStatus(), 3);
    quit();
    ASSERT_EQ(songCount(), kSongs);

    launch();
    ASSERT_TRUE(start());
    EXPECT_FALSE(rescanned()) << "nothing changed: the database is served as it is";
    quit();

    const QString copy = QFileInfo(songs.last()).path() + QStringLiteral("/copied in.mp3");
    ASSERT_TRUE(QFile::copy(songs.first(), copy));
    launch();
    ASSERT_TRUE(start());
    EXPECT_TRUE(rescanned());
    EXPECT_EQ(manager->currentStatus(), 3);
    quit();
    EXPECT_EQ(songCount(), kSongs + 1);

    launch();
    ASSERT_TRUE(start());
    EXPECT_FALSE(rescanned()) << "the new song is in the database now";
    quit();
    EXPECT_EQ(songCount(), kSongs + 1);
}
