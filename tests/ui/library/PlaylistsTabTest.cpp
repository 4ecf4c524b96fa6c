// The Playlists tab over a library in memory and a fake speaker: the type page and its cell's
// colours, the playlist page (empty state, covers and counts, the name pop-ups, delete by
// identity, play, drag, search), the song list (cover rewrite, play times, the queue roads with
// the queue panel sending what they queue, the queue limit, remove), and the store surviving it
// all in the settings file.

#include "ui/library/PlaylistsFixtures.h"

#include "platform/Archive.h"
#include "platform/Resources.h"
#include "support/NotificationRecorder.h"
#include "support/ui/RenderToPng.h"
#include "support/ui/PlaylistNamePromptLook.h"
#include "ui/library/ZQAddSongsToPlaylistController.h"
#include "ui/library/ZQDMSItemViewController.h"
#include "ui/library/ZQPlaylistNameRule.h"
#include "ui/library/ZQPlaylistsStackedViewController.h"
#include "ui/library/ZQQueueLimit.h"
#include "ui/platform/DragTypes.h"
#include "ui/player/ZQThisMacQueueListViewController.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/shell/ZQPlaylistsCell.h"
#include "ui/widgets/ZQDimViewController.h"
#include "ui/widgets/ZQScrollingTextView.h"
#include "ui/widgets/ZQSongsTableRowView.h"

#include "mediahost/LMCItem.h"

#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

namespace {

using qm::test::SentCommand;

// Builds the stack of three pages (types, playlists, one playlist's songs) over the shared store
// and drives it by selecting rows and calling page and bar methods. Outcomes are read from the
// store, the speaker's queue, toasts, recorded notifications and the commands the fake speaker
// received. The helpers nest: openSongList calls openPlaylistPage, which calls makeStack, so each
// call replaces the whole stack and page pointers taken earlier go stale. Songs must be in the
// library before a playlist of them is stored. Store changes reach an open page through the main
// queue, so tests pump it before reading rows again.
class PlaylistsTabTest : public qm::test::PlaylistsSpeakersTest
{
protected:
    // As members, the panel and stack would live on until the destructor. They are dropped here,
    // before the base fixture takes down the speaker and library they work on.
    void TearDown() override
    {
        panel.reset();
        stack.reset();
        PlaylistsSpeakersTest::TearDown();
    }
    // The returned pointer is borrowed; `stack` keeps the controller alive. The view is loaded by
    // hand because a test may use the pages without ever showing them.
    ZQPlaylistsStackedViewController *makeStack()
    {
        stack = std::make_shared<ZQPlaylistsStackedViewController>();
        stack->loadViewIfNeeded();
        stack->view()->resize(900, 560);
        return stack.get();
    }
    // The stack with its playlist page on top.
    ZQPlaylistItemViewController *openPlaylistPage()
    {
        makeStack();
        // Opens the page by the title the type page lists as its only type, which skips selecting
        // a row there.
        stack->didSelectPlaylistType(qm::localized("HTS_SID_MY_PLAYLISTS"));
        return stack->playlistsView().get();
    }
    ZQPlaylistSongListViewController *openSongList(const std::shared_ptr<ZQPlaylist> &playlist)
    {
        ZQPlaylistItemViewController *page = openPlaylistPage();
        stack->showSongListForPlaylist(page, playlist);
        return stack->playlistSongsList().get();
    }
    // The panel is what turns queue changes into SetQueuelist commands, so tests call this before
    // they touch the queue. Pumping finishes work waiting on the main queue first.
    void showPanel()
    {
        panel = std::make_unique<ZQThisMacQueueListViewController>();
        panel->view()->resize(232, 560);
        qm::test::pumpMainQueue();
    }
    // An item of this computer's library with `cover` and a length.
    void addLibrarySong(const QString &title, const QString &cover, qint64 duration)
    {
        LMCItem song;
        // The id is "song:" plus the title, so "First" gets "song:First". Tests build playlist
        // songs with the same id to make the library recognise them.
        song.setObjectId(QStringLiteral("song:") + title);
        song.setTitle(title);
        song.setAlbum(QStringLiteral("Album"));
        song.setAlbumArtUri(cover);
        song.setDuration(duration);
        library.addSongItem(song);
    }
    // The false makes the rows replace the earlier selection instead of adding to it. This is the
    // table's row selection, which is separate from the ticks set by selectItem.
    static void selectRows(ZQSectionedTableView *table, const QList<int> &rows) { table->selectRowIndexes(rows, false); }

    std::shared_ptr<ZQPlaylistsStackedViewController> stack;
    // Null until showPanel runs. The tests that look for a SetQueuelist command all create it.
    std::unique_ptr<ZQThisMacQueueListViewController> panel;
};

// ---- the type page

TEST_F(PlaylistsTabTest, OneTypeRowOpensThePlaylistPageAndBackGoesUpALevel)
{
    // storePlaylist reads librarySongs().at(i), so the library is filled first and each index must
    // be below the number filled: here 0 to 2.
    fill(3);
    auto road = storePlaylist(QStringLiteral("Road"), {0, 1});
    makeStack();
    EXPECT_EQ(stack->title(), qm::localized("COM_TV_SID_PLAYLIST_KR_BLANK"));
    auto typePage = stack->playlistTypeSelectionView();
    ASSERT_EQ(stack->topViewController(), typePage);
    EXPECT_EQ(typePage->types(), QStringList{qm::localized("HTS_SID_MY_PLAYLISTS")});
    EXPECT_EQ(typePage->tableView()->numberOfRows(), 1);
    EXPECT_FALSE(stack->shouldShowSearchControls());

    // No row selected: nothing opens.
    typePage->tableView()->deselectAll();
    typePage->selectType();
    EXPECT_EQ(stack->topViewController(), typePage);

    selectRows(typePage->tableView(), {0});
    typePage->selectType();
    auto page = stack->playlistsView();
    ASSERT_EQ(stack->topViewController(), page);
    EXPECT_EQ(page->playlistTypeLabel()->text(), qm::localized("HTS_SID_MY_PLAYLISTS"));
    EXPECT_TRUE(stack->shouldShowSearchControls());

    // A playlist opens its song list, whose label reads its name; search controls hide there.
    selectRows(page->musicItemsTable(), {0});
    page->selectPlaylist();
    auto songs = stack->playlistSongsList();
    ASSERT_TRUE(songs);
    EXPECT_EQ(stack->topViewController(), songs);
    EXPECT_EQ(songs->backButtonText()->text(), QStringLiteral("Road"));
    EXPECT_EQ(songs->contentItems().size(), 2);
    EXPECT_FALSE(stack->shouldShowSearchControls());

    // Back, back: one level each, the focus on the page below.
    stack->view()->show();
    // hasFocus is true only in a shown, active window, so the two focus checks below need this
    // wait.
    ASSERT_TRUE(showAndWait(stack->view()));
    songs->backButtonClicked();
    EXPECT_EQ(stack->topViewController(), page);
    EXPECT_TRUE(page->responderView()->hasFocus());
    page->backButtonClicked();
    EXPECT_EQ(stack->topViewController(), typePage);
    EXPECT_TRUE(typePage->responderView()->hasFocus());
    stack->view()->hide();
}

TEST_F(PlaylistsTabTest, ASelectedTypeCellsColourWinsOverPlaying)
{
    // The cell stands alone here, with no table to hand it a row view or tell it when to refresh
    // its colour.
    ZQPlaylistTypeCell cell;
    cell.resize(300, 40);
    cell.playlistType()->setText(QStringLiteral("MY PLAYLISTS MY PLAYLISTS"));
    cell.setPlaying(true);
    // The colour names run across their use: a playing cell takes selectedTextColor, while a cell
    // in a selected row takes hoverTextColor, as the checks after the row view is set show.
    EXPECT_EQ(cell.textColor(), cell.selectedTextColor());
    auto row = std::make_shared<ZQSongsTableRowView>();
    row->setSelected(true);
    // The cell learns of the selection through its row view. Playing stays set, so the next colour
    // shows which of the two states wins.
    cell.setRowView(row);
    cell.changeTextColor();
    EXPECT_EQ(cell.textColor(), cell.hoverTextColor());
    EXPECT_EQ(cell.highlightColor(), cell.normalTextColor());
    EXPECT_EQ(cell.hoverTextColor(), QColor::fromRgbF(40 / 255.0, 157 / 255.0, 253 / 255.0, 0.6));

    // Probed: selected, the text is drawn in the hover blue at 0.6, weaker than the playing blue.
    const auto strongestBlue = [](const QImage &image) {
        // Scores a pixel by blue minus red, so white, grey and black give 0 and only coloured text
        // counts. The opaque hover blue scores 253 - 40 = 213; at 0.6 over a neutral background
        // that falls to about 128.
        int best = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                best = std::max(best, pixel.blue() - pixel.red());
            }
        return best;
    };
    const int selected = strongestBlue(qm::test::renderImage(&cell));
    // With no row view there is no selection to read, and the cell falls back to its playing
    // colour.
    cell.setRowView(nullptr);
    cell.changeTextColor();
    ASSERT_EQ(cell.textColor(), cell.selectedTextColor());
    const int playing = strongestBlue(qm::test::renderImage(&cell));
    // 60 is well under the 128 that a fully covered pixel would score, which leaves room for thin,
    // antialiased strokes.
    EXPECT_GT(selected, 60) << "the selected text is blue";
    EXPECT_LT(selected, playing) << "and not the playing colour";
}

// ---- the playlist page

TEST_F(PlaylistsTabTest, NoneStoredHidesTheTableAndShowsTheTwoTexts)
{
    ZQPlaylistItemViewController *page = openPlaylistPage();
    // isHidden reads the widget's own hidden flag, so it means something even though the stack was
    // never shown; isVisible would be false for every widget here.
    EXPECT_TRUE(page->tableContentView()->isHidden());
    EXPECT_EQ(page->createplaylisttext()->text(), qm::localized("HTS_SID_CREATE_PALYLIST_LISTEN_ANYWHERE"));
    EXPECT_EQ(page->createplaylistdetailtext()->text(),
              QStringLiteral("%1 %2").arg(qm::localized("HTS_SID_CREATE_PLAYLIST_STORED"),
                                          qm::localized("HTS_SID_PLAYLISTS_GOOD_LISTEN_SONG_ANYTIME")));
    EXPECT_EQ(page->createplaylisttext()->font().pointSize(), 14);
    EXPECT_TRUE(page->createplaylisttext()->font().bold());
    qm::test::renderToPng(stack->view(), QStringLiteral("playlists_page_empty"));

    // The first playlist shows the table.
    store().createPlaylist();
    // The page hears of the new playlist through the main queue; without the pump it would still
    // be in its empty state.
    qm::test::pumpMainQueue();
    EXPECT_FALSE(page->tableContentView()->isHidden());
    EXPECT_EQ(page->musicItemsTable()->numberOfRows(), 1);
}

TEST_F(PlaylistsTabTest, RowsShowCoverAndCountAndTheRenderShowsThem)
{
    fill(4);
    storePlaylist(QStringLiteral("Road"), {0, 1, 2});
    store().createPlaylist();
    ZQPlaylistItemViewController *page = openPlaylistPage();
    // Asks the page for a cell as the table would when drawing. Row 1 is the playlist made by
    // createPlaylist, which names it itself and gives it no songs.
    auto *cell = qobject_cast<ZQPlaylistsCell *>(page->tableViewViewForTableColumn(page->musicItemsTable(), nullptr, 1));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->playlistName()->text(), QStringLiteral("New playlist 1"));
    EXPECT_EQ(cell->songsCount()->text(), QStringLiteral("0 %1").arg(qm::localized("COM_TV_SID_SONGS")));
    EXPECT_FALSE(cell->imageView()->pixmap().isNull()) << "an empty playlist has a default cover";
    EXPECT_EQ(page->tableViewHeightOfRow(page->musicItemsTable(), 0), 40.0);
    // The result is dropped and `cell` is read again, so the check holds only if the page refills
    // one reused cell. Its count must go from 0 to 3, with nothing left over from row 1.
    page->tableViewViewForTableColumn(page->musicItemsTable(), nullptr, 0);
    EXPECT_EQ(cell->songsCount()->text(), QStringLiteral("3 %1").arg(qm::localized("COM_TV_SID_SONGS")));
    // The name may be either of two, so one call would say little; 20 answers are each checked
    // against the pair.
    for (int i = 0; i < 20; ++i) {
        const QString name = ZQPlaylistItemViewController::defaultPlaylistCoverName();
        EXPECT_TRUE(name == QLatin1String("album_default_29x29_01") || name == QLatin1String("album_default_29x29_02"));
    }
    stack->view()->show();
    qm::test::renderToPng(stack->view(), QStringLiteral("playlists_page_filled"));
    stack->view()->hide();
}

TEST_F(PlaylistsTabTest, TheNamePopUpsFollowTheRuleAndRenamingToItsOwnNameIsRefused)
{
    fill(2);
    // The pointer is kept to show that a rename changes this very object and does not store a new
    // one in its place.
    auto road = storePlaylist(QStringLiteral("Road"), {0});
    ZQPlaylistItemViewController *page = openPlaylistPage();

    // Rename: its own name refused, a new one taken.
    selectRows(page->musicItemsTable(), {0});
    // The rename acts on the selected row, so the selection has to come first.
    page->editPlaylistName();
    ASSERT_TRUE(page->miniPopup());
    EXPECT_EQ(page->namePopup(), ZQPlaylistItemViewController::NamePopup::Rename);
    EXPECT_TRUE(page->playlistNameTextField()->text().isEmpty());
    EXPECT_EQ(page->editPlaylistOkButton()->text(), qm::localized("COM_TV_SID_DONE"));
    page->playlistNameTextField()->setText(QStringLiteral("Road"));
    // The only stored name is the playlist's own, so the refusal shows that the duplicate rule
    // makes no exception for the playlist being renamed.
    page->editPlaylistOkClicked();
    ASSERT_TRUE(page->miniPopup()) << "a refusal keeps the pop-up";
    // A refusal's toast sits in the pop-up's upper view, not in the tab's window where the queue
    // toasts appear.
    EXPECT_EQ(toastsIn(page->miniPopup()->miniUpperView()),
              QStringList{qm::localized(ZQPlaylistNameRule::kDuplicateNameKey)});
    // The spaces at both ends are trimmed before the name is stored, so this becomes "Highway".
    page->playlistNameTextField()->setText(QStringLiteral(" Highway "));
    page->editPlaylistOkClicked();
    EXPECT_FALSE(page->miniPopup());
    EXPECT_EQ(road->name(), QStringLiteral("Highway"));
    // Lets the page take in the rename before the next pop-up opens over it.
    qm::test::pumpMainQueue();

    // Create: a refusal keeps the pop-up; Cancel creates nothing.
    page->createPlaylistButtonClicked();
    ASSERT_TRUE(page->miniPopup());
    EXPECT_EQ(page->namePopup(), ZQPlaylistItemViewController::NamePopup::Create);
    // A slash is not allowed in a name. The refusal also empties the field, so the next try starts
    // from nothing.
    page->playlistNameTextField()->setText(QStringLiteral("a/b"));
    page->createPlaylistOkClicked();
    EXPECT_TRUE(page->playlistNameTextField()->text().isEmpty());
    EXPECT_TRUE(page->miniPopup());
    page->createPlaylistCancelClicked();
    EXPECT_FALSE(page->miniPopup());
    EXPECT_FALSE(page->addSongsPopup());
    EXPECT_EQ(storedNames(), QStringList{"Highway"});

    // A good name goes on to the add-songs window.
    page->createPlaylistButtonClicked();
    page->playlistNameTextField()->setText(QStringLiteral("Evening"));
    // A good name stores nothing yet. It is only handed to the add-songs window, which is why the
    // store is checked again after that window closes.
    page->createPlaylistOkClicked();
    EXPECT_FALSE(page->miniPopup());
    ASSERT_TRUE(page->addSongsPopup());
    EXPECT_EQ(page->addSongsPopup()->playlistName(), QStringLiteral("Evening"));
    // Leaving the window without finishing drops the name, so "Evening" must not appear in the
    // store.
    page->addSongsPopup()->closeWindow();
    qm::test::pumpMainQueue();
    EXPECT_EQ(storedNames(), QStringList{"Highway"});
}

// The create and rename pop-ups take their keys through their window: Escape is Cancel and changes
// nothing, Return is Done. The selected row keeps its name and count drawn meanwhile.
TEST_F(PlaylistsTabTest, TheNamePopUpsAnswerEscapeAndReturnThroughTheirWindow)
{
    fill(1);
    auto road = storePlaylist(QStringLiteral("Road"), {0});
    ZQPlaylistItemViewController *page = openPlaylistPage();
    ASSERT_TRUE(showAndWait(stack->view()));
    // Sends the key to the pop-up's native window, so it travels through focus and shortcuts as a
    // real key press does. The pop-up is looked up on each call because every opening makes a new
    // one.
    const auto type = [page](int key) {
        // ASSERT_TRUE in a lambda returns from the lambda alone, so after a failure here the test
        // itself runs on.
        ASSERT_TRUE(page->miniPopup() && page->miniPopup()->mainWindow()->windowHandle());
        QTest::keyClick(page->miniPopup()->mainWindow()->windowHandle(), Qt::Key(key));
        qm::test::pumpMainQueue();
    };

    page->createPlaylistButtonClicked();
    // The window has to be up before keys can reach it, and windowHandle is null until the native
    // window exists.
    ASSERT_TRUE(showAndWait(page->miniPopup()->mainWindow()));
    qm::test::expectPlaylistNamePromptLook(page->miniPopup()->mainWindow(), qm::localized("COM_TEXT_PLAYLIST_ADD_P_KR_LIST"),
                                           qm::localized("COM_TV_SID_DONE"));
    type(Qt::Key_Escape);
    EXPECT_FALSE(page->miniPopup()) << "Escape cancels the new playlist";

    // From here a row is selected under the pop-up, which the palette check below relies on.
    selectRows(page->musicItemsTable(), {0});
    page->editPlaylistName();
    ASSERT_TRUE(showAndWait(page->miniPopup()->mainWindow()));
    qm::test::expectPlaylistNamePromptLook(page->miniPopup()->mainWindow(), qm::localized("COM_SID_EDIT_NAME_KR_EDIT_NAME"),
                                           qm::localized("COM_TV_SID_DONE"));
    // The selected row as drawn: no fill of the style's under it, so its texts show.
    EXPECT_EQ(page->musicItemsTable()->palette().color(QPalette::Active, QPalette::Highlight).alpha(), 0);
    // No call sets the focus, so the name field must already have it when the pop-up opens.
    // QByteArrayLiteral holds just the four letters; looping over a plain string literal would
    // also send its closing zero.
    for (const char c : QByteArrayLiteral("Lane"))
        QTest::keyClick(page->miniPopup()->mainWindow()->windowHandle(), c);
    type(Qt::Key_Escape);
    EXPECT_FALSE(page->miniPopup()) << "Escape cancels the rename";
    // Text had been typed, so an unchanged name shows that Escape dropped it.
    EXPECT_EQ(road->name(), QStringLiteral("Road"));

    selectRows(page->musicItemsTable(), {0});
    page->editPlaylistName();
    ASSERT_TRUE(showAndWait(page->miniPopup()->mainWindow()));
    for (const char c : QByteArrayLiteral("Lane"))
        QTest::keyClick(page->miniPopup()->mainWindow()->windowHandle(), c);
    // Return takes the typed text by the same road as Done, and the pop-up closes only because the
    // name is accepted.
    type(Qt::Key_Return);
    EXPECT_FALSE(page->miniPopup());
    EXPECT_EQ(road->name(), QStringLiteral("Lane"));

    page->createPlaylistButtonClicked();
    ASSERT_TRUE(showAndWait(page->miniPopup()->mainWindow()));
    type(Qt::Key_Escape);
    EXPECT_FALSE(page->miniPopup()) << "Escape cancels the create pop-up";
    EXPECT_FALSE(page->addSongsPopup());
    qm::test::pumpMainQueue();
    EXPECT_EQ(storedNames(), QStringList{"Lane"});
}

TEST_F(PlaylistsTabTest, DeleteAsksOnceAndRemovesTheSelectedPlaylistsByIdentity)
{
    // The playlists are stored in the order A, B, C, so rows 0 and 2 are A and C.
    for (const char *name : {"A", "B", "C"})
        storePlaylist(QString::fromLatin1(name), {});
    ZQPlaylistItemViewController *page = openPlaylistPage();
    selectRows(page->musicItemsTable(), {0, 2});

    // The default button keeps them.
    answerNextAlert(qm::localized("COM_SID_NO"));
    // deletePlaylist blocks in a modal question until it is answered, so the answer has to be
    // arranged before the call.
    page->deletePlaylist();
    EXPECT_EQ(storedNames(), (QStringList{"A", "B", "C"}));

    // Yes removes the two shown, even after the list moved under the question.
    auto *timer = new QTimer;
    // The timer fires inside the question's own event loop, the only place where the test can act
    // while deletePlaylist is blocked.
    timer->setInterval(10);
    bool moved = false;
    // `moved` is captured by reference, which works because deletePlaylist returns only after this
    // has run. The timer is also the connection's context object, so the connection ends with it.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, &moved] {
        // Until the question is up the cast gives null, and the next tick tries again.
        auto *alert = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!alert)
            return;
        // Stopped before anything else, so a second tick cannot insert another playlist.
        // deleteLater is used because an object should not be deleted inside its own signal.
        timer->stop();
        timer->deleteLater();
        EXPECT_EQ(alert->text(), qm::localized("COM_SID_DELETE"));
        EXPECT_EQ(alert->informativeText(), qm::localized("PC_APP_PENDING_STRING26"));
        EXPECT_EQ(alert->defaultButton()->text(), qm::localized("COM_SID_NO"));
        // With plain text, characters that look like markup are shown as they are.
        EXPECT_EQ(alert->textFormat(), Qt::PlainText);
        // Another playlist arrives in front meanwhile.
        store().insertObjectInPlaylistsAtIndex(ZQPlaylist::playlistWithName(QStringLiteral("Z"), ZQPlaylist::Songs()), 0);
        moved = true;
        // The button is found by its text, since its place in a message box depends on the
        // platform.
        for (QAbstractButton *button : alert->buttons())
            if (button->text() == qm::localized("COM_SID_YES"))
                button->click();
    });
    timer->start();
    selectRows(page->musicItemsTable(), {0, 2});
    page->deletePlaylist();
    // Without this a question that never appeared would show up only as a puzzling list of names.
    ASSERT_TRUE(moved);
    // The insertion made the list Z, A, B, C, where rows 0 and 2 are Z and B. Deleting by row
    // number would leave A and C; deleting the playlists that were selected leaves Z and B.
    EXPECT_EQ(storedNames(), (QStringList{"Z", "B"}));
}

TEST_F(PlaylistsTabTest, PlayingTwoPlaylistsQueuesASharedSongOnceAndDragsCarryTheirSongs)
{
    // The two playlists overlap in one song, index 2.
    fill(5);
    storePlaylist(QStringLiteral("One"), {0, 1, 2});
    storePlaylist(QStringLiteral("Two"), {2, 3});
    ZQPlaylistItemViewController *page = openPlaylistPage();
    // The recorder catches only what is posted while it exists, so it is made before the play.
    qm::test::NotificationRecorder played({QString(kZQThisMacQueuelistSongsAddedForPlayNotification)});
    selectRows(page->musicItemsTable(), {0, 1});
    // The playlists hold 3 + 2 = 5 songs. Song 02 keeps its first place and its second copy is
    // dropped, so four are queued in playlist order.
    page->playPlaylist();
    EXPECT_EQ(mediaIds(speaker->queuelist()->items()),
              (QStringList{"song:Song 00", "song:Song 01", "song:Song 02", "song:Song 03"}));
    // One post covers the whole action, not one for each playlist.
    EXPECT_EQ(played.count(), 1);

    QMimeData data;
    ASSERT_TRUE(page->writeItemsAtIndexes({0}, &data));
    // Reads the drag back through the library's own decoder, so the written format and its reader
    // are checked together.
    const auto dragged = ZQDMSItemViewController::musicItemsFromDragData(&data);
    ASSERT_TRUE(dragged);
    EXPECT_EQ(mediaIds(*dragged), (QStringList{"song:Song 00", "song:Song 01", "song:Song 02"}));
    store().createPlaylist();
    // Row 2 exists on the page only once the store's change has come through.
    qm::test::pumpMainQueue();
    QMimeData none;
    EXPECT_FALSE(page->writeItemsAtIndexes({2}, &none)) << "an empty playlist writes nothing";
    EXPECT_TRUE(none.formats().isEmpty());
}

TEST_F(PlaylistsTabTest, APlaylistOfMoreThan360SongsIsRefusedWithTheLimitsToast)
{
    // 361 is the smallest number of songs over the limit.
    fill(361);
    QList<int> all;
    for (int i = 0; i < 361; ++i)
        all << i;
    storePlaylist(QStringLiteral("Long"), all);
    ZQPlaylistItemViewController *page = openPlaylistPage();
    // The panel is present so that a missing SetQueuelist means the play was refused, and not that
    // nothing was there to send it.
    showPanel();
    qm::test::NotificationRecorder played({QString(kZQThisMacQueuelistSongsAddedForPlayNotification)});
    selectRows(page->musicItemsTable(), {0});
    page->playPlaylist();
    // The refusal is whole: the first 360 songs are not queued either.
    EXPECT_TRUE(speaker->queuelist()->items().isEmpty());
    EXPECT_EQ(played.count(), 0);
    EXPECT_TRUE(toastsIn(stack->view()->window()).contains(ZQQueueLimit::message()));
    EXPECT_TRUE(ZQQueueLimit::message().contains(QLatin1String("360")));
    // Gives a late command time to arrive; without it the two checks for nothing sent could pass
    // too early.
    settle();
    EXPECT_TRUE(sent(fakeOf(speaker), "SetQueuelist").isEmpty());
    EXPECT_TRUE(sent(fakeOf(speaker), "SetPlaylistPlaybackControl").isEmpty());
}

TEST_F(PlaylistsTabTest, TheSearchNarrowsTheRowsByNameLiterally)
{
    for (const char *name : {"Road trip", "Evening", "road (live)", "a.b"})
        store().addPlaylist(ZQPlaylist::playlistWithName(QString::fromLatin1(name), ZQPlaylist::Songs()));
    ZQPlaylistItemViewController *page = openPlaylistPage();
    // Case is ignored, so "ROAD" finds both "Road trip" and "road (live)", and they stay in the
    // store's order.
    stack->didSearchWithText(QStringLiteral("ROAD"));
    QStringList shown;
    for (const auto &p : page->playlists())
        shown << p->name();
    EXPECT_EQ(shown, (QStringList{"Road trip", "road (live)"}));
    // As a regular expression the open bracket would be an error; as text it finds one name.
    stack->didSearchWithText(QStringLiteral("(live"));
    EXPECT_EQ(page->playlists().size(), 1);
    // As a pattern this would match all four names. As text it matches none, not even "a.b", which
    // has a dot but no star.
    stack->didSearchWithText(QStringLiteral(".*"));
    EXPECT_EQ(page->playlists().size(), 0) << "no pattern: the text is matched as written";
    // A search without hits leaves an empty table. The two texts for an empty library of playlists
    // belong to an empty store only.
    EXPECT_FALSE(page->tableContentView()->isHidden());
    stack->didCancelSearch();
    EXPECT_EQ(page->playlists().size(), 4);
}

// ---- the song list

TEST_F(PlaylistsTabTest, CoverAddressesNameTheServersHostNow)
{
    // One address as stored, the host found now, and the address that should come out.
    struct Case
    {
        const char *stored;
        const char *host;
        const char *expected;
    };
    // Only the host is swapped: port, path and query stay, and an address without a port gains
    // none. A bare path has no scheme or port, so it becomes a full http address on 49200. The
    // hosts "error" and "" mean that none was found and leave the address alone.
    const Case cases[] = {
        {"http://10.0.0.5:49200/art/7.jpg", "192.168.1.7", "http://192.168.1.7:49200/art/7.jpg"},
        {"http://10.0.0.5:49200/art/7.jpg?size=small", "192.168.1.7", "http://192.168.1.7:49200/art/7.jpg?size=small"},
        {"http://10.0.0.5/art/7.jpg", "192.168.1.7", "http://192.168.1.7/art/7.jpg"},
        {"/art/7.jpg", "192.168.1.7", "http://192.168.1.7:49200/art/7.jpg"},
        {"http://10.0.0.5:49200/art/7.jpg", "error", "http://10.0.0.5:49200/art/7.jpg"},
        {"http://10.0.0.5:49200/art/7.jpg", "", "http://10.0.0.5:49200/art/7.jpg"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ZQPlaylistSongListViewController::rewrittenCoverAddress(QString::fromLatin1(c.stored), QString::fromLatin1(c.host)),
                  QString::fromLatin1(c.expected))
            << c.stored << " " << c.host;

    // The host comes from the library's first song's cover.
    addLibrarySong(QStringLiteral("First"), QStringLiteral("http://192.168.1.7:49200/art/1.jpg"), 200000);
    // The id matches the library's song while the cover names another host, as when the computer's
    // address has changed since the playlist was stored.
    auto stale = song(QStringLiteral("song:First"), QStringLiteral("First"));
    stale->setAlbumThumbnailResource(QStringLiteral("http://10.0.0.5:49200/art/7.jpg"));
    auto playlist = ZQPlaylist::playlistWithName(QStringLiteral("Old"), {stale}, ZQLocalSource::sharedLocalSource());
    store().addPlaylist(playlist);
    // Building the page is enough to rewrite the covers; no view is loaded.
    ZQPlaylistSongListViewController page(playlist);
    EXPECT_EQ(page.deviceIPString(), QStringLiteral("192.168.1.7"));
    // The rewrite changes the item the playlist itself holds, which is why the next save carries
    // it.
    EXPECT_EQ(stale->albumThumbnailResource(), QStringLiteral("http://192.168.1.7:49200/art/7.jpg"));
    // Saved with the next save of the store.
    store().save();
    // A second Defaults and a second manager read the file afresh, so the check sees what was
    // written and not the shared store's memory.
    qm::Defaults fromDisk(scope.filePath());
    EXPECT_EQ(ZQPlaylistsManager(fromDisk).playlists().first()->songs().first()->musicItem()->albumThumbnailResource(),
              QStringLiteral("http://192.168.1.7:49200/art/7.jpg"));
}

TEST_F(PlaylistsTabTest, WithoutALibrarySongOrAnIPv4AddressTheStoredAddressStays)
{
    // The provider reports no interfaces and the library is empty, so neither source can give a
    // host. deviceIPString then reads "error", which the rewrite treats as no host.
    ZQLocalSource::setInterfaceProvider([] { return ZQLocalSource::InterfaceAddresses(QList<QList<QHostAddress>>{}); });
    auto stale = song(QStringLiteral("song:Gone"), QStringLiteral("Gone"));
    stale->setAlbumThumbnailResource(QStringLiteral("http://10.0.0.5:49200/art/7.jpg"));
    auto playlist = ZQPlaylist::playlistWithName(QStringLiteral("Old"), {stale}, ZQLocalSource::sharedLocalSource());
    ZQPlaylistSongListViewController page(playlist);
    EXPECT_EQ(page.deviceIPString(), QStringLiteral("error"));
    EXPECT_EQ(stale->albumThumbnailResource(), QStringLiteral("http://10.0.0.5:49200/art/7.jpg"));
    // "0:00" of a song the library lost shows no time.
    EXPECT_EQ(page.textForColumn(QString(kPlaytimeColumnIdentifier), *stale), QString());
    // The provider is static and would outlast the test, so the lambda is taken away again.
    ZQLocalSource::setInterfaceProvider({});
}

TEST_F(PlaylistsTabTest, AZeroPlayTimeShowsTheLibrarysLengthLookedUpOnce)
{
    addLibrarySong(QStringLiteral("Long"), QString(), 245000);
    auto stored = song(QStringLiteral("song:Long"), QStringLiteral("Long"));
    // The case depends on the stored song having no length of its own; otherwise the library's
    // would not be asked for.
    ASSERT_EQ(stored->normalizedLength(), QStringLiteral("0:00"));
    auto playlist = ZQPlaylist::playlistWithName(QStringLiteral("P"), {stored}, ZQLocalSource::sharedLocalSource());
    ZQPlaylistSongListViewController page(playlist);
    const QString expected = ZQLocalSource::sharedLocalSource()->songFromID(QStringLiteral("song:Long"))->normalizedLength();
    ASSERT_NE(expected, QStringLiteral("0:00"));
    // Building the page and working out `expected` may both have asked the library. Clearing the
    // record here leaves only calls made by the reads and the repaint below.
    library.clearCalls();
    // Repeated reads stand for repeated drawing, and each must be answered from what the page
    // already holds.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(page.textForColumn(QString(kPlaytimeColumnIdentifier), *stored), expected);
    page.musicItemsTable()->viewport()->repaint();
    EXPECT_TRUE(library.calls().isEmpty()) << "no library look-up while drawing";
    EXPECT_EQ(page.textForColumn(QString(kGenreColumnIdentifier), *stored), QString());
}

TEST_F(PlaylistsTabTest, PlayNextInsertsAfterThePlayIndexAndThePanelSendsTheQueue)
{
    // The library holds songs 00 to 07: the first six go into the queue, and the playlist has 06
    // and 07.
    fill(8);
    auto playlist = storePlaylist(QStringLiteral("P"), {6, 7});
    showPanel();
    speaker->queuelist()->addItems(librarySongs().mid(0, 6));
    // The item and its index agree: the fifth song is playing, at play index 4.
    nowPlaying(speaker->queuelist()->items().at(4), QStringLiteral("4"));
    ZQPlaylistSongListViewController *songs = openSongList(playlist);
    qm::test::NotificationRecorder queued({QString(kZQThisMacQueuelistSongsAddedToQueueNotification)});
    selectRows(songs->musicItemsTable(), {1});
    songs->menuPlayNext();
    // Row 1 is Song 07. It lands at 4 + 1 = 5, pushing Song 05 to 6, so the queue reads 00, 01,
    // 02, 03, 04, 07, 05.
    EXPECT_EQ(mediaIds(speaker->queuelist()->items()).at(5), QStringLiteral("song:Song 07"));
    EXPECT_EQ(queued.count(), 1);
    ASSERT_TRUE(waitSent(fakeOf(speaker), "SetQueuelist"));
    // The panel may send more than once while things calm down, so the last command is read after
    // settling; it must hold all seven songs.
    settle();
    const SentCommand push = sent(fakeOf(speaker), "SetQueuelist").last();
    EXPECT_EQ(objectIds(push).size(), 7);
    EXPECT_EQ(objectIds(push).at(5), QStringLiteral("song:Song 07"));

    // Without a play index: at the front.
    nowPlaying(nullptr, QString());
    // Here the song is ticked and not selected as a row; menuPlayNext takes either.
    songs->selectItem(0, Qt::NoModifier);
    songs->menuPlayNext();
    EXPECT_EQ(mediaIds(speaker->queuelist()->items()).first(), QStringLiteral("song:Song 06"));

    // Add to queue from the menu: appended, announced, toasted.
    speaker->queuelist()->removeAllItems();
    selectRows(songs->musicItemsTable(), {0});
    songs->addToQueue();
    EXPECT_EQ(mediaIds(speaker->queuelist()->items()), QStringList{"song:Song 06"});
    // Two calls of play next and this one make three posts.
    EXPECT_EQ(queued.count(), 3);
    EXPECT_TRUE(toastsIn(stack->view()->window()).contains(qm::localized("HTS_SID_ADDED_TO_YOUR_QUEUE")));
}

TEST_F(PlaylistsTabTest, TheQueueLimitRefusesPlayNextOntoAFullQueue)
{
    // Songs 355 to 364 form the playlist and 0 to 354 the queue. They share none, so dropping
    // duplicates cannot bring 355 + 10 = 365 under the limit.
    fill(365);
    QList<int> ten;
    for (int i = 355; i < 365; ++i)
        ten << i;
    auto playlist = storePlaylist(QStringLiteral("Ten"), ten);
    showPanel();
    speaker->queuelist()->addItems(librarySongs().mid(0, 355));
    ZQPlaylistSongListViewController *songs = openSongList(playlist);
    qm::test::NotificationRecorder queued({QString(kZQThisMacQueuelistSongsAddedToQueueNotification)});
    songs->setItemsSelected(true);
    songs->menuPlayNext();
    // Five of the ten would have fitted, but the request is refused as a whole and the queue is
    // left as it was.
    EXPECT_EQ(speaker->queuelist()->items().size(), 355);
    EXPECT_EQ(queued.count(), 0);
    EXPECT_TRUE(toastsIn(stack->view()->window()).contains(ZQQueueLimit::message()));
    // As above, waits before checking that nothing was sent, with the panel there to send it.
    settle();
    EXPECT_TRUE(sent(fakeOf(speaker), "SetQueuelist").isEmpty());
}

TEST_F(PlaylistsTabTest, TheBarsPlayPlaysTheChosenSongsAsAPlaylistOnTheSpeaker)
{
    fill(3);
    auto playlist = storePlaylist(QStringLiteral("P"), {0, 1, 2});
    // No queue panel is made here, so the command has to come from the play action itself.
    ZQPlaylistSongListViewController *songs = openSongList(playlist);
    songs->selectItem(0, Qt::NoModifier);
    songs->selectItem(2, Qt::NoModifier);
    // The bar talks to the stack, which passes the click on to the song list on top. The untouched
    // middle song must stay out.
    stack->didClickPlay();
    ASSERT_TRUE(waitSent(fakeOf(speaker), "SetPlaylistPlaybackControl"));
    const SentCommand played = sent(fakeOf(speaker), "SetPlaylistPlaybackControl").last();
    EXPECT_EQ(objectIds(played), (QStringList{"song:Song 00", "song:Song 02"}));
}

TEST_F(PlaylistsTabTest, RemoveToastsAndThePlaylistPageCountFollows)
{
    fill(4);
    auto playlist = storePlaylist(QStringLiteral("P"), {0, 1, 2, 3});
    ZQPlaylistSongListViewController *songs = openSongList(playlist);
    qm::test::renderToPng(stack->view(), QStringLiteral("playlist_song_list"));
    // Both rows refer to the list as it stands now. Taking them out one by one from the front
    // would go wrong: once row 1 is gone only rows 0 to 2 remain, and 3 points past the end.
    selectRows(songs->musicItemsTable(), {1, 3});
    songs->removeFromPlaylist();
    // The playlist has changed as soon as the call returns, while the song list's own rows follow
    // after the pump below.
    EXPECT_EQ(mediaIds(ZQPlaylist::MusicItems{playlist->songs()[0]->musicItem(), playlist->songs()[1]->musicItem()}),
              (QStringList{"song:Song 00", "song:Song 02"}));
    EXPECT_TRUE(toastsIn(stack->view()->window()).contains(qm::localized("HTS_SID_REMOVED_FROM_PLAYLIST")));
    qm::test::pumpMainQueue();
    EXPECT_EQ(songs->contentItems().size(), 2);
    auto page = stack->playlistsView();
    // The playlist page lies under the song list, so its cell is asked for directly to see the new
    // count.
    auto *cell = qobject_cast<ZQPlaylistsCell *>(page->tableViewViewForTableColumn(page->musicItemsTable(), nullptr, 0));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->songsCount()->text(), QStringLiteral("2 %1").arg(qm::localized("COM_TV_SID_SONGS")));

    // A drag carries the library's items; songs the library lost are left out.
    QMimeData data;
    // The rows are given as 1, 0, yet the songs come out in list order.
    ASSERT_TRUE(songs->writeItemsAtIndexes({1, 0}, &data));
    const auto dragged = ZQDMSItemViewController::musicItemsFromDragData(&data);
    ASSERT_TRUE(dragged);
    EXPECT_EQ(mediaIds(*dragged), (QStringList{"song:Song 00", "song:Song 02"}));
    // Compares pointers: the ids are the same, but the dragged object is not the one the playlist
    // holds.
    EXPECT_NE(dragged->first(), playlist->songs()[0]->musicItem());
}

} // namespace
