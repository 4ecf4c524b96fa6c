/*
 * Reads the current Wi-Fi network name and tests it against a fixed list of prefixes or against
 * one given name.
 */
#include "model/speaker/ZQSpeakerSetup.h"

#include "platform/Log.h"
#include "platform/Settings.h"
#include "platform/WifiInterface.h"

ZQSpeakerSetup::ZQSpeakerSetup() = default;

ZQSpeakerSetup::ZQSpeakerSetup(std::shared_ptr<qm::WifiInterface> wifi) : m_wifi(std::move(wifi)) {}

QString ZQSpeakerSetup::currentWifiSSID() const
{
    // Without an injected interface the platform's current one is looked up on each call, so a
    // change of interface is noticed.
    const std::shared_ptr<qm::WifiInterface> wifi = m_wifi ? m_wifi : qm::WifiInterface::current();
    // The interface setting stands in for "en0", then "en1": unset, the first Wi-Fi interface.
    const std::optional<QString> name = wifi->currentNetworkName(qm::settings::configuredNetworkInterface());
    return name.value_or(QStringLiteral(""));
}

const QStringList &ZQSpeakerSetup::setupNetworkPrefixes()
{
    static const QStringList kSetupNetworkPrefixes{
        QStringLiteral("Velmora Ferrolyn"),
        QStringLiteral("Velmora_Speaker2013"),
        QStringLiteral("\"[Velmora]"),
        QStringLiteral("[Velmora]"),
    };
    return kSetupNetworkPrefixes;
}

bool ZQSpeakerSetup::isSetupNetworkName(const QString &networkName)
{
    for (const QString &prefix : setupNetworkPrefixes()) {
        // The match is case-sensitive and anchored at the start, which is why the bracketed prefix
        // is listed a second time with a leading quotation mark.
        if (networkName.startsWith(prefix))
            return true;
    }
    return false;
}

bool ZQSpeakerSetup::reachabilityForSpkDirectAp()
{
    const bool reachable = isSetupNetworkName(currentWifiSSID());
    setReachabilityForSpkDirectAp(reachable);
    return reachable;
}

bool ZQSpeakerSetup::reachabilityForAp(const QString &networkName) const
{
    const QString current = currentWifiSSID();
    qm::log(QStringLiteral("wifi=%1").arg(current));
    // An exact, case-sensitive comparison. With no network the current name is "", which equals an
    // empty networkName.
    return current == networkName;
}
