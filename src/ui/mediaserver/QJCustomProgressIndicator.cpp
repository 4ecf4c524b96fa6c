/*
 * Covers a widget with a translucent sheet that carries a spinning image, and draws and drives a
 * two-position switch. Requests to show or hide the sheet are queued on the main queue, where at
 * most one spinner exists at a time; a showing gets a number, so a delayed hide can tell whether
 * it still concerns the one on screen. The switch widget keeps the value, while its cell keeps the
 * images and the pressed state and paints into the rectangles it is given. Value changes go
 * through setDoubleValue(), which clamps and repaints; the action signal is sent after it, so a
 * listener reads the new value.
 */
#include "ui/mediaserver/QJCustomProgressIndicator.h"

#include "platform/Dispatch.h"
#include "platform/Resources.h"
#include "ui/platform/Color.h"
#include "ui/platform/Images.h"

#include <QApplication>
#include <QMouseEvent>
#include <algorithm>
#include <QPainter>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <chrono>
#include <cmath>

// ---------------------------------------------------------------- overlay and spinner

QJCustomProgressIndicatorView::QJCustomProgressIndicatorView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("QJCustomProgressIndicatorView"));
}

void QJCustomProgressIndicatorView::paintEvent(QPaintEvent *)
{
    // An alpha of 0.3 lets 70 percent of the covered colours through: a white of 255 comes out
    // near 178.
    QColor dark(Qt::black);
    dark.setAlphaF(0.3f);
    QPainter(this).fillRect(rect(), dark);
}

void QJCustomProgressIndicatorView::mousePressEvent(QMouseEvent *event)
{
    // QWidget's own handler ignores a press, which would then travel on to the parent, here the
    // darkened widget. Accepting ends it at the overlay.
    event->accept();
}

void QJCustomProgressIndicatorView::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void QJCustomProgressIndicatorView::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}

void QJCustomProgressIndicatorView::wheelEvent(QWheelEvent *event)
{
    event->accept();
}

QJLoadingSpinner::QJLoadingSpinner(const QImage &image, QWidget *parent)
    : QWidget(parent), m_image(image), m_animation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("loadingAnimationLayer"));
    // The mouse passes through the image to the overlay, which accepts it, so the spinner needs no
    // handlers of its own.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Without an image paintEvent() draws an arc instead, and that still needs an area.
    resize(image.isNull() ? QSize(32, 32) : image.size());
    m_animation->setObjectName(QJCustomProgressIndicator::rotationKey());
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(360.0);
    m_animation->setDuration(QJCustomProgressIndicator::kTurnMs);
    // -1 repeats until the animation is destroyed. It is a child of the spinner, so it ends when
    // the overlay is deleted.
    m_animation->setLoopCount(-1);
    m_animation->setEasingCurve(QEasingCurve::Linear);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { setAngle(v.toReal()); });
    m_animation->start();
}

void QJLoadingSpinner::setAngle(qreal angle)
{
    m_angle = angle;
    update();
}

void QJLoadingSpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Rotation is about the painter's origin, so the origin goes to the centre, the turn is
    // applied, and the origin goes back: for 32 by 32 that is +16, rotate, -16. Without the shift
    // the image would swing round its top left corner.
    painter.translate(width() / 2.0, height() / 2.0);
    // Positive angles turn clockwise on screen.
    painter.rotate(m_angle);
    painter.translate(-width() / 2.0, -height() / 2.0);
    if (m_image.isNull()) {
        painter.setPen(QPen(Qt::white, 3));
        // drawArc() counts in sixteenths of a degree, so this is three quarters of a circle; the
        // gap makes the turning visible. The inset of 3 keeps the 3 wide pen inside the widget.
        painter.drawArc(rect().adjusted(3, 3, -3, -3), 0, 270 * 16);
    } else {
        painter.drawImage(rect(), m_image);
    }
}

// ---------------------------------------------------------------- the indicator

QJCustomProgressIndicator &QJCustomProgressIndicator::indicator()
{
    // Made on first use (thread-safe); lives for the process.
    static QJCustomProgressIndicator *shared = new QJCustomProgressIndicator;
    return *shared;
}

void QJCustomProgressIndicator::showLoadingIndicatorWithImageNamed(const QString &imageName, QWidget *darken,
                                                                   QWidget *spinOver, bool schedule, float interval)
{
    if (!darken)
        return;
    // Either widget may be destroyed before the queued request runs; a QPointer is null by then
    // instead of dangling.
    QPointer<QWidget> v(darken);
    QPointer<QWidget> r(spinOver);
    qm::mainQueue().async([this, imageName, v, r, schedule, interval] {
        // Checked when the request runs, not when it was made: of two requests queued together,
        // the second finds the first one's spinner and does nothing.
        if (!v || m_spinner)
            return;
        show(imageName, v, r ? r.data() : v.data(), schedule, interval);
    });
}

void QJCustomProgressIndicator::show(const QString &imageName, QWidget *darken, QWidget *spinOver, bool schedule,
                                     float interval)
{
    // The darkened widget owns the overlay and the overlay owns the spinner. Destroying the widget
    // takes both along and clears the QPointers, after which a new showing is possible.
    auto *overlay = new QJCustomProgressIndicatorView(darken);
    overlay->setGeometry(0, 0, darken->width(), darken->height());
    // The middle of R's frame, in the darkened view's coordinates.
    QPoint middle = spinOver == darken ? darken->rect().center() : spinOver->geometry().center();
    // geometry() is relative to the widget's parent, so another parent's coordinates are mapped
    // over; mapTo() requires `darken` to be an ancestor of that parent. A centre of (50, 20) in a
    // parent placed at (100, 30) becomes (150, 50).
    if (spinOver != darken && spinOver->parentWidget() && spinOver->parentWidget() != darken)
        middle = spinOver->parentWidget()->mapTo(darken, middle);
    auto *spinner = new QJLoadingSpinner(qm::ui::imageNamed(imageName), overlay);
    spinner->move(middle - QPoint(spinner->width() / 2, spinner->height() / 2));
    overlay->raise();
    overlay->show();
    darken->update();
    m_overlay = overlay;
    m_spinner = spinner;
    m_interval = interval;
    // Raised before the timer is armed, because startLoadingTimer() copies the number to recognise
    // this showing.
    ++m_showing;
    if (schedule)
        startLoadingTimer();
}

void QJCustomProgressIndicator::hideLoadingIndicator()
{
    qm::mainQueue().async([this] { hide(); });
}

void QJCustomProgressIndicator::hide()
{
    // The spinner goes with the overlay as its child. A second hide finds null pointers and does
    // nothing.
    if (m_overlay)
        delete m_overlay.data();
    m_overlay = nullptr;
    m_spinner = nullptr;
}

void QJCustomProgressIndicator::startLoadingTimer()
{
    if (!m_spinner)
        return;
    // Copied into the timer. If showing 4 is hidden early and showing 5 appears, the timer of 4
    // compares 4 with 5 and leaves the new one alone.
    const quint64 showing = m_showing;
    // Rounded, not cut off: 0.7 as a float is slightly less than 0.7, yet gives 700 ms and not
    // 699.
    const auto delay = std::chrono::milliseconds(std::llround(double(m_interval) * 1000.0));
    qm::mainQueue().after(delay, [this, showing] {
        if (showing == m_showing)
            hide();
    });
}

// ---------------------------------------------------------------- the switch

QJSliderCell::QJSliderCell()
    : m_pre(qm::ui::imageNamed(QStringLiteral("switch_controller_pre"))),
      m_nor(qm::ui::imageNamed(QStringLiteral("switch_controller_nor")))
{
}

double QJSliderCell::snappedValue(double value, double minimum, double maximum)
{
    // Half of the maximum, not the middle of the range.
    return value < maximum / 2.0 ? minimum : maximum;
}

QPoint QJSliderCell::knobImageOrigin(const QRect &knob) const
{
    const QImage &image = m_pressed ? m_pre : m_nor;
    // The spare width is halved: a knob at x 10, 28 wide, puts a 24 wide image at 12. The 3 taken
    // off y cancels the 3 that knobRect() adds, so the image starts at the widget's top.
    return {int(std::lround(knob.x() + (knob.width() - image.width()) / 2.0)), knob.y() - 3};
}

void QJSliderCell::drawKnob(QPainter &painter, const QRect &knob) const
{
    const QImage &image = m_pressed ? m_pre : m_nor;
    if (image.isNull())
        return;
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(1.0);
    painter.drawImage(knobImageOrigin(knob), image);
}

void QJSliderCell::drawBar(QPainter &painter, const QRect &bounds, bool on) const
{
    // A pill as high as the knob's circle, its caption in the half the knob leaves free.
    const int height = std::min(bounds.height() - 4, 22);
    // Bounds of 60 by 28 give a height of 22 and a track from x 1.5 to 58.5. The half points let
    // the 1 wide outline cover whole pixels.
    const QRectF track(bounds.x() + 1.5, bounds.center().y() - height / 2.0 + 1.5, bounds.width() - 3, height);
    // Keeps the hint, pen, brush and font set here from reaching drawKnob(), which paints next
    // with the same painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(on ? qm::ui::rgb255(24, 120, 214) : qm::ui::rgb255(150, 150, 150), 1));
    painter.setBrush(on ? qm::ui::rgb255(40, 157, 253) : qm::ui::rgb255(214, 214, 214));
    painter.drawRoundedRect(track, height / 2.0, height / 2.0);
    QFont font = painter.font();
    font.setPixelSize(10);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(on ? QColor(Qt::white) : qm::ui::rgb255(90, 90, 90));
    QRectF caption = track;
    if (on)
        caption.setRight(track.center().x());
    else
        caption.setLeft(track.center().x());
    painter.drawText(caption, Qt::AlignCenter, on ? qm::localized("OSD_ON") : qm::localized("OSD_HP_MODE_OFF"));
    painter.restore();
}

QJBlockAllowSlider::QJBlockAllowSlider(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    // Called for its side effect: the accessible name is there before the first change.
    setDoubleValue(m_value);
}

void QJBlockAllowSlider::setRange(double minimum, double maximum)
{
    m_min = minimum;
    // std::clamp() needs a lower bound that is not above the upper one, so setRange(5, 2) becomes
    // an empty range at 5.
    m_max = std::max(minimum, maximum);
    setDoubleValue(m_value);
}

void QJBlockAllowSlider::setDoubleValue(double value)
{
    m_value = std::clamp(value, m_min, m_max);
    // The position it paints, named for assistive tools.
    setAccessibleName(m_value > (m_min + m_max) / 2.0 ? qm::localized("OSD_ON") : qm::localized("OSD_HP_MODE_OFF"));
    update();
}

void QJBlockAllowSlider::setSliderToMinimum()
{
    setDoubleValue(m_min);
    emit action();
}

void QJBlockAllowSlider::setSliderToMaximum()
{
    setDoubleValue(m_max);
    emit action();
}

void QJBlockAllowSlider::setTrackHeight(int height)
{
    m_cell.setTrackHeight(height);
    update();
}

QSize QJBlockAllowSlider::sizeHint() const
{
    return {60, 28};
}

QRect QJBlockAllowSlider::knobRect() const
{
    const QImage &image = m_cell.knobNorImage();
    // The normal image sets the width, pressed or not, so the travel stays the same during a
    // press.
    const int knob = image.isNull() ? height() : std::min(image.width(), width());
    const double range = m_max - m_min;
    // An empty range would divide by zero; the knob then stays at the left.
    const double fraction = range > 0 ? (m_value - m_min) / range : 0;
    const int x = int(std::lround(fraction * (width() - knob)));
    return {x, 3, knob, std::max(0, height() - 3)};
}

void QJBlockAllowSlider::paintEvent(QPaintEvent *)
{
    m_sliderCellRect = rect();
    QPainter painter(this);
    m_cell.drawBar(painter, rect(), m_value > (m_min + m_max) / 2.0);
    m_cell.drawKnob(painter, knobRect());
}

void QJBlockAllowSlider::trackTo(const QPoint &position)
{
    const QRect knob = knobRect();
    const int travel = std::max(1, width() - knob.width());
    // Puts the knob's centre under the pointer: at width 60 with a 24 wide knob the travel is 36,
    // and x 30 gives (30 - 12) / 36 = 0.5. Positions beyond the ends are clamped.
    const double fraction = std::clamp((position.x() - knob.width() / 2.0) / travel, 0.0, 1.0);
    setDoubleValue(m_min + fraction * (m_max - m_min));
}

void QJBlockAllowSlider::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_cell.setPressed(true);
    // The action goes out when the knob is let go, at its snapped value; until the pointer
    // moves, the press may still be a click.
    m_pressPosition = event->position().toPoint();
    m_pressDragged = false;
    update();
}

void QJBlockAllowSlider::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_cell.isPressed())
        return;
    // Jitter below the platform's drag distance leaves the press a click. Once it is a drag it
    // stays one, even if the pointer comes back.
    if (!m_pressDragged && (event->position().toPoint() - m_pressPosition).manhattanLength() < QApplication::startDragDistance())
        return;
    m_pressDragged = true;
    trackTo(event->position().toPoint());
}

void QJBlockAllowSlider::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_cell.isPressed())
        return;
    m_cell.setPressed(false);
    // A click flips the switch; a drag leaves it at the end it was let go nearer to.
    const bool on = QJSliderCell::snappedValue(m_value, m_min, m_max) == m_max;
    // In a range of 0 to 1, a click at 1 gives 0, while a drag let go at 0.3 gives 0 and at 0.7
    // gives 1.
    setDoubleValue(m_pressDragged ? QJSliderCell::snappedValue(m_value, m_min, m_max) : (on ? m_min : m_max));
    emit action();
}

void QJBlockAllowSlider::scrollBy(double dx, double dy)
{
    const double range = m_max - m_min;
    const double length = isVertical() ? height() : width();
    if (range <= 0 || length <= 0)
        return;
    // The value becomes points along the length, is moved, and is turned back: on a 60 wide switch
    // from 0 to 1, 0.5 is position 30, a dy of 6 makes it 36, and the value becomes 0.6.
    double position = (m_value - m_min) / range * length;
    position = position + dy - dx;
    // No snap: the value may stay between the two ends until the next drag ends.
    setDoubleValue(float(position / length * range + m_min));
    emit action();
}

void QJBlockAllowSlider::wheelEvent(QWheelEvent *event)
{
    // Points when the device gives them, else degrees of the wheel (one notch is 15).
    const QPointF delta = !event->pixelDelta().isNull() ? QPointF(event->pixelDelta()) : QPointF(event->angleDelta()) / 8.0;
    // One notch of 15 moves a 60 wide switch by a quarter of its range.
    scrollBy(delta.x(), delta.y());
    event->accept();
}

void QJBlockAllowSlider::focusInEvent(QFocusEvent *event)
{
    m_cell.setShowsFirstResponder(true);
    QWidget::focusInEvent(event);
}

void QJBlockAllowSlider::focusOutEvent(QFocusEvent *event)
{
    m_cell.setShowsFirstResponder(false);
    QWidget::focusOutEvent(event);
}
