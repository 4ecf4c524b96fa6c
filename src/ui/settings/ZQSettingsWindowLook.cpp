/*
 * Builds and styles the widgets that settings windows have in common, so that their titles, lists,
 * dark grounds and arrow buttons look alike. The functions keep no state: each returns new widgets
 * for the caller to fill and place. The two content builders return widgets without a parent,
 * which belong to the caller until it puts them into a window. A step button comes without images,
 * so makeStepButton is followed by setStepImages.
 */
#include "ui/settings/ZQSettingsWindowLook.h"

#include "ui/platform/Color.h"
#include "ui/platform/Fonts.h"
#include "ui/platform/Images.h"
#include "ui/widgets/ViewCategories.h"
#include "ui/widgets/ZQTrackedButtonWithCustomClick.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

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
    // palette() gives a read-only reference, so a copy is changed and set back; the other colour
    // roles stay as they were.
    QPalette palette = list->palette();
    palette.setColor(QPalette::Base, qm::ui::darkListColor());
    list->setPalette(palette);
    return list;
}

// The column is the content's own layout and is deleted with it, so the caller only has to look
// after `content`.
ColumnContent makeColumnContent()
{
    ColumnContent made;
    made.content = new QWidget;
    made.content->setObjectName(QStringLiteral("contentView"));
    made.column = new QVBoxLayout(made.content);
    made.column->setContentsMargins(0, 0, 0, 0);
    made.column->setSpacing(0);
    return made;
}

DarkContent makeDarkContent()
{
    DarkContent made;
    made.content = new QWidget;
    made.content->setObjectName(QStringLiteral("contentView"));
    // Without this a plain widget inside another would not paint the dark window colour set below.
    made.content->setAutoFillBackground(true);
    QPalette palette = made.content->palette();
    palette.setColor(QPalette::Window, qm::ui::darkListColor());
    made.content->setPalette(palette);
    auto *grid = new QGridLayout(made.content);
    grid->setContentsMargins(0, 0, 0, 0);
    made.body = new QWidget(made.content);
    grid->addWidget(made.body, 0, 0);
    made.column = new QVBoxLayout(made.body);
    made.column->setContentsMargins(0, 0, 0, 0);
    made.column->setSpacing(0);
    // The title is created empty; the caller sets its text through the returned struct.
    made.title = makeWindowTitle(made.body, Qt::white);
    made.column->addWidget(made.title);
    return made;
}

ZQTrackedButtonWithCustomClick *makeStepButton(QWidget *parent, const char *name, QSize size)
{
    auto *button = new ZQTrackedButtonWithCustomClick(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(size);
    return button;
}

void setStepImages(ZQTrackedButtonWithCustomClick *button, const QString &resting, const QString &pressed, QSize size)
{
    button->additionalProperties().insert(QStringLiteral("norImage"), qm::ui::imageNamed(resting, size));
    button->additionalProperties().insert(QStringLiteral("highlightImage"), qm::ui::imageNamed(pressed, size));
    // Storing images in the property container does not cause a repaint, so it is asked for here.
    button->update();
}

} // namespace ZQSettingsWindowLook
