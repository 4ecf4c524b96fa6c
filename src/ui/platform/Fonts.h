#pragma once
// The application's two GUI font faces, a regular and a bold one. Their family names are
// resources of the application (set once at start); without them the system's font is used.

#include <QFont>
#include <QString>

namespace qm::ui {

QFont regularGuiFont(qreal pointSize);
QFont boldGuiFont(qreal pointSize);

// The family names of the two faces; an empty name means the system font.
void setGuiFontFamilies(const QString &regular, const QString &bold);

} // namespace qm::ui
