/*
 * Puts a link-aware slider and a link button into a speaker row. Slider movements arrive in
 * sliderAction(), which turns them into the Down, Drag, Up and Other phases of changeVolume();
 * m_released and the slider's "qm_dragging" property carry the phase from one call to the next. A
 * link click is stored in the speaker, then shown by the button's image and the slider's knob
 * together.
 */
#include "ui/speakers/ZQSpeakerVolumeCell.h"

#include "model/speaker/ZQSpeaker.h"
#include "ui/platform/Images.h"

#include <QIcon>
#include <QPixmap>
#include <QPushButton>
#include <QSize>
#include <QSlider>

namespace {

constexpr int kLinkButtonSize = 22;

} // namespace

ZQSpeakerVolumeCell::ZQSpeakerVolumeCell(QWidget *parent)
    : ZQSpeakerCell(Kind::Volume, parent), m_volumeSlider(new ZQCustomSlider(this)), m_linkBtn(new QPushButton(this))
{
    setObjectName(QStringLiteral("ZQSpeakerVolumeCell"));
    // Members are renamed in the speaker list, not here.
    textField()->setAttribute(Qt::WA_TransparentForMouseEvents);
    ZQSpeakerCell::volumeControl()->hide();
    m_volumeSlider->setObjectName(QStringLiteral("volumeControl"));
    m_volumeSlider->setIsvolumeslider(true);
    m_volumeSlider->setTipEnabled(false);
    m_volumeSlider->setSliderDelegate(this);
    connect(m_volumeSlider, &ZQCustomSlider::action, this, [this] { sliderAction(); });
    m_linkBtn->setObjectName(QStringLiteral("linkBtn"));
    m_linkBtn->setCheckable(true);
    m_linkBtn->setFlat(true);
    m_linkBtn->setFocusPolicy(Qt::NoFocus);
    m_linkBtn->setFixedSize(kLinkButtonSize, kLinkButtonSize);
    m_linkBtn->setIconSize(QSize(kLinkButtonSize, kLinkButtonSize));
    m_linkBtn->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    connect(m_linkBtn, &QPushButton::clicked, this, [this] { linkBtnAction(); });
    setlinkButtonImageForState(0);
    setSliderLinked(false);
}

// The base class runs first, so that the geometry copied from the hidden plain slider is the new
// one. In a row 300 wide the link button sits at x 270, 8 from the right edge.
void ZQSpeakerVolumeCell::resizeEvent(QResizeEvent *event)
{
    ZQSpeakerCell::resizeEvent(event);
    m_volumeSlider->setGeometry(ZQSpeakerCell::volumeControl()->geometry());
    m_linkBtn->move(width() - 8 - kLinkButtonSize, 31);
}

// A negative maximum gives the range 0 to 0. The range is set before the level, so the level meets
// the new limits.
void ZQSpeakerVolumeCell::setVolume(int level, int maximum)
{
    // The user's drag decides the level until the release.
    if (m_volumeSlider->isSliding())
        return;
    m_volumeSlider->setRange(0, qMax(0, maximum));
    m_volumeSlider->setFloatValue(float(level));
}

// A drag to 11, then to 12, then a release reports Down 11, Drag 12, Up 12. The release needs
// sliderDidStopTracking() to have run before the slider's last action.
void ZQSpeakerVolumeCell::sliderAction()
{
    const int level = qRound(m_volumeSlider->floatValue());
    if (m_released) {
        m_released = false;
        changeVolume(level, SliderEvent::Up);
        ZQSpeakerCell::sliderDidStopTracking();
        return;
    }
    if (m_volumeSlider->isSliding()) {
        // The first movement of a drag holds the reports back, like a press on a plain slider.
        const bool first = !m_volumeSlider->property("qm_dragging").toBool();
        m_volumeSlider->setProperty("qm_dragging", true);
        changeVolume(level, first ? SliderEvent::Down : SliderEvent::Drag);
        return;
    }
    changeVolume(level, SliderEvent::Other);
}

void ZQSpeakerVolumeCell::sliderDidStopTracking()
{
    m_released = true;
    m_volumeSlider->setProperty("qm_dragging", false);
}

void ZQSpeakerVolumeCell::linkBtnAction()
{
    // Checked means not linked, and the click has already flipped the button: unchecked here means
    // the user has just linked the member.
    const bool linked = !m_linkBtn->isChecked();
    if (const auto member = speaker())
        member->setIsSpeakerVolumeLinkedToGroupVolume(linked);
    setlinkButtonImageForState(linked ? 1 : 0);
    setSliderLinked(linked);
    update();
}

// setChecked() does not emit clicked(), so calling this from linkBtnAction() does not start the
// action again.
void ZQSpeakerVolumeCell::setlinkButtonImageForState(int state)
{
    const bool linked = state == 1;
    m_linkImageName = linked ? QStringLiteral("volume_ic_link") : QStringLiteral("volume_ic_unlink");
    m_linkBtn->setIcon(QIcon(QPixmap::fromImage(qm::ui::imageNamed(m_linkImageName))));
    m_linkBtn->setChecked(!linked);
    updateMuteButton();
}

void ZQSpeakerVolumeCell::setSliderLinked(bool linked)
{
    m_knobImageName = linked ? QStringLiteral("volume_progress_wheel_on") : QStringLiteral("volume_progress_wheel");
    m_volumeSlider->setKnobImage(qm::ui::imageNamed(m_knobImageName));
    m_volumeSlider->setIslinked(linked);
    m_volumeSlider->update();
}
