#pragma once
// Blurs, saturates and tints whatever lies behind it. Qt has no background filters on widgets, so
// the view takes a snapshot of its parent under its frame, runs the filters on it in their order
// (colour controls, then Gaussian blur) and draws it, then the tint over it. The blur is kept:
// a drawing compares what lies behind the part it draws with the kept snapshot and filters again
// only when that changed (or the size or the filters did), so a control that animates above the
// view (a busy indicator) costs a small snapshot per frame, not a blur.

#include <QColor>
#include <QImage>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <vector>

class ZQBlurredView : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(double blurRadiusNumber READ blurRadius WRITE setBlurRadiusNumber)
    Q_PROPERTY(double saturationFactorNumber READ saturationFactor WRITE setSaturationFactorNumber)
public:
    struct Filter
    {
        QString name;       // "CIColorControls", "CIGaussianBlur"
        QVariantMap inputs; // "inputSaturation", "inputRadius"
        quint64 serial = 0; // a new filter gets a new serial
    };

    explicit ZQBlurredView(QWidget *parent = nullptr);

    float blurRadius() const { return m_blurRadius; }
    void setBlurRadius(float radius);
    float saturationFactor() const { return m_saturationFactor; }
    void setSaturationFactor(float factor);
    void setBlurRadiusNumber(double radius) { setBlurRadius(float(radius)); }
    void setSaturationFactorNumber(double factor) { setSaturationFactor(float(factor)); }

    QColor tintColor() const { return m_tintColor; }
    // An invalid colour (none) is stored but keeps the previous tint on the layer.
    void setTintColor(const QColor &color);

    // The layer state: its background colour and its background filters, in order.
    QColor layerBackgroundColor() const { return m_layerBackgroundColor; }
    const std::vector<Filter> &backgroundFilters() const { return m_filters; }

    // The filtered snapshot of what lies behind (without the tint), taken now; null without a parent.
    QImage filteredBackground() const;
    // How many times the drawing ran the filters: once per change of what lies behind.
    quint64 filterRuns() const { return m_filterRuns; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setUp();
    void rebuildFilters();
    // What lies behind `local` (this view's coordinates), unfiltered, at the screen's pixel ratio.
    QImage snapshotOf(const QRect &local) const;
    QImage filtered(const QImage &snapshot) const;
    // Brings the kept snapshot and its filtered image up to date for a drawing of `exposed`;
    // gives the part of the view whose snapshot changed.
    QRect refreshKept(const QRect &exposed);

    float m_blurRadius = 8.0f;
    float m_saturationFactor = 2.0f;
    QColor m_tintColor;
    QColor m_layerBackgroundColor;
    std::vector<Filter> m_filters;
    bool m_snapshotting = false; // this view is left out of its own snapshot
    QImage m_keptSnapshot;          // what lay behind at the last drawing
    QImage m_keptFiltered;          // m_keptSnapshot through the filters
    quint64 m_keptFilterSerial = 0; // the serial of the last filter m_keptFiltered went through
    quint64 m_filterRuns = 0;
};
