/*
 * Turns Pandora items into list rows: a container gets a title row, any other item a still picture
 * row. The member rowForItem() forwards to the static row(), so a subclass can take the common row
 * and change one field of it, as the search results do with the picture.
 */
#include "ui/services/ZQPandoraBaseItemViewController.h"

#include "model/content/ZQMusicItem.h"
#include "ui/services/ZQBrowsingConstants.h"

ZQPandoraBaseItemViewController::ZQPandoraBaseItemViewController(const QString &nibName, QObject *parent)
    : ZQSectionedListItemViewController(nibName, parent)
{
    setClassName(QStringLiteral("ZQPandoraBaseItemViewController"));
}

QList<QLatin1String> ZQPandoraBaseItemViewController::cellIdentifiers() const
{
    return {kZQCategoryCell, kZQItemImageCell, kZQItemAttributeCell, kZQItemImageNAttributeCell};
}

ZQServiceRow ZQPandoraBaseItemViewController::rowForItem(const ZQMusicItem &item, const ZQMusicItem *nowPlaying) const
{
    return row(item, nowPlaying);
}

ZQServiceRow ZQPandoraBaseItemViewController::row(const ZQMusicItem &item, const ZQMusicItem *nowPlaying)
{
    if (item.isContainerType())
        return containerRow(kZQCategoryCell, item);
    // Containers have returned above; sharedItem() decides here between the plain picture cell and
    // the attribute one.
    ZQServiceRow station = playableRow(item.sharedItem() ? kZQItemImageNAttributeCell : kZQItemImageCell, item, nowPlaying);
    station.rightFont = false;
    station.image = ZQServiceRow::Image::Cached;
    return station;
}

ZQSectionDictionary ZQPandoraBaseItemViewController::sectionsForList(const QVariantList &) const
{
    return {};
}
