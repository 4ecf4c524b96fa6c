#pragma once
// The application delegate's own main window with the real classes of every pane, over a fake
// speaker, this computer's library in memory and the shared playlists store, for tests that take
// the library's roads as a user does: This Computer in the source list, then its tabs.

#include "ui/library/PlaylistsFixtures.h"

#include "model/ZQRequestConstants.h"
#include "model/sources/ZQLocalSource.h"
#include "support/FakeClock.h"
#include "ui/shell/ZQAppDelegate.h"
#include "ui/shell/ZQMainWindowController.h"
#include "ui/shell/ZQShellComponents.h"
#include "ui/shell/ZQSourceListViewController.h"
#include "ui/widgets/ZQTabBarItem.h"
#include "ui/widgets/ZQWindow.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QTest>

#include <algorithm>
#include <memory>
#include <optional>

namespace qm::test {

class LibraryWindowTest : public PlaylistsSpeakersTest
{
protected:
    void SetUp() override
    {
        PlaylistsSpeakersTest::SetUp();
        // A returning user of this version: the main window comes after the splash.
        if (QCoreApplication::applicationVersion().isEmpty())
            QCoreApplication::setApplicationVersion(QStringLiteral("2.0.1"));
        Defaults::standard().setText(kAppVersionKey, QCoreApplication::applicationVersion());
        Defaults::standard().setBool(kFirstLaunchKey, true);

        players = createShellComponent(sharedShellClassRegistry(), QString::fromLatin1(ZQShellClassNames::kPlayersManager));
        ZQAppDelegate::Environment environment;
        environment.speakers = &manager;
        environment.players = dynamic_cast<ZQPlayersManagerRole *>(players.get());
        environment.classes = &sharedShellClassRegistry();
        environment.redirectLogs = false;
        environment.screenWidth = [] { return std::optional<int>(1440); };
        delegate = std::make_unique<ZQAppDelegate>(environment);
        delegate->applicationWillFinishLaunching();
        delegate->applicationDidFinishLaunching();
        pumpMainQueue();
        clock.advance(ZQAppDelegate::kSplashDuration);
        pumpMainQueue();
        window = delegate->window();
        ASSERT_TRUE(window);
        ASSERT_TRUE(showAndWait(window));
        select(speaker);
        settleWindow();
    }
    void TearDown() override
    {
        delegate.reset();
        players.reset();
        pumpMainQueue();
        PlaylistsSpeakersTest::TearDown();
    }

    ZQMainWindowController &controller() const { return *delegate->mainWindowController(); }
    void settleWindow()
    {
        for (int i = 0; i < 3; ++i) {
            pumpMainQueue();
            processEvents();
        }
    }
    ZQSourceListViewController *sourceList() const
    {
        return dynamic_cast<ZQSourceListViewController *>(controller().sourceListViewController());
    }
    // A click on the source list's row of this computer's library.
    void chooseThisComputer()
    {
        ZQSourceListViewController *list = sourceList();
        ASSERT_TRUE(list);
        int row = -1;
        ASSERT_TRUE(pumpUntil([&] {
            const auto &rows = list->sourceArray();
            for (int i = 0; i < rows.size(); ++i)
                if (rows[i].source && ZQLocalSource::isLocalLibrarySource(rows[i].source))
                    row = i;
            return row >= 0;
        })) << "this computer is not listed";
        QListWidget *table = list->sourceTableView();
        const QRect rect = table->visualItemRect(table->item(row));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rect.center());
        settleWindow();
    }
    // The library's shown tab titled by `key`, once it shows.
    ZQTabBarItem *libraryTab(const char *key)
    {
        ZQTabBarItem *found = nullptr;
        pumpUntil([&] {
            for (ZQTabBarItem *tab : controller().browserView()->findChildren<ZQTabBarItem *>())
                if (tab->isVisible() && tab->mTitle() == qm::localized(key))
                    found = tab;
            return found != nullptr;
        });
        return found;
    }
    // This Computer, then a click on the tab titled by `key`.
    void openLibraryTab(const char *key)
    {
        chooseThisComputer();
        ZQTabBarItem *tab = libraryTab(key);
        ASSERT_TRUE(tab) << key << " is not shown";
        QTest::mouseClick(tab, Qt::LeftButton);
        settleWindow();
    }
    // The one visible widget of type T named `name` inside the browser area, once there is one.
    template <typename T> T *shownInBrowser(const QString &name = QString())
    {
        T *found = nullptr;
        pumpUntil([&] {
            found = nullptr;
            for (T *candidate : controller().browserView()->findChildren<T *>(name))
                if (candidate->isVisible())
                    found = candidate;
            return found != nullptr;
        });
        return found;
    }

    FakeClock clock;
    std::unique_ptr<ZQShellComponent> players;
    std::unique_ptr<ZQAppDelegate> delegate;
    ZQWindow *window = nullptr;
};

} // namespace qm::test
