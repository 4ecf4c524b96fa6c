// The media server's stored settings and the start-up decisions made from them.

#include "ManagerFixture.h"

#include "platform/Dispatch.h"
#include "platform/Reachability.h"

namespace qm::test {
namespace {

// Builds one record in the shape stored under kQJDMSManagerDeviceListKey. The friendly name comes
// from the manager's own userFriendlyNameFrom, so a test gives only address, name and flag.
QVariantMap device(const QString &ip, const QString &name, bool flag)
{
    return {{QStringLiteral("ip"), ip}, {QStringLiteral("name"), name}, {QStringLiteral("flag"), flag},
            {QStringLiteral("userFriendlyName"), QJDMSManager::userFriendlyNameFrom(name)}};
}

// Creating the manager is enough: these values reach the store without any start. Type 2 is the
// iTunes library and 1 is shared folders, the same numbers that SetRegisterContentType carries to
// the facade.
TEST_F(ManagerTest, EmptyStoreIsAFirstLaunchWithTheITunesLibraryAndAUuid)
{
    makeManager();
    EXPECT_TRUE(store->contains(QStringLiteral("kDMSDIsFirstAppLaunch")));
    EXPECT_TRUE(store->boolValue(QStringLiteral("kDMSDIsFirstAppLaunch")));
    EXPECT_TRUE(facade->calls().contains(QStringLiteral("SetRegisterContentType 2")));
    EXPECT_EQ(store->intValue(QStringLiteral("kSourceMediaType")), 2);
    EXPECT_EQ(manager->sourceContentType(), 2);
    EXPECT_TRUE(manager->deviceList().isEmpty());
    EXPECT_TRUE(manager->musicLibraryPathList().isEmpty());
    EXPECT_EQ(store->textValue(QStringLiteral("DMS_UUID_KEY")), QStringLiteral("12345678-9abc-def0-1234-56789abcdef0"));
}

// The library's presence decides the type only on a first launch. The first half expects 1 to be
// stored; in the second the library appears, and the stored 1 must win over it.
TEST_F(ManagerTest, WithoutAnITunesLibraryTheFirstLaunchSharesFolders)
{
    iTunesLibraryPresent = false;
    makeManager();
    EXPECT_TRUE(facade->calls().contains(QStringLiteral("SetRegisterContentType 1")));
    EXPECT_EQ(store->intValue(QStringLiteral("kSourceMediaType")), 1);
    EXPECT_EQ(manager->sourceContentType(), 1);
    // Not a first launch any more: a library that appears later changes nothing chosen.
    store->setBool(QStringLiteral("kDMSDIsFirstAppLaunch"), false);
    iTunesLibraryPresent = true;
    manager.reset();
    makeManager();
    EXPECT_EQ(manager->sourceContentType(), 1);
}

// A whole id is 8-4-4-4-12 hexadecimal digits in either case, with nothing around them. The bad
// rows have nothing after the last dash, a 13th character in the last group, a g among its 12
// characters, or braces. A whole id is kept letter for letter, so 0a1B2c3D keeps its capitals.
// Otherwise the facade's id is taken if it is whole, and a random one if it is not.
TEST_F(ManagerTest, AStoredServerIdThatIsNotWholeIsReplacedAndOnlyWholeOnesAreStored)
{
    const struct {
        const char *stored;  // nullptr: nothing stored
        const char *facade;  // what the server library makes
        const char *expected; // nullptr: a random whole one
    } cases[] = {
        {nullptr, "12345678-9abc-def0-1234-56789abcdef0", "12345678-9abc-def0-1234-56789abcdef0"},
        {"", "12345678-9abc-def0-1234-56789abcdef0", "12345678-9abc-def0-1234-56789abcdef0"},
        {"07962e1d-126b-f414-fbdd-", "12345678-9abc-def0-1234-56789abcdef0", "12345678-9abc-def0-1234-56789abcdef0"},
        {"07962e1d-126b-f414-fbdd-0123456789abX", "12345678-9abc-def0-1234-56789abcdef0",
         "12345678-9abc-def0-1234-56789abcdef0"},
        {"07962e1d-126b-f414-fbdd-0123456789ag", "12345678-9abc-def0-1234-56789abcdef0",
         "12345678-9abc-def0-1234-56789abcdef0"},
        {"{07962e1d-126b-f414-fbdd-0123456789ab}", "12345678-9abc-def0-1234-56789abcdef0",
         "12345678-9abc-def0-1234-56789abcdef0"},
        {"0a1B2c3D-4e5f-6789-abcd-ef0123456789", "12345678-9abc-def0-1234-56789abcdef0",
         "0a1B2c3D-4e5f-6789-abcd-ef0123456789"},
        // The library made a cut one (no hardware address): it is never stored.
        {nullptr, "07962e1d-126b-f414-fbdd-", nullptr},
        {"07962e1d-126b-f414-fbdd-", "", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(none)");
        manager.reset();
        store->remove(QStringLiteral("DMS_UUID_KEY"));
        if (c.stored)
            store->setText(QStringLiteral("DMS_UUID_KEY"), QString::fromLatin1(c.stored));
        // The facade's answer must be in place before makeManager, because the id is settled while
        // the manager is created.
        facade->generatedUUID = QString::fromLatin1(c.facade);
        makeManager();
        const QString uuid = store->textValue(QStringLiteral("DMS_UUID_KEY"));
        EXPECT_TRUE(QJDMSManager::isWholeUUID(uuid)) << uuid.toStdString();
        EXPECT_EQ(manager->dmsUUID(), uuid);
        if (c.expected)
            EXPECT_EQ(uuid, QString::fromLatin1(c.expected));
        else
            EXPECT_NE(uuid, QString::fromLatin1(c.stored ? c.stored : ""));
        // The next start reads it back unchanged.
        manager.reset();
        // This matters most for the random rows: a manager that made a new id at each start would
        // give a different one here.
        makeManager();
        EXPECT_EQ(store->textValue(QStringLiteral("DMS_UUID_KEY")), uuid);
    }
}

// Address and name together tell records apart. Were the address alone the key, Phone/2.0 would
// merge into Laptop/1.0 and one record would remain. The flags differ to show that the second
// record keeps its own.
TEST_F(ManagerTest, StoredRecordsOfOneAddressWithTwoNamesLoadAsTwo)
{
    store->setList(QStringLiteral("kQJDMSManagerDeviceListKey"),
                   {device(QStringLiteral("10.0.0.5"), QStringLiteral("Laptop/1.0"), true),
                    device(QStringLiteral("10.0.0.5"), QStringLiteral("Phone/2.0"), false)});
    makeManager();
    ASSERT_EQ(manager->deviceList().size(), 2);
    EXPECT_EQ(manager->deviceList()[1].value(QStringLiteral("name")).toString(), QStringLiteral("Phone/2.0"));
    EXPECT_FALSE(manager->deviceList()[1].value(QStringLiteral("flag")).toBool());
}

// A first launch with the library registers type 2, so 3 is a change and 3 again is none. The flag
// compares the new type with the one registered last, not with the type chosen in the settings,
// which stays 2.
TEST_F(ManagerTest, RegisteringTheRegisteredTypeClearsTheChangedFlag)
{
    makeManager();
    manager->setRegisteredContentType(3);
    EXPECT_TRUE(manager->sourceContentTypeChanged());
    manager->setRegisteredContentType(3);
    EXPECT_FALSE(manager->sourceContentTypeChanged());
    EXPECT_EQ(manager->selectedMediaType(), 2) << "the chosen type is not the registered one";
}

// setMusicLibraryPathList changes the manager's list and hands it to the facade, while the stored
// list stays as it was. A new manager therefore reads B and A again, in stored order and not
// sorted.
TEST_F(ManagerTest, ReplacingTheFolderListInMemoryDoesNotChangeWhatTheNextLaunchLoads)
{
    store->setList(QStringLiteral("kQJDMSManagerMusicLibraryKey"), {QStringLiteral("/Music/B"), QStringLiteral("/Music/A")});
    makeManager();
    EXPECT_EQ(manager->musicLibraryPathList(), QStringList({QStringLiteral("/Music/B"), QStringLiteral("/Music/A")}));
    manager->setMusicLibraryPathList({QStringLiteral("/Other")});
    EXPECT_EQ(facade->lastPathList(), QList<QUrl>({QUrl(QStringLiteral("file://localhost/Other/"))}));
    manager.reset();
    makeManager();
    EXPECT_EQ(manager->musicLibraryPathList(), QStringList({QStringLiteral("/Music/B"), QStringLiteral("/Music/A")}));
}

// Mode 1 rebuilds the library, mode 2 reuses the database, and the mode is the number in the
// facade's Start call. A first launch gives 1 with no restart required, a library marked as not
// current gives 1 with a restart required, and a current one gives 2 without.
TEST_F(ManagerTest, StartUpModeFollowsFirstLaunchAndTheLibraryFlag)
{
    makeManager();
    startAndSettle();
    EXPECT_EQ(manager->dmsStartupMode(), 1);
    EXPECT_FALSE(manager->dmsRestartRequired());
    EXPECT_TRUE(facade->calls().contains(QStringLiteral("Start 1")));
    EXPECT_FALSE(store->boolValue(QStringLiteral("kDMSDIsFirstAppLaunch")));
    EXPECT_EQ(manager->currentStatus(), 3);

    manager->stopEngineScheduleTimer(false, 0);
    manager->setIsMusicLibraryUpdated(false);
    manager->dmsStartupModeDetermine();
    EXPECT_EQ(manager->dmsStartupMode(), 1);
    EXPECT_TRUE(manager->dmsRestartRequired());

    manager->methodCallResponse(0); // registration finished: the library is current
    manager->dmsStartupModeDetermine();
    EXPECT_EQ(manager->dmsStartupMode(), 2);
    EXPECT_FALSE(manager->dmsRestartRequired());
}

// Type 1 without a folder has nothing to share, so the start falls back to type 2 and stores that
// choice as well, for later launches.
TEST_F(ManagerTest, FoldersChosenWithoutAnyFolderRegisterTheITunesLibrary)
{
    store->setBool(QStringLiteral("kDMSDIsFirstAppLaunch"), false);
    store->setInt(QStringLiteral("kSourceMediaType"), 1);
    makeManager();
    // Creation can register a type too. Clearing the record leaves only what the start registers,
    // which the exact comparison below needs.
    facade->clearCalls();
    startAndSettle();
    EXPECT_EQ(facade->callsNamed(QStringLiteral("SetRegisterContentType")),
              QStringList({QStringLiteral("SetRegisterContentType 2")}));
    EXPECT_EQ(store->intValue(QStringLiteral("kSourceMediaType")), 2);
}

// The calls run as Start 2 with -1101, then Start 1 with -1001. The first failure is answered by a
// rebuild and not shown as an error. Only the second reaches the settings window, and there is no
// third try.
TEST_F(ManagerTest, AReuseWithoutDatabaseIsRetriedOnceAsARebuild)
{
    store->setBool(QStringLiteral("kDMSDIsFirstAppLaunch"), false);
    markLibraryCurrent({}, 2);
    store->setInt(QStringLiteral("kSourceMediaType"), 2);
    makeManager();
    facade->startResults = {-1101, -1001};
    startAndSettle();
    EXPECT_EQ(facade->callsNamed(QStringLiteral("Start")), QStringList({QStringLiteral("Start 2"), QStringLiteral("Start 1")}));
    ASSERT_EQ(settings->errors.size(), 1u);
    EXPECT_EQ(settings->errors[0].code, -1001);
    EXPECT_EQ(manager->lastErrorCode(), -1001);
    EXPECT_EQ(manager->currentStatus(), 0);
    EXPECT_EQ(inhibitor->begun, 0) << "a failed start keeps nothing awake";
}

// The two refused calls notify once each, which makes changes 2 and leaves the status alone. The
// start after the network returns adds one more, giving 3.
TEST_F(ManagerTest, WithoutNetworkTheStartFailsSaysWhyAndTheNetworkStartsIt)
{
    makeManager();
    int changes = 0;
    const ObserverToken token = NotificationCenter::defaultCenter().addObserver(
        kQJDMSStatusDidChange, manager.get(), &mainQueue(), [&](const Notification &) { ++changes; });
    reachable = false;
    const int before = manager->currentStatus();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(manager->startDMS());
    EXPECT_FALSE(manager->startEngine(1, 2));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Network not reachable: the media server does not start"), std::string::npos) << log;
    // The observer runs on the main queue, so the count is complete only once the queues are
    // drained.
    ASSERT_TRUE(drainQueues());
    EXPECT_EQ(manager->currentStatus(), before);
    EXPECT_FALSE(manager->isAllowAccess());
    EXPECT_TRUE(facade->callsNamed(QStringLiteral("Start")).isEmpty());
    EXPECT_EQ(changes, 2) << "the window hears that the server is not running";

    // The network comes: the change starts the server.
    reachable = true;
    manager->reachabilityChanged();
    ASSERT_TRUE(drainQueues());
    EXPECT_EQ(facade->callsNamed(QStringLiteral("Start")).size(), 1);
    EXPECT_EQ(manager->currentStatus(), 3);
    EXPECT_TRUE(manager->isAllowAccess());
    EXPECT_EQ(changes, 3);
}

// Here the manager listens for itself, since watchReachability is set, and the posted notification
// takes the place of a direct call to reachabilityChanged. The start refused earlier is then made
// up for.
TEST_F(ManagerTest, TheReachabilityNotifiersChangeRestartsTheServer)
{
    QJDMSManagerEnvironment env = environment();
    env.watchReachability = true;
    reachable = false;
    manager = QJDMSManager::create(env);
    EXPECT_FALSE(manager->startDMS());
    reachable = true;
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kNetworkReachabilityChangedNotification));
    ASSERT_TRUE(drainQueues());
    EXPECT_EQ(facade->callsNamed(QStringLiteral("Start")).size(), 1);
    EXPECT_EQ(manager->currentStatus(), 3);
}

// The user's stop outranks a plain start and a forced restart alike: neither brings the facade a
// Start call.
TEST_F(ManagerTest, UserStoppedServerRefusesStartsAndRestartsOnlyStop)
{
    makeManager();
    manager->setUserStoppedDMS(true);
    EXPECT_FALSE(manager->startDMS());
    manager->restartEngineWithForceFlag(true);
    ASSERT_TRUE(drainQueues());
    EXPECT_TRUE(facade->callsNamed(QStringLiteral("Start")).isEmpty());
}

// Codes without a text of their own, negative like -3 or positive like 42, read as "Unknown
// error." while error.code still holds the number, so the cause is not lost.
TEST_F(ManagerTest, ResultCodesReadAsTheirTexts)
{
    const std::vector<std::pair<int, QString>> cases = {
        {0, QStringLiteral("Success")},
        {-1, QStringLiteral("Error (DMS Engine status is Running)")},
        {-1101, QStringLiteral("Database Error (in case, mode = \"ONLY\")")},
        {-2001, QStringLiteral("Audio file not Added : The file path length is long")},
        {-2002, QStringLiteral("Audio file not Added : The file name length is long")},
        {-3, QStringLiteral("Unknown error.")},
        {42, QStringLiteral("Unknown error.")},
    };
    for (const auto &[code, text] : cases) {
        const QJDMSError error = QJDMSManager::errorWithResult(code);
        EXPECT_EQ(error.code, code);
        EXPECT_EQ(error.localizedDescription(), text) << code;
    }
}

// Errors are gathered during a scan and told when methodCallResponse reports its end. Three errors
// make one message: its text is that of -2002, the code that came both first and last, and its
// count of 3 includes the -2001 between them.
TEST_F(ManagerTest, ScanErrorsReachTheSettingsWindowOnceWithTheirCount)
{
    makeManager();
    manager->processErrorResponse(-2002);
    manager->processErrorResponse(-2001);
    manager->processErrorResponse(-2002);
    ASSERT_TRUE(pumpMainQueue());
    EXPECT_TRUE(settings->errors.empty()) << "told when the scan ends";
    manager->methodCallResponse(0);
    ASSERT_TRUE(pumpMainQueue());
    ASSERT_EQ(settings->errors.size(), 1u);
    EXPECT_EQ(settings->errors[0].localizedDescription(), QStringLiteral("Audio file not Added : The file name length is long"));
    EXPECT_EQ(settings->errors[0].userInfo.value(QStringLiteral("kDMSErrorCount")).toInt(), 3);
    // The first end of the scan used up the gathered errors, so another end without new ones says
    // nothing.
    manager->methodCallResponse(0);
    ASSERT_TRUE(pumpMainQueue());
    EXPECT_EQ(settings->errors.size(), 1u);
}

// Over the three starts (good, failed, good) begun goes 1, 1, 2. The failed one asks for nothing,
// and the stop in between gives back what the first one held.
TEST_F(ManagerTest, SleepIsInhibitedOncePerSuccessfulStartAndEndedAtStop)
{
    makeManager();
    startAndSettle();
    EXPECT_EQ(inhibitor->begun, 1);
    EXPECT_EQ(inhibitor->lastReason, QStringLiteral("start DMS"));
    EXPECT_EQ(inhibitor->active, 1);
    manager->stopEngineScheduleTimer(false, 0);
    EXPECT_EQ(inhibitor->ended, 1);
    EXPECT_EQ(inhibitor->active, 0);
    facade->startResults = {-1};
    startAndSettle();
    EXPECT_EQ(inhibitor->begun, 1);
    startAndSettle();
    EXPECT_EQ(inhibitor->begun, 2);
    EXPECT_EQ(inhibitor->active, 1);
}

// New copies go to server-icons, the folder named to the facade by AddDeviceIcon. Old copies are
// removed by file name, so other.txt survives, and the old folder itself goes only once nothing is
// left in it.
TEST_F(ManagerTest, StartCopiesTheIconsIntoTheFolderItHandsOver)
{
    // An earlier start's copies in <caches>/Velmora go; what else lies there stays.
    const QString earlier = scratch.path() + QStringLiteral("/cache/Velmora");
    ASSERT_TRUE(QDir().mkpath(earlier));
    for (const char *name : {"icon.png", "icon_l.jpg", "other.txt"}) {
        QFile file(earlier + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    makeManager();
    startAndSettle();
    const QString folder = scratch.path() + QStringLiteral("/cache/Quillmesh/server-icons");
    EXPECT_TRUE(facade->calls().contains(QStringLiteral("AddDeviceIcon ") + folder));
    for (const QString &name : manager->iconFileNames())
        EXPECT_TRUE(QFileInfo::exists(folder + QLatin1Char('/') + name)) << name.toStdString();
    EXPECT_EQ(QDir(earlier).entryList(QDir::Files), QStringList{QStringLiteral("other.txt")});
    QFile::remove(earlier + QStringLiteral("/other.txt"));
    manager.reset();
    // The facade outlives the manager, which was dropped without a stop, so it is marked as not
    // running before the next start.
    facade->setRunning(false);
    makeManager();
    startAndSettle();
    EXPECT_FALSE(QFileInfo::exists(earlier)) << "the emptied folder goes";
    EXPECT_TRUE(facade->calls().contains(
        QStringLiteral("SetInfo testhost,Zelta_MacOS_DMS,12345678-9abc-def0-1234-56789abcdef0")));
}

} // namespace
} // namespace qm::test
