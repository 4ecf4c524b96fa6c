#pragma once
// The application's start-up, run by main():
//
//   qm::shell::prepareApplication();          // before the application object exists
//   QApplication app(argc, argv);
//   return qm::shell::runApplication(app, options);
//
// runApplication() takes the single-instance lock (a second start asks the running copy to show
// its window and ends), makes the speakers and groups managers and the players manager, installs
// the application delegate with the main interface (main window, its controller, the speaker
// list, which starts discovery), starts the notifiers of reachability and Wi-Fi, then runs the
// delegate's launch steps and the event loop until a request to quit is granted.

class QApplication;

namespace qm::shell {

struct StartOptions
{
    // Ends with status 0 once the main window has been shown (after the real splash), 1 when
    // another copy runs.
    bool smokeTest = false;
};

// What has to be settled before the application object is made: the look (fonts of one point
// per pixel) and the broken-pipe handler.
void prepareApplication();

// Returns the exit status.
int runApplication(QApplication &app, const StartOptions &options = {});

} // namespace qm::shell
