/*
 * Orders the start: names and terminal answers first, then the display, then options, resources
 * and the run, whose result is the exit status.
 */
#include "Launch.h"
#include "ui/shell/ZQApplicationStart.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // The broken-pipe logger and the look come before the application object.
    qm::shell::prepareApplication();

    qm::launch::describeApplication();
    qm::launch::answerOnTerminal(argc, argv);
    const auto app = qm::launch::openDisplay(argc, argv);
    const qm::launch::Options options = qm::launch::readOptions(*app);
    const bool resourcesFound = qm::launch::loadResources();
    // Only a smoke start stops here; an ordinary one runs on without its resources.
    if (options.smokeTest && !resourcesFound)
        return qm::launch::kSmokeTestFailedStatus;

    qm::shell::StartOptions start;
    start.smokeTest = options.smokeTest;
    start.smokeTestLive = options.smokeTestLive;
    return qm::shell::runApplication(*app, start);
}
