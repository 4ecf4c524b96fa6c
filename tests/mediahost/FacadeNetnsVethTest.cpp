// The facade over the real engine and stack: start modes and their result codes, identity, a
// failed engine start, the allow table, and the whole road from a shared folder to a song served
// over HTTP (curl and the sqlite3 shell as peers). The stack refuses a loopback-only host, so
// these run in the namespace with the veth pair.

#include "MediaHostFixture.h"
#include "support/Netns.h"
#include "support/Shell.h"
#include "support/media/AudioFiles.h"
#include "support/media/MusicLibrary.h"

#include "dms/engine/ZLT_Engine.h"
#include "dms/server/DMS_Server.h"
#include "upnp/api/UpnpApi.h"
#include "upnp/api/UpnpWebConfig.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>

#include <thread>

using namespace qm::test;
using namespace qm::test::media;

namespace {

// Drives the facade through starts, stops and a refresh of a real engine, and checks the outcome
// by result codes, engine state, the database file and HTTP answers. The fixture gives each test
// the same identity and no content to register, and stops an engine that is still running at the
// end. Tests that share music write a folder, switch the content type to 1 and then start, since
// the start reads these settings. The order of the host's work is read from the events NotingHost
// collects.
const QString kUuid = QStringLiteral("5a6b7c8d-0000-1111-2222-333344445555");

// Forwards every call to the real host and notes it.
class NotingHost : public MediaHostCalls
{
public:
    int startEngine() override
    {
        // Noted before the call, while a rebuild is noted after it. "rebuild" followed by "start"
        // therefore means that the rebuild had finished when the engine start began.
        note("start");
        return MediaHostCalls::startEngine();
    }
    int sendAlive() override
    {
        // The real result goes into the event text, as in "alive 0"; the caller gets 0 whatever it
        // was.
        note("alive " + std::to_string(MediaHostCalls::sendAlive()));
        return 0;
    }
    int sendByebye() override
    {
        note("byebye " + std::to_string(MediaHostCalls::sendByebye()));
        return 0;
    }
    void setSyncState(int state) override
    {
        MediaHostCalls::setSyncState(state);
        // Reads the state back after the call, so the event shows the state that took effect and
        // not the argument.
        note("sync " + std::to_string(GetSyncState()));
    }
    void rebuildDatabase() override
    {
        MediaHostCalls::rebuildDatabase();
        note("rebuild");
    }
    // Public so that a test can put its own marks between the host's events, as the refresh test
    // does with "registered". The lock is needed because a start may run on another thread than
    // the test.
    void note(const std::string &event)
    {
        std::lock_guard lock(m_mutex);
        m_events.push_back(event);
    }
    std::vector<std::string> events()
    {
        std::lock_guard lock(m_mutex);
        // Returns a copy made under the lock, so the caller can compare it while further events
        // arrive.
        return m_events;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_events;
};

class FacadeNetnsVeth : public MediaHostTest
{
protected:
    void SetUp() override
    {
        QM_REQUIRE_NETNS();
        MediaHostTest::SetUp();
        // Type 0 uses neither folders nor iTunes, so a start needs no folder list and does not end
        // with -1001.
        facade().ZLT_DMS_SetRegisterContentType(0);
        ASSERT_EQ(identify(kUuid), 0);
        facade().setIsAllow(0);
        // The path has 9 characters, too few for icons to be registered, so a start with it shows
        // an icon count of 0.
        facade().ZLT_DMS_AddDeviceIcon(QStringLiteral("/nonexist"));
    }
    void TearDown() override
    {
        // A test that ends early on a failed ASSERT, or has no stop of its own, leaves its engine
        // running. It must end before the base fixture cleans up.
        if (ZLT_HTTP_GetState()->m_pEngine)
            facade().ZLT_DMS_Stop();
        MediaHostTest::TearDown();
    }

    static int identify(const QString &uuid)
    {
        // Only the identifier varies between callers. The other eight texts are fixed, and the
        // tests below compare against them.
        return facade().ZLT_DMS_SetInfo(QStringLiteral("Quillmesh Test"), QStringLiteral("Velmora"),
                                        QStringLiteral("http://www.example.com"), QStringLiteral("Media Server"),
                                        QStringLiteral("Music of this computer"), QStringLiteral("2.0"),
                                        QStringLiteral("http://www.example.com/qm"), QStringLiteral("QM-0001"), uuid);
    }

    static std::string ip() { return UpnpGetServerIpAddress(); }
    // The port is the one a started engine listens on; StartCodesAndIdentity checks that it is
    // 49200.
    static std::string url(const std::string &path) { return "http://" + ip() + ":49200" + path; }
    // Status code and body of a GET.
    std::pair<int, std::string> get(const std::string &path) const
    {
        const std::string body = scratch.path().toStdString() + "/body";
        // The old body file is removed first, so a request that fails cannot pass with the body of
        // an earlier one. The body goes to the file and only the status code to the output;
        // without an answer curl prints 000, which atoi turns into 0.
        const std::string code = runCommand("rm -f '" + body + "'; curl -s --max-time 10 -A 'QmRenderer/1.0' -o '" +
                                            body + "' -w '%{http_code}' " + url(path));
        return {atoi(code.c_str()), readWholeFile(body)};
    }
};

} // namespace

TEST_F(FacadeNetnsVeth, StartCodesAndIdentity)
{
    EXPECT_TRUE(facade().ZLT_DMS_getUDN().isNull()) << "nothing before the first start";

    // A reuse start without a database: -1101 and the host is not configured.
    ZLT_HTTP_Setting("", "", "", "", "", "", "", "", 1234, 0, 1);
    EXPECT_EQ(facade().ZLT_DMS_Start(2), -1101);
    // Port 1234 was set by hand just above as a marker. A start that had configured the host would
    // have replaced it with 49200, as the successful start below does.
    EXPECT_EQ(ZLT_HTTP_GetState()->listen_port, 1234);
    EXPECT_EQ(ZLT_HTTP_GetState()->m_pEngine, nullptr);
    EXPECT_EQ(facade().current_status(), 0);

    // Folders used but none set: -1001 in modes 0 and 1; a reuse start goes on to its own check.
    facade().ZLT_DMS_SetRegisterContentType(1);
    EXPECT_EQ(facade().ZLT_DMS_Start(0), -1001);
    EXPECT_EQ(facade().ZLT_DMS_Start(1), -1001);
    EXPECT_EQ(facade().ZLT_DMS_Start(2), -1101);
    // Type 4 turns both sources off again, so the missing folder list no longer stops the starts
    // in mode 1 that follow.
    facade().ZLT_DMS_SetRegisterContentType(4);
    EXPECT_EQ(facade().usedFolder(), 0);
    EXPECT_EQ(facade().usedItunes(), 0);

    // Mode 5 keeps the last mode (here the reuse) and behaves by it.
    EXPECT_EQ(facade().ZLT_DMS_Start(5), -1101);
    EXPECT_EQ(facade().start_mode(), 2);

    ASSERT_EQ(facade().ZLT_DMS_Start(1), 0);
    EXPECT_EQ(facade().current_status(), 1);
    EXPECT_EQ(facade().ZLT_DMS_GetCurrentStatus(), 1);
    EXPECT_EQ(facade().ZLT_DMS_getUDN(), QStringLiteral("uuid:") + kUuid);
    EXPECT_EQ(facade().ZLT_DMS_Start(1), -1) << "already started";
    EXPECT_EQ(facade().ZLT_DMS_getUDN(), QStringLiteral("uuid:") + kUuid) << "the second start changed nothing";
    // The engine's own copy of the identity differs from what was set: the model name gets "RZLT_"
    // in front, the description gets ":iOS UPnP Media Server" behind, and the UDN stands without
    // the "uuid:" that ZLT_DMS_getUDN adds.
    const DeviceInfo &info = ZLT_HTTP_GetState()->m_pEngine->deviceInfo;
    EXPECT_STREQ(info.modelName, "RZLT_Media Server");
    EXPECT_STREQ(info.friendlyName, "Quillmesh Test");
    EXPECT_STREQ(info.modelDescription, "Music of this computer:iOS UPnP Media Server");
    EXPECT_STREQ(info.UDN, kUuid.toUtf8().constData());
    EXPECT_EQ(ZLT_HTTP_GetState()->m_pEngine->device->iconCount, 0u) << "an icon folder of 9 characters";
    EXPECT_EQ(ZLT_HTTP_GetState()->listen_port, 49200);
    EXPECT_EQ(facade().ZLT_DMS_SendAlive(), 0);

    ASSERT_EQ(facade().ZLT_DMS_Stop(), 0);
    EXPECT_EQ(facade().current_status(), 0);
    EXPECT_TRUE(facade().ZLT_DMS_getUDN().isNull());
    EXPECT_EQ(facade().ZLT_DMS_SendAlive(), -1);

    // Mode 5 after a rebuild start behaves as a rebuild.
    ASSERT_EQ(facade().ZLT_DMS_Start(5), 0);
    // start_mode holds the mode that was kept, 1 from the last successful start, and not the 5
    // that was passed.
    EXPECT_EQ(facade().start_mode(), 1);
    ASSERT_EQ(facade().ZLT_DMS_Stop(), 0);

    // Icon folders: 10 characters are not registered, 11 are.
    for (const auto &[folder, icons] : {std::pair{"/tmp/icons", 0u}, std::pair{"/tmp/icons1", 4u}}) {
        // The folder is set while the engine is stopped and takes effect with the next start. Each
        // round must stop again, since a start on a running engine returns -1 and would leave the
        // old icon count.
        facade().ZLT_DMS_AddDeviceIcon(QString::fromLatin1(folder));
        ASSERT_EQ(facade().ZLT_DMS_Start(1), 0) << folder;
        EXPECT_EQ(ZLT_HTTP_GetState()->m_pEngine->device->iconCount, icons) << folder;
        ASSERT_EQ(facade().ZLT_DMS_Stop(), 0);
    }

    // Identity texts: all eight required, nothing stored on a refusal.
    EXPECT_EQ(facade().ZLT_DMS_SetInfo(QStringLiteral("n"), QStringLiteral("m"), QStringLiteral("u"),
                                       QStringLiteral("x"), QStringLiteral("d"), QStringLiteral("1"),
                                       QStringLiteral("v"), QString(), kUuid),
              -1);
    // The refused call had a null eighth text but a valid first one, "n". The old name still
    // standing shows that the texts are checked before the first is stored.
    EXPECT_EQ(facade().zlt_devName(), QStringLiteral("Quillmesh Test"));
    EXPECT_EQ(facade().zlt_modelName(), QStringLiteral("RZLT_Media Server"));
}

TEST_F(FacadeNetnsVeth, AFailedEngineStartLeavesNothingRunning)
{
    // An empty identifier: the engine refuses to start (6).
    ASSERT_EQ(identify(QLatin1String("")), 0);
    // An empty text passes ZLT_DMS_SetInfo, while a null one is refused there, so this failure
    // comes only at the start. The facade answers -1 and does not pass on the engine's 6.
    EXPECT_EQ(facade().ZLT_DMS_Start(1), -1);
    EXPECT_EQ(facade().current_status(), 0);
    EXPECT_EQ(ZLT_HTTP_GetState()->m_pEngine, nullptr);
    EXPECT_EQ(ZLT_HTTP_GetCurrentStatus(), 0);

    // The same when the registration of a rebuild starts the engine: no completion is announced.
    const QString folder = scratch.path() + QStringLiteral("/music");
    ASSERT_EQ(writeMusicLibrary(folder, {.files = 3}).size(), 3);
    facade().ZLT_DMS_SetMediaPathList({QUrl::fromLocalFile(folder + QLatin1Char('/'))});
    facade().ZLT_DMS_SetRegisterContentType(1);
    EXPECT_EQ(facade().ZLT_DMS_Start(1), -1);
    EXPECT_EQ(facade().current_status(), 0);
    EXPECT_EQ(ZLT_HTTP_GetState()->m_pEngine, nullptr);
    // The files may have been registered by now, but the delegate must not hear of a completion
    // when no engine serves them.
    EXPECT_TRUE(delegate->done().empty());
    EXPECT_EQ(facade().ZLT_DMS_Start(0), -1);
    EXPECT_EQ(ZLT_HTTP_GetState()->m_pEngine, nullptr);

    // The next start succeeds.
    ASSERT_EQ(identify(kUuid), 0);
    EXPECT_EQ(facade().ZLT_DMS_Start(1), 0);
    EXPECT_EQ(facade().current_status(), 1);
    // Exactly one completion, with code 0: the failed starts before it added none, neither then
    // nor late.
    EXPECT_EQ(delegate->done(), std::vector<int>{0});
}

TEST_F(FacadeNetnsVeth, AllowTableThroughTheFacade)
{
    EXPECT_EQ(facade().ZLT_DMS_AddDeviceAllowed(QStringLiteral("10.77.0.3"), QStringLiteral("R"), 1), -1)
        << "not started";
    EXPECT_EQ(facade().ZLT_DMS_RemoveAllDeviceAllowed(), -1);
    ASSERT_EQ(facade().ZLT_DMS_Start(1), 0);
    const struct {
        const char *ip, *agent;
        int expected;
    } cases[] = {{"10.77.0.3", "Renderer", 0}, {"1.2.3", "Renderer", -1}, {"1.2", "Renderer", -1},
                 {"1.2.3.4", "", -1},          {"", "Renderer", -1},       {"1.2.3.4", "Other", 0}};
    for (const auto &c : cases)
        EXPECT_EQ(facade().ZLT_DMS_AddDeviceAllowed(QString::fromLatin1(c.ip), QString::fromLatin1(c.agent), 1),
                  c.expected)
            << c.ip << " " << c.agent;
    // The update changes the entry in place: its permission goes from 1 to 0 and no third entry
    // appears.
    EXPECT_EQ(facade().ZLT_DMS_UpdateDeviceAllowed(QStringLiteral("10.77.0.3"), QStringLiteral("Renderer"), 0), 0);
    // This pointer is read again after the removals, so RemoveAll has to empty the table and not
    // replace it.
    const AllowTable *table = ZLT_HTTP_GetState()->m_pServer->rootDevice->allowTable;
    ASSERT_EQ(table->count, 2);
    EXPECT_EQ(table->entries[0]->allow, 0);
    // Removals report success with 1, while adding and updating report it with 0.
    EXPECT_EQ(facade().ZLT_DMS_RemoveDeviceAllowed(QStringLiteral("1.2.3.4"), QStringLiteral("Other")), 1);
    EXPECT_EQ(facade().ZLT_DMS_RemoveAllDeviceAllowed(), 1);
    EXPECT_EQ(table->count, 0);
    EXPECT_EQ(facade().ZLT_DMS_IsAllowedAccessAllDevices(), 0);
    facade().ZLT_DMS_SetAccessAllDevice(1);
    EXPECT_EQ(facade().ZLT_DMS_IsAllowedAccessAllDevices(), 1);

    // A device that asks is reported to the delegate.
    EXPECT_EQ(get("/description.xml").first, 200);
    ASSERT_FALSE(delegate->asked().empty());
    EXPECT_EQ(delegate->asked().back().second, QStringLiteral("QmRenderer/1.0"));
    EXPECT_EQ(facade().ZLT_DMS_SendAliveMac(QStringLiteral("AA-BB-CC-DD-EE-FF")), 0);
    EXPECT_EQ(facade().ZLT_DMS_SendAliveMac(QString()), -1);
}

TEST_F(FacadeNetnsVeth, SharedFolderToServedSongAndRefresh)
{
    const QString folder = scratch.path() + QStringLiteral("/music");
    const QStringList paths = writeMusicLibrary(folder, {.files = 12, .tracksPerAlbum = 4, .albumsPerArtist = 2});
    ASSERT_EQ(paths.size(), 12);
    // A file that is not music is not registered.
    scratch.write(QStringLiteral("music/notes.txt"), "notes");
    facade().ZLT_DMS_SetMediaPathList({QUrl::fromLocalFile(folder + QLatin1Char('/'))});
    facade().ZLT_DMS_SetRegisterContentType(1);
    facade().setIsAllow(1);
    auto host = std::make_shared<NotingHost>();
    // Set before the start, so that the first rebuild is noted too. The test keeps its own share
    // of the host to read the events later.
    facade().setHostCalls(host);

    // Starts at 1 so that a result never written would fail the check. The join below makes
    // reading it without a lock correct.
    int rc = 1;
    std::thread start([&] { rc = facade().ZLT_DMS_Start(1); });
    start.join();
    ASSERT_EQ(rc, 0);
    // Mode 1 reports completion before the start returns, so no wait is needed here, unlike in
    // mode 0.
    ASSERT_EQ(delegate->done(), std::vector<int>{0});
    EXPECT_NE(delegate->doneThreads().front(), QCoreApplication::instance()->thread());
    EXPECT_EQ(host->events(), (std::vector<std::string>{"rebuild", "start", "alive 0"}))
        << "the engine starts once the database is filled";

    const std::string db = (dbFolder() + QStringLiteral("/zelta.db")).toStdString();
    // The shell prints the columns with a bar between them: 12 rows and 12 different paths, so no
    // song is registered twice.
    EXPECT_EQ(runCommand("sqlite3 '" + db + "' 'SELECT COUNT(*), COUNT(DISTINCT fullPath) FROM audio_tb'"), "12|12\n");
    EXPECT_EQ(runCommand("sqlite3 '" + db + "' \"SELECT COUNT(*) FROM audio_tb WHERE fullPath LIKE '%.txt'\""), "0\n");

    const QString song = paths.at(5);
    // The served name is the MD5 of the song's full path in UTF-8, as 32 uppercase hex digits,
    // with ".mp3" behind it. It can be worked out here without asking the server.
    const std::string media =
        "/DLNA/" + QCryptographicHash::hash(song.toUtf8(), QCryptographicHash::Md5).toHex().toUpper().toStdString() +
        ".mp3";
    auto [status, body] = get(media);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(body, readWholeFile(song.toStdString()));
    const auto description = get("/description.xml");
    EXPECT_EQ(description.first, 200);
    EXPECT_NE(description.second.find("<modelName>RZLT_Media Server</modelName>"), std::string::npos)
        << description.second;

    // A refresh: byebye, descriptions refused (access for all off) while media is still served,
    // the database rebuilt with the new file, then alive again.
    facade().ZLT_DMS_SetAccessAllDevice(0);
    // Written after the first registration, so only the rebuild of the refresh can bring it in: 12
    // rows become 13.
    ASSERT_TRUE(writeMp3Frames(folder + QStringLiteral("/new.mp3"), 3));
    std::pair<int, std::string> duringDescription, duringMedia;
    int duringSync = -1;
    // Runs in the middle of the refresh, so both requests meet the server while it is rebuilding.
    // The results are kept in locals and checked once the refresh has returned.
    delegate->onDone = [&] {
        duringSync = GetSyncState();
        duringDescription = get("/description.xml");
        duringMedia = get(media);
        host->note("registered");
    };
    EXPECT_EQ(facade().ZLT_DMS_RefreshContents(), 0);
    // The hook refers to locals of this test, while the delegate belongs to the fixture and may be
    // called again during the teardown.
    delegate->onDone = nullptr;
    // The first three events are from the start. "registered" stands between "sync 1" and "sync
    // 0", so the sync state is cleared only after the delegate has been told.
    EXPECT_EQ(host->events(), (std::vector<std::string>{"rebuild", "start", "alive 0", "byebye 0", "sync 1",
                                                        "rebuild", "registered", "sync 0", "alive 0"}));
    EXPECT_EQ(duringSync, 1);
    EXPECT_EQ(duringDescription.first, 401);
    EXPECT_EQ(duringMedia.first, 200);
    EXPECT_EQ(duringMedia.second, readWholeFile(song.toStdString()));
    EXPECT_EQ(GetSyncState(), 0);
    EXPECT_EQ(facade().dbRefresh(), 0);
    EXPECT_EQ(runCommand("sqlite3 '" + db + "' 'SELECT COUNT(*) FROM audio_tb'"), "13\n");
    // The address depends on the path alone, so it still leads to the same song after the rebuild.
    EXPECT_EQ(get(media).first, 200);
}

TEST_F(FacadeNetnsVeth, ModeZeroServesWhileItRegisters)
{
    const QString folder = scratch.path() + QStringLiteral("/music");
    ASSERT_EQ(writeMusicLibrary(folder, {.files = 60}).size(), 60);
    facade().ZLT_DMS_SetMediaPathList({QUrl::fromLocalFile(folder + QLatin1Char('/'))});
    facade().ZLT_DMS_SetRegisterContentType(1);
    ASSERT_EQ(facade().ZLT_DMS_Start(0), 0);
    EXPECT_EQ(ZLT_HTTP_GetCurrentStatus(), 1) << "the engine runs before registration ends";
    // Mode 0 may return before the songs are registered. Counting them before this wait could find
    // fewer than 60.
    ASSERT_TRUE(delegate->waitForDone(1));
    EXPECT_NE(delegate->doneThreads().front(), QCoreApplication::instance()->thread());
    EXPECT_EQ(facade().ZLT_LMC_GetSongs(0, 0)->size(), 60);
}
