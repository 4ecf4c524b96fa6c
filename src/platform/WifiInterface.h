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

#include <memory>
#include <optional>

namespace qm {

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

    // The interface the program uses: NetworkManager on the system bus unless a test installed
    // another. Safe from any thread.
    static std::shared_ptr<WifiInterface> current();
    // Installs `wifi`; nullptr restores NetworkManager.
    static void setCurrent(std::shared_ptr<WifiInterface> wifi);
};

class NetworkManagerWifi : public WifiInterface
{
public:
    // Every D-Bus call waits at most `timeoutMs`.
    explicit NetworkManagerWifi(const QDBusConnection &bus = QDBusConnection::systemBus(), int timeoutMs = 2000);

    std::optional<QString> currentNetworkName(const QString &interfaceName) const override;
    // NetworkManager's radio switch ("WirelessEnabled"); on without a bus or a Wi-Fi device.
    bool isPowerOn() const override;

private:
    QDBusConnection m_bus;
    int m_timeoutMs;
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
