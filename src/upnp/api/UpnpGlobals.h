#pragma once
// Process-wide state of the device stack that several of its modules share.

#include "upnp/threadutil/ThreadPool.h"
#include "upnp/threadutil/TimerThread.h"

#include <pthread.h>

extern ThreadPool gSendThreadPool;
extern ThreadPool gRecvThreadPool;
extern ThreadPool gMiniServerThreadPool;
// Its jobs run on the send pool.
extern TimerThread gTimerThread;

// Guards the UUID generator; statically initialised, so UUIDs can be made before the stack starts.
extern pthread_mutex_t gUUIDMutex;

// Interface index given to IPv6 addresses as their scope (-1 until an interface is chosen).
extern int gIF_INDEX;
