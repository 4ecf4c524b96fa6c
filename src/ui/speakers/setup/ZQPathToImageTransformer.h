#pragma once
// Turns an image resource name (as an access point's lockimage gives it, "settings_ic_wifi.png")
// into the image of that name from resources/images. Reverse transformation is declared allowed
// and not provided, as for the table bindings it serves.

#include <QImage>
#include <QVariant>

class ZQPathToImageTransformer
{
public:
    static bool allowsReverseTransformation() { return true; }
    // Null for a null or empty value and for a name without an image.
    static QImage transformedValue(const QVariant &value);
};
