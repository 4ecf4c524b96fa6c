/*
 * Adds keys, context menus, column fitting and the select-all checkbox to ZQSectionedTableView. A
 * key press runs the table's own action first and then goes on to the base class. A right click
 * updates the selection where allowed, then asks the page's delegate for the menu; the base class
 * answers when the delegate lacks the menu interface. The music-items table also refits its
 * columns when the viewport is resized, and keeps the select-all state in the first column's
 * header cell, where its setter and getter find it by a cast.
 */
#include "ui/widgets/tables/ZQCustomMenuTableView.h"

#include "ui/widgets/tables/ZQDefaultTableHeaderCell.h"
#include "ui/widgets/tables/ZQMusicItemsTableHeaderView.h"
#include "ui/widgets/tables/ZQTableColumn.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>

#include <algorithm>
#include <cmath>

// Qt reports the main Return key and the keypad's Enter as different keys; both count.
static bool isReturnKey(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

// ---- custom-menu table

ZQCustomMenuTableView::ZQCustomMenuTableView(QWidget *parent) : ZQSectionedTableView(parent)
{
    applyDarkListLook();
}

void ZQCustomMenuTableView::keyPressEvent(QKeyEvent *event)
{
    if (isReturnKey(event))
        insertNewline();
    else if (event->key() == Qt::Key_Delete)
        deleteForward();
    else if (event->key() == Qt::Key_Backspace)
        deleteBackward();
    // Reached for handled keys too, so the base class sees each key press after the action has
    // run.
    ZQSectionedTableView::keyPressEvent(event);
}

void ZQCustomMenuTableView::deleteForward()
{
    if (m_deleteAction)
        m_deleteAction(this);
}

void ZQCustomMenuTableView::deleteBackward()
{
    if (m_deleteAction)
        m_deleteAction(this);
}

QMenu *ZQCustomMenuTableView::menuForEvent(const QPoint &viewportPos, bool rightMouseDown)
{
    const int row = rowAtPoint(viewportPos);
    if (row < 0)
        return nullptr;
    // Other requests get the base class's menu and leave the selection alone.
    if (!rightMouseDown)
        return ZQSectionedTableView::menuForEvent(viewportPos, rightMouseDown);
    QList<int> rows;
    // A right click inside the selection acts on all of it, elsewhere on the clicked row alone.
    // With rows 2 and 4 selected, row 4 yields both, while row 7 yields just 7, even when the
    // delegate refuses to select it.
    if (isRowSelected(row)) {
        rows = selectedRowIndexes();
    } else {
        rows = {row};
        if (delegate()->tableViewShouldSelectRow(row))
            selectRowIndexes(rows, false);
    }
    // A nullptr from the page is passed on as no menu; it does not fall through to the base class.
    if (auto *page = dynamic_cast<ZQCustomMenuTableViewDelegate *>(trueDelegate()))
        return page->tableViewMenuForRows(this, rows);
    return ZQSectionedTableView::menuForEvent(viewportPos, rightMouseDown);
}

void ZQCustomMenuTableView::reloadDataWithPreservedSelection()
{
    // Taken before the reload, as positions and not as items: after an insertion above, the same
    // index is selected again though it may now show another item. The row views recheck last,
    // when the selection is back.
    const QList<int> selected = selectedRowIndexes();
    reloadData();
    selectRowIndexes(selected, false);
    enumerateAvailableRowViews([](qm::ui::TableRowView &view) {
        if (auto *rechecking = dynamic_cast<ZQRowSelectionRechecking *>(&view))
            rechecking->recheckSelection();
    });
}

// ---- music-items table

ZQMusicItemsTableView::ZQMusicItemsTableView(QWidget *parent) : ZQCustomMenuTableView(parent)
{
    configureTableView();
}

// Runs in the constructor, so makeHeaderCell resolves to this class's version even in a subclass.
// Header cells are set here for the columns that exist by then.
void ZQMusicItemsTableView::configureTableView()
{
    applyDarkListLook();
    installHeaderView(new ZQMusicItemsTableHeaderView(this));
    setCornerButtonEnabled(false);
    for (int i = 0; i < numberOfColumns(); ++i)
        tableColumn(i)->setHeaderCell(makeHeaderCell(tableColumn(i)->title()));
    setRowHeight(kRowHeight);
}

bool ZQMusicItemsTableView::viewportEvent(QEvent *event)
{
    // The base class handles the event first and its result is returned; the fitting does not mark
    // the event as handled.
    const bool handled = ZQCustomMenuTableView::viewportEvent(event);
    if (event->type() == QEvent::Resize)
        fitColumnsToWidth();
    return handled;
}

void ZQMusicItemsTableView::fitColumnsToWidth()
{
    const int room = viewport()->width();
    // A narrow column is never drawn narrower than the header's least section (the check box's
    // 24 is 26): counted at what it takes, so the row does not run a point past the edge and
    // bring up a scroll bar that scrolls nothing.
    const int least = horizontalHeader()->minimumSectionSize();
    int fixed = 0;
    int flexible = 0;
    for (int i = 0; i < numberOfColumns(); ++i) {
        const int width = tableColumn(i)->width();
        if (width > kFixedColumnWidth)
            flexible += width;
        else
            fixed += std::max(width, least);
    }
    // With no text column there is nothing to shrink, and the section sizes stay as they are.
    if (flexible <= 0 || room <= 0)
        return;
    // Capped at 1, so spare room never widens a column. For a room of 476, a least section of 26
    // and widths of 24, 301 and 299, fixed is 26, flexible is 600 and the scale is 450 / 600 =
    // 0.75.
    const double scale = std::min(1.0, double(std::max(0, room - fixed)) / flexible);
    QList<int> widths;
    QList<int> titles;
    int total = 0;
    for (int i = 0; i < numberOfColumns(); ++i) {
        ZQTableColumn *column = tableColumn(i);
        int width = column->width();
        int title = -1; // not a text column
        if (width > kFixedColumnWidth) {
            // The title, its insets and the sort arrow stay whole.
            const auto cell = column->headerCell();
            title = cell ? int(std::ceil(cell->cellSizeForBounds(QRectF()).width())) + 30 : 0;
            // In that example 301 becomes 225 and 299 becomes 224, unless a title needs more; the
            // total of 475 leaves 1 for the pass below.
            width = std::max(title, int(std::floor(width * scale)));
        } else {
            width = std::max(width, least);
        }
        widths << width;
        titles << title;
        total += width;
    }
    if (scale < 1.0) {
        // What rounding down left goes to the last text column (not to the stretched last one);
        // what whole titles took beyond the room comes back from the text columns, last first.
        for (int i = numberOfColumns() - 1; i >= 0 && total != room; --i) {
            if (titles[i] < 0)
                continue;
            // With room left over, the first text column met takes all of it. With too little, a
            // column gives up only what it has above its title: at a total of 330 for 300, a last
            // column already at its title gives 0, and one of 150 with a title of 80 then gives
            // 30. If all are at their titles, the total stays above the room.
            const int change = std::max(room - total, titles[i] - widths[i]);
            widths[i] += change;
            total += change;
        }
    }
    for (int i = 0; i < numberOfColumns(); ++i)
        if (horizontalHeader()->sectionSize(i) != widths[i])
            horizontalHeader()->resizeSection(i, widths[i]);
}

std::shared_ptr<ZQTableHeaderCell> ZQMusicItemsTableView::makeHeaderCell(const QString &title) const
{
    return std::make_shared<ZQDefaultTableHeaderCell>(title);
}

void ZQMusicItemsTableView::setFirstColumnType(int type)
{
    if (type == m_firstColumnType)
        return;
    m_firstColumnType = type;
    // The column has to exist before type 1 is set: the type is already stored, so a repeated call
    // returns early.
    ZQTableColumn *first = tableColumn(0);
    if (type != 1 || !first)
        return;
    auto checkbox = std::make_shared<ZQCheckboxCell>();
    // The new cell replaces the old one, so the click action has to be carried over. That lets
    // setCheckboxTarget come before or after the switch to checkboxes.
    if (first->dataCell())
        checkbox->setAction(first->dataCell()->action());
    first->setDataCell(checkbox);
    first->setHeaderCell(std::make_shared<ZQCheckboxTableHeaderCell>());
    horizontalHeader()->viewport()->update();
    viewport()->update();
}

void ZQMusicItemsTableView::setCheckboxTarget(ZQTableDataCell::Action action)
{
    if (ZQTableColumn *first = tableColumn(0); first && first->dataCell())
        first->dataCell()->setAction(std::move(action));
}

void ZQMusicItemsTableView::setFirstColumnCheckboxState(Qt::CheckState state)
{
    if (m_firstColumnType != 1)
        return;
    ZQTableColumn *first = tableColumn(0);
    auto header = first ? std::dynamic_pointer_cast<ZQCheckboxTableHeaderCell>(first->headerCell()) : nullptr;
    if (!header)
        return;
    // Two separate states: the first belongs to the box that is drawn and is the one read back,
    // the second to the header cell itself.
    header->setCheckedState(state);
    header->setState(state);
    horizontalHeader()->viewport()->update();
}

Qt::CheckState ZQMusicItemsTableView::firstColumnCheckboxState() const
{
    ZQTableColumn *first = tableColumn(0);
    auto header = first ? std::dynamic_pointer_cast<ZQCheckboxTableHeaderCell>(first->headerCell()) : nullptr;
    return header ? header->checkedState() : Qt::Unchecked;
}

bool ZQMusicItemsTableView::toggleFirstColumnCheckboxState()
{
    // A mixed box becomes checked here, unlike ZQCheckboxCell::setNextState, which clears it.
    const bool on = firstColumnCheckboxState() != Qt::Checked;
    setFirstColumnCheckboxState(on ? Qt::Checked : Qt::Unchecked);
    return on;
}

// ---- global-search table

ZQGlobalSearchTableView::ZQGlobalSearchTableView(QWidget *parent) : ZQSectionedTableView(parent)
{
    applyDarkListLook();
}

void ZQGlobalSearchTableView::keyPressEvent(QKeyEvent *event)
{
    if (isReturnKey(event))
        insertNewline();
    ZQSectionedTableView::keyPressEvent(event);
}

QMenu *ZQGlobalSearchTableView::menuForEvent(const QPoint &viewportPos, bool rightMouseDown)
{
    const int row = rowAtPoint(viewportPos);
    // No menu below the last row or anywhere else without a row.
    if (row < 0)
        return nullptr;
    if (!rightMouseDown)
        return ZQSectionedTableView::menuForEvent(viewportPos, rightMouseDown);
    // Selected only when the page says yes; without an answer the selection stays.
    if (delegate()->tableViewShouldSelectRowAnswer(row).value_or(false))
        selectRowIndexes({row}, false);
    // The page is asked about the clicked row even when it was not selected.
    if (auto *page = dynamic_cast<ZQGlobalSearchTableViewDelegate *>(trueDelegate()))
        return page->tableViewMenuForRow(this, row);
    return ZQSectionedTableView::menuForEvent(viewportPos, rightMouseDown);
}
