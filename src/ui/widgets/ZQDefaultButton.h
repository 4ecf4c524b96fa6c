#pragma once
// A rounded push button whose owner picks the title colours (normal and pressed) and stretchable
// background images for the normal, pressed and disabled looks. Images are stretched (caps of 15)
// to the button's size when they are set; a later resize does not resize them. Main thread only.

#include <QColor>
#include <QImage>
#include <QPushButton>

#include <optional>

class ZQDefaultButton : public QPushButton
{
    Q_OBJECT
public:
    static constexpr int kCapWidth = 15;
    static constexpr int kCapHeight = 15;

    explicit ZQDefaultButton(QWidget *parent = nullptr);
    void configureButton();

    QColor textColor() const { return m_textColor.value_or(QColor()); }
    QColor alternativeTextColor() const { return m_alternativeTextColor.value_or(QColor()); }
    QImage backgroundImage() const { return m_backgroundImage; }
    QImage alternateBackgroundImage() const { return m_alternateBackgroundImage; }
    QImage disabledImage() const { return m_disabledImage; }

    void setTextColor(const QColor &color);
    void setAlternativeTextColor(const QColor &color);
    // A null image means none: the bordered standard look comes back.
    void setBackgroundImage(const QImage &image);
    void setAlternateBackgroundImage(const QImage &image);
    void setDisabledImage(const QImage &image);

    // The title as last built by a colour setter (plain text and colour); none before.
    struct Title
    {
        QString text;
        QColor color;
    };
    std::optional<Title> attributedTitle() const { return m_title; }
    std::optional<Title> attributedAlternateTitle() const { return m_alternateTitle; }
    // What the button shows now.
    QImage image() const { return m_image; }
    QImage alternateImage() const { return m_alternateImage; }
    bool isBordered() const { return !isFlat(); }
    bool imageDimsWhenDisabled() const { return m_imageDimsWhenDisabled; }
    bool imageOverlapsTitle() const { return m_imageOverlaps; }

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QImage stretched(const QImage &image) const;

    std::optional<QColor> m_textColor;
    std::optional<QColor> m_alternativeTextColor;
    std::optional<Title> m_title;
    std::optional<Title> m_alternateTitle;
    QImage m_backgroundImage;
    QImage m_alternateBackgroundImage;
    QImage m_disabledImage;
    QImage m_image;
    QImage m_alternateImage;
    bool m_imageDimsWhenDisabled = true;
    bool m_imageOverlaps = false;
};
