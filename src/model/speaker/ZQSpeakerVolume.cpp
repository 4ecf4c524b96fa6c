/*
 * Picks the top volume level from a device record's speaker type; a record without one gets 30.
 */
#include "model/speaker/ZQSpeakerVolume.h"

#include "model/speaker/ZQRemoteDeviceInfo.h"

int32_t ZQSpeakerVolume::maximumLevelForDevice(const ZQRemoteDeviceInfo &info)
{
    return info.speakerType().value_or(kZQSpeakerTypeUnclassified) == kZQSpeakerTypeSoundBar
        ? kZQSoundBarMaximumVolume
        : kZQSpeakerMaximumVolume;
}
