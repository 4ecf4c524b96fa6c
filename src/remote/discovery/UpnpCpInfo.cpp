/*
 * Holds the table of control point slots and manages its lifetime. cpInfoInitialize has to run
 * before anything takes CpInfo_mutex, and cpInfoFinalize after the last user is done, because it
 * destroys that lock.
 */
#include "remote/discovery/UpnpCpInfo.h"

#include <cstdlib>
#include <cstring>

namespace qm::discovery {

CpInfo_t CpInfo[UPNP_MAX_CP];
pthread_mutex_t CpInfo_mutex;

namespace {

void clearEntry(CpInfo_t &e, int32_t actionTimeout)
{
    std::free(e.searchTarget);
    std::free(e.interestingTarget);
    std::free(e.userAgent);
    std::memset(&e, 0, sizeof e);
    e.actionTimeout = actionTimeout;
}

} // namespace

int32_t cpInfoInitialize()
{
    pthread_mutex_init(&CpInfo_mutex, nullptr);
    upnp_watched_locks[UPNP_WATCHED_CPINFO].mutex = &CpInfo_mutex;
    CPINFO_LOCK();
    for (CpInfo_t &e : CpInfo) {
        // Wipes without freeing, unlike clearEntry, so the slots must hold no texts at this point.
        std::memset(&e, 0, sizeof e);
        e.actionTimeout = UPNP_DEFAULT_ACTION_TIMEOUT;
    }
    CPINFO_UNLOCK();
    return 1;
}

void cpInfoFinalize()
{
    CPINFO_LOCK();
    for (CpInfo_t &e : CpInfo)
        clearEntry(e, 0);
    CPINFO_UNLOCK();
    // Withdrawn before the destroy, so the watch list does not keep pointing at a dead mutex.
    upnp_watched_locks[UPNP_WATCHED_CPINFO].mutex = nullptr;
    pthread_mutex_destroy(&CpInfo_mutex);
}

bool cpInfoIsConcerned(int32_t handle, const char *text)
{
    if (handle < 0 || handle >= UPNP_MAX_CP)
        return false;
    const CpInfo_t &e = CpInfo[handle];
    if (!e.cp_usage)
        return false;
    return !e.interestingTarget || (text && std::strstr(text, e.interestingTarget));
}

} // namespace qm::discovery
