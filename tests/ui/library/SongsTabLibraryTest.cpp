// The Songs tab over this computer's real library: tagged MP3 files written by the test, registered
// through the media-server host's folder scan into its database and read back through the
// local-browse bridge. Rows and their texts, the 360-song limit with its toast, queueing songs
// already queued, ticks with a real right click, play-on-another, favourites in the database, and
// the open context menu.

#include "ui/player/PlayerFixtures.h"

#include "mediahost/ZELTA_MAC_DMS_Lib.h"
#include "mediahost/ZLT_HTTP_Interface.h"
#include "model/sources/ZQLocalBrowseBridge.h"
#include "model/ZQRequestConstants.h"
#include "support/NotificationRecorder.h"
#include "support/ScratchHome.h"
#include "support/media/AudioFiles.h"
#include "support/media/MusicLibrary.h"
#include "support/ui/RenderToPng.h"
#include "ui/library/ZQMyMacSongsViewControllers.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/widgets/ZQCustomImageTextCellView.h"
#include "ui/widgets/ZQScrollingTextView.h"
#include "ui/widgets/ZQToastPopup.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QTemporaryDir>
#include <QUrl>

#include <sqlite3.h>

#include <optional>

namespace {

using namespace qm::test::media;

// Runs the Songs tab over a real SQLite database in a temporary folder, with one speaker whose
// queue receives the songs. Each test writes MP3 files, registers their folder and only then calls
// showTab, because the page takes its rows from what is already registered. Actions go through the
// stack's bar methods or the page's menu, and are checked in the queue, toasts, notifications and
// stored favourites. The host facade, its database and the shared browse object serve the whole
// process, so SetUp replaces them and TearDown puts them back or closes them.
class SongsTabOnLibraryTest : public qm::test::PlayerSpeakersTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_scratch.isValid());
        // Set before the database path is generated, so that a path under the home folder falls
        // inside the scratch one.
        m_home.emplace(m_scratch.path() + QStringLiteral("/home"));
        facade().ZLT_DMS_SetRegisterContentType(1);
        ASSERT_EQ(ZLT_Check_DBOpen(facade().generateDBfilePath().toUtf8().constData()), 0);
        // SQLite then does not wait for the disk after each write. That risks data only in a crash
        // of the system, which does not matter for a database that lives for one test.
        if (sqlite3 *db = ZLT_GetCurDB(ZLT_DB_MAIN))
            sqlite3_exec(db, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
        ZLT_HTTP_dbDropMac(0);
        // Kept so that TearDown can put it back. The bridge is a member of this fixture, and the
        // shared pointer must not outlive it.
        m_previousBrowse = ZQLocalBrowse::shared();
        ZQLocalBrowse::setShared(&m_bridge);

        speaker = arrive(2);
        select(speaker);
    }
    void TearDown() override
    {
        // The base goes first, while the bridge and database are still there for anything it takes
        // down.
        qm::test::PlayerSpeakersTest::TearDown();
        ZQLocalBrowse::setShared(m_previousBrowse);
        facade().ZLT_DMS_SetRegisterContentType(2);
        facade().ZLT_DMS_SetMediaPathList({});
        // The database is closed before the scratch home is given up, since its file lies there.
        ZLT_destoryDB();
        m_home.reset();
    }

    static ZELTA_MAC_DMS_Lib &facade() { return ZELTA_MAC_DMS_Lib::sharedInstance(); }
    QString musicFolder() const { return m_scratch.path() + QStringLiteral("/music"); }

    // Shares the music folder and registers what it holds, as a rebuild does.
    void registerMusicFolder()
    {
        // The closing slash makes the URL name a folder. The list is set before the scan, which
        // reads it.
        facade().ZLT_DMS_SetMediaPathList({QUrl::fromLocalFile(musicFolder() + QLatin1Char('/'))});
        facade().addedUserFolderDatasOnly();
    }
    // The three songs every case starts from, lengths half a second into their second.
    void registerThreeSongs()
    {
        struct Song
        {
            const char *file, *title, *artist, *album;
            int ms;
        };
        const Song songs[] = {{"a.mp3", "Amber Road", "Ines Vale", "North", 61500},
                              {"b.mp3", "Blue Hour", "Oskar Lind", "South", 7500},
                              {"c.mp3", "Cold Harbour", "Ines Vale", "North", 130500}};
        QDir().mkpath(musicFolder());
        for (const Song &s : songs) {
            Tags tags;
            tags.title = QString::fromUtf8(s.title);
            tags.artist = QString::fromUtf8(s.artist);
            tags.album = QString::fromUtf8(s.album);
            // A failed assertion leaves only this helper, before the folder is registered; the
            // test goes on and fails on its row counts.
            ASSERT_TRUE(writeTaggedFile(musicFolder() + QLatin1Char('/') + QString::fromUtf8(s.file), Format::Mp3, tags, s.ms));
        }
        registerMusicFolder();
    }
    // n small tagged songs ("Track 00000" on), registered.
    void registerSongs(int n)
    {
        MusicLibraryOptions options;
        options.files = n;
        // No covers and two frames a file keep hundreds of files quick to write and scan.
        options.coverSize = 0;
        options.framesPerFile = 2;
        ASSERT_EQ(writeMusicLibrary(musicFolder(), options).size(), n);
        registerMusicFolder();
    }

    // Needs the songs registered beforehand. The caller keeps the returned stack alive while it
    // uses the page; the window's widget is handed to the fixture.
    std::shared_ptr<ZQMyMacSongsStackedViewController> showTab()
    {
        auto stack = std::make_shared<ZQMyMacSongsStackedViewController>();
        stack->loadViewIfNeeded();
        QWidget *host = adopt(stack->view());
        host->resize(1000, 500);
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(showAndWait(host));
        return stack;
    }
    // Null when the page on top is of another kind, so callers that are not sure assert on it
    // first.
    static ZQMyMacSongsItemViewController *pageOf(const std::shared_ptr<ZQMyMacSongsStackedViewController> &stack)
    {
        return dynamic_cast<ZQMyMacSongsItemViewController *>(stack->topViewController().get());
    }
    // The text the table's cell shows for a row and column.
    static QString cellText(ZQMyMacSongsItemViewController *page, int row, const char *column)
    {
        auto *table = page->musicItemsTable();
        // Asks the page for the cell as the table does when it draws, so the text is the one a
        // person would see.
        QWidget *cell = page->tableViewViewForTableColumn(table, table->tableColumnWithIdentifier(QString::fromLatin1(column)), row);
        auto *text = dynamic_cast<ZQCustomImageTextCellView *>(cell);
        // A missing cell and an empty one both give an empty string, so a wrong column name shows
        // up as a failed text comparison.
        return text && text->textView() ? text->textView()->text() : QString();
    }
    static QStringList toastTexts(QWidget *window)
    {
        QStringList out;
        for (auto *toast : window->findChildren<ZQToastPopup *>())
            if (toast->label())
                out << toast->label()->text();
        return out;
    }
    static void closeToasts(QWidget *window)
    {
        // Closed without animation, and the events then processed, so that no earlier toast is
        // still a child of the window when the next ones are counted.
        for (auto *toast : window->findChildren<ZQToastPopup *>())
            toast->closeToastPopupAnimated(false);
        processEvents();
    }
    ZQMusicItemList queue() const { return speaker->queuelist()->items(); }
    static ZQMusicItemList itemsOf(const QVariantList &values)
    {
        ZQMusicItemList out;
        for (const QVariant &value : values)
            out << zqMusicItemFromValue(value);
        return out;
    }

    // A right click on a row of the table, as the mouse gives it.
    static QMenu *rightClickRow(ZQMyMacSongsItemViewController *page, int row)
    {
        auto *table = page->musicItemsTable();
        const QRect rect = table->rectOfRow(row);
        // The point is 10 pixels into the third column, halfway down the row. It is in viewport
        // coordinates, as the event goes to the viewport, and the event needs the global position
        // too.
        const QPoint at(table->columnViewportPosition(2) + 10, rect.center().y());
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, table->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(table->viewport(), &event);
        // The menu must open without blocking: if it ran its own loop, sendEvent would not come
        // back until it closed.
        processEvents();
        return page->viewMenu();
    }

    std::shared_ptr<ZQSpeaker> speaker;

private:
    // Declared first and so destroyed last: the folder outlives the home and the bridge that may
    // use files in it.
    QTemporaryDir m_scratch;
    ZQLocalBrowseBridge m_bridge;
    ZQLocalBrowse *m_previousBrowse = nullptr;
    // Optional so that the home can start after the folder is checked and end at a set point in
    // TearDown.
    std::optional<qm::test::ScratchHome> m_home;
};

TEST_F(SongsTabOnLibraryTest, RegisteredFilesAreRowsWithTitleArtistAndTime)
{
    registerThreeSongs();
    auto stack = showTab();
    auto *page = pageOf(stack);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->contentItems().size(), 3);
    ASSERT_EQ(page->musicItemsTable()->numberOfRows(), 3);
    EXPECT_EQ(page->capView(), nullptr);

    struct Row
    {
        QString title, artist, album, time;
    };
    QList<Row> rows;
    for (int i = 0; i < 3; ++i)
        rows.append({cellText(page, i, "Song"), cellText(page, i, "Artist"), cellText(page, i, "Album"),
                     cellText(page, i, "Playtime")});
    // Sorted by title here because the order in which the scan registers files is not part of this
    // check.
    std::sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a.title < b.title; });
    // Times are cut to whole seconds, not rounded: 61500 ms is 61.5 s and shows as 1:01, where
    // rounding would give 1:02.
    const Row expected[] = {{"Amber Road", "Ines Vale", "North", "1:01"},
                            {"Blue Hour", "Oskar Lind", "South", "0:07"},
                            {"Cold Harbour", "Ines Vale", "North", "2:10"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[i].title, expected[i].title) << i;
        EXPECT_EQ(rows[i].artist, expected[i].artist) << i;
        EXPECT_EQ(rows[i].album, expected[i].album) << i;
        EXPECT_EQ(rows[i].time, expected[i].time) << i;
    }
    // Sorting by time orders by the lengths the tags gave.
    page->tableViewDidClickTableColumn(page->musicItemsTable(),
                                       page->musicItemsTable()->tableColumnWithIdentifier(QStringLiteral("Playtime")));
    // One click sorts upwards: 7500, 61500, then 130500 ms.
    EXPECT_EQ(titles(itemsOf(page->contentItems())),
              (QStringList{"Blue Hour", "Amber Road", "Cold Harbour"}));
}

TEST_F(SongsTabOnLibraryTest, AtMost360SongsGoToTheQueueAtOnce)
{
    registerSongs(361);
    auto stack = showTab();
    auto *page = pageOf(stack);
    ASSERT_EQ(page->contentItems().size(), 361);
    QWidget *window = stack->view()->window();
    // A song already in the queue shows that a refused play does not empty the queue first.
    const auto kept = song(QStringLiteral("kept"), QStringLiteral("kept"));
    speaker->queuelist()->addItems({kept});
    qm::test::NotificationRecorder posts({QString(kZQThisMacQueuelistSongsAddedForPlayNotification),
                                          QString(kZQThisMacQueuelistSongsAddedToQueueNotification)});
    // The text carries a "%@" placeholder, which is filled by hand to get the exact words of the
    // toast.
    const QString limit = qm::localized("HTS_SID_MIX_QUEUE_CANNOT_EXCEDD_SONGS").replace(QLatin1String("%@"), QLatin1String("360"));
    ASSERT_TRUE(limit.contains(QLatin1String("360")));

    page->setItemsSelected(true);
    ASSERT_EQ(page->selectedItems().size(), 361);
    // The bar's Play and Add to queue, and the menu's Add to queue: refused with the limit toast.
    const std::pair<const char *, std::function<void()>> refused[] = {
        {"bar play", [&] { stack->didClickPlay(); }},
        {"bar queue", [&] { stack->didClickAddToQueue(); }},
        {"menu queue", [&] { page->addToQueue(); }}};
    for (const auto &[what, action] : refused) {
        // Each action starts with no toasts, so the exact comparison below proves that it raised
        // one and only one.
        closeToasts(window);
        action();
        EXPECT_EQ(toastTexts(window), QStringList{limit}) << what;
        EXPECT_EQ(titles(queue()), QStringList{"kept"}) << what;
    }
    EXPECT_EQ(posts.count(), 0);

    // One box off: 360 play.
    page->selectItem(360, Qt::NoModifier);
    // The last row, index 360, was ticked, and selecting it again takes the tick off: 361 - 1 =
    // 360, exactly at the limit.
    ASSERT_EQ(page->selectedItems().size(), 360);
    closeToasts(window);
    stack->didClickPlay();
    // 360 and not 361, so playing replaced the queue and "kept" is gone.
    ASSERT_EQ(queue().size(), 360);
    EXPECT_EQ(queue().first()->title(), zqMusicItemAt(page->contentItems(), 0)->title());
    EXPECT_EQ(posts.count(QString(kZQThisMacQueuelistSongsAddedForPlayNotification)), 1);
    EXPECT_TRUE(toastTexts(window).isEmpty());
}

TEST_F(SongsTabOnLibraryTest, QueueingQueuedSongsAddsNothingButStillAnnounces)
{
    registerThreeSongs();
    auto stack = showTab();
    auto *page = pageOf(stack);
    QWidget *window = stack->view()->window();
    page->selectItem(0, Qt::NoModifier);
    page->selectItem(2, Qt::NoModifier);
    stack->didClickAddToQueue();
    ASSERT_EQ(queue().size(), 2);

    // Made after the first queueing, so it counts only the two repeats.
    qm::test::NotificationRecorder posts({QString(kZQThisMacQueuelistSongsAddedToQueueNotification)});
    // The comparison below is by item pointers, so it also catches a song replaced by an equal
    // copy or moved.
    const auto before = queue();
    const std::pair<const char *, std::function<void()>> queueing[] = {{"bar", [&] { stack->didClickAddToQueue(); }},
                                                                        {"menu", [&] { page->addToQueue(); }}};
    int expectedPosts = 0;
    for (const auto &[what, action] : queueing) {
        closeToasts(window);
        action();
        EXPECT_EQ(queue(), before) << what;
        // A post is expected for each action even though the queue did not change.
        EXPECT_EQ(posts.count(), ++expectedPosts) << what;
        EXPECT_EQ(toastTexts(window), QStringList{qm::localized("HTS_SID_ADDED_TO_YOUR_QUEUE")}) << what;
    }
    ASSERT_EQ(posts.records().size(), 2u);
    // The sender tells the two roads apart: the bar posts as the stack, the menu as the page.
    EXPECT_EQ(posts.records()[0].object, static_cast<const void *>(stack.get()));
    EXPECT_EQ(posts.records()[1].object, static_cast<const void *>(page));
}

TEST_F(SongsTabOnLibraryTest, TwoTicksAndARightClickPlayTheTicksThenTheClickedSong)
{
    registerThreeSongs();
    auto stack = showTab();
    auto *page = pageOf(stack);
    // Read once and kept, because the later checks compare these very item objects.
    const ZQMusicItemList content = itemsOf(page->contentItems());
    page->selectItem(0, Qt::NoModifier);
    page->selectItem(1, Qt::NoModifier);

    QMenu *menu = rightClickRow(page, 2);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    // The click selected its row; the ticks stayed as they were.
    EXPECT_EQ(page->musicItemsTable()->correctedSelectedRow(), 2);
    EXPECT_EQ(page->selectedItems(), (ZQMusicItemList{content[0], content[1]}));

    // One speaker in the bar: play-on-another is off; the entries in their order.
    const QList<QAction *> entries = menu->actions();
    ASSERT_EQ(entries.size(), 5);
    EXPECT_EQ(entries[0]->text(), qm::localized("Play Song"));
    EXPECT_FALSE(entries[1]->isEnabled());
    EXPECT_EQ(entries[2]->text(), qm::localized("COM_SID_ADD_TO_PLAYLIST"));
    EXPECT_EQ(entries[3]->text(), qm::localized("HTS_SID_ADD_TO_QUEUE"));
    EXPECT_EQ(entries[4]->text(), qm::localized("PC_APP_PENDING_STRING7"));

    // The tab with its menu open, as a person sees it.
    qm::test::installTestTranslations();
    QImage shot = qm::test::renderImage(stack->view());
    {
        // The menu is a window of its own and is missing from the stack's picture, so it is drawn
        // in at its screen position mapped to the stack. The inner block ends the painter before
        // the image is saved.
        QPainter painter(&shot);
        painter.drawImage(stack->view()->mapFromGlobal(menu->pos()), qm::test::renderImage(menu));
    }
    QDir().mkpath(qm::test::renderDirectory());
    EXPECT_TRUE(shot.save(qm::test::renderDirectory() + QStringLiteral("/songs_tab_menu.png")));

    qm::test::NotificationRecorder played({QString(kZQThisMacQueuelistSongsAddedForPlayNotification)});
    entries[0]->trigger();
    menu->close();
    // The ticked songs come first in row order and the right-clicked one last, though it was never
    // ticked.
    EXPECT_EQ(queue(), (ZQMusicItemList{content[0], content[1], content[2]}));
    EXPECT_EQ(played.count(), 1);
}

TEST_F(SongsTabOnLibraryTest, FavouritesReachTheDatabase)
{
    registerThreeSongs();
    auto stack = showTab();
    auto *page = pageOf(stack);
    const ZQMusicItemList content = itemsOf(page->contentItems());
    // Starts from no favourites, so the counts below come from this test alone. A query without a
    // result also reads as an empty list.
    ASSERT_TRUE(facade().ZLT_LMC_GetFavouritesList(0, 10).value_or(QList<LMCItem>{}).isEmpty());

    // From the menu: the tick and the right-clicked row.
    page->selectItem(0, Qt::NoModifier);
    QMenu *menu = rightClickRow(page, 2);
    ASSERT_NE(menu, nullptr);
    // The fifth and last entry of the menu is the favourites one.
    menu->actions().at(4)->trigger();
    menu->close();
    QStringList stored;
    for (const LMCItem &item : facade().ZLT_LMC_GetFavouritesList(0, 10).value_or(QList<LMCItem>{}))
        stored << item.title();
    // Sorted so that the order in which the database returns the favourites does not matter.
    stored.sort();
    EXPECT_EQ(stored, (QStringList{content[0]->title(), content[2]->title()}));
    // value(0) gives an empty string when there is no toast, where indexing would go out of range.
    EXPECT_EQ(toastTexts(stack->view()->window()).value(0), qm::localized("HTS_SID_ADDED_YOUR_FAVORITES"));

    // The interface file's action: the ticks only, then the selection is cleared.
    page->setItemsSelected(false);
    page->selectItem(1, Qt::NoModifier);
    page->addToFavorites();
    // Two from the menu and one from this call make three.
    EXPECT_EQ(facade().ZLT_LMC_GetFavouritesList(0, 10).value_or(QList<LMCItem>{}).size(), 3);
    EXPECT_TRUE(page->selectedItems().isEmpty());
    // Ticks and selected rows are kept apart, so both are checked to be empty.
    EXPECT_TRUE(page->musicItemsTable()->selectedRowIndexes().isEmpty());
}

} // namespace
