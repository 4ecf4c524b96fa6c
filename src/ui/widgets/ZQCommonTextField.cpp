/*
 * Line edits that place their text by computing a rectangle and turning it into text margins. On a
 * resize or font change updateTextArea() asks the virtual drawingRectForBounds() for the
 * rectangle, so a subclass changes the layout by overriding that one method. The input boxes also
 * restyle palette, font and placeholder together in setTextAttributes(), at creation, on a new
 * placeholder and at the Polish event. The cancellable field stands apart and only reroutes the
 * Escape key.
 */
#include "ui/widgets/ZQCommonTextField.h"

#include "platform/Resources.h"
#include "ui/platform/Color.h"
#include "ui/platform/Fonts.h"
#include "ui/widgets/AttributedText.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

namespace qm::ui {

CenteredLineEdit::CenteredLineEdit(QWidget *parent) : QLineEdit(parent)
{
    setFrame(false);
}

qreal CenteredLineEdit::naturalHeight() const
{
    return QFontMetricsF(font()).height();
}

float CenteredLineEdit::heightSurplus(const QRectF &bounds) const
{
    return float(bounds.height()) - float(naturalHeight());
}

// A plain input box of 200 by 30 with a line height of 16 gets the rectangle (14, 7, 172, 18), so
// the margins are 14 left, 7 top, 14 right and 5 bottom. A rectangle moved down at full height
// ends below the field; its negative bottom margin becomes 0.
void CenteredLineEdit::updateTextArea()
{
    const QRectF b = rect();
    const QRectF r = drawingRectForBounds(b);
    setTextMargins(int(r.left() - b.left()), int(r.top() - b.top()), int(b.right() - r.right()),
                   std::max(0, int(b.bottom() - r.bottom())));
}

void CenteredLineEdit::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    updateTextArea();
}

void CenteredLineEdit::changeEvent(QEvent *event)
{
    QLineEdit::changeEvent(event);
    // The natural height depends on the font, so the vertical margins must follow it.
    if (event->type() == QEvent::FontChange)
        updateTextArea();
}

QColor InputBoxField::inputGrey()
{
    return rgb255(82, 82, 82);
}

InputBoxField::InputBoxField(bool secure, QWidget *parent) : CenteredLineEdit(parent), m_secure(secure)
{
    setAttribute(Qt::WA_MacShowFocusRect, false);
    if (m_secure)
        setEchoMode(QLineEdit::Password);
    setTextAttributes();
}

QString InputBoxField::placeholderForStyling() const
{
    if (m_secure && placeholderText().isEmpty())
        return qm::localized("COM_TV_SID_INPUT_PASSWORD");
    return placeholderText();
}

// Overwrites palette colours and font set from outside. setFont() also refreshes the margins
// through changeEvent() when the font really changes.
void InputBoxField::setTextAttributes()
{
    QPalette p = palette();
    p.setColor(QPalette::Base, inputGrey());
    p.setColor(QPalette::Window, inputGrey());
    p.setColor(QPalette::Text, Qt::white);
    p.setColor(QPalette::PlaceholderText, Qt::gray);
    setPalette(p);
    setFont(regularGuiFont(12));

    const QString placeholder = placeholderForStyling();
    if (placeholder.isEmpty()) {
        m_placeholderTitle.clear();
        return;
    }
    const QFont f = font();
    m_placeholderTitle = attributedString(placeholder, Qt::gray, &f);
    // Differs for a secure field without a placeholder of its own: the localized default is then
    // written back.
    if (placeholderText() != placeholder)
        setPlaceholderText(placeholder);
}

void InputBoxField::setPlaceholderString(const QString &placeholder)
{
    setPlaceholderText(m_secure && placeholder.isEmpty() ? qm::localized("COM_TV_SID_INPUT_PASSWORD") : placeholder);
    setTextAttributes();
}

QRectF InputBoxField::titleRectForBounds(const QRectF &bounds) const
{
    return QRectF(bounds.x() + kHorizontalInset, bounds.y() + (bounds.height() - naturalHeight()) / 2,
                  bounds.width() - 2 * kHorizontalInset, bounds.height());
}

QRectF InputBoxField::drawingRectForBounds(const QRectF &bounds) const
{
    QRectF r = bounds;
    const float d = heightSurplus(bounds);
    // A field no taller than its line keeps the whole bounds, without the horizontal inset either.
    // The same holds while the editing flag is set.
    if (m_editingFlag || !(d > 0))
        return r;
    // The plain field gets 2 units more height than its line, the secure one exactly the line.
    return QRectF(r.x() + kHorizontalInset, r.y() + d / 2, r.width() - 2 * kHorizontalInset,
                  naturalHeight() + (m_secure ? 0 : 2));
}

QRectF InputBoxField::editorRectForBounds(const QRectF &bounds) const
{
    return m_secure ? titleRectForBounds(bounds) : drawingRectForBounds(bounds);
}

bool InputBoxField::event(QEvent *event)
{
    // A form sets its texts after creation: they are styled once it is loaded.
    if (event->type() == QEvent::Polish)
        setTextAttributes();
    return CenteredLineEdit::event(event);
}

void InputBoxField::paintEvent(QPaintEvent *event)
{
    {
        // This painter lives in its own block so that it ends before QLineEdit opens another on
        // the same widget; Qt allows only one active painter per device.
        QPainter painter(this);
        painter.fillRect(rect(), inputGrey());
    }
    QLineEdit::paintEvent(event);
}

void InputBoxField::focusInEvent(QFocusEvent *event)
{
    // The editor's rectangle is taken before the flag is set; the flag holds only while editing starts.
    m_editingFlag = true;
    QLineEdit::focusInEvent(event);
    m_editingFlag = false;
}

} // namespace qm::ui

ZQCommonTextFieldCell::ZQCommonTextFieldCell(QWidget *parent) : InputBoxField(false, parent) {}

ZQCommonSecureTextFieldCell::ZQCommonSecureTextFieldCell(QWidget *parent) : InputBoxField(true, parent) {}

bool ZQCommonSecureTextFieldCell::event(QEvent *event)
{
    // A password field never shows its text, whatever a form set after creation.
    if (event->type() == QEvent::Polish && echoMode() != QLineEdit::Password)
        setEchoMode(QLineEdit::Password);
    return InputBoxField::event(event);
}

// For a height of 30 and a line of 16 the surplus is 14: the height shrinks to 16 and the top
// moves to 7. Without a surplus the bounds come back unchanged.
QRectF ZQCustomTextFieldCell::titleRectForBounds(const QRectF &bounds) const
{
    QRectF r = bounds;
    const float d = heightSurplus(bounds);
    if (d > 0) {
        r.setHeight(r.height() - d);
        r.moveTop(r.y() + d / 2);
    }
    return r;
}

QRectF ZQVerticallyCenteredTextFieldCell::drawingRectForBounds(const QRectF &bounds) const
{
    QRectF r = bounds;
    const float d = heightSurplus(bounds);
    if (d > 0)
        r.moveTop(r.y() + d / 2);
    return r;
}

ZQFontTextField::ZQFontTextField(QWidget *parent) : QLineEdit(parent)
{
    setFont(qm::ui::regularGuiFont(12));
}

// The target is a plain pointer that is not owned: it must outlive the field or be reset with
// setTarget(nullptr). Without a target nothing happens.
void ZQCancellableTextField::cancelOperation(QObject *sender)
{
    if (m_target)
        m_target->cancelOperation(sender);
}

void ZQCancellableTextField::keyPressEvent(QKeyEvent *event)
{
    // Escape with a modifier still goes to QLineEdit.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cancelOperation(this);
        // Accepting keeps the key from the parents, where a dialog would close on it.
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}
