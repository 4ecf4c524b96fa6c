/*
 * Small wrappers over the C library and pthreads: number parsing and printing, recursive
 * heap-allocated mutexes, and a sleep that goes through a replaceable function pointer. The timed
 * mutex wait uses that same pointer, so a replaced sleeper affects it too.
 */
#include "dms/debug/ZLT_OSGlue.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

// Digits are accumulated unsigned, so an overlong number wraps instead of overflowing.
template <typename U>
U parseDigits(const char *text)
{
    if (!text)
        return 0;
    const char *p = text;
    // Skips to the first digit, but a minus met on the way ends the parse with 0: "id=42x" gives
    // 42 and "-5" gives 0.
    while (*p && !(*p >= '0' && *p <= '9')) {
        if (*p == '-')
            return 0;
        ++p;
    }
    U value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10u + static_cast<U>(*p - '0');
        ++p;
    }
    return value;
}

void realSleep(uint32_t seconds)
{
    sleep(seconds);
}

std::atomic<ZLT_OS_SleepFunc> gSleeper{realSleep};

} // namespace

int32_t ZLT_OS_ATOI(const char *text)
{
    return static_cast<int32_t>(parseDigits<uint32_t>(text));
}

int64_t ZLT_OS_ATOL(const char *text)
{
    return static_cast<int64_t>(parseDigits<uint64_t>(text));
}

char *ZLT_OS_ITOA(int32_t value, char *buffer, int32_t offset)
{
    // 12 bytes hold the longest case, "-2147483648", with its terminator.
    if (buffer)
        snprintf(buffer + offset, 12, "%d", value);
    return buffer;
}

char *ZLT_OS_LTOA(int64_t value, char *buffer, int32_t offset)
{
    if (buffer)
        snprintf(buffer + offset, 21, "%lld", static_cast<long long>(value));
    return buffer;
}

ZLT_OS_Mutex *ZLT_OS_MutexCreate(void)
{
    auto *mutex = static_cast<ZLT_OS_Mutex *>(malloc(sizeof(ZLT_OS_Mutex)));
    if (!mutex)
        return nullptr;
    pthread_mutexattr_t attr;
    bool ok = pthread_mutexattr_init(&attr) == 0;
    // Recursive type lets a holder lock again without blocking itself.
    ok = ok && pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE) == 0;
    ok = ok && pthread_mutex_init(mutex, &attr) == 0;
    pthread_mutexattr_destroy(&attr);
    if (!ok) {
        free(mutex);
        return nullptr;
    }
    return mutex;
}

int ZLT_OS_MutexLock(ZLT_OS_Mutex *mutex)
{
    return (mutex && pthread_mutex_lock(mutex) == 0) ? 0 : 2;
}

int ZLT_OS_MutexRelease(ZLT_OS_Mutex *mutex)
{
    return (mutex && pthread_mutex_unlock(mutex) == 0) ? 0 : 2;
}

int ZLT_OS_MutexWait(ZLT_OS_Mutex *mutex, uint32_t milliseconds)
{
    if (!mutex)
        return 2;
    if (pthread_mutex_trylock(mutex) == 0)
        return 0;
    // Rounds up: 1500 ms gives 2499 / 1000 = 2 seconds, and 0 stays 0. A release during the sleep
    // doesn't cut it short.
    ZLT_OS_Sleep((milliseconds + 999) / 1000);
    return pthread_mutex_trylock(mutex) == 0 ? 0 : 1;
}

// Nobody may hold or use the mutex any more, as its memory is freed here.
void ZLT_OS_MutexDestory(ZLT_OS_Mutex *mutex)
{
    if (!mutex)
        return;
    pthread_mutex_destroy(mutex);
    free(mutex);
}

void ZLT_OS_Sleep(uint32_t seconds)
{
    gSleeper.load()(seconds);
}

ZLT_OS_SleepFunc ZLT_OS_SetSleepFunc(ZLT_OS_SleepFunc sleeper)
{
    // The exchange swaps and fetches the old sleeper in one step, and the pointer is never null.
    return gSleeper.exchange(sleeper ? sleeper : realSleep);
}
