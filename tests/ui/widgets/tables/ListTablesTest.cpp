/*
 * Drives list tables through right-clicks, key presses, reloads and repaints, then compares the
 * selection, the menu and the drawn pixels with what is expected. The fixture's page serves as
 * data source and, in most tests, as delegate too; it records the calls it gets, so a test can see
 * which rows it was asked about. A test sets up the page, builds the table, changes the selection
 * or the page's answers, and then acts. Tests that send events or grab pixels show the widget
 * first.
 */
#include "TablePages.h"
#include "support/ui/WidgetFixture.h"
#include "ui/widgets/tables/ZQMusicItemsTableHeaderView.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QTest>

namespace {

using qm::test::RecordingPage;

class ListTablesTest : public qm::test::WidgetTest
{
protected:
    // An unsectioned custom-menu table of `rows` rows of 20 points.
    template<class Table = ZQCustomMenuTableView>
    Table *listTable(int rows)
    {
        auto *table = make<Table>();
        table->resize(200, 300);
        // The tests count on 20 points a row: with 3 rows the last one ends at y = 60, so a point
        // at y = 65 hits no row.
        table->setRowHeight(20);
        table->addTableColumn(QStringLiteral("Song"), QStringLiteral("Song"), 200);
        // The row count must be set before reloadData below, or the table would be filled from the
        // old count.
        page.plainRows = rows;
        table->setDelegate(&page);
        table->setDataSource(&page);
        table->reloadData();
        return table;
    }
    // The centre of a row in viewport coordinates, well away from its borders, so the point cannot
    // be taken for a neighbouring row.
    static QPoint inRow(ZQSectionedTableView *table, int row) { return table->rectOfRow(row).center(); }

    RecordingPage page;
};

// One right-click on a table of 6 rows: the selection before it, the page's answer, and what the
// menu and the selection must be afterwards.
struct MenuCase
{
    const char *name;
    QList<int> selectedBefore;
    int clicked;
    // The page's answer on whether the clicked row may be selected. No value counts as consent in
    // this table, whereas the global search table further down then leaves the selection alone.
    std::optional<bool> shouldSelect;
    // The rows the page is asked to give a menu for. They can differ from the final selection, so
    // the two are compared separately.
    QList<int> menuRows;
    QList<int> selectedAfter;
};

class CustomMenuRulesTest : public ListTablesTest, public ::testing::WithParamInterface<MenuCase>
{
};

TEST_P(CustomMenuRulesTest, RightClickOffersTheMenuForTheRightRows)
{
    const MenuCase &c = GetParam();
    auto *table = listTable(6);
    table->selectRowIndexes(c.selectedBefore, false);
    page.shouldSelect = c.shouldSelect;
    EXPECT_EQ(table->menuForEvent(inRow(table, c.clicked), true), &page.pageMenu);
    // Exactly one request is expected, and the assertion must stop the test here because the next
    // line reads the first entry.
    ASSERT_EQ(page.menuRows.size(), 1u);
    EXPECT_EQ(page.menuRows[0], c.menuRows);
    EXPECT_EQ(table->selectedRowIndexes(), c.selectedAfter);
}

// A click inside the selection offers the menu for the whole selection, and a refusal changes
// nothing there. A click outside it offers the menu for the clicked row alone. With rows 1 and 2
// selected and row 3 clicked, the menu is for row 3 either way, but the selection becomes row 3
// with no answer and stays at 1 and 2 when the page refuses.
INSTANTIATE_TEST_SUITE_P(
    Cases, CustomMenuRulesTest,
    ::testing::Values(MenuCase{"InsideMultiSelection", {1, 2, 4}, 2, std::nullopt, {1, 2, 4}, {1, 2, 4}},
                      MenuCase{"InsideSelectionDelegateRefuses", {1, 2}, 1, false, {1, 2}, {1, 2}},
                      MenuCase{"UnselectedRowSelectedAlone", {1, 2}, 3, std::nullopt, {3}, {3}},
                      MenuCase{"UnselectedRowDelegateAgrees", {0}, 5, true, {5}, {5}},
                      MenuCase{"UnselectedRowDelegateRefuses", {1, 2}, 3, false, {3}, {1, 2}}),
    [](const testing::TestParamInfo<MenuCase> &info) { return std::string(info.param.name); });

TEST_F(ListTablesTest, NoMenuBelowTheLastRowAndTheTablesMenuOtherwise)
{
    auto *table = listTable(3);
    QMenu own;
    table->setMenu(&own);
    table->selectRowIndexes({1}, false);
    // The third row ends at y = 60, so this point at 65 is in the empty area: no menu at all, not
    // even the table's own, and the page is not asked.
    EXPECT_EQ(table->menuForEvent(QPoint(10, 3 * 20 + 5), true), nullptr);
    EXPECT_TRUE(page.menuRows.empty());
    EXPECT_EQ(table->selectedRowIndexes(), QList<int>{1});
    // A request from the keyboard gets the table's own menu.
    EXPECT_EQ(table->menuForEvent(inRow(table, 0), false), &own);

    // A page that offers no menus: the table's own.
    class NoMenus : public ZQTableViewDelegate
    {
    } plain;
    table->setDelegate(&plain);
    EXPECT_EQ(table->menuForEvent(inRow(table, 2), true), &own);
    // The table's own menu follows the same selection rule: the right-click has moved the
    // selection from row 1 to row 2.
    EXPECT_EQ(table->selectedRowIndexes(), QList<int>{2});
}

// Sends a context menu event through the widget instead of calling menuForEvent, so the path from
// event to visible popup is covered too.
TEST_F(ListTablesTest, RightPressPopsUpThePagesMenu)
{
    auto *table = listTable(3);
    ASSERT_TRUE(showAndWait(table));
    page.pageMenu.addAction(QStringLiteral("Play"));
    const QPoint at = inRow(table, 1);
    // The event takes the position twice, first relative to the receiving viewport and then in
    // screen coordinates; both must describe the same point.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, table->viewport()->mapToGlobal(at));
    // sendEvent delivers the event before it returns, so the menu and the selection can be checked
    // at once, and the event may live on the stack.
    QCoreApplication::sendEvent(table->viewport(), &event);
    EXPECT_TRUE(page.pageMenu.isVisible());
    page.pageMenu.hide();
    EXPECT_EQ(table->selectedRowIndexes(), QList<int>{1});
}

TEST_F(ListTablesTest, GlobalSearchMenuIsForTheRowUnderThePointer)
{
    // A page that gives a menu for a single row, where RecordingPage is asked about a list of
    // rows. It notes each row asked for.
    class SearchPage : public ZQGlobalSearchTableViewDelegate
    {
    public:
        QMenu *tableViewMenuForRow(ZQSectionedTableView *, int row) override
        {
            rows.push_back(row);
            return &menu;
        }
        std::optional<bool> tableViewShouldSelectRow(ZQSectionedTableView *, int) override { return answer; }
        // Starts without a value, which is the no-answer case; the test sets it to true later to
        // see the selection follow the click.
        std::optional<bool> answer;
        std::vector<int> rows;
        QMenu menu;
    } search;
    // The helper has already made the fixture's page the delegate. The next line replaces it,
    // while the page stays the data source.
    auto *table = listTable<ZQGlobalSearchTableView>(5);
    table->setDelegate(&search);
    table->selectRowIndexes({0, 1}, false);
    // Inside the selection it is still the single row; without an answer nothing is selected.
    EXPECT_EQ(table->menuForEvent(inRow(table, 1), true), &search.menu);
    EXPECT_EQ(table->menuForEvent(inRow(table, 3), true), &search.menu);
    EXPECT_EQ(search.rows, (std::vector<int>{1, 3}));
    EXPECT_EQ(table->selectedRowIndexes(), (QList<int>{0, 1}));
    search.answer = true;
    table->menuForEvent(inRow(table, 4), true);
    EXPECT_EQ(table->selectedRowIndexes(), QList<int>{4});
    // Five rows of 20 end at y = 100, so y = 102 lies below the last one.
    EXPECT_EQ(table->menuForEvent(QPoint(5, 5 * 20 + 2), true), nullptr);
}

TEST_F(ListTablesTest, ReturnAndDeleteSendTheTablesActions)
{
    auto *table = listTable(3);
    ASSERT_TRUE(showAndWait(table));
    table->setFocus();
    // Without actions the keys do nothing here.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Delete, Qt::Key_Backspace})
        QTest::keyClick(table, key);

    // Declared after the first round of keys, so it holds just what the second round sends, in the
    // order of the keys.
    std::vector<QString> sent;
    table->setDoubleAction([&sent](ZQSectionedTableView *) { sent.push_back(QStringLiteral("double")); });
    table->setDeleteAction([&sent](ZQSectionedTableView *) { sent.push_back(QStringLiteral("delete")); });
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Delete, Qt::Key_Backspace})
        QTest::keyClick(table, key);
    // Return and Enter both run the double-click action, Delete and Backspace both run the delete
    // action.
    EXPECT_EQ(sent, (std::vector<QString>{QStringLiteral("double"), QStringLiteral("double"),
                                          QStringLiteral("delete"), QStringLiteral("delete")}));
    // Arrow keys still move the selection.
    table->selectRowIndexes({0}, false);
    // Keys the table has no action for must still reach the normal navigation: Down goes from row
    // 0 to row 1.
    QTest::keyClick(table, Qt::Key_Down);
    EXPECT_EQ(table->selectedRow(), 1);
}

TEST_F(ListTablesTest, ReloadKeepsTheSelectedIndexesAndRechecksRowViews)
{
    page.rowViewMaker = [] { return std::make_shared<qm::test::HoverRow>(); };
    auto *table = listTable(6);
    ASSERT_TRUE(showAndWait(table));
    table->selectRowIndexes({1, 3}, false);
    // Draws at once, so that the row views have been used with the old contents before the reload.
    table->viewport()->repaint();
    page.cellColor = Qt::red; // the rows' contents change
    // One row fewer, but the selected rows 1 and 3 still exist, so both can be kept.
    page.plainRows = 5;
    table->reloadDataWithPreservedSelection();
    EXPECT_EQ(table->selectedRowIndexes(), (QList<int>{1, 3}));
    // The reload must put the selection back without telling the page of a change, otherwise the
    // count would be above 1.
    EXPECT_EQ(page.selectionChanges, 1); // only the selecting itself
    // Every row view there is has rechecked its look once, with its row's selection.
    int rows = 0;
    table->enumerateAvailableRowViews([&rows](qm::ui::TableRowView &view) {
        auto &row = dynamic_cast<qm::test::HoverRow &>(view);
        // The expected value is a list of one entry, so a second recheck fails as well as a wrong
        // state: true for rows 1 and 3, false for 0, 2 and 4.
        EXPECT_EQ(row.rechecked, std::vector<bool>{view.row() == 1 || view.row() == 3}) << view.row();
        ++rows;
    });
    // Guards against a loop that visited nothing, and shows that no view is left over for the
    // sixth row.
    EXPECT_EQ(rows, 5);
}

TEST_F(ListTablesTest, SelectedCellsOfAClassGetTheBlock)
{
    auto *table = listTable(4);
    table->addTableColumn(QStringLiteral("Artist"), QStringLiteral("Artist"), 100);
    int completions = 0;
    std::vector<int> seen;
    auto block = [&seen](qm::test::SolidCell *cell) { seen.push_back(cell->index); };
    table->makeSelectedCellsOfClass<qm::test::SolidCell>(block, [&] { ++completions; });
    // With no row selected the block is not called, yet the completion still runs once, so a
    // caller may rely on it.
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(completions, 1);

    table->selectRowIndexes({2}, false);
    table->makeSelectedCellsOfClass<qm::test::SolidCell>(block, [&] { ++completions; });
    EXPECT_EQ(seen, (std::vector<int>{2, 2})); // both columns
    EXPECT_EQ(completions, 2);
    page.otherCells = true;
    // The completion is left out here. The row is still selected, but its cells are no longer of
    // the requested class, so the block is not called and the count stays at 2.
    table->makeSelectedCellsOfClass<qm::test::SolidCell>(block);
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(ListTablesTest, RowImagesAlternateAndGoOnBelowTheLastRow)
{
    auto *table = listTable(3);
    // The cells must let the background through, or the pixels below would show the cell colour
    // instead of the row images.
    page.cellColor = Qt::transparent;
    QImage red(4, 4, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QImage blue(4, 4, QImage::Format_ARGB32);
    blue.fill(Qt::blue);
    table->setCustomAlternatingBackgroundImages({red, blue});
    ASSERT_TRUE(showAndWait(table));
    const QImage image = table->viewport()->grab().toImage();
    // Samples the middle of each 20-point band: y = 10 is red, 30 is blue, and 70, where row 3
    // would be, is blue again.
    for (int row = 0; row < 6; ++row) // rows 3…5 do not exist
        EXPECT_EQ(image.pixelColor(50, row * 20 + 10), row % 2 ? QColor(Qt::blue) : QColor(Qt::red)) << row;

    // An empty list takes the images away: the point in row 0 that was red now shows the plain
    // colour.
    table->setCustomAlternatingBackgroundImages({});
    EXPECT_EQ(table->viewport()->grab().toImage().pixelColor(50, 10), QColor(33, 34, 35));
}

TEST_F(ListTablesTest, MusicItemsTableRowsAre33PointsHigh)
{
    auto *table = make<ZQMusicItemsTableView>();
    // Set before the reload on purpose: the music items table must keep to 33 whatever height it
    // is given.
    table->setRowHeight(20); // what an interface file might say
    table->addTableColumn(QStringLiteral("Song"), QStringLiteral("Song"), 120);
    page.plainRows = 3;
    table->setDelegate(&page);
    table->setDataSource(&page);
    table->reloadData();
    EXPECT_EQ(table->rowHeight(), 33);
    EXPECT_EQ(table->rowHeight(2), 33);
    EXPECT_NE(dynamic_cast<ZQMusicItemsTableHeaderView *>(table->horizontalHeader()), nullptr);
    // A column added by key and title gets this header cell by itself, and the title set with
    // addTableColumn must survive that.
    EXPECT_NE(std::dynamic_pointer_cast<ZQDefaultTableHeaderCell>(table->tableColumn(0)->headerCell()), nullptr);
    EXPECT_EQ(table->tableColumn(0)->title(), QStringLiteral("Song"));
}

TEST_F(ListTablesTest, CheckboxColumnComesWithType1AndStays)
{
    auto *table = make<ZQMusicItemsTableView>();
    table->resize(300, 200);
    table->addTableColumn(QStringLiteral("Checkbox"), QString(), 20);
    table->addTableColumn(QStringLiteral("Song"), QStringLiteral("Song"), 200);
    std::vector<int> clicked;
    // Takes the clicked row from the table at the time of the call, so the test also sees that
    // clickedRow is already up to date then.
    table->setCheckboxTarget([&clicked](ZQSectionedTableView *t) { clicked.push_back(t->clickedRow()); });
    page.plainRows = 3;
    table->setDataSource(&page);
    table->reloadData();

    // The select-all state is ignored while the type is 0.
    table->setFirstColumnCheckboxState(Qt::Checked);
    EXPECT_EQ(std::dynamic_pointer_cast<ZQCheckboxTableHeaderCell>(table->tableColumn(0)->headerCell()), nullptr);

    // Type 1 replaces both cells of the first column, the data cell and the header cell, and
    // leaves the second column's data cell alone.
    table->setFirstColumnType(1);
    auto data = std::dynamic_pointer_cast<ZQCheckboxCell>(table->tableColumn(0)->dataCell());
    auto header = std::dynamic_pointer_cast<ZQCheckboxTableHeaderCell>(table->tableColumn(0)->headerCell());
    ASSERT_NE(data, nullptr);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<ZQCheckboxCell>(table->tableColumn(1)->dataCell()), nullptr);
    table->setFirstColumnType(1); // no change
    // Compares the pointers: setting the same type again must not build new cells, which would
    // lose the state held in the old ones.
    EXPECT_EQ(table->tableColumn(0)->dataCell(), data);
    EXPECT_EQ(table->tableColumn(0)->headerCell(), header);

    table->setFirstColumnCheckboxState(Qt::PartiallyChecked);
    EXPECT_EQ(header->checkedState(), Qt::PartiallyChecked);
    EXPECT_EQ(header->state(), Qt::PartiallyChecked);

    // Back to 0: the checkbox column stays, the select-all state is ignored again.
    table->setFirstColumnType(0);
    EXPECT_EQ(table->firstColumnType(), 0);
    EXPECT_EQ(table->tableColumn(0)->dataCell(), data);
    EXPECT_EQ(table->tableColumn(0)->headerCell(), header);
    table->setFirstColumnCheckboxState(Qt::Unchecked);
    // The header still shows the partial state from before, so the unchecked state just passed in
    // was dropped.
    EXPECT_EQ(header->checkedState(), Qt::PartiallyChecked);

    // The checkbox keeps the old cell's action: a click in it reports the row.
    ASSERT_TRUE(showAndWait(table));
    // x = 8 falls inside the first column, which is 20 wide; the y comes from row 2.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(8, table->rectOfRow(2).center().y()));
    EXPECT_EQ(clicked, std::vector<int>{2});
    // A click on the select-all header reaches the page as a column click.
    table->setDelegate(&page);
    // Mouse events for a header view go to its viewport, just as they do for the table itself.
    QTest::mouseClick(table->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(8, 5));
    EXPECT_EQ(page.clickedColumns, std::vector<QString>{QStringLiteral("Checkbox")});
}

} // namespace
