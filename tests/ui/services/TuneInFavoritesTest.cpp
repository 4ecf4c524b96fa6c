// TuneIn's Following tab end to end: the TuneIn root makes the favourites stack by name, the fake
// speaker answers the preset list, the real handler parses it into the TuneIn source, and the
// page shows the presets and favourites grids. Playing, moving tiles by drag and drop, ticking and
// removing favourites, and the arrow keys between the grids, with commands decoded on the fake's
// side; renders of the grids and of the delete sheet.

#include "ui/services/ServiceFixtures.h"

#include "model/content/ZQMixedMusicItem.h"
#include "platform/Archive.h"
#include "support/ui/RenderToPng.h"
#include "ui/library/ZQControlPanelViewController.h"
#include "ui/platform/DragTypes.h"
#include "ui/services/ZQTuneInFavoritesStackedViewController.h"
#include "ui/services/ZQTuneInViewController.h"
#include "ui/widgets/TQVSheetManager.h"
#include "ui/widgets/ZQCommonButton.h"
#include "ui/widgets/ZQLoaderView.h"
#include "ui/widgets/tables/ZQCustomMenuTableView.h"
#include "ui/widgets/tables/ZQTableSectionView.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QMimeData>
#include <QTest>
#include <QVBoxLayout>

namespace {

using qm::test::drainQueues;
using qm::test::pumpMainQueue;
using qm::test::pumpUntil;

// One preset-list entry as the speaker sends it; `kind` "speaker" for a preset, "" for a favourite.
QString tuneInFavoritesEntry(const QString &kind, const QString &title, const QString &contentId,
                             const QString &mediaId)
{
    // The multi-argument arg() fills all places in one pass, so a title holding a percent sequence
    // is not expanded again. The title is escaped because one test uses "<b>x</b>", which would
    // otherwise become elements of the answer; the two ids go in as they are and must hold no
    // markup. %2 appears twice, so the description follows from the title: "F1" gives "About F1".
    return QStringLiteral("<preset><kind>%1</kind><title>%2</title><description>About %2</description>"
                          "<contentid>%3</contentid><mediaid>%4</mediaid></preset>")
        .arg(kind, title.toHtmlEscaped(), contentId, mediaId);
}

// Wraps the joined entries into a full preset-list answer. An empty string is a valid argument and
// gives a list element without presets, which is how the empty case is made.
std::string tuneInFavoritesAnswer(const QString &entries)
{
    return qm::test::cpmAnswerText(QStringLiteral("PresetList"),
                                   QStringLiteral("<presetlisttype>all</presetlisttype><presetlist>%1</presetlist>").arg(entries));
}

// Runs the real TuneIn root in a visible window against the fake speaker. SetUp leaves the page
// without a list; a test scripts the answer and loads it through open(), then reaches the grids by
// table row. Row numbers count the headers too: with both lists, rows 0 and 2 are headers and rows
// 1 and 3 are grids.
class TuneInFavoritesTest : public qm::test::ServiceSpeakerTest
{
protected:
    void SetUp() override
    {
        ServiceSpeakerTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so it has to be
        // checked here before its objects are used.
        if (HasFatalFailure())
            return;
        // The class has to be registered before the root is made, because the root looks its
        // favourites stack up by name in this registry.
        classes.add<ZQTuneInFavoritesStackedViewController>(QStringLiteral("ZQTuneInFavoritesStackedViewController"));
        root = std::make_unique<ZQTuneInViewController>(&classes);
        root->initWithDefaultNib();
        root->setSource(tuneIn);
        window = fillingWindow(root->view(), QSize(760, 700));
        ASSERT_TRUE(showAndWait(window));
        // QApplication::focusWidget() reports a widget of the active window, so the focus checks
        // in the tests depend on this.
        window->activateWindow();
    }
    void TearDown() override
    {
        // A test may end, or fail, with a delete sheet still open; it is taken down while the
        // controllers it belongs to still exist.
        if (QMessageBox *alert = TQVSheetManager::getModalAlert())
            TQVSheetManager::removeSheet(alert, nullptr);
        // A Qt parent deletes its children. Detaching the view from the window leaves it to its
        // controller, so the two do not both destroy it.
        if (root && root->view())
            root->view()->setParent(nullptr);
        root.reset();
        ServiceSpeakerTest::TearDown();
    }
    // Opens TuneIn; the speaker answers the preset request with `entries`.
    void open(const QString &entries)
    {
        // The answer must be in place before the load calls, since loading is what sends the
        // request.
        fake().setAnswer("GetPresetList", tuneInFavoritesAnswer(entries));
        root->serviceWillLoad();
        root->serviceDidLoad();
        // The loader covers the root's view until the list has been handled, so its absence is the
        // sign that the answer arrived. The ASSERT leaves just this helper; the calling test runs
        // on after a failure.
        ASSERT_TRUE(pumpUntil([&] { return !ZQLoaderView::isLoaderViewPresentedOnView(root->view()); }));
        processEvents();
    }
    // Two presets and one favourite, the smallest set that gives both grids and lets one preset be
    // dropped on another. The content ids 0, 1 and 5 differ, so a command's values show which tile
    // it came from.
    QString bothLists()
    {
        return tuneInFavoritesEntry("speaker", "P1", "0", "mp1") + tuneInFavoritesEntry("speaker", "P2", "1", "mp2")
               + tuneInFavoritesEntry("", "F1", "5", "mf1");
    }
    ZQTuneInFavoritesStackedViewController *stack()
    {
        // Null when the root made something other than the registered class. page() and the
        // helpers built on it dereference the result, which is why the first test asserts it.
        return dynamic_cast<ZQTuneInFavoritesStackedViewController *>(root->favoritesVC().get());
    }
    ZQTuneInFavoritesItemViewController *page() { return stack()->favoritesItemViewController().get(); }
    ZQTuneInFavoritesCollectionView *grid(int row) { return page()->gridAtSlot(row); }
    // Valid for grid rows alone: grid() gives null for a header row, and the null would be
    // dereferenced here. The tile itself is null if the item is of another class.
    ZQTuneInCollectionItem *tile(int row, int index)
    {
        return dynamic_cast<ZQTuneInCollectionItem *>(grid(row)->itemAtIndex(index));
    }
    QString headerTitle(int row)
    {
        // A row whose view is not a section header gives a marker text, so a comparison fails with
        // a readable message instead of a crash.
        auto header = std::dynamic_pointer_cast<ZQTableSectionView>(page()->tableView()->rowViewAtRow(row, true));
        return header ? header->title() : QStringLiteral("<no header>");
    }
    // Goes through the page's own pasteboard writer, so the payload is the one a real drag would
    // carry. The caller owns the returned data.
    QMimeData *dragOut(ZQTuneInFavoritesCollectionView *from, qsizetype index)
    {
        auto *data = new QMimeData;
        EXPECT_TRUE(page()->collectionViewWriteItemsAtIndexes(from, {index}, data));
        return data;
    }
    // In the grid's own coordinates, the ones the drag methods of the same grid are given.
    QPoint centreOf(ZQTuneInFavoritesCollectionView *in, qsizetype index)
    {
        return in->frameForItemAtIndex(index).center();
    }
    // Index 0 is Cancel and any other index is Delete. Buttons are matched by their localized
    // text, so their order on the sheet does not matter. Gives null when no sheet is open or no
    // text matches.
    QAbstractButton *sheetButton(int index)
    {
        QMessageBox *alert = stack()->lastDeleteAlert();
        if (!alert)
            return nullptr;
        const QString text = qm::localized(index == 0 ? "COM_SID_CANCEL" : "COM_SID_DELETE");
        for (QAbstractButton *button : alert->buttons())
            if (button->text() == text)
                return button;
        return nullptr;
    }
    // Ticks through the tile, as a click on its checkbox would, then lets events run so that the
    // page and the control panel have caught up before the test looks at them.
    void tick(int row, int index)
    {
        tile(row, index)->checkItem();
        processEvents();
    }
    QAbstractButton *deleteButton() { return stack()->controlPanelViewController()->deleteButton(); }

    // The root holds a pointer to this registry. Members are destroyed in reverse order, so
    // declaring it before the root keeps it alive longer than the root.
    ZQShellClassRegistry classes;
    QWidget *window = nullptr;
    std::unique_ptr<ZQTuneInViewController> root;
};

// Checks the whole path once: the request's values, the four rows, the titles, and the different
// looks. Presets carry a number and no checkbox, favourites a checkbox and no number.
TEST_F(TuneInFavoritesTest, PresetsAndFavouritesGiveTwoTitledGridsInTheirLooks)
{
    ASSERT_TRUE(stack()) << "the root made the registered stack";
    EXPECT_EQ(root->viewControllers().at(0)->view()->windowTitle(), QStringLiteral("Following"));
    open(bothLists());
    EXPECT_EQ(lastValues("GetPresetList"), (QStringList{"0", "0"}));
    ZQCustomMenuTableView *table = page()->tableView();
    ASSERT_TRUE(table->isVisible());
    // A header and a grid for each of the two lists.
    ASSERT_EQ(table->numberOfRows(), 4);
    EXPECT_EQ(headerTitle(0), QStringLiteral("Presets"));
    EXPECT_EQ(headerTitle(2), QStringLiteral("My Favorite"));
    EXPECT_EQ(table->rowHeight(0), 16);
    EXPECT_EQ(table->rowHeight(2), 16);
    EXPECT_TRUE(table->isGroupRow(0));
    EXPECT_FALSE(table->isGroupRow(1));

    ASSERT_TRUE(grid(1) && grid(3));
    EXPECT_EQ(grid(0), nullptr);
    EXPECT_EQ(grid(1)->count(), 2);
    EXPECT_EQ(grid(3)->count(), 1);
    // The label is the content id plus one: "0" is shown as 1, and "1" as 2.
    EXPECT_EQ(tile(1, 0)->presetLabel(), QStringLiteral("1"));
    EXPECT_EQ(tile(1, 1)->presetLabel(), QStringLiteral("2"));
    EXPECT_TRUE(tile(1, 0)->isCheckboxHidden());
    EXPECT_FALSE(tile(3, 0)->isCheckboxHidden());
    EXPECT_TRUE(tile(3, 0)->isPresetLabelHidden());
    EXPECT_EQ(tile(3, 0)->stationTextView().text, QStringLiteral("F1"));
    // The first grid takes the keyboard without a click, so arrow keys and Return work as soon as
    // the list is shown.
    EXPECT_EQ(page()->responderView(), grid(1));
    EXPECT_EQ(QApplication::focusWidget(), grid(1));
    // Each grid row is as high as its tiles; both menus only play.
    EXPECT_GE(table->rowHeight(1), ZQTuneInCollectionItem::kHeight);
    // The height is computed from the viewport's width, not from the table's outer width, because
    // the viewport is the space in which the tiles wrap.
    EXPECT_EQ(table->rowHeight(1), grid(1)->contentHeightForWidth(table->viewport()->width()));
    ASSERT_TRUE(grid(1)->menu() && grid(3)->menu());
    EXPECT_EQ(grid(1)->menu()->actions().size(), 1);
    EXPECT_EQ(grid(3)->menu()->actions().front()->text(), QStringLiteral("Play Station"));
    EXPECT_EQ(grid(3)->menu()->actions().size(), 1);
    EXPECT_TRUE(deleteButton()->isHidden()) << "nothing ticked";
}

// Nine tiles need more lines at a window width of 300 than at 760, so the row has to grow when the
// window shrinks. If the height were not recomputed on resize, the lower tiles would be cut off.
TEST_F(TuneInFavoritesTest, GridRowsFollowTheTablesWidth)
{
    QString many;
    for (int i = 0; i < 9; ++i)
        many += tuneInFavoritesEntry("speaker", QStringLiteral("P%1").arg(i), QString::number(i), QStringLiteral("m%1").arg(i));
    open(many);
    ZQCustomMenuTableView *table = page()->tableView();
    const int wide = table->rowHeight(1);
    window->resize(300, 700);
    processEvents();
    const int narrow = table->rowHeight(1);
    EXPECT_GT(narrow, wide);
    EXPECT_EQ(narrow, grid(1)->contentHeightForWidth(table->viewport()->width()));
    // Index 8 is the ninth and last tile, thus the one a row that is too low would cut off first.
    const QRect last = grid(1)->frameForItemAtIndex(8);
    EXPECT_LE(last.bottom(), grid(1)->viewport()->height()) << "the last tile is inside its row";
}

// The look depends on the grid's place and not on its list: favourites without presets move up to
// row 1 and get the preset state, with no checkbox. The second half reloads with an empty list and
// follows the table from hidden at once to hidden with no rows.
TEST_F(TuneInFavoritesTest, FavouritesAloneTakeThePresetLookAndEmptyListsLeaveTheTableHidden)
{
    open(tuneInFavoritesEntry("", "F1", "5", "mf1") + tuneInFavoritesEntry("", "F2", "6", "mf2"));
    ZQCustomMenuTableView *table = page()->tableView();
    ASSERT_EQ(table->numberOfRows(), 2);
    EXPECT_EQ(headerTitle(0), QStringLiteral("My Favorite"));
    ASSERT_TRUE(grid(1));
    // State 0 is the preset look, here given to favourites.
    EXPECT_EQ(grid(1)->itemsState(), 0);
    EXPECT_TRUE(tile(1, 0)->isCheckboxHidden());
    EXPECT_EQ(page()->responderView(), grid(1));
    grid(1)->setSelectionIndexes({0});
    QTest::keyClick(grid(1), Qt::Key_Delete);
    processEvents();
    EXPECT_EQ(TQVSheetManager::getModalAlert(), nullptr) << "the first grid deletes nothing by key";

    // Double click on a favourite in the preset look plays it (the first click selected it).
    grid(1)->setSelectionIndexes({1});
    tile(1, 1)->doubleClick();
    // The first value is the content id and the second the preset type. F2 still goes as a
    // favourite, "6" and "0", although its tile looks like a preset.
    EXPECT_EQ(lastValues("SetPlayPreset"), (QStringList{"6", "0"}));

    // Replaces the scripted answer before the tab is selected again, as the selection sends the
    // second request.
    fake().setAnswer("GetPresetList", tuneInFavoritesAnswer(QString()));
    root->tabBarController()->selectViewControllerWithIndex(0);
    root->tabBarController(root->tabBarController(), root->tabBarController()->selectedViewController());
    // Checked before the queues are pumped, so the old tiles must vanish on selection and not when
    // the new list arrives.
    EXPECT_FALSE(table->isVisible()) << "hidden as soon as the tab is shown";
    // Waiting for the second request keeps the loader check below from being met by the state left
    // over from the first load.
    ASSERT_TRUE(waitSent(fake(), "GetPresetList", 2));
    ASSERT_TRUE(pumpUntil([&] { return !ZQLoaderView::isLoaderViewPresentedOnView(root->view()); }));
    processEvents();
    EXPECT_FALSE(table->isVisible());
    EXPECT_EQ(table->numberOfRows(), 0);
    EXPECT_EQ(page()->responderView(), nullptr);
}

TEST_F(TuneInFavoritesTest, ReturnDoubleClickAndMenuPlayAndIndexesOutsideDoNothing)
{
    open(bothLists());
    grid(1)->setSelectionIndexes({1});
    QTest::keyClick(grid(1), Qt::Key_Return);
    // P2 has content id "1" and, being a preset, type "1"; the two values are equal by chance of
    // the data.
    EXPECT_EQ(lastValues("SetPlayPreset"), (QStringList{"1", "1"}));

    // The menu acts on the last grid with a selection.
    grid(3)->setSelectionIndexes({0});
    grid(1)->setSelectionIndexes({0});
    // Both grids now hold a selection, and the preset was selected later. F1 still wins, so the
    // order of the rows decides and not the order of the clicks.
    ASSERT_EQ(page()->selectedPresetItem()->title(), QStringLiteral("F1"));
    grid(3)->menu()->actions().front()->trigger();
    // The number is how many commands of this name are expected so far; the values read are those
    // of the latest one.
    EXPECT_EQ(lastValues("SetPlayPreset", 2), (QStringList{"5", "0"}));

    // The handlers are called directly with an empty set and with indexes past the end: the grids
    // hold 2 and 1 tiles, so 7, 4 and 9 name nothing. The last call uses 9 as a direction that is
    // not one of the known ones.
    const int before = sentCount("SetPlayPreset");
    page()->zqCollectionViewDidDoubleClickItem(grid(1), {});
    page()->zqCollectionViewDidDoubleClickItem(grid(1), {7});
    page()->zqCollectionViewDidDeleteItem(grid(3), {4});
    page()->zqCollectionViewDidCheckItem(grid(3), {9});
    page()->zqCollectionViewDidReachEndWithDirection(grid(3), 9);
    // Lets any command that was wrongly queued reach the fake, otherwise an unchanged count would
    // prove nothing.
    drainQueues();
    EXPECT_EQ(sentCount("SetPlayPreset"), before);
    EXPECT_TRUE(page()->selectedItems().isEmpty());
    EXPECT_EQ(TQVSheetManager::getModalAlert(), nullptr);
}

// Each drop sends the dragged content id, the target's content id and a number for the kind of
// move. Dropping F1 ("5") on P1 ("0") gives "5", "0", "1". The grids are not rearranged locally;
// the loader stays up in place of a guess at the new order.
TEST_F(TuneInFavoritesTest, DroppingATileOnAnotherAsksTheSpeakerToMoveItByKind)
{
    open(bothLists());
    struct Case
    {
        int fromRow, fromIndex, toRow, toIndex;
        QStringList values;
    };
    // Together the cases cover the four pairs of source and target list. The last one drops a tile
    // on itself and still expects a command.
    const QList<Case> cases{
        {3, 0, 1, 0, {"5", "0", "1"}}, // favourite onto preset
        {1, 1, 1, 0, {"1", "0", "2"}}, // preset onto preset
        {1, 0, 3, 0, {"0", "5", "3"}}, // preset onto favourite
        {3, 0, 3, 0, {"5", "5", "0"}}, // a favourite onto itself
    };
    int moves = 0;
    for (const Case &c : cases) {
        std::unique_ptr<QMimeData> data(dragOut(grid(c.fromRow), c.fromIndex));
        ZQTuneInFavoritesCollectionView *target = grid(c.toRow);
        EXPECT_EQ(target->draggingUpdated(data.get(), grid(c.fromRow), centreOf(target, c.toIndex)), Qt::MoveAction);
        // The return value is false even though the command is sent, so it must not be read as
        // "nothing happened".
        EXPECT_FALSE(target->performDragOperation(data.get(), grid(c.fromRow), centreOf(target, c.toIndex)))
            << "the grids keep their tiles";
        ++moves;
        EXPECT_EQ(lastValues("SetMovePreset", moves), c.values);
        EXPECT_TRUE(ZQLoaderView::isLoaderViewPresentedOnView(stack()->view()));
        EXPECT_EQ(grid(1)->count(), 2);
        EXPECT_EQ(tile(1, 0)->stationTextView().text, QStringLiteral("P1"));
        // The move brings no new list in this test, so the loader is taken off by hand. Otherwise
        // the next round's check would pass on the loader left by this one.
        ZQLoaderView::removeLoaderFromView(stack()->view());
    }

    // After the last tile, from another view, from outside or with a damaged payload: nothing.
    std::unique_ptr<QMimeData> data(dragOut(grid(3), 0));
    const QRect last = grid(1)->frameForItemAtIndex(1);
    // Forty pixels to the right of the last tile at its own height, a point over the grid but over
    // no tile.
    const QPoint after(last.right() + 40, last.center().y());
    EXPECT_EQ(grid(1)->draggingUpdated(data.get(), grid(3), after), Qt::IgnoreAction);
    EXPECT_FALSE(grid(1)->performDragOperation(data.get(), grid(3), after));
    QWidget elsewhere;
    // A widget that is not one of the grids is still shown as a possible move while hovering; the
    // refusal comes with the drop itself. A null source, below, is refused while hovering.
    EXPECT_EQ(grid(1)->draggingUpdated(data.get(), &elsewhere, centreOf(grid(1), 0)), Qt::MoveAction);
    EXPECT_FALSE(grid(1)->performDragOperation(data.get(), &elsewhere, centreOf(grid(1), 0)));
    EXPECT_EQ(grid(1)->draggingUpdated(data.get(), nullptr, centreOf(grid(1), 0)), Qt::IgnoreAction);
    QMimeData damaged;
    // The right type with bytes that cannot be decoded, so the refusal has to come from reading
    // the payload.
    damaged.setData(ZQTuneInFavoritesItemViewController::tileDragMimeType(), "not an archive");
    EXPECT_FALSE(grid(1)->performDragOperation(&damaged, grid(3), centreOf(grid(1), 0)));
    QMimeData general;
    ZQMusicItem::registerArchiveClasses();
    // The same valid bytes under the general drag type: what differs from an accepted drag is the
    // type, so the type alone decides.
    general.setData(qm::ui::generalDragMimeType(), data->data(ZQTuneInFavoritesItemViewController::tileDragMimeType()));
    EXPECT_EQ(grid(1)->draggingUpdated(&general, grid(3), centreOf(grid(1), 0)), Qt::IgnoreAction);
    drainQueues();
    // The counter stands at the four good moves; none of the refused drops may have added to it.
    EXPECT_EQ(sentCount("SetMovePreset"), moves);
    EXPECT_FALSE(ZQLoaderView::isLoaderViewPresentedOnView(stack()->view()));
}

// Five presets and three favourites, of unequal length on purpose: left and right at an edge go to
// the neighbouring grid's last or first tile, while down keeps the index and works only if the
// grid below has it.
TEST_F(TuneInFavoritesTest, ArrowKeysPassTheFocusBetweenTheGridsAtTheirEdges)
{
    QString entries;
    for (int i = 0; i < 5; ++i)
        entries += tuneInFavoritesEntry("speaker", QStringLiteral("P%1").arg(i), QString::number(i), QStringLiteral("mp%1").arg(i));
    for (int i = 0; i < 3; ++i)
        entries += tuneInFavoritesEntry("", QStringLiteral("F%1").arg(i), QString::number(10 + i), QStringLiteral("mf%1").arg(i));
    open(entries);
    ZQTuneInFavoritesCollectionView *presets = grid(1);
    ZQTuneInFavoritesCollectionView *favourites = grid(3);
    // With the presets on one line, Down on each of them leaves the grid. If they wrapped, Down
    // could move to the second line and the checks below would test something else.
    ASSERT_GE(presets->columnCount(), 5) << "the presets fit one row";

    // Left on the first favourite: the last preset.
    favourites->setFocus();
    favourites->setSelectionIndexes({0});
    QTest::keyClick(favourites, Qt::Key_Left);
    EXPECT_EQ(QApplication::focusWidget(), presets);
    EXPECT_EQ(presets->selectionIndexes(), (ZQIndexSet{4}));
    // Right on the last preset: the first favourite.
    QTest::keyClick(presets, Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), favourites);
    EXPECT_EQ(favourites->selectionIndexes(), (ZQIndexSet{0}));
    // Down on preset 4 with 3 favourites: the same index does not exist below.
    presets->setFocus();
    presets->setSelectionIndexes({4});
    QTest::keyClick(presets, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), presets);
    EXPECT_EQ(presets->selectionIndexes(), (ZQIndexSet{4}));
    // Down on preset 1: favourite 1.
    presets->setSelectionIndexes({1});
    QTest::keyClick(presets, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), favourites);
    EXPECT_EQ(favourites->selectionIndexes(), (ZQIndexSet{1}));
}

// Follows one list through the outcomes of the delete sheet: cancel with two ticked, delete with
// two, delete with one, and the Delete key. Several stations go in one command by content id, a
// single one in another command by media id.
TEST_F(TuneInFavoritesTest, TickedFavouritesAreRemovedAfterTheSheet)
{
    open(bothLists() + tuneInFavoritesEntry("", "<b>x</b>", "c2", "mf2"));
    ASSERT_EQ(grid(3)->count(), 2);
    // Ticked from the last to the first, so a result in list order cannot come from the order of
    // ticking.
    tick(3, 1);
    tick(3, 0);
    EXPECT_EQ(titles(page()->selectedItems()), (QStringList{"F1", "<b>x</b>"})) << "in list order";
    EXPECT_FALSE(deleteButton()->isHidden());
    qm::test::renderToPng(window, QStringLiteral("tunein_following_ticked"));

    // Cancel sends nothing and keeps the ticks.
    stack()->didClickDelete();
    QMessageBox *alert = stack()->lastDeleteAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), QStringLiteral("Remove stations from favorites?\n\nF1\n<b>x</b>"));
    // With automatic text detection the title "<b>x</b>" could be shown as a bold x; plain text
    // shows it as it was sent.
    EXPECT_EQ(alert->textFormat(), Qt::PlainText);
    EXPECT_TRUE(alert->informativeText().isEmpty());
    EXPECT_EQ(alert->property("iconName").toString(), QStringLiteral("tunein_icon"));
    qm::test::renderToPng(alert, QStringLiteral("tunein_following_delete_sheet"));
    // A QPointer turns null when its object is deleted, which makes it possible to check the
    // sheet's end without touching a dead pointer.
    QPointer<QMessageBox> asked = alert;
    sheetButton(0)->click();
    // The answer is handled on the main queue, not inside click(). The calls below then give a
    // wrong command time to be sent and the sheet time to be deleted.
    pumpMainQueue();
    drainQueues();
    processEvents();
    EXPECT_TRUE(asked.isNull()) << "an answered question goes";
    EXPECT_EQ(sentCount("SetRemovePresetList"), 0);
    EXPECT_EQ(page()->selectedItems().size(), 2);
    EXPECT_FALSE(deleteButton()->isHidden());

    // Delete sends the list of content ids, clears the ticks and hides Delete at once.
    stack()->didClickDelete();
    sheetButton(1)->click();
    pumpMainQueue();
    ASSERT_TRUE(waitSent(fake(), "SetRemovePresetList"));
    // The closing tag straight after the second item shows that the list ends there, and the items
    // are in list order: "5" for F1, then "c2".
    EXPECT_NE(sent(fake(), "SetRemovePresetList").last().text.indexOf(QStringLiteral("<item>5</item><item>c2</item></p>")), -1);
    EXPECT_TRUE(page()->selectedItems().isEmpty());
    EXPECT_TRUE(grid(3)->checkedIndexes().empty());
    // The tile is still there, because no new list has come; its tick is gone already, so the same
    // stations cannot be deleted twice by a second press.
    EXPECT_FALSE(tile(3, 0)->isChecked());
    EXPECT_TRUE(deleteButton()->isHidden());
    EXPECT_TRUE(ZQLoaderView::isLoaderViewPresentedOnView(stack()->view()));

    // One ticked: its description and "CPMSetRemovePreset" by media id.
    tick(3, 1);
    stack()->didClickDelete();
    alert = stack()->lastDeleteAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), QStringLiteral("Remove stations from favorites?\n\n<b>x</b>"));
    EXPECT_EQ(alert->informativeText(), QStringLiteral("About <b>x</b>"));
    sheetButton(1)->click();
    pumpMainQueue();
    // "mf2" is the media id; the same station was named by its content id "c2" in the command for
    // several.
    EXPECT_EQ(lastValues("SetRemovePreset"), QStringList{"mf2"});

    // The Delete key on a favourite asks for that one; a new list drops every tick.
    grid(3)->setFocus();
    grid(3)->setSelectionIndexes({0});
    // Nothing is ticked at this point, so the key works on the selection and needs no checkbox.
    QTest::keyClick(grid(3), Qt::Key_Delete);
    ASSERT_TRUE(stack()->lastDeleteAlert());
    EXPECT_EQ(stack()->lastDeleteAlert()->text(), QStringLiteral("Remove stations from favorites?\n\nF1"));
    sheetButton(0)->click();
    pumpMainQueue();
    tick(3, 0);
    // Announces a new list without a request. It has to drop the tick set just above and also take
    // off the loader that the deletions left on the stack.
    post(kCPMPresetListNotification, {{kZQCPMTuneInPresetListTypeMessageKey, QStringLiteral("all")}});
    processEvents();
    EXPECT_TRUE(page()->selectedItems().isEmpty());
    EXPECT_FALSE(ZQLoaderView::isLoaderViewPresentedOnView(stack()->view()));
    processEvents();
    EXPECT_TRUE(window->findChildren<QMessageBox *>().isEmpty()) << "no question stays behind, hidden";
    // An empty list must not open a sheet asking about no stations.
    stack()->showDeleteAlertWithItems({});
    EXPECT_EQ(TQVSheetManager::getModalAlert(), nullptr);
}

TEST_F(TuneInFavoritesTest, ThePlayingStationsTileIsMarkedAndRendered)
{
    auto now = std::make_shared<ZQMusicItem>();
    // "mp2" is the media id of P2, the tile at index 1. No favourite has it, so the second grid
    // has to report that nothing is playing.
    now->setMediaId(QStringLiteral("mp2"));
    auto mixed = std::make_shared<ZQMixedMusicItem>();
    mixed->setMusicItem(now);
    // Set before the list is opened, so the grids must find the playing tile while they are being
    // filled, with no later change of song to prompt them.
    speaker->setMixedMusicItem(mixed);
    open(bothLists());
    EXPECT_EQ(grid(1)->playingItemIndex(), 1);
    EXPECT_EQ(grid(3)->playingItemIndex(), kZQNotFound);
    processEvents();
    qm::test::renderToPng(window, QStringLiteral("tunein_following_grids"));
    const QImage shot = window->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    // The playing tile's texts (below its picture) are drawn in the list blue; the other's are not.
    const auto hasBlue = [&](int index) {
        const QRect frame = grid(1)->frameForItemAtIndex(index);
        // Tile frames are relative to the grid's viewport, while the picture was taken of the
        // whole window, so the corner is mapped before pixels are read.
        const QPoint origin = grid(1)->viewport()->mapTo(window, frame.topLeft());
        for (int y = 97; y < 129; ++y)
            for (int x = 0; x < frame.width(); ++x) {
                const QColor c = shot.pixelColor(origin + QPoint(x, y));
                // Accepts a range of blues, since smoothing mixes the text colour with the
                // background. A pixel of (40, 150, 230) counts; white fails on its red part and
                // black on its blue part.
                if (c.blue() > 200 && c.red() < 90 && c.green() > 120 && c.green() < 190)
                    return true;
            }
        return false;
    };
    EXPECT_TRUE(hasBlue(1));
    EXPECT_FALSE(hasBlue(0));
}

} // namespace

namespace {

// The iHeartRadio favourites tab before its root exists: the stack on its own over the fake's
// iHeartRadio source.
class IHeartRadioFavoritesTest : public qm::test::ServiceSpeakerTest
{
protected:
    void SetUp() override
    {
        ServiceSpeakerTest::SetUp();
        if (HasFatalFailure())
            return;
        iheart = std::dynamic_pointer_cast<ZQBrowsingCPMSource>(serviceSourceOf(speaker, ZQSourceIDiHeart));
        ASSERT_TRUE(iheart);
        stack = std::make_shared<ZQiHeartRadioFavoritesStackedViewController>();
        // No root hosts this stack, so the test loads the view itself before the source is set and
        // the window takes it.
        stack->loadViewIfNeeded();
        stack->setSource(iheart);
        window = fillingWindow(stack->view(), QSize(700, 500));
        ASSERT_TRUE(showAndWait(window));
    }
    void TearDown() override
    {
        if (QMessageBox *alert = TQVSheetManager::getModalAlert())
            TQVSheetManager::removeSheet(alert, nullptr);
        // As in the fixture above, the view leaves the window before the stack that owns it is
        // released.
        if (stack && stack->view())
            stack->view()->setParent(nullptr);
        stack.reset();
        ServiceSpeakerTest::TearDown();
    }
    // The content id is set here, while the media id comes from serviceItem(): "Talk" gets
    // "m-Talk", the value the removal is expected to send.
    static std::shared_ptr<ZQMusicItem> favourite(const QString &title, const QString &contentId)
    {
        auto item = qm::test::serviceItem(title, QStringLiteral("radio"), QStringLiteral("iHeartRadio"));
        item->setContentId(contentId);
        return item;
    }

    std::shared_ptr<ZQBrowsingCPMSource> iheart;
    std::shared_ptr<ZQiHeartRadioFavoritesStackedViewController> stack;
    QWidget *window = nullptr;
};

TEST_F(IHeartRadioFavoritesTest, FavouritesPlayBySelectionOfferDeleteAndRefuseDrops)
{
    EXPECT_EQ(stack->title(), qm::localized("COM_SID_FAVORITES"));
    // Requests already under way from setting the source are let through first, so that the count
    // taken next is a firm base for "one more".
    drainQueues();
    const int asked = sentCount("GetCurrentRadioList");
    stack->didSelectItemViewController();
    EXPECT_EQ(lastValues("GetCurrentRadioList", asked + 1), (QStringList{"0", "0", "0"}));
    auto *page = stack->favoritesItemViewController().get();
    EXPECT_FALSE(page->tableView()->isVisible());

    // The favourites are put into the source directly and the stack is then told that a list came,
    // so no answer from the fake has to be parsed here.
    iheart->setMyFavoritesPresets({favourite("Rock 101", "r1"), favourite("Talk", "t2")});
    stack->didReceiveMusicList(speaker);
    processEvents();
    ZQTuneInFavoritesCollectionView *grid = page->gridAtSlot(1);
    ASSERT_TRUE(grid);
    EXPECT_EQ(page->tableView()->numberOfRows(), 2);
    EXPECT_EQ(grid->itemsState(), 0) << "the preset look";
    QStringList menu;
    for (QAction *action : grid->menu()->actions())
        menu << action->text();
    EXPECT_EQ(menu, QStringList{qm::localized("COM_SID_PLAY")}) << "row 1's menu only plays";

    grid->setSelectionIndexes({1});
    QTest::keyClick(grid, Qt::Key_Return);
    // Unlike TuneIn's tiles, these are played by "SetPlaySelect" with the content id alone,
    // without a preset type.
    EXPECT_EQ(lastValues("SetPlaySelect"), QStringList{"t2"});
    grid->menu()->actions().front()->trigger();
    EXPECT_EQ(lastValues("SetPlaySelect", 2), QStringList{"t2"});

    // No drops: the favourites carry no preset type to move by.
    auto *data = new QMimeData;
    // Writing the drag data succeeds, so the refusal that follows comes from the receiving side.
    ASSERT_TRUE(page->collectionViewWriteItemsAtIndexes(grid, {0}, data));
    std::unique_ptr<QMimeData> owned(data);
    EXPECT_EQ(grid->draggingUpdated(data, grid, grid->frameForItemAtIndex(1).center()), Qt::IgnoreAction);
    EXPECT_FALSE(grid->acceptDrops());

    // The favourites' menu would add "Delete Station"; its action asks for the selected favourite,
    // and Delete removes it by media id.
    QStringList other;
    for (QAction *action : page->myPresetMenu()->actions())
        other << action->text();
    EXPECT_EQ(other, (QStringList{qm::localized("COM_SID_PLAY"), QStringLiteral("Delete Station")}));
    // The selection is still index 1 from the play test above, so the sheet names Talk.
    page->menuDelete();
    QMessageBox *alert = stack->lastDeleteAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), QStringLiteral("Remove stations from favorites?\n\nTalk"));
    for (QAbstractButton *button : alert->buttons())
        if (button->text() == qm::localized("COM_SID_DELETE"))
            button->click();
    pumpMainQueue();
    EXPECT_EQ(lastValues("SetRemovePreset"), QStringList{"m-Talk"});
    EXPECT_TRUE(ZQLoaderView::isLoaderViewPresentedOnView(stack->view()));
}

} // namespace

namespace {

// Rdio's twin, which no tab shows: the page alone over a source that holds presets.
class RdioMusicItemTest : public qm::test::ServiceSpeakerTest
{
protected:
    void TearDown() override
    {
        if (page && page->view())
            page->view()->setParent(nullptr);
        page.reset();
        ServiceSpeakerTest::TearDown();
    }
    // Type 1 makes a speaker preset and 0 a favourite, the value that returns as the second part
    // of "SetPlayPreset". The media id is an "m" before the content id.
    static std::shared_ptr<ZQMusicItem> rdioPreset(const QString &title, const QString &contentId, int type)
    {
        auto item = std::make_shared<ZQTuneInPresetItem>();
        item->setTitle(title);
        item->setContentId(contentId);
        item->setMediaId(QStringLiteral("m") + contentId);
        item->setPresetType(type);
        return item;
    }

    std::shared_ptr<ZQRdioMusicItemViewController> page;
};

TEST_F(RdioMusicItemTest, TheTwinKeepsTheTablesBackgroundOffersDeleteAndPlaysPresets)
{
    page = std::make_shared<ZQRdioMusicItemViewController>();
    page->loadViewConnections();
    // An unusual colour set before the source and the list, so that any later step that paints the
    // table in its own colour would show up in the checks.
    page->tableView()->setBackgroundColor(QColor(10, 20, 30));
    page->setSource(tuneIn);
    tuneIn->setSpeakerPresets({rdioPreset("P1", "0", 1)});
    tuneIn->setMyFavoritesPresets({rdioPreset("F1", "4", 0)});
    auto *window = fillingWindow(page->view(), QSize(600, 500));
    ASSERT_TRUE(showAndWait(window));
    page->didReceiveMusicList(speaker);
    processEvents();

    ASSERT_EQ(page->tableView()->numberOfRows(), 4);
    EXPECT_NE(std::dynamic_pointer_cast<ZQTableSectionView>(page->tableView()->rowViewAtRow(0, true)), nullptr)
        << "the header rows come from its own identifier";
    EXPECT_EQ(page->tableView()->backgroundColor(), QColor(10, 20, 30)) << "not the TuneIn grey";
    ZQTuneInFavoritesCollectionView *favourites = page->gridAtSlot(3);
    ASSERT_NE(favourites, nullptr);
    // The grid takes over the table's colour as well, so the tiles do not stand out as a patch of
    // another shade.
    EXPECT_EQ(favourites->viewport()->palette().color(QPalette::Base), QColor(10, 20, 30));
    QStringList menu;
    for (QAction *action : favourites->menu()->actions())
        menu << action->text();
    // Here the favourites' grid menu has the delete entry in place, where the TuneIn page's menu
    // had just the play entry.
    EXPECT_EQ(menu, (QStringList{"Play Station", "Delete Station"}));

    // Every play goes as a preset, the menu's too.
    favourites->setSelectionIndexes({0});
    favourites->menu()->actions().front()->trigger();
    // The values follow the same pattern as TuneIn's: content id "4" and type "0" for the
    // favourite, then "0" and "1" for the preset.
    EXPECT_EQ(lastValues("SetPlayPreset"), (QStringList{"4", "0"}));
    page->gridAtSlot(1)->setSelectionIndexes({0});
    QTest::keyClick(page->gridAtSlot(1), Qt::Key_Return);
    EXPECT_EQ(lastValues("SetPlayPreset", 2), (QStringList{"0", "1"}));
    // No stack hosts it: "Delete Station" asks nobody.
    page->menuDelete();
    // The favourite is still selected, so the missing sheet is due to there being no host to ask
    // and not to an empty selection.
    EXPECT_EQ(TQVSheetManager::getModalAlert(), nullptr);
}

} // namespace
