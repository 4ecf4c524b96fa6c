/*
 * Turns an existing button into a filled one by setting its text, font and palette, and offers the
 * same title as rich text. The colours come from static functions, so other code can match the
 * look without an instance. Nothing is kept about the button, so a later change to its palette or
 * font stays until setButtonProperty() is called again.
 */
#include "ui/widgets/ZQCustomButton.h"

#include "ui/platform/Color.h"
#include "ui/platform/Fonts.h"
#include "ui/widgets/AttributedText.h"
#include "ui/widgets/ViewCategories.h"

#include <QAbstractButton>
#include <QPalette>

QColor ZQCustomButton::fillColor()
{
    return qm::ui::colorWithRed(36 / 255.0, 98 / 255.0, 197 / 255.0, 1.0);
}

QColor ZQCustomButton::disabledFillColor()
{
    return QColor(72, 76, 84);
}

QColor ZQCustomButton::disabledTextColor()
{
    return QColor(150, 154, 160);
}

QString ZQCustomButton::setLabelFont(const QString &text) const
{
    const QFont font = qm::ui::regularGuiFont(12);
    return qm::ui::attributedString(text, Qt::white, &font, Qt::AlignCenter);
}

void ZQCustomButton::setButtonProperty(QAbstractButton *button, const QString &text) const
{
    if (!button)
        return;
    // A platform button shows plain text: the title's attributes become the button's font and
    // text colour.
    button->setText(text);
    button->setFont(qm::ui::regularGuiFont(12));
    qm::ui::setTextColor(button, Qt::white);
    // Read after setTextColor(), so that a palette change made there is not overwritten below.
    QPalette p = button->palette();
    // setColor() without a group writes all colour groups, so the Disabled entries must come after
    // these two.
    p.setColor(QPalette::Button, fillColor());
    p.setColor(QPalette::Window, fillColor());
    // A disabled button must look disabled: greyed fill and dimmed text.
    p.setColor(QPalette::Disabled, QPalette::Button, disabledFillColor());
    p.setColor(QPalette::Disabled, QPalette::Window, disabledFillColor());
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabledTextColor());
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabledTextColor());
    button->setPalette(p);
    button->setAutoFillBackground(true);
}
