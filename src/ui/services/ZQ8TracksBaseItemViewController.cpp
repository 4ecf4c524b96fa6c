/*
 * Turns each item of an 8tracks list into a table row, choosing the cell by the item's type and
 * whether it has a thumbnail address. The choice sits in a static function that uses no page
 * state, and the virtual rowForItem() only forwards to it.
 */
#include "ui/services/ZQ8TracksBaseItemViewController.h"

#include "model/content/ZQMusicItem.h"
#include "ui/services/ZQBrowsingConstants.h"

ZQ8TracksBaseItemViewController::ZQ8TracksBaseItemViewController(const QString &nibName, QObject *parent)
    : ZQServiceListItemViewController(nibName, parent)
{
    setClassName(QStringLiteral("ZQ8TracksBaseItemViewController"));
}

// These are the cells row() chooses from; keep the two in step.
QList<QLatin1String> ZQ8TracksBaseItemViewController::cellIdentifiers() const
{
    return {kZQCategoryCell, kZQItemCell, kZQItemImageWithDescriptionCell};
}

ZQServiceRow ZQ8TracksBaseItemViewController::rowForItem(const ZQMusicItem &item, const ZQMusicItem *nowPlaying) const
{
    return row(item, nowPlaying);
}

QString ZQ8TracksBaseItemViewController::menuKey() const
{
    return QStringLiteral("Play Station");
}

// A row without an item is not refused here.
bool ZQ8TracksBaseItemViewController::refusesRow(int row) const
{
    // The caption is no item to play or open.
    const auto item = itemAtTableRow(row);
    return item && item->type() == kTextMusicItemType;
}

// The order of tests matters: a container with a thumbnail address still gets the named icon,
// because its type is tested before the address.
ZQServiceRow ZQ8TracksBaseItemViewController::row(const ZQMusicItem &item, const ZQMusicItem *nowPlaying)
{
    if (item.type() == kTextMusicItemType)
        return {};
    if (item.isContainerType()) {
        ZQServiceRow container = containerRow(kZQCategoryCell, item);
        container.image = ZQServiceRow::Image::Named;
        container.imageName = QStringLiteral("tunein_icon");
        return container;
    }
    if (item.albumThumbnailResource().isEmpty())
        return playableRow(kZQItemCell, item, nowPlaying);
    ZQServiceRow described = playableRow(kZQItemImageWithDescriptionCell, item, nowPlaying);
    described.right = shown(item.artist());
    described.image = ZQServiceRow::Image::Cached;
    return described;
}
