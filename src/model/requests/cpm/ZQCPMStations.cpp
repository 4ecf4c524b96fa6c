/*
 * Handles answers about presets, station details, Pandora's genre stations, and creating and
 * deleting stations. Lists are first parsed into items that nobody else holds yet; a main-queue
 * block then finds the source on the speaker and hands them over, and the notification is
 * requested last. The two preset handlers share presetListAnswer and presetListRefused and differ
 * in the source identifier and in the text that marks a speaker preset. Station details are
 * written to no source and travel inside the notification, while the creation and deletion
 * handlers just translate an answer into notifications.
 */
#include "model/requests/cpm/ZQCPMStations.h"

#include "model/ZQRequestConstants.h"
#include "model/content/ZQMixedMusicItem.h"
#include "model/requests/ZQNowPlaying.h"
#include "model/requests/ZQSourceLookup.h"
#include "model/sources/ZQServiceCPMSources.h"
#include "platform/NotificationCenter.h"

using namespace ZQNowPlaying;

namespace {

using Presets = QList<std::shared_ptr<ZQTuneInPresetItem>>;

// One answer's presets, split by kind. Each preset lands in exactly one of the two lists, and both
// keep the document's order.
struct PresetLists
{
    Presets speaker;
    Presets favorites;
};

// The presets of the first "presetlist", in document order.
PresetLists readPresets(const qm::XmlElement &values, const QString &speakerKind)
{
    PresetLists lists;
    for (const qm::XmlElement &preset : values.firstChild(kCPMPresetListTagName).children(kCPMPresetTagName)) {
        auto item = std::make_shared<ZQTuneInPresetItem>();
        // Title and description go through oneLine; the ids and the thumbnail address below are
        // stored just as childText returns them.
        item->setTitle(oneLine(preset, kCPMTitleTagName));
        item->setArtist(oneLine(preset, kCPMDescriptionTagName));
        item->setAlbumThumbnailResource(preset.childText(kCPMThumbnailTagName));
        item->setContentId(preset.childText(kCPMContentIdTagName));
        item->setMediaId(preset.childText(kCPMMediaIdTagName));
        // Whatever does not match the caller's speaker kind counts as a favorite, an unknown kind
        // included. The preset type has to agree with the list: 1 for speaker presets, 0 for
        // favorites. Of three presets where just the second matches, the speaker list gets one
        // item and the favorites get the first and third.
        if (preset.childText(kCPMKindTagName) == speakerKind) {
            item->setPresetType(1);
            lists.speaker.append(item);
        } else {
            item->setPresetType(0);
            lists.favorites.append(item);
        }
    }
    return lists;
}

// The two list types do not convert into each other as a whole, so the pointers are appended one
// by one. The presets themselves are shared, not copied.
ZQBrowsingCPMSource::PresetItems asItems(const Presets &presets)
{
    ZQBrowsingCPMSource::PresetItems items;
    for (const auto &preset : presets)
        items.append(preset);
    return items;
}

// Common path of an accepted preset list: parse, ask the speaker for its radio information, queue
// the hand-over to the source, then request the notification. The handler is passed in because
// queueing and posting go through it.
void presetListAnswer(ZQBaseHandler &handler, const QString &method, const qm::XmlDocument &document,
                      const ZQBaseHandler::Speaker &speaker, const QString &sourceIdentifier, const QString &speakerKind)
{
    const qm::XmlElement values = response(document);
    const PresetLists lists = readPresets(values, speakerKind);
    // Asked for whenever there is a speaker, whether or not the source is found later.
    if (const auto target = speakerOf(speaker))
        target->performActionWithTemplateAndParams(kCPMGetRadioInfo);
    // The block holds the speaker and copies of the lists, so it depends on neither the document
    // nor the caller's reference. A missing speaker is sorted out inside, together with a missing
    // source.
    handler.applyOnMainQueue([target = speakerOf(speaker), sourceIdentifier, lists] {
        const auto source = target ? ZQSourceLookup::serviceWithIdentifier(*target, sourceIdentifier) : nullptr;
        if (!source)
            return;
        // The source's name is not known until the lookup, so the items get it here. The joined
        // list is temporary but holds the same pointers, so the items handed over below carry the
        // name too.
        for (const auto &item : lists.speaker + lists.favorites)
            item->setCpname(source->name());
        // A source without presets (Rdio's plain one) keeps none.
        if (const auto presets = std::dynamic_pointer_cast<ZQBrowsingCPMSource>(source)) {
            presets->setRootElement(0);
            presets->setSpeakerPresets(asItems(lists.speaker));
            presets->setMyFavoritesPresets(asItems(lists.favorites));
        }
    });
    // Sent even when no source was found. The list type is passed on as the speaker's text.
    handler.postNotificationName(handler.notificationKeyFromMethodName(method), speaker,
                                 {{kZQCPMTuneInPresetListTypeMessageKey, values.childText(kCPMPresetListTypeTagName)}});
}

// A refusal resets the root element to 0, as an accepted list does, but leaves the presets already
// in the source untouched.
void presetListRefused(ZQBaseHandler &handler, const qm::XmlDocument &document, const ZQBaseHandler::Speaker &speaker,
                       const QString &sourceIdentifier)
{
    handler.applyOnMainQueue([target = speakerOf(speaker), sourceIdentifier] {
        const auto source = target ? ZQSourceLookup::serviceWithIdentifier(*target, sourceIdentifier) : nullptr;
        // Casting a null source gives null again, so this one test covers a missing speaker, a
        // missing source and a source of a class without presets.
        if (const auto presets = std::dynamic_pointer_cast<ZQBrowsingCPMSource>(source))
            presets->setRootElement(0);
    });
    handler.postNotificationName(kCPMPresetListErrorNotification, speaker,
                                 messageAndCodeInfo(response(document), kCPMErrorCodeTagName));
}

// Gives null when there is no speaker, no Pandora source, or a source of another class, so callers
// need a single test. Both callers use it inside a main-queue block, where the sources are
// current.
std::shared_ptr<ZQPandoraCPMSource> pandoraOf(const std::shared_ptr<ZQSpeaker> &speaker)
{
    return speaker ? std::dynamic_pointer_cast<ZQPandoraCPMSource>(
                         ZQSourceLookup::serviceWithIdentifier(*speaker, ZQSourceIDPandora))
                   : nullptr;
}

} // namespace

// ---- preset lists

void ZQCPMPresetList::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                     const Speaker &speaker)
{
    presetListAnswer(*this, method, document, speaker, ZQSourceIDTuneIn, kCPMTuneInPresetSpeaker);
}

void ZQCPMPresetList::negativeResponseWithMethodName(const QString &, const qm::XmlDocument &document,
                                                     const Speaker &speaker)
{
    presetListRefused(*this, document, speaker, ZQSourceIDTuneIn);
}

void ZQCPMRdioPresetList::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                         const Speaker &speaker)
{
    presetListAnswer(*this, method, document, speaker, ZQSourceIDRdio, kCPMRdioPresetSpeaker);
}

void ZQCPMRdioPresetList::negativeResponseWithMethodName(const QString &, const qm::XmlDocument &document,
                                                         const Speaker &speaker)
{
    presetListRefused(*this, document, speaker, ZQSourceIDRdio);
}

void ZQCPMSavePreset::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &,
                                                     const Speaker &speaker)
{
    // The answer's document is not read: the change concerns the item playing now, and its
    // feedback status goes back to 0.
    writePlayingItem(*this, speaker, [](ZQMusicItem &item) { item.setFeedbackStatus(0); });
    postNotificationName(notificationKeyFromMethodName(method), speaker);
}

void ZQCPMSavePreset::negativeResponseWithMethodName(const QString &, const qm::XmlDocument &document,
                                                     const Speaker &speaker)
{
    postNotificationName(kCPMSavePresetErrorNotification, speaker, messageInfo(response(document)));
}

// ---- one station's details

void ZQCPMStationData::positiveResponseWithMethodName(const QString &, const qm::XmlDocument &document,
                                                      const Speaker &speaker)
{
    const qm::XmlElement values = response(document);
    // The texts as the speaker means them ("&amp;" is "&"): the alarm editor escapes them again
    // for its command, and an address keeps its own "&".
    auto station = std::make_shared<ZQStation>();
    station->setTitle(unescaped(values, kTitleTagName));
    station->setStationDescription(unescaped(values, kDescriptionTagName));
    station->setThumbnail(unescaped(values, kThumbnailTagName));
    station->setStationURL(unescaped(values, kStationURLTagName));
    // The status entry tells success from failure, as both use this notification. The station
    // travels as a shared pointer, so observers that take it out hold the same object.
    postNotificationName(kCPMStationDataNotification, speaker,
                         {{kZQResponseDataStatusKey, QString(kZQResponseDataStatusOk)},
                          {kZQResponseAlarmStationKey, QVariant::fromValue(station)}});
}

void ZQCPMStationData::negativeResponseWithMethodName(const QString &, const qm::XmlDocument &,
                                                      const Speaker &speaker)
{
    // No station entry is sent here, so an observer must check the status before it reads the
    // station.
    postNotificationName(kCPMStationDataNotification, speaker,
                         {{kZQResponseDataStatusKey, QString(kZQResponseDataStatusFail)}});
}

// ---- Pandora's genre stations

void ZQCPMGenreStations::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                        const Speaker &speaker)
{
    const qm::XmlElement values = response(document);
    const QString category = oneLine(values, kCPMCategoryTagName);
    const bool root = values.firstChild(kCPMCategoryTagName).attribute(kCPMIsRootAttributeName) == QLatin1String("1");
    // The root element depends on both the flag and the name: the root category equal to
    // kCPMPandoraStations gives 0, the root one equal to kCPMPandoraSearch gives 2, the rest 1. A
    // category with one of these names but without the root flag "1" therefore stays at 1.
    int32_t element = 1;
    if (root && category == kCPMPandoraStations)
        element = 0;
    else if (root && category == kCPMPandoraSearch)
        element = 2;
    ZQCPMSource::Items stations;
    for (const qm::XmlElement &entry : values.firstChild(kCPMMenuListTagName).children(kCPMMenuItemTagName)) {
        auto item = std::make_shared<ZQMusicItem>();
        item->setTitle(oneLine(entry, kCPMTitleTagName));
        item->setContentId(entry.childText(kCPMContentIdTagName));
        // The type is set to the container constant for each entry; it is not read from the
        // answer.
        item->setType(kContainerMusicItemType);
        stations.append(item);
    }
    // The Pandora source is the one written, whichever source asked.
    applyOnMainQueue([target = speakerOf(speaker), category, root, element, stations] {
        // All four values are set in one block, so other main-queue work never sees the new
        // category next to the old station list.
        if (const auto pandora = pandoraOf(target)) {
            pandora->setCategoryName(category);
            pandora->setCategoryRoot(root);
            pandora->setRootElement(element);
            pandora->setCurrentRadioList(stations);
        }
    });
    postNotificationName(notificationKeyFromMethodName(method), speaker);
}

void ZQCPMGenreStations::negativeResponseWithMethodName(const QString &, const qm::XmlDocument &document,
                                                        const Speaker &speaker)
{
    const qm::XmlElement values = response(document);
    // A refusal that names no category is dropped whole: the source keeps its state and no error
    // is posted.
    if (values.firstChild(kCPMCategoryTagName).isNull())
        return;
    const QString category = oneLine(values, kCPMCategoryTagName);
    applyOnMainQueue([target = speakerOf(speaker), category] {
        if (const auto pandora = pandoraOf(target)) {
            // The root flag and the station list keep their values. The root element becomes 1
            // whatever the category, so a refused kCPMPandoraSearch gives 1 where an accepted root
            // one gives 2.
            pandora->setCategoryName(category);
            pandora->setRootElement(1);
        }
    });
    postNotificationName(kCPMGenreStationsErrorNotification, speaker, messageInfo(values));
}

// ---- creating and deleting stations

void ZQCPMTidalCreateStation::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &,
                                                             const Speaker &speaker)
{
    postNotificationName(notificationKeyFromMethodName(method), speaker);
}

void ZQCPMTidalCreateStation::negativeResponseWithMethodName(const QString &, const qm::XmlDocument &document,
                                                             const Speaker &speaker)
{
    // The item change is announced before the error, so keep this order for observers of both. The
    // error carries the message without a code.
    postNotificationName(kMusicItemDidChangeNotification, speaker);
    postNotificationName(kCPMCreateStationStatusErrorNotification, speaker, messageInfo(response(document)));
}

void ZQCPMCreateStationStatus::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &,
                                                              const Speaker &speaker)
{
    postNotificationName(notificationKeyFromMethodName(method), speaker);
}

void ZQCPMCreateStationStatus::negativeResponseWithMethodName(const QString &, const qm::XmlDocument &document,
                                                              const Speaker &speaker)
{
    postNotificationName(kMusicItemDidChangeNotification, speaker);
    // Shares its error key with the Tidal handler above but adds the error code, so an observer of
    // this key cannot count on a code being there.
    postNotificationName(kCPMCreateStationStatusErrorNotification, speaker,
                         messageAndCodeInfo(response(document), kCPMErrorCodeTagName));
}

void ZQCPMDeleteStationStatus::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &,
                                                              const Speaker &speaker)
{
    postNotificationName(notificationKeyFromMethodName(method), speaker);
}

void ZQCPMDeleteStationStatus::negativeResponseWithMethodName(const QString &, const qm::XmlDocument &document,
                                                              const Speaker &speaker)
{
    // Unlike a refused creation, a refused deletion announces no item change.
    postNotificationName(kCPMDeleteStationStatusErrorNotification, speaker, messageInfo(response(document)));
}
