/*
 * Chooses the table row for a JUKE item by its type string alone. rowForItem() drops the
 * now-playing item and hands over to the static row(), which can be called without a page.
 */
#include "ui/services/ZQJUKECategoriesItemViewController.h"

#include "model/content/ZQMusicItem.h"

ZQJUKECategoriesItemViewController::ZQJUKECategoriesItemViewController(const QString &nibName, QObject *parent)
    : ZQServiceCategoriesItemViewController(nibName, parent)
{
    setClassName(QStringLiteral("ZQJUKECategoriesItemViewController"));
}

ZQServiceRow ZQJUKECategoriesItemViewController::rowForItem(const ZQMusicItem &item, const ZQMusicItem *) const
{
    return row(item);
}

ZQServiceRow ZQJUKECategoriesItemViewController::row(const ZQMusicItem &item)
{
    const QString type = item.type();
    if (type == kCPMMenuItemPlaylist || type == kRadioMusicItemType)
        return imageRow(item);
    if (type == kAlbumsMusicItemType)
        return albumRow(item);
    // An empty or unknown type ends here too.
    return plainRow(item);
}
