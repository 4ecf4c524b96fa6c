/*
 * Merges song lists by value, so one song held in two objects counts once, and refuses a queue
 * that is too long. distinct is grown with an empty queue and admits counts through distinct, so a
 * single loop decides what a duplicate is.
 */
#include "ui/library/ZQQueueLimit.h"

#include "model/content/ZQMusicItem.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "ui/widgets/ZQToastPopup.h"

#include <QWidget>

#include <unordered_set>

namespace {

// Must agree with ZQQueueLimitItemEqual: equal items need equal hashes, or a duplicate would go
// unnoticed.
struct ZQQueueLimitItemHash
{
    size_t operator()(const ZQMusicItem *item) const { return item->hash(); }
};

struct ZQQueueLimitItemEqual
{
    bool operator()(const ZQMusicItem *a, const ZQMusicItem *b) const { return a->isEqual(b); }
};

using ZQQueueLimitSeen = std::unordered_set<const ZQMusicItem *, ZQQueueLimitItemHash, ZQQueueLimitItemEqual>;

} // namespace

QString ZQQueueLimit::message()
{
    return qm::localized("HTS_SID_MIX_QUEUE_CANNOT_EXCEDD_SONGS").replace(QLatin1String("%@"), QString::number(kZQMaxQueueSongs));
}

ZQQueueLimit::Items ZQQueueLimit::distinct(const Items &items)
{
    return grown({}, items);
}

ZQQueueLimit::Items ZQQueueLimit::grown(const Items &queue, const Items &added)
{
    Items out;
    out.reserve(queue.size() + added.size());
    // Holds plain pointers, which stay valid because both lists outlive it. Queue A, B with added
    // B, C gives A, B, C; null entries are skipped.
    ZQQueueLimitSeen seen;
    for (const Items *list : {&queue, &added})
        for (const auto &item : *list)
            if (item && seen.insert(item.get()).second)
                out.append(item);
    return out;
}

bool ZQQueueLimit::admits(const Items &queue, QWidget *host)
{
    const qsizetype songs = distinct(queue).size();
    // 360 songs pass, 361 do not.
    if (songs <= kZQMaxQueueSongs)
        return true;
    qm::log(QStringLiteral("Queue of %1 songs refused: at most %2 are sent").arg(songs).arg(kZQMaxQueueSongs));
    if (host && host->window())
        ZQToastPopup::showToastPopupWithMessage(message(), host->window());
    return false;
}
