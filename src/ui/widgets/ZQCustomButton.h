#pragma once
// Gives any button this application's filled look on request: a white centred title in the
// regular GUI font at 12 points on the blue of the confirmation buttons. Stateless; it derives
// from the speaker-control handler base as the owners create it like one.

#include "model/requests/ZQUICBaseHandler.h"

#include <QColor>
#include <QString>

class QAbstractButton;

class ZQCustomButton : public ZQUICBaseHandler
{
public:
    static QColor fillColor();
    // The fill and text of a disabled button.
    static QColor disabledFillColor();
    static QColor disabledTextColor();

    // Despite its name it changes nothing: the styled title (rich text) for the text.
    QString setLabelFont(const QString &text) const;
    void setButtonProperty(QAbstractButton *button, const QString &text) const;
};
