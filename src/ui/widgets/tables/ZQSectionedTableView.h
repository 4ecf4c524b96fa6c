#pragma once
// The table under every list page: Qt's model/view with one model over the page's callbacks and
// one item delegate that draws the page's cell views over the page's row views (kept by a
// qm::ui::TableRowViewHost, which also gives them the pointer's entering and leaving). With a
// ZQSectionedTableViewController attached, the controller answers the row callbacks in front of
// the page (through the two proxies) and the page sees item indexes, header rows and the footer.

#include "ui/widgets/tables/ZQTableColumn.h"
#include "ui/widgets/tables/ZQTableViewDelegate.h"

#include <QColor>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QTableView>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class ZQSectionedTableView;
class ZQSectionedTableViewController;
class ZQSectionedTableModel;

// Hands the table's data-source questions to the controller when it answers them, else to the
// page's data source.
class ZQSectionedTableViewDataSourceProxy
{
public:
    explicit ZQSectionedTableViewDataSourceProxy(ZQSectionedTableView *table) : m_table(table) {}

    std::shared_ptr<ZQSectionedTableViewController> tableViewController() const { return m_controller.lock(); }
    void setTableViewController(const std::shared_ptr<ZQSectionedTableViewController> &c) { m_controller = c; }
    ZQTableViewDataSource *tableViewDataSource() const { return m_dataSource; }
    void setTableViewDataSource(ZQTableViewDataSource *dataSource) { m_dataSource = dataSource; }

    int numberOfRowsInTableView() const;
    QVariant tableViewObjectValue(const ZQTableColumn *column, int row) const;

private:
    ZQSectionedTableView *m_table;
    std::weak_ptr<ZQSectionedTableViewController> m_controller;
    ZQTableViewDataSource *m_dataSource = nullptr;
};

// The same for the delegate's questions.
class ZQSectionedTableViewDelegateProxy
{
public:
    explicit ZQSectionedTableViewDelegateProxy(ZQSectionedTableView *table) : m_table(table) {}

    std::shared_ptr<ZQSectionedTableViewController> tableViewController() const { return m_controller.lock(); }
    void setTableViewController(const std::shared_ptr<ZQSectionedTableViewController> &c) { m_controller = c; }
    ZQTableViewDelegate *tableViewDelegate() const { return m_delegate; }
    void setTableViewDelegate(ZQTableViewDelegate *delegate) { m_delegate = delegate; }

    QWidget *tableViewViewForTableColumn(const ZQTableColumn *column, int row) const;
    std::shared_ptr<qm::ui::TableRowView> tableViewRowViewForRow(int row) const;
    double tableViewHeightOfRow(int row) const;
    bool tableViewIsGroupRow(int row) const;
    // Not answered: the row may be selected.
    bool tableViewShouldSelectRow(int row) const;
    std::optional<bool> tableViewShouldSelectRowAnswer(int row) const;
    void tableViewSelectionDidChange() const;
    void tableViewDidClickTableColumn(const ZQTableColumn *column) const;

private:
    ZQSectionedTableView *m_table;
    std::weak_ptr<ZQSectionedTableViewController> m_controller;
    ZQTableViewDelegate *m_delegate = nullptr;
};

class ZQSectionedTableView : public QTableView
{
    Q_OBJECT
public:
    using Action = std::function<void(ZQSectionedTableView *table)>;
    using RowViewFactory = std::function<std::shared_ptr<qm::ui::TableRowView>()>;

    explicit ZQSectionedTableView(QWidget *parent = nullptr);
    ~ZQSectionedTableView() override;

    // Columns. Without any, the table has one column without a ZQTableColumn (callbacks get null).
    ZQTableColumn *addTableColumn(const QString &identifier, const QString &title, int width = 100);
    int numberOfColumns() const { return int(m_columns.size()); }
    ZQTableColumn *tableColumn(int index) const;
    ZQTableColumn *tableColumnWithIdentifier(const QString &identifier) const;

    // The page's data source and delegate; not owned, cleared by the page before it goes.
    void setDataSource(ZQTableViewDataSource *dataSource);
    ZQSectionedTableViewDataSourceProxy *dataSource() const { return m_dataSourceProxy.get(); }
    void setDelegate(ZQTableViewDelegate *delegate);
    ZQSectionedTableViewDelegateProxy *delegate() const { return m_delegateProxy.get(); }
    ZQTableViewDataSource *trueDataSource() const { return m_dataSourceProxy->tableViewDataSource(); }
    ZQTableViewDelegate *trueDelegate() const { return m_delegateProxy->tableViewDelegate(); }

    std::shared_ptr<ZQSectionedTableViewController> sectionedTableViewController() const { return m_controller; }
    // Also makes the controller's doubleClick the double action.
    void setSectionedTableViewController(std::shared_ptr<ZQSectionedTableViewController> controller);
    std::shared_ptr<qm::ui::TableRowView> tableViewFooter() const { return m_footer; }
    void setTableViewFooter(std::shared_ptr<qm::ui::TableRowView> footer) { m_footer = std::move(footer); }

    bool isGroupRow(int row) const { return m_delegateProxy->tableViewIsGroupRow(row); }
    bool isFooterView(int row) const { return m_footer && row >= 0 && row + 1 == numberOfRows(); }
    // The selected row as item index (unchanged without controller or without selection).
    int correctedSelectedRow() const;

    // Asks the page (or controller) again for the rows; keeps the selected rows that still exist.
    void reloadData();
    int numberOfRows() const { return m_rowCount; }
    // The row selected last (-1: none).
    int selectedRow() const;
    QList<int> selectedRowIndexes() const;
    bool isRowSelected(int row) const;
    void selectRowIndexes(const QList<int> &rows, bool byExtendingSelection);
    void deselectAll();
    // The row of the last mouse press (-1 when it was below the rows).
    int clickedRow() const { return m_clickedRow; }
    int rowAtPoint(const QPoint &viewportPos) const;
    QRect rectOfRow(int row) const;

    // The standard row height; rowHeight(row) is the height a row has.
    virtual double rowHeight() const { return m_rowHeight; }
    using QTableView::rowHeight;
    void setRowHeight(double height);
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);

    // Row background images, used in turn; none: no row images.
    QList<QImage> customAlternatingBackgroundImages() const { return m_backgroundImages; }
    void setCustomAlternatingBackgroundImages(const QList<QImage> &images);

    Action doubleAction() const { return m_doubleAction; }
    void setDoubleAction(Action action) { m_doubleAction = std::move(action); }
    // The table's own menu (not owned).
    QMenu *menu() const { return m_menu; }
    void setMenu(QMenu *menu) { m_menu = menu; }
    // The menu for a request at a point of the viewport; `rightMouseDown` for a right press (else a
    // keyboard request).
    virtual QMenu *menuForEvent(const QPoint &viewportPos, bool rightMouseDown);

    void registerRowViewForIdentifier(const QString &identifier, RowViewFactory factory);
    std::shared_ptr<qm::ui::TableRowView> makeRowViewWithIdentifier(const QString &identifier) const;
    // The row view shown for a row, asked for when `makeIfNecessary` and none exists yet.
    std::shared_ptr<qm::ui::TableRowView> rowViewAtRow(int row, bool makeIfNecessary);
    // Row views of the rows on screen (none is made).
    void enumerateAvailableRowViews(const std::function<void(qm::ui::TableRowView &view)> &block) const;
    qm::ui::TableRowViewHost *rowViewHost() const { return m_rowHost; }
    // The page's cell view for a column index and row (filled for that row).
    QWidget *viewAtColumn(int column, int row) const;

    // Sends a button data cell's action for the row (what a click in the cell does).
    void performClickOnDataCell(int column, int row);

    // Rows drawn by the columns' data cells in a table without controller (the page gives no cell
    // view): the selection look of the table itself. Focused: the table has the keyboard focus in the active window.
    bool isFocusedForDrawing() const;
    // Selected rows in `clip`: a rounded gradient box inset 1 by 4 points.
    virtual void highlightSelectionInClipRect(QPainter &painter, const QRect &clip);
    // Before a selected row's cells: (33, 34, 35) when focused, red when not.
    virtual void drawRow(QPainter &painter, int row, const QRect &clip);

protected:
    // Drawn behind the rows: the row background images.
    virtual void drawGridInClipRect(QPainter &painter, const QRect &clip);
    // The dark lists made in code: "listItem_bg" behind every row on (33, 34, 35).
    void applyDarkListLook();
    // Header views draw the columns' header cells and report clicks on them to the delegate.
    void installHeaderView(class ZQTableHeaderView *header);
    // Images over the rows in turn from the first row in `clip` down to its bottom edge, past the
    // last row at the table's row height.
    void drawRowBackgroundImages(QPainter &painter, const QRect &clip, const QList<QImage> &images);
    // Return and Enter: the double action, when there is one.
    void insertNewline();
    // The header cell new columns get.
    virtual std::shared_ptr<ZQTableHeaderCell> makeHeaderCell(const QString &title) const;

    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    // Keyboard movement steps over header rows (they cannot be selected) and stays put when only
    // headers lie that way.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event = nullptr) const override;

private:
    friend class ZQSectionedTableModel;
    void applyRowHeights();
    void applyColumnWidths();

    std::unique_ptr<ZQSectionedTableViewDataSourceProxy> m_dataSourceProxy;
    std::unique_ptr<ZQSectionedTableViewDelegateProxy> m_delegateProxy;
    std::shared_ptr<ZQSectionedTableViewController> m_controller;
    std::shared_ptr<qm::ui::TableRowView> m_footer;
    std::vector<std::unique_ptr<ZQTableColumn>> m_columns;
    ZQSectionedTableModel *m_model = nullptr;
    std::map<QString, RowViewFactory> m_rowViewFactories;
    qm::ui::TableRowViewHost *m_rowHost = nullptr;
    Action m_doubleAction;
    QPointer<QMenu> m_menu;
    QList<QImage> m_backgroundImages;
    QColor m_backgroundColor;
    double m_rowHeight = 17;
    int m_rowCount = 0;
    int m_clickedRow = -1;
    bool m_restoringSelection = false;
};
