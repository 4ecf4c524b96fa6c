/*
 * Drives the Wi-Fi client through a whole visit to another network: read the security, scan,
 * remember the active profile, join the other network, and return to the remembered profile. A
 * fake NetworkManager on a private bus answers from its own thread and records what it was asked.
 * The client's answers come through callbacks, which `wifiJoinAwait` turns into return values by
 * pumping the main queue. The last test repeats the operations without a bus, where each must
 * still call back with its fallback answer.
 */
#include "platform/WifiInterface.h"

#include "platform/ThreadChecker.h"
#include "support/MainQueuePump.h"
#include "support/PrivateBus.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMap>
#include <QMutex>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Prefix of every object path used here, both in the fake's answers and in the tests'
// expectations.
const QString kWifiJoinRoot = QStringLiteral("/org/freedesktop/NetworkManager");

// NetworkManager as the scan, security, join and re-activation calls meet it: one Wi-Fi device
// wlan0 on "Home" (a WPA2 access point) through the profile Settings/3; in range also the open
// "Velmora_Speaker2013-AB". Every call is recorded.
class WifiJoinNetworkManager : public QDBusVirtualObject
{
public:
    // what the bus thread recorded, read on the test's thread
    ~WifiJoinNetworkManager() override { qm::threadCheckerAcquire(this); }
    QString introspect(const QString &) const override { return QString(); }

    // Runs on the bus thread. The name of each call is recorded before it is looked at, so refused
    // and unknown calls are counted too. The lock is held until the reply is sent, so a caller
    // that has its reply finds the records complete.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        const QString member = message.member();
        const QVariantList args = message.arguments();
        QDBusMessage reply;
        QMutexLocker lock(&m_lock);
        m_calls.append(member);
        if (member == QLatin1String("GetDevices")) {
            reply = message.createReply(QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(device())}));
        } else if (member == QLatin1String("GetDeviceByIpIface")) {
            reply = message.createReply(QVariant::fromValue(QDBusObjectPath(device())));
        } else if (member == QLatin1String("Get")) {
            // The arguments of `Get` are the interface and the property name. The interface is
            // ignored, since path and name are enough to tell the properties apart here.
            const QVariant value = property(message.path(), args.value(1).toString());
            // An invalid value is how `property()` says that it does not know the name, and the
            // caller gets a D-Bus error for it.
            reply = value.isValid() ? message.createReply(QVariant::fromValue(QDBusVariant(value)))
                                    : message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"),
                                                               QStringLiteral("No property"));
        } else if (member == QLatin1String("RequestScan")) {
            // Each request counts as a finished scan at once: `LastScan` moves from 100 to 101,
            // and a caller that compares the two values sees that new results are there.
            ++m_lastScan;
            reply = message.createReply();
        } else if (member == QLatin1String("GetAllAccessPoints")) {
            reply = message.createReply(QVariant::fromValue(
                QList<QDBusObjectPath>{QDBusObjectPath(accessPoint(1)), QDBusObjectPath(accessPoint(2))}));
        } else if (member == QLatin1String("AddAndActivateConnection2")) {
            // A refusal leaves the fields below as the last accepted call set them; only the list
            // of calls grows.
            if (m_refuse) {
                reply = message.createErrorReply(QStringLiteral("org.freedesktop.NetworkManager.Failed"),
                                                 QStringLiteral("No"));
            } else {
                // The arguments are the settings, the device, a specific object that is not looked
                // at here, and the options. The settings are a map of maps, for which Qt has no
                // ready conversion, so they are unpacked by hand.
                m_added = readSettings(args.value(0));
                m_addOptions = qdbus_cast<QVariantMap>(args.value(3));
                m_addDevice = args.value(1).value<QDBusObjectPath>().path();
                // This call returns three values: the new profile, its active connection and a map
                // of further results.
                reply = message.createReply(QVariantList{QVariant::fromValue(QDBusObjectPath(kWifiJoinRoot + "/Settings/9")),
                                                         QVariant::fromValue(QDBusObjectPath(kWifiJoinRoot + "/ActiveConnection/8")),
                                                         QVariant::fromValue(QVariantMap())});
            }
        } else if (member == QLatin1String("ActivateConnection")) {
            // Keeps only the profile's path, one entry per call, so asking twice for the same
            // profile shows as two entries.
            m_activated.append(args.value(0).value<QDBusObjectPath>().path());
            reply = message.createReply(QVariant::fromValue(QDBusObjectPath(kWifiJoinRoot + "/ActiveConnection/9")));
        } else {
            return false;
        }
        // Marks everything written so far as handed over before the reply can wake the test's
        // thread; the destructor holds the matching acquire.
        qm::threadCheckerRelease(this);
        return connection.send(reply);
    }

    // Called on the test's thread while the bus thread may be serving a call, hence the lock. It
    // applies from the next join on.
    void setRefuse(bool refuse)
    {
        QMutexLocker lock(&m_lock);
        m_refuse = refuse;
    }
    // Returns a copy made under the lock, as the other readers below do, so the test can look at
    // it while the bus thread goes on recording.
    QMap<QString, QVariantMap> added() const
    {
        QMutexLocker lock(&m_lock);
        return m_added;
    }
    QVariantMap addOptions() const
    {
        QMutexLocker lock(&m_lock);
        return m_addOptions;
    }
    QString addDevice() const
    {
        QMutexLocker lock(&m_lock);
        return m_addDevice;
    }
    QStringList activated() const
    {
        QMutexLocker lock(&m_lock);
        return m_activated;
    }
    QStringList calls() const
    {
        QMutexLocker lock(&m_lock);
        return m_calls;
    }

    static QString device() { return kWifiJoinRoot + QLatin1String("/Devices/2"); }
    static QString accessPoint(int n) { return kWifiJoinRoot + QLatin1String("/AccessPoint/") + QString::number(n); }

private:
    // Reads the nested map of a join request: each outer entry is a group name, such as
    // "connection", with its own map of settings. The begin and end calls must pair up exactly,
    // because the argument is a cursor that moves through the message.
    static QMap<QString, QVariantMap> readSettings(const QVariant &value)
    {
        QMap<QString, QVariantMap> settings;
        // It has to be const: `QDBusArgument` has const overloads for reading and non-const ones
        // of the same name for writing.
        const QDBusArgument argument = value.value<QDBusArgument>();
        argument.beginMap();
        while (!argument.atEnd()) {
            QString group;
            QVariantMap entries;
            argument.beginMapEntry();
            argument >> group >> entries;
            argument.endMapEntry();
            settings.insert(group, entries);
        }
        argument.endMap();
        return settings;
    }

    // Must be called with `m_lock` held, as it reads `m_lastScan`. It does not lock by itself,
    // because the mutex is not recursive and `handleMessage` already has it. An unknown path or
    // name gives an invalid value.
    QVariant property(const QString &path, const QString &name) const
    {
        if (path == kWifiJoinRoot && name == QLatin1String("WirelessEnabled"))
            return true;
        if (path == device()) {
            if (name == QLatin1String("DeviceType"))
                return uint(2);
            if (name == QLatin1String("ActiveAccessPoint"))
                return QVariant::fromValue(QDBusObjectPath(accessPoint(1)));
            if (name == QLatin1String("ActiveConnection"))
                return QVariant::fromValue(QDBusObjectPath(kWifiJoinRoot + "/ActiveConnection/7"));
            if (name == QLatin1String("LastScan"))
                return qlonglong(m_lastScan);
        }
        if (path == accessPoint(1) || path == accessPoint(2)) {
            // The two access points differ in name and in security: the first has non-zero `Flags`
            // and `RsnFlags`, while the second answers 0 to all three flag properties and so
            // counts as open.
            const bool home = path == accessPoint(1);
            if (name == QLatin1String("Ssid"))
                return home ? QByteArray("Home") : QByteArray("Velmora_Speaker2013-AB");
            if (name == QLatin1String("Flags"))
                return uint(home ? 1 : 0);
            if (name == QLatin1String("WpaFlags"))
                return uint(0);
            if (name == QLatin1String("RsnFlags"))
                return uint(home ? 0x188 : 0);
        }
        // Matches each active connection by its prefix: number 7, which the device names, and
        // numbers 8 and 9, which the two activation calls return. All of them report the same
        // profile and the same state.
        if (path.startsWith(kWifiJoinRoot + "/ActiveConnection/")) {
            if (name == QLatin1String("Connection"))
                return QVariant::fromValue(QDBusObjectPath(kWifiJoinRoot + "/Settings/3"));
            if (name == QLatin1String("State"))
                return uint(2);
        }
        return QVariant();
    }

    mutable QMutex m_lock; // guards the fields below
    QStringList m_calls;
    // Starts above zero, so the device looks as if it had been scanned before.
    qlonglong m_lastScan = 100;
    bool m_refuse = false;
    QMap<QString, QVariantMap> m_added;
    QVariantMap m_addOptions;
    QString m_addDevice;
    QStringList m_activated;
};

// Starts an operation with a callback that stores its answer, then pumps the main queue until the
// answer is there. If none comes before the pump gives up, the result is empty, which equals no
// expected value, so a missing callback fails the comparison. The type must be named by the
// caller, because it cannot be deduced from a lambda.
template <typename T>
std::optional<T> wifiJoinAwait(const std::function<void(std::function<void(T)>)> &start)
{
    std::optional<T> result;
    start([&result](T value) { result = std::move(value); });
    qm::test::pumpUntil([&result]() { return result.has_value(); });
    return result;
}

} // namespace

// The steps build on each other: the profile found before the join is the one activated
// afterwards, and the later counts include the calls of the earlier steps.
TEST(NetworkManagerWifi, ScansJoinsVolatileAndReactivatesTheHomeProfile)
{
    qm::test::PrivateBus bus;
    if (bus.address().isEmpty())
        GTEST_SKIP() << "dbus-daemon is not available";

    WifiJoinNetworkManager manager;
    // Declared after the fake, so the thread object is destroyed before the fake that lives on it.
    qm::test::ServiceThread serverThread;
    {
        QDBusConnection server = QDBusConnection::connectToBus(bus.address(), QStringLiteral("fake-nm-join"));
        ASSERT_TRUE(server.isConnected());
        ASSERT_TRUE(server.registerVirtualObject(kWifiJoinRoot, &manager, QDBusConnection::SubPath));
        // The fake has to answer from another thread, since the test's own thread may be blocked
        // in a call such as `activateConnectionNow`.
        manager.moveToThread(&serverThread);
        ASSERT_TRUE(server.registerService(QStringLiteral("org.freedesktop.NetworkManager")));

        QDBusConnection client = QDBusConnection::connectToBus(bus.address(), QStringLiteral("wifi-join-client"));
        ASSERT_TRUE(client.isConnected());
        qm::NetworkManagerWifi::Waits waits;
        // Short times keep the test quick: with a look every 5 ms, a limit of 500 ms leaves room
        // for about 100 of them.
        waits.poll = std::chrono::milliseconds(5);
        waits.scan = std::chrono::milliseconds(500);
        waits.activation = std::chrono::milliseconds(500);
        qm::NetworkManagerWifi wifi(client, 2000, waits);
        const QString iface = QStringLiteral("wlan0");

        const auto security = wifiJoinAwait<int>([&](auto done) { wifi.requestSecurity(iface, done); });
        EXPECT_EQ(security, qm::kWifiSecuritySecured);

        const auto networks = wifiJoinAwait<QList<qm::WifiNetwork>>([&](auto done) { wifi.scan(iface, done); });
        ASSERT_TRUE(networks);
        ASSERT_EQ(networks->size(), 2);
        // The networks come in the order in which the fake lists its access points.
        EXPECT_EQ(networks->at(0).ssid, QStringLiteral("Home"));
        EXPECT_TRUE(networks->at(0).secured);
        EXPECT_EQ(networks->at(1).ssid, QStringLiteral("Velmora_Speaker2013-AB"));
        EXPECT_FALSE(networks->at(1).secured);
        EXPECT_TRUE(manager.calls().contains(QStringLiteral("RequestScan")));

        const auto home = wifiJoinAwait<QString>([&](auto done) { wifi.requestActiveConnection(iface, done); });
        EXPECT_EQ(home, kWifiJoinRoot + "/Settings/3");

        const auto joined = wifiJoinAwait<bool>([&](auto done) {
            wifi.joinNetwork(iface, QStringLiteral("Velmora_Speaker2013-AB"), QStringLiteral("5820164937"), done);
        });
        EXPECT_EQ(joined, true);
        // Safe to read at this point, because the join has answered and the fake records a request
        // before it replies.
        const QMap<QString, QVariantMap> added = manager.added();
        // NetworkManager keeps a volatile profile only while it is in use, so the visit leaves no
        // saved network behind.
        EXPECT_EQ(manager.addOptions().value(QStringLiteral("persist")).toString(), QStringLiteral("volatile"));
        EXPECT_EQ(manager.addDevice(), WifiJoinNetworkManager::device());
        // The network name travels as raw bytes, not as a string, so it is compared as bytes. A
        // missing group or key gives an empty value here, which fails the comparison without a
        // crash.
        EXPECT_EQ(added.value(QStringLiteral("802-11-wireless")).value(QStringLiteral("ssid")).toByteArray(),
                  QByteArray("Velmora_Speaker2013-AB"));
        EXPECT_EQ(added.value(QStringLiteral("802-11-wireless-security")).value(QStringLiteral("psk")).toString(),
                  QStringLiteral("5820164937"));
        EXPECT_EQ(added.value(QStringLiteral("802-11-wireless-security")).value(QStringLiteral("key-mgmt")).toString(),
                  QStringLiteral("wpa-psk"));
        // NetworkManager must not go back to the visited network by itself.
        EXPECT_FALSE(added.value(QStringLiteral("connection")).value(QStringLiteral("autoconnect")).toBool());

        const auto back = wifiJoinAwait<bool>([&](auto done) { wifi.activateConnection(iface, *home, done); });
        EXPECT_EQ(back, true);
        EXPECT_EQ(manager.activated(), QStringList{kWifiJoinRoot + "/Settings/3"});
        // The home network is rejoined through its own profile: no second profile was added.
        EXPECT_EQ(manager.calls().count(QStringLiteral("AddAndActivateConnection2")), 1);
        // At quit the same profile is asked for before the call returns.
        EXPECT_TRUE(wifi.activateConnectionNow(iface, *home));
        // No pumping happens between the call and this check, so the second entry was recorded
        // while the call was running.
        EXPECT_EQ(manager.activated(), (QStringList{kWifiJoinRoot + "/Settings/3", kWifiJoinRoot + "/Settings/3"}));

        // From here the fake answers a join with a D-Bus error, which must reach the callback as
        // false and not leave it waiting.
        manager.setRefuse(true);
        const auto refused = wifiJoinAwait<bool>([&](auto done) {
            wifi.joinNetwork(iface, QStringLiteral("Velmora_Speaker2013-AB"), QStringLiteral("5820164937"), done);
        });
        EXPECT_EQ(refused, false);

        // Ends the fake's registration while the server connection is still open; the connections
        // themselves are closed by name after the block, when no handle or client uses them any
        // more.
        server.unregisterObject(kWifiJoinRoot, QDBusConnection::UnregisterTree);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-nm-join"));
    QDBusConnection::disconnectFromBus(QStringLiteral("wifi-join-client"));
}

TEST(NetworkManagerWifi, WithoutABusEveryOperationAnswersOnTheMainQueue)
{
    // Nothing was ever connected under this name, so no operation here can reach a service.
    qm::NetworkManagerWifi wifi(QDBusConnection(QStringLiteral("not-connected")));
    const QString iface = QStringLiteral("wlan0");
    // With nothing to ask, the network counts as secured, the same answer as for the protected
    // network above.
    EXPECT_EQ(wifiJoinAwait<int>([&](auto done) { wifi.requestSecurity(iface, done); }), qm::kWifiSecuritySecured);
    const auto networks = wifiJoinAwait<QList<qm::WifiNetwork>>([&](auto done) { wifi.scan(iface, done); });
    ASSERT_TRUE(networks);
    EXPECT_TRUE(networks->isEmpty());
    EXPECT_EQ(wifiJoinAwait<bool>([&](auto done) { wifi.joinNetwork(iface, QStringLiteral("x"), QString(), done); }), false);
    // An empty path must really be delivered: had the callback not come, the result would hold no
    // value and would differ from an empty string.
    EXPECT_EQ(wifiJoinAwait<QString>([&](auto done) { wifi.requestActiveConnection(iface, done); }), QString());
    EXPECT_EQ(wifiJoinAwait<bool>([&](auto done) { wifi.activateConnection(iface, QStringLiteral("/x"), done); }), false);
    // The direct call has no callback and reports the failure through its return value.
    EXPECT_FALSE(wifi.activateConnectionNow(iface, QStringLiteral("/x")));
}
