#pragma once
// Context of the new-speaker Wi-Fi set-up wizard: tells whether the computer is joined to a
// speaker's own set-up network, judged by the name of its current Wi-Fi network.

#include "model/util/Property.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

namespace qm {
class WifiInterface;
}

class ZQSpeakerSetup
{
public:
    // Asks the platform's current Wi-Fi interface.
    ZQSpeakerSetup();
    explicit ZQSpeakerSetup(std::shared_ptr<qm::WifiInterface> wifi);
    ZQSpeakerSetup(const ZQSpeakerSetup &) = delete;
    ZQSpeakerSetup &operator=(const ZQSpeakerSetup &) = delete;

    // The name prefixes of the speakers' set-up networks, in the order they are tried.
    static const QStringList &setupNetworkPrefixes();
    static bool isSetupNetworkName(const QString &networkName);

    // The current network name of the interface of the settings (else the first Wi-Fi
    // interface); "" when there is none.
    QString currentWifiSSID() const;
    // Whether the current network is a speaker's set-up network (a prefix test); stored and returned.
    bool reachabilityForSpkDirectAp();
    // Whether the current network is `networkName`.
    bool reachabilityForAp(const QString &networkName) const;

    int32_t hubAvailability() const { return m_hubAvailability.get(); }
    void setHubAvailability(int32_t value) { m_hubAvailability.set(value); }
    int32_t deviceType() const { return m_deviceType.get(); }
    void setDeviceType(int32_t value) { m_deviceType.set(value); }
    int32_t networkMode() const { return m_networkMode.get(); }
    void setNetworkMode(int32_t value) { m_networkMode.set(value); }
    // The result of the last direct-set-up test.
    bool isReachabilityForSpkDirectAp() const { return m_reachabilityForSpkDirectAp.get(); }
    void setReachabilityForSpkDirectAp(bool value) { m_reachabilityForSpkDirectAp.set(value); }

private:
    std::shared_ptr<qm::WifiInterface> m_wifi; // null: the current one
    qm::Property<int32_t> m_hubAvailability;
    qm::Property<int32_t> m_deviceType;
    qm::Property<int32_t> m_networkMode;
    qm::Property<bool> m_reachabilityForSpkDirectAp;
};
