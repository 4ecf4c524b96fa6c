#pragma once
// The computer's Wi-Fi link: which network it is joined to. On Linux NetworkManager answers over
// D-Bus; where it is missing (no system bus, no NetworkManager, no Wi-Fi device) the answer is
// "no such interface". Tests install a fake as the current interface.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace qm {

// Security of the joined network as the set-up wizard reads it.
inline constexpr int kWifiSecurityPoweredOff = -1; // the radio is off
inline constexpr int kWifiSecurityOpen = 0;        // no encryption at all
inline constexpr int kWifiSecuritySecured = 1;     // anything else, and a network not known

// One network in range, as a scan lists it.
struct WifiNetwork
{
    QString ssid; // decoded as UTF-8
    bool secured = false;
};

class WifiInterface
{
public:
    virtual ~WifiInterface();

    // The name of the network the Wi-Fi interface `interfaceName` is joined to; "" when it is
    // not joined (Wi-Fi off, no network); nothing when there is no Wi-Fi interface of that name.
    // An empty name asks the first Wi-Fi interface there is.
    virtual std::optional<QString> currentNetworkName(const QString &interfaceName) const = 0;
    // Whether the Wi-Fi radio is on. A computer without a Wi-Fi device counts as on.
    virtual bool isPowerOn() const { return true; }

    // The asynchronous operations below never block the calling thread: each runs its work
    // elsewhere and calls `done` on the main queue, exactly once. `interfaceName` is as above.
    //
    // The security of the joined network (kWifiSecurity...).
    virtual void requestSecurity(const QString &interfaceName, std::function<void(int)> done) = 0;
    // Asks for a fresh scan, then lists every network in range (empty when none or on error).
    virtual void scan(const QString &interfaceName, std::function<void(QList<WifiNetwork>)> done) = 0;
    // Joins `ssid` through a connection the system forgets once it goes down: the user's own
    // connection profiles are left as they are. An empty pass phrase joins without security.
    // True once the connection is up.
    virtual void joinNetwork(const QString &interfaceName, const QString &ssid, const QString &passphrase,
                             std::function<void(bool)> done) = 0;
    // A handle of the connection profile active on the interface now; "" when none.
    virtual void requestActiveConnection(const QString &interfaceName, std::function<void(QString)> done) = 0;
    // Brings up the profile `connection` (a handle from requestActiveConnection) again, with what
    // the profile holds. True once it is up.
    virtual void activateConnection(const QString &interfaceName, const QString &connection,
                                    std::function<void(bool)> done) = 0;
    // The same for the program's last moments (it is quitting and its queues will not run again):
    // the activation is asked on the calling thread, without waiting for the connection to come
    // up. False when it was refused.
    virtual bool activateConnectionNow(const QString &interfaceName, const QString &connection)
    {
        activateConnection(interfaceName, connection, [](bool) {});
        return true;
    }

    // The interface the program uses: NetworkManager on the system bus unless a test installed
    // another. Safe from any thread.
    static std::shared_ptr<WifiInterface> current();
    // Installs `wifi`; nullptr restores NetworkManager.
    static void setCurrent(std::shared_ptr<WifiInterface> wifi);
};

// The radio switch and the joined network's name (as currentNetworkName), read off the main
// thread; `done` runs on the main queue.
struct WifiState
{
    bool powerOn = true;
    std::optional<QString> networkName;
};
void requestWifiState(const std::shared_ptr<WifiInterface> &wifi, const QString &interfaceName,
                      std::function<void(WifiState)> done);

class NetworkManagerWifi : public WifiInterface
{
public:
    // How long the slow steps may take: a scan to report, a connection to come up.
    struct Waits
    {
        std::chrono::milliseconds scan{10000};
        std::chrono::milliseconds activation{30000};
        std::chrono::milliseconds poll{250};
    };

    // Every D-Bus call waits at most `timeoutMs`.
    explicit NetworkManagerWifi(const QDBusConnection &bus = QDBusConnection::systemBus(), int timeoutMs = 2000);
    NetworkManagerWifi(const QDBusConnection &bus, int timeoutMs, Waits waits);

    std::optional<QString> currentNetworkName(const QString &interfaceName) const override;
    // NetworkManager's radio switch ("WirelessEnabled"); on without a bus or a Wi-Fi device.
    bool isPowerOn() const override;

    // Open when the access point's Flags, WpaFlags and RsnFlags are all clear.
    void requestSecurity(const QString &interfaceName, std::function<void(int)> done) override;
    // RequestScan, then the access points once LastScan moved (or the scan wait is over).
    void scan(const QString &interfaceName, std::function<void(QList<WifiNetwork>)> done) override;
    // AddAndActivateConnection2 with "persist" "volatile", then the wait for the activated state.
    void joinNetwork(const QString &interfaceName, const QString &ssid, const QString &passphrase,
                     std::function<void(bool)> done) override;
    // The settings path of the device's active connection.
    void requestActiveConnection(const QString &interfaceName, std::function<void(QString)> done) override;
    // ActivateConnection of that settings path on the device.
    void activateConnection(const QString &interfaceName, const QString &connection,
                            std::function<void(bool)> done) override;
    bool activateConnectionNow(const QString &interfaceName, const QString &connection) override;

private:
    QDBusConnection m_bus;
    int m_timeoutMs;
    Waits m_waits;
};

// The Wi-Fi changes the main window follows, posted (no object) on the default centre.
inline constexpr const char *kWifiModeDidChangeNotification = "WifiModeDidChangeNotification";
inline constexpr const char *kWifiSSIDDidChangeNotification = "WifiSSIDDidChangeNotification";
inline constexpr const char *kWifiBSSIDDidChangeNotification = "WifiBSSIDDidChangeNotification";
inline constexpr const char *kWifiCountryCodeDidChangeNotification = "WifiCountryCodeDidChangeNotification";
inline constexpr const char *kWifiLinkDidChangeNotification = "WifiLinkDidChangeNotification";
inline constexpr const char *kWifiPowerDidChangeNotification = "WifiPowerDidChangeNotification";
// All six, in that order.
QStringList wifiChangeNotifications();

// Turns NetworkManager's signals into the Wi-Fi notifications: another access point (SSID and
// BSSID), the operating mode, the state of a Wi-Fi device (link) and the radio switch (power).
// NetworkManager tells nothing of the regulatory country, so that one is never posted. Without a
// bus or NetworkManager nothing is posted. Lives on the main thread.
class WifiNotifier : public QObject
{
    Q_OBJECT
public:
    explicit WifiNotifier(const QDBusConnection &bus = QDBusConnection::systemBus(), int timeoutMs = 2000,
                          QObject *parent = nullptr);
    // False when the bus is not there.
    bool start();

private slots:
    void propertiesChanged(const QDBusMessage &message);
    void deviceStateChanged(const QDBusMessage &message);

private:
    bool isWifiDevicePath(const QString &path);
    static void post(const char *name);

    QDBusConnection m_bus;
    int m_timeoutMs;
    QSet<QString> m_wifiDevices; // device paths known to be Wi-Fi
    QSet<QString> m_otherDevices; // and known not to be
};

} // namespace qm
