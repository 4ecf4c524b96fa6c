#include "model/speaker/ZQRemoteDeviceInfo.h"

namespace {

// An empty pattern is a setting left blank: it matches nothing rather than every name.
bool beginsWith(const QString &name, const QString &prefix)
{
    return !prefix.isEmpty() && name.startsWith(prefix);
}

// The speaker-family prefix followed by `digit`, with at least one more character after it.
bool speakerPrefixThenDigit(const QString &name, const QString &speakerPrefix, QChar digit)
{
    return beginsWith(name, speakerPrefix) && name.size() >= speakerPrefix.size() + 2
        && name.at(speakerPrefix.size()) == digit;
}

int mxTypeFromCharacter(QChar c)
{
    switch (c.unicode()) {
    case u'5': return 2;
    case u'7': return 3;
    default: return 1; // "3" and anything else
    }
}

std::optional<int> speakerTypeOf(const QString &model, const qm::settings::ModelNamePatterns &patterns)
{
    if (beginsWith(model, patterns.soundbarPrefix))
        return kZQSpeakerTypeSoundBar;
    if (speakerPrefixThenDigit(model, patterns.speakerPrefix, u'8'))
        return kZQSpeakerTypeSoundBar;
    if (!patterns.hubCode.isEmpty() && model.contains(patterns.hubCode))
        return kZQSpeakerTypeHub;
    if (beginsWith(model, patterns.speakerPrefix) && model.size() >= patterns.speakerPrefix.size() + 1) {
        if (speakerPrefixThenDigit(model, patterns.speakerPrefix, u'2'))
            return kZQSpeakerTypeSecondSpeaker;
        return kZQSpeakerTypeSpeaker;
    }
    return std::nullopt;
}

} // namespace

bool ZQRemoteDeviceInfo::isEqualTo(const ZQRemoteDeviceInfo &other) const
{
    const QString mine = upnpFakeMacAddress();
    const QString theirs = other.upnpFakeMacAddress();
    return !mine.isEmpty() && !theirs.isEmpty() && mine == theirs;
}

void ZQRemoteDeviceInfo::generateSpeakerTypeFromModelName()
{
    generateSpeakerTypeFromModelName(qm::settings::modelNamePatterns());
}

void ZQRemoteDeviceInfo::generateSpeakerTypeFromModelName(const qm::settings::ModelNamePatterns &patterns)
{
    const QString model = modelName();
    setIsSpeakerKestrix(beginsWith(model, patterns.seriesPrefix1) || beginsWith(model, patterns.seriesPrefix2));
    // Each field is written once, so a reader on another thread sees the old or the final type.
    setSpeakerType(speakerTypeOf(model, patterns));
    if (speakerType() == kZQSpeakerTypeSpeaker)
        generateSpeakerMxTypeFromModelName(patterns);
}

void ZQRemoteDeviceInfo::generateSpeakerMxTypeFromModelName()
{
    generateSpeakerMxTypeFromModelName(qm::settings::modelNamePatterns());
}

void ZQRemoteDeviceInfo::generateSpeakerMxTypeFromModelName(const qm::settings::ModelNamePatterns &patterns)
{
    const QString model = modelName();
    const qsizetype index = patterns.speakerPrefix.size();
    // A name too short to have the character reads as "any other character".
    setMxSpeakerType(index < model.size() ? mxTypeFromCharacter(model.at(index)) : 1);
}
