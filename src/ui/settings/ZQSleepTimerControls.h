#pragma once
// What the two faces of the sleep timer share: the settings window's page and the pop-over of
// the all-speakers window. Captions are black plain text; while the switch is off the minutes
// field and its caption turn grey, and of the Off and On captions the one the switch stands at
// is black, the other grey. Minutes show with two digits below 10.

#include <QColor>
#include <QString>

class QLabel;
class QLineEdit;
class QWidget;

struct ZQSleepTimerControls
{
    static QColor greyColor();
    // A caption named `name`.
    static QLabel *caption(QWidget *parent, const char *name);
    // "05" for 5, "12" for 12.
    static QString minutesText(long minutes);
    // Whether a timer in `option` ("start", "pause", "off") counts or holds minutes.
    static bool isRunning(const QString &option);
    // Whether confirming starts the timer ("off", "pause", or no answer yet) rather than
    // pausing it ("start").
    static bool startsOnConfirm(const QString &option);
    static void colorSwitchCaptions(QLabel *off, QLabel *on, bool isOn);
    // The minutes field (on white) and its caption, black or grey.
    static void colorMinutes(QLineEdit *field, QLabel *caption, bool isOn);
};
