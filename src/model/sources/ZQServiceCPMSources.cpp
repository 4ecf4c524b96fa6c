/*
 * Turns calls on the service sources into speaker commands: a kCPM template plus its values in the
 * order of the template's slots, so reordering a value list changes its meaning. Browse and preset
 * calls return nothing; they just send the request. Likes go through sendToSelectedSpeaker, the
 * rest mostly through sendToSpeaker, while playing a preset or creating a station names its target
 * speaker explicitly. TuneIn and 8tracks change the browsing steps they need and inherit the
 * others.
 */
#include "model/sources/ZQServiceCPMSources.h"

#include "model/ZQRequestConstants.h"
#include "model/ZQSpeakerAction.h"
#include "model/ZQSpeakerLink.h"
#include "platform/Log.h"

ZQBrowsingCPMSource::ZQBrowsingCPMSource(const QString &name, const QString &identifier, bool categoryRoot)
    : ZQCPMSource(name, identifier)
{
    setCategoryRoot(categoryRoot);
}

void ZQBrowsingCPMSource::browseMainFromIndex(quint64 start, quint64 count, const QString &browseMode)
{
    sendToSpeaker(kCPMGetCurrentRadioList, {number(start), number(count), browseMode});
}

void ZQBrowsingCPMSource::selectRadioListWithContentId(const QString &contentId, quint64 start, quint64 count,
                                                       const QString &browseMode)
{
    sendToSpeaker(kCPMGetSelectRadioList, {contentId, number(start), number(count), browseMode});
}

void ZQBrowsingCPMSource::selectUpperRadioListFromIndex(quint64 start, quint64 count, const QString &browseMode)
{
    sendToSpeaker(kCPMGetUpperRadioList, {number(start), number(count), browseMode});
}

void ZQBrowsingCPMSource::getPresetListFromIndex(quint64 start, quint64 count)
{
    sendToSpeaker(kCPMGetPresetList, {number(start), number(count)});
}

void ZQBrowsingCPMSource::savePreset()
{
    sendToSpeaker(kCPMSetSavePreset);
}

QString ZQBrowsingCPMSource::presetMoveKind(int32_t typeA, int32_t typeB)
{
    // Packs the two types into one number, A in the tens: 0 and 1 give 1, 1 and 1 give 11, 1 and 0
    // give 10. Two zeros and unlisted pairs fall to kind 0. The packing is unambiguous while both
    // types are single digits.
    switch (typeA * 10 + typeB) {
    case 1:
        return QStringLiteral("1");
    case 11:
        return QStringLiteral("2");
    case 10:
        return QStringLiteral("3");
    default:
        return QStringLiteral("0");
    }
}

void ZQBrowsingCPMSource::swapPreset(const std::shared_ptr<ZQTuneInPresetItem> &a,
                                     const std::shared_ptr<ZQTuneInPresetItem> &b)
{
    if (!a || !b)
        return;
    // The order of the two presets matters: types 0 and 1 send kind 1, the reverse sends kind 3.
    sendToSpeaker(kCPMSetMovePreset, {a->contentId(), b->contentId(), presetMoveKind(a->presetType(), b->presetType())});
}

void ZQBrowsingCPMSource::removePreset(const std::shared_ptr<ZQMusicItem> &preset)
{
    if (preset)
        sendToSpeaker(kCPMSetRemovePreset, {preset->mediaId()});
}

void ZQBrowsingCPMSource::removePresetByContentID(const QString &identifier)
{
    sendToSpeaker(kCPMSetRemovePreset, {identifier});
}

void ZQBrowsingCPMSource::removePresetList(const Items &presets)
{
    // Wrapped as markup because the items are already in that form; a plain value would have its
    // tags escaped.
    sendToSpeaker(kCPMSetRemovePresetList, {TemplateValue::markup(itemsMarkup(presets))});
}

void ZQBrowsingCPMSource::playPreset(const std::shared_ptr<ZQTuneInPresetItem> &preset)
{
    playPreset(preset, speaker());
}

void ZQBrowsingCPMSource::playPreset(const std::shared_ptr<ZQTuneInPresetItem> &preset,
                                     const std::shared_ptr<ZQSpeakerLink> &target)
{
    if (!preset || !target)
        return;
    sendPlayRequest({kCPMSetPlayPreset, {preset->contentId(), QString::number(preset->presetType())}, std::nullopt, target});
}

void ZQTuneInCPMSource::browseMainFromIndex(quint64 start, quint64 count, const QString &browseMode)
{
    sendToSpeaker(kCPMBrowseMainTuneIn, {number(start), number(count), browseMode});
}

void ZQTuneInCPMSource::selectRadioListWithContentId(const QString &contentId, quint64 start, quint64 count,
                                                     const QString &)
{
    // TuneIn's select command has no slot for a browse mode, so the argument is dropped.
    sendToSpeaker(kCPMGetSelectRadioListTuneIn, {contentId, number(start), number(count)});
}

void ZQTuneInCPMSource::selectUpperRadioListFromIndex(quint64 start, quint64 count, const QString &browseMode)
{
    sendToSpeaker(kCPMGetUpperRadioListTuneIn, {number(start), number(count), browseMode});
}

void ZQ8tracksCPMSource::selectUpperRadioListFromIndex(quint64 start, quint64 count, const QString &browseMode)
{
    // The status on the selected speaker is cleared before the request goes out. Without a
    // directory or a selection this step is skipped and the request is still sent.
    if (ZQSpeakerDirectory *directory = ZQSpeakerDirectory::shared())
        if (const auto selected = directory->selectedSpeaker())
            selected->setCurrentRadioListStatus(false);
    ZQBrowsingCPMSource::selectUpperRadioListFromIndex(start, count, browseMode);
}

void ZQWispMusicCPMSource::setLikeStatus(bool like)
{
    sendLikeStatus(like);
    // A dislike is followed by the play/pause action on the source's own speaker, while the rating
    // itself went to the selected one; a like stops after the rating.
    if (!like)
        if (const auto target = speaker())
            target->sendPlayPauseAction();
}

QString ZQMurfieCPMSource::iconName() const
{
    // The inherited signature is const but sending is not, hence the cast; it relies on the source
    // not being created as a const object.
    const_cast<ZQMurfieCPMSource *>(this)->sendToSpeaker(kCPMGetCpSubMenu);
    return QStringLiteral("icon_s_service_murfie");
}

void ZQMurfieCPMSource::browseMainFromIndex(quint64 start, quint64 count, int32_t sortType, int32_t sortOrder)
{
    sendToSpeaker(kCPMBrowseMainSorted,
                  {number(start), number(count), QString::number(sortType), QString::number(sortOrder)});
}

void createStationFromItem(ZQCPMSource &source, const std::shared_ptr<ZQMusicItem> &item)
{
    if (!item)
        return;
    const auto target = source.speaker();
    if (!target)
        return;
    ZQSpeakerAction::startActionWithTemplate(kCPMSetCreateNewStation, {item->contentId()}, target);
    const QString playing = target->nowPlayingMediaId();
    // The action is skipped when the item is known to be playing already. Two empty ids would
    // compare equal, so an empty id on either side counts as not playing and the action is sent.
    if (item->mediaId().isEmpty() || playing.isEmpty() || item->mediaId() != playing)
        target->sendPlayPauseAction();
}

void ZQPandoraCPMSource::browseMainFromIndex(quint64 start, quint64 count, int32_t sortType, int32_t sortOrder)
{
    sendToSpeaker(kCPMBrowseMainSorted,
                  {number(start), number(count), QString::number(sortType), QString::number(sortOrder)});
}

void ZQPandoraCPMSource::setLikeStatus(bool like)
{
    sendToSelectedSpeaker(kCPMSetLikeStatus, {like ? QStringLiteral("1") : QStringLiteral("0")});
    if (!like)
        if (const auto target = speaker())
            target->sendPlayPauseAction();
}

void ZQPandoraCPMSource::deleteStation(const Items &stations)
{
    if (stations.isEmpty()) {
        qm::log("No station to delete: ignored");
        return;
    }
    // One station goes by content id, two or more go as a markup list under another command. A
    // single null entry sends nothing.
    if (stations.size() == 1) {
        if (stations.first())
            sendToSpeaker(kCPMSetDeleteStation, {stations.first()->contentId()});
        return;
    }
    sendToSpeaker(kCPMSetDeleteStations, {TemplateValue::markup(itemsMarkup(stations))});
}

std::shared_ptr<ZQSpeakerLink> ZQAmazonCPMSource::selectedSpeaker() const
{
    ZQSpeakerDirectory *directory = ZQSpeakerDirectory::shared();
    return directory ? directory->selectedSpeaker() : nullptr;
}
