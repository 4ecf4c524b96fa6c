/*
 * Keeps the list of speaker groups in step with what the speakers report. Notifications reach
 * observers set up in the constructor, are matched to a known speaker or member unit and go to a
 * handler; membership changes run through addSpeaker, speakerGroupDidStart and speakerDidUnroup,
 * which change m_groups and have the speakers manager update its items. m_lock guards m_groups and
 * is taken again by nested calls such as groupForSpeaker, so it has to be a recursive mutex.
 * Lookups walk a copy of the list. The manager built last is the one current() returns, until it
 * is destroyed.
 */
#include "model/registry/ZQGroupsManager.h"

#include "model/ZQRequestConstants.h"
#include "model/ZQSpeakerAction.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/speaker/ZQHTSSpeaker.h"
#include "model/speaker/ZQSpeaker.h"
#include "model/speaker/ZQSpeakerGroup.h"
#include "model/speaker/ZQSpeakerVolume.h"

#include <atomic>

namespace {
std::atomic<ZQGroupsManager *> g_current{nullptr};
}

ZQGroupsManager &ZQGroupsManager::sharedInstance()
{
    // Made on first use and never deleted, so references to it stay valid through process exit.
    static ZQGroupsManager *instance = new ZQGroupsManager(ZQSpeakersManager::sharedInstance());
    return *instance;
}

ZQGroupsManager &ZQGroupsManager::current()
{
    if (ZQGroupsManager *manager = g_current.load())
        return *manager;
    // Reached when no manager was built yet, or when the last one built is gone; in the second
    // case an existing shared instance is returned although g_current stays null.
    return sharedInstance();
}

ZQGroupsManager::ZQGroupsManager(ZQSpeakersManager &speakers) : m_speakers(speakers)
{
    g_current.store(this);
    m_speakers.setGroupsListClearer([this] { clearGroupsList(); });
    auto &center = qm::NotificationCenter::defaultCenter();
    // Each handler runs only when the notification's object is a speaker in the speakers manager's
    // list; others are dropped here, so the handlers can rely on a non-null speaker.
    const auto observe = [&](const QString &name, auto handler) {
        m_tokens.push_back(center.addObserver(name, nullptr, nullptr, [this, handler](const qm::Notification &n) {
            if (const auto speaker = speakerOf(n))
                handler(speaker, n.userInfo);
        }));
    };
    observe(kUICMainInfoNotification, [this](const auto &s, const auto &info) { speakerMainInfo(s, info); });
    observe(kUICSpeakerGroupDidStart, [this](const auto &s, const auto &info) { speakerGroupDidStart(s, info); });
    observe(kZQSpeakerDidJoinGroup, [this](const auto &s, const auto &info) { speakerDidJoinGroup(s, info); });
    observe(kUICSpeakerGroupDidUngroup, [this](const auto &s, const auto &) { speakerDidUnroup(s); });
    observe(kUICGroupNameNotification, [this](const auto &s, const auto &info) { speakerGroupName(s, info); });
    observe(kUICHtsMultispkGroupNotification, [this](const auto &s, const auto &info) { htsDidJoinGroup(s, info); });
    observe(kUICHtsMainInfoNotification, [this](const auto &s, const auto &info) { htsMainInfo(s, info); });
    // Posted by the unit's own ungroup with the unit as object; the answer's post names the main
    // unit, which is no member unit, and is ignored.
    m_tokens.push_back(center.addObserver(kUICHtsUngroupNotification, nullptr, nullptr, [this](const qm::Notification &n) {
        if (const auto unit = unitOf(n))
            htsDidUngroup(unit);
    }));
}

ZQGroupsManager::~ZQGroupsManager()
{
    // The observer blocks and the clearer hold a bare this, so both are let go before the object
    // is.
    m_tokens.clear();
    m_speakers.setGroupsListClearer(nullptr);
    ZQGroupsManager *self = this;
    // Clears the pointer only if it still names this manager: one built later has replaced it and
    // must stay current. The exchange overwrites its first argument on failure, hence the local
    // copy of this.
    g_current.compare_exchange_strong(self, nullptr);
}

std::shared_ptr<ZQHTSSpeaker> ZQGroupsManager::unitOf(const qm::Notification &notification) const
{
    if (!notification.object)
        return nullptr;
    // Searches the members of the groups, so a unit that is in no group is not found. A matching
    // member that is no ZQHTSSpeaker gives null from the last cast.
    for (const auto &group : groupsList())
        for (const auto &member : group->allSpeakers())
            if (std::dynamic_pointer_cast<void>(member).get() == notification.object.get())
                return std::dynamic_pointer_cast<ZQHTSSpeaker>(member);
    return nullptr;
}

std::shared_ptr<ZQSpeaker> ZQGroupsManager::speakerOf(const qm::Notification &notification) const
{
    if (!notification.object)
        return nullptr;
    // The object is the speaker's most derived object; compare identities, never cast blindly.
    for (const auto &speaker : m_speakers.speakersList())
        if (std::dynamic_pointer_cast<void>(speaker).get() == notification.object.get())
            return speaker;
    return nullptr;
}

QList<std::shared_ptr<ZQSpeakerGroup>> ZQGroupsManager::groupsList() const
{
    // The lock covers just the copy. Callers can then loop over the result while another thread
    // adds or removes groups, but what they see may already be out of date.
    std::lock_guard guard(m_lock);
    return m_groups;
}

void ZQGroupsManager::clearGroupsList()
{
    std::lock_guard guard(m_lock);
    m_groups.clear();
}

std::shared_ptr<ZQSpeakerGroup> ZQGroupsManager::groupForSpeaker(const std::shared_ptr<ZQSpeaker> &speaker) const
{
    for (const auto &group : groupsList())
        if (group->containsSpeaker(speaker))
            return group;
    return nullptr;
}

void ZQGroupsManager::requestGroupInformationForSpeaker(const std::shared_ptr<ZQSpeaker> &speaker)
{
    ZQSpeakerAction::startActionWithTemplate(kUICGetMainInfo, speaker);
}

std::shared_ptr<ZQSpeakerGroup> ZQGroupsManager::addSpeaker(const std::shared_ptr<ZQSpeaker> &speaker, const QString &mainIp,
                                                            const QString &mainMac, uint32_t speakersCount)
{
    // Held from the lookup to the append, so two reports about one group cannot each create it.
    std::lock_guard guard(m_lock);
    auto group = groupForSpeaker(speaker);
    // A speaker already in a group stays there. An empty mainIp means the speaker is itself the
    // main one, which fills the place in a group that has no main yet.
    if (group) {
        if (!group->mainSpeaker() && mainIp.isEmpty())
            group->setMainSpeaker(speaker);
    } else if (mainIp.isEmpty()) {
        group = ZQSpeakerGroup::initWithMainSpeaker(speaker, speakersCount);
    } else {
        // The speaker is a sub speaker here. Its main's group is used if there is one, else a
        // group is made around the main; the speaker itself joins below in either case.
        const auto main = m_speakers.speakerWithIp(mainIp, mainMac);
        if (main) {
            group = groupForSpeaker(main);
            if (group && !group->mainSpeaker())
                group->setMainSpeaker(main);
            if (!group)
                group = ZQSpeakerGroup::initWithMainSpeaker(main, speakersCount);
        } else {
            // The main speaker is not known yet, so the group is made from its MAC alone and has
            // no main until a later report supplies it.
            group = ZQSpeakerGroup::initWithMainSpeakerMAC(mainMac, speakersCount);
        }
        group->addSubSpeaker(speaker);
    }

    // Compares pointers, so this asks whether the group was found above or has just been made. A
    // new group needs an item of its own; a known one only has the speaker reported to it.
    if (m_groups.contains(group)) {
        m_speakers.speakerDidAddToGroup(speaker, group);
    } else {
        m_groups.append(group);
        m_speakers.addItemWithGroup(group);
    }

    // Taken while m_lock is held: code that needs both locks must take them in this order, or two
    // threads can block each other.
    std::lock_guard groupGuard(group->lock());
    // Read before setStatus, since the old value decides whether the end of a creation is
    // announced. A BeingCreated group of 2 with 1 joined is left as it is; when the second joins,
    // it becomes Complete and the notification is posted. A group completed from one of the two
    // states without a main changes silently.
    const uint32_t status = group->status();
    if (uint32_t(group->joinedSpeakersCount()) == group->speakersCount()
        && (status == ZQSpeakerGroup::BeingCreated || status == ZQSpeakerGroup::WithoutMain
            || status == ZQSpeakerGroup::StillWithoutMain)) {
        group->setStatus(ZQSpeakerGroup::Complete);
        if (status == ZQSpeakerGroup::BeingCreated)
            qm::NotificationCenter::defaultCenter().postOnMainQueue(kZQSpeakerGroupCreationDidEnd,
                                                                    std::dynamic_pointer_cast<void>(group->mainSpeaker()));
    } else if (!group->mainSpeaker()) {
        group->setStatus(ZQSpeakerGroup::WithoutMain);
    }
    return group;
}

void ZQGroupsManager::speakerMainInfo(const std::shared_ptr<ZQSpeaker> &speaker, const QVariantMap &userInfo)
{
    const QString mainIp = userInfo.value(kZQResponseGroupMainIPKey).toString();
    // A main speaker may come without a main address, and a sub speaker comes with one; either is
    // grouped. With neither, the speaker stands alone and gets its own item.
    if (userInfo.value(kZQResponseGroupSpeakerIsMain).toBool() || !mainIp.isEmpty()) {
        addSpeaker(speaker, mainIp, userInfo.value(kZQResponseGroupMainMacAddrKey).toString(),
                   userInfo.value(kZQResponseGroupSpeakersCount).toUInt());
        ZQSpeakerAction::startActionWithTemplate(kUICGetGroupName, speaker);
    } else {
        m_speakers.addItemWithSpeaker(speaker);
    }
}

void ZQGroupsManager::speakerDidJoinGroup(const std::shared_ptr<ZQSpeaker> &speaker, const QVariantMap &userInfo)
{
    const uint32_t count = userInfo.value(kZQResponseGroupSpeakersCount).toUInt();
    const auto group = addSpeaker(speaker, userInfo.value(kZQResponseGroupMainIPKey).toString(),
                                  userInfo.value(kZQResponseGroupMainMacAddrKey).toString(), count);
    // addSpeaker uses the count only when it makes a group, so a group that already existed gets
    // the reported number here.
    group->setSpeakersCount(count);
}

void ZQGroupsManager::speakerGroupDidStart(const std::shared_ptr<ZQSpeaker> &speaker, const QVariantMap &userInfo)
{
    std::lock_guard guard(m_lock);
    const auto existing = groupForSpeaker(speaker);
    // A repeated start for the same main speaker would otherwise add a second group.
    if (existing && existing->mainSpeaker() == speaker)
        return;
    const auto group = ZQSpeakerGroup::initWithMainSpeaker(speaker, userInfo.value(kZQResponseGroupSpeakersCount).toUInt());
    // Only this status makes addSpeaker post the end of the creation once enough speakers have
    // joined.
    group->setStatus(ZQSpeakerGroup::BeingCreated);
    m_groups.append(group);
    m_speakers.addItemWithGroup(group);
}

void ZQGroupsManager::speakerDidUnroup(const std::shared_ptr<ZQSpeaker> &speaker)
{
    // Done even when the speaker turns out to be in no group.
    speaker->setSurroundInfo(nullptr);
    std::lock_guard guard(m_lock);
    const auto group = groupForSpeaker(speaker);
    if (!group)
        return;
    // A group does not outlive its main speaker's leaving: the whole group goes, whereas a sub
    // speaker leaves alone. The local pointer keeps the group alive for the call after its removal
    // from the list.
    if (group->mainSpeaker() == speaker) {
        m_groups.removeOne(group);
        m_speakers.removeItemWithGroup(group);
    } else {
        group->removeSubSpeaker(*speaker);
        m_speakers.speakerDidRemoveFromGroup(speaker, group);
    }
}

void ZQGroupsManager::speakerGroupName(const std::shared_ptr<ZQSpeaker> &speaker, const QVariantMap &userInfo)
{
    QString name = userInfo.value(kZQResponseGroupNameKey).toString();
    // This exact name is replaced by the speaker's own: "Group 0" on a speaker named "Kitchen" is
    // stored as "Kitchen". Other names, an empty one included, are stored as they come.
    if (name == QStringLiteral("Group 0"))
        name = speaker->name();
    speaker->setGroupName(name);
    qm::NotificationCenter::defaultCenter().postOnMainQueue(kUICGroupNameButtonUpdateNotification,
                                                            std::dynamic_pointer_cast<void>(speaker));
}

void ZQGroupsManager::addHtsUnit(const std::shared_ptr<ZQSpeaker> &main, const std::shared_ptr<ZQSpeaker> &unit,
                                 const QString &mainIp, const QString &mainMac)
{
    std::lock_guard guard(m_lock);
    const auto mainGroup = groupForSpeaker(main);
    // The count comes from the main's group, as neither caller passes one. It is 0 when the main
    // has no group, and matters only if addSpeaker has to make one.
    const uint32_t count = mainGroup ? mainGroup->speakersCount() : 0;
    const auto group = addSpeaker(unit, mainIp, mainMac, count);
    unit->setGroup(group);
}

void ZQGroupsManager::htsDidJoinGroup(const std::shared_ptr<ZQSpeaker> &main, const QVariantMap &userInfo)
{
    // The unit the main is set to group with goes first; the MAC in the notification is the
    // fallback. If neither gives a unit, the notification is ignored.
    std::shared_ptr<ZQSpeaker> unit = main->htsToGroupWith();
    if (!unit)
        unit = main->htsSpeakerWithMac(userInfo.value(kZQResponseHTSMacAddrKey).toString());
    if (!unit)
        return;
    addHtsUnit(main, unit, userInfo.value(kZQResponseGroupMainIPKey).toString(),
               userInfo.value(kZQResponseGroupMainMacAddrKey).toString());
}

void ZQGroupsManager::htsMainInfo(const std::shared_ptr<ZQSpeaker> &main, const QVariantMap &userInfo)
{
    if (!userInfo.value(kZQResponseGroupSpeakerIsGrouped).toBool())
        return;
    const auto unit = main->htsSpeakerWithMac(userInfo.value(kZQResponseHTSMacAddrKey).toString());
    if (!unit)
        return;
    // The main's own address is passed as mainIp, so that addSpeaker treats the unit as a sub
    // speaker; an empty one would make the unit a main.
    addHtsUnit(main, unit, main->ipAddress(), userInfo.value(kZQResponseGroupMainMacAddrKey).toString());
}

void ZQGroupsManager::htsDidUngroup(const std::shared_ptr<ZQHTSSpeaker> &unit)
{
    // A unit is never a group's main speaker: it leaves as a sub speaker does.
    speakerDidUnroup(unit);
}
