#pragma once
// The wheel picker: an endless vertical wheel of names with "All" first and the chosen entry fixed
// in the middle. Three copies of the content, each padded with blank rows to 7, let the wheel jump
// between copies unseen. The controller holds the row rules, the selection (always kept in the
// middle copy) and the delegate calls; the picker is its table view, which turns on keys, wheel
// and clicks, keeps the selected row centred and draws the still decoration. Main thread only.

#include "ui/platform/IndexSet.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStyledItemDelegate>
#include <QTableView>

#include <memory>
#include <set>
#include <vector>

class ZQMusicItem;
class ZQSpinnerPicker;
class ZQSpinnerPickerController;

inline constexpr double kSpinnerPickerRowHeight = 31.0;
inline constexpr double kSpinnerPickerRulerYSpacing = 7.0;
inline constexpr double kSpinnerPickerCellFontSize = 14.0;
inline constexpr double kSpinnerPickerCellFontSizeSelected = 18.0;
inline constexpr double kSpinnerPickerCellSelectionShadowRadius = 8.0;
inline constexpr char kSpinnerPickerCell[] = "SpinnerPickerCell";
inline constexpr char kSpinnerPickerBackgroundImage[] = "multi_bg_01";
inline constexpr char kSpinnerPickerRulerLeftImage[] = "left_ruler_pattern_01";
inline constexpr char kSpinnerPickerRulerRightImage[] = "right_ruler_pattern_01";
inline constexpr char kSpinnerPickerFocusLeftImage[] = "left_icon_focus_01";
inline constexpr char kSpinnerPickerFocusRightImage[] = "right_icon_focus_01";
inline constexpr char kSpinnerPickerMultilineImage[] = "multi_line_01";
inline constexpr char kSpinnerPickerAllItemContentId[] = "AllItemContentId";

class ZQSpinnerPickerDelegate
{
public:
    virtual ~ZQSpinnerPickerDelegate() = default;
    // The wheel came to rest on the rows.
    virtual void spinnerPicker(ZQSpinnerPicker *picker, const ZQIndexSet &selectedRows) = 0;
};

class ZQSpinnerPickerControllerDelegate
{
public:
    virtual ~ZQSpinnerPickerControllerDelegate() = default;
    virtual void spinnerPickerController(ZQSpinnerPickerController *controller,
                                         const std::shared_ptr<ZQMusicItem> &item) {}
    virtual void spinnerPickerControllerDidSelectAll(ZQSpinnerPickerController *controller) {}
};

class ZQSpinnerPickerController : public QObject, public ZQSpinnerPickerDelegate
{
    Q_OBJECT
public:
    explicit ZQSpinnerPickerController(QObject *parent = nullptr);
    ~ZQSpinnerPickerController() override;

    // The picker, made on first use; the controller owns it (placing it in a window is the owner's).
    ZQSpinnerPicker *view();
    int spinnerType() const { return m_spinnerType; }
    void setSpinnerType(int type);

    void setContentArray(const std::vector<std::shared_ptr<ZQMusicItem>> &items);
    void reloadData();
    unsigned selectionIndex() const { return m_selectionIndex; }
    void setSelectionIndex(unsigned index);
    void selectCenterRow(unsigned index);
    std::shared_ptr<ZQMusicItem> selectedItem() const;
    std::shared_ptr<ZQMusicItem> allItem() const { return m_allItem; }
    void setDelegate(ZQSpinnerPickerControllerDelegate *delegate) { m_delegate = delegate; }

    // N: the entries with "All"; P = max(N, 7); 3 × P rows.
    int contentCount() const { return int(m_internal.size()); }
    int period() const;
    int numberOfRows() const { return 3 * period(); }
    bool isBlankRow(int row) const { return row < 0 || row % period() >= contentCount(); }
    QString titleForRow(int row) const;
    int selectedRow() const { return m_selectedRow; }

    // One step up or down without telling anyone; never onto a blank row or above row 0. The
    // selection is then brought back into the middle copy. False when the wheel did not turn.
    bool turn(bool up);
    // A turn (keys), then the delegate is told.
    bool moveUp();
    bool moveDown();
    // A click on a row: nothing for the selected row, a blank row or no row; else the row is
    // chosen and the delegate told.
    bool clickRow(int row);
    // Selects exactly the row, recentred into the middle copy.
    void selectRow(int row);

    // As the picker's delegate: tells the controller's delegate what the wheel rests on.
    void spinnerPicker(ZQSpinnerPicker *picker, const ZQIndexSet &selectedRows) override;
    void notifyDelegate();

private:
    friend class ZQSpinnerPickerModel;
    friend class ZQSpinnerPicker;
    void recentre();
    void selectionDidChange();

    std::vector<std::shared_ptr<ZQMusicItem>> m_content;
    std::vector<std::shared_ptr<ZQMusicItem>> m_internal;
    std::shared_ptr<ZQMusicItem> m_allItem;
    unsigned m_selectionIndex = 0;
    int m_selectedRow = 0;
    int m_spinnerType = 0;
    ZQSpinnerPickerControllerDelegate *m_delegate = nullptr;
    class ZQSpinnerPickerModel *m_model = nullptr;
    QPointer<ZQSpinnerPicker> m_view;
};

// Text styles of a row by its distance from the centre row.
struct ZQSpinnerPickerTextStyle
{
    QFont font;
    QColor color;
    QColor shadowColor; // invalid: no glow
    qreal shadowBlurRadius = 0;
};

// Paints a row's title in the style for its distance from the selected row; draws no selection
// (the row view's part: a row never shows the platform's selection).
class ZQSpinnerPickerCell : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit ZQSpinnerPickerCell(ZQSpinnerPickerController *controller, QObject *parent = nullptr);

    static ZQSpinnerPickerTextStyle stringAttributesByRowNumber(int distance);
    static ZQSpinnerPickerTextStyle defaultStringAttributes();
    int type() const { return m_type; }
    void setType(int type) { m_type = type; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    ZQSpinnerPickerController *m_controller;
    int m_type = 0;
};

class ZQSpinnerPicker : public QTableView
{
    Q_OBJECT
public:
    ZQSpinnerPicker(ZQSpinnerPickerController *controller, QWidget *parent = nullptr);

    int spinnerType() const { return m_spinnerType; }
    void setSpinnerType(int type);
    int contentCount() const { return m_contentCount; }
    void setContentCount(int count) { m_contentCount = count; }
    int currentRowsVisible() const { return m_currentRowsVisible; }
    ZQSpinnerPickerDelegate *pickerDelegate() const { return m_delegate; }
    void setPickerDelegate(ZQSpinnerPickerDelegate *delegate) { m_delegate = delegate; }

    // One step without notifying; never onto a blank row.
    void scrollPicker(bool up);
    // The up and down keys: a step, then the delegate is told.
    void moveUp();
    void moveDown();
    void notifyDelegateWithSelectedRow(const ZQIndexSet &rows);
    // Scrolls so that the row's middle is the visible area's middle.
    void moveRowToCenter(int row);
    // Selects the row's entry in the middle copy and centres it.
    void resetContentOffsetToRow(int row);
    // The selection as the table holds it, restyling the rows around it.
    void selectRowIndexes(const ZQIndexSet &rows, bool extend);
    ZQIndexSet selectedRowIndexes() const;
    // A left or right click at a point of the viewport.
    void mouseClickAction(const QPoint &viewportPoint);

    // The decoration drawn over the rows, the size of the visible area.
    QImage decorationImage() const;

protected:
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class ZQSpinnerPickerController;
    void refreshRowsVisible();

    ZQSpinnerPickerController *m_controller;
    ZQSpinnerPickerDelegate *m_delegate = nullptr;
    int m_spinnerType = 0;
    int m_contentCount = 0;
    int m_currentRowsVisible = 0;
};
