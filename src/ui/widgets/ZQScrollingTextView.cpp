/*
 * Shows one line of text that scrolls left when it is too wide, with search hits coloured and
 * underlined. A change of text or style goes through rebuild(), which finds the hits, measures the
 * text and starts the scroll over from the aligned point. Scrolling views stand in a static list
 * of raw pointers. On each tick of the shared timer moveText() shifts the listed views and asks
 * for a repaint, and paintEvent() does the wrap-around. Other objects can join the same tick
 * through addTickReceiver().
 */
#include "ui/widgets/ZQScrollingTextView.h"

#include "platform/Dispatch.h"
#include "ui/platform/Color.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPointer>
#include <QTextLayout>

#include <algorithm>

namespace {
// The shared tick runs on the dispatch clock (tests move a fake one) and ends with the application.
class SharedTick : public QObject
{
public:
    explicit SharedTick(QObject *parent) : QObject(parent), m_timer(qm::mainQueue())
    {
        m_timer.setHandler([] { ZQScrollingTextView::sendTimerNotifications(); });
        restart();
    }
    // The first tick one interval from now, on the clock current now.
    void restart() { m_timer.start(std::chrono::milliseconds(ZQScrollingTextView::kTickMs)); }

private:
    qm::DispatchTimer m_timer;
};

// Created once, on the first call, as a child of qApp. Once the application has deleted it the
// result stays null, since the static initialiser does not run again; a caller that uses the
// result must test it.
SharedTick *sharedTick()
{
    static const QPointer<SharedTick> tick = new SharedTick(qApp);
    return tick.data();
}
} // namespace

std::vector<ZQScrollingTextView *> &ZQScrollingTextView::list()
{
    static std::vector<ZQScrollingTextView *> views;
    return views;
}

const std::vector<ZQScrollingTextView *> &ZQScrollingTextView::animatingTextViews()
{
    return list();
}

// False means the view was already listed; startAnimation() then leaves its point where the scroll
// has brought it.
bool ZQScrollingTextView::animateTextView(ZQScrollingTextView *view)
{
    auto &views = list();
    if (std::find(views.begin(), views.end(), view) != views.end())
        return false;
    views.push_back(view);
    // The first view to scroll moves one full tick after it starts.
    if (views.size() == 1)
        if (SharedTick *tick = sharedTick())
            tick->restart();
    return true;
}

void ZQScrollingTextView::stopAnimationForTextView(ZQScrollingTextView *view)
{
    auto &views = list();
    views.erase(std::remove(views.begin(), views.end(), view), views.end());
}

namespace {
std::vector<std::pair<QPointer<QObject>, std::function<void()>>> &tickReceivers()
{
    static std::vector<std::pair<QPointer<QObject>, std::function<void()>>> receivers;
    return receivers;
}
} // namespace

void ZQScrollingTextView::addTickReceiver(QObject *receiver, std::function<void()> tick)
{
    sharedTick(); // runs from the first user on
    tickReceivers().emplace_back(receiver, std::move(tick));
}

void ZQScrollingTextView::sendTimerNotifications()
{
    // A copy: a view may leave the list while it moves.
    const std::vector<ZQScrollingTextView *> views = list();
    for (ZQScrollingTextView *view : views)
        view->moveText();
    auto &receivers = tickReceivers();
    // Entries whose receiver is gone are dropped here, so nobody has to unregister. The calls run
    // over a copy because a tick may add receivers, and each pointer is tested again because an
    // earlier tick may have destroyed a later receiver.
    receivers.erase(std::remove_if(receivers.begin(), receivers.end(), [](const auto &r) { return r.first.isNull(); }),
                    receivers.end());
    const auto current = receivers;
    for (const auto &[receiver, tick] : current)
        if (receiver)
            tick();
}

ZQScrollingTextView::ZQScrollingTextView(QWidget *parent)
    : QWidget(parent), m_textColor(QColor::fromRgbF(1, 1, 1, 0.6)), m_subStringColor(qm::ui::accentBlueColor())
{
    m_font = QApplication::font();
    m_font.setPointSize(12);
}

ZQScrollingTextView::~ZQScrollingTextView()
{
    // The list holds raw pointers: a view left in it would be moved by the next tick after its
    // destruction.
    stopAnimationForTextView(this);
}

void ZQScrollingTextView::setText(const QString &text)
{
    // While a search term is set, an unchanged text is styled again instead of skipped. The term
    // stays in force here; only the overload with two arguments changes it.
    if (text.isNull() || (m_hasText && text == m_text && m_subString.isEmpty()))
        return;
    setAttributedString(text);
}

void ZQScrollingTextView::setAttributedString(const QString &string)
{
    if (string.isNull())
        return;
    m_text = string;
    m_hasText = true;
    rebuild();
}

void ZQScrollingTextView::setText(const QString &text, const QString &subString)
{
    // A new search term restyles the same text too: a cell shared by rows keeps no old highlight.
    const bool termChanged = subString != m_subString;
    m_subString = subString;
    if (termChanged && !text.isNull()) {
        setAttributedString(text);
        return;
    }
    setText(text);
}

void ZQScrollingTextView::setTextColor(const QColor &color)
{
    if (color == m_textColor)
        return;
    m_textColor = color;
    if (m_hasText)
        rebuild();
}

void ZQScrollingTextView::setTextFont(const QFont &font)
{
    if (font == m_font)
        return;
    m_font = font;
    if (m_hasText)
        rebuild();
}

void ZQScrollingTextView::setSubStringTextColor(const QColor &color)
{
    if (color == m_subStringColor)
        return;
    m_subStringColor = color;
    if (m_hasText)
        rebuild();
}

void ZQScrollingTextView::rebuild()
{
    // The search term is matched literally and case-insensitively: it is user text, never a pattern.
    m_highlights.clear();
    // Hits do not overlap, as the search resumes behind each one: "aa" in "aaaa" gives (0, 2) and
    // (2, 2). An empty term must not enter the loop, which would never advance.
    if (!m_subString.isEmpty()) {
        int from = 0;
        while ((from = m_text.indexOf(m_subString, from, Qt::CaseInsensitive)) >= 0) {
            m_highlights.emplace_back(from, int(m_subString.size()));
            from += int(m_subString.size());
        }
    }
    const QFontMetricsF metrics(m_font);
    m_stringWidth = metrics.horizontalAdvance(m_text);
    m_stringHeight = metrics.height();
    // The view leaves the list first, as the new text may fit and must then stand still. This also
    // resets the point, so even a change of colour starts the scroll over.
    stopAnimation();
    if (m_animationRequired)
        startAnimation();
}

void ZQScrollingTextView::setAnimationRequired(bool required)
{
    if (required == m_animationRequired)
        return;
    m_animationRequired = required;
    if (required)
        startAnimation();
    else
        stopAnimation();
}

void ZQScrollingTextView::setContentHorizontalAlignment(int alignment)
{
    if (alignment == m_horizontalAlignment)
        return;
    m_horizontalAlignment = alignment;
    configurePoint();
    update();
}

void ZQScrollingTextView::setContentVerticalAlignment(int alignment)
{
    if (alignment == m_verticalAlignment)
        return;
    m_verticalAlignment = alignment;
    configurePoint();
    update();
}

void ZQScrollingTextView::configurePoint()
{
    const double w = width();
    const double h = height();
    double x = 0;
    // In a view 100 wide, a text of 60 gets x = 20 when centred and 40 when right-aligned. A text
    // of 130 gets 0 when centred, but -30 when right-aligned, which puts its end at the right
    // edge.
    if (m_horizontalAlignment == 1)
        x = m_stringWidth > w ? 0 : (w - m_stringWidth) * 0.5;
    else if (m_horizontalAlignment == 2)
        x = w - m_stringWidth;
    // The y runs up from the bottom edge, as the alignments are given.
    double y = 0;
    // 1 is the top, 0 the middle, other values the bottom: with a height of 20 and a text 14 high,
    // y is 6, 3 or 0.
    if (m_verticalAlignment == 1)
        y = h - m_stringHeight;
    else if (m_verticalAlignment == 0)
        y = (h - m_stringHeight) * 0.5;
    m_point = QPointF(x, y);
}

void ZQScrollingTextView::startAnimation()
{
    // A text exactly as wide as the view does not scroll. A hidden view is not listed either;
    // showEvent() tries again.
    if (!m_hasText || !(m_stringWidth > width()) || !isVisible())
        return;
    if (animateTextView(this))
        configurePoint();
}

void ZQScrollingTextView::stopAnimation()
{
    stopAnimationForTextView(this);
    configurePoint();
    update();
}

void ZQScrollingTextView::moveText()
{
    // One point per tick of 100 ms makes 10 points a second.
    m_point.rx() -= 1;
    update();
}

void ZQScrollingTextView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The width decides whether the text scrolls, so the choice is made afresh.
    stopAnimation();
    if (m_animationRequired)
        startAnimation();
}

void ZQScrollingTextView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    stopAnimation();
}

void ZQScrollingTextView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_animationRequired)
        startAnimation();
}

void ZQScrollingTextView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    m_drawnCopies.clear();
    // Without scrolling the text is cut at the tail; the highlights keep their colour and
    // underline on what stays visible.
    const QString shown = m_animationRequired ? m_text : QFontMetricsF(m_font).elidedText(m_text, Qt::ElideRight, width());
    // The ellipsis is one character and takes no highlight. If "Some title" is cut to "Some t…",
    // visible is 6 and a hit at (5, 5) shrinks to length 1.
    const int visible = shown == m_text ? int(m_text.size()) : int(shown.size()) - 1; // before the ellipsis
    QTextLayout layout(shown, m_font);
    QList<QTextLayout::FormatRange> formats;
    for (const auto &[start, length] : m_highlights) {
        const int end = std::min(start + length, visible);
        if (end <= start)
            continue;
        QTextLayout::FormatRange range;
        range.start = start;
        range.length = end - start;
        range.format.setForeground(m_subStringColor);
        range.format.setFontUnderline(true);
        formats.append(range);
    }
    layout.setFormats(formats);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    painter.setPen(m_textColor);
    // Our point counts up from the bottom edge; Qt's y runs down.
    const double top = height() - m_point.y() - m_stringHeight;
    if (m_animationRequired) {
        // One period is the text plus the gap. With a text 100 wide, x = -101 becomes 14, just
        // where the second copy would be drawn, so the jump is not seen.
        if (m_point.x() + m_stringWidth < 0)
            m_point.rx() += m_stringWidth + kGap;
        layout.draw(&painter, QPointF(m_point.x(), top));
        m_drawnCopies.push_back(m_point.x());
        if (m_point.x() < 0) {
            const double second = m_point.x() + m_stringWidth + kGap;
            layout.draw(&painter, QPointF(second, top));
            m_drawnCopies.push_back(second);
        }
    } else {
        painter.setClipRect(QRectF(m_point.x(), top, width(), m_stringHeight));
        layout.draw(&painter, QPointF(m_point.x(), top));
        m_drawnCopies.push_back(m_point.x());
    }
}
