#include "ui/widgets/ZQAlbumsCollectionView.h"

#include "model/cache/ZQCache.h"
#include "model/content/ZQMusicItem.h"
#include "ui/platform/Color.h"
#include "ui/widgets/ZQCustomImageTextCellView.h"

#include <QPainter>

namespace {
QColor listBlue(qreal alpha)
{
    return qm::ui::rgb255(40, 157, 253, alpha);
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

void ZQAlbumCollectionItem::paint(QPainter &painter, const QRect &frame)
{
    if (m_innerBackground.alpha() > 0)
        painter.fillRect(frame, m_innerBackground);
    const QImage picture = image();
    if (!picture.isNull())
        painter.drawImage(QRect(10, 6, kWidth - 20, kWidth - 20).translated(frame.topLeft()), picture);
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
    // The item's own picture shows until the cache delivers one; the item keeps its own.
    const QString resource = item->albumThumbnailResource();
    if (!resource.isEmpty()) {
        std::weak_ptr<ZQCustomCollectionItem> weak = tile;
        ZQCache::defaultCache().requestImageResourceAtURL(QUrl(resource), [weak](const auto &cached) {
            if (auto alive = weak.lock(); alive && cached)
                alive->setImage(cached->image());
        });
    }
    tile->stopTextAnimation();
    return tile;
}
