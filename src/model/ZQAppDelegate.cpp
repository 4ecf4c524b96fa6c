/*
 * Keeps the process-wide shell pointer in an atomic; it is stored without being owned.
 */
#include "model/ZQAppDelegate.h"

#include <atomic>

namespace {
std::atomic<ZQAppDelegate *> g_delegate{nullptr};
}

ZQAppDelegate *ZQAppDelegate::shared()
{
    return g_delegate.load();
}

void ZQAppDelegate::setShared(ZQAppDelegate *delegate)
{
    g_delegate.store(delegate);
}
