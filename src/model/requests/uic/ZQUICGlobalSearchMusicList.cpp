/*
 * Files one media server's answer to a global search in the shared search store and announces the
 * result. The install methods hand the two static response methods to the base class, which is why
 * these receive the handler as an argument. A positive answer is copied into plain rows first; a
 * main-queue block then checks the speaker, finds the server's name, builds the items, files them
 * and posts. The source lists at the top serve that name lookup.
 */
#include "model/requests/uic/ZQUICGlobalSearchMusicList.h"

#include "model/ZQRequestConstants.h"
#include "model/content/ZQGlobalSearchManager.h"
#include "model/requests/ZQNowPlaying.h"
#include "model/requests/cpm/ZQCPMGlobalSearch.h"
#include "model/sources/ZQDMSSource.h"
#include "model/sources/ZQLocalSource.h"
#include "model/sources/ZQSourceSet.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/NotificationCenter.h"

void ZQUICGlobalSearchMusicList::install()
{
    ZQUICBaseHandler::setGlobalSearchMusicList(&ZQUICGlobalSearchMusicList::positiveResponseDMSWithMethodName,
                                               &ZQUICGlobalSearchMusicList::negativeResponseDMSWithMethodName);
}

void ZQUICGlobalSearchMusicList::installUnlessSet()
{
    ZQUICBaseHandler::setGlobalSearchMusicListUnlessSet(&ZQUICGlobalSearchMusicList::positiveResponseDMSWithMethodName,
                                                        &ZQUICGlobalSearchMusicList::negativeResponseDMSWithMethodName);
}

QList<std::shared_ptr<ZQSource>> ZQUICGlobalSearchMusicList::devicesSourceForCurrentSpeaker()
{
    ZQSpeakerDirectory *directory = ZQSpeakerDirectory::shared();
    // A missing directory, no selection, or a selected object that is no ZQSpeaker all end as null
    // here and give an empty list below.
    const auto selected = std::dynamic_pointer_cast<ZQSpeaker>(directory ? directory->selectedSpeaker() : nullptr);
    const auto set = selected ? selected->dmsSources() : nullptr;
    if (!set)
        return {};
    const QString mine = ZQLocalSource::sharedLocalSource()->identifier();
    QList<std::shared_ptr<ZQSource>> servers;
    // Without an identifier of its own this computer can't be told apart, so the test is skipped
    // and every non-null source is kept.
    for (const auto &source : set->allSources())
        if (source && (mine.isEmpty() || source->identifier() != mine))
            servers.append(source);
    return servers;
}

QList<std::shared_ptr<ZQSource>> ZQUICGlobalSearchMusicList::getSourcesList()
{
    QList<std::shared_ptr<ZQSource>> sources{ZQLocalSource::sharedLocalSource()};
    sources.append(devicesSourceForCurrentSpeaker());
    return sources;
}

void ZQUICGlobalSearchMusicList::positiveResponseDMSWithMethodName(ZQBaseHandler &handler, const QString &,
                                                                   const qm::XmlDocument &document,
                                                                   const Speaker &speaker)
{
    const qm::XmlElement response = ZQNowPlaying::response(document);
    const QString udn = response.childText(kDeviceUdnTagName);
    const QString category = response.childText(kDeviceCategoryTagName);
    const QString listCount = response.childText(kListCountTagName);
    const QString totalCount = response.childText(kListTotalCountTagName);
    const QString sourceName = response.childText(kSourceNameTagName);
    // Read from the document's root, unlike the other fields, which come from the response
    // element.
    const QString user = document.root().childText(kUserIdentifierTagName);

    // Holds copies of the texts, so the queued block doesn't depend on the document. The object id
    // is an attribute of the row's element, the other four are child elements.
    struct Row
    {
        QString title, artist, album, thumbnail, objectId;
    };
    QList<Row> rows;
    for (const qm::XmlElement &music : response.firstChild(kCPMMusicListItemTagName).children(kMusicTagName))
        rows.append({music.childText(kCPMTitleTagName), music.childText(kCPMArtistTagName),
                     music.childText(kCPMAlbumTagName), music.childText(kThumbnailTagName),
                     music.attribute(kCPMObjectIdTagName)});

    // The server's name and the store are read and written where the sources are current.
    handler.applyOnMainQueue([speaker, udn, category, listCount, totalCount, sourceName, user, rows] {
        // Tested when the block runs, since the selection may have changed after the answer came
        // in. An answer that fails the test is neither stored nor announced.
        if (!ZQGlobalSearchAnswerIsFromSearchedSpeaker(speaker))
            return;
        // Stays in use when no known source has the answer's device identifier.
        QString serverName = sourceName;
        // The last known source of that identifier names the server.
        for (const auto &source : getSourcesList())
            if (source && source->identifier() == udn)
                serverName = source->name();
        // Makes a new item on each call, so a found artist or album and the song behind it are
        // separate objects that can differ in title and type. It captures by reference, which
        // holds only because it is used within this block.
        const auto base = [&](const Row &row) {
            auto item = std::make_shared<ZQMusicItem>();
            item->setArtist(row.artist);
            item->setAlbum(row.album);
            item->setAlbumThumbnailResource(row.thumbnail);
            item->setItemId(row.objectId);
            item->setListCount(listCount);
            item->setUserIdentifier(user);
            item->setDeviceUdn(udn);
            // The item's time stamp carries the answer's total count, next to the list count set
            // above.
            item->setTimeStamp(totalCount);
            item->setCpname(ZQSourceIDDevices);
            return item;
        };
        ZQGlobalSearchManager::Items results;
        ZQGlobalSearchManager::ItemsByName byArtist;
        ZQGlobalSearchManager::ItemsByName byAlbum;
        // In an artist search, a row with title "T", artist "A" and album "B" gives a result
        // titled "A" and a song titled "T" filed under "A". An album search files that song under
        // "B", and a title search gives the song alone.
        for (const Row &row : rows) {
            auto item = base(row);
            if (category == kMusicItemsSearchQueryCategoryTitle) {
                item->setTitle(row.title);
                item->setType(kCPMSongItemTagName);
            } else if (category == kMusicItemsSearchQueryCategoryArtist) {
                item->setTitle(row.artist);
                item->setType(kCPMArtistItemTagName);
            } else if (category == kMusicItemsSearchQueryCategoryAlbum) {
                item->setTitle(row.album);
                item->setType(kCPMAlbumItemTagName);
            }
            results.append(item);
            if (category == kMusicItemsSearchQueryCategoryArtist || category == kMusicItemsSearchQueryCategoryAlbum) {
                auto song = base(row);
                song->setTitle(row.title);
                // The content id of a drill-down song carries the server's name; the items in
                // results are filed under that name instead.
                song->setContentId(serverName);
                song->setType(kCPMSongItemTagName);
                auto &filed = category == kMusicItemsSearchQueryCategoryArtist ? byArtist[row.artist] : byAlbum[row.album];
                // Prepending turns the order round: rows S1, S2, S3 of one artist end up as S3,
                // S2, S1.
                filed.prepend(song);
            }
        }
        ZQGlobalSearchManager &store = ZQGlobalSearchManager::sharedInstance();
        // An answer without rows leaves the store untouched but is still announced below.
        if (!results.isEmpty()) {
            // Title results are filed under the song type's name, artist and album results under
            // the category as received.
            const QString kind = category == kMusicItemsSearchQueryCategoryTitle ? QString(kCPMSongItemTagName) : category;
            ZQGlobalSearchManager::mergeFirstAnswers(store.globalSearchDMSResultDict(), kind, {{serverName, results}});
            // An album answer leaves byArtist empty, and an artist answer byAlbum. Without these
            // two tests, each would overwrite the other kind's songs with an empty map.
            if (!byArtist.isEmpty())
                store.globalSearchDMSInnerArtistResultDict().insert(kZQGlobalSearchInnerArtistKey, byArtist);
            if (!byAlbum.isEmpty())
                store.globalSearchDMSInnerAlbumsResultDict().insert(kZQGlobalSearchInnerAlbumsKey, byAlbum);
        }
        // Posted inside the block, after filing, so an observer that reads the store finds this
        // answer's rows in it.
        qm::NotificationCenter::defaultCenter().post(kGlobalSearchResultDidChangeNotification);
    });
}

void ZQUICGlobalSearchMusicList::negativeResponseDMSWithMethodName(ZQBaseHandler &handler, const QString &,
                                                                   const qm::XmlDocument &, const Speaker &speaker)
{
    // The speaker is tested on the main queue here too, so a refusal from a speaker no longer
    // searched doesn't end the current search. The store isn't changed.
    handler.applyOnMainQueue([speaker] {
        if (ZQGlobalSearchAnswerIsFromSearchedSpeaker(speaker))
            qm::NotificationCenter::defaultCenter().post(kGlobalSearchResultDidFailedNotification);
    });
}
