/*
 * Paints column headers in layers: background, header image, title, then sort arrow or select-all
 * box. In the default cell drawWithFrame lays down the background and image and calls
 * drawInteriorWithFrame, which draws the title through the base class and the arrow over it. The
 * checkbox header runs that whole sequence with an empty title and puts its box on top. The
 * playlist header replaces both steps with its own image and centred title. Images are loaded on
 * first use into the cell that draws them.
 */
#include "ui/widgets/tables/ZQDefaultTableHeaderCell.h"

#include "ui/platform/Color.h"
#include "ui/platform/Images.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QWidget>

#include <cmath>

static constexpr qreal kTitleInset = 5;
static constexpr qreal kSortArrowSide = 10;

// Fills the slot only while it is null, so an image given through a setter is kept.
static QImage loadOnce(QImage &slot, const char *name)
{
    if (slot.isNull())
        slot = qm::ui::imageNamed(QString::fromLatin1(name));
    return slot;
}

// Scales the image to the target. Opacity and composition mode are set here so that the caller's
// painter settings do not alter the image, and are restored afterwards.
static void drawWholeImage(QPainter &painter, const QRectF &target, const QImage &image)
{
    if (image.isNull() || target.isEmpty())
        return;
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(1.0);
    painter.drawImage(target, image);
    painter.restore();
}

// ---- plain header cell

ZQTableHeaderCell::ZQTableHeaderCell(const QString &title) : m_title(title) {}

void ZQTableHeaderCell::drawWithFrame(QPainter &painter, const QRectF &frame, QWidget *controlView)
{
    // With no valid colour set, whatever is already painted below stays visible.
    if (m_backgroundColor.isValid())
        painter.fillRect(frame, m_backgroundColor);
    drawInteriorWithFrame(painter, frame, controlView);
}

void ZQTableHeaderCell::drawInteriorWithFrame(QPainter &painter, const QRectF &frame, QWidget *controlView)
{
    painter.save();
    painter.setFont(m_font);
    // Without a text colour the painter's current pen is used.
    if (textColor().isValid())
        painter.setPen(textColor());
    painter.drawText(centredTitleRect(frame, m_font).adjusted(kTitleInset, 0, 0, 0),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, m_title);
    painter.restore();
}

QSizeF ZQTableHeaderCell::cellSizeForBounds(const QRectF &bounds) const
{
    const QFontMetricsF metrics(m_font);
    return QSizeF(metrics.horizontalAdvance(m_title), metrics.height());
}

// A title 41.2 wide gives 41.2 + 10 + 1 = 52.2, rounded up to 53 so that the last letter is not
// cut. The sort arrow is not counted.
int ZQTableHeaderCell::widthFittingTitle() const
{
    return int(std::ceil(cellSizeForBounds(QRectF()).width() + 2 * kTitleInset + 1));
}

QRectF ZQTableHeaderCell::sortIndicatorRectForBounds(const QRectF &bounds) const
{
    return QRectF(bounds.right() - kTitleInset - kSortArrowSide, bounds.top(), kSortArrowSide, bounds.height());
}

QRectF ZQTableHeaderCell::centredTitleRect(const QRectF &frame, const QFont &font) const
{
    QRectF rect = frame;
    // For a frame 33 high and a font 17 high, spare is 16: the top moves down by 8 and the height
    // becomes 17. moveTop keeps the height, so the spare is taken off just once.
    const float spare = float(frame.height()) - float(QFontMetricsF(font).height());
    if (spare > 0) {
        rect.moveTop(rect.top() + spare / 2);
        rect.setHeight(rect.height() - spare);
    }
    return rect;
}

// ---- default header cell

ZQDefaultTableHeaderCell::ZQDefaultTableHeaderCell(const QString &title) : ZQTableHeaderCell(title)
{
    configureCell();
}

void ZQDefaultTableHeaderCell::configureCell()
{
    m_ascending = true;
    // Any priority but 0 hides the arrow, so a new cell shows none until it is made the primary
    // sort column.
    m_priority = 1;
    setTextColor(qm::ui::rgb255(255, 255, 255, 0.6));
}

void ZQDefaultTableHeaderCell::setSortAscending(bool ascending, unsigned priority)
{
    m_ascending = ascending;
    m_priority = priority;
}

QImage ZQDefaultTableHeaderCell::tableHeaderImage() const { return loadOnce(m_tableHeaderImage, "sorting_bg"); }
QImage ZQDefaultTableHeaderCell::sortUpImage() const { return loadOnce(m_sortUpImage, "content_sorting_up"); }
QImage ZQDefaultTableHeaderCell::sortDownImage() const { return loadOnce(m_sortDownImage, "content_sorting_down"); }

void ZQDefaultTableHeaderCell::drawWithFrame(QPainter &painter, const QRectF &frame, QWidget *controlView)
{
    // Set again at each draw, so a background colour set from outside lasts only until then. The
    // fill also shows through in the gap beside the image.
    setBackgroundColor(qm::ui::darkListColor());
    painter.fillRect(frame, backgroundColor());
    QRectF imageRect = frame;
    if (!title().isEmpty())
        imageRect.setWidth(frame.width() - 1); // a 1-point gap between titled headers
    drawWholeImage(painter, imageRect, tableHeaderImage());
    drawInteriorWithFrame(painter, frame, controlView);
}

void ZQDefaultTableHeaderCell::drawInteriorWithFrame(QPainter &painter, const QRectF &frame, QWidget *controlView)
{
    ZQTableHeaderCell::drawInteriorWithFrame(painter, frame, controlView);
    // Drawn after the title, so the arrow lies on top where the two meet.
    drawSortIndicatorWithFrame(painter, frame, controlView, m_ascending, m_priority);
}

void ZQDefaultTableHeaderCell::drawSortIndicatorWithFrame(QPainter &painter, const QRectF &frame, QWidget *controlView,
                                                          bool ascending, unsigned priority)
{
    if (priority != 0)
        return;
    const QImage arrow = ascending ? sortDownImage() : sortUpImage();
    if (arrow.isNull())
        return;
    // In a section 200 wide and 33 high, starting at 0, the arrow sits at x 185 and y 11.5.
    const QRectF square(sortIndicatorRectForBounds(frame).left(), frame.top() + (frame.height() - kSortArrowSide) / 2,
                        kSortArrowSide, kSortArrowSide);
    drawWholeImage(painter, square, arrow);
}

// ---- checkbox header cell

ZQCheckboxTableHeaderCell::ZQCheckboxTableHeaderCell()
    : ZQDefaultTableHeaderCell(QString()), m_buttonCell(std::make_shared<ZQHeaderCheckboxCell>())
{
}

// The state of the box, which is separate from the state() this header cell inherits.
Qt::CheckState ZQCheckboxTableHeaderCell::checkedState() const
{
    return m_buttonCell ? m_buttonCell->state() : Qt::Unchecked;
}

void ZQCheckboxTableHeaderCell::setCheckedState(Qt::CheckState state)
{
    if (m_buttonCell)
        m_buttonCell->setState(state);
}

void ZQCheckboxTableHeaderCell::setNextState()
{
    if (m_buttonCell)
        m_buttonCell->setNextState();
}

void ZQCheckboxTableHeaderCell::drawWithFrame(QPainter &painter, const QRectF &frame, QWidget *controlView)
{
    ZQDefaultTableHeaderCell::drawWithFrame(painter, frame, controlView);
    // Comes last, or the header image would cover the box. With a header view, the box is placed
    // from the view's left edge and centred on its height, not on the section; the frame serves
    // only when there is no view.
    if (m_buttonCell)
        m_buttonCell->drawImage(painter, controlView ? QRectF(controlView->rect()) : frame);
}

// ---- playlist header cell

ZQPlaylistTableHeaderCell::ZQPlaylistTableHeaderCell(const QString &title) : ZQTableHeaderCell(title) {}

QImage ZQPlaylistTableHeaderCell::tableHeaderImage() const { return loadOnce(m_tableHeaderImage, "tab_bg_playlist"); }

QColor ZQPlaylistTableHeaderCell::textColor() const
{
    QColor color = ZQTableHeaderCell::textColor();
    if (!color.isValid()) {
        color = qm::ui::rgb255(41, 41, 41);
        // Stored from a const getter, so merely drawing the cell fixes the default colour in it.
        const_cast<ZQPlaylistTableHeaderCell *>(this)->setTextColor(color);
    }
    return color;
}

// Fills no background colour, unlike the other header cells; the image alone lies under the title.
void ZQPlaylistTableHeaderCell::drawWithFrame(QPainter &painter, const QRectF &frame, QWidget *controlView)
{
    drawWholeImage(painter, frame, tableHeaderImage());
    drawInteriorWithFrame(painter, frame, controlView);
}

// Uses this local font for both measuring and drawing; the cell's own font() plays no part.
void ZQPlaylistTableHeaderCell::drawInteriorWithFrame(QPainter &painter, const QRectF &frame, QWidget *controlView)
{
    QFont bold; // the system font, bold at 14 points
    bold.setPointSizeF(14);
    bold.setBold(true);
    bold.setUnderline(true);
    QRectF rect = centredTitleRect(frame, bold);
    const qreal titleWidth = QFontMetricsF(bold).horizontalAdvance(title());
    // setLeft keeps the right edge: with a frame 200 wide and a title of 80, the left moves by 60
    // and 140 remain, less the inset of 5.
    rect.setLeft(rect.left() + (rect.width() - titleWidth) / 2);
    rect.setWidth(rect.width() - kTitleInset);
    painter.save();
    painter.setFont(bold);
    painter.setPen(textColor());
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, title());
    painter.restore();
}
