/*
 * Turns the speaker's playback answers into changes of the playing music item and into
 * notifications. A positive answer is parsed first, its values are copied into a block for the
 * main queue, and the notification is posted after that; the stop event changes nothing and just
 * posts. The item and the record are looked up inside the block, so the change reaches whatever is
 * playing when the block runs. A refusal posts info taken from the answer, except for a refused
 * playback command, which marks the item and logs the error text.
 */
#include "model/requests/uic/ZQUICPlaybackStatus.h"

#include "model/ZQRequestConstants.h"
#include "model/requests/ZQNowPlaying.h"
#include "model/speaker/ZQSpeaker.h"
#include "model/speaker/ZQSpeakerSource.h"
#include "model/util/ZQMusicItemHelper.h"
#include "platform/Log.h"
#include "platform/TextValue.h"

using namespace ZQNowPlaying;

namespace {

const QLatin1String kShuffleTagName{"shuffle"};
const QLatin1String kPlaytimeTagName{"playtime"};

// Shared by the three status handlers, so that the same status text gives the same number in each.
// What an unknown or missing text becomes is decided by ZQMusicItemHelper.
int32_t playbackStatusOf(const qm::XmlDocument &document)
{
    return ZQMusicItemHelper::playbackStatusFromString(response(document).childText(kPlaystatusTagName));
}

// A refused playback command: the playing item is marked refused; the status is announced plainly.
void refusePlayback(ZQBaseHandler &handler, const qm::XmlDocument &document, const ZQBaseHandler::Speaker &speaker)
{
    // The status is fixed here instead of being read from the answer, because a refusal is
    // recognised by the handler that was called and not by the status element.
    writePlayingItem(handler, speaker, [](ZQMusicItem &item) { item.setPlaybackStatus(6); });
    // The notification carries no error info: an observer learns of the refusal from the item's
    // status, and the error text goes to the log alone.
    handler.postNotificationName(kUICPlaybackStatusNotification, speaker);
    qm::log(QStringLiteral("\n Playstatus error: %1").arg(unescaped(response(document), kErrorMessageTagName)));
}

// Repeat or shuffle mode into the playing item and, when set, the record's own part.
void applyMode(ZQBaseHandler &handler, const ZQBaseHandler::Speaker &speaker, int32_t mode, bool repeat,
               bool toRecordToo)
{
    // Here repeat selects the setter and toRecordToo the reach. The USB repeat handler passes true
    // and false, so it calls setRepeatMode on the item alone; the shuffle handler passes false and
    // true, so it calls setShuffleMode on both.
    handler.applyOnMainQueue([target = speakerOf(speaker), mode, repeat, toRecordToo] {
        const auto record = recordOf(target);
        if (!record)
            return;
        // The item and the record's own part are tested separately. With no item present, the mode
        // is still stored in the record's part when toRecordToo is set.
        if (const auto item = record->musicItem())
            repeat ? item->setRepeatMode(mode) : item->setShuffleMode(mode);
        if (const auto info = record->musicInfo(); info && toRecordToo)
            repeat ? info->setRepeatMode(mode) : info->setShuffleMode(mode);
    });
}

} // namespace

// ---- ZQUICPlayStatus

void ZQUICPlayStatus::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                     const Speaker &speaker)
{
    const QString function = response(document).childText(kFunctionTagName);
    const int32_t status = playbackStatusOf(document);
    applyOnMainQueue([target = speakerOf(speaker), function, status] {
        const auto source = target ? target->connectionSource() : nullptr;
        // A missing speaker or source counts as not DLNA, which shuts out the network function but
        // not the USB one.
        const bool dlna = source && source->subMode() == QLatin1String(kZQSpeakerSubModeDLNA);
        // USB is accepted whatever the source's sub mode is, the network function just with DLNA.
        // A Wi-Fi answer under another sub mode therefore leaves the item's status as it was.
        if (function == QLatin1String(kZQUsbFunctionMode) || (function == QLatin1String(kZQWifiFunctionMode) && dlna)) {
            if (const auto item = playingItemOf(target))
                item->setPlaybackStatus(status);
        }
    });
    // Posted outside the block and without regard to its test, so observers also hear of answers
    // whose status was not stored.
    postNotificationName(kMusicItemDidChangeNotification, speaker);
}

void ZQUICPlayStatus::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                     const Speaker &speaker)
{
    postNotificationName(kUICRepeatModeErrorNotification, speaker, messageInfo(response(document)));
}

// ---- ZQUICPlaybackStatus and the USB answers that fail like it

void ZQUICPlaybackStatus::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                         const Speaker &speaker)
{
    const int32_t status = playbackStatusOf(document);
    writePlayingItem(*this, speaker, [status](ZQMusicItem &item) { item.setPlaybackStatus(status); });
    // The key is derived from the answered method, unlike in the USB variant below, which posts
    // under a fixed key.
    postNotificationName(notificationKeyFromMethodName(method), speaker);
}

void ZQUICPlaybackStatus::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                         const Speaker &speaker)
{
    // The USB status and trick mode handlers inherit this method, so a change here alters their
    // refusals too.
    refusePlayback(*this, document, speaker);
}

void ZQUICUsbPlaybackStatus::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                            const Speaker &speaker)
{
    const int32_t status = playbackStatusOf(document);
    applyOnMainQueue([target = speakerOf(speaker), status] {
        // Source and item are both fetched when the block runs, so the connection test uses the
        // state at that moment and not the one at the time the answer was parsed.
        const auto source = target ? target->connectionSource() : nullptr;
        const auto item = playingItemOf(target);
        if (item && source && source->connectionStatus() == kZQSourceConnected)
            item->setPlaybackStatus(status);
    });
    // The fixed key lets observers of the ordinary playback status hear USB answers as well. It is
    // posted even when the input was not connected and the status was dropped.
    postNotificationName(kUICPlaybackStatusNotification, speaker);
}

// ---- ZQUICMusicPlayTime

bool ZQUICMusicPlayTime::shouldHandleResponse(const QString &identifier, const Speaker &speaker)
{
    // The decision is tied to the request name GetCurrentPlayTime together with the identifier and
    // the speaker, so a renamed request has to be changed here too.
    return answersThisClient(*this, identifier, QStringLiteral("GetCurrentPlayTime"), speaker);
}

void ZQUICMusicPlayTime::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                        const Speaker &speaker)
{
    const int seconds = qm::intValue(response(document).childText(kPlaytimeTagName));
    // The reported position replaces the stored one; it is not added to it.
    writePlayingItem(*this, speaker, [seconds](ZQMusicItem &item) { item.setPlaytime(seconds); });
    postNotificationName(notificationKeyFromMethodName(method), speaker);
}

void ZQUICMusicPlayTime::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                        const Speaker &speaker)
{
    postNotificationName(kUICMusicPlayTimeErrorNotification, speaker, messageInfo(response(document)));
}

// ---- repeat and shuffle

void ZQUICRepeatMode::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                     const Speaker &speaker)
{
    const int32_t mode = ZQMusicItemHelper::repeatModeFromString(response(document).childText(kUICRepeatTagName));
    // The two flags mean repeat rather than shuffle, and the record's own part as well as the
    // item.
    applyMode(*this, speaker, mode, true, true);
    postNotificationName(notificationKeyFromMethodName(method), speaker);
}

void ZQUICRepeatMode::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                     const Speaker &speaker)
{
    postNotificationName(kUICRepeatModeErrorNotification, speaker, messageInfo(response(document)));
}

void ZQUICShuffleMode::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                      const Speaker &speaker)
{
    const int32_t mode = ZQMusicItemHelper::shuffleModeFromString(response(document).childText(kShuffleTagName));
    applyMode(*this, speaker, mode, false, true);
    postNotificationName(notificationKeyFromMethodName(method), speaker);
}

void ZQUICShuffleMode::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                      const Speaker &speaker)
{
    postNotificationName(kUICShuffleModeErrorNotification, speaker, messageInfo(response(document)));
}

void ZQUICUsbRepeatMode::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                        const Speaker &speaker)
{
    const int32_t mode = ZQMusicItemHelper::repeatModeFromString(response(document).childText(kUICRepeatTagName));
    // The last flag is false, so the record's own part keeps the repeat mode it had before the USB
    // answer.
    applyMode(*this, speaker, mode, true, false);
    postNotificationName(kUICRepeatModeNotification, speaker);
}

void ZQUICUsbRepeatMode::negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                        const Speaker &speaker)
{
    postNotificationName(kUICRepeatModeErrorNotification, speaker, messageInfo(response(document)));
}

// ---- events

void ZQUICEndPlaybackEvent::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                           const Speaker &speaker)
{
    // Status and position are set in one block, so no other main-queue block can run between them
    // and find the ended item with its old position.
    writePlayingItem(*this, speaker, [](ZQMusicItem &item) {
        item.setPlaybackStatus(3);
        item.setPlaytime(0);
    });
    postNotificationName(kUICPlaybackStatusNotification, speaker);
}

void ZQUICStopPlaybackEvent::positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                            const Speaker &speaker)
{
    // The item is left as it is. The last-music event inherits this method and differs just by the
    // key derived from its method name.
    postNotificationName(notificationKeyFromMethodName(method), speaker);
}
