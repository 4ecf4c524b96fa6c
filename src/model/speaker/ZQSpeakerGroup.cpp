/*
 * Turns a main speaker, a list of sub speakers and a status into a name, a count and a volume.
 * Counting, listing and volume work start from members(), a snapshot that is then used without the
 * lock, so the registry can change the group in the meantime. Changes to the sub-speaker list and
 * the status go through m_lock. Entering WithoutMain starts a delayed check that moves the group
 * on to StillWithoutMain and announces it. volumeOf() averages a snapshot, and setVolume()
 * measures a requested level against that same average to decide how far each following member
 * moves.
 */
#include "model/speaker/ZQSpeakerGroup.h"

#include "model/ZQRequestConstants.h"
#include "model/speaker/ZQSpeaker.h"
#include "model/speaker/ZQSpeakerVolume.h"
#include "model/util/ZQUtils.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"

#include <atomic>
#include <cmath>

namespace {
// Shared by every group and read when a check is scheduled, so a new value leaves checks already
// queued at their old delay. Atomic because it is read and written without a lock.
std::atomic<int64_t> g_mainLostWaitMs{60000};
}

std::shared_ptr<ZQSpeakerGroup> ZQSpeakerGroup::initWithMainSpeaker(const std::shared_ptr<ZQSpeaker> &speaker, uint32_t speakersCount)
{
    auto group = std::make_shared<ZQSpeakerGroup>();
    group->setMainSpeaker(speaker);
    group->setSpeakersCount(speakersCount);
    return group;
}

std::shared_ptr<ZQSpeakerGroup> ZQSpeakerGroup::initWithMainSpeakerMAC(const QString &mac, uint32_t speakersCount)
{
    auto group = std::make_shared<ZQSpeakerGroup>();
    group->setMainMacAddress(mac);
    group->setSpeakersCount(speakersCount);
    return group;
}

std::chrono::milliseconds ZQSpeakerGroup::mainLostWait()
{
    return std::chrono::milliseconds(g_mainLostWaitMs.load());
}

void ZQSpeakerGroup::setMainLostWait(std::chrono::milliseconds wait)
{
    g_mainLostWaitMs.store(wait.count());
}

QList<std::shared_ptr<ZQSpeaker>> ZQSpeakerGroup::subSpeakers() const
{
    return m_subSpeakers.get();
}

void ZQSpeakerGroup::setSubSpeakers(QList<std::shared_ptr<ZQSpeaker>> speakers)
{
    std::lock_guard guard(m_lock);
    m_subSpeakers.set(std::move(speakers));
}

void ZQSpeakerGroup::addSubSpeaker(const std::shared_ptr<ZQSpeaker> &speaker)
{
    // Reading, appending and storing must stay under one lock: two adds running side by side would
    // otherwise start from the same list and one would be lost. Duplicates are not filtered, so a
    // speaker added twice counts twice.
    std::lock_guard guard(m_lock);
    auto list = m_subSpeakers.get();
    list.append(speaker);
    m_subSpeakers.set(std::move(list));
}

void ZQSpeakerGroup::removeSubSpeaker(const ZQSpeaker &speaker)
{
    std::lock_guard guard(m_lock);
    auto list = m_subSpeakers.get();
    // Compares by value with ZQSpeaker's own ==, so every entry equal to the speaker goes,
    // whichever object it is. Null entries stay.
    list.removeIf([&](const std::shared_ptr<ZQSpeaker> &sub) { return sub && *sub == speaker; });
    m_subSpeakers.set(std::move(list));
}

uint32_t ZQSpeakerGroup::status() const
{
    std::lock_guard guard(m_lock);
    return m_status;
}

void ZQSpeakerGroup::setStatus(uint32_t status)
{
    std::lock_guard guard(m_lock);
    // Setting WithoutMain again while it already holds neither restarts the wait nor queues a
    // second check.
    if (status == m_status)
        return;
    m_status = status;
    if (status != WithoutMain)
        return;
    // A check of a group that has left every list still runs: the block holds the group.
    auto self = shared_from_this();
    qm::globalQueue().after(mainLostWait(), [self] {
        {
            std::lock_guard guard(self->m_lock);
            // The status is read again because a main speaker may have arrived, or the group may
            // be dissolving, since the check was queued.
            if (self->m_status != WithoutMain)
                return;
            self->m_status = StillWithoutMain;
        }
        // Posted after the inner block has released the lock, so the notification is not sent with
        // this guard held.
        qm::NotificationCenter::defaultCenter().postOnMainQueue(kZQSpeakerGroupStateDidChange, self);
    });
}

ZQSpeakerGroup::Members ZQSpeakerGroup::members() const
{
    // Under the lock the loss job holds while it takes the main speaker away, so the main speaker,
    // the sub speakers and the status belong to one moment.
    std::lock_guard guard(m_lock);
    Members members{mainSpeaker(), subSpeakers(), false};
    // Averaging needs a complete group and a main speaker that follows the group volume. When this
    // is true, main is therefore not null.
    members.averagesVolume = m_status == Complete && members.main && members.main->isSpeakerVolumeLinkedToGroupVolume();
    return members;
}

int32_t ZQSpeakerGroup::joinedSpeakersCount() const
{
    const Members now = members();
    return int32_t(now.subs.size()) + (now.main ? 1 : 0);
}

QList<std::shared_ptr<ZQSpeaker>> ZQSpeakerGroup::allSpeakers() const
{
    const Members now = members();
    QList<std::shared_ptr<ZQSpeaker>> all;
    if (now.main)
        all.append(now.main);
    all.append(now.subs);
    return all;
}

QString ZQSpeakerGroup::groupName() const
{
    QString name;
    QString previous;
    bool first = true;
    for (const auto &speaker : allSpeakers()) {
        const QString current = speaker ? speaker->name() : QString();
        // The separator depends on the name before it, not on the current one. "Kitchen", "" and
        // "Bath" give "Kitchen + " after the second step and "Kitchen + Bath" at the end.
        if (!first && !previous.isEmpty())
            name += QStringLiteral(" + ");
        name += current;
        previous = current;
        first = false;
    }
    return name.isEmpty() ? QString() : name;
}

bool ZQSpeakerGroup::containsSpeaker(const std::shared_ptr<ZQSpeaker> &speaker) const
{
    if (!speaker)
        return false;
    const auto main = mainSpeaker();
    if (main && *main == *speaker)
        return true;
    for (const auto &sub : subSpeakers())
        if (sub && *sub == *speaker)
            return true;
    // A group made from a hardware address alone has no main speaker object to compare with, so
    // the speaker's IP address is turned into a hardware address and matched against the announced
    // one, ignoring case.
    const QString mac = mainMacAddress();
    if (mac.isEmpty())
        return false;
    const QString speakerMac = ZQConvertIp2MacWithSeparator(speaker->ipAddress(), QStringLiteral(":"));
    return !speakerMac.isEmpty() && speakerMac.compare(mac, Qt::CaseInsensitive) == 0;
}

void ZQSpeakerGroup::ungroup()
{
    // Leaving WithoutMain here also makes a pending loss check end without effect.
    setStatus(BeingDissolved);
    qm::NotificationCenter::defaultCenter().post(kZQSpeakerGroupWillUngroup, shared_from_this());
    for (const auto &sub : subSpeakers())
        if (sub)
            sub->ungroup();
    if (auto main = mainSpeaker())
        main->ungroup();
}

std::shared_ptr<ZQSpeakerVolume> ZQSpeakerGroup::volume() const
{
    return volumeOf(members());
}

std::shared_ptr<ZQSpeakerVolume> ZQSpeakerGroup::volumeOf(const Members &members)
{
    if (!members.main)
        return nullptr;
    if (!members.averagesVolume)
        return members.main->volume();
    // With a main at 15 of 30, a following sub at 9 of 30 and one sub that does not follow, the
    // sums are 60 and 24 and the divisor is 3, giving a volume of 8 out of 20. The conversion to
    // int drops fractions.
    float maxSum = 0, currentSum = 0;
    const auto add = [&](const ZQSpeaker &speaker) {
        if (const auto v = speaker.volume()) {
            maxSum += float(v->maxLevel());
            currentSum += float(v->currentLevel());
        }
    };
    add(*members.main);
    for (const auto &sub : members.subs)
        if (sub && sub->isSpeakerVolumeLinkedToGroupVolume())
            add(*sub);
    // Every sub speaker counts in the divisor, also those that do not follow.
    const float divisor = float(members.subs.size() + 1);
    auto result = std::make_shared<ZQSpeakerVolume>(int32_t(maxSum / divisor));
    result->setCurrentLevel(int32_t(currentSum / divisor));
    return result;
}

void ZQSpeakerGroup::setVolume(const ZQSpeakerVolume &volume)
{
    // One reading of the members for the whole spread: the registry may take the main speaker
    // away meanwhile, and this spread then still goes to the members it was computed for.
    const Members now = members();
    if (!now.main)
        return;
    if (!now.averagesVolume) {
        // The main speaker takes the requested fraction of its own range, and a maximum of 0 is
        // skipped to avoid dividing by it.
        if (volume.maxLevel() > 0)
            now.main->setVolumeLevel(float(volume.currentLevel()) / float(volume.maxLevel()));
        return;
    }
    // Not null here, because averagesVolume implies a main speaker. The requested level is read on
    // this average's scale.
    const auto present = volumeOf(now);
    const float e = float(present->currentLevel());
    const float x = float(present->maxLevel());
    const float f = float(volume.currentLevel());
    const bool raising = f > e;
    // A group already at its maximum cannot rise, one at 0 cannot fall: no share to spread.
    float ratio = 0;
    if (raising && x > e)
        ratio = (f - e) / (x - e);
    else if (f < e && e > 0)
        ratio = (f - e) / e;
    QList<std::shared_ptr<ZQSpeaker>> all{now.main};
    all.append(now.subs);
    for (const auto &member : all) {
        if (!member || !member->isSpeakerVolumeLinkedToGroupVolume())
            continue;
        const auto v = member->volume();
        if (!v || v->maxLevel() <= 0)
            continue;
        const float level = float(v->currentLevel());
        // Each member moves by the same share of the room it has left, so none passes its limit.
        // With members at 10 and 20 of 30 the average is 15; asking for 20 gives ratio 5/15, and
        // they rise to about 16.7 and 23.3. Asking for 12 gives -3/15, and they fall to 8 and 16.
        const float room = raising ? float(v->maxLevel()) - level : level;
        member->setVolumeLevel((level + room * ratio) / float(v->maxLevel()));
    }
}
