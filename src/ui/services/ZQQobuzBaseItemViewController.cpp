/*
 * Decides how a Qobuz item is drawn in a list: which cell it uses, which texts fill it and where
 * its picture comes from. rowForItem() hands the item to the static row(), which runs its tests in
 * a fixed order and keeps nothing between calls. Selection depends on the same item type, through
 * refusesRow() and isSelectable(). The search page takes the finished cell view and sets its title
 * again, while the category page leaves the choice to the Napster page's row().
 */
#include "ui/services/ZQQobuzBaseItemViewController.h"

#include "model/ZQRequestConstants.h"
#include "model/content/ZQMusicItem.h"
#include "model/sources/ZQCPMSource.h"
#include "model/util/ZQMusicItemHelper.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/widgets/ZQCustomImageTextCellView.h"
#include "ui/widgets/ZQScrollingTextView.h"

namespace {
// The comparison is exact, so "4" matches only "4"; a type such as "04" falls through to the later
// cases.
bool qobuzItemIs(const ZQMusicItem &item, QLatin1String type)
{
    return item.type() == type;
}

// Title (13 points, still) and a 13-point right text.
ZQServiceRow qobuzDescribedRow(const QString &cell, const ZQMusicItem &item, const QString &right)
{
    ZQServiceRow row;
    row.cell = cell;
    row.main = ZQServiceListItemViewController::shown(item.title());
    row.mainFont = true;
    row.right = ZQServiceListItemViewController::shown(right);
    row.rightFont = true;
    row.stopped = ZQServiceRow::Marquee::Main;
    return row;
}

QString qobuzAlbumAndArtist(const ZQMusicItem &item)
{
    // Both values go in with one arg() call, so a "%2" inside an album name stays as text and is
    // not replaced by the artist. The separator is there even when one side has no text.
    return QStringLiteral("%1 - %2").arg(ZQServiceListItemViewController::shown(item.album()),
                                         ZQServiceListItemViewController::shown(item.artist()));
}
} // namespace

// ---- base page

ZQQobuzBaseItemViewController::ZQQobuzBaseItemViewController(const QString &nibName, QObject *parent)
    : ZQServiceListItemViewController(nibName, parent)
{
    setClassName(QStringLiteral("ZQQobuzBaseItemViewController"));
}

QList<QLatin1String> ZQQobuzBaseItemViewController::cellIdentifiers() const
{
    return {kZQCategoryCell,
            kZQCategoryImageCell,
            kZQCategoryWithDescriptionCell,
            kZQItemWithDescriptionCell,
            kZQItemImageWithDescriptionCell,
            kZQItemImageWithDescriptionsCell,
            kZQItemWithNumberAndDescriptionsCell};
}

ZQServiceRow ZQQobuzBaseItemViewController::rowForItem(const ZQMusicItem &item, const ZQMusicItem *nowPlaying) const
{
    return row(item, nowPlaying);
}

QString ZQQobuzBaseItemViewController::menuKey() const
{
    return QStringLiteral("Play Station");
}

bool ZQQobuzBaseItemViewController::isSelectable(const ZQMusicItem &item)
{
    return !qobuzItemIs(item, kCPMMenuItemAlbumTag);
}

bool ZQQobuzBaseItemViewController::refusesRow(int row) const
{
    // The more row and text rows hold no item and may be selected.
    auto item = itemAtTableRow(row);
    return item && !isSelectable(*item);
}

ZQServiceRow ZQQobuzBaseItemViewController::row(const ZQMusicItem &item, const ZQMusicItem *nowPlaying)
{
    // The container test comes first, so type "11" reaches the album tag case only when the item
    // is not a container.
    if (item.isContainerType()) {
        if (qobuzItemIs(item, kCPMMenuItemAlbum) || qobuzItemIs(item, kCPMMenuItemPlaylist)) {
            ZQServiceRow row = qobuzDescribedRow(kZQCategoryWithDescriptionCell, item, item.artist());
            row.image = ZQServiceRow::Image::Thumbnail;
            return row;
        }
        return containerRow(kZQCategoryCell, item);
    }
    // This must stay ahead of the thumbnail test: an album tag with a picture address would
    // otherwise get the "album - artist" row and lose its track number.
    if (qobuzItemIs(item, kCPMMenuItemAlbumTag)) {
        ZQServiceRow row = qobuzDescribedRow(kZQItemImageWithDescriptionsCell, item, item.trackNumber());
        row.center = shown(item.artist());
        row.centerFont = true;
        row.image = ZQServiceRow::Image::Thumbnail;
        return row;
    }
    // From here on the type no longer matters and the filled-in fields decide. A playable with
    // both a thumbnail address and an album stops here, so the album test sees only items without
    // a picture address.
    if (!item.albumThumbnailResource().isEmpty()) {
        ZQServiceRow row = qobuzDescribedRow(kZQItemImageWithDescriptionCell, item, qobuzAlbumAndArtist(item));
        row.image = ZQServiceRow::Image::Thumbnail;
        return row;
    }
    if (!item.album().isEmpty())
        return qobuzDescribedRow(kZQItemWithDescriptionCell, item, qobuzAlbumAndArtist(item));
    // Left for a playable with neither a thumbnail address nor an album. The content id takes the
    // main text, so the title moves to the centre.
    ZQServiceRow row;
    row.cell = kZQItemWithNumberAndDescriptionsCell;
    row.main = shown(item.contentId());
    row.mainFont = true;
    row.center = shown(item.title());
    // An answer without a length gives none: no "00:00:00" that reads as a real one.
    row.right = item.length() > 0 ? shown(ZQMusicItemHelper::stringFromTimeInterval(item.length())) : QString();
    row.rightFont = true;
    row.stopped = ZQServiceRow::Marquee::All;
    row.image = ZQServiceRow::Image::Cached;
    row.playing = isPlayingItem(item, nowPlaying);
    return row;
}

// ---- search page

ZQQobuzSearchItemViewController::ZQQobuzSearchItemViewController(const QString &nibName, QObject *parent)
    : ZQQobuzBaseItemViewController(nibName, parent)
{
    setClassName(QStringLiteral("ZQQobuzSearchItemViewController"));
}

QWidget *ZQQobuzSearchItemViewController::tableViewViewForTableColumn(ZQSectionedTableView *table,
                                                                      const ZQTableColumn *column, int row)
{
    QWidget *view = ZQQobuzBaseItemViewController::tableViewViewForTableColumn(table, column, row);
    auto *cell = qobject_cast<ZQCustomImageTextCellView *>(view);
    auto item = itemAtIndex(row);
    // A row without an item, or a view of another kind, is returned as the base class made it.
    // Without a source the title is set with an empty search text.
    if (cell && cell->textView() && item) {
        auto cpm = cpmSource();
        // Matched literally, whatever the letter case.
        cell->textView()->setText(shown(item->title()), cpm ? cpm->searchQueryText() : QString());
    }
    return view;
}

// ---- category page

ZQQobuzCategoriesItemViewController::ZQQobuzCategoriesItemViewController(const QString &nibName, QObject *parent)
    : ZQServiceCategoriesItemViewController(nibName, parent)
{
    setClassName(QStringLiteral("ZQQobuzCategoriesItemViewController"));
}

// The now-playing item is not passed on, so these rows cannot depend on what is playing.
ZQServiceRow ZQQobuzCategoriesItemViewController::rowForItem(const ZQMusicItem &item, const ZQMusicItem *) const
{
    // The Napster page's rule: the family's with the menu-item codes.
    return ZQNapsterCategoriesItemViewController::row(item);
}
