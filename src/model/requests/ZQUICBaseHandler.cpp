/*
 * Names the notifications of this family and passes the media servers' search answers on to two
 * installed functions. The pair is one process-wide state behind a mutex, written by the two
 * setters and read by the two DMS hooks.
 */
#include "model/requests/ZQUICBaseHandler.h"

#include "model/ZQRequestConstants.h"

#include <mutex>

namespace {

struct Forwards
{
    std::mutex lock; // the forwards are installed once at start-up and read on receive threads
    ZQUICBaseHandler::DMSForward positive;
    ZQUICBaseHandler::DMSForward negative;
};

Forwards &forwards()
{
    // A function-local static is built on first use and in a thread-safe way, so installing does
    // not depend on the initialisation order of other files.
    static Forwards f;
    return f;
}

} // namespace

QString ZQUICBaseHandler::notificationKeyFromMethodName(const QString &method) const
{
    return QStringLiteral("%1%2%3").arg(kUICReqesutPrefix, method, QLatin1String("Notification"));
}

void ZQUICBaseHandler::setGlobalSearchMusicList(DMSForward positive, DMSForward negative)
{
    std::lock_guard lock(forwards().lock);
    forwards().positive = std::move(positive);
    forwards().negative = std::move(negative);
}

bool ZQUICBaseHandler::setGlobalSearchMusicListUnlessSet(DMSForward positive, DMSForward negative)
{
    std::lock_guard lock(forwards().lock);
    // Either one being set counts as installed. Check and store share one lock, so two callers
    // cannot both succeed.
    if (forwards().positive || forwards().negative)
        return false;
    forwards().positive = std::move(positive);
    forwards().negative = std::move(negative);
    return true;
}

void ZQUICBaseHandler::positiveResponseDMSWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                         const Speaker &speaker)
{
    DMSForward forward;
    {
        // The function is copied under the lock and called after its release. A long parse then
        // blocks no other thread, and a forward that calls a setter does not deadlock on this
        // non-recursive mutex.
        std::lock_guard lock(forwards().lock);
        forward = forwards().positive;
    }
    if (forward)
        forward(*this, method, document, speaker);
}

void ZQUICBaseHandler::negativeResponseDMSWithMethodName(const QString &method, const qm::XmlDocument &document,
                                                         const Speaker &speaker)
{
    DMSForward forward;
    {
        std::lock_guard lock(forwards().lock);
        forward = forwards().negative;
    }
    if (forward)
        forward(*this, method, document, speaker);
}
