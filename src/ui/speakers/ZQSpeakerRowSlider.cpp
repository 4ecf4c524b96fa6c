#include "ui/speakers/ZQSpeakerRowSlider.h"

#include "ui/platform/Images.h"
#include "ui/widgets/ZQCustomSlider.h"

#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionSlider>

namespace {

// The application's style, but for a handle as large as the knob image and a groove that is the
// whole slider: Qt's hit test and its value for a pointer position follow the drawn knob.
class ZQSpeakerRowSliderStyle : public QProxyStyle
{
public:
    explicit ZQSpeakerRowSliderStyle(QSize knob) : m_knob(knob) {}

    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        if (metric == PM_SliderLength)
            return m_knob.width();
        if (metric == PM_SliderThickness)
            return m_knob.height();
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
                         const QWidget *widget) const override
    {
        const auto *slider = qstyleoption_cast<const QStyleOptionSlider *>(option);
        if (control != CC_Slider || !slider)
            return QProxyStyle::subControlRect(control, option, sub, widget);
        const QRect bounds = slider->rect;
        if (sub == SC_SliderGroove)
            return bounds;
        if (sub == SC_SliderHandle) {
            const int x = sliderPositionFromValue(slider->minimum, slider->maximum, slider->sliderPosition,
                                                  bounds.width() - m_knob.width(), slider->upsideDown);
            return QRect(bounds.x() + x, bounds.y() + (bounds.height() - m_knob.height()) / 2, m_knob.width(),
                         m_knob.height());
        }
        return QProxyStyle::subControlRect(control, option, sub, widget);
    }

    // A press beside the knob puts the knob there, as on the other volume sliders.
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget, QStyleHintReturn *data) const override
    {
        if (hint == SH_Slider_AbsoluteSetButtons)
            return Qt::LeftButton;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }

private:
    QSize m_knob;
};

} // namespace

ZQSpeakerRowSlider::ZQSpeakerRowSlider(QWidget *parent)
    : QSlider(Qt::Horizontal, parent), m_knob(qm::ui::imageNamed(QStringLiteral("volume_progress_wheel")))
{
    auto *style = new ZQSpeakerRowSliderStyle(m_knob.size());
    style->setParent(this);
    setStyle(style);
}

QRect ZQSpeakerRowSlider::knobRect() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
}

void ZQSpeakerRowSlider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect knob = knobRect();
    // The bar of the volume sliders (ZQCustomSlider's volume look): 3 points, a point below the middle.
    const ZQCustomSliderCell::Bar bar = ZQCustomSliderCell::horizontalBar(size(), QSizeF(), QSizeF(), knob, true);
    painter.fillRect(bar.filled.translated(0, 1), isEnabled() ? QColor(Qt::white) : QColor(Qt::darkGray));
    painter.fillRect(bar.unfilled.translated(0, 1), QColor(Qt::gray));
    painter.drawImage(knob, m_knob);
}
