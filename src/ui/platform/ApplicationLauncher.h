#pragma once
// Starting another desktop application by its program name: the program is looked up on the
// search path (QStandardPaths::findExecutable) and started detached, with no arguments and no
// shell between. Not found or not started: false.

#include <QString>

#include <functional>

namespace qm::ui {

// True when the program was found and started.
bool launchApplication(const QString &executableName);

// Tests replace the launcher (no test starts a program); an empty function restores the real one.
void setApplicationLauncherForTesting(std::function<bool(const QString &)> launcher);

} // namespace qm::ui
