#pragma once
// The one grid of tiles of the application (albums, preset and favourite stations, connection
// sources): a list view laid out as a grid over a content array of music items. Each element has
// a tile object (no widget) that the grid's delegate paints; tiles hear double clicks, right
// clicks and the pointer entering and leaving. Keys and mouse gestures reach the grid's owner as
// index sets: positions in the content array. Selected tiles drag out with the payload the owner
// writes (collectionViewWriteItemsAtIndexes); the drag pixmap is the first dragged tile's picture.
// Main thread only.

#include "ui/widgets/ZQDoubleClickView.h"

#include <QFont>
#include <QImage>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <QStyledItemDelegate>

#include <functional>
#include <limits>
#include <memory>
#include "ui/platform/IndexSet.h"

#include <set>
#include <utility>
#include <vector>

class QMimeData;
class ZQCustomCollectionItem;
class ZQCustomCollectionView;
class ZQMusicItem;

// "No index" in a grid's content is the largest signed value.
inline constexpr qsizetype kZQNotFound = std::numeric_limits<qsizetype>::max();

// Arrow-key directions as reported to owners.
enum ZQCollectionDirection : int { ZQDirectionLeft = 0, ZQDirectionUp = 1, ZQDirectionRight = 2, ZQDirectionDown = 3 };

// Where a drop lands: on the tile at its index, or before it (index count(): after the last tile).
enum class ZQCollectionDropOperation : int { On = 0, Before = 1 };

// Tile to grid; every operation does nothing unless overridden.
class ZQCollectionItemDelegate
{
public:
    virtual ~ZQCollectionItemDelegate() = default;
    virtual void doubleClickItem(ZQCustomCollectionItem *item) {}
    virtual void selectItem(ZQCustomCollectionItem *item) {}
    virtual void checkItem(ZQCustomCollectionItem *item) {}
};

// Grid to owner; every operation does nothing unless overridden.
class ZQCustomCollectionViewDelegate
{
public:
    virtual ~ZQCustomCollectionViewDelegate() = default;
    virtual void zqCollectionViewDidSelectItem(ZQCustomCollectionView *view, const ZQIndexSet &indexes) {}
    virtual void zqCollectionViewDidCheckItem(ZQCustomCollectionView *view, const ZQIndexSet &indexes) {}
    virtual void zqCollectionViewDidDoubleClickItem(ZQCustomCollectionView *view, const ZQIndexSet &indexes) {}
    virtual void zqCollectionViewDidDeleteItem(ZQCustomCollectionView *view, const ZQIndexSet &indexes) {}
    // Tiles dragged out: the owner writes their items into `data`; false (the default) starts no
    // drag.
    virtual bool collectionViewWriteItemsAtIndexes(ZQCustomCollectionView *view, const ZQIndexSet &indexes,
                                                   QMimeData *data)
    {
        return false;
    }
    // A drag over the grid: the action it would get (IgnoreAction, the default, refuses it).
    // `source` is the widget that started the drag, null for a drag from outside the application.
    virtual Qt::DropAction collectionViewValidateDrop(ZQCustomCollectionView *view, const QMimeData *data,
                                                      QObject *source, qsizetype index,
                                                      ZQCollectionDropOperation operation)
    {
        return Qt::IgnoreAction;
    }
    // The drop itself; whether it was taken.
    virtual bool collectionViewAcceptDrop(ZQCustomCollectionView *view, const QMimeData *data, QObject *source,
                                          qsizetype index, ZQCollectionDropOperation operation)
    {
        return false;
    }
};

// One line of a tile's text: what a scrolling text view of the tile shows and in which colours.
struct ZQTileText
{
    QString text;
    QFont font;
    Qt::Alignment alignment = Qt::AlignLeft;
    QColor textColor = Qt::white;
    QColor highlightColor;
    bool animating = false;
    // While animating, a text wider than its place runs to the left by one point a tick, with a
    // second copy following 15 points behind; 0 when still.
    qreal offset = 0;

    // One tick of the running text in a place `width` wide; whether it moved.
    bool advance(int width);
};

// Draws a tile text in one line into `rect`: running while it animates and does not fit, else
// shortened with an ellipsis when too long.
void paintTileText(QPainter &painter, const ZQTileText &text, const QRect &rect);

// The tile of one content element. Its "view" is its frame in the grid; the grid passes double
// clicks and right presses on it to the tile (ZQDoubleClickViewDelegate).
class ZQCustomCollectionItem : public ZQDoubleClickViewDelegate,
                               public std::enable_shared_from_this<ZQCustomCollectionItem>
{
public:
    ZQCustomCollectionItem();
    ~ZQCustomCollectionItem() override;

    // The size of the tile's view.
    virtual QSize viewSize() const { return QSize(110, 110); }

    std::shared_ptr<ZQMusicItem> representedObject() const { return m_representedObject; }
    void setRepresentedObject(const std::shared_ptr<ZQMusicItem> &item) { m_representedObject = item; }
    ZQCustomCollectionView *collectionView() const { return m_collectionView; }
    ZQCollectionItemDelegate *delegate() const { return m_delegate; }
    void setDelegate(ZQCollectionItemDelegate *delegate) { m_delegate = delegate; }

    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected);
    bool isPlaying() const { return m_playing; }
    void setPlaying(bool playing);

    // The picture shown; until one is set, the represented item's own picture, read when first drawn.
    QImage image();
    void setImage(const QImage &image);

    void doubleClick() override;
    void rightMouseClick() override;
    virtual void startTextAnimation() {}
    virtual void stopTextAnimation() {}

    // Pointer tracking: made once with the pointer's position at that time.
    virtual void createTrackingArea(bool pointerInside);
    bool hasTrackingArea() const { return m_tracking; }
    virtual void mouseEntered() {}
    virtual void mouseExited() {}

    // A left press at `point` (tile coordinates) that the tile handles itself (a check box);
    // false passes it on to the grid's selection.
    virtual bool mousePressedAt(const QPoint &point) { return false; }
    // Draws the tile into `frame`.
    virtual void paint(QPainter &painter, const QRect &frame);
    // The tile's texts and where they sit in the tile.
    virtual std::vector<std::pair<ZQTileText *, QRect>> textFrames() { return {}; }
    // One tick of the tile's running texts; whether any moved.
    bool advanceTextAnimation();
    // Asks the grid to redraw the tile.
    void setNeedsDisplay() const;

protected:
    // Gives the texts one text and highlight colour and redraws the tile.
    void setTextColors(std::initializer_list<ZQTileText *> texts, const QColor &text, const QColor &highlight);

private:
    friend class ZQCustomCollectionView;
    std::shared_ptr<ZQMusicItem> m_representedObject;
    ZQCustomCollectionView *m_collectionView = nullptr;
    qsizetype m_index = -1;  // position in the grid's content while the grid holds the tile
    ZQCollectionItemDelegate *m_delegate = nullptr;
    bool m_selected = false;
    bool m_playing = false;
    bool m_tracking = false;
    QImage m_image;
};

class ZQCustomCollectionView : public QListView, public ZQCollectionItemDelegate
{
    Q_OBJECT
public:
    using Prototype = std::function<std::shared_ptr<ZQCustomCollectionItem>()>;

    explicit ZQCustomCollectionView(QWidget *parent = nullptr);
    ~ZQCustomCollectionView() override;

    // The content: one tile per element, all made anew (tiles of the old content are discarded).
    const std::vector<std::shared_ptr<ZQMusicItem>> &content() const { return m_content; }
    void setContent(const std::vector<std::shared_ptr<ZQMusicItem>> &content);
    qsizetype count() const { return qsizetype(m_items.size()); }
    ZQCustomCollectionItem *itemAtIndex(qsizetype index) const;

    void setItemPrototype(Prototype prototype);
    ZQCustomCollectionViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(ZQCustomCollectionViewDelegate *delegate) { m_delegate = delegate; }
    QMenu *menu() const { return m_menu; }
    void setMenu(QMenu *menu) { m_menu = menu; }

    ZQIndexSet selectionIndexes() const;
    void setSelectionIndexes(const ZQIndexSet &indexes);
    // The smallest selected index, kZQNotFound when none.
    qsizetype firstSelectedIndex() const;

    // Owner-facing gestures.
    bool resignFirstResponder();
    void insertNewline();
    void deleteForward();
    void deleteBackward();
    void doubleClickItem(ZQCustomCollectionItem *item) override;
    virtual void moveLeft() { standardMove(ZQDirectionLeft); }
    virtual void moveUp() { standardMove(ZQDirectionUp); }
    virtual void moveRight() { standardMove(ZQDirectionRight); }
    virtual void moveDown() { standardMove(ZQDirectionDown); }

    qsizetype indexOfItem(const ZQCustomCollectionItem *item) const;
    qsizetype itemIndexAtLocation(const QPoint &point) const;
    // The menu for a menu request at `point` (viewport coordinates): none over the empty background.
    QMenu *menuForEvent(const QPoint &point) const;
    QRect frameForItemAtIndex(qsizetype index) const;
    // Tiles across one row as laid out now (at least 1).
    int columnCount() const;
    // The height all tiles need when the grid is `width` wide (its frame and scroll bars aside).
    int contentHeightForWidth(int width) const;

    // Drops: the grid takes drags offering one of `mimeTypes` (none: no drops).
    void registerForDraggedTypes(const QStringList &mimeTypes);
    QStringList registeredDraggedTypes() const { return m_draggedTypes; }
    // Where a drop at `point` (viewport coordinates) lands: on the tile under it, else before the
    // next tile in reading order.
    std::pair<qsizetype, ZQCollectionDropOperation> proposedDropAtPoint(const QPoint &point) const;
    // What the drag and drop events do, with the drag's source named (tests call them directly).
    Qt::DropAction draggingUpdated(const QMimeData *data, QObject *source, const QPoint &point);
    bool performDragOperation(const QMimeData *data, QObject *source, const QPoint &point);

protected:
    // Makes the tile of one element: from the prototype, with the element as represented object.
    virtual std::shared_ptr<ZQCustomCollectionItem> newItemForRepresentedObject(const std::shared_ptr<ZQMusicItem> &item);
    std::shared_ptr<ZQCustomCollectionItem> makeItemFromPrototype(const std::shared_ptr<ZQMusicItem> &item);
    // The platform's move of the selection one tile in a direction: left and right step through
    // the content, up and down by a row; a move past an edge leaves the selection; with nothing
    // selected the first tile is selected.
    void standardMove(int direction);

    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    // Dragging selected tiles out: the owner writes the payload (collectionViewWriteItemsAtIndexes).
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;

private:
    class Model;
    void hoverAt(const QPoint &point, bool inside);
    void recheckHover();
    void advanceTextAnimations();

    Model *m_model;
    std::vector<std::shared_ptr<ZQMusicItem>> m_content;
    std::vector<std::shared_ptr<ZQCustomCollectionItem>> m_items;
    Prototype m_prototype;
    ZQCustomCollectionViewDelegate *m_delegate = nullptr;
    QPointer<QMenu> m_menu;
    qsizetype m_hovered = kZQNotFound;
    QStringList m_draggedTypes;
};

// Paints each tile of a grid.
class ZQCollectionItemPainter : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit ZQCollectionItemPainter(ZQCustomCollectionView *view);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    ZQCustomCollectionView *m_view;
};
