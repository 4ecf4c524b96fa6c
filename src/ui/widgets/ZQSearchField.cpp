/*
 * Turns a QLineEdit into the search field by adding two icon actions and a cell object that writes
 * the placeholder and text colours into the field's palette. The constructor has the cell apply
 * its colours, creates the actions and then ties the clear action's visibility to the text. Images
 * are loaded by name on first request and kept until a setter replaces them. The editing shortcuts
 * pass through event() twice: they are claimed as a shortcut override, then carried out on the key
 * press.
 */
#include "ui/widgets/ZQSearchField.h"

#include "ui/platform/Color.h"
#include "ui/platform/Images.h"
#include "ui/widgets/AttributedText.h"

#include <QAction>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>

ZQSearchFieldCell::ZQSearchFieldCell(ZQSearchField *field) : m_field(field) {}

QColor ZQSearchFieldCell::searchPlaceholderGrey()
{
    return qm::ui::rgb255(178, 178, 178);
}

void ZQSearchFieldCell::setPlaceholderString(const QString &placeholder)
{
    m_field->setPlaceholderText(placeholder);
    setPlaceholderDefaultAttributedString(placeholder);
}

void ZQSearchFieldCell::setPlaceholderDefaultAttributedString(const QString &placeholder)
{
    if (placeholder.isNull())
        return;
    const QFont font = m_field->font();
    m_placeholderAttributed = qm::ui::attributedString(placeholder, placeholderColor(), &font);
    QPalette p = m_field->palette();
    p.setColor(QPalette::PlaceholderText, placeholderColor());
    m_field->setPalette(p);
}

QColor ZQSearchFieldCell::placeholderColor()
{
    if (!m_placeholderColor) {
        // Stored before the styling call, because that call asks placeholderColor() again; with a
        // value in place the recursion ends there.
        m_placeholderColor = searchPlaceholderGrey();
        setPlaceholderDefaultAttributedString(m_field->placeholderText());
    }
    return *m_placeholderColor;
}

QColor ZQSearchFieldCell::textColor()
{
    if (!m_textColor)
        setTextColor(qm::ui::colorWithRed(1, 1, 1, 0.6));
    return *m_textColor;
}

void ZQSearchFieldCell::setTextColor(const QColor &color)
{
    m_textColor = color;
    QPalette p = m_field->palette();
    p.setColor(QPalette::Text, color);
    m_field->setPalette(p);
}

QRectF ZQSearchFieldCell::searchButtonRectForBounds(const QRectF &bounds)
{
    // Keeps 30 points free at the right: a width of 200 gives 170.
    return QRectF(bounds.x(), bounds.y(), bounds.width() - 30, bounds.height());
}

QRectF ZQSearchFieldCell::searchTextRectForBounds(const QRectF &bounds)
{
    // Only the width follows the bounds; the origin (1, 1) and the height of 24 are fixed.
    return QRectF(1, 1, bounds.width() - 30, 24);
}

ZQSearchField::ZQSearchField(QWidget *parent) : QLineEdit(parent), m_cell(this)
{
    // No bezel and no background of the cell's own: the field's dark background only.
    setFrame(false);
    QPalette p = palette();
    p.setColor(QPalette::Base, searchFieldBackground());
    p.setColor(QPalette::Window, searchFieldBackground());
    setPalette(p);
    setAutoFillBackground(true);
    // Both getters are called for their side effects: the first call stores the default colour and
    // applies it to the field.
    m_cell.textColor();
    m_cell.placeholderColor();
    configureSearchButtons();
    // Connected after configureSearchButtons(), as the handler uses the action created there.
    connect(this, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_cancelAction->setVisible(!text.isEmpty());
    });
}

ZQSearchField::~ZQSearchField() = default;

QColor ZQSearchField::searchFieldBackground()
{
    return qm::ui::rgb255(33, 34, 35);
}

void ZQSearchField::configureSearchButtons()
{
    setAttribute(Qt::WA_MacShowFocusRect, false);
    // The method can be called again: the actions and their connection are made once, while the
    // icons are set on every call.
    if (!m_searchAction) {
        m_searchAction = addAction(QIcon(), QLineEdit::LeadingPosition);
        m_cancelAction = addAction(QIcon(), QLineEdit::TrailingPosition);
        connect(m_cancelAction, &QAction::triggered, this, [this] {
            clear();
            // clear() emits textChanged, which hides the button, but not textEdited, which Qt
            // keeps for edits by the user. Emitting it here lets listeners treat the click as such
            // an edit.
            Q_EMIT textEdited(QString());
        });
        m_cancelAction->setVisible(!text().isEmpty());
    }
    m_searchAction->setIcon(QIcon(QPixmap::fromImage(searchButtonImage())));
    updateCancelIcon();
}

void ZQSearchField::updateCancelIcon()
{
    QIcon icon(QPixmap::fromImage(cancelButtonImage()));
    const QImage pressed = cancelAlternateButtonImage();
    if (!pressed.isNull())
        icon.addPixmap(QPixmap::fromImage(pressed), QIcon::Active);
    m_cancelAction->setIcon(icon);
}

void ZQSearchField::setPlaceholder(const QString &placeholder)
{
    // Compared with the last text given to this method, not with one a form set directly; that one
    // gets its style in event().
    if (placeholder == m_placeholder)
        return;
    m_placeholder = placeholder;
    m_cell.setPlaceholderString(placeholder);
}

QImage ZQSearchField::searchButtonImage()
{
    // Null stands for "not loaded yet", so a name that yields no image is looked up again on the
    // next call.
    if (m_searchButtonImage.isNull())
        m_searchButtonImage = qm::ui::imageNamed(QStringLiteral("amzon_icon_search_01"));
    return m_searchButtonImage;
}

QImage ZQSearchField::cancelButtonImage()
{
    if (m_cancelButtonImage.isNull())
        m_cancelButtonImage = qm::ui::imageNamed(QStringLiteral("btn_x_02_nor"));
    return m_cancelButtonImage;
}

QImage ZQSearchField::cancelAlternateButtonImage()
{
    if (m_cancelAlternateButtonImage.isNull())
        m_cancelAlternateButtonImage = qm::ui::imageNamed(QStringLiteral("btn_x_02_sel"));
    return m_cancelAlternateButtonImage;
}

void ZQSearchField::setSearchButtonImage(const QImage &image)
{
    m_searchButtonImage = image;
    m_searchAction->setIcon(QIcon(QPixmap::fromImage(image)));
}

void ZQSearchField::setCancelButtonImage(const QImage &image)
{
    m_cancelButtonImage = image;
    // The icon is built through the getters, so passing a null image brings the default one back.
    updateCancelIcon();
}

void ZQSearchField::setCancelAlternateButtonImage(const QImage &image)
{
    m_cancelAlternateButtonImage = image;
    updateCancelIcon();
}

bool ZQSearchField::performKeyEquivalent(QKeyEvent *event)
{
    // The modifiers must match exactly: Ctrl+Shift+C is left to QLineEdit.
    if (!hasFocus() || event->modifiers() != Qt::ControlModifier)
        return false;
    switch (event->key()) {
    case Qt::Key_X: cut(); return true;
    case Qt::Key_C: copy(); return true;
    case Qt::Key_V: paste(); return true;
    case Qt::Key_A: selectAll(); return true;
    default: return false;
    }
}

bool ZQSearchField::event(QEvent *event)
{
    // A form sets its placeholder after creation: it is styled once the field is loaded.
    if (event->type() == QEvent::Polish)
        m_cell.setPlaceholderDefaultAttributedString(placeholderText());
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (event->type() == QEvent::ShortcutOverride) {
            // Claim the four shortcuts before any window shortcut takes them.
            if (hasFocus() && key->modifiers() == Qt::ControlModifier &&
                (key->key() == Qt::Key_X || key->key() == Qt::Key_C || key->key() == Qt::Key_V || key->key() == Qt::Key_A)) {
                // Accepting the override makes Qt deliver the combination as a normal key press,
                // which performKeyEquivalent() then handles. The keys listed here and there have
                // to stay the same.
                event->accept();
                return true;
            }
        } else if (performKeyEquivalent(key)) {
            event->accept();
            return true;
        }
    }
    return QLineEdit::event(event);
}

QColor ZQSearchField::insertionPointColor() const
{
    return m_whiteInsertionPoint ? QColor(Qt::white) : palette().color(QPalette::Text);
}

void ZQSearchField::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    if (hasFocus())
        m_whiteInsertionPoint = true;
}

void ZQSearchField::paintEvent(QPaintEvent *event)
{
    QLineEdit::paintEvent(event);
    // Qt draws its caret in the (dim) text colour; the insertion point goes over it in white.
    if (!m_whiteInsertionPoint || !hasFocus() || hasSelectedText() || isReadOnly())
        return;
    QPainter painter(this);
    // The cursor rectangle is wider than the caret itself, so a line one pixel wide is drawn
    // through its middle.
    const QRect caret = cursorRect();
    painter.fillRect(QRect(caret.center().x(), caret.top(), 1, caret.height()), Qt::white);
}
