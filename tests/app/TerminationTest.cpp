// A termination signal (a desktop logout, kill, a service manager) ends the real program in order,
// also while one of its windows would ask before closing.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <cstdlib>
#include <net/if.h>

#include "RunProgram.h"
#include "support/Eventually.h"

namespace {

using namespace std::chrono_literals;
using qm::test::bareEnvironment;
using qm::test::ChildProcess;
using qm::test::eventually;

// Everything the program logged so far (its log file goes where its state goes).
QString loggedSoFar(const QString &stateHome)
{
    const QDir folder(stateHome + QStringLiteral("/Quillmesh"));
    QString all;
    for (const QString &name : folder.entryList({QStringLiteral("*.log")}, QDir::Files)) {
        QFile file(folder.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            all += QString::fromLocal8Bit(file.readAll());
    }
    return all;
}

// The first start of a new user, with the tutorial up (it asks before it closes) and the media
// server's database open: SIGTERM ends the process soon, the database's log copied back.
TEST(TerminationNetnsVeth, SigtermWithTheFirstStartTutorialUpEndsSoonAndEmptiesTheDatabaseLog)
{
    if (if_nametoindex("qm1") == 0)
        GTEST_FAIL() << "needs scripts/netns-run --veth (ctest does that)";
    // counted as connected: the media server starts
    [[maybe_unused]] const int routed = std::system("ip route add default dev qm0 2>/dev/null");

    QProcessEnvironment env = bareEnvironment();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Two shared folders (a list in the settings file, as the program writes one), so that the
    // media server starts and writes its database; nothing marks the first start done.
    const QString music = home.filePath(QStringLiteral("Music")), more = home.filePath(QStringLiteral("More"));
    ASSERT_TRUE(QDir().mkpath(music) && QDir().mkpath(more));
    const QString settings = env.value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/Quillmesh");
    ASSERT_TRUE(QDir().mkpath(settings));
    QFile ini(settings + QStringLiteral("/Quillmesh.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[General]\nkQJDMSManagerMusicLibraryKey=" + music.toUtf8() + ", " + more.toUtf8() + "\n");
    ini.close();
    const QString stateHome = env.value(QStringLiteral("XDG_STATE_HOME"));
    const QString database = env.value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/Quillmesh/database/zelta.db");

    ChildProcess app(QStringLiteral(QM_APP_BINARY), {}, env.toStringList());
    ASSERT_TRUE(app.started());
    // The tutorial comes after the 11 s splash.
    ASSERT_TRUE(eventually(
        [&] {
            const QString log = loggedSoFar(stateHome);
            return log.contains(QLatin1String("the tutorial comes before the main window"))
                   && log.contains(QLatin1String("ZLT_DMS_Start return result: 0"));
        },
        120s))
        << loggedSoFar(stateHome).toStdString();
    ASSERT_TRUE(QFileInfo::exists(database));

    app.terminate();
    // Killed when it is still running then, which leaves the log beside the database.
    const bool ended = app.waitForFinished(5s);
    EXPECT_TRUE(ended) << "still running 5 s after SIGTERM:\n" << loggedSoFar(stateHome).toStdString();
    EXPECT_FALSE(app.crashed());
    EXPECT_EQ(app.exitCode(), 0);
    const QFileInfo log(database + QStringLiteral("-wal"));
    EXPECT_TRUE(!log.exists() || log.size() == 0) << log.size() << " bytes left in the database's log";
    EXPECT_TRUE(loggedSoFar(stateHome).contains(QLatin1String("Signal 15: quitting")));
}

} // namespace
