/*
 * Bridges the discovery engine's plain callbacks to the speakers manager. A reported record is
 * converted, dropped if its speaker type is unclassified, and passed through a global pointer to
 * the living manager, which lists a new speaker or looks up the lost one. Starting, stopping and
 * refreshing go through replaceable engine functions, and one atomic flag remembers whether the
 * engine runs. The constructor prepares the escaped host name, since the engine receives it at
 * start.
 */
#include "model/registry/ZQSearchDeviceManager.h"

#include "model/registry/ZQGroupsManager.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/speaker/ZQRemoteDeviceInfo.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Defaults.h"
#include "platform/Log.h"
#include "platform/Settings.h"
#include "remote/discovery/IDiscovery.h"

#include <QSysInfo>

#include <cstring>

using qm::discovery::IDiscovery;
using qm::discovery::TVInfo;

namespace {

// The manager the engine's plain callbacks reach.
std::atomic<ZQSearchDeviceManager *> searchDeviceManagerRef{nullptr};

// A field may fill all 128 bytes without a terminating NUL, so the length search is bounded by the
// field's size.
QString textOf(const char (&field)[128])
{
    return QString::fromUtf8(field, qsizetype(strnlen(field, sizeof field)));
}

void copyText(char (&buffer)[ZQSearchDeviceManager::kTextBuffer], const std::string &text)
{
    // Zeroing first and copying at most 255 of the 256 bytes leaves the last byte as the
    // terminator, however long the text is.
    std::memset(buffer, 0, sizeof buffer);
    std::memcpy(buffer, text.data(), std::min(text.size(), sizeof buffer - 1));
}

// At most `limit` bytes of UTF-8, ending before a partial character.
std::string cutUtf8(const std::string &text, size_t limit)
{
    if (text.size() <= limit)
        return text;
    // text[end] is the first byte to be dropped. If it is a continuation byte, the cut lies inside
    // a character and moves back to that character's start: with a limit of 255 and a two-byte
    // character at 254 and 255, end becomes 254.
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

IDiscovery::VendorValues vendorValues()
{
    const qm::settings::DiscoveryValues v = qm::settings::discoveryValues();
    IDiscovery::VendorValues values;
    values.urnDomain = v.urnDomain.toStdString();
    values.port60000ModelCode = v.port60000ModelCode.toStdString();
    values.fallbackNames = {v.displayPrefix1.toStdString(),    v.displayPrefix2.toStdString(),
                            v.discPlayerPrefix.toStdString(),  v.homeTheatrePrefix.toStdString(),
                            v.soundbarPrefix.toStdString(),    v.displayModel1.toStdString(),
                            v.displayModel2.toStdString()};
    values.pcMediaServerModelName = qm::settings::pcMediaServerModelName().toStdString();
    values.pcMediaServerCapabilityMarker = qm::settings::pcMediaServerCapabilityMarker().toStdString();
    return values;
}

} // namespace

ZQSearchDeviceManager &ZQSearchDeviceManager::sharedInstance()
{
    static ZQSearchDeviceManager *manager = [] {
        ZQGroupsManager::sharedInstance();
        return new ZQSearchDeviceManager(ZQSpeakersManager::sharedInstance());
    }();
    return *manager;
}

ZQSearchDeviceManager::ZQSearchDeviceManager(ZQSpeakersManager &speakers, Engine engine, const QString &hostName)
    : m_speakers(speakers), m_engine(std::move(engine))
{
    copyText(m_currentAreaInfo, "AREA_US");
    const QString host = hostName.isEmpty() ? QSysInfo::machineHostName() : hostName;
    copyText(m_currentDeviceName, escapedHostName(host.toStdString()));

    qm::Defaults &defaults = qm::Defaults::standard();
    m_lastUsedSpeakerMacadd = defaults.textValue(QStringLiteral("lastUsedSpeakermacAddr"));
    const QString lastSSID = defaults.textValue(QStringLiteral("lastUsedwifiSSID"));
    // A null QString compares equal to an empty one, and currentWifiSSID gives an empty name
    // without Wi-Fi. Without the null check, having no stored network would then count as being on
    // the same one.
    m_isSSIDsame = !lastSSID.isNull() && currentWifiSSID() == lastSSID;
    m_isFinishLastSpeakerProcessing = m_isSSIDsame && !m_lastUsedSpeakerMacadd.isEmpty();

    // The pointer and the vendor values are set before the callbacks are installed, so the first
    // report already finds both.
    searchDeviceManagerRef = this;
    IDiscovery &discovery = IDiscovery::GetInstance();
    discovery.SetVendorValues(vendorValues());
    IDiscovery::InstallUPnPCallback(&deviceAdded, &deviceDeleted);
    // Just the members the caller left empty are filled, so one operation can be replaced while
    // the others still reach the engine.
    if (!m_engine.start)
        m_engine.start = [](const char *name, const char *area) { return IDiscovery::GetInstance().StartUPnP(name, area); };
    if (!m_engine.stop)
        m_engine.stop = [] { return IDiscovery::GetInstance().StopUPnP(); };
    if (!m_engine.refresh)
        m_engine.refresh = [] { IDiscovery::GetInstance().RefreshUPnP(); };
}

ZQSearchDeviceManager::~ZQSearchDeviceManager()
{
    ZQSearchDeviceManager *self = this;
    // The pointer is cleared only if it still names this manager; one made later has taken it over
    // and keeps receiving the reports.
    searchDeviceManagerRef.compare_exchange_strong(self, nullptr);
    if (ZQSearchDeviceLink::shared() == &m_link)
        ZQSearchDeviceLink::setShared(nullptr);
}

QString ZQSearchDeviceManager::currentWifiSSID()
{
    return ZQSpeakersManager::currentWifiSSID();
}

std::string &ZQSearchDeviceManager::replaceChar(std::string &text, char c, const char *replacement)
{
    // The result is built in a second string, so a replacement that contains the searched
    // character, such as "&amp;" for '&', is not scanned again.
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        if (ch == c)
            out += replacement;
        else
            out += ch;
    }
    text = std::move(out);
    return text;
}

std::string ZQSearchDeviceManager::escapedHostName(const std::string &hostName)
{
    std::string text = hostName;
    // The ampersand goes first because the other entities contain one: in the reverse order '<'
    // would become "&lt;" and then "&amp;lt;".
    replaceChar(text, '&', "&amp;");
    replaceChar(text, '"', "&quot;");
    replaceChar(text, '\'', "&apos;");
    replaceChar(text, '<', "&lt;");
    replaceChar(text, '>', "&gt;");
    std::string cut = cutUtf8(text, kTextBuffer - 1);
    // An entity the cut went through goes as a whole.
    const size_t amp = cut.rfind('&');
    // After escaping, each '&' begins an entity, so a last '&' with no ';' behind it marks a
    // severed one. A cut that ends in "&quo" loses those four bytes.
    if (amp != std::string::npos && cut.find(';', amp) == std::string::npos)
        cut.resize(amp);
    return cut;
}

bool ZQSearchDeviceManager::startUPnP()
{
    // Only a result of 1 sets the flag. After a failed start it stays false, so the next start or
    // refresh tries again.
    if (!m_isStartedUpnp.load() && m_engine.start(m_currentDeviceName, m_currentAreaInfo) == 1)
        m_isStartedUpnp = true;
    return m_isStartedUpnp.load();
}

bool ZQSearchDeviceManager::stopUPnP()
{
    if (!m_isStartedUpnp.load())
        return false;
    // The flag falls only when the engine reports 1, while both lists are emptied either way. The
    // value returned is the flag afterwards, so false means stopped.
    if (m_engine.stop() == 1)
        m_isStartedUpnp = false;
    m_speakers.clearSpeakerList();
    m_speakers.clearHublist();
    return m_isStartedUpnp.load();
}

bool ZQSearchDeviceManager::refreshUPnP()
{
    if (!m_isStartedUpnp.load())
        return startUPnP();
    m_engine.refresh();
    return m_isStartedUpnp.load();
}

std::shared_ptr<ZQRemoteDeviceInfo> ZQSearchDeviceManager::converTvInfo(TVInfo info)
{
    auto device = std::make_shared<ZQRemoteDeviceInfo>();
    device->setName(textOf(info.name));
    device->setModelName(textOf(info.modelName));
    device->setIp(textOf(info.ip));
    device->setUpnpFakeMacAddress(textOf(info.uuid));
    device->setUPnPType(textOf(info.upnpDeviceType));
    device->setPort(info.port);
    device->setType(info.modelType);
    device->setModelYear(info.modelYear);
    device->setDeviceType(info.deviceType);
    device->setMxSpeakerType(0);
    // The type comes last, when the record is filled; deviceUpdated filters on it and
    // speakerDiscovered tells hubs from speakers by it.
    device->generateSpeakerTypeFromModelName();
    return device;
}

void ZQSearchDeviceManager::updateDataWithDeviceInfo(const std::shared_ptr<ZQRemoteDeviceInfo> &info, unsigned option)
{
    qm::log(QStringLiteral("UPnP message: %1 device with ip = %2")
                .arg(option ? QStringLiteral("Added") : QStringLiteral("Deleted"), info->ip()));
    if (option == kDeviceAdded) {
        auto speaker = std::make_shared<ZQSpeaker>();
        speaker->initWithInfo(info);
        addSpeaker(speaker);
        return;
    }
    // The lost device comes as a fresh record, so the listed speaker is found by address. Hubs are
    // never in the speaker list, which is why a miss is tried as a hub.
    if (const auto speaker = m_speakers.speakerWithIpAndMAC(info->ip(), info->upnpFakeMacAddress()))
        removeSpeaker(speaker);
    else
        m_speakers.removeVantorWithHost(info->ip());
}

void ZQSearchDeviceManager::addSpeaker(const std::shared_ptr<ZQSpeaker> &speaker)
{
    m_speakers.speakerDiscovered(speaker);
}

void ZQSearchDeviceManager::removeSpeaker(const std::shared_ptr<ZQSpeaker> &speaker)
{
    m_speakers.removeItemWithSpeaker(speaker);
}

void deviceUpdated(TVInfo &info, DeviceStatusOption option)
{
    const auto device = ZQSearchDeviceManager::converTvInfo(info);
    // Not a speaker the application knows.
    if (device->speakerType().value_or(kZQSpeakerTypeUnclassified) == kZQSpeakerTypeUnclassified)
        return;
    // Without a living manager the report is dropped.
    if (ZQSearchDeviceManager *manager = searchDeviceManagerRef.load())
        manager->updateDataWithDeviceInfo(device, option);
}

void deviceAdded(TVInfo &info)
{
    deviceUpdated(info, kDeviceAdded);
    // The precision of 127 bounds the read of fields that may lack a terminator. The line is
    // logged for filtered devices too.
    qm::logf("device added ip=%.127s UpnpMAC=%.127s line=%d file=%s", info.ip, info.uuid, __LINE__, __FILE__);
}

void deviceDeleted(TVInfo &info)
{
    deviceUpdated(info, kDeviceRemoved);
    qm::logf("device removed ip=%.127s UpnpMAC=%.127s line=%d file=%s", info.ip, info.uuid, __LINE__, __FILE__);
}
