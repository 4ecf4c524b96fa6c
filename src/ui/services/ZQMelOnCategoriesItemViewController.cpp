/*
 * Chooses the row for a MelOn item from its type alone. rowForItem() ignores the now-playing item
 * and calls the static row(), so a caller holding just an item gets the same answer without a
 * page.
 */
#include "ui/services/ZQMelOnCategoriesItemViewController.h"

#include "model/content/ZQMusicItem.h"

ZQMelOnCategoriesItemViewController::ZQMelOnCategoriesItemViewController(const QString &nibName, QObject *parent)
    : ZQServiceCategoriesItemViewController(nibName, parent)
{
    setClassName(QStringLiteral("ZQMelOnCategoriesItemViewController"));
}

ZQServiceRow ZQMelOnCategoriesItemViewController::rowForItem(const ZQMusicItem &item, const ZQMusicItem *) const
{
    return row(item);
}

ZQServiceRow ZQMelOnCategoriesItemViewController::row(const ZQMusicItem &item)
{
    // Unlike the family's rule an artist is a plain row here.
    if (item.type() == kCPMMenuItemPlaylist || item.type() == kRadioMusicItemType)
        return imageRow(item);
    if (item.type() == kAlbumsMusicItemType)
        return albumRow(item);
    // A type that matches nothing, an empty one included, is plain too.
    return plainRow(item);
}
