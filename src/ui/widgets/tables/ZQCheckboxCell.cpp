/*
 * Paints table cell values, either as dimmed text or as one of two checkbox images. Drawing a row
 * with the checkbox cell first turns the object value into a check state, stores it in the cell
 * and then picks the image from it, so the cell's state is that of the last value drawn. The
 * select-all header box calls drawImage directly and so keeps the state set on it.
 */
#include "ui/widgets/tables/ZQCheckboxCell.h"

#include "ui/platform/Color.h"
#include "ui/platform/Images.h"

#include <QPainter>

static constexpr qreal kCheckboxSide = 10;
static constexpr qreal kDataCellTextInset = 5;

void ZQTableDataCell::drawWithFrame(QPainter &painter, const QRectF &frame, const QVariant &objectValue)
{
    const QString text = objectValue.toString();
    if (text.isEmpty())
        return;
    painter.save();
    painter.setPen(qm::ui::rgb255(255, 255, 255, 0.6));
    painter.drawText(frame.adjusted(kDataCellTextInset, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     text);
    painter.restore();
}

ZQCheckboxCell::ZQCheckboxCell() = default;

QImage ZQCheckboxCell::image() const
{
    // Only a null image is loaded, so one given through setImage stays.
    if (m_image.isNull())
        m_image = qm::ui::imageNamed(QStringLiteral("content_check_box_normal"));
    return m_image;
}

QImage ZQCheckboxCell::alternateImage() const
{
    if (m_alternateImage.isNull())
        m_alternateImage = qm::ui::imageNamed(QStringLiteral("content_check_box_selected"));
    return m_alternateImage;
}

void ZQCheckboxCell::setNextState()
{
    setState(state() == Qt::Unchecked ? Qt::Checked : Qt::Unchecked);
}

Qt::CheckState ZQCheckboxCell::checkStateFromValue(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? Qt::Checked : Qt::Unchecked;
    // Must come before the number branch: Qt::PartiallyChecked has the value 1, which would read
    // there as on, not mixed.
    if (value.metaType() == QMetaType::fromType<Qt::CheckState>())
        return value.value<Qt::CheckState>();
    // Checks the type only: text such as "abc" gets in, and toInt makes it 0, so off.
    if (value.canConvert<int>()) {
        // Plain numbers as the platform's states: 0 off, -1 mixed, anything else on.
        const int v = value.toInt();
        return v == 0 ? Qt::Unchecked : v == -1 ? Qt::PartiallyChecked : Qt::Checked;
    }
    return Qt::Unchecked;
}

void ZQCheckboxCell::drawWithFrame(QPainter &painter, const QRectF &frame, const QVariant &objectValue)
{
    setState(checkStateFromValue(objectValue));
    drawImage(painter, frame);
}

void ZQCheckboxCell::drawImage(QPainter &painter, const QRectF &controlRect) const
{
    const QImage picture = state() == Qt::Unchecked ? image() : alternateImage();
    if (picture.isNull())
        return;
    // In a row 33 high the square starts 11.5 below the top.
    const QRectF square(controlRect.left() + leftInset(), controlRect.top() + (controlRect.height() - kCheckboxSide) / 2,
                        kCheckboxSide, kCheckboxSide);
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(square, picture);
    painter.restore();
}
