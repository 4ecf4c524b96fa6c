#pragma once
// The row views of the application's lists: the hover tint (list blue at 0.2 under the pointer,
// rechecked against the resting pointer whenever the rows move), the selection fill (clear unless
// the owner sets a colour), and rows made from a cell view's interface file (the footer rows).

#include "ui/platform/TableRowView.h"
#include "ui/widgets/tables/ZQRowSelectionRechecking.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <functional>
#include <memory>

class ZQCustomImageTextCellView;

// Hover and selection fill of song lists; recheckSelection makes the first column follow the
// row's selection (the check box column of song tables).
class ZQSongsTableRowView : public qm::ui::TableRowView, public ZQRowSelectionRechecking
{
public:
    static QColor hoverColor();

    ZQSongsTableRowView() = default;

    void drawSelectionInRect(QPainter &painter, const QRect &rect) override;
    void createTrackingArea();
    void updateTrackingAreas() override;
    void mouseEntered() override;
    void mouseExited() override;
    void recheckSelection() override;

    // Clear until set.
    QColor selectionColor() const { return m_selectionColor; }
    void setSelectionColor(const QColor &color);
    bool lastSelectionState() const { return m_lastSelectionState; }
    void setLastSelectionState(bool state) { m_lastSelectionState = state; }
    // The row is hovered while its layer background is the hover tint.
    bool isHovered() const;

private:
    bool m_lastSelectionState = false;
    QColor m_selectionColor = Qt::transparent;
};

// As the song row, with a recheck that only records the selection and a selection change that
// repaints the whole table so that every cell recolours.
class ZQRegularTableRowView : public ZQSongsTableRowView
{
public:
    void recheckSelection() override;
    void setSelected(bool selected) override;
};

// Factories of cell views by interface-file name ("loadFromNibNamed"): each file's first cell
// view of the standard list class. Names without a factory give none.
using ZQCellViewFactory = std::function<QWidget *()>;
void registerCellViewNib(const QString &name, ZQCellViewFactory factory);
QWidget *instantiateCellViewNib(const QString &name);

// What the rows made from an interface file share: the file's cell view, sized to the row, with
// the row's title in its text view.
class ZQNibRowContent
{
public:
    ZQNibRowContent();
    ~ZQNibRowContent();

    QString title() const { return m_title; }
    ZQCustomImageTextCellView *cell() const { return m_cell.get(); }
    void setCell(std::unique_ptr<ZQCustomImageTextCellView> cell);

protected:
    void loadCell(const QString &name, const QRect &bounds);
    void storeTitle(const QString &title);
    // Draws the cell over the row, in the row's own coordinates.
    void drawCell(qm::ui::TableRowView &row, QPainter &painter);

private:
    QString m_title;
    std::unique_ptr<ZQCustomImageTextCellView> m_cell;
};

// A row that shows one cell view from an interface file with a title; no hover, plain selection.
class ZQTextTableRowView : public qm::ui::TableRowView, public ZQNibRowContent
{
public:
    ZQTextTableRowView() = default;
    explicit ZQTextTableRowView(const QString &nibName);

    void loadFromNibNamed(const QString &name);
    void setTitle(const QString &title);
    void drawRect(QPainter &painter, const QRect &dirtyRect) override;
};

// The extra last row of a list (">> More"): a cell view from an interface file with a title and
// image, over the song row's hover and selection fill.
class ZQCustomTableRowView : public ZQSongsTableRowView, public ZQNibRowContent
{
public:
    ZQCustomTableRowView() = default;
    explicit ZQCustomTableRowView(const QString &nibName);

    void loadFromNibNamed(const QString &name);
    void setTitle(const QString &title);
    QImage image() const { return m_image; }
    void setImage(const QImage &image);
    void setTitle(const QString &title, const QImage &image);
    // Stored only.
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor &color) { m_textColor = color; }

    void drawRect(QPainter &painter, const QRect &dirtyRect) override;

private:
    QImage m_image;
    QColor m_textColor;
};
