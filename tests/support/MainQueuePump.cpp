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
    return pumpUntil([] { return pendingMainQueueBlocks() == 0 && pendingBackgroundBlocks() == 0; }, timeout);
}

} // namespace qm::test
