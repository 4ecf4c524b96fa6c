/*
 * Turns a service's answers about playlists, deletions and its play queue into notifications for
 * the speaker. A positive handler picks the fields it needs from the response element, puts them
 * in a map and posts it, either under the name derived from the method or under a fixed one. A
 * negative handler ignores the method and goes through one shared helper with a fixed error name.
 * The handlers declare no fields, so nothing is carried from one answer to the next. Only the play
 * queue handler also changes the speaker: it posts the answer first and then updates the queue
 * list on the main queue.
 */
#include "model/requests/cpm/ZQCPMServicePlaylists.h"

#include "model/ZQRequestConstants.h"
#include "model/content/ZQQueuelist.h"
#include "model/requests/ZQMusicList.h"
#include "model/requests/ZQNowPlaying.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/NotificationCenter.h"

#include <algorithm>

using namespace ZQNowPlaying;

namespace {

// Local to this file, so an observer that looks up the service name has to use exactly the same
// text.
const QLatin1String kSelectedCPNameKey{"SelectedCPName"};

// The common path of the refusals: the message details are taken from the response element and
// posted through the handler that received the answer. The caller chooses the notification name,
// because the method plays no part in it.
void postRefusal(ZQBaseHandler &handler, const QString &name, const qm::XmlDocument &document,
                 const ZQBaseHandler::Speaker &speaker)
{
    handler.postNotificationName(name, speaker, messageInfo(response(document)));
}

} // namespace

// ---- the user's playlists of 7digital and JUKE

void ZQCPMUserPlaylists::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                        const Speaker &speaker)
{
    const qm::XmlElement values = response(document);
    // Decides below under which key the playlists are posted.
    const QString service = unescaped(values, kCpnameTagName);
    QVariantList playlists;
    for (const qm::XmlElement &entry : values.firstChild(kCPMMenuListTagName).children(kCPMMenuItemTagName)) {
        // A new item for each entry. The variant holds the shared pointer, so the items outlive
        // this method for as long as an observer keeps the list; a reader must ask the variant for
        // exactly this pointer type.
        auto item = std::make_shared<ZQMusicItem>();
        item->setTitle(oneLine(entry, kCPMTitleTagName));
        item->setContentId(entry.childText(kCPMContentIdTagName));
        // The type is an attribute of the entry itself, while title and content id are child
        // elements.
        item->setType(entry.attribute(kCPMTypeAttributeName));
        playlists.append(QVariant::fromValue(item));
    }
    // Stays empty when there are no entries or the service is neither of the two. Two entries from
    // JUKE give the JUKE key with two items plus the service name; no entries give a map without
    // any key.
    QVariantMap info;
    if (!playlists.isEmpty()) {
        if (service == ZQSourceName7digital)
            info = {{kZQCPM7DigitalMyPlaylistMessageKey, playlists}, {kSelectedCPNameKey, service}};
        else if (service == ZQSourceNameJuke)
            info = {{kZQCPMJUKEMyPlaylistMessageKey, playlists}, {kSelectedCPNameKey, service}};
    }
    // Posted even with an empty map, so an observer must take a missing key to mean that there are
    // no playlists to show.
    postNotificationName(notificationKeyFromMethodName(method), speaker, info);
}

void ZQCPMUserPlaylists::negativeResponseWithMethodName(const QString &, const qm::XmlDocument &document,
                                                        const Speaker &speaker)
{
    postRefusal(*this, kCPM7DigitalRadioListErrorNotification, document, speaker);
}

void ZQCPMPlaylistAdded::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                        const Speaker &speaker)
{
    const qm::XmlElement values = response(document);
    const QString category = oneLine(values, kCPMCategoryTagName);
    const QString service = unescaped(values, kCpnameTagName);
    const QString status = unescaped(values, kCPMStationStatusTagName);
    // Filled only for the two services below; for another one the notification still goes out,
    // without category or status.
    QVariantMap info;
    // Both services' status goes under the 7digital key.
    if (service == ZQSourceName7digital)
        info = {{kZQCPM7DigitalAddToPlaylistCategoryMessageKey, category}, {kZQCPM7DigitalAddToPlaylistStatusMessageKey, status}};
    else if (service == ZQSourceNameJuke)
        info = {{kZQCPMJUKEAddToPlaylistCategoryMessageKey, category}, {kZQCPM7DigitalAddToPlaylistStatusMessageKey, status}};
    postNotificationName(notificationKeyFromMethodName(method), speaker, info);
}

void ZQCPMPlaylistAdded::negativeResponseWithMethodName(const QString &, const qm::XmlDocument &document,
                                                        const Speaker &speaker)
{
    postRefusal(*this, kCPM7DigitalRadioListErrorNotification, document, speaker);
}

// Reads neither the service nor the method: category and create status go out under the same keys
// and the same fixed notification whoever answered.
void ZQCPMPlaylistCreated::positiveResponseWithMethodName(const QString &, const qm::XmlDocument &document,
                                                          const Speaker &speaker)
{
    const qm::XmlElement values = response(document);
    postNotificationName(kCPM7DigitalPlayListCreatedNotification, speaker,
                         {{kZQCPM7DigitalCreatePlaylistCategoryMessageKey, oneLine(values, kCPMCategoryTagName)},
                          {kZQCPM7DigitalCreatePlaylistCreateStatusMessageKey, unescaped(values, kCPMCreateStatusTagName)}});
}

void ZQCPMPlaylistCreated::negativeResponseWithMethodName(const QString &, const qm::XmlDocument &document,
                                                          const Speaker &speaker)
{
    postRefusal(*this, kCPM7DigitalRadioListErrorNotification, document, speaker);
}

void ZQCPMPlaylistRemoved::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                          const Speaker &speaker)
{
    const qm::XmlElement values = response(document);
    // The delete status is added for 7digital alone. An answer from another service is still
    // announced, but with an empty map, so observers cannot count on the key.
    QVariantMap info;
    if (unescaped(values, kCpnameTagName) == ZQSourceName7digital)
        info.insert(kZQCPMSevenDigitalPlaylistRemovedStatusMessageKey, unescaped(values, kCPMDeleteStatusTagName));
    postNotificationName(notificationKeyFromMethodName(method), speaker, info);
}

void ZQCPMPlaylistRemoved::negativeResponseWithMethodName(const QString &, const qm::XmlDocument &document,
                                                          const Speaker &speaker)
{
    postRefusal(*this, kCPMDeleteStatusErrorNotification, document, speaker);
}

// The answer's content is not read; its arrival is the whole message, and the notification carries
// no map.
void ZQCPMPlaylistDeleted::positiveResponseWithMethodName(const QString &, const qm::XmlDocument &,
                                                          const Speaker &speaker)
{
    postNotificationName(kCPM7DigitalPlayListDeletedNotification, speaker);
}

void ZQCPMPlaylistDeleted::negativeResponseWithMethodName(const QString &, const qm::XmlDocument &document,
                                                          const Speaker &speaker)
{
    postRefusal(*this, kCPMDeleteStatusErrorNotification, document, speaker);
}

// As with a deleted playlist no field is read, but the notification name comes from the method
// instead of being fixed.
void ZQCPMJukeAddToPlaylist::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &,
                                                            const Speaker &speaker)
{
    postNotificationName(notificationKeyFromMethodName(method), speaker);
}

void ZQCPMJukeAddToPlaylist::negativeResponseWithMethodName(const QString &, const qm::XmlDocument &document,
                                                            const Speaker &speaker)
{
    postRefusal(*this, kCPMDeleteStatusErrorNotification, document, speaker);
}

// Success is announced by the name alone; a status text in the answer would not reach the
// observers from here.
void ZQCPMDeleteStatus::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &,
                                                       const Speaker &speaker)
{
    postNotificationName(notificationKeyFromMethodName(method), speaker);
}

void ZQCPMDeleteStatus::negativeResponseWithMethodName(const QString &, const qm::XmlDocument &document,
                                                       const Speaker &speaker)
{
    postRefusal(*this, kCPMDeleteStatusErrorNotification, document, speaker);
}

// ---- the service's play queue

bool ZQCPMRadioPlayList::shouldHandleResponse(const QString &identifier, const Speaker &speaker)
{
    return answersThisClient(*this, identifier, QStringLiteral("GetCpPlayerPlaylist"), speaker);
}

// Works in two steps: the entries are announced at once, then the speaker's queue list is updated
// on the main queue and a second notification follows. An observer that needs the updated queue
// list has to wait for the second one.
void ZQCPMRadioPlayList::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                        const Speaker &speaker)
{
    const qm::XmlElement values = response(document);
    const auto list = ZQMusicList::playListFromResponseElement(values);
    // Without a list the items are simply empty; the answer is still announced with status OK and
    // no entries.
    const QList<std::shared_ptr<ZQMusicItem>> items = list ? list->items() : QList<std::shared_ptr<ZQMusicItem>>();
    // The entries themselves, as the players read them.
    const QVariantMap info{{kZQResponseDataStatusKey, QString(kZQResponseDataStatusOk)},
                           {kZQResponseUserIdentifierKey, document.root().childText(kUserIdentifierTagName)},
                           {kZQResponseMusicListIDKey, QVariant::fromValue(items)},
                           {kZQResponsePlaylistCpName, values.childText(kCpnameTagName)}};
    // Sent before this method touches the queue list, and also when the update below is skipped.
    postNotificationName(notificationKeyFromMethodName(method), speaker, info);
    // Speaker, items and map are captured by value, so the block does not lean on the document or
    // on this method's references, whenever it runs. A missing speaker gives a null queue and ends
    // the block early.
    applyOnMainQueue([target = speakerOf(speaker), items, info] {
        const auto queue = target ? target->queuelist() : nullptr;
        // The user (or the now-playing answer) has just cleared the queue: it stays empty.
        if (!queue || queue->clearQueue())
            return;
        // The start index is limited to the number of items: index 5 with 20 items stays 5, with 3
        // items it becomes 3. Both sides are compared as unsigned 64-bit values, and since the
        // result never exceeds the list's size it fits into qsizetype.
        queue->addItemsFromArray(items, qsizetype(std::min<uint64_t>(target->q_startindex(), uint64_t(items.size()))));
        // Comes after the items are added, so observers find the queue list already updated; it
        // carries the same map as the first notification.
        ZQNowPlaying::post(kCPMQueuelistchangedNotification, target, info);
    });
}

void ZQCPMRadioPlayList::negativeResponseWithMethodName(const QString &, const qm::XmlDocument &document,
                                                        const Speaker &speaker)
{
    postRefusal(*this, kCPMRadioPlayListErrorNotification, document, speaker);
}
