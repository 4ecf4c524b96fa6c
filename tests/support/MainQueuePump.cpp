#include "support/MainQueuePump.h"

#include "platform/Dispatch.h"

#include <QCoreApplication>
#include <QThread>

namespace qm::test {

bool pumpUntil(const std::function<bool()> &predicate, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (predicate())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        QThread::yieldCurrentThread();
    }
}

bool pumpMainQueue(std::chrono::milliseconds timeout)
{
    return pumpUntil([] { return pendingMainQueueBlocks() == 0; }, timeout);
}

bool drainQueues(std::chrono::milliseconds timeout)
{
    // The background count is read first: a background block posts to the main queue before it
    // counts itself done, so once none is left, whatever they posted is in the main count. Read
    // the other way round, a block could post and finish between the two reads, unseen by both.
    return pumpUntil([] { return pendingBackgroundBlocks() == 0 && pendingMainQueueBlocks() == 0; }, timeout);
}

} // namespace qm::test
