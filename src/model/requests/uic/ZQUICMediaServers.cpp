/*
 * Turns the speaker's answers about media servers into source sets, music lists and notifications.
 * The server list answer builds a fresh ZQSourceSet and gives it to the speaker; later answers
 * name a server by its "device_udn", which serverListOf looks up on the speaker to build their
 * lists. That lookup and all changes to collections or the queue happen inside the main-queue
 * block. Browse and search pages are filed with their server and announced by key, while queue and
 * play list answers post the list object itself. Failures are posted under the same name as
 * successes.
 */
#include "model/requests/uic/ZQUICMediaServers.h"

#include "model/ZQRequestConstants.h"
#include "model/requests/ZQMusicList.h"
#include "model/requests/ZQNowPlaying.h"
#include "model/requests/ZQSourceLookup.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/TextValue.h"

#include <QUrl>

#include <algorithm>

namespace {

QString userIdentifierOf(const qm::XmlDocument &document)
{
    // The user identifier sits beside the response element, directly under the root, so it has to
    // be read from the document and not from the response.
    return document.root().childText(kUserIdentifierTagName);
}

QVariantMap status(bool ok)
{
    // The starting map for the answers that report a result; callers add their own keys to it.
    return {{kZQResponseDataStatusKey, QString(ok ? kZQResponseDataStatusOk : kZQResponseDataStatusFail)}};
}

QUrl iconAddress(const QString &text)
{
    // An empty text becomes a default QUrl, whose isValid() is false, so a server without an icon
    // can be told from one with an address.
    return text.isEmpty() ? QUrl() : QUrl(text);
}

// The music list of a server answer, built with the server the speaker listed under "device_udn"
// (null when it did not list it); read in the answer's block.
struct ServerList
{
    std::shared_ptr<ZQDMSSource> source;
    std::shared_ptr<ZQMusicItemsList> list;
};

ServerList serverListOf(const ZQSpeaker &speaker, const qm::XmlElement &response)
{
    ServerList found;
    // The source has to be found first because the list is built with it. This reads the speaker's
    // state, so call it from a main-queue block.
    found.source = ZQSourceLookup::mediaServerWithIdentifier(speaker, response.childText(kDeviceUdnTagName));
    found.list = ZQMusicList::musicListFromResponseElement(response, found.source);
    return found;
}

// Files the list in its server's collection; the key the views fetch it by, null without a list.
QVariant fileList(const ServerList &found)
{
    // The null QVariant still goes into the info map of the browse and search answers, so their
    // observers must expect a successful status without a usable key.
    if (!found.list)
        return QVariant();
    // Without a known server there is no collection to file the list in; the key is returned all
    // the same.
    if (found.source)
        found.source->musicItemListCollection()->addMusicItemsList(found.list);
    return found.list->key();
}

// What a queue or play list answer posts: the list itself with its position in the whole.
QVariantMap listInfo(const ServerList &found, const qm::XmlElement &response, const QString &user)
{
    // Needs a non-null list: both callers return before this when none was built.
    QVariantMap info = status(true);
    info.insert(kZQResponseUserIdentifierKey, user);
    // Here the key holds the shared pointer to the list, whereas browse and search answers put the
    // list's key under the same name. An observer has to unpack it according to the notification
    // it received.
    info.insert(kZQResponseMusicListIDKey, QVariant::fromValue(found.list));
    info.insert(kZQResponseListTotalCountKey, response.childText(kListTotalCountTagName));
    info.insert(kZQResponseListStartIndexKey, response.childText(kListStartIndexTagName));
    info.insert(kZQResponseListCountKey, response.childText(kListCountTagName));
    return info;
}

} // namespace

// ---- ZQUICDmsList

void ZQUICDmsList::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                  const Speaker &speaker)
{
    // May be null. The set is then built but not stored, and the notification is still posted.
    const auto owner = ZQNowPlaying::speakerOf(speaker);
    const qm::XmlElement response = ZQNowPlaying::response(document);
    const QList<qm::XmlElement> entries = response.firstChild(kDmsListTagName).children(kDmsTagName);
    // The announced total only sizes the set: never more than the servers actually listed.
    const qsizetype capacity = std::clamp<qsizetype>(qm::intValue(response.childText(kListTotalCountTagName)), 0,
                                                     entries.size());
    // A new set is filled here and handed over whole, so the main queue does not see a half-built
    // one and the speaker's current set is untouched until the block runs.
    auto set = ZQSourceSet::sourceSetWithCapacity(capacity);
    for (const qm::XmlElement &dms : entries) {
        auto source = std::make_shared<ZQDMSSource>(dms.childText(kDmsNameTagName), dms.childText(kDmsIdTagName));
        source->setDeviceType(dms.childText(kDeviceTypeTagName));
        source->setThumbnailPNGLarge(iconAddress(dms.childText(kThumbnailPNGLargeTagName)));
        source->setThumbnailJPGLarge(iconAddress(dms.childText(kThumbnailJPGLargeTagName)));
        source->setThumbnailPNGSmall(iconAddress(dms.childText(kThumbnailPNGSmallTagName)));
        source->setThumbnailJPGSmall(iconAddress(dms.childText(kThumbnailJPGSmallTagName)));
        set->insertSource(source);
    }
    if (owner)
        applyOnMainQueue([owner, set] { owner->setDmsSources(set); });
    postNotificationName(notificationKeyFromMethodName(method), speaker);
}

void ZQUICDmsList::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &,
                                                  const Speaker &speaker)
{
    qm::log(QStringLiteral("Function = %1 body is empty.").arg(QLatin1String("ZQUICDmsList::negativeResponseWithMethodName")));
    // Same name as the successful answer and again without info, so observers cannot tell the two
    // apart by the notification. The speaker keeps the set it had.
    postNotificationName(notificationKeyFromMethodName(method), speaker);
}

// ---- ZQUICCurrentDms, ZQUICReturnDms

void ZQUICCurrentDms::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                     const Speaker &speaker)
{
    const qm::XmlElement response = ZQNowPlaying::response(document);
    QVariantMap info = status(true);
    info.insert(kZQResponseUserIdentifierKey, userIdentifierOf(document));
    info.insert(kZQResponseDeviceUdnKey, response.childText(kDeviceUdnTagName));
    info.insert(kZQResponseDeviceTypeKey, response.childText(kDeviceTypeTagName));
    info.insert(kZQResponseParentIdKey, response.childText(KParentIDTagName));
    // The raw method name is the notification name here, without notificationKeyFromMethodName;
    // observers must register for that exact text.
    postNotificationName(method, speaker, info);
}

void ZQUICCurrentDms::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                     const Speaker &speaker)
{
    QVariantMap info = status(false);
    info.insert(kZQResponseUserIdentifierKey, userIdentifierOf(document));
    // The server identifier is kept on failure so that observers can match the refusal to the
    // server they asked about.
    info.insert(kZQResponseDeviceUdnKey, ZQNowPlaying::response(document).childText(kDeviceUdnTagName));
    postNotificationName(method, speaker, info);
}

void ZQUICReturnDms::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                    const Speaker &speaker)
{
    QVariantMap info = status(true);
    info.insert(kZQResponseUserIdentifierKey, userIdentifierOf(document));
    info.insert(kZQResponseDeviceUdnKey, ZQNowPlaying::response(document).childText(kDeviceUdnTagName));
    postNotificationName(method, speaker, info);
}

void ZQUICReturnDms::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                    const Speaker &speaker)
{
    const qm::XmlElement response = ZQNowPlaying::response(document);
    QVariantMap info = status(false);
    // Inserted even when the text is empty, unlike in ZQUICMusicList, where the key is left out in
    // that case.
    info.insert(kZQResponseErrorCodeKey, response.childText(kUICErrorCodeTagName));
    info.insert(kZQResponseUserIdentifierKey, userIdentifierOf(document));
    info.insert(kZQResponseDeviceUdnKey, response.childText(kDeviceUdnTagName));
    postNotificationName(method, speaker, info);
}

// ---- ZQUICDMSAddedEvent, ZQUICDMSDeletedEvent

void ZQUICDMSAddedEvent::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                        const Speaker &speaker)
{
    QVariantMap info = status(true);
    info.insert(kZQResponseUserIdentifierKey, userIdentifierOf(document));
    postNotificationName(method, speaker, info);
    // The event is posted first and the new query follows, so observers hear of the event before
    // the refreshed list can arrive. ZQUICDMSDeletedEvent inherits this, so a removed server
    // refreshes the list in the same way. A link that is not a ZQSpeaker is announced without a
    // query.
    if (const auto owner = ZQNowPlaying::speakerOf(speaker))
        applyOnMainQueue([owner] { owner->getDMSList(); });
}

// ---- ZQUICMusicList, ZQUICSearchMusicList

void ZQUICMusicList::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                    const Speaker &speaker)
{
    // Without a speaker there is no place to look up the server, so nothing is built or posted.
    const auto owner = ZQNowPlaying::speakerOf(speaker);
    if (!owner)
        return;
    const qm::XmlElement response = ZQNowPlaying::response(document);
    // Name and user are worked out before the block, which captures copies and a strong reference
    // to the speaker but not the handler itself.
    const QString name = notificationKeyFromMethodName(method);
    const QString user = userIdentifierOf(document);
    applyOnMainQueue([owner, response, name, user] {
        // The list is filed before the post, so an observer can fetch it by key as soon as it is
        // notified.
        const QVariant key = fileList(serverListOf(*owner, response));
        QVariantMap info = status(true);
        info.insert(kZQResponseUserIdentifierKey, user);
        info.insert(kZQResponseDeviceUdnKey, response.childText(kDeviceUdnTagName));
        info.insert(kZQResponseMusicListIDKey, key);
        // Posted directly from the block, since the key is known only once the list has been built
        // here.
        qm::NotificationCenter::defaultCenter().post(name, speakerObject(owner), info);
    });
}

void ZQUICMusicList::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                    const Speaker &speaker)
{
    QVariantMap info = status(false);
    const QString code = ZQNowPlaying::response(document).childText(kUICErrorCodeTagName);
    // The error code is optional: observers should test for the key before reading it.
    if (!code.isEmpty())
        info.insert(kZQResponseErrorCodeKey, code);
    postNotificationName(notificationKeyFromMethodName(method), speaker, info);
}

void ZQUICSearchMusicList::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                          const Speaker &speaker)
{
    const auto owner = ZQNowPlaying::speakerOf(speaker);
    if (!owner)
        return;
    const qm::XmlElement response = ZQNowPlaying::response(document);
    const QString name = notificationKeyFromMethodName(method);
    applyOnMainQueue([owner, response, name] {
        QVariantMap info = status(true);
        // Filed like a browse page, but the info carries neither user nor server identifier, so
        // the key is the observers' only way to the result.
        info.insert(kZQResponseMusicListIDKey, fileList(serverListOf(*owner, response)));
        qm::NotificationCenter::defaultCenter().post(name, speakerObject(owner), info);
    });
}

void ZQUICSearchMusicList::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &,
                                                          const Speaker &speaker)
{
    postNotificationName(notificationKeyFromMethodName(method), speaker, status(false));
}

// ---- ZQUICQueueList, ZQUICPlayList

void ZQUICQueueList::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                    const Speaker &speaker)
{
    const auto owner = ZQNowPlaying::speakerOf(speaker);
    if (!owner)
        return;
    const qm::XmlElement response = ZQNowPlaying::response(document);
    const QString name = notificationKeyFromMethodName(method);
    const QString user = userIdentifierOf(document);
    applyOnMainQueue([owner, response, name, user] {
        const ServerList found = serverListOf(*owner, response);
        // Unlike a browse page, an answer that yields no list is dropped without any notification.
        if (!found.list)
            return;
        QVariantMap info = listInfo(found, response, user);
        auto &centre = qm::NotificationCenter::defaultCenter();
        // The page is announced before the queue takes its items. Observers of this notification
        // should use the list in the info and not expect the speaker's queue to contain it yet.
        centre.post(name, speakerObject(owner), info);
        const QList<std::shared_ptr<ZQMusicItem>> items = found.list->items();
        const auto queue = owner->queuelist();
        // A speaker without a queue object has still announced the page; only the storing is
        // skipped.
        if (!queue)
            return;
        // An empty service name marks this computer's songs: they are added with addItems, and a
        // second notification with the same info reports the changed queue.
        if (response.childText(kCpnameTagName).isEmpty()) {
            queue->addItems(items);
            centre.post(kZQThisMacQueuelistDidChangeNotification, speakerObject(owner), info);
        } else {
            // The position comes from the speaker, not from the start index in the answer, which
            // is only passed on as text. With q_startindex at 20, the items are handed over with
            // index 20. No queue-change notification is posted on this path.
            queue->addItemsFromArray(items, static_cast<qsizetype>(owner->q_startindex()));
        }
    });
}

void ZQUICQueueList::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                    const Speaker &speaker)
{
    QVariantMap info = status(false);
    // Only status and user are posted: the refusal has no list and leaves the speaker's queue
    // alone.
    info.insert(kZQResponseUserIdentifierKey, userIdentifierOf(document));
    postNotificationName(notificationKeyFromMethodName(method), speaker, info);
}

void ZQUICPlayList::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                   const Speaker &speaker)
{
    const auto owner = ZQNowPlaying::speakerOf(speaker);
    if (!owner)
        return;
    const qm::XmlElement response = ZQNowPlaying::response(document);
    const QString name = notificationKeyFromMethodName(method);
    const QString user = userIdentifierOf(document);
    applyOnMainQueue([owner, response, name, user] {
        const ServerList found = serverListOf(*owner, response);
        if (!found.list)
            return;
        QVariantMap info = listInfo(found, response, user);
        // Play list answers follow the queue's path up to here, but add the list's name and then
        // only post: nothing is filed with the server or put in the queue, so the posted pointer
        // is what observers work with.
        info.insert(kZQResponsePlaylistNameKey, response.childText(kSourceNameTagName));
        qm::NotificationCenter::defaultCenter().post(name, speakerObject(owner), info);
    });
}

void ZQUICPlayList::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                   const Speaker &speaker)
{
    QVariantMap info = status(false);
    info.insert(kZQResponseUserIdentifierKey, userIdentifierOf(document));
    // The same name as the successful answer, so observers must check the status before they look
    // for a list.
    postNotificationName(notificationKeyFromMethodName(method), speaker, info);
}
