/*
 * Sets up a speaker's state and turns requests on it into command text for the device's socket.
 * Set-up has two steps, since initWithInfo needs a shared_ptr that already owns the object:
 * sources, queue list and queued blocks all refer back to it. A command's template is filled on
 * the calling thread, and the text then waits on the speaker's own serial queue, which hands it to
 * the socket; some commands start through ZQSpeakerAction instead. Source sets are built aside and
 * swapped in whole. Grouping and surround muting also send through other speakers' queues, so
 * order holds within one speaker, not between speakers.
 */
#include "model/speaker/ZQSpeaker.h"

#include "model/ZQClientSocket.h"
#include "model/ZQRequestConstants.h"
#include "model/ZQSpeakerAction.h"
#include "model/speaker/ZQEqualizer.h"
#include "model/speaker/ZQHTSSpeaker.h"
#include "model/speaker/ZQRemoteDeviceInfo.h"
#include "model/speaker/ZQSpeakerGroupLink.h"
#include "model/speaker/ZQSpeakerSource.h"
#include "model/speaker/ZQSpeakerVolume.h"
#include "model/sources/ZQSourceFactory.h"
#include "platform/Defaults.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/TextValue.h"

#include <QVariant>

#include <cmath>

namespace {

QString latin(const char *text) { return QString::fromLatin1(text); }

// The two values the mute and auto-update commands send.
const QString kOn = QStringLiteral("on");
const QString kOff = QStringLiteral("off");
// 40 minutes, passed by update() to the sleep timer.
constexpr double kUpdateSleepSeconds = 2400;
// The now-playing item's status while a play or pause request is on its way.
constexpr int32_t kPlaybackStatusPlaySent = 5;

// The command text, and in `logged` the same with secret values masked.
QString commandText(const QString &templateName, const TemplateValues &values, QString *logged)
{
    // Throws ZQTemplateError when the template cannot be used, before `logged` is touched; both
    // callers catch it and send nothing.
    const QString text = ZQTemplateManager().requestWithTemplate(templateName, values);
    if (logged) {
        // Positions in `values` that must not reach the log. The returned text still carries the
        // real values.
        const QList<int> secrets = ZQTemplateManager::secretValuePositions(templateName);
        if (secrets.isEmpty()) {
            *logged = text;
        } else {
            QString masked;
            // Fills the same format a second time only for its masked copy, so the returned string
            // is dropped. The next line puts the prefix back by hand: a name starting with "UIC"
            // is logged as "UIC?cmd=" and the masked text.
            ZQTemplateManager::fillFormat(ZQTemplateManager::templateText(templateName), values, &masked, secrets);
            *logged = templateName.left(3) + QStringLiteral("?cmd=") + masked;
        }
    }
    return text;
}

// One group member as the group commands list it.
QString memberFragment(const QString &ip, const QString &mac)
{
    // Escapes both values itself, because groupWithSpeakers passes the joined fragments on as
    // ready markup.
    return QStringLiteral("<p type=\"str\" name=\"subspkip\" val=\"%1\"/><p type=\"str\" name=\"subspkmacaddr\" val=\"%2\"/>")
        .arg(qm::htmlEscape(ip), qm::htmlEscape(mac));
}


// The source as an AV source, but only while its function mode is the AV one; an AV object in
// another mode gives null, as does no source. Callers use the null to mean "no AV device
// connected".
std::shared_ptr<ZQAVSpeakerSource> avSourceOf(const std::shared_ptr<ZQSpeakerSource> &source)
{
    if (!source || source->functionMode() != latin(kZQAVFunctionMode))
        return nullptr;
    return std::dynamic_pointer_cast<ZQAVSpeakerSource>(source);
}

} // namespace

// The queue exists from construction, the socket only from initWithInfo on; the send blocks
// therefore test for the socket.
ZQSpeaker::ZQSpeaker() : m_sendQueue(qm::makeSerialQueue(QStringLiteral("speaker.send"))) {}

// Runs on whichever thread drops the last reference. That can be the send queue, whose blocks hold
// a strong reference while they send.
ZQSpeaker::~ZQSpeaker()
{
    ZQClientSocket::destroy(std::move(m_clientSocket));
}

std::shared_ptr<ZQSpeaker> ZQSpeaker::speakerWithInfo(const std::shared_ptr<ZQRemoteDeviceInfo> &info)
{
    // A null record or one without a speaker type counts as type 0 and gives the plain class.
    const bool isHts = info && info->speakerType().value_or(0) == kZQSpeakerTypeAVDevice;
    std::shared_ptr<ZQSpeaker> speaker = isHts ? std::make_shared<ZQHTSSpeaker>() : std::make_shared<ZQSpeaker>();
    // Not done in the constructor: weak_from_this() is empty there, so the queue list and the
    // queued fill would refer to nothing.
    speaker->initWithInfo(info);
    return speaker;
}

void ZQSpeaker::initWithInfo(const std::shared_ptr<ZQRemoteDeviceInfo> &info)
{
    // Comes first, because closeSectionKey() below reads the hardware address from this record.
    setRemoteDeviceInfo(info);
    m_clientSocket = std::make_unique<ZQClientSocket>(info);
    setName(QStringLiteral(""));
    // The range depends on the device; without a record the general maximum applies.
    setVolume(std::make_shared<ZQSpeakerVolume>(info ? ZQSpeakerVolume::maximumLevelForDevice(*info)
                                                     : kZQSpeakerMaximumVolume));
    setIsMute(false);
    setMixedMusicItem(std::make_shared<ZQMixedMusicItem>());
    setEqualizer(std::make_shared<ZQEqualizer>());
    setConnectionSource(std::make_shared<ZQSpeakerSource>());
    // Weak, since the speaker owns the queue list and a strong reference back would keep both
    // alive for good.
    m_queuelist.set(std::make_shared<ZQQueuelist>(std::weak_ptr<ZQSpeakerLink>(weak_from_this())));
    // Readers on other threads see empty sets, not none, until the main queue fills them.
    setDmsSources(ZQSourceSet::sourceSet());
    setCpmSources(ZQSourceSet::sourceSet());
    // Restores the collapsed state kept under this speaker's key from an earlier run.
    setIsClosedSection(qm::Defaults::standard().boolValue(closeSectionKey()));
    setAlarms({});
    // Queued after the empty sets are stored. Called from another thread before that, the main
    // queue could fill the sets first and the empty ones would then replace them.
    fillSources();
}

// The order matters beyond display: updateSources takes the first two rows by position, so TuneIn
// and Amazon must stay at the top. The list is built once, on the first call.
const QList<ZQDefaultSourceRow> &ZQSpeaker::defaultCPMSources()
{
    static const QList<ZQDefaultSourceRow> rows{
        {ZQSourceIDTuneIn, ZQSourceNameTuneIn},       {ZQSourceIDAmazon, ZQSourceNameAmazon},
        {ZQSourceID8Tracks, ZQSourceName8Tracks},     {ZQSourceIDPandora, ZQSourceNamePandora},
        {ZQSourceIDSpotify, ZQSourceNameSpotify},     {ZQSourceIDDeezer, ZQSourceNameDeezer},
        {ZQSourceIDNapster, ZQSourceNameNapster},     {ZQSourceIDiHeart, ZQSourceNameiHeart},
        {ZQSourceIDRdio, ZQSourceNameRdio},           {ZQSourceIDBugsMusic, ZQSourceNameBugsMusic},
        {ZQSourceIDJuke, ZQSourceNameJuke},           {ZQSourceID7digital, ZQSourceName7digital},
        {ZQSourceIDMurfie, ZQSourceNameMurfie},       {ZQSourceIDJB_HIFI, ZQSourceNameJB_HIFI},
        {ZQSourceIDRhapsody, ZQSourceNameRhapsody},   {ZQSourceIDQobuz, ZQSourceNameQobuz},
        {ZQSourceIDMtv, ZQSourceNameMtv},             {ZQSourceIDWispMusic, ZQSourceNameWispMusic},
        {ZQSourceIDMelon, ZQSourceNameMelon},         {ZQSourceIDTidalHiFi, ZQSourceNameTidalHiFi},
        {ZQSourceIDSiriusXM, ZQSourceNameSiriusXM},
    };
    return rows;
}

void ZQSpeaker::fillSources()
{
    // A weak reference lets a speaker be dropped while the fill still waits; the block then does
    // nothing.
    std::weak_ptr<ZQSpeaker> weak = weak_from_this();
    qm::mainQueue().async([weak] {
        if (auto self = weak.lock())
            self->fillSourceSets();
    });
}

// Needs a shared_ptr owning this speaker, since shared_from_this() throws without one. It can
// therefore run from initWithInfo onwards, but not in a constructor.
std::shared_ptr<ZQCPMSource> ZQSpeaker::makeBoundSource(const QString &identifier, const QString &name, bool logUnknown)
{
    auto source = ZQSourceFactory::sharedInstance().generateCPMSourceForID(identifier, name, logUnknown);
    // Bound here, so the source never falls back to whichever speaker happens to be selected.
    source->setSpeaker(shared_from_this());
    return source;
}

void ZQSpeaker::fillSourceSets()
{
    // Each set is filled before it is published, so a reader never sees half of one.
    setDmsSources(ZQSourceSet::sourceSet());
    const auto cpm = ZQSourceSet::sourceSet();
    // The built-in list knows that Rdio has no class of its own: nothing to report.
    for (const ZQDefaultSourceRow &row : defaultCPMSources())
        cpm->insertSource(makeBoundSource(row.identifier, row.name, false));
    // Swaps the pointer only; a reader that fetched the earlier set goes on with that one
    // unchanged.
    setCpmSources(cpm);
}

// The listed sources serve as data only. Each gets a newly made counterpart bound to this speaker,
// which takes over identifier, name, sign-in state and user name. Null entries are skipped, and an
// empty list still leaves the two standard providers.
void ZQSpeaker::updateSources(const QList<std::shared_ptr<ZQCPMSource>> &sources)
{
    const auto cpm = ZQSourceSet::sourceSet();
    for (const auto &listed : sources) {
        if (!listed)
            continue;
        const auto source = makeBoundSource(listed->identifier(), listed->name());
        source->setSignedIn(listed->isSignedIn());
        source->setUsername(listed->username());
        cpm->insertSource(source);
    }
    // Always offered. Bound to this speaker, an added one equals a listed one with the same
    // identifier, so the listed one (with its sign-in data) stays the only member.
    for (const ZQDefaultSourceRow &row : defaultCPMSources().mid(0, 2))
        cpm->insertSource(makeBoundSource(row.identifier, row.name));
    setCpmSources(cpm);
}

// Works on one fetched set, so a swap during the loop does no harm. Members that are not content
// providers are left out, and a speaker without a set gives an empty list.
QList<std::shared_ptr<ZQCPMSource>> ZQSpeaker::cpmSourceList() const
{
    QList<std::shared_ptr<ZQCPMSource>> out;
    const auto set = cpmSources();
    if (!set)
        return out;
    for (const auto &source : set->allSources())
        if (auto cpm = std::dynamic_pointer_cast<ZQCPMSource>(source))
            out.append(std::move(cpm));
    return out;
}

std::shared_ptr<ZQMusicItem> ZQSpeaker::musicItem() const
{
    const auto mixed = mixedMusicItem();
    return mixed ? mixed->musicItem() : nullptr;
}

QString ZQSpeaker::nowPlayingMediaId() const
{
    const auto item = musicItem();
    return item ? item->mediaId() : QString();
}

void ZQSpeaker::sendPlayPauseAction()
{
    // A speaker without now-playing state skips the marking but still posts the notification
    // below.
    if (const auto mixed = mixedMusicItem()) {
        auto item = mixed->musicItem();
        if (!item) {
            item = std::make_shared<ZQMusicItem>();
            mixed->setMusicItem(item);
        }
        item->setPlaybackStatus(kPlaybackStatusPlaySent);
    }
    // Posted last, so observers already find the play-sent status on the item.
    qm::NotificationCenter::defaultCenter().post(kZQPlayActionDidSend, speakerObject(shared_from_this()));
}

// The first match wins. Each match builds a new speaker object from the source's record, so a
// caller that needs one lasting object must keep the result.
std::shared_ptr<ZQSpeaker> ZQSpeaker::htsSpeakerWithMac(const QString &mac) const
{
    for (const auto &source : AVSources()) {
        if (source && source->deviceType() == 4 && source->deviceMACAddr() == mac)
            return speakerWithInfo(source->remoteDeviceInfo());
    }
    return nullptr;
}

bool ZQSpeaker::connect()
{
    if (!m_clientSocket || !m_clientSocket->connect())
        return false;
    // Reset only after a successful connect: failed attempts leave the flag set, so the same lost
    // connection is not logged again.
    m_connectionClosed = false; // a later end is logged again
    return true;
}

void ZQSpeaker::closeSocket()
{
    if (m_clientSocket)
        m_clientSocket->closeSocket();
}

// Compares identity, not contents. A null argument never matches, even on a speaker that has no
// socket.
bool ZQSpeaker::isEqualClientSocket(const ZQClientSocket *socket) const
{
    return socket && socket == m_clientSocket.get();
}

bool ZQSpeaker::isEqualToSpeaker(const ZQSpeaker &other) const
{
    // Speakers without a record have an empty address, so two of them compare equal.
    return this == &other || ipAddress() == other.ipAddress();
}

bool ZQSpeaker::isSelectedSpeaker() const
{
    // Without a registry, or with nothing selected, no speaker counts as selected.
    ZQSpeakerDirectory *directory = ZQSpeakerDirectory::shared();
    const auto selected = directory ? directory->selectedSpeaker() : nullptr;
    return selected && selected->ipAddress() == ipAddress();
}

// Built from the hardware address, so the stored state survives a new name or network address.
// Changing the format would orphan the states already stored.
QString ZQSpeaker::closeSectionKey() const
{
    return QStringLiteral("isCloseSection_%1").arg(realMacAddress());
}

// Decided by the device type text, while isTVorBDP goes by the numeric type; both need the source
// to be in AV mode.
bool ZQSpeaker::isBdHtsSource() const
{
    const auto av = avSourceOf(connectionSource());
    return av && av->deviceTypeString() == latin(kZQAVDeviceTypeStringBDHTS);
}

bool ZQSpeaker::isTVorBDP() const
{
    const auto av = avSourceOf(connectionSource());
    return av && (av->deviceType() == 1 || av->deviceType() == 2);
}

// Exact match; "aasync" and any unknown text give 0. The groupMode property numbers the same words
// differently (1 and 2), so the two must not be mixed.
int32_t ZQSpeaker::speakerAcmModeFromString(const QString &text)
{
    return text == QLatin1String("avsync") ? 1 : 0;
}

// "M" gives 1 and "S" gives 2; any other text, empty or lower case included, counts as ungrouped.
int32_t ZQSpeaker::speakerGroupTypeFromString(const QString &text)
{
    if (text == QLatin1String("M"))
        return 1;
    if (text == QLatin1String("S"))
        return 2;
    return 0;
}

void ZQSpeaker::setSelectedCPMSource(const std::shared_ptr<ZQCPMSource> &source)
{
    setSelectedContentSource(source);
}

std::shared_ptr<ZQCPMSource> ZQSpeaker::selectedCPMSource() const
{
    return std::dynamic_pointer_cast<ZQCPMSource>(m_selectedCPMSource.get());
}

void ZQSpeaker::setSelectedContentSource(const std::shared_ptr<ZQSource> &source)
{
    // Model state of the main thread (the list handler sets it there): no lock across the posts,
    // so observers may choose again from their callbacks.
    if (m_selectedCPMSource.get() == source)
        return;
    auto &center = qm::NotificationCenter::defaultCenter();
    // Unlike shared_from_this(), this gives null instead of throwing when no shared_ptr owns the
    // speaker.
    const auto self = speakerObject(weak_from_this().lock());
    // Observers still read the old selection during this post and the new one during the
    // did-change post.
    center.post(kZQSpeakerCPMSourcesWillChange, self);
    m_selectedCPMSource.set(source);
    center.post(kZQSpeakerCPMSourcesDidChange, self);
}

void ZQSpeaker::printSpeakerDetails() const
{
    // The first arg() call fills %1 to %9 in one pass; the second puts the signal value into the
    // marker left over, %10.
    qm::log(QStringLiteral("speaker>>>>>:name=%1\nwifiRegion=%2\nspeakerBuyer=%3\nsoftwareVersion=%4\nmicomVersion=%5\n"
                           "sleepOption=%6\nssid=%7\nchannel=%8\nconnectionType=%9\nrssiValue=%10")
                .arg(name(), wifiRegion(), speakerBuyer(), softwareVersion(), micomVersion(), sleepOption(), ssid(),
                     channel(), connectionType())
                .arg(rssiValue()));
}

QString ZQSpeaker::clientSocketMobileName() const
{
    return m_clientSocket ? m_clientSocket->mobileName() : QString();
}

QString ZQSpeaker::realMacAddress() const
{
    const auto info = remoteDeviceInfo();
    return info ? info->realMacAddress() : QString();
}

QString ZQSpeaker::ipAddress() const
{
    const auto info = remoteDeviceInfo();
    return info ? info->ip() : QString();
}

// ---- the two roads

void ZQSpeaker::performActionWithTemplateAndParams(const QString &templateName, const TemplateValues &values)
{
    QString text;
    QString logged;
    try {
        // Filled here and not on the send queue, so the command carries the values as they were at
        // the call and a template error ends it before anything is queued.
        text = commandText(templateName, values, &logged);
    } catch (const ZQTemplateError &error) {
        qm::log(error.description());
        return;
    }
    // Only the masked copy goes to the log; `text` must not be logged in its place.
    qm::log(QStringLiteral("performActionWithTemplateAndParams:\n%1\n").arg(logged));
    performActionWithData(text);
}

void ZQSpeaker::performActionWithId(const QString &identifier, const QString &templateName, const TemplateValues &values)
{
    QString text;
    try {
        // Null, because this variant does not log the command and needs no masked copy.
        text = commandText(templateName, values, nullptr);
    } catch (const ZQTemplateError &error) {
        qm::log(error.description());
        return;
    }
    performActionWithId(identifier, text);
}

void ZQSpeaker::performActionWithData(const QString &text)
{
    std::weak_ptr<ZQSpeaker> weak = weak_from_this();
    // The block holds the speaker weakly: commands still waiting when it goes away are dropped
    // rather than keeping it alive. The queue is serial, which keeps commands in the order issued.
    m_sendQueue->async([weak, text] {
        const auto self = weak.lock();
        if (self && self->m_clientSocket)
            self->m_clientSocket->performActionWithData(text);
    });
}

void ZQSpeaker::performActionWithId(const QString &identifier, const QString &text)
{
    std::weak_ptr<ZQSpeaker> weak = weak_from_this();
    // Shares the queue with performActionWithData, so commands with and without an identifier keep
    // their common order.
    m_sendQueue->async([weak, identifier, text] {
        const auto self = weak.lock();
        if (self && self->m_clientSocket)
            self->m_clientSocket->performActionWithData(text, identifier);
    });
}

void ZQSpeaker::connectionDidClose()
{
    // Reads and sets the flag in one atomic step, so when several threads report the same end only
    // one of them logs it.
    if (m_connectionClosed.exchange(true))
        return;
    // The name arrives with the speaker's first answers; until then the address alone names it.
    const QString speaker = name().isEmpty() ? ipAddress() : QStringLiteral("%1 (%2)").arg(name(), ipAddress());
    qm::log(QStringLiteral("Connection to speaker %1 ended; its commands are refused until it is connected again")
                .arg(speaker));
}

// ---- the speaker's own commands

void ZQSpeaker::selectTuneIn()
{
    performActionWithTemplateAndParams(kCPMSetSelectRadio);
}

void ZQSpeaker::getStationData(const QString &contentId)
{
    performActionWithTemplateAndParams(kCPMGetStationData, {contentId});
}

void ZQSpeaker::getDMSList()
{
    performActionWithTemplateAndParams(kUICGetDmsList, {QStringLiteral("0"), QStringLiteral("30")});
}

void ZQSpeaker::sendMusicInfoRequest()
{
    const auto self = shared_from_this();
    ZQSpeakerAction::startActionWithTemplate(kUICGetMusicInfo, self);
    ZQSpeakerAction::startActionWithTemplate(kCPMGetRadioInfo, self);
}

void ZQSpeaker::ungroup()
{
    performActionWithTemplateAndParams(kUICSetUngroup);
}

int32_t ZQSpeaker::levelForFraction(double fraction, int32_t maximum)
{
    const float product = static_cast<float>(fraction) * static_cast<float>(maximum);
    // lrint rounds halfway cases to the even neighbour in the default rounding mode.
    return static_cast<int32_t>(std::lrint(product));
}

void ZQSpeaker::setVolumeLevel(double fraction)
{
    // Without a volume object there is no maximum to scale by, so nothing is sent, not even the
    // unmute.
    const auto level = volume();
    if (!level)
        return;
    const int32_t value = levelForFraction(fraction, level->maxLevel());
    // Stored before the command goes out, so readers see the new level without waiting for the
    // speaker's answer.
    level->setCurrentLevel(value);
    ZQSpeakerAction::startActionWithTemplate(kUICSetVolume, {QString::number(value)}, shared_from_this());
    // Goes through the virtual method, so a subclass's way of muting applies here too. A fraction
    // of 0 also unmutes.
    setMuteStatus(false);
}

void ZQSpeaker::setMuteStatus(bool mute)
{
    sendMute(mute ? kOn : kOff);
}

void ZQSpeaker::sendMute(const QString &value)
{
    // The speaker refers to its group weakly; the lock keeps the group alive through the loop
    // below. Both a live group and surround data are needed to mute the other members, so an
    // ordinary group takes the plain path.
    const auto group = this->group().lock();
    if (group && surroundInfo()) {
        // In a surround arrangement every member mutes together.
        if (const auto main = group->mainSpeaker())
            main->performActionWithTemplateAndParams(kUICSetMute, {value});
        for (const auto &sub : group->subSpeakers()) {
            if (sub)
                sub->performActionWithTemplateAndParams(kUICSetMute, {value});
        }
        performActionWithTemplateAndParams(kUICSetMute, {value});
        return;
    }
    performActionWithTemplateAndParams(kUICSetMute, {value});
    performActionWithTemplateAndParams(kUICSetMute, {value});
}

void ZQSpeaker::setAVSource(const std::shared_ptr<ZQAVSpeakerSource> &source)
{
    // These starting values are what a null source sends: a zero address, no name and the "none"
    // type.
    QString mac = QStringLiteral("00:00:00:00:00:00");
    QString deviceName;
    QString type = latin(kZQAVDeviceTypeStringNone);
    if (source) {
        mac = source->deviceMACAddr();
        deviceName = source->deviceName();
        type = source->deviceTypeString();
    }
    // A name such as "A&B 50%" becomes "A&B 50%25" in the first step and "A%26B 50%25" in the end.
    // With the percent step last, the "&" would end up as "%2526".
    if (!deviceName.isEmpty()) {
        // Percent first, so the escapes added after it stay as they are.
        deviceName.replace(QLatin1String("%"), QLatin1String("%25"));
        deviceName.replace(QLatin1String("="), QLatin1String("%3D"));
        deviceName.replace(QLatin1String("?"), QLatin1String("%3F"));
        deviceName.replace(QLatin1String("&"), QLatin1String("%26"));
        deviceName.replace(QLatin1String("<"), QLatin1String("%3C"));
    }
    // The mode is "avsync" even when the source is cleared; only the address, name and type tell
    // the two cases apart.
    performActionWithTemplateAndParams(kUICSetAcmMode, {QStringLiteral("avsync"), mac, deviceName, type});
}

void ZQSpeaker::autoUpdate(const QString &value)
{
    ZQSpeakerAction::startActionWithTemplate(kUICSetAutoUpdate, {value}, shared_from_this());
}

void ZQSpeaker::turnOnAutoUpdateState()
{
    autoUpdate(kOn);
}

void ZQSpeaker::turnOffAutoUpdateState()
{
    autoUpdate(kOff);
}

// 90.9 is sent as "90", and -5 as "0". The comparison is also false for a NaN, which is therefore
// sent as "0" instead of reaching the cast.
void ZQSpeaker::sleep(double seconds, const QString &option)
{
    // Whole seconds, truncated toward zero; a negative time is no time.
    const quint64 whole = seconds > 0 ? static_cast<quint64>(seconds) : 0;
    ZQSpeakerAction::startActionWithTemplate(kUICSetSleepTimer, {option, QString::number(whole)}, shared_from_this());
}

// This and the next two methods differ only in the option word sent with the time.
void ZQSpeaker::turnOffSpeaker(double seconds)
{
    sleep(seconds, QStringLiteral("off"));
}

void ZQSpeaker::pauseSpeaker(double seconds)
{
    sleep(seconds, QStringLiteral("pause"));
}

void ZQSpeaker::startSleepTimer(double seconds)
{
    sleep(seconds, QStringLiteral("start"));
}

// Sends auto-update "on" and then a sleep timer with option "start" and 2400 seconds.
void ZQSpeaker::update()
{
    turnOnAutoUpdateState();
    startSleepTimer(kUpdateSleepSeconds);
}

void ZQSpeaker::groupWithSpeakers(const ZQSpeakerList &subSpeakers, const std::shared_ptr<ZQHTSSpeaker> &hts)
{
    // Posted before any command is queued or the home-theatre unit is stored, so observers learn
    // of the group while this speaker's state is unchanged.
    qm::NotificationCenter::defaultCenter().post(kZQSpeakerGroupCreationWillBegin, speakerObject(shared_from_this()),
                                                 {{kZQSpeakerGroupSubSpeakersKey, QVariant::fromValue(subSpeakers)}});

    // Main speaker "Living" with subs "Kitchen" and "Bath" gives "Living + Kitchen + Bath". A
    // home-theatre unit adds to the member list and the count, but not to this name.
    QString groupName = name();
    QString subList;
    for (const auto &sub : subSpeakers) {
        if (!sub)
            continue;
        groupName += QStringLiteral(" + ") + sub->name();
        subList += memberFragment(sub->ipAddress(), sub->realMacAddress());
    }

    // The main entry describes the speaker itself unless an AV device is its current source; then
    // that device's address, name and type stand in.
    QString mainMac = realMacAddress();
    QString mainName = name();
    QString mainType = QStringLiteral("speaker");
    if (const auto av = avSourceOf(connectionSource())) {
        mainMac = av->deviceMACAddr();
        mainName = av->deviceName();
        mainType = av->deviceTypeString();
    }

    // The main speaker counts as a member: two subs give 3, or 4 with a home-theatre unit.
    qsizetype count = subSpeakers.size() + 1;
    if (hts) {
        count = subSpeakers.size() + 2;
        setHtsToGroupWith(hts);
        subList += memberFragment(hts->ipAddress(), hts->realMacAddress());
    }
    const QString countText = QString::number(count);
    const QString index = QStringLiteral("1");
    const QString mainIp = ipAddress();
    // Kept apart from mainMac, which may be the AV device's: the subs and the home-theatre unit
    // are given this speaker's own address.
    const QString myMac = realMacAddress();

    // The member list goes in as markup because its values are escaped already; escaping it again
    // would turn its tags into plain text.
    performActionWithTemplateAndParams(kUICSetMultispkGroupMain, {groupName, index, countText, mainMac, mainName,
                                                                  mainType, TemplateValue::markup(subList)});
    for (const auto &sub : subSpeakers) {
        if (sub)
            sub->performActionWithTemplateAndParams(kUICSetMultispkGroupSub, {groupName, index, countText, mainIp, myMac});
    }
    // The unit's command goes to this speaker, not to the unit, and names the unit by its hardware
    // address.
    if (hts) {
        performActionWithTemplateAndParams(kUICSetHtsMultispkGroup, {hts->realMacAddress(), groupName, index,
                                                                     QStringLiteral("sub"), countText, mainIp, myMac});
    }
    // Queued last on this speaker, so it follows the group commands sent to it above.
    performActionWithTemplateAndParams(kUICSelectSpk);
}
