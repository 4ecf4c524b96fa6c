/*
 * Reads and changes the computer's Wi-Fi link through blocking D-Bus calls to NetworkManager, and
 * turns its signals into in-process notifications. An operation first resolves the interface name
 * to a device path, then follows object paths from that device to its access point or active
 * connection; a failed call ends the chain with a fallback value. The plain reads and
 * activateConnectionNow block the calling thread, while the other operations pass through
 * runWifiWork, which works on a background queue and answers on the main one. The current
 * interface is shared by the process behind a mutex. WifiNotifier stands apart from it, with its
 * own bus handle and a cache of device paths, and hears nothing until start() is called.
 */
#include "platform/WifiInterface.h"

#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QMap>
#include <QMutex>
#include <QThread>
#include <QVariantMap>

// NetworkManager's connection settings: a{sa{sv}}.
using NetworkManagerConnectionSettings = QMap<QString, QVariantMap>;

namespace qm {

namespace {

const QString kService = QStringLiteral("org.freedesktop.NetworkManager");
const QString kManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");
// The same text as kService, kept apart because one names the bus peer and the other an interface
// on the manager object.
const QString kManagerInterface = QStringLiteral("org.freedesktop.NetworkManager");
const QString kDeviceInterface = QStringLiteral("org.freedesktop.NetworkManager.Device");
const QString kWirelessInterface = QStringLiteral("org.freedesktop.NetworkManager.Device.Wireless");
const QString kAccessPointInterface = QStringLiteral("org.freedesktop.NetworkManager.AccessPoint");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kActiveConnectionInterface = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
constexpr uint kDeviceTypeWifi = 2;
constexpr uint kActiveConnectionActivated = 2;
constexpr uint kActiveConnectionDeactivating = 3;
constexpr uint kActiveConnectionDeactivated = 4;

// Not recursive: nothing that runs while it is held may call current() or setCurrent() again.
QMutex g_currentLock; // guards g_current
std::shared_ptr<WifiInterface> g_current;

} // namespace

WifiInterface::~WifiInterface() = default;

// Creates the NetworkManager implementation on first use, under the lock, so two threads asking at
// once get the same object. The caller shares ownership: what it received stays valid after
// setCurrent installs another.
std::shared_ptr<WifiInterface> WifiInterface::current()
{
    QMutexLocker lock(&g_currentLock);
    if (!g_current)
        g_current = std::make_shared<NetworkManagerWifi>();
    return g_current;
}

// With nullptr nothing is created here; the next current() finds the pointer empty and makes a
// fresh NetworkManagerWifi. A replaced interface that nobody else holds is destroyed while the
// lock is held, so its destructor must not call current().
void WifiInterface::setCurrent(std::shared_ptr<WifiInterface> wifi)
{
    QMutexLocker lock(&g_currentLock);
    g_current = std::move(wifi);
}

NetworkManagerWifi::NetworkManagerWifi(const QDBusConnection &bus, int timeoutMs) : m_bus(bus), m_timeoutMs(timeoutMs) {}

NetworkManagerWifi::NetworkManagerWifi(const QDBusConnection &bus, int timeoutMs, Waits waits)
    : m_bus(bus), m_timeoutMs(timeoutMs), m_waits(waits)
{
}

namespace {

// One call's first answer value; nothing on any error.
std::optional<QVariant> callFirst(const QDBusConnection &bus, int timeoutMs, const QDBusMessage &message)
{
    // QDBus::Block waits without running an event loop, so no other event of this thread is
    // handled during the call. A timeout comes back as an error message and so ends in the same
    // nullopt as a refusal.
    const QDBusMessage reply = bus.call(message, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return reply.arguments().constFirst();
}

// Reads one property through the standard Properties.Get call. One nullopt stands for a missing
// object, a missing property and a timeout alike; callers pick their own fallback.
std::optional<QVariant> property(const QDBusConnection &bus, int timeoutMs, const QString &path,
                                 const QString &interface, const QString &name)
{
    QDBusMessage message = QDBusMessage::createMethodCall(kService, path, kPropertiesInterface, QStringLiteral("Get"));
    message << interface << name;
    const auto value = callFirst(bus, timeoutMs, message);
    if (!value)
        return std::nullopt;
    // Get wraps its answer in a D-Bus variant; without this unwrapping the callers' toUInt, toBool
    // and toByteArray would see the wrapper instead of the value.
    return value->value<QDBusVariant>().variant();
}

// A variant holding some other type converts to a default QDBusObjectPath, so the result is then
// an empty string, which callers treat like a missing object.
QString objectPath(const QVariant &value)
{
    return value.value<QDBusObjectPath>().path();
}

// A device whose type cannot be read counts as not Wi-Fi.
bool isWifiDevice(const QDBusConnection &bus, int timeoutMs, const QString &path)
{
    const auto type = property(bus, timeoutMs, path, kDeviceInterface, QStringLiteral("DeviceType"));
    return type && type->toUInt() == kDeviceTypeWifi;
}

// The device path of the Wi-Fi interface, or empty.
QString wifiDevicePath(const QDBusConnection &bus, int timeoutMs, const QString &interfaceName)
{
    // A given name is binding: when it is unknown or belongs to another kind of device the answer
    // is empty, with no falling back to another Wi-Fi device.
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
    // Takes the first Wi-Fi device in the order NetworkManager lists them. Each device tried costs
    // one more blocking call: with three devices and a 2000 ms limit, the list and the type reads
    // can take up to 8 s together.
    for (const QDBusObjectPath &device : qdbus_cast<QList<QDBusObjectPath>>(*devices)) {
        if (isWifiDevice(bus, timeoutMs, device.path()))
            return device.path();
    }
    return QString();
}

} // namespace

// Walks from device to ActiveAccessPoint to Ssid, up to four or more blocking calls on the calling
// thread. Only a missing bus or device gives nullopt; once the device is found, a later failed
// read gives "" like a link that is not joined.
std::optional<QString> NetworkManagerWifi::currentNetworkName(const QString &interfaceName) const
{
    if (!m_bus.isConnected())
        return std::nullopt;
    const QString device = wifiDevicePath(m_bus, m_timeoutMs, interfaceName);
    if (device.isEmpty())
        return std::nullopt;
    const auto accessPoint = property(m_bus, m_timeoutMs, device, kWirelessInterface, QStringLiteral("ActiveAccessPoint"));
    const QString accessPointPath = accessPoint ? objectPath(*accessPoint) : QString();
    // D-Bus has no empty object path, so "/" stands for "none" here.
    if (accessPointPath.isEmpty() || accessPointPath == QLatin1String("/"))
        return QStringLiteral("");
    const auto ssid = property(m_bus, m_timeoutMs, accessPointPath, kAccessPointInterface, QStringLiteral("Ssid"));
    if (!ssid)
        return QStringLiteral("");
    // An SSID travels as raw bytes, not as a D-Bus string, hence the explicit decoding.
    return QString::fromUtf8(ssid->toByteArray());
}

bool NetworkManagerWifi::isPowerOn() const
{
    // The device search comes first because the switch says nothing useful on a computer without
    // Wi-Fi, which has to count as on.
    if (!m_bus.isConnected() || wifiDevicePath(m_bus, m_timeoutMs, QString()).isEmpty())
        return true;
    const auto enabled = property(m_bus, m_timeoutMs, kManagerPath, kManagerInterface, QStringLiteral("WirelessEnabled"));
    // An unreadable switch counts as on, so a failed call is not taken for a radio turned off.
    return !enabled || enabled->toBool();
}

namespace {

// Runs `work` on a background queue and hands its result to `done` on the main queue.
template <typename Result>
void runWifiWork(std::function<Result()> work, std::function<void(Result)> done)
{
    // The work outlives the call that queued it, so both functions must own what they use: callers
    // capture copies and not `this`. `done` may be empty; the work is still carried out and its
    // result dropped.
    globalQueue().async([work = std::move(work), done = std::move(done)]() {
        Result result = work();
        // The closure around this one is const, so `done` is copied into the inner closure while
        // the local result can be moved.
        mainQueue().async([done, result = std::move(result)]() {
            if (done)
                done(result);
        });
    });
}

// Covers both forms of "no object": the empty string left by a failed read and the "/"
// NetworkManager sends.
bool isNullPath(const QString &path)
{
    return path.isEmpty() || path == QLatin1String("/");
}

// Returns an empty path both when the device is not joined and when the property cannot be read,
// so callers have a single case to test.
QString activeAccessPointPath(const QDBusConnection &bus, int timeoutMs, const QString &device)
{
    const auto accessPoint = property(bus, timeoutMs, device, kWirelessInterface, QStringLiteral("ActiveAccessPoint"));
    const QString path = accessPoint ? objectPath(*accessPoint) : QString();
    return isNullPath(path) ? QString() : path;
}

// Makes four blocking calls for one access point: the SSID and three flag words. The network is
// open only if all three words were read and are 0; Flags 1 with WpaFlags 0 and RsnFlags 0 already
// gives secured. An unreadable SSID leaves the name empty.
WifiNetwork accessPointNetwork(const QDBusConnection &bus, int timeoutMs, const QString &accessPoint)
{
    WifiNetwork network;
    const auto ssid = property(bus, timeoutMs, accessPoint, kAccessPointInterface, QStringLiteral("Ssid"));
    network.ssid = ssid ? QString::fromUtf8(ssid->toByteArray()) : QString();
    // A flag that cannot be read counts as set: a network not known to be open is secured.
    bool open = true;
    for (const char *name : {"Flags", "WpaFlags", "RsnFlags"}) {
        const auto flags = property(bus, timeoutMs, accessPoint, kAccessPointInterface, QString::fromLatin1(name));
        if (!flags || flags->toUInt() != 0)
            open = false;
    }
    network.secured = !open;
    return network;
}

// The bare switch, without the device check isPowerOn makes; requestSecurity calls it after it has
// found a device.
bool wirelessEnabled(const QDBusConnection &bus, int timeoutMs)
{
    const auto enabled = property(bus, timeoutMs, kManagerPath, kManagerInterface, QStringLiteral("WirelessEnabled"));
    return !enabled || enabled->toBool();
}

// Waits until the active connection is up (true) or has gone down or away (false).
bool waitForActivation(const QDBusConnection &bus, int timeoutMs, const QString &activeConnection,
                       const NetworkManagerWifi::Waits &waits)
{
    // Polls the state instead of listening for signals, since this runs on a background queue and
    // blocks it for the whole wait. States other than 2, 3 and 4 mean "not decided yet" and lead
    // to another round.
    QElapsedTimer elapsed;
    elapsed.start();
    for (;;) {
        const auto state = property(bus, timeoutMs, activeConnection, kActiveConnectionInterface, QStringLiteral("State"));
        // An active connection that has gone away can no longer be read, so a failed read ends the
        // wait as a failure.
        if (!state)
            return false;
        const uint value = state->toUInt();
        if (value == kActiveConnectionActivated)
            return true;
        if (value == kActiveConnectionDeactivating || value == kActiveConnectionDeactivated)
            return false;
        // Tested after the state, so the state is read at least once even with a wait of 0. The
        // limit does not cut a call short: with 30000 ms, a 250 ms poll and a 2000 ms call limit,
        // the wait can last roughly 32 s.
        if (elapsed.elapsed() >= waits.activation.count())
            return false;
        QThread::msleep(static_cast<unsigned long>(waits.poll.count()));
    }
}

} // namespace

// `wifi` must not be null. The closure holds a share of it, so it survives a setCurrent in the
// meantime, and both of its reads are called off the main thread. They are separate queries, so a
// change between them can show in one and not the other.
void requestWifiState(const std::shared_ptr<WifiInterface> &wifi, const QString &interfaceName,
                      std::function<void(WifiState)> done)
{
    runWifiWork<WifiState>(
        [wifi, interfaceName]() {
            WifiState state;
            state.powerOn = wifi->isPowerOn();
            state.networkName = wifi->currentNetworkName(interfaceName);
            return state;
        },
        std::move(done));
}

void NetworkManagerWifi::requestSecurity(const QString &interfaceName, std::function<void(int)> done)
{
    // Copied so that the closure does not depend on this object still existing when it runs;
    // copies of a QDBusConnection refer to the same connection.
    const QDBusConnection bus = m_bus;
    const int timeoutMs = m_timeoutMs;
    runWifiWork<int>(
        [bus, timeoutMs, interfaceName]() {
            if (!bus.isConnected())
                return kWifiSecuritySecured;
            const QString device = wifiDevicePath(bus, timeoutMs, interfaceName);
            if (device.isEmpty())
                return kWifiSecuritySecured;
            // Asked before the access point: with the radio off there is none, and the next test
            // would report secured instead of powered off.
            if (!wirelessEnabled(bus, timeoutMs))
                return kWifiSecurityPoweredOff;
            const QString accessPoint = activeAccessPointPath(bus, timeoutMs, device);
            if (accessPoint.isEmpty())
                return kWifiSecuritySecured;
            return accessPointNetwork(bus, timeoutMs, accessPoint).secured ? kWifiSecuritySecured : kWifiSecurityOpen;
        },
        std::move(done));
}

void NetworkManagerWifi::scan(const QString &interfaceName, std::function<void(QList<WifiNetwork>)> done)
{
    const QDBusConnection bus = m_bus;
    const int timeoutMs = m_timeoutMs;
    const Waits waits = m_waits;
    runWifiWork<QList<WifiNetwork>>(
        [bus, timeoutMs, waits, interfaceName]() {
            QList<WifiNetwork> networks;
            if (!bus.isConnected())
                return networks;
            const QString device = wifiDevicePath(bus, timeoutMs, interfaceName);
            if (device.isEmpty())
                return networks;
            // Read before the request is sent, so that even a scan that finishes at once is seen
            // as a change from this value.
            const auto lastScan = property(bus, timeoutMs, device, kWirelessInterface, QStringLiteral("LastScan"));
            QDBusMessage request = QDBusMessage::createMethodCall(kService, device, kWirelessInterface,
                                                                  QStringLiteral("RequestScan"));
            request << QVariantMap();
            // A refused scan (too soon after the last one) still leaves the last results.
            const QDBusMessage requested = bus.call(request, QDBus::Block, timeoutMs);
            // Waiting makes sense only if a scan was accepted and there is an earlier value to
            // compare with; otherwise the list is fetched at once.
            if (requested.type() == QDBusMessage::ReplyMessage && lastScan) {
                QElapsedTimer elapsed;
                elapsed.start();
                while (elapsed.elapsed() < waits.scan.count()) {
                    const auto now = property(bus, timeoutMs, device, kWirelessInterface, QStringLiteral("LastScan"));
                    // Any difference ends the wait, as does a failed read: with 5000 before the
                    // request, a reading of 5000 polls again and 17000 goes on to the list.
                    // Running out of time is no error either, and the access points known by then
                    // are returned.
                    if (!now || now->toLongLong() != lastScan->toLongLong())
                        break;
                    QThread::msleep(static_cast<unsigned long>(waits.poll.count()));
                }
            }
            const auto points = callFirst(bus, timeoutMs,
                                          QDBusMessage::createMethodCall(kService, device, kWirelessInterface,
                                                                         QStringLiteral("GetAllAccessPoints")));
            if (!points)
                return networks;
            // One entry per access point, so a network served by several appears several times,
            // and one without a readable name has an empty ssid. At four calls each, 20 access
            // points take 80 calls, which is why this must stay off the main thread.
            for (const QDBusObjectPath &point : qdbus_cast<QList<QDBusObjectPath>>(*points))
                networks.append(accessPointNetwork(bus, timeoutMs, point.path()));
            return networks;
        },
        std::move(done));
}

void NetworkManagerWifi::joinNetwork(const QString &interfaceName, const QString &ssid, const QString &passphrase,
                                     std::function<void(bool)> done)
{
    // Qt can marshal the nested map only once its type is registered, so this has to come before
    // the message is built. Being a static local, it runs once even if several threads join at the
    // same time.
    static const QMetaType kSettingsType = qDBusRegisterMetaType<NetworkManagerConnectionSettings>();
    Q_UNUSED(kSettingsType);
    const QDBusConnection bus = m_bus;
    const int timeoutMs = m_timeoutMs;
    const Waits waits = m_waits;
    runWifiWork<bool>(
        [bus, timeoutMs, waits, interfaceName, ssid, passphrase]() {
            if (!bus.isConnected())
                return false;
            const QString device = wifiDevicePath(bus, timeoutMs, interfaceName);
            if (device.isEmpty())
                return false;
            NetworkManagerConnectionSettings settings;
            settings.insert(QStringLiteral("connection"),
                            QVariantMap{{QStringLiteral("type"), QStringLiteral("802-11-wireless")},
                                        {QStringLiteral("id"), ssid},
                                        {QStringLiteral("autoconnect"), false}});
            // The SSID is sent as a byte array, the type this setting has; a QString would go out
            // as a D-Bus string.
            settings.insert(QStringLiteral("802-11-wireless"),
                            QVariantMap{{QStringLiteral("ssid"), ssid.toUtf8()},
                                        {QStringLiteral("mode"), QStringLiteral("infrastructure")}});
            // The security section is left out altogether for an empty pass phrase, which is what
            // makes the profile one for an open network.
            if (!passphrase.isEmpty()) {
                settings.insert(QStringLiteral("802-11-wireless-security"),
                                QVariantMap{{QStringLiteral("key-mgmt"), QStringLiteral("wpa-psk")},
                                            {QStringLiteral("psk"), passphrase}});
            }
            QDBusMessage message = QDBusMessage::createMethodCall(kService, kManagerPath, kManagerInterface,
                                                                  QStringLiteral("AddAndActivateConnection2"));
            // The order is settings, device, specific object, options. "/" as the specific object
            // leaves the choice of access point to NetworkManager. fromValue keeps the exact D-Bus
            // types, which the method's signature demands.
            message << QVariant::fromValue(settings) << QVariant::fromValue(QDBusObjectPath(device))
                    << QVariant::fromValue(QDBusObjectPath(QStringLiteral("/")))
                    << QVariantMap{{QStringLiteral("persist"), QStringLiteral("volatile")}};
            const QDBusMessage reply = bus.call(message, QDBus::Block, timeoutMs);
            // The reply holds the path of the new profile first and that of the active connection
            // second; the second is needed for the wait, hence at least two values.
            if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2) {
                log(QStringLiteral("Wi-Fi: joining \"%1\" refused: %2").arg(ssid, reply.errorName()));
                return false;
            }
            const QString active = objectPath(reply.arguments().at(1));
            // Acceptance only means that the attempt has begun; a wrong pass phrase, for instance,
            // shows later, so the result comes from the wait.
            return !isNullPath(active) && waitForActivation(bus, timeoutMs, active, waits);
        },
        std::move(done));
}

// Takes two steps: the device names its active connection, and that object names the settings
// profile behind it. The profile path is returned because the active connection lasts only as long
// as the link, while ActivateConnection wants the profile.
void NetworkManagerWifi::requestActiveConnection(const QString &interfaceName, std::function<void(QString)> done)
{
    const QDBusConnection bus = m_bus;
    const int timeoutMs = m_timeoutMs;
    runWifiWork<QString>(
        [bus, timeoutMs, interfaceName]() {
            if (!bus.isConnected())
                return QString();
            const QString device = wifiDevicePath(bus, timeoutMs, interfaceName);
            if (device.isEmpty())
                return QString();
            const auto active = property(bus, timeoutMs, device, kDeviceInterface, QStringLiteral("ActiveConnection"));
            const QString activePath = active ? objectPath(*active) : QString();
            if (isNullPath(activePath))
                return QString();
            const auto connection = property(bus, timeoutMs, activePath, kActiveConnectionInterface,
                                             QStringLiteral("Connection"));
            const QString connectionPath = connection ? objectPath(*connection) : QString();
            return isNullPath(connectionPath) ? QString() : connectionPath;
        },
        std::move(done));
}

// Hands NetworkManager just the profile's path, so no pass phrase passes through here. An empty
// handle, as requestActiveConnection gives when nothing was active, results in false without a
// D-Bus call.
void NetworkManagerWifi::activateConnection(const QString &interfaceName, const QString &connection,
                                            std::function<void(bool)> done)
{
    const QDBusConnection bus = m_bus;
    const int timeoutMs = m_timeoutMs;
    const Waits waits = m_waits;
    runWifiWork<bool>(
        [bus, timeoutMs, waits, interfaceName, connection]() {
            if (!bus.isConnected() || isNullPath(connection))
                return false;
            const QString device = wifiDevicePath(bus, timeoutMs, interfaceName);
            if (device.isEmpty())
                return false;
            QDBusMessage message = QDBusMessage::createMethodCall(kService, kManagerPath, kManagerInterface,
                                                                  QStringLiteral("ActivateConnection"));
            message << QVariant::fromValue(QDBusObjectPath(connection)) << QVariant::fromValue(QDBusObjectPath(device))
                    << QVariant::fromValue(QDBusObjectPath(QStringLiteral("/")));
            const QDBusMessage reply = bus.call(message, QDBus::Block, timeoutMs);
            if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
                log(QStringLiteral("Wi-Fi: re-activating %1 refused: %2").arg(connection, reply.errorName()));
                return false;
            }
            // ActivateConnection answers with the active connection alone, so it is the first
            // value here and not the second as in joinNetwork.
            const QString active = objectPath(reply.arguments().constFirst());
            return !isNullPath(active) && waitForActivation(bus, timeoutMs, active, waits);
        },
        std::move(done));
}

// Avoids runWifiWork because its answer needs a main queue that still runs. The calling thread
// blocks instead: for a named interface that is three calls, at most about 6 s with the default
// limit.
bool NetworkManagerWifi::activateConnectionNow(const QString &interfaceName, const QString &connection)
{
    if (!m_bus.isConnected() || isNullPath(connection))
        return false;
    const QString device = wifiDevicePath(m_bus, m_timeoutMs, interfaceName);
    if (device.isEmpty())
        return false;
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kManagerPath, kManagerInterface,
                                                          QStringLiteral("ActivateConnection"));
    message << QVariant::fromValue(QDBusObjectPath(connection)) << QVariant::fromValue(QDBusObjectPath(device))
            << QVariant::fromValue(QDBusObjectPath(QStringLiteral("/")));
    const QDBusMessage reply = m_bus.call(message, QDBus::Block, m_timeoutMs);
    // Any proper reply counts as success; the active connection's path is not needed, as nothing
    // waits for it.
    if (reply.type() != QDBusMessage::ReplyMessage) {
        log(QStringLiteral("Wi-Fi: re-activating %1 refused: %2").arg(connection, reply.errorName()));
        return false;
    }
    return true;
}

QStringList wifiChangeNotifications()
{
    return {QString::fromLatin1(kWifiModeDidChangeNotification),        QString::fromLatin1(kWifiSSIDDidChangeNotification),
            QString::fromLatin1(kWifiBSSIDDidChangeNotification),       QString::fromLatin1(kWifiCountryCodeDidChangeNotification),
            QString::fromLatin1(kWifiLinkDidChangeNotification),        QString::fromLatin1(kWifiPowerDidChangeNotification)};
}

// Only stores the bus and the limit; the signals are subscribed to in start().
WifiNotifier::WifiNotifier(const QDBusConnection &bus, int timeoutMs, QObject *parent)
    : QObject(parent), m_bus(bus), m_timeoutMs(timeoutMs)
{
}

// True says that the bus is connected, not that NetworkManager is running on it. The slots are
// found by their text signature, so renaming one or changing its parameter means changing the SLOT
// text too; taking the whole QDBusMessage gives them the sender's object path.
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

// The signal carries the interface name, then a map of changed properties; shorter messages are
// ignored. Notifications tell only that something changed, not the new value, so a listener has to
// read the state again.
void WifiNotifier::propertiesChanged(const QDBusMessage &message)
{
    const QVariantList args = message.arguments();
    if (args.size() < 2)
        return;
    const QString interface = args.at(0).toString();
    const QVariantMap changed = qdbus_cast<QVariantMap>(args.at(1));
    if (interface == kWirelessInterface) {
        // A device that reports wireless properties must be a Wi-Fi one, so noting its path spares
        // isWifiDevicePath a blocking query later.
        m_wifiDevices.insert(message.path());
        if (changed.contains(QStringLiteral("Mode")))
            post(kWifiModeDidChangeNotification);
        // Both names come from the one property: moving between two access points of the same
        // network also posts the SSID change, although the name stays the same.
        if (changed.contains(QStringLiteral("ActiveAccessPoint"))) {
            post(kWifiSSIDDidChangeNotification);
            post(kWifiBSSIDDidChangeNotification);
        }
    } else if (interface == kManagerInterface && message.path() == kManagerPath) {
        // The software switch and the hardware switch share one notification, posted once even if
        // both changed in the same message.
        if (changed.contains(QStringLiteral("WirelessEnabled")) || changed.contains(QStringLiteral("WirelessHardwareEnabled")))
            post(kWifiPowerDidChangeNotification);
    }
}

// The subscription covers devices of every kind, so a cable being plugged in arrives here too and
// has to be filtered out.
void WifiNotifier::deviceStateChanged(const QDBusMessage &message)
{
    if (isWifiDevicePath(message.path()))
        post(kWifiLinkDidChangeNotification);
}

// Asks NetworkManager once per path and remembers the answer in one of the two sets; the first
// signal from an unknown device therefore blocks this thread for up to the call limit.
bool WifiNotifier::isWifiDevicePath(const QString &path)
{
    // This set is looked at first, so a path that propertiesChanged has since recognised as Wi-Fi
    // counts as such even if it was once filed among the others.
    if (m_wifiDevices.contains(path))
        return true;
    if (m_otherDevices.contains(path))
        return false;
    const bool wifi = isWifiDevice(m_bus, m_timeoutMs, path);
    (wifi ? m_wifiDevices : m_otherDevices).insert(path);
    return wifi;
}

} // namespace qm
