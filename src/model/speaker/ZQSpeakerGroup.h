#pragma once
// A group of speakers that play together: one main speaker and its sub speakers in the order they
// joined, the member count it was announced with, and its status. It computes the group volume
// from its members and spreads a new group volume over them. Groups are compared by identity;
// make them with std::make_shared (the status check holds the group).
//
// The group's recursive lock guards the status and every change of the sub-speaker list; the main
// speaker and its hardware address are read and written as a whole. The registry changes the
// members while views use the group: every operation reads them once, as one snapshot taken under
// the lock, and checks each member it uses.

#include "model/speaker/ZQSpeakerGroupLink.h"
#include "model/util/Property.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>

class ZQSpeaker;
class ZQSpeakerVolume;

class ZQSpeakerGroup : public ZQSpeakerGroupLink, public std::enable_shared_from_this<ZQSpeakerGroup>
{
public:
    enum Status : uint32_t {
        Complete = 0,
        BeingCreated = 1,
        BeingDissolved = 2,
        WithoutMain = 3,
        StillWithoutMain = 4, // WithoutMain for longer than mainLostWait()
    };

    ZQSpeakerGroup() = default;
    ZQSpeakerGroup(const ZQSpeakerGroup &) = delete;
    ZQSpeakerGroup &operator=(const ZQSpeakerGroup &) = delete;

    static std::shared_ptr<ZQSpeakerGroup> initWithMainSpeaker(const std::shared_ptr<ZQSpeaker> &speaker, uint32_t speakersCount);
    static std::shared_ptr<ZQSpeakerGroup> initWithMainSpeakerMAC(const QString &mac, uint32_t speakersCount);

    // How long a group stays in WithoutMain before it moves on to StillWithoutMain (60 s).
    static std::chrono::milliseconds mainLostWait();
    static void setMainLostWait(std::chrono::milliseconds wait);

    std::shared_ptr<ZQSpeaker> mainSpeaker() const override { return m_mainSpeaker.get(); }
    void setMainSpeaker(std::shared_ptr<ZQSpeaker> speaker) { m_mainSpeaker.set(std::move(speaker)); }
    QList<std::shared_ptr<ZQSpeaker>> subSpeakers() const override;
    void setSubSpeakers(QList<std::shared_ptr<ZQSpeaker>> speakers);
    void addSubSpeaker(const std::shared_ptr<ZQSpeaker> &speaker);
    void removeSubSpeaker(const ZQSpeaker &speaker);

    QString mainMacAddress() const { return m_mainMacAddress.get(); }
    void setMainMacAddress(const QString &mac) { m_mainMacAddress.set(mac); }
    uint32_t speakersCount() const { return m_speakersCount.get(); }
    void setSpeakersCount(uint32_t count) { m_speakersCount.set(count); }

    uint32_t status() const;
    // Entering WithoutMain schedules its own check after mainLostWait().
    void setStatus(uint32_t status);

    // Sub speakers, plus 1 with a main speaker.
    int32_t joinedSpeakersCount() const;
    // Main speaker first (when there is one), then the sub speakers.
    QList<std::shared_ptr<ZQSpeaker>> allSpeakers() const;
    // The members' names joined by " + " (after each non-empty name); null when empty.
    QString groupName() const;
    bool containsSpeaker(const std::shared_ptr<ZQSpeaker> &speaker) const;

    // Status BeingDissolved, kZQSpeakerGroupWillUngroup at once, then every sub speaker's and last
    // the main speaker's ungroup.
    void ungroup();

    // A new volume averaged over the members that follow the group volume while the group is
    // complete and its main follows; else the main speaker's own volume (null without a main).
    std::shared_ptr<ZQSpeakerVolume> volume() const;
    void setVolume(const ZQSpeakerVolume &volume);

    std::recursive_mutex &lock() const { return m_lock; }

private:
    // The members and whether the volume is averaged over them, read once, together.
    struct Members
    {
        std::shared_ptr<ZQSpeaker> main;
        QList<std::shared_ptr<ZQSpeaker>> subs;
        bool averagesVolume;
    };
    Members members() const;
    static std::shared_ptr<ZQSpeakerVolume> volumeOf(const Members &members);

    mutable std::recursive_mutex m_lock; // guards m_status and changes of m_subSpeakers
    qm::Property<std::shared_ptr<ZQSpeaker>> m_mainSpeaker;
    qm::Property<QList<std::shared_ptr<ZQSpeaker>>> m_subSpeakers;
    qm::Property<QString> m_mainMacAddress;
    qm::Property<uint32_t> m_speakersCount;
    uint32_t m_status = Complete;
};
