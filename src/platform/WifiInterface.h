#pragma once
// The computer's Wi-Fi link: which network it is joined to. On Linux NetworkManager answers over
// D-Bus; where it is missing (no system bus, no NetworkManager, no Wi-Fi device) the answer is
// "no such interface". Tests install a fake as the current interface.

#include <QDBusConnection>
#include <QString>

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

private:
    QDBusConnection m_bus;
    int m_timeoutMs;
};

} // namespace qm
