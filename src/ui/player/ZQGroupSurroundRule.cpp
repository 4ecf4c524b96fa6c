/*
 * Works out whether the Group and Surround buttons show, and under which title keys. One half
 * reads the speaker and group managers into a plain struct of facts; the other turns that struct
 * into a button state without touching a manager, so the rule can be run on hand-made facts.
 * Whether a home theatre unit may join is a separate question, asked while the facts are gathered
 * and only when the speaker list holds a single speaker.
 */
#include "ui/player/ZQGroupSurroundRule.h"

#include "ui/library/ZQUICPlaybackMenuManager.h"
#include "model/registry/ZQGroupsManager.h"
#include "model/registry/ZQMixedSpeakerListItem.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/speaker/ZQRemoteDeviceInfo.h"
#include "model/speaker/ZQSpeaker.h"
#include "model/speaker/ZQSpeakerGroup.h"
#include "model/speaker/ZQSpeakerSource.h"
#include "platform/Settings.h"

namespace ZQGroupSurroundRule {

// Later steps overrule earlier ones: speaker list, input, type-3 exception, excluded model, then
// group state. Moving a step changes which rule wins.
ZQGroupSurroundButtons buttons(const ZQGroupSurroundFacts &f, const ZQGroupSurroundButtons &current)
{
    using Input = ZQGroupSurroundFacts::Input;
    if (!f.hasSelectedSpeaker)
        return current;
    ZQGroupSurroundButtons b;
    // Both shown; a type-3 speaker has no surround.
    b.groupShown = true;
    b.surroundShown = f.ownType != 3;
    if (f.aloneInList) {
        b.groupShown = false;
        b.surroundShown = false;
        if (f.hasAddableHomeTheatre)
            b.groupShown = true;
    } else if (f.inGroup) {
        b.groupShown = true;
        b.surroundShown = true;
    } else {
        const int n = f.others;
        const int t2 = f.othersOfType2;
        // n - t2 is the number of other speakers that are not type 2. A type-2 speaker needs two
        // of them for surround: n = 3, t2 = 2 leaves one and hides it, n = 4, t2 = 2 keeps it. A
        // type-1 speaker needs one.
        if ((f.ownType == 2 && n - t2 <= 1) || (f.ownType == 1 && n <= t2) || (n == 1 && t2 == 1)) {
            b.surroundShown = false;
        } else if (n == 0) {
            b.groupShown = false;
            b.surroundShown = false;
        }
    }
    switch (f.input) {
    case Input::TvOrBluetooth:
        b.groupShown = false;
        b.surroundShown = false;
        break;
    case Input::Hdmi:
    case Input::Optical:
    case Input::Coaxial:
        b.groupShown = false;
        break;
    case Input::Aux:
        if (f.ownType == 2)
            b.groupShown = false;
        break;
    case Input::Other:
        break;
    }
    // Has to follow the switch, since it brings back the group button that a coaxial or optical
    // input has just hidden.
    if (f.ownType == 3 && (f.input == Input::Coaxial || (f.input == Input::Optical && !f.inputIsSoundBar)))
        b.groupShown = true;
    if (f.excludedModel)
        b.surroundShown = false;

    b.groupTitleKey = QStringLiteral("COM_SID_GROUP");
    b.surroundTitleKey = QStringLiteral("HTS_OSD_SURROUND");
    // Runs last because a grouped speaker's surround button carries the ungroup title: with status
    // 0 both buttons show even if the input or the excluded model hid them. Main mode 2 is tested
    // before the status and forces only the group button on.
    if (f.inGroup) {
        if (f.groupMainMode == 2) {
            b.groupTitleKey = QStringLiteral("COM_STR_SETUP");
            b.surroundTitleKey = QStringLiteral("COM_POPUP_UNGROUP_KR_BALNK");
            b.groupShown = true;
        } else if (f.groupStatus == 0) {
            b.groupTitleKey = QStringLiteral("COM_SID_EDIT");
            b.surroundTitleKey = QStringLiteral("COM_POPUP_UNGROUP_KR_BALNK");
            b.groupShown = true;
            b.surroundShown = true;
        } else {
            b.groupShown = false;
            b.surroundShown = false;
        }
    }
    return b;
}

QString excludedSoundbarModel()
{
    return qm::settings::excludedSurroundModel();
}

bool canAddHTSToGroup(const std::shared_ptr<ZQAVSpeakerSource> &source)
{
    if (!source)
        return false;
    ZQSpeakersManager &manager = ZQUICPlaybackMenuManager::speakersManager();
    // A unit that is already the current input of a listed speaker, matched by MAC address, cannot
    // be added.
    for (const auto &speaker : manager.speakersList()) {
        const auto input = speaker ? std::dynamic_pointer_cast<ZQAVSpeakerSource>(speaker->connectionSource()) : nullptr;
        if (input && input->deviceMACAddr() == source->deviceMACAddr())
            return false;
    }
    const auto info = source->remoteDeviceInfo();
    if (!info)
        return true;
    const auto unit = ZQSpeaker::speakerWithInfo(info);
    ZQGroupsManager &groups = ZQGroupsManager::current();
    const auto unitGroup = groups.groupForSpeaker(unit);
    if (!unitGroup)
        return true;
    // unitGroup is not null here, so a selected speaker without a group gives false.
    return unitGroup == groups.groupForSpeaker(manager.selectedZQSpeaker());
}

ZQGroupSurroundFacts facts()
{
    ZQGroupSurroundFacts f;
    ZQSpeakersManager &manager = ZQUICPlaybackMenuManager::speakersManager();
    const auto speaker = manager.selectedZQSpeaker();
    if (!speaker)
        return f;
    f.hasSelectedSpeaker = true;
    const auto info = speaker->remoteDeviceInfo();
    // An unknown type becomes 0, which matches none of the types the rule tests.
    f.ownType = info ? info->speakerType().value_or(0) : 0;
    if (const auto items = manager.speakerItemsList()) {
        for (const auto &item : *items) {
            if (!item || item->group())
                continue;
            const auto other = item->speaker();
            // Compared by pointer and by equality, so another object for the selected speaker is
            // not counted either.
            if (!other || other == speaker || other->isEqualToSpeaker(*speaker))
                continue;
            const auto otherInfo = other->remoteDeviceInfo();
            const int type = otherInfo ? otherInfo->speakerType().value_or(0) : 0;
            // Ungrouped others of types 0, 1, 2 and 3 give others = 3 and othersOfType2 = 1.
            if (type != 3) {
                ++f.others;
                if (type == 2)
                    ++f.othersOfType2;
            }
        }
    }
    // Not the same as others == 0: with two speakers listed and the other one grouped, others is 0
    // but this stays false.
    f.aloneInList = manager.speakersList().size() == 1;
    if (f.aloneInList) {
        for (const auto &av : speaker->AVSources())
            if (av && av->deviceType() == 4 && canAddHTSToGroup(av))
                f.hasAddableHomeTheatre = true;
    }
    if (const auto group = ZQGroupsManager::current().groupForSpeaker(speaker)) {
        f.inGroup = true;
        const auto main = group->mainSpeaker();
        f.groupMainMode = main ? main->groupMode() : 0;
        f.groupStatus = group->status();
    }
    const auto input = speaker->connectionSource();
    using Input = ZQGroupSurroundFacts::Input;
    // A null or unmatched input fails every cast and leaves f.input at its default.
    if (std::dynamic_pointer_cast<ZQTvSpeakerSource>(input) || std::dynamic_pointer_cast<ZQBluetoothSpeakerSource>(input))
        f.input = Input::TvOrBluetooth;
    else if (std::dynamic_pointer_cast<ZQHdmiSpeakerSource>(input))
        f.input = Input::Hdmi;
    else if (std::dynamic_pointer_cast<ZQDinSpeakerSource>(input))
        f.input = Input::Optical;
    else if (std::dynamic_pointer_cast<ZQCoaxialSpeakerSource>(input))
        f.input = Input::Coaxial;
    else if (std::dynamic_pointer_cast<ZQAuxSpeakerSource>(input))
        f.input = Input::Aux;
    f.inputIsSoundBar = input && input->isSoundBar();
    f.excludedModel = info && info->modelName() == excludedSoundbarModel();
    return f;
}

} // namespace ZQGroupSurroundRule
