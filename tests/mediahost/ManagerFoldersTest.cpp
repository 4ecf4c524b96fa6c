// Shared folders of the media server, their watch and the content refresh.

#include "ManagerFixture.h"

#include "support/FakeClock.h"
#include "support/NotificationRecorder.h"

#include <QDir>
#include <QFileSystemWatcher>

namespace qm::test {
namespace {

class ManagerFoldersTest : public ManagerTest
{
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        makeManager();
    }
    QStringList alertTexts() const
    {
        QStringList texts;
        for (const QJDMSError &e : settings->alerts)
            texts << e.userInfo.value(QStringLiteral("kDMSErrorInformativeText")).toString();
        return texts;
    }
};

TEST_F(ManagerFoldersTest, InnerFoldersAreRefusedAndOuterOnesReplaceTheInner)
{
    ASSERT_TRUE(manager->addMusicLibraryPath(QStringLiteral("/Music/Rock")));
    EXPECT_FALSE(manager->addMusicLibraryPath(QStringLiteral("/Music/Rock/Live")));
    EXPECT_EQ(alertTexts(), QStringList({QStringLiteral("Upper folder is already set as a shared folder.")}));
    EXPECT_TRUE(manager->addMusicLibraryPath(QStringLiteral("/Music/Rockabilly")));
    EXPECT_TRUE(manager->addMusicLibraryPath(QStringLiteral("/Audio")));
    EXPECT_EQ(manager->musicLibraryPathList(),
              QStringList({QStringLiteral("/Audio"), QStringLiteral("/Music/Rock"), QStringLiteral("/Music/Rockabilly")}));
    EXPECT_TRUE(manager->addMusicLibraryPath(QStringLiteral("/Music")));
    EXPECT_EQ(manager->musicLibraryPathList(), QStringList({QStringLiteral("/Audio"), QStringLiteral("/Music")}));
    EXPECT_EQ(store->listValue(QStringLiteral("kQJDMSManagerMusicLibraryKey")),
              QVariantList({QStringLiteral("/Audio"), QStringLiteral("/Music")}));
    EXPECT_FALSE(store->boolValue(QStringLiteral("kQJDMSIsLibraryUpdated")));
    EXPECT_TRUE(manager->contentIsChanged());

    EXPECT_FALSE(manager->addMusicLibraryPath(QStringLiteral("/Music")));
    EXPECT_EQ(settings->alerts.size(), 2u);
    EXPECT_FALSE(manager->addMusicLibraryPath(QString()));
}

TEST_F(ManagerFoldersTest, FolderRelations)
{
    struct Case { const char *n, *e; int code; };
    const Case cases[] = {
        {"/Music", "/Music/Rock", 0}, {"/Music/Rock/Live", "/Music/Rock", 1}, {"/Music/Rock", "/Music/Rock/", 2},
        {"/Music/Rockabilly", "/Music/Rock", 3}, {"/Audio", "/Music", 3},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QJDMSManager::compareFolderPath(QString::fromUtf8(c.n), QString::fromUtf8(c.e)), c.code) << c.n << " " << c.e;
}

TEST_F(ManagerFoldersTest, FolderUrlsAreEscapedLocalhostUrls)
{
    manager->setMusicLibraryPathList({QStringLiteral("/Music/Rock & Roll"), QStringLiteral("/Musik/Ärzte")});
    const QList<QUrl> urls = manager->getMusicLibraryURLList();
    ASSERT_EQ(urls.size(), 2);
    EXPECT_TRUE(urls[0].toString(QUrl::FullyEncoded).startsWith(QStringLiteral("file://localhost/Music/Rock%20")));
    EXPECT_EQ(urls[0].host(), QStringLiteral("localhost"));
    EXPECT_EQ(urls[0].path(), QStringLiteral("/Music/Rock & Roll/"));
    EXPECT_EQ(urls[1].path(), QStringLiteral("/Musik/Ärzte/"));
}

TEST_F(ManagerFoldersTest, TheAddButtonIsOffAtTenFoldersAndOnAfterARemoval)
{
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(manager->addMusicLibraryPath(QStringLiteral("/Music/F%1").arg(i)));
    ASSERT_FALSE(loader->buttonStates.isEmpty());
    EXPECT_FALSE(loader->buttonStates.last());
    EXPECT_TRUE(manager->isSharedFoldersLimitReached());
    ASSERT_TRUE(manager->removeMusicLibraryPath(QStringLiteral("/Music/F3")));
    EXPECT_TRUE(loader->buttonStates.last());
    EXPECT_EQ(store->listValue(QStringLiteral("kQJDMSManagerMusicLibraryKey")).size(), 9);
}

TEST_F(ManagerFoldersTest, ARefusedFolderListIsTakenBack)
{
    ASSERT_TRUE(manager->addMusicLibraryPath(QStringLiteral("/Music/A")));
    facade->pathListResult = 1;
    EXPECT_FALSE(manager->addMusicLibraryPath(QStringLiteral("/Music/B")));
    EXPECT_EQ(manager->musicLibraryPathList(), QStringList({QStringLiteral("/Music/A")}));
    EXPECT_EQ(store->listValue(QStringLiteral("kQJDMSManagerMusicLibraryKey")), QVariantList({QStringLiteral("/Music/A")}));
    EXPECT_FALSE(manager->contentIsChanged());
}

class ManagerWatchTest : public ManagerFoldersTest
{
protected:
    void shareScratchTree(int contentType)
    {
        root = scratch.path() + QStringLiteral("/music");
        QDir().mkpath(root + QStringLiteral("/Rock"));
        ASSERT_TRUE(manager->addMusicLibraryPath(root));
        store->setBool(QStringLiteral("kDMSDIsFirstAppLaunch"), false);
        manager->setRegisteredContentType(contentType);
        startAndSettle();
        facade->clearCalls();
    }
    // Lets the watch's events arrive (they come from the kernel, in real time), for a check that
    // nothing follows them.
    void letEventsArrive() { pumpUntil([] { return false; }, std::chrono::milliseconds(300)); }
    // Lets the change of `folder` reach the manager: a watch of the test's own hears it from the
    // kernel at the same moment as the manager's, so once it has, one more turn delivers the
    // manager's too.
    void waitForChangeOf(QFileSystemWatcher &own)
    {
        bool changed = false;
        const auto heard = QObject::connect(&own, &QFileSystemWatcher::directoryChanged, [&changed] { changed = true; });
        EXPECT_TRUE(pumpUntil([&] { return changed; }));
        QObject::disconnect(heard);
        pumpMainQueue();
    }
    QString root;
};

TEST_F(ManagerWatchTest, ABurstInANewSubSubFolderGivesOneRefreshAfterTheLatency)
{
    FakeClock clock;
    shareScratchTree(1);
    ASSERT_TRUE(manager->isWatching());
    const QString deep = root + QStringLiteral("/Rock/New/Deeper");
    QDir().mkpath(deep);
    ASSERT_TRUE(pumpUntil([&] { return manager->watchedFolders().contains(deep); }));
    QFileSystemWatcher own({deep});
    for (int i = 0; i < 20; ++i)
        scratch.write(QStringLiteral("music/Rock/New/Deeper/song%1.mp3").arg(i), "x");
    waitForChangeOf(own);
    clock.advance(std::chrono::milliseconds(900));
    ASSERT_TRUE(drainQueues());
    EXPECT_EQ(facade->refreshCount(), 0);
    clock.advance(std::chrono::milliseconds(200));
    ASSERT_TRUE(drainQueues());
    EXPECT_EQ(facade->refreshCount(), 1);
    clock.advance(std::chrono::milliseconds(5000));
    ASSERT_TRUE(drainQueues());
    EXPECT_EQ(facade->refreshCount(), 1);
}

TEST_F(ManagerWatchTest, ITunesOnlyIsNotWatched)
{
    FakeClock clock;
    shareScratchTree(2);
    manager->restartFSEventStream();
    EXPECT_FALSE(manager->isWatching());
    scratch.write(QStringLiteral("music/Rock/song.mp3"), "x");
    letEventsArrive();
    clock.advance(std::chrono::milliseconds(2000));
    ASSERT_TRUE(drainQueues());
    EXPECT_EQ(facade->refreshCount(), 0);
}

TEST_F(ManagerWatchTest, RestartingTheWatchTwiceLeavesOneAndRemovedFoldersAreDropped)
{
    shareScratchTree(3);
    const QString other = scratch.path() + QStringLiteral("/other");
    QDir().mkpath(other + QStringLiteral("/Jazz"));
    ASSERT_TRUE(manager->addMusicLibraryPath(other));
    manager->restartFSEventStream();
    manager->restartFSEventStream();
    QStringList watched = manager->watchedFolders();
    watched.sort();
    EXPECT_EQ(watched, QStringList({root, root + QStringLiteral("/Rock"), other, other + QStringLiteral("/Jazz")}));
    ASSERT_TRUE(manager->removeMusicLibraryPath(other));
    watched = manager->watchedFolders();
    watched.sort();
    EXPECT_EQ(watched, QStringList({root, root + QStringLiteral("/Rock")}));
}

class ManagerRefreshTest : public ManagerFoldersTest
{
protected:
    void SetUp() override
    {
        ManagerFoldersTest::SetUp();
        startAndSettle();
        facade->clearCalls();
    }
};

TEST_F(ManagerRefreshTest, LibrarySpeakersArePausedBeforeTheRefreshAndDoneIsPosted)
{
    NotificationRecorder done({QStringLiteral("kDMSRefreshContentsDone")});
    facade->blockRefresh = true;
    manager->refreshContents();
    ASSERT_TRUE(pumpUntil([this] { return facade->refreshesRunning() == 1; }));
    EXPECT_EQ(pauses, QList<int>({0})) << "paused before the first refresh began";
    EXPECT_EQ(done.count(), 0);
    EXPECT_TRUE(manager->refreshContentsInProgress());

    // A folder added meanwhile, and two more asks: exactly one more refresh, after this one.
    ASSERT_TRUE(manager->addMusicLibraryPath(QStringLiteral("/Music/New")));
    manager->refreshContents();
    ASSERT_TRUE(pumpMainQueue());
    facade->release();
    ASSERT_TRUE(pumpUntil([this] { return facade->refreshesRunning() == 1 && facade->refreshCount() == 1; }));
    EXPECT_EQ(facade->lastPathList(), QList<QUrl>({QUrl(QStringLiteral("file://localhost/Music/New/"))}));
    facade->release();
    ASSERT_TRUE(pumpUntil([this] { return facade->refreshCount() == 2; }));
    ASSERT_TRUE(drainQueues());
    EXPECT_EQ(facade->refreshCount(), 2);
    EXPECT_EQ(facade->maxConcurrentRefreshes(), 1);
    EXPECT_EQ(done.count(), 2);
    EXPECT_EQ(loader->events, QStringList({QStringLiteral("show"), QStringLiteral("hide"), QStringLiteral("show"),
                                           QStringLiteral("hide")}));
    EXPECT_FALSE(manager->refreshContentsInProgress());
}

TEST_F(ManagerRefreshTest, NothingHappensWhileTheServerIsStopped)
{
    NotificationRecorder done({QStringLiteral("kDMSRefreshContentsDone")});
    manager->stopEngineScheduleTimer(false, 0);
    manager->refreshContents();
    ASSERT_TRUE(drainQueues());
    EXPECT_EQ(facade->refreshCount(), 0);
    EXPECT_TRUE(pauses.isEmpty());
    EXPECT_EQ(done.count(), 0);
}

} // namespace
} // namespace qm::test
