/*
 * Volume, mute and ungroup requests become commands that carry the unit's realMacAddress and are
 * run by the main speaker of its group. That speaker is looked up anew for each command, so a
 * change of group takes effect with the next one. A new volume is also stored locally, whereas
 * mute is only sent.
 */
#include "model/speaker/ZQHTSSpeaker.h"

#include "model/ZQRequestConstants.h"
#include "model/ZQSpeakerAction.h"
#include "model/speaker/ZQRemoteDeviceInfo.h"
#include "model/speaker/ZQSpeakerGroupLink.h"
#include "model/speaker/ZQSpeakerVolume.h"
#include "platform/NotificationCenter.h"

#include <QSysInfo>

namespace {


} // namespace

void ZQHTSSpeaker::initWithInfo(const std::shared_ptr<ZQRemoteDeviceInfo> &info)
{
    // Not the speaker's initialisation: the unit has no connection and no content of its own.
    setRemoteDeviceInfo(info);
    setName(info ? info->name() : QString());
    setVolume(std::make_shared<ZQSpeakerVolume>(kZQSoundBarMaximumVolume));
}

std::shared_ptr<ZQSpeaker> ZQHTSSpeaker::mainSpeaker() const
{
    // The group is held weakly: once it is gone the lock gives null and callers see no main
    // speaker.
    const auto group = this->group().lock();
    return group ? group->mainSpeaker() : nullptr;
}

void ZQHTSSpeaker::setVolumeLevel(double fraction)
{
    const auto level = volume();
    if (!level)
        return;
    const int32_t value = levelForFraction(fraction, kZQSoundBarMaximumVolume);
    // Stored before the main speaker is looked up, so the level changes here even when nothing can
    // be sent.
    level->setCurrentLevel(value);
    if (const auto main = mainSpeaker())
        ZQSpeakerAction::startActionWithTemplate(kUICSetHtsVolume, {realMacAddress(), QString::number(value)}, main);
}

void ZQHTSSpeaker::setMuteStatus(bool mute)
{
    if (const auto main = mainSpeaker())
        main->performActionWithTemplateAndParams(kUICSetHtsMute,
                                                 {realMacAddress(), mute ? QStringLiteral("on") : QStringLiteral("off")});
}

void ZQHTSSpeaker::ungroup()
{
    if (const auto main = mainSpeaker()) {
        main->performActionWithTemplateAndParams(kUICSetHtsUngroup, {realMacAddress()});
        return;
    }
    // Nobody can answer for the unit: let the views drop it as if it had.
    qm::NotificationCenter::defaultCenter().post(kUICHtsUngroupNotification, speakerObject(shared_from_this()));
}

QString ZQHTSSpeaker::clientSocketMobileName() const
{
    return QSysInfo::machineHostName();
}
