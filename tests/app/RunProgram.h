#pragma once
// Runs the application (or any program) as a user would, with a chosen environment.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>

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
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    ProgramRun run;
    run.started = process.waitForStarted();
    if (!run.started)
        return run;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
    }
    run.crashed = process.exitStatus() == QProcess::CrashExit;
    run.status = process.exitCode();
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

} // namespace qm::test
