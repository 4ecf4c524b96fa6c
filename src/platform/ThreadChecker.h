#pragma once
// Hand-overs through Qt's event queues, made visible to ThreadSanitizer: Debian's Qt is not built
// with it, so the lock that orders a post before its delivery is invisible and the data handed
// over looks raced. The sender calls threadCheckerRelease on an address before posting, the
// receiver threadCheckerAcquire on the same address before reading; both are nothing in other
// builds. Qt's delivery of every event acquires the event (Dispatch.cpp), before event filters
// see it: an event of ours released once made is handed over whole. A queued call's slot object
// is made inside Qt, after any release of ours: hand over through an event of ours instead.

#if defined(__SANITIZE_THREAD__)
#define QM_THREAD_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QM_THREAD_CHECKER 1
#endif
#endif

#if defined(QM_THREAD_CHECKER)
extern "C" void __tsan_acquire(void *addr);
extern "C" void __tsan_release(void *addr);
#endif

namespace qm {

inline void threadCheckerRelease([[maybe_unused]] const void *address)
{
#if defined(QM_THREAD_CHECKER)
    __tsan_release(const_cast<void *>(address));
#endif
}

inline void threadCheckerAcquire([[maybe_unused]] const void *address)
{
#if defined(QM_THREAD_CHECKER)
    __tsan_acquire(const_cast<void *>(address));
#endif
}

} // namespace qm
