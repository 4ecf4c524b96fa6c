/*
 * Shows a list as a wheel that turns one row at a time, with the selection held in the vertical
 * middle. The controller repeats the entries in three copies and moves the selection back into the
 * middle copy after each turn, so a long enough list runs round without an end. Input reaches the
 * view, which asks the controller to select a row; the controller then scrolls and repaints the
 * view. Notifying is a separate step: the view reports to the controller, which tells its own
 * delegate.
 */
#include "ui/widgets/ZQSpinnerPicker.h"

#include "model/content/ZQMusicItem.h"
#include "platform/Resources.h"
#include "ui/platform/Color.h"
#include "ui/platform/ImageEffects.h"
#include "ui/platform/Images.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

// The table's rows: 3 × P, titled by the controller's row rules.
class ZQSpinnerPickerModel : public QAbstractListModel
{
public:
    explicit ZQSpinnerPickerModel(ZQSpinnerPickerController *controller)
        : QAbstractListModel(controller), m_controller(controller)
    {
    }
    int rowCount(const QModelIndex &parent) const override
    {
        return parent.isValid() ? 0 : m_controller->numberOfRows();
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::DisplayRole && index.isValid())
            return m_controller->titleForRow(index.row());
        return {};
    }
    void reset()
    {
        beginResetModel();
        endResetModel();
    }

private:
    ZQSpinnerPickerController *m_controller;
};

// The "All" item is in the list from the start, so the wheel has an entry before any content is
// set; notifyDelegate knows it by its content ID.
ZQSpinnerPickerController::ZQSpinnerPickerController(QObject *parent)
    : QObject(parent), m_allItem(std::make_shared<ZQMusicItem>()), m_model(new ZQSpinnerPickerModel(this))
{
    m_allItem->setTitle(qm::localized("All"));
    m_allItem->setContentId(QString::fromLatin1(kSpinnerPickerAllItemContentId));
    m_internal = {m_allItem};
}

// The view goes first, while the controller and the model it uses still exist; the model is the
// controller's child and is deleted after this body.
ZQSpinnerPickerController::~ZQSpinnerPickerController()
{
    // The controller owns its view, as every view controller does; the view leaves its window then.
    delete m_view.data();
}

// Made on first request. It is not centred here: its resizeEvent does that once the viewport has a
// height.
ZQSpinnerPicker *ZQSpinnerPickerController::view()
{
    if (!m_view) {
        m_view = new ZQSpinnerPicker(this);
        m_view->setSpinnerType(m_spinnerType);
        m_view->setContentCount(contentCount());
    }
    return m_view;
}

void ZQSpinnerPickerController::setSpinnerType(int type)
{
    m_spinnerType = type;
    if (m_view)
        m_view->setSpinnerType(type);
}

// The rows in one copy, at least 7, so a short list is padded with blank rows. Three entries leave
// offsets 3 to 6 of each copy blank and give 21 rows in all.
int ZQSpinnerPickerController::period() const
{
    return std::max(contentCount(), 7);
}

// The lists compare by pointer, so an item changed in place counts as no change. The model is not
// told: reloadData must follow, as the number of rows may be different.
void ZQSpinnerPickerController::setContentArray(const std::vector<std::shared_ptr<ZQMusicItem>> &items)
{
    if (items == m_content)
        return;
    m_content = items;
    m_internal = {m_allItem};
    m_internal.insert(m_internal.end(), m_content.begin(), m_content.end());
}

// Returns to the index the owner last set, since turning the wheel moves only m_selectedRow.
void ZQSpinnerPickerController::reloadData()
{
    m_model->reset();
    if (m_view)
        m_view->setContentCount(contentCount());
    selectCenterRow(m_selectionIndex);
}

void ZQSpinnerPickerController::setSelectionIndex(unsigned index)
{
    if (index == m_selectionIndex)
        return;
    m_selectionIndex = index;
    selectCenterRow(index);
}

// Takes an entry index, which must be below the period, and points at its middle copy: with a
// period of 10, entry 3 becomes row 13.
void ZQSpinnerPickerController::selectCenterRow(unsigned index)
{
    m_selectedRow = int(index) + period();
    selectionDidChange();
}

// Takes a row in any copy; one outside the table is ignored. The delegate is not told, so callers
// acting for the user notify afterwards.
void ZQSpinnerPickerController::selectRow(int row)
{
    if (row < 0 || row >= numberOfRows())
        return;
    m_selectedRow = row;
    recentre();
    selectionDidChange();
}

void ZQSpinnerPickerController::selectionDidChange()
{
    if (!m_view)
        return;
    m_view->moveRowToCenter(m_selectedRow);
    // Each row's style depends on its distance from the selected one, so all visible rows must
    // repaint.
    m_view->viewport()->update();
}

std::shared_ptr<ZQMusicItem> ZQSpinnerPickerController::selectedItem() const
{
    const int entry = m_selectedRow % period();
    return entry < contentCount() ? m_internal[size_t(entry)] : nullptr;
}

QString ZQSpinnerPickerController::titleForRow(int row) const
{
    return isBlankRow(row) ? QString() : m_internal[size_t(row % period())]->title();
}

// A blank neighbour stops the turn, so a padded list ends at its first and last entry: with three
// entries, row 9 cannot go down to 10. With ten, row 19 goes to 20, which selectRow turns into row
// 10, the first entry.
bool ZQSpinnerPickerController::turn(bool up)
{
    const int target = m_selectedRow + (up ? -1 : 1);
    if (target < 0 || target >= numberOfRows() || isBlankRow(target))
        return false;
    selectRow(target);
    return true;
}

bool ZQSpinnerPickerController::moveUp()
{
    const bool turned = turn(true);
    // Sent even when the wheel could not turn, unlike in clickRow, where a click that changes
    // nothing is not reported.
    notifyDelegate();
    return turned;
}

bool ZQSpinnerPickerController::moveDown()
{
    const bool turned = turn(false);
    notifyDelegate();
    return turned;
}

bool ZQSpinnerPickerController::clickRow(int row)
{
    if (row == m_selectedRow || row < 0 || row >= numberOfRows() || isBlankRow(row))
        return false;
    selectRow(row);
    notifyDelegate();
    return true;
}

void ZQSpinnerPickerController::spinnerPicker(ZQSpinnerPicker *, const ZQIndexSet &)
{
    notifyDelegate();
}

void ZQSpinnerPickerController::recentre()
{
    // The same entry sits at the same offset in every copy: keep the selection in the middle one.
    const int p = period();
    m_selectedRow = p + m_selectedRow % p;
}

void ZQSpinnerPickerController::notifyDelegate()
{
    if (!m_delegate)
        return;
    const auto item = selectedItem();
    if (!item)
        return;
    if (item->contentId() == QLatin1String(kSpinnerPickerAllItemContentId))
        m_delegate->spinnerPickerControllerDidSelectAll(this);
    else
        m_delegate->spinnerPickerController(this, item);
}

// ---- cell ----

ZQSpinnerPickerCell::ZQSpinnerPickerCell(ZQSpinnerPickerController *controller, QObject *parent)
    : QStyledItemDelegate(parent), m_controller(controller)
{
}

ZQSpinnerPickerTextStyle ZQSpinnerPickerCell::defaultStringAttributes()
{
    ZQSpinnerPickerTextStyle style;
    style.font = QApplication::font();
    style.font.setPointSizeF(kSpinnerPickerCellFontSize);
    return style;
}

// Expects the distance without its sign. With row 12 selected, rows 11 and 13 get opacity 0.6,
// rows 10 and 14 get 0.2 and those further off 0.1.
ZQSpinnerPickerTextStyle ZQSpinnerPickerCell::stringAttributesByRowNumber(int distance)
{
    ZQSpinnerPickerTextStyle style = defaultStringAttributes();
    switch (distance) {
    case 0:
        style.font.setPointSizeF(kSpinnerPickerCellFontSizeSelected);
        style.color = qm::ui::colorWithRed(208 / 255.0, 1, 253 / 255.0, 1);
        style.shadowColor = qm::ui::colorWithRed(0, 114 / 255.0, 1, 1);
        style.shadowBlurRadius = kSpinnerPickerCellSelectionShadowRadius;
        break;
    case 1: style.color = qm::ui::colorWithRed(1, 1, 1, 0.6); break;
    case 2: style.color = qm::ui::colorWithRed(1, 1, 1, 0.2); break;
    default: style.color = qm::ui::colorWithRed(1, 1, 1, 0.1); break;
    }
    return style;
}

QSize ZQSpinnerPickerCell::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return QSize(option.rect.width(), int(kSpinnerPickerRowHeight));
}

void ZQSpinnerPickerCell::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // No selection and no focus: the centre row is shown by its text style alone.
    const QString title = m_controller->titleForRow(index.row());
    if (title.isEmpty())
        return;
    const ZQSpinnerPickerTextStyle style =
        stringAttributesByRowNumber(std::abs(index.row() - m_controller->selectedRow()));
    painter->save();
    painter->setFont(style.font);
    if (style.shadowColor.isValid()) {
        // The glow: the title in the shadow colour, blurred, under the title.
        const int pad = int(std::ceil(style.shadowBlurRadius * 2));
        // The margin leaves room for the blur to spread past the cell; drawing the image back by
        // the same margin puts the glow under the title.
        QImage glow(option.rect.size() + QSize(2 * pad, 2 * pad), QImage::Format_ARGB32_Premultiplied);
        glow.fill(Qt::transparent);
        {
            // This painter must end before the image is read for blurring, hence the inner block.
            QPainter g(&glow);
            g.setFont(style.font);
            g.setPen(style.shadowColor);
            g.drawText(QRect(QPoint(pad, pad), option.rect.size()), Qt::AlignCenter, title);
        }
        painter->drawImage(option.rect.topLeft() - QPoint(pad, pad),
                           qm::ui::gaussianBlurred(glow, style.shadowBlurRadius / 2));
    }
    painter->setPen(style.color);
    painter->drawText(option.rect, Qt::AlignCenter, title);
    painter->restore();
}

// ---- picker ----

ZQSpinnerPicker::ZQSpinnerPicker(ZQSpinnerPickerController *controller, QWidget *parent)
    : QTableView(parent), m_controller(controller), m_delegate(controller)
{
    setModel(controller->m_model);
    setItemDelegate(new ZQSpinnerPickerCell(controller, this));
    horizontalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // moveRowToCenter multiplies by this height, so the rows must keep it; the low minimum below
    // stops the style from asking for more.
    verticalHeader()->setDefaultSectionSize(int(kSpinnerPickerRowHeight));
    verticalHeader()->setMinimumSectionSize(1);
    setShowGrid(false);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // moveRowToCenter sets the scroll bar in pixels; scrolling per item would read that value as a
    // row.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAutoFillBackground(false);
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::transparent);
    setPalette(p);
}

void ZQSpinnerPicker::setSpinnerType(int type)
{
    m_spinnerType = type;
    viewport()->update();
}

void ZQSpinnerPicker::refreshRowsVisible()
{
    m_currentRowsVisible = int(viewport()->height() / kSpinnerPickerRowHeight);
}

// Turns without notifying, so that a scroll gesture can report once at its end.
void ZQSpinnerPicker::scrollPicker(bool up)
{
    viewport()->update();
    refreshRowsVisible();
    m_controller->turn(up);
}

void ZQSpinnerPicker::moveUp()
{
    scrollPicker(true);
    notifyDelegateWithSelectedRow(selectedRowIndexes());
}

void ZQSpinnerPicker::moveDown()
{
    scrollPicker(false);
    notifyDelegateWithSelectedRow(selectedRowIndexes());
}

void ZQSpinnerPicker::notifyDelegateWithSelectedRow(const ZQIndexSet &rows)
{
    if (m_delegate)
        m_delegate->spinnerPicker(this, rows);
}

// Puts the row's middle on the viewport's middle. If rows were 40 high and the viewport 200, row
// 10 would give 400 + 20 - 100 = 320.
void ZQSpinnerPicker::moveRowToCenter(int row)
{
    const double top = row * kSpinnerPickerRowHeight;
    const double shift = top + kSpinnerPickerRowHeight / 2 - viewport()->height() / 2.0;
    verticalScrollBar()->setValue(int(std::lround(shift)));
}

void ZQSpinnerPicker::resetContentOffsetToRow(int row)
{
    m_controller->selectRow(row);
}

// Only the first of the rows counts, an empty set changes nothing, and the delegate is not told.
void ZQSpinnerPicker::selectRowIndexes(const ZQIndexSet &rows, bool)
{
    if (!rows.empty())
        m_controller->selectRow(*rows.begin());
}

ZQIndexSet ZQSpinnerPicker::selectedRowIndexes() const
{
    return {m_controller->selectedRow()};
}

void ZQSpinnerPicker::mouseClickAction(const QPoint &viewportPoint)
{
    viewport()->update();
    const int row = rowAt(viewportPoint.y());
    if (row < 0 || row == m_controller->selectedRow() || m_controller->isBlankRow(row))
        return;
    refreshRowsVisible();
    resetContentOffsetToRow(row);
    // selectRow may have moved the selection to another copy, so the row is read back: with a
    // period of 10, a click on row 21 selects row 11.
    moveRowToCenter(m_controller->selectedRow());
    notifyDelegateWithSelectedRow(selectedRowIndexes());
}

// The base class is not called, as its free scrolling would leave the selection off centre. Each
// event with a delta turns the wheel by at most one row, whatever the delta's size.
void ZQSpinnerPicker::wheelEvent(QWheelEvent *event)
{
    event->accept();
    // Qt reports the end of a gesture (after its momentum, where the system has one) as ScrollEnd.
    if (event->phase() == Qt::ScrollEnd)
        notifyDelegateWithSelectedRow(selectedRowIndexes());
    const int dy = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->pixelDelta().y();
    if (dy != 0) {
        scrollPicker(dy > 0);
        if (event->phase() == Qt::NoScrollPhase) // a classic mouse wheel
            notifyDelegateWithSelectedRow(selectedRowIndexes());
    }
}

void ZQSpinnerPicker::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)
        mouseClickAction(event->position().toPoint());
}

// Qt sends this in place of the second press, so passing it on makes quick clicks each count.
void ZQSpinnerPicker::mouseDoubleClickEvent(QMouseEvent *event)
{
    mousePressEvent(event);
}

void ZQSpinnerPicker::mouseMoveEvent(QMouseEvent *event)
{
    event->accept(); // no drag selection or drag scrolling
}

void ZQSpinnerPicker::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void ZQSpinnerPicker::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Up: moveUp(); break;
    case Qt::Key_Down: moveDown(); break;
    default: QTableView::keyPressEvent(event); return;
    }
    event->accept();
}

// The base class goes first so that centring works with the scroll range for the new size.
void ZQSpinnerPicker::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    moveRowToCenter(m_controller->selectedRow());
}

// Type 0 puts the ruler and focus marker at the left and the separator at the right; other types
// mirror this. The marker sits on the same middle line that moveRowToCenter uses, so it stays with
// the selected row. A part whose image is missing is left out.
QImage ZQSpinnerPicker::decorationImage() const
{
    const QSize size = viewport()->size();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    const QImage background = qm::ui::imageNamed(QLatin1String(kSpinnerPickerBackgroundImage));
    if (!background.isNull())
        p.fillRect(image.rect(), QBrush(background));

    const bool left = m_spinnerType == 0;
    const QImage ruler =
        qm::ui::imageNamed(QLatin1String(left ? kSpinnerPickerRulerLeftImage : kSpinnerPickerRulerRightImage));
    const QImage marker =
        qm::ui::imageNamed(QLatin1String(left ? kSpinnerPickerFocusLeftImage : kSpinnerPickerFocusRightImage));
    const QImage separator = qm::ui::imageNamed(QLatin1String(kSpinnerPickerMultilineImage));
    const int width = size.width();
    const int rulerX = left ? 0 : width - ruler.width();
    const int markerX = left ? 0 : width - marker.width();
    const int separatorX = left ? width - separator.width() : 0;
    if (!ruler.isNull()) {
        // Qt's views are flipped: the tiles start 7 points down.
        for (int i = 0; i < 7; ++i)
            p.drawImage(QPointF(rulerX, kSpinnerPickerRulerYSpacing + i * ruler.height()), ruler);
    }
    if (!marker.isNull())
        p.drawImage(QPointF(markerX, size.height() / 2.0 - marker.height() / 2.0), marker);
    if (!separator.isNull())
        p.drawImage(QPointF(separatorX, 0), separator);
    return image;
}

void ZQSpinnerPicker::paintEvent(QPaintEvent *event)
{
    // The decoration goes over the rows, in the visible area, so it stays still while they turn.
    QTableView::paintEvent(event);
    QPainter painter(viewport());
    painter.drawImage(0, 0, decorationImage());
}
