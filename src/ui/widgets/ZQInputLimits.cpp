/*
 * Refuses text that is too long or not numeric while it is typed, and clamps numbers once editing
 * ends. The validators answer Acceptable or Invalid, never Intermediate, so a line edit drops a
 * refused keystroke and keeps its earlier text. The numeric field installs its own validator and
 * reports edits and the end of editing to its delegate.
 */
#include "ui/widgets/ZQInputLimits.h"

#include "platform/Dispatch.h"
#include "ui/widgets/ZQDimViewController.h"
#include "ui/widgets/ZQToastPopup.h"

#include <QApplication>
#include <QMouseEvent>

#include <chrono>

ZQLengthRestrictedTextFieldCell::ZQLengthRestrictedTextFieldCell(QObject *parent) : QValidator(parent) {}

bool ZQLengthRestrictedTextFieldCell::isPartialStringValid(const QString &proposed) const
{
    // Counts UTF-8 bytes, not characters: 32 two-byte letters make 64 and pass, 33 make 66 and are
    // refused.
    if (proposed.toUtf8().size() < kMaximumBytes + 1)
        return true;
    // True while a toast may be shown; refusals during the guard time are silent.
    if (*m_popup) {
        *m_popup = false;
        ZQToastPopup::showToastPopupWithMessage(QStringLiteral("Maximum number of characters exceeded."),
                                                ZQMiniPopupController::mainContentView());
        qm::mainQueue().after(std::chrono::milliseconds(kToastGuardMs), [popup = m_popup] { *popup = true; });
    }
    return false;
}

QValidator::State ZQLengthRestrictedTextFieldCell::validate(QString &input, int &pos) const
{
    return isPartialStringValid(input) ? Acceptable : Invalid;
}

bool OnlyIntegerValueFormatter::isPartialStringValid(const QString &proposed, bool *beep)
{
    if (beep)
        *beep = false;
    // Length is tested first, so "12a" is refused silently while "1a" beeps.
    if (proposed.size() >= 3)
        return false;
    if (proposed.isEmpty())
        return true;
    for (QChar c : proposed) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            if (beep)
                *beep = true;
            return false;
        }
    }
    return true;
}

QValidator::State OnlyIntegerValueFormatter::validate(QString &input, int &pos) const
{
    bool beep = false;
    if (isPartialStringValid(input, &beep))
        return Acceptable;
    if (beep)
        QApplication::beep();
    return Invalid;
}

ZQTextFieldForwardEvent::ZQTextFieldForwardEvent(QWidget *parent) : QLineEdit(parent)
{
    setValidator(new OnlyIntegerValueFormatter(this));
    setReadOnly(true);
    // textEdited reports only the user's edits, so the setText of the clamp does not come back as
    // a change.
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (m_delegate)
            m_delegate->textDidChangeForTextField(this);
    });
    connect(this, &QLineEdit::editingFinished, this, &ZQTextFieldForwardEvent::textDidEndEditing);
}

void ZQTextFieldForwardEvent::mousePressEvent(QMouseEvent *event)
{
    QLineEdit::mousePressEvent(event);
    if (m_canEdit) {
        setReadOnly(false);
        update();
    }
}

void ZQTextFieldForwardEvent::setCanEditTextField(bool canEdit)
{
    m_canEdit = canEdit;
    if (!canEdit) {
        clearFocus();
        setReadOnly(true);
    } else {
        setReadOnly(false);
        update();
    }
}

void ZQTextFieldForwardEvent::setupValueLimit()
{
    // An unknown kind keeps the limit set by the caller; the four known ones overwrite it.
    switch (m_dataType) {
    case SleepTimerMinutes: m_maxLimit = 90; break;
    case AlarmHour: m_maxLimit = 12; break;
    case AlarmMinute: m_maxLimit = 59; break;
    case AlarmHour24: m_maxLimit = 23; break;
    default: break;
    }
}

void ZQTextFieldForwardEvent::textDidEndEditing()
{
    // The clamp comes before the delegate call, so the delegate reads the final text: "75" in an
    // AlarmMinute field becomes "59". Empty text counts as 0 and stays empty.
    setupValueLimit();
    if (text().toInt() > m_maxLimit)
        setText(QString::number(m_maxLimit));
    if (m_delegate)
        m_delegate->textDidEndEditingForTextField(this);
}
