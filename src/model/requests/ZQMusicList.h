#pragma once
// Reads the two list shapes several answers share into music item lists: a media server's
// "musiclist" (folders, search results, play lists, queues) and a service's "menulist" play list.
// Stateless; runs on whatever thread the calling handler parses on.

#include "model/content/ZQMusicItemsList.h"
#include "platform/AnswerReader.h"

#include <memory>

class ZQSource;

class ZQMusicList
{
public:
    // The entries of `response`'s "musiclist", or null when there is none. Only entries of type
    // "CONTAINER" and "AUDIO" (exactly so) are kept; each one dropped lowers the total by one. Texts
    // are taken as they stand; every entry's cpname is the name of `source`.
    static std::shared_ptr<ZQMusicItemsList> musicListFromResponseElement(const qm::XmlElement &response,
                                                                          const std::shared_ptr<ZQSource> &source);
    // The entries of `response`'s "menulist", every one kept, titles, artists and albums freed of
    // HTML entities; an empty list (never null) when there is none.
    static std::shared_ptr<ZQMusicItemsList> playListFromResponseElement(const qm::XmlElement &response);
};
