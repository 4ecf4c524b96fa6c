/*
 * Shows the sources as a list whose order the user changes by dragging. The controller's source
 * list is the one record of the order, and the table is refilled from it after a change. A drag
 * starts in startDrag, where writeRows packs the row index; dropRow turns the pointer position
 * into a gap between rows, and acceptDrop checks the payload and moves the source. A change of
 * selection goes to the delegate.
 */
#include "ui/shell/ZQSourceListTableController.h"

#include "model/sources/ZQLocalSource.h"
#include "model/sources/ZQSource.h"
#include "ui/platform/DragTypes.h"
#include "ui/platform/Images.h"

#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

#include <cstring>

QString ZQSourceListTableController::dragType()
{
    return qm::ui::privateMimeType(QStringLiteral("ZQSourceListRow"));
}

ZQSourceListTableController::ZQSourceListTableController(QObject *parent) : ZQSourceListWindowController(parent)
{
    m_table = new ZQSourceRearrangeTable(this);
    m_table->setObjectName(nibName());
    m_table->setAlternatingRowColors(true);
    m_table->setStyleSheet(QStringLiteral("QListWidget { background: rgb(33, 34, 35); alternate-background-color: rgb(40, 41, 42); color: white; }"));
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setDragEnabled(true);
    m_table->setAcceptDrops(true);
    m_table->setDropIndicatorShown(true);
    m_table->setDragDropMode(QAbstractItemView::DragDrop);
    setView(m_table);
    connect(m_table, &QListWidget::itemSelectionChanged, this, [this] { tableViewSelectionDidChange(); });
}

void ZQSourceListTableController::setSources(const QList<std::shared_ptr<ZQSource>> &sources)
{
    // The base class stores the list first, because reload reads it back through sources().
    ZQSourceListWindowController::setSources(sources);
    reload();
}

QString ZQSourceListTableController::titleForRow(int row) const
{
    const auto list = sources();
    // An out of range row and a null entry both give an empty title.
    if (row < 0 || row >= list.size() || !list[row])
        return QString();
    if (std::dynamic_pointer_cast<ZQLocalSource>(list[row]))
        return QStringLiteral("MyMac");
    return list[row]->name();
}

void ZQSourceListTableController::reload()
{
    // Clearing and refilling would otherwise emit itemSelectionChanged and report a choice to the
    // delegate that the user did not make.
    const QSignalBlocker blocker(m_table);
    m_table->clear();
    const auto list = sources();
    for (int i = 0; i < list.size(); ++i) {
        // A null source still gets an item, so that table rows and list indexes stay equal.
        auto *item = new QListWidgetItem(titleForRow(i), m_table);
        if (list[i])
            item->setIcon(QIcon(QPixmap::fromImage(qm::ui::imageNamed(list[i]->iconName()))));
    }
}

void ZQSourceListTableController::tableViewSelectionDidChange()
{
    const int row = m_table->currentRow();
    const auto list = sources();
    if (delegate() && row >= 0 && row < list.size())
        delegate()->sourceList(this, list[row]);
}

bool ZQSourceListTableController::writeRows(const QList<int> &rows, QMimeData *data) const
{
    if (sources().size() < 2 || rows.isEmpty() || !data)
        return false;
    // The caller passes the rows sorted, so the front one is the topmost.
    const quint64 index = quint64(rows.front());
    QByteArray payload(sizeof(index), Qt::Uninitialized);
    std::memcpy(payload.data(), &index, sizeof(index));
    data->setData(dragType(), payload);
    return true;
}

bool ZQSourceListTableController::validateDrop(int row, DropPosition position) const
{
    // The row names a gap, not an item: with three sources 0 to 3 are valid, and 3 means after the
    // last.
    return position == DropPosition::Above && row >= 0 && row <= sources().size();
}

bool ZQSourceListTableController::acceptDrop(const QMimeData *data, int row, DropPosition position)
{
    if (!data || !validateDrop(row, position))
        return false;
    const QByteArray payload = data->data(dragType());
    // A missing type yields an empty array, which fails the length test below. The index is
    // unsigned, so a negative row written by writeRows would arrive as a huge number and fail the
    // range test.
    quint64 index = 0;
    // The index came through the drag: its length and range are checked before it moves anything.
    if (payload.size() != qsizetype(sizeof(index)))
        return false;
    std::memcpy(&index, payload.constData(), sizeof(index));
    if (index >= quint64(sources().size()))
        return false;
    moveSourceFromIndex(int(index), row);
    return true;
}

void ZQSourceListTableController::moveSourceFromIndex(int from, int to)
{
    if (from == to)
        return;
    auto list = sources();
    if (from < 0 || from >= list.size() || to < 0 || to > list.size())
        return;
    const auto moved = list.takeAt(from);
    // Taking the source out shifts the later ones up by one. With A B C D, moving 1 to gap 3
    // leaves A C D and inserts at 2, giving A C B D; moving 3 to gap 1 inserts at 1, giving A D B
    // C.
    list.insert(from < to ? to - 1 : to, moved);
    setSources(list);
}

// ---- the table

ZQSourceRearrangeTable::ZQSourceRearrangeTable(ZQSourceListTableController *owner, QWidget *parent)
    : QListWidget(parent), m_owner(owner)
{
}

// Replaces the base class drag, which removes the dragged rows itself after a move. Here the drop
// has already reordered the sources and refilled the table, so such a removal would take out a
// wrong row.
void ZQSourceRearrangeTable::startDrag(Qt::DropActions actions)
{
    QList<int> rows;
    for (const QModelIndex &index : selectedIndexes())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    auto *data = new QMimeData;
    if (!m_owner->writeRows(rows, data)) {
        // No QDrag owns the data yet, so it is deleted here; setMimeData hands it over further
        // down.
        delete data;
        return;
    }
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    drag->exec(actions, Qt::MoveAction);
}

void ZQSourceRearrangeTable::dragEnterEvent(QDragEnterEvent *event)
{
    if (qm::ui::acceptsDropFromInside(event->source(), event->mimeData(), ZQSourceListTableController::dragType()))
        event->acceptProposedAction();
    else
        event->ignore();
}

// For row 2 with top 40 and height 20 the margin is 5: y below 45 gives gap 2, y above 54 gives
// gap 3, and 45 to 54 gives -1. A point below the last row gives count(), the gap at the end.
int ZQSourceRearrangeTable::dropRow(const QPoint &pos) const
{
    const QModelIndex index = indexAt(pos);
    if (!index.isValid())
        return count();
    const QRect rect = visualRect(index);
    const int margin = qMax(2, rect.height() / 4);
    if (pos.y() < rect.top() + margin)
        return index.row();
    if (pos.y() > rect.bottom() - margin)
        return index.row() + 1;
    return -1;
}

void ZQSourceRearrangeTable::dragMoveEvent(QDragMoveEvent *event)
{
    const int row = dropRow(event->position().toPoint());
    const bool inside = qm::ui::acceptsDropFromInside(event->source(), event->mimeData(), ZQSourceListTableController::dragType());
    if (inside && row >= 0 && m_owner->validateDrop(row, ZQSourceListTableController::DropPosition::Above))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ZQSourceRearrangeTable::dropEvent(QDropEvent *event)
{
    const int row = dropRow(event->position().toPoint());
    // The -1 of dropRow becomes On, which validateDrop refuses, so a drop onto the middle of a row
    // moves nothing.
    const auto position = row < 0 ? ZQSourceListTableController::DropPosition::On : ZQSourceListTableController::DropPosition::Above;
    if (qm::ui::acceptsDropFromInside(event->source(), event->mimeData(), ZQSourceListTableController::dragType())
        && m_owner->acceptDrop(event->mimeData(), row, position))
        event->acceptProposedAction();
    else
        event->ignore();
}
