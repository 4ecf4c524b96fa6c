#pragma once
// Renders a window or view to a PNG file, so that anyone can look at what a person would see.
// Files go to $QM_RENDER_DIR, else to renders/ in the working directory (the test binary's folder
// under ctest).

#include <QImage>
#include <QString>

class QWidget;

namespace qm::test {

// The widget as drawn now (laid out and polished first), at its own size.
QImage renderImage(QWidget *widget);
// Writes renderImage() to <render dir>/<name>.png; gives the absolute path, empty on failure.
QString renderToPng(QWidget *widget, const QString &name);
QString renderDirectory();

} // namespace qm::test
