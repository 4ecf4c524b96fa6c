// The create-playlist dialog and the one name rule: refusals with their toasts, what is stored,
// the 64-byte field, Cancel, and the two roads that run the dialog (a library page's submenu and
// the global search's row menu) adding their songs to the new playlist.

#include "ui/library/PlaylistsFixtures.h"

#include "platform/Resources.h"
#include "support/ui/ModalRunGuard.h"
#include "support/ui/PlaylistNamePromptLook.h"
#include "support/ui/RenderToPng.h"
#include "ui/platform/ModalRunner.h"
#include "ui/platform/WindowNotifications.h"
#include "platform/NotificationCenter.h"
#include "ui/library/ZQCreatePlaylistViewController.h"
#include "ui/library/ZQMyMacSongsViewControllers.h"
#include "ui/library/ZQPlaylistNameRule.h"
#include "model/content/ZQGlobalSearchManager.h"
#include "ui/shell/ZQGlobalSearchController.h"
#include "ui/shell/ZQMainWindowController.h"
#include "ui/shell/ZQShellComponents.h"
#include "ui/widgets/tables/ZQCustomMenuTableView.h"

#include <QMenu>
#include "ui/widgets/ZQWindow.h"
#include "ui/widgets/ZQCommonButton.h"

#include <QLineEdit>
#include <QPushButton>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <QContextMenuEvent>

namespace {

class CreatePlaylistDialogTest : public qm::test::PlaylistsSpeakersTest
{
protected:
    // Types into the dialog of the next modal run and presses OK (or Cancel), once it is up.
    static void answerNextDialog(const QString &typed, bool ok)
    {
        auto *timer = new QTimer;
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, typed, ok] {
            QWidget *window = qm::ui::ModalRunner::instance().modalWindow();
            if (!window || window->objectName() != QLatin1String("ZQCreatePlaylistViewController"))
                return;
            timer->stop();
            timer->deleteLater();
            window->findChild<QLineEdit *>(QStringLiteral("playlistNameTextField"))->setText(typed);
            window->findChild<QPushButton *>(ok ? QStringLiteral("okButton") : QStringLiteral("cancelButton"))->click();
        });
        timer->start();
    }
};

TEST_F(CreatePlaylistDialogTest, TheNameRuleRefusesWithItsToastsAndStoresTheTrimmedName)
{
    storePlaylist(QStringLiteral("Rock"), {});
    const QString duplicate = qm::localized(ZQPlaylistNameRule::kDuplicateNameKey);
    struct Case
    {
        const char *typed;
        const char *toastKey; // null: accepted
        bool emptied;
    };
    const Case cases[] = {
        {"   ", "PC_APP_PENDING_STRING57", false},
        {"a/b", "HTS_SID_PLAYLIST_NAMES_NOT_CONTAIN_SPECIAL", true},
        {"x?y", "HTS_SID_PLAYLIST_NAMES_NOT_CONTAIN_SPECIAL", true},
        {"Rock", ZQPlaylistNameRule::kDuplicateNameKey, false},
        {" Rock ", ZQPlaylistNameRule::kDuplicateNameKey, false},
        {"rock", nullptr, false},
    };
    for (const Case &c : cases) {
        ZQCreatePlaylistViewController dialog;
        QLineEdit *field = dialog.playlistNameTextField();
        field->setText(QString::fromUtf8(c.typed));
        EXPECT_TRUE(dialog.okButton()->isEnabled()) << c.typed;
        dialog.createPlaylistClicked();
        const QStringList toasts = toastsIn(dialog.upperView());
        if (c.toastKey) {
            EXPECT_EQ(toasts, QStringList{qm::localized(c.toastKey)}) << c.typed;
            EXPECT_EQ(field->text().isEmpty(), c.emptied) << c.typed;
            EXPECT_FALSE(dialog.playlist()) << c.typed;
        } else {
            EXPECT_TRUE(toasts.isEmpty()) << c.typed;
            ASSERT_TRUE(dialog.playlist()) << c.typed;
            EXPECT_EQ(dialog.playlist()->name(), QString::fromUtf8(c.typed));
        }
    }
    EXPECT_EQ(storedNames(), (QStringList{"Rock", "rock"}));
    EXPECT_EQ(duplicate, qm::localized("A playlist with the selected name already exists. Please choose a different name."));

    // Surrounding blanks leave the stored name.
    ZQCreatePlaylistViewController trimmed;
    trimmed.playlistNameTextField()->setText(QStringLiteral("  Road  "));
    trimmed.createPlaylistClicked();
    EXPECT_EQ(storedNames().last(), QStringLiteral("Road"));
}

TEST_F(CreatePlaylistDialogTest, TheFieldTakesAtMost64BytesAndOkFollowsTheText)
{
    ZQCreatePlaylistViewController dialog;
    EXPECT_FALSE(dialog.okButton()->isEnabled());
    EXPECT_EQ(dialog.titleText()->text(), qm::localized("COM_TEXT_PLAYLIST_ADD_P_KR_LIST"));
    EXPECT_EQ(dialog.enterNameLabel()->text(), qm::localized("HTS_ENTER_TITLE"));
    EXPECT_EQ(dialog.okButton()->text(), qm::localized("COM_TV_SID_OK"));
    EXPECT_EQ(dialog.cancelButton()->text(), qm::localized("COM_SID_CANCEL"));
    QLineEdit *field = dialog.playlistNameTextField();
    dialog.window()->show();
    field->setFocus();
    QTest::keyClicks(field, QString(64, QLatin1Char('a')));
    EXPECT_EQ(field->text().toUtf8().size(), 64);
    QTest::keyClicks(field, QStringLiteral("b"));
    EXPECT_EQ(field->text().toUtf8().size(), 64) << "the 65th byte cannot be typed";
    EXPECT_TRUE(dialog.okButton()->isEnabled());
    field->clear();
    EXPECT_FALSE(dialog.okButton()->isEnabled());
    // Two-byte letters: 32 fit, the 33rd does not.
    for (int i = 0; i < 33; ++i) {
        QKeyEvent letter(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(QChar(0x00e9)));
        QApplication::sendEvent(field, &letter);
    }
    EXPECT_EQ(field->text().size(), 32);
    dialog.window()->hide();
}

// The window wears the playlist pop-ups' one design, and its close cross cancels.
TEST_F(CreatePlaylistDialogTest, TheWindowLooksAsThePlaylistPopUpsAndItsCrossCancels)
{
    ZQCreatePlaylistViewController dialog;
    dialog.window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.window()));
    qm::test::expectPlaylistNamePromptLook(dialog.window(), qm::localized("COM_TEXT_PLAYLIST_ADD_P_KR_LIST"),
                                           qm::localized("COM_TV_SID_OK"));
    dialog.playlistNameTextField()->setText(QStringLiteral("Kept out"));
    auto *cross = dialog.window()->findChild<QPushButton *>(QStringLiteral("closeButton"));
    ASSERT_NE(cross, nullptr);
    cross->click();
    EXPECT_FALSE(dialog.window()->isVisible());
    EXPECT_FALSE(dialog.playlist());
    EXPECT_TRUE(storedNames().isEmpty());
}

TEST_F(CreatePlaylistDialogTest, CancelAfterARefusalCreatesNothingAndTheRendersShowTheToast)
{
    storePlaylist(QStringLiteral("Rock"), {});
    ZQCreatePlaylistViewController dialog;
    dialog.playlistNameTextField()->setText(QStringLiteral("Rock"));
    dialog.createPlaylistClicked();
    ASSERT_EQ(toastsIn(dialog.upperView()).size(), 1);
    qm::test::renderToPng(dialog.window(), QStringLiteral("create_playlist_dialog_refused"));
    dialog.cancelClicked();
    EXPECT_FALSE(dialog.playlist());
    EXPECT_EQ(storedNames(), QStringList{"Rock"});
}

TEST_F(CreatePlaylistDialogTest, ALibrarySubmenuRunsTheDialogAndAddsItsSongs)
{
    fill(4);
    auto stack = std::make_shared<ZQMyMacSongsStackedViewController>();
    stack->loadViewIfNeeded();
    auto *page = dynamic_cast<ZQMyMacSongsItemViewController *>(stack->topViewController().get());
    ASSERT_NE(page, nullptr);
    page->selectItem(1, Qt::NoModifier);
    page->selectItem(3, Qt::NoModifier);

    answerNextDialog(QStringLiteral("Evening"), true);
    page->menuCreatePlaylist();
    ASSERT_EQ(storedNames(), QStringList{"Evening"});
    const auto created = store().playlists().first();
    QStringList ids;
    for (const auto &entry : created->songs())
        ids << entry->musicItem()->mediaId();
    EXPECT_EQ(ids, (QStringList{"song:Song 01", "song:Song 03"}));
    EXPECT_EQ(created->songs().first()->deviceUDN(), QString::fromLatin1(kLibraryUdn));
    EXPECT_TRUE(toastsIn(stack->view()->window()).contains(qm::localized("HTS_SID_PLAYIST_CREATED")));

    // Cancel: nothing more stored, nothing added.
    answerNextDialog(QStringLiteral("Other"), false);
    page->menuCreatePlaylist();
    EXPECT_EQ(storedNames(), QStringList{"Evening"});
}

TEST_F(CreatePlaylistDialogTest, TheGlobalSearchsRowMenuRunsTheDialogAndAddsItsSong)
{
    fill(2);
    const auto found = librarySongs().at(1);
    found->setCpname(ZQSourceIDMyMac);
    ZQGlobalSearchController page;
    ZQGlobalSearchManager::sharedInstance().globalSearchMyMacResultDict()[QStringLiteral("song")] = {found};
    page.addMyMacItemsToContentData();
    page.searchListTableView()->selectRowIndexes({1}, false);
    QMenu *menu = page.menuForRow(1);
    ASSERT_NE(menu, nullptr);
    const auto entries = menu->actions()[2]->menu()->actions();
    ASSERT_FALSE(entries.isEmpty());
    EXPECT_EQ(entries[0]->text(), qm::localized("COM_TEXT_PLAYLIST_ADD_P_KR_LIST"));
    answerNextDialog(QStringLiteral("Found"), true);
    entries[0]->trigger();
    ASSERT_EQ(storedNames(), QStringList{"Found"});
    ASSERT_EQ(store().playlists().first()->songs().size(), 1);
    EXPECT_EQ(store().playlists().first()->songs().first()->musicItem()->mediaId(), found->mediaId());
    EXPECT_TRUE(toastsIn(page.view()->window()).contains(qm::localized("HTS_SID_PLAYIST_CREATED")));
    ZQGlobalSearchManager::sharedInstance().globalSearchMyMacResultDict().clear();
}

// The two roads a user takes on the shown Songs tab: the bar's Create playlist, and a row's menu
// Add to playlist > Create playlist after a right click; both put the chosen songs in.
TEST_F(CreatePlaylistDialogTest, TheBarsButtonAndARowsMenuCreateThePlaylistWithTheChosenSongs)
{
    fill(4);
    auto stack = std::make_shared<ZQMyMacSongsStackedViewController>();
    stack->loadViewIfNeeded();
    QWidget *host = adopt(stack->view());
    host->resize(1000, 500);
    ASSERT_TRUE(showAndWait(host));
    auto *page = dynamic_cast<ZQMyMacSongsItemViewController *>(stack->topViewController().get());
    ASSERT_NE(page, nullptr);
    const auto songsOf = [](const QString &name) {
        QStringList ids;
        for (const auto &playlist : store().playlists())
            if (playlist->name() == name)
                for (const auto &entry : playlist->songs())
                    ids << entry->musicItem()->mediaId();
        return ids;
    };

    // Nothing ticked: the bar's button makes an empty playlist; with ticks, it holds them.
    ZQCommonButton *create = stack->controlPanelView()->createPlaylistButton();
    ASSERT_NE(create, nullptr);
    answerNextDialog(QStringLiteral("Empty"), true);
    QTest::mouseClick(create, Qt::LeftButton);
    ASSERT_EQ(storedNames(), QStringList{"Empty"});
    EXPECT_TRUE(songsOf(QStringLiteral("Empty")).isEmpty());
    page->selectItem(0, Qt::NoModifier);
    page->selectItem(2, Qt::NoModifier);
    answerNextDialog(QStringLiteral("Ticked"), true);
    QTest::mouseClick(create, Qt::LeftButton);
    EXPECT_EQ(songsOf(QStringLiteral("Ticked")), (QStringList{"song:Song 00", "song:Song 02"}));

    // A right click on a ticked row, then its menu's Create playlist.
    auto *table = page->musicItemsTable();
    const QPoint at(table->columnViewportPosition(2) + 10, table->rectOfRow(2).center().y());
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, table->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(table->viewport(), &click);
    processEvents();
    QMenu *menu = page->viewMenu();
    ASSERT_NE(menu, nullptr);
    QMenu *playlists = menu->actions().at(2)->menu();
    ASSERT_NE(playlists, nullptr);
    emit playlists->aboutToShow();
    ASSERT_FALSE(playlists->actions().isEmpty());
    answerNextDialog(QStringLiteral("From the menu"), true);
    playlists->actions().first()->trigger();
    menu->close();
    processEvents();
    EXPECT_EQ(songsOf(QStringLiteral("From the menu")), (QStringList{"song:Song 00", "song:Song 02"}));
}

// The same road as a person takes it, every press through the window system: the right click on
// the table's window, the menu's entries on the menus' windows, the name and Return on the dialog's.
// The menus close as the dialog opens; their closing is no answer to it.
TEST_F(CreatePlaylistDialogTest, ARowsMenuThroughTheWindowSystemKeepsTheDialogUntilItIsAnswered)
{
    // The main window's controller hears every window close, as in the application.
    ZQMainWindowController windows(manager, nullptr, sharedShellClassRegistry());
    fill(3);
    auto stack = std::make_shared<ZQMyMacSongsStackedViewController>();
    stack->loadViewIfNeeded();
    QWidget *host = adopt(stack->view());
    host->resize(1000, 500);
    ASSERT_TRUE(showAndWait(host));
    auto *page = dynamic_cast<ZQMyMacSongsItemViewController *>(stack->topViewController().get());
    ASSERT_NE(page, nullptr);
    auto *table = page->musicItemsTable();
    const QPoint at = table->viewport()->mapTo(host, QPoint(table->columnViewportPosition(2) + 10, table->rectOfRow(1).center().y()));
    QTest::mouseClick(host->windowHandle(), Qt::RightButton, {}, at);
    processEvents();
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << "no menu after the right click";
    QAction *add = menu->actions().at(2);
    ASSERT_TRUE(add->menu());
    QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, menu->actionGeometry(add).center());
    processEvents();
    QMenu *playlists = add->menu();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(playlists));
    ASSERT_FALSE(playlists->actions().isEmpty());
    QAction *create = playlists->actions().first();
    EXPECT_EQ(create->text(), qm::localized("COM_TEXT_PLAYLIST_ADD_P_KR_LIST"));

    // Once the dialog has been up a while, the name is typed into its window and Return pressed.
    bool answered = false;
    int seenUp = 0;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget *dialog = qm::ui::ModalRunner::instance().modalWindow();
        if (!dialog || dialog->objectName() != QLatin1String("ZQCreatePlaylistViewController") || !dialog->isVisible())
            return;
        if (++seenUp == 1) {
            // The dialog takes the key from the menus, and on X their close reaches the
            // windows' observers while it asks (the offscreen platform only hides them).
            for (QMenu *m : {menu, playlists})
                qm::NotificationCenter::defaultCenter().post(QString::fromLatin1(qm::ui::kWindowWillCloseNotification),
                                                             qm::unowned(qm::ui::WindowNotifications::objectOf(m)));
        }
        if (seenUp < 10 || answered)
            return;
        answered = true;
        for (const QChar c : QStringLiteral("Walk"))
            QTest::keyClick(dialog->windowHandle(), c.toLatin1());
        QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
    });
    timer.start();
    {
        const qm::test::ModalRunGuard guard(std::chrono::seconds(10));
        QTest::mouseClick(playlists->windowHandle(), Qt::LeftButton, {}, playlists->actionGeometry(create).center());
        // A run ended at once leaves the answer nowhere to go: wait a little for it anyway.
        QTest::qWait(400);
    }
    timer.stop();
    EXPECT_TRUE(answered) << "the dialog did not stay up";
    EXPECT_EQ(storedNames(), QStringList{"Walk"});
    EXPECT_EQ(qm::ui::ModalRunner::instance().runDepth(), 0);
}

} // namespace
