#pragma once
// A row of the group volume panel: a member's name, its mute button, its volume slider and the
// link button that decides whether the member follows the group. The link state lives in the
// speaker (isSpeakerVolumeLinkedToGroupVolume); the button only flips it and shows it, and sends
// nothing: the state changes what later volume and mute actions reach. Volume and mute go to the
// row's delegate like those of every speaker row.
//
// Main thread only.

#include "ui/speakers/ZQSpeakerCell.h"
#include "ui/widgets/ZQCustomSlider.h"

class ZQSpeakerVolumeCell : public ZQSpeakerCell, public ZQCustomSliderCellDelegate
{
    Q_OBJECT
public:
    static constexpr int kHeight = 60;
    static inline const QString kIdentifier = QStringLiteral("ZQSpeakerGroupVolumeCellIdentifier");

    explicit ZQSpeakerVolumeCell(QWidget *parent = nullptr);

    std::shared_ptr<ZQSpeakerGroup> group() const { return m_group; }
    void configureWithGroup(const std::shared_ptr<ZQSpeakerGroup> &group) { m_group = group; }

    // The row's slider (the plain one of the speaker row stays hidden).
    ZQCustomSlider *volumeControl() const { return m_volumeSlider; }
    // State 0 linked, 1 not linked.
    QPushButton *linkBtn() const { return m_linkBtn; }
    QString linkImageName() const { return m_linkImageName; }
    QString knobImageName() const { return m_knobImageName; }

    void setVolume(int level, int maximum);
    // The link button's action (its state has flipped already).
    void linkBtnAction();
    // 1 shows the linked look, anything else the not-linked one.
    void setlinkButtonImageForState(int state);
    // The knob and the track colour of the link state.
    void setSliderLinked(bool linked);

    // ZQCustomSliderCellDelegate
    void sliderDidStopTracking() override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void sliderAction();

    std::shared_ptr<ZQSpeakerGroup> m_group;
    ZQCustomSlider *m_volumeSlider;
    QPushButton *m_linkBtn;
    QString m_linkImageName;
    QString m_knobImageName;
    bool m_released = false;
};
