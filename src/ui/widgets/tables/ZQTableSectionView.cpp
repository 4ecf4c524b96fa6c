/*
 * Paints a section header in two layers, the stretched background image and then one line of text
 * over it. The title, font and colour set beforehand are only stored, and drawRect() reads them at
 * the next paint. The image is loaded when first needed and kept in the view, unless one was set
 * before.
 */
#include "ui/widgets/tables/ZQTableSectionView.h"

#include "ui/platform/Images.h"
#include "ui/platform/NinePartPainter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPixmap>

static constexpr int kHeaderImageCap = 5;
static constexpr qreal kHeaderTitleInset = 10;

ZQTableSectionView::ZQTableSectionView(const QString &title, const QFont &font, const QColor &color)
    : m_title(title), m_font(font), m_color(color)
{
}

void ZQTableSectionView::setTitle(const QString &title, const QFont &font, const QColor &color)
{
    m_title = title;
    m_font = font;
    m_color = color;
}

QImage ZQTableSectionView::backgroundImage() const
{
    if (m_backgroundImage.isNull())
        m_backgroundImage = qm::ui::imageNamed(QStringLiteral("tab_bg_05"));
    return m_backgroundImage;
}

void ZQTableSectionView::drawRect(QPainter &painter, const QRect &dirtyRect)
{
    // The whole bounds are used rather than dirtyRect, since both the image caps and the centring
    // depend on the full row size.
    const QRect rect = bounds();
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QImage image = backgroundImage();
    if (!image.isNull())
        qm::ui::drawNinePart(painter, rect, QPixmap::fromImage(image),
                             QMargins(kHeaderImageCap, kHeaderImageCap, kHeaderImageCap, kHeaderImageCap));
    const qreal textHeight = QFontMetricsF(m_font).height();
    // The spare height is split evenly: a 22 point row with 16 point text leaves 3 points above
    // and 3 below. AlignTop then puts the text at the top of that centred rectangle.
    const qreal vertical = (rect.height() - textHeight) / 2;
    const QRectF textRect = QRectF(rect).adjusted(kHeaderTitleInset, vertical, -kHeaderTitleInset, -vertical);
    painter.setFont(m_font);
    // A default-constructed view has an invalid colour, which is drawn as black.
    painter.setPen(m_color.isValid() ? m_color : QColor(Qt::black));
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, m_title);
    painter.restore();
}
