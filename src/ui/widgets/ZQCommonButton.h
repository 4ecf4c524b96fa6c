#pragma once
// Buttons that fix only how their title and background look: white titles in the GUI font on
// images or nothing. The title's font and colour are restyled at fixed moments (creation, title
// change, enabled change), not whenever the font is set. A disabled button is drawn faded.
// Main thread only.

#include <QFont>
#include <QImage>
#include <QPushButton>

namespace qm::ui {

// A button that paints its background images (normal and pressed, scaled to the button on both
// axes) and its title in the restyled font and colour.
class TitleStyledButton : public QPushButton
{
    Q_OBJECT
public:
    // How strongly a disabled button is drawn.
    static constexpr double kDisabledOpacity = 0.4;
    QFont titleFont() const { return m_titleFont; }
    QColor titleColor() const { return m_titleColor; }
    void setTitle(const QString &title);
    virtual void setTextAttributes() = 0;

    QImage image() const { return m_image; }
    QImage alternateImage() const { return m_alternateImage; }

protected:
    explicit TitleStyledButton(QWidget *parent);
    // The bezel and images of the common buttons: "button_normal_bg", pressed "button_pressed_bg".
    void customizeWithImages();
    void customizeBorderless();
    void styleTitle(const QFont &font, const QColor &color);
    void setBackgroundColor(const QColor &color);
    // The styled buttons restyle their title when enabled or disabled; the search tab does not.
    bool m_restyleOnEnabledChange = true;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QFont m_titleFont;
    QColor m_titleColor = Qt::white;
    QColor m_backgroundColor;
    QImage m_image;
    QImage m_alternateImage;
};

// The shared part of the two buttons whose title font can be chosen (txtFont).
class TxtFontButton : public TitleStyledButton
{
    Q_OBJECT
public:
    QFont txtFont() const { return m_txtFont; }
    void setTxtFont(const QFont &font) { m_txtFont = font; }
    // Stores the font for the next restyling only; the title is not changed now.
    void setFont(const QFont &font) { m_txtFont = font; }
    void setTextAttributes() override;

protected:
    explicit TxtFontButton(QWidget *parent);

private:
    QFont m_txtFont;
};

} // namespace qm::ui

// Borderless, white title in txtFont (regular GUI font 14 unless changed), also when disabled.
class ZQCustomTextButton : public qm::ui::TxtFontButton
{
    Q_OBJECT
public:
    explicit ZQCustomTextButton(QWidget *parent = nullptr);
    void customizeButton();
};

// The image button: "button_normal_bg", pressed "button_pressed_bg"; white title in txtFont.
class ZQCommonButton : public qm::ui::TxtFontButton
{
    Q_OBJECT
public:
    explicit ZQCommonButton(QWidget *parent = nullptr);
    void customizeButton();
};

// The common button's look with a fixed title font: regular GUI font 10.
class ZQInitialSetupButton : public qm::ui::TitleStyledButton
{
    Q_OBJECT
public:
    explicit ZQInitialSetupButton(QWidget *parent = nullptr);
    void customizeButton();
    void setTextAttributes() override;
};

// A standard button in the regular GUI font at 12 points.
class ZQFontButton : public QPushButton
{
    Q_OBJECT
public:
    explicit ZQFontButton(QWidget *parent = nullptr);
};

// A standard button whose title is restyled once: regular GUI font 12, white.
class ZQButtonCell : public QPushButton
{
    Q_OBJECT
public:
    explicit ZQButtonCell(QWidget *parent = nullptr);
};

// Draws its title centred on the font's ascender within the control's height.
class ZQVerticallyCenteredButtonCell : public QPushButton
{
    Q_OBJECT
public:
    using QPushButton::QPushButton;
    // The rectangle the title is drawn in for `frame`: x and width of the frame; y from the
    // control's bounds and the title font's ascender; the cap height as height. An empty title
    // takes the button's font.
    QRectF drawTitle(const QString &title, const QRectF &frame) const;

protected:
    void paintEvent(QPaintEvent *event) override;
};
