#pragma once
// Runs the application (or any program) as a user would, with a chosen environment.

#include "support/ChildProcess.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>

namespace qm::test {

struct ProgramRun
{
    bool started = false;
    bool crashed = false; // ended by a signal (abort, segfault)
    int status = -1;
    QString out;
    QString err;
};

// The test's own environment without any display, window-system choice or resource override,
// so that only what a case sets applies. Each run gets user folders of its own: the program's
// single-instance lock, settings, state and cache stay apart from the tester's and from runs
// beside it.
inline QProcessEnvironment bareEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QM_RESOURCE_DIR"})
        env.remove(QString::fromLatin1(name));
    static QTemporaryDir users;
    static std::atomic<int> next{0};
    const QString user = users.filePath(QString::number(next++));
    for (const char *name : {"XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) {
        const QString folder = user + QLatin1Char('/') + QString::fromLatin1(name);
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert(QString::fromLatin1(name), folder);
    }
    return env;
}

inline ProgramRun runProgram(const QString &program, const QStringList &arguments, const QProcessEnvironment &env,
                             int timeoutMs = 60000)
{
    ChildProcess process(program, arguments, env.toStringList());
    ProgramRun run;
    run.started = process.started();
    if (!run.started)
        return run;
    // Past the time the program is killed, which shows as a crash.
    process.waitForFinished(std::chrono::milliseconds(timeoutMs));
    run.crashed = process.crashed();
    run.status = process.exitCode();
    run.out = QString::fromLocal8Bit(process.standardOutput());
    run.err = QString::fromLocal8Bit(process.standardError());
    return run;
}

} // namespace qm::test
