/*
 * Supplies the texts, colours and state tests that both faces of the sleep timer use, so the two
 * cannot drift apart. Everything is static and stateless: callers pass in the timer's option
 * string or the widgets to colour.
 */
#include "ui/settings/ZQSleepTimerControls.h"

#include "ui/platform/Color.h"
#include "ui/widgets/ViewCategories.h"

#include <QLabel>
#include <QLineEdit>
#include <QPalette>

QColor ZQSleepTimerControls::greyColor()
{
    return qm::ui::rgb255(128, 128, 128);
}

QLabel *ZQSleepTimerControls::caption(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    qm::ui::setTextColor(label, Qt::black);
    return label;
}

QString ZQSleepTimerControls::minutesText(long minutes)
{
    // 9 gives "09" and 10 gives "10". The padding expects zero or more; a minus sign would land
    // behind the 0.
    return minutes > 9 ? QString::number(minutes) : QStringLiteral("0%1").arg(minutes);
}

bool ZQSleepTimerControls::isRunning(const QString &option)
{
    // An empty or unknown option counts as not running.
    return option == QLatin1String("start") || option == QLatin1String("pause");
}

bool ZQSleepTimerControls::startsOnConfirm(const QString &option)
{
    // A speaker that has not told its timer yet runs none that we know of: it is started.
    return option != QLatin1String("start");
}

void ZQSleepTimerControls::colorSwitchCaptions(QLabel *off, QLabel *on, bool isOn)
{
    qm::ui::setTextColor(off, isOn ? greyColor() : QColor(Qt::black));
    qm::ui::setTextColor(on, isOn ? QColor(Qt::black) : greyColor());
}

void ZQSleepTimerControls::colorMinutes(QLineEdit *field, QLabel *caption, bool isOn)
{
    const QColor color = isOn ? QColor(Qt::black) : greyColor();
    // Starting from the field's own palette keeps the roles not set here.
    QPalette palette = field->palette();
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::Base, Qt::white);
    field->setPalette(palette);
    qm::ui::setTextColor(caption, color);
}
