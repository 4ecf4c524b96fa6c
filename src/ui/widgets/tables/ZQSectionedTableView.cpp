/*
 * Shows a list whose rows, cells and heights come from callbacks, and adapts selection, clicks,
 * keyboard movement and painting to header and footer rows. Questions about rows pass through two
 * proxies, which ask an attached controller first and the page second, while questions and news
 * about selection and header clicks go straight to the page. The row count is fetched in
 * reloadData() and cached; the model, the painting and the range checks work from that number, so
 * a new data source, delegate or controller shows its rows after the next reloadData(). Painting
 * goes from back to front: row background images, then the row view or selection look, then the
 * cell.
 */
#include "ui/widgets/tables/ZQSectionedTableView.h"

#include "ui/platform/ShownText.h"

#include "ui/platform/Color.h"
#include "ui/platform/Images.h"
#include "ui/widgets/tables/ZQMusicItemsTableHeaderView.h"
#include "ui/widgets/tables/ZQSectionedTableViewController.h"
#include "ui/widgets/tables/ZQTableSectionView.h"

#include <QAbstractTableModel>
#include <QContextMenuEvent>
#include <QCursor>
#include <QHeaderView>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <cmath>

// ---- proxies: the controller first, then the page

int ZQSectionedTableViewDataSourceProxy::numberOfRowsInTableView() const
{
    // The proxy holds the controller weakly; the locked pointer keeps it alive for the length of
    // the call. Once the controller is gone the lock gives null and the page is asked instead.
    if (auto controller = tableViewController())
        return controller->numberOfRowsInTableView(m_table);
    return m_dataSource ? m_dataSource->numberOfRowsInTableView(m_table) : 0;
}

QVariant ZQSectionedTableViewDataSourceProxy::tableViewObjectValue(const ZQTableColumn *column, int row) const
{
    if (auto controller = tableViewController())
        return controller->tableViewObjectValue(m_table, column, row);
    // The page may decline to answer, which shows as an empty value, the same as having no data
    // source.
    return m_dataSource ? m_dataSource->tableViewObjectValue(m_table, column, row).value_or(QVariant()) : QVariant();
}

QWidget *ZQSectionedTableViewDelegateProxy::tableViewViewForTableColumn(
    const ZQTableColumn *column, int row) const
{
    if (auto controller = tableViewController())
        return controller->tableViewViewForTableColumn(m_table, column, row);
    return m_delegate ? m_delegate->tableViewViewForTableColumn(m_table, column, row) : nullptr;
}

std::shared_ptr<qm::ui::TableRowView> ZQSectionedTableViewDelegateProxy::tableViewRowViewForRow(int row) const
{
    if (auto controller = tableViewController())
        return controller->tableViewRowViewForRow(m_table, row);
    return m_delegate ? m_delegate->tableViewRowViewForRow(m_table, row) : nullptr;
}

// Three sources in order: the controller, whose answer is final, then the page's optional answer,
// then the table's standard height. With a standard height of 17 and a page that answers 30 for
// row 0 alone, row 0 gets 30 and the others 17.
double ZQSectionedTableViewDelegateProxy::tableViewHeightOfRow(int row) const
{
    if (auto controller = tableViewController())
        return controller->tableViewHeightOfRow(m_table, row);
    if (m_delegate) {
        if (auto height = m_delegate->tableViewHeightOfRow(m_table, row))
            return *height;
    }
    return m_table->rowHeight();
}

bool ZQSectionedTableViewDelegateProxy::tableViewIsGroupRow(int row) const
{
    if (auto controller = tableViewController())
        return controller->tableViewIsGroupRow(m_table, row);
    return m_delegate ? m_delegate->tableViewIsGroupRow(m_table, row).value_or(false) : false;
}

// Skips the controller, so the page receives the table's row number here, not an item index. An
// empty result means that there is no delegate or that it gave no answer, which lets a caller tell
// "no opinion" from "yes".
std::optional<bool> ZQSectionedTableViewDelegateProxy::tableViewShouldSelectRowAnswer(int row) const
{
    return m_delegate ? m_delegate->tableViewShouldSelectRow(m_table, row) : std::nullopt;
}

bool ZQSectionedTableViewDelegateProxy::tableViewShouldSelectRow(int row) const
{
    return tableViewShouldSelectRowAnswer(row).value_or(true);
}

void ZQSectionedTableViewDelegateProxy::tableViewSelectionDidChange() const
{
    if (m_delegate)
        m_delegate->tableViewSelectionDidChange(m_table);
}

void ZQSectionedTableViewDelegateProxy::tableViewDidClickTableColumn(const ZQTableColumn *column) const
{
    if (m_delegate)
        m_delegate->tableViewDidClickTableColumn(m_table, column);
}

// ---- the model over the callbacks

class ZQSectionedTableModel : public QAbstractTableModel
{
public:
    explicit ZQSectionedTableModel(ZQSectionedTableView *table) : QAbstractTableModel(table), m_table(table) {}

    // The recount has to run between the begin and end calls: views drop what they know about the
    // old rows before the count changes and read the new one afterwards. A count changed outside a
    // reset would leave headers and selection with rows the model no longer has.
    void reset(const std::function<void()> &recount)
    {
        beginResetModel();
        recount();
        endResetModel();
    }
    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        // Returns the cached count instead of asking the page, so it stays the same between two
        // reloads even if the page's content has already changed. The table is flat, so a valid
        // parent has no children.
        return parent.isValid() ? 0 : m_table->m_rowCount;
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        // At least one column is reported, because without a column there would be no cells to
        // paint and the rows could not appear.
        return parent.isValid() ? 0 : std::max(1, m_table->numberOfColumns());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return QVariant();
        // A view-based cell names what it shows for assistive tools.
        if (role == Qt::AccessibleTextRole) {
            if (m_table->isGroupRow(index.row()) || m_table->isFooterView(index.row()))
                return QVariant();
            // The cell view is requested for this very cell just before its text is read, since
            // the text has to belong to this row.
            return qm::ui::shownTextWithin(m_table->viewAtColumn(index.column(), index.row()));
        }
        if (role != Qt::DisplayRole)
            return QVariant();
        // Goes through the proxy, so an attached controller sees the request before the page does.
        // The column is null in a table without columns.
        return m_table->dataSource()->tableViewObjectValue(m_table->tableColumn(index.column()), index.row());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
            if (ZQTableColumn *column = m_table->tableColumn(section))
                return column->title();
        }
        return QVariant();
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        // Header rows cannot be selected.
        if (m_table->isGroupRow(index.row()))
            return Qt::ItemIsEnabled;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    }
    // Resets without a recount: the rows stay as they are and only the set of columns is new. Like
    // any model reset it also drops the selection.
    void columnsChanged()
    {
        beginResetModel();
        endResetModel();
    }

private:
    ZQSectionedTableView *m_table;
};

// ---- the item delegate: cells of item rows

namespace {

// Row views behind every cell (their host paints them); header and footer rows are row views
// only; other cells are the page's cell views, else the column's data cell.
class ZQSectionedTableItemDelegate : public qm::ui::TableItemDelegate
{
public:
    // The provider ignores its column and row arguments and hands over m_cell, which paint() has
    // set for the cell being drawn. It captures this, so it depends on the delegate that owns it.
    ZQSectionedTableItemDelegate(ZQSectionedTableView *table, qm::ui::TableRowViewHost *host)
        : qm::ui::TableItemDelegate(host, table), m_table(table), m_host(host)
    {
        // The page fills its cell once per drawing: paint() asks, the base draws what it got.
        setCellViewProvider([this](int, int) { return m_cell; });
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int row = index.row();
        // Header and footer rows are handled first and return early, so the page is not asked for
        // cell views in them. The row view is painted once for each cell, with that cell's
        // rectangle.
        if (m_table->isGroupRow(row) || m_table->isFooterView(row)) {
            m_host->paintRow(*painter, row, option.rect);
            return;
        }
        if (QWidget *cell = m_table->viewAtColumn(index.column(), row)) {
            // m_cell is set just for the base class call and cleared right after it, so no pointer
            // to a page's widget is kept between drawings.
            m_cell = cell;
            qm::ui::TableItemDelegate::paint(painter, option, index);
            m_cell = nullptr;
            return;
        }
        // The selection test comes first because it is cheap, while isCellBasedRow() may ask the
        // page for a view in each column.
        if (m_table->isRowSelected(row) && isCellBasedRow(row)) {
            painter->save();
            // The selection look is computed for the whole row, but this call paints a single
            // cell. The clip keeps it from covering neighbouring cells that are already drawn.
            painter->setClipRect(option.rect, Qt::IntersectClip);
            m_table->highlightSelectionInClipRect(*painter, option.rect);
            m_table->drawRow(*painter, row, option.rect);
            painter->restore();
        } else {
            m_host->paintRow(*painter, row, option.rect);
        }
        // Reached when the page gave no view for this cell. A missing column or data cell is
        // covered by a temporary default data cell, so the value is still drawn.
        ZQTableColumn *column = m_table->tableColumn(index.column());
        const QVariant value = index.data(Qt::DisplayRole);
        painter->save();
        if (column && column->dataCell())
            column->dataCell()->drawWithFrame(*painter, option.rect, value);
        else
            ZQTableDataCell().drawWithFrame(*painter, option.rect, value);
        painter->restore();
    }

    // Gives the standard height even for rows with a height of their own; applyRowHeights() sets
    // those on the vertical header. The fallback width of 100 equals the default width of
    // addTableColumn().
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        ZQTableColumn *column = m_table->tableColumn(index.column());
        return QSize(column ? column->width() : 100, int(std::lround(m_table->rowHeight())));
    }

    bool editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &,
                     const QModelIndex &index) override
    {
        // Acts on the release of the left button. Returning false leaves every other event
        // unhandled here, and returning true reports the click as consumed.
        if (event->type() != QEvent::MouseButtonRelease ||
            static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
            return false;
        ZQTableColumn *column = m_table->tableColumn(index.column());
        // A cell counts as a button when its data cell is what the user sees: header rows, footer
        // rows and cells covered by a page's view are excluded, even if the column has a button
        // data cell.
        if (!column || !column->dataCell() || !column->dataCell()->isButton() || m_table->isGroupRow(index.row()) ||
            m_table->isFooterView(index.row()) || m_table->viewAtColumn(index.column(), index.row()))
            return false;
        m_table->performClickOnDataCell(index.column(), index.row());
        return true;
    }

private:
    // A row of a table without controller for which the page gives no cell view at all: drawn like
    // a row of a cell-based table.
    bool isCellBasedRow(int row) const
    {
        if (m_table->sectionedTableViewController())
            return false;
        // The lower bound of 1 makes a table without columns ask once, with a null column, in step
        // with the model's column count. A single view in any column is enough to make the row
        // view-based.
        for (int column = 0; column < std::max(1, m_table->numberOfColumns()); ++column) {
            if (m_table->viewAtColumn(column, row))
                return false;
        }
        return true;
    }

    ZQSectionedTableView *m_table;
    qm::ui::TableRowViewHost *m_host;
    mutable QWidget *m_cell = nullptr;
};

} // namespace

// ---- the table

ZQSectionedTableView::ZQSectionedTableView(QWidget *parent)
    : QTableView(parent), m_dataSourceProxy(std::make_unique<ZQSectionedTableViewDataSourceProxy>(this)),
      m_delegateProxy(std::make_unique<ZQSectionedTableViewDelegateProxy>(this))
{
    // The order matters: both proxies already exist from the initializer list because the model
    // and the row host call them, the host must exist before the item delegate that stores it, and
    // setModel() creates the selection model connected further down.
    m_model = new ZQSectionedTableModel(this);
    setModel(m_model);
    m_rowHost = new qm::ui::TableRowViewHost(
        this, [this](int row) { return m_delegateProxy->tableViewRowViewForRow(row); });
    setItemDelegate(new ZQSectionedTableItemDelegate(this, m_rowHost));
    installHeaderView(new ZQTableHeaderView(this));
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setShowGrid(false);
    setWordWrap(false);
    // rowHeight() is virtual, but during construction this class's version runs. A subclass's
    // height takes effect when the heights are next applied, for example in reloadData().
    setRowHeight(m_rowHeight);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // reloadData() sets this flag while it puts back an unchanged selection, so the page does
        // not hear of a change that did not happen.
        if (!m_restoringSelection)
            m_delegateProxy->tableViewSelectionDidChange();
    });
    // What loading from the interface file did: the default header row, a white background.
    registerRowViewForIdentifier(QString::fromLatin1(kSectionedTableViewSection),
                                 [] { return std::make_shared<ZQTableSectionView>(); });
    setBackgroundColor(Qt::white);
}

ZQSectionedTableView::~ZQSectionedTableView() = default;

ZQTableColumn *ZQSectionedTableView::addTableColumn(const QString &identifier, const QString &title, int width)
{
    // The table owns the column. Since each one is held by its own pointer, the address returned
    // here stays valid when later additions make the vector move its contents.
    m_columns.push_back(std::make_unique<ZQTableColumn>(identifier, makeHeaderCell(title), width));
    m_model->columnsChanged();
    // The new section starts at the header's default size, so the stored widths are pushed again
    // once the model has announced the column.
    applyColumnWidths();
    applyRowHeights();
    return m_columns.back().get();
}

std::shared_ptr<ZQTableHeaderCell> ZQSectionedTableView::makeHeaderCell(const QString &title) const
{
    return std::make_shared<ZQTableHeaderCell>(title);
}

ZQTableColumn *ZQSectionedTableView::tableColumn(int index) const
{
    // Gives null for any index out of range, including column 0 of a table without columns.
    // Callers rely on this instead of checking the index themselves.
    return index >= 0 && size_t(index) < m_columns.size() ? m_columns[size_t(index)].get() : nullptr;
}

ZQTableColumn *ZQSectionedTableView::tableColumnWithIdentifier(const QString &identifier) const
{
    // With duplicate identifiers the column added first is found.
    for (const auto &column : m_columns) {
        if (column->identifier() == identifier)
            return column.get();
    }
    return nullptr;
}

void ZQSectionedTableView::applyColumnWidths()
{
    for (size_t i = 0; i < m_columns.size(); ++i)
        horizontalHeader()->resizeSection(int(i), m_columns[i]->width());
}

void ZQSectionedTableView::setDataSource(ZQTableViewDataSource *dataSource)
{
    m_dataSourceProxy->setTableViewDataSource(dataSource);
}

void ZQSectionedTableView::setDelegate(ZQTableViewDelegate *delegate)
{
    m_delegateProxy->setTableViewDelegate(delegate);
}

// The table shares ownership of the controller, while the proxies and the double action hold it
// weakly. The rows are not reloaded here. Passing null detaches the proxies but leaves the double
// action in place; an action made here does nothing once its controller is gone.
void ZQSectionedTableView::setSectionedTableViewController(std::shared_ptr<ZQSectionedTableViewController> controller)
{
    m_controller = std::move(controller);
    if (m_controller)
        m_controller->setSectionedTableView(this);
    m_dataSourceProxy->setTableViewController(m_controller);
    m_delegateProxy->setTableViewController(m_controller);
    std::weak_ptr<ZQSectionedTableViewController> weak = m_controller;
    if (m_controller) {
        m_doubleAction = [weak](ZQSectionedTableView *) {
            if (auto c = weak.lock())
                c->doubleClick();
        };
    }
}

int ZQSectionedTableView::correctedSelectedRow() const
{
    const int row = selectedRow();
    if (row < 0 || !m_controller)
        return row;
    return m_controller->correctedRow(row);
}

void ZQSectionedTableView::reloadData()
{
    // The selection has to be read before the reset, which clears it. The row numbers are kept,
    // not the items: if the page inserts an item above, the same number then selects a different
    // item.
    const QList<int> selected = selectedRowIndexes();
    // A negative answer is taken as no rows, so the loops and range checks below can rely on a
    // count of 0 or more.
    m_model->reset([this] { m_rowCount = std::max(0, m_dataSourceProxy->numberOfRowsInTableView()); });
    applyColumnWidths();
    applyRowHeights();
    QList<int> kept;
    for (int row : selected) {
        if (row < m_rowCount)
            kept.append(row);
    }
    // Giving back the rows the reset took is no change of selection for the page; losing rows is.
    m_restoringSelection = kept.size() == selected.size();
    selectRowIndexes(kept, false);
    m_restoringSelection = false;
    // The explicit call is needed when no selected row survives: the reset has silently emptied
    // the selection, so selecting nothing again raises no signal.
    if (kept.size() != selected.size())
        m_delegateProxy->tableViewSelectionDidChange();
    m_rowHost->retile();
    viewport()->update();
}

void ZQSectionedTableView::setRowHeight(double height)
{
    m_rowHeight = height;
    applyRowHeights();
}

void ZQSectionedTableView::applyRowHeights()
{
    // Heights may be fractional but header sections are whole pixels, so 17.4 becomes 17 and 17.5
    // becomes 18.
    const int standard = int(std::lround(rowHeight()));
    QHeaderView *rows = verticalHeader();
    rows->setDefaultSectionSize(standard);
    for (int row = 0; row < m_rowCount; ++row) {
        // Every row is asked for its height on each pass, so the callback should be cheap.
        // Sections that already have the right size are left alone, which spares the header
        // needless resize work.
        const int height = int(std::lround(m_delegateProxy->tableViewHeightOfRow(row)));
        if (height != rows->sectionSize(row))
            rows->resizeSection(row, height);
    }
}

void ZQSectionedTableView::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color;
    QPalette palette = viewport()->palette();
    // Both roles get the colour so that the fill is the same whichever of them the viewport uses.
    // Qt fills the viewport before the paint event, so the row images land on top of the colour.
    palette.setColor(QPalette::Base, color);
    palette.setColor(QPalette::Window, color);
    viewport()->setPalette(palette);
    viewport()->setAutoFillBackground(true);
    viewport()->update();
}

int ZQSectionedTableView::selectedRow() const
{
    // The current row counts only while it is selected. If rows 1, 3 and 7 are selected and row 3
    // is then deselected by a click, the current index is still on 3, so the result falls back to
    // the highest selected row, 7.
    const QModelIndex current = selectionModel()->currentIndex();
    if (current.isValid() && selectionModel()->isRowSelected(current.row(), QModelIndex()))
        return current.row();
    const QList<int> rows = selectedRowIndexes();
    return rows.isEmpty() ? -1 : rows.last();
}

QList<int> ZQSectionedTableView::selectedRowIndexes() const
{
    QList<int> rows;
    for (const QModelIndex &index : selectionModel()->selectedRows())
        rows.append(index.row());
    // Qt gives the selected rows in no promised order. selectedRow() takes the last entry as the
    // highest row, and reloadData() passes the rows on in this order.
    std::sort(rows.begin(), rows.end());
    return rows;
}

bool ZQSectionedTableView::isRowSelected(int row) const
{
    return row >= 0 && row < m_rowCount && selectionModel()->isRowSelected(row, QModelIndex());
}

// Rows out of range and header rows are skipped silently. An empty list clears the selection,
// unless it is being extended, in which case nothing changes.
void ZQSectionedTableView::selectRowIndexes(const QList<int> &rows, bool byExtendingSelection)
{
    QItemSelection selection;
    const int lastColumn = m_model->columnCount() - 1;
    for (int row : rows) {
        if (row >= 0 && row < m_rowCount && !isGroupRow(row))
            selection.select(m_model->index(row, 0), m_model->index(row, lastColumn));
    }
    auto flags = byExtendingSelection ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect;
    selectionModel()->select(selection, flags | QItemSelectionModel::Rows);
    // Moves the current index to the last accepted row without touching the selection, so
    // selectedRow() then reports that row: for the list 4, 2 it gives 2.
    if (!selection.isEmpty())
        selectionModel()->setCurrentIndex(selection.last().topLeft(), QItemSelectionModel::NoUpdate);
    viewport()->update();
}

void ZQSectionedTableView::deselectAll()
{
    // The current index stays where it was, but as it is no longer selected, selectedRow() gives
    // -1.
    selectionModel()->clearSelection();
}

int ZQSectionedTableView::rowAtPoint(const QPoint &viewportPos) const
{
    // Only the vertical position counts, so a point to the right of the last column still hits its
    // row. Below the last row the result is -1.
    return rowAt(viewportPos.y());
}

QRect ZQSectionedTableView::rectOfRow(int row) const
{
    // In viewport coordinates and at least as wide as the viewport, so row drawing covers the full
    // line even when the columns are narrower.
    return QRect(0, rowViewportPosition(row), std::max(viewport()->width(), horizontalHeader()->length()),
                 rowHeight(row));
}

QMenu *ZQSectionedTableView::menuForEvent(const QPoint &, bool)
{
    // The menu is held by a guarded pointer: if its owner has deleted it, this gives null and
    // contextMenuEvent() shows nothing.
    return m_menu;
}

void ZQSectionedTableView::registerRowViewForIdentifier(const QString &identifier, RowViewFactory factory)
{
    m_rowViewFactories[identifier] = std::move(factory);
}

std::shared_ptr<qm::ui::TableRowView> ZQSectionedTableView::makeRowViewWithIdentifier(const QString &identifier) const
{
    const auto it = m_rowViewFactories.find(identifier);
    // Gives null for an unknown identifier and for one registered with an empty factory, since
    // calling an empty function would throw.
    return it != m_rowViewFactories.end() && it->second ? it->second() : nullptr;
}

std::shared_ptr<qm::ui::TableRowView> ZQSectionedTableView::rowViewAtRow(int row, bool makeIfNecessary)
{
    return m_rowHost->rowViewAtRow(row, makeIfNecessary);
}

void ZQSectionedTableView::enumerateAvailableRowViews(
    const std::function<void(qm::ui::TableRowView &view)> &block) const
{
    m_rowHost->enumerateAvailableRowViews(block);
}

QWidget *ZQSectionedTableView::viewAtColumn(int column, int row) const
{
    // The page is never asked about a row outside the cached count. The column is not checked
    // here: one out of range reaches the page as null.
    if (row < 0 || row >= m_rowCount)
        return nullptr;
    return m_delegateProxy->tableViewViewForTableColumn(tableColumn(column), row);
}

void ZQSectionedTableView::performClickOnDataCell(int column, int row)
{
    ZQTableColumn *tc = tableColumn(column);
    if (!tc || !tc->dataCell())
        return;
    // Set before the action runs, so that the action can read clickedRow(), also when the click
    // comes from code and no mouse press has set the row.
    m_clickedRow = row;
    if (auto action = tc->dataCell()->action())
        action(this);
}

void ZQSectionedTableView::installHeaderView(ZQTableHeaderView *header)
{
    setHorizontalHeader(header);
    // Header and footer rows are drawn behind the cells: the columns reach the right edge.
    header->setStretchLastSection(true);
    // The connection belongs to this one header, so each replacement has to come through here;
    // otherwise clicks on it would not reach the delegate. A new header also knows no widths,
    // hence the call below.
    connect(header, &QHeaderView::sectionClicked, this,
            [this](int logical) { m_delegateProxy->tableViewDidClickTableColumn(tableColumn(logical)); });
    applyColumnWidths();
}

void ZQSectionedTableView::applyDarkListLook()
{
    const QImage image = qm::ui::imageNamed(QStringLiteral("listItem_bg"));
    setCustomAlternatingBackgroundImages({image, image});
    setBackgroundColor(qm::ui::darkListColor());
}

void ZQSectionedTableView::setCustomAlternatingBackgroundImages(const QList<QImage> &images)
{
    m_backgroundImages = images;
    viewport()->update();
}

void ZQSectionedTableView::drawGridInClipRect(QPainter &painter, const QRect &clip)
{
    drawRowBackgroundImages(painter, clip, m_backgroundImages);
}

void ZQSectionedTableView::drawRowBackgroundImages(QPainter &painter, const QRect &clip, const QList<QImage> &images)
{
    if (images.isEmpty())
        return;
    // At least 1, because this value is a divisor below and also the step past the last row: with
    // 0 the division would fail and the loop would not end.
    const int standard = std::max(1, int(std::lround(rowHeight())));
    int row = rowAt(clip.top());
    int y = 0;
    if (row >= 0) {
        // The start is the top of the row, which may lie above the clip, so an image is drawn
        // whole and not shifted to the clip's edge.
        y = rowViewportPosition(row);
    } else if (m_rowCount == 0 || clip.top() < rowViewportPosition(0)) {
        row = 0;
        y = -verticalOffset();
    } else {
        // Below the last row: the images go on at the table's row height, in turn with the rows.
        const int last = m_rowCount - 1;
        const int end = rowViewportPosition(last) + rowHeight(last);
        // Whole rows are skipped to keep the turn of the images. With three rows of 20 ending at
        // 60 and a clip starting at 130, skipped is 70 / 20 = 3, so drawing starts with row 6 at y
        // 120, and with two images that is the first one.
        const int skipped = std::max(0, (clip.top() - end) / standard);
        row = m_rowCount + skipped;
        y = end + skipped * standard;
    }
    const int width = std::max(viewport()->width(), horizontalHeader()->length());
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(1.0);
    for (; y <= clip.bottom(); ++row) {
        // Real rows use their own height and the rows imagined below them the standard one. A row
        // of height 0 draws nothing but still takes its turn in the images.
        const int height = row < m_rowCount ? rowHeight(row) : standard;
        if (height > 0)
            painter.drawImage(QRect(0, y, width, height), images[row % images.size()]);
        y += height;
    }
    painter.restore();
}

bool ZQSectionedTableView::isFocusedForDrawing() const
{
    return hasFocus() && window() && window()->isActiveWindow();
}

void ZQSectionedTableView::highlightSelectionInClipRect(QPainter &painter, const QRect &clip)
{
    const bool focused = isFocusedForDrawing();
    const QColor start = focused ? QColor(62, 133, 197) : QColor(190, 190, 190);
    const QColor end = focused ? QColor(48, 95, 152) : QColor(150, 150, 150);
    // rowAt() gives -1 outside the rows, which becomes the first row at the top and the last row
    // at the bottom. In an empty table the range is 0 to -1 and the loop does not run.
    const int first = std::max(0, rowAt(clip.top()));
    const int lastRow = rowAt(clip.bottom());
    const int last = lastRow < 0 ? m_rowCount - 1 : lastRow;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (int row = first; row <= last; ++row) {
        if (!isRowSelected(row))
            continue;
        // A row 24 high and 300 wide gets a box 16 high and 298 wide.
        const QRectF box = QRectF(rectOfRow(row)).adjusted(1, 4, -1, -4);
        QPainterPath path;
        path.addRoundedRect(box, 4, 4);
        painter.setPen(QPen(end, 2));
        // The outline is drawn before the fill: the pen is 2 wide and centred on the path, so the
        // gradient covers its inner half and about one pixel of border remains.
        painter.drawPath(path);
        QLinearGradient gradient(box.topLeft(), box.bottomLeft());
        gradient.setColorAt(0, start);
        gradient.setColorAt(1, end);
        painter.fillPath(path, gradient);
    }
    painter.restore();
}

void ZQSectionedTableView::drawRow(QPainter &painter, int row, const QRect &clip)
{
    if (!isRowSelected(row))
        return;
    painter.fillRect(rectOfRow(row).intersected(clip),
                     isFocusedForDrawing() ? qm::ui::rgb255(33, 34, 35) : QColor(Qt::red));
}

void ZQSectionedTableView::insertNewline()
{
    if (m_doubleAction)
        m_doubleAction(this);
}

void ZQSectionedTableView::paintEvent(QPaintEvent *event)
{
    {
        // The inner block ends this painter before the base class opens its own on the same
        // viewport, as a device takes one active painter at a time. The images come first so that
        // rows and cells are drawn over them.
        QPainter painter(viewport());
        drawGridInClipRect(painter, event->rect());
    }
    QTableView::paintEvent(event);
}

void ZQSectionedTableView::mousePressEvent(QMouseEvent *event)
{
    // Stored before the base class handles the press, because that can change the selection and so
    // call the page, which may read clickedRow(). This holds for every mouse button.
    m_clickedRow = rowAtPoint(event->position().toPoint());
    QTableView::mousePressEvent(event);
}

void ZQSectionedTableView::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTableView::mouseDoubleClickEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const int row = rowAtPoint(event->position().toPoint());
    m_clickedRow = row;
    // A header row, or a row the page refuses, cannot be selected, so the selection is some other
    // row's: leave it alone.
    if (row >= 0 && (isGroupRow(row) || !m_delegateProxy->tableViewShouldSelectRow(row)))
        return;
    // A double click below the rows also gets here, with clickedRow() at -1, so an action must be
    // ready for that value.
    if (m_doubleAction)
        m_doubleAction(this);
}

void ZQSectionedTableView::contextMenuEvent(QContextMenuEvent *event)
{
    if (QMenu *menu = menuForEvent(event->pos(), event->reason() == QContextMenuEvent::Mouse)) {
        // popup() returns at once while the menu is still open, so the menu must outlive this
        // handler. A request without a menu is ignored and passes on to the parent widget.
        menu->popup(event->globalPos());
        event->accept();
    } else {
        event->ignore();
    }
}

QModelIndex ZQSectionedTableView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex next = QTableView::moveCursor(action, modifiers);
    if (!next.isValid() || !isGroupRow(next.row()))
        return next;
    const QModelIndex current = currentIndex();
    // The search continues in the direction of the movement. With headers at rows 0 and 3, Down
    // from 2 lands on 3 and goes on to 4, and Up from 4 lands on 3 and goes on to 2. Up from 1
    // lands on 0, finds nothing further and stays on 1.
    int step = 1;
    if (current.isValid() && next.row() < current.row())
        step = -1;
    else if (current.isValid() && next.row() == current.row())
        step = action == MoveHome ? 1 : -1;
    for (int row = next.row(); row >= 0 && row < m_rowCount; row += step) {
        if (!isGroupRow(row))
            return m_model->index(row, next.column());
    }
    return current;
}

// The filter applies to user input; calls without an event go straight to the base class. It
// leaves the selection alone but does not stop the current index from moving to a refused row,
// which is why selectedRow() checks that the current row is selected.
QItemSelectionModel::SelectionFlags ZQSectionedTableView::selectionCommand(const QModelIndex &index,
                                                                           const QEvent *event) const
{
    // A header row, or a row the page refuses, leaves the selection as it is.
    if (index.isValid() && event &&
        (isGroupRow(index.row()) || !m_delegateProxy->tableViewShouldSelectRow(index.row())))
        return QItemSelectionModel::NoUpdate;
    return QTableView::selectionCommand(index, event);
}
