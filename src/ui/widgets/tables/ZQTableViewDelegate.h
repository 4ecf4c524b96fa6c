#pragma once
// What a page gives the list tables: its data source and delegate, and the row and cell views
// the table paints. Row views are small objects, not widgets; a cell view is a widget the page
// keeps (one per identifier serves every row) and fills for the row asked for, which the table
// draws in the cell's place: a list of any length makes no widget per row.
//
// An optional callback "not answered" is a std::nullopt or nullptr answer (or the empty default of
// a callback without result); the table then uses its own default. Pages get item indexes in the
// view, row view, height, object value and double-click callbacks once a sectioned-table
// controller is attached, raw table rows everywhere else.

#include "ui/widgets/tables/ZQRowSelectionRechecking.h"
#include "ui/platform/TableRowView.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

class QWidget;
class ZQSectionedTableView;
class ZQTableColumn;

class ZQTableViewDataSource
{
public:
    virtual ~ZQTableViewDataSource() = default;
    // Rows of a table without sectioned-table controller.
    virtual int numberOfRowsInTableView(ZQSectionedTableView *table) { return 0; }
    virtual std::optional<QVariant> tableViewObjectValue(ZQSectionedTableView *table, const ZQTableColumn *column,
                                                         int row)
    {
        return std::nullopt;
    }
    // Height of the header row of the section `key`.
    virtual std::optional<double> tableViewSectionHeightForSection(ZQSectionedTableView *table, const QString &key)
    {
        return std::nullopt;
    }
};

class ZQTableViewDelegate
{
public:
    virtual ~ZQTableViewDelegate() = default;
    // Required of a page once a controller is attached. The page keeps the widget.
    virtual QWidget *tableViewViewForTableColumn(ZQSectionedTableView *table,
                                                                         const ZQTableColumn *column, int row)
    {
        return nullptr;
    }
    virtual std::shared_ptr<qm::ui::TableRowView> tableViewRowViewForRow(ZQSectionedTableView *table, int row)
    {
        return nullptr;
    }
    virtual std::optional<double> tableViewHeightOfRow(ZQSectionedTableView *table, int row) { return std::nullopt; }
    virtual std::optional<bool> tableViewIsGroupRow(ZQSectionedTableView *table, int row) { return std::nullopt; }
    virtual std::optional<bool> tableViewShouldSelectRow(ZQSectionedTableView *table, int row)
    {
        return std::nullopt;
    }
    virtual void tableViewSelectionDidChange(ZQSectionedTableView *table) {}
    virtual void tableViewDidClickTableColumn(ZQSectionedTableView *table, const ZQTableColumn *column) {}

    // Sectioned tables.
    virtual std::shared_ptr<qm::ui::TableRowView> tableViewHeaderViewForSection(ZQSectionedTableView *table,
                                                                          const QString &key,
                                                                          const QVariantList &content)
    {
        return nullptr;
    }
    virtual void doubleClickRow(int itemIndex) {}
    virtual void footerClicked() {}
};
