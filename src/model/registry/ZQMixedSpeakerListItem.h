#pragma once
// One entry of the speaker bar: a single speaker, or a group shown as one. Entries are compared
// by identity, never by content: two entries for the same speaker are different entries.

#include "model/util/Property.h"

#include <QString>

#include <memory>

class ZQSpeaker;
class ZQSpeakerGroup;
class ZQSpeakerVolume;

class ZQMixedSpeakerListItem
{
public:
    // A single entry.
    static std::shared_ptr<ZQMixedSpeakerListItem> initWithSpeaker(const std::shared_ptr<ZQSpeaker> &speaker);
    // A group entry; its speaker is the group's main speaker now (null when it has none).
    static std::shared_ptr<ZQMixedSpeakerListItem> initWithGroup(const std::shared_ptr<ZQSpeakerGroup> &group);

    ZQMixedSpeakerListItem(const ZQMixedSpeakerListItem &) = delete;
    ZQMixedSpeakerListItem &operator=(const ZQMixedSpeakerListItem &) = delete;

    std::shared_ptr<ZQSpeaker> speaker() const { return m_speaker.get(); }
    void setSpeaker(std::shared_ptr<ZQSpeaker> speaker) { m_speaker.set(std::move(speaker)); }
    // Null for a single entry.
    std::shared_ptr<ZQSpeakerGroup> group() const { return m_group; }

    // A group entry takes the group's present main speaker; a single entry is left alone.
    void fillGroupMainSpeaker();

    // The group's volume for a group entry, else the speaker's own (null without a speaker).
    std::shared_ptr<ZQSpeakerVolume> volume() const;
    // A group entry sets the group's volume; a single entry sends its speaker the fraction
    // current / maximum of `volume` (nothing for a maximum of 0).
    void setVolume(const ZQSpeakerVolume &volume);

    // Never null: the speaker's name, a surround group's "name(NCh)", or the group's name.
    QString itemName() const;

private:
    ZQMixedSpeakerListItem() = default;

    qm::Property<std::shared_ptr<ZQSpeaker>> m_speaker;
    std::shared_ptr<ZQSpeakerGroup> m_group; // set once, when the entry is made
};
