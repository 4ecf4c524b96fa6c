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
class SolidCell : public ZQTableCellView
{
public:
    explicit SolidCell(QColor color, int index) : color(color), index(index) {}
    void drawInRect(QPainter &painter, const QRect &rect, const ZQTableRowState &) override
    {
        painter.fillRect(rect, color);
    }
    QColor color;
    int index;
};

// Another kind of cell, for the by-class look-ups.
class OtherCell : public ZQTableCellView
{
public:
    void drawInRect(QPainter &, const QRect &, const ZQTableRowState &) override {}
};

// Fills its row when the pointer rests over it and records selection rechecks.
class HoverRow : public ZQTableRowView
{
public:
    void drawBackgroundInRect(QPainter &painter, const QRect &rect, const ZQTableRowState &state) override
    {
        if (state.hovered)
            painter.fillRect(rect, QColor(40, 157, 253));
    }
    void recheckSelection(bool selected) override { rechecked.push_back(selected); }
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
        if (sectionHeight)
            sectionHeightKeys.push_back(key);
        return sectionHeight;
    }

    // Delegate.
    std::shared_ptr<ZQTableCellView> tableViewViewForTableColumn(ZQSectionedTableView *, const ZQTableColumn *,
                                                                 int row) override
    {
        viewRows.push_back(row);
        if (otherCells)
            return std::make_shared<OtherCell>();
        return std::make_shared<SolidCell>(cellColor, row);
    }
    std::shared_ptr<ZQTableRowView> tableViewRowViewForRow(ZQSectionedTableView *, int row) override
    {
        rowViewRows.push_back(row);
        return rowView;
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
    std::shared_ptr<ZQTableRowView> tableViewHeaderViewForSection(ZQSectionedTableView *, const QString &key,
                                                                  const QVariantList &content) override
    {
        headerKeys.push_back(key);
        return headerView;
    }
    void doubleClickRow(int itemIndex) override { doubleClicked.push_back(itemIndex); }
    void footerClicked() override { ++footerClicks; }
    QMenu *tableViewMenuForRows(ZQSectionedTableView *, const QList<int> &rows) override
    {
        menuRows.push_back(rows);
        return &pageMenu;
    }

    int plainRows = 0;
    QColor cellColor = Qt::green;
    bool otherCells = false;
    std::optional<double> sectionHeight;
    std::optional<double> itemHeight;
    std::optional<bool> shouldSelect;
    std::shared_ptr<ZQTableRowView> rowView;
    std::shared_ptr<ZQTableRowView> headerView;
    std::vector<int> valueRows, viewRows, rowViewRows, heightRows, shouldSelectRows, doubleClicked;
    std::vector<QString> sectionHeightKeys, headerKeys;
    std::vector<QList<int>> menuRows;
    int footerClicks = 0;
    QMenu pageMenu;
};

// Items grouped by their first letter, in order of appearance.
inline ZQSectionDictionary sectionsByInitial(const QVariantList &items)
{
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
    controller->setContentItems(items);
    table->setSectionedTableViewController(controller);
    table->setDelegate(page);
    table->setDataSource(page);
    table->reloadData();
    return controller;
}

} // namespace qm::test
