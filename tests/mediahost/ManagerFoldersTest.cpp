// Shared folders of the media server, their watch and the content refresh.

#include "ManagerFixture.h"

#include "support/FakeClock.h"
#include "support/NotificationRecorder.h"

#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>

#include <unistd.h>

#include <functional>

namespace qm::test {
namespace {

// Starts with a manager that has no folders and a server that is not started, so these tests see
// the folder list alone.
class ManagerFoldersTest : public ManagerTest
{
protected:
    void SetUp() override
    {
        // The base comes first: makeManager() needs the store that it creates.
        ManagerTest::SetUp();
        makeManager();
    }
    // The informative text of the alerts in the order they were shown; an alert without that key
    // gives an empty string.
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
    // The first folder is the outer one for the next line: /Music/Rock/Live lies inside it, so it
    // is refused with an alert and the list stays as it was.
    ASSERT_TRUE(manager->addMusicLibraryPath(QStringLiteral("/Music/Rock")));
    EXPECT_FALSE(manager->addMusicLibraryPath(QStringLiteral("/Music/Rock/Live")));
    EXPECT_EQ(alertTexts(), QStringList({QStringLiteral("Upper folder is already set as a shared folder.")}));
    // Shares its first letters with /Music/Rock but is a sibling, so a plain prefix comparison
    // would refuse it wrongly.
    EXPECT_TRUE(manager->addMusicLibraryPath(QStringLiteral("/Music/Rockabilly")));
    EXPECT_TRUE(manager->addMusicLibraryPath(QStringLiteral("/Audio")));
    // The list comes back sorted, not in the order of adding: /Audio was added last and stands
    // first.
    EXPECT_EQ(manager->musicLibraryPathList(),
              QStringList({QStringLiteral("/Audio"), QStringLiteral("/Music/Rock"), QStringLiteral("/Music/Rockabilly")}));
    // /Music holds both Rock and Rockabilly, so one add takes two entries out and puts one in;
    // /Audio is unrelated and stays.
    EXPECT_TRUE(manager->addMusicLibraryPath(QStringLiteral("/Music")));
    EXPECT_EQ(manager->musicLibraryPathList(), QStringList({QStringLiteral("/Audio"), QStringLiteral("/Music")}));
    EXPECT_EQ(store->listValue(QStringLiteral("kQJDMSManagerMusicLibraryKey")),
              QVariantList({QStringLiteral("/Audio"), QStringLiteral("/Music")}));
    // A changed folder list makes the database out of date, which is kept in the store as well as
    // in contentIsChanged().
    EXPECT_FALSE(store->boolValue(QStringLiteral("kQJDMSIsLibraryUpdated")));
    EXPECT_TRUE(manager->contentIsChanged());

    // The same folder again is refused with an alert, the second one after that for
    // /Music/Rock/Live. An empty path is refused too.
    EXPECT_FALSE(manager->addMusicLibraryPath(QStringLiteral("/Music")));
    EXPECT_EQ(settings->alerts.size(), 2u);
    EXPECT_FALSE(manager->addMusicLibraryPath(QString()));
}

TEST_F(ManagerFoldersTest, FolderRelations)
{
    // The code tells how `n` lies to `e`: 0 when n is the outer folder, 1 when it is the inner
    // one, 2 when they are the same apart from a closing slash, 3 when neither holds the other.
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
    // One path has a space and an ampersand, the other a letter outside ASCII. path() gives the
    // decoded form, so these checks show that nothing is lost in the escaping, and that a closing
    // slash is added.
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
    // F0 to F9 are siblings, so none is refused as an inner folder and the tenth add reaches the
    // limit.
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(manager->addMusicLibraryPath(QStringLiteral("/Music/F%1").arg(i)));
    ASSERT_FALSE(loader->buttonStates.isEmpty());
    // The last state is what the button shows in the end; the states reported on the way to ten
    // are not checked.
    EXPECT_FALSE(loader->buttonStates.last());
    EXPECT_TRUE(manager->isSharedFoldersLimitReached());
    // Nine folders remain, which is below the limit, so the button is reported as enabled again
    // and the store holds the shorter list.
    ASSERT_TRUE(manager->removeMusicLibraryPath(QStringLiteral("/Music/F3")));
    EXPECT_TRUE(loader->buttonStates.last());
    EXPECT_EQ(store->listValue(QStringLiteral("kQJDMSManagerMusicLibraryKey")).size(), 9);
}

TEST_F(ManagerFoldersTest, ARefusedFolderListIsTakenBack)
{
    ASSERT_TRUE(manager->addMusicLibraryPath(QStringLiteral("/Music/A")));
    // From here the facade refuses the list, so the add has to undo what it did: B must be missing
    // from the manager's list and from the store, while A stays in both.
    facade->pathListResult = 1;
    EXPECT_FALSE(manager->addMusicLibraryPath(QStringLiteral("/Music/B")));
    EXPECT_EQ(manager->musicLibraryPathList(), QStringList({QStringLiteral("/Music/A")}));
    EXPECT_EQ(store->listValue(QStringLiteral("kQJDMSManagerMusicLibraryKey")), QVariantList({QStringLiteral("/Music/A")}));
    // False although A was taken before: after the refused add no change is left waiting.
    EXPECT_FALSE(manager->contentIsChanged());
}

class ManagerWatchTest : public ManagerFoldersTest
{
protected:
    // Shares a real folder with one sub-folder and starts the server on it. With type 1 or 3 the
    // folders are watched, with type 2 they are not.
    void shareScratchTree(int contentType)
    {
        root = scratch.path() + QStringLiteral("/music");
        // The folders exist before they are shared, so the watch has something real to attach to
        // when the server starts.
        QDir().mkpath(root + QStringLiteral("/Rock"));
        ASSERT_TRUE(manager->addMusicLibraryPath(root));
        store->setBool(QStringLiteral("kDMSDIsFirstAppLaunch"), false);
        manager->setRegisteredContentType(contentType);
        startAndSettle();
        // Forgets the recorded calls of the start. The refresh counter is not reset by this, so a
        // test that expects 0 also shows that the start made no refresh.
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
        // The caller must make its own watcher before it changes the folder, or the change goes
        // unheard. The connection can follow the change, because the watcher emits when the main
        // queue turns.
        bool changed = false;
        const auto heard = QObject::connect(&own, &QFileSystemWatcher::directoryChanged, [&changed] { changed = true; });
        EXPECT_TRUE(pumpUntil([&] { return changed; }));
        // The lambda refers to the local `changed`, and the watcher outlives this function: left
        // connected, a later event would write to a variable that is gone.
        QObject::disconnect(heard);
        pumpMainQueue();
    }
    QString root;
};

TEST_F(ManagerWatchTest, ABurstInANewSubSubFolderGivesOneRefreshAfterTheLatency)
{
    // In place before the server and the watch start, so that the latency runs on this clock and
    // moves just when the test advances it.
    FakeClock clock;
    shareScratchTree(1);
    ASSERT_TRUE(manager->isWatching());
    const QString deep = root + QStringLiteral("/Rock/New/Deeper");
    QDir().mkpath(deep);
    // Neither New nor Deeper existed when the watch began. Files written before Deeper is watched
    // could go unnoticed, so the test waits until it is.
    ASSERT_TRUE(pumpUntil([&] { return manager->watchedFolders().contains(deep); }));
    QFileSystemWatcher own({deep});
    // The clock stands still during all twenty writes, so the whole burst falls at one moment of
    // fake time.
    for (int i = 0; i < 20; ++i)
        scratch.write(QStringLiteral("music/Rock/New/Deeper/song%1.mp3").arg(i), "x");
    waitForChangeOf(own);
    // The latency is bracketed: nothing at 900 ms, one refresh at 1100 ms. The 5000 ms after that
    // show that no second refresh was left waiting from the same burst.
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
    // Even an explicit restart must not bring up a watch while the content type is 2.
    manager->restartFSEventStream();
    EXPECT_FALSE(manager->isWatching());
    scratch.write(QStringLiteral("music/Rock/song.mp3"), "x");
    // Real time for the kernel's events, then 2000 ms of fake time, well past the point where a
    // watched change gives its refresh. Without both, a count of 0 would prove nothing.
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
    // If the second restart kept the first watch, the folders would be listed twice and the
    // comparison below would fail on the longer list.
    manager->restartFSEventStream();
    manager->restartFSEventStream();
    QStringList watched = manager->watchedFolders();
    // Sorted because the order of the watched folders is not part of what is tested. The
    // sub-folders belong to the list, as the watch covers the tree and not just its top.
    watched.sort();
    EXPECT_EQ(watched, QStringList({root, root + QStringLiteral("/Rock"), other, other + QStringLiteral("/Jazz")}));
    // No restart follows: removing a folder has to drop it and its sub-folder from the watch by
    // itself.
    ASSERT_TRUE(manager->removeMusicLibraryPath(other));
    watched = manager->watchedFolders();
    watched.sort();
    EXPECT_EQ(watched, QStringList({root, root + QStringLiteral("/Rock")}));
}

// Starts the server with no shared folder and clears the recorded calls, so what a test then sees
// comes from its own refreshes.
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
    // Holds the refresh open, which gives the test a steady point at which to look at the state in
    // between.
    facade->blockRefresh = true;
    manager->refreshContents();
    // The wait is needed because refreshContents() returns before the facade's refresh is over.
    ASSERT_TRUE(pumpUntil([this] { return facade->refreshesRunning() == 1; }));
    EXPECT_EQ(pauses, QList<int>({0})) << "paused before the first refresh began";
    // The notification belongs to the end of a refresh, so it must not be out while the first is
    // still held.
    EXPECT_EQ(done.count(), 0);
    EXPECT_TRUE(manager->refreshContentsInProgress());

    // A folder added meanwhile, and two more asks: exactly one more refresh, after this one.
    ASSERT_TRUE(manager->addMusicLibraryPath(QStringLiteral("/Music/New")));
    manager->refreshContents();
    // Gives the main queue a turn, so that what was asked for during the refresh is taken in
    // before that refresh may end.
    ASSERT_TRUE(pumpMainQueue());
    facade->release();
    ASSERT_TRUE(pumpUntil([this] { return facade->refreshesRunning() == 1 && facade->refreshCount() == 1; }));
    EXPECT_EQ(facade->lastPathList(), QList<QUrl>({QUrl(QStringLiteral("file://localhost/Music/New/"))}));
    // The first release was used up by the first refresh, and blocking is still on, so the second
    // needs one of its own.
    facade->release();
    ASSERT_TRUE(pumpUntil([this] { return facade->refreshCount() == 2; }));
    ASSERT_TRUE(drainQueues());
    EXPECT_EQ(facade->refreshCount(), 2);
    // Two refreshes in all and not more than one at a time: what was asked for meanwhile was put
    // together and run afterwards, not beside the first.
    EXPECT_EQ(facade->maxConcurrentRefreshes(), 1);
    EXPECT_EQ(done.count(), 2);
    // The loader is hidden between the two refreshes, so its events come in pairs, one pair for a
    // refresh.
    EXPECT_EQ(loader->events, QStringList({QStringLiteral("show"), QStringLiteral("hide"), QStringLiteral("show"),
                                           QStringLiteral("hide")}));
    EXPECT_FALSE(manager->refreshContentsInProgress());
}

TEST_F(ManagerRefreshTest, NothingHappensWhileTheServerIsStopped)
{
    NotificationRecorder done({QStringLiteral("kDMSRefreshContentsDone")});
    manager->stopEngineScheduleTimer(false, 0);
    // The request is dropped as a whole: the speakers are not paused and no done is posted, so a
    // listener must not count on an answer while the server is stopped.
    manager->refreshContents();
    ASSERT_TRUE(drainQueues());
    EXPECT_EQ(facade->refreshCount(), 0);
    EXPECT_TRUE(pauses.isEmpty());
    EXPECT_EQ(done.count(), 0);
}

TEST_F(ManagerRefreshTest, ARefreshTheDiskCannotTakeStopsTheServerAndSaysWhy)
{
    // Marks the library current first; otherwise the later check that it is out of date would hold
    // without the refresh having done anything.
    manager->methodCallResponse(0); // the start's registration finished
    ASSERT_TRUE(manager->isMusicLibraryUpdated());
    for (const int code : {kQJDMSDiskFullError, kQJDMSWriteFailedError}) {
        SCOPED_TRACE(code);
        // Cleared so that the wait below ends on this round's error and not on the one before.
        settings->errors.clear();
        // The round before ended with the server stopped, and a refresh does nothing then.
        facade->setRunning(true);
        facade->refreshResult = code;
        // The counter runs on over both rounds, so the check is against its value at the start of
        // the round.
        const int before = facade->refreshCount();
        manager->refreshContents();
        ASSERT_TRUE(pumpUntil([this] { return !settings->errors.empty(); }));
        // Lets a possible second attempt or second report come out before the counts are checked.
        ASSERT_TRUE(drainQueues());
        ASSERT_EQ(settings->errors.size(), 1u);
        EXPECT_EQ(settings->errors[0].code, code);
        EXPECT_EQ(settings->errors[0].localizedDescription(), QJDMSManager::errorWithResult(code).localizedDescription());
        EXPECT_FALSE(facade->running()) << "part of the library is not served as the whole";
        EXPECT_EQ(manager->currentStatus(), 0);
        EXPECT_FALSE(manager->isMusicLibraryUpdated()) << "the next start scans again";
        EXPECT_EQ(facade->refreshCount(), before + 1) << "asked once: a second try would not fit either";
    }
}

// The stamp of the shared folders against the one of the last registration: a start that would
// reuse the database registers again when a song came or went while the program was not running.
class ManagerReuseTest : public ManagerTest
{
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        // The files and the settings are laid down before the manager is made, as an earlier run
        // would have left them.
        root = scratch.path() + QStringLiteral("/music");
        for (const char *file : {"Rock/Live/a.mp3", "Rock/b.mp3", "Jazz/c.mp3"})
            scratch.write(QStringLiteral("music/") + QLatin1String(file), "x");
        store->setBool(QStringLiteral("kDMSDIsFirstAppLaunch"), false);
        store->setInt(QStringLiteral("kSourceMediaType"), 1);
        store->setList(QStringLiteral("kQJDMSManagerMusicLibraryKey"), {root});
        // Last of the preparations: the stamp has to cover the three files and match the folder
        // list and content type just stored.
        markLibraryCurrent({root}, 1);
        makeManager();
    }
    // The mode of the next start, and whether the settings window heard that the library updates.
    QString nextStart()
    {
        // Clears both records, so the result describes this start alone. Mode 2 reuses the
        // database and mode 1 registers again; a registering start gives "Start 1 updating". Two
        // starts in one go would show as "Start 1,Start 2".
        facade->clearCalls();
        settings->events.clear();
        EXPECT_TRUE(manager->startDMS());
        EXPECT_TRUE(drainQueues());
        const QStringList starts = facade->callsNamed(QStringLiteral("Start"));
        // Stopped after the calls were read, so the next use is again a start from a stopped
        // server. A registration is not reported as finished here; that is left to the test.
        manager->stopEngineScheduleTimer(false, 0);
        return starts.join(QLatin1Char(',')) +
               (settings->events.contains(QStringLiteral("startUpdating")) ? QStringLiteral(" updating") : QString());
    }
    QString root;
};

TEST_F(ManagerReuseTest, AStartRegistersAgainWhenTheFoldersChangedWhileClosed)
{
    // Twice, to show that a start which reuses the database does not spoil the stamp for the one
    // after it.
    EXPECT_EQ(nextStart(), QStringLiteral("Start 2")) << "nothing changed";
    EXPECT_EQ(nextStart(), QStringLiteral("Start 2"));
    // The order matters, as the cases work on one tree: b.mp3 is copied before it is renamed, and
    // the Pop that the last case removes is made by the one before.
    const struct
    {
        const char *what;
        std::function<bool()> change;
    } cases[] = {
        {"a song copied into a sub-folder", [&] { return QFile::copy(root + "/Rock/b.mp3", root + "/Rock/Live/d.mp3"); }},
        {"a song removed", [&] { return QFile::remove(root + "/Jazz/c.mp3"); }},
        {"a song renamed", [&] { return QFile::rename(root + "/Rock/b.mp3", root + "/Rock/e.mp3"); }},
        {"a folder added", [&] { return QDir().mkpath(root + "/Pop"); }},
        {"a folder removed", [&] { return QDir(root + "/Pop").removeRecursively(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.change());
        EXPECT_EQ(nextStart(), QStringLiteral("Start 1 updating"));
        // The start alone does not make the library current. Marking it here would let a start
        // that is cut short pass for a complete one.
        EXPECT_FALSE(manager->isMusicLibraryUpdated()) << "out of date until the registration finishes";
        // Stands for the report of a finished registration. It stores the new state, so the next
        // start finds the folders unchanged and uses mode 2.
        manager->methodCallResponse(0); // the registration of that start finished
        EXPECT_EQ(nextStart(), QStringLiteral("Start 2")) << "the registration took the change in";
    }
}

TEST_F(ManagerReuseTest, ARegistrationThatDidNotFinishIsMadeAgain)
{
    // A first start that ends before its registration does (a kill, a full disk) leaves the
    // library out of date on disk: the next start registers, and so does the one after it.
    store->setBool(kQJDMSIsLibraryUpdated, false);
    EXPECT_EQ(nextStart(), QStringLiteral("Start 1 updating"));
    // A second Defaults on the same file sees what was written to disk, which is what a new
    // process would find.
    EXPECT_EQ(qm::Defaults(store->filePath()).boolValue(kQJDMSIsLibraryUpdated), false);
    EXPECT_EQ(nextStart(), QStringLiteral("Start 1 updating"));
    manager->methodCallResponse(0);
    EXPECT_EQ(nextStart(), QStringLiteral("Start 2"));

    // A failed registration is an error of the start: said, and nothing marked current.
    store->setBool(kQJDMSIsLibraryUpdated, false);
    // One failing result: the next start takes it, and the one after that gets 0 again.
    facade->startResults = {kQJDMSDiskFullError};
    // The mode still shows because the fake records the call before it answers.
    EXPECT_EQ(nextStart(), QStringLiteral("Start 1 updating"));
    ASSERT_EQ(settings->errors.size(), 1u);
    EXPECT_EQ(settings->errors[0].code, kQJDMSDiskFullError);
    EXPECT_EQ(settings->errors[0].localizedDescription(),
              QStringLiteral("Database Error (the disk is full: the music library could not be saved)"));
    EXPECT_EQ(manager->currentStatus(), 0);
    // This start succeeds, and it registers because the failed one left the library marked out of
    // date.
    EXPECT_EQ(nextStart(), QStringLiteral("Start 1 updating"));
}

TEST_F(ManagerReuseTest, TheStampIsCheapAndFollowsWhatTheContentTypeShares)
{
    const QString library = scratch.write(QStringLiteral("iTunes.xml"), "<plist/>");
    const QString folders = QJDMSManager::sharedContentStamp({root}, 1, library);
    // Equal input must give an equal stamp, or every start would register again.
    EXPECT_EQ(QJDMSManager::sharedContentStamp({root}, 1, library), folders);
    // Type 3 shares the library as well as the folders, so its stamp must differ from that of the
    // folders alone.
    EXPECT_NE(QJDMSManager::sharedContentStamp({root}, 3, library), folders);
    // A listed folder that does not exist still changes the stamp, so the list itself counts and
    // not just what is found on disk.
    EXPECT_NE(QJDMSManager::sharedContentStamp({root, root + QStringLiteral("/missing")}, 1, library), folders);
    const QString iTunes = QJDMSManager::sharedContentStamp({root}, 2, library);
    // One new folder, compared under both types: the stamp for type 1 changes, the one for type 2
    // stays.
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/Other")));
    EXPECT_NE(QJDMSManager::sharedContentStamp({root}, 1, library), folders);
    EXPECT_EQ(QJDMSManager::sharedContentStamp({root}, 2, library), iTunes) << "iTunes only: folders not looked at";
    // The new text is 22 bytes long against 8, so the size of the file changes along with its
    // content.
    scratch.write(QStringLiteral("iTunes.xml"), "<plist><dict/></plist>");
    EXPECT_NE(QJDMSManager::sharedContentStamp({root}, 2, library), iTunes);
    // A folder link back up the tree is followed once: the walk ends.
    ASSERT_EQ(symlink(qPrintable(root), qPrintable(root + QStringLiteral("/Rock/loop"))), 0);
    EXPECT_FALSE(QJDMSManager::sharedContentStamp({root}, 1, library).isEmpty());
}

} // namespace
} // namespace qm::test
