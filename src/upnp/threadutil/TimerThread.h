#pragma once
// Timer thread of the device stack: runs jobs on a thread pool once their time has come.
// Its loop is one persistent job on that pool; time is the stack clock (UpnpClock).

#include "upnp/threadutil/ThreadPool.h"

#include <ctime>

#define INVALID_EVENT_ID (-1011)

typedef enum { SHORT_TERM, PERSISTENT } Duration; // the pool job is ordinary or persistent
typedef enum { ABS_SEC, REL_SEC } TimeoutType;    // timeout is a wall-clock time or a delay

struct TimerThreadImpl;
typedef struct TimerThread {
    struct TimerThreadImpl *impl;
} TimerThread;

// Starts the loop on tp. 0, EINVAL, or the pool's code.
int TimerThreadInit(TimerThread *timer, ThreadPool *tp);
// Schedules a copy of job after timeout seconds (REL_SEC) or at that wall-clock time in seconds
// since 1970 (ABS_SEC); its event id (1 and up) goes to *id when given. A job that cannot be
// scheduled has been handed to its free function when this returns.
int TimerThreadSchedule(TimerThread *timer, time_t timeout, TimeoutType type, ThreadPoolJob *job,
                        Duration duration, int *id);
// Unschedules an event that has not fired; its job goes to *out (not freed). 0 or INVALID_EVENT_ID.
int TimerThreadRemove(TimerThread *timer, int id, ThreadPoolJob *out);
// Ends the loop and hands every pending job to its free function.
int TimerThreadShutdown(TimerThread *timer);
