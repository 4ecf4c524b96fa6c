#pragma once
// Image views: a three-part image, an image view that never takes clicks, a centre-cropped aspect
// fill, and the album art that opens the mini player.

#include <QColor>
#include <QImage>
#include <QLabel>
#include <QWidget>

#include <atomic>

// Draws start cap, centre fill and end cap over its whole bounds.
class ZQThreePartImageView : public QWidget
{
    Q_OBJECT
public:
    explicit ZQThreePartImageView(QWidget *parent = nullptr);

    // None of the setters repaints.
    QImage startCap() const { return m_startCap; }
    void setStartCap(const QImage &image) { m_startCap = image; }
    QImage centerFill() const { return m_centerFill; }
    void setCenterFill(const QImage &image) { m_centerFill = image; }
    QImage endCap() const { return m_endCap; }
    void setEndCap(const QImage &image) { m_endCap = image; }
    bool vertical() const { return m_vertical.load(); }
    void setVertical(bool vertical) { m_vertical.store(vertical); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_startCap, m_centerFill, m_endCap;
    std::atomic<bool> m_vertical{false};
};

// An image view that is transparent to the mouse: clicks reach the views below.
class ZQCustomImageView : public QLabel
{
    Q_OBJECT
public:
    explicit ZQCustomImageView(QWidget *parent = nullptr);
};

// Shows its image centre-cropped to the view's aspect ratio and scaled to fill it.
class ZQImageView : public QLabel
{
    Q_OBJECT
public:
    explicit ZQImageView(QWidget *parent = nullptr);

    // The size of the view is taken now; the crop follows the view's aspect at every drawing.
    void setImage(const QImage &image);
    QImage image() const { return m_image; }
    // The view's size when the image was set (the size of the image handed to the base view).
    QSize displayedImageSize() const { return m_displaySize; }

    // The part of an image of `imageSize` shown in a view of `viewSize`.
    static QRectF sourceRect(const QSizeF &imageSize, const QSizeF &viewSize);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
    QSize m_displaySize;
};

class ZQAlbumArtView : public QLabel
{
    Q_OBJECT
public:
    static constexpr char kShowMiniPlayerNotification[] = "ShowMiniPlayer";

    explicit ZQAlbumArtView(QWidget *parent = nullptr);

    QColor strokeColor() const { return m_strokeColor; }
    void setStrokeColor(const QColor &color) { m_strokeColor = color; }
    // NO: the view takes no clicks at all.
    bool isRightClickEnabled() const { return m_rightClickEnabled; }
    void setRightClickEnabled(bool enabled);
    bool isMiniPlayerImage() const { return m_isMiniPlayerImage; }
    void setIsMiniPlayerImage(bool mini) { m_isMiniPlayerImage = mini; }

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QColor m_strokeColor;
    bool m_rightClickEnabled = false;
    bool m_isMiniPlayerImage = false;
};
