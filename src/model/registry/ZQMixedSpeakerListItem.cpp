/*
 * Forwards each bar entry's volume and name either to the group it stands for or to its one
 * speaker, with the group taking precedence when present. The speaker is stored separately from
 * the group, so it stays as last filled in until fillGroupMainSpeaker or setSpeaker runs again.
 */
#include "model/registry/ZQMixedSpeakerListItem.h"

#include "model/speaker/ZQSpeaker.h"
#include "model/speaker/ZQSpeakerGroup.h"
#include "model/speaker/ZQSpeakerVolume.h"

std::shared_ptr<ZQMixedSpeakerListItem> ZQMixedSpeakerListItem::initWithSpeaker(const std::shared_ptr<ZQSpeaker> &speaker)
{
    std::shared_ptr<ZQMixedSpeakerListItem> item(new ZQMixedSpeakerListItem);
    item->setSpeaker(speaker);
    return item;
}

std::shared_ptr<ZQMixedSpeakerListItem> ZQMixedSpeakerListItem::initWithGroup(const std::shared_ptr<ZQSpeakerGroup> &group)
{
    std::shared_ptr<ZQMixedSpeakerListItem> item(new ZQMixedSpeakerListItem);
    item->m_group = group;
    item->fillGroupMainSpeaker();
    return item;
}

void ZQMixedSpeakerListItem::fillGroupMainSpeaker()
{
    if (m_group)
        setSpeaker(m_group->mainSpeaker());
}

std::shared_ptr<ZQSpeakerVolume> ZQMixedSpeakerListItem::volume() const
{
    if (m_group)
        return m_group->volume();
    const auto speaker = this->speaker();
    return speaker ? speaker->volume() : nullptr;
}

void ZQMixedSpeakerListItem::setVolume(const ZQSpeakerVolume &volume)
{
    if (m_group) {
        m_group->setVolume(volume);
        return;
    }
    const auto speaker = this->speaker();
    // The check on the maximum also keeps the division below from dividing by zero. A level of 15
    // out of 60 is sent as 0.25.
    if (!speaker || volume.maxLevel() == 0)
        return;
    // Single precision, as the speaker's slider computes it.
    const float fraction = float(volume.currentLevel()) / float(volume.maxLevel());
    speaker->setVolumeLevel(fraction);
}

QString ZQMixedSpeakerListItem::itemName() const
{
    const auto speaker = this->speaker();
    QString name = speaker ? speaker->name() : QString();
    // A main speaker "Den" in group mode 2 with two sub speakers reads "Den(3Ch)", the extra one
    // being the main itself.
    if (m_group) {
        const auto main = m_group->mainSpeaker();
        if (main && main->groupMode() == 2)
            // one pass: a "%2" in the speaker's own name stays as it is
            name = QStringLiteral("%1(%2Ch)").arg(main->name(), QString::number(m_group->subSpeakers().size() + 1));
        else
            name = m_group->groupName();
    }
    return name.isNull() ? QStringLiteral("") : name;
}
