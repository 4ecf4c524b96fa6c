#pragma once
// What the answers that keep a speaker's now-playing record share: reading the answer's values,
// finding the record and its playing item, and the user info of the item-change posts.
//
// The record is model state: read it only inside an answer's main-queue block, where every earlier
// answer of the speaker has taken effect. An item's fields are written only while it plays (the
// record's musicItem is set); with nothing playing the writes are skipped and the posts still go.

#include "model/content/ZQMixedMusicItem.h"
#include "model/requests/ZQBaseHandler.h"
#include "platform/AnswerReader.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

class ZQSpeaker;

namespace ZQNowPlaying {

// The answer's "response" element (null when there is none).
qm::XmlElement response(const qm::XmlDocument &document);
// The text of the child `name` of `response`, freed of HTML entities.
QString unescaped(const qm::XmlElement &response, const QString &name);
// The text of the child `name`, unescaped and without newline characters (titles shown on one line).
QString oneLine(const qm::XmlElement &response, const QString &name);

std::shared_ptr<ZQSpeaker> speakerOf(const ZQBaseHandler::Speaker &speaker);
// The speaker's now-playing record; null for a speaker without one (a home-theatre unit).
std::shared_ptr<ZQMixedMusicItem> recordOf(const std::shared_ptr<ZQSpeaker> &speaker);
// The item the record holds as playing; null when nothing plays.
std::shared_ptr<ZQMusicItem> playingItemOf(const std::shared_ptr<ZQSpeaker> &speaker);

// { kZQServiceOldMusicItemKey: previous }.
QVariantMap oldItemInfo(const std::shared_ptr<ZQMusicItem> &previous);
// { kZQErrorMessageKey: the unescaped "errmessage" }.
QVariantMap messageInfo(const qm::XmlElement &response);
// The same with { kZQErrorCodeKey: the unescaped `codeTag` } added.
QVariantMap messageAndCodeInfo(const qm::XmlElement &response, const QString &codeTag);

// The request-identifier filter for `requestName`, with a log line for an answer it drops.
bool answersThisClient(ZQBaseHandler &handler, const QString &identifier, const QString &requestName,
                       const ZQBaseHandler::Speaker &speaker);

// Hands `write` to the answer's main-queue block; there it runs on the playing item, or not at all
// when nothing plays.
void writePlayingItem(ZQBaseHandler &handler, const ZQBaseHandler::Speaker &speaker,
                      std::function<void(ZQMusicItem &item)> write);

// Posts from inside an answer's block (on the main thread), with the speaker as object.
void post(const QString &name, const ZQBaseHandler::Speaker &speaker, const QVariantMap &userInfo = {});

} // namespace ZQNowPlaying
