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
    return layerBackgroundColor() == hoverColor();
}

// The first column's view: a control placed in the cell, else the cell's own check state.
void ZQSongsTableRowView::recheckSelection()
{
    const bool selected = isSelected();
    if (QAbstractItemView *view = tableView(); view && view->model() && row() >= 0) {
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

// The first cell view of the standard list class the file makes; anything else it made goes.
std::unique_ptr<ZQCustomImageTextCellView> loadCell(const QString &name, const QRect &bounds)
{
    QWidget *made = instantiateCellViewNib(name);
    auto *cell = qobject_cast<ZQCustomImageTextCellView *>(made);
    if (!cell) {
        delete made;
        return nullptr;
    }
    cell->setGeometry(bounds);
    return std::unique_ptr<ZQCustomImageTextCellView>(cell);
}

void drawCell(ZQCustomImageTextCellView *cell, qm::ui::TableRowView &row, QPainter &painter)
{
    if (!cell || row.bounds().isEmpty())
        return;
    cell->setRowView(row.weak_from_this().lock());
    if (cell->size() != row.bounds().size())
        cell->resize(row.bounds().size());
    cell->changeTextColor();
    cell->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
}
} // namespace

void registerCellViewNib(const QString &name, ZQCellViewFactory factory)
{
    cellViewNibs().insert(name, std::move(factory));
}

QWidget *instantiateCellViewNib(const QString &name)
{
    const auto it = cellViewNibs().constFind(name);
    return it != cellViewNibs().constEnd() && *it ? (*it)() : nullptr;
}

// ---- ZQTextTableRowView ----

ZQTextTableRowView::ZQTextTableRowView(const QString &nibName)
{
    loadFromNibNamed(nibName);
}

ZQTextTableRowView::~ZQTextTableRowView() = default;

void ZQTextTableRowView::loadFromNibNamed(const QString &name)
{
    m_cell = loadCell(name, bounds());
}

void ZQTextTableRowView::setTitle(const QString &title)
{
    m_title = title;
    if (m_cell && m_cell->textView())
        m_cell->textView()->setText(title);
    setNeedsDisplay();
}

void ZQTextTableRowView::setCell(std::unique_ptr<ZQCustomImageTextCellView> cell)
{
    m_cell = std::move(cell);
}

void ZQTextTableRowView::drawRect(QPainter &painter, const QRect &dirtyRect)
{
    TableRowView::drawRect(painter, dirtyRect);
    drawCell(m_cell.get(), *this, painter);
}

// ---- ZQCustomTableRowView ----

ZQCustomTableRowView::ZQCustomTableRowView(const QString &nibName)
{
    loadFromNibNamed(nibName);
}

ZQCustomTableRowView::~ZQCustomTableRowView() = default;

void ZQCustomTableRowView::loadFromNibNamed(const QString &name)
{
    m_cell = loadCell(name, bounds());
}

void ZQCustomTableRowView::setTitle(const QString &title)
{
    m_title = title;
    if (m_cell && m_cell->textView())
        m_cell->textView()->setText(title);
    setNeedsDisplay();
}

void ZQCustomTableRowView::setImage(const QImage &image)
{
    m_image = image;
    if (m_cell && m_cell->imageView())
        m_cell->imageView()->setPixmap(QPixmap::fromImage(image));
    setNeedsDisplay();
}

void ZQCustomTableRowView::setTitle(const QString &title, const QImage &image)
{
    setTitle(title);
    setImage(image);
}

void ZQCustomTableRowView::setCell(std::unique_ptr<ZQCustomImageTextCellView> cell)
{
    m_cell = std::move(cell);
}

void ZQCustomTableRowView::drawRect(QPainter &painter, const QRect &dirtyRect)
{
    ZQSongsTableRowView::drawRect(painter, dirtyRect);
    drawCell(m_cell.get(), *this, painter);
}
