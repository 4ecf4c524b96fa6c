/*
 * Reduces a resource name to its base name and loads the image by it, giving a null image for a
 * null or empty value.
 */
#include "ui/speakers/setup/ZQPathToImageTransformer.h"

#include "ui/platform/Images.h"

#include <QFileInfo>

QImage ZQPathToImageTransformer::transformedValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QImage();
    const QString name = value.toString();
    if (name.isEmpty())
        return QImage();
    // The resources are found by base name (PNG first, then SVG).
    const QFileInfo file(name);
    const QString suffix = file.suffix().toLower();
    // "settings_ic_wifi.png" becomes "settings_ic_wifi", while a name with another ending, such as
    // "lock.v2", is looked up whole.
    const QString base = suffix == QLatin1String("png") || suffix == QLatin1String("svg") ? file.completeBaseName() : name;
    return qm::ui::imageNamed(base);
}
