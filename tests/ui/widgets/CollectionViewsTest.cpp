/*
 * Runs the radio and album grids in a real window and checks what they report to their owner and
 * how their tiles look. Most tests call shownGrid, which builds a focused grid of numbered
 * stations, then act through keys, mouse, focus or drag calls and compare the recorded event
 * strings with an expected list. The grid keeps selection and ticks as index sets, while tiles
 * carry their own flags and colours, so tests often check both sides. Tile colours depend on
 * hover, selection and playing, so the pointer is parked out of the way before a grid appears. One
 * test works on the running text alone, without a grid, and the last two cover drops and content
 * height.
 */
#include "model/content/ZQMusicItem.h"
#include "support/ui/RenderToPng.h"
#include "support/ui/WidgetFixture.h"
#include "ui/platform/Color.h"
#include "ui/platform/Fonts.h"
#include "ui/widgets/ZQAlbumsCollectionView.h"
#include "ui/widgets/ZQScrollingTextView.h"
#include "ui/widgets/ZQTuneInFavoritesCollectionView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>

#include <cmath>

using qm::ui::rgb255;

namespace {

// The three text colours of a radio tile: resting, hovered, and selected or playing. The two blues
// differ only in alpha, so comparing colours can tell hover from selection.
const QColor kWhite60 = rgb255(255, 255, 255, 0.6);
const QColor kBlue60 = rgb255(40, 157, 253, 0.6);
const QColor kBlue100 = rgb255(40, 157, 253, 1.0);

// Turns a set into a short string such as "{1,3}", or "{}" when empty, so that whole event lists
// can be compared as text.
QString text(const ZQIndexSet &indexes)
{
    QStringList parts;
    for (qsizetype i : indexes)
        parts << QString::number(i);
    return "{" + parts.join(",") + "}";
}

// A missing index reads "none" in the event strings, as when an arrow key is pressed in an empty
// grid.
QString text(qsizetype index)
{
    return index == kZQNotFound ? QString("none") : QString::number(index);
}

// Everything the grid tells its owner, in order.
struct Recorder : ZQTuneInFavoritesCollectionViewDelegate
{
    QStringList events;
    // Optional hook that runs inside the check callback, letting a test see a tile's state at that
    // very moment. Calling an empty std::function throws, so it is tested first.
    std::function<void()> onCheck;
    void zqCollectionViewDidSelectItem(ZQCustomCollectionView *, const ZQIndexSet &i) override
    {
        events << "select:" + text(i);
    }
    void zqCollectionViewDidCheckItem(ZQCustomCollectionView *, const ZQIndexSet &i) override
    {
        events << "check:" + text(i);
        if (onCheck)
            onCheck();
    }
    void zqCollectionViewDidDoubleClickItem(ZQCustomCollectionView *, const ZQIndexSet &i) override
    {
        events << "double:" + text(i);
    }
    void zqCollectionViewDidDeleteItem(ZQCustomCollectionView *, const ZQIndexSet &i) override
    {
        events << "delete:" + text(i);
    }
    void zqCollectionViewDidMoveToItemIndex(ZQCustomCollectionView *, qsizetype index) override
    {
        events << "move:" + text(index);
    }
    void zqCollectionViewDidReachEndWithDirection(ZQCustomCollectionView *, int direction) override
    {
        events << "end:" + QString::number(direction);
    }
};

// Names and content ids carry the index, so a tile's text reveals which item it shows. Every call
// makes new items, so two calls share none.
std::vector<std::shared_ptr<ZQMusicItem>> stations(int count)
{
    std::vector<std::shared_ptr<ZQMusicItem>> items;
    for (int i = 0; i < count; ++i) {
        auto item = ZQMusicItem::musicItemWithArtist(QString("Genre %1").arg(i), QString("Station %1").arg(i), "", "",
                                                     0, 0);
        item->setContentId(QString::number(i));
        items.push_back(item);
    }
    return items;
}

class CollectionViewsTest : public qm::test::WidgetTest
{
protected:
    // A radio grid of `count` tiles, three to a row.
    ZQTuneInFavoritesCollectionView *shownGrid(int count, int state = 0)
    {
        // A pointer resting over the window would hover a tile and change its colours, so it is
        // moved away before the grid is shown.
        parkPointer();
        grid = make<ZQTuneInFavoritesCollectionView>();
        grid->setItemsState(state);
        // A radio tile is 110 by 148, and the sums allow 120 by 158 for each, giving 390 by 326.
        // That is room for three columns, but not a fourth.
        grid->resize(3 * 120 + 30, 2 * 158 + 10);
        grid->setDelegate(&recorder);
        grid->setContent(stations(count));
        // ASSERT macros return without a value, so a function that returns a pointer has to use
        // EXPECT.
        EXPECT_TRUE(showAndWait(grid));
        // Key tests need the grid to have the keyboard. The events are processed here so that
        // focus is settled before the test goes on.
        grid->setFocus();
        processEvents();
        return grid;
    }
    // Gives null when there is no tile at the index or it is not a radio tile.
    ZQTuneInCollectionItem *tile(qsizetype index)
    {
        return dynamic_cast<ZQTuneInCollectionItem *>(grid->itemAtIndex(index));
    }
    QPoint centreOf(qsizetype index) { return grid->frameForItemAtIndex(index).center(); }
    // A point of the viewport that no tile covers.
    QPoint background()
    {
        // Takes a spot 3 points from the right edge, level with the last tile. It needs at least
        // one tile, since it asks for index count - 1.
        const QRect last = grid->frameForItemAtIndex(grid->count() - 1);
        return QPoint(grid->viewport()->width() - 3, last.center().y());
    }

    // Points at the grid made last. Tests that call shownGrid in a loop get a new one each time,
    // while the recorder below is shared and has to be cleared between cases.
    ZQTuneInFavoritesCollectionView *grid = nullptr;
    Recorder recorder;
};

TEST_F(CollectionViewsTest, ArrowKeysReportTheMoveAndTheEdge)
{
    // One key press: the starting selection, the events it must cause in order, and the selection
    // it must leave.
    struct Case
    {
        int tiles;
        ZQIndexSet selected;
        Qt::Key key;
        QStringList events;
        ZQIndexSet after;
    };
    // Seven tiles in three columns make the rows 0-2, 3-5 and 6. Down from 1 goes to 1 + 3 = 4,
    // but from 5 it would be 8, past the last index 6, so the move repeats 5 and the edge is
    // reported. Edges are numbered 0 left, 1 up, 2 right, 3 down. Left from 3 continues at 2 in
    // the row above, and with nothing selected Right starts at 0.
    const QList<Case> cases{
        {7, {6}, Qt::Key_Right, {"move:6", "end:2"}, {6}},
        {7, {0}, Qt::Key_Right, {"move:1"}, {1}},
        {7, {0}, Qt::Key_Left, {"move:0", "end:0"}, {0}},
        {7, {1}, Qt::Key_Up, {"move:1", "end:1"}, {1}},
        {7, {1}, Qt::Key_Down, {"move:4"}, {4}},
        {7, {5}, Qt::Key_Down, {"move:5", "end:3"}, {5}},
        {7, {3}, Qt::Key_Left, {"move:2"}, {2}},
        {7, {}, Qt::Key_Right, {"move:0"}, {0}},
        {0, {}, Qt::Key_Right, {"move:none", "end:2"}, {}},
    };
    for (const Case &c : cases) {
        shownGrid(c.tiles);
        // An empty grid still reports one column, not zero.
        ASSERT_EQ(grid->columnCount(), c.tiles ? 3 : 1);
        grid->setSelectionIndexes(c.selected);
        // Cleared after the selection is set, so only what the key causes is compared.
        recorder.events.clear();
        QTest::keyClick(grid, c.key);
        EXPECT_EQ(recorder.events, c.events) << text(c.selected).toStdString() << " key " << c.key;
        EXPECT_EQ(grid->selectionIndexes(), c.after);
    }
}

TEST_F(CollectionViewsTest, ReturnAndDeleteReportTheSelection)
{
    shownGrid(5);
    // With nothing selected Return still reports, passing an empty set, so an owner has to cope
    // with that.
    QTest::keyClick(grid, Qt::Key_Return);
    grid->setSelectionIndexes({1, 3});
    QTest::keyClick(grid, Qt::Key_Enter);
    QTest::keyClick(grid, Qt::Key_Delete);
    QTest::keyClick(grid, Qt::Key_Backspace);
    // Return and Enter count as a double click, Delete and Backspace as a deletion. The grid only
    // reports: {1,3} is still selected for the second deletion.
    EXPECT_EQ(recorder.events, QStringList({"double:{}", "double:{1,3}", "delete:{1,3}", "delete:{1,3}"}));
}

TEST_F(CollectionViewsTest, DoubleClickOnATileReportsTheSelectionItMade)
{
    shownGrid(5);
    // The first click of the pair selects; the widget test helper sends only the second.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centreOf(2));
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, centreOf(2));
    EXPECT_EQ(grid->selectionIndexes(), ZQIndexSet({2}));
    // Selecting by click sends no select event here, so the double click is the only entry.
    EXPECT_EQ(recorder.events, QStringList({"double:{2}"}));
}

TEST_F(CollectionViewsTest, TickingOneTileTwiceLeavesTheTickedSetAndReportsTwice)
{
    // State 1 gives the tiles their check boxes. In state 0 they show a number instead.
    shownGrid(5, 1);
    grid->setCheckedIndexes({3});
    QList<bool> tickedWhenTold;
    recorder.onCheck = [&] { tickedWhenTold << tile(1)->isChecked(); };

    // Through the tile's check box, as a click gives it.
    ASSERT_FALSE(tile(1)->isCheckboxHidden());
    // The check box frame is relative to its tile, so the tile's corner is added to get a point in
    // the viewport.
    const QPoint box = ZQTuneInCollectionItem::checkboxFrame().center() + grid->frameForItemAtIndex(1).topLeft();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, box);
    EXPECT_TRUE(tile(1)->isChecked());
    EXPECT_EQ(grid->checkedIndexes(), ZQIndexSet({1, 3}));
    EXPECT_TRUE(grid->selectionIndexes().empty()) << "the check box does not select";
    // A direct call toggles like the click did, taking 1 out of {1,3} again.
    tile(1)->checkItem();
    EXPECT_FALSE(tile(1)->isChecked());
    EXPECT_EQ(grid->checkedIndexes(), ZQIndexSet({3}));
    EXPECT_EQ(recorder.events, QStringList({"check:{1,3}", "check:{3}"}));
    // The second report arrives while the tile still shows its tick: ticking sets the tile first
    // and then tells the owner, unticking tells the owner first.
    EXPECT_EQ(tickedWhenTold, QList<bool>({true, true}));

    // The ticks outlive the content; a tile of the old content no longer counts.
    auto old = tile(3)->shared_from_this();
    // The shared pointer keeps the old tile alive past this call. Ticks are held by index, so 3
    // stays ticked although every tile is new.
    grid->setContent(stations(5));
    EXPECT_EQ(grid->checkedIndexes(), ZQIndexSet({3}));
    recorder.events.clear();
    // Were the old tile still heard, this would toggle 3 off and send a report.
    static_cast<ZQTuneInCollectionItem *>(old.get())->checkItem();
    EXPECT_EQ(grid->checkedIndexes(), ZQIndexSet({3}));
    EXPECT_TRUE(recorder.events.isEmpty());

    grid->setCheckedIndexes({});
    EXPECT_TRUE(grid->checkedIndexes().empty());

    // A tile kept beyond its grid ticks itself only.
    auto kept = tile(0)->shared_from_this();
    delete grid;
    auto *orphan = static_cast<ZQTuneInCollectionItem *>(kept.get());
    // The grid's end must clear the tile's delegate, otherwise checkItem would call into a
    // destroyed object.
    EXPECT_EQ(orphan->delegate(), nullptr);
    orphan->checkItem();
    EXPECT_TRUE(orphan->isChecked());
}

TEST_F(CollectionViewsTest, RightClickMarksTheTileAndOnlyTilesGiveTheMenu)
{
    shownGrid(4);
    QMenu menu;
    menu.addAction("Play");
    grid->setMenu(&menu);
    grid->setSelectionIndexes({0});

    // The lookup takes viewport coordinates and gives null for a point between or beside tiles.
    EXPECT_EQ(grid->menuForEvent(background()), nullptr);
    EXPECT_EQ(grid->menuForEvent(centreOf(2)), &menu);

    QContextMenuEvent onBackground(QContextMenuEvent::Mouse, background(), grid->viewport()->mapToGlobal(background()));
    QCoreApplication::sendEvent(grid->viewport(), &onBackground);
    EXPECT_FALSE(menu.isVisible());

    QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, centreOf(2));
    EXPECT_TRUE(tile(2)->isSelected());
    EXPECT_FALSE(tile(0)->isSelected());
    // A right click marks the tile itself but leaves the index set empty, so after it the two
    // disagree: tile 2 is selected while selectionIndexes holds nothing, and the earlier selection
    // of tile 0 is gone from both.
    EXPECT_TRUE(grid->selectionIndexes().empty());
    QContextMenuEvent onTile(QContextMenuEvent::Mouse, centreOf(2), grid->viewport()->mapToGlobal(centreOf(2)));
    QCoreApplication::sendEvent(grid->viewport(), &onTile);
    // This line is reached while the menu is open, so opening it must not block inside the event.
    EXPECT_TRUE(menu.isVisible());
    menu.close();
    EXPECT_TRUE(tile(2)->isSelected()) << "the menu does not take the selection away";
}

TEST_F(CollectionViewsTest, LosingTheKeyboardClearsTheSelection)
{
    shownGrid(4);
    auto *other = make<QWidget>();
    other->setFocusPolicy(Qt::StrongFocus);
    grid->setSelectionIndexes({1, 2});
    EXPECT_TRUE(tile(1)->isSelected());
    grid->resignFirstResponder();
    // Both sides have to be cleared, the index set and the flag on each tile.
    EXPECT_TRUE(grid->selectionIndexes().empty());
    EXPECT_FALSE(tile(1)->isSelected());

    // Selected anew, because the step above emptied the set and the focus event would otherwise
    // have nothing to clear.
    grid->setSelectionIndexes({1});
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(grid, &out);
    EXPECT_TRUE(grid->selectionIndexes().empty());
}

TEST_F(CollectionViewsTest, PlayingIndexMarksOneTileOrNone)
{
    shownGrid(5);
    grid->setPlayingItemIndex(2);
    // All five tiles are looked at, so a mark on a wrong tile is caught as well as a missing one.
    for (qsizetype i = 0; i < 5; ++i)
        EXPECT_EQ(tile(i)->isPlaying(), i == 2);
    EXPECT_EQ(grid->playingItemIndex(), 2);
    // The not-found index is how an owner says that nothing is playing.
    grid->setPlayingItemIndex(kZQNotFound);
    for (qsizetype i = 0; i < 5; ++i)
        EXPECT_FALSE(tile(i)->isPlaying());
}

TEST_F(CollectionViewsTest, RadioTilesShowTheirItemAndTheGridsState)
{
    shownGrid(6, 0);
    // Preset numbers count from 1, so index 4 shows "5".
    EXPECT_EQ(tile(4)->presetLabel(), "5");
    EXPECT_EQ(tile(0)->presetLabel(), "1");
    // The upper text is the item's title and the lower one its artist.
    EXPECT_EQ(tile(2)->stationTextView().text, "Station 2");
    EXPECT_EQ(tile(2)->descriptionTextView().text, "Genre 2");
    EXPECT_TRUE(tile(2)->stationTextView().font.bold());
    EXPECT_FALSE(tile(2)->isPresetLabelHidden());
    EXPECT_TRUE(tile(2)->isCheckboxHidden());
    EXPECT_EQ(tile(2)->viewSize(), QSize(110, 148));

    // State 1 swaps the number for the check box. An unknown state such as 7 keeps whatever the
    // last known one set.
    tile(2)->setState(1);
    EXPECT_TRUE(tile(2)->isPresetLabelHidden());
    EXPECT_FALSE(tile(2)->isCheckboxHidden());
    tile(2)->setState(7);
    EXPECT_TRUE(tile(2)->isPresetLabelHidden()) << "other states change nothing else";
    qm::test::renderToPng(grid, "radio-grid");
}

TEST_F(CollectionViewsTest, AlbumTextsTakeTheApplicationsFaceRadioTextsTheSystems)
{
    qm::ui::setGuiFontFamilies("Quillmesh Test Regular", "Quillmesh Test Bold");
    // The font families are set for the whole process, so they are put back when the test ends,
    // even when a failed ASSERT leaves it early.
    struct Restore
    {
        ~Restore() { qm::ui::setGuiFontFamilies(QString(), QString()); }
    } restore;
    auto *albums = make<ZQAlbumsCollectionView>();
    albums->resize(3 * 150 + 30, 400);
    albums->setContent(stations(2));
    ASSERT_TRUE(showAndWait(albums));
    shownGrid(2);
    auto *album = dynamic_cast<ZQAlbumCollectionItem *>(albums->itemAtIndex(0));
    ASSERT_TRUE(album);
    const QString system = QApplication::font().family();
    struct Case
    {
        const char *name;
        QFont font;
        QString family;
        bool bold;
    };
    for (const Case &c : {Case{"album", album->albumTextView().font, "Quillmesh Test Regular", false},
                          Case{"artist", album->artistTextView().font, "Quillmesh Test Regular", false},
                          Case{"station", tile(0)->stationTextView().font, system, true},
                          Case{"description", tile(0)->descriptionTextView().font, system, false}}) {
        SCOPED_TRACE(c.name);
        // QFont::family returns the name that was asked for, so the test families need not be
        // installed.
        EXPECT_EQ(c.font.family(), c.family);
        EXPECT_EQ(c.font.pointSizeF(), 12);
        EXPECT_EQ(c.font.bold(), c.bold);
    }
}

TEST_F(CollectionViewsTest, RadioTileLooks)
{
    shownGrid(3);
    ZQTuneInCollectionItem *t = tile(1);
    EXPECT_EQ(t->stationTextView().textColor, kWhite60);
    // Calls the tile's handler directly, so the colours can be checked without moving the real
    // pointer.
    t->mouseEntered();
    EXPECT_EQ(t->stationTextView().textColor, kBlue60);
    t->mouseExited();
    EXPECT_EQ(t->descriptionTextView().textColor, kWhite60);

    // Playing only redraws; the colour follows at the pointer's leaving.
    t->setPlaying(true);
    EXPECT_EQ(t->stationTextView().textColor, kWhite60);
    t->mouseEntered();
    // Entering a playing tile does not give it the hover blue, so the text keeps its resting
    // white.
    EXPECT_EQ(t->stationTextView().textColor, kWhite60);
    t->mouseExited();
    EXPECT_EQ(t->stationTextView().textColor, kBlue100);

    grid->setSelectionIndexes({1});
    // Selecting also starts the text running, and deselecting below stops it.
    EXPECT_EQ(t->stationTextView().textColor, kBlue100);
    EXPECT_TRUE(t->stationTextView().animating);
    grid->setSelectionIndexes({});
    EXPECT_EQ(t->stationTextView().textColor, kWhite60) << "a deselected playing tile turns white";
    EXPECT_FALSE(t->stationTextView().animating);
}

TEST_F(CollectionViewsTest, OnlySelectedTilesRunTextsTooLongForThem)
{
    auto items = stations(3);
    items[1]->setTitle("A station whose name is far too long for one tile");
    // Both tiles get the same long title, so only the selection can explain why one runs and the
    // other does not.
    items[2]->setTitle(items[1]->title());
    parkPointer();
    grid = make<ZQTuneInFavoritesCollectionView>();
    grid->resize(400, 200);
    grid->setContent(items);
    ASSERT_TRUE(showAndWait(grid));
    grid->setSelectionIndexes({1});
    // The ticks are sent by hand instead of waiting for a timer. Each moves a running text one
    // point left, so three give an offset of -3.
    for (int i = 0; i < 3; ++i)
        ZQScrollingTextView::sendTimerNotifications();
    EXPECT_EQ(tile(1)->stationTextView().offset, -3);
    EXPECT_EQ(tile(1)->descriptionTextView().offset, 0) << "a text that fits stays";
    EXPECT_EQ(tile(2)->stationTextView().offset, 0) << "an unselected tile stays";
    qm::test::renderToPng(grid, "radio-grid-running-title");

    grid->setSelectionIndexes({});
    // Deselecting puts the text back at its start instead of freezing it at -3.
    EXPECT_EQ(tile(1)->stationTextView().offset, 0);
    EXPECT_FALSE(tile(1)->stationTextView().animating);
}

TEST(TileText, RunsLeftAndStartsOverOnceItsFirstCopyHasGone)
{
    ZQTileText text{"wide text", QFont(), Qt::AlignLeft, Qt::white, {}, true};
    // Measured with the text's own font, so the test holds whatever font the machine provides.
    const qreal width = QFontMetricsF(text.font).horizontalAdvance(text.text);
    ZQTileText fitting = text;
    // A text moves only when it is wider than the space. The width is rounded up because advance
    // takes whole points, and rounding down could make the text count as too long.
    EXPECT_FALSE(fitting.advance(int(std::ceil(width))));
    for (int tick = 1; tick <= 5; ++tick) {
        // Ten points are too narrow for this text, so each call moves it by one.
        ASSERT_TRUE(text.advance(10));
        EXPECT_EQ(text.offset, -tick);
    }
    // The first copy's end is about to leave: the second copy, 15 points behind, takes its place.
    text.offset = -width + 0.5;
    text.advance(10);
    // One step takes the offset from -width + 0.5 to -width - 0.5, so the first copy is fully out
    // of view. Adding the width and the gap of 15 gives 14.5, exactly where the second copy stood,
    // so no jump is seen.
    EXPECT_NEAR(text.offset, -0.5 + ZQScrollingTextView::kGap, 1e-9);
}

TEST_F(CollectionViewsTest, AlbumTilesTintOnHoverAndTurnBlueWhenSelectedOrPlaying)
{
    parkPointer();
    auto *albums = make<ZQAlbumsCollectionView>();
    albums->resize(3 * 150 + 30, 400);
    albums->setContent(stations(6));
    ASSERT_TRUE(showAndWait(albums));
    auto *album = dynamic_cast<ZQAlbumCollectionItem *>(albums->itemAtIndex(1));
    ASSERT_TRUE(album);
    EXPECT_EQ(album->albumTextView().text, "Station 1");
    EXPECT_EQ(album->artistTextView().text, "Genre 1");
    EXPECT_EQ(album->albumTextView().textColor, QColor(Qt::white));
    EXPECT_EQ(album->delegate(), albums);

    album->mouseEntered();
    // Album tiles show hover in their background and leave the text colour alone, the reverse of
    // radio tiles.
    EXPECT_EQ(album->innerViewBackground(), rgb255(40, 157, 253, 0.2));
    EXPECT_EQ(album->albumTextView().textColor, QColor(Qt::white));
    album->mouseExited();
    EXPECT_EQ(album->innerViewBackground(), QColor(Qt::transparent));
    album->setPlaying(true);
    // As with radio tiles, the text takes the playing colour when the pointer leaves, so the
    // handler is called after each change of the flag.
    album->mouseExited();
    EXPECT_EQ(album->artistTextView().textColor, kBlue100);
    album->setPlaying(false);
    album->mouseExited();
    EXPECT_EQ(album->artistTextView().textColor, QColor(Qt::white));
    albums->setSelectionIndexes({1});
    // Selection recolours the text straight away, without any pointer event.
    EXPECT_EQ(album->albumTextView().textColor, kBlue100);
    EXPECT_TRUE(album->albumTextView().animating);
    qm::test::renderToPng(albums, "album-grid");
}

TEST_F(CollectionViewsTest, TheTileUnderTheRestingPointerFollowsScrolling)
{
    shownGrid(30);
    // Hover shows in the radio tile's texts.
    restPointerAt(grid->viewport(), centreOf(1));
    // The pointer stops on tile 1 first, so this move also shows that a tile loses its hover when
    // the pointer goes to its neighbour.
    restPointerAt(grid->viewport(), centreOf(0));
    EXPECT_EQ(tile(1)->stationTextView().textColor, kWhite60);
    EXPECT_EQ(tile(0)->stationTextView().textColor, kBlue60);

    const QPoint pointer = QCursor::pos();
    // Scrolls by exactly the distance between the first two rows, which brings tile 3 under the
    // pointer where tile 0 was.
    grid->verticalScrollBar()->setValue(grid->frameForItemAtIndex(3).top() - grid->frameForItemAtIndex(0).top() +
                                        grid->verticalScrollBar()->value());
    // If the pointer had moved, an ordinary mouse event could explain the new hover and the test
    // would prove nothing.
    ASSERT_EQ(QCursor::pos(), pointer);
    EXPECT_EQ(grid->itemIndexAtLocation(grid->viewport()->mapFromGlobal(pointer)), 3);
    EXPECT_EQ(tile(3)->stationTextView().textColor, kBlue60);
    EXPECT_EQ(tile(0)->stationTextView().textColor, kWhite60);

    // New tiles start from where the pointer rests.
    grid->setContent(stations(30));
    // The index is looked up again instead of assuming 3, since new content may lie at another
    // scroll position.
    const qsizetype under = grid->itemIndexAtLocation(grid->viewport()->mapFromGlobal(pointer));
    ASSERT_NE(under, kZQNotFound);
    EXPECT_EQ(tile(under)->stationTextView().textColor, kBlue60);
    EXPECT_EQ(tile(under + 1)->stationTextView().textColor, kWhite60);
}

} // namespace

namespace {

// An owner that takes drops of one type and records what the grid proposed.
struct CollectionDropRecorder : ZQCustomCollectionViewDelegate
{
    QStringList events;
    // The reply to every proposal. A test sets it to IgnoreAction to play an owner that refuses.
    Qt::DropAction answer = Qt::MoveAction;
    bool take = true;
    Qt::DropAction collectionViewValidateDrop(ZQCustomCollectionView *, const QMimeData *, QObject *source,
                                              qsizetype index, ZQCollectionDropOperation operation) override
    {
        // Packs index, placement and origin into one string. A null source means the drag began
        // outside the application's own widgets.
        events << QString("validate:%1:%2:%3")
                      .arg(index)
                      .arg(operation == ZQCollectionDropOperation::On ? "on" : "before")
                      .arg(source ? "inside" : "outside");
        return answer;
    }
    bool collectionViewAcceptDrop(ZQCustomCollectionView *, const QMimeData *, QObject *, qsizetype index,
                                  ZQCollectionDropOperation operation) override
    {
        events << QString("accept:%1:%2").arg(index).arg(operation == ZQCollectionDropOperation::On ? "on" : "before");
        return take;
    }
};

} // namespace

TEST_F(CollectionViewsTest, DropsLandOnOrBeforeATileAndReachTheOwnerOnlyForRegisteredTypes)
{
    shownGrid(5);
    CollectionDropRecorder drops;
    grid->setDelegate(&drops);
    QMimeData data;
    data.setData("application/x-test-tile", "x");
    // Not registered: the owner is never asked.
    EXPECT_EQ(grid->draggingUpdated(&data, grid, centreOf(1)), Qt::IgnoreAction);
    EXPECT_TRUE(drops.events.isEmpty());
    // Registering types is also what switches on acceptDrops for the widget.
    EXPECT_FALSE(grid->acceptDrops());

    grid->registerForDraggedTypes({"application/x-test-tile"});
    EXPECT_TRUE(grid->acceptDrops());
    const QRect first = grid->frameForItemAtIndex(0);
    const QRect fourth = grid->frameForItemAtIndex(3);
    // The cases below expect tile 3 to begin the second row, so the test stops here if the layout
    // is different.
    ASSERT_GT(fourth.top(), first.top()) << "three to a row";
    struct Case
    {
        QPoint point;
        QString proposed;
    };
    // A point inside a tile means on it, and one 2 points left of a tile means before it. The free
    // space after the last of five tiles gives "before 5", one past the last index, which means at
    // the end.
    const QList<Case> cases{
        {centreOf(1), "validate:1:on:inside"},
        {QPoint(first.left() - 2, first.center().y()), "validate:0:before:inside"},
        {QPoint(fourth.left() - 2, fourth.center().y()), "validate:3:before:inside"},
        {background(), "validate:5:before:inside"},
    };
    for (const Case &c : cases) {
        drops.events.clear();
        EXPECT_EQ(grid->draggingUpdated(&data, grid, c.point), Qt::MoveAction);
        EXPECT_EQ(drops.events, QStringList{c.proposed}) << c.proposed.toStdString();
    }

    drops.events.clear();
    // A drop asks the owner to validate once more and only then to accept, so the earlier answers
    // given while dragging are not relied on.
    EXPECT_TRUE(grid->performDragOperation(&data, nullptr, centreOf(2)));
    EXPECT_EQ(drops.events, (QStringList{"validate:2:on:outside", "accept:2:on"}));
    // A refused drag is never dropped.
    drops.events.clear();
    drops.answer = Qt::IgnoreAction;
    // The refusal comes from validation, so accept is not called at all.
    EXPECT_FALSE(grid->performDragOperation(&data, grid, centreOf(2)));
    EXPECT_EQ(drops.events, QStringList{"validate:2:on:inside"});
    // Other types stay refused after registering.
    QMimeData other;
    other.setText("plain");
    drops.events.clear();
    EXPECT_EQ(grid->draggingUpdated(&other, grid, centreOf(1)), Qt::IgnoreAction);
    EXPECT_TRUE(drops.events.isEmpty());
    EXPECT_EQ(grid->count(), 5) << "a drop never changes the grid itself";
}

TEST_F(CollectionViewsTest, ContentHeightIsWhatTheLaidOutTilesNeedAtAWidth)
{
    // The counts cover a single tile, a full row of three and more than that, and the widths run
    // from narrow to wide, so the number of rows varies.
    for (int tiles : {1, 3, 4, 7}) {
        for (int width : {150, 400, 700}) {
            shownGrid(tiles);
            // Scroll bars and a frame would take space from the viewport, and the tiles would then
            // be laid out for less than the width asked about.
            grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            grid->setFrameShape(QFrame::NoFrame);
            const int height = grid->contentHeightForWidth(width);
            grid->resize(width, height);
            // The tile frames are read only after the resize has been processed.
            processEvents();
            const QRect last = grid->frameForItemAtIndex(tiles - 1);
            EXPECT_LE(last.bottom(), height) << tiles << " tiles at " << width;
            // QRect::bottom is one less than the true edge, hence the + 1. The height may leave at
            // most two spacings below the last tile: with a spacing of 10 and a height of 326,
            // that edge must be at 306 or lower down.
            EXPECT_GE(last.bottom() + 1, height - grid->spacing() * 2) << tiles << " tiles at " << width;
        }
    }
}
