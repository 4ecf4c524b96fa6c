#pragma once
// Drags between our own views travel under private MIME types; a drop target takes only a drag
// that one of our widgets started and that carries the type it registered for. Anything dragged
// in from another application (no source in this process) is refused before it is looked at.

#include <QString>

class QMimeData;
class QObject;

namespace qm::ui {

// The private MIME type for a type name: "application/x-quillmesh-<name>".
QString privateMimeType(const QString &typeName);

// The general type: music items dragged between lists, players and the queue.
QString generalDragMimeType();

// True only for a drag started inside the application (non-null source) whose data offers `mimeType`.
bool acceptsDropFromInside(const QObject *source, const QMimeData *data, const QString &mimeType);

} // namespace qm::ui
