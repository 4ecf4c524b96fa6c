/*
 * Draws and drives a slider that keeps its own floating-point value and range beside the integer
 * ones of its Qt base class. Mouse, wheel and key input all change m_value, ask for a repaint and
 * then call sendAction, which tells the delegate and emits the signal; setting the value from code
 * sends no action. Drawing goes from value to knob position to the four bar parts, and trackTo
 * runs the same mapping backwards. With tick marks in force values snap to the nearest mark, and
 * the two-position mode adds click-to-flip.
 */
#include "ui/widgets/ZQCustomSlider.h"

#include "ui/platform/Color.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

// ---- geometry

double ZQCustomSliderCell::knobX(double value, double minimum, double maximum, double boundsWidth, double knobWidth)
{
    const double span = maximum - minimum;
    // An empty range puts the knob at the start instead of dividing by zero.
    const double fraction = span > 0 ? (value - minimum) / span : 0;
    // The knob's left edge travels the width less the knob itself. Value 25 in 0 to 100, with
    // bounds 100 wide and a knob of 20, gives 0.25 * 80 = 20.
    return fraction * (boundsWidth - knobWidth);
}

// Lays left cap, filled part, unfilled part and right cap end to end from x = 2. With bounds 100
// wide, caps of 4 and a 20-wide knob at 40, the filled part runs from 6 to 42, the unfilled part
// from 42 to 92 and the right cap to 96. The 6 taken off the width is the 2 on the left plus 4
// left free on the right.
ZQCustomSliderCell::Bar ZQCustomSliderCell::horizontalBar(QSizeF bounds, QSizeF leftCap, QSizeF rightCap, QRectF knob,
                                                          bool volume)
{
    const double t = volume ? 3 : 2;
    const double y0 = (bounds.height() - leftCap.height()) * 0.5;
    double l;
    double f;
    if (knob.width() > 0) {
        l = leftCap.width();
        f = std::max(knob.x() - l, 0.0);
    } else {
        // No knob image: the cap is no wider than the knob's position.
        l = knob.x() > 0 ? leftCap.width() : 0;
        if (knob.x() < l)
            l = knob.x();
        // Never negative: with a cap of 4 and the knob at 3, the cap shrinks to 3 and the filled
        // part is 0 wide.
        f = std::max(knob.x() - l - 6, 0.0);
    }
    Bar bar;
    bar.leftCap = QRectF(2, y0, l, t);
    bar.filled = QRectF(2 + l, y0, f, t);
    bar.unfilled = QRectF(2 + l + f, y0, bounds.width() - leftCap.width() - f - rightCap.width() - 6, t);
    bar.rightCap = QRectF(bar.unfilled.right(), y0, rightCap.width(), t);
    return bar;
}

// The vertical layout reuses the same struct: leftCap is the top cap and rightCap the bottom one.
// The filled part lies below the knob, as the value grows upwards.
ZQCustomSliderCell::Bar ZQCustomSliderCell::verticalBar(QSizeF bounds, QSizeF topCap, QSizeF bottomCap, QRectF knob,
                                                        bool volume)
{
    const double x0 = (bounds.width() - topCap.width()) * 0.5 + 0.5;
    // The length of the unfilled part above the knob. With height 100, caps 4 high and the knob at
    // y = 30, m is 32: unfilled from 6 to 38, filled from 38 to 92, bottom cap to 96.
    const double m = std::max(knob.y() + topCap.height() - 2, 0.0);
    Bar bar;
    bar.leftCap = QRectF(x0, 2, topCap.width(), topCap.height());
    bar.unfilled = QRectF(x0, 2 + topCap.height(), topCap.width(), m);
    bar.filled = QRectF(x0, 2 + topCap.height() + m, topCap.width(),
                        bounds.height() - m - bottomCap.height() - topCap.height() - 6);
    bar.rightCap = QRectF(x0, bar.filled.bottom(), topCap.width(), bottomCap.height());
    return bar;
}

// ---- control

ZQCustomSlider::ZQCustomSlider(QWidget *parent) : QAbstractSlider(parent)
{
    initView();
}

void ZQCustomSlider::initView()
{
    setTracking(false); // not continuous: one action per release
    m_tipEnabled = true;
    setMouseTracking(true); // the pointer is followed over the visible part
    setFocusPolicy(Qt::NoFocus);
}

void ZQCustomSlider::setNeedsDisplayInRect(const QRectF &)
{
    update(); // always the whole bounds
}

ZQCustomSlider *ZQCustomSlider::initWithOrientation(bool vertical, QWidget *parent)
{
    auto *slider = new ZQCustomSlider(parent);
    // Set explicitly, because QAbstractSlider starts out vertical.
    slider->setOrientation(vertical ? Qt::Vertical : Qt::Horizontal);
    slider->setGeometry(vertical ? QRect(0, 0, 21, 100) : QRect(0, 0, 100, 21));
    return slider;
}

ZQCustomSlider::~ZQCustomSlider()
{
    // The slider may be destroyed while the pointer is still over it, with the application-wide
    // filter in place.
    removeKeyMonitor();
}

void ZQCustomSlider::setRange(double minimum, double maximum)
{
    // The current value is not fitted to the new range here, so set the range before the value.
    m_minimum = minimum;
    m_maximum = maximum;
    update();
}

float ZQCustomSlider::restricted(double value) const
{
    // Clamped first, then snapped; the marks lie within the range, so the result does too. The
    // minimum must not exceed the maximum, as std::clamp requires.
    const double clamped = std::clamp(value, m_minimum, m_maximum);
    return float(restrictsToTickMarks() ? closestTickMarkValueToValue(clamped) : clamped);
}

void ZQCustomSlider::setNumberOfTickMarks(int count)
{
    m_tickMarks = std::max(count, 0);
    // Marks may have moved, so the value is fitted again; no action is sent for this.
    m_value = restricted(m_value);
    update();
}

void ZQCustomSlider::setAllowsTickMarkValuesOnly(bool only)
{
    m_tickValuesOnly = only;
    // A toggle takes the keyboard focus on a click or Tab, for its arrow keys.
    setFocusPolicy(only ? Qt::StrongFocus : Qt::NoFocus);
    m_value = restricted(m_value);
    update();
}

void ZQCustomSlider::setTwoPositionMode()
{
    // Two marks fall on the minimum and the maximum, so these become the only two values.
    setNumberOfTickMarks(2);
    setAllowsTickMarkValuesOnly(true);
}

double ZQCustomSlider::tickMarkValueAtIndex(int index) const
{
    // With fewer than two marks there is no spacing, and the division below would be by zero or
    // less.
    if (m_tickMarks < 2)
        return m_minimum;
    index = std::clamp(index, 0, m_tickMarks - 1);
    // Marks are evenly spaced with one at each end: five marks over 0 to 10 put index 2 at 5.
    return m_minimum + (m_maximum - m_minimum) * index / (m_tickMarks - 1);
}

double ZQCustomSlider::closestTickMarkValueToValue(double value) const
{
    if (m_tickMarks < 2)
        return value;
    double best = tickMarkValueAtIndex(0);
    for (int i = 1; i < m_tickMarks; ++i) {
        const double mark = tickMarkValueAtIndex(i);
        // Strictly nearer, so a value halfway between two marks stays with the lower index: 2.5
        // with marks at 0, 5 and 10 gives 0.
        if (std::abs(mark - value) < std::abs(best - value))
            best = mark;
    }
    return best;
}

// Moves to the neighbouring mark and tells whether the value changed, so that callers send an
// action only for a real step. Needs at least one mark, since the last index is the count less
// one.
bool ZQCustomSlider::stepTickMark(int direction)
{
    // Snapped first, so the exact comparison in the loop works: both sides come from the same
    // tickMarkValueAtIndex calculation.
    const double current = closestTickMarkValueToValue(m_value);
    int index = 0;
    for (int i = 0; i < m_tickMarks; ++i)
        if (tickMarkValueAtIndex(i) == current)
            index = i;
    const int next = std::clamp(index + direction, 0, m_tickMarks - 1);
    const float value = float(tickMarkValueAtIndex(next));
    if (value == m_value)
        return false;
    m_value = value;
    update();
    return true;
}

void ZQCustomSlider::setFloatValue(float value)
{
    m_value = restricted(value);
    update();
    // During a drag the pop-up is closed, so a value set from code then does not move it.
    if (!m_isInDrag && m_delegate)
        m_delegate->moveSliderPopUp();
}

void ZQCustomSlider::sizeToFit(int tickMarks)
{
    // Five pixels per mark but at least 100: 30 marks give 150, 10 marks give 100.
    const int length = std::max(5 * tickMarks, 100);
    const int thickness = tickMarks > 0 ? 26 : 21;
    // The present shape decides which side is the long one, not orientation(); a square counts as
    // horizontal.
    if (height() > width())
        resize(thickness, length);
    else
        resize(length, thickness);
}

QRectF ZQCustomSlider::knobRect() const
{
    const QSizeF knob = m_knobImage.size();
    const double x = ZQCustomSliderCell::knobX(m_value, m_minimum, m_maximum, width(), knob.width());
    double y = 0;
    if (orientation() == Qt::Vertical) {
        const double span = m_maximum - m_minimum;
        const double fraction = span > 0 ? (m_value - m_minimum) / span : 0;
        // Widget y grows downwards, so the fraction is turned round: value 25 in 0 to 100, height
        // 100 and a knob of 20 give 0.75 * 80 = 60.
        y = (1 - fraction) * (height() - knob.height());
    }
    // Only the coordinate along the slider's direction counts; bar() and drawKnob centre the other
    // one.
    return QRectF(QPointF(x, y), knob);
}

ZQCustomSliderCell::Bar ZQCustomSlider::bar() const
{
    QRectF knob = knobRect();
    if (orientation() == Qt::Vertical) {
        knob.moveLeft((width() - knob.width()) * 0.5);
        return ZQCustomSliderCell::verticalBar(size(), m_top.size(), m_bottom.size(), knob, m_volume);
    }
    knob.moveTop((height() - knob.height()) * 0.5);
    return ZQCustomSliderCell::horizontalBar(size(), m_left.size(), m_right.size(), knob, m_volume);
}

QRectF ZQCustomSlider::drawKnob(QPainter &painter, const QRectF &knobRect)
{
    QRectF knob = knobRect;
    if (orientation() == Qt::Vertical)
        knob.moveLeft((width() - knob.width()) * 0.5);
    else
        knob.moveTop((height() - knob.height()) * 0.5);
    // Remembered as drawn, after centring.
    m_knobFrame = knob;
    painter.drawImage(knob, m_knobImage);
    return knob;
}

void ZQCustomSlider::drawBarInside(QPainter &painter, const QRectF &, bool flipped)
{
    // The knob first, so that knobFrame is current; it is drawn again over the track below.
    drawKnob(painter, knobRectFlipped());
    const bool vertical = orientation() == Qt::Vertical;
    ZQCustomSliderCell::Bar parts = bar();
    if (vertical) {
        painter.drawImage(parts.rightCap, m_bottom);
        painter.drawImage(parts.leftCap, m_top);
    } else {
        if (flipped) {
            if (m_volume)
                parts.filled.translate(0, 1);
            painter.fillRect(parts.filled, m_linked ? qm::ui::accentBlueColor() : QColor(Qt::white));
        }
        if (m_equalizer) {
            // The source rectangle crops the image to the cap's size in the layout, so a shortened
            // cap is cut and not squeezed.
            painter.drawImage(parts.leftCap, m_left, QRectF(0, 0, parts.leftCap.width(), parts.leftCap.height()));
            painter.drawImage(parts.rightCap, m_right);
        }
    }
    if (m_volume)
        parts.unfilled.translate(0, 1);
    painter.fillRect(parts.unfilled, QColor(Qt::gray));
    // The equalizer's images go over the plain fills, so they must come after them.
    if (m_equalizer) {
        painter.drawImage(parts.filled, m_sliderImageSelected);
        painter.drawImage(parts.unfilled, m_sliderImage);
    }
}

void ZQCustomSlider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!m_trackHidden)
        drawBarInside(painter, rect(), true); // Qt's views are flipped
    // Last, so the knob lies over the track; with the track hidden this is the only thing drawn.
    drawKnob(painter, knobRectFlipped());
    m_isInDrag = false;
}

// Changes the value only, without snapping to marks; callers repaint and send the action
// themselves. With a maximum of 100, 99.8 plus 0.5 ends at 100.
void ZQCustomSlider::stepValue(double delta)
{
    // Added in double precision, stored as float, and kept within the range as a set value is.
    m_value = float(std::clamp(double(m_value) + delta, m_minimum, m_maximum));
}

bool ZQCustomSlider::sendAction()
{
    return sendAction(ActionEvent::Other);
}

bool ZQCustomSlider::sendAction(ActionEvent event)
{
    // Comes before the event is looked at, so for a drag the pop-up is shown and then closed again
    // below.
    if (m_tipEnabled && m_delegate)
        m_delegate->displaySliderPopUp();
    if (m_delegate) {
        if (event == ActionEvent::LeftUp) {
            // Cleared before the delegate is told, so a setFloatValue call from inside that
            // callback may move the pop-up again.
            m_isInDrag = false;
            m_delegate->valueDidSelectInSlider(this);
        } else if (event == ActionEvent::LeftDrag) {
            m_isInDrag = true;
            m_delegate->closeSliderPopUp();
        }
    }
    // Emitted after the delegate's callbacks, and also when there is no delegate.
    emit action();
    return true;
}

// Puts the middle of the knob under the pointer, hence the half knob taken off. Width 100, knob 20
// and x = 50 give (50 - 10) / 80 = 0.5. Sends no action; that is left to the mouse handlers.
void ZQCustomSlider::trackTo(const QPointF &position)
{
    const QSizeF knob = m_knobImage.size();
    double fraction;
    if (orientation() == Qt::Vertical) {
        // At least 1, so a knob as long as the slider does not lead to a division by zero.
        const double travel = std::max(1.0, height() - knob.height());
        fraction = 1 - (position.y() - knob.height() / 2) / travel;
    } else {
        const double travel = std::max(1.0, width() - knob.width());
        fraction = (position.x() - knob.width() / 2) / travel;
    }
    // The pointer may leave the slider during a drag; the value then stays at the end it passed.
    fraction = std::clamp(fraction, 0.0, 1.0);
    m_value = restricted(m_minimum + fraction * (m_maximum - m_minimum));
    update();
}

bool ZQCustomSlider::startTrackingAt(const QPointF &position)
{
    m_sliding = true;
    trackTo(position);
    return true;
}

void ZQCustomSlider::stopTracking()
{
    m_sliding = false;
    if (m_cellDelegate)
        m_cellDelegate->sliderDidStopTracking();
}

void ZQCustomSlider::mousePressEvent(QMouseEvent *event)
{
    if (!isEnabled() || event->button() != Qt::LeftButton)
        return;
    if (isTwoPositionSwitch()) {
        // The knob stays until the pointer moves it or the click ends.
        m_pressPosition = event->position();
        m_pressDragged = false;
        m_sliding = true;
        return;
    }
    startTrackingAt(event->position());
}

void ZQCustomSlider::mouseMoveEvent(QMouseEvent *event)
{
    // Mouse tracking delivers moves without a button held; only those after a press on the slider
    // count.
    if (!m_sliding)
        return;
    if (isTwoPositionSwitch() && !m_pressDragged) {
        // A small shake during a click is not a drag. Once the distance is reached m_pressDragged
        // stays set, so a drag that comes back to its start is still a drag.
        if ((event->position() - m_pressPosition).manhattanLength() < QApplication::startDragDistance())
            return;
        m_pressDragged = true;
    }
    trackTo(event->position());
    sendAction(ActionEvent::LeftDrag);
}

void ZQCustomSlider::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_sliding || event->button() != Qt::LeftButton)
        return;
    if (isTwoPositionSwitch() && !m_pressDragged) {
        // A click flips the switch, wherever on it the click was.
        const double first = tickMarkValueAtIndex(0);
        // One is added to both sides because qFuzzyCompare does not work well against zero. With
        // marks 0 and 1, value 0 compares 1 with 1 and becomes 1; value 1 compares 2 with 1 and
        // goes back to 0.
        m_value = float(qFuzzyCompare(double(m_value) + 1, first + 1) ? tickMarkValueAtIndex(1) : first);
        update();
    } else {
        trackTo(event->position());
    }
    // Tracking ends before the action goes out, so m_sliding is already false when the delegate
    // hears of the chosen value.
    stopTracking();
    sendAction(ActionEvent::LeftUp);
}

void ZQCustomSlider::wheelEvent(QWheelEvent *event)
{
    if (restrictsToTickMarks() && !m_volume) {
        // Only the sign of the sum is used: one wheel event moves at most one mark, and sideways
        // turns count too.
        const int notch = event->angleDelta().y() + event->angleDelta().x();
        if (notch != 0 && isEnabled() && stepTickMark(notch > 0 ? 1 : -1))
            sendAction(ActionEvent::Other);
        // Taken even when the last mark is reached, so the view around it does not start to
        // scroll.
        event->accept();
        return;
    }
    if (!m_volume) {
        // Left to the parents, so a list or page can scroll with the pointer over this slider.
        event->ignore();
        return;
    }
    // One notch is one step, like the platform's line delta.
    const double delta = event->angleDelta().y() / 120.0;
    // Qt reports 120 units for a common wheel notch, so 120 adds 1 and a finer turn of 30 adds
    // 0.25.
    stepValue(delta);
    update();
    sendAction(ActionEvent::Other);
}

void ZQCustomSlider::keyPressEvent(QKeyEvent *event)
{
    if (!restrictsToTickMarks() || m_volume) {
        QAbstractSlider::keyPressEvent(event);
        return;
    }
    int direction = 0;
    if (event->key() == Qt::Key_Right || event->key() == Qt::Key_Up)
        direction = 1;
    else if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Down)
        direction = -1;
    if (direction == 0) {
        // Other keys go to the base class, so Tab and shortcuts keep their usual path.
        QAbstractSlider::keyPressEvent(event);
        return;
    }
    if (isEnabled() && stepTickMark(direction))
        sendAction(ActionEvent::Other);
    event->accept();
}

void ZQCustomSlider::enterEvent(QEnterEvent *)
{
    // Without the tip the volume keys are not watched either, since the monitor is installed
    // further down.
    if (!m_tipEnabled)
        return;
    if (m_delegate)
        m_delegate->displaySliderPopUp();
    if (m_volume)
        installKeyMonitor();
}

void ZQCustomSlider::leaveEvent(QEvent *)
{
    if (m_delegate)
        m_delegate->closeSliderPopUp();
    if (m_volume)
        removeKeyMonitor();
}

void ZQCustomSlider::installKeyMonitor()
{
    // The flag keeps install and remove paired, so repeated enter events add nothing.
    if (m_keyMonitor)
        return;
    // On the application, the filter sees key presses meant for other widgets, so the volume keys
    // work without this slider having the focus.
    qApp->installEventFilter(this);
    m_keyMonitor = true;
}

void ZQCustomSlider::removeKeyMonitor()
{
    if (!m_keyMonitor)
        return;
    qApp->removeEventFilter(this);
    m_keyMonitor = false;
}

// Sees the events of the whole application while the monitor is installed. Returning false lets an
// event go on to its target; true keeps the Up or Down press from the widget that has the focus.
bool ZQCustomSlider::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    // Repeats from a held key pass through, so each physical press is one step.
    if (key->isAutoRepeat())
        return false;
    if (key->key() == Qt::Key_Up)
        stepValue(0.5);
    else if (key->key() == Qt::Key_Down)
        stepValue(-1.0);
    else
        return false;
    update();
    sendAction(ActionEvent::Other);
    return true;
}
