#pragma once
// Operating-system glue of the media server core: number texts, recursive mutexes, sleeping.

#include <cstdint>
#include <pthread.h>

typedef pthread_mutex_t ZLT_OS_Mutex;

int32_t ZLT_OS_ATOI(const char *text);
int64_t ZLT_OS_ATOL(const char *text);
// Decimal text of value at buffer + offset (room for 12 / 21 bytes there); returns buffer.
char *ZLT_OS_ITOA(int32_t value, char *buffer, int32_t offset);
char *ZLT_OS_LTOA(int64_t value, char *buffer, int32_t offset);

// Recursive mutexes: a holder may lock again and releases as often.
ZLT_OS_Mutex *ZLT_OS_MutexCreate(void);
int ZLT_OS_MutexLock(ZLT_OS_Mutex *mutex);    // 0, or 2 on failure / null
int ZLT_OS_MutexRelease(ZLT_OS_Mutex *mutex); // 0, or 2 on failure / null
// Tries once, sleeps the milliseconds rounded up to whole seconds, tries again: 0 got it, 1 not, 2 null.
int ZLT_OS_MutexWait(ZLT_OS_Mutex *mutex, uint32_t milliseconds);
void ZLT_OS_MutexDestory(ZLT_OS_Mutex *mutex);

void ZLT_OS_Sleep(uint32_t seconds);

// Replaces the sleeper behind ZLT_OS_Sleep (null restores the real one); returns the previous one.
// Tests use it so that waits take no real time.
typedef void (*ZLT_OS_SleepFunc)(uint32_t seconds);
ZLT_OS_SleepFunc ZLT_OS_SetSleepFunc(ZLT_OS_SleepFunc sleeper);
