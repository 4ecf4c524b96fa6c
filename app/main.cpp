#include <QApplication>
#include <QMainWindow>

#include <csignal>
#include <unistd.h>

#include "Launch.h"
#include "platform/Log.h"

namespace {

void logBrokenPipe(int)
{
    // A speaker that drops its connection must not take the process with it.
    static const char line[] = "Received SIGPIPE\n";
    [[maybe_unused]] auto n = ::write(2, line, sizeof line - 1);
}

} // namespace

int main(int argc, char *argv[])
{
    std::signal(SIGPIPE, logBrokenPipe);

    qm::launch::describeApplication();
    qm::launch::answerOnTerminal(argc, argv);
    const auto app = qm::launch::openDisplay(argc, argv);
    const qm::launch::Options options = qm::launch::readOptions(*app);
    const bool resourcesFound = qm::launch::loadResources();
    if (options.smokeTest && !resourcesFound)
        return qm::launch::kSmokeTestFailedStatus;

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Quillmesh"));
    window.resize(1200, 760);
    if (options.smokeTest)
        qm::launch::exitOnceShown(&window);
    window.show();

    qm::log("Quillmesh started");
    return app->exec();
}
