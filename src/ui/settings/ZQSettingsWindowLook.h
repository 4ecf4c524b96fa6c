#pragma once
// The parts the settings windows share in look: the bold 16-point title line and the dark lists
// of rows that draw their own selection. Main thread only.

#include <QColor>
#include <QSize>
#include <QString>

class QLabel;
class ZQTrackedButtonWithCustomClick;
class QListWidget;
class QVBoxLayout;
class QWidget;

namespace ZQSettingsWindowLook {

// "windowTitle": plain text, bold GUI font 16, inset 16 by 8, in `color`.
QLabel *makeWindowTitle(QWidget *parent, const QColor &color);
// A list named `name` on the dark list colour: no selection of its own, no focus, no frame.
QListWidget *makeRowList(QWidget *parent, const QString &name);

// A window content ("contentView") laid out as one column without margins or spacing.
struct ColumnContent
{
    QWidget *content = nullptr;
    QVBoxLayout *column = nullptr;
};
ColumnContent makeColumnContent();

// A dark window content ("contentView") whose body fills a grid cell, so an overlay or a toast
// laid over the content covers it; the body's column starts with the white title line.
struct DarkContent
{
    QWidget *content = nullptr;
    QWidget *body = nullptr;
    QVBoxLayout *column = nullptr;
    QLabel *title = nullptr;
};
DarkContent makeDarkContent();

// An arrow button that steps a value (a time, a sleep timer): `size` points, named, never focused.
ZQTrackedButtonWithCustomClick *makeStepButton(QWidget *parent, const char *name, QSize size);
// Its images at `size`: resting and pressed.
void setStepImages(ZQTrackedButtonWithCustomClick *button, const QString &resting, const QString &pressed, QSize size);

} // namespace ZQSettingsWindowLook
