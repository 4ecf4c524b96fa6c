/*
 * Builds a grid of radio station tiles and keeps track of which are ticked and which one plays.
 * newItemForRepresentedObject() fills a tile from its music item and asks the image cache for the
 * picture, which may arrive after the tile is gone. A press on the check box goes from the tile's
 * mousePressedAt() through its checkItem() to the grid's checkItem(), which toggles the index set
 * and tells the owner. The tile's own tick mark and the grid's index set are separate state.
 */
#include "ui/widgets/ZQTuneInFavoritesCollectionView.h"

#include "model/cache/ZQCache.h"
#include "model/content/ZQMusicItem.h"
#include "ui/platform/Color.h"
#include "ui/widgets/ZQCustomImageTextCellView.h"

#include <QApplication>
#include <QPainter>

namespace {

QColor listBlue(qreal alpha)
{
    return qm::ui::rgb255(40, 157, 253, alpha);
}

// The leading integer of a text, as the platform reads one ("12abc" is 12, "abc" is 0).
qint64 leadingInteger(const QString &text)
{
    const QString trimmed = text.trimmed();
    qsizetype end = 0;
    if (end < trimmed.size() && (trimmed[end] == u'-' || trimmed[end] == u'+'))
        ++end;
    // The limit of 20 characters counts the sign, so the longest 64-bit value,
    // -9223372036854775808, still fits. Digits that overflow, or a text without digits, make
    // toLongLong() fail and give 0.
    while (end < trimmed.size() && trimmed[end].isDigit() && end < 20)
        ++end;
    bool ok = false;
    const qint64 value = trimmed.left(end).toLongLong(&ok);
    return ok ? value : 0;
}

} // namespace

// ---- ZQTuneInCollectionItem ----

ZQTuneInCollectionItem::ZQTuneInCollectionItem()
{
    // The system's face, not the application's.
    QFont system = QApplication::font();
    system.setPointSizeF(12);
    m_description.font = system;
    m_station.font = system;
    m_station.font.setBold(true);
    m_station.alignment = m_description.alignment = Qt::AlignHCenter;
    m_station.textColor = m_description.textColor = qm::ui::rgb255(255, 255, 255, 0.6);
}

void ZQTuneInCollectionItem::setChecked(bool checked)
{
    m_checked = checked;
    setNeedsDisplay();
}

void ZQTuneInCollectionItem::setState(int32_t state)
{
    // The field defaults of a new tile already match state 0, so returning early for setState(0)
    // still leaves the preset label showing. A state other than 0 or 1 is stored but leaves both
    // visibilities as they were.
    if (state == m_state)
        return;
    m_state = state;
    if (state == 1) {
        m_checkboxHidden = false;
        m_presetHidden = true;
    } else if (state == 0) {
        m_checkboxHidden = true;
        m_presetHidden = false;
    }
    setNeedsDisplay();
}

// The grid hears of the tick while the tile reads as ticked, in both directions.
void ZQTuneInCollectionItem::checkItem()
{
    // isChecked() is true during both calls, so a delegate cannot take the direction from it; the
    // grid goes by whether the index is already in its set.
    if (m_checked) {
        if (delegate())
            delegate()->checkItem(this);
        setChecked(false);
    } else {
        setChecked(true);
        if (delegate())
            delegate()->checkItem(this);
    }
}

void ZQTuneInCollectionItem::setPresetLabel(const QString &label)
{
    m_presetLabel = label;
    setNeedsDisplay();
}

QRect ZQTuneInCollectionItem::checkboxFrame()
{
    // In tile coordinates: (110 - 14) / 2 = 48 and 148 - 20 = 128, so the box covers x 48 to 61
    // and y 128 to 141.
    return QRect((kWidth - 14) / 2, kHeight - 20, 14, 14);
}

void ZQTuneInCollectionItem::setTextColors(const QColor &text, const QColor &highlight)
{
    ZQCustomCollectionItem::setTextColors({&m_station, &m_description}, text, highlight);
}

void ZQTuneInCollectionItem::mouseEntered()
{
    if (!isPlaying())
        setTextColors(listBlue(0.6), listBlue(1.0));
}

void ZQTuneInCollectionItem::mouseExited()
{
    // setPlayingItemIndex() also calls this, without any mouse event, to recolour a tile whose
    // playing mark has just changed.
    setTextColors(isPlaying() ? listBlue(1.0) : qm::ui::rgb255(255, 255, 255, 0.6), listBlue(1.0));
}

void ZQTuneInCollectionItem::startTextAnimation()
{
    setTextColors(listBlue(1.0), listBlue(1.0));
    m_station.animating = m_description.animating = true;
}

void ZQTuneInCollectionItem::stopTextAnimation()
{
    setTextColors(qm::ui::rgb255(255, 255, 255, 0.6), listBlue(1.0));
    m_station.animating = m_description.animating = false;
    m_station.offset = m_description.offset = 0;
}

bool ZQTuneInCollectionItem::mousePressedAt(const QPoint &point)
{
    // The point is relative to the tile, as checkboxFrame() is. False tells the caller that the
    // check box did not take the press.
    if (m_checkboxHidden || !checkboxFrame().contains(point))
        return false;
    checkItem();
    return true;
}

void ZQTuneInCollectionItem::paint(QPainter &painter, const QRect &frame)
{
    const QImage picture = image();
    if (!picture.isNull())
        painter.drawImage(QRect(10, 5, 90, 90).translated(frame.topLeft()), picture);
    for (const auto &[text, rect] : textFrames())
        paintTileText(painter, *text, rect.translated(frame.topLeft()));
    if (!m_presetHidden) {
        // Takes the station's current colour, so the number turns blue together with the texts.
        // The box is widened by 20 on each side, from 14 to 54, to leave room for longer numbers.
        ZQTileText preset{m_presetLabel, zqRegularGuiFont(11), Qt::AlignHCenter, m_station.textColor, {}, false};
        paintTileText(painter, preset, checkboxFrame().translated(frame.topLeft()).adjusted(-20, 0, 20, 0));
    }
    if (!m_checkboxHidden) {
        const QRect box = checkboxFrame().translated(frame.topLeft());
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(qm::ui::rgb255(255, 255, 255, 0.6), 1));
        painter.setBrush(m_checked ? listBlue(1.0) : QColor(Qt::transparent));
        // The half-pixel inset keeps the one-pixel outline inside the box.
        painter.drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
        if (m_checked) {
            painter.setPen(QPen(Qt::white, 2));
            // For a tile at the origin the tick runs through (51, 134), (54, 138) and (59, 131),
            // since right() and bottom() of a QRect are its last pixels, here 61 and 141.
            painter.drawPolyline(QPolygonF({QPointF(box.left() + 3, box.center().y()),
                                            QPointF(box.left() + 6, box.bottom() - 3),
                                            QPointF(box.right() - 2, box.top() + 3)}));
        }
        painter.restore();
    }
}

std::vector<std::pair<ZQTileText *, QRect>> ZQTuneInCollectionItem::textFrames()
{
    // The pointers lead to the tile's own members, so they are valid only as long as the tile
    // lives.
    return {{&m_station, QRect(2, 97, kWidth - 4, 16)}, {&m_description, QRect(2, 113, kWidth - 4, 16)}};
}

// ---- ZQTuneInFavoritesCollectionView ----

ZQTuneInFavoritesCollectionView::ZQTuneInFavoritesCollectionView(QWidget *parent) : ZQCustomCollectionView(parent)
{
    setPresetItemPrototype();
}

void ZQTuneInFavoritesCollectionView::setPresetItemPrototype()
{
    setItemPrototype([] { return std::make_shared<ZQTuneInCollectionItem>(); });
}

void ZQTuneInFavoritesCollectionView::setCheckedIndexes(const ZQIndexSet &indexes)
{
    // Changes the set only: the tiles' tick marks stay as they are and the owner is not told.
    m_innerCheckedIndexes.clear();
    m_innerCheckedIndexes.insert(indexes.begin(), indexes.end());
}

void ZQTuneInFavoritesCollectionView::setPlayingItemIndex(qsizetype index)
{
    m_playingItemIndex = index;
    // Visits every tile, so an index outside the grid clears the mark everywhere. Going from 2 to
    // 5 recolours just those two. setPlaying() must come before mouseExited(), which picks its
    // colour from isPlaying().
    for (qsizetype i = 0; i < count(); ++i) {
        ZQCustomCollectionItem *tile = itemAtIndex(i);
        const bool was = tile->isPlaying();
        tile->setPlaying(i == index);
        // The resting colours show the mark; a selected tile keeps its running blue texts.
        if (auto *station = dynamic_cast<ZQTuneInCollectionItem *>(tile); station && was != (i == index) && !tile->isSelected())
            station->mouseExited();
    }
}

void ZQTuneInFavoritesCollectionView::selectItem()
{
    if (delegate())
        delegate()->zqCollectionViewDidSelectItem(this, selectionIndexes());
}

void ZQTuneInFavoritesCollectionView::checkItem(ZQCustomCollectionItem *item)
{
    const qsizetype index = indexOfItem(item);
    if (index == kZQNotFound)
        return;
    // Erasing reports whether the index was there: with {1, 4}, checking tile 4 gives {1}, and
    // checking it again gives {1, 4}.
    if (!m_innerCheckedIndexes.erase(index))
        m_innerCheckedIndexes.insert(index);
    if (delegate())
        delegate()->zqCollectionViewDidCheckItem(this, checkedIndexes());
}

void ZQTuneInFavoritesCollectionView::moveToEndWithDirection(int direction)
{
    // An unchanged first selected index is the sign that the move ran against the edge, so it has
    // to be read on both sides of standardMove(). From 3 to 3 the owner gets the move call and
    // then the end call; from 3 to 4 only the move call.
    const qsizetype before = firstSelectedIndex();
    standardMove(direction);
    const qsizetype after = firstSelectedIndex();
    auto *owner = dynamic_cast<ZQTuneInFavoritesCollectionViewDelegate *>(delegate());
    if (!owner)
        return;
    owner->zqCollectionViewDidMoveToItemIndex(this, after);
    if (after == before)
        owner->zqCollectionViewDidReachEndWithDirection(this, direction);
}

std::shared_ptr<ZQCustomCollectionItem>
ZQTuneInFavoritesCollectionView::newItemForRepresentedObject(const std::shared_ptr<ZQMusicItem> &item)
{
    // The cast fails when the prototype makes another kind of tile, and then no tile is returned.
    auto tile = std::dynamic_pointer_cast<ZQTuneInCollectionItem>(makeItemFromPrototype(item));
    if (!tile || !item)
        return nullptr;
    tile->setState(m_itemsState);
    tile->setDelegate(this);
    tile->stationTextView().text = item->title();
    tile->descriptionTextView().text = item->artist();
    const QString resource = item->albumThumbnailResource();
    if (!resource.isEmpty()) {
        // Weak references let the tile or the item go while the request is under way. Each is
        // locked on its own, so an item that is still alive keeps its thumbnail even if its tile
        // has been replaced.
        std::weak_ptr<ZQCustomCollectionItem> weakTile = tile;
        std::weak_ptr<ZQMusicItem> weakItem = item;
        ZQCache::defaultCache().requestImageResourceAtURL(QUrl(resource), [weakTile, weakItem](const auto &cached) {
            if (!cached)
                return;
            const QImage image = cached->image();
            if (auto music = weakItem.lock())
                music->setAlbumThumbnail(image);
            if (auto alive = weakTile.lock())
                alive->setImage(image);
        });
    }
    // Presets are shown counting from one: content id "4" gives "5", and an id without a leading
    // number gives "1".
    tile->setPresetLabel(QString::number(quint64(leadingInteger(item->contentId()) + 1)));
    // The constructor sets no highlight colour; this call supplies it and puts the scroll offsets
    // at 0.
    tile->stopTextAnimation();
    return tile;
}
