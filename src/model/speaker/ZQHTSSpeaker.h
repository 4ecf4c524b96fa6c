#pragma once
// A home-theatre unit (soundbar or home-theatre system) joined to a group: a speaker without a
// connection of its own, made from the AV source its group's main speaker reports. Its volume,
// mute and ungroup commands go through the group's main speaker; without one nothing is sent.

#include "model/speaker/ZQSpeaker.h"

class ZQHTSSpeaker : public ZQSpeaker
{
public:
    // The record, its name and a volume of maximum 50; no connection, equaliser, input, queue,
    // now-playing state, sources or alarms.
    void initWithInfo(const std::shared_ptr<ZQRemoteDeviceInfo> &info) override;

    bool connect() override { return false; }
    void setVolumeLevel(double fraction) override;
    void setMuteStatus(bool mute) override;
    void ungroup() override;
    // The computer's host name: there is no connection to ask.
    QString clientSocketMobileName() const override;

private:
    std::shared_ptr<ZQSpeaker> mainSpeaker() const;
};
