// The add-songs window (types, item pages and their search, the song page's ticks in their order,
// OK and Cancel), the add-to-playlist sheet (greyed rows, Cancel, Create) and a round trip of the
// stored playlists through the views and the settings file.

#include "ui/library/PlaylistsFixtures.h"

#include "platform/Resources.h"
#include "support/NotificationRecorder.h"
#include "support/ui/RenderToPng.h"
#include "ui/library/ZQAddSongsToPlaylistController.h"
#include "ui/library/ZQMyMacPlaylistsViewController.h"
#include "ui/library/ZQMyMacSongsViewControllers.h"
#include "ui/library/ZQMyMacViewController.h"
#include "ui/library/ZQPlaylistsStackedViewController.h"
#include "ui/widgets/TQVSheetManager.h"
#include "ui/widgets/ZQAddToPlaylistCell.h"
#include "ui/widgets/ZQWindow.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Drives the add-songs window, the add-to-playlist sheet and the playlist pages by calling their
// action methods directly, then compares the playlist store with what was chosen. The fixture
// fills a small library before it makes the window, and its helpers walk from the type page to an
// item page and on to a song page. Pages are reused between visits, so several tests hold one page
// pointer while they move back and forth. The sheet tests use the base fixture alone and set up
// their own songs and playlists. Where a result arrives through queued work, the main queue is
// pumped before the store is read.
class AddSongsWindowTest : public qm::test::PlaylistsSpeakersTest
{
protected:
    void SetUp() override
    {
        PlaylistsSpeakersTest::SetUp();
        // Alpha gets Song 00 to Song 02. The third argument below starts Beta's numbering at 3, so
        // Beta holds Song 03 and Song 04, five songs in all. The expected ids in the tests depend
        // on this numbering.
        fill(3, QStringLiteral("Alpha"));
        fill(2, QStringLiteral("Beta"), 3);
        library.addContainer(QStringLiteral("album"), QStringLiteral("Alpha"));
        library.addContainer(QStringLiteral("album"), QStringLiteral("Beta"));
        // Melody and the two genres get no songs here; they are there for the search test, where
        // "lo" must find Melody alone and "RO" must find Rock but not Folk.
        library.addContainer(QStringLiteral("album"), QStringLiteral("Melody"));
        library.addContainer(QStringLiteral("genre"), QStringLiteral("Rock"));
        library.addContainer(QStringLiteral("genre"), QStringLiteral("Folk"));
        window = std::make_unique<ZQAddSongsToPlaylistController>();
        window->setPlaylistName(QStringLiteral("Road"));
        stack = window->addViewController();
    }
    // The stack is told the type by its displayed text, not by its key, so the key is translated
    // in the same way as the entries expected on the type page.
    void open(const QString &typeKey)
    {
        stack->didSelectSongListType(qm::localized(typeKey.toUtf8().constData()));
    }
    // Goes from the type page through the album list to the song page of the album with this
    // title. An unknown title records a failure but does not stop the calling test, which then
    // goes on from the album list.
    void openAlbum(const QString &title)
    {
        open(QStringLiteral("HTS_SID_MUSIC_ALBUMS"));
        auto items = stack->songsTypeItemList();
        for (int i = 0; i < items->contentItems().size(); ++i)
            if (zqMusicItemAt(items->contentItems(), i)->title() == title) {
                items->musicItemsTable()->selectRowIndexes({i}, false);
                items->selectItem();
                return;
            }
        ADD_FAILURE() << "no album " << title.toStdString();
    }
    static QStringList titlesOf(const QVariantList &items)
    {
        QStringList out;
        for (const QVariant &v : items)
            out << zqMusicItemFromValue(v)->title();
        return out;
    }

    // The window is held for the whole test; stack is a plain pointer taken from it in SetUp, so
    // it must not be used after window is reset or replaced.
    std::unique_ptr<ZQAddSongsToPlaylistController> window;
    ZQAddSongsStackedViewController *stack = nullptr;
};

// Follows one path down through all three levels and back. At each level it checks which page is
// on top, and it renders an image of it.
TEST_F(AddSongsWindowTest, TheTypePageListsFiveTypesAndEachLevelRenders)
{
    EXPECT_EQ(window->windowTitle()->text(), qm::localized("HTS_SID_ADD_SONGS"));
    EXPECT_TRUE(window->okButton()->isEnabled());
    auto types = stack->songsTypeList();
    ASSERT_EQ(stack->topViewController(), types);
    EXPECT_EQ(types->types(), (QStringList{qm::localized("COM_TV_SID_SONGS"), qm::localized("HTS_SID_MUSIC_ALBUMS"),
                                           qm::localized("HTS_ARTISTS"), qm::localized("COM_TV_SID_GENRES"),
                                           qm::localized("COM_SID_FAVORITES")}));
    // There is nothing to search among the fixed types, so the search controls appear from the
    // item page on.
    EXPECT_FALSE(stack->shouldShowSearchControls());
    qm::test::renderToPng(window->window(), QStringLiteral("add_songs_types"));

    open(QStringLiteral("HTS_SID_MUSIC_ALBUMS"));
    EXPECT_EQ(stack->topViewController(), stack->songsTypeItemList());
    EXPECT_TRUE(stack->shouldShowSearchControls());
    EXPECT_EQ(titlesOf(stack->songsTypeItemList()->contentItems()), (QStringList{"Alpha", "Beta", "Melody"}));
    qm::test::renderToPng(window->window(), QStringLiteral("add_songs_albums"));

    openAlbum(QStringLiteral("Alpha"));
    EXPECT_EQ(stack->topViewController(), stack->songsItemList());
    EXPECT_EQ(stack->songsItemList()->backItemText()->text(), QStringLiteral("Alpha"));
    EXPECT_EQ(titlesOf(stack->songsItemList()->contentItems()), (QStringList{"Song 00", "Song 01", "Song 02"}));
    stack->songsItemList()->selectItem(1, Qt::NoModifier);
    qm::test::renderToPng(window->window(), QStringLiteral("add_songs_song_page"));

    // Songs open the song page directly, with the whole library.
    stack->songsItemList()->backButtonClicked();
    // Two steps back are needed, from the song page to the item page and from there to the type
    // page, before another type can be opened.
    stack->songsTypeItemList()->backButtonClicked();
    open(QStringLiteral("COM_TV_SID_SONGS"));
    // Three songs of Alpha and two of Beta: no album filter remains from the earlier visit.
    EXPECT_EQ(stack->songsItemList()->contentItems().size(), 5);
}

// The same item page object serves albums and then genres, so a search must follow the type opened
// last. Cancelling brings back the full list of three albums.
TEST_F(AddSongsWindowTest, EachItemPageSearchesByItsOwnType)
{
    open(QStringLiteral("HTS_SID_MUSIC_ALBUMS"));
    auto items = stack->songsTypeItemList();
    stack->didSearchWithText(QStringLiteral("lo"));
    EXPECT_EQ(titlesOf(items->contentItems()), QStringList{"Melody"}) << "albums, not artists";
    stack->didCancelSearch();
    EXPECT_EQ(items->contentItems().size(), 3);
    items->backButtonClicked();

    open(QStringLiteral("COM_TV_SID_GENRES"));
    stack->didSearchWithText(QStringLiteral("RO"));
    EXPECT_EQ(titlesOf(items->contentItems()), QStringList{"Rock"});
    // Neither genre has a dot in its name. Read as a pattern, the dot would match both of them.
    stack->didSearchWithText(QStringLiteral("."));
    EXPECT_TRUE(items->contentItems().isEmpty()) << "matched literally";
}

// Ticks two songs of Alpha, goes back, then ticks one of Beta. Leaving the song page empties its
// selection, so OK stores one song rather than three.
TEST_F(AddSongsWindowTest, OnlyTheLastSongPagesTicksReachThePlaylistInTickingOrder)
{
    qm::test::NotificationRecorder finished({QString(kZQSongsToAddToPlaylistSelectedNotification)});
    openAlbum(QStringLiteral("Alpha"));
    auto songs = stack->songsItemList();
    songs->selectItem(0, Qt::NoModifier);
    songs->selectItem(1, Qt::NoModifier);
    songs->backButtonClicked();
    EXPECT_TRUE(songs->selectedItems().isEmpty());
    stack->songsTypeItemList()->backButtonClicked();
    openAlbum(QStringLiteral("Beta"));
    songs->selectItem(1, Qt::NoModifier);
    window->okButtonAction();
    ASSERT_EQ(storedNames(), QStringList{"Road"});
    const auto road = store().playlists().first();
    ASSERT_EQ(road->songs().size(), 1);
    // Row 1 of Beta is Song 04, because Beta starts at Song 03. The device id must be stored with
    // the song as well.
    EXPECT_EQ(road->songs().first()->musicItem()->mediaId(), QStringLiteral("song:Song 04"));
    EXPECT_EQ(road->songs().first()->deviceUDN(), QString::fromLatin1(kLibraryUdn));
    EXPECT_EQ(finished.count(), 1);
    // OK also resets the window: it is back at the type page with no ticks, ready for another use.
    EXPECT_EQ(stack->topViewController(), stack->songsTypeList());
    EXPECT_TRUE(songs->selectedItems().isEmpty());
}

// Rows are ticked as 3, then 1, so list order would give Song 01 first and ticking order gives
// Song 03 first. The second click without a modifier adds to the ticks instead of replacing them.
TEST_F(AddSongsWindowTest, TicksKeepTheirOrderAndCancelStoresNothing)
{
    open(QStringLiteral("COM_TV_SID_SONGS"));
    auto songs = stack->songsItemList();
    songs->selectItem(3, Qt::NoModifier);
    songs->selectItem(1, Qt::NoModifier);
    EXPECT_EQ(mediaIds(songs->selectedItems()), (QStringList{"song:Song 03", "song:Song 01"}));
    songs->createPlaylist(QStringLiteral("Order"));
    QStringList ids;
    for (const auto &entry : store().playlists().first()->songs())
        ids << entry->musicItem()->mediaId();
    EXPECT_EQ(ids, (QStringList{"song:Song 03", "song:Song 01"}));

    // The store is emptied and the recorder made only now, so that both checks below speak of
    // closeWindow alone. Closing posts the same notification as OK, once, but stores no playlist.
    store().deleteAllPlaylists();
    qm::test::NotificationRecorder finished({QString(kZQSongsToAddToPlaylistSelectedNotification)});
    window->closeWindow();
    EXPECT_TRUE(store().playlists().isEmpty());
    EXPECT_EQ(finished.count(), 1);
}

// Takes two playlists through create, rename, song removal and delete, then reads the outcome from
// the settings file. Other is stored first and takes row 0, so Road is row 1, which the row
// numbers below rely on.
TEST_F(AddSongsWindowTest, TheStoredPlaylistsSurviveTheViewsInTheSettingsFile)
{
    storePlaylist(QStringLiteral("Other"), {4});
    // Create "Road" with three songs through the playlist page and the add-songs window.
    auto tab = std::make_shared<ZQPlaylistsStackedViewController>();
    tab->loadViewIfNeeded();
    tab->didSelectPlaylistType(qm::localized("HTS_SID_MY_PLAYLISTS"));
    auto page = tab->playlistsView();
    page->createPlaylistButtonClicked();
    page->playlistNameTextField()->setText(QStringLiteral("Road"));
    page->createPlaylistOkClicked();
    ASSERT_TRUE(page->addSongsPopup());
    ZQAddSongsStackedViewController *adding = page->addSongsPopup()->addViewController();
    adding->didSelectSongListType(qm::localized("COM_TV_SID_SONGS"));
    for (int i : {0, 1, 2})
        adding->songsItemList()->selectItem(i, Qt::NoModifier);
    page->addSongsPopup()->okButtonAction();
    // The names are read after the queued work has run, so the page has dealt with the end of the
    // window by then.
    qm::test::pumpMainQueue();
    ASSERT_EQ(storedNames(), (QStringList{"Other", "Road"}));

    // Rename it, remove a song, delete the other playlist.
    page->musicItemsTable()->selectRowIndexes({1}, false);
    page->editPlaylistName();
    page->playlistNameTextField()->setText(QStringLiteral("Highway"));
    page->editPlaylistOkClicked();
    // The renamed playlist keeps its place, so row 1 is still the one to open.
    page->musicItemsTable()->selectRowIndexes({1}, false);
    page->selectPlaylist();
    auto songs = tab->playlistSongsList();
    ASSERT_TRUE(songs);
    // Row 1 of the songs 00, 01 and 02 is Song 01; removing it leaves 00 and 02, the ids expected
    // at the end.
    songs->musicItemsTable()->selectRowIndexes({1}, false);
    songs->removeFromPlaylist();
    songs->backButtonClicked();
    page->musicItemsTable()->selectRowIndexes({0}, false);
    // The answer must be prepared before deletePlaylist, which asks for confirmation.
    answerNextAlert(qm::localized("COM_SID_YES"));
    page->deletePlaylist();

    // A second settings object and a manager of its own read the file afresh; checking store()
    // would show only what is held in memory.
    qm::Defaults fromDisk(scope.filePath());
    const auto read = ZQPlaylistsManager(fromDisk).playlists();
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read[0]->name(), QStringLiteral("Highway"));
    QStringList ids;
    for (const auto &entry : read[0]->songs())
        ids << entry->musicItem()->mediaId();
    EXPECT_EQ(ids, (QStringList{"song:Song 00", "song:Song 02"}));
}

// ---- the sheet

using AddToPlaylistSheetTest = qm::test::PlaylistsSpeakersTest;

// Songs 0 and 1 are to be added. Full holds both and is greyed; Part holds one of the two and
// stays open to choice, so a partial overlap does not disable a row.
TEST_F(AddToPlaylistSheetTest, APlaylistHoldingEveryItemIsGreyedAndCannotBeChosen)
{
    fill(3);
    storePlaylist(QStringLiteral("Full"), {0, 1});
    storePlaylist(QStringLiteral("Part"), {0});
    ZQAddToPlaylistSheetController sheet;
    sheet.setMusicItemsToAdd(librarySongs().mid(0, 2));
    auto *table = sheet.tableView();
    ASSERT_EQ(table->numberOfRows(), 2);
    EXPECT_FALSE(sheet.isRowEnabled(0));
    EXPECT_TRUE(sheet.isRowEnabled(1));
    auto *cell = qobject_cast<ZQAddToPlaylistCell *>(sheet.tableViewViewForTableColumn(table, nullptr, 0));
    ASSERT_NE(cell, nullptr);
    EXPECT_FALSE(cell->isEnabled());
    EXPECT_FALSE(cell->songsAmountLabel()->isEnabled());
    EXPECT_EQ(sheet.tableViewShouldSelectRow(table, 0), false);
    // -1 stands for no playlist chosen, and a refused row must leave it so.
    EXPECT_EQ(sheet.selectedPlaylist(), -1);

    // Probed: the greyed row's count is drawn dimmer than the other row's.
    const auto brightest = [](const QImage &image) {
        int best = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > 0)
                    best = std::max(best, qGray(image.pixel(x, y)));
        return best;
    };
    cell->resize(360, 32);
    const int greyed = brightest(qm::test::renderImage(cell->songsAmountLabel()));
    // Asking for row 1 fills the same cell object again, which is why the greyed label had to be
    // rendered before this call.
    sheet.tableViewViewForTableColumn(table, nullptr, 1);
    EXPECT_TRUE(cell->isEnabled());
    const int enabled = brightest(qm::test::renderImage(cell->songsAmountLabel()));
    EXPECT_LT(greyed, enabled);
    sheet.view()->resize(360, 320);
    qm::test::renderToPng(sheet.view(), QStringLiteral("add_to_playlist_sheet_greyed"));

    // A double click on it chooses nothing; on the other one it chooses that one.
    table->selectRowIndexes({0}, false);
    sheet.tableDoubleClickAction();
    EXPECT_EQ(sheet.selectedPlaylist(), -1);
    table->selectRowIndexes({1}, false);
    sheet.tableDoubleClickAction();
    EXPECT_EQ(sheet.selectedPlaylist(), 1);
    // Delete removes nothing.
    sheet.tableDeleteAction();
    EXPECT_EQ(store().playlists().size(), 2);
}

TEST_F(AddToPlaylistSheetTest, CancelAddsNothingAndCreateMakesNewPlaylist1WithTheItems)
{
    fill(2);
    // The factory is static and outlives this test's objects, so it is cleared at the end to keep
    // it from reaching other tests.
    ZQStackedViewController::setSheetFactory([] { return std::make_unique<ZQAddToPlaylistSheetController>(); });
    auto songsTab = std::make_shared<ZQMyMacSongsStackedViewController>();
    songsTab->loadViewIfNeeded();
    auto *page = dynamic_cast<ZQMyMacSongsItemViewController *>(songsTab->topViewController().get());
    page->selectItem(0, Qt::NoModifier);
    page->selectItem(1, Qt::NoModifier);

    // The first opening is cancelled with two songs ticked: the store must stay empty, and the
    // ticks must last for the second opening.
    songsTab->didClickAddToPlayList();
    auto *sheet = dynamic_cast<ZQAddToPlaylistSheetController *>(songsTab->choosePlaylistController());
    ASSERT_NE(sheet, nullptr);
    sheet->cancelClicked();
    qm::test::pumpMainQueue();
    EXPECT_TRUE(store().playlists().isEmpty());

    songsTab->didClickAddToPlayList();
    // The sheet is fetched again after the second click, as the pointer from the cancelled one
    // must not be relied on.
    sheet = dynamic_cast<ZQAddToPlaylistSheetController *>(songsTab->choosePlaylistController());
    ASSERT_NE(sheet, nullptr);
    sheet->createPlaylistClicked();
    // The store was empty, so the new playlist is row 0 and is chosen at once. The songs are
    // counted after the sheet has ended and the queue has run.
    EXPECT_EQ(sheet->selectedPlaylist(), 0);
    // The sheet's end, as the sheet manager reports it over the main window.
    songsTab->addToPlaylistSheetDidEnd(TQVSheetManager::kReturnStop);
    qm::test::pumpMainQueue();
    ASSERT_EQ(storedNames(), QStringList{"New playlist 1"});
    EXPECT_EQ(store().playlists().first()->songs().size(), 2);
    ZQStackedViewController::setSheetFactory({});
}

// Only a count of 1 takes the singular text; 0 takes the plural, as 3 does.
TEST_F(AddToPlaylistSheetTest, TheListBaseTellsHowManySongsWereAdded)
{
    EXPECT_EQ(ZQMyMacPlaylistsViewController::songsAddedText(1), qm::localized("%lu song added").replace("%lu", "1"));
    EXPECT_EQ(ZQMyMacPlaylistsViewController::songsAddedText(0), qm::localized("%lu songs added").replace("%lu", "0"));
    EXPECT_EQ(ZQMyMacPlaylistsViewController::songsAddedText(3), qm::localized("%lu songs added").replace("%lu", "3"));
    // The in-place name follows the rule: a refusal keeps the old name.
    ZQMyMacPlaylistsViewController list;
    list.createPlaylist();
    qm::test::pumpMainQueue();
    ASSERT_TRUE(list.nameField());
    EXPECT_EQ(list.currentRenamedPlaylistIndex(), 0);
    // A name with a colon is refused and the field stays in use, so the next name can be typed
    // into it.
    list.nameField()->setText(QStringLiteral("a:b"));
    list.textFieldDidReturn();
    EXPECT_EQ(storedNames(), QStringList{"New playlist 1"});
    // The spaces around the name are trimmed before it is stored. An accepted name also ends the
    // renaming, which sets the index back to kNotFound.
    list.nameField()->setText(QStringLiteral(" Morning "));
    list.textFieldDidReturn();
    EXPECT_EQ(storedNames(), QStringList{"Morning"});
    EXPECT_EQ(list.currentRenamedPlaylistIndex(), ZQMyMacPlaylistsViewController::kNotFound);
}

// ---- the library root

TEST_F(AddToPlaylistSheetTest, TheLibraryRootShowsThePlaylistsTabWithItsTypePage)
{
    ZQMyMacViewController root(&sharedShellClassRegistry());
    root.initWithDefaultNib();
    std::shared_ptr<ZQPlaylistsStackedViewController> tab;
    // The tab is found by its type, not its position, so the order of the library's tabs can
    // change without breaking this test.
    for (const auto &stack : root.viewControllers())
        if (auto playlists = std::dynamic_pointer_cast<ZQPlaylistsStackedViewController>(stack))
            tab = playlists;
    ASSERT_TRUE(tab);
    EXPECT_EQ(tab->topViewController(), tab->playlistTypeSelectionView());
}

} // namespace
