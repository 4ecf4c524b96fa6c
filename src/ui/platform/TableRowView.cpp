/*
 * Paints row backgrounds and selection behind the cells of an item view, and tells rows when the
 * pointer enters or leaves them. The host keeps one row view for each row in sight in m_rows and
 * refreshes that map in retile() on scrolling, resizing and model changes. For each cell, the
 * delegate has the host paint the part of the row under it, then draws the cell view or the plain
 * item on top. Connections go to the model and selection model set at the time, so rewire() has to
 * run again after either is replaced.
 */
#include "ui/platform/TableRowView.h"

#include <QAbstractItemView>
#include <QCursor>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>

namespace qm::ui {

namespace {
constexpr char kHostProperty[] = "qm_tableRowViewHost";
}

bool pointerInside(const QWidget *host, const QRect &frame)
{
    if (!host || frame.isEmpty())
        return false;
    // Asks for the cursor's current position, so it works without a mouse event; `frame` is in the
    // host's coordinates.
    return frame.contains(host->mapFromGlobal(QCursor::pos()));
}

// ---- TableRowView ----

TableRowView::~TableRowView() = default;

QWidget *TableRowView::hostView() const
{
    return m_view ? m_view->viewport() : nullptr;
}

void TableRowView::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    setNeedsDisplay();
}

void TableRowView::setLayerBackgroundColor(const QColor &color)
{
    if (m_layerBackground == color)
        return;
    m_layerBackground = color;
    setNeedsDisplay();
}

void TableRowView::setBackgroundColor(const QColor &color)
{
    if (m_backgroundColor == color)
        return;
    m_backgroundColor = color;
    setNeedsDisplay();
}

void TableRowView::addTrackingArea()
{
    m_tracking = true;
}

void TableRowView::removeTrackingArea()
{
    m_tracking = false;
    // Cleared without calling mouseExited(). If tracking is added again with the pointer inside,
    // the next move reports an entry.
    m_pointerInside = false;
}

// Paints back to front, so an opaque background hides the layer colour and the selection covers
// both. The rectangle is in the row's own coordinates, with its top left at 0,0.
void TableRowView::drawRect(QPainter &painter, const QRect &dirtyRect)
{
    if (m_layerBackground.alpha() > 0)
        painter.fillRect(dirtyRect, m_layerBackground);
    drawBackgroundInRect(painter, dirtyRect);
    if (m_selected)
        drawSelectionInRect(painter, dirtyRect);
}

void TableRowView::drawBackgroundInRect(QPainter &painter, const QRect &rect)
{
    if (m_backgroundColor.alpha() > 0)
        painter.fillRect(rect, m_backgroundColor);
}

void TableRowView::drawSelectionInRect(QPainter &painter, const QRect &rect)
{
    painter.fillRect(rect, m_view ? m_view->palette().highlight() : QBrush(Qt::blue));
}

void TableRowView::setNeedsDisplay() const
{
    // Before place() has given the row a view and a frame there is nothing to repaint; the setters
    // then just store their values.
    if (QWidget *host = hostView(); host && !m_frame.isEmpty())
        host->update(m_frame);
}

// ---- TableRowViewHost ----

TableRowViewHost::TableRowViewHost(QAbstractItemView *view, Provider provider)
    : QObject(view), m_view(view), m_viewport(view->viewport()), m_provider(std::move(provider))
{
    view->setProperty(kHostProperty, QVariant::fromValue<QObject *>(this));
    // The view hands this on to its viewport; without it, moves arrive only while a button is
    // held.
    view->setMouseTracking(true);
    view->viewport()->installEventFilter(this);
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, &TableRowViewHost::retile);
    connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, &TableRowViewHost::retile);
    if (auto *table = qobject_cast<QTableView *>(view))
        connect(table->verticalHeader(), &QHeaderView::sectionResized, this, &TableRowViewHost::scheduleRetile);
    rewire();
}

TableRowViewHost::~TableRowViewHost()
{
    // hostOf() reads this property, so a view that outlives its host must not keep the pointer.
    if (m_view)
        m_view->setProperty(kHostProperty, QVariant());
}

TableRowViewHost *TableRowViewHost::hostOf(const QAbstractItemView *view)
{
    return view ? qobject_cast<TableRowViewHost *>(view->property(kHostProperty).value<QObject *>()) : nullptr;
}

void TableRowViewHost::setProvider(Provider provider)
{
    m_provider = std::move(provider);
    reloadRowViews();
}

void TableRowViewHost::rewire()
{
    for (const auto &c : m_modelConnections)
        disconnect(c);
    m_modelConnections.clear();
    if (QAbstractItemModel *model = m_view->model()) {
        // Row numbers change meaning: the row views are asked for again.
        auto reload = [this] {
            // The old rows are dropped at once, but the rebuild waits for the event loop, as the
            // view may not have handled the same model signal yet. A paint in between makes the
            // rows it needs through rowViewAtRow().
            m_rows.clear();
            scheduleRetile();
        };
        m_modelConnections << connect(model, &QAbstractItemModel::modelReset, this, reload)
                           << connect(model, &QAbstractItemModel::layoutChanged, this, reload)
                           << connect(model, &QAbstractItemModel::rowsInserted, this, reload)
                           << connect(model, &QAbstractItemModel::rowsRemoved, this, reload)
                           << connect(model, &QAbstractItemModel::rowsMoved, this, reload);
    }
    if (QItemSelectionModel *selection = m_view->selectionModel())
        m_modelConnections << connect(selection, &QItemSelectionModel::selectionChanged, this,
                                      &TableRowViewHost::syncSelection);
    reloadRowViews();
}

int TableRowViewHost::rowCount() const
{
    QAbstractItemModel *model = m_view->model();
    return model ? model->rowCount(m_view->rootIndex()) : 0;
}

// Gives the row's rectangle in viewport coordinates, as wide as the viewport whatever the columns
// cover. The top is negative for a row partly scrolled off: row 5 at 24 pixels a row, scrolled by
// 130, starts at -10. Hidden rows, rows out of range and rows not laid out give an empty
// rectangle.
QRect TableRowViewHost::frameOfRow(int row) const
{
    QAbstractItemModel *model = m_view->model();
    if (!model || row < 0 || row >= rowCount())
        return {};
    QRect r;
    if (auto *table = qobject_cast<QTableView *>(m_view)) {
        if (table->isRowHidden(row))
            return {};
        r = QRect(0, table->rowViewportPosition(row), 0, table->rowHeight(row));
    } else {
        r = m_view->visualRect(model->index(row, 0, m_view->rootIndex()));
        if (r.isEmpty())
            return {};
    }
    r.setLeft(0);
    r.setWidth(m_view->viewport()->width());
    return r;
}

bool TableRowViewHost::rowIsSelected(int row) const
{
    QItemSelectionModel *selection = m_view->selectionModel();
    QAbstractItemModel *model = m_view->model();
    if (!selection || !model)
        return false;
    const QModelIndex root = m_view->rootIndex();
    // isRowSelected() wants the whole row selected; the second test also accepts a selection that
    // holds just the item in column 0.
    return selection->isRowSelected(row, root) || selection->isSelected(model->index(row, 0, root));
}

std::shared_ptr<TableRowView> TableRowViewHost::makeRowView(int row)
{
    std::shared_ptr<TableRowView> rowView = m_provider ? m_provider(row) : nullptr;
    if (!rowView)
        rowView = std::make_shared<TableRowView>();
    return rowView;
}

// Ties a row view to its row and refreshes frame and selection. A moved row needs both its old and
// new areas repainted.
void TableRowViewHost::place(TableRowView &rowView, int row)
{
    const QRect old = rowView.m_frame;
    rowView.m_view = m_view;
    rowView.m_row = row;
    rowView.m_frame = frameOfRow(row);
    rowView.m_selected = rowIsSelected(row);
    if (old != rowView.m_frame) {
        m_view->viewport()->update(old);
        m_view->viewport()->update(rowView.m_frame);
    }
}

std::shared_ptr<TableRowView> TableRowViewHost::rowViewAtRow(int row, bool makeIfNecessary)
{
    if (auto it = m_rows.find(row); it != m_rows.end())
        return it->second;
    if (!makeIfNecessary || row < 0 || row >= rowCount())
        return nullptr;
    auto rowView = makeRowView(row);
    // Stored before placing, so a request for the same row made from updateTrackingAreas() finds
    // this one and does not make another.
    m_rows.emplace(row, rowView);
    place(*rowView, row);
    rowView->updateTrackingAreas();
    return rowView;
}

void TableRowViewHost::enumerateAvailableRowViews(const std::function<void(TableRowView &)> &fn) const
{
    // Walks the live map in row order, so `fn` must not cause a reload or retile.
    for (const auto &[row, rowView] : m_rows)
        fn(*rowView);
}

void TableRowViewHost::scheduleRetile()
{
    if (m_retileQueued)
        return;
    // Many requests in one turn of the event loop, such as a signal for each resized row, lead to
    // a single retile. With `this` as context, the timer is dropped if the host is deleted first.
    m_retileQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_retileQueued = false;
        retile();
    });
}

void TableRowViewHost::reloadRowViews()
{
    m_rows.clear();
    m_view->viewport()->update();
    retile();
}

// Finds the rows in sight by probing the viewport's left edge at top and bottom. When the bottom
// probe hits no row, the last row is taken: ten rows of 20 pixels in a 400 pixel viewport leave y
// 399 empty, so last becomes 9. With no rows or no height, first stays -1, the loop does not run
// and the map ends up empty.
void TableRowViewHost::retile()
{
    const int count = rowCount();
    QWidget *viewport = m_view->viewport();
    int first = -1, last = -1;
    if (count > 0 && viewport->height() > 0) {
        const QModelIndex top = m_view->indexAt(QPoint(0, 0));
        const QModelIndex bottom = m_view->indexAt(QPoint(0, viewport->height() - 1));
        first = top.isValid() ? top.row() : 0;
        last = bottom.isValid() ? bottom.row() : count - 1;
        // Views that lay out lazily may not know the rows yet: take only rows with a frame.
        while (first <= last && frameOfRow(first).bottom() < 0)
            ++first;
    }
    // Rows still in sight keep their row view, with its colours and pointer state. One that leaves
    // loses it, and the provider is asked again when it comes back.
    std::map<int, std::shared_ptr<TableRowView>> kept;
    for (int row = first; row >= 0 && row <= last; ++row) {
        const QRect frame = frameOfRow(row);
        if (frame.isEmpty() || frame.top() >= viewport->height())
            continue;
        auto it = m_rows.find(row);
        kept.emplace(row, it != m_rows.end() ? it->second : makeRowView(row));
    }
    m_rows.swap(kept);
    for (auto &[row, rowView] : m_rows) {
        place(*rowView, row);
        rowView->updateTrackingAreas();
    }
}

// setSelected() returns early for an unchanged state, so only rows whose selection changed are
// repainted.
void TableRowViewHost::syncSelection()
{
    for (auto &[row, rowView] : m_rows)
        rowView->setSelected(rowIsSelected(row));
}

void TableRowViewHost::pointerMoved(const QPoint &pos, bool inside)
{
    // Copies: an entered or exited row may make the page reload.
    const auto rows = m_rows;
    // Rows are visited in ascending order: going from row 3 to 4 reports the exit first, but going
    // from 4 to 3 reports the entry first.
    for (const auto &[row, rowView] : rows) {
        if (!rowView->m_tracking)
            continue;
        const bool now = inside && rowView->m_frame.contains(pos);
        if (now == rowView->m_pointerInside)
            continue;
        // Updated before the callback, so a nested call does not report the same change twice.
        rowView->m_pointerInside = now;
        if (now)
            rowView->mouseEntered();
        else
            rowView->mouseExited();
    }
}

bool TableRowViewHost::eventFilter(QObject *watched, QEvent *event)
{
    // The stored viewport, not m_view->viewport(): the view sends its viewport events while it
    // is being destroyed, when it is no longer an item view.
    if (watched == m_viewport) {
        switch (event->type()) {
        case QEvent::MouseMove:
            pointerMoved(static_cast<QMouseEvent *>(event)->position().toPoint(), true);
            break;
        case QEvent::Enter:
            pointerMoved(static_cast<QEnterEvent *>(event)->position().toPoint(), true);
            break;
        case QEvent::Leave:
            pointerMoved(QPoint(), false);
            break;
        case QEvent::Resize:
            retile();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

// Paints the slice of the row that lies under one cell. For a row at y 48 and a cell at 100,48 of
// 80 by 24, drawRect() gets 100,0 of 80 by 24. The clip is set before the translation because
// `cellRect` is in viewport coordinates; it keeps a drawRect() that ignores its rectangle from
// spilling into other cells.
void TableRowViewHost::paintRow(QPainter &painter, int row, const QRect &cellRect)
{
    auto rowView = rowViewAtRow(row, true);
    if (!rowView || rowView->frame().isEmpty())
        return;
    painter.save();
    painter.setClipRect(cellRect, Qt::IntersectClip);
    painter.translate(rowView->frame().topLeft());
    rowView->drawRect(painter, cellRect.translated(-rowView->frame().topLeft()));
    painter.restore();
}

// ---- TableCellView ----

TableCellView::TableCellView(QWidget *parent) : QWidget(parent) {}

TableCellView::~TableCellView() = default;

// ---- TableItemDelegate ----

TableItemDelegate::TableItemDelegate(TableRowViewHost *host, QObject *parent)
    : QStyledItemDelegate(parent), m_host(host)
{
}

void TableItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (m_host)
        m_host->paintRow(*painter, index.row(), option.rect);
    // A live cell (an animating title, a control) is a widget of its own over the row.
    if (auto *view = qobject_cast<const QAbstractItemView *>(option.widget); view && view->indexWidget(index))
        return;
    QWidget *cellView = m_cellViews ? m_cellViews(index.column(), index.row()) : nullptr;
    if (!cellView) {
        QStyleOptionViewItem plain = option;
        // The row view has drawn the selection, so the style must not paint its own selection,
        // hover or focus over it.
        plain.state &= ~(QStyle::State_Selected | QStyle::State_MouseOver | QStyle::State_HasFocus);
        QStyledItemDelegate::paint(painter, plain, index);
        return;
    }
    if (auto *cell = qobject_cast<TableCellView *>(cellView)) {
        auto rowView = m_host ? m_host->rowViewAtRow(index.row()) : nullptr;
        // The cell gets its row view and style before it is rendered, so it can choose its colours
        // by them.
        cell->setRowView(rowView);
        const bool selected = rowView ? rowView->isSelected() : option.state.testFlag(QStyle::State_Selected);
        cell->setBackgroundStyle(selected ? TableCellView::BackgroundStyleEmphasized
                                          : TableCellView::BackgroundStyleNormal);
    }
    if (cellView->size() != option.rect.size())
        cellView->resize(option.rect.size());
    painter->save();
    painter->translate(option.rect.topLeft());
    // Without DrawWindowBackground, the cell's own background is left out and the row painted
    // before stays visible behind its children.
    cellView->render(painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter->restore();
}

} // namespace qm::ui
