// The manager over the real server: a device the user blocks is told to drop the server by its
// hardware address and is refused, whatever agent it names, across restarts and network changes.
// The stack refuses a loopback-only host, so this runs in the namespace with the veth pair.

#include "ManagerFixture.h"
#include "MediaHostFixture.h"
#include "support/Netns.h"
#include "support/SsdpPeer.h"
#include "support/Shell.h"
#include "support/media/MusicLibrary.h"

#include "upnp/api/UpnpApi.h"

#include <QCryptographicHash>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace qm::test;
using namespace qm::test::media;

namespace {

// Used as the source address of the requests, in the ARP table below and in the manager's device
// lookups; the three have to agree.
const QString kDevice = QStringLiteral("10.77.0.3");
const QString kAgent = QStringLiteral("VLM_HHP_Kitchen/2.1");

using qm::test::ssdpListener;

class ManagerNetnsVeth : public MediaHostTest
{
protected:
    // The settings go to the standard store, and the environment names neither a facade nor a
    // store, unlike the one of ManagerTest.
    void SetUp() override
    {
        QM_REQUIRE_NETNS();
        MediaHostTest::SetUp();
        const QString folder = scratch.path() + QStringLiteral("/music");
        songs = writeMusicLibrary(folder, {.files = 3});
        ASSERT_EQ(songs.size(), 3);
        qm::Defaults &store = qm::Defaults::standard();
        store.setBool(QStringLiteral("kDMSDIsFirstAppLaunch"), false);
        store.setInt(QStringLiteral("kSourceMediaType"), 1);
        store.setList(QStringLiteral("kQJDMSManagerMusicLibraryKey"), {folder});
        // Laid out like the kernel's ARP table. The row gives kDevice the hardware address that
        // the test later expects in the SSDP message.
        scratch.write(QStringLiteral("arp"),
                      "IP address       HW type     Flags       HW address            Mask     Device\n"
                      "10.77.0.3        0x1         0x2         aa:bb:cc:dd:ee:ff     *        qm1\n");
        QJDMSManagerEnvironment env;
        env.isReachable = [] { return true; };
        env.sleepInhibitor = std::make_shared<FakeInhibitor>();
        env.arpTablePath = scratch.path() + QStringLiteral("/arp");
        env.globalCacheDirectory = scratch.path() + QStringLiteral("/cache");
        env.watchReachability = false;
        manager = QJDMSManager::create(env);
    }
    void TearDown() override
    {
        // TearDown also runs when SetUp ended early, and then there is no manager yet.
        if (manager) {
            // Stopped before it is released, and the queues are drained before the base class
            // clears up.
            manager->stopEngineScheduleTimer(false, 0);
            manager.reset();
        }
        drainQueues();
        MediaHostTest::TearDown();
    }
    void startAndWait()
    {
        ASSERT_TRUE(manager->startDMS());
        // Status 3 is the state the tests take as up; the main queue must turn while waiting for
        // it.
        ASSERT_TRUE(pumpUntil([this] { return manager->currentStatus() == 3; }, std::chrono::seconds(30)));
        ASSERT_TRUE(drainQueues());
    }
    // Status of a GET from the device's address.
    int get(const std::string &path, const QString &agent) const
    {
        // curl sends from the device's address, so the server sees that device. Without a
        // connection curl prints 000, which gives 0 and matches none of the expected codes. The
        // agent stands in single quotes and must not contain one.
        return atoi(runCommand("curl -s --max-time 10 --interface " + kDevice.toStdString() + " -A '" +
                               agent.toStdString() + "' -o /dev/null -w '%{http_code}' http://" +
                               UpnpGetServerIpAddress() + ":49200" + path)
                        .c_str());
    }
    // The name of a song on the server is the MD5 of its UTF-8 text in capital hex digits. Needs a
    // filled `songs`.
    std::string mediaPath() const
    {
        return "/DLNA/" +
               QCryptographicHash::hash(songs.at(0).toUtf8(), QCryptographicHash::Md5).toHex().toUpper().toStdString() +
               ".mp3";
    }
    // Tried with the blocked agent and with one the test has not used before: both must get 403
    // for a song and 401 for the description, so the address decides and not the agent.
    void expectRefused(const char *when)
    {
        for (const QString &agent : {kAgent, QStringLiteral("Other/1.0")}) {
            EXPECT_EQ(get(mediaPath(), agent), 403) << when << " " << agent.toStdString();
            EXPECT_EQ(get("/description.xml", agent), 401) << when << " " << agent.toStdString();
        }
    }

    QStringList songs;
    std::shared_ptr<QJDMSManager> manager;
};

} // namespace

TEST_F(ManagerNetnsVeth, ABlockedDeviceIsToldByItsAddressAndStaysRefused)
{
    startAndWait();
    for (const QString &icon : manager->iconFileNames())
        EXPECT_TRUE(QFileInfo::exists(scratch.path() + QStringLiteral("/cache/Quillmesh/server-icons/") + icon)) << icon.toStdString();
    // This request also makes the device known; the manager lists it a little later, hence the
    // wait that follows.
    ASSERT_EQ(get("/description.xml", kAgent), 200) << "an unknown device is admitted";
    ASSERT_TRUE(pumpUntil([this] { return manager->getDeviceWithIP(kDevice, kAgent).has_value(); }));
    EXPECT_EQ(get(mediaPath(), kAgent), 200);

    // Opened before the device is blocked, so that the message cannot go out unheard.
    const int fd = ssdpListener();
    ASSERT_TRUE(manager->setDevice(kDevice, kAgent, false));
    manager->convertIp2MacSendAlive(kDevice);
    const bool denied = qm::test::waitForSsdp(fd, [](const std::string &m) {
        // The line breaks on both sides make the whole header line match. The address from the ARP
        // table appears in capitals with dashes.
        return m.rfind("NOTIFY", 0) == 0 && m.find("\r\nX-DENIED_MAC: AA-BB-CC-DD-EE-FF\r\n") != std::string::npos;
    });
    // Closed before the check, so the socket is released whatever the outcome.
    close(fd);
    EXPECT_TRUE(denied);
    expectRefused("blocked");

    // The same manager is started again, so the block has to survive the server going down.
    manager->stopEngineScheduleTimer(false, 0);
    startAndWait();
    expectRefused("after a stop and start");

    manager->reachabilityChanged();
    // Gives the change a turn first: the status is still 3 from before, and the wait below could
    // end before anything had happened.
    ASSERT_TRUE(pumpMainQueue());
    ASSERT_TRUE(pumpUntil([this] { return manager->currentStatus() == 3; }, std::chrono::seconds(30)));
    ASSERT_TRUE(drainQueues());
    expectRefused("after a reachability change");
    // The device is still listed, with its flag off: the refusals come from a kept entry and not
    // from a forgotten device.
    ASSERT_TRUE(manager->getDeviceWithIP(kDevice, kAgent).has_value());
    EXPECT_FALSE(manager->getDeviceWithIP(kDevice, kAgent)->value(QStringLiteral("flag")).toBool());
}
