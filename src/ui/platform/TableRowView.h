#pragma once
// Row views of item views. A row view is a small object (no widget) that an item view keeps for
// each row on screen: it paints behind the row's cells (its layer background, its own background,
// then the selection fill when the row is selected), knows whether its row is selected, and hears
// the pointer entering and leaving its row. TableRowViewHost keeps them in step with the view:
// it asks a provider for the row view of each row that scrolls into sight, drops those that leave,
// gives each its frame, rebuilds their tracking areas after every scroll, resize or model change,
// and passes pointer movement on. Cells are painted by TableItemDelegate through the host.
// Main thread only.

#include <QAbstractItemView>
#include <QColor>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>

class QPainter;

namespace qm::ui {

// Whether the pointer, read now, lies inside `frame` (in `host`'s coordinates).
bool pointerInside(const QWidget *host, const QRect &frame);

class TableRowViewHost;

class TableRowView : public std::enable_shared_from_this<TableRowView>
{
public:
    TableRowView() = default;
    virtual ~TableRowView();
    TableRowView(const TableRowView &) = delete;
    TableRowView &operator=(const TableRowView &) = delete;

    // Where the row is shown: its item view, row number and frame in the view's viewport.
    // -1 and an empty frame while the row view is not shown.
    QAbstractItemView *tableView() const { return m_view; }
    QWidget *hostView() const;
    int row() const { return m_row; }
    QRect frame() const { return m_frame; }
    QRect bounds() const { return QRect(QPoint(0, 0), m_frame.size()); }

    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected);

    // The colour under everything the row draws (the layer's background); clear by default.
    QColor layerBackgroundColor() const { return m_layerBackground; }
    void setLayerBackgroundColor(const QColor &color);
    // The row's own background colour, drawn by drawBackgroundInRect; clear by default.
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);

    // Pointer tracking: while the row has a tracking area, the host tells it when the pointer
    // enters and leaves its frame. Standard entering and leaving do nothing.
    virtual void mouseEntered() {}
    virtual void mouseExited() {}
    // Called by the host whenever the frame may have moved (scrolling, resizing, reuse).
    virtual void updateTrackingAreas() {}
    void addTrackingArea();
    void removeTrackingArea();
    bool hasTrackingArea() const { return m_tracking; }

    // Drawing, in the frame's own coordinates (0, 0 at the row's top left).
    virtual void drawRect(QPainter &painter, const QRect &dirtyRect);
    virtual void drawBackgroundInRect(QPainter &painter, const QRect &rect);
    // Standard selection: the palette's highlight.
    virtual void drawSelectionInRect(QPainter &painter, const QRect &rect);

    // Asks the view to repaint the row.
    void setNeedsDisplay() const;

protected:
    // Records where the pointer is after an immediate check, so that the next movement reports
    // only a real change.
    void markPointerInside(bool inside) { m_pointerInside = inside; }

private:
    friend class TableRowViewHost;
    QPointer<QAbstractItemView> m_view;
    int m_row = -1;
    QRect m_frame;
    bool m_selected = false;
    bool m_tracking = false;
    bool m_pointerInside = false;
    QColor m_layerBackground = Qt::transparent;
    QColor m_backgroundColor = Qt::transparent;
};

class TableRowViewHost : public QObject
{
    Q_OBJECT
public:
    using Provider = std::function<std::shared_ptr<TableRowView>(int row)>;

    // Watches `view` (its model and selection model as set now; call rewire() after replacing
    // them). Rows for which the provider gives none get a plain TableRowView.
    explicit TableRowViewHost(QAbstractItemView *view, Provider provider = {});
    ~TableRowViewHost() override;

    void setProvider(Provider provider);
    // The row view of a row on screen; with makeIfNecessary also of a row that is not shown
    // (it is kept until the next retile). Null for rows out of range.
    std::shared_ptr<TableRowView> rowViewAtRow(int row, bool makeIfNecessary = false);
    // Calls `fn` with every row view that exists, in row order.
    void enumerateAvailableRowViews(const std::function<void(TableRowView &)> &fn) const;
    int availableRowViewCount() const { return int(m_rows.size()); }

    // Brings the row views in step with the rows on screen and rebuilds their tracking areas.
    void retile();
    // Drops every row view and asks the provider again.
    void reloadRowViews();
    // Reconnects to the view's current model and selection model.
    void rewire();

    // Paints the row's row view behind a cell at `cellRect` (viewport coordinates).
    void paintRow(QPainter &painter, int row, const QRect &cellRect);

    // The host of a view, if it has one.
    static TableRowViewHost *hostOf(const QAbstractItemView *view);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QRect frameOfRow(int row) const;
    int rowCount() const;
    bool rowIsSelected(int row) const;
    std::shared_ptr<TableRowView> makeRowView(int row);
    void place(TableRowView &rowView, int row);
    void pointerMoved(const QPoint &pos, bool inside);
    void syncSelection();
    void scheduleRetile();

    QAbstractItemView *m_view;
    QPointer<QWidget> m_viewport;  // the one the filter sits on
    Provider m_provider;
    std::map<int, std::shared_ptr<TableRowView>> m_rows;
    QList<QMetaObject::Connection> m_modelConnections;
    bool m_retileQueued = false;
};

// Stand-in for the platform's table cell view: a widget with an optional image view and text
// field, the background style its row sets (normal, or emphasized while the row is selected) and
// the row view it is shown in (its superview), held weakly.
class TableCellView : public QWidget
{
    Q_OBJECT
public:
    enum BackgroundStyle { BackgroundStyleNormal = 0, BackgroundStyleEmphasized = 1 };

    explicit TableCellView(QWidget *parent = nullptr);
    ~TableCellView() override;

    QLabel *imageView() const { return m_imageView; }
    void setImageView(QLabel *view) { m_imageView = view; }
    QLabel *textField() const { return m_textField; }
    void setTextField(QLabel *field) { m_textField = field; }

    BackgroundStyle backgroundStyle() const { return m_backgroundStyle; }
    virtual void setBackgroundStyle(BackgroundStyle style) { m_backgroundStyle = style; }

    std::shared_ptr<TableRowView> rowView() const { return m_rowView.lock(); }
    void setRowView(const std::shared_ptr<TableRowView> &rowView) { m_rowView = rowView; }

private:
    QPointer<QLabel> m_imageView;
    QPointer<QLabel> m_textField;
    BackgroundStyle m_backgroundStyle = BackgroundStyleNormal;
    std::weak_ptr<TableRowView> m_rowView;
};

// The cell view of a cell: a widget the page fills for (column, row) and that the delegate draws
// in the cell's place (one widget per identifier serves every row). None for a plain cell.
using CellViewProvider = std::function<QWidget *(int column, int row)>;

// Paints each cell over its row view: the row's background and selection fill first, then the
// cell view the provider gives (drawn in the cell's rectangle), else the standard item without
// the style's own selection and hover fills. A TableCellView learns its row view and background
// style before it is drawn. A cell with an index widget (a live cell view, e.g. the selected row's
// scrolling title) gets only its row drawn behind it.
class TableItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    TableItemDelegate(TableRowViewHost *host, QObject *parent = nullptr);
    void setCellViewProvider(CellViewProvider provider) { m_cellViews = std::move(provider); }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    TableRowViewHost *m_host;
    CellViewProvider m_cellViews;
};

} // namespace qm::ui
