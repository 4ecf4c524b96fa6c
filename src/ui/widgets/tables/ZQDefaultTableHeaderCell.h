#pragma once
// Column header cells of the dark lists. ZQTableHeaderCell is the plain header cell every column
// has (title, text colour, font, state); the others draw the application's header image, dimmed
// title, its own sort arrow (only for the primary sort column), the select-all checkbox, or the
// playlist header.

#include "ui/widgets/tables/ZQCheckboxCell.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>

class QPainter;
class QWidget;

class ZQTableHeaderCell
{
public:
    explicit ZQTableHeaderCell(const QString &title = QString());
    virtual ~ZQTableHeaderCell() = default;

    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    // An invalid colour means none was set.
    virtual QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor &color) { m_textColor = color; }
    QFont font() const { return m_font; }
    void setFont(const QFont &font) { m_font = font; }
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color) { m_backgroundColor = color; }
    Qt::CheckState state() const { return m_state; }
    void setState(Qt::CheckState state) { m_state = state; }

    // `controlView` is the header view drawing the cell (may be null).
    virtual void drawWithFrame(QPainter &painter, const QRectF &frame, QWidget *controlView);
    virtual void drawInteriorWithFrame(QPainter &painter, const QRectF &frame, QWidget *controlView);
    // The size the title needs.
    QSizeF cellSizeForBounds(const QRectF &bounds) const;
    // The width of a column whose header shows the title whole: the inset on both sides and the
    // gap to the next header.
    int widthFittingTitle() const;
    // Where a sort arrow goes: 10 points wide, 5 points from the right edge.
    QRectF sortIndicatorRectForBounds(const QRectF &bounds) const;

protected:
    // The title's box after vertical centring: moved down by half the spare height and as tall as
    // the title (unchanged when the title does not fit).
    QRectF centredTitleRect(const QRectF &frame, const QFont &font) const;

private:
    QString m_title;
    QColor m_textColor;
    QFont m_font;
    QColor m_backgroundColor;
    Qt::CheckState m_state = Qt::Unchecked;
};

class ZQDefaultTableHeaderCell : public ZQTableHeaderCell
{
public:
    explicit ZQDefaultTableHeaderCell(const QString &title = QString());

    bool ascending() const { return m_ascending; }
    void setAscending(bool ascending) { m_ascending = ascending; }
    unsigned priority() const { return m_priority; }
    void setPriority(unsigned priority) { m_priority = priority; }
    void setSortAscending(bool ascending, unsigned priority);

    // Loaded by name on first use.
    QImage tableHeaderImage() const;
    void setTableHeaderImage(const QImage &image) { m_tableHeaderImage = image; }
    QImage sortUpImage() const;
    void setSortUpImage(const QImage &image) { m_sortUpImage = image; }
    QImage sortDownImage() const;
    void setSortDownImage(const QImage &image) { m_sortDownImage = image; }
    // Stored only.
    QImage separatorLineImage() const { return m_separatorLineImage; }
    void setSeparatorLineImage(const QImage &image) { m_separatorLineImage = image; }

    void drawWithFrame(QPainter &painter, const QRectF &frame, QWidget *controlView) override;
    void drawInteriorWithFrame(QPainter &painter, const QRectF &frame, QWidget *controlView) override;
    // The arrow, for priority 0 only: the sort-down image when ascending, else the sort-up image.
    void drawSortIndicatorWithFrame(QPainter &painter, const QRectF &frame, QWidget *controlView, bool ascending,
                                    unsigned priority);

private:
    void configureCell();

    bool m_ascending = true;
    unsigned m_priority = 1;
    mutable QImage m_tableHeaderImage;
    mutable QImage m_sortUpImage;
    mutable QImage m_sortDownImage;
    QImage m_separatorLineImage;
};

// The header of a checkbox column: the default header drawing with the select-all box over it.
class ZQCheckboxTableHeaderCell : public ZQDefaultTableHeaderCell
{
public:
    ZQCheckboxTableHeaderCell();

    std::shared_ptr<ZQHeaderCheckboxCell> buttonCell() const { return m_buttonCell; }
    void setButtonCell(std::shared_ptr<ZQHeaderCheckboxCell> cell) { m_buttonCell = std::move(cell); }
    Qt::CheckState checkedState() const;
    void setCheckedState(Qt::CheckState state);
    void setNextState();

    void drawWithFrame(QPainter &painter, const QRectF &frame, QWidget *controlView) override;

private:
    std::shared_ptr<ZQHeaderCheckboxCell> m_buttonCell;
};

// The playlist header: a centred, bold, underlined title over the playlist header image.
class ZQPlaylistTableHeaderCell : public ZQTableHeaderCell
{
public:
    explicit ZQPlaylistTableHeaderCell(const QString &title = QString());

    QImage tableHeaderImage() const;
    void setTableHeaderImage(const QImage &image) { m_tableHeaderImage = image; }
    // Grey (41, 41, 41) when none is set; that then stays the cell's colour.
    QColor textColor() const override;

    void drawWithFrame(QPainter &painter, const QRectF &frame, QWidget *controlView) override;
    void drawInteriorWithFrame(QPainter &painter, const QRectF &frame, QWidget *controlView) override;

private:
    mutable QImage m_tableHeaderImage;
};
