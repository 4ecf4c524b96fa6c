// The real start-up, as the program runs it: the real registry, class table and windows, the
// splash on a fake clock, ended by the smoke start once the main window is on screen. It starts
// discovery, so it runs in a private network namespace.

#include "fakes/DemoSpeaker.h"
#include "model/ZQRequestConstants.h"
#include "model/registry/ZQSpeakersManager.h"
#include "platform/Defaults.h"
#include "platform/Resources.h"
#include "support/FakeClock.h"
#include "support/MainQueuePump.h"
#include "support/ui/RenderToPng.h"
#include "ui/shell/ZQApplicationStart.h"
#include "ui/shell/ZQPlaylistsManagerLink.h"
#include "ui/widgets/ZQScrollingTextView.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <net/if.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <utility>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Points of `image` inside `area` lighter than `lightness`.
int lightPixels(const QImage &image, const QRect &area, int lightness)
{
    int count = 0;
    const QRect inside = area.intersected(image.rect());
    for (int x = inside.left(); x <= inside.right(); ++x)
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            count += image.pixelColor(x, y).lightness() > lightness ? 1 : 0;
    return count;
}

// The user's folders for the test's life: the lock, the settings, the state.
class UserFolders
{
public:
    UserFolders()
    {
        for (const char *name : {"XDG_RUNTIME_DIR", "XDG_STATE_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) {
            m_saved.emplace_back(name, qgetenv(name));
            const QString path = m_home.filePath(QString::fromLatin1(name));
            QDir().mkpath(path);
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            qputenv(name, path.toLocal8Bit());
        }
    }
    ~UserFolders()
    {
        for (const auto &[name, value] : m_saved)
            value.isNull() ? qunsetenv(name) : qputenv(name, value);
    }

private:
    QTemporaryDir m_home;
    std::vector<std::pair<const char *, QByteArray>> m_saved;
};

TEST(ApplicationStartNetns, ASmokeStartShowsTheRealMainWindowAfterTheSplashAndEndsWithZero)
{
    UserFolders folders;
    qm::Resources::installTranslations();
    qm::Defaults::TestScope settings; // a first launch
    qm::test::FakeClock clock;
    // The splash runs its 11 s on the fake clock, a tenth of a second per turn of the loop.
    QTimer mover;
    QObject::connect(&mover, &QTimer::timeout, [&clock] { clock.advance(100ms); });
    mover.start(1);

    QImage shown;
    QString title;
    QRect titleArea, hintArea, paneArea;
    bool storedPlaylistsInstalled = false;
    qm::shell::StartOptions options;
    options.smokeTest = true;
    options.smokeTestLimit = 60s;
    options.mainWindowShown = [&](QWidget *window) {
        storedPlaylistsInstalled = dynamic_cast<ZQPlaylistsManagerLink *>(ZQPlaylistsLink::shared()) != nullptr;
        shown = window->grab().toImage();
        qm::test::renderToPng(window, "main-window-smoke-start");
        if (auto *label = window->findChild<QLabel *>(QStringLiteral("textField"))) {
            title = label->text();
            titleArea = QRect(label->mapTo(window, QPoint(0, 0)), label->size());
        }
        // Whichever face the namespace's network gives: no network or no speakers.
        for (const char *name : {"notConnectedStringTextField", "noSpeakerStringTextField"})
            if (auto *hint = window->findChild<QLabel *>(QString::fromLatin1(name)); hint && hint->isVisible())
                hintArea = QRect(hint->mapTo(window, QPoint(0, 0)), hint->size());
        if (auto *pane = window->findChild<QWidget *>(QStringLiteral("mainView")))
            paneArea = QRect(pane->mapTo(window, QPoint(0, 0)), pane->size());
    };
    const auto started = clock.now();
    const int status = qm::shell::runApplication(*qobject_cast<QApplication *>(QCoreApplication::instance()), options);
    mover.stop();

    EXPECT_EQ(status, 0);
    ASSERT_FALSE(shown.isNull()) << "no main window came on screen";
    EXPECT_GE(clock.now() - started, 11s) << "the main window came before the splash ended";
    EXPECT_FALSE(title.isEmpty());
    EXPECT_TRUE(storedPlaylistsInstalled) << "the add-to-playlist menus see no stored playlists";
    EXPECT_EQ(ZQPlaylistsLink::shared(), nullptr) << "the link outlived the run";

    // Dark pane, white title and white hint text: what a user sees.
    ASSERT_FALSE(paneArea.isEmpty());
    EXPECT_EQ(shown.pixelColor(paneArea.topLeft() + QPoint(4, 4)), QColor(33, 34, 35));
    ASSERT_FALSE(titleArea.isEmpty());
    EXPECT_GT(lightPixels(shown, titleArea, 200), 20);
    ASSERT_FALSE(hintArea.isEmpty()) << "neither the no-network nor the no-speakers face is shown";
    EXPECT_GT(lightPixels(shown, hintArea, 200), 50);
}

// Points of `image` inside `area` within `tolerance` of `colour` in each channel.
int pixelsNear(const QImage &image, const QRect &area, const QColor &colour, int tolerance)
{
    int count = 0;
    const QRect inside = area.intersected(image.rect());
    for (int x = inside.left(); x <= inside.right(); ++x)
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            const QColor c = image.pixelColor(x, y);
            count += std::abs(c.red() - colour.red()) <= tolerance && std::abs(c.green() - colour.green()) <= tolerance
                             && std::abs(c.blue() - colour.blue()) <= tolerance
                         ? 1
                         : 0;
        }
    return count;
}

bool pumpUntil(const std::function<bool()> &condition, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QTest::qWait(20);
    }
    return true;
}

// The whole road a user takes: the real start with discovery on, a speaker on the namespace's
// other address found, connected and shown in the speaker bar and the player, and a click on the
// player's volume slider reaching the speaker.
TEST(ApplicationStartNetnsVeth, AFoundSpeakerIsShownAndItsVolumeFollowsThePlayer)
{
    if (if_nametoindex("qm1") == 0)
        GTEST_FAIL() << "needs scripts/netns-run --veth (ctest does that)";
    // The veth pair carries traffic between addresses of this one namespace, and a default route
    // makes the system count the namespace as connected.
    for (const char *dev : {"all", "qm0", "qm1"})
        std::ofstream(std::string("/proc/sys/net/ipv4/conf/") + dev + "/accept_local") << "1";
    std::system("ip route add default dev qm0 2>/dev/null");

    UserFolders folders;
    qm::Resources::installTranslations();
    qm::Defaults::TestScope settings;
    // A returning user of this version: the first-launch windows would stand before the main window.
    if (QCoreApplication::applicationVersion().isEmpty())
        QCoreApplication::setApplicationVersion(QStringLiteral("0.0-test"));
    qm::Defaults::standard().setText(kAppVersionKey, QCoreApplication::applicationVersion());
    qm::Defaults::standard().setBool(kFirstLaunchKey, true);
    qm::test::DemoSpeaker speaker({});
    std::string error;
    ASSERT_TRUE(speaker.start(error)) << error;

    qm::test::FakeClock clock;
    QTimer mover;
    QObject::connect(&mover, &QTimer::timeout, [&clock] { clock.advance(100ms); });
    mover.start(1);

    bool speakerShown = false;
    int volumeBefore = -1;
    QImage shown;
    QRect titleArea;
    qm::shell::StartOptions options;
    options.smokeTest = true;
    options.smokeTestSearches = true;
    options.smokeTestLimit = 120s;
    options.mainWindowShown = [&](QWidget *window) {
        mover.stop(); // from here on the registry's timers run at their own pace
        ZQScrollingTextView *title = nullptr;
        speakerShown = pumpUntil(
            [&] {
                for (auto *label : window->findChildren<ZQScrollingTextView *>(QStringLiteral("titleLabel")))
                    if (label->isVisible() && label->text() == QLatin1String("Kitchen"))
                        title = label;
                return title != nullptr;
            },
            30s);
        if (!speakerShown)
            return;
        titleArea = QRect(title->mapTo(window, QPoint(0, 0)), title->size());
        // The player's slider is the one in the bottom pane.
        QWidget *slider = nullptr;
        for (auto *candidate : window->findChildren<QWidget *>(QStringLiteral("volumeControl")))
            if (candidate->isVisible() && candidate->mapTo(window, QPoint(0, 0)).y() > window->height() * 3 / 4)
                slider = candidate;
        if (!slider)
            return;
        volumeBefore = speaker.volume();
        QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() * 9 / 10, slider->height() / 2));
        pumpUntil([&] { return speaker.volume() != volumeBefore; }, 10s);
        pumpUntil([] { return false; }, 300ms); // the answer's repaint
        shown = window->grab().toImage();
        qm::test::renderToPng(window, "main-window-with-a-speaker");
    };
    const int status = qm::shell::runApplication(*qobject_cast<QApplication *>(QCoreApplication::instance()), options);
    // The registry lives as long as the process: emptied here, the speaker's connection ends with
    // the test (its receive thread joined) instead of being left to the process's exit.
    ZQSpeakersManager::sharedInstance().clearSpeakerList();
    ZQSpeakersManager::sharedInstance().waitForJobs();
    qm::test::drainQueues();

    EXPECT_EQ(status, 0);
    ASSERT_TRUE(speakerShown) << "the speaker never came into the speaker bar";
    EXPECT_TRUE(speaker.channel().waitForCommand("GetMainInfo", 0ms));
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(volumeBefore, 12);
    EXPECT_GT(speaker.volume(), volumeBefore) << "the click on the slider did not reach the speaker";
    // The selected speaker's title is drawn in the selection blue.
    EXPECT_GT(pixelsNear(shown, titleArea, QColor(40, 157, 253), 40), 15);
}

// A new user's home, the XDG folders inside it, with what an earlier version left behind.
class AppStartFreshHome
{
public:
    AppStartFreshHome()
    {
        const std::pair<const char *, const char *> folders[] = {
            {"HOME", ""}, {"XDG_CONFIG_HOME", "/.config"}, {"XDG_CACHE_HOME", "/.cache"},
            {"XDG_DATA_HOME", "/.local/share"}, {"XDG_STATE_HOME", "/.local/state"}, {"XDG_RUNTIME_DIR", "/run"}};
        for (const auto &[name, below] : folders) {
            m_saved.emplace_back(name, qgetenv(name));
            const QString path = m_home.path() + QLatin1String(below);
            QDir().mkpath(path);
            if (std::string(name) == "XDG_RUNTIME_DIR")
                QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            qputenv(name, path.toLocal8Bit());
        }
    }
    ~AppStartFreshHome()
    {
        for (const auto &[name, value] : m_saved)
            value.isNull() ? qunsetenv(name) : qputenv(name, value);
    }
    QString path() const { return m_home.path(); }
    void write(const QString &relative, const QByteArray &bytes) const
    {
        const QString file = m_home.filePath(relative);
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    // Every file below the home, relative to it.
    QStringList files() const
    {
        QStringList out;
        QDirIterator it(m_home.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << QDir(m_home.path()).relativeFilePath(it.next());
        out.sort();
        return out;
    }

private:
    QTemporaryDir m_home;
    std::vector<std::pair<const char *, QByteArray>> m_saved;
};

// One start and quit in a fresh home, with the files an earlier version left: afterwards every
// file lies in the application's XDG folders of the README's table. A suite of its own, so a
// process of its own: the media-server manager of an earlier start in the process would keep
// that start's folders.
TEST(ApplicationFilesNetnsVeth, AStartKeepsItsFilesInTheXdgFoldersAndMovesWhatAnEarlierVersionLeft)
{
    if (if_nametoindex("qm1") == 0)
        GTEST_FAIL() << "needs scripts/netns-run --veth (ctest does that)";
    std::system("ip route add default dev qm0 2>/dev/null"); // counted as connected: the server starts

    AppStartFreshHome home;
    home.write(QStringLiteral("Pictures/com.velmora.Quillmesh/itl/cover.jpg"), "jpeg");
    home.write(QStringLiteral(".cache/com.velmora.Quillmesh/Documents/zelta.db"), "database");
    home.write(QStringLiteral(".cache/Velmora/icon.png"), "png");
    qm::Resources::installTranslations();
    qm::Defaults::TestScope settings;
    if (QCoreApplication::applicationVersion().isEmpty())
        QCoreApplication::setApplicationVersion(QStringLiteral("0.0-test"));
    qm::Defaults::standard().setText(kAppVersionKey, QCoreApplication::applicationVersion());
    qm::Defaults::standard().setBool(kFirstLaunchKey, true);

    qm::test::FakeClock clock;
    QTimer mover;
    QObject::connect(&mover, &QTimer::timeout, [&clock] { clock.advance(100ms); });
    mover.start(1);
    bool iconsExported = false;
    qm::shell::StartOptions options;
    options.smokeTest = true;
    options.smokeTestSearches = true;
    options.smokeTestLimit = 120s;
    options.mainWindowShown = [&](QWidget *) {
        mover.stop();
        // The server's start copies its icons: by then it has made every file it makes at start.
        iconsExported = pumpUntil(
            [&] { return QDir(home.path() + QStringLiteral("/.cache/Quillmesh/server-icons")).entryList(QDir::Files).size() == 4; },
            30s);
        pumpUntil([] { return false; }, 500ms);
    };
    const int status = qm::shell::runApplication(*qobject_cast<QApplication *>(QCoreApplication::instance()), options);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(iconsExported) << home.files().join(QLatin1Char(' ')).toStdString();

    const QStringList allowed = {QStringLiteral(".config/Quillmesh/"), QStringLiteral(".cache/Quillmesh/"),
                                 QStringLiteral(".local/share/Quillmesh/"), QStringLiteral(".local/state/Quillmesh/"),
                                 QStringLiteral("run/quillmesh.")};
    const QStringList files = home.files();
    for (const QString &file : files)
        EXPECT_TRUE(std::any_of(allowed.begin(), allowed.end(), [&](const QString &folder) { return file.startsWith(folder); }))
            << "outside the README's folders: " << file.toStdString();
    for (const char *moved : {".cache/Quillmesh/artwork/itl/cover.jpg", ".local/share/Quillmesh/database/zelta.db"})
        EXPECT_TRUE(files.contains(QLatin1String(moved))) << moved << " in " << files.join(QLatin1Char(' ')).toStdString();
    for (const char *gone : {"Pictures/com.velmora.Quillmesh", ".cache/com.velmora.Quillmesh", ".cache/Velmora"})
        EXPECT_FALSE(QFileInfo::exists(home.path() + QLatin1Char('/') + QLatin1String(gone))) << gone;
}

} // namespace
