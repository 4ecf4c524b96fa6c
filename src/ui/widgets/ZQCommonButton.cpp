/*
 * Buttons that paint themselves from a title font and colour of their own instead of the widget's
 * font and palette. A constructor calls customizeButton(), which picks images or nothing and then
 * runs setTextAttributes(); that ends in styleTitle(), which stores the values paintEvent() reads.
 * Title and enabled changes take the same path again. The last classes are plain QPushButtons that
 * leave the drawing, or all of it but the title, to the style.
 */
#include "ui/widgets/ZQCommonButton.h"

#include "ui/platform/Fonts.h"
#include "ui/platform/Images.h"
#include "ui/widgets/ViewCategories.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace qm::ui {

// setTextAttributes() is still pure virtual here, so this constructor only gives a default font. A
// derived constructor does the first styling through customizeButton().
TitleStyledButton::TitleStyledButton(QWidget *parent) : QPushButton(parent), m_titleFont(regularGuiFont(14)) {}

// Restyling after the text is what brings a font stored earlier by TxtFontButton::setFont() onto
// the button.
void TitleStyledButton::setTitle(const QString &title)
{
    setText(title);
    setTextAttributes();
}

void TitleStyledButton::customizeWithImages()
{
    setFlat(true);
    m_image = imageNamed(QStringLiteral("button_normal_bg"));
    m_alternateImage = imageNamed(QStringLiteral("button_pressed_bg"));
    setTextAttributes();
}

void TitleStyledButton::customizeBorderless()
{
    // The images stay null, so paintEvent() draws just the title, plus a background colour or icon
    // if one was set.
    setFlat(true);
    setTextAttributes();
}

void TitleStyledButton::styleTitle(const QFont &font, const QColor &color)
{
    m_titleFont = font;
    m_titleColor = color;
    update();
}

void TitleStyledButton::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color;
    update();
}

void TitleStyledButton::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && m_restyleOnEnabledChange)
        setTextAttributes();
}

// The base paintEvent() is not called, so no style bezel appears. The layers go from back to
// front: background colour, image, icon, title.
void TitleStyledButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Disabled, the whole button fades, its title still white: it must not look clickable.
    if (!isEnabled())
        painter.setOpacity(kDisabledOpacity);
    if (m_backgroundColor.isValid())
        painter.fillRect(rect(), m_backgroundColor);
    // Without a pressed image the normal one stays while the button is held down.
    const QImage &shown = isDown() && !m_alternateImage.isNull() ? m_alternateImage : m_image;
    if (!shown.isNull())
        painter.drawImage(QRectF(rect()), shown);
    // A button given a picture instead of a title shows the picture.
    if (!icon().isNull()) {
        const QPixmap picture = icon().pixmap(iconSize(), isEnabled() ? QIcon::Normal : QIcon::Disabled);
        // The pixmap's size is in device pixels. At a ratio of 2, a 64-pixel picture is drawn 32
        // wide, and in a button 100 wide it starts at (100 - 32) / 2 = 34.
        const QSizeF drawn = QSizeF(picture.size()) / picture.devicePixelRatio();
        painter.drawPixmap(QRectF(QPointF((width() - drawn.width()) / 2, (height() - drawn.height()) / 2), drawn), picture,
                           QRectF(picture.rect()));
    }
    painter.setFont(m_titleFont);
    painter.setPen(m_titleColor);
    painter.drawText(rect(), Qt::AlignCenter, text());
}

TxtFontButton::TxtFontButton(QWidget *parent) : TitleStyledButton(parent), m_txtFont(regularGuiFont(14)) {}

void TxtFontButton::setTextAttributes()
{
    styleTitle(m_txtFont, Qt::white);
}

} // namespace qm::ui

ZQCustomTextButton::ZQCustomTextButton(QWidget *parent) : TxtFontButton(parent)
{
    // A virtual call made during construction stops at the class being built, so the styling of a
    // further subclass would not run from here.
    customizeButton();
}

void ZQCustomTextButton::customizeButton()
{
    customizeBorderless();
}

ZQCommonButton::ZQCommonButton(QWidget *parent) : TxtFontButton(parent)
{
    customizeButton();
}

void ZQCommonButton::customizeButton()
{
    customizeWithImages();
}

ZQInitialSetupButton::ZQInitialSetupButton(QWidget *parent) : TitleStyledButton(parent)
{
    customizeButton();
}

void ZQInitialSetupButton::customizeButton()
{
    customizeWithImages();
}

void ZQInitialSetupButton::setTextAttributes()
{
    styleTitle(qm::ui::regularGuiFont(10), Qt::white);
}

ZQFontButton::ZQFontButton(QWidget *parent) : QPushButton(parent)
{
    setFont(qm::ui::regularGuiFont(12));
}

ZQButtonCell::ZQButtonCell(QWidget *parent) : QPushButton(parent)
{
    setFont(qm::ui::regularGuiFont(12));
    qm::ui::setTextColor(this, Qt::white);
}

// With a height of 30 and an ascent of 12, y is (30 - 12) / 2 = 9, which puts the baseline at 21.
QRectF ZQVerticallyCenteredButtonCell::drawTitle(const QString &title, const QRectF &frame) const
{
    // The font of the title's first character is the button's font: titles here carry one font.
    Q_UNUSED(title);
    const QFontMetricsF metrics(font());
    const QRectF bounds = rect();
    return QRectF(frame.x(), bounds.y() + (bounds.height() - metrics.ascent()) * 0.5, frame.width(),
                  metrics.capHeight());
}

void ZQVerticallyCenteredButtonCell::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString title = option.text;
    // The style draws the button without its text, or the title would appear twice.
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    if (title.isEmpty())
        return;
    // As the standard drawing does, the text's top sits at the rectangle's top.
    const QRectF r = drawTitle(title, rect());
    const QFontMetricsF metrics(font());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    // drawText() with a point takes the baseline, hence the ascent added to the rectangle's top.
    painter.drawText(QPointF(r.x() + (r.width() - metrics.horizontalAdvance(title)) / 2, r.y() + metrics.ascent()), title);
}
