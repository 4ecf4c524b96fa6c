#pragma once
// Images by resource name: resources/images/<name>.png, else <name>.svg rendered at its own size
// (or at `size` when given). A missing image gives a null image.

#include <QImage>
#include <QSize>
#include <QString>

namespace qm::ui {

QImage imageNamed(const QString &name, const QSize &size = QSize());

} // namespace qm::ui
