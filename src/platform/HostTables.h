#pragma once
// The kernel's process table and address-resolution (ARP) table, read from /proc. A table that
// cannot be read gives no answer and a log line; the process goes on.

#include <QList>
#include <QString>

#include <optional>

namespace qm {

struct ProcessEntry
{
    int pid = 0;
    // The short command name (/proc/<pid>/comm, at most 15 characters).
    QString command;
};

// Every process in ascending process-id order; nothing when `procRoot` cannot be listed.
// `procRoot` is the mount point of the process file system (tests give a fixture).
std::optional<QList<ProcessEntry>> readProcessTable(const QString &procRoot = QStringLiteral("/proc"));

// Whether a process (not a thread) with `pid` is in the table; nothing when it cannot be read.
std::optional<bool> processExists(int pid, const QString &procRoot = QStringLiteral("/proc"));

struct ArpEntry
{
    quint32 ipv4 = 0;         // host order
    QList<quint8> hardware;   // link-layer address bytes; empty for an incomplete entry
};

// The entries of an ARP table file in the format of /proc/net/arp; nothing when it cannot be read.
std::optional<QList<ArpEntry>> readArpTable(const QString &path = QStringLiteral("/proc/net/arp"));

// The IPv4 address of dotted text (the lenient forms inet_aton accepts), host order; nothing when
// the text is no address.
std::optional<quint32> parseIPv4(const QString &text);

} // namespace qm
