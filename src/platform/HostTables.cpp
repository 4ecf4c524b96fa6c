#include "platform/HostTables.h"

#include "platform/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>

namespace qm {

namespace {

constexpr int kArpFlagComplete = 0x2; // ATF_COM

bool isDecimal(const QString &name)
{
    return !name.isEmpty() && std::all_of(name.begin(), name.end(), [](QChar c) { return c.isDigit(); });
}

QString readCommand(const QString &procRoot, const QString &pid)
{
    QFile file(procRoot + QLatin1Char('/') + pid + QLatin1String("/comm"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll()).trimmed();
}

// "aa:bb:cc:dd:ee:ff" to its bytes; empty when any part is not one or two hexadecimal digits.
QList<quint8> parseHardware(const QString &text)
{
    QList<quint8> bytes;
    const auto parts = text.split(QLatin1Char(':'));
    for (const QString &part : parts) {
        bool ok = false;
        const uint value = part.toUInt(&ok, 16);
        if (!ok || part.isEmpty() || part.size() > 2)
            return {};
        bytes.append(static_cast<quint8>(value));
    }
    return bytes;
}

} // namespace

std::optional<QList<ProcessEntry>> readProcessTable(const QString &procRoot)
{
    QDir dir(procRoot);
    if (!dir.exists() || !dir.isReadable()) {
        log(QStringLiteral("process table: cannot read %1").arg(procRoot));
        return std::nullopt;
    }
    QList<ProcessEntry> table;
    const auto names = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (!isDecimal(name))
            continue;
        bool ok = false;
        const int pid = name.toInt(&ok);
        if (ok)
            table.append({pid, readCommand(procRoot, name)});
    }
    std::sort(table.begin(), table.end(), [](const ProcessEntry &a, const ProcessEntry &b) { return a.pid < b.pid; });
    return table;
}

std::optional<bool> processExists(int pid, const QString &procRoot)
{
    if (!QDir(procRoot).exists()) {
        log(QStringLiteral("process table: cannot read %1").arg(procRoot));
        return std::nullopt;
    }
    if (pid <= 0)
        return false;
    const QString entry = procRoot + QLatin1Char('/') + QString::number(pid);
    if (!QFileInfo(entry).isDir())
        return false;
    // /proc/<tid> also opens for a thread; only a thread-group leader is a process. (The files
    // of /proc report no size, so they are read whole rather than tested for their end.)
    QFile status(entry + QLatin1String("/status"));
    if (status.open(QIODevice::ReadOnly)) {
        const auto lines = status.readAll().split('\n');
        for (const QByteArray &line : lines) {
            if (line.startsWith("Tgid:"))
                return line.mid(5).trimmed().toInt() == pid;
        }
    }
    // No thread-group line: the entry itself counts.
    return true;
}

std::optional<QList<ArpEntry>> readArpTable(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        log(QStringLiteral("ARP table: cannot read %1: %2").arg(path, file.errorString()));
        return std::nullopt;
    }
    QList<ArpEntry> table;
    // Read whole: files of /proc report no size, so their end cannot be tested ahead.
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) { // line 0 is the header
        const QString line = QString::fromLatin1(lines[i]);
        // IP address, HW type, Flags, HW address, Mask, Device
        const auto fields = line.simplified().split(QLatin1Char(' '));
        if (fields.size() < 4)
            continue;
        const auto ip = parseIPv4(fields[0]);
        if (!ip)
            continue;
        ArpEntry entry;
        entry.ipv4 = *ip;
        bool ok = false;
        const int flags = fields[2].toInt(&ok, 0);
        if (ok && (flags & kArpFlagComplete))
            entry.hardware = parseHardware(fields[3]);
        table.append(entry);
    }
    return table;
}

std::optional<quint32> parseIPv4(const QString &text)
{
    in_addr address{};
    if (text.isEmpty() || inet_aton(text.toLatin1().constData(), &address) == 0)
        return std::nullopt;
    return ntohl(address.s_addr);
}

} // namespace qm
