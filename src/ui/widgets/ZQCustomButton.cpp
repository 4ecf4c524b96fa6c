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
    QPalette p = button->palette();
    p.setColor(QPalette::Button, fillColor());
    p.setColor(QPalette::Window, fillColor());
    button->setPalette(p);
    button->setAutoFillBackground(true);
}
