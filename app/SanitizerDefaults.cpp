// Built into every program of ours (the application and each test executable) when a sanitizer
// is on. Debian's Qt, GLib, libdbus and glibc are not built with the sanitizers, so some reports
// come from inside them alone; those are suppressed here, by library or by the library's own
// function, and nothing of ours is. Reports whose accesses or allocations are in our own frames
// still appear.

// g++ names the sanitizers by macro, clang by feature.
#if defined(__SANITIZE_THREAD__)
#define QM_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QM_THREAD_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QM_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QM_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(QM_THREAD_SANITIZER)
// The locks and atomics inside those libraries are invisible to ThreadSanitizer: data they hand
// between their own threads (the network access and D-Bus threads, queued signals, implicitly
// shared buffers, the image scaler's worker threads, the PDF view's page renderer) shows as
// racing. Their calls into the checker's interceptors (malloc, free, memcpy, pthread) are
// ignored too. Only reports whose top frame is in one of them are suppressed ("race_top:"): a
// race of ours reached from Qt's event loop, a slot call or a thread's run is still reported.
// What we hand over through Qt's queues is annotated where it is posted and delivered
// (platform/ThreadChecker.h).
extern "C" const char *__tsan_default_suppressions()
{
    return "race_top:libQt6Core.so.6\n"
           "race_top:libQt6Gui.so.6\n"
           "race_top:libQt6Network.so.6\n"
           "race_top:libQt6DBus.so.6\n"
           "race_top:libQt6Pdf.so.6\n"
           "race_top:libglib-2.0.so.0\n"
           "race_top:libdbus-1.so.3\n"
           "called_from_lib:libQt6Core.so.6\n"
           "called_from_lib:libQt6Gui.so.6\n"
           "called_from_lib:libQt6Network.so.6\n"
           "called_from_lib:libQt6DBus.so.6\n"
           "called_from_lib:libQt6Pdf.so.6\n"
           "called_from_lib:libglib-2.0.so.0\n"
           "called_from_lib:libdbus-1.so.3\n"
           // glibc's time-zone state: tzset_internal frees and copies its saved TZ under glibc's
           // own lock, which the checker does not see (local-time conversions on two threads).
           // The allocator's interceptor is the top frame there, so this one matches any frame;
           // tzset_internal calls nothing of ours, so only glibc's own accesses are matched.
           "race:tzset_internal\n";
}
#endif

#if defined(QM_ADDRESS_SANITIZER)
// Qt 6.4's PDF view leaves what its constructor makes (the page renderer's worker thread, the
// scroller's gesture recogniser) when it is deleted. Named by the Qt functions that allocate them:
// Qt has no frame pointers, so the checker's fast unwinding sees no frame above those. A view we
// fail to delete is still reported: its own allocation is made in our frame.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:QScroller::grabGesture\n"
           "leak:QPdfPageRenderer::setRenderMode\n";
}
#endif
