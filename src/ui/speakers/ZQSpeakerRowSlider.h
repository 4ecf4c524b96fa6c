#pragma once
// The volume slider of a speaker row: a plain QSlider (press, drag, release and its signals as
// Qt gives them) drawn as the application's other volume sliders are, a thin white filled part
// and a grey rest with the round knob image "volume_progress_wheel". The handle Qt presses is
// the drawn knob: the row's own style gives the handle the knob's size and place.
// Main thread only.

#include <QImage>
#include <QSlider>

class ZQSpeakerRowSlider : public QSlider
{
    Q_OBJECT
public:
    explicit ZQSpeakerRowSlider(QWidget *parent = nullptr);

    // Where the knob is drawn, in the slider's coordinates.
    QRect knobRect() const;
    QImage knobImage() const { return m_knob; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_knob;
};
