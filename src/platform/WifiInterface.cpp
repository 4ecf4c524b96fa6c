#include "platform/WifiInterface.h"

#include "platform/Log.h"
#include "platform/NotificationCenter.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QMutex>

namespace qm {

namespace {

const QString kService = QStringLiteral("org.freedesktop.NetworkManager");
const QString kManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString kManagerInterface = QStringLiteral("org.freedesktop.NetworkManager");
const QString kDeviceInterface = QStringLiteral("org.freedesktop.NetworkManager.Device");
const QString kWirelessInterface = QStringLiteral("org.freedesktop.NetworkManager.Device.Wireless");
const QString kAccessPointInterface = QStringLiteral("org.freedesktop.NetworkManager.AccessPoint");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
constexpr uint kDeviceTypeWifi = 2;

QMutex g_currentLock; // guards g_current
std::shared_ptr<WifiInterface> g_current;

} // namespace

WifiInterface::~WifiInterface() = default;

std::shared_ptr<WifiInterface> WifiInterface::current()
{
    QMutexLocker lock(&g_currentLock);
    if (!g_current)
        g_current = std::make_shared<NetworkManagerWifi>();
    return g_current;
}

void WifiInterface::setCurrent(std::shared_ptr<WifiInterface> wifi)
{
    QMutexLocker lock(&g_currentLock);
    g_current = std::move(wifi);
}

NetworkManagerWifi::NetworkManagerWifi(const QDBusConnection &bus, int timeoutMs) : m_bus(bus), m_timeoutMs(timeoutMs) {}

namespace {

// One call's first answer value; nothing on any error.
std::optional<QVariant> callFirst(const QDBusConnection &bus, int timeoutMs, const QDBusMessage &message)
{
    const QDBusMessage reply = bus.call(message, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return reply.arguments().constFirst();
}

std::optional<QVariant> property(const QDBusConnection &bus, int timeoutMs, const QString &path,
                                 const QString &interface, const QString &name)
{
    QDBusMessage message = QDBusMessage::createMethodCall(kService, path, kPropertiesInterface, QStringLiteral("Get"));
    message << interface << name;
    const auto value = callFirst(bus, timeoutMs, message);
    if (!value)
        return std::nullopt;
    return value->value<QDBusVariant>().variant();
}

QString objectPath(const QVariant &value)
{
    return value.value<QDBusObjectPath>().path();
}

bool isWifiDevice(const QDBusConnection &bus, int timeoutMs, const QString &path)
{
    const auto type = property(bus, timeoutMs, path, kDeviceInterface, QStringLiteral("DeviceType"));
    return type && type->toUInt() == kDeviceTypeWifi;
}

// The device path of the Wi-Fi interface, or empty.
QString wifiDevicePath(const QDBusConnection &bus, int timeoutMs, const QString &interfaceName)
{
    if (!interfaceName.isEmpty()) {
        QDBusMessage message = QDBusMessage::createMethodCall(kService, kManagerPath, kManagerInterface,
                                                              QStringLiteral("GetDeviceByIpIface"));
        message << interfaceName;
        const auto path = callFirst(bus, timeoutMs, message);
        if (!path)
            return QString();
        const QString devicePath = objectPath(*path);
        return isWifiDevice(bus, timeoutMs, devicePath) ? devicePath : QString();
    }
    const auto devices = callFirst(bus, timeoutMs,
                                   QDBusMessage::createMethodCall(kService, kManagerPath, kManagerInterface,
                                                                  QStringLiteral("GetDevices")));
    if (!devices)
        return QString();
    for (const QDBusObjectPath &device : qdbus_cast<QList<QDBusObjectPath>>(*devices)) {
        if (isWifiDevice(bus, timeoutMs, device.path()))
            return device.path();
    }
    return QString();
}

} // namespace

std::optional<QString> NetworkManagerWifi::currentNetworkName(const QString &interfaceName) const
{
    if (!m_bus.isConnected())
        return std::nullopt;
    const QString device = wifiDevicePath(m_bus, m_timeoutMs, interfaceName);
    if (device.isEmpty())
        return std::nullopt;
    const auto accessPoint = property(m_bus, m_timeoutMs, device, kWirelessInterface, QStringLiteral("ActiveAccessPoint"));
    const QString accessPointPath = accessPoint ? objectPath(*accessPoint) : QString();
    if (accessPointPath.isEmpty() || accessPointPath == QLatin1String("/"))
        return QStringLiteral("");
    const auto ssid = property(m_bus, m_timeoutMs, accessPointPath, kAccessPointInterface, QStringLiteral("Ssid"));
    if (!ssid)
        return QStringLiteral("");
    return QString::fromUtf8(ssid->toByteArray());
}

bool NetworkManagerWifi::isPowerOn() const
{
    if (!m_bus.isConnected() || wifiDevicePath(m_bus, m_timeoutMs, QString()).isEmpty())
        return true;
    const auto enabled = property(m_bus, m_timeoutMs, kManagerPath, kManagerInterface, QStringLiteral("WirelessEnabled"));
    return !enabled || enabled->toBool();
}

QStringList wifiChangeNotifications()
{
    return {QString::fromLatin1(kWifiModeDidChangeNotification),        QString::fromLatin1(kWifiSSIDDidChangeNotification),
            QString::fromLatin1(kWifiBSSIDDidChangeNotification),       QString::fromLatin1(kWifiCountryCodeDidChangeNotification),
            QString::fromLatin1(kWifiLinkDidChangeNotification),        QString::fromLatin1(kWifiPowerDidChangeNotification)};
}

WifiNotifier::WifiNotifier(const QDBusConnection &bus, int timeoutMs, QObject *parent)
    : QObject(parent), m_bus(bus), m_timeoutMs(timeoutMs)
{
}

bool WifiNotifier::start()
{
    if (!m_bus.isConnected())
        return false;
    // Any object of the service: the manager itself and every device.
    m_bus.connect(kService, QString(), kPropertiesInterface, QStringLiteral("PropertiesChanged"), this,
                  SLOT(propertiesChanged(QDBusMessage)));
    m_bus.connect(kService, QString(), kDeviceInterface, QStringLiteral("StateChanged"), this,
                  SLOT(deviceStateChanged(QDBusMessage)));
    return true;
}

void WifiNotifier::post(const char *name)
{
    NotificationCenter::defaultCenter().post(QString::fromLatin1(name));
}

void WifiNotifier::propertiesChanged(const QDBusMessage &message)
{
    const QVariantList args = message.arguments();
    if (args.size() < 2)
        return;
    const QString interface = args.at(0).toString();
    const QVariantMap changed = qdbus_cast<QVariantMap>(args.at(1));
    if (interface == kWirelessInterface) {
        m_wifiDevices.insert(message.path());
        if (changed.contains(QStringLiteral("Mode")))
            post(kWifiModeDidChangeNotification);
        if (changed.contains(QStringLiteral("ActiveAccessPoint"))) {
            post(kWifiSSIDDidChangeNotification);
            post(kWifiBSSIDDidChangeNotification);
        }
    } else if (interface == kManagerInterface && message.path() == kManagerPath) {
        if (changed.contains(QStringLiteral("WirelessEnabled")) || changed.contains(QStringLiteral("WirelessHardwareEnabled")))
            post(kWifiPowerDidChangeNotification);
    }
}

void WifiNotifier::deviceStateChanged(const QDBusMessage &message)
{
    if (isWifiDevicePath(message.path()))
        post(kWifiLinkDidChangeNotification);
}

bool WifiNotifier::isWifiDevicePath(const QString &path)
{
    if (m_wifiDevices.contains(path))
        return true;
    if (m_otherDevices.contains(path))
        return false;
    const bool wifi = isWifiDevice(m_bus, m_timeoutMs, path);
    (wifi ? m_wifiDevices : m_otherDevices).insert(path);
    return wifi;
}

} // namespace qm
