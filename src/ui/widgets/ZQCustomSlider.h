#pragma once
// The one slider of the application (time bar, volume, equaliser bands, on/off toggles): a track
// and a knob drawn from the owner's images in plain, volume and equaliser styles, a value tip owned
// by the delegate, and arrow-key and wheel stepping for volume sliders.
//
// Tick marks (never drawn) with values restricted to them make a stepped slider; two of them make
// a toggle that rests only at its minimum or its maximum: a drag and its release snap to the
// nearer mark, a value set by code takes the nearest mark, and the wheel and the arrow keys (while
// the slider has the focus) move one mark, each move sending the action. Main thread only.

#include <QAbstractSlider>
#include <QImage>
#include <QPointer>
#include <QRectF>

class QPainter;

class ZQCustomSlider;

class ZQCustomSliderDelegate
{
public:
    virtual ~ZQCustomSliderDelegate() = default;
    virtual void displaySliderPopUp() {}
    virtual void moveSliderPopUp() {}
    virtual void closeSliderPopUp() {}
    virtual void valueDidSelectInSlider(ZQCustomSlider *slider) {}
    virtual QString slider(ZQCustomSlider *slider, double value) { return {}; }
};

class ZQCustomSliderCellDelegate
{
public:
    virtual ~ZQCustomSliderCellDelegate() = default;
    virtual void sliderDidStopTracking() {}
};

// The drawing rules of the track, kept apart from painting so that their geometry can be checked.
struct ZQCustomSliderCell
{
    struct Bar
    {
        QRectF leftCap; // top cap when vertical
        QRectF filled;
        QRectF unfilled;
        QRectF rightCap; // bottom cap when vertical
    };
    // The knob's x for the value (both orientations); size is the knob image's.
    static double knobX(double value, double minimum, double maximum, double boundsWidth, double knobWidth);
    static Bar horizontalBar(QSizeF bounds, QSizeF leftCap, QSizeF rightCap, QRectF knob, bool volume);
    static Bar verticalBar(QSizeF bounds, QSizeF topCap, QSizeF bottomCap, QRectF knob, bool volume);
};

class ZQCustomSlider : public QAbstractSlider
{
    Q_OBJECT
public:
    explicit ZQCustomSlider(QWidget *parent = nullptr);
    // Frame {0, 0, 21, 100} vertical, {0, 0, 100, 21} otherwise.
    static ZQCustomSlider *initWithOrientation(bool vertical, QWidget *parent = nullptr);
    ~ZQCustomSlider() override;
    // Not continuous, the tip enabled, the pointer followed.
    void initView();
    void setNeedsDisplayInRect(const QRectF &rect);

    double minValue() const { return m_minimum; }
    double maxValue() const { return m_maximum; }
    void setRange(double minimum, double maximum);
    float floatValue() const { return m_value; }
    double doubleValue() const { return m_value; }
    // A value set by code; moves the tip unless the user drags.
    void setFloatValue(float value);
    // The action the owner receives (once per release, and per wheel or arrow step).
    bool sendAction();

    void sizeToFit(int tickMarks = 0);

    // Marks spread evenly from the minimum (mark 0) to the maximum; 0 or 1 mark restricts nothing.
    int numberOfTickMarks() const { return m_tickMarks; }
    void setNumberOfTickMarks(int count);
    bool allowsTickMarkValuesOnly() const { return m_tickValuesOnly; }
    void setAllowsTickMarkValuesOnly(bool only);
    // Two marks, values only at marks: the on/off toggle.
    void setTwoPositionMode();
    bool restrictsToTickMarks() const { return m_tickValuesOnly && m_tickMarks >= 2; }
    // A switch: two positions only. A click flips it; a drag puts it where it is let go.
    bool isTwoPositionSwitch() const { return restrictsToTickMarks() && m_tickMarks == 2 && !m_volume; }
    double tickMarkValueAtIndex(int index) const;
    // The value of the mark nearest to `value` (the lower one of two equally near).
    double closestTickMarkValueToValue(double value) const;
    QRectF knobFrame() const { return m_knobFrame; }
    QRectF knobRect() const;
    QRectF knobRectFlipped() const { return knobRect(); }
    // Draws the knob image centred across the track; the result is the new knobFrame.
    QRectF drawKnob(QPainter &painter, const QRectF &knobRect);
    // The caps, the filled and the unfilled part of the track (the knob first, for knobFrame).
    void drawBarInside(QPainter &painter, const QRectF &rect, bool flipped);
    // Tick marks are never drawn.
    static QRectF rectOfTickMarkAtIndex(int) { return {}; }
    // The press starts the tracking (sliding), the release ends it and tells the cell's delegate.
    bool startTrackingAt(const QPointF &position);
    void stopTracking();
    ZQCustomSliderCell::Bar bar() const;

    bool tipEnabled() const { return m_tipEnabled; }
    void setTipEnabled(bool enabled) { m_tipEnabled = enabled; }
    bool isInDrag() const { return m_isInDrag; }
    bool isSliding() const { return m_sliding; }
    bool isvolumeslider() const { return m_volume; }
    void setIsvolumeslider(bool volume) { m_volume = volume; }
    bool isEqualizerSlider() const { return m_equalizer; }
    void setIsEqualizerSlider(bool equalizer) { m_equalizer = equalizer; }
    // Only the knob is drawn (a switch over a picture of its own).
    bool isTrackHidden() const { return m_trackHidden; }
    void setTrackHidden(bool hidden) { m_trackHidden = hidden; update(); }
    bool islinked() const { return m_linked; }
    void setIslinked(bool linked) { m_linked = linked; }
    bool hasKeyMonitor() const { return m_keyMonitor; }

    void setDelegate(ZQCustomSliderDelegate *delegate) { m_delegate = delegate; }
    void setSliderDelegate(ZQCustomSliderCellDelegate *delegate) { m_cellDelegate = delegate; }

    void setKnobImage(const QImage &image) { m_knobImage = image; }
    QImage knobImage() const { return m_knobImage; }
    void setSliderImage(const QImage &image) { m_sliderImage = image; }
    void setSliderImageSelected(const QImage &image) { m_sliderImageSelected = image; }
    void setSliderImageLeft(const QImage &image) { m_left = image; }
    void setSliderImageRight(const QImage &image) { m_right = image; }
    void setSliderImageTop(const QImage &image) { m_top = image; }
    void setSliderImageBottom(const QImage &image) { m_bottom = image; }

signals:
    void action();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class ActionEvent { Other, LeftUp, LeftDrag };
    bool sendAction(ActionEvent event);
    void trackTo(const QPointF &position);
    void stepValue(double delta);
    // Moves to the next mark up (+1) or down (-1); false when already at the end.
    bool stepTickMark(int direction);
    float restricted(double value) const;
    void installKeyMonitor();
    void removeKeyMonitor();

    double m_minimum = 0;
    double m_maximum = 100;
    float m_value = 0;
    bool m_tipEnabled = true;
    bool m_isInDrag = false;
    bool m_sliding = false;
    bool m_volume = false;
    bool m_equalizer = false;
    bool m_linked = false;
    bool m_keyMonitor = false;
    bool m_trackHidden = false;
    int m_tickMarks = 0;
    bool m_tickValuesOnly = false;
    // A switch's press: where it was, and whether the pointer has moved it since.
    QPointF m_pressPosition;
    bool m_pressDragged = false;
    QRectF m_knobFrame;
    ZQCustomSliderDelegate *m_delegate = nullptr;
    ZQCustomSliderCellDelegate *m_cellDelegate = nullptr;
    QImage m_knobImage, m_sliderImage, m_sliderImageSelected, m_left, m_right, m_top, m_bottom;
};
