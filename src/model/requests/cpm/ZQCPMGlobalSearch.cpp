/*
 * Collects one service's answer to a search across services and merges its rows into the shared
 * results. The document is read into rows or texts first; a main-queue block then checks that the
 * answering speaker is the selected one before it changes or announces anything. Answers from
 * other speakers are logged and dropped. A refusal goes through the same check and can also move
 * 7digital's root element before the failure is announced.
 */
#include "model/requests/cpm/ZQCPMGlobalSearch.h"

#include "model/ZQRequestConstants.h"
#include "model/ZQSpeakerLink.h"
#include "model/content/ZQGlobalSearchManager.h"
#include "model/requests/ZQNowPlaying.h"
#include "model/requests/ZQSourceLookup.h"
#include "model/sources/ZQServiceCPMSources.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/TextValue.h"

// Compares the link objects themselves, not their names. Without a directory or a selection the
// result is false, even for a null speaker, because the selection is tested before the comparison.
bool ZQGlobalSearchAnswerIsFromSearchedSpeaker(const std::shared_ptr<ZQSpeakerLink> &speaker)
{
    ZQSpeakerDirectory *directory = ZQSpeakerDirectory::shared();
    const auto selected = directory ? directory->selectedSpeaker() : nullptr;
    if (selected && selected == speaker)
        return true;
    qm::log(QStringLiteral("Global search answer of a speaker not searched, ignored: %1")
                .arg(speaker ? speaker->name() : QString()));
    return false;
}

namespace {

// The tag of the enclosing list and the tag of its rows, kept together so that both always belong
// to the same kind.
struct KindElements
{
    QLatin1String list;
    QLatin1String item;
};

KindElements elementsForKind(const QString &kind)
{
    if (kind == kCPMSongItemTagName)
        return {kCPMSongsListTagName, kCPMSongItemTagName};
    if (kind == kCPMArtistItemTagName)
        return {kCPMArtistsListTagName, kCPMArtistItemTagName};
    if (kind == kCPMAlbumItemTagName)
        return {kCPMAlbumsListTagName, kCPMAlbumItemTagName};
    if (kind == kCPMStationItemTagName)
        return {kCPMStationsListTagName, kCPMStationItemTagName};
    // Any other kind, an empty one included, is read as a menu. The caller recognises this case by
    // the menu item tag.
    return {kCPMMenuListTagName, kCPMMenuItemTagName};
}

} // namespace

void ZQCPMGlobalSearch::positiveResponseWithMethodNameGlobalSearch(const QString &, const qm::XmlDocument &document,
                                                                   const Speaker &speaker)
{
    const qm::XmlElement answer = document.root().firstChild(kAsyncResponseTagName);
    const QString kind = ZQNowPlaying::oneLine(answer, kCPMCategoryTagName);
    const QString service = ZQNowPlaying::oneLine(answer, kCpnameTagName);
    const KindElements names = elementsForKind(kind);
    const bool knownKind = names.item != kCPMMenuItemTagName;
    ZQGlobalSearchManager::Items rows;
    for (const qm::XmlElement &element : answer.firstChild(names.list).children(names.item)) {
        auto row = std::make_shared<ZQMusicItem>();
        row->setTitle(ZQNowPlaying::oneLine(element, kCPMTitleTagName));
        row->setArtist(ZQNowPlaying::oneLine(element, kCPMDetailsItemTagName));
        row->setAlbumThumbnailResource(element.childText(kCPMThumbnailTagName));
        row->setMediaId(element.childText(kCPMMediaIdTagName));
        // A menu's rows cannot take the kind as their type, so they start as audio items.
        QString type = knownKind ? kind : QString(kAudioMusicItemType);
        // A row that can be played but not browsed becomes a station whatever its kind: an album
        // with browsing off and playback on is typed as a station, while one with browsing on
        // stays an album.
        if (!qm::boolValue(element.childText(kCPMBrowsingAvailableTagName))
            && qm::boolValue(element.childText(kCPMPlaybackAvailableTagName)))
            type = kCPMStationItemTagName;
        row->setType(type);
        rows.append(row);
    }
    applyOnMainQueue([speaker, kind, service, rows] {
        // Checked inside the block, not before queueing, because the selection may change in
        // between.
        if (!ZQGlobalSearchAnswerIsFromSearchedSpeaker(speaker))
            return;
        // An answer without rows leaves the results untouched but is still announced below.
        if (!rows.isEmpty())
            ZQGlobalSearchManager::mergeFirstAnswers(ZQGlobalSearchManager::sharedInstance().globalSearchCPResultDict(),
                                                     kind, {{service, rows}});
        qm::NotificationCenter::defaultCenter().post(kGlobalSearchResultDidChangeNotification);
    });
}

void ZQCPMGlobalSearch::negativeResponseWithMethodNameGlobalSearch(const QString &, const qm::XmlDocument &document,
                                                                   const Speaker &speaker)
{
    const qm::XmlElement answer = document.root().firstChild(kAsyncResponseTagName);
    const QString root = answer.childText(kCPMRootTagName);
    const QString message = ZQNowPlaying::unescaped(answer, kErrorMessageTagName);
    const auto owner = ZQNowPlaying::speakerOf(speaker);
    applyOnMainQueue([speaker, owner, root, message] {
        if (!ZQGlobalSearchAnswerIsFromSearchedSpeaker(speaker))
            return;
        // Only 7digital's own source has these roots.
        const auto digital =
            owner ? std::dynamic_pointer_cast<ZQ7digitalCPMSource>(ZQSourceLookup::serviceWithIdentifier(*owner, ZQSourceID7digital))
                  : nullptr;
        // Null without an owner, without the service or with a source of another type; then only
        // the notifications follow. Home sets 0, store 1 and search 2, and any other root leaves
        // the element as it was. This comes before the posts, so observers find the new root.
        if (digital) {
            if (root == kCPM7DigitalRootHome)
                digital->setRootElement(0);
            else if (root == kCPM7DigitalRootSearch)
                digital->setRootElement(2);
            else if (root == kCPM7DigitalRootStore)
                digital->setRootElement(1);
        }
        auto &centre = qm::NotificationCenter::defaultCenter();
        // Both are posted for every refusal from the selected speaker, as the service name is not
        // looked at. Only the first carries the speaker and the message.
        centre.post(kCPM7DigitalRadioListErrorNotification, speakerObject(speaker), {{kZQErrorMessageKey, message}});
        centre.post(kGlobalSearchResultDidFailedNotification);
    });
}
