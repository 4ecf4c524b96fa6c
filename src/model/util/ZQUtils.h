#pragma once
// Questions to the operating system: running processes, the user's library folder, folder
// creation, full screen, a local host's hardware address.

#include <QString>

#include <cstdint>

class ZQUtils
{
public:
    // Id of the first process whose short command name begins the given name (an empty command
    // name matches any); 0 when there is none or the table cannot be read.
    static int32_t getProcessId(const QString &processName);
    // Whether a process with that id is running; NO when the table cannot be read.
    static bool isAppRunning(int32_t processId);
    // The user's data folder (the XDG data home), written out in full.
    static QString getAppSupportDirectoryPath();
    // YES when a folder stands at the path or could be made (parents first); NO where a file
    // stands and for an empty path.
    static bool createDirectory(const QString &path);
    // YES while one of the application's windows is full screen.
    static bool isInFullScreenMode();

    // Where the tables are read; tests point them at fixtures. Empty restores the system's.
    static void setProcRoot(const QString &procRoot);
    static QString procRoot();
};

// The hardware address of an IPv4 host from the ARP table, six upper-case two-digit hexadecimal
// bytes joined by `separator`; a null text when the table has no complete entry or cannot be read;
// "Error converting IP to Mac address" for a null address text. A text that is no IPv4 address is
// looked up as 0.0.0.0.
QString ZQConvertIp2MacWithSeparator(const QString &ip, const QString &separator);
// The same joined by "-".
QString ZQConvertIp2Mac(const QString &ip);
