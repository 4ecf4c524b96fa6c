#pragma once
// Blurs, saturates and tints whatever lies behind it. Qt has no background filters on widgets, so
// the view takes a snapshot of its parent under its frame at each drawing, runs the filters on it
// in their order (colour controls, then Gaussian blur) and draws it, then the tint over it.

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

    // The filtered snapshot of what lies behind (without the tint); null without a parent.
    QImage filteredBackground() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setUp();
    void rebuildFilters();

    float m_blurRadius = 8.0f;
    float m_saturationFactor = 2.0f;
    QColor m_tintColor;
    QColor m_layerBackgroundColor;
    std::vector<Filter> m_filters;
    bool m_snapshotting = false; // this view is left out of its own snapshot
};
