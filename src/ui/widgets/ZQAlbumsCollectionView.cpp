#include "ui/widgets/ZQAlbumsCollectionView.h"

#include "model/cache/ZQCache.h"
#include "model/content/ZQMusicItem.h"
#include "ui/platform/Color.h"
#include "ui/widgets/ZQCustomImageTextCellView.h"

#include <QPainter>
#include <QUrl>

#include <algorithm>
#include <array>

namespace {
QColor listBlue(qreal alpha)
{
    return qm::ui::rgb255(40, 157, 253, alpha);
}

// The few pictures many tiles share (the default covers) are scaled once for all of them: the
// most recently used come first, so the shared ones stay while tiles' own covers pass through.
// Main thread only.
QImage albumTileScaled(const QImage &picture, const QSize &side)
{
    if (picture.size() == side)
        return picture;
    struct Scaled
    {
        qint64 key = 0;
        QSize side;
        QImage image;
    };
    static std::array<Scaled, 8> recent;
    for (auto it = recent.begin(); it != recent.end(); ++it)
        if (!it->image.isNull() && it->key == picture.cacheKey() && it->side == side) {
            std::rotate(recent.begin(), it, it + 1);
            return recent.front().image;
        }
    QImage scaled = picture.scaled(side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    std::rotate(recent.begin(), recent.end() - 1, recent.end());
    recent.front() = {picture.cacheKey(), side, scaled};
    return scaled;
}
} // namespace

// ---- ZQAlbumCollectionItem ----

ZQAlbumCollectionItem::ZQAlbumCollectionItem()
{
    for (ZQTileText *text : {&m_album, &m_artist}) {
        text->font = zqRegularGuiFont(12);
        text->alignment = Qt::AlignLeft;
    }
}

void ZQAlbumCollectionItem::setInnerViewBackground(const QColor &color)
{
    m_innerBackground = color;
    setNeedsDisplay();
}

void ZQAlbumCollectionItem::setTextColors(const QColor &text, const QColor &highlight)
{
    ZQCustomCollectionItem::setTextColors({&m_album, &m_artist}, text, highlight);
}

void ZQAlbumCollectionItem::mouseEntered()
{
    setInnerViewBackground(listBlue(0.2));
}

void ZQAlbumCollectionItem::mouseExited()
{
    setTextColors(isSelected() || isPlaying() ? listBlue(1.0) : QColor(Qt::white), listBlue(1.0));
    setInnerViewBackground(Qt::transparent);
}

void ZQAlbumCollectionItem::startTextAnimation()
{
    setTextColors(listBlue(1.0), listBlue(1.0));
    m_album.animating = m_artist.animating = true;
}

void ZQAlbumCollectionItem::stopTextAnimation()
{
    setTextColors(Qt::white, listBlue(1.0));
    m_album.animating = m_artist.animating = false;
    m_album.offset = m_artist.offset = 0;
}

void ZQAlbumCollectionItem::requestCoverOnce()
{
    if (m_coverRequested)
        return;
    m_coverRequested = true;
    const auto item = representedObject();
    const QString resource = item ? item->albumThumbnailResource() : QString();
    if (resource.isEmpty())
        return;
    // The item's own picture shows until the cache delivers one; the item keeps it, so a tile
    // made anew for the same item shows it at once.
    std::weak_ptr<ZQCustomCollectionItem> weak = shared_from_this();
    std::weak_ptr<ZQMusicItem> weakItem = item;
    ZQCache::defaultCache().requestImageResourceAtURL(QUrl(resource), [weak, weakItem](const auto &cached) {
        if (!cached || cached->image().isNull())
            return;
        if (auto owner = weakItem.lock())
            owner->setAlbumThumbnail(cached->image());
        if (auto alive = weak.lock())
            alive->setImage(cached->image());
    });
}

void ZQAlbumCollectionItem::paint(QPainter &painter, const QRect &frame)
{
    // Covers are asked for the tiles drawn, not for every tile of the grid.
    requestCoverOnce();
    if (m_innerBackground.alpha() > 0)
        painter.fillRect(frame, m_innerBackground);
    const QImage picture = image();
    if (!picture.isNull()) {
        // Scaled once per picture, not on every paint of a scrolling grid.
        const QSize side(kWidth - 20, kWidth - 20);
        if (m_scaledKey != picture.cacheKey() || m_scaled.isNull()) {
            m_scaled = albumTileScaled(picture, side);
            m_scaledKey = picture.cacheKey();
        }
        painter.drawImage(QPoint(10, 6) + frame.topLeft(), m_scaled);
    }
    for (const auto &[text, rect] : textFrames())
        paintTileText(painter, *text, rect.translated(frame.topLeft()));
}

std::vector<std::pair<ZQTileText *, QRect>> ZQAlbumCollectionItem::textFrames()
{
    const int side = kWidth - 20;
    return {{&m_album, QRect(10, 9 + side, side, 18)}, {&m_artist, QRect(10, 27 + side, side, 18)}};
}

// ---- ZQAlbumsCollectionView ----

ZQAlbumsCollectionView::ZQAlbumsCollectionView(QWidget *parent) : ZQCustomCollectionView(parent)
{
    setAlbumItemPrototype();
    configureView();
}

void ZQAlbumsCollectionView::setAlbumItemPrototype()
{
    setItemPrototype([] { return std::make_shared<ZQAlbumCollectionItem>(); });
}

// The grid is its own scroll view here.
void ZQAlbumsCollectionView::configureView()
{
    setFrameShape(QFrame::NoFrame);
}

std::shared_ptr<ZQCustomCollectionItem>
ZQAlbumsCollectionView::newItemForRepresentedObject(const std::shared_ptr<ZQMusicItem> &item)
{
    std::shared_ptr<ZQCustomCollectionItem> made = makeItemFromPrototype(item);
    auto tile = std::dynamic_pointer_cast<ZQAlbumCollectionItem>(made);
    if (!tile || !item)
        return made;
    tile->setDelegate(this);
    tile->setInnerViewBackground(Qt::transparent);
    for (ZQTileText *text : {&tile->artistTextView(), &tile->albumTextView()}) {
        text->font = zqRegularGuiFont(12);
        text->alignment = Qt::AlignLeft;
    }
    tile->artistTextView().text = item->artist();
    tile->albumTextView().text = item->title();
    tile->stopTextAnimation();
    return tile;
}
