/*
 * Checks a table together with the controller that groups its items into sections. The controller
 * runs a block over the page's items to get the sections, and rows are then translated, so that
 * the page deals in item indexes while the table works in rows that also count headers and a
 * footer. The tests follow that translation through cells, heights, values, selection,
 * double-clicks and keys, and also look at drawing, focus and hover. Most share one page, which
 * records what it is asked; contents and settings are put in place before the table is reloaded
 * and shown.
 */
#include "TablePages.h"
#include "support/ui/RenderToPng.h"
#include "support/ui/WidgetFixture.h"
#include "ui/platform/Fonts.h"
#include "ui/widgets/tables/ZQTableSectionView.h"

#include <QPainter>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <cstdlib>

namespace {

using qm::test::RecordingPage;

// Grouped by first letter this gives A with items 0 to 2 and B with items 3 and 4. With a footer
// the rows are: 0 header A, 1 to 3 items, 4 header B, 5 and 6 items, 7 footer.
const QVariantList kFruit = {QStringLiteral("Apple"), QStringLiteral("Avocado"), QStringLiteral("Apricot"),
                             QStringLiteral("Banana"), QStringLiteral("Blueberry")};

class SectionedTableTest : public qm::test::WidgetTest
{
protected:
    // A shown table of sections A (3 items) and B (2 items) with a footer: 8 rows.
    ZQSectionedTableView *sectionedTable(bool footer = true)
    {
        table = make<ZQSectionedTableView>();
        table->resize(300, 400);
        table->addTableColumn(QStringLiteral("Song"), QStringLiteral("Song"), 150);
        table->addTableColumn(QStringLiteral("Artist"), QStringLiteral("Artist"), 150);
        if (footer)
            table->setTableViewFooter(std::make_shared<qm::test::HoverRow>());
        // Kept in the fixture so that tests can question the controller directly as well as
        // through the table.
        controller = qm::test::attach(table, &page, kFruit, true);
        return table;
    }
    // Returns the y coordinate of the row's centre, not a row number; the tests combine it with an
    // x of their own.
    int rowAtCentreOf(int row) const { return table->rectOfRow(row).center().y(); }

    RecordingPage page;
    ZQSectionedTableView *table = nullptr;
    std::shared_ptr<ZQSectionedTableViewController> controller;
};

// Follows one sectioned table through its page callbacks: cells, row views, values and item
// heights come with item indexes, section heights with the section's key.
TEST_F(SectionedTableTest, PageSeesItemIndexesInItsRowCallbacksOnly)
{
    sectionedTable();
    // Changed after the table was attached, so it takes a reload for the new height to reach the
    // rows.
    page.itemHeight = 40;
    table->reloadData();
    ASSERT_TRUE(showAndWait(table));
    ASSERT_EQ(table->numberOfRows(), 8);
    // Drawing makes the table ask the page for its cells; the checks below read what was recorded.
    qm::test::renderImage(table);

    // Cells are asked for item rows only, with item indexes 0…4; headers and the footer are row views.
    ASSERT_FALSE(page.viewRows.empty());
    for (int index : page.viewRows)
        EXPECT_TRUE(index >= 0 && index < 5) << index;
    // The range check above would pass if some items were skipped, so each index must also turn up
    // at least once.
    for (int index : {0, 1, 2, 3, 4})
        EXPECT_NE(std::find(page.viewRows.begin(), page.viewRows.end(), index), page.viewRows.end()) << index;
    // The two headers and the footer have no cell views in their columns.
    for (int row : {0, 4, 7})
        EXPECT_EQ(table->viewAtColumn(0, row), nullptr) << row;
    EXPECT_EQ(table->rowViewAtRow(7, true), table->tableViewFooter());

    // Heights: headers 22 without a page answer, items and the footer from the page by item index.
    EXPECT_EQ(table->rowHeight(0), 22);
    EXPECT_EQ(table->rowHeight(4), 22);
    // Row 5 is Banana, item 3, and takes the page's height of 40, while the header just above it
    // stays at 22.
    EXPECT_EQ(table->rowHeight(5), 40);
    EXPECT_NE(std::find(page.heightRows.begin(), page.heightRows.end(), 5), page.heightRows.end()); // the footer
    // The largest index asked for is 5, the footer's. A raw row number such as 6 or 7 slipping
    // through would show up here.
    EXPECT_EQ(*std::max_element(page.heightRows.begin(), page.heightRows.end()), 5);

    // Object values and row views through the controller, by item index.
    page.valueRows.clear();
    // Row 6 has two headers above it, so the page must be asked for item 4. The record was cleared
    // before, so it holds this one request.
    EXPECT_EQ(table->model()->index(6, 1).data(), QVariant(4));
    EXPECT_EQ(page.valueRows, std::vector<int>{4});
    // Row views of item rows only, by item index.
    std::vector<int> asked = page.rowViewRows;
    // Row views may be requested repeatedly and in any order, so duplicates are removed before
    // comparing.
    std::sort(asked.begin(), asked.end());
    asked.erase(std::unique(asked.begin(), asked.end()), asked.end());
    EXPECT_EQ(asked, (std::vector<int>{0, 1, 2, 3, 4}));
    // Nothing is selected yet, which is reported as -1 and not as item 0.
    EXPECT_EQ(table->correctedSelectedRow(), -1);
    table->selectRowIndexes({6}, false);
    EXPECT_EQ(table->correctedSelectedRow(), 4);

    // Section heights from the data source by section key.
    page.sectionHeight = 30;
    table->reloadData();
    EXPECT_EQ(table->rowHeight(0), 30);
    EXPECT_EQ(table->rowHeight(4), 30);
    // Section heights are asked for by the section's key, not by its number or row.
    EXPECT_NE(std::find(page.sectionHeightKeys.begin(), page.sectionHeightKeys.end(), QStringLiteral("B")),
              page.sectionHeightKeys.end());
}

// Draws a music table with checkbox column, sort mark, sections, selection and footer in one
// picture. The check is that a result comes back; the look itself is left to the eye.
TEST_F(SectionedTableTest, RendersAsAPersonSeesIt)
{
    auto *music = make<ZQMusicItemsTableView>();
    music->resize(360, 300);
    music->addTableColumn(QStringLiteral("Checkbox"), QString(), 20);
    music->addTableColumn(QStringLiteral("Song"), QStringLiteral("Song"), 200);
    music->addTableColumn(QStringLiteral("Artist"), QStringLiteral("Artist"), 140);
    // Comes after the columns are added, because it changes the cells of the first one.
    music->setFirstColumnType(1);
    std::dynamic_pointer_cast<ZQDefaultTableHeaderCell>(music->tableColumn(1)->headerCell())->setSortAscending(true, 0);
    music->setTableViewFooter(std::make_shared<qm::test::HoverRow>());
    page.cellColor = QColor(255, 255, 255, 30);
    table = music;
    controller = qm::test::attach(music, &page, kFruit, true);
    music->selectRowIndexes({2}, false);
    ASSERT_TRUE(showAndWait(music));
    EXPECT_FALSE(qm::test::renderToPng(music, QStringLiteral("sectioned_music_items_table")).isEmpty());
}

// The plain case: with no controller attached, row numbers and item indexes are the same, and row
// 0 is an ordinary row and not a header.
TEST_F(SectionedTableTest, WithoutControllerThePageGetsRawRows)
{
    table = make<ZQSectionedTableView>();
    table->resize(200, 300);
    page.plainRows = 4;
    table->setDelegate(&page);
    table->setDataSource(&page);
    table->reloadData();
    ASSERT_TRUE(showAndWait(table));
    qm::test::renderImage(table);
    EXPECT_EQ(table->numberOfRows(), 4);
    // All 4 rows are plain rows, so the highest one asked for is 3, with nothing subtracted.
    EXPECT_EQ(*std::max_element(page.viewRows.begin(), page.viewRows.end()), 3);
    EXPECT_FALSE(table->isGroupRow(0));
    table->selectRowIndexes({2}, false);
    EXPECT_EQ(table->correctedSelectedRow(), 2);
    EXPECT_EQ(table->model()->index(3, 0).data(), QVariant(3));
}

TEST_F(SectionedTableTest, DoubleClickReachesFooterOrItemAndNeverAHeader)
{
    sectionedTable();
    ASSERT_TRUE(showAndWait(table));

    // The footer selected: footerClicked only.
    table->selectRowIndexes({7}, false);
    // Runs the table's double-click action directly, so the outcome depends on the selection alone
    // and not on a mouse position.
    table->doubleAction()(table);
    EXPECT_EQ(page.footerClicks, 1);
    EXPECT_TRUE(page.doubleClicked.empty());

    // An item row: its item index.
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, QPoint(20, rowAtCentreOf(5)));
    // Row 5 less the two headers above it is item 3.
    EXPECT_EQ(page.doubleClicked, std::vector<int>{3});

    // Header rows cannot be selected, and double-clicking one calls nothing.
    table->selectRowIndexes({4}, false);
    // Asking for a header row in code leaves nothing selected, although row 5 was selected by the
    // double-click before.
    EXPECT_EQ(table->selectedRow(), -1);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(20, rowAtCentreOf(0)));
    EXPECT_TRUE(table->selectedRowIndexes().isEmpty());
    page.doubleClicked.clear();
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, QPoint(20, rowAtCentreOf(4)));
    EXPECT_TRUE(page.doubleClicked.empty());
    // Still the one click from the start: neither the item row nor the header was taken for the
    // footer.
    EXPECT_EQ(page.footerClicks, 1);

    // Nothing selected: the item index -1, as the page expects.
    table->deselectAll();
    table->doubleAction()(table);
    // The page is called even without a selection and has to cope with -1.
    EXPECT_EQ(page.doubleClicked, std::vector<int>{-1});
}

TEST_F(SectionedTableTest, RowsOfDataCellsShowTheTablesOwnSelection)
{
    // A page without cell views and without controller: the rows are drawn by the data cells.
    class CellsPage : public ZQTableViewDataSource, public ZQTableViewDelegate
    {
    public:
        int numberOfRowsInTableView(ZQSectionedTableView *) override { return 4; }
        QWidget *tableViewViewForTableColumn(ZQSectionedTableView *, const ZQTableColumn *column, int row) override
        {
            // Returning null leaves the drawing to the column's data cell. With the flag set, the
            // second column gets a view while the first still gets none, which makes a mixed row.
            return viewInSecondColumn && column && column->identifier() == QLatin1String("Artist") ? &cell : nullptr;
        }
        bool viewInSecondColumn = false;
        // One cell serves whichever row asks for it; it is transparent so that a fill by the table
        // would show through.
        qm::test::SolidCell cell{Qt::transparent, -1};
    } cells;
    table = make<ZQSectionedTableView>();
    table->resize(200, 120);
    table->setRowHeight(20);
    table->addTableColumn(QStringLiteral("Song"), QStringLiteral("Song"), 100);
    table->addTableColumn(QStringLiteral("Artist"), QStringLiteral("Artist"), 100);
    table->setDelegate(&cells);
    table->setDataSource(&cells);
    table->reloadData();
    table->selectRowIndexes({1}, false);
    // Something else in the same window that can hold the focus, so the table can lose it while
    // the window stays active. At 1 by 1 point in the corner it covers none of the sampled pixels.
    auto *other = make<QWidget>(table->window());
    other->setFocusPolicy(Qt::StrongFocus);
    other->setGeometry(0, 0, 1, 1);
    ASSERT_TRUE(showAndWait(table));
    // x = 60 is in the first column, which is 100 wide and drawn by the data cell throughout this
    // part.
    const QPoint inSelected(60, rowAtCentreOf(1));
    const QPoint inPlain(60, rowAtCentreOf(2));

    struct Case
    {
        bool focused;
        QColor selectedFill;
    };
    for (const Case &c : {Case{true, QColor(33, 34, 35)}, Case{false, QColor(Qt::red)}}) {
        SCOPED_TRACE(c.focused);
        c.focused ? table->setFocus() : other->setFocus();
        // Lets the focus change arrive before the state is checked and the table is drawn.
        processEvents();
        // If the focus did not move, the colours below would say nothing about it, so the test
        // stops here.
        ASSERT_EQ(table->isFocusedForDrawing(), c.focused);
        const QImage image = table->viewport()->grab().toImage();
        EXPECT_EQ(image.pixelColor(inSelected), c.selectedFill);
        // The unselected row stays white in both cases, so the fill belongs to the selection and
        // is not a background for the whole table.
        EXPECT_EQ(image.pixelColor(inPlain), QColor(Qt::white));
    }

    // A row with a cell view in one column is the page's: no table fill in the other either.
    cells.viewInSecondColumn = true;
    for (bool focused : {true, false}) {
        focused ? table->setFocus() : other->setFocus();
        processEvents();
        // Same point as before, still in the first column: a view in the other column is enough to
        // keep the table from filling the row.
        const QColor mixed = table->viewport()->grab().toImage().pixelColor(inSelected);
        EXPECT_NE(mixed, QColor(33, 34, 35));
        EXPECT_NE(mixed, QColor(Qt::red));
    }
    cells.viewInSecondColumn = false;

    // The gradient box under the fill: inset 1 by 4 points, start colour at the top.
    QImage box(200, 20, QImage::Format_ARGB32);
    box.fill(Qt::white);
    {
        QPainter painter(&box);
        // Row 1 starts at y = 20 in the table; the shift brings its top edge to y = 0 of the
        // image.
        painter.translate(0, -table->rectOfRow(1).top());
        table->setFocus();
        table->highlightSelectionInClipRect(painter, table->rectOfRow(1));
    }
    // y = 1 lies within the 4 points left free at the top, so it must still be white.
    EXPECT_EQ(box.pixelColor(100, 1), QColor(Qt::white));
    const QColor top = box.pixelColor(100, 6);
    const QColor bottom = box.pixelColor(100, 13);
    // Compares distances instead of exact values, since the blend at a given point is neither end
    // colour. Near the top the blue part must be closer to 197, near the bottom closer to 152.
    EXPECT_LT(std::abs(top.blue() - 197), std::abs(top.blue() - 152));
    EXPECT_LT(std::abs(bottom.blue() - 152), std::abs(bottom.blue() - 197));

    // With a controller the rows are the page's views: no table fill.
    RecordingPage viewPage;
    // Transparent cells, so a fill wrongly drawn by the table could be seen at the sampled point.
    viewPage.cellColor = Qt::transparent;
    controller = qm::test::attach(table, &viewPage, kFruit, false);
    table->selectRowIndexes({1}, false);
    table->setFocus();
    processEvents();
    EXPECT_NE(table->viewport()->grab().toImage().pixelColor(inSelected), QColor(33, 34, 35));
}

TEST_F(SectionedTableTest, HeaderRowsAreSteppedOverAndClicksOnThemKeepTheSelection)
{
    sectionedTable();
    ASSERT_TRUE(showAndWait(table));
    table->setFocus();
    struct Case
    {
        int from;
        Qt::Key key;
        int to;
    };
    // A click on a header keeps the selection.
    table->selectRowIndexes({2}, false);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(20, rowAtCentreOf(4)));
    // A click on header row 4 leaves row 2 selected, unlike selecting a header in code, which
    // clears the selection.
    EXPECT_EQ(table->selectedRowIndexes(), QList<int>{2});
    // Down from row 3 skips header 4 and lands on 5, and Up from 5 goes back to 3. Up from row 1
    // finds nothing but header 0 and stays put. The footer, row 7, can be reached like an item.
    for (const Case &c : {Case{3, Qt::Key_Down, 5}, Case{5, Qt::Key_Up, 3}, Case{1, Qt::Key_Up, 1},
                          Case{6, Qt::Key_Down, 7}}) {
        SCOPED_TRACE(testing::Message() << c.from << " key " << c.key);
        table->selectRowIndexes({c.from}, false);
        QTest::keyClick(table, c.key);
        EXPECT_EQ(table->selectedRowIndexes(), QList<int>{c.to});
    }
}

TEST_F(SectionedTableTest, EqualContentDoesNotRebuildTheSections)
{
    int built = 0;
    // A local controller that hides the fixture's member of the same name; no table is involved
    // here.
    auto controller = std::make_shared<ZQSectionedTableViewController>();
    controller->setSectioningBlock([&built](const QVariantList &items) {
        ++built;
        return qm::test::sectionsByInitial(items);
    });
    controller->setContentItems(kFruit);
    EXPECT_EQ(built, 1);
    EXPECT_TRUE(controller->isSectioned());
    QVariantList same = kFruit; // another array with equal elements
    // A copied list shares its storage with the original until it is detached, so this makes sure
    // that equal elements count and not the same storage.
    same.detach();
    controller->setContentItems(same);
    EXPECT_EQ(built, 1);
    // A changed block alone does not rebuild either; new contents do.
    controller->setSectioningBlock(nullptr);
    // The sections built earlier remain until contents arrive that differ from the present ones.
    EXPECT_TRUE(controller->isSectioned());
    // Four items instead of five count as new contents. Without a block they go into a single
    // section under the no-sections key, and the controller no longer calls itself sectioned.
    controller->setContentItems(kFruit.mid(0, 4));
    EXPECT_FALSE(controller->isSectioned());
    ASSERT_EQ(controller->sectionedDictionary().size(), 1u);
    EXPECT_EQ(controller->sectionedDictionary().begin()->first, QString::fromLatin1(kNoSectionsKey));
    controller->setContentItems({});
    // Empty contents leave no section at all, not even an empty one under the no-sections key.
    EXPECT_TRUE(controller->sectionedDictionary().empty());
    EXPECT_EQ(controller->numberOfRowsInTableView(nullptr), 0);
}

// The keys are inserted in an order that is not alphabetical, so any sorting by key would change
// the counts checked below.
TEST_F(SectionedTableTest, SectionsKeepTheBlocksOrder)
{
    auto controller = std::make_shared<ZQSectionedTableViewController>();
    controller->setSectioningBlock([](const QVariantList &items) {
        ZQSectionDictionary sections;
        sections.insert({QStringLiteral("Zed"), {items.at(0)}});
        // An empty section in the middle, which still has to be counted and to get its header row.
        sections.insert({QStringLiteral("Alpha"), {}});
        sections.insert({QStringLiteral("Mid"), {items.at(1), items.at(2)}});
        return sections;
    });
    controller->setContentItems({1, 2, 3});
    EXPECT_EQ(controller->numberOfSectionsInTableView(nullptr), 3);
    EXPECT_EQ(controller->tableViewNumberOfRowsInSection(nullptr, 1), 0);
    EXPECT_EQ(controller->tableViewNumberOfRowsInSection(nullptr, 2), 2);
    // There are sections 0 to 2; a number past the end gives 0 rows.
    EXPECT_EQ(controller->tableViewNumberOfRowsInSection(nullptr, 3), 0);
    // Three headers and three items: 0 Zed, 1 its item, 2 Alpha, 3 Mid, 4 and 5 its items. So item
    // 1 is in row 4, and row 5 holds item 2.
    EXPECT_EQ(controller->numberOfRowsInTableView(nullptr), 6);
    EXPECT_EQ(controller->actualRow(1), 4);
    EXPECT_EQ(controller->correctedRow(5), 2);
}

// Subtracting headers is not enough once sections gather items from different places in the list;
// each row must lead to the position its own item has there.
TEST_F(SectionedTableTest, RowsMapToTheirOwnItemsWhateverTheListOrder)
{
    // Sections B then A over a list that alternates them; "gone" is in no section, "stray" in no list.
    const QVariantList items = {QStringLiteral("b1"), QStringLiteral("a1"), QStringLiteral("b2"), QStringLiteral("a2"),
                                QStringLiteral("gone"), QStringLiteral("x"), QStringLiteral("x")};
    auto sectioned = std::make_shared<ZQSectionedTableViewController>();
    sectioned->setSectioningBlock([](const QVariantList &all) {
        ZQSectionDictionary sections;
        sections.insert({QStringLiteral("B"), {all.at(0), all.at(2)}});
        sections.insert({QStringLiteral("A"), {all.at(1), all.at(3), QStringLiteral("stray")}});
        // Two equal items: a search by value alone would give index 5 for both rows, but row 8
        // must map to 5 and row 9 to 6.
        sections.insert({QStringLiteral("X"), {all.at(5), all.at(6)}});
        return sections;
    });
    sectioned->setContentItems(items);
    EXPECT_EQ(sectioned->contentItems(), items) << "the page's order is kept";
    // Rows: 0 B, 1 b1, 2 b2, 3 A, 4 a1, 5 a2, 6 stray, 7 X, 8 x, 9 x.
    struct Case
    {
        int row, item;
    };
    for (const Case &c : {Case{1, 0}, Case{2, 2}, Case{4, 1}, Case{5, 3}, Case{6, -1}, Case{8, 5}, Case{9, 6}}) {
        EXPECT_EQ(sectioned->correctedRow(c.row), c.item) << "row " << c.row;
        // The stray item in row 6 has no index in the list, so there is no way back to test.
        if (c.item >= 0) {
            EXPECT_EQ(sectioned->actualRow(c.item), c.row) << "item " << c.item;
        }
    }
    EXPECT_EQ(sectioned->actualRow(4), -1) << "an item in no section has no row";
    // An index outside the list comes back unchanged, in contrast to the -1 for an item that is in
    // the list but in no section.
    EXPECT_EQ(sectioned->actualRow(99), 99);

    // On a table: cells, values, heights, selection and double-click all get the row's own item.
    table = make<ZQSectionedTableView>();
    table->resize(300, 400);
    table->addTableColumn(QStringLiteral("Song"), QStringLiteral("Song"), 150);
    table->addTableColumn(QStringLiteral("Artist"), QStringLiteral("Artist"), 150);
    table->setSectionedTableViewController(sectioned);
    table->setDelegate(&page);
    table->setDataSource(&page);
    table->reloadData();
    ASSERT_TRUE(showAndWait(table));
    // Row 2 is b2, at position 2 of the list, and row 4 is a1, at position 1. The values follow
    // the list and not the order on screen.
    EXPECT_EQ(table->model()->index(2, 1).data(), QVariant(2));
    EXPECT_EQ(table->model()->index(4, 1).data(), QVariant(1));
    table->selectRowIndexes({5}, false);
    EXPECT_EQ(table->correctedSelectedRow(), 3);
    page.doubleClicked.clear();
    sectioned->doubleClick();
    // Row 5 is a2, so the page hears of item 3, the same index that correctedSelectedRow gave.
    EXPECT_EQ(page.doubleClicked, std::vector<int>{3});
    qm::test::renderImage(table);
    for (int index : page.viewRows)
        EXPECT_NE(index, 4) << "the item in no section is never drawn";
}

TEST_F(SectionedTableTest, HeaderRowsShowTheSectionKeyUnlessThePageGivesOne)
{
    // The title is in the application's regular face.
    qm::ui::setGuiFontFamilies(QStringLiteral("Quillmesh Test Regular"), QStringLiteral("Quillmesh Test Bold"));
    // The font families apply beyond this test, so the destructor puts them back however it ends,
    // including when an assertion returns early.
    struct Restore
    {
        ~Restore() { qm::ui::setGuiFontFamilies(QString(), QString()); }
    } restore;
    // Without a footer there are 7 rows; row 4 is still the header of section B.
    sectionedTable(false);
    auto header = std::dynamic_pointer_cast<ZQTableSectionView>(table->rowViewAtRow(4, true));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->title(), QStringLiteral("B"));
    EXPECT_EQ(header->titleColor(), QColor(Qt::black));
    EXPECT_EQ(header->titleFont().pointSizeF(), 13);
    EXPECT_EQ(header->titleFont().family(), QStringLiteral("Quillmesh Test Regular"));
    EXPECT_FALSE(header->titleFont().bold());
    EXPECT_FALSE(header->backgroundImage().isNull()); // "tab_bg_05"
    ASSERT_FALSE(page.headerKeys.empty());
    EXPECT_EQ(page.headerKeys.back(), QStringLiteral("B")); // asked by section key

    auto own = std::make_shared<qm::test::HoverRow>();
    // From here on the page supplies a header view of its own, which must win over the built-in
    // one.
    page.headerView = own;
    table->reloadData();
    EXPECT_EQ(controller->tableViewHeaderViewForSection(table, 0), own);
    // The sections are 0 and 1. The page has a view to offer, but a section that does not exist
    // must not get it.
    EXPECT_EQ(controller->tableViewHeaderViewForSection(table, 2), nullptr); // no such section
}

// Hover has to follow the contents as well as the pointer: scrolling alone must move the highlight
// to the row that is now under it.
TEST_F(SectionedTableTest, RowScrolledUnderARestingPointerLightsUp)
{
    table = make<ZQSectionedTableView>();
    // 20 rows of 20 points need 400, so at a height of 100 there is plenty to scroll.
    table->resize(200, 100);
    page.plainRows = 20;
    page.rowViewMaker = [] { return std::make_shared<qm::test::HoverRow>(); };
    // Opaque cells would cover the tint in the image that is checked at the end.
    page.cellColor = Qt::transparent;
    table->setRowHeight(20);
    table->setDelegate(&page);
    table->setDataSource(&page);
    table->reloadData();
    ASSERT_TRUE(showAndWait(table));
    const QColor tint(40, 157, 253);
    auto lit = [this, tint](int row) {
        // A row scrolled out of sight may have no view, which counts as not lit.
        auto view = table->rowViewAtRow(row, false);
        return view && view->layerBackgroundColor() == tint;
    };
    const QPoint resting(30, 30); // in row 1
    // Places the real cursor as well as sending the move, so that its position still matches after
    // the scroll, when no mouse event follows.
    QCursor::setPos(table->viewport()->mapToGlobal(resting));
    QTest::mouseMove(table->viewport(), resting);
    processEvents();
    EXPECT_TRUE(lit(1));

    // Scrolling moves row 3 under the pointer; nothing moves the pointer.
    table->verticalScrollBar()->setValue(40);
    EXPECT_TRUE(lit(3));
    EXPECT_FALSE(lit(1));
    const QImage image = table->viewport()->grab().toImage();
    EXPECT_EQ(image.pixelColor(resting), tint);
    // y = 75 now lies in row 5, so the tint stays within the one row under the pointer.
    EXPECT_NE(image.pixelColor(30, 75), tint);
}

} // namespace
