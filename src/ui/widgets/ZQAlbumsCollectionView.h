#pragma once
// The album grid: cover, album and artist title per tile; the hovered tile's box is tinted and a
// selected or playing tile's texts turn blue. A tile asks for its cover when it is first drawn.

#include "ui/widgets/ZQCustomCollectionView.h"

class ZQAlbumCollectionItem : public ZQCustomCollectionItem
{
public:
    static constexpr int kWidth = 140;
    static constexpr int kHeight = 178;

    ZQAlbumCollectionItem();
    QSize viewSize() const override { return QSize(kWidth, kHeight); }

    ZQTileText &albumTextView() { return m_album; }
    ZQTileText &artistTextView() { return m_artist; }
    // The tile's box behind cover and texts.
    QColor innerViewBackground() const { return m_innerBackground; }
    void setInnerViewBackground(const QColor &color);

    void mouseEntered() override;
    void mouseExited() override;
    void startTextAnimation() override;
    void stopTextAnimation() override;
    void paint(QPainter &painter, const QRect &frame) override;
    std::vector<std::pair<ZQTileText *, QRect>> textFrames() override;

    // Asks the cache for the represented album's cover, once per tile.
    void requestCoverOnce();

private:
    void setTextColors(const QColor &text, const QColor &highlight);
    bool m_coverRequested = false;
    QImage m_scaled;          // the picture at the cover's size
    qint64 m_scaledKey = 0;   // the cache key of the picture it was made from
    ZQTileText m_album;
    ZQTileText m_artist;
    QColor m_innerBackground = Qt::transparent;
};

class ZQAlbumsCollectionView : public ZQCustomCollectionView
{
    Q_OBJECT
public:
    explicit ZQAlbumsCollectionView(QWidget *parent = nullptr);
    void setAlbumItemPrototype();
    void configureView();

protected:
    std::shared_ptr<ZQCustomCollectionItem> newItemForRepresentedObject(const std::shared_ptr<ZQMusicItem> &item) override;
};
