#pragma once
// Cells of table columns (the drawing of a column's rows where the page gives no cell view) and
// the checkbox cells: the application's checkbox images as a 10-point square.

#include <QImage>
#include <QRectF>
#include <QString>
#include <QVariant>

#include <functional>

class QPainter;
class ZQSectionedTableView;

// A column's data cell: its state, and the action a click on it sends (with the table, whose
// clickedRow() is the row). The plain cell draws its object value as text.
class ZQTableDataCell
{
public:
    using Action = std::function<void(ZQSectionedTableView *table)>;

    virtual ~ZQTableDataCell() = default;

    Action action() const { return m_action; }
    void setAction(Action action) { m_action = std::move(action); }
    Qt::CheckState state() const { return m_state; }
    void setState(Qt::CheckState state) { m_state = state; }
    // Whether a click in the cell sends its action.
    virtual bool isButton() const { return false; }

    virtual void drawWithFrame(QPainter &painter, const QRectF &frame, const QVariant &objectValue);

private:
    Action m_action;
    Qt::CheckState m_state = Qt::Unchecked;
};

// A switch without title, border or bezel that shows only its image: the normal image when off,
// the alternate image when on or mixed.
class ZQCheckboxCell : public ZQTableDataCell
{
public:
    ZQCheckboxCell();

    bool isButton() const override { return true; }
    QImage image() const;
    QImage alternateImage() const;
    void setImage(const QImage &image) { m_image = image; }
    void setAlternateImage(const QImage &image) { m_alternateImage = image; }
    // Off → on, on or mixed → off.
    void setNextState();

    // The row's state comes from the object value: a Qt::CheckState, a truth value, or a number
    // (0 off, -1 mixed, other on).
    void drawWithFrame(QPainter &painter, const QRectF &frame, const QVariant &objectValue) override;
    // The 10-point square at x = left inset, centred vertically in `controlRect` (the box of the
    // view the checkbox belongs to: its cell in a row, the header view in a header).
    void drawImage(QPainter &painter, const QRectF &controlRect) const;
    static Qt::CheckState checkStateFromValue(const QVariant &value);

protected:
    virtual qreal leftInset() const { return 5; }

private:
    mutable QImage m_image;
    mutable QImage m_alternateImage;
};

// The select-all checkbox of a header: 6 points from the header's left edge.
class ZQHeaderCheckboxCell : public ZQCheckboxCell
{
protected:
    qreal leftInset() const override { return 6; }
};
