/*
 * Carries the speaker's sound answers into its model: the equaliser's presets, bands and tone
 * controls, the connected audio source, the channel volume and the sound feedback switch. Handlers
 * read the XML first and pass plain values to a main-queue block, which looks up the equaliser and
 * does nothing if there is none. Equaliser handlers post after queuing that block, whether or not
 * it finds something to change; the source and channel volume handlers post from inside it, so
 * their notification depends on the change being made. Refused equaliser answers share one path
 * that leaves the model alone and posts a failure, apart from a refused deletion, which is just
 * logged.
 */
#include "model/requests/uic/ZQUICSoundSettings.h"

#include "model/ZQRequestConstants.h"
#include "model/requests/ZQNowPlaying.h"
#include "model/speaker/ZQEqualizer.h"
#include "model/speaker/ZQRemoteDeviceInfo.h"
#include "model/speaker/ZQSpeaker.h"
#include "model/speaker/ZQSpeakerSource.h"
#include "model/speaker/ZQSpeakerVolume.h"
#include "platform/Log.h"
#include "platform/TextValue.h"

#include <array>

using ZQNowPlaying::response;
using ZQNowPlaying::speakerOf;

namespace {

const QLatin1String kPresetIndexTagName{"presetindex"};
const QLatin1String kPresetNameTagName{"presetname"};
const QLatin1String kPresetListCountTagName{"presetlistcount"};
const QLatin1String kPresetListTagName{"presetlist"};
const QLatin1String kPresetTagName{"preset"};
const QLatin1String kEqBassTagName{"eqbass"};
const QLatin1String kEqTrebleTagName{"eqtreble"};
const QLatin1String kEqBalanceTagName{"eqbalance"};
const QLatin1String kEqDrcTagName{"eqdrc"};
const QLatin1String kAudioSourceMacTagName{"audiosourcemacaddr"};
const QLatin1String kAudioUITagName{"audioui"};
const QLatin1String kOn{"on"};

// Gives null both for a missing speaker and for one without an equaliser, so callers need a single
// test before they write.
std::shared_ptr<ZQEqualizer> equalizerOf(const std::shared_ptr<ZQSpeaker> &speaker)
{
    return speaker ? speaker->equalizer() : nullptr;
}

// The element's text goes straight to qm::intValue, so a missing or non-numeric element gets
// whatever that function gives for such text; no handler here tells it apart from a reported
// number.
int intOf(const qm::XmlElement &response, const QString &name)
{
    return qm::intValue(response.childText(name));
}

// The error text of a refused answer, unescaped, logged as the equaliser's error.
QString logEqualizerError(const qm::XmlDocument &document)
{
    // The text is unescaped once here, so the log and the notification built by refuse show the
    // same message.
    const QString message = ZQNowPlaying::unescaped(response(document), kErrorMessageTagName);
    qm::log(QStringLiteral("\n Equalizer error: %1").arg(message));
    return message;
}

// A refused equaliser answer: the model stays, the answer's notification goes out marked failed.
void refuse(ZQBaseHandler &handler, const QString &notification, const qm::XmlDocument &document,
            const ZQBaseHandler::Speaker &speaker)
{
    const QString message = logEqualizerError(document);
    // Refusals go out under the same key as successes. Successes are posted without this info, so
    // an observer has to look at the status entry before it treats the notification as a change.
    handler.postNotificationName(notification, speaker,
                                 {{kZQResponseDataStatusKey, QString(kZQResponseDataStatusFail)},
                                  {kZQErrorMessageKey, message}});
}

// Values of one preset answer, gathered so that the main-queue block can copy them and needs no
// access to the XML.
struct Bands
{
    int presetIndex = 0;
    // Zero-based, while the elements and the setters count from one: levels[0] belongs to eqvalue1
    // and setEq1, levels[6] to eqvalue7 and setEq7.
    std::array<int, 7> levels{};
};

Bands bandsOf(const qm::XmlElement &response)
{
    Bands bands;
    bands.presetIndex = intOf(response, kPresetIndexTagName);
    // The element name is built from i + 1, so i = 0 reads eqvalue1 and i = 6 reads eqvalue7. The
    // bound must match the array's size of seven.
    for (int i = 0; i < 7; ++i)
        bands.levels[i] = intOf(response, QStringLiteral("eqvalue%1").arg(i + 1));
    return bands;
}

// Writes the seven bands through their separate setters. It must run inside a main-queue block, as
// in applyPreset, because it changes the shared equaliser directly.
void storeBands(ZQEqualizer &equalizer, const std::array<int, 7> &levels)
{
    equalizer.setEq1(levels[0]);
    equalizer.setEq2(levels[1]);
    equalizer.setEq3(levels[2]);
    equalizer.setEq4(levels[3]);
    equalizer.setEq5(levels[4]);
    equalizer.setEq6(levels[5]);
    equalizer.setEq7(levels[6]);
}

// Preset index, optionally the name, then the seven bands; then the post.
void applyPreset(ZQBaseHandler &handler, const QString &method, const qm::XmlDocument &document,
                 const ZQBaseHandler::Speaker &speaker, bool withName)
{
    const qm::XmlElement answer = response(document);
    const Bands bands = bandsOf(answer);
    // Read whether or not it is wanted; withName decides in the block if it is stored.
    const QString name = answer.childText(kPresetNameTagName);
    // The block captures copies of the bands and the name, so it stays valid after this function
    // has returned and the answer is gone.
    handler.applyOnMainQueue([target = speakerOf(speaker), bands, name, withName] {
        const auto equalizer = equalizerOf(target);
        if (!equalizer)
            return;
        // Index, name and bands change within one block, so other main-queue code does not run
        // while the new index stands beside the old bands. Without withName the equaliser keeps
        // its previous preset name, even if the index differs.
        equalizer->setPresetIndex(bands.presetIndex);
        if (withName)
            equalizer->setPresetName(name);
        storeBands(*equalizer, bands.levels);
    });
    // Outside the block, so it is posted even when the speaker has no equaliser and nothing was
    // stored.
    handler.postNotificationName(handler.notificationKeyFromMethodName(method), speaker);
}

// One tone control from its element.
void applyTone(ZQBaseHandler &handler, const QString &method, const qm::XmlDocument &document,
               const ZQBaseHandler::Speaker &speaker, const QString &tag, void (ZQEqualizer::*set)(int))
{
    // The caller supplies tag and setter as a pair, and nothing here checks that they belong
    // together: a bass tag with the treble setter would compile and store the wrong control.
    const int value = intOf(response(document), tag);
    handler.applyOnMainQueue([target = speakerOf(speaker), value, set] {
        // The extra parentheses are required, because a call binds more tightly than the .*
        // operator.
        if (const auto equalizer = equalizerOf(target))
            ((*equalizer).*set)(value);
    });
    handler.postNotificationName(handler.notificationKeyFromMethodName(method), speaker);
}

} // namespace

// ---- seven-band presets

void ZQUIC7bandEQMode::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                      const Speaker &speaker)
{
    // The true asks for the preset name to be stored too; the two value handlers further down pass
    // false and leave the name alone.
    applyPreset(*this, method, document, speaker, true);
}

void ZQUIC7bandEQMode::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                      const Speaker &speaker)
{
    // The failure key is written out here while the success key comes from the method name. The
    // two must agree if one observer is to hear both outcomes.
    refuse(*this, kUIC7bandEQModeNotification, document, speaker);
}

void ZQUICCurrentEQMode::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                        const Speaker &speaker)
{
    applyPreset(*this, method, document, speaker, true);
}

void ZQUICCurrentEQMode::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                        const Speaker &speaker)
{
    refuse(*this, kUICCurrentEQModeNotification, document, speaker);
}

void ZQUIC7bandEQValue::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                       const Speaker &speaker)
{
    // A change of values stores the index and the seven bands but not a name, so the name shown
    // for the preset survives it.
    applyPreset(*this, method, document, speaker, false);
}

void ZQUIC7bandEQValue::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                       const Speaker &speaker)
{
    refuse(*this, kUIC7bandEQValueNotification, document, speaker);
}

void ZQUICReset7bandEQValue::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                            const Speaker &speaker)
{
    // A reset is stored like a change of values: the bands come from the answer and are not set to
    // zero here.
    applyPreset(*this, method, document, speaker, false);
}

void ZQUICReset7bandEQValue::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                            const Speaker &speaker)
{
    refuse(*this, kUICReset7bandEQValueNotification, document, speaker);
}

void ZQUIC7BandEQList::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                      const Speaker &speaker)
{
    const qm::XmlElement answer = response(document);
    // A fresh list is built for each answer and handed over whole, so entries are not merged here
    // with those of an earlier answer.
    ZQEqualizerPresetList presets;
    // Keys follow the order of the entries in the answer, starting at 0: three presets get 0, 1
    // and 2. The key is a position and not the speaker's preset index, which is kept as text
    // inside the entry.
    int counter = 0;
    // Every entry takes a key, also one without a name or an index.
    for (const qm::XmlElement &preset : answer.firstChild(kPresetListTagName).children(kPresetTagName))
        presets.insert(counter++, {preset.childText(kPresetNameTagName), preset.childText(kPresetIndexTagName)});
    // The two counts are read from the answer itself, beside the list and not inside it.
    const int total = intOf(answer, kListCountTagName);
    const int fixed = intOf(answer, kPresetListCountTagName);
    applyOnMainQueue([target = speakerOf(speaker), presets, total, fixed] {
        const auto equalizer = equalizerOf(target);
        if (!equalizer)
            return;
        equalizer->setEqListDict(presets);
        // As reported, whether or not they match the entries.
        equalizer->setEqListTotalCount(total);
        equalizer->setEqListPresetCount(fixed);
    });
    // Observers are told once per answer, after the block with the list and both counts has been
    // queued.
    postNotificationName(kUIC7BandEQListNotification, speaker);
}

void ZQUIC7BandEQList::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                      const Speaker &speaker)
{
    refuse(*this, kUIC7BandEQListNotification, document, speaker);
}

void ZQUICAddCustomEQMode::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                          const Speaker &speaker)
{
    const qm::XmlElement answer = response(document);
    const int index = intOf(answer, kPresetIndexTagName);
    const QString name = answer.childText(kPresetNameTagName);
    // Adding a custom mode updates just the current index and name. The band levels and the preset
    // list are not touched, so a new entry reaches the list through a later list answer.
    applyOnMainQueue([target = speakerOf(speaker), index, name] {
        if (const auto equalizer = equalizerOf(target)) {
            equalizer->setPresetIndex(index);
            equalizer->setPresetName(name);
        }
    });
    postNotificationName(kUICAddCustomEQModeNotification, speaker);
}

void ZQUICAddCustomEQMode::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                          const Speaker &speaker)
{
    refuse(*this, kUICAddCustomEQModeNotification, document, speaker);
}

void ZQUICDelCustomEQMode::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                          const Speaker &speaker)
{
    // Nothing is removed from the stored preset list here. An observer that shows the list needs a
    // new list answer to see the deletion.
    postNotificationName(kUICDelCustomEQModeNotification, speaker);
}

void ZQUICDelCustomEQMode::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                          const Speaker &speaker)
{
    // The returned message is dropped: a refused deletion is logged and, unlike the other
    // equaliser refusals here, not posted.
    logEqualizerError(document);
}

// Accepting a cancel changes no stored value and posts nothing, so code that waits for a
// notification hears just of a refusal.
void ZQUICCancel7bandEQMode::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                            const Speaker &speaker)
{
}

void ZQUICCancel7bandEQMode::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                            const Speaker &speaker)
{
    // This refusal takes its key from the method name, where the other handlers name a constant.
    refuse(*this, notificationKeyFromMethodName(method), document, speaker);
}

// ---- tone controls

void ZQUICEQBass::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                 const Speaker &speaker)
{
    // Bass, treble and balance differ just by tag and setter, so their shared behaviour, including
    // the post without an equaliser, is changed in applyTone.
    applyTone(*this, method, document, speaker, kEqBassTagName, &ZQEqualizer::setBass);
}

void ZQUICEQBass::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                 const Speaker &speaker)
{
    refuse(*this, kUICEQBassNotification, document, speaker);
}

void ZQUICEQTreble::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                   const Speaker &speaker)
{
    applyTone(*this, method, document, speaker, kEqTrebleTagName, &ZQEqualizer::setTreble);
}

void ZQUICEQTreble::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                   const Speaker &speaker)
{
    refuse(*this, kUICEQTrebleNotification, document, speaker);
}

void ZQUICEQBalance::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                    const Speaker &speaker)
{
    applyTone(*this, method, document, speaker, kEqBalanceTagName, &ZQEqualizer::setBalance);
}

void ZQUICEQBalance::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                    const Speaker &speaker)
{
    refuse(*this, kUICEQBalanceNotification, document, speaker);
}

void ZQUICEQDrc::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                const Speaker &speaker)
{
    // The comparison is exact and case-sensitive: "on" gives true, while "off", "On" or a missing
    // element gives false.
    const bool on = response(document).childText(kEqDrcTagName) == kOn;
    applyOnMainQueue([target = speakerOf(speaker), on] {
        // This handler has its own block because applyTone takes a setter for an int and this
        // value is a bool.
        if (const auto equalizer = equalizerOf(target))
            equalizer->setDrc(on);
    });
    postNotificationName(kUICEQDrcNotification, speaker);
}

void ZQUICEQDrc::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                const Speaker &speaker)
{
    refuse(*this, kUICEQDrcNotification, document, speaker);
}

void ZQUICEQMode::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                 const Speaker &speaker)
{
    // One answer carries the four tone settings together. They are parsed up front and stored in a
    // single block, so observers get one notification instead of four.
    const qm::XmlElement answer = response(document);
    const int bass = intOf(answer, kEqBassTagName);
    const int treble = intOf(answer, kEqTrebleTagName);
    const int balance = intOf(answer, kEqBalanceTagName);
    // Must follow the same rule as the single DRC answer above, or the two would disagree about
    // the same text.
    const bool drc = answer.childText(kEqDrcTagName) == kOn;
    applyOnMainQueue([target = speakerOf(speaker), bass, treble, balance, drc] {
        if (const auto equalizer = equalizerOf(target)) {
            equalizer->setBass(bass);
            equalizer->setTreble(treble);
            equalizer->setBalance(balance);
            equalizer->setDrc(drc);
        }
    });
    postNotificationName(kUICEQModeNotification, speaker);
}

void ZQUICEQMode::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                 const Speaker &speaker)
{
    refuse(*this, kUICEQModeNotification, document, speaker);
}

// ---- connection mode, channel levels, sound feedback

void ZQUICAcmMode::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                  const Speaker &speaker)
{
    const QString mac = response(document).childText(kAudioSourceMacTagName);
    // An empty address names no device: it must not pick a source whose address is unknown.
    if (mac.isEmpty())
        return;
    // The AV sources are what earlier answers left: read them in the block, which posts itself.
    applyOnMainQueue([target = speakerOf(speaker), mac, name = notificationKeyFromMethodName(method), speaker] {
        if (!target)
            return;
        // The first source with the reported address wins. If none matches, the loop ends without
        // a change: the current source stays and nothing is posted.
        for (const auto &source : target->AVSources()) {
            // The addresses are compared as plain text, so a difference in letter case or
            // separators counts as a different device. Null entries in the list are skipped.
            if (!source || source->deviceMACAddr() != mac)
                continue;
            const auto info = target->remoteDeviceInfo();
            // The source is made current before its two flags are set, and the post comes last, so
            // observers find both the switch and the flags in place.
            target->setConnectionSource(source);
            // Both flags are written on each match, so a value left from an earlier connection is
            // cleared. Without device info both become false.
            source->setZQQuorvin(info && info->mxSpeakerType() == 3);
            // An unset speaker type is read as 0, which is not 2, so it yields false like a
            // different type.
            source->setZQSoundBar(info && info->speakerType().value_or(0) == 2);
            ZQNowPlaying::post(name, speaker);
            // Leaves the loop right after the switch, which limits one answer to one source and
            // one notification.
            return;
        }
    });
}

// A refusal leaves the current source as it is, with neither a log entry nor a notification.
void ZQUICAcmMode::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                  const Speaker &speaker)
{
}

void ZQUICChVolMultich::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                       const Speaker &speaker)
{
    const int level = intOf(response(document), kZQChannelVolumeTagName);
    // As with the source switch, the key is computed before the block runs, and the post is made
    // from inside it.
    applyOnMainQueue([target = speakerOf(speaker), level, name = notificationKeyFromMethodName(method), speaker] {
        if (!target)
            return;
        // The speaker's own level is stored even when it has no surround info; the copy in the
        // surround info and the notification depend on that info being there. A speaker without it
        // thus changes its level silently.
        target->setChannelVolume(level);
        if (const auto surround = target->surroundInfo()) {
            surround->setChannelVolume(level);
            ZQNowPlaying::post(name, speaker);
        }
    });
}

void ZQUICTesttoneChVolMultich::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                               const Speaker &speaker)
{
    // The test tone's level is not read from the answer or stored; observers learn just that the
    // speaker accepted it.
    postNotificationName(kUICTesttoneChVolMultichNotification, speaker);
}

void ZQUICAudioUI::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                  const Speaker &speaker)
{
    // Follows the same exact match as the DRC switch, so a missing element turns the stored
    // feedback off.
    const bool on = response(document).childText(kAudioUITagName) == kOn;
    applyOnMainQueue([target = speakerOf(speaker), on] {
        if (target)
            target->setSoundFeedback(on);
    });
    // Posted outside the block, so it goes out even if the speaker is no longer there to take the
    // value.
    postNotificationName(kUICSoundFeedbackNotification, speaker);
}

void ZQUICAudioUI::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                  const Speaker &speaker)
{
    // The stored setting stays as it was and nothing is posted. The speaker can be null here, in
    // which case the log line ends with an empty name.
    qm::log(QStringLiteral("Failed to Get/Set audio ui. Speaker name : %1").arg(speaker ? speaker->name() : QString()));
}
