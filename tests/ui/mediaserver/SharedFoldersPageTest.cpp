/*
 * Drives the shared folders page of the media server settings through its real window and checks
 * the page against the manager behind it. A test usually creates the manager and adds folders
 * first, then calls openPage, which reuses that manager and walks the window to the page. Clicks
 * on the page are followed by event processing, after which the tests compare manager state, table
 * rows, button states and toasts. The folder panel is replaced by a hook, so panelAnswer plays the
 * part of the user's choice and an empty answer means cancel.
 */
#include "MediaServerSettingsFixture.h"

#include "platform/Resources.h"
#include "support/FakeClock.h"
#include "support/ui/RenderToPng.h"
#include "ui/mediaserver/QJDMSModuleViews.h"
#include "ui/mediaserver/QJDMSSharedFolderContentViewController.h"
#include "ui/widgets/ZQToastPopup.h"

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>

namespace qm::test {
namespace {

class SharedFoldersPageTest : public MediaServerSettingsTest
{
protected:
    // Brings the window to the shared folders page and returns its controller. Call it after
    // adding folders to the manager, since the tests expect those rows as soon as the page is
    // open.
    QJDMSSharedFolderContentViewController *openPage()
    {
        // A manager made earlier by the test is kept, together with the folders already added to
        // it.
        if (!manager)
            manager = QJDMSManager::create(environment());
        // Folders only, as a user who shares folders has it.
        manager->setRegisteredContentType(1);
        manager->setSelectedMediaType(1);
        // The content type is set on the manager before the window exists, so the page first
        // appears with choice 1 checked.
        makeWindow();
        // The launch key is stored before the main window is displayed, and a single Next then
        // leads to this page.
        store->setBool(QStringLiteral("First_Launch_Key"), true);
        window->displayMainWindow();
        window->nextClick();
        processEvents();
        return window->sharedFolderViewController();
    }
    // Creates the directory on disk as well as naming it, so the path is a real folder when the
    // manager or the panel receives it. The number is padded to two digits: folder(3) ends in
    // /shared/f03. Repeated calls give the same path, which lets the tests use it as the expected
    // value too.
    QString folder(int i) const
    {
        const QString path = scratch.path() + QStringLiteral("/shared/f%1").arg(i, 2, 10, QLatin1Char('0'));
        QDir().mkpath(path);
        return path;
    }
    // Gives the text of the first toast found anywhere below the window, or an empty string when
    // there is none. With several toasts alive the answer could belong to an older one, so tests
    // delete leftovers before a click.
    QString toastText() const
    {
        for (auto *toast : window->window()->findChildren<ZQToastPopup *>())
            return toast->label()->text();
        return {};
    }
};

// Walks the three media choices and checks that choice 2 alone disables the folder list, while
// both 2 and 3 raise the toast. It then times the toast and checks that an unfinished change is
// dropped on leaving the page.
TEST_F(SharedFoldersPageTest, TheITunesCellsToastAndOnlyITunesAloneGreysTheList)
{
    manager = QJDMSManager::create(environment());
    ASSERT_TRUE(manager->addMusicLibraryPath(folder(1)));
    QJDMSSharedFolderContentViewController *page = openPage();
    ASSERT_EQ(page->mediaSelection()->checkedId(), 1);
    ASSERT_EQ(page->arrayController()->rowCount(), 1);
    EXPECT_TRUE(page->addSharedFolderButton()->isEnabled());
    renderToPng(window->window(), "dms_settings_shared_folders");
    // As drawn: the chosen circle holds a dark dot, the others are hollow and light.
    {
        const QImage shot = renderImage(window->window());
        // Asks the style where it draws the radio indicator, maps the centre of that rectangle
        // into window coordinates and samples the pixel there. The point is used directly as an
        // image position, so the image needs one pixel per window unit.
        auto centreOf = [&](int tag) {
            QRadioButton *cell = page->mediaCell(tag);
            QStyleOptionButton option;
            option.initFrom(cell);
            const QRect indicator = cell->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, cell);
            return QColor(shot.pixel(cell->mapTo(window->window(), indicator.center())));
        };
        const int chosen = centreOf(1).lightness();
        for (int tag : {2, 3}) {
            EXPECT_GT(centreOf(tag).lightness(), 200) << "an unchosen circle is hollow: " << tag;
            // The gap must exceed 100 steps of lightness: with an unchosen centre at 201, the
            // chosen one has to be below 101.
            EXPECT_LT(chosen + 100, centreOf(tag).lightness()) << "the chosen circle is the dark one: " << tag;
        }
    }

    struct Case
    {
        int tag;
        bool toast;
        bool listInUse;
    };
    // The page starts on choice 1, so the order 2, 3, 1 makes each click a real change and ends
    // where it began.
    for (const Case &c : {Case{2, true, false}, Case{3, true, true}, Case{1, false, true}}) {
        SCOPED_TRACE(c.tag);
        // Clears the toast of the previous round. Without this, the round for choice 1, which
        // expects no toast, would still find the one raised by choice 3.
        for (auto *toast : window->window()->findChildren<ZQToastPopup *>())
            delete toast;
        page->mediaCell(c.tag)->click();
        processEvents();
        EXPECT_EQ(manager->selectedMediaType(), c.tag);
        EXPECT_EQ(page->tempContentType(), c.tag);
        EXPECT_EQ(toastText(), c.toast ? QJDMSSharedFolderContentViewController::iTunesToastText() : QString());
        EXPECT_EQ(page->enableSharedFolderTableView(), c.listInUse);
        EXPECT_EQ(page->addSharedFolderButton()->isEnabled(), c.listInUse);
        // The row stays in the table even when the list is greyed, so its delete button must exist
        // and merely be disabled.
        ASSERT_NE(page->rowDeleteButton(0), nullptr);
        EXPECT_EQ(page->rowDeleteButton(0)->isEnabled(), c.listInUse);
        // The greying is read from the model's foreground role for column 1 of the first row, so
        // it does not depend on how the row is painted.
        const QColor text = page->arrayController()->index(0, 1).data(Qt::ForegroundRole).value<QColor>();
        EXPECT_EQ(text, c.listInUse ? QColor(Qt::white) : QColor(128, 128, 128)) << "light on the dark rows";
        if (c.tag == 2)
            renderToPng(window->window(), "dms_settings_shared_folders_itunes");
    }
    // The exact text, and its life from model code.
    EXPECT_EQ(QJDMSSharedFolderContentViewController::iTunesToastText(),
              QStringLiteral("Please make sure you have enabled \"Share iTunes Library XML with other applications\" "
                             "option in iTunes -> \"Advanced Preferences\""));

    // The toast stays 3 s, then fades out.
    {
        // The fake clock is in place before the click, so the toast's life can be stepped through
        // without waiting.
        FakeClock clock;
        for (auto *toast : window->window()->findChildren<ZQToastPopup *>())
            delete toast;
        page->mediaCell(2)->click();
        processEvents();
        // One millisecond short of the limit, at 2999 of 3000, the toast must still be there. The
        // next millisecond starts the fade, and it is gone after kFadeOutMs more.
        clock.advance(std::chrono::milliseconds(ZQToastPopup::kFromModelLifeMs - 1));
        settle();
        EXPECT_EQ(toastText(), QJDMSSharedFolderContentViewController::iTunesToastText());
        clock.advance(std::chrono::milliseconds(1));
        settle();
        clock.advance(std::chrono::milliseconds(ZQToastPopup::kFadeOutMs));
        settle();
        processEvents();
        EXPECT_EQ(toastText(), QString());
        EXPECT_EQ(ZQToastPopup::kFromModelLifeMs, 3000);
    }

    // Leaving without Done keeps the registered type; the page shows it again.
    page->mediaCell(2)->click();
    window->backClick();
    window->nextClick();
    // The expected 1 is the type registered in openPage, not the 2 clicked just before going back.
    EXPECT_EQ(page->mediaSelection()->checkedId(), 1);
}

// Crosses the limit in both directions: nine folders leave the button on, the tenth turns it off,
// and deleting one turns it on again.
TEST_F(SharedFoldersPageTest, TheAddButtonFollowsTheTenFolderLimit)
{
    manager = QJDMSManager::create(environment());
    for (int i = 0; i < 9; ++i)
        ASSERT_TRUE(manager->addMusicLibraryPath(folder(i)));
    QJDMSSharedFolderContentViewController *page = openPage();
    EXPECT_EQ(page->arrayController()->rowCount(), 9);
    EXPECT_TRUE(page->addSharedFolderButton()->isEnabled());

    // The answer must be set before the click, because the click itself runs the panel. folder(9)
    // is the tenth folder, as the loop above added 0 to 8.
    panelAnswer = folder(9);
    page->addSharedFolderButton()->click();
    processEvents();
    EXPECT_EQ(manager->getMusicLibraryPathList().size(), 10);
    EXPECT_EQ(page->arrayController()->rowCount(), 10);
    EXPECT_FALSE(page->addSharedFolderButton()->isEnabled());

    // Rows count from zero in the order the folders were added, so row 3 is folder(3). The button
    // opens a confirmation first; nothing is removed until OK is clicked.
    page->rowDeleteButton(3)->click();
    settle();
    ASSERT_NE(page->miniPopupController(), nullptr);
    // Copied while the confirmation is open, so the path is still at hand for the check after the
    // deletion.
    const QString doomed = page->pathToDelete();
    EXPECT_EQ(doomed, folder(3));
    page->deleteOkButton()->click();
    settle();
    EXPECT_FALSE(manager->getMusicLibraryPathList().contains(doomed));
    EXPECT_EQ(page->arrayController()->rowCount(), 9);
    EXPECT_TRUE(page->addSharedFolderButton()->isEnabled());

    // Cancelling the confirmation removes nothing.
    page->rowDeleteButton(0)->click();
    settle();
    page->deleteCancelButton()->click();
    settle();
    EXPECT_EQ(manager->getMusicLibraryPathList().size(), 9);
    EXPECT_EQ(page->miniPopupController(), nullptr);
}

// The manager reports the folder limit whenever its folders are read (a server start among
// them): with the iTunes choice the button stays off, as the folders' list is.
TEST_F(SharedFoldersPageTest, TheLimitsReportLeavesTheButtonOffWhileITunesAloneIsChosen)
{
    manager = QJDMSManager::create(environment());
    ASSERT_TRUE(manager->addMusicLibraryPath(folder(1)));
    QJDMSSharedFolderContentViewController *page = openPage();
    page->mediaCell(2)->click();
    processEvents();
    ASSERT_FALSE(page->addSharedFolderButton()->isEnabled());
    // This call is the trigger as well as a check: reading the limit makes the manager report it.
    // With one folder the answer is false, which taken alone would turn the button on.
    EXPECT_FALSE(manager->isSharedFoldersLimitReached());
    EXPECT_FALSE(page->addSharedFolderButton()->isEnabled());
    page->mediaCell(3)->click();
    processEvents();
    EXPECT_TRUE(page->addSharedFolderButton()->isEnabled());
    // The same report with choice 3, where the list is in use, must leave the button on.
    EXPECT_FALSE(manager->isSharedFoldersLimitReached());
    EXPECT_TRUE(page->addSharedFolderButton()->isEnabled());
}

// Runs the panel twice, first confirmed and then cancelled, and checks that the second run does
// not add the folder left over from the first.
TEST_F(SharedFoldersPageTest, TheFolderPanelAddsTheFolderConfirmedInThisRunOnly)
{
    QJDMSSharedFolderContentViewController *page = openPage();
    // Qt's own panel, for one folder, titled and confirmed by its keys.
    QJDMSSettingsHooks::current().runFolderPanel = [inner = QJDMSSettingsHooks::current().runFolderPanel](QFileDialog &panel) {
        EXPECT_TRUE(panel.testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_TRUE(panel.testOption(QFileDialog::ShowDirsOnly));
        EXPECT_EQ(panel.fileMode(), QFileDialog::Directory);
        EXPECT_EQ(panel.windowTitle(), qm::localized("COM_STR_SELECT_FOLDER"));
        EXPECT_EQ(panel.labelText(QFileDialog::Accept), qm::localized("COM_TV_SID_OK"));
        // The previous hook was captured before this one replaced it, so the call goes on to the
        // fixture's answer and does not come back here.
        return inner(panel);
    };
    // Confirmed: exactly that folder.
    panelAnswer = folder(1);
    page->addSharedFolder();
    EXPECT_EQ(manager->getMusicLibraryPathList(), QStringList{folder(1)});
    EXPECT_EQ(page->selectedURL(), QUrl::fromLocalFile(folder(1)));

    // Cancelled after an earlier run highlighted a folder: nothing is added.
    panelAnswer.clear();
    page->addSharedFolder();
    // Two runs prove that the panel did open the second time, so the unchanged list comes from the
    // cancel.
    EXPECT_EQ(panelRuns, 2);
    EXPECT_EQ(manager->getMusicLibraryPathList(), QStringList{folder(1)});
}

// Records the directory in which the panel opens, first without and then with a Music folder below
// a temporary home.
TEST_F(SharedFoldersPageTest, TheFolderPanelOpensInTheMusicFolderElseAtHome)
{
    QJDMSSharedFolderContentViewController *page = openPage();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", home.path().toUtf8());
    // On Linux, Qt's standard paths can take the Music location from user-dirs.dirs in the config
    // directory. Moving that directory along with HOME keeps the user's own setting out of the
    // result.
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    QString opened;
    QJDMSSettingsHooks::current().runFolderPanel = [&opened](QFileDialog &panel) {
        opened = QDir::cleanPath(panel.directory().absolutePath());
        // Rejecting ends the run without choosing a folder; only the starting directory matters
        // here.
        return int(QDialog::Rejected);
    };
    page->addSharedFolder();
    // Both sides go through cleanPath, so a different spelling of the same path cannot fail the
    // comparison.
    const QString atHome = QDir::cleanPath(home.path());
    EXPECT_EQ(opened, atHome) << "no Music folder yet";
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Music")));
    page->addSharedFolder();
    EXPECT_EQ(opened, atHome + QStringLiteral("/Music"));
    qputenv("HOME", oldHome);
    qputenv("XDG_CONFIG_HOME", oldConfig);
}

// The rows serve for display and for their delete buttons, so neither a click nor the Tab key
// should mark the table.
TEST_F(SharedFoldersPageTest, RowsAreNeverSelectedAndTheTableTakesNoFocus)
{
    manager = QJDMSManager::create(environment());
    ASSERT_TRUE(manager->addMusicLibraryPath(folder(1)));
    QJDMSSharedFolderContentViewController *page = openPage();
    QJNoResponderTableView *table = page->sharedFolderTable();
    EXPECT_EQ(table->selectionMode(), QAbstractItemView::NoSelection);
    EXPECT_EQ(table->focusPolicy(), Qt::NoFocus);
}

} // namespace
} // namespace qm::test
