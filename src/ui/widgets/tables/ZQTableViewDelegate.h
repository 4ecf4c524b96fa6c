#pragma once
// What a page gives the list tables: its data source and delegate, and the row and cell views
// the table paints. Row and cell views are painters, not widgets: the table asks for them while it
// draws the visible rows, so a list of any length makes no widget per row.
//
// An optional callback "not answered" is a std::nullopt or nullptr answer (or the empty default of
// a callback without result); the table then uses its own default. Pages get item indexes in the
// view, row view, height, object value and double-click callbacks once a sectioned-table
// controller is attached, raw table rows everywhere else.

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

class QPainter;
class QRect;
class ZQSectionedTableView;
class ZQTableColumn;

// How a row is shown right now.
struct ZQTableRowState
{
    int row = -1;
    bool selected = false;
    bool hovered = false;  // the pointer rests over the row
    bool focused = false;  // the table has the keyboard focus in the active window
    bool groupRow = false; // a section header
    bool footer = false;
};

// A full-width row: its background, selection and hover fill (and, for header and footer rows,
// its whole content).
class ZQTableRowView
{
public:
    virtual ~ZQTableRowView() = default;
    // Background, then the selection fill when the row is selected.
    virtual void drawRow(QPainter &painter, const QRect &rect, const ZQTableRowState &state);
    virtual void drawBackgroundInRect(QPainter &painter, const QRect &rect, const ZQTableRowState &state) {}
    virtual void drawSelectionInRect(QPainter &painter, const QRect &rect, const ZQTableRowState &state) {}
    // Called on the row views that exist after a reload that kept the selection.
    virtual void recheckSelection(bool selected) {}
};

// One cell: draws the item the page filled it with.
class ZQTableCellView
{
public:
    virtual ~ZQTableCellView() = default;
    virtual QString identifier() const { return QString(); }
    virtual void drawInRect(QPainter &painter, const QRect &rect, const ZQTableRowState &state) = 0;
};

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
    // Required of a page once a controller is attached.
    virtual std::shared_ptr<ZQTableCellView> tableViewViewForTableColumn(ZQSectionedTableView *table,
                                                                         const ZQTableColumn *column, int row)
    {
        return nullptr;
    }
    virtual std::shared_ptr<ZQTableRowView> tableViewRowViewForRow(ZQSectionedTableView *table, int row)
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
    virtual std::shared_ptr<ZQTableRowView> tableViewHeaderViewForSection(ZQSectionedTableView *table,
                                                                          const QString &key,
                                                                          const QVariantList &content)
    {
        return nullptr;
    }
    virtual void doubleClickRow(int itemIndex) {}
    virtual void footerClicked() {}
};
