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
