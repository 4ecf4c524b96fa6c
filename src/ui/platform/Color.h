#pragma once
// Colours of the views: the designs give calibrated RGB as n/255 or as fractions; both become QColor.

#include <QColor>

namespace qm::ui {

// A colour from components 0…255 and an alpha 0…1, e.g. rgb255(40, 157, 253).
inline QColor rgb255(int red, int green, int blue, qreal alpha = 1.0)
{
    QColor c(red, green, blue);
    c.setAlphaF(float(alpha));
    return c;
}

// A colour from four components 0…1 (the sRGB colour of colorWithRed).
inline QColor colorWithRed(qreal red, qreal green, qreal blue, qreal alpha = 1.0)
{
    return QColor::fromRgbF(float(red), float(green), float(blue), float(alpha));
}

// Colours several widgets share.
inline QColor darkListColor() { return rgb255(33, 34, 35); }      // dark lists, tab strips, views made in code
inline QColor accentBlueColor() { return rgb255(40, 157, 253); }  // selection, playing item, knobs

} // namespace qm::ui
