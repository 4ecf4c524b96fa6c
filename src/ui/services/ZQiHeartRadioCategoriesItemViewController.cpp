/*
 * Chooses the row layout for each item in an iHeartRadio category list. The instance method only
 * forwards to the static row, because what is playing has no effect on these rows. Row layouts are
 * borrowed from the shared category page's static builders, with a bare title row as the fallback.
 */
#include "ui/services/ZQiHeartRadioCategoriesItemViewController.h"

#include "model/content/ZQMusicItem.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/services/ZQServiceCategoriesItemViewController.h"

ZQiHeartRadioCategoriesItemViewController::ZQiHeartRadioCategoriesItemViewController(const QString &nibName,
                                                                                     QObject *parent)
    : ZQServiceListItemViewController(nibName, parent)
{
    setClassName(QStringLiteral("ZQiHeartRadioCategoriesItemViewController"));
}

QList<QLatin1String> ZQiHeartRadioCategoriesItemViewController::cellIdentifiers() const
{
    return {kZQItemImageCell, kZQCategoryCell, kZQItemCell, kZQCategoryImageCell, kZQCategoryWithDescriptionCell};
}

ZQServiceRow ZQiHeartRadioCategoriesItemViewController::rowForItem(const ZQMusicItem &item, const ZQMusicItem *) const
{
    return row(item);
}

ZQServiceRow ZQiHeartRadioCategoriesItemViewController::row(const ZQMusicItem &item)
{
    const QString &type = item.type();
    if (type == kCPMMenuItemPlaylist || type == kArtistsMusicItemType)
        return ZQServiceCategoriesItemViewController::imageRow(item);
    if (type == kAlbumsMusicItemType)
        return ZQServiceCategoriesItemViewController::albumRow(item);
    if (type == kRadioMusicItemType)
        return ZQServiceCategoriesItemViewController::imageRow(item);
    // A create-station entry takes everything from imageRow and changes only the cell, which must
    // be one of those named in cellIdentifiers.
    if (type == kCPMMenuItemCreateStation) {
        ZQServiceRow row = ZQServiceCategoriesItemViewController::imageRow(item);
        row.cell = kZQItemImageCell;
        return row;
    }
    if (type == kGenresMusicItemType)
        return ZQServiceCategoriesItemViewController::plainRow(item);
    // Unknown types set just the cell and the title; the remaining fields keep the defaults of
    // ZQServiceRow, so no picture or artist is filled in here.
    ZQServiceRow row;
    row.cell = kZQItemCell;
    row.main = shown(item.title());
    return row;
}
