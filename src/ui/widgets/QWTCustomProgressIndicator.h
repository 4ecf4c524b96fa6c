#pragma once
// A flat progress bar: a thick track stroke, a fill stroke up to the current fraction, and an
// optional tick at the current position.

#include <QColor>
#include <QWidget>

#include <optional>

class QWTCustomProgressIndicator : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(double progress READ progress WRITE setProgress)
public:
    explicit QWTCustomProgressIndicator(QWidget *parent = nullptr);

    double progress() const { return m_progress; }
    // Only 0…1 is taken; anything else keeps the value the bar has.
    void setProgress(double progress);
    // The x of the fill's end: progress × width.
    double indicatorProgress() const { return m_progress * width(); }

    // Defaults (black track, grey fill, black tick) are made on first read and kept.
    QColor indicatorBackgroundColor() const;
    void setIndicatorBackgroundColor(const QColor &c) { m_background = c; }
    QColor indicatorForegoundColor() const;
    void setIndicatorForegoundColor(const QColor &c) { m_foreground = c; }
    QColor tickMarkColor() const;
    void setTickMarkColor(const QColor &c) { m_tick = c; }
    QColor progressColor() const { return m_progressColor; }
    void setProgressColor(const QColor &c) { m_progressColor = c; }

    bool showsTickMark() const { return m_showsTickMark; }
    void setShowsTickMark(bool shows) { m_showsTickMark = shows; }
    double customProgressIndicatorHeight() const { return m_height; }
    void setCustomProgressIndicatorHeight(double h) { m_height = h; }
    double customProgressIndicatorTickHeight() const { return m_tickHeight; }
    void setCustomProgressIndicatorTickHeight(double h) { m_tickHeight = h; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_progress = 0;
    mutable std::optional<QColor> m_background, m_foreground, m_tick;
    QColor m_progressColor;
    bool m_showsTickMark = false;
    double m_height = 0;
    double m_tickHeight = 0;
};
