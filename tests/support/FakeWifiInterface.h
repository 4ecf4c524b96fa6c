/*
 * Stands in for a real Wi-Fi interface: a test sets the state, the code under test asks through
 * the WifiInterface overrides, and what it asked is recorded for the test to check. Requests reply
 * through the main queue, so a caller gets no answer before that queue runs. Joins and activations
 * also pass through answer(), which can hold them back, and a successful one changes the network
 * that currentNetworkName reports. Plain switches are atomics; strings and containers share one
 * mutex.
 */
#pragma once
// A Wi-Fi interface whose networks the test sets.

#include "platform/Dispatch.h"
#include "platform/WifiInterface.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QPair>

#include <atomic>
#include <functional>
#include <memory>

namespace qm::test {

class FakeWifiInterface : public WifiInterface
{
public:
    // Joins (or, with "", leaves) a network on `interfaceName`; the first interface set is the
    // one an empty name asks.
    void setNetworkName(const QString &interfaceName, const QString &networkName)
    {
        QMutexLocker lock(&m_lock);
        // Set once and then kept: after "wlan0" and "wlan1", the first is still "wlan0", even if
        // it later leaves its network.
        if (m_first.isEmpty())
            m_first = interfaceName;
        m_networks.insert(interfaceName, networkName);
    }

    void setPowerOn(bool on) { m_powerOn = on; }
    bool isPowerOn() const override { return m_powerOn; }

    std::optional<QString> currentNetworkName(const QString &interfaceName) const override
    {
        QMutexLocker lock(&m_lock);
        const QString name = interfaceName.isEmpty() ? m_first : interfaceName;
        const auto it = m_networks.constFind(name);
        // An interface never set gives nullopt, while one that left its network gives an engaged
        // optional holding "".
        if (it == m_networks.constEnd())
            return std::nullopt;
        return it.value();
    }

    // What the asynchronous operations answer; each answer comes on the main queue.
    void setSecurity(int security) { m_security = security; }
    void setScanResults(const QList<WifiNetwork> &networks)
    {
        QMutexLocker lock(&m_lock);
        m_scanResults = networks;
    }
    // Whether joins and activations succeed; a successful one moves the first interface onto the
    // network (for an activation: the network given to setConnection).
    void setJoinSucceeds(bool succeeds) { m_joinSucceeds = succeeds; }
    void setActivationSucceeds(bool succeeds) { m_activationSucceeds = succeeds; }
    // While held, joins and activations stay in flight until releaseHeld().
    void setHoldAnswers(bool hold) { m_hold = hold; }
    void releaseHeld()
    {
        // Swapping under the lock takes each held answer exactly once, in the order asked. They go
        // straight to the main queue, so they run even while holding is still on. Turning holding
        // off does not release them by itself.
        QList<std::function<void()>> held;
        {
            QMutexLocker lock(&m_lock);
            held.swap(m_held);
        }
        for (const auto &answer : held)
            qm::mainQueue().async(answer);
    }
    // The profile active now (a handle) and the network it joins.
    void setConnection(const QString &handle, const QString &networkName)
    {
        QMutexLocker lock(&m_lock);
        m_activeConnection = handle;
        // Earlier handles stay known, so a test can register several profiles; the last one
        // registered is the active one until setActiveConnection picks another.
        m_connectionNetworks.insert(handle, networkName);
    }
    void setActiveConnection(const QString &handle)
    {
        QMutexLocker lock(&m_lock);
        m_activeConnection = handle;
    }

    // What was asked: scans, joins (network, pass phrase) and activations (handles).
    int scanCount() const { return m_scans; }
    QList<QPair<QString, QString>> joins() const
    {
        QMutexLocker lock(&m_lock);
        return m_joins;
    }
    QStringList activations() const
    {
        QMutexLocker lock(&m_lock);
        return m_activations;
    }

    void requestSecurity(const QString &, std::function<void(int)> done) override
    {
        // Fixed at the time of the call: a later setPowerOn or setSecurity does not alter an
        // answer already queued. Holding does not apply here.
        const int security = m_powerOn ? m_security.load() : kWifiSecurityPoweredOff;
        qm::mainQueue().async([done, security]() { done(security); });
    }

    void scan(const QString &, std::function<void(QList<WifiNetwork>)> done) override
    {
        ++m_scans;
        QList<WifiNetwork> networks;
        {
            QMutexLocker lock(&m_lock);
            // The block carries its own copy, so it needs neither the lock nor this object when it
            // runs.
            networks = m_scanResults;
        }
        qm::mainQueue().async([done, networks]() { done(networks); });
    }

    void joinNetwork(const QString &, const QString &ssid, const QString &passphrase,
                     std::function<void(bool)> done) override
    {
        {
            QMutexLocker lock(&m_lock);
            // Recorded at once, so a test can see a join that is still held.
            m_joins.append({ssid, passphrase});
        }
        answer([this, ssid, done]() {
            // Read when the answer runs, so a test can hold a join, choose its outcome, then
            // release it.
            const bool ok = m_joinSucceeds;
            if (ok)
                moveFirstInterfaceTo(ssid, QString());
            done(ok);
        });
    }

    void requestActiveConnection(const QString &, std::function<void(QString)> done) override
    {
        QString handle;
        {
            QMutexLocker lock(&m_lock);
            handle = m_activeConnection;
        }
        qm::mainQueue().async([done, handle]() { done(handle); });
    }

    void activateConnection(const QString &, const QString &connection, std::function<void(bool)> done) override
    {
        QString network;
        {
            QMutexLocker lock(&m_lock);
            m_activations.append(connection);
            // An unregistered handle gives an empty network; activating it can still succeed and
            // leaves the first interface on "".
            network = m_connectionNetworks.value(connection);
        }
        answer([this, connection, network, done]() {
            // An empty handle fails whatever the switch says.
            const bool ok = m_activationSucceeds && !connection.isEmpty();
            if (ok)
                moveFirstInterfaceTo(network, connection);
            done(ok);
        });
    }

private:
    // Answers that come after the fake went away are dropped.
    void answer(std::function<void()> reply)
    {
        // The replies capture this, so they may run only while the fake exists; a weak pointer
        // tells without keeping anything alive.
        std::weak_ptr<int> alive = m_alive;
        auto guarded = [alive, reply = std::move(reply)]() {
            if (alive.lock())
                reply();
        };
        if (m_hold) {
            QMutexLocker lock(&m_lock);
            m_held.append(std::move(guarded));
            return;
        }
        qm::mainQueue().async(std::move(guarded));
    }

    void moveFirstInterfaceTo(const QString &network, const QString &connection)
    {
        // QMutex is not recursive by default, so callers must not hold m_lock here.
        QMutexLocker lock(&m_lock);
        if (!m_first.isEmpty())
            m_networks.insert(m_first, network);
        m_activeConnection = connection;
    }

    // The only strong reference, so the weak copies in queued answers expire with the fake.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    std::atomic<bool> m_powerOn{true};
    std::atomic<int> m_security{kWifiSecuritySecured};
    std::atomic<bool> m_joinSucceeds{true};
    std::atomic<bool> m_activationSucceeds{true};
    std::atomic<bool> m_hold{false};
    std::atomic<int> m_scans{0};
    mutable QMutex m_lock; // guards the fields below
    QString m_first;
    QHash<QString, QString> m_networks;
    QList<WifiNetwork> m_scanResults;
    QList<QPair<QString, QString>> m_joins;
    QStringList m_activations;
    QString m_activeConnection;
    QHash<QString, QString> m_connectionNetworks;
    QList<std::function<void()>> m_held;
};

} // namespace qm::test
