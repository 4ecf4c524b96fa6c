// The Albums, Artists, Genres, Folders and Favourites tabs and the two-key stacks over a library in
// memory and fake speakers (commands decoded on the fakes' side): search, opening a container and
// coming back, whole listings, each tab's roads to the speaker through the This-Mac queue panel,
// play on another speaker, the queue limit, cut names, favourites' menu and bar, the root's tabs,
// and renders of what a person sees.

#include "ui/player/QueueFixtures.h"

#include "mediahost/LMCItem.h"
#include "model/ZQRequestConstants.h"
#include "model/sources/ZQDMSSource.h"
#include "support/NotificationRecorder.h"
#include "support/ui/RenderToPng.h"
#include "ui/library/ZQLibraryContent.h"
#include "ui/library/ZQMyMacAlbumsStackedViewController.h"
#include "ui/library/ZQMyMacContainerListViewControllers.h"
#include "ui/library/ZQMyMacFavoritesViewControllers.h"
#include "ui/library/ZQMyMacMultiContentViewControllers.h"
#include "ui/library/ZQMyMacViewController.h"
#include "ui/library/ZQQueueLimit.h"
#include "ui/library/ZQUICPlaybackMenuManager.h"
#include "ui/platform/DragTypes.h"
#include "ui/player/ZQThisMacQueueListViewController.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/shell/ZQShellComponents.h"
#include "ui/widgets/ZQAlbumsCollectionView.h"
#include "ui/widgets/ZQCustomImageTextCellView.h"
#include "ui/widgets/ZQToastPopup.h"

#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>

// Declared outside the unnamed namespace because the definition lives elsewhere; inside it, this
// would name a different function, local to this file, and the link would fail.
void registerShellClasses(ZQShellClassRegistry &registry);

namespace {

using qm::test::FakeSpeaker;
using qm::test::SentCommand;

// Tests fill the library first and call makeStack afterwards, since the tabs read their listings
// while the view loads. A tab's action then changes the speaker's queue and posts; the panel,
// where shown, turns the post into commands, which are read back from the fake speaker.
class LibraryTabsTest : public qm::test::QueueSpeakersTest
{
protected:
    void TearDown() override
    {
        // As a member of this class the panel would otherwise outlive the base's TearDown and
        // still be listening while the speakers are taken down.
        panel.reset();
        QueueSpeakersTest::TearDown();
    }
    // The queue panel that sends the queue when a road posts.
    void showPanel()
    {
        panel = std::make_unique<ZQThisMacQueueListViewController>();
        panel->view()->resize(232, 560);
        ASSERT_TRUE(showAndWait(panel->view()));
        // Lets work queued by showing the panel finish before the test begins its own steps.
        qm::test::pumpMainQueue();
    }
    // A song of the library with every tag a tab lists by.
    void addTagged(const QString &title, const QString &artist, const QString &album, const QString &genre,
                   const QString &folder = QString())
    {
        // The id is made from the title ("g1" becomes "song:g1"), so tests can write expected ids
        // by hand. Titles within one test must therefore differ.
        LMCItem song;
        song.setObjectId(QStringLiteral("song:") + title);
        song.setTitle(title);
        song.setArtist(artist);
        song.setAlbum(album);
        song.setGenre(genre);
        // Without a folder the parent id stays null, so the song belongs to no folder; "Rock"
        // gives "folder:Rock".
        song.setParentId(folder.isEmpty() ? QString() : QStringLiteral("folder:") + folder);
        library.addSongItem(song);
    }
    template <class Stack>
    std::shared_ptr<Stack> makeStack()
    {
        // The view is loaded before it is adopted and sized. The caller holds the returned pointer
        // for as long as the tab is used.
        auto stack = std::make_shared<Stack>();
        stack->loadViewIfNeeded();
        QWidget *tab = adopt(stack->view());
        tab->resize(900, 560);
        return stack;
    }
    static QStringList contentTitles(const ZQItemViewController &page)
    {
        QStringList out;
        // Values that hold no music item are skipped, so the result can be shorter than
        // contentItems().
        for (const QVariant &value : page.contentItems())
            if (const auto item = zqMusicItemFromValue(value))
                out << item->title();
        return out;
    }
    static void selectRow(ZQMyMacContainerListItemViewController &page, int row)
    {
        // This selects in the table. The bar's actions read the stack's selectedItems(), so tests
        // of the bar call updateItemsSelection() after it.
        page.musicItemsTable()->selectRowIndexes({row}, false);
    }
    static QAction *menuEntry(ZQDMSItemViewController &page, int position)
    {
        // Gives null both when the page has no menu and when the position is past its end.
        // Position 0 is Play and 1 is play on another speaker; the Favourites menu also has Add to
        // queue at 3 and Remove at 4.
        return page.viewMenu() ? page.viewMenu()->actions().value(position) : nullptr;
    }
    // Play roads send the playlist command, and a changed queue sends the queue command. Both
    // lists grow over the whole test, so later steps compare against a running total or a count
    // taken before.
    QList<SentCommand> plays(const std::shared_ptr<ZQSpeaker> &target) { return sent(fakeOf(target), "SetPlaylistPlaybackControl"); }
    QList<SentCommand> queues(const std::shared_ptr<ZQSpeaker> &target) { return sent(fakeOf(target), "SetQueuelist"); }
    static QStringList toastTexts(QWidget *window)
    {
        // Toasts of earlier steps may still be in the window, so callers look for one text or
        // compare counts.
        QStringList out;
        for (auto *toast : window->findChildren<ZQToastPopup *>())
            if (toast->label())
                out << toast->label()->text();
        return out;
    }

    // Null unless the test calls showPanel(). Without it, posts from the tabs lead to no command.
    std::unique_ptr<ZQThisMacQueueListViewController> panel;
};

TEST_F(LibraryTabsTest, AlbumsSearchOpenAnAlbumAndComeBackToAllAlbums)
{
    for (const char *album : {"Hello", "Slow", "Jazz"})
        library.addContainer(QStringLiteral("album"), QString::fromLatin1(album));
    // Hello gets no songs and is still listed: the album listing comes from the containers, not
    // from the songs' tags.
    addTagged(QStringLiteral("s1"), QStringLiteral("Ann"), QStringLiteral("Slow"), QStringLiteral("Pop"));
    addTagged(QStringLiteral("s2"), QStringLiteral("Ann"), QStringLiteral("Slow"), QStringLiteral("Pop"));
    addTagged(QStringLiteral("j1"), QStringLiteral("Bob"), QStringLiteral("Jazz"), QStringLiteral("Jazz"));
    auto stack = makeStack<ZQMyMacAlbumsStackedViewController>();
    EXPECT_EQ(stack->title(), qm::localized("HTS_SID_MUSIC_ALBUMS"));
    auto grid = stack->albumList();
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->albumsGrid()->count(), 3);
    EXPECT_TRUE(stack->shouldShowSearchControls());

    library.clearCalls();
    // "lo" occurs inside Hello and Slow but not in Jazz, so a match on the beginning of names
    // would find nothing.
    stack->didSearchWithText(QStringLiteral("lo"));
    ASSERT_FALSE(library.calls().isEmpty());
    EXPECT_EQ(library.calls().first().name, QStringLiteral("GetAlbumSearch"));
    EXPECT_EQ(library.calls().first().argument, QStringLiteral("lo"));
    EXPECT_EQ(contentTitles(*grid), (QStringList{"Hello", "Slow"}));
    stack->didCancelSearch();
    EXPECT_EQ(grid->albumsGrid()->count(), 3);
    // Refresh re-reads the text standing in the field.
    stack->controlPanelView()->searchField()->setText(QStringLiteral("Ja"));
    library.clearCalls();
    // The text was put straight into the field without a search, so the query below shows that
    // refresh reads the field itself.
    stack->didClickRefresh();
    EXPECT_EQ(library.calls().first().argument, QStringLiteral("Ja"));
    EXPECT_EQ(contentTitles(*grid), QStringList{"Jazz"});

    // A double-click opens the album with its title and the default cover.
    grid->albumsGrid()->setSelectionIndexes({0});
    // After the refresh the grid holds Jazz alone, so index 0 is Jazz and no longer Hello.
    EXPECT_EQ(grid->songIndex(), 0);
    grid->zqCollectionViewDidDoubleClickItem(grid->albumsGrid(), {0});
    auto songs = stack->albumSongsList();
    ASSERT_EQ(stack->topViewController(), songs);
    // The stack's answer depends on its top page: the album list has search controls, an album's
    // songs do not.
    EXPECT_FALSE(stack->shouldShowSearchControls());
    EXPECT_EQ(songs->albumTitle()->text(), QStringLiteral("Jazz"));
    // The album was added by name only, so the artist label stays empty although its one song is
    // by Bob.
    EXPECT_EQ(songs->artistName()->text(), QString());
    EXPECT_FALSE(songs->albumArt()->pixmap().isNull());
    EXPECT_EQ(contentTitles(*songs), QStringList{"j1"});
    // Opening an album clears the grid's selection, so coming back does not leave the tile chosen.
    EXPECT_TRUE(grid->albumsGrid()->selectionIndexes().empty());
    // The Genre column stays empty.
    EXPECT_TRUE(songs->textForColumn(QString(kGenreColumnIdentifier), *zqMusicItemAt(songs->contentItems(), 0)).isEmpty());

    // Back: every album again, although the search text is still stored.
    songs->back();
    EXPECT_EQ(stack->topViewController(), grid);
    EXPECT_EQ(grid->albumsGrid()->count(), 3);
}

TEST_F(LibraryTabsTest, ListingsAreWholeAndTilesDragOutAsMusicItems)
{
    // 1200 albums and 2500 songs both pass the 1000 rows of one page, so a tab showing a single
    // page would fall short.
    for (int i = 0; i < 1200; ++i)
        library.addContainer(QStringLiteral("album"), QStringLiteral("A%1").arg(i, 4, 10, QLatin1Char('0')));
    library.addContainer(QStringLiteral("genre"), QStringLiteral("Rock"));
    for (int i = 0; i < 2500; ++i)
        addTagged(QStringLiteral("r%1").arg(i), QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Rock"));
    auto albums = makeStack<ZQMyMacAlbumsStackedViewController>();
    EXPECT_EQ(albums->albumList()->albumsGrid()->count(), 1200);

    auto genres = makeStack<ZQMyMacGenresStackedViewController>();
    auto list = genres->genresList();
    ASSERT_EQ(list->contentItems().size(), 1);
    // The genres tab offers no search, even on its top list.
    EXPECT_FALSE(genres->shouldShowSearchControls());
    selectRow(*list, 0);
    list->doubleClickRow(0);
    ASSERT_EQ(genres->topViewController(), genres->genreSongsList());
    EXPECT_EQ(genres->genreSongsList()->contentItems().size(), 2500);
    // Content and table rows are checked apart: the page may hold everything while the table has
    // not been told of it.
    EXPECT_EQ(genres->genreSongsList()->musicItemsTable()->numberOfRows(), 2500);

    // Two tiles dragged: the albums in content order under our private type.
    auto grid = albums->albumList();
    QMimeData data;
    ASSERT_TRUE(grid->collectionViewWriteItemsAtIndexes(grid->albumsGrid(), {3, 1}, &data));
    // Reading the data back checks that what was written can be decoded into items, not merely
    // that something was written.
    const auto dragged = ZQDMSItemViewController::musicItemsFromDragData(&data);
    ASSERT_TRUE(dragged);
    EXPECT_EQ(titles(*dragged), (QStringList{"A0001", "A0003"}));
}

TEST_F(LibraryTabsTest, EachTabsMenuPlayIsOnePlaylistCommandAndBarAddToQueueIsOneQueueCommand)
{
    // The panel must be up before the first Play, because it sends the commands the test waits
    // for.
    showPanel();
    library.addContainer(QStringLiteral("album"), QStringLiteral("Gold"));
    library.addContainer(QStringLiteral("artist"), QStringLiteral("Ann"));
    library.addContainer(QStringLiteral("genre"), QStringLiteral("Pop"));
    library.addContainer(QStringLiteral("folder"), QStringLiteral("Rock"));
    // The tags give each container its own result: album Gold and artist Ann hold g1 and g2, genre
    // Pop holds all three songs, and folder Rock holds g1 alone.
    addTagged(QStringLiteral("g1"), QStringLiteral("Ann"), QStringLiteral("Gold"), QStringLiteral("Pop"), QStringLiteral("Rock"));
    addTagged(QStringLiteral("g2"), QStringLiteral("Ann"), QStringLiteral("Gold"), QStringLiteral("Pop"));
    addTagged(QStringLiteral("o1"), QStringLiteral("Other"), QStringLiteral("Other"), QStringLiteral("Pop"));
    qm::test::NotificationRecorder posts({QString(kZQThisMacQueuelistSongsAddedForPlayNotification),
                                          QString(kZQThisMacQueuelistSongsAddedToQueueNotification)});
    // The count is the running total of playlist commands. After it is reached, settle() leaves
    // time for an unwanted second command before the exact check. A failed ASSERT leaves just this
    // lambda, so the test goes on to the next tab.
    const auto expectPlayed = [&](const QStringList &ids, int count) {
        ASSERT_TRUE(waitSent(fakeOf(speaker), "SetPlaylistPlaybackControl", count));
        settle();
        ASSERT_EQ(plays(speaker).size(), count);
        EXPECT_EQ(objectIds(plays(speaker).last()), ids);
    };

    auto albums = makeStack<ZQMyMacAlbumsStackedViewController>();
    albums->albumList()->albumsGrid()->setSelectionIndexes({0});
    menuEntry(*albums->albumList(), 0)->trigger();
    expectPlayed({"song:g1", "song:g2"}, 1);

    auto artists = makeStack<ZQMyMacArtistsStackedViewController>();
    selectRow(*artists->artistsList(), 0);
    EXPECT_EQ(menuEntry(*artists->artistsList(), 0)->text(), qm::localized("Play Artist"));
    menuEntry(*artists->artistsList(), 0)->trigger();
    expectPlayed({"song:g1", "song:g2"}, 2);

    auto genres = makeStack<ZQMyMacGenresStackedViewController>();
    selectRow(*genres->genresList(), 0);
    menuEntry(*genres->genresList(), 0)->trigger();
    expectPlayed({"song:g1", "song:g2", "song:o1"}, 3);

    auto folders = makeStack<ZQMyMacFoldersStackedViewController>();
    selectRow(*folders->artistsList(), 0);
    menuEntry(*folders->artistsList(), 0)->trigger();
    expectPlayed({"song:g1"}, 4);
    // One post for each of the four menu plays, which rules out a tab that sends without posting
    // or posts twice.
    EXPECT_EQ(posts.records(QString(kZQThisMacQueuelistSongsAddedForPlayNotification)).size(), 4u);

    // The bar's Add to queue of a ticked genre while the first song plays: its songs appended,
    // one queue command, posted.
    nowPlaying(speaker->queuelist()->items().at(0), QStringLiteral("0"));
    selectRow(*genres->genresList(), 0);
    // Carries the table's selection over to the stack's selectedItems(), which is what the bar
    // acts on.
    genres->genresList()->updateItemsSelection();
    ASSERT_EQ(genres->selectedItems().size(), 1);
    genres->didClickAddToQueue();
    ASSERT_TRUE(waitSent(fakeOf(speaker), "SetQueuelist"));
    settle();
    EXPECT_EQ(queues(speaker).size(), 1);
    // The folder's play left g1 in the queue. Pop expands to g1, g2 and o1, and g1 is not queued a
    // second time: the result has three songs, not four.
    EXPECT_EQ(objectIds(queues(speaker).first()), (QStringList{"song:g1", "song:g2", "song:o1"}))
        << "the folder's queue, then the genre's other songs";
    EXPECT_EQ(posts.records(QString(kZQThisMacQueuelistSongsAddedToQueueNotification)).size(), 1u);
    // Adding to the queue must not start playback again, so the total stays at the four plays from
    // above.
    EXPECT_EQ(plays(speaker).size(), 4);
}

TEST_F(LibraryTabsTest, PlayOnAnotherSpeakerIsBuiltWhenTheMenuOpens)
{
    // As the application's start does: the manager expands library containers.
    ZQLibraryContent::installContainerExpander();
    library.addContainer(QStringLiteral("album"), QStringLiteral("Gold"));
    addTagged(QStringLiteral("g1"), QStringLiteral("Ann"), QStringLiteral("Gold"), QStringLiteral("Pop"));
    addTagged(QStringLiteral("g2"), QStringLiteral("Ann"), QStringLiteral("Gold"), QStringLiteral("Pop"));
    auto albums = makeStack<ZQMyMacAlbumsStackedViewController>();
    auto grid = albums->albumList();
    // The action is fetched once and kept: opening the menu later updates this same entry.
    QAction *elsewhere = menuEntry(*grid, 1);
    ASSERT_TRUE(elsewhere && elsewhere->menu());
    EXPECT_FALSE(elsewhere->isEnabled()) << "one speaker in the bar";

    auto other = arrive(3);
    // A new speaker reaches the manager's list with a delay, and the list itself may be null, so
    // the test waits until two speakers are there before it opens the menu.
    ASSERT_TRUE(qm::test::pumpUntil([] {
        const auto items = ZQUICPlaybackMenuManager::speakersManager().speakerItemsList();
        return items && items->size() >= 2;
    }));
    // Emitting aboutToShow stands for opening the menu; that is when the entry is enabled and its
    // submenu filled with speakers.
    Q_EMIT grid->viewMenu()->aboutToShow();
    EXPECT_TRUE(elsewhere->isEnabled());
    const auto entries = elsewhere->menu()->actions();
    // Two speakers are present but one is listed: the speaker already chosen is no "other" one.
    ASSERT_EQ(entries.size(), 1);
    // The album is chosen after the submenu was built, so the songs must be worked out when the
    // entry is triggered, not when the menu opens.
    grid->albumsGrid()->setSelectionIndexes({0});
    entries.first()->trigger();
    // No queue panel is shown in this test, so this road sends its command without one.
    ASSERT_TRUE(waitSent(fakeOf(other), "SetPlaylistPlaybackControl"));
    settle(other);
    EXPECT_EQ(objectIds(plays(other).first()), (QStringList{"song:g1", "song:g2"}));
    EXPECT_TRUE(plays(speaker).isEmpty());
    // Takes the expander out of the shared manager again, so tests that follow start without it.
    ZQUICPlaybackMenuManager::sharedInstance().setContainerExpander(nullptr);
}

TEST_F(LibraryTabsTest, EveryRoadAsksTheQueueLimitWithTheQueueItWouldSend)
{
    showPanel();
    // The order of adding gives the rows used below: Big is 0, Full is 1 and More is 2.
    library.addContainer(QStringLiteral("genre"), QStringLiteral("Big"));
    library.addContainer(QStringLiteral("genre"), QStringLiteral("Full"));
    library.addContainer(QStringLiteral("genre"), QStringLiteral("More"));
    // The sizes sit on either side of the limit of 360: Big is one over, Full fits exactly, and
    // More has 61 so that 300 queued songs plus its own make 361.
    for (int i = 0; i < 361; ++i)
        addTagged(QStringLiteral("b%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("Big"));
    for (int i = 0; i < 360; ++i)
        addTagged(QStringLiteral("f%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("Full"));
    for (int i = 0; i < 61; ++i)
        addTagged(QStringLiteral("m%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("More"));
    auto genres = makeStack<ZQMyMacGenresStackedViewController>();
    ASSERT_TRUE(showAndWait(genres->view()));
    auto list = genres->genresList();
    qm::test::NotificationRecorder posts({QString(kZQThisMacQueuelistSongsAddedForPlayNotification),
                                          QString(kZQThisMacQueuelistSongsAddedToQueueNotification)});
    const QString limit = ZQQueueLimit::message();
    EXPECT_TRUE(limit.contains(QLatin1String("360")));

    // 361 songs: refused with the toast, nothing changed, posted or sent.
    selectRow(*list, 0);
    menuEntry(*list, 0)->trigger();
    EXPECT_TRUE(toastTexts(genres->view()->window()).contains(limit));
    EXPECT_TRUE(speaker->queuelist()->items().isEmpty());
    // With no post the panel has nothing to act on, so the refusal happens before anything reaches
    // the speaker.
    EXPECT_EQ(posts.count(), 0);

    // 360 play.
    selectRow(*list, 1);
    menuEntry(*list, 0)->trigger();
    EXPECT_EQ(speaker->queuelist()->items().size(), 360);
    ASSERT_TRUE(waitSent(fakeOf(speaker), "SetPlaylistPlaybackControl"));

    // 61 more onto 300 queued: refused; the queue keeps its 300.
    speaker->queuelist()->addItems(speaker->queuelist()->items().mid(0, 300));
    selectRow(*list, 2);
    list->updateItemsSelection();
    ASSERT_EQ(genres->selectedItems().size(), 1);
    // The play of 360 has already posted, so the refusal is checked against the count so far and
    // not against zero.
    const int before = posts.count();
    genres->didClickAddToQueue();
    // 300 + 61 = 361 is one too many. The addition is refused as a whole; the queue is not filled
    // up with the 60 songs that would still fit.
    EXPECT_EQ(speaker->queuelist()->items().size(), 300);
    EXPECT_EQ(posts.count(), before);
    // Gives a wrongly sent command time to arrive; checking at once could pass too early.
    settle();
    EXPECT_TRUE(queues(speaker).isEmpty());
}

TEST_F(LibraryTabsTest, ArtistNamesPast80AreCutWholeCharactersGenresAndFoldersNever)
{
    // Exactly 80 characters is the longest name shown whole; one more gives the first 80 and three
    // dots.
    const QString eighty(80, QLatin1Char('a'));
    const QString longer = eighty + QLatin1Char('b');
    // 79 letters and one character of two code units at the cut.
    const QString wide = QString(79, QLatin1Char('c')) + QString::fromUcs4(U"\U0001F3B5") + QStringLiteral("zz");
    for (const QString &name : {eighty, longer, wide})
        library.addContainer(QStringLiteral("artist"), name);
    // Genre and folder get the same 81 characters that are cut for an artist, so any difference
    // comes from the tab.
    library.addContainer(QStringLiteral("genre"), longer);
    library.addContainer(QStringLiteral("folder"), longer);
    auto artists = makeStack<ZQMyMacArtistsStackedViewController>();
    auto list = artists->artistsList();
    // Asks the page for the cell's text, so the check does not depend on column width or on
    // shortening while drawing.
    const auto shown = [](ZQMyMacContainerListItemViewController &page, int row) {
        return page.textForColumn(QString(kSongColumnIdentifier), *zqMusicItemAt(page.contentItems(), row));
    };
    EXPECT_EQ(shown(*list, 0), eighty);
    EXPECT_EQ(shown(*list, 1), eighty + QStringLiteral("..."));
    // The note takes code units 80 and 81, so a cut after 80 units would leave half of it. The
    // whole character is dropped instead, and 79 letters remain before the dots.
    EXPECT_EQ(shown(*list, 2), QString(79, QLatin1Char('c')) + QStringLiteral("..."));
    selectRow(*list, 1);
    list->doubleClickRow(1);
    ASSERT_EQ(artists->topViewController(), artists->albumSongsList());
    // The back button of the opened page carries the cut name too, not the artist's full one.
    EXPECT_EQ(artists->albumSongsList()->backButtonTitle()->text(), QStringLiteral("< ") + eighty + QStringLiteral("..."));

    auto genres = makeStack<ZQMyMacGenresStackedViewController>();
    EXPECT_EQ(shown(*genres->genresList(), 0), longer);
    selectRow(*genres->genresList(), 0);
    genres->genresList()->doubleClickRow(0);
    EXPECT_EQ(genres->genreSongsList()->backButtonTitle()->text(), QStringLiteral("< ") + longer);
    auto folders = makeStack<ZQMyMacFoldersStackedViewController>();
    EXPECT_EQ(shown(*folders->artistsList(), 0), longer);
}

TEST_F(LibraryTabsTest, FoldersListTheirOwnSongsWithTheFolderIconAndSearchLiterally)
{
    library.addContainer(QStringLiteral("folder"), QStringLiteral("Rock"));
    library.addContainer(QStringLiteral("folder"), QStringLiteral("Rock_Live"));
    library.addContainer(QStringLiteral("folder"), QStringLiteral("Jazz"));
    addTagged(QStringLiteral("a.mp3"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("Rock"));
    addTagged(QStringLiteral("b.mp3"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("Rock_Live"));
    auto folders = makeStack<ZQMyMacFoldersStackedViewController>();
    // The folders stack hands out its folder list through artistsList() and an opened folder's
    // songs through albumSongsList(), as the artists stack does for its own pages.
    auto list = folders->artistsList();
    EXPECT_EQ(list->rowIdentifier(), QStringLiteral("kFoldersTableRow"));
    EXPECT_TRUE(folders->shouldShowSearchControls());
    folders->didSearchWithText(QStringLiteral("rock"));
    EXPECT_EQ(contentTitles(*list), (QStringList{"Rock", "Rock_Live"}));
    // Taken as a wildcard, the underscore would match all three folders.
    folders->didSearchWithText(QStringLiteral("_"));
    EXPECT_EQ(contentTitles(*list), QStringList{"Rock_Live"});
    folders->didCancelSearch();
    ASSERT_EQ(contentTitles(*list).size(), 3);
    selectRow(*list, 0);
    list->doubleClickRow(0);
    // Rock is also the beginning of Rock_Live, yet b.mp3 is absent: songs are matched by their
    // exact parent id.
    EXPECT_EQ(contentTitles(*folders->albumSongsList()), QStringList{"a.mp3"});
}

TEST_F(LibraryTabsTest, FavouritesMenuAndBar)
{
    showPanel();
    for (int i = 0; i < 4; ++i)
        addTagged(QStringLiteral("f%1").arg(i), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"));
    // Set before the stack is made, since the page reads its favourites while loading.
    library.setFavouriteIds({"song:f0", "song:f1", "song:f2", "song:f3"});
    auto stack = makeStack<ZQMyMacFavoritesStackedViewController>();
    ASSERT_TRUE(showAndWait(stack->view()));
    auto page = stack->favoritesPage();
    EXPECT_EQ(stack->title(), qm::localized("COM_SID_FAVORITES"));
    EXPECT_FALSE(stack->shouldShowSearchControls());
    ASSERT_EQ(page->contentItems().size(), 4);
    QStringList menu;
    for (QAction *entry : page->viewMenu()->actions())
        menu << entry->text();
    // The exact order matters beyond the texts: the steps below trigger Add to queue and Remove by
    // their positions 3 and 4.
    EXPECT_EQ(menu, (QStringList{qm::localized("Play Song"), qm::localized("HTS_SID_PLAYON_DIFFERENT_SPEAKER"),
                                 qm::localized("COM_SID_ADD_TO_PLAYLIST"), qm::localized("HTS_SID_ADD_TO_QUEUE"),
                                 qm::localized("COM_IDWS_MOIP_SKYPE_REMOVE_KR_MNT")}));
    qm::test::NotificationRecorder changes({QString(kZQThisMacFavoritesDidChangeNotification),
                                            QString(kZQThisMacQueuelistSongsAddedToQueueNotification)});

    // Add to queue with nothing ticked: the row's song, posted.
    page->musicItemsTable()->selectRowIndexes({1}, false);
    // Clears any ticks, so the menu falls back to the song of the selected row.
    page->setSelectedItems({});
    menuEntry(*page, 3)->trigger();
    EXPECT_EQ(mediaIds(speaker->queuelist()->items()), QStringList{"song:f1"});
    EXPECT_EQ(changes.records(QString(kZQThisMacQueuelistSongsAddedToQueueNotification)).size(), 1u);

    // Menu Remove: removed, toasted, posted, read again.
    page->musicItemsTable()->selectRowIndexes({0}, false);
    page->setSelectedItems({});
    menuEntry(*page, 4)->trigger();
    // Runs the work queued by the removal, so the list is read again before its titles are
    // compared.
    qm::test::pumpMainQueue();
    EXPECT_EQ(library.favouriteIds(), (QStringList{"song:f1", "song:f2", "song:f3"}));
    EXPECT_TRUE(toastTexts(stack->view()->window()).contains(qm::localized("COM_TV_SID_REMOVED_FROM_FAVORITES")));
    EXPECT_EQ(changes.records(QString(kZQThisMacFavoritesDidChangeNotification)).size(), 1u);
    EXPECT_EQ(contentTitles(*page), (QStringList{"f1", "f2", "f3"}));

    // Bar Play of two ticks: through the manager, one playlist command.
    page->selectItem(0, Qt::NoModifier);
    page->selectItem(1, Qt::NoModifier);
    ASSERT_EQ(stack->selectedItems().size(), 2);
    // Lets commands from the steps above arrive first; one landing later would be counted as this
    // Play's.
    settle();
    const int pushed = int(plays(speaker).size());
    stack->didClickPlay();
    ASSERT_TRUE(waitSent(fakeOf(speaker), "SetPlaylistPlaybackControl", pushed + 1));
    settle();
    EXPECT_EQ(int(plays(speaker).size()), pushed + 1);
    EXPECT_EQ(objectIds(plays(speaker).last()), (QStringList{"song:f1", "song:f2"}));
    // f1 was already queued by the menu's Add to queue and still appears once.
    EXPECT_EQ(mediaIds(speaker->queuelist()->items()), (QStringList{"song:f1", "song:f2"}));

    // Bar Delete with two ticked: both gone, no toast more.
    const int toasts = int(toastTexts(stack->view()->window()).size());
    // The two ticks made for Play are still standing, so Delete takes f1 and f2 and leaves f3.
    stack->didClickDelete();
    qm::test::pumpMainQueue();
    EXPECT_EQ(library.favouriteIds(), QStringList{"song:f3"});
    EXPECT_EQ(contentTitles(*page), QStringList{"f3"});
    // The toast of the menu's Remove may still be in the window, so the number of toasts is
    // compared instead of looking for the text.
    EXPECT_EQ(int(toastTexts(stack->view()->window()).size()), toasts);
}

TEST_F(LibraryTabsTest, TwoKeyBrowseNarrowsByBothPickers)
{
    library.addContainer(QStringLiteral("artist"), QStringLiteral("Ann"));
    library.addContainer(QStringLiteral("year"), QStringLiteral("1999"));
    // Either key alone leaves two songs (Ann: a and b; 1999: a and c), both together leave just a.
    // Bob and 2001 are not added as containers, so the pickers do not offer them.
    for (const auto &[title, artist, year] : {std::tuple{"a", "Ann", "1999"}, std::tuple{"b", "Ann", "2001"},
                                              std::tuple{"c", "Bob", "1999"}}) {
        LMCItem song;
        song.setObjectId(QStringLiteral("song:") + QLatin1String(title));
        song.setTitle(QLatin1String(title));
        song.setArtist(QLatin1String(artist));
        song.setYear(QLatin1String(year));
        library.addSongItem(song);
    }
    ZQMyMacArtistYearsStackedViewController stack;
    stack.loadViewIfNeeded();
    EXPECT_EQ(stack.title(), qm::localized("Artist+Y"));
    // Stands for the user choosing the tab. Both pickers are still at All, so all three songs are
    // listed.
    stack.didSelectItemViewController();
    EXPECT_EQ(contentTitles(*stack.multiContentSongsViewController()), (QStringList{"a", "b", "c"}));
    auto *artists = stack.firstMultiContentViewController();
    auto *years = stack.secondMultiContentViewController();
    // The first entry is All, so the first artist is at index 1.
    ASSERT_EQ(artists->contentCount(), 2) << "All and Ann";
    library.clearCalls();
    artists->setSelectionIndex(1);
    // The songs are read again by this call, made after the picker's index has been set.
    stack.updateMultiContent();
    EXPECT_EQ(contentTitles(*stack.multiContentSongsViewController()), (QStringList{"a", "b"}));
    // With the year still at All, the plain artist query is enough; the mixed one is used once
    // both pickers are set.
    EXPECT_EQ(library.calls().first().name, QStringLiteral("GetContentsOfArtist"));
    years->setSelectionIndex(1);
    library.clearCalls();
    stack.updateMultiContent();
    EXPECT_EQ(contentTitles(*stack.multiContentSongsViewController()), QStringList{"a"});
    EXPECT_EQ(library.calls().first().name, QStringLiteral("GetBrowseMixed"));
    // The mixed query takes both ids in one argument, the first picker's before the second's,
    // joined by a plus sign.
    EXPECT_EQ(library.calls().first().argument, QStringLiteral("artist:Ann+year:1999"));

    // A key of no category leaves its wheel empty.
    ZQMyMacMultiContentItemViewController odd;
    odd.setContentKey(QStringLiteral("mood"));
    odd.didSelectItemViewController();
    // The one entry left is All.
    EXPECT_EQ(odd.contentCount(), 1);
    EXPECT_TRUE(odd.multiContentSongs().isEmpty());
}

TEST_F(LibraryTabsTest, TheRootShowsTheTabsInOrderAndKeepsTheTwoKeyStacks)
{
    library.addContainer(QStringLiteral("album"), QStringLiteral("Gold"));
    // Declared before the root because the root is given its address: locals are destroyed in
    // reverse order, so the registry outlives it.
    ZQShellClassRegistry classes;
    registerShellClasses(classes);
    ZQMyMacViewController root(&classes);
    root.initWithDefaultNib();
    QStringList shown;
    for (const auto &stack : root.viewControllers())
        shown << stack->className();
    // The tabs follow the order of tabStackClassNames(), and a name without a registered class is
    // passed over instead of leaving a gap.
    QStringList expected;
    for (const QString &name : ZQMyMacViewController::tabStackClassNames())
        if (classes.contains(name))
            expected << name;
    EXPECT_EQ(shown, expected);
    // The comparison above would also hold if a tab were missing from both lists; these names are
    // therefore checked one by one.
    for (const char *name : {"ZQMyMacSongsStackedViewController", "ZQMyMacAlbumsStackedViewController",
                             "ZQMyMacArtistsStackedViewController", "ZQMyMacGenresStackedViewController",
                             "ZQMyMacFoldersStackedViewController", "ZQMyMacFavoritesStackedViewController"})
        EXPECT_TRUE(shown.contains(QLatin1String(name))) << name;
    ASSERT_TRUE(root.artistYearsVC());
    ASSERT_TRUE(root.genresYearsVC());
    // The two-key stacks exist from the start, but their views are not built until needed.
    EXPECT_FALSE(root.artistYearsVC()->isViewLoaded());

    // The names were collected in the order of viewControllers(), so an index into one fits the
    // other.
    auto albums = std::dynamic_pointer_cast<ZQMyMacAlbumsStackedViewController>(
        root.viewControllers().at(shown.indexOf(QStringLiteral("ZQMyMacAlbumsStackedViewController"))));
    ASSERT_TRUE(albums);
    // Calls the tab bar's delegate method directly, as a click on the Albums tab would.
    root.tabBarController(root.tabBarController(), albums->view());
    EXPECT_EQ(root.selectedViewController(), albums.get());
    EXPECT_EQ(albums->albumList()->albumsGrid()->count(), 1);
}

TEST_F(LibraryTabsTest, RendersTheTabs)
{
    // Installed before any tab is built, so the texts read while the views load already use it.
    qm::test::installTestTranslations();
    for (int i = 0; i < 9; ++i)
        library.addContainer(QStringLiteral("album"), QStringLiteral("Album %1").arg(i));
    // One character past the 80 that are shown, so the artists render includes a cut name beside a
    // short one.
    library.addContainer(QStringLiteral("artist"), QString(81, QLatin1Char('n')));
    library.addContainer(QStringLiteral("artist"), QStringLiteral("Short Name"));
    library.addContainer(QStringLiteral("folder"), QStringLiteral("Rock"));
    library.addContainer(QStringLiteral("folder"), QStringLiteral("Jazz"));
    for (int i = 0; i < 5; ++i)
        addTagged(QStringLiteral("Song %1").arg(i), QStringLiteral("Artist"), QStringLiteral("Album 1"), QStringLiteral("Pop"));
    library.setFavouriteIds({"song:Song 0", "song:Song 1", "song:Song 2"});

    // The grid with a selected tile: its title turns blue.
    auto albums = makeStack<ZQMyMacAlbumsStackedViewController>();
    ASSERT_TRUE(showAndWait(albums->view()));
    auto *grid = albums->albumList()->albumsGrid();
    grid->setSelectionIndexes({1});
    // The new selection is drawn once pending events have run; the image taken next depends on it.
    processEvents();
    const QImage shot = qm::test::renderImage(albums->view());
    qm::test::renderToPng(albums->view(), QStringLiteral("library_albums_grid"));
    auto *tile = dynamic_cast<ZQAlbumCollectionItem *>(grid->itemAtIndex(1));
    ASSERT_TRUE(tile);
    // The title's frame is found by the address of its text view. It is relative to the tile, so
    // it is moved by the tile's place in the grid and then mapped from the viewport to the
    // rendered view.
    QRect title;
    for (const auto &[text, rect] : tile->textFrames())
        if (text == &tile->albumTextView())
            title = rect.translated(grid->frameForItemAtIndex(1).topLeft());
    const QRect inView(grid->viewport()->mapTo(albums->view(), title.topLeft()), title.size());
    int blue = 0;
    for (int y = inView.top(); y <= inView.bottom(); ++y)
        for (int x = inView.left(); x <= inView.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            // Blue must be high and red low together. White or light grey text has a high red
            // value as well and is not counted.
            blue += c.blue() > 180 && c.red() < 120 ? 1 : 0;
        }
    // A small minimum suffices, since smoothed letter edges make the exact number vary with the
    // font.
    EXPECT_GT(blue, 5);
    // The grid's grey background.
    const QColor background = shot.pixelColor(albums->view()->width() - 20, albums->view()->height() - 20);
    // The sample lies 20 pixels in from the bottom right corner, past the nine tiles. The
    // tolerance accepts values from 48 to 54.
    EXPECT_NEAR(background.red(), 51, 3);

    // Index 1 is Album 1, the one album the five songs belong to, so the page opened next has rows
    // to draw.
    grid->setSelectionIndexes({1});
    albums->albumList()->zqCollectionViewDidDoubleClickItem(grid, {1});
    processEvents();
    qm::test::renderToPng(albums->view(), QStringLiteral("library_album_songs_page"));

    auto artists = makeStack<ZQMyMacArtistsStackedViewController>();
    ASSERT_TRUE(showAndWait(artists->view()));
    qm::test::renderToPng(artists->view(), QStringLiteral("library_artists_cut_name"));
    auto folders = makeStack<ZQMyMacFoldersStackedViewController>();
    ASSERT_TRUE(showAndWait(folders->view()));
    qm::test::renderToPng(folders->view(), QStringLiteral("library_folders"));
    auto favorites = makeStack<ZQMyMacFavoritesStackedViewController>();
    ASSERT_TRUE(showAndWait(favorites->view()));
    // Rows 0 and 2 are ticked and row 1 is left alone, so one picture shows both states of the
    // check box.
    favorites->favoritesPage()->selectItem(0, Qt::NoModifier);
    favorites->favoritesPage()->selectItem(2, Qt::NoModifier);
    processEvents();
    // An empty result would mean that no picture was written.
    EXPECT_FALSE(qm::test::renderToPng(favorites->view(), QStringLiteral("library_favourites_ticked")).isEmpty());
}

} // namespace
