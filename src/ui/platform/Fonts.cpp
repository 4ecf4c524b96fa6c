#include "ui/platform/Fonts.h"

#include <QApplication>

namespace qm::ui {

namespace {

QString &regularFamily()
{
    static QString family;
    return family;
}

QString &boldFamily()
{
    static QString family;
    return family;
}

QFont guiFont(const QString &family, qreal pointSize, bool bold)
{
    QFont font = QApplication::font();
    if (!family.isEmpty())
        font.setFamily(family);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

} // namespace

QFont regularGuiFont(qreal pointSize)
{
    return guiFont(regularFamily(), pointSize, false);
}

QFont boldGuiFont(qreal pointSize)
{
    // Without a face of its own the bold face is the regular one in bold.
    return guiFont(boldFamily().isEmpty() ? regularFamily() : boldFamily(), pointSize, true);
}

void setGuiFontFamilies(const QString &regular, const QString &bold)
{
    regularFamily() = regular;
    boldFamily() = bold;
}

} // namespace qm::ui
