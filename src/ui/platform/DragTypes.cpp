/*
 * Names private drag types and tests a drop for its source and type.
 */
#include "ui/platform/DragTypes.h"

#include <QMimeData>

namespace qm::ui {

QString privateMimeType(const QString &typeName)
{
    return QStringLiteral("application/x-quillmesh-") + typeName;
}

QString generalDragMimeType()
{
    return privateMimeType(QStringLiteral("general"));
}

bool acceptsDropFromInside(const QObject *source, const QMimeData *data, const QString &mimeType)
{
    // Null pointers and an empty type are refused before hasFormat() is called.
    return source && data && !mimeType.isEmpty() && data->hasFormat(mimeType);
}

} // namespace qm::ui
