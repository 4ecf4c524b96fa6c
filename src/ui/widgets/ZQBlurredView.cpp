/*
 * Paints a blurred, saturated and tinted picture of what lies behind the widget in its parent. A
 * paint event passes its exposed part to refreshKept(), which takes a snapshot of that part,
 * compares it with the kept one and runs the filters again when pixels or filter settings have
 * changed. The result is then drawn with the tint over it. The kept snapshot and its filtered copy
 * belong together, and the filter serial tells whether the copy still matches the settings.
 */
#include "ui/widgets/ZQBlurredView.h"

#include "ui/platform/ImageEffects.h"

#include <QPaintEvent>
#include <QPainter>
#include <QtMath>

#include <cstring>

namespace {

// Shared by all views and raised for each filter built, so a rebuilt chain ends in a serial not
// used before.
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
    // An invalid colour is remembered as the tint, but the layer goes on painting the last valid
    // one.
    if (color.isValid())
        m_layerBackgroundColor = color;
    update();
}

void ZQBlurredView::rebuildFilters()
{
    // Saturation comes before blur because filtered() applies the list in order. The new serials
    // make the next paint filter again even if the background is unchanged.
    m_filters.clear();
    m_filters.push_back({QStringLiteral("CIColorControls"), {{QStringLiteral("inputSaturation"), double(m_saturationFactor)}},
                         ++g_filterSerial});
    m_filters.push_back({QStringLiteral("CIGaussianBlur"), {{QStringLiteral("inputRadius"), double(m_blurRadius)}},
                         ++g_filterSerial});
    update();
}

QImage ZQBlurredView::snapshotOf(const QRect &local) const
{
    QWidget *parent = parentWidget();
    if (!parent || local.isEmpty())
        return QImage();
    const qreal dpr = devicePixelRatioF();
    QImage snapshot((QSizeF(local.size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    snapshot.setDevicePixelRatio(dpr);
    snapshot.fill(Qt::transparent);
    auto *self = const_cast<ZQBlurredView *>(this);
    // While this is set, paintEvent() returns at once, so rendering the surroundings cannot start
    // another snapshot.
    self->m_snapshotting = true;
    {
        QPainter painter(&snapshot);
        const QRect inParent = local.translated(pos());
        // Only what lies behind: the parent's own drawing and the siblings stacked below this view.
        // The controls above it must not show blurred in its background.
        parent->render(&painter, QPoint(), QRegion(inParent), QWidget::DrawWindowBackground);
        for (QObject *child : parent->children()) {
            if (child == this)
                break;
            auto *sibling = qobject_cast<QWidget *>(child);
            if (!sibling || sibling->isWindow() || !sibling->isVisible())
                continue;
            // With this view at (100, 50) and `local` (0, 0, 50, 50), a sibling at (120, 60) of
            // 100 × 100 overlaps in (120, 60, 30, 40). It is drawn at (20, 10) in the snapshot,
            // from its own region (0, 0, 30, 40).
            const QRect overlap = sibling->geometry() & inParent;
            if (overlap.isEmpty())
                continue;
            sibling->render(&painter, overlap.topLeft() - inParent.topLeft(), QRegion(overlap.translated(-sibling->pos())),
                            QWidget::DrawWindowBackground | QWidget::DrawChildren);
        }
    }
    self->m_snapshotting = false;
    return snapshot;
}

QImage ZQBlurredView::filtered(const QImage &snapshot) const
{
    const qreal dpr = snapshot.devicePixelRatio();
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

QImage ZQBlurredView::filteredBackground() const
{
    if (width() <= 0 || height() <= 0)
        return QImage();
    const QImage snapshot = snapshotOf(rect());
    return snapshot.isNull() ? QImage() : filtered(snapshot);
}

namespace {

// Whether `part` equals the pixels of `whole` from `at` on.
bool samePixels(const QImage &part, const QImage &whole, QPoint at)
{
    // A part that sticks out of the whole counts as different, which also keeps the row reads
    // below within the image.
    if (!QRect(QPoint(), whole.size()).contains(QRect(at, part.size())))
        return false;
    // Compares the pixels of a row and leaves out any padding at its end.
    const auto bytes = size_t(part.width()) * sizeof(QRgb);
    for (int y = 0; y < part.height(); ++y) {
        const auto *mine = reinterpret_cast<const QRgb *>(whole.constScanLine(at.y() + y)) + at.x();
        if (std::memcmp(part.constScanLine(y), mine, bytes) != 0)
            return false;
    }
    return true;
}

} // namespace

// Brings the kept images up to date and returns the area whose background changed, in widget
// coordinates, or an empty rectangle. A repaint over an unchanged background therefore costs a
// snapshot and a comparison, but no filtering.
QRect ZQBlurredView::refreshKept(const QRect &exposed)
{
    const qreal dpr = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    QRect changed;
    // The first paint, a resize or a move to a screen with another pixel ratio makes the kept
    // snapshot useless, so it is taken whole.
    if (m_keptSnapshot.isNull() || m_keptSnapshot.size() != pixels || m_keptSnapshot.devicePixelRatio() != dpr) {
        m_keptSnapshot = snapshotOf(rect());
        changed = rect();
    } else if (!exposed.isEmpty()) {
        const QImage part = snapshotOf(exposed);
        const QPoint at = (QPointF(exposed.topLeft()) * dpr).toPoint();
        if (!part.isNull() && !samePixels(part, m_keptSnapshot, at)) {
            // Rounding can push a part over the edge. At a ratio of 1.5 a view 6 wide has 9
            // pixels, but a part at x = 1, 5 wide, starts at pixel 2 and is 8 wide, ending at 10.
            // The whole snapshot is then taken again.
            if (QRect(QPoint(), m_keptSnapshot.size()).contains(QRect(at, part.size()))) {
                QPainter painter(&m_keptSnapshot);
                // Source replaces the old pixels; blending would let them show through transparent
                // ones.
                painter.setCompositionMode(QPainter::CompositionMode_Source);
                painter.drawImage(exposed.topLeft(), part);
            } else {
                m_keptSnapshot = snapshotOf(rect());
            }
            changed = exposed;
        }
    }
    const quint64 serial = m_filters.empty() ? 0 : m_filters.back().serial;
    if (m_keptSnapshot.isNull()) {
        m_keptFiltered = QImage();
    } else if (!changed.isEmpty() || serial != m_keptFilterSerial || m_keptFiltered.isNull()) {
        // The whole snapshot is filtered, not just the changed part, because the blur mixes pixels
        // across that part's border.
        m_keptFiltered = filtered(m_keptSnapshot);
        m_keptFilterSerial = serial;
        ++m_filterRuns;
    }
    return changed;
}

void ZQBlurredView::paintEvent(QPaintEvent *event)
{
    if (m_snapshotting)
        return;
    const QRect exposed = event->rect() & rect();
    const QRect changed = refreshKept(exposed);
    QPainter painter(this);
    painter.setClipRect(rect()); // the layer clips to its bounds
    if (!m_keptFiltered.isNull())
        painter.drawImage(QPointF(0, 0), m_keptFiltered);
    if (m_layerBackgroundColor.isValid())
        painter.fillRect(rect(), m_layerBackgroundColor);
    // The blur spreads a change beyond the part drawn now: the rest of its reach is drawn next
    // (after this drawing, which would drop an update asked for while it runs).
    if (!changed.isEmpty() && changed != rect()) {
        // With a blur radius of 8 the reach is 24 + 4 = 28 points on each side.
        const int reach = qCeil(3.0 * double(m_blurRadius)) + 4;
        const QRegion rest = QRegion(changed.adjusted(-reach, -reach, reach, reach) & rect()) - event->region();
        // As the context object, `this` cancels the call if the view is destroyed first. If the
        // background stays the same, the follow-up paint finds no change and asks for no further
        // one.
        QMetaObject::invokeMethod(this, [this, rest] { update(rest); }, Qt::QueuedConnection);
    }
}
