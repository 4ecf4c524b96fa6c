#pragma once
// The busy state of the media-server settings module: a spinning image over a darkened area
// that swallows clicks, removed on request or after a set time; and the two-position switch of
// the settings window, a knob image on no visible track that snaps to its minimum or maximum
// when the mouse is released. Show and hide requests may come from any thread; they are carried
// out on the main queue. Everything else runs on the main thread.

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QWidget>

class QVariantAnimation;

// The darkening overlay: clicks and scrolling inside it reach nothing below.
class QJCustomProgressIndicatorView : public QWidget
{
    Q_OBJECT
public:
    explicit QJCustomProgressIndicatorView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
};

// The spinning image.
class QJLoadingSpinner : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(qreal angle READ angle WRITE setAngle)
public:
    QJLoadingSpinner(const QImage &image, QWidget *parent);
    qreal angle() const { return m_angle; }
    void setAngle(qreal angle);
    QVariantAnimation *animation() const { return m_animation; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
    qreal m_angle = 0;
    QVariantAnimation *m_animation;
};

class QJCustomProgressIndicator : public QObject
{
    Q_OBJECT
public:
    static QJCustomProgressIndicator &indicator();

    // Darkens `darken` and spins the image over the middle of `spinOver` (its frame in its parent;
    // `darken` itself when null). Nothing without a view to darken or while one is shown. With
    // `schedule` the indicator hides itself `interval` seconds later.
    void showLoadingIndicatorWithImageNamed(const QString &imageName, QWidget *darken, QWidget *spinOver, bool schedule,
                                            float interval);
    void hideLoadingIndicator();
    // After timeInterval() seconds hides the showing that is current now (not a later one).
    void startLoadingTimer();

    QJCustomProgressIndicatorView *progressIndicator() const { return m_overlay; }
    QJLoadingSpinner *loadingAnimationLayer() const { return m_spinner; }
    float timeInterval() const { return m_interval; }
    bool isShown() const { return m_spinner != nullptr; }

    // The rotation: one full clockwise turn a second, for ever.
    static constexpr int kTurnMs = 1000;
    static QString rotationKey() { return QStringLiteral("rotatingAnimation"); }

private:
    explicit QJCustomProgressIndicator(QObject *parent = nullptr) : QObject(parent) {}
    void show(const QString &imageName, QWidget *darken, QWidget *spinOver, bool schedule, float interval);
    void hide();

    QPointer<QJCustomProgressIndicatorView> m_overlay;
    QPointer<QJLoadingSpinner> m_spinner;
    float m_interval = 0;
    // Which showing is current; a timer armed for an earlier one does nothing.
    quint64 m_showing = 0;
    bool m_showQueued = false;
};

// The cell of the switch: knob images and the pressed state.
class QJSliderCell
{
public:
    QJSliderCell();
    QImage knobPreImage() const { return m_pre; }
    void setKnobPreImage(const QImage &image) { m_pre = image; }
    QImage knobNorImage() const { return m_nor; }
    void setKnobNorImage(const QImage &image) { m_nor = image; }
    bool isPressed() const { return m_pressed; }
    void setPressed(bool pressed) { m_pressed = pressed; }
    int trackHeight() const { return m_trackHeight; }
    void setTrackHeight(int height) { m_trackHeight = height; }
    bool showsFirstResponder() const { return m_firstResponder; }
    void setShowsFirstResponder(bool shows) { m_firstResponder = shows; }

    // The value a drag ends on: below half of the maximum the minimum, else the maximum.
    static double snappedValue(double value, double minimum, double maximum);
    // Where the knob image is drawn for the knob rectangle: centred across, 3 points up.
    QPoint knobImageOrigin(const QRect &knob) const;
    void drawKnob(QPainter &painter, const QRect &knob) const;
    // The track under the knob shows the state: blue with "On" when `on`, grey with "Off".
    void drawBar(QPainter &painter, const QRect &bounds, bool on) const;

private:
    QImage m_pre;
    QImage m_nor;
    bool m_pressed = false;
    int m_trackHeight = 0;
    bool m_firstResponder = false;
};

class QJBlockAllowSlider : public QWidget
{
    Q_OBJECT
public:
    explicit QJBlockAllowSlider(QWidget *parent = nullptr);

    double minValue() const { return m_min; }
    double maxValue() const { return m_max; }
    void setRange(double minimum, double maximum);
    double doubleValue() const { return m_value; }
    // Sets the value (kept within the range) without sending the action.
    void setDoubleValue(double value);
    bool isVertical() const { return height() > width(); }

    // Set the value and send the action, also when it was there already.
    void setSliderToMinimum();
    void setSliderToMaximum();

    int trackHeight() const { return m_cell.trackHeight(); }
    void setTrackHeight(int height);
    QJSliderCell &cell() { return m_cell; }
    QRect sliderCellRect() const { return m_sliderCellRect; }
    // The knob's rectangle for the current value.
    QRect knobRect() const;
    QSize sizeHint() const override;

    // The scroll rule: the position moves by dy - dx points along the slider's length.
    void scrollBy(double dx, double dy);

signals:
    // The slider's action.
    void action();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void trackTo(const QPoint &position);

    QJSliderCell m_cell;
    // Where the press began and whether the pointer has moved the knob since: a click flips.
    QPoint m_pressPosition;
    bool m_pressDragged = false;
    double m_min = 0;
    double m_max = 1;
    double m_value = 0;
    QRect m_sliderCellRect;
};
