/*
 * Resolves the link from one day control to the next by object name at the first polish, unless
 * code has already set it, then hands the event on to the base class.
 */
#include "ui/widgets/ZQDayAlarmButton.h"

#include <QEvent>

namespace qm::ui {

QObject *findLinkedControl(QWidget *control, const QString &name)
{
    if (name.isEmpty())
        return nullptr;
    QWidget *root = control->window();
    // findChild looks at descendants alone, so the window itself is compared first.
    if (root->objectName() == name)
        return root;
    return root->findChild<QObject *>(name);
}

} // namespace qm::ui

bool ZQDayAlarmButton::event(QEvent *event)
{
    if (event->type() == QEvent::Polish && !m_nextButton)
        m_nextButton = qm::ui::findLinkedControl(this, m_nextButtonName);
    return QPushButton::event(event);
}

bool ZQDayAlarmLabel::event(QEvent *event)
{
    if (event->type() == QEvent::Polish && !m_nextLabel)
        m_nextLabel = qm::ui::findLinkedControl(this, m_nextLabelName);
    return QLabel::event(event);
}
