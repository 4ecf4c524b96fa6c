/*
 * Draws the rows of a service list page and fetches their pictures. For each row the table asks
 * for, the page's rule turns the list item and the playing item into a row description, which is
 * then applied to a cell widget shared by all rows of that identifier. Drawing a row may start a
 * picture request; its answer is recorded and the row repainted, and the second pass finds the
 * picture. The records are keyed by item address and hold for one list, so they are emptied when a
 * new list arrives. The context menu is built separately from the page's key and plays the
 * selected row.
 */
#include "ui/services/ZQServiceListItemViewController.h"

#include "model/cache/ZQCache.h"
#include "model/content/ZQMixedMusicItem.h"
#include "model/content/ZQMusicItem.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Resources.h"
#include "ui/platform/Images.h"
#include "ui/widgets/ZQCustomImageTextCellView.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QUrl>

ZQServiceListItemViewController::ZQServiceListItemViewController(const QString &nibName, QObject *parent)
    : ZQCPMItemViewController(nibName, parent)
{
}

ZQServiceListItemViewController::~ZQServiceListItemViewController() = default;

void ZQServiceListItemViewController::loadViewConnections()
{
    // The base's connections come first and the menu last: loadMenu does nothing while there is no
    // content table.
    ZQCPMItemViewController::loadViewConnections();
    for (const QLatin1String id : cellIdentifiers())
        cellWithIdentifier(id);
    loadMenu();
}

std::optional<double> ZQServiceListItemViewController::tableViewHeightOfRow(ZQSectionedTableView *, int)
{
    return fixedRowHeight();
}

std::shared_ptr<ZQMusicItem> ZQServiceListItemViewController::nowPlayingItem()
{
    auto speaker = selectedSpeaker();
    auto mixed = speaker ? speaker->mixedMusicItem() : nullptr;
    return mixed ? mixed->musicItem() : nullptr;
}

// Both null tests are needed because QString treats a null text as equal to another null or an
// empty one; without them an item lacking an id could be marked as playing.
bool ZQServiceListItemViewController::isPlayingItem(const ZQMusicItem &item, const ZQMusicItem *nowPlaying)
{
    return nowPlaying && !item.mediaId().isNull() && !nowPlaying->mediaId().isNull()
           && item.mediaId() == nowPlaying->mediaId();
}

QString ZQServiceListItemViewController::shown(const QString &text)
{
    // The text views ignore a null text and would keep the last row's.
    return text.isNull() ? QStringLiteral("") : text;
}

QFont ZQServiceListItemViewController::textFont()
{
    QFont font = QApplication::font();
    font.setPointSizeF(kTextPointSize);
    return font;
}

// Sets neither a right text nor a picture; a page's rule adds those to the returned row.
ZQServiceRow ZQServiceListItemViewController::containerRow(const QString &cell, const ZQMusicItem &item)
{
    ZQServiceRow row;
    row.cell = cell;
    row.main = shown(item.title());
    row.mainFont = true;
    row.stopped = ZQServiceRow::Marquee::Main;
    return row;
}

ZQServiceRow ZQServiceListItemViewController::playableRow(const QString &cell, const ZQMusicItem &item,
                                                         const ZQMusicItem *nowPlaying)
{
    ZQServiceRow row;
    row.cell = cell;
    row.main = shown(item.title());
    row.mainFont = true;
    // The right font is set although no right text is: the caller may fill in the text later
    // without repeating the font.
    row.rightFont = true;
    row.stopped = ZQServiceRow::Marquee::All;
    row.playing = isPlayingItem(item, nowPlaying);
    return row;
}

// Applies the same rule as drawing but needs no cell and starts no picture request.
std::optional<ZQServiceRow> ZQServiceListItemViewController::rowAtIndex(int index) const
{
    auto item = itemAtIndex(index);
    if (!item)
        return std::nullopt;
    // The shared pointer is held in a local so that the raw pointer given to the rule stays valid
    // during the call.
    auto now = nowPlayingItem();
    return rowForItem(*item, now.get());
}

void ZQServiceListItemViewController::requestThumbnail(const std::shared_ptr<ZQMusicItem> &item)
{
    // A delivery repaints the row, and drawing comes back here; without this test each answer
    // would start another request.
    if (m_requested.contains(item.get()))
        return;
    m_requested.insert(item.get());
    ++m_imageRequests;
    // The callback holds the item weakly and the page through a QPointer, so it keeps neither
    // alive and can tell when either has gone.
    std::weak_ptr<ZQMusicItem> weakItem = item;
    QPointer<ZQServiceListItemViewController> self(this);
    ZQMusicItem::requestAlbumThumbnailForItem(item, [self, weakItem](const QImage &image) {
        auto delivered = weakItem.lock();
        if (!self || !delivered)
            return;
        // The substitute cover is picked once and stored, so later redraws show the same one.
        self->m_thumbnails.insert(delivered.get(), image.isNull() ? ZQMusicItem::randomImage() : image);
        self->repaintRowOfItem(delivered);
    });
}

void ZQServiceListItemViewController::requestCached(const std::shared_ptr<ZQMusicItem> &item)
{
    if (m_requested.contains(item.get()))
        return;
    // Marked before the address is read: an item without an address is not looked at again for
    // this list and does not raise the request count.
    m_requested.insert(item.get());
    const QString address = item->albumThumbnailResource();
    if (address.isEmpty())
        return;
    ++m_imageRequests;
    std::weak_ptr<ZQMusicItem> weakItem = item;
    QPointer<ZQServiceListItemViewController> self(this);
    // Read now and captured by value, because the page, and with it the virtual call, may be gone
    // when the answer comes.
    const bool keep = keepsPictureWhenNoneDelivered();
    ZQCache::defaultCache().requestImageResourceAtURL(
        QUrl(address), [self, weakItem, keep](const std::shared_ptr<ZQCacheImageItem> &cached) {
            auto delivered = weakItem.lock();
            if (!delivered)
                return;
            const QImage image = cached ? cached->image() : QImage();
            // Leaving here also skips the m_cached entry, so a CachedOnly row stays blank.
            if (image.isNull() && keep)
                return;
            // No picture: the item's default cover, picked at the next read.
            delivered->setAlbumThumbnail(image);
            // Tested only after the item has received its picture: the item keeps it even when the
            // page has gone, and only the page's record and the repaint are skipped.
            if (!self)
                return;
            self->m_cached.insert(delivered.get());
            self->repaintRowOfItem(delivered);
        });
}

QImage ZQServiceListItemViewController::imageForRow(const ZQServiceRow &row, const std::shared_ptr<ZQMusicItem> &item)
{
    switch (row.image) {
    case ZQServiceRow::Image::None:
        return {};
    case ZQServiceRow::Image::Stored:
        return item->albumThumbnail();
    case ZQServiceRow::Image::Named:
        return qm::ui::imageNamed(row.imageName);
    case ZQServiceRow::Image::Thumbnail:
    case ZQServiceRow::Image::ThumbnailOnly:
        // The request goes first and the lookup second, so a picture delivered during the call
        // would already be shown. A delivered picture takes precedence over the item's stored one.
        requestThumbnail(item);
        if (const auto it = m_thumbnails.constFind(item.get()); it != m_thumbnails.constEnd())
            return it.value();
        return row.image == ZQServiceRow::Image::Thumbnail ? item->albumThumbnail() : QImage();
    case ZQServiceRow::Image::Cached:
        requestCached(item);
        return item->albumThumbnail();
    case ZQServiceRow::Image::CachedOnly:
        requestCached(item);
        // The stored picture is held back until the answer is recorded, because before that it may
        // be a default cover.
        return m_cached.contains(item.get()) ? item->albumThumbnail() : QImage();
    }
    return {};
}

QWidget *ZQServiceListItemViewController::tableViewViewForTableColumn(ZQSectionedTableView *, const ZQTableColumn *,
                                                                      int index)
{
    auto item = itemAtIndex(index);
    if (!item)
        return nullptr;
    const auto now = nowPlayingItem();
    const ZQServiceRow row = rowForItem(*item, now.get());
    if (row.cell.isEmpty())
        return nullptr;
    auto *cell = qobject_cast<ZQCustomImageTextCellView *>(cellWithIdentifier(row.cell));
    if (!cell)
        return nullptr;
    // Null for a cell without centre and right texts; those parts of the row are then skipped and
    // the title is still drawn.
    auto *described = qobject_cast<ZQCustomImageWithDescriptionsTextCellView *>(cell);
    const QFont font = textFont();
    // An unset text leaves the view as it is, while a text that is set but null clears it. The
    // font is applied in either case when asked for.
    auto fill = [&font](ZQScrollingTextView *view, const std::optional<QString> &text, bool withFont) {
        if (!view)
            return;
        if (withFont) {
            view->setTextFont(font);
            view->setFont(font);
        }
        if (text)
            view->setText(shown(*text));
    };
    fill(cell->textView(), row.main, row.mainFont);
    if (described) {
        fill(described->centerTextView(), row.center, row.centerFont);
        fill(described->rightTextView(), row.right, row.rightFont);
    }
    switch (row.stopped) {
    case ZQServiceRow::Marquee::Unchanged:
        break;
    case ZQServiceRow::Marquee::All:
        cell->setTextAnimation(false);
        break;
    // Stops the right text, then falls through to stop the title as well.
    case ZQServiceRow::Marquee::MainAndRight:
        if (described && described->rightTextView())
            described->rightTextView()->setAnimationRequired(false);
        [[fallthrough]];
    case ZQServiceRow::Marquee::Main:
        if (cell->textView())
            cell->textView()->setAnimationRequired(false);
        break;
    }
    cell->setPlaying(row.playing);
    if (QLabel *imageView = cell->imageView()) {
        if (row.scaled)
            imageView->setScaledContents(true);
        // Called only when the cell has an image view, so a cell without one never causes a
        // picture request.
        const QImage image = imageForRow(row, item);
        imageView->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
    }
    return cell;
}

void ZQServiceListItemViewController::didReceiveMusicList(const std::shared_ptr<ZQSpeaker> &speaker)
{
    // Pictures are asked for again for the new list (answered from the cache when seen before).
    m_thumbnails.clear();
    // Items of the new list may be allocated at the addresses of freed ones; a leftover mark would
    // suppress their request. Clearing comes before the base call so that requests started by a
    // redraw within it keep their marks.
    m_requested.clear();
    m_cached.clear();
    ZQCPMItemViewController::didReceiveMusicList(speaker);
}

void ZQServiceListItemViewController::loadMenu()
{
    if (!contentTable())
        return;
    const QString key = menuKey();
    // Never rebuilt under an open menu.
    if (m_menu && m_menu->isVisible())
        return;
    // Detached before deletion so the table does not hold a deleted menu; a menu that is not this
    // page's own is left in place.
    if (contentTable()->menu() == m_menu)
        contentTable()->setMenu(nullptr);
    delete m_menu;
    m_menu = nullptr;
    if (key.isEmpty())
        return;
    m_menu = new QMenu;
    QAction *play = m_menu->addAction(qm::localized(key));
    // The call is virtual, so a page's own menuPlay runs; with the page as context, the connection
    // ends when the page is destroyed.
    connect(play, &QAction::triggered, this, [this] { menuPlay(); });
    contentTable()->setMenu(m_menu);
}

void ZQServiceListItemViewController::menuPlay()
{
    if (!contentTable())
        return;
    // A negative row means no selection. The selection counts table rows, hence itemAtTableRow
    // rather than the list-index lookup used for drawing.
    const int row = contentTable()->selectedRow();
    if (row < 0)
        return;
    if (auto item = itemAtTableRow(row))
        playMusicItem(item);
}
