/*
 * Checks the readers of the host's process and ARP tables, the IPv4 parser, a few settings with
 * their fallbacks, and reachability. Expectations on the host's tables rest on facts that hold on
 * different machines, such as the test's own process id and the sort order, not on fixed contents.
 * The settings tests open a Defaults::TestScope before they touch a value.
 */
#include "platform/HostTables.h"
#include "platform/Reachability.h"
#include "platform/Settings.h"

#include "platform/Defaults.h"

#include <QCoreApplication>
#include <QNetworkInterface>

#include <gtest/gtest.h>

TEST(HostTables, ReadsTheSystemsTables)
{
    const auto processes = qm::readProcessTable();
    // Stops the test here when the read failed, because the lines below dereference the result.
    ASSERT_TRUE(processes);
    const int self = static_cast<int>(QCoreApplication::applicationPid());
    EXPECT_TRUE(std::any_of(processes->begin(), processes->end(), [self](const qm::ProcessEntry &e) { return e.pid == self; }));
    EXPECT_TRUE(std::is_sorted(processes->begin(), processes->end(),
                               [](const qm::ProcessEntry &a, const qm::ProcessEntry &b) { return a.pid < b.pid; }));
    EXPECT_EQ(qm::processExists(self), true);
    // The ARP table may be empty, but it reads.
    EXPECT_TRUE(qm::readArpTable());
}

TEST(HostTables, IPv4Texts)
{
    // The first part lands in the highest byte: 127 is 0x7f and the final 1 is the lowest byte.
    EXPECT_EQ(qm::parseIPv4(QStringLiteral("127.0.0.1")), 0x7f000001u);
    EXPECT_EQ(qm::parseIPv4(QStringLiteral("127.1")), 0x7f000001u); // the lenient forms
    // 300 does not fit in a byte. Refused text gives nullopt rather than 0, which would be the
    // valid address 0.0.0.0.
    EXPECT_EQ(qm::parseIPv4(QStringLiteral("300.1.1.1")), std::nullopt);
    EXPECT_EQ(qm::parseIPv4(QStringLiteral("")), std::nullopt);
    EXPECT_EQ(qm::parseIPv4(QStringLiteral("host")), std::nullopt);
}

TEST(Settings, NetworkInterfaceIsConfiguredOrTheFirstUpWithAHardwareAddress)
{
    qm::Defaults::TestScope scope;
    EXPECT_TRUE(qm::settings::configuredNetworkInterface().isEmpty());
    const QString chosen = qm::settings::networkInterface();
    // A host with no suitable interface gives an empty name, and then there is nothing to check.
    if (!chosen.isEmpty()) {
        const QNetworkInterface interface = QNetworkInterface::interfaceFromName(chosen);
        EXPECT_FALSE(interface.flags().testFlag(QNetworkInterface::IsLoopBack));
        EXPECT_TRUE(interface.flags().testFlag(QNetworkInterface::IsUp));
    }
    // A configured name is returned as it stands and wins over the search, whether or not this
    // machine has such an interface.
    qm::settings::setNetworkInterface(QStringLiteral("wlp2s0"));
    EXPECT_EQ(qm::settings::networkInterface(), QStringLiteral("wlp2s0"));
}

TEST(Settings, PcMediaServerIdentityHasPlaceholdersAPackagerCanChange)
{
    qm::Defaults::TestScope scope;
    EXPECT_EQ(qm::settings::pcMediaServerModelName(), QStringLiteral("PC Media Server"));
    EXPECT_EQ(qm::settings::pcMediaServerCapabilityMarker(), QStringLiteral("PCDMS"));
    // Written straight to the store under the setting's key. The next read must return the new
    // text, so the placeholder returned earlier may not be kept.
    qm::Defaults::standard().setText(QString::fromLatin1(qm::settings::kPcMediaServerModelNameKey),
                                     QStringLiteral("Other Server"));
    EXPECT_EQ(qm::settings::pcMediaServerModelName(), QStringLiteral("Other Server"));
}

// Inside the private namespace only "lo" exists, so no network is reachable.
TEST(ReachabilityNetns, LoopbackAloneIsNotReachable)
{
    EXPECT_FALSE(qm::Reachability::anyInterfaceIsUp());
    EXPECT_FALSE(qm::Reachability::anyNetworkIsReachable());
}
