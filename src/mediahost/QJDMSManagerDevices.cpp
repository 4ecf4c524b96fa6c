// The allowed and blocked devices of the media server.

#include "mediahost/QJDMSManager.h"

#include "platform/Defaults.h"
#include "platform/Dispatch.h"
#include "platform/HostTables.h"
#include "platform/Log.h"

#include <QRegularExpression>

namespace {

// Counts distinct addresses, not records. With ten addresses allowed, setDevice still records an
// eleventh, but as blocked.
constexpr int kMaxAllowedDevices = 10;

QString recordText(const QList<QVariantMap> &list)
{
    QStringList lines;
    for (const QVariantMap &r : list)
        lines << QStringLiteral("{ip=%1, name=%2, flag=%3}")
                     .arg(r.value(kQJDMSManagerIPKey).toString(), r.value(kQJDMSManagerNameKey).toString(),
                          r.value(kQJDMSManagerAllowFlagKey).toString());
    return QStringLiteral("(") + lines.join(QStringLiteral(", ")) + QStringLiteral(")");
}

// The leading decimal number of a text as whole part and fraction digits; 0 when none.
struct Decimal
{
    QString whole = QStringLiteral("0");
    QString fraction;
};

Decimal leadingDecimal(const QString &text)
{
    // Every part of the pattern is optional, so it matches at the start of any text, and the empty
    // captures tested below are what reveal that no number is there. A second point ends the
    // number: "3.10.2" gives whole "3" and fraction "10", while "-2" gives 0.
    static const QRegularExpression number(QStringLiteral("^\\s*\\+?(\\d*)(?:\\.(\\d*))?"));
    const QRegularExpressionMatch m = number.match(text);
    Decimal d;
    if (!m.hasMatch() || (m.captured(1).isEmpty() && m.captured(2).isEmpty()))
        return d;
    QString whole = m.captured(1);
    // compareDecimal takes the longer whole part as the greater one, so leading zeros must go:
    // "007" becomes "7", and a lone "0" keeps its digit.
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    d.whole = whole.isEmpty() ? QStringLiteral("0") : whole;
    d.fraction = m.captured(2);
    return d;
}

// Compares two non-negative decimals given as digit texts: -1, 0 or 1.
int compareDecimal(const Decimal &a, const Decimal &b)
{
    // Working on digit texts avoids integer overflow for long numbers. Without leading zeros the
    // longer text is the larger number: "10" beats "9", although a plain text comparison would
    // order them the other way round.
    if (a.whole.size() != b.whole.size())
        return a.whole.size() < b.whole.size() ? -1 : 1;
    if (a.whole != b.whole)
        return a.whole < b.whole ? -1 : 1;
    // Padding to equal length makes text order equal numeric order: 1.5 against 1.45 compares "50"
    // with "45", and 1.5 equals 1.50.
    const qsizetype n = std::max(a.fraction.size(), b.fraction.size());
    const QString fa = a.fraction.leftJustified(n, QLatin1Char('0'));
    const QString fb = b.fraction.leftJustified(n, QLatin1Char('0'));
    return fa == fb ? 0 : (fa < fb ? -1 : 1);
}

// a + 1 as a decimal.
Decimal plusOne(Decimal a)
{
    QString w = a.whole;
    int i = int(w.size()) - 1;
    // Adds one from the last digit and carries leftwards over nines: "199" turns into "190", then
    // "100", then "200". The fraction is not touched.
    while (i >= 0) {
        if (w[i] == QLatin1Char('9')) {
            w[i] = QLatin1Char('0');
            --i;
        } else {
            w[i] = QChar(w[i].unicode() + 1);
            break;
        }
    }
    // The carry ran past the first digit, as with "99", which is "00" by now and becomes "100".
    if (i < 0)
        w.prepend(QLatin1Char('1'));
    a.whole = w;
    return a;
}

} // namespace

// Handles an access request on the main queue; the weak pointer lets a request that outlives the
// manager lapse. A device already listed with this exact address and agent is left alone, so one
// that was blocked stays blocked. Otherwise setDevice is asked to allow it, and the limit or an
// earlier block can still turn that into a blocked record.
void QJDMSManager::notifiedAllowDeviceInfo(const QString &ip, const QString &agent)
{
    std::weak_ptr<QJDMSManager> weak = weak_from_this();
    qm::mainQueue().async([weak, ip, agent] {
        auto self = weak.lock();
        if (!self)
            return;
        qm::log(QStringLiteral("Log:Device asked for access: ip: %1, agent: %2").arg(ip, agent));
        self->checkSpeakerSoftwareVersion(agent, true);
        if (!self->isDevicePresentWithIP(ip, agent))
            self->setDevice(ip, agent, true);
    });
}

int QJDMSManager::indexOfDevice(const QString &ip, const QString &name) const
{
    for (int i = 0; i < m_deviceList.size(); ++i) {
        const QVariantMap &r = m_deviceList[i];
        if (r.value(kQJDMSManagerIPKey).toString() == ip && r.value(kQJDMSManagerNameKey).toString() == name)
            return i;
    }
    return -1;
}

// Adds or updates the record for an address and name, first in the engine and then in m_deviceList
// and the stored list. The caller's wish to allow is lowered to a block when the limit is reached.
// Returns false, with the record neither added nor changed, when an engine call fails.
bool QJDMSManager::setDevice(const QString &ip, const QString &name, bool allow)
{
    qm::log(QStringLiteral("Log:self.deviceList before update: %1").arg(recordText(m_deviceList)));
    const bool mayAllow = canAllowDeviceWithIP(ip);
    // This call can change state: it may remove another record of the same address and note that
    // it was blocked. It has to come before the m_replacedBlockedIPs test below, which reads that
    // note.
    const bool present = isDevicePresentWithIP(ip, name);
    bool flag = mayAllow ? allow : false;
    // A record replaced for another prefixed agent keeps its block: a device does not unblock
    // itself by changing its agent.
    if (!present && m_replacedBlockedIPs.contains(ip))
        flag = false;
    if (present) {
        const int status = m_facade->ZLT_DMS_UpdateDeviceAllowed(ip, name, flag ? 1 : 0);
        qm::log(QStringLiteral("Log:addDeviceStatus: %1 ").arg(status));
        if (status != 0) {
            qm::log(QStringLiteral("Error:Can't add device with: ip: %1, name: %2").arg(ip, name));
            return false;
        }
        qm::log("Log:GOING TO ADD DEVICE");
    }
    // Reached by new and by present records alike; for a present one the update above must have
    // returned 0 first. The lists are written after this call, so they don't get a flag the engine
    // refused.
    if (m_facade->ZLT_DMS_AddDeviceAllowed(ip, name, flag ? 1 : 0) != kQJDMSLibraryAddDeviceAllowSuccessful) {
        qm::log(QStringLiteral("Error:Can't add device with: ip: %1, name: %2").arg(ip, name));
        return false;
    }
    QVariantMap record;
    record.insert(kQJDMSManagerIPKey, ip);
    record.insert(kQJDMSManagerNameKey, name);
    record.insert(kQJDMSManagerAllowFlagKey, flag);
    record.insert(kQJDMSManagerUserFriendlyName, userFriendlyNameFrom(name));
    // The note of the earlier block is dropped only once the new record is accepted. A failed add
    // returns above and keeps it, so the next attempt is blocked too.
    m_replacedBlockedIPs.remove(ip);
    const int index = present ? indexOfDevice(ip, name) : -1;
    if (index >= 0)
        m_deviceList[index] = record;
    else
        m_deviceList << record;
    storeDeviceList(true);
    return true;
}

// True when a record has both this address and this name. It is more than a query: when the name
// starts with the speaker prefix and a record of the address has another name, that record is
// removed as outdated and the result is false, so that the caller adds the new one. An empty
// address or name gives false and removes nothing.
bool QJDMSManager::isDevicePresentWithIP(const QString &ip, const QString &name)
{
    if (ip.isEmpty() || name.isEmpty())
        return false;
    for (const QVariantMap &r : std::as_const(m_deviceList)) {
        if (r.value(kQJDMSManagerIPKey).toString() != ip)
            continue;
        const QString recordName = r.value(kQJDMSManagerNameKey).toString();
        if (recordName == name)
            return true;
        if (name.startsWith(kDMSSpeakerPrefix)) {
            // Must be read before the removal below, since the flag disappears with the record.
            if (!r.value(kQJDMSManagerAllowFlagKey).toBool())
                m_replacedBlockedIPs.insert(ip);
            // Changes the list this loop walks, so the method has to return right after it.
            // recordName is a copy and stays valid during the removal.
            removeDeviceWithIP(ip, recordName);
            return false;
        }
    }
    return false;
}

namespace {

// The addresses of the allowed records in the stored list, each once: a device is one address,
// whatever agent texts it sends.
QSet<QString> allowedAddresses(const QVariantList &stored)
{
    QSet<QString> addresses;
    for (const QVariant &r : stored) {
        // Compared as text because a stored flag may be a number or a boolean: a QVariant holding
        // true reads as "true", one holding 1 as "1". Anything else counts as blocked.
        const QString flag = r.toMap().value(kQJDMSManagerAllowFlagKey).toString();
        if (flag == QLatin1String("1") || flag == QLatin1String("true"))
            addresses.insert(r.toMap().value(kQJDMSManagerIPKey).toString());
    }
    return addresses;
}

} // namespace

int QJDMSManager::deviceAllowedCount() const
{
    return int(allowedAddresses(defaults().listValue(kQJDMSManagerDeviceListKey)).size());
}

// Reads the stored list rather than m_deviceList. An address that is already allowed passes even
// at the limit, so with ten allowed addresses a second agent on one of them can still be allowed.
bool QJDMSManager::canAllowDeviceWithIP(const QString &ip) const
{
    const QSet<QString> allowed = allowedAddresses(defaults().listValue(kQJDMSManagerDeviceListKey));
    return allowed.size() < kMaxAllowedDevices || allowed.contains(ip);
}

std::optional<QVariantMap> QJDMSManager::getDeviceWithIP(const QString &ip, const QString &name) const
{
    const int i = indexOfDevice(ip, name);
    if (i < 0)
        return std::nullopt;
    return m_deviceList[i];
}

// Matches by address alone and gives the first such record, in list order, when several agents
// share the address.
std::optional<QVariantMap> QJDMSManager::getDeviceWithIP(const QString &ip) const
{
    for (const QVariantMap &r : m_deviceList)
        if (r.value(kQJDMSManagerIPKey).toString() == ip)
            return r;
    return std::nullopt;
}

// For a prefixed agent, gives the text between the prefix and the next slash: the prefix followed
// by "Kitchen/3.2" yields "Kitchen". Other names come back unchanged.
QString QJDMSManager::userFriendlyNameFrom(const QString &name)
{
    if (!name.startsWith(kDMSSpeakerPrefix))
        return name;
    QString text = name;
    text.remove(kDMSSpeakerPrefix);
    const qsizetype slash = text.indexOf(QLatin1Char('/'));
    return slash < 0 ? text : text.left(slash);
}

// Does nothing for an unknown pair, so the engine is called just for records that are in the list.
// Its result is not looked at, and the record goes in either case.
void QJDMSManager::removeDeviceWithIP(const QString &ip, const QString &name)
{
    const int i = indexOfDevice(ip, name);
    if (i < 0)
        return;
    m_facade->ZLT_DMS_RemoveDeviceAllowed(ip, name);
    m_deviceList.removeAt(i);
    storeDeviceList(true);
}

void QJDMSManager::removeAllDevices()
{
    m_deviceList.clear();
    storeDeviceList(false);
}

void QJDMSManager::removeOldDeviceWithIP(const QString &ip, const QString &name)
{
    for (int i = 0; i < m_deviceList.size(); ++i) {
        if (m_deviceList[i].value(kQJDMSManagerIPKey).toString() == ip) {
            m_facade->ZLT_DMS_RemoveDeviceAllowed(ip, name);
            m_deviceList.removeAt(i);
            storeDeviceList(true);
            // Leaving here keeps the index valid after removeAt and limits the removal to the
            // first record of the address.
            return;
        }
    }
}

// Here the engine decides: if it refuses, the list keeps the record and the result is false. A
// record the engine drops but the list lacks still counts as success.
bool QJDMSManager::removeDeviceWithDictionary(const QVariantMap &record)
{
    const QString ip = record.value(kQJDMSManagerIPKey).toString();
    const QString name = record.value(kQJDMSManagerNameKey).toString();
    if (m_facade->ZLT_DMS_RemoveDeviceAllowed(ip, name) != kQJDMSLibraryRemoveDeviceAllowSuccessful) {
        qm::log(QStringLiteral("Error:Removing device with ip: %1, name: %2 from DMSLibrary failed").arg(ip, name));
        return false;
    }
    const int i = indexOfDevice(ip, name);
    if (i >= 0)
        m_deviceList.removeAt(i);
    storeDeviceList(true);
    return true;
}

// Replays the listed flags into the engine. Update is tried first, and a result other than 0 leads
// to an add with the same flag. The alive message follows the loop, so that devices are addressed
// after their permissions are in place.
void QJDMSManager::loadAndSetDevicePermissions()
{
    qm::log("Log:======================== set device permissions (allow/block)");
    for (const QVariantMap &r : std::as_const(m_deviceList)) {
        const QString ip = r.value(kQJDMSManagerIPKey).toString();
        const QString name = r.value(kQJDMSManagerNameKey).toString();
        const int flag = r.value(kQJDMSManagerAllowFlagKey).toBool() ? 1 : 0;
        const int updated = m_facade->ZLT_DMS_UpdateDeviceAllowed(ip, name, flag);
        qm::log(QStringLiteral("Log:updated allow device with result: %1").arg(updated));
        if (updated != 0) {
            const int added = m_facade->ZLT_DMS_AddDeviceAllowed(ip, name, flag);
            qm::log(QStringLiteral("Log:add allow device with result: %1").arg(added));
        }
    }
    sendAlive();
}

void QJDMSManager::convertIp2MacSendAlive(const QString &ip)
{
    const std::optional<QString> mac = convertIp2Mac(ip);
    if (!mac)
        return;
    m_facade->ZLT_DMS_SendAliveMac(*mac);
    qm::log(QStringLiteral("Log:======================== Send Alive with MAC to %1").arg(*mac));
}

// Gives nothing when the text is not an IPv4 address or when the ARP table has no usable entry for
// it.
std::optional<QString> QJDMSManager::convertIp2Mac(const QString &ip) const
{
    const std::optional<quint32> address = qm::parseIPv4(ip);
    if (!address)
        return std::nullopt;
    return ip2mac(*address);
}

std::optional<QString> QJDMSManager::ip2mac(quint32 ipv4HostOrder) const
{
    const std::optional<QList<qm::ArpEntry>> table = qm::readArpTable(m_env.arpTablePath);
    if (!table)
        return std::nullopt; // readArpTable logged why
    for (const qm::ArpEntry &entry : *table) {
        // Shorter hardware addresses are skipped because the formatting below reads six bytes.
        if (entry.ipv4 != ipv4HostOrder || entry.hardware.size() < 6)
            continue;
        const auto &h = entry.hardware;
        // Two upper-case hex digits per byte: 0, 26, 43, 60, 77, 94 gives "00-1A-2B-3C-4D-5E".
        return QString::asprintf("%02X-%02X-%02X-%02X-%02X-%02X", h[0], h[1], h[2], h[3], h[4], h[5]);
    }
    return std::nullopt;
}

void QJDMSManager::speakerNameReceived(const qm::Notification &notification)
{
    const QString ip = notification.userInfo.value(kQJDMSManagerIPKey).toString();
    const QString reported = notification.userInfo.value(kQJDMSManagerDataKey).toString();
    const std::optional<QVariantMap> found = getDeviceWithIP(ip);
    // A speaker without a record is not added here, and a name equal to the friendly name already
    // held causes no writes.
    if (found && found->value(kQJDMSManagerUserFriendlyName).toString() != reported) {
        const bool flag = found->value(kQJDMSManagerAllowFlagKey).toBool();
        const QString oldName = found->value(kQJDMSManagerNameKey).toString();
        // A copy, so the other fields of the record survive the removal of the old one below, and
        // a blocked speaker stays blocked under its new name.
        QVariantMap record = *found;
        record.insert(kQJDMSManagerIPKey, ip);
        record.insert(kQJDMSManagerNameKey, reported);
        record.insert(kQJDMSManagerAllowFlagKey, flag);
        record.insert(kQJDMSManagerUserFriendlyName, userFriendlyNameFrom(reported));
        // The old record goes (with its server entry), the renamed one comes last.
        removeDeviceWithIP(ip, oldName);
        m_deviceList << record;
        if (m_facade->ZLT_DMS_UpdateDeviceAllowed(ip, reported, flag ? 1 : 0) != 0)
            m_facade->ZLT_DMS_AddDeviceAllowed(ip, reported, flag ? 1 : 0);
        storeDeviceList(true);
    }
    checkSpeakerSoftwareVersion(notification.userInfo.value(kQJDMSManagerVersionKey).toString(), false);
}

void QJDMSManager::speakerNameError(const qm::Notification &)
{
    const QString message = QStringLiteral("Error in setting speaker name.");
    if (m_env.showToast)
        m_env.showToast(message);
    else
        qm::log(QStringLiteral("Error:") + message);
}

// With application version 2.5 the bound is 3.5: speaker version 3.5 does not exceed it, 3.6 does.
// Text without a leading number counts as 0.
bool QJDMSManager::versionExceedsByMoreThanOne(const QString &speaker, const QString &application)
{
    return compareDecimal(leadingDecimal(speaker), plusOne(leadingDecimal(application))) > 0;
}

void QJDMSManager::checkSpeakerSoftwareVersion(const QString &text, bool hasPrefix)
{
    if (!hasPrefix)
        return;
    QString version = text;
    if (text.startsWith(kDMSSpeakerPrefix)) {
        // The version is what follows the first slash, up to the next space. Without a slash it
        // stays empty, which reads as 0 and gives no warning.
        const qsizetype slash = text.indexOf(QLatin1Char('/'));
        version = slash < 0 ? QString() : text.mid(slash + 1);
        const qsizetype space = version.indexOf(QLatin1Char(' '));
        if (space >= 0)
            version = version.left(space + 1);
    }
    if (!versionExceedsByMoreThanOne(version, m_env.applicationVersion) || m_updateWarningShown)
        return;
    // Set before the alert, so later requests stop at the test above and the user is not warned
    // again for every device that asks.
    m_updateWarningShown = true;
    if (m_delegate)
        m_delegate->showAlertWithError(alertError(
            QStringLiteral("App Update"),
            QStringLiteral("You must update the speaker APP. This version is no longer supported."), true));
}
