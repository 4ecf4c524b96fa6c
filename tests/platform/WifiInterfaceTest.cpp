/*
 * Runs qm::NetworkManagerWifi against a private D-Bus daemon on which a fake object tree answers
 * in NetworkManager's place. The fake moves to a second thread, so it can reply while the test
 * thread waits in currentNetworkName(). A lookup leads from the interface name to a device path,
 * on to its access point and from there to the SSID. The results keep two outcomes apart: an empty
 * string for a Wi-Fi device that has joined nothing, nullopt where there is no such device or no
 * service to ask.
 */
#include "platform/WifiInterface.h"

#include "support/PrivateBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>

#include <gtest/gtest.h>

namespace {

const QString kRoot = QStringLiteral("/org/freedesktop/NetworkManager");

// NetworkManager's side of the calls the Wi-Fi interface makes: an Ethernet device eth0, Wi-Fi
// devices wlan0 (joined to "[Velmora] Test") and wlan1 (not joined).
class FakeNetworkManager : public QDBusVirtualObject
{
public:
    QString introspect(const QString &) const override { return QString(); }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        const QString dev = kRoot + QLatin1String("/Devices/");
        const QString member = message.member();
        const QVariantList args = message.arguments();
        QDBusMessage reply;
        if (member == QLatin1String("GetDevices")) {
            // The Ethernet device comes first, so a search that took the first entry without
            // checking its type would miss wlan0's network.
            const QList<QDBusObjectPath> devices{QDBusObjectPath(dev + "1"), QDBusObjectPath(dev + "2"),
                                                 QDBusObjectPath(dev + "3")};
            reply = message.createReply(QVariant::fromValue(devices));
        } else if (member == QLatin1String("GetDeviceByIpIface")) {
            const QString name = args.value(0).toString();
            // 0 stands for an unknown name and selects the error reply: "wlan1" gives 3 and the
            // path ending in /Devices/3, "wlan9" gives 0.
            const int index = name == "eth0" ? 1 : name == "wlan0" ? 2 : name == "wlan1" ? 3 : 0;
            reply = index ? message.createReply(QVariant::fromValue(QDBusObjectPath(dev + QString::number(index))))
                          : message.createErrorReply(QStringLiteral("org.freedesktop.NetworkManager.UnknownDevice"),
                                                     QStringLiteral("No device"));
        } else if (member == QLatin1String("Get")) {
            // The arguments of a property Get are the interface name and then the property name,
            // hence index 1.
            const QVariant value = property(message.path(), args.value(1).toString());
            // A Get reply has to carry its value inside a D-Bus variant, hence the QDBusVariant.
            // An invalid QVariant marks an unknown property.
            reply = value.isValid() ? message.createReply(QVariant::fromValue(QDBusVariant(value)))
                                    : message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"),
                                                               QStringLiteral("No property"));
        } else {
            return false;
        }
        return connection.send(reply);
    }

private:
    static QVariant property(const QString &path, const QString &name)
    {
        const QString dev = kRoot + QLatin1String("/Devices/");
        if (name == QLatin1String("DeviceType")) {
            // NetworkManager's device types are unsigned: 1 is Ethernet, 2 is Wi-Fi. Without
            // uint() the reply would carry a signed integer.
            if (path == dev + "1")
                return uint(1);
            if (path == dev + "2" || path == dev + "3")
                return uint(2);
        }
        if (name == QLatin1String("ActiveAccessPoint")) {
            if (path == dev + "2")
                return QVariant::fromValue(QDBusObjectPath(kRoot + QLatin1String("/AccessPoint/5")));
            // A D-Bus object path cannot be empty, so "/" stands for "no access point".
            if (path == dev + "3")
                return QVariant::fromValue(QDBusObjectPath(QStringLiteral("/")));
        }
        // Sent as a byte array, not a string, because an SSID need not be valid text.
        if (name == QLatin1String("Ssid") && path == kRoot + QLatin1String("/AccessPoint/5"))
            return QByteArray("[Velmora] Test");
        return QVariant();
    }
};


} // namespace

TEST(NetworkManagerWifi, ReadsTheJoinedNetworkOverDBus)
{
    qm::test::PrivateBus bus;
    if (bus.address().isEmpty())
        GTEST_SKIP() << "dbus-daemon is not available";

    // Declared before the thread, so it is destroyed after it.
    FakeNetworkManager manager;
    qm::test::ServiceThread serverThread;
    {
        QDBusConnection server = QDBusConnection::connectToBus(bus.address(), QStringLiteral("fake-nm"));
        ASSERT_TRUE(server.isConnected());
        // SubPath lets this one object answer for the paths below kRoot too, such as /Devices/2.
        ASSERT_TRUE(server.registerVirtualObject(kRoot, &manager, QDBusConnection::SubPath));
        // Moved after registering: registering gives the object a child, which must be made on
        // the object's own thread (else it gets no parent and leaks) and then moves with it.
        manager.moveToThread(&serverThread);

        QDBusConnection client = QDBusConnection::connectToBus(bus.address(), QStringLiteral("wifi-client"));
        ASSERT_TRUE(client.isConnected());
        {
            // Before the service has its name: no answer, and no long wait.
            qm::NetworkManagerWifi wifi(client);
            EXPECT_EQ(wifi.currentNetworkName(QStringLiteral("wlan0")), std::nullopt);
        }
        // Claimed only now, because the check above needs the name to have no owner.
        ASSERT_TRUE(server.registerService(QStringLiteral("org.freedesktop.NetworkManager")));

        qm::NetworkManagerWifi wifi(client);
        EXPECT_EQ(wifi.currentNetworkName(QStringLiteral("wlan0")), QStringLiteral("[Velmora] Test"));
        EXPECT_EQ(wifi.currentNetworkName(QString()), QStringLiteral("[Velmora] Test")); // the first Wi-Fi device
        EXPECT_EQ(wifi.currentNetworkName(QStringLiteral("wlan1")), QStringLiteral(""));  // not joined
        EXPECT_EQ(wifi.currentNetworkName(QStringLiteral("eth0")), std::nullopt);         // not Wi-Fi
        EXPECT_EQ(wifi.currentNetworkName(QStringLiteral("wlan9")), std::nullopt);

        server.unregisterObject(kRoot, QDBusConnection::UnregisterTree);
    }
    // A connection closes only when its last QDBusConnection copy is gone, which is why both
    // handles live in the inner scope.
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-nm"));
    QDBusConnection::disconnectFromBus(QStringLiteral("wifi-client"));
}

TEST(NetworkManagerWifi, NoBusGivesNoInterface)
{
    // A name that was never connected gives a disconnected QDBusConnection, and neither kind of
    // lookup may then find anything.
    qm::NetworkManagerWifi wifi(QDBusConnection(QStringLiteral("not-connected")));
    EXPECT_EQ(wifi.currentNetworkName(QStringLiteral("wlan0")), std::nullopt);
    EXPECT_EQ(wifi.currentNetworkName(QString()), std::nullopt);
}
