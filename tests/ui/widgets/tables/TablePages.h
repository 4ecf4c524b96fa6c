/*
 * Serves a sectioned table in tests as both data source and delegate. Most queries append their
 * row, key or column to a public vector and are then answered from a public field, so a test sets
 * the fields first, lets the table ask, and reads back what was asked and in what order. attach()
 * does the wiring: it fills a controller with items, gives the table that controller and the page,
 * and reloads last, once nothing is missing. The page is passed as a raw pointer and hands out
 * pointers to its own members, so it must outlive the table's use of it.
 */
#pragma once
// Test pages for the list tables: record what the table asks and answer with plain painters.

#include "ui/widgets/tables/ZQCustomMenuTableView.h"
#include "ui/widgets/tables/ZQSectionedTableViewController.h"

#include <QColor>
#include <QMenu>
#include <QPainter>

#include <optional>
#include <vector>

namespace qm::test {

// Fills its cell with one colour.
class SolidCell : public QWidget
{
public:
    explicit SolidCell(QColor color, int index) : color(color), index(index) {}
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), color); }
    QColor color;
    int index;
};

// Another kind of cell, for the by-class look-ups.
class OtherCell : public QWidget
{
};

// Tinted while the pointer rests over it (checked at once whenever the rows move, as the list
// rows do), and records selection rechecks.
class HoverRow : public qm::ui::TableRowView, public ZQRowSelectionRechecking
{
public:
    void updateTrackingAreas() override
    {
        removeTrackingArea();
        addTrackingArea();
        // No enter or leave event need come when a row slides under a resting pointer, so the
        // position is tested here and the matching handler is called by hand.
        const bool inside = qm::ui::pointerInside(hostView(), frame());
        markPointerInside(inside);
        inside ? mouseEntered() : mouseExited();
    }
    void mouseEntered() override { setLayerBackgroundColor(QColor(40, 157, 253)); }
    void mouseExited() override { setLayerBackgroundColor(Qt::transparent); }
    // Keeps the selection state as it was at the moment of the call, so the vector's size is the
    // number of rechecks and its last entry the newest state.
    void recheckSelection() override { rechecked.push_back(isSelected()); }
    std::vector<bool> rechecked;
};

class RecordingPage : public ZQTableViewDataSource, public ZQCustomMenuTableViewDelegate
{
public:
    // Data source.
    int numberOfRowsInTableView(ZQSectionedTableView *) override { return plainRows; }
    std::optional<QVariant> tableViewObjectValue(ZQSectionedTableView *, const ZQTableColumn *, int row) override
    {
        valueRows.push_back(row);
        return QVariant(row);
    }
    std::optional<double> tableViewSectionHeightForSection(ZQSectionedTableView *, const QString &key) override
    {
        // The key is recorded only when a height is set; with none the table gets no answer and
        // the vector stays empty, although the question was asked.
        if (sectionHeight)
            sectionHeightKeys.push_back(key);
        return sectionHeight;
    }

    // Delegate.
    QWidget *tableViewViewForTableColumn(ZQSectionedTableView *, const ZQTableColumn *, int row) override
    {
        viewRows.push_back(row);
        if (otherCells)
            return &otherCell;
        // One cell serves every row, filled for the row asked for.
        solidCell.color = cellColor;
        // Since the cell is shared, a pointer kept from an earlier call shows the row asked for
        // last: after rows 0 and 3, both pointers read index 3.
        solidCell.index = row;
        return &solidCell;
    }
    std::shared_ptr<qm::ui::TableRowView> tableViewRowViewForRow(ZQSectionedTableView *, int row) override
    {
        rowViewRows.push_back(row);
        // The maker runs once for each query, so it can give every row a view of its own; without
        // one the answer is null.
        return rowViewMaker ? rowViewMaker() : nullptr;
    }
    std::optional<double> tableViewHeightOfRow(ZQSectionedTableView *, int row) override
    {
        heightRows.push_back(row);
        return itemHeight;
    }
    std::optional<bool> tableViewShouldSelectRow(ZQSectionedTableView *, int row) override
    {
        shouldSelectRows.push_back(row);
        return shouldSelect;
    }
    std::shared_ptr<qm::ui::TableRowView> tableViewHeaderViewForSection(ZQSectionedTableView *, const QString &key,
                                                                  const QVariantList &content) override
    {
        headerKeys.push_back(key);
        return headerView;
    }
    void tableViewSelectionDidChange(ZQSectionedTableView *) override { ++selectionChanges; }
    void tableViewDidClickTableColumn(ZQSectionedTableView *, const ZQTableColumn *column) override
    {
        // A null column is recorded as an empty string, so the click still counts.
        clickedColumns.push_back(column ? column->identifier() : QString());
    }
    void doubleClickRow(int itemIndex) override { doubleClicked.push_back(itemIndex); }
    void footerClicked() override { ++footerClicks; }
    QMenu *tableViewMenuForRows(ZQSectionedTableView *, const QList<int> &rows) override
    {
        menuRows.push_back(rows);
        // The menu is a member of the page, so the caller must not delete it.
        return &pageMenu;
    }

    int plainRows = 0;
    QColor cellColor = Qt::green;
    bool otherCells = false;
    // An empty optional here means the page gives no answer of its own to that question.
    std::optional<double> sectionHeight;
    std::optional<double> itemHeight;
    std::optional<bool> shouldSelect;
    std::function<std::shared_ptr<qm::ui::TableRowView>()> rowViewMaker;
    std::shared_ptr<qm::ui::TableRowView> headerView;
    std::vector<int> valueRows, viewRows, rowViewRows, heightRows, shouldSelectRows, doubleClicked;
    std::vector<QString> sectionHeightKeys, headerKeys;
    std::vector<QList<int>> menuRows;
    int footerClicks = 0;
    int selectionChanges = 0;
    std::vector<QString> clickedColumns;
    QMenu pageMenu;
    // Index -1 means that no row has been asked for yet.
    SolidCell solidCell{Qt::green, -1};
    OtherCell otherCell;
};

// Items grouped by their first letter, in order of appearance.
inline ZQSectionDictionary sectionsByInitial(const QVariantList &items)
{
    // "apple", "bear", "avocado" give "a" with apple and avocado, then "b" with bear. An empty
    // text has an empty initial and lands under the empty key.
    ZQSectionDictionary sections;
    for (const QVariant &item : items)
        sections[item.toString().left(1)].append(item);
    return sections;
}

// Attaches a controller over `items` and the page, the way list pages do.
inline std::shared_ptr<ZQSectionedTableViewController> attach(ZQSectionedTableView *table, RecordingPage *page,
                                                              const QVariantList &items, bool sectioned)
{
    auto controller = std::make_shared<ZQSectionedTableViewController>();
    if (sectioned)
        controller->setSectioningBlock(sectionsByInitial);
    // The sectioning block is set before this line, so it is already in place when the items
    // arrive.
    controller->setContentItems(items);
    table->setSectionedTableViewController(controller);
    table->setDelegate(page);
    table->setDataSource(page);
    table->reloadData();
    return controller;
}

} // namespace qm::test
