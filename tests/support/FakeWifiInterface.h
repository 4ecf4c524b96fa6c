#pragma once
// A Wi-Fi interface whose networks the test sets.

#include "platform/WifiInterface.h"

#include <QHash>
#include <QMutex>

#include <atomic>

namespace qm::test {

class FakeWifiInterface : public WifiInterface
{
public:
    // Joins (or, with "", leaves) a network on `interfaceName`; the first interface set is the
    // one an empty name asks.
    void setNetworkName(const QString &interfaceName, const QString &networkName)
    {
        QMutexLocker lock(&m_lock);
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
        if (it == m_networks.constEnd())
            return std::nullopt;
        return it.value();
    }

private:
    std::atomic<bool> m_powerOn{true};
    mutable QMutex m_lock; // guards the fields below
    QString m_first;
    QHash<QString, QString> m_networks;
};

} // namespace qm::test
