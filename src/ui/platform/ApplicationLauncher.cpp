#include "ui/platform/ApplicationLauncher.h"

#include "platform/Log.h"

#include <QProcess>
#include <QStandardPaths>

namespace qm::ui {

namespace {

std::function<bool(const QString &)> &testLauncher()
{
    static std::function<bool(const QString &)> launcher;
    return launcher;
}

} // namespace

bool launchApplication(const QString &executableName)
{
    if (testLauncher())
        return testLauncher()(executableName);
    // A bare program name only: a path or an option would not be looked up on the search path.
    if (executableName.isEmpty() || executableName.contains(QLatin1Char('/')) || executableName.startsWith(QLatin1Char('-')))
        return false;
    const QString program = QStandardPaths::findExecutable(executableName);
    if (program.isEmpty()) {
        log(QStringLiteral("Application %1 is not installed").arg(executableName));
        return false;
    }
    if (!QProcess::startDetached(program, {})) {
        log(QStringLiteral("Application %1 could not be started").arg(program));
        return false;
    }
    return true;
}

void setApplicationLauncherForTesting(std::function<bool(const QString &)> launcher)
{
    testLauncher() = std::move(launcher);
}

} // namespace qm::ui
