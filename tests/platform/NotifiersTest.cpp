// The reachability and Wi-Fi notifiers: reachability changes become one notification each; Wi-Fi
// changes come from NetworkManager's signals, here sent by a fake NetworkManager on a private bus.

#include "platform/Reachability.h"
#include "platform/WifiInterface.h"

#include "support/MainQueuePump.h"
#include "support/PrivateBus.h"
#include "support/NotificationRecorder.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>

#include <gtest/gtest.h>

#include <atomic>

using namespace std::chrono_literals;

namespace {

TEST(ReachabilityNotifier, PostsOncePerChange)
{
    // Atomic, as the override is a plain callable that a thread other than the test's may call
    // while the test changes the value.
    std::atomic<bool> reachable{true};
    qm::Reachability::setOverride([&] { return reachable.load(); });
    qm::test::NotificationRecorder recorder({QString::fromLatin1(qm::kNetworkReachabilityChangedNotification)});
    qm::ReachabilityNotifier notifier(20ms);
    notifier.start();
    // Starting already takes a first answer, so the check that follows has something to compare
    // with and finds no change.
    EXPECT_TRUE(notifier.lastAnswer());
    notifier.check();
    EXPECT_EQ(recorder.count(), 0); // unchanged
    reachable = false;
    // The first check sees true turn to false and posts; the second sees false again and posts
    // nothing, which leaves the count at 1.
    notifier.check();
    notifier.check();
    EXPECT_EQ(recorder.count(), 1);
    reachable = true;
    notifier.check();
    EXPECT_EQ(recorder.count(), 2);
    // The override captures a local variable by reference, so it must be gone before the test
    // returns.
    qm::Reachability::setOverride(nullptr);
}

const QString kRoot = QStringLiteral("/org/freedesktop/NetworkManager");
const QString kDevices = kRoot + QStringLiteral("/Devices/");

// NetworkManager's answers to the device-type question: device 1 Ethernet, device 2 Wi-Fi.
class FakeNetworkManager : public QDBusVirtualObject
{
public:
    QString introspect(const QString &) const override { return QString(); }
    // Only `Get` is answered, whichever interface and property it names, since the path alone
    // decides the reply. Returning false leaves any other call to Qt, which answers it with an
    // error.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.member() != QLatin1String("Get"))
            return false;
        const QString path = message.path();
        // The path /org/freedesktop/NetworkManager/Devices/2 gives 2 and .../Devices/1 gives 1.
        // Any other path, the root included, gives 0, which stands for "no such device" and
        // becomes an error reply below.
        const uint type = path == kDevices + "1" ? 1 : path == kDevices + "2" ? 2 : 0;
        return connection.send(type ? message.createReply(QVariant::fromValue(QDBusVariant(type)))
                                    : message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"),
                                                               QStringLiteral("none")));
    }
};


// Builds the standard D-Bus signal, whose three arguments are the interface that changed, the new
// values by name, and the names that were only invalidated. The last list is left empty, so a
// listener has to find the change in the map.
QDBusMessage propertiesChanged(const QString &path, const QString &interface, const QVariantMap &changed)
{
    QDBusMessage signal = QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    signal << interface << changed << QStringList();
    return signal;
}

// The signal carries the new state, the old state and a reason. The explicit `uint` matters,
// because a plain int would give the message another D-Bus signature.
QDBusMessage stateChanged(const QString &path)
{
    QDBusMessage signal = QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.NetworkManager.Device"),
                                                     QStringLiteral("StateChanged"));
    signal << uint(100) << uint(30) << uint(0);
    return signal;
}

// Each case sends one signal from the fake service and compares the notifications recorded for it,
// in order, with the expected names. A known marker signal ends each round, so a case that expects
// nothing needs no fixed delay.
TEST(WifiNotifier, NetworkManagerSignalsBecomeTheWifiNotifications)
{
    qm::test::PrivateBus bus;
    if (bus.address().isEmpty())
        GTEST_SKIP() << "dbus-daemon is not available";
    // Declared before the thread, so it is destroyed after the thread object that it is moved to.
    FakeNetworkManager manager;
    qm::test::ServiceThread serverThread;
    {
        // The block ends the notifier, the recorder and both connection handles before the
        // connections are closed by name below.
        QDBusConnection server = QDBusConnection::connectToBus(bus.address(), QStringLiteral("fake-nm-signals"));
        ASSERT_TRUE(server.isConnected());
        // With `SubPath` this one object also answers for the paths below the root, which is how
        // the device paths reach it.
        ASSERT_TRUE(server.registerVirtualObject(kRoot, &manager, QDBusConnection::SubPath));
        // The move comes before the service name is claimed, so nobody who finds the service by
        // name meets the object while it is still on the test's thread.
        manager.moveToThread(&serverThread);
        ASSERT_TRUE(server.registerService(QStringLiteral("org.freedesktop.NetworkManager")));
        QDBusConnection client = QDBusConnection::connectToBus(bus.address(), QStringLiteral("wifi-notifier"));
        ASSERT_TRUE(client.isConnected());

        // Listens to the whole set of Wi-Fi notifications, so an unexpected one also shows up in
        // the comparison.
        qm::test::NotificationRecorder recorder(qm::wifiChangeNotifications());
        qm::WifiNotifier notifier(client);
        ASSERT_TRUE(notifier.start());
        // The bus has taken the notifier's match rules before anything is sent: it answers a
        // connection's calls in order, so a call's answer comes after them.
        client.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                   QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));

        struct Case
        {
            const char *what;
            QDBusMessage signal;
            QStringList expected;
        };
        const QString wireless = QStringLiteral("org.freedesktop.NetworkManager.Device.Wireless");
        // The device's path and the interface both matter here: the same `StateChanged` signal
        // counts for device 2 and is ignored for device 1.
        const Case cases[] = {
            {"another access point",
             propertiesChanged(kDevices + "2", wireless,
                               {{QStringLiteral("ActiveAccessPoint"), QVariant::fromValue(QDBusObjectPath(kRoot + "/AccessPoint/7"))}}),
             {qm::kWifiSSIDDidChangeNotification, qm::kWifiBSSIDDidChangeNotification}},
            {"mode", propertiesChanged(kDevices + "2", wireless, {{QStringLiteral("Mode"), uint(2)}}),
             {qm::kWifiModeDidChangeNotification}},
            {"other Wi-Fi property", propertiesChanged(kDevices + "2", wireless, {{QStringLiteral("Bitrate"), uint(54000)}}), {}},
            {"radio switch",
             propertiesChanged(kRoot, QStringLiteral("org.freedesktop.NetworkManager"), {{QStringLiteral("WirelessEnabled"), false}}),
             {qm::kWifiPowerDidChangeNotification}},
            {"Wi-Fi device state", stateChanged(kDevices + "2"), {qm::kWifiLinkDidChangeNotification}},
            {"Ethernet device state", stateChanged(kDevices + "1"), {}},
        };
        for (const Case &c : cases) {
            recorder.clear();
            ASSERT_TRUE(server.send(c.signal)) << c.what;
            // An empty expectation is shown by a marker signal that follows it.
            ASSERT_TRUE(server.send(propertiesChanged(kDevices + "2", wireless, {{QStringLiteral("Mode"), uint(3)}})));
            // Counts the marker along with the case's own mode notifications. The "mode" case
            // expects one, so it waits for 2; every other case expects none and waits for 1.
            const int modes = int(c.expected.count(QString::fromLatin1(qm::kWifiModeDidChangeNotification))) + 1;
            ASSERT_TRUE(qm::test::pumpUntil([&] { return recorder.count(qm::kWifiModeDidChangeNotification) >= modes; }))
                << c.what;
            // The signals come from one sender and arrive in the order sent, so the marker's
            // notification is the last record and can be dropped from the end. The wait above has
            // made sure there is at least one record.
            QStringList names;
            for (const auto &record : recorder.records())
                names << record.name;
            names.removeLast(); // the marker
            EXPECT_EQ(names, c.expected) << c.what;
        }
        // Takes the fake off the bus while it still exists, as it is destroyed only after this
        // block.
        server.unregisterObject(kRoot, QDBusConnection::UnregisterTree);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-nm-signals"));
    QDBusConnection::disconnectFromBus(QStringLiteral("wifi-notifier"));
}

TEST(WifiNotifier, NoBusPostsNothing)
{
    // No connection was ever made under this name, so Qt gives a disconnected one and `start()`
    // has to report that.
    qm::WifiNotifier notifier(QDBusConnection(QStringLiteral("not-connected")));
    EXPECT_FALSE(notifier.start());
}

} // namespace
