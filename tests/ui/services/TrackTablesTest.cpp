// The track tables: the Deezer member end to end over a fake speaker (its list parsed by the real
// handlers, its commands decoded on the fake's side): album header, rows after it, ticks through
// the painted check boxes, select-all, Play and "Play song", the playing mark; then every member
// made by name from the shell's table, the adult marker, the generic table and Qobuz's times.

#include "ui/services/ServiceFixtures.h"

#include "model/cache/ZQCache.h"
#include "model/content/ZQMixedMusicItem.h"
#include "support/ui/RenderToPng.h"
#include "ui/services/ZQAmazonViewController.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/services/ZQStackedViewController.h"
#include "ui/services/tracks/ZQAmazonSongsItemViewController.h"
#include "ui/services/tracks/ZQServiceTracksItemViewControllers.h"
#include "ui/widgets/ZQSongsTableRowView.h"
#include "ui/widgets/tables/ZQTableSectionView.h"
#include "ui/shell/ZQShellComponents.h"
#include "ui/widgets/ZQCustomImageTextCellView.h"
#include "ui/widgets/tables/ZQCustomMenuTableView.h"

#include <QAction>
#include <QHeaderView>
#include <QMap>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace {

using qm::test::menuEntry;
using qm::test::pumpMainQueue;
using qm::test::pumpUntil;
using qm::test::serviceListAnswer;

const QString kTrackTablesDeezer = QStringLiteral("Deezer");

// Builds the entries of a list answer: with `album` an entry of type 11 with id a1 comes first,
// then tracks of type 1 numbered from 1. For 2 tracks and an album the ids are a1, 1, 2. The media
// ids are m1, m2, different from the content ids, so a test can tell which of the two the code
// went by.
QString trackTablesEntries(int tracks, bool album)
{
    QString entries;
    if (album)
        entries += menuEntry(QStringLiteral("11"), QStringLiteral("Alb"), QStringLiteral("a1"),
                             QStringLiteral("<artist>Art</artist>"));
    for (int i = 1; i <= tracks; ++i)
        entries += menuEntry(QStringLiteral("1"), QStringLiteral("Track %1").arg(i), QString::number(i),
                             QStringLiteral("<artist>Mara Field</artist><album>Alb</album><mediaid>m%1</mediaid>").arg(i));
    return entries;
}

} // namespace

class TrackTablesTest : public qm::test::ServiceSpeakerTest
{
protected:
    void SetUp() override
    {
        ServiceSpeakerTest::SetUp();
        // A failed ASSERT in the base's SetUp only returns from that function. Without this check
        // the lines below would go on with a speaker that may not have been set up.
        if (HasFatalFailure())
            return;
        deezer = serviceSourceOf(speaker, ZQSourceIDDeezer);
        ASSERT_NE(deezer, nullptr);
    }
    void TearDown() override
    {
        // The view is taken out of its window before the page is destroyed. The page then goes
        // before the base class's teardown, so it doesn't outlive the speaker it was shown for.
        if (page && page->view())
            page->view()->setParent(nullptr);
        page.reset();
        ServiceSpeakerTest::TearDown();
    }
    // The speaker answers the next list ask with `entries` (`count` of `total`), parsed by the real handler.
    void receive(const QString &entries, int count, int total)
    {
        // The answer has to be in place before the request goes out, since the fake replies with
        // whatever is set at that moment.
        fake().setAnswer("GetCurrentRadioList",
                         serviceListAnswer(kTrackTablesDeezer, QStringLiteral("My library"), QStringLiteral("Alb"),
                                           false, entries, count, 0, total));
        const int before = sentCount("GetCurrentRadioList");
        // The old list is emptied first. Otherwise a list of the same length from an earlier call
        // would satisfy the wait below before the new answer has been parsed.
        deezer->setCurrentRadioList({});
        deezer->getCurrentRadioListFromIndex(0, 40);
        ASSERT_TRUE(waitSent(fake(), "GetCurrentRadioList", before + 1));
        ASSERT_TRUE(pumpUntil([&] { return deezer->currentRadioList().size() == count; }));
        // Runs what the arrival of the list has queued, so the page made afterwards doesn't get
        // late notifications in the middle of a check.
        pumpMainQueue();
    }
    // Makes a page over whatever list the source already holds. Nothing is requested here, so
    // receive() or a direct setCurrentRadioList has to come first.
    void show(const QString &className = QStringLiteral("ZQDeezerTracksItemViewController"),
              const QString &nib = QString::fromLatin1(kZQDeezerArtTrackArtistItemViewControllerNibName))
    {
        if (page && page->view())
            page->view()->setParent(nullptr);
        page = qm::test::pageMadeByName<ZQCPMTracksItemViewController>(className, nib);
        ASSERT_NE(page, nullptr) << className.toStdString();
        // The source comes first because the page reads its list, counts and search text from it.
        // The views are connected next, and the arrival of the list is then reported by hand,
        // which fills the table without waiting for a notification.
        page->setSource(deezer);
        page->loadViewConnections();
        page->didReceiveMusicList(speaker);
        window = fillingWindow(page->view(), QSize(760, 520));
        ASSERT_TRUE(showAndWait(window));
        processEvents();
    }
    ZQMusicItemsTableView *table() { return page->musicTable(); }
    // A click on the painted check box of `row`.
    void clickCheckbox(int row)
    {
        // Column 0 is the check box column in the tables this is used on. The box is painted, not
        // a widget, so the click is aimed at the middle of the cell, in viewport coordinates.
        const QRect cell = table()->visualRect(table()->model()->index(row, 0));
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, cell.center());
        processEvents();
    }
    void clickHeader(int column)
    {
        QHeaderView *header = table()->horizontalHeader();
        // The middle of the section, counted from where it is scrolled to now; an edge of the
        // section could be taken for a resize handle.
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        processEvents();
    }
    // Ids in the order the page gives its ticked items, which is the order of ticking and not the
    // order of the rows.
    QStringList checkedIds() const
    {
        QStringList ids;
        for (const auto &item : page->selectedItems())
            ids << item->contentId();
        return ids;
    }
    // The item list of the last "SetPlaySelectItems" (waiting for `count` of them): an xml value.
    QString lastItems(int count = 1)
    {
        if (!waitSent(fake(), "SetPlaySelectItems", count))
            return QStringLiteral("<none>");
        const QString text = sent(fake(), "SetPlaySelectItems").last().text;
        const QString open = QStringLiteral("name=\"items\">");
        const qsizetype from = text.indexOf(open);
        const qsizetype to = text.lastIndexOf(QStringLiteral("</p>"));
        // Returns the item elements between the opening of the items parameter and the last
        // closing tag, or the whole command if those marks aren't found, so that a failure shows
        // what was really sent.
        return from < 0 || to < from ? text : text.mid(from + open.size(), to - from - open.size());
    }
    // A missing column and a missing cell give different texts, neither of them a title used here,
    // so a failed comparison says which of the two went wrong.
    QString cellText(const QString &identifier, int row)
    {
        for (int column = 0; column < table()->numberOfColumns(); ++column) {
            if (table()->tableColumn(column)->identifier() != identifier)
                continue;
            auto *cell = qobject_cast<ZQCustomImageTextCellView *>(table()->viewAtColumn(column, row));
            return cell && cell->textView() ? cell->textView()->text() : QStringLiteral("<no cell>");
        }
        return QStringLiteral("<no column>");
    }
    // Asks the table for the cell anew at each call, which draws it for the given row. A cell may
    // serve several rows in turn, so read what is needed before asking for another row, and ask
    // again after changing the source.
    ZQCustomImageTextCellView *cellOf(const QString &identifier, int row)
    {
        for (int column = 0; column < table()->numberOfColumns(); ++column)
            if (table()->tableColumn(column)->identifier() == identifier)
                return qobject_cast<ZQCustomImageTextCellView *>(table()->viewAtColumn(column, row));
        return nullptr;
    }

    // The source that show() hands to the page. It starts as Deezer, but the Juke and Amazon tests
    // put their own source in it, so the name doesn't tell which service is in use.
    std::shared_ptr<ZQCPMSource> deezer;
    // Replaced by each show(), so pointers to its table or cells taken earlier must not be used
    // afterwards.
    std::unique_ptr<ZQCPMTracksItemViewController> page;
    QWidget *window = nullptr;
};

TEST_F(TrackTablesTest, AnAlbumListShowsItsHeaderAndPlaysTheCheckedTracksInIdOrder)
{
    // Twelve tracks and the album make the 13 entries loaded, of 21 in all. The 8 still to come
    // are the reason for the more row.
    ASSERT_NO_FATAL_FAILURE(receive(trackTablesEntries(12, true), 13, 21));
    ASSERT_NO_FATAL_FAILURE(show());
    EXPECT_EQ(page->className(), QStringLiteral("ZQDeezerTracksItemViewController"));
    ASSERT_NE(page->albumTitle(), nullptr);
    EXPECT_EQ(page->albumTitle()->text(), QStringLiteral("Alb"));
    EXPECT_EQ(page->artistName()->text(), QStringLiteral("Art"));
    // The album entry is shown in the header and not as a row, so rows are shifted by one against
    // the list: row 0 is entry 1. Code that goes from a row to an item has to add this offset.
    EXPECT_EQ(page->arrayOffset(), 1) << "first item type " << deezer->currentRadioList().first()->type().toStdString();
    EXPECT_EQ(table()->horizontalHeader()->height(), 22);
    // 12 tracks and the more row; row 0 is the first track.
    ASSERT_EQ(table()->numberOfRows(), 13);
    // The more row comes after the tracks 0 to 11, at index 12. It has no item behind it, and so
    // is told apart from the tracks before an item is looked up.
    EXPECT_TRUE(table()->isFooterView(12));
    auto more = std::dynamic_pointer_cast<ZQCustomTableRowView>(table()->tableViewFooter());
    ASSERT_NE(more, nullptr);
    EXPECT_TRUE(more->title().startsWith(QStringLiteral(">> "))) << more->title().toStdString();
    EXPECT_EQ(page->itemAtTableRow(0)->contentId(), QStringLiteral("1"));
    EXPECT_EQ(cellText(kSongColumnIdentifier, 0), QStringLiteral("Track 1"));
    EXPECT_EQ(cellText(kSongColumnIdentifier, 11), QStringLiteral("Track 12"));
    EXPECT_EQ(page->tableViewMenuForRows(table(), {12}), nullptr) << "the more row has no menu";

    // Select-all and Play: one command of the 12 tracks in id order, none for the album, queue start 0.
    speaker->setQ_startindex(7);
    clickHeader(0);
    EXPECT_EQ(page->selectAllState(), Qt::Checked);
    // Twelve, not the 13 entries or 13 rows: select-all leaves out both the album and the more
    // row.
    EXPECT_EQ(checkedIds().size(), 12);
    page->didClickPlay();
    QString all;
    for (int i = 1; i <= 12; ++i)
        all += QStringLiteral("<item>%1</item>").arg(i);
    // The command compares equal only if the ids are sorted as numbers. Sorted as text, 10, 11 and
    // 12 would come straight after 1.
    EXPECT_EQ(lastItems(), all);
    // The index was set to 7 beforehand, so the 0 shows that Play has reset it and not that it was
    // 0 all along.
    EXPECT_EQ(speaker->q_startindex(), 0u);
    EXPECT_EQ(checkedIds().size(), 12) << "checks kept after Play";

    // Off again, then ticks of 5, 1 and 3 on the painted boxes.
    clickHeader(0);
    EXPECT_TRUE(checkedIds().isEmpty());
    // Rows 4, 0 and 2 hold the tracks 5, 1 and 3. They are clicked out of order so that the order
    // of ticking and the order of ids can't be mistaken for each other.
    for (int row : {4, 0, 2})
        clickCheckbox(row);
    EXPECT_EQ(checkedIds(), (QStringList{"5", "1", "3"}));
    EXPECT_EQ(page->selectAllState(), Qt::Unchecked) << "ticking rows never sets select-all";
    EXPECT_EQ(page->tableViewObjectValue(table(), table()->tableColumn(0), 4), QVariant(int(Qt::Checked)));
    page->didClickPlay();
    // The second Play: the ticks were made as 5, 1, 3, but the command carries 1, 3, 5. The ticks
    // themselves keep their order; sorting belongs to Play.
    EXPECT_EQ(lastItems(2), QStringLiteral("<item>1</item><item>3</item><item>5</item>"));

    // A checked row renders its box lit; the playing row's text is blue.
    auto mixed = std::make_shared<ZQMixedMusicItem>();
    auto now = std::make_shared<ZQMusicItem>();
    // Only the media id is set, so the playing row must be found through it. The id m2 belongs to
    // track 2, which is row 1.
    now->setMediaId(QStringLiteral("m2"));
    mixed->setMusicItem(now);
    speaker->setMixedMusicItem(mixed);
    // The page is told directly that the current item has changed; this is what moves the playing
    // mark without a notification from the speaker.
    page->updateCurrentMusicItem(nullptr);
    processEvents();
    EXPECT_TRUE(cellOf(kSongColumnIdentifier, 1)->isPlaying());
    EXPECT_FALSE(cellOf(kSongColumnIdentifier, 0)->isPlaying());
    qm::test::renderToPng(window, QStringLiteral("track_table_deezer"));
    const QImage image = qm::test::renderImage(table()->viewport());
    // Counts pixels with strong blue and little red. White and grey have as much red as blue and
    // don't count, so ordinary text and background give 0, as row 3 shows below.
    auto bluePixels = [&image](const QRect &area) {
        int blue = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                blue += c.blue() > 180 && c.red() < 120 ? 1 : 0;
            }
        return blue;
    };
    // Column 2 is "Song" in this layout, after the check box and the album art.
    const QRect songOfRow1 = table()->visualRect(table()->model()->index(1, 2));
    const QRect songOfRow3 = table()->visualRect(table()->model()->index(3, 2));
    EXPECT_GT(bluePixels(songOfRow1), 10) << "the playing row's title";
    EXPECT_EQ(bluePixels(songOfRow3), 0);
    // The row selected by the last click keeps its title readable, drawn in the list blue with
    // nothing filled under it.
    ASSERT_TRUE(table()->isRowSelected(2));
    // A looser test than the one above, going by the distance between blue and red instead of
    // fixed limits, so the softened edges of letters count too. The colour 40, 157, 253 counts
    // with a distance of 213; a grey has a distance of 0.
    auto tintedPixels = [&image](const QRect &area) {
        int tinted = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                tinted += c.blue() > c.red() + 80 ? 1 : 0;
            }
        return tinted;
    };
    const QRect songOfRow2 = table()->visualRect(table()->model()->index(2, 2));
    EXPECT_GT(tintedPixels(songOfRow2), 10) << "the selected row's title";
    // Letters cover a small part of a cell, a filled bar nearly all of it. A quarter of the area
    // lies well between the two, so the test holds without knowing the exact shapes.
    EXPECT_LT(tintedPixels(songOfRow2), songOfRow2.width() * songOfRow2.height() / 4) << "no fill under it";

    // Unticking the last clears select-all; "Song" does not sort; double-click plays one.
    for (int row : {4, 0, 2})
        clickCheckbox(row);
    EXPECT_TRUE(checkedIds().isEmpty());
    clickHeader(2);
    // Still track 1 on top after the click on the "Song" header, so the header click didn't
    // reorder the rows.
    EXPECT_EQ(page->itemAtTableRow(0)->contentId(), QStringLiteral("1"));
    const QRect row6 = table()->visualRect(table()->model()->index(6, 2));
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, row6.center());
    QTest::mouseDClick(table()->viewport(), Qt::LeftButton, {}, row6.center());
    // Row 6 is track 7, again because rows count from 0. A double-click sends SetPlaySelect with
    // this one id and not the item list that Play sends, so lastItems() doesn't see it.
    EXPECT_EQ(lastValues("SetPlaySelect"), QStringList{"7"});

    // "Play song" on a selected row plays it alone.
    QMenu *menu = page->tableViewMenuForRows(table(), {6});
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().first()->text(), qm::localized("Play song"));
    menu->actions().first()->trigger();
    // The third item list of this test, after the two Plays; the double-click in between used
    // another command and isn't counted.
    EXPECT_EQ(lastItems(3), QStringLiteral("<item>7</item>"));
}

TEST_F(TrackTablesTest, TheNextPageStartsWithoutChecksAndAListWithoutHeaderShowsEveryItem)
{
    ASSERT_NO_FATAL_FAILURE(receive(trackTablesEntries(3, false), 3, 3));
    ASSERT_NO_FATAL_FAILURE(show());
    // No entry of type 11 leads the list, so nothing goes to the header and row 0 is entry 0. With
    // 3 of 3 loaded there is no more row either.
    EXPECT_EQ(page->arrayOffset(), 0);
    EXPECT_EQ(page->albumTitle()->text(), QString()) << "the interface file's text stays";
    ASSERT_EQ(table()->numberOfRows(), 3);
    clickCheckbox(1);
    EXPECT_EQ(checkedIds(), QStringList{"2"});
    // The same list is reported again on the same page. The tick on track 2 must not survive,
    // since after a real page change it could refer to a row with another track.
    page->didReceiveMusicList(speaker);
    EXPECT_TRUE(checkedIds().isEmpty());

    // An empty list: an empty table, no header item.
    ASSERT_NO_FATAL_FAILURE(receive(QString(), 0, 0));
    page->didReceiveMusicList(speaker);
    EXPECT_EQ(page->arrayOffset(), 0);
    // With nothing in the list there is no first entry to examine for a header, so the offset
    // stays 0 and no row is left over.
    EXPECT_EQ(table()->numberOfRows(), 0);
}

TEST_F(TrackTablesTest, EveryMemberIsMadeByNameWithItsColumnsAndMenu)
{
    // One page class can be used with several interface files, as Napster and Qobuz are below, so
    // a table is identified by both names together. `menu` is the key of the entry's text, not yet
    // localized.
    struct Case
    {
        QString page;
        QString nib;
        QStringList columns;
        QString menu;
        bool header;
    };
    // The two layouts shared by most pages. They differ by the marker column alone, which stands
    // between the album art and the title and so moves "Song" from column 2 to column 3.
    const QStringList art = {"Checkbox", "AlbumArt", "Song", "Artist", "Album"};
    const QStringList adult = {"Checkbox", "AlbumArt", "AdultMarker", "Song", "Artist", "Album"};
    const Case cases[] = {
        {"ZQDeezerTracksItemViewController", "ZQDeezerArtTrackArtistItemViewController", art, "Play song", true},
        {"ZQTidalTracksItemViewController", "ZQTidalArtTrackArtistItemViewController", adult, "재생", true},
        {"ZQBugsMusicTracksItemViewController", "ZQBugsMusicArtTrackArtistItemViewController", adult, "재생", true},
        {"ZQSiriusXMTracksItemViewController", "ZQSiriusXMArtTrackArtistItemViewController", adult, "재생", true},
        {"ZQNapsterTracksItemViewController", "ZQNapsterArtTrackArtistItemViewController", art, "Play song", true},
        {"ZQNapsterTracksItemViewController", "ZQNapsterNewArtTrackArtistItemViewController", art, "Play song", true},
        {"ZQRhapsodyTracksItemViewController", "ZQRhapsodyArtTrackArtistItemViewController", art, "Play song", true},
        {"ZQMurfieTracksItemViewController", "ZQMurfieArtTrackArtistItemViewController", art, "Play song", true},
        {"ZQiHeartRadioTracksItemViewController", "ZQiHeartRadioArtTrackArtistItemViewController", art, "Play song", true},
        {"ZQWispMusicTracksItemViewController", "ZQWispMusicArtTrackArtistItemViewController", art, "Play song", true},
        {"ZQMelOnTracksItemViewController", "ZQSubContentTableView", {"Checkbox", "Song", "Artist", "Album"}, "Play song", false},
        {"ZQAmazonTracksItemViewController", "ZQSubContentTableView", {"Checkbox", "Song", "Artist", "Album"}, "Play song", false},
        {"ZQCPMTracksItemViewController", "ZQRhapsodyArtistTracksItemViewController", {"Checkbox", "No.", "Song", "Album"}, "Play song", false},
        {"ZQCPMTracksItemViewController", "ZQMelOnNoArtTrackArtistItemViewController", {"Checkbox", "No.", "Song", "Artist", "Album"}, "Play song", false},
        {"ZQCPMTracksItemViewController", "ZQSubContentTableView", {"Checkbox", "Song", "Artist", "Album"}, "Play song", false},
        {"ZQQobuzTracksItemViewController", "ZQQobuzTracksArtistItemViewController", {"Checkbox", "No.", "Song", "Artist", "Playtime"}, "Play song", true},
        {"ZQQobuzTracksItemViewController", "ZQQobuzTracksTimeItemViewController", {"Checkbox", "No.", "Song", "Playtime"}, "Play song", true},
        {"ZQQobuzTracksItemViewController", "ZQQobuzArtTrackArtistItemViewController", {"Checkbox", "AlbumArt", "Song", "Artist", "Album", "Playtime"}, "Play song", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.page + QLatin1Char(' ') + c.nib).toStdString());
        // The pages are made without a source, a list or a window: columns, menu and header come
        // from the class and its interface file alone.
        auto made = qm::test::pageMadeByName<ZQCPMTracksItemViewController>(c.page, c.nib);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->className(), c.page);
        made->loadViewConnections();
        ZQMusicItemsTableView *t = made->musicTable();
        ASSERT_NE(t, nullptr);
        QStringList ids;
        for (int i = 0; i < t->numberOfColumns(); ++i)
            ids << t->tableColumn(i)->identifier();
        // Comparing whole lists checks the order of the columns too, which matters to code that
        // uses fixed positions such as column 0 for the check box.
        EXPECT_EQ(ids, c.columns);
        // The expected type is 1 for all the cases, in step with "Checkbox" being the first column
        // of every list above.
        EXPECT_EQ(t->firstColumnType(), 1);
        ASSERT_NE(t->menu(), nullptr);
        EXPECT_EQ(t->menu()->actions().first()->text(), qm::localized(c.menu));
        EXPECT_EQ(made->headerView() != nullptr, c.header);
        EXPECT_NE(made->backButton(), nullptr) << "a track list is opened below another";
        // The text columns' header labels; the check box and picture columns have none.
        const QMap<QString, QString> labels = {{"Song", qm::localized("COM_SID_NAME")},
                                               {"Artist", qm::localized("COM_SID_ARTIST")},
                                               {"Album", qm::localized("COM_SID_ALBUM")},
                                               {"No.", qm::localized("No.")},
                                               {"Playtime", qm::localized("COM_SID_TIME_KR_TIME")}};
        for (int i = 0; i < t->numberOfColumns(); ++i) {
            const QString id = t->tableColumn(i)->identifier();
            // QMap::value gives an empty string for an identifier it doesn't hold, so for the
            // check box, picture and marker columns this line demands an empty title.
            EXPECT_EQ(t->tableColumn(i)->title(), labels.value(id)) << id.toStdString();
        }
    }
}

TEST_F(TrackTablesTest, TheAdultMarkerShowsOnlyOnMarkedRowsAndTheGenericTableKeepsTheAlbumRow)
{
    // No numbered tracks, just the album entry; the two tracks are added by hand so that they can
    // be named for what they stand for.
    QString entries = trackTablesEntries(0, true);
    entries += menuEntry("1", "Clean", "1", "<mediaid>m1</mediaid>");
    entries += menuEntry("1", "Explicit", "2", "<mediaid>m2</mediaid>");
    ASSERT_NO_FATAL_FAILURE(receive(entries, 3, 3));
    ASSERT_NO_FATAL_FAILURE(show(QStringLiteral("ZQTidalTracksItemViewController"),
                                 QString::fromLatin1(kZQTidalArtTrackArtistItemViewControllerNibName)));
    // The three entries make two rows, because this page puts the album into its header. The
    // generic page below gets the same list and shows three.
    ASSERT_EQ(table()->numberOfRows(), 2);
    auto explicitItem = page->itemAtTableRow(1);
    ASSERT_NE(explicitItem, nullptr);
    explicitItem->setAdultItem(1); // whatever the handler read, the row is marked
    // Fetches the cell anew, so the picture seen is the one set for this row. A column without a
    // picture gives a null pixmap, which counts as not marked.
    auto marked = [&](int row) {
        ZQCustomImageTextCellView *cell = cellOf(kAdultArtColumnIdentifier, row);
        return cell && cell->imageView() && !cell->imageView()->pixmap().isNull();
    };
    EXPECT_TRUE(marked(1));
    // The order of the calls is the point. Row 0 is asked for straight after the marked row, so a
    // cell that sets its picture for marked rows but doesn't clear it for the others would fail
    // here.
    EXPECT_FALSE(marked(0)) << "the same cell, last drawn for the marked row";
    EXPECT_TRUE(marked(1));
    qm::test::renderToPng(window, QStringLiteral("track_table_tidal_adult"));

    // The generic table shows the album item as its first row, checkable and playable.
    ASSERT_NO_FATAL_FAILURE(show(QStringLiteral("ZQCPMTracksItemViewController"),
                                 QString::fromLatin1(kZQMelOnNoArtTrackArtistItemViewControllerNibName)));
    // The source has not changed since the Tidal page, so whether the album becomes a header or a
    // row is decided by the page and not by the list.
    ASSERT_EQ(table()->numberOfRows(), 3);
    EXPECT_EQ(page->itemAtTableRow(0)->type(), QStringLiteral("11"));
    clickCheckbox(0);
    // Row 0 is now the album, so its tick gives the id a1. On a page with an album header the same
    // row would have been the first track.
    EXPECT_EQ(checkedIds(), QStringList{"a1"});
}

TEST(TrackTablesQobuz, PlaytimeIsMinutesAndSecondsUncappedAndNeverHighlighted)
{
    // 185 seconds are 3 times 60 and 5, so 3:05. 3725 are 62 times 60 and 5 and stay 62:05, with
    // no hours split off. Seconds are padded to two digits, minutes are not, and a negative length
    // counts as 0.
    const std::pair<double, const char *> cases[] = {{185, "3:05"}, {3725, "62:05"}, {59, "0:59"}, {0, "0:00"}, {-4, "0:00"}};
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(ZQCPMTracksItemViewController::playtimeText(seconds), QString::fromLatin1(text)) << seconds;

    // Neither a view nor a source is needed: the texts come from the item passed in, so the page
    // is used bare.
    ZQQobuzTracksItemViewController qobuz;
    ZQMusicItem item;
    item.setTitle(QStringLiteral("Song"));
    item.setLength(185);
    for (const QString id : {"Song", "Album", "No.", "Artist"}) {
        // Set back to false for each column, so that a true afterwards comes from this call and
        // not from the column before.
        bool highlighted = false;
        // The item has no album, artist or number. The column must still return a text, even an
        // empty one: having no value is a different answer from an empty cell.
        EXPECT_TRUE(qobuz.textForColumn(id, item, &highlighted).has_value()) << id.toStdString();
        EXPECT_TRUE(highlighted) << id.toStdString();
    }
    // Starts as true, so the false checked below has to be written by the call. Started as false,
    // the test would pass even if the flag were left alone.
    bool highlighted = true;
    EXPECT_EQ(qobuz.textForColumn(QStringLiteral("Playtime"), item, &highlighted), QStringLiteral("3:05"));
    EXPECT_FALSE(highlighted);
}

TEST_F(TrackTablesTest, TheSearchTextIsHighlightedLiterallyAndQobuzShowsItsThirdLabel)
{
    // The header entry fills three labels from fields meant for other things: its title is the
    // album line, its artist the second line and its track number the third.
    auto header = qm::test::serviceItem(QStringLiteral("Blue Hour"), QStringLiteral("11"), kTrackTablesDeezer);
    header->setArtist(QStringLiteral("1 disc, 2 tracks"));
    header->setTrackNumber(QStringLiteral("2024 - Mara Field - Jazz"));
    auto first = qm::test::serviceItem(QStringLiteral("Track (live) track"), QStringLiteral("audio"), kTrackTablesDeezer);
    first->setLength(185);
    first->setTrackNumber(QStringLiteral("1"));
    auto second = qm::test::serviceItem(QStringLiteral("Other"), QStringLiteral("audio"), kTrackTablesDeezer);
    second->setLength(3725);
    deezer->setCurrentRadioList({header, first, second});
    // Loaded and total are equal, so no more row is added, and the three entries come out as the
    // header and two rows.
    deezer->setCurrentItemsCount(3);
    deezer->setTotalItemsCount(3);
    // Upper case on purpose: the titles contain "Track" and "track", so the ranges below are found
    // only if case is ignored.
    deezer->setSearchQueryText(QStringLiteral("TRACK"));
    ASSERT_NO_FATAL_FAILURE(show(QStringLiteral("ZQQobuzTracksItemViewController"),
                                 QString::fromLatin1(kZQQobuzTracksArtistItemViewControllerNibName)));
    ASSERT_NE(page->track(), nullptr);
    EXPECT_EQ(page->albumTitle()->text(), QStringLiteral("Blue Hour"));
    EXPECT_EQ(page->artistName()->text(), QStringLiteral("1 disc, 2 tracks"));
    EXPECT_EQ(page->track()->text(), QStringLiteral("2024 - Mara Field - Jazz"));
    ASSERT_EQ(table()->numberOfRows(), 2);
    EXPECT_EQ(cellText(kPlaytimeColumnIdentifier, 0), QStringLiteral("3:05"));
    EXPECT_EQ(cellText(kPlaytimeColumnIdentifier, 1), QStringLiteral("62:05"));

    ZQCustomImageTextCellView *song = cellOf(kSongColumnIdentifier, 0);
    ASSERT_NE(song, nullptr);
    using Ranges = std::vector<std::pair<int, int>>;
    // The pairs are start and length. In "Track (live) track" the first word begins at 0 and the
    // last at 13, after five letters, a space, six characters with the brackets and another space;
    // both are 5 long.
    EXPECT_EQ(song->textView()->highlightedRanges(), (Ranges{{0, 5}, {13, 5}})) << "every match, any case";
    EXPECT_TRUE(cellOf(kPlaytimeColumnIdentifier, 0)->textView()->highlightedRanges().empty());
    // A pattern character is plain text.
    deezer->setSearchQueryText(QStringLiteral("("));
    // The query changes on the source while the page stays, so the cell is asked for again to be
    // drawn with the new one.
    song = cellOf(kSongColumnIdentifier, 0);
    // The bracket stands at position 6 and is one character long. Read as a regular expression, a
    // lone opening bracket is an error and would match nothing.
    EXPECT_EQ(song->textView()->highlightedRanges(), (Ranges{{6, 1}}));
    deezer->setSearchQueryText(QString());
    song = cellOf(kSongColumnIdentifier, 0);
    EXPECT_TRUE(song->textView()->highlightedRanges().empty());
    qm::test::renderToPng(window, QStringLiteral("track_table_qobuz"));
}

TEST_F(TrackTablesTest, NapsterShowsTheCoverInItsTextCellsAndKeepsItOnTheItem)
{
    const QUrl cover(QStringLiteral("http://127.0.0.1:9/track-tables-napster.png"));
    // The picture is stored under the very address the track carries, before the page is made. The
    // request is then answered from the cache and the test needs no network.
    ZQCache::defaultCache().internalCache()->store(cover, qm::test::servicePng(Qt::green));
    auto track = qm::test::serviceItem(QStringLiteral("Harbour Lights"), QStringLiteral("audio"), QStringLiteral("Napster"));
    track->setAlbumThumbnailResource(cover.toString());
    deezer->setCurrentRadioList({track});
    deezer->setCurrentItemsCount(1);
    deezer->setTotalItemsCount(1);
    // Reads the middle pixel, away from any edge that scaling might blend. A missing cell, image
    // view or pixmap gives an invalid colour, which isn't equal to green, so the comparison fails
    // and nothing crashes.
    auto centre = [](ZQCustomImageTextCellView *cell) {
        const QPixmap pixmap = cell && cell->imageView() ? cell->imageView()->pixmap() : QPixmap();
        return pixmap.isNull() ? QColor() : pixmap.toImage().pixelColor(pixmap.width() / 2, pixmap.height() / 2);
    };
    ASSERT_NO_FATAL_FAILURE(show(QStringLiteral("ZQNapsterTracksItemViewController"),
                                 QString::fromLatin1(kZQNapsterArtTrackArtistItemViewControllerNibName)));
    ZQCustomImageTextCellView *song = cellOf(kSongColumnIdentifier, 0);
    ASSERT_NE(song, nullptr);
    EXPECT_FALSE(song->imageView()->isHidden()) << "the song cell has its picture";
    EXPECT_EQ(centre(song), QColor(Qt::green));
    EXPECT_EQ(centre(cellOf(kAlbumArtColumnIdentifier, 0)), QColor(Qt::green));
    EXPECT_EQ(track->albumThumbnail().pixelColor(0, 0), QColor(Qt::green)) << "the delivered cover is kept by the item";
    // The title and the album art both show the cover, yet the count is 1: requests are made for
    // the row and shared among its cells.
    EXPECT_EQ(page->imageRequests(), 1) << "one request for the row, whatever the cells";
    // Deezer's text cells show no picture.
    ASSERT_NO_FATAL_FAILURE(show());
    // The same track with its cover already on the item, shown by another page. The hidden picture
    // is therefore due to the page and not to a missing cover.
    EXPECT_TRUE(cellOf(kSongColumnIdentifier, 0)->imageView()->isHidden());
}

TEST_F(TrackTablesTest, JukeActsOnTheSelectedRowOnlyAndPlaysFromPlay)
{
    auto juke = serviceSourceOf(speaker, ZQSourceIDJuke);
    ASSERT_NE(juke, nullptr);
    juke->setCurrentRadioList({qm::test::serviceItem(QStringLiteral("One"), QStringLiteral("audio"), QStringLiteral("JUKE")),
                               qm::test::serviceItem(QStringLiteral("Two"), QStringLiteral("audio"), QStringLiteral("JUKE"))});
    // show() takes its source from this member, so the Juke source goes in before the page is
    // made.
    deezer = juke;
    ASSERT_NO_FATAL_FAILURE(show(QStringLiteral("ZQJUKETracksItemViewController"),
                                 QString::fromLatin1(kZQJUKETracksItemViewControllerNibName)));
    // The two add actions aren't part of the common track page, so the page is cast to its own
    // class. A wrong class gives null, and the ASSERT stops the test.
    auto *jukePage = dynamic_cast<ZQJUKETracksItemViewController *>(page.get());
    ASSERT_NE(jukePage, nullptr);
    EXPECT_EQ(table()->menu()->actions().first()->text(), qm::localized("Play"));
    const size_t before = fake().requests().size();
    // Both actions are called directly with no row selected and must do nothing. The queue is run
    // before looking, so a command that was merely waiting would be found.
    jukePage->addToMyMusic();
    jukePage->AddToMyPlaylists();
    pumpMainQueue();
    EXPECT_FALSE(names(fake(), before).contains(QStringLiteral("FavoriteAdded"))) << "no row selected";
    EXPECT_FALSE(names(fake(), before).contains(QStringLiteral("GetMyPlaylists")));
    // The row is selected, not ticked: on this page the actions go by the selection, whereas Play
    // on the Deezer page goes by the ticks.
    table()->selectRowIndexes({1}, false);
    ASSERT_NE(jukePage->addToMyMusicButton(), nullptr);
    jukePage->addToMyMusicButton()->click();
    EXPECT_EQ(lastValues("FavoriteAdded"), QStringList());
    jukePage->addToMyPlaylistsButton()->click();
    // The same first 30 playlists are asked for as by the 7digital chooser: start 0, count 30.
    EXPECT_EQ(lastValues("GetMyPlaylists"), (QStringList{"0", "30"}));
}

TEST_F(TrackTablesTest, AmazonSectionsByAlbumUnderArtistsEachRowPlayingWhatItShows)
{
    auto amazon = serviceSourceOf(speaker, ZQSourceIDAmazon);
    ASSERT_NE(amazon, nullptr);
    // Album and id are set for each song, since the album decides the section a song lands in and
    // the id shows which song Play has sent.
    auto song = [](const QString &album, const QString &title, const QString &id) {
        auto item = qm::test::serviceItem(title, QStringLiteral("audio"), QStringLiteral("Amazon"));
        item->setAlbum(album);
        item->setContentId(id);
        return item;
    };
    // The page behaves differently depending on the stack it sits in: under Artists and Genres it
    // groups the songs by album, under Albums it keeps a flat list. The stacks are used bare, just
    // to be the parent.
    ZQAmazonArtistsStackedViewController artists;
    ZQAmazonAlbumsStackedViewController albums;
    // The Genres kind sections too, also through a stack derived from it under another name.
    class DerivedGenresStack : public ZQAmazonGenresStackedViewController
    {
    public:
        DerivedGenresStack() { setClassName(QStringLiteral("DerivedGenresStack")); }
    };
    DerivedGenresStack genres;
    deezer = amazon;
    // Does the work of show() with one step more: the parent has to be set before the list is
    // reported, because it decides how the rows are built. No window is made, since rows and cell
    // texts can be read without one.
    auto showUnder = [&](ZQStackedViewController &stack, const ZQCPMSource::Items &items, int loaded, int total) {
        amazon->setCurrentRadioList(items);
        // The counts are set by hand together with the list; if loaded stays below total, the page
        // adds its more row.
        amazon->setCurrentItemsCount(quint64(loaded));
        amazon->setTotalItemsCount(quint64(total));
        if (page && page->view())
            page->view()->setParent(nullptr);
        page = qm::test::pageMadeByName<ZQCPMTracksItemViewController>(QStringLiteral("ZQAmazonSongsItemViewController"),
                                                                  QString::fromLatin1(kAmazonArtistsTracksItemViewControllerNibName));
        ASSERT_NE(page, nullptr);
        page->setParentViewController(&stack);
        page->setSource(amazon);
        page->loadViewConnections();
        page->didReceiveMusicList(speaker);
    };
    // Rows as "[header]" or the title of the song they show.
    auto rows = [&] {
        QStringList out;
        for (int row = 0; row < table()->numberOfRows(); ++row) {
            if (table()->isGroupRow(row)) {
                auto header = std::dynamic_pointer_cast<ZQTableSectionView>(table()->rowViewAtRow(row, true));
                out << QStringLiteral("[%1]").arg(header ? header->title() : QStringLiteral("?"));
            } else if (auto item = page->itemAtTableRow(row)) {
                out << item->title();
            } else {
                out << QStringLiteral("<footer>");
            }
        }
        return out;
    };
    for (ZQStackedViewController *stack : std::initializer_list<ZQStackedViewController *>{&artists, &genres}) {
        SCOPED_TRACE(stack->className().toStdString());
        ASSERT_NO_FATAL_FAILURE(showUnder(*stack, {song("Zeta", "One", "1"), song("alpha", "Three", "2"), song("Alpha", "Two", "3")}, 3, 3));
        // Albums are sorted without regard to case, so Zeta comes last although it was received
        // first. Still, "alpha" and "Alpha" stay two sections, because songs are grouped by the
        // exact name.
        ASSERT_EQ(rows(), (QStringList{"[alpha]", "Three", "[Alpha]", "Two", "[Zeta]", "One"}));
        // The odd rows are the songs, the even ones their headers. The drawn title and the item of
        // the row must agree, which fails if the cell uses the received order and the item lookup
        // the sorted one.
        for (int row : {1, 3, 5})
            EXPECT_EQ(cellText(kSongColumnIdentifier, row), page->itemAtTableRow(row)->title()) << row;
    }

    // Interleaved keys: each header above its own songs; ticks and Play act on the rows' own songs.
    ASSERT_NO_FATAL_FAILURE(showUnder(artists, {song("alpha", "A", "1"), song("Alpha", "B", "2"), song("alpha", "C", "3"), song("", "Loose", "4")}, 4, 4));
    // C joins A under "alpha" although B was received between them, and the song without an album
    // comes first under an empty title.
    EXPECT_EQ(rows(), (QStringList{"[]", "Loose", "[alpha]", "A", "C", "[Alpha]", "B"}));
    // The header with no title still takes up row 0 and is merely given no height, so it has to be
    // counted when rows are numbered.
    EXPECT_EQ(table()->rowHeight(0), 0) << "the untitled section's header is not seen";
    // This is a table row: 0 is the empty header, 1 Loose, 2 the alpha header, 3 A and 4 C. In the
    // list as received C is entry 2, so a mix-up of the two numberings would tick something else
    // or nothing.
    page->selectItem(4);
    EXPECT_EQ(page->selectedItems().first()->title(), QStringLiteral("C"));
    page->didClickPlay();
    EXPECT_EQ(lastItems(), QStringLiteral("<item>3</item>"));
    // The header text is drawn on the bar.
    window = fillingWindow(page->view(), QSize(640, 300));
    ASSERT_TRUE(showAndWait(window));
    processEvents();
    qm::test::renderToPng(window, QStringLiteral("track_table_amazon_sections"));
    const QImage image = qm::test::renderImage(table()->viewport());
    // Row 2 is the header of "alpha", the first with a title and therefore the first with a
    // height.
    const QRect header = table()->rectOfRow(2);
    EXPECT_EQ(header.height(), 22);
    // Counts light pixels in the first 80 columns of the bar, where the title begins. The limit of
    // 110 separates the text from the darker bar behind it.
    int lit = 0;
    for (int y = header.top(); y <= header.bottom(); ++y)
        for (int x = header.left(); x < header.left() + 80; ++x)
            lit += qGray(image.pixel(x, y)) > 110 ? 1 : 0;
    EXPECT_GT(lit, 10) << "the album title on the header bar";

    // Albums keeps the order received, without headers; 40 of 55 shows More, which asks for 40 from 40.
    ZQCPMSource::Items many;
    // The album names run backwards, from Album 40 for Song 1 down to Album 1 for Song 40. Any
    // sorting by album would move Song 1 off the first row.
    for (int i = 1; i <= 40; ++i)
        many.append(song(QStringLiteral("Album %1").arg(41 - i), QStringLiteral("Song %1").arg(i), QString::number(i)));
    ASSERT_NO_FATAL_FAILURE(showUnder(albums, many, 40, 55));
    // The 40 songs and the more row; with 40 different albums, headers would have added 40 rows.
    ASSERT_EQ(table()->numberOfRows(), 41);
    EXPECT_FALSE(table()->isGroupRow(0));
    EXPECT_EQ(page->itemAtTableRow(0)->title(), QStringLiteral("Song 1"));
    auto more = std::dynamic_pointer_cast<ZQCustomTableRowView>(table()->tableViewFooter());
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(more->title(), QStringLiteral(">> More"));
    EXPECT_EQ(more->selectionColor(), QColor(40, 157, 253));
    // Counted just before the double-click, so the request caused by the more row is the next one
    // waited for.
    const int asked = sentCount("GetCurrentRadioList");
    window = fillingWindow(page->view(), QSize(640, 300));
    ASSERT_TRUE(showAndWait(window));
    processEvents();
    // Row 40 lies below the visible part of a window 300 high. A mouse event outside the viewport
    // would hit no row, so the table is scrolled first and the position checked by the ASSERT.
    table()->scrollToBottom();
    processEvents();
    const QRect moreRow = table()->rectOfRow(40);
    ASSERT_TRUE(table()->viewport()->rect().intersects(moreRow));
    QTest::mouseDClick(table()->viewport(), Qt::LeftButton, {}, moreRow.center());
    // The values are start and count: the next page begins at 40, the number already loaded. A
    // full 40 is asked for although 15 of the 55 remain.
    EXPECT_EQ(lastValues("GetCurrentRadioList", asked + 1), (QStringList{"40", "40", ""}));
    // A search handed to the page goes nowhere.
    page->didSearchWithText(QStringLiteral("x"));
    page->didCancelSearch();
}
