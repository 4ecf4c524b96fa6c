// The settings window over the real server in the namespace with the veth pair, curl standing in
// for a speaker that asks for the server's description.

#include <QLabel>
#include <QPushButton>

#include "mediahost/ManagerFixture.h"
#include "mediahost/MediaHostFixture.h"
#include "support/MainQueuePump.h"
#include "support/Netns.h"
#include "support/Shell.h"
#include "support/ui/WidgetFixture.h"
#include "platform/Reachability.h"
#include "platform/Resources.h"
#include "ui/mediaserver/QJCustomProgressIndicator.h"
#include "ui/mediaserver/QJDMSMainContentViewController.h"
#include "ui/mediaserver/QJDMSSettingsHooks.h"
#include "ui/mediaserver/QJDMSSettingsWindowController.h"

#include "upnp/api/UpnpApi.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace qm::test;

namespace {

// The address curl sends from. The ARP table written in SetUp maps it to a hardware address, which
// is how a blocked row leads to an alive naming that hardware address.
const QString kDevice = QStringLiteral("10.77.0.3");
// The row's name comes out of this agent: the first test expects "Kitchen", the part between the
// prefix and the slash.
const QString kAgent = QStringLiteral("VLM_HHP_Kitchen/2.1");

// Opens a UDP socket that hears the server's SSDP multicasts. The server must be running, because
// its own address picks the interface to join on. A failed bind or join is recorded but does not
// stop the test, and the descriptor is returned all the same; the caller closes it.
int ssdpListener()
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    // Both options have to be set before bind, since the port may already be held by the server's
    // own SSDP socket.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof(on));
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(1900);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)), 0);
    ip_mreq mreq = {};
    inet_pton(AF_INET, "239.255.255.250", &mreq.imr_multiaddr);
    // The interface is named explicitly. Left at zero, the kernel would choose one by its routes,
    // and this namespace starts without a default route.
    inet_pton(AF_INET, UpnpGetServerIpAddress(), &mreq.imr_interface);
    EXPECT_EQ(setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &mreq, sizeof(mreq)), 0);
    return fd;
}

// Reads datagrams until one is a NOTIFY carrying the denied header. quietMs limits the silence
// between datagrams, not the whole wait: with 1500, datagrams at 1000 and 2000 ms keep it
// listening until 3500.
bool deniedAliveSeen(int fd, int quietMs)
{
    for (;;) {
        pollfd pfd = {fd, POLLIN, 0};
        if (poll(&pfd, 1, quietMs) != 1)
            return false;
        char buf[3000];
        const ssize_t n = recv(fd, buf, sizeof(buf), 0);
        if (n <= 0)
            return false;
        const std::string m(buf, size_t(n));
        // rfind from position 0 matches only at the very start, so a search or a reply is passed
        // over. The line breaks on both sides make the header match as a whole line, with the
        // address in capitals and dashes although the ARP table has it in small letters and
        // colons.
        if (m.rfind("NOTIFY", 0) == 0 && m.find("\r\nX-DENIED_MAC: AA-BB-CC-DD-EE-FF\r\n") != std::string::npos)
            return true;
    }
}

class SettingsWindowNetnsVeth : public MediaHostTest
{
protected:
    // Prepares the manager but not the window, so that a test can add folders, occupy the port or
    // replace the manager before openWindow.
    void SetUp() override
    {
        QM_REQUIRE_NETNS();
        installTestTranslations();
        MediaHostTest::SetUp();
        qm::Defaults &store = qm::Defaults::standard();
        store.setBool(QStringLiteral("First_Launch_Key"), true);
        // The table has the layout of Linux's /proc/net/arp and lists just the speaker.
        scratch.write(QStringLiteral("arp"),
                      "IP address       HW type     Flags       HW address            Mask     Device\n"
                      "10.77.0.3        0x1         0x2         aa:bb:cc:dd:ee:ff     *        qm1\n");
        // A real message box would wait for a click that never comes. The hook keeps the
        // informative text for the tests and returns at once.
        QJDMSSettingsHooks::current().runAlert = [this](QMessageBox &alert) {
            alerts << alert.informativeText();
            return 0;
        };
        QJDMSManagerEnvironment env;
        // Reachability is fixed to true and not watched, because without a default route the
        // system's own test would keep the server from starting.
        env.isReachable = [] { return true; };
        env.sleepInhibitor = std::make_shared<FakeInhibitor>();
        env.arpTablePath = scratch.path() + QStringLiteral("/arp");
        env.globalCacheDirectory = scratch.path() + QStringLiteral("/cache");
        env.watchReachability = false;
        // A computer with an iTunes library: the first start shares it, so the server runs.
        env.iTunesLibraryExists = [] { return true; };
        manager = QJDMSManager::create(env);
    }
    void TearDown() override
    {
        // The manager holds its settings window, which holds the manager.
        if (manager)
            manager->setDelegate(nullptr);
        window.reset();
        if (manager) {
            manager->stopEngineScheduleTimer(false, 0);
            manager.reset();
        }
        drainQueues();
        // The hooks go back only after the queues are drained, so an alert raised by leftover work
        // still lands in the list and not in a real box.
        QJDMSSettingsHooks::reset();
        MediaHostTest::TearDown();
    }
    void openWindow()
    {
        window = std::make_shared<QJDMSSettingsWindowController>(manager, &qm::Defaults::standard());
        manager->setDelegate(window);
        window->displayMainWindow();
    }
    // Asks for the path as the speaker would and returns the HTTP status. Without a connection
    // curl prints 000, which atoi turns into 0, so 0 means that nothing answered.
    int get(const std::string &path, const QString &agent)
    {
        // The stack forgets its address when it stops: the server is asked where it was.
        if (const char *address = UpnpGetServerIpAddress())
            serverAddress = address;
        EXPECT_FALSE(serverAddress.empty());
        return atoi(runCommand("curl -s --max-time 10 --interface " + kDevice.toStdString() + " -A '" +
                               agent.toStdString() + "' -o /dev/null -w '%{http_code}' http://" + serverAddress +
                               ":49200" + path)
                        .c_str());
    }

    std::shared_ptr<QJDMSManager> manager;
    std::shared_ptr<QJDMSSettingsWindowController> window;
    QStringList alerts;
    // Kept from the last request made while the server ran, so that a request after the stop still
    // has a target. A test whose server has not started yet must fill it in itself.
    std::string serverAddress;
};

} // namespace

TEST_F(SettingsWindowNetnsVeth, ASpeakerAppearsIsBlockedByItsRowAndTheLimitHolds)
{
    openWindow();
    ASSERT_TRUE(pumpUntil([this] { return manager->currentStatus() == 3; }, std::chrono::seconds(30)));
    ASSERT_TRUE(drainQueues());
    QJDMSMainContentViewController *page = window->centerViewController();

    // The request itself makes the speaker known: it is served, and the row and the label follow
    // from it.
    ASSERT_EQ(get("/description.xml", kAgent), 200);
    ASSERT_TRUE(pumpUntil([&] { return page->tableView()->model()->rowCount() == 1; }));
    EXPECT_EQ(page->tableView()->model()->index(0, 0).data().toString(), QStringLiteral("Kitchen"));
    EXPECT_EQ(page->connectedLabel()->text(), QStringLiteral("Devices connected: 1, allowed: 1"));

    // The socket joins before the click, because a multicast sent earlier would be lost to it.
    const int fd = ssdpListener();
    page->rowSwitch(0)->click();
    EXPECT_TRUE(deniedAliveSeen(fd, 1500));
    close(fd);
    ASSERT_TRUE(pumpMainQueue());
    EXPECT_EQ(get("/description.xml", kAgent), 401);
    EXPECT_EQ(page->connectedLabel()->text(), QStringLiteral("Devices connected: 1, allowed: 0"));

    // Ten others allowed: the blocked row cannot be allowed.
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(manager->setDevice(QStringLiteral("10.77.9.%1").arg(i + 1), QStringLiteral("VLM_HHP_Room%1/2.1").arg(i), true));
    ASSERT_TRUE(pumpMainQueue());
    // The blocked speaker and the ten new devices make eleven rows, with all ten places taken.
    ASSERT_EQ(page->tableView()->model()->rowCount(), 11);
    const qsizetype before = alerts.size();
    page->rowSwitch(0)->click();
    ASSERT_EQ(alerts.size(), before + 1);
    EXPECT_EQ(alerts.last(), qm::localized("HTS_SID_MAX_NUM_ALLOWED_CONNECTIONS_EXCCEDED_BLOCK"));
    EXPECT_FALSE(manager->deviceList()[0].value(kQJDMSManagerAllowFlagKey).toBool());
    EXPECT_EQ(get("/description.xml", kAgent), 401);

    // Quitting closes the port before it returns; stopping again later, and an alive asked for
    // after the stop, do nothing.
    QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
    // Nothing is pumped between the quit signal and this request, so a stop that was merely queued
    // would show up here as an answer.
    EXPECT_EQ(get("/description.xml", QStringLiteral("Other/1.0")), 0);
    EXPECT_EQ(manager->currentStatus(), 0);
    manager->stopEngineScheduleTimer(false, 0);
    manager->stopDMS();
    // A non-zero result shows that the engine had already been stopped and had nothing left to do.
    EXPECT_NE(ZELTA_MAC_DMS_Lib::sharedInstance().ZLT_DMS_Stop(), 0);
    manager->sendAlive();
    EXPECT_TRUE(drainQueues());
    EXPECT_EQ(get("/description.xml", QStringLiteral("Other/1.0")), 0);
}

// A plain socket holds the server's port on all addresses, so the start must fail. The alert is
// compared with the text for the manager's own last error code, which leaves the exact code open.
TEST_F(SettingsWindowNetnsVeth, ATakenPortIsReportedWithItsOwnReasonAndTheApplicationGoesOn)
{
    const int blocker = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    // Lets the blocker bind even if connections of an earlier test still linger on the port.
    setsockopt(blocker, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(49200);
    ASSERT_EQ(bind(blocker, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)), 0);
    // Listening matters: on Linux two sockets that both set SO_REUSEADDR may share a port as long
    // as neither listens.
    ASSERT_EQ(listen(blocker, 1), 0);
    openWindow();
    ASSERT_TRUE(pumpUntil([this] { return !alerts.isEmpty(); }, std::chrono::seconds(30)));
    close(blocker);
    EXPECT_EQ(alerts[0], QJDMSManager::errorWithResult(manager->lastErrorCode()).localizedDescription());
    EXPECT_NE(manager->lastErrorCode(), 0);
    EXPECT_NE(manager->currentStatus(), 3);
    EXPECT_TRUE(window->window()->isVisible());
}

TEST_F(SettingsWindowNetnsVeth, AScanOfThirtyOverLongPathsGivesOneNotice)
{
    // The directory, the file name and "music/" make 6 + 220 + 12 = 238 characters, and the
    // scratch path brings the total to at least 256. Each single name stays below the usual limit
    // of 255, so the files can be created.
    const QString deep = QStringLiteral("music/") + QString(220, QLatin1Char('d'));
    for (int i = 0; i < 30; ++i) {
        const QString track = scratch.write(deep + QStringLiteral("/track%1.mp3").arg(i, 2, 10, QLatin1Char('0')), "x");
        ASSERT_GE(track.size(), 256);
    }
    // A user who shared folders before.
    qm::Defaults::standard().setBool(kDMSDIsFirstAppLaunch, false);
    ASSERT_TRUE(manager->addMusicLibraryPath(scratch.path() + QStringLiteral("/music")));
    manager->setRegisteredContentType(1);
    manager->setSelectedMediaType(1);
    openWindow();
    ASSERT_TRUE(pumpUntil([this] { return manager->currentStatus() == 3; }, std::chrono::seconds(30)));
    // The refusals arrive as one popup over the window that counts them, not as alerts, which is
    // why the alert list must stay empty.
    ASSERT_TRUE(pumpUntil([this] { return window->miniPopupController() != nullptr; }));
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_EQ(window->popupText()->text(),
              QStringLiteral("30 audio files were not added: Audio file not Added : The file path length is long"));
}

// Whether the namespace has a default route, as ip(8) tells.
static bool settingsVethHasDefaultRoute()
{
    return runCommand("ip -4 route show default").find("default") != std::string::npos;
}

TEST_F(SettingsWindowNetnsVeth, WithoutADefaultRouteTheServerWaitsAndStartsWhenOneAppears)
{
    ASSERT_FALSE(settingsVethHasDefaultRoute()) << "the namespace starts without a default route";
    // The manager as the application makes it: the system's own reachability tests.
    QJDMSManagerEnvironment env;
    env.sleepInhibitor = std::make_shared<FakeInhibitor>();
    env.arpTablePath = scratch.path() + QStringLiteral("/arp");
    env.globalCacheDirectory = scratch.path() + QStringLiteral("/cache");
    // A computer with an iTunes library, as in the fixture: the server has something to share.
    env.iTunesLibraryExists = [] { return true; };
    // Takes the place of the fixture's manager, which has no window yet. The reachability members
    // of the environment are left at their defaults.
    manager = QJDMSManager::create(env);
    // The application's notifier, looking often so the test need not wait long.
    qm::ReachabilityNotifier notifier(std::chrono::milliseconds(100));
    notifier.start();

    // The log is captured around the start only, so the message found below belongs to this
    // attempt.
    testing::internal::CaptureStderr();
    openWindow();
    EXPECT_FALSE(manager->startDMS());
    ASSERT_TRUE(drainQueues());
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Network not reachable: the media server does not start"), std::string::npos) << log;
    QJDMSMainContentViewController *page = window->centerViewController();
    EXPECT_FALSE(manager->isAllowAccess());
    EXPECT_EQ(page->slider()->doubleValue(), page->slider()->minValue()) << "the switch shows the server off";
    EXPECT_NE(manager->currentStatus(), 3);
    EXPECT_TRUE(alerts.isEmpty());
    // The server has not run, so the stack has no address to give and get would have no target.
    serverAddress = "10.77.0.2";
    EXPECT_EQ(get("/description.xml", kAgent), 0) << "nothing listens";

    // A route appears: the notifier sees it and the server starts.
    ASSERT_EQ(runCommand("ip route add default via 10.77.0.1 dev qm0 2>&1; echo $?"), "0\n");
    EXPECT_TRUE(pumpUntil([this] { return manager->currentStatus() == 3; }, std::chrono::seconds(30)));
    ASSERT_TRUE(drainQueues());
    EXPECT_TRUE(manager->isAllowAccess());
    EXPECT_EQ(page->slider()->doubleValue(), page->slider()->maxValue());
    EXPECT_EQ(get("/description.xml", kAgent), 200);
    // The route is taken away again because this test requires a namespace without one when it
    // begins.
    runCommand("ip route del default 2>&1");
}
