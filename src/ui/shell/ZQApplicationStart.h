#pragma once
// The application's start-up, run by main():
//
//   qm::shell::prepareApplication();          // before the application object exists
//   QApplication app(argc, argv);
//   qm::Resources::installTranslations();
//   return qm::shell::runApplication(app, options);
//
// runApplication() takes the single-instance lock (a second start asks the running copy to show
// its window and ends), makes the speakers and groups managers and the players manager, installs
// the application delegate with the main interface (main window, its controller, the speaker
// list, which starts discovery), starts the notifiers of reachability and Wi-Fi, then runs the
// delegate's launch steps and the event loop until a request to quit is granted.

#include <chrono>
#include <functional>

class QApplication;
class QWidget;

namespace qm::shell {

// Exit status of a smoke start whose main window did not come on screen in time.
inline constexpr int kSmokeTestFailedStatus = 3;

struct StartOptions
{
    // Ends with status 0 once the real main window is on screen (after the real splash), 1 when
    // another copy runs, kSmokeTestFailedStatus when no main window came within smokeTestLimit.
    // A smoke start keeps its output on standard error instead of the log file.
    bool smokeTest = false;
    std::chrono::milliseconds smokeTestLimit{120000};
    // In a smoke start: called with the main window once it is on screen, before the end.
    std::function<void(QWidget *)> mainWindowShown;
    // In a smoke start: search for speakers as a normal start does (tests in a private namespace).
    bool smokeTestSearches = false;
    // A smoke start of the live roads (implies smokeTestSearches, for a private namespace): after
    // the main window it waits until a speaker that was found is shown in the speaker bar and the
    // media server answers its own description over HTTP, then quits; the status is 0 only when,
    // after the quit, discovery and the media server have stopped with no thread of theirs left.
    bool smokeTestLive = false;
};

// What has to be settled before the application object is made: the look (fonts of one point
// per pixel) and the broken-pipe handler.
void prepareApplication();

// Returns the exit status.
int runApplication(QApplication &app, const StartOptions &options = {});

} // namespace qm::shell
