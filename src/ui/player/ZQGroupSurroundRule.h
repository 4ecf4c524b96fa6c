#pragma once
// Which of a player's Group and Surround buttons are shown for the selected speaker, and how they
// are titled: a pure function over the facts it reads from the registry, so that every case can
// be checked on a table of fixtures. facts() gathers those facts from the live model.

#include <QString>

#include <cstdint>
#include <memory>

class ZQAVSpeakerSource;
class ZQSpeaker;

struct ZQGroupSurroundFacts
{
    enum class Input { Other, TvOrBluetooth, Hdmi, Optical, Coaxial, Aux };

    bool hasSelectedSpeaker = false;
    // The selected speaker's type: 0 none, 1 and 3 speaker families, 2 soundbars, 4 hub, 5 home theatre.
    int ownType = 0;
    // Over the other single entries of the speaker bar: those whose type is not 3, and of them type 2.
    int others = 0;
    int othersOfType2 = 0;
    // The speakers list holds exactly one speaker.
    bool aloneInList = false;
    // One of its AV sources is a home-theatre unit that may join a group (canAddHTSToGroup).
    bool hasAddableHomeTheatre = false;
    bool inGroup = false;
    // The group's main speaker's group mode (2: surround) and the group's status (0: complete).
    int groupMainMode = 0;
    uint32_t groupStatus = 0;
    Input input = Input::Other;
    // The input is the optical input of a soundbar.
    bool inputIsSoundBar = false;
    // The model name is the excluded soundbar model (a setting).
    bool excludedModel = false;
};

struct ZQGroupSurroundButtons
{
    bool groupShown = true;
    bool surroundShown = true;
    QString groupTitleKey;    // localisation key
    QString surroundTitleKey; // localisation key
    bool operator==(const ZQGroupSurroundButtons &other) const = default;
};

namespace ZQGroupSurroundRule {

// With no selected speaker nothing changes: `current` comes back.
ZQGroupSurroundButtons buttons(const ZQGroupSurroundFacts &facts, const ZQGroupSurroundButtons &current = {});
// The facts of the selected speaker now.
ZQGroupSurroundFacts facts();
// NO when a listed speaker has an AV input with this source's hardware address; else YES when
// the unit is in no group or in the selected speaker's group.
bool canAddHTSToGroup(const std::shared_ptr<ZQAVSpeakerSource> &source);
// The model name whose surround button is never shown (setting "player/excludedSurroundModel").
QString excludedSoundbarModel();

} // namespace ZQGroupSurroundRule
