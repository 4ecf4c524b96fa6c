#include "ui/widgets/ZQLocalizibleButton.h"

#include "platform/Resources.h"

#include <QEvent>

namespace {

// Placed in a parent, or polished before the first show (a form sets its own texts after it has
// made the widget, so the table's text must come later).
bool isPlacement(const QWidget *widget, const QEvent *event)
{
    return event->type() == QEvent::Polish || (event->type() == QEvent::ParentChange && widget->parentWidget());
}

} // namespace

ZQLocalizibleButton::ZQLocalizibleButton(QWidget *parent) : QPushButton(parent) {}

void ZQLocalizibleButton::localize()
{
    if (!m_identifier.isEmpty())
        setText(qm::localized(m_identifier));
}

bool ZQLocalizibleButton::event(QEvent *event)
{
    if (isPlacement(this, event))
        localize();
    return QPushButton::event(event);
}

ZQLocalizibleTextField::ZQLocalizibleTextField(QWidget *parent) : QLineEdit(parent) {}

void ZQLocalizibleTextField::localize()
{
    if (m_identifier.isEmpty())
        return;
    const QString text = qm::localized(m_identifier);
    if (isEditable())
        setPlaceholderText(text);
    else
        setText(text);
}

bool ZQLocalizibleTextField::event(QEvent *event)
{
    if (isPlacement(this, event))
        localize();
    return QLineEdit::event(event);
}

ZQVLocalizibleSecureTextField::ZQVLocalizibleSecureTextField(QWidget *parent) : QLineEdit(parent)
{
    setEchoMode(QLineEdit::Password);
}

void ZQVLocalizibleSecureTextField::localize()
{
    if (!m_identifier.isEmpty())
        setPlaceholderText(qm::localized(m_identifier));
}

bool ZQVLocalizibleSecureTextField::event(QEvent *event)
{
    if (isPlacement(this, event))
        localize();
    // Password fields always mask, whatever a form says.
    if (event->type() == QEvent::Polish && echoMode() != QLineEdit::Password)
        setEchoMode(QLineEdit::Password);
    return QLineEdit::event(event);
}
