/*
 * Draws a widget into an image and saves it as a PNG. renderToPng takes its picture from
 * renderImage and its folder from renderDirectory; a null widget gives a null image, which ends as
 * an empty path.
 */
#include "support/ui/RenderToPng.h"

#include "ui/platform/Appearance.h"

#include <QCoreApplication>
#include <QDir>
#include <QLayout>
#include <QWidget>

namespace qm::test {

QString renderDirectory()
{
    const QString env = qEnvironmentVariable("QM_RENDER_DIR");
    return env.isEmpty() ? QDir::current().absoluteFilePath(QStringLiteral("renders")) : env;
}

QImage renderImage(QWidget *widget)
{
    if (!widget)
        return QImage();
    // Renders show the application's look, whoever made the widget.
    ui::installAppearance();
    // A widget that was never shown may be unpolished and not laid out, so both are forced before
    // the grab.
    widget->ensurePolished();
    if (QLayout *layout = widget->layout())
        layout->activate();
    QCoreApplication::processEvents();
    return widget->grab().toImage();
}

QString renderToPng(QWidget *widget, const QString &name)
{
    const QImage image = renderImage(widget);
    if (image.isNull())
        return QString();
    QDir dir(renderDirectory());
    // Creates the render directory itself, with any missing parents.
    if (!dir.mkpath(QStringLiteral(".")))
        return QString();
    const QString path = dir.absoluteFilePath(name + QStringLiteral(".png"));
    return image.save(path, "PNG") ? path : QString();
}

} // namespace qm::test
