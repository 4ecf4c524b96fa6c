/*
 * Draws table rows with a selection fill and a hover tint, and rows whose content is a cell widget
 * painted into the row. A cell is made by name: the registry maps the name to a factory,
 * loadCell() keeps the result if it has the right class, and the title and image setters fill it.
 * The row's drawRect() paints the base row first and then the cell through drawCell(), so the
 * content lies on top of the background.
 */
#include "ui/widgets/ZQSongsTableRowView.h"

#include "ui/platform/Color.h"
#include "ui/widgets/ZQCustomImageTextCellView.h"
#include "ui/widgets/ZQScrollingTextView.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QLabel>
#include <QMap>
#include <QPainter>

// ---- ZQSongsTableRowView ----

QColor ZQSongsTableRowView::hoverColor()
{
    return qm::ui::rgb255(40, 157, 253, 0.2);
}

void ZQSongsTableRowView::drawSelectionInRect(QPainter &painter, const QRect &rect)
{
    if (m_selectionColor.alpha() > 0)
        painter.fillRect(rect, m_selectionColor);
}

void ZQSongsTableRowView::setSelectionColor(const QColor &color)
{
    m_selectionColor = color;
    setNeedsDisplay();
}

void ZQSongsTableRowView::updateTrackingAreas()
{
    // The old area is removed before the new one is made, so that no more than one follows the
    // row.
    removeTrackingArea();
    createTrackingArea();
}

// The pointer may already rest over the row's new place: the hover follows at once.
void ZQSongsTableRowView::createTrackingArea()
{
    addTrackingArea();
    const bool inside = qm::ui::pointerInside(hostView(), frame());
    markPointerInside(inside);
    if (inside)
        mouseEntered();
    else
        mouseExited();
}

void ZQSongsTableRowView::mouseEntered()
{
    setLayerBackgroundColor(hoverColor());
}

void ZQSongsTableRowView::mouseExited()
{
    setLayerBackgroundColor(Qt::transparent);
}

bool ZQSongsTableRowView::isHovered() const
{
    // The hover has no flag of its own: the layer colour is the state, so setting another layer
    // colour also ends the hover as seen here.
    return layerBackgroundColor() == hoverColor();
}

// The first column's view: a control placed in the cell, else the cell's own check state.
void ZQSongsTableRowView::recheckSelection()
{
    const bool selected = isSelected();
    if (QAbstractItemView *view = tableView(); view && view->model() && row() >= 0) {
        // If the row is no longer in the model the index is invalid; it then has no widget and no
        // flags, and nothing is changed.
        const QModelIndex first = view->model()->index(row(), 0, view->rootIndex());
        if (auto *button = qobject_cast<QAbstractButton *>(view->indexWidget(first)))
            button->setChecked(selected);
        else if (first.flags().testFlag(Qt::ItemIsUserCheckable))
            view->model()->setData(first, selected ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    }
    m_lastSelectionState = selected;
}

// ---- ZQRegularTableRowView ----

void ZQRegularTableRowView::recheckSelection()
{
    // Only records the state; unlike the base version it leaves the button or check mark in the
    // first column alone.
    setLastSelectionState(isSelected());
}

void ZQRegularTableRowView::setSelected(bool selected)
{
    ZQSongsTableRowView::setSelected(selected);
    if (QWidget *host = hostView())
        host->update();
}

// ---- interface files of cell views ----

namespace {
QMap<QString, ZQCellViewFactory> &cellViewNibs()
{
    static QMap<QString, ZQCellViewFactory> nibs{
        {QStringLiteral("ZQCustomImageTextCellView"), [] { return new ZQCustomImageTextCellView; }},
        {QStringLiteral("ZQCustomImageWithDescriptionsTextCellView"),
         [] { return new ZQCustomImageWithDescriptionsTextCellView; }},
    };
    return nibs;
}

} // namespace

void registerCellViewNib(const QString &name, ZQCellViewFactory factory)
{
    // A name already present gets the new factory, so the two built-in entries can be replaced.
    cellViewNibs().insert(name, std::move(factory));
}

QWidget *instantiateCellViewNib(const QString &name)
{
    const auto it = cellViewNibs().constFind(name);
    // An unknown name and an empty factory both give null.
    return it != cellViewNibs().constEnd() && *it ? (*it)() : nullptr;
}

// ---- ZQNibRowContent ----

ZQNibRowContent::ZQNibRowContent() = default;

// Defined where the cell's class is complete, as destroying the unique_ptr requires.
ZQNibRowContent::~ZQNibRowContent() = default;

void ZQNibRowContent::setCell(std::unique_ptr<ZQCustomImageTextCellView> cell)
{
    m_cell = std::move(cell);
}

// The first cell view of the standard list class the file makes; anything else it made goes.
void ZQNibRowContent::loadCell(const QString &name, const QRect &bounds)
{
    QWidget *made = instantiateCellViewNib(name);
    auto *cell = qobject_cast<ZQCustomImageTextCellView *>(made);
    // The previous cell is destroyed even when the load fails; the row then has no cell and
    // drawCell() paints nothing.
    m_cell.reset(cell);
    if (!cell) {
        delete made;
        return;
    }
    cell->setGeometry(bounds);
}

void ZQNibRowContent::storeTitle(const QString &title)
{
    // The title is kept even without a cell, but only the cell present now receives it.
    m_title = title;
    if (m_cell && m_cell->textView())
        m_cell->textView()->setText(title);
}

void ZQNibRowContent::drawCell(qm::ui::TableRowView &row, QPainter &painter)
{
    if (!m_cell || row.bounds().isEmpty())
        return;
    // lock() gives null when no shared_ptr owns the row, where shared_from_this() would throw.
    m_cell->setRowView(row.weak_from_this().lock());
    if (m_cell->size() != row.bounds().size())
        m_cell->resize(row.bounds().size());
    m_cell->changeTextColor();
    // With DrawChildren alone the cell's own background is left out, so the row's selection and
    // hover colours show through. The cell lands at the painter's origin, which therefore has to
    // be the row's top left corner.
    m_cell->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
}

// ---- ZQTextTableRowView ----

ZQTextTableRowView::ZQTextTableRowView(const QString &nibName)
{
    loadFromNibNamed(nibName);
}

void ZQTextTableRowView::loadFromNibNamed(const QString &name)
{
    // The bounds at this moment give only the first size; drawCell() fits the cell to the row at
    // each paint.
    loadCell(name, bounds());
}

void ZQTextTableRowView::setTitle(const QString &title)
{
    storeTitle(title);
    setNeedsDisplay();
}

void ZQTextTableRowView::drawRect(QPainter &painter, const QRect &dirtyRect)
{
    TableRowView::drawRect(painter, dirtyRect);
    drawCell(*this, painter);
}

// ---- ZQCustomTableRowView ----

ZQCustomTableRowView::ZQCustomTableRowView(const QString &nibName)
{
    loadFromNibNamed(nibName);
}

void ZQCustomTableRowView::loadFromNibNamed(const QString &name)
{
    loadCell(name, bounds());
}

void ZQCustomTableRowView::setTitle(const QString &title)
{
    storeTitle(title);
    setNeedsDisplay();
}

void ZQCustomTableRowView::setImage(const QImage &image)
{
    // Kept apart from the label, so the image is stored even when the row has no cell or the cell
    // no image view.
    m_image = image;
    if (cell() && cell()->imageView())
        cell()->imageView()->setPixmap(QPixmap::fromImage(image));
    setNeedsDisplay();
}

void ZQCustomTableRowView::setTitle(const QString &title, const QImage &image)
{
    setTitle(title);
    setImage(image);
}

void ZQCustomTableRowView::drawRect(QPainter &painter, const QRect &dirtyRect)
{
    ZQSongsTableRowView::drawRect(painter, dirtyRect);
    drawCell(*this, painter);
}
