// Shared main of every test executable: the Qt application object a test needs, then GoogleTest.
#include <gtest/gtest.h>

#include <csignal>

#ifdef QM_TEST_GUI
#include "ui/platform/Appearance.h"

#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

#if defined(__SANITIZE_THREAD__)
// Debian's Qt, GLib and libdbus are not built with ThreadSanitizer: the locks and atomics inside
// them are invisible to it, so data they hand between their own threads (the network access and
// D-Bus threads, queued signals, implicitly shared buffers, the image scaler's worker threads)
// shows as racing. Their calls into the checker's interceptors (malloc, free, memcpy, pthread)
// are ignored too. Reports whose accesses are in our own frames still appear.
extern "C" const char *__tsan_default_suppressions()
{
    return "race:libQt6Core.so.6\n"
           "race:libQt6Gui.so.6\n"
           "race:libQt6Network.so.6\n"
           "race:libQt6DBus.so.6\n"
           "race:libglib-2.0.so.0\n"
           "race:libdbus-1.so.3\n"
           "called_from_lib:libQt6Core.so.6\n"
           "called_from_lib:libQt6Gui.so.6\n"
           "called_from_lib:libQt6Network.so.6\n"
           "called_from_lib:libQt6DBus.so.6\n"
           "called_from_lib:libglib-2.0.so.0\n"
           "called_from_lib:libdbus-1.so.3\n";
}
#endif

int main(int argc, char **argv)
{
    // Peers that close early must fail a test, not kill the run.
    std::signal(SIGPIPE, SIG_IGN);
#ifdef QM_TEST_GUI
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Views are tested at the application's own font resolution.
    qm::ui::prepareAppearance();
#endif
    ::testing::InitGoogleTest(&argc, argv);
    TestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
