/*
 * A grid of tiles built on a wrapping QListView. setContent() keeps two parallel lists, the
 * content elements and one tile for each, and a small model exposes them as rows, so row, tile
 * index and content position are the same number. Qt's selection model holds the selection and
 * selectionChanged() passes it on to the tiles; the item painter hands each row's drawing to its
 * tile. Keys, double clicks, drags and drops end in calls to the grid's delegate, which decides
 * what they do. Timer ticks move the long titles of selected tiles.
 */
#include "ui/widgets/ZQCustomCollectionView.h"

#include "model/content/ZQMusicItem.h"
#include "ui/widgets/ZQScrollingTextView.h"

#include <QAbstractListModel>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>

#include <algorithm>

// Moves the text one unit left per call and tells whether a repaint is needed. A text 200 wide
// runs down to -200; at -201 it has left the view, and adding 200 plus the gap puts it exactly
// where the second copy stood, so the jump is not seen. A text that fits or has stopped returns to
// 0 and reports that once.
bool ZQTileText::advance(int width)
{
    const qreal textWidth = QFontMetricsF(font).horizontalAdvance(text);
    if (!animating || textWidth <= width) {
        const bool moved = offset != 0;
        offset = 0;
        return moved;
    }
    offset -= 1;
    if (offset + textWidth < 0)
        offset += textWidth + ZQScrollingTextView::kGap;
    return true;
}

void paintTileText(QPainter &painter, const ZQTileText &text, const QRect &rect)
{
    painter.save();
    painter.setFont(text.font);
    painter.setPen(text.textColor);
    const QFontMetricsF metrics(text.font);
    const qreal textWidth = metrics.horizontalAdvance(text.text);
    if (text.animating && textWidth > rect.width()) {
        // Intersecting keeps the clip the caller already set, so a running text stays inside its
        // tile too.
        painter.setClipRect(rect, Qt::IntersectClip);
        const QRectF line(rect.left() + text.offset, rect.top(), textWidth + 1, rect.height());
        const int flags = int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine);
        painter.drawText(line, flags, text.text);
        // Once the first copy starts to leave, a second follows it one gap behind, to fill the
        // space on the right.
        if (text.offset < 0)
            painter.drawText(line.translated(textWidth + ZQScrollingTextView::kGap, 0), flags, text.text);
    } else {
        const QString shown = metrics.elidedText(text.text, Qt::ElideRight, rect.width());
        painter.drawText(rect, int(text.alignment | Qt::AlignVCenter | Qt::TextSingleLine), shown);
    }
    painter.restore();
}

// ---- ZQCustomCollectionItem ----

ZQCustomCollectionItem::ZQCustomCollectionItem() = default;

ZQCustomCollectionItem::~ZQCustomCollectionItem() = default;

// Sets the tile's own flag only, not the grid's selection. The grid calls this from
// selectionChanged(); rightMouseClick() calls it without selecting anything in the grid.
void ZQCustomCollectionItem::setSelected(bool selected)
{
    m_selected = selected;
    setNeedsDisplay();
    if (selected)
        startTextAnimation();
    else
        stopTextAnimation();
}

void ZQCustomCollectionItem::setPlaying(bool playing)
{
    if (m_playing == playing)
        return;
    m_playing = playing;
    setNeedsDisplay();
}

// The thumbnail is fetched at first use and kept. A null one is not remembered, so the next call,
// such as the next painting, asks again.
QImage ZQCustomCollectionItem::image()
{
    if (m_image.isNull() && m_representedObject)
        m_image = m_representedObject->albumThumbnail();
    return m_image;
}

void ZQCustomCollectionItem::setImage(const QImage &image)
{
    m_image = image;
    setNeedsDisplay();
}

void ZQCustomCollectionItem::doubleClick()
{
    if (m_delegate)
        m_delegate->doubleClickItem(this);
}

// The tile reads as selected while the grid's selection is empty: menu actions look at the tiles.
void ZQCustomCollectionItem::rightMouseClick()
{
    if (ZQCustomCollectionView *grid = m_collectionView) {
        grid->setFocus(Qt::MouseFocusReason);
        // Must come before setSelected(true): if this tile was selected, clearing the selection
        // runs selectionChanged(), which marks the tile as unselected.
        grid->setSelectionIndexes({});
    }
    setSelected(true);
}

// Reports the starting state as well, so a tile created under a resting pointer is highlighted
// without waiting for a mouse move.
void ZQCustomCollectionItem::createTrackingArea(bool pointerInside)
{
    m_tracking = true;
    if (pointerInside)
        mouseEntered();
    else
        mouseExited();
}

void ZQCustomCollectionItem::paint(QPainter &painter, const QRect &frame)
{
    const QImage picture = image();
    if (!picture.isNull())
        painter.drawImage(frame, picture);
}

bool ZQCustomCollectionItem::advanceTextAnimation()
{
    bool moved = false;
    for (auto &[text, rect] : textFrames())
        moved = text->advance(rect.width()) || moved;
    return moved;
}

void ZQCustomCollectionItem::setTextColors(std::initializer_list<ZQTileText *> texts, const QColor &text,
                                           const QColor &highlight)
{
    for (ZQTileText *t : texts) {
        t->textColor = text;
        t->highlightColor = highlight;
    }
    setNeedsDisplay();
}

// Does nothing for a tile outside a grid, which includes a new tile being filled before
// setContent() attaches it.
void ZQCustomCollectionItem::setNeedsDisplay() const
{
    if (!m_collectionView)
        return;
    const qsizetype index = m_collectionView->indexOfItem(this);
    if (index != kZQNotFound)
        m_collectionView->viewport()->update(m_collectionView->frameForItemAtIndex(index));
}

// ---- the grid's model: one row per content element ----

class ZQCustomCollectionView::Model : public QAbstractListModel
{
public:
    explicit Model(ZQCustomCollectionView *view) : QAbstractListModel(view), m_view(view) {}
    int rowCount(const QModelIndex &parent) const override
    {
        return parent.isValid() ? 0 : int(m_view->m_items.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // The title is not painted from here, as the tile draws itself; Qt reads this role for its
        // type-ahead search. A null element gives an empty title.
        if (role != Qt::DisplayRole || index.row() < 0 || size_t(index.row()) >= m_view->m_content.size())
            return {};
        const auto &item = m_view->m_content[size_t(index.row())];
        return item ? item->title() : QString();
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        // Without the drag flag the list view would not start a drag from a tile.
        return QAbstractListModel::flags(index) | (index.isValid() ? Qt::ItemIsDragEnabled : Qt::NoItemFlags);
    }
    // Both lists must change between the begin and end calls, so that the view drops its old
    // indexes and lays out the new rows. A reset empties the selection without selectionChanged()
    // being called.
    void reset(const std::function<void()> &change)
    {
        beginResetModel();
        change();
        endResetModel();
    }

private:
    ZQCustomCollectionView *m_view;
};

// ---- ZQCustomCollectionView ----

ZQCustomCollectionView::ZQCustomCollectionView(QWidget *parent) : QListView(parent), m_model(new Model(this))
{
    // List mode flowing left to right with wrapping makes the grid, and Adjust lays it out again
    // on a resize.
    setViewMode(QListView::ListMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    // Qt may then measure one tile and use its size for the rest, so the tiles of one grid must be
    // equally large.
    setUniformItemSizes(true);
    setSpacing(5);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setMouseTracking(true);
    setItemDelegate(new ZQCollectionItemPainter(this));
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    // Also creates the selection model, which setSelectionIndexes() and standardMove() use without
    // a null check.
    setModel(m_model);
    ZQScrollingTextView::addTickReceiver(this, [this] { advanceTextAnimations(); });
    m_prototype = [] { return std::make_shared<ZQCustomCollectionItem>(); };
}

// Tiles someone still holds must not reach a grid that is gone.
ZQCustomCollectionView::~ZQCustomCollectionView()
{
    for (auto &item : m_items) {
        if (!item)
            continue;
        // A detached tile finds no grid, so setNeedsDisplay() and rightMouseClick() leave the grid
        // alone.
        item->m_collectionView = nullptr;
        if (item->delegate() == static_cast<ZQCollectionItemDelegate *>(this))
            item->setDelegate(nullptr);
    }
}

// Takes effect at the next setContent(); tiles already made stay as they are.
void ZQCustomCollectionView::setItemPrototype(Prototype prototype)
{
    m_prototype = std::move(prototype);
}

// Gives null when there is no prototype or it makes nothing; setContent() then puts a plain tile
// in that place.
std::shared_ptr<ZQCustomCollectionItem>
ZQCustomCollectionView::makeItemFromPrototype(const std::shared_ptr<ZQMusicItem> &item)
{
    std::shared_ptr<ZQCustomCollectionItem> tile = m_prototype ? m_prototype() : nullptr;
    if (tile)
        tile->setRepresentedObject(item);
    return tile;
}

std::shared_ptr<ZQCustomCollectionItem>
ZQCustomCollectionView::newItemForRepresentedObject(const std::shared_ptr<ZQMusicItem> &item)
{
    return makeItemFromPrototype(item);
}

void ZQCustomCollectionView::setContent(const std::vector<std::shared_ptr<ZQMusicItem>> &content)
{
    m_model->reset([&] {
        for (auto &old : m_items)
            if (old)
                old->m_collectionView = nullptr;
        m_items.clear();
        m_content = content;
        // The old hover index would point at an unrelated tile of the new content.
        m_hovered = kZQNotFound;
        m_items.reserve(content.size());
        for (const auto &element : content) {
            std::shared_ptr<ZQCustomCollectionItem> tile = newItemForRepresentedObject(element);
            // A tile of the wrong kind shows as a plain one, so that indexes stay positions.
            if (!tile) {
                tile = std::make_shared<ZQCustomCollectionItem>();
                tile->setRepresentedObject(element);
            }
            // From here on the tile counts as part of the grid. Its index is the size of the list
            // before it is added, so the first tile gets 0.
            tile->m_collectionView = this;
            tile->m_index = qsizetype(m_items.size());
            m_items.push_back(std::move(tile));
        }
    });
    // Each tile's tracking starts from where the pointer rests now.
    const QPoint pointer = viewport()->mapFromGlobal(QCursor::pos());
    const bool inView = isVisible() && viewport()->rect().contains(pointer);
    const qsizetype under = inView ? itemIndexAtLocation(pointer) : kZQNotFound;
    for (size_t i = 0; i < m_items.size(); ++i)
        m_items[i]->createTrackingArea(qsizetype(i) == under);
    // Set directly and not through hoverAt(), since createTrackingArea() has already told the tile
    // that the pointer is inside.
    m_hovered = under;
}

// An index outside the content, such as the one for "not found", gives null, so callers can pass
// on a hit test's result unchecked. The grid keeps the tile; the pointer lasts only as long as the
// content does.
ZQCustomCollectionItem *ZQCustomCollectionView::itemAtIndex(qsizetype index) const
{
    return index >= 0 && index < count() ? m_items[size_t(index)].get() : nullptr;
}

ZQIndexSet ZQCustomCollectionView::selectionIndexes() const
{
    ZQIndexSet indexes;
    if (QItemSelectionModel *selection = selectionModel())
        for (const QModelIndex &index : selection->selectedIndexes())
            indexes.insert(index.row());
    return indexes;
}

// Indexes outside the content are skipped, and an empty set clears the selection. All ranges go in
// with one select() call, so the tiles hear of the change once and not tile by tile.
void ZQCustomCollectionView::setSelectionIndexes(const ZQIndexSet &indexes)
{
    QItemSelection selection;
    for (qsizetype i : indexes)
        if (i >= 0 && i < count()) {
            const QModelIndex index = m_model->index(int(i), 0);
            selection.select(index, index);
        }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

qsizetype ZQCustomCollectionView::firstSelectedIndex() const
{
    const ZQIndexSet indexes = selectionIndexes();
    return indexes.empty() ? kZQNotFound : *indexes.begin();
}

// Losing the focus means losing the selection; focusOutEvent() relies on this.
bool ZQCustomCollectionView::resignFirstResponder()
{
    setSelectionIndexes({});
    return true;
}

// The selection is passed on even when it is empty, so the delegate has to cope with an empty set.
// The same holds for deleting and double clicking.
void ZQCustomCollectionView::insertNewline()
{
    if (m_delegate)
        m_delegate->zqCollectionViewDidDoubleClickItem(this, selectionIndexes());
}

void ZQCustomCollectionView::deleteForward()
{
    if (m_delegate)
        m_delegate->zqCollectionViewDidDeleteItem(this, selectionIndexes());
}

void ZQCustomCollectionView::deleteBackward()
{
    deleteForward();
}

// The first click of the double click has already selected the tile.
void ZQCustomCollectionView::doubleClickItem(ZQCustomCollectionItem *)
{
    if (m_delegate)
        m_delegate->zqCollectionViewDidDoubleClickItem(this, selectionIndexes());
}

qsizetype ZQCustomCollectionView::indexOfItem(const ZQCustomCollectionItem *item) const
{
    // Each tile knows its position; a tile of another grid or of old content has none here.
    if (item && item->m_collectionView == this && item->m_index >= 0 && item->m_index < count() &&
        m_items[size_t(item->m_index)].get() == item)
        return item->m_index;
    return kZQNotFound;
}

// In viewport coordinates, so it changes with scrolling. An index out of range gives an empty
// rectangle, which contains no point.
QRect ZQCustomCollectionView::frameForItemAtIndex(qsizetype index) const
{
    if (index < 0 || index >= count())
        return {};
    return visualRect(m_model->index(int(index), 0));
}

// A point in the spacing between tiles counts as no tile.
qsizetype ZQCustomCollectionView::itemIndexAtLocation(const QPoint &point) const
{
    const QModelIndex hit = indexAt(point);
    if (!hit.isValid())
        return kZQNotFound;
    // Tiles do not overlap: the tile hit is the first whose frame holds the point.
    return frameForItemAtIndex(hit.row()).contains(point) ? qsizetype(hit.row()) : kZQNotFound;
}

QMenu *ZQCustomCollectionView::menuForEvent(const QPoint &point) const
{
    return itemIndexAtLocation(point) == kZQNotFound ? nullptr : m_menu.data();
}

// Counts the tiles that share the first tile's top edge, so the answer follows the real layout and
// not a computed width. It is at least 1, even for an empty grid, so a step up or down always
// moves by something.
int ZQCustomCollectionView::columnCount() const
{
    if (count() == 0)
        return 1;
    const int top = frameForItemAtIndex(0).top();
    int columns = 1;
    while (columns < count() && frameForItemAtIndex(columns).top() == top)
        ++columns;
    return columns;
}

// Starts at the first selected tile, or picks tile 0 when nothing is selected. With 10 tiles in 4
// columns, down from 5 gives 9, while down from 7 would give 11 and stays. Left and right run on
// across rows: left from 4 gives 3.
void ZQCustomCollectionView::standardMove(int direction)
{
    const qsizetype n = count();
    if (n == 0)
        return;
    const qsizetype current = firstSelectedIndex();
    qsizetype target = 0;
    if (current != kZQNotFound) {
        const qsizetype columns = columnCount();
        target = current;
        switch (direction) {
        case ZQDirectionLeft: target = current > 0 ? current - 1 : current; break;
        case ZQDirectionRight: target = current + 1 < n ? current + 1 : current; break;
        case ZQDirectionUp: target = current - columns >= 0 ? current - columns : current; break;
        case ZQDirectionDown: target = current + columns < n ? current + columns : current; break;
        default: break;
        }
        // A move that leads nowhere leaves the selection alone, even when several tiles are
        // selected.
        if (target == current)
            return;
    }
    const QModelIndex index = m_model->index(int(target), 0);
    // Moves Qt's current index along with the selection, so that a later Shift-click extends from
    // this tile.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
}

void ZQCustomCollectionView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: insertNewline(); break;
    case Qt::Key_Delete: deleteForward(); break;
    case Qt::Key_Backspace: deleteBackward(); break;
    case Qt::Key_Left: moveLeft(); break;
    case Qt::Key_Up: moveUp(); break;
    case Qt::Key_Right: moveRight(); break;
    case Qt::Key_Down: moveDown(); break;
    // Returns before the accept() below, so that the list view decides whether the key goes on to
    // the parent.
    default: QListView::keyPressEvent(event); return;
    }
    event->accept();
}

// A menu opening over the grid does not take the keyboard from it.
void ZQCustomCollectionView::focusOutEvent(QFocusEvent *event)
{
    if (event->reason() != Qt::PopupFocusReason)
        resignFirstResponder();
    QListView::focusOutEvent(event);
}

void ZQCustomCollectionView::mousePressEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    ZQCustomCollectionItem *tile = itemAtIndex(itemIndexAtLocation(point));
    if (event->button() == Qt::RightButton) {
        // The right press marks the tile itself; the selection is not the platform's to change.
        if (tile)
            tile->rightMouseClick();
        event->accept();
        return;
    }
    // The tile gets the point relative to its own top left corner. If it takes the press, for a
    // control drawn inside it for example, the list view never sees it, so the click neither
    // selects nor starts a drag.
    if (tile && event->button() == Qt::LeftButton &&
        tile->mousePressedAt(point - frameForItemAtIndex(indexOfItem(tile)).topLeft())) {
        event->accept();
        return;
    }
    QListView::mousePressEvent(event);
}

void ZQCustomCollectionView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        if (ZQCustomCollectionItem *tile = itemAtIndex(itemIndexAtLocation(event->position().toPoint())))
            tile->doubleClick();
        // Left double clicks are not passed to the list view, so its doubleClicked signal is not
        // sent for them.
        event->accept();
        return;
    }
    QListView::mouseDoubleClickEvent(event);
}

// The grid supplies only the frame of a drag: the delegate fills in the data and can refuse by
// returning false. The actions Qt offers are ignored in favour of the fixed ones below.
void ZQCustomCollectionView::startDrag(Qt::DropActions)
{
    const ZQIndexSet indexes = selectionIndexes();
    if (indexes.empty() || !m_delegate)
        return;
    auto *data = new QMimeData;
    if (!m_delegate->collectionViewWriteItemsAtIndexes(this, indexes, data)) {
        // Until setMimeData() takes it over, the data belongs to this method and must be deleted
        // here.
        delete data;
        return;
    }
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    if (ZQCustomCollectionItem *first = itemAtIndex(*indexes.begin())) {
        const QImage picture = first->image();
        // Scaled to fit 48 by 48 with its proportions kept, so a picture of 300 by 200 becomes 48
        // by 32.
        if (!picture.isNull())
            drag->setPixmap(QPixmap::fromImage(picture.scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    // A grid that takes drops moves tiles on it; every other target copies.
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
}

// For tiles of 110 by 110 and a spacing of 5 each cell takes 120. A width of 500 holds 4 columns,
// 10 tiles need (10 + 3) / 4 = 3 rows, and the height is 360. The first tile stands for all, and a
// width below one cell still counts as one column.
int ZQCustomCollectionView::contentHeightForWidth(int width) const
{
    if (count() == 0)
        return 0;
    const QSize tile = m_items.front()->viewSize();
    const int gap = spacing();
    // The list view puts `spacing` on every side of each tile.
    const int columns = std::max(1, width / std::max(1, tile.width() + 2 * gap));
    const qsizetype rows = (count() + columns - 1) / columns;
    return int(rows) * (tile.height() + 2 * gap);
}

// An empty list turns dropping off again and leaves dragging out enabled.
void ZQCustomCollectionView::registerForDraggedTypes(const QStringList &mimeTypes)
{
    m_draggedTypes = mimeTypes;
    setAcceptDrops(!mimeTypes.isEmpty());
    viewport()->setAcceptDrops(!mimeTypes.isEmpty());
    setDragDropMode(mimeTypes.isEmpty() ? QAbstractItemView::DragOnly : QAbstractItemView::DragDrop);
    setDropIndicatorShown(false);
}

// On a tile the drop goes onto it, otherwise before the next tile. With two frames in a row
// spanning x 0 to 109 and 120 to 229, a point at x 115 gives "before tile 1". After the last tile
// the index equals count(), so the delegate must accept a position one past the end.
std::pair<qsizetype, ZQCollectionDropOperation> ZQCustomCollectionView::proposedDropAtPoint(const QPoint &point) const
{
    const qsizetype on = itemIndexAtLocation(point);
    if (on != kZQNotFound)
        return {on, ZQCollectionDropOperation::On};
    // The first tile after the point in reading order: a later row, or this row further right.
    for (qsizetype i = 0; i < count(); ++i) {
        const QRect frame = frameForItemAtIndex(i);
        if (frame.top() > point.y() || (frame.bottom() >= point.y() && frame.left() > point.x()))
            return {i, ZQCollectionDropOperation::Before};
    }
    return {count(), ZQCollectionDropOperation::Before};
}

// One registered type in the data is enough to ask the delegate; with none registered every drag
// is refused. This runs on each move and twice more at a drop, so the delegate's validation should
// only answer and change nothing.
Qt::DropAction ZQCustomCollectionView::draggingUpdated(const QMimeData *data, QObject *source, const QPoint &point)
{
    if (!m_delegate || !data)
        return Qt::IgnoreAction;
    bool offered = false;
    for (const QString &type : m_draggedTypes)
        offered = offered || data->hasFormat(type);
    if (!offered)
        return Qt::IgnoreAction;
    const auto [index, operation] = proposedDropAtPoint(point);
    return m_delegate->collectionViewValidateDrop(this, data, source, index, operation);
}

bool ZQCustomCollectionView::performDragOperation(const QMimeData *data, QObject *source, const QPoint &point)
{
    // Asks again, so that a direct call cannot reach the accepting step with data the delegate
    // would refuse.
    if (draggingUpdated(data, source, point) == Qt::IgnoreAction)
        return false;
    const auto [index, operation] = proposedDropAtPoint(point);
    return m_delegate->collectionViewAcceptDrop(this, data, source, index, operation);
}

void ZQCustomCollectionView::dragEnterEvent(QDragEnterEvent *event)
{
    dragMoveEvent(event);
}

void ZQCustomCollectionView::dragMoveEvent(QDragMoveEvent *event)
{
    const Qt::DropAction action = draggingUpdated(event->mimeData(), event->source(), event->position().toPoint());
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    // The delegate's action replaces the proposed one, so plain accept() is used;
    // acceptProposedAction() would restore the source's proposal.
    event->setDropAction(action);
    event->accept();
}

void ZQCustomCollectionView::dragLeaveEvent(QDragLeaveEvent *event)
{
    event->accept();
}

void ZQCustomCollectionView::dropEvent(QDropEvent *event)
{
    const Qt::DropAction action = draggingUpdated(event->mimeData(), event->source(), event->position().toPoint());
    if (action == Qt::IgnoreAction ||
        !performDragOperation(event->mimeData(), event->source(), event->position().toPoint())) {
        // Not taken: the dragging grid keeps its tiles.
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
        return;
    }
    event->setDropAction(action);
    event->accept();
}

// Accepted even where no menu opens, so that the event does not go on to a parent's menu.
void ZQCustomCollectionView::contextMenuEvent(QContextMenuEvent *event)
{
    if (QMenu *menu = menuForEvent(event->pos()))
        menu->popup(event->globalPos());
    event->accept();
}

bool ZQCustomCollectionView::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseMove: hoverAt(static_cast<QMouseEvent *>(event)->position().toPoint(), true); break;
    case QEvent::Leave: hoverAt(QPoint(), false); break;
    case QEvent::Resize: {
        // The list view has to handle the new size first, so that the hover check works on the new
        // frames.
        const bool handled = QListView::viewportEvent(event);
        recheckHover();
        return handled;
    }
    default: break;
    }
    return QListView::viewportEvent(event);
}

void ZQCustomCollectionView::scrollContentsBy(int dx, int dy)
{
    QListView::scrollContentsBy(dx, dy);
    // Scrolling moves the tiles under a resting pointer without any mouse move, so the hovered
    // tile is looked up again.
    recheckHover();
}

// Mouse, keyboard and program changes to the selection all come through here, which keeps the
// tiles' flags in step with it. Only the tiles whose state changed are listed.
void ZQCustomCollectionView::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    for (const QModelIndex &index : deselected.indexes())
        if (ZQCustomCollectionItem *tile = itemAtIndex(index.row()))
            tile->setSelected(false);
    for (const QModelIndex &index : selected.indexes())
        if (ZQCustomCollectionItem *tile = itemAtIndex(index.row()))
            tile->setSelected(true);
    QListView::selectionChanged(selected, deselected);
}

// Only selected tiles run their texts, and only those in sight need to move.
void ZQCustomCollectionView::advanceTextAnimations()
{
    const QRect visible = viewport()->rect();
    for (qsizetype i = 0; i < count(); ++i) {
        ZQCustomCollectionItem *tile = m_items[size_t(i)].get();
        if (!tile->isSelected())
            continue;
        const QRect frame = frameForItemAtIndex(i);
        // Repaints the frame only if a text moved, so ticks cost little when the selected titles
        // fit.
        if (frame.intersects(visible) && tile->advanceTextAnimation())
            viewport()->update(frame);
    }
}

void ZQCustomCollectionView::recheckHover()
{
    const QPoint pointer = viewport()->mapFromGlobal(QCursor::pos());
    hoverAt(pointer, isVisible() && viewport()->rect().contains(pointer));
}

void ZQCustomCollectionView::hoverAt(const QPoint &point, bool inside)
{
    const qsizetype now = inside ? itemIndexAtLocation(point) : kZQNotFound;
    // Moves within one tile end here, so a tile is told of entering and leaving just once each.
    if (now == m_hovered)
        return;
    ZQCustomCollectionItem *left = itemAtIndex(m_hovered);
    // Updated before the tiles are told, so that a hover check set off by their handlers already
    // sees the new state.
    m_hovered = now;
    if (left && left->hasTrackingArea())
        left->mouseExited();
    if (ZQCustomCollectionItem *entered = itemAtIndex(now); entered && entered->hasTrackingArea())
        entered->mouseEntered();
}

// ---- ZQCollectionItemPainter ----

ZQCollectionItemPainter::ZQCollectionItemPainter(ZQCustomCollectionView *view) : QStyledItemDelegate(view), m_view(view)
{
}

// The option's selected state is not used, since the tile has its own flag. Clipping keeps a tile
// from drawing over its neighbours, and save and restore keep its painter settings from reaching
// the next one.
void ZQCollectionItemPainter::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (ZQCustomCollectionItem *tile = m_view->itemAtIndex(index.row())) {
        painter->save();
        painter->setClipRect(option.rect, Qt::IntersectClip);
        tile->paint(*painter, option.rect);
        painter->restore();
    }
}

QSize ZQCollectionItemPainter::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    ZQCustomCollectionItem *tile = m_view->itemAtIndex(index.row());
    // The fallback size applies to a row that has no tile.
    return tile ? tile->viewSize() : QSize(110, 110);
}
