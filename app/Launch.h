#pragma once
// What the process does before its first window: its names and version, the command line and
// the connection to the window system.

#include "ui/shell/ZQApplicationStart.h"

#include <memory>

class QApplication;

namespace qm::launch {

struct Options
{
    // Start, show the main window, exit 0 once it is on screen: a check of the run road.
    bool smokeTest = false;
    // The smoke start with discovery and the media server on, inside a private network namespace:
    // it ends once a speaker is shown and the media server has answered its own description.
    bool smokeTestLive = false;
};

// Exit status when no window system could be opened.
inline constexpr int kNoDisplayStatus = 1;
// Exit status of a smoke test that did not see the main window in time, or lacked its resources.
inline constexpr int kSmokeTestFailedStatus = shell::kSmokeTestFailedStatus;

// Name (it names the cache and data folders), version and desktop entry, set before anything
// reads them.
void describeApplication();

// --help and --version are answered on the terminal, without a display: the process ends there
// when the command line asks for either. Returns otherwise.
void answerOnTerminal(int &argc, char **argv);

// The application object on the window system. Without one it prints one line on standard error
// and ends the process with kNoDisplayStatus, instead of Qt's abort.
std::unique_ptr<QApplication> openDisplay(int &argc, char **argv);

// The options of the command line the application object holds (Qt's own options removed); an
// unknown option ends the process with a message and status 1.
Options readOptions(const QApplication &app);

// Installs the localisation tables and logs where the resources were found. False when the
// command templates or the tables are missing (an incomplete installation).
bool loadResources();

} // namespace qm::launch
