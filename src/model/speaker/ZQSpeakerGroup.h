#pragma once
// A group of speakers that play together: one main speaker and its sub speakers in group order.
// Each property is read and written as a whole; the group's own recursive lock guards its member
// lists while they change.

#include "model/speaker/ZQSpeakerGroupLink.h"
#include "model/util/Property.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>

class ZQSpeaker;

class ZQSpeakerGroup : public ZQSpeakerGroupLink, public std::enable_shared_from_this<ZQSpeakerGroup>
{
public:
    ZQSpeakerGroup() = default;
    ZQSpeakerGroup(const ZQSpeakerGroup &) = delete;
    ZQSpeakerGroup &operator=(const ZQSpeakerGroup &) = delete;

    std::shared_ptr<ZQSpeaker> mainSpeaker() const override { return m_mainSpeaker.get(); }
    void setMainSpeaker(std::shared_ptr<ZQSpeaker> speaker) { m_mainSpeaker.set(std::move(speaker)); }
    QList<std::shared_ptr<ZQSpeaker>> subSpeakers() const override { return m_subSpeakers.get(); }
    void setSubSpeakers(QList<std::shared_ptr<ZQSpeaker>> speakers) { m_subSpeakers.set(std::move(speakers)); }

    QString groupName() const { return m_groupName.get(); }
    void setGroupName(const QString &name) { m_groupName.set(name); }
    // The hardware address of the main speaker as the members report it.
    QString mainMacAddress() const { return m_mainMacAddress.get(); }
    void setMainMacAddress(const QString &mac) { m_mainMacAddress.set(mac); }
    // How many speakers have joined so far (main included).
    int32_t joinedSpeakersCount() const { return m_joinedSpeakersCount.get(); }
    void setJoinedSpeakersCount(int32_t count) { m_joinedSpeakersCount.set(count); }

    std::recursive_mutex &lock() const { return m_lock; }

private:
    mutable std::recursive_mutex m_lock;
    qm::Property<std::shared_ptr<ZQSpeaker>> m_mainSpeaker;
    qm::Property<QList<std::shared_ptr<ZQSpeaker>>> m_subSpeakers;
    qm::Property<QString> m_groupName;
    qm::Property<QString> m_mainMacAddress;
    qm::Property<int32_t> m_joinedSpeakersCount;
};
