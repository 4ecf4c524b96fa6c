#pragma once
// The volume state every speaker and every group holds, and the channel record of a speaker that
// is part of a surround arrangement.

#include "model/util/Property.h"

#include <QString>

#include <cstdint>

class ZQRemoteDeviceInfo;

inline constexpr int32_t kZQSpeakerMaximumVolume = 30;
inline constexpr int32_t kZQSoundBarMaximumVolume = 50; // soundbars and home-theatre units

class ZQSpeakerVolume
{
public:
    // Maximum 30, current level 0, views may update.
    ZQSpeakerVolume() : ZQSpeakerVolume(kZQSpeakerMaximumVolume) {}
    explicit ZQSpeakerVolume(int32_t maximumVolume) : m_maxLevel(maximumVolume), m_isAllowUpdateUI(true) {}
    ZQSpeakerVolume(const ZQSpeakerVolume &) = delete;
    ZQSpeakerVolume &operator=(const ZQSpeakerVolume &) = delete;

    // The highest level a speaker with this device record accepts: 50 for speaker type 2, else 30.
    static int32_t maximumLevelForDevice(const ZQRemoteDeviceInfo &info);

    int32_t maxLevel() const { return m_maxLevel.get(); }
    void setMaxLevel(int32_t value) { m_maxLevel.set(value); }
    // Last level sent or reported.
    int32_t currentLevel() const { return m_currentLevel.get(); }
    void setCurrentLevel(int32_t value) { m_currentLevel.set(value); }
    // Off while the user drags the speaker's volume slider: a reported level is stored but does
    // not reload the speaker's row.
    bool isAllowUpdateUI() const { return m_isAllowUpdateUI.get(); }
    void setIsAllowUpdateUI(bool value) { m_isAllowUpdateUI.set(value); }

private:
    qm::Property<int32_t> m_maxLevel;
    qm::Property<int32_t> m_currentLevel;
    qm::Property<bool> m_isAllowUpdateUI;
};

class ZQSurroundInfo
{
public:
    ZQSurroundInfo() = default;
    ZQSurroundInfo(const ZQSurroundInfo &) = delete;
    ZQSurroundInfo &operator=(const ZQSurroundInfo &) = delete;

    // The channel role from the "channeltype" element of the speaker's group answers.
    QString channelType() const { return m_channelType.get(); }
    void setChannelType(const QString &value) { m_channelType.set(value); }
    // The channel level from the "channelvolume" element.
    int32_t channelVolume() const { return m_channelVolume.get(); }
    void setChannelVolume(int32_t value) { m_channelVolume.set(value); }

private:
    qm::Property<QString> m_channelType;
    qm::Property<int32_t> m_channelVolume;
};
