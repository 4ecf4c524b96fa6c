#include "ui/widgets/ZQBlurredView.h"

#include "ui/platform/ImageEffects.h"

#include <QPainter>

namespace {

quint64 g_filterSerial = 0;

} // namespace

ZQBlurredView::ZQBlurredView(QWidget *parent) : QWidget(parent)
{
    setUp();
}

void ZQBlurredView::setUp()
{
    m_blurRadius = 8.0f;
    m_saturationFactor = 2.0f;
    QColor tint(Qt::black);
    tint.setAlphaF(0.8f);
    setTintColor(tint);
    rebuildFilters();
}

void ZQBlurredView::setBlurRadius(float radius)
{
    m_blurRadius = radius;
    rebuildFilters();
}

void ZQBlurredView::setSaturationFactor(float factor)
{
    m_saturationFactor = factor;
    rebuildFilters();
}

void ZQBlurredView::setTintColor(const QColor &color)
{
    m_tintColor = color;
    if (color.isValid())
        m_layerBackgroundColor = color;
    update();
}

void ZQBlurredView::rebuildFilters()
{
    m_filters.clear();
    m_filters.push_back({QStringLiteral("CIColorControls"), {{QStringLiteral("inputSaturation"), double(m_saturationFactor)}},
                         ++g_filterSerial});
    m_filters.push_back({QStringLiteral("CIGaussianBlur"), {{QStringLiteral("inputRadius"), double(m_blurRadius)}},
                         ++g_filterSerial});
    update();
}

QImage ZQBlurredView::filteredBackground() const
{
    QWidget *parent = parentWidget();
    if (!parent || width() <= 0 || height() <= 0)
        return QImage();
    const qreal dpr = devicePixelRatioF();
    QImage snapshot(size() * dpr, QImage::Format_ARGB32_Premultiplied);
    snapshot.setDevicePixelRatio(dpr);
    snapshot.fill(Qt::transparent);
    {
        auto *self = const_cast<ZQBlurredView *>(this);
        self->m_snapshotting = true;
        QPainter painter(&snapshot);
        // Only what lies behind: the parent's own drawing and the siblings stacked below this view.
        // The controls above it must not show blurred in its background.
        parent->render(&painter, QPoint(), QRegion(geometry()), QWidget::DrawWindowBackground);
        for (QObject *child : parent->children()) {
            if (child == this)
                break;
            auto *sibling = qobject_cast<QWidget *>(child);
            if (!sibling || sibling->isWindow() || !sibling->isVisible())
                continue;
            const QRect overlap = sibling->geometry() & geometry();
            if (overlap.isEmpty())
                continue;
            sibling->render(&painter, overlap.topLeft() - pos(), QRegion(overlap.translated(-sibling->pos())),
                            QWidget::DrawWindowBackground | QWidget::DrawChildren);
        }
        self->m_snapshotting = false;
    }
    QImage result = snapshot;
    for (const Filter &filter : m_filters) {
        if (filter.name == QLatin1String("CIColorControls"))
            result = qm::ui::saturated(result, filter.inputs.value(QStringLiteral("inputSaturation")).toDouble());
        else if (filter.name == QLatin1String("CIGaussianBlur"))
            result = qm::ui::gaussianBlurred(result, filter.inputs.value(QStringLiteral("inputRadius")).toDouble() * dpr);
    }
    result.setDevicePixelRatio(dpr);
    return result;
}

void ZQBlurredView::paintEvent(QPaintEvent *)
{
    if (m_snapshotting)
        return;
    QPainter painter(this);
    painter.setClipRect(rect()); // the layer clips to its bounds
    const QImage background = filteredBackground();
    if (!background.isNull())
        painter.drawImage(QPointF(0, 0), background);
    if (m_layerBackgroundColor.isValid())
        painter.fillRect(rect(), m_layerBackgroundColor);
}
