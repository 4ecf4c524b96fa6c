/*
 * Finds the panel's controls by object name, holds them in guarded pointers and styles the band
 * sliders and the OK button. Construction looks nothing up, so until awakeFromNib() has run the
 * control accessors return null and isDrcOn() is false. Afterwards the embedding window works
 * through those accessors. updateDrcBgToState() and isDrcOn() do not call each other: the window
 * carries the switch's state to the picture behind it.
 */
#include "ui/speakers/ZQEqualizerView.h"

#include "platform/Resources.h"
#include "ui/platform/Images.h"
#include "ui/widgets/ZQCustomButton.h"
#include "ui/widgets/ZQCustomSlider.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPixmap>

ZQEqualizerView::ZQEqualizerView(QWidget *parent) : QWidget(parent), m_customButton(std::make_unique<ZQCustomButton>())
{
}

ZQEqualizerView::~ZQEqualizerView() = default;

void ZQEqualizerView::awakeFromNib()
{
    auto slider = [this](const QString &name) { return findChild<ZQCustomSlider *>(name); };
    m_bassSlider = slider(QStringLiteral("bassSlider"));
    m_trebleSlider = slider(QStringLiteral("trebleSlider"));
    m_balanceSlider = slider(QStringLiteral("balanceSlider"));
    m_drcSlider = slider(QStringLiteral("drcSlider"));
    // Object names count bands from 1 and the array from 0: "deviceEq1Slider" goes to slot 0,
    // "deviceEq7Slider" to slot 6.
    for (int band = 1; band <= kBandCount; ++band)
        m_bandSliders[size_t(band - 1)] = slider(QStringLiteral("deviceEq%1Slider").arg(band));
    m_okButton = findChild<QAbstractButton *>(QStringLiteral("okButton"));
    m_sliderStateBackgroundView = findChild<QLabel *>(QStringLiteral("sliderStateBackgroundView"));

    for (const auto &band : m_bandSliders)
        if (band)
            customizeEQSlider(band);
    if (m_okButton)
        m_customButton->setButtonProperty(m_okButton, qm::localized("COM_TV_SID_OK"));
}

ZQCustomSlider *ZQEqualizerView::deviceEqSlider(int band) const
{
    // The range test runs before the index is formed, so band 0 or 8 gives null without touching
    // the array, while band 7 reads slot 6.
    return band >= 1 && band <= kBandCount ? m_bandSliders[size_t(band - 1)].data() : nullptr;
}

void ZQEqualizerView::customizeEQSlider(ZQCustomSlider *slider)
{
    if (!slider)
        return;
    slider->setSliderImageSelected(qm::ui::imageNamed(QStringLiteral("progressbar_sel_02_m_copy")));
    slider->setSliderImageTop(qm::ui::imageNamed(QStringLiteral("progressbar_bg_02_m_copy")));
    slider->setSliderImage(qm::ui::imageNamed(QStringLiteral("progressbar_bg_02_m_copy")));
    // The bottom shares the selected part's image and the top shares the plain track's, so the
    // filled side runs upwards from the bottom.
    slider->setSliderImageBottom(qm::ui::imageNamed(QStringLiteral("progressbar_sel_02_m_copy")));
    slider->setKnobImage(qm::ui::imageNamed(QStringLiteral("icon_progress_cursor")));
    slider->setIsEqualizerSlider(true);
}

void ZQEqualizerView::customizeSlider(ZQCustomSlider *slider)
{
    if (!slider)
        return;
    slider->setSliderImageSelected(qm::ui::imageNamed(QStringLiteral("progressbar_sel_02_m")));
    slider->setSliderImageLeft(qm::ui::imageNamed(QStringLiteral("progressbar_sel_02_l")));
    slider->setSliderImage(qm::ui::imageNamed(QStringLiteral("progressbar_bg_02_m")));
    slider->setSliderImageRight(qm::ui::imageNamed(QStringLiteral("progressbar_bg_02_r")));
    slider->setKnobImage(qm::ui::imageNamed(QStringLiteral("bar_control_02_nor")));
}

void ZQEqualizerView::updateDrcBgToState(bool on)
{
    // Stored before the label is checked, so drcBackgroundImageName() follows the state even in a
    // panel without that label.
    m_drcBackgroundImageName = on ? QStringLiteral("switch_on") : QStringLiteral("switch_off");
    if (m_sliderStateBackgroundView)
        m_sliderStateBackgroundView->setPixmap(QPixmap::fromImage(qm::ui::imageNamed(m_drcBackgroundImageName)));
}

bool ZQEqualizerView::isDrcOn() const
{
    return m_drcSlider && m_drcSlider->floatValue() > 0.5f;
}
