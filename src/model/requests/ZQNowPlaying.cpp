/*
 * Gives the now-playing handlers a common way from an answer to the item it concerns. Values are
 * read from the "response" element while parsing, and speakerOf(), recordOf() and playingItemOf()
 * then walk from the speaker to its record and its playing item, each passing a null on to the
 * next. Writes go through writePlayingItem(), which delays that walk until the main-queue block
 * runs.
 */
#include "model/requests/ZQNowPlaying.h"

#include "model/ZQRequestConstants.h"
#include "model/speaker/ZQSpeaker.h"
#include "model/util/Categories.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/TextValue.h"

namespace ZQNowPlaying {

qm::XmlElement response(const qm::XmlDocument &document)
{
    return document.root().firstChild(kResponseTagName);
}

QString unescaped(const qm::XmlElement &response, const QString &name)
{
    return qm::htmlUnescape(response.childText(name));
}

// Unescaping comes first, so a newline written as an entity is removed too. Newlines are deleted,
// not replaced by a space: "A", line feed, "B" becomes "AB".
QString oneLine(const qm::XmlElement &response, const QString &name)
{
    // The platform's newline set: line feed to carriage return, next line, line and paragraph separators.
    return qm::stringByRemovingCharactersInSet(unescaped(response, name), [](char32_t c) {
        return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
    });
}

std::shared_ptr<ZQSpeaker> speakerOf(const ZQBaseHandler::Speaker &speaker)
{
    // Null when the speaker is null or is a link of another type.
    return std::dynamic_pointer_cast<ZQSpeaker>(speaker);
}

std::shared_ptr<ZQMixedMusicItem> recordOf(const std::shared_ptr<ZQSpeaker> &speaker)
{
    return speaker ? speaker->mixedMusicItem() : nullptr;
}

std::shared_ptr<ZQMusicItem> playingItemOf(const std::shared_ptr<ZQSpeaker> &speaker)
{
    const auto record = recordOf(speaker);
    return record ? record->musicItem() : nullptr;
}

QVariantMap oldItemInfo(const std::shared_ptr<ZQMusicItem> &previous)
{
    // The key is present even when previous is null, so a receiver has to check the pointer it
    // holds.
    return {{kZQServiceOldMusicItemKey, QVariant::fromValue(previous)}};
}

QVariantMap messageInfo(const qm::XmlElement &response)
{
    return {{kZQErrorMessageKey, unescaped(response, kErrorMessageTagName)}};
}

QVariantMap messageAndCodeInfo(const qm::XmlElement &response, const QString &codeTag)
{
    QVariantMap info = messageInfo(response);
    info.insert(kZQErrorCodeKey, unescaped(response, codeTag));
    return info;
}

bool answersThisClient(ZQBaseHandler &handler, const QString &identifier, const QString &requestName,
                       const ZQBaseHandler::Speaker &speaker)
{
    if (handler.shouldHandleResponse(identifier, requestName, speaker))
        return true;
    qm::log(QStringLiteral("Answer to another client's %1 dropped").arg(requestName));
    return false;
}

void writePlayingItem(ZQBaseHandler &handler, const ZQBaseHandler::Speaker &speaker,
                      std::function<void(ZQMusicItem &item)> write)
{
    // The block holds the speaker by shared pointer, which keeps it alive until the block runs.
    // The item is looked up inside the block, since an earlier answer still waiting in the queue
    // may replace it.
    handler.applyOnMainQueue([target = speakerOf(speaker), write = std::move(write)] {
        if (const auto item = playingItemOf(target))
            write(*item);
    });
}

void post(const QString &name, const ZQBaseHandler::Speaker &speaker, const QVariantMap &userInfo)
{
    qm::NotificationCenter::defaultCenter().post(name, speakerObject(speaker), userInfo);
}

} // namespace ZQNowPlaying
