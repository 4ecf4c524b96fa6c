#pragma once
// The one limit on the queue a road sends to a speaker: 360 songs. Every road that replaces or
// grows the selected speaker's queue of this computer's songs (the library pages, the global
// search, drops on the queue panel) asks here first, with the queue it would send: containers
// already expanded into their songs, each song counted once. Past the limit the road shows the
// limit's toast and changes, posts and sends nothing. Main thread only.

#include <QList>
#include <QString>

#include <memory>

class QWidget;
class ZQMusicItem;

inline constexpr int kZQMaxQueueSongs = 360;

class ZQQueueLimit
{
public:
    using Items = QList<std::shared_ptr<ZQMusicItem>>;

    // "HTS_SID_MIX_QUEUE_CANNOT_EXCEDD_SONGS" with its "%@" as "360".
    static QString message();
    // The songs of `items`, each once (equal items are one song), in first-seen order.
    static Items distinct(const Items &items);
    // The queue a road that adds `added` to `queue` would send: the queue, then the added songs
    // it does not hold yet.
    static Items grown(const Items &queue, const Items &added);
    // Whether `queue` (each song counted once) fits the limit. When it does not, the message is
    // shown as a toast over `host`'s window (none without a host) and the answer is false.
    static bool admits(const Items &queue, QWidget *host);
};
