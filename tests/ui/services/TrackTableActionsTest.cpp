// The track tables with service actions and the 7digital playlists page, over a fake speaker:
// 8tracks' two modes, its painted Buy buttons (links decoded, only web addresses opened), Like and
// the removal of favourites; 7digital's one action button by the source's category, the playlist
// chooser of a 7digital player made by name, the removal from a playlist and small covers; the
// playlists page's name prompt, deletion, Delete state and refresh.

#include "ui/services/ServiceBrowserFixtures.h"

#include "support/ui/RenderToPng.h"
#include "ui/platform/UrlOpener.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/services/tracks/ZQ7DigitalPlayListsViewController.h"
#include "ui/services/tracks/ZQ7DigitalTracksItemViewController.h"
#include "ui/services/tracks/ZQ8TracksTracksItemViewController.h"
#include "ui/shell/ZQShellComponents.h"
#include "ui/widgets/ZQCustomImageTextCellView.h"
#include "ui/widgets/ZQDimViewController.h"
#include "ui/widgets/ZQToastPopup.h"
#include "ui/widgets/tables/ZQCustomMenuTableView.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

namespace {

using qm::test::pumpMainQueue;
using qm::test::pumpUntil;

// The content id is what the tests look for again in the commands sent and in ids(), so items of
// one list need different ids. The type defaults to a plain track; "5" makes the create-station
// entry and "playlist" the rows of the playlists page.
std::shared_ptr<ZQMusicItem> trackActionsItem(const QString &title, const QString &id, const QString &cpname,
                                              const QString &type = QStringLiteral("audio"))
{
    auto item = qm::test::serviceItem(title, type, cpname);
    item->setContentId(id);
    item->setArtist(QStringLiteral("Mara Field"));
    return item;
}

// A 7digital player as a test registers it: records what it was asked to add.
class TrackActionsRecordingPlayer : public ZQShellComponent, public ZQ7DigitalPlaylistChooserRole
{
public:
    // Keeps the flag together with the list, so a test can tell a request for the ticked tracks
    // from one for the playing track, and can compare the order in which the tracks were handed
    // over.
    void performAddToPlaylist(bool fromMoreMenu, const QList<std::shared_ptr<ZQMusicItem>> &items) override
    {
        calls.append({fromMoreMenu, items});
    }
    // Static because the page makes the player from the registry and the test has no hand in
    // creating the instance. The list therefore lives as long as the process, and a test has to
    // clear it before counting.
    static inline QList<std::pair<bool, QList<std::shared_ptr<ZQMusicItem>>>> calls;
};

} // namespace

class TrackTableActionsTest : public qm::test::ListPageTest
{
protected:
    void TearDown() override
    {
        // The opener installed by the Buy test captures a local list of the test body by
        // reference. That list is gone when TearDown runs, so the opener is replaced first, before
        // the base class takes the page and the speaker down.
        qm::ui::setUrlOpenerForTesting({});
        ListPageTest::TearDown();
    }
    std::shared_ptr<ZQCPMSource> sourceOf(const QString &id) { return serviceSourceOf(speaker, id); }
    // Makes the page by name over `items` of `source` and shows it in a window.
    template<class T>
    T *show(const QString &className, const QString &nib, const std::shared_ptr<ZQCPMSource> &source,
            const ZQCPMSource::Items &items)
    {
        auto made = qm::test::pageMadeByName<T>(className, nib);
        // An EXPECT and not an ASSERT, because a fatal assertion can't be used in a function that
        // returns a value. The null returned below is what stops the test, through the caller's
        // own ASSERT_NE.
        EXPECT_NE(made, nullptr) << className.toStdString();
        if (!made)
            return nullptr;
        // The class name is needed: this template hides the base's function of the same name.
        // Ownership of the page moves into the call, and the pointer handed back to the test
        // doesn't own it.
        return ListPageTest::show(std::move(made), source, items, QSize(760, 420));
    }
    // Read from the current page at each call, so after a second show() it gives the new page's
    // table. A table pointer kept from before that would belong to the earlier page.
    ZQSectionedTableView *table() { return page->contentTable(); }
    // Columns are found by identifier because their positions depend on the interface file: the
    // 8tracks table with Buy buttons begins with "Checkbox", the plain one has no such column. The
    // -1 for a missing column is itself checked by the tests.
    int columnOf(const QString &identifier)
    {
        for (int column = 0; column < table()->numberOfColumns(); ++column)
            if (table()->tableColumn(column)->identifier() == identifier)
                return column;
        return -1;
    }
    void clickCell(int row, int column)
    {
        // visualRect answers in viewport coordinates, so the click must go to the viewport. Sent
        // to the table itself it would be off by the height of the header. The row has to be on
        // screen for the click to reach it.
        const QRect cell = table()->visualRect(table()->model()->index(row, column));
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, cell.center());
        processEvents();
    }
    void clickHeader(int column)
    {
        QHeaderView *header = table()->horizontalHeader();
        // The middle of the section as it is scrolled now: a section that begins at 100 and is 60
        // wide is clicked at x 130. Clicking near an edge could start a column resize instead.
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        processEvents();
    }
    // The xml value of the last `name` command (waiting for `count` of them).
    QString lastItems(const std::string &name, int count = 1)
    {
        if (!waitSent(fake(), name, count))
            return QStringLiteral("<none>");
        const QString text = sent(fake(), name).last().text;
        const QString open = QStringLiteral("name=\"items\">");
        const qsizetype from = text.indexOf(open);
        const qsizetype to = text.lastIndexOf(QStringLiteral("</p>"));
        // Cuts out what lies between the opening of the items parameter and the last closing
        // parameter tag, which leaves the row of item elements. If either mark is missing the
        // whole command is returned, so the failure message shows what was sent.
        return from < 0 || to < from ? text : text.mid(from + open.size(), to - from - open.size());
    }
    // Keeps the order of the list, so comparing the result checks the sequence as well as the
    // content.
    QStringList ids(const ZQMusicItemList &items) const
    {
        QStringList out;
        for (const auto &item : items)
            out << item->contentId();
        return out;
    }
    // Nothing of `name` went out since `before` requests, after the queues ran.
    bool noneSent(const QString &name, size_t before)
    {
        pumpMainQueue();
        return !names(fake(), before).contains(name);
    }
};

// ---- 8tracks

TEST_F(TrackTableActionsTest, EightTracksModesFollowTheInterfaceFile)
{
    auto eight = sourceOf(ZQSourceID8Tracks);
    ASSERT_NE(eight, nullptr);
    const ZQCPMSource::Items items = {trackActionsItem("One", "1", "8tracks")};
    // The same class is made twice in this test, and the interface file's name alone decides which
    // mode it takes. That is why the flag, the columns, the menu and the delete button are
    // compared for both names.
    auto *buy = show<ZQ8TracksTracksItemViewController>("ZQ8TracksTracksItemViewController",
                                                          kZQ8TracksBuyTrackItemViewControllerNibName, eight, items);
    ASSERT_NE(buy, nullptr);
    EXPECT_TRUE(buy->buyFlag());
    EXPECT_EQ(buy->musicTable()->firstColumnType(), 1);
    EXPECT_EQ(table()->tableColumn(0)->identifier(), QStringLiteral("Checkbox"));
    EXPECT_GE(columnOf(QStringLiteral("Buy")), 0);
    // The menu must exist and be empty, which is not the same as having no menu; the ASSERT also
    // guards the call on the next line.
    ASSERT_NE(table()->menu(), nullptr);
    EXPECT_TRUE(table()->menu()->actions().isEmpty()) << "the favourites have an empty menu";
    EXPECT_NE(buy->deleteButton(), nullptr);

    // A new page over the same items. From here table() means the plain table, so the missing
    // columns are looked up in the right one.
    auto *plain = show<ZQ8TracksTracksItemViewController>("ZQ8TracksTracksItemViewController",
                                                            kZQ8TracksTrackItemViewControllerNibName, eight, items);
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->buyFlag());
    EXPECT_EQ(plain->musicTable()->firstColumnType(), 0);
    EXPECT_EQ(columnOf(QStringLiteral("Checkbox")), -1);
    EXPECT_EQ(columnOf(QStringLiteral("Buy")), -1);
    EXPECT_EQ(plain->deleteButton(), nullptr);
    ASSERT_EQ(table()->menu()->actions().size(), 1);
    EXPECT_EQ(table()->menu()->actions().first()->text(), qm::localized("Play"));

    // "Play" plays the selected row alone; a create-station entry makes the station.
    auto station = trackActionsItem("New mix", "s9", "8tracks", QStringLiteral("5"));
    plain = show<ZQ8TracksTracksItemViewController>("ZQ8TracksTracksItemViewController",
                                                      kZQ8TracksTrackItemViewControllerNibName, eight,
                                                      {trackActionsItem("One", "1", "8tracks"), station});
    table()->selectRowIndexes({0}, false);
    // The same menu entry is triggered twice with a different row selected. Row 0 is an ordinary
    // track and sends SetPlaySelect with its id 1; row 1 has type "5" and sends
    // SetCreateNewStation with its id s9.
    table()->menu()->actions().first()->trigger();
    EXPECT_EQ(lastValues("SetPlaySelect"), QStringList{"1"});
    table()->selectRowIndexes({1}, false);
    table()->menu()->actions().first()->trigger();
    EXPECT_EQ(lastValues("SetCreateNewStation"), QStringList{"s9"});
}

TEST_F(TrackTableActionsTest, EightTracksBuyOpensOnlyDecodedWebLinksAndItsRowsAreNotClickSelected)
{
    auto eight = sourceOf(ZQSourceID8Tracks);
    QList<QUrl> opened;
    qm::ui::setUrlOpenerForTesting([&opened](const QUrl &url) { opened.append(url); });
    auto web = trackActionsItem("Web", "1", "8tracks");
    // For this service the shop link is carried in the list count field. It holds the ampersand as
    // an entity, so opening the stored text unchanged would give a different address from the one
    // expected below.
    web->setListCount(QStringLiteral("https://store.test/t?a=1&amp;b=2"));
    auto local = trackActionsItem("Local", "2", "8tracks");
    local->setListCount(QStringLiteral("file:///etc/passwd"));
    auto none = trackActionsItem("None", "3", "8tracks");
    auto *buy = show<ZQ8TracksTracksItemViewController>("ZQ8TracksTracksItemViewController",
                                                          kZQ8TracksBuyTrackItemViewControllerNibName, eight,
                                                          {web, local, none});
    ASSERT_NE(buy, nullptr);
    const int buyColumn = columnOf(QStringLiteral("Buy"));
    ASSERT_GE(buyColumn, 0);
    // With no widget in the cell there is no button object to press, so the test works through
    // mouse positions for the click and through pixels for the drawing.
    EXPECT_EQ(table()->viewAtColumn(buyColumn, 0), nullptr) << "a painted cell, no widget";

    clickCell(0, buyColumn);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().toString(), QStringLiteral("https://store.test/t?a=1&b=2"));
    // The refusal can be seen only in the log, so the error stream is captured around this one
    // click. The capture has to be ended by reading it before another can start.
    testing::internal::CaptureStderr();
    clickCell(1, buyColumn);
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_EQ(opened.size(), 1) << "a file: link opens nothing";
    EXPECT_NE(logged.find("not opened"), std::string::npos) << logged;
    clickCell(2, buyColumn);
    EXPECT_EQ(opened.size(), 1) << "no link, no button";
    // Other entities decode too; a script address never opens.
    EXPECT_EQ(ZQ8TracksTracksItemViewController::buyUrl("http://s.test/?q=a&#38;b&#x3D;1").toString(),
              QStringLiteral("http://s.test/?q=a&b=1"));
    // A refused address comes back as an invalid QUrl, so a caller can tell it from a usable one
    // without looking at the scheme again.
    EXPECT_FALSE(ZQ8TracksTracksItemViewController::buyUrl("javascript:alert(1)").isValid());

    // A click on a row with a link leaves it unselected; its box still checks it.
    const int song = columnOf(QStringLiteral("Song"));
    // Starts from an empty selection, so what is selected afterwards comes from the two clicks
    // below and not from those on the Buy column.
    table()->selectRowIndexes({}, false);
    clickCell(0, song);
    EXPECT_TRUE(table()->selectedRowIndexes().isEmpty());
    // Row 2 has no link and is selected as usual. This shows that the empty selection after the
    // click on row 0 comes from its link and not from a click that missed.
    clickCell(2, song);
    EXPECT_EQ(table()->selectedRowIndexes(), QList<int>{2});
    clickCell(0, 0);
    // Ticks and selection are separate states: selectedItems() gives the ticked track 1, while the
    // row selected just before was row 2.
    EXPECT_EQ(ids(buy->selectedItems()), QStringList{"1"});
    // Row 2 is still selected here. Its highlight could add blue pixels to a cell that is expected
    // to have none, so the selection goes before the picture is taken.
    table()->selectRowIndexes({}, false);
    processEvents();
    qm::test::renderToPng(host, QStringLiteral("track_table_8tracks_buy"));
    // The Buy button is drawn in the rows with a link only.
    const QImage image = qm::test::renderImage(table()->viewport());
    // Counts strongly blue pixels of a row's Buy cell. The limit on red keeps white out, which has
    // full blue as well. The loops include bottom() and right(), because QRect counts those as the
    // last row and column inside it.
    auto bluePixels = [&](int row) {
        const QRect cell = table()->visualRect(table()->model()->index(row, buyColumn));
        int blue = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                blue += c.blue() > 200 && c.red() < 80 ? 1 : 0;
            }
        return blue;
    };
    // The 100 is a floor that a few stray edge pixels can't reach, not the size of the button; the
    // row without a link must have none at all.
    EXPECT_GT(bluePixels(0), 100);
    EXPECT_EQ(bluePixels(2), 0);
}

TEST_F(TrackTableActionsTest, EightTracksLikeAndRemovalActOnlyWithSomethingToActOn)
{
    auto eight = sourceOf(ZQSourceID8Tracks);
    auto *buy = show<ZQ8TracksTracksItemViewController>(
        "ZQ8TracksTracksItemViewController", kZQ8TracksBuyTrackItemViewControllerNibName, eight,
        {trackActionsItem("One", "c1", "8tracks"), trackActionsItem("Two", "c2", "8tracks"), trackActionsItem("Three", "c3", "8tracks")});
    ASSERT_NE(buy, nullptr);
    size_t before = fake().requests().size();
    buy->likeButton()->click();
    EXPECT_TRUE(noneSent("SetLikeStatus", before)) << "no row selected";
    table()->selectRowIndexes({2}, false);
    buy->likeButton()->click();
    // Like works on the selected row and not on ticks: nothing is ticked here. The value compared
    // is the status 1, not the content id c3 of the row.
    EXPECT_EQ(lastValues("SetLikeStatus"), QStringList{"1"});

    // Yes with nothing checked sends nothing and closes the confirmation.
    buy->deleteButton()->click();
    ASSERT_NE(buy->miniPopup(), nullptr);
    EXPECT_EQ(buy->deleteFavoriteYesButton()->text(), qm::localized("COM_SID_YES"));
    // Taken with the confirmation already open, so the check below covers what the Yes button does
    // and nothing that opening it may have sent.
    before = fake().requests().size();
    buy->deleteFavoriteYesButton()->click();
    EXPECT_EQ(buy->miniPopup(), nullptr);
    EXPECT_TRUE(noneSent("8TracksRemoveFromFavorite", before));
    // Two checked: one command in the order checked.
    clickCell(1, 0);
    clickCell(0, 0);
    buy->deleteButton()->click();
    pumpMainQueue();
    buy->deleteFavoriteYesButton()->click();
    // Row 1 was ticked before row 0, so c2 comes before c1. Row order would give c1 first, which
    // is why the boxes are clicked from the bottom up.
    EXPECT_EQ(lastItems("8TracksRemoveFromFavorite"), QStringLiteral("<item>c2</item><item>c1</item>"));
    EXPECT_EQ(buy->miniPopup(), nullptr);
    // No closes without a word.
    buy->deleteButton()->click();
    before = fake().requests().size();
    buy->deleteFavoriteNoButton()->click();
    EXPECT_EQ(buy->miniPopup(), nullptr);
    EXPECT_TRUE(noneSent("8TracksRemoveFromFavorite", before));
}

// ---- 7digital tracks

TEST_F(TrackTableActionsTest, SevenDigitalShowsOneActionButtonByTheCategoryAndOnlyWithTicks)
{
    auto seven = sourceOf(ZQSourceID7digital);
    ASSERT_NE(seven, nullptr);
    const ZQCPMSource::Items items = {trackActionsItem("One", "t1", "7digital"), trackActionsItem("Two", "t2", "7digital")};
    struct Case
    {
        QString category;
        bool playlist;
    };
    // "Playlists" is the one category here that offers removal. Another category and an empty one
    // both offer adding, so adding is what the page falls back to.
    for (const Case &c : {Case{"Playlists", true}, Case{"Albums", false}, Case{QString(), false}}) {
        SCOPED_TRACE(c.category.toStdString());
        // Set before the page is made, because the page takes its choice between the two buttons
        // from the source's category.
        seven->setParentCategoryName(c.category);
        auto *tracks = show<ZQ7DigitalTracksItemViewController>(
            "ZQ7DigitalTracksItemViewController", kZQ7DigitalArtTrackArtistItemViewControllerNibName, seven, items);
        ASSERT_NE(tracks, nullptr);
        EXPECT_NE(tracks->albumTitle(), nullptr) << "the album header";
        // The button the category calls for and the one that must stay hidden. Checking both after
        // each step catches a page that shows the pair together.
        QPushButton *mine = c.playlist ? tracks->deleteButton() : tracks->addToPlaylistButton();
        QPushButton *other = c.playlist ? tracks->addToPlaylistButton() : tracks->deleteButton();
        EXPECT_FALSE(mine->isVisible()) << "nothing checked";
        EXPECT_FALSE(other->isVisible());
        clickCell(0, 0);
        EXPECT_TRUE(mine->isVisible());
        EXPECT_FALSE(other->isVisible());
        // The second click takes the only tick away again and the button goes with it. The header
        // clicks below repeat the same pair of steps for all rows at once.
        clickCell(0, 0);
        EXPECT_FALSE(mine->isVisible());
        clickHeader(0);
        EXPECT_TRUE(mine->isVisible()) << "select-all";
        EXPECT_FALSE(other->isVisible());
        clickHeader(0);
        EXPECT_FALSE(mine->isVisible());
    }
}

TEST_F(TrackTableActionsTest, SevenDigitalAddReachesTheChooserOfAPlayerMadeByNameAndYesRemovesTheChecked)
{
    auto seven = sourceOf(ZQSourceID7digital);
    seven->setParentCategoryName(QStringLiteral("Albums"));
    auto *tracks = show<ZQ7DigitalTracksItemViewController>(
        "ZQ7DigitalTracksItemViewController", kZQ7DigitalArtTrackArtistItemViewControllerNibName, seven,
        {trackActionsItem("One", "t1", "7digital"), trackActionsItem("Two", "t2", "7digital"), trackActionsItem("Three", "t3", "7digital")});
    ASSERT_NE(tracks, nullptr);
    ZQShellClassRegistry players;
    tracks->setClassRegistry(&players);
    // The record is static and could still hold calls from an earlier run in this process, which
    // would upset the count of one below.
    TrackActionsRecordingPlayer::calls.clear();
    tracks->addToPlaylist();
    EXPECT_TRUE(TrackActionsRecordingPlayer::calls.isEmpty()) << "nothing checked";

    // Row 2 is ticked before row 0. The order t3, t1 is then expected twice: in the list handed to
    // the chooser and in the removal command.
    clickCell(2, 0);
    clickCell(0, 0);
    testing::internal::CaptureStderr();
    tracks->addToPlaylistButton()->click();
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("no 7digital player"), std::string::npos) << "unregistered: a log line";
    EXPECT_EQ(tracks->sevenDigitalPlayer(), nullptr);

    // Registered under the name the page looks up, and only after the failed click. The next click
    // finds the player, so a failed lookup must not be remembered.
    players.add<TrackActionsRecordingPlayer>(QStringLiteral("ZQ7DigitalPlayerViewController"));
    tracks->addToPlaylistButton()->click();
    ASSERT_EQ(TrackActionsRecordingPlayer::calls.size(), 1);
    EXPECT_FALSE(TrackActionsRecordingPlayer::calls.first().first) << "the checked tracks, not the playing one";
    EXPECT_EQ(ids(TrackActionsRecordingPlayer::calls.first().second), (QStringList{"t3", "t1"}));
    EXPECT_NE(tracks->sevenDigitalPlayer(), nullptr);

    // The real player's chooser asks for the first 30 playlists.
    tracks->setClassRegistry(nullptr);
    // Without a registry of its own the page no longer reaches the recording player. The ticks are
    // still there, so this call gets past the check that did nothing when no track was ticked.
    tracks->addToPlaylist();
    EXPECT_EQ(lastValues("GetMyPlaylists"), (QStringList{"0", "30"}));

    // Yes removes the checked tracks, in the order checked, from the playlist shown.
    seven->setParentCategoryName(QStringLiteral("Playlists"));
    // A changed category doesn't move the buttons of a page already shown, so the page is asked to
    // choose again. The two ticks are still set, and that makes the delete button visible.
    tracks->checkPlaylistAndDeleteButtonVisibility(false);
    ASSERT_TRUE(tracks->deleteButton()->isVisible());
    tracks->deleteButton()->click();
    ASSERT_NE(tracks->miniPopup(), nullptr);
    tracks->deletePlaylistYesButton()->click();
    EXPECT_EQ(lastItems("RemoveFromPlaylist"), QStringLiteral("<item>t3</item><item>t1</item>"));
    EXPECT_EQ(tracks->miniPopup(), nullptr);

    // A page that goes while its confirmation is up leaves no modal window behind.
    tracks->deleteButton()->click();
    pumpMainQueue();
    ASSERT_NE(tracks->miniPopup(), nullptr);
    // A QPointer turns null when its widget is deleted. The test can therefore look at the window
    // after the page is gone, whether it was destroyed or merely hidden.
    QPointer<QWidget> popupWindow = tracks->miniPopup()->mainWindow();
    ASSERT_NE(popupWindow, nullptr);
    EXPECT_EQ(qm::ui::ModalRunner::instance().modalWindow() == nullptr, true);
    // The window's own modality is what counts: a window left behind with it would go on blocking
    // input to the rest of the application.
    EXPECT_NE(popupWindow->windowModality(), Qt::NonModal) << "the confirmation runs modally";
    // The view is taken out of the host window before its page is destroyed, so the host is not
    // left as its parent while the page goes away.
    page->view()->setParent(nullptr);
    page.reset();
    pumpMainQueue();
    EXPECT_TRUE(popupWindow.isNull() || !popupWindow->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(TrackTableActionsCovers, ASmallSevenDigitalCoverShowsAtItsPixelSize)
{
    ZQ7DigitalTracksItemViewController tracks;
    QImage small(40, 40, QImage::Format_ARGB32);
    small.setDevicePixelRatio(2); // 20 by 20 points
    // 40 pixels at ratio 2 are 20 points, and the cover comes back measuring 40 points, one for
    // each pixel. The 60 pixel image below is 30 points and stays so. Only sizes are compared, so
    // the images need no pixels filled in.
    const QImage shown = tracks.storedCover(small);
    EXPECT_EQ(shown.deviceIndependentSize(), QSizeF(40, 40));
    QImage large(60, 60, QImage::Format_ARGB32);
    large.setDevicePixelRatio(2); // 30 points: as loaded
    EXPECT_EQ(tracks.storedCover(large).deviceIndependentSize(), QSizeF(30, 30));
}

// ---- 7digital playlists page

class SevenDigitalPlaylistsPageTest : public TrackTableActionsTest
{
protected:
    // Rows are titled List 1, List 2 and so on with the ids p1, p2, so a command's ids can be read
    // back as rows. A count of 0 gives the empty page.
    ZQ7DigitalPlayListsViewController *showPlaylists(int count = 3)
    {
        ZQCPMSource::Items items;
        for (int i = 1; i <= count; ++i)
            items.append(trackActionsItem(QStringLiteral("List %1").arg(i), QStringLiteral("p%1").arg(i), "7digital",
                                          QStringLiteral("playlist")));
        return show<ZQ7DigitalPlayListsViewController>("ZQ7DigitalPlayListsViewController",
                                                       kZQ7DigitalPlayListsViewControllerNibName,
                                                       sourceOf(ZQSourceID7digital), items);
    }
    // Returns nothing so that it can use ASSERT. A fatal failure in here leaves only this
    // function, so the tests wrap the call in ASSERT_NO_FATAL_FAILURE to stop as well.
    void openPrompt(ZQ7DigitalPlayListsViewController *lists)
    {
        lists->createPlaylistButton()->click();
        // The click only queues the prompt. Using its field or buttons as a fresh prompt before
        // the queue has run would be too early.
        EXPECT_EQ(lists->miniPopup(), nullptr) << "on the next turn";
        pumpMainQueue();
        ASSERT_NE(lists->miniPopup(), nullptr);
    }
};

TEST_F(SevenDigitalPlaylistsPageTest, TheNamePromptTrimsRefusesBlanksAndLimitsTheLength)
{
    auto *lists = showPlaylists();
    ASSERT_NE(lists, nullptr);
    EXPECT_EQ(lists->createPlaylistButton()->text(), qm::localized("COM_TEXT_PLAYLIST_ADD_P_KR_LIST"));
    ASSERT_NO_FATAL_FAILURE(openPrompt(lists));
    EXPECT_EQ(lists->createPlaylistOkButton()->text(), qm::localized("COM_TV_SID_OK"));
    // The same line edit serves all the prompts of this page, so the pointer is taken once and
    // used through the whole test. That is also why the later prompt has to be checked for text
    // left over.
    QLineEdit *field = lists->playlistNameTextField();
    field->setText(QStringLiteral("  Road trip\n"));
    lists->createPlaylistOkButton()->click();
    EXPECT_EQ(lastValues("CreatePlaylist"), QStringList{"Road trip"});
    EXPECT_EQ(lists->miniPopup(), nullptr);

    // Blanks: a toast on the prompt, nothing sent, the text kept.
    ASSERT_NO_FATAL_FAILURE(openPrompt(lists));
    EXPECT_TRUE(field->text().isEmpty()) << "a fresh prompt";
    field->setText(QStringLiteral(" \n\t "));
    // Counted after the prompt has opened, so the request for "Road trip" is left out of the check
    // that blanks send nothing.
    const size_t before = fake().requests().size();
    lists->createPlaylistOkButton()->click();
    ASSERT_NE(lists->miniPopup(), nullptr);
    EXPECT_TRUE(ZQToastPopup::isToastPresentedOnView(lists->miniPopup()->miniUpperView()));
    EXPECT_EQ(field->text(), QStringLiteral(" \n\t "));
    EXPECT_TRUE(noneSent("CreatePlaylist", before));

    // Typed: the 65th byte is refused; punctuation goes as typed.
    field->clear();
    field->setFocus();
    QTest::keyClicks(field, QString(65, QLatin1Char('a')));
    // The size is measured in UTF-8 bytes, not characters. The letter a takes one byte, so 65 key
    // presses leave 64; a letter of two bytes would use the room up twice as fast.
    EXPECT_EQ(field->text().toUtf8().size(), 64);
    field->setText(QStringLiteral("Mix #1 & <more>"));
    lists->createPlaylistOkButton()->click();
    // The second CreatePlaylist, the first being "Road trip": the refused blanks don't count. The
    // ampersand and the angle brackets must come out of the command's encoding unchanged.
    EXPECT_EQ(lastValues("CreatePlaylist", 2), QStringList{"Mix #1 & <more>"});
    // Cancel closes without a word.
    ASSERT_NO_FATAL_FAILURE(openPrompt(lists));
    lists->createPlaylistCancelButton()->click();
    EXPECT_EQ(lists->miniPopup(), nullptr);
}

TEST_F(SevenDigitalPlaylistsPageTest, DeleteFollowsTheTicksAndSendsTheCheckedInRowOrder)
{
    auto *lists = showPlaylists();
    ASSERT_NE(lists, nullptr);
    QPushButton *remove = lists->deletePlaylistButton();
    EXPECT_FALSE(remove->isEnabled()) << "a list arrived";
    clickCell(2, 0);
    EXPECT_TRUE(remove->isEnabled());
    clickCell(2, 0);
    EXPECT_FALSE(remove->isEnabled());
    clickHeader(0);
    EXPECT_TRUE(remove->isEnabled()) << "all checked";
    EXPECT_EQ(lists->selectedItems().size(), 3);
    clickHeader(0);
    EXPECT_FALSE(remove->isEnabled());
    // The next list starts disabled, whatever was checked.
    clickCell(1, 0);
    // Hands the page the same list again while row 1 is ticked. The tick must go with the disabled
    // button, or p2 would turn up in the command further down.
    lists->didReceiveMusicList(speaker);
    EXPECT_FALSE(remove->isEnabled());

    // Ticked 3 then 1: one command in row order.
    clickCell(2, 0);
    clickCell(0, 0);
    EXPECT_EQ(table()->viewAtColumn(1, 0) != nullptr, true);
    // Column 1 holds the titles, after the check boxes. The cast fails with null if the cell is of
    // another kind, and the ASSERT then stops the test before the text is read.
    auto *title = qobject_cast<ZQCustomImageTextCellView *>(table()->viewAtColumn(1, 0));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->textView()->text(), QStringLiteral("List 1"));
    processEvents();
    qm::test::renderToPng(host, QStringLiteral("seven_digital_playlists_page"));
    remove->click();
    ASSERT_NE(lists->miniPopup(), nullptr);
    EXPECT_EQ(lists->deletePlaylistYesButton()->text(), qm::localized("COM_SID_YES"));
    lists->deletePlaylistYesButton()->click();
    // Here the command follows the rows, unlike the removal of 8tracks favourites, which follows
    // the ticks: row 2 was ticked first, yet p1 comes before p3.
    EXPECT_EQ(lastItems("DeletePlaylist"), QStringLiteral("<item>p1</item><item>p3</item>"));
    EXPECT_EQ(sentCount("DeletePlaylist"), 1);
    EXPECT_EQ(lists->miniPopup(), nullptr);

    // An empty list: Delete stays disabled.
    lists = showPlaylists(0);
    // showPlaylists has made a new page, so the button is fetched again through `lists`; `remove`
    // still points at the one from the page before.
    EXPECT_FALSE(lists->deletePlaylistButton()->isEnabled());
    EXPECT_EQ(table()->numberOfRows(), 0);
}

TEST_F(SevenDigitalPlaylistsPageTest, OnlyTheSetUpSpeakersConfirmationsRefreshEntriesZeroToThirtyNine)
{
    auto *lists = showPlaylists();
    ASSERT_NE(lists, nullptr);
    auto other = arrive(3);
    // Counted after the second speaker has arrived, so list requests made up to then don't disturb
    // the comparisons below.
    const int asked = sentCount("GetCurrentRadioList");
    post(kCPM7DigitalPlayListCreatedNotification, {}, other);
    post(kCPM7DigitalPlayListDeletedNotification, {}, other);
    EXPECT_EQ(sentCount("GetCurrentRadioList"), asked) << "another speaker's playlists";
    post(kCPM7DigitalPlayListCreatedNotification);
    // The values are the first entry and the number of entries, 0 and 40, which gives entries 0 to
    // 39. Waiting for asked + 1, and for asked + 2 after the deletion, shows that both
    // confirmations cause a request of their own.
    EXPECT_EQ(lastValues("GetCurrentRadioList", asked + 1), (QStringList{"0", "40", ""}));
    post(kCPM7DigitalPlayListDeletedNotification);
    EXPECT_EQ(lastValues("GetCurrentRadioList", asked + 2), (QStringList{"0", "40", ""}));
}
