#pragma once
// The speaker's description of what it plays by itself (a media server, this computer's library,
// a USB drive). A new object id starts a new now-playing item that keeps the repeat and shuffle
// modes; the same id refreshes the item in place. An answer naming nothing clears the speaker's own
// part of the record, and the item only while no service stream is recorded.
//
// The cover is never downloaded while the answer is handled: a cover the image cache holds is set
// with the answer; any other is fetched by the cache (http and https addresses with a host only,
// with the cache's time-out) and set when it arrives, on the main queue, if its item still plays,
// with one more kMusicItemDidChangeNotification. Any other address is not fetched: the item shows
// its default cover.

#include "model/requests/ZQUICBaseHandler.h"

#include <memory>

class ZQCache;

class ZQUICMusicInfo : public ZQUICBaseHandler
{
public:
    bool shouldHandleResponse(const QString &identifier, const Speaker &speaker) override;
    void positiveResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;
    void negativeResponseWithMethodName(const QString &method, const qm::XmlDocument &document,
                                        const Speaker &speaker) override;

    // The cache covers come from (the process's image cache unless set; null restores it).
    static std::shared_ptr<ZQCache> coverCache();
    static void setCoverCache(std::shared_ptr<ZQCache> cache);
};
