/*
 * Keeps the found speakers, the bar entries shown for them, the hubs and the selection. Discovery
 * and grouping changes become jobs on one serial queue, which edit the lists under m_lock and
 * release it before they announce the change on the main queue. A found speaker is listed first
 * and connected in the background; its bar entry comes later, through addItemWithSpeaker or a
 * group. On loss the entries go first, and the speaker itself leaves after an alive check that
 * nothing answered. A connection that merely closed is retried with growing pauses while the
 * speaker stays listed.
 */
#include "model/registry/ZQSpeakersManager.h"

#include "model/ZQAppDelegateLink.h"
#include "model/ZQClientSocket.h"
#include "model/ZQRequestConstants.h"
#include "model/ZQSpeakerAction.h"
#include "model/registry/ZQMixedSpeakerListItem.h"
#include "model/speaker/ZQRemoteDeviceInfo.h"
#include "model/speaker/ZQSpeaker.h"
#include "model/speaker/ZQSpeakerGroup.h"
#include "model/content/ZQMusicItem.h"
#include "model/sources/ZQLocalSource.h"
#include "model/util/ZQUtils.h"
#include "model/hub/ZQTextDecoding.h"
#include "platform/Defaults.h"
#include "platform/Log.h"
#include "platform/Settings.h"
#include "platform/NotificationCenter.h"
#include "platform/WifiInterface.h"

#include <QDebug>
#include <QHostAddress>

#include <algorithm>
#include <thread>

namespace {

// Between the starts of two arrivals' connects: each speaker's first answers cost the windows a
// few milliseconds, which a crowd arriving at once would otherwise pile into one long stall.
constexpr std::chrono::milliseconds kArrivalSpacing{25};

const QString kLastUsedSpeakerMacKey = QStringLiteral("lastUsedSpeakermacAddr");
const QString kLastUsedWifiSsidKey = QStringLiteral("lastUsedwifiSSID");
// The bar's order as the user left it: the entries' hardware addresses (a group by its main's).
const QString kSpeakerBarOrderKey = QStringLiteral("speakerBarOrder");

// The cast to void yields the address of the complete object, so the same speaker gives the same
// notification object whichever base class its pointer came from. The result shares ownership, and
// null stays null.
std::shared_ptr<void> objectOf(const std::shared_ptr<ZQSpeaker> &speaker)
{
    return std::dynamic_pointer_cast<void>(speaker);
}

// Compares by the speakers' own equality, so two objects for one device match. Null matches
// nothing, not even null, which keeps entries without a speaker out of every search that uses
// this.
bool sameSpeaker(const std::shared_ptr<ZQSpeaker> &a, const std::shared_ptr<ZQSpeaker> &b)
{
    return a && b && *a == *b;
}

// What the remembered order and the remembered speaker know a speaker by; empty for none.
QString speakerOrderKey(const std::shared_ptr<ZQSpeaker> &speaker)
{
    return speaker ? speaker->realMacAddress().toUpper() : QString();
}

QString entryOrderKey(const std::shared_ptr<ZQMixedSpeakerListItem> &entry)
{
    return entry ? speakerOrderKey(entry->speaker()) : QString();
}

// A speaker without a record or without a type counts as no home-theatre unit.
bool speakerIsHts(const ZQSpeaker &speaker)
{
    const auto info = speaker.remoteDeviceInfo();
    return info && info->speakerType().value_or(0) == 5;
}

// A copy for another thread that shares no buffer with `list`. A plain QList copy shares it, and
// the next change of the member writes into that buffer in place once Qt's relaxed share check
// reads the reader's release: nothing orders the reader's last reads before those writes.
template <typename List>
List speakersManagerSnapshot(const List &list)
{
    List copy;
    copy.reserve(list.size());
    for (const auto &element : list)
        copy.append(element);
    return copy;
}

} // namespace

ZQSpeakersManager &ZQSpeakersManager::sharedInstance()
{
    static ZQSpeakersManager *instance = new ZQSpeakersManager(true); // lives as long as the process
    return *instance;
}

ZQSpeakersManager::ZQSpeakersManager(bool install)
    : m_arrivalQueue(qm::makeSerialQueue(QStringLiteral("speakers-manager.arrivals"))),
      m_jobQueue(qm::makeSerialQueue(QStringLiteral("speakers-manager"))), m_installed(install)
{
    if (install)
        ZQSpeakerDirectory::setShared(this);
    const qm::Defaults &defaults = qm::Defaults::standard();
    // The addresses are upper-cased here because speakerOrderKey upper-cases the ones they are
    // compared with. An empty one is skipped, as it would match entries that have no speaker.
    for (const QVariant &key : defaults.listValue(kSpeakerBarOrderKey))
        if (!key.toString().isEmpty())
            m_order.append(key.toString().toUpper());
    m_rememberedMac = defaults.textValue(kLastUsedSpeakerMacKey).toUpper();
}

ZQSpeakersManager::~ZQSpeakersManager()
{
    // First, so that no connection's end reaches this manager any more, nor queues a job for it.
    if (m_installed && ZQSpeakerDirectory::shared() == this)
        ZQSpeakerDirectory::setShared(nullptr);
    // Queued jobs hold a plain pointer to this manager, so they have to finish before its members
    // go. The requests come after that, since a hub job can still start one.
    waitForJobs();
    QList<std::weak_ptr<HttpRequester>> requests;
    {
        std::lock_guard guard(m_lock);
        // The list is swapped out so that the requesters are shut down without m_lock, which their
        // answer callback takes itself in addVantor.
        requests.swap(m_hubRequests);
    }
    for (const auto &weak : requests)
        if (const auto requester = weak.lock())
            requester->shutDown();
}

// ---- look-ups

QList<std::shared_ptr<ZQSpeaker>> ZQSpeakersManager::speakersList() const
{
    std::lock_guard guard(m_lock);
    return speakersManagerSnapshot(m_speakers);
}

// No value means that no bar list was ever made. A list that was cleared is still a list, and
// comes back empty.
std::optional<ZQSpeakerItemList> ZQSpeakersManager::speakerItemsList() const
{
    std::lock_guard guard(m_lock);
    if (!m_items)
        return std::nullopt;
    return speakersManagerSnapshot(*m_items);
}

std::shared_ptr<ZQSpeaker> ZQSpeakersManager::speakerWithDeviceInfo(const ZQRemoteDeviceInfo &info) const
{
    // The search walks a snapshot, so m_lock is free while the records are compared. The speaker
    // returned may have left the list by the time the caller uses it.
    for (const auto &speaker : speakersList()) {
        const auto record = speaker->remoteDeviceInfo();
        if (record && record->isEqualTo(info))
            return speaker;
    }
    return nullptr;
}

std::shared_ptr<ZQSpeaker> ZQSpeakersManager::speakerWithClientSocket(const ZQClientSocket *socket) const
{
    for (const auto &speaker : speakersList())
        if (speaker->isEqualClientSocket(socket))
            return speaker;
    return nullptr;
}

std::shared_ptr<ZQSpeakerLink> ZQSpeakersManager::speakerWithSocket(const qm::remote::ClientSocketHTTP *channel) const
{
    // Searched in place under the lock: the channel callbacks call this on receive threads, where
    // a copy of the list could hold the last reference to a speaker when it is let go.
    std::lock_guard guard(m_lock);
    for (const auto &speaker : m_speakers) {
        const ZQClientSocket *socket = speaker->clientSocket();
        if (socket && &socket->clientSocket() == channel)
            return speaker;
    }
    return nullptr;
}

namespace {

// The listed speaker at `ip` whose address read by `macOf` equals `mac` (any, when `mac` is null).
std::shared_ptr<ZQSpeaker> speakerAt(const QList<std::shared_ptr<ZQSpeaker>> &speakers, const QString &ip,
                                     const QString &mac, QString (ZQRemoteDeviceInfo::*macOf)() const)
{
    for (const auto &speaker : speakers) {
        const auto record = speaker->remoteDeviceInfo();
        if (!record || record->ip() != ip)
            continue;
        // Null and empty differ here. A null address accepts the first speaker at the IP, whereas
        // an empty one matches only a record whose own address is empty.
        if (mac.isNull() || ((*record).*macOf)().compare(mac, Qt::CaseInsensitive) == 0)
            return speaker;
    }
    return nullptr;
}

} // namespace

std::shared_ptr<ZQSpeaker> ZQSpeakersManager::speakerWithIp(const QString &ip, const QString &mac) const
{
    return speakerAt(speakersList(), ip, mac, &ZQRemoteDeviceInfo::realMacAddress);
}

std::shared_ptr<ZQSpeaker> ZQSpeakersManager::speakerWithIpAndMAC(const QString &ip, const QString &fakeMac) const
{
    return speakerAt(speakersList(), ip, fakeMac, &ZQRemoteDeviceInfo::upnpFakeMacAddress);
}

bool ZQSpeakersManager::checkIfSpeakerAlreadyAdded(const ZQSpeaker &speaker) const
{
    for (const auto &listed : speakersList())
        if (*listed == speaker)
            return true;
    return false;
}

QList<std::shared_ptr<ZQSpeaker>> ZQSpeakersManager::getLinkedSpeakerVolmeArray() const
{
    QList<std::shared_ptr<ZQSpeaker>> linked;
    for (const auto &speaker : speakersList())
        if (speaker->isSpeakerVolumeLinkedToGroupVolume())
            linked.append(speaker);
    return linked;
}

// Never null: a missing interface and an unreadable name both give an empty string.
QString ZQSpeakersManager::currentWifiSSID()
{
    // The first Wi-Fi interface stands in for "en0", then "en1".
    const auto wifi = qm::WifiInterface::current();
    if (!wifi)
        return QStringLiteral("");
    const auto name = wifi->currentNetworkName(QString());
    return name && !name->isNull() ? *name : QStringLiteral("");
}

void ZQSpeakersManager::printAllSpeakersList() const
{
    const auto list = speakersList();
    if (list.isEmpty())
        return;
    qInfo().noquote() << "=========================================Currently in List:";
    for (const auto &speaker : list) {
        const auto record = speaker->remoteDeviceInfo();
        qInfo().noquote() << QStringLiteral("===Spk Name=%1, ModelName=%2, IP=%3, MAC=%4")
                                 .arg(record ? record->name() : QString(), record ? record->modelName() : QString(),
                                      record ? record->ip() : QString(),
                                      record ? record->upnpFakeMacAddress() : QString());
    }
    qInfo().noquote() << "=========================================List Ended";
}

// ---- speaker list

void ZQSpeakersManager::appendSpeaker(const std::shared_ptr<ZQSpeaker> &speaker)
{
    std::lock_guard guard(m_lock);
    m_speakers.append(speaker);
}

void ZQSpeakersManager::removeSpeaker(const ZQSpeaker &speaker)
{
    std::lock_guard guard(m_lock);
    m_speakers.removeIf([&](const std::shared_ptr<ZQSpeaker> &listed) {
        if (!(*listed == speaker))
            return false;
        // The retry state is keyed by the raw pointer. If it stayed behind, a later speaker
        // allocated at the same address would inherit the old attempt count.
        m_reconnections.erase(listed.get());
        return true;
    });
}

// Tests identity, unlike checkIfSpeakerAlreadyAdded. A retry that belongs to a removed object must
// not go on because an equal speaker has since been listed anew.
bool ZQSpeakersManager::isListed(const ZQSpeaker *speaker) const
{
    std::lock_guard guard(m_lock);
    for (const auto &listed : m_speakers)
        if (listed.get() == speaker)
            return true;
    return false;
}

// False means only that the connect failed, which makes the callers remove the speaker or schedule
// a retry. A speaker unlisted in the meantime gives true, so that neither happens. The connect
// blocks, hence the calls from a background queue.
bool ZQSpeakersManager::connectAndQuery(const std::shared_ptr<ZQSpeaker> &speaker)
{
    if (!speaker->connect())
        return false;
    bool listed = false;
    {
        // The test and the time stamp share one lock. Otherwise a removal between them would be
        // followed by a new retry record for a speaker no longer listed.
        std::lock_guard guard(m_lock);
        listed = isListed(speaker.get());
        if (listed)
            m_reconnections[speaker.get()].connectedAt = qm::Clock::currentTime();
    }
    // Unlisted while it connected (lost, or the list cleared): nobody wants the connection.
    if (!listed) {
        speaker->closeSocket();
        return true;
    }
    // Queued before the first request is sent, so observers hear of the connection ahead of what
    // the answers put on the main queue.
    qm::NotificationCenter::defaultCenter().postOnMainQueue(kZQSpeakerDidConnect, objectOf(speaker));
    performInitialActionsWithSpeaker(speaker);
    return true;
}

// ---- arrival

void ZQSpeakersManager::speakerDiscovered(const std::shared_ptr<ZQSpeaker> &speaker)
{
    dispatchSerial([this, speaker] {
        const auto info = speaker->remoteDeviceInfo();
        // Type 4 is a hub. It goes to the hub list alone and never becomes a speaker or a bar
        // entry.
        if (info && info->speakerType().value_or(0) == 4) {
            hubDiscovered(*info);
            return;
        }
        {
            // The check and the append are one step under m_lock, so the same speaker cannot be
            // listed twice. The check takes the lock again, which needs a recursive one. A
            // repeated report ends here and leaves the existing connection alone.
            std::lock_guard guard(m_lock);
            if (checkIfSpeakerAlreadyAdded(*speaker))
                return;
            m_speakers.append(speaker);
        }
        // The connect blocks for up to its wait: never on the job queue, nor on the arrival
        // queue, which only spaces the starts.
        std::weak_ptr<char> life = m_life;
        m_arrivalQueue->async([this, life, next = m_nextArrival, speaker] {
            const auto now = std::chrono::steady_clock::now();
            // Three arrivals queued together at 0 ms, with none before them, start at 0, 25 and 50
            // ms. After a quiet spell the next start is counted from now, not from the old slot.
            // The serial queue makes one arrival at a time read and move the slot, so it needs no
            // lock.
            if (*next > now)
                std::this_thread::sleep_for(*next - now);
            *next = std::max(now, *next) + kArrivalSpacing;
            if (!life.lock())
                return;
            qm::globalQueue().async([this, speaker] {
                // Lost, or the list cleared, while it waited for its turn.
                if (!isListed(speaker.get()))
                    return;
                // After a failed first connect the speaker is taken off the list rather than
                // retried. Left there, it would make speakerDiscovered ignore its next report as a
                // duplicate.
                if (!connectAndQuery(speaker))
                    dispatchSerial([this, speaker] { removeSpeaker(*speaker); });
            });
        });
    });
}

// This also runs after a reconnection. connectionDidClose took the speaker's bar entry away, and
// the answer to the main-information request is what brings it back, so these requests must stay
// repeatable.
void ZQSpeakersManager::performInitialActionsWithSpeaker(const std::shared_ptr<ZQSpeaker> &speaker)
{
    const auto action = [&](const QString &name, const TemplateValues &values = {}) {
        ZQSpeakerAction::startActionWithTemplate(name, values, speaker);
    };
    const auto formatted = [&](const QString &name, const TemplateValues &values = {}) {
        speaker->performActionWithTemplateAndParams(name, values);
    };
    // What the groups manager's requestGroupInformationForSpeaker sends: its answer decides the
    // speaker's bar entry.
    action(kUICGetMainInfo);
    action(kUICGetSpkName);
    action(kUICGetSpeakerBuyer);
    action(kUICGetVolume);
    action(kUICGetMute);
    action(kUICGetSpeakerWifiRegion);
    formatted(kCPMGetCpList, {5});
    formatted(kCPMGetCpInfo, {QString(ZQSourceNameTuneIn)});
    formatted(kCPMGetCurrentRadioList, {QStringLiteral("0"), QStringLiteral("40")});
    speaker->sendMusicInfoRequest();
    formatted(kUICGetAvSourceAll);
    formatted(kUICGetFunc);
    formatted(kUICGetEQMode);
    formatted(kUICGetCurrentEQMode);
    formatted(kUICGet7BandEQList);
    action(kCPMGetCpInfo, {QStringLiteral("")}); // the current source
    action(kUICGetMute);
    action(kUICGetSoftwareVersion);
    action(kUICGetChVolMultich);
    speaker->getDMSList();
}

// ---- loss

void ZQSpeakersManager::removeEntriesOfSpeaker(const std::shared_ptr<ZQSpeaker> &speaker)
{
    std::lock_guard guard(m_lock);
    auto &list = items();
    // The loop walks a copy because entries are removed from the list on the way.
    const ZQSpeakerItemList copy = list;
    for (const auto &item : copy) {
        if (const auto group = item->group()) {
            // The group's lock is taken while m_lock is held. Code that holds a group's lock must
            // therefore not wait for m_lock, or the two could block each other.
            std::lock_guard groupGuard(group->lock());
            if (sameSpeaker(group->mainSpeaker(), speaker)) {
                group->setMainSpeaker(nullptr);
                // A group that loses its main speaker keeps its entry for the remaining members.
                // The address stored here is formed from the IP in the same way as in
                // speakerDidAddToGroup, which thereby recognises the main speaker when it returns
                // and fills it in again.
                group->setMainMacAddress(ZQConvertIp2MacWithSeparator(speaker->ipAddress(), QStringLiteral(":")));
                group->setStatus(ZQSpeakerGroup::WithoutMain);
            } else {
                group->removeSubSpeaker(*speaker);
            }
            // The entry goes with the last member. This method announces nothing and leaves the
            // speaker in m_speakers; both are up to the caller.
            if (group->joinedSpeakersCount() == 0)
                list.removeOne(item);
        } else if (sameSpeaker(item->speaker(), speaker)) {
            list.removeOne(item);
        }
    }
}

void ZQSpeakersManager::removeItemWithSpeaker(const std::shared_ptr<ZQSpeaker> &speaker)
{
    dispatchSerial([this, speaker] {
        removeEntriesOfSpeaker(speaker);
        // The alive checks have no lock of their own and are handled on the main queue, so the job
        // hands over to it.
        qm::mainQueue().async([this, speaker] { startAliveCheck(speaker); });
    });
}

// ---- a connection the speaker ended

void ZQSpeakersManager::setReconnectWait(std::chrono::milliseconds first, std::chrono::milliseconds longest)
{
    m_reconnectFirstMs = first.count();
    // A longest pause below the first is raised to it: 5000 and 2000 ms give 5000 for both.
    m_reconnectLongestMs = std::max(first, longest).count();
}

void ZQSpeakersManager::connectionDidClose(const std::shared_ptr<ZQSpeakerLink> &link)
{
    // The link's own handling runs at once on the calling thread; the list work waits its turn as
    // a job, in order with arrivals and losses.
    link->connectionDidClose();
    const auto speaker = std::dynamic_pointer_cast<ZQSpeaker>(link);
    if (!speaker)
        return;
    dispatchSerial([this, speaker] {
        if (!isListed(speaker.get()))
            return;
        // No entry that looks alive while nothing answers behind it.
        removeEntriesOfSpeaker(speaker);
        std::weak_ptr<char> life = m_life;
        qm::mainQueue().async([life, speaker] {
            if (!life.lock())
                return;
            auto &center = qm::NotificationCenter::defaultCenter();
            // The disconnect is posted before the list update, so observers know the speaker's
            // state when they read the list again.
            center.post(kZQSpeakerDidDisconnect, objectOf(speaker));
            center.post(kZQSpeakerListDidUpdate);
        });
        scheduleReconnect(speaker);
    });
}

void ZQSpeakersManager::scheduleReconnect(const std::shared_ptr<ZQSpeaker> &speaker)
{
    const std::chrono::milliseconds first(m_reconnectFirstMs.load());
    const std::chrono::milliseconds longest(m_reconnectLongestMs.load());
    std::chrono::milliseconds pause = first;
    {
        std::lock_guard guard(m_lock);
        Reconnection &state = m_reconnections[speaker.get()];
        // A connection that held as long as the longest pause was a good one: start over.
        if (state.connectedAt != qm::Clock::TimePoint{} && qm::Clock::currentTime() - state.connectedAt >= longest)
            state.attempts = 0;
        // The time is used up here. If it stayed, each failed retry would see the old connection
        // as a long and good one, and the pauses would start over instead of growing.
        state.connectedAt = {};
        // With a first pause of 1000 ms and a longest of 5000, successive attempts wait 1000,
        // 2000, 4000, 5000 and 5000 ms. Doubling stops once the longest is reached, so a large
        // attempt count cannot overflow the pause.
        for (int i = 0; i < state.attempts && pause < longest; ++i)
            pause *= 2;
        pause = std::min(pause, longest);
        ++state.attempts;
    }
    qm::log(QStringLiteral("Speaker %1: connecting again in %2 ms").arg(speaker->ipAddress()).arg(pause.count()));
    std::weak_ptr<char> life = m_life;
    // Held weakly, so a waiting retry does not keep a removed speaker alive. The chain ends when
    // the speaker is gone or unlisted, or when connectAndQuery returns true.
    std::weak_ptr<ZQSpeaker> weak = speaker;
    qm::globalQueue().after(pause, [this, life, weak] {
        const auto kept = life.lock();
        const auto again = weak.lock();
        if (!kept || !again || !isListed(again.get()))
            return;
        if (!connectAndQuery(again))
            scheduleReconnect(again);
    });
}

void ZQSpeakersManager::startAliveCheck(const std::shared_ptr<ZQSpeaker> &speaker)
{
    const QString ip = speaker->ipAddress();
    const auto found = m_aliveChecks.find(ip);
    if (found != m_aliveChecks.end()) {
        // There is one check for each IP address. Another loss during the wait sets the check
        // pending again but does not prolong it.
        found->second.pending = true;
        return;
    }
    // The observer lives only while checks are waiting: the first one adds it, and
    // searchIfSpeakerAlive drops it with the last.
    if (m_aliveChecks.empty())
        m_aliveObserver = qm::NotificationCenter::defaultCenter().addObserver(
            kUICsoftwareVersionNotification, nullptr, &qm::mainQueue(), [this](const qm::Notification &) { speakerAlive(); });
    m_aliveChecks.emplace(ip, AliveCheck{speaker, true});
    std::weak_ptr<char> life = m_life;
    qm::mainQueue().after(m_aliveCheckWait, [this, life, ip] {
        if (life.lock())
            searchIfSpeakerAlive(ip);
    });
}

void ZQSpeakersManager::speakerAlive()
{
    for (auto &[ip, check] : m_aliveChecks)
        check.pending = false;
}

void ZQSpeakersManager::searchIfSpeakerAlive(const QString &ip)
{
    const auto found = m_aliveChecks.find(ip);
    if (found == m_aliveChecks.end())
        return;
    // Copied, because erasing the map element would leave a reference to it dangling.
    const AliveCheck check = found->second;
    m_aliveChecks.erase(found);
    if (m_aliveChecks.empty())
        m_aliveObserver.reset();
    // Still pending means that no software-version notification came during the wait. Otherwise
    // the speaker stays listed and connected.
    if (!check.pending)
        return;
    const auto speaker = check.speaker;
    // A lost speaker must not stay selected, so the selection moves to the first bar entry, or to
    // nothing when the bar is empty.
    if (selectedZQSpeaker() == speaker) {
        std::shared_ptr<ZQMixedSpeakerListItem> first;
        {
            std::lock_guard guard(m_lock);
            if (m_items && !m_items->isEmpty())
                first = m_items->first();
            // Not the user's choice: the lost speaker is taken again when it comes back.
            m_defaultSelection = true;
        }
        selectItem(first, false);
    }
    speaker->closeSocket();
    // Queued behind the change of selection that selectSpeaker puts on the main queue, so the
    // windows have left the speaker before they hear of its disconnect. The list update comes
    // after the removal, so readers no longer find it.
    qm::mainQueue().async([this, speaker] {
        qm::NotificationCenter::defaultCenter().post(kZQSpeakerDidDisconnect, objectOf(speaker));
        removeSpeaker(*speaker);
        qm::NotificationCenter::defaultCenter().post(kZQSpeakerListDidUpdate);
    });
}

// ---- clearing

void ZQSpeakersManager::setGroupsListClearer(std::function<void()> clearer)
{
    std::lock_guard guard(m_lock);
    m_groupsListClearer = std::move(clearer);
}

// Drops the speaker at once, with no alive check and no notification. clearSpeakerList calls it in
// a loop and announces the result once at the end.
void ZQSpeakersManager::quickCleanupAndRemoveSpeaker(const std::shared_ptr<ZQSpeaker> &speaker)
{
    speaker->closeSocket();
    removeSpeaker(*speaker);
}

void ZQSpeakersManager::clearSpeakerList()
{
    dispatchSerial([this] {
        std::function<void()> clearGroups;
        {
            std::lock_guard guard(m_lock);
            clearGroups = m_groupsListClearer;
        }
        // Called on a copy and without m_lock, so that no lock the clearer takes is nested inside
        // it. The groups go before the speakers they hold.
        if (clearGroups)
            clearGroups();
        for (const auto &speaker : speakersList())
            quickCleanupAndRemoveSpeaker(speaker);
        {
            std::lock_guard guard(m_lock);
            items().clear();
            // The loop above worked on a snapshot; this also drops a speaker appended since.
            m_speakers.clear();
            m_reconnections.clear();
        }
        // The remembered speaker stays remembered for when the speakers are found again.
        selectItem(nullptr, false);
        postListDidUpdate();
    });
}

// ---- hubs

namespace {

// An entry is one string of host, hardware address and version, numbered 0, 1 and 2. A field that
// is not there reads as empty.
QString fieldOf(const QString &entry, int index)
{
    return entry.section(kDelimiter, index, index);
}

} // namespace

QStringList ZQSpeakersManager::vantors() const
{
    std::lock_guard guard(m_lock);
    return speakersManagerSnapshot(m_vantors);
}

// Appends without looking for the same hub, so callers check or remove first. An entry needs a
// host and an address, while the version may be empty.
void ZQSpeakersManager::addVantor(const QString &host, const QString &macAddress, const QString &version)
{
    if (host.isEmpty() || macAddress.isEmpty())
        return;
    std::lock_guard guard(m_lock);
    m_vantors.append(host + kDelimiter + macAddress + kDelimiter + version);
}

bool ZQSpeakersManager::isVantorHostExists(const QString &host) const
{
    for (const QString &entry : vantors())
        if (fieldOf(entry, 0) == host)
            return true;
    return false;
}

void ZQSpeakersManager::removeVantorWithHost(const QString &host)
{
    removeVantorsWithField(0, host);
}

void ZQSpeakersManager::removeVantorWithMAC(const QString &macAddress)
{
    removeVantorsWithField(1, macAddress);
}

void ZQSpeakersManager::removeVantorsWithField(int field, const QString &value)
{
    qsizetype removed = 0;
    {
        std::lock_guard guard(m_lock);
        removed = m_vantors.removeIf([&](const QString &entry) { return fieldOf(entry, field) == value; });
    }
    // Posted after the lock is released, and only if an entry really went.
    if (removed > 0)
        postListDidUpdate();
}

// Posts nothing itself. stopUPnP calls it together with clearSpeakerList, whose job announces the
// change.
void ZQSpeakersManager::clearHublist()
{
    std::lock_guard guard(m_lock);
    m_vantors.clear();
}

void ZQSpeakersManager::hubDiscovered(const ZQRemoteDeviceInfo &info)
{
    const QString ip = info.ip();
    // A hub reported again keeps the version already read and causes no second request.
    if (isVantorHostExists(ip))
        return;
    // The hub is listed at once with the placeholder version, which stays until the answer to
    // checkVersion replaces the entry.
    addVantor(ip, ZQConvertIp2MacWithSeparator(ip, QStringLiteral(":")), placeholderHubVersion());
    checkVersion(ip);
}

QString ZQSpeakersManager::parsingVersionWithHtml(const QString &html)
{
    // The version is the second piece when the page is split at spaces from the marker on. If the
    // marker were "Ver", a page with "Ver 2.10 ok" would give "2.10". Two spaces after the marker
    // make that piece empty, which counts as no version.
    const qsizetype at = html.indexOf(qm::settings::hubVersionMarker());
    if (at < 0)
        return QString();
    const QStringList fields = html.mid(at).split(QLatin1Char(' '));
    if (fields.size() < 2 || fields[1].isEmpty())
        return QString();
    qm::log(QStringLiteral("<VANTOR UPGRADE> parsed version : %1").arg(fields[1]));
    return fields[1];
}

bool ZQSpeakersManager::checkVersion(const QString &host)
{
    // The address goes into a URL: only a plain IPv4 address does.
    if (QHostAddress(host).protocol() != QAbstractSocket::IPv4Protocol) {
        qm::log(QStringLiteral("Hub address is no IPv4 address, not read: %1").arg(host));
        return true;
    }
    const int port = m_hubHttpPort.load();
    // Port 80 is the default of HTTP and is left out of the address.
    const QString url = port == 80 ? QStringLiteral("http://%1/login.html").arg(host)
                                   : QStringLiteral("http://%1:%2/login.html").arg(host).arg(port);
    std::weak_ptr<char> life = m_life;
    // The answer arrives later and may find the manager gone, hence the life check in the
    // callback. A failed request does nothing, so the hub keeps its present entry.
    doHttp(url, {}, {}, HttpRequester::kConnectionGet, QStringLiteral("text/html"),
           [this, life, host](const HttpHeaderFields &, const QByteArray &body) {
               if (!life.lock())
                   return;
               const QString version = parsingVersionWithHtml(ZQDecodeText(body, qm::settings::hubPageEncoding()));
               const QString mac = ZQConvertIp2MacWithSeparator(host, QStringLiteral(":"));
               if (mac.isEmpty())
                   return;
               // The old entry has to go first, because addVantor would put a second one for the
               // same hub beside it.
               removeVantorWithMAC(mac);
               // A page without a version keeps the placeholder.
               addVantor(host, mac, version.isEmpty() ? placeholderHubVersion() : version);
           },
           [](const QString &, const QString &) {});
    return true;
}

std::shared_ptr<HttpRequester> ZQSpeakersManager::doHttp(const QString &url, const QVariantMap &header,
                                                         const QByteArray &body, int32_t connectionType,
                                                         const QString &contentType, HttpPostListener::Success success,
                                                         HttpPostListener::Error error)
{
    auto listener = HttpPostListener::initWithTransactionListener(std::move(success), std::move(error));
    auto requester = HttpRequester::initWithHttpCookieManager(m_cookies, listener, url, false);
    requester->setNetworkTimeout(std::chrono::milliseconds(m_hubTimeoutMs.load()));
    requester->setContentType(contentType);
    requester->setConnectionType(connectionType);
    requester->setHeader(header);
    requester->setBody(body);
    {
        std::lock_guard guard(m_lock);
        // Finished requests are swept out whenever a new one starts, so the list does not grow. It
        // holds them weakly: it exists for the destructor to stop the running ones, not to keep
        // them alive.
        m_hubRequests.removeIf([](const std::weak_ptr<HttpRequester> &weak) { return weak.expired(); });
        m_hubRequests.append(requester);
    }
    // The block owns the requester until run is called, and by then it is fully set up. Starting
    // it from the queue also lets the caller receive it first.
    qm::mainQueue().async([requester] { requester->run(); });
    return requester;
}

// ---- selection

std::shared_ptr<ZQMixedSpeakerListItem> ZQSpeakersManager::selectedSpeakerListItem() const
{
    std::lock_guard guard(m_lock);
    return m_selectedItem;
}

std::shared_ptr<ZQSpeaker> ZQSpeakersManager::selectedZQSpeaker() const
{
    std::lock_guard guard(m_lock);
    return m_selectedSpeaker;
}

std::shared_ptr<ZQSpeakerLink> ZQSpeakersManager::selectedSpeaker() const
{
    return selectedZQSpeaker();
}

void ZQSpeakersManager::setSelectedSpeakerListItem(const std::shared_ptr<ZQMixedSpeakerListItem> &item)
{
    {
        std::lock_guard guard(m_lock);
        // Marks the selection as the user's own, which stops selectDefaultSpeaker from replacing
        // it when the remembered speaker appears.
        m_defaultSelection = false;
    }
    selectItem(item, true);
}

void ZQSpeakersManager::setSelectedSpeaker(const std::shared_ptr<ZQSpeaker> &speaker)
{
    {
        std::lock_guard guard(m_lock);
        m_defaultSelection = false;
    }
    selectSpeaker(speaker, true);
}

void ZQSpeakersManager::selectItem(const std::shared_ptr<ZQMixedSpeakerListItem> &item, bool remember)
{
    {
        std::lock_guard guard(m_lock);
        // Nothing selected counts as different, also when null is given.
        if (m_selectedItem && m_selectedItem == item)
            return;
        m_selectedItem = item;
    }
    selectSpeaker(item ? item->speaker() : nullptr, remember);
}

void ZQSpeakersManager::selectSpeaker(const std::shared_ptr<ZQSpeaker> &speaker, bool remember)
{
    // The request goes out on every call with a speaker, even when that speaker turns out to be
    // selected already.
    if (speaker)
        speaker->performActionWithTemplateAndParams(kCPMGetCpList, {1});
    {
        std::lock_guard guard(m_lock);
        // When the selection moves from a speaker's single entry to the entry of the group it
        // leads, the item changes but the speaker does not. Nothing is then posted or stored.
        if (m_selectedSpeaker && sameSpeaker(m_selectedSpeaker, speaker))
            return;
    }
    // The selected speaker is exchanged on the main queue between the two notifications. An
    // observer of the first still reads the old speaker from selectedZQSpeaker and gets the new
    // one as the object; for the second it is the other way round.
    qm::mainQueue().async([this, speaker, remember] {
        if (ZQAppDelegateLink *delegate = ZQAppDelegateLink::shared())
            if (ZQMainWindowLink *window = delegate->currentMainWindow())
                window->makeFirstResponderNil();
        auto &center = qm::NotificationCenter::defaultCenter();
        center.post(kZQSelectedSpeakerWillChange, objectOf(speaker));
        std::shared_ptr<ZQSpeaker> previous;
        {
            std::lock_guard guard(m_lock);
            previous = std::exchange(m_selectedSpeaker, speaker);
        }
        center.post(kZQSelectedSpeakerDidChange, objectOf(previous));
        // An automatic selection is stored only when no speaker is remembered yet and the new one
        // has an address. A user's selection is always stored, and one without an address clears
        // the memory. The address is upper-cased in memory but stored as it is, and the
        // constructor upper-cases what it reads.
        const QString mac = speaker ? speaker->realMacAddress() : QString();
        {
            std::lock_guard guard(m_lock);
            // A selection the user did not make replaces no speaker the user chose.
            if (!remember && (!m_rememberedMac.isEmpty() || mac.isEmpty()))
                return;
            m_rememberedMac = mac.toUpper();
        }
        auto &defaults = qm::Defaults::standard();
        if (mac.isEmpty())
            defaults.remove(kLastUsedSpeakerMacKey);
        else
            defaults.setText(kLastUsedSpeakerMacKey, mac);
        // Stored with the speaker so that ZQSearchDeviceManager can tell at the next start whether
        // the computer is on the same network.
        defaults.setText(kLastUsedWifiSsidKey, currentWifiSSID());
        defaults.sync();
    });
}

// Prefers the entry of the remembered speaker, then the first bar entry, then the first listed
// speaker, for which an entry is made that is not in the bar. With none of these it does nothing.
// It may be called repeatedly, since a selection that already stands yields only to the remembered
// speaker, and only if it was itself a default.
void ZQSpeakersManager::selectDefaultSpeaker()
{
    std::shared_ptr<ZQMixedSpeakerListItem> item;
    {
        std::lock_guard guard(m_lock);
        const auto remembered = rememberedEntry();
        if (m_selectedItem) {
            // The remembered speaker, found after the start chose another, takes the selection.
            if (!m_defaultSelection || !remembered || remembered == m_selectedItem
                || sameSpeaker(remembered->speaker(), m_selectedItem->speaker()))
                return;
            item = remembered;
        } else if (remembered) {
            item = remembered;
        } else if (m_items && !m_items->isEmpty()) {
            item = m_items->first();
        } else if (!m_speakers.isEmpty()) {
            item = ZQMixedSpeakerListItem::initWithSpeaker(m_speakers.first());
        } else {
            return;
        }
        m_defaultSelection = true;
    }
    selectItem(item, false);
}

// The caller holds m_lock, since the entries are read in place.
std::shared_ptr<ZQMixedSpeakerListItem> ZQSpeakersManager::rememberedEntry() const
{
    if (m_rememberedMac.isEmpty() || !m_items)
        return nullptr;
    for (const auto &entry : *m_items) {
        if (entryOrderKey(entry) == m_rememberedMac)
            return entry;
        // A remembered speaker that is now a sub speaker has no entry of its own, so its group's
        // entry stands for it. Selecting that entry selects the speaker it carries, not the
        // remembered member.
        if (const auto group = entry ? entry->group() : nullptr)
            for (const auto &member : group->subSpeakers())
                if (speakerOrderKey(member) == m_rememberedMac)
                    return entry;
    }
    return nullptr;
}

qsizetype ZQSpeakersManager::orderedIndex(const ZQSpeakerItemList &list, const std::shared_ptr<ZQMixedSpeakerListItem> &entry) const
{
    const qsizetype rank = m_order.indexOf(entryOrderKey(entry));
    // An entry that the stored order does not know goes to the end of the bar.
    if (rank < 0 || entryOrderKey(entry).isEmpty())
        return list.size();
    // The new entry goes before the first one that ranks later or has no rank. With the order A,
    // B, C, D and a bar of A and D, B gets index 1. An unranked X between A and D would also have
    // B placed before it.
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString key = entryOrderKey(list.at(i));
        const qsizetype other = key.isEmpty() ? -1 : m_order.indexOf(key);
        if (other < 0 || other > rank)
            return i;
    }
    return list.size();
}

void ZQSpeakersManager::rememberOrder()
{
    QVariantList written;
    {
        std::lock_guard guard(m_lock);
        // The listed entries in their order, each absent one after the one it followed before.
        QStringList order;
        // Repeated and empty addresses are left out, so each one has a single rank for
        // orderedIndex to find.
        for (const auto &entry : items()) {
            const QString key = entryOrderKey(entry);
            if (!key.isEmpty() && !order.contains(key))
                order.append(key);
        }
        // With the stored order A, B, C and a bar of C, A, the absent B goes behind A and the
        // result is C, A, B. An absent address with no predecessor goes to the front. A speaker
        // that only disappears thus leaves the order unchanged and finds its old place when it
        // returns.
        for (qsizetype i = 0; i < m_order.size(); ++i) {
            const QString &key = m_order.at(i);
            if (order.contains(key))
                continue;
            qsizetype at = 0;
            for (qsizetype before = i - 1; before >= 0; --before) {
                const qsizetype found = order.indexOf(m_order.at(before));
                if (found >= 0) {
                    at = found + 1;
                    break;
                }
            }
            order.insert(at, key);
        }
        // An unchanged order writes nothing, which matters because every change of the bar ends
        // here. The settings are written after the lock is released.
        if (order == m_order)
            return;
        m_order = order;
        for (const QString &key : std::as_const(order))
            written.append(key);
    }
    auto &defaults = qm::Defaults::standard();
    defaults.setList(kSpeakerBarOrderKey, written);
    defaults.sync();
}

// ---- speaker-bar entries

ZQSpeakerItemList &ZQSpeakersManager::items()
{
    // Made on first use, also by jobs that only remove. The caller holds m_lock for as long as it
    // uses the reference.
    if (!m_items)
        m_items.emplace();
    return *m_items;
}

void ZQSpeakersManager::postListDidUpdate(const std::shared_ptr<ZQSpeaker> &appended, int index)
{
    {
        std::lock_guard guard(m_announceLock);
        ListChanges &changes = m_listChanges;
        // Two speakers appended at 3 and 4 before the main queue runs give one notification with
        // both indexes. If a move falls into the same burst, or a speaker comes with index -1, the
        // indexes are left out.
        if (appended) {
            if (!changes.firstAppended)
                changes.firstAppended = appended;
            if (index >= 0)
                changes.appended.append(index);
            else
                changes.other = true;
        } else {
            changes.other = true;
        }
        // A burst of changes (speakers arriving together) costs the windows one reload.
        if (changes.waiting)
            return;
        changes.waiting = true;
    }
    std::weak_ptr<char> life = m_life;
    qm::mainQueue().async([this, life] {
        if (life.lock())
            announceListChanges();
    });
}

void ZQSpeakersManager::announceListChanges()
{
    ListChanges changes;
    {
        std::lock_guard guard(m_announceLock);
        // The record is taken before posting, and the fresh one swapped in is not waiting. A
        // change that an observer makes while it is notified therefore queues an announcement of
        // its own.
        std::swap(changes, m_listChanges);
    }
    // Appended entries alone name their indexes; any other change asks for a whole reload. The
    // first appended speaker stays the object either way (it may become the selection).
    QVariantMap userInfo;
    if (!changes.other)
        userInfo.insert(kZQAddedSpeakerListItemsIndexes, QVariant::fromValue(changes.appended));
    qm::NotificationCenter::defaultCenter().post(kZQSpeakerListDidUpdate, objectOf(changes.firstAppended),
                                                 std::move(userInfo));
}

void ZQSpeakersManager::dispatchSerial(qm::Block job)
{
    m_workerDispatchGroup.async(*m_jobQueue, std::move(job));
}

// Call it from outside the job queue: a job would wait for a block that can run only after the job
// itself has ended.
void ZQSpeakersManager::waitForJobs()
{
    // A job queued now runs after every earlier one on the serial queue.
    m_jobQueue->sync([] {});
}

void ZQSpeakersManager::addItemWithSpeaker(const std::shared_ptr<ZQSpeaker> &speaker)
{
    dispatchSerial([this, speaker] {
        int index = 0;
        {
            std::lock_guard guard(m_lock);
            auto &list = items();
            // An entry's speaker may be the main speaker of a group, so a speaker that leads a
            // listed group gets no single entry beside it. In that case nothing is announced.
            for (const auto &item : list)
                if (sameSpeaker(item->speaker(), speaker))
                    return;
            const auto entry = ZQMixedSpeakerListItem::initWithSpeaker(speaker);
            index = int(orderedIndex(list, entry));
            list.insert(index, entry);
            // An entry put before others moves their rows: the windows reload in full.
            if (index != list.size() - 1)
                index = -1;
        }
        postListDidUpdate(speaker, index);
        rememberOrder();
    });
}

void ZQSpeakersManager::addItemWithGroup(const std::shared_ptr<ZQSpeakerGroup> &group)
{
    dispatchSerial([this, group] {
        {
            std::lock_guard guard(m_lock);
            auto &list = items();
            // A group already listed keeps its one entry and its place.
            for (const auto &item : std::as_const(list))
                if (item && item->group() == group)
                    return;
            const auto entry = ZQMixedSpeakerListItem::initWithGroup(group);
            const auto subs = group->subSpeakers();
            // Members are shown through the group, so their own entries go. This comes before the
            // search for the main speaker's entry, as removals shift the positions.
            list.removeIf([&](const std::shared_ptr<ZQMixedSpeakerListItem> &item) {
                for (const auto &sub : subs)
                    if (sameSpeaker(item->speaker(), sub))
                        return true;
                return false;
            });
            const auto main = group->mainSpeaker();
            bool replaced = false;
            // The main speaker's single entry is replaced where it stands, so the bar does not
            // jump when a group forms. Without one, the group goes where the stored order puts its
            // main speaker.
            for (auto &item : list) {
                if (!item->group() && sameSpeaker(item->speaker(), main)) {
                    item = entry;
                    replaced = true;
                    break;
                }
            }
            if (!replaced)
                list.insert(orderedIndex(list, entry), entry);
        }
        postListDidUpdate();
        rememberOrder();
    });
}

void ZQSpeakersManager::removeItemWithGroup(const std::shared_ptr<ZQSpeakerGroup> &group)
{
    dispatchSerial([this, group] {
        std::shared_ptr<ZQMixedSpeakerListItem> toSelect;
        {
            std::lock_guard guard(m_lock);
            auto &list = items();
            qsizetype i = 0;
            for (; i < list.size(); ++i)
                if (list[i]->group() == group)
                    break;
            if (i == list.size())
                return;
            const auto replacedEntry = list[i];
            const auto single = ZQMixedSpeakerListItem::initWithSpeaker(group->mainSpeaker());
            list[i] = single;
            // The entry object is new even though the speaker is the same, and entries are
            // compared by identity. The selection would otherwise hold one that is no longer in
            // the bar.
            if (m_selectedItem == replacedEntry)
                toSelect = single;
            // A bar of X and a group with main A and subs B and C becomes X, A, B, C. The index
            // moves on only when an entry is inserted, which keeps the members together in the
            // group's order.
            qsizetype at = i + 1;
            for (const auto &sub : group->subSpeakers()) {
                // A home-theatre unit gets no entry of its own when the group dissolves.
                if (!sub || speakerIsHts(*sub))
                    continue;
                bool listed = false;
                for (const auto &item : list)
                    listed = listed || sameSpeaker(item->speaker(), sub);
                if (!listed)
                    list.insert(at++, ZQMixedSpeakerListItem::initWithSpeaker(sub));
            }
        }
        // The selection follows its speaker into or out of a group; the user chose nothing.
        if (toSelect)
            selectItem(toSelect, false);
        postListDidUpdate();
        rememberOrder();
    });
}

void ZQSpeakersManager::speakerDidAddToGroup(const std::shared_ptr<ZQSpeaker> &speaker,
                                             const std::shared_ptr<ZQSpeakerGroup> &group)
{
    dispatchSerial([this, speaker, group] {
        std::shared_ptr<ZQMixedSpeakerListItem> toSelect;
        {
            std::lock_guard guard(m_lock);
            auto &list = items();
            // The copy stays whole while the speaker's single entry is removed from the list, so
            // the second loop can still walk it. The entries are shared, so a change made to one
            // there also shows in the bar.
            const ZQSpeakerItemList copy = list;
            for (const auto &item : copy) {
                if (!item->group() && sameSpeaker(item->speaker(), speaker)) {
                    list.removeOne(item);
                    break;
                }
            }
            bool foundGroupEntry = false;
            for (const auto &item : copy) {
                if (item->group() != group)
                    continue;
                foundGroupEntry = true;
                // If the joining speaker is the group's main one, the listed entry takes it in
                // again. This repairs a group that removeEntriesOfSpeaker left without its main
                // speaker.
                const QString mac = ZQConvertIp2MacWithSeparator(speaker->ipAddress(), QStringLiteral(":"));
                if (!mac.isEmpty() && group->mainMacAddress().compare(mac, Qt::CaseInsensitive) == 0)
                    item->fillGroupMainSpeaker();
                if (m_selectedSpeaker && m_selectedSpeaker == speaker)
                    toSelect = item;
                break;
            }
            // Without a group entry, the main speaker's entry becomes one in place. It is found by
            // the speaker itself or, while the group has no main speaker, by the hardware address
            // the group keeps.
            if (!foundGroupEntry) {
                const auto main = group->mainSpeaker();
                const QString mainMac = group->mainMacAddress();
                for (auto &item : list) {
                    const auto itemSpeaker = item->speaker();
                    // An unknown hardware address matches no speaker, not every one without one.
                    if (sameSpeaker(itemSpeaker, main)
                        || (itemSpeaker && !mainMac.isEmpty() && itemSpeaker->realMacAddress() == mainMac)) {
                        item = ZQMixedSpeakerListItem::initWithGroup(group);
                        break;
                    }
                }
            }
        }
        // The selection follows its speaker into or out of a group; the user chose nothing.
        if (toSelect)
            selectItem(toSelect, false);
        postListDidUpdate();
        rememberOrder();
    });
}

void ZQSpeakersManager::speakerDidRemoveFromGroup(const std::shared_ptr<ZQSpeaker> &speaker,
                                                  const std::shared_ptr<ZQSpeakerGroup> &group)
{
    dispatchSerial([this, speaker, group] {
        {
            std::lock_guard guard(m_lock);
            auto &list = items();
            qsizetype i = 0;
            for (; i < list.size(); ++i)
                if (list[i]->group() == group)
                    break;
            if (i == list.size())
                return;
            // The speaker goes in right behind the group, which leaves the group's index valid for
            // the removal below. If S was the last member of G, then X, G, Y becomes X, G, S, Y
            // and then X, S, Y, so S ends up in the group's place.
            if (!speakerIsHts(*speaker))
                list.insert(i + 1, ZQMixedSpeakerListItem::initWithSpeaker(speaker));
            if (group->joinedSpeakersCount() == 0)
                list.removeAt(i);
        }
        postListDidUpdate();
        rememberOrder();
    });
}

void ZQSpeakersManager::moveItemFromIndex(int from, int to)
{
    dispatchSerial([this, from, to] {
        {
            std::lock_guard guard(m_lock);
            auto &list = items();
            // The index is tested inside the job, against the list as it is then and not as it was
            // when the caller asked.
            if (from < 0 || from >= list.size())
                return;
            // In A, B, C a move from 0 to 2 takes A out and inserts it at 1, giving B, A, C. A
            // move from 2 to 0 needs no correction and gives C, A, B.
            const auto item = list.takeAt(from);
            // The destination counts the entry that was taken out; clamp a caller's overshoot.
            const qsizetype at = std::clamp<qsizetype>(from < to ? to - 1 : to, 0, list.size());
            list.insert(at, item);
        }
        postListDidUpdate();
        rememberOrder();
    });
}

void ZQSpeakersManager::swapItems(const std::shared_ptr<ZQMixedSpeakerListItem> &a,
                                  const std::shared_ptr<ZQMixedSpeakerListItem> &b)
{
    dispatchSerial([this, a, b] {
        {
            std::lock_guard guard(m_lock);
            auto &list = items();
            // The entries are found by identity when the job runs, so earlier jobs may have moved
            // them. If either has left the bar, or both are the same, nothing changes and nothing
            // is announced.
            const qsizetype i = list.indexOf(a), j = list.indexOf(b);
            if (i < 0 || j < 0 || i == j)
                return;
            list.swapItemsAt(i, j);
        }
        postListDidUpdate();
        rememberOrder();
    });
}

// ---- this computer's library

void ZQSpeakersManager::pauseSpeakersPlayingLocalLibrary() const
{
    // Works on a snapshot, so m_lock is not held while the requests go out. Only speakers with a
    // bar entry are reached, a group through the speaker its entry carries.
    const std::optional<ZQSpeakerItemList> entries = speakerItemsList();
    if (!entries)
        return;
    for (const auto &item : *entries) {
        const std::shared_ptr<ZQSpeaker> speaker = item ? item->speaker() : nullptr;
        // Speakers that play from another source are left alone.
        if (!speaker || !ZQLocalSource::isLocalLibrarySource(speaker->selectedCPMSource()))
            continue;
        speaker->sendPlayPauseAction();
        speaker->performActionWithTemplateAndParams(kUICSetPlaybackControl, {QStringLiteral("pause")});
        if (const std::shared_ptr<ZQMusicItem> playing = speaker->musicItem())
            playing->setPlaytime(0);
    }
}
