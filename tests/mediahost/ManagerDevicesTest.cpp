// Allowed and blocked devices of the media server, and the announcements made for them.

#include "ManagerFixture.h"

#include "support/FakeClock.h"

namespace qm::test {
namespace {

// Tests which devices the media server manager lets in, how it stores them, and what it tells the
// engine about them. SetUp starts a manager on a recording facade and then clears the recorded
// calls, so a test sees only the calls it causes itself. A device arrives as an address and an
// agent name, is handled on the main queue, and ends as a record whose flag says whether it is
// allowed. Records are kept per address and agent, while the limit of ten allowed devices counts
// addresses. Since the work is queued, a test has to pump or drain the queues before it looks at
// the result.
class ManagerDevicesTest : public ManagerTest
{
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        makeManager();
        startAndSettle();
        facade->clearCalls();
    }
    bool flagOf(const QString &ip, const QString &name) const
    {
        const auto record = manager->getDeviceWithIP(ip, name);
        // A missing record fails the test here, so the false returned below cannot pass for a
        // blocked device.
        EXPECT_TRUE(record.has_value()) << ip.toStdString() << " " << name.toStdString();
        return record && record->value(QStringLiteral("flag")).toBool();
    }
    void arrive(const QString &ip, const QString &agent)
    {
        manager->notifiedAllowDeviceInfo(ip, agent);
        // The record is made on the main queue, so it exists only after this. A failed assertion
        // leaves only this helper, and the calling test goes on.
        ASSERT_TRUE(pumpMainQueue());
    }
};

TEST_F(ManagerDevicesTest, TheEleventhDeviceIsBlockedAndCannotBeAllowedWhileTenAre)
{
    for (int i = 1; i <= 11; ++i)
        arrive(QStringLiteral("10.0.0.%1").arg(i), QStringLiteral("VLM_HHP_Speaker%1/2.0").arg(i));
    ASSERT_EQ(manager->deviceList().size(), 11);
    EXPECT_EQ(manager->deviceAllowedCount(), 10);
    EXPECT_FALSE(flagOf(QStringLiteral("10.0.0.11"), QStringLiteral("VLM_HHP_Speaker11/2.0")));
    // The last part of the recorded call is the flag: 0 tells the engine that the device is
    // blocked.
    EXPECT_TRUE(facade->calls().contains(QStringLiteral("AddDeviceAllowed 10.0.0.11,VLM_HHP_Speaker11/2.0,0")));

    // The call returns true although the flag stays false, because ten addresses are already
    // allowed. The result alone does not tell whether the device was let in.
    EXPECT_TRUE(manager->setDevice(QStringLiteral("10.0.0.11"), QStringLiteral("VLM_HHP_Speaker11/2.0"), true));
    EXPECT_FALSE(flagOf(QStringLiteral("10.0.0.11"), QStringLiteral("VLM_HHP_Speaker11/2.0")));

    // Blocking one address brings the allowed count from 10 to 9, which makes room for the
    // eleventh.
    EXPECT_TRUE(manager->setDevice(QStringLiteral("10.0.0.1"), QStringLiteral("VLM_HHP_Speaker1/2.0"), false));
    EXPECT_TRUE(manager->setDevice(QStringLiteral("10.0.0.11"), QStringLiteral("VLM_HHP_Speaker11/2.0"), true));
    EXPECT_TRUE(flagOf(QStringLiteral("10.0.0.11"), QStringLiteral("VLM_HHP_Speaker11/2.0")));
    EXPECT_EQ(manager->deviceList().size(), 11) << "a changed record is not appended again";
}

TEST_F(ManagerDevicesTest, OneAddressIsOneDeviceWhateverAgentsItSends)
{
    // One client naming ten agents: ten records, one device.
    for (int i = 1; i <= 10; ++i)
        arrive(QStringLiteral("10.0.0.1"), QStringLiteral("Client/%1").arg(i));
    ASSERT_EQ(manager->deviceList().size(), 10);
    // The ten records share one address and so take one of the ten places.
    EXPECT_EQ(manager->deviceAllowedCount(), 1);
    // A new renderer is the second device: allowed.
    arrive(QStringLiteral("10.0.0.2"), QStringLiteral("VLM_HHP_Kitchen/2.0"));
    EXPECT_TRUE(flagOf(QStringLiteral("10.0.0.2"), QStringLiteral("VLM_HHP_Kitchen/2.0")));
    EXPECT_EQ(manager->deviceAllowedCount(), 2);
    for (int i = 3; i <= 10; ++i)
        arrive(QStringLiteral("10.0.0.%1").arg(i), QStringLiteral("VLM_HHP_Speaker%1/2.0").arg(i));
    // Addresses 3 to 10 add eight to the two already allowed.
    EXPECT_EQ(manager->deviceAllowedCount(), 10);
    // The eleventh address is refused, as ever; another agent of an allowed address is not.
    arrive(QStringLiteral("10.0.0.11"), QStringLiteral("VLM_HHP_Speaker11/2.0"));
    EXPECT_FALSE(flagOf(QStringLiteral("10.0.0.11"), QStringLiteral("VLM_HHP_Speaker11/2.0")));
    EXPECT_FALSE(manager->canAllowDeviceWithIP(QStringLiteral("10.0.0.11")));
    // The limit is full, but this address already holds a place, so its new agent is allowed and
    // the count stays at 10.
    arrive(QStringLiteral("10.0.0.1"), QStringLiteral("Client/11"));
    EXPECT_TRUE(flagOf(QStringLiteral("10.0.0.1"), QStringLiteral("Client/11")));
    EXPECT_EQ(manager->deviceAllowedCount(), 10);
    // The stored list keeps a record per address and agent.
    EXPECT_EQ(store->listValue(QStringLiteral("kQJDMSManagerDeviceListKey")).size(), 21);
}

TEST_F(ManagerDevicesTest, DisplayNames)
{
    // With the prefix, the shown name is what stands between it and the first slash. Without the
    // prefix the name is shown unchanged, slash included.
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("VLM_HHP_Kitchen/2.1"), QStringLiteral("Kitchen")},
        {QStringLiteral("VLM_HHP_Living Room"), QStringLiteral("Living Room")},
        {QStringLiteral("Laptop/1.0"), QStringLiteral("Laptop/1.0")},
        {QStringLiteral("VLM_HHP_Den/3.0 UPnP/1.0"), QStringLiteral("Den")},
    };
    for (const auto &[name, shown] : cases)
        EXPECT_EQ(QJDMSManager::userFriendlyNameFrom(name), shown) << name.toStdString();
}

TEST_F(ManagerDevicesTest, ASpeakerWithAnotherAgentReplacesItsRecordAndKeepsItsBlock)
{
    const QString ip = QStringLiteral("10.0.0.7");
    arrive(ip, QStringLiteral("VLM_HHP_Kitchen/2.1"));
    ASSERT_TRUE(manager->setDevice(ip, QStringLiteral("VLM_HHP_Kitchen/2.1"), false));

    // Same address and same prefix, only another version: this is taken as the same speaker, so
    // the record is replaced instead of added.
    arrive(ip, QStringLiteral("VLM_HHP_Kitchen/2.2"));
    ASSERT_EQ(manager->deviceList().size(), 1);
    EXPECT_FALSE(flagOf(ip, QStringLiteral("VLM_HHP_Kitchen/2.2"))) << "a new agent must not unblock the device";
    // The engine is told in two steps, the old name removed and the new one added, and the new one
    // carries the block as flag 0.
    EXPECT_TRUE(facade->calls().contains(QStringLiteral("RemoveDeviceAllowed 10.0.0.7,VLM_HHP_Kitchen/2.1")));
    EXPECT_TRUE(facade->calls().contains(QStringLiteral("AddDeviceAllowed 10.0.0.7,VLM_HHP_Kitchen/2.2,0")));

    arrive(ip, QStringLiteral("Browser/5.0"));
    ASSERT_EQ(manager->deviceList().size(), 2) << "an agent without the prefix is another device";
    // The speaker's record is still there in its place; the browser was added behind it.
    EXPECT_EQ(manager->deviceList()[0].value(QStringLiteral("name")).toString(), QStringLiteral("VLM_HHP_Kitchen/2.2"));
}

TEST_F(ManagerDevicesTest, AnAllowedSpeakerWithAnotherAgentIsReplacedAllowed)
{
    const QString ip = QStringLiteral("10.0.0.8");
    arrive(ip, QStringLiteral("VLM_HHP_Den/2.1"));
    arrive(ip, QStringLiteral("VLM_HHP_Den/2.2"));
    ASSERT_EQ(manager->deviceList().size(), 1);
    // The counterpart to the blocked case above: the flag is carried over, not set to a fixed
    // value.
    EXPECT_TRUE(flagOf(ip, QStringLiteral("VLM_HHP_Den/2.2")));
}

TEST_F(ManagerDevicesTest, UpdateWarningNeedsMoreThanOneVersionAheadAndComesOnce)
{
    arrive(QStringLiteral("10.0.0.2"), QStringLiteral("VLM_HHP_A/3.4 UPnP/1.0"));
    // Version 3.4 raises no alert and 3.5 does, the same border that the version test below draws
    // around 2.4.
    EXPECT_TRUE(settings->alerts.empty());
    arrive(QStringLiteral("10.0.0.3"), QStringLiteral("VLM_HHP_B/3.5 UPnP/1.0"));
    // Stops the test if there is no alert, since the lines below read the first one.
    ASSERT_EQ(settings->alerts.size(), 1u);
    EXPECT_EQ(settings->alerts[0].userInfo.value(QStringLiteral("kDMSErrorMessageText")).toString(), QStringLiteral("App Update"));
    EXPECT_EQ(settings->alerts[0].userInfo.value(QStringLiteral("kDMSUpdateLink")).toString(), QStringLiteral("YES"));
    // Version 9.0 is far enough ahead for a warning, but one was already given.
    arrive(QStringLiteral("10.0.0.4"), QStringLiteral("VLM_HHP_C/9.0"));
    EXPECT_EQ(settings->alerts.size(), 1u);
}

// A version counts as a decimal number and not part by part, so 3.41 lies between 3.4 and 3.5. The
// difference has to be more than 1; exactly 1 is not enough.
TEST(ManagerVersionTest, VersionsCompareAsExactDecimals)
{
    // 3.4 - 2.4 is exactly 1.0 (as binary floating point it is slightly more).
    EXPECT_FALSE(QJDMSManager::versionExceedsByMoreThanOne(QStringLiteral("3.4"), QStringLiteral("2.4")));
    EXPECT_TRUE(QJDMSManager::versionExceedsByMoreThanOne(QStringLiteral("3.5"), QStringLiteral("2.4")));
    // 3.41 - 2.4 is 1.01, just over the border.
    EXPECT_TRUE(QJDMSManager::versionExceedsByMoreThanOne(QStringLiteral("3.41"), QStringLiteral("2.4")));
    // The leading 9.0 has to be used here, as 10.0 - 9.0 is exactly 1. If the whole text were
    // dropped as unreadable and taken as 0, the answer would be true.
    EXPECT_FALSE(QJDMSManager::versionExceedsByMoreThanOne(QStringLiteral("10.0"), QStringLiteral("9.0.3")));
    EXPECT_TRUE(QJDMSManager::versionExceedsByMoreThanOne(QStringLiteral("10.01"), QStringLiteral("9")));
    EXPECT_TRUE(QJDMSManager::versionExceedsByMoreThanOne(QStringLiteral("1.5"), QStringLiteral("")));
    // A text without a number does not count as a newer version.
    EXPECT_FALSE(QJDMSManager::versionExceedsByMoreThanOne(QStringLiteral("beta"), QStringLiteral("0")));
}

TEST_F(ManagerDevicesTest, SettingADeviceWhileStoppedFailsAndChangesNothing)
{
    arrive(QStringLiteral("10.0.0.9"), QStringLiteral("VLM_HHP_Hall/2.0"));
    manager->stopEngineScheduleTimer(false, 0);
    // Taken after the stop, so the comparison below covers only the two setDevice calls.
    const QList<QVariantMap> before = manager->deviceList();
    EXPECT_FALSE(manager->setDevice(QStringLiteral("10.0.0.9"), QStringLiteral("VLM_HHP_Hall/2.0"), false));
    // An unknown device is refused as well, and no record is made for it.
    EXPECT_FALSE(manager->setDevice(QStringLiteral("10.0.0.10"), QStringLiteral("Other"), true));
    EXPECT_EQ(manager->deviceList(), before);
    EXPECT_EQ(store->listValue(QStringLiteral("kQJDMSManagerDeviceListKey")).size(), 1);
}

TEST_F(ManagerDevicesTest, ReachabilityChangeForgetsAllowedDevicesButKeepsBlockedOnes)
{
    arrive(QStringLiteral("10.0.0.2"), QStringLiteral("VLM_HHP_A/2.0"));
    arrive(QStringLiteral("10.0.0.3"), QStringLiteral("VLM_HHP_B/2.0"));
    ASSERT_TRUE(manager->setDevice(QStringLiteral("10.0.0.3"), QStringLiteral("VLM_HHP_B/2.0"), false));
    // Drops the calls made while the devices were set up, so that the order checked below is that
    // of the restart.
    facade->clearCalls();
    manager->reachabilityChanged();
    ASSERT_TRUE(drainQueues());
    // Only the blocked device is left. The allowed one has to announce itself again, while a
    // forgotten block would let its device back in.
    ASSERT_EQ(manager->deviceList().size(), 1);
    EXPECT_EQ(manager->deviceList()[0].value(QStringLiteral("ip")).toString(), QStringLiteral("10.0.0.3"));
    // The restart pushes the block before access for all is switched on.
    const QStringList calls = facade->calls();
    const qsizetype pushed = calls.indexOf(QStringLiteral("UpdateDeviceAllowed 10.0.0.3,VLM_HHP_B/2.0,0"));
    // The last such call is taken, as access may be switched more than once during the restart.
    const qsizetype accessAll = calls.lastIndexOf(QStringLiteral("SetAccessAllDevice 1"));
    // indexOf gives -1 for a call that was not made, and -1 would pass the next comparison.
    ASSERT_GE(pushed, 0) << calls.join(QLatin1Char('\n')).toStdString();
    EXPECT_LT(pushed, accessAll);
    // The engine may have been started with either number. Start 2 is used if it was recorded,
    // otherwise Start 1, and the block has to come after that start.
    EXPECT_GT(pushed, calls.indexOf(QStringLiteral("Start 2")) < 0 ? calls.indexOf(QStringLiteral("Start 1"))
                                                                 : calls.indexOf(QStringLiteral("Start 2")));
}

TEST_F(ManagerDevicesTest, AReachabilityChangeDuringARefreshDoesNothing)
{
    arrive(QStringLiteral("10.0.0.2"), QStringLiteral("VLM_HHP_A/2.0"));
    // Set before the refresh begins, so that it stays in progress until release() is called.
    facade->blockRefresh = true;
    manager->refreshContents();
    // The refresh does not start within the call above, so the test waits until the manager
    // reports it.
    ASSERT_TRUE(pumpUntil([this] { return manager->refreshContentsInProgress(); }));
    facade->clearCalls();
    manager->reachabilityChanged();
    ASSERT_TRUE(pumpMainQueue());
    // The device is an allowed one, which a reachability change outside a refresh would have
    // forgotten.
    EXPECT_EQ(manager->deviceList().size(), 1);
    EXPECT_TRUE(facade->callsNamed(QStringLiteral("Stop")).isEmpty());
    // The refresh has to be let go first, or draining the queues would wait for work that cannot
    // finish.
    facade->release();
    ASSERT_TRUE(drainQueues());
}

TEST_F(ManagerDevicesTest, BlockedDeviceIsToldByItsHardwareAddressFromTheArpTable)
{
    scratch.write(QStringLiteral("arp"),
                  "IP address       HW type     Flags       HW address            Mask     Device\n"
                  "10.0.0.20        0x1         0x0         00:00:00:00:00:00     *        eth0\n"
                  "10.0.0.20        0x1         0x2         aa:bb:cc:dd:ee:ff     *        eth0\n"
                  "10.0.0.21        0x1         0x2         01:02:03:04:05:06     *        eth0\n");
    manager->convertIp2MacSendAlive(QStringLiteral("10.0.0.20"));
    manager->convertIp2MacSendAlive(QStringLiteral("10.0.0.99"));
    manager->convertIp2MacSendAlive(QStringLiteral("not an address"));
    // Three calls, one message: the second address is not in the table, and the third text is no
    // address.
    EXPECT_EQ(facade->callsNamed(QStringLiteral("SendAliveMac")).size(), 1);
    // The colons of the table become dashes.
    EXPECT_EQ(manager->convertIp2Mac(QStringLiteral("10.0.0.21")), QStringLiteral("01-02-03-04-05-06"));
}

TEST_F(ManagerDevicesTest, AnUnreadableArpTableGivesNoAddress)
{
    // No table file in the scratch folder: no address, and the process goes on.
    EXPECT_EQ(manager->convertIp2Mac(QStringLiteral("10.0.0.20")), std::nullopt);
    // Without a hardware address there is nobody to tell, so nothing is sent.
    manager->convertIp2MacSendAlive(QStringLiteral("10.0.0.20"));
    EXPECT_TRUE(facade->callsNamed(QStringLiteral("SendAliveMac")).isEmpty());
}

TEST_F(ManagerDevicesTest, ThreeScheduledAlivesWithinTheDelaySendOneAfterTheLast)
{
    // The fake clock is in place before the first alive is scheduled, so the delay runs on its
    // time and the test need not wait.
    FakeClock clock;
    manager->sheduleSendAlive();
    clock.advance(std::chrono::milliseconds(1000));
    manager->sheduleSendAlive();
    clock.advance(std::chrono::milliseconds(1000));
    manager->sheduleSendAlive();
    // The last request came at 2000 ms, so this is 4999 ms, one short of the 3000 ms delay.
    // Counted from the first request, the alive would have been due at 3000 ms.
    clock.advance(std::chrono::milliseconds(2999));
    // Draining lets anything already due run, so that a missing call means it was not due yet.
    ASSERT_TRUE(drainQueues());
    EXPECT_TRUE(facade->callsNamed(QStringLiteral("SendAlive")).isEmpty());
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(drainQueues());
    EXPECT_EQ(facade->callsNamed(QStringLiteral("SendAlive")).size(), 1);
    // Well past the delay again: the two earlier requests leave no alive of their own behind.
    clock.advance(std::chrono::milliseconds(5000));
    ASSERT_TRUE(drainQueues());
    EXPECT_EQ(facade->callsNamed(QStringLiteral("SendAlive")).size(), 1);
}

TEST_F(ManagerDevicesTest, ASpeakerRenameKeepsItsFlagAndMovesItsRecordLast)
{
    arrive(QStringLiteral("10.0.0.2"), QStringLiteral("VLM_HHP_A/2.0"));
    arrive(QStringLiteral("10.0.0.3"), QStringLiteral("VLM_HHP_B/2.0"));
    ASSERT_TRUE(manager->setDevice(QStringLiteral("10.0.0.2"), QStringLiteral("VLM_HHP_A/2.0"), false));
    // The notification names the device by address alone; the agent it arrived with is not given.
    qm::NotificationCenter::defaultCenter().post(
        QStringLiteral("UICSpkNameNotification"), {},
        {{QStringLiteral("ip"), QStringLiteral("10.0.0.2")}, {QStringLiteral("data"), QStringLiteral("Attic")}});
    ASSERT_TRUE(pumpMainQueue());
    // Still two records: the rename replaces the old one instead of adding a third.
    ASSERT_EQ(manager->deviceList().size(), 2);
    // The speaker arrived first and stood at index 0, so its place at index 1 shows that the
    // record was taken out and appended.
    const QVariantMap last = manager->deviceList()[1];
    EXPECT_EQ(last.value(QStringLiteral("name")).toString(), QStringLiteral("Attic"));
    // The new name has no prefix, so the shown name is the same text.
    EXPECT_EQ(last.value(QStringLiteral("userFriendlyName")).toString(), QStringLiteral("Attic"));
    // The block set before the rename has to survive it.
    EXPECT_FALSE(last.value(QStringLiteral("flag")).toBool());
}

} // namespace
} // namespace qm::test
