/*
 * Draws a push button from prepared pictures and titles, and leaves the painting to QPushButton
 * while none is set. The image setters stretch their picture to the button's current size, so that
 * size has to be settled before they run; paintEvent then draws the result unscaled from the top
 * left corner. A change of the enabled state swaps the shown picture, and a press picks the
 * alternate picture and title where they exist.
 */
#include "ui/widgets/ZQDefaultButton.h"

#include "ui/platform/NinePartPainter.h"

#include <QEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionButton>
#include <QStylePainter>

ZQDefaultButton::ZQDefaultButton(QWidget *parent) : QPushButton(parent)
{
    configureButton();
}

void ZQDefaultButton::configureButton()
{
    setFlat(false);
}

void ZQDefaultButton::setTextColor(const QColor &color)
{
    if (m_textColor && *m_textColor == color)
        return;
    m_textColor = color;
    // The text is copied now, so it has to be set before the colour; a later setText leaves this
    // title as it is.
    m_title = Title{text(), color};
    update();
}

void ZQDefaultButton::setAlternativeTextColor(const QColor &color)
{
    if (m_alternativeTextColor && *m_alternativeTextColor == color)
        return;
    m_alternativeTextColor = color;
    m_alternateTitle = Title{text(), color};
    update();
}

QImage ZQDefaultButton::stretched(const QImage &image) const
{
    if (size().isEmpty())
        return image;
    QImage out(size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, which would show through the transparent parts of
    // the picture.
    out.fill(Qt::transparent);
    QPainter painter(&out);
    // With caps of 15, a button of 100 by 40 leaves 70 by 10 for the stretched middle.
    qm::ui::drawNinePart(painter, out.rect(), QPixmap::fromImage(image), QMargins(kCapWidth, kCapHeight, kCapWidth, kCapHeight));
    return out;
}

void ZQDefaultButton::setBackgroundImage(const QImage &image)
{
    if (image.isNull()) {
        m_backgroundImage = QImage();
        m_image = QImage();
        setFlat(false);
    } else {
        m_backgroundImage = stretched(image);
        m_image = m_backgroundImage;
        m_imageOverlaps = true;
        setFlat(true);
    }
    update();
}

void ZQDefaultButton::setAlternateBackgroundImage(const QImage &image)
{
    if (image.isNull()) {
        m_alternateBackgroundImage = QImage();
        m_alternateImage = QImage();
        setFlat(false);
    } else {
        m_alternateBackgroundImage = stretched(image);
        m_alternateImage = m_alternateBackgroundImage;
        setFlat(true);
    }
    update();
}

void ZQDefaultButton::setDisabledImage(const QImage &image)
{
    if (image.isNull()) {
        m_disabledImage = QImage();
        m_imageDimsWhenDisabled = true;
        setFlat(false);
    } else {
        // Stored only; the shown image changes at the next enabled change.
        m_disabledImage = stretched(image);
        m_imageDimsWhenDisabled = false;
        m_imageOverlaps = true;
        setFlat(true);
    }
    update();
}

void ZQDefaultButton::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    // Without a disabled picture the shown one stays, and paintEvent dims it instead.
    if (event->type() == QEvent::EnabledChange && !m_disabledImage.isNull()) {
        m_image = isEnabled() ? m_backgroundImage : m_disabledImage;
        update();
    }
}

void ZQDefaultButton::paintEvent(QPaintEvent *event)
{
    if (m_image.isNull() && m_alternateImage.isNull() && !m_title && !m_alternateTitle) {
        QPushButton::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    const bool pressed = isDown();
    const QImage &shown = pressed && !m_alternateImage.isNull() ? m_alternateImage : m_image;
    if (shown.isNull()) {
        QStyleOptionButton option;
        initStyleOption(&option);
        // The style draws the frame alone; the title is drawn below and would otherwise appear
        // twice.
        option.text.clear();
        painter.drawControl(QStyle::CE_PushButton, option);
    } else {
        if (!isEnabled() && m_imageDimsWhenDisabled)
            painter.setOpacity(0.5);
        painter.drawImage(QPoint(0, 0), shown);
        // The dimming is for the picture; the title is drawn at full strength.
        painter.setOpacity(1.0);
    }
    const std::optional<Title> &title = pressed && m_alternateTitle ? m_alternateTitle : m_title;
    painter.setPen(title ? title->color : palette().color(QPalette::ButtonText));
    painter.drawText(rect(), Qt::AlignCenter, title ? title->text : text());
}
