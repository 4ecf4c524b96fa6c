#pragma once
// What a speaker needs of the group it belongs to: its main speaker and its sub speakers in group
// order. The speaker group implements it; tests install small groups of their own.

#include <QList>

#include <memory>

class ZQSpeaker;

class ZQSpeakerGroupLink
{
public:
    virtual ~ZQSpeakerGroupLink() = default;

    // Null while the group has no main speaker.
    virtual std::shared_ptr<ZQSpeaker> mainSpeaker() const = 0;
    virtual QList<std::shared_ptr<ZQSpeaker>> subSpeakers() const = 0;
};
