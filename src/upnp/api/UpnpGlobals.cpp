/*
 * Defines the thread pools, timer, UUID lock and interface index shared process-wide.
 */
#include "upnp/api/UpnpGlobals.h"

ThreadPool gSendThreadPool = {nullptr};
ThreadPool gRecvThreadPool = {nullptr};
ThreadPool gMiniServerThreadPool = {nullptr};
TimerThread gTimerThread = {nullptr};
pthread_mutex_t gUUIDMutex = PTHREAD_MUTEX_INITIALIZER;
int gIF_INDEX = -1;
