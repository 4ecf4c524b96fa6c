#include "ui/settings/ZQSettingsWindowLook.h"

#include "ui/platform/Color.h"
#include "ui/platform/Fonts.h"
#include "ui/widgets/ViewCategories.h"

#include <QLabel>
#include <QListWidget>

namespace ZQSettingsWindowLook {

QLabel *makeWindowTitle(QWidget *parent, const QColor &color)
{
    auto *title = new QLabel(parent);
    title->setObjectName(QStringLiteral("windowTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setFont(qm::ui::boldGuiFont(16));
    title->setContentsMargins(16, 8, 16, 8);
    qm::ui::setTextColor(title, color);
    return title;
}

QListWidget *makeRowList(QWidget *parent, const QString &name)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(name);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setFocusPolicy(Qt::NoFocus);
    list->setFrameShape(QFrame::NoFrame);
    QPalette palette = list->palette();
    palette.setColor(QPalette::Base, qm::ui::darkListColor());
    list->setPalette(palette);
    return list;
}

} // namespace ZQSettingsWindowLook
