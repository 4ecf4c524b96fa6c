/*
 * Turns one music item into the row description that the Bugs list page draws. The page's virtual
 * hook only forwards to a static function, so the mapping depends on nothing but the item and the
 * playing item passed in.
 */
#include "ui/services/ZQBugsMusicBaseItemViewController.h"

#include "model/content/ZQMusicItem.h"
#include "ui/services/ZQBrowsingConstants.h"

ZQBugsMusicBaseItemViewController::ZQBugsMusicBaseItemViewController(const QString &nibName, QObject *parent)
    : ZQServiceListItemViewController(nibName, parent)
{
    setClassName(QStringLiteral("ZQBugsMusicBaseItemViewController"));
}

QList<QLatin1String> ZQBugsMusicBaseItemViewController::cellIdentifiers() const
{
    // These are the three identifiers row() puts in its results; keep the two in step when a cell
    // kind is added.
    return {kZQCategoryCell, kZQItemImageWithDescriptionCell, kZQCategoryWithDescriptionCell};
}

ZQServiceRow ZQBugsMusicBaseItemViewController::rowForItem(const ZQMusicItem &item, const ZQMusicItem *nowPlaying) const
{
    return row(item, nowPlaying);
}

ZQServiceRow ZQBugsMusicBaseItemViewController::row(const ZQMusicItem &item, const ZQMusicItem *nowPlaying)
{
    if (item.isContainerType()) {
        // Tested only inside the container branch: an album-typed item that is not a container
        // becomes a playable row. Containers ignore nowPlaying.
        if (item.type() == kCPMMenuItemAlbum) {
            ZQServiceRow row = containerRow(kZQCategoryWithDescriptionCell, item);
            row.right = shown(item.artist());
            row.rightFont = true;
            row.image = ZQServiceRow::Image::Thumbnail;
            return row;
        }
        return containerRow(kZQCategoryCell, item);
    }
    ZQServiceRow row = playableRow(kZQItemImageWithDescriptionCell, item, nowPlaying);
    row.right = shown(item.artist());
    // With no address the stored picture alone is shown.
    row.image = item.albumThumbnailResource().isEmpty() ? ZQServiceRow::Image::Stored : ZQServiceRow::Image::Cached;
    return row;
}
