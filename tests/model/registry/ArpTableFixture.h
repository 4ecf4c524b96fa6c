#pragma once
// An address (ARP) table of our own for the registry's hardware-address look-ups: loopback
// addresses have no entries in the kernel's table. Installed while the object lives.

#include "model/util/ZQUtils.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qm::test {

class ArpTableFixture
{
public:
    struct Entry
    {
        QString ip;
        QString hardware; // as the kernel writes it, lower case
        bool complete = true;
    };

    explicit ArpTableFixture(const QList<Entry> &entries)
    {
        QDir(m_root.path()).mkpath(QStringLiteral("net"));
        QFile arp(m_root.path() + QStringLiteral("/net/arp"));
        EXPECT_TRUE(arp.open(QIODevice::WriteOnly));
        arp.write("IP address       HW type     Flags       HW address            Mask     Device\n");
        for (const Entry &e : entries)
            arp.write(QStringLiteral("%1 0x1 %2 %3 * lo\n").arg(e.ip, e.complete ? "0x2" : "0x0", e.hardware).toUtf8());
        arp.close();
        ZQUtils::setProcRoot(m_root.path());
    }
    ~ArpTableFixture() { ZQUtils::setProcRoot(QString()); }
    ArpTableFixture(const ArpTableFixture &) = delete;
    ArpTableFixture &operator=(const ArpTableFixture &) = delete;

private:
    QTemporaryDir m_root;
};

} // namespace qm::test
