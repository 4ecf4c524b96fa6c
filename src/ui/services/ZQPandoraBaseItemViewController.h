#pragma once
// The Pandora list page: the genre list of the Create Station tab (used as it is, so its class
// name stays "ZQPandoraBaseItemViewController", which the stack's back compares), and the base of
// the station list, the search results and a genre's stations. 33-point rows: a container shows
// its title ("ZQCategoryCell"), any other item its picture and title ("ZQItemImageCell", or
// "ZQItemImageNAttributeCell" with the shared mark for a shared station), still, in the 13-point
// system font, with the playing mark of the selected speaker's item. The picture is the item's
// own at once, then the one the image cache delivers for its address, kept on the item.
// No context menu. Main thread only.

#include "ui/services/ZQSectionedListItemViewController.h"

class ZQPandoraBaseItemViewController : public ZQSectionedListItemViewController
{
    Q_OBJECT
public:
    explicit ZQPandoraBaseItemViewController(const QString &nibName = QString(), QObject *parent = nullptr);

    QList<QLatin1String> cellIdentifiers() const override;
    ZQServiceRow rowForItem(const ZQMusicItem &item, const ZQMusicItem *nowPlaying) const override;
    // A plain list.
    ZQSectionDictionary sectionsForList(const QVariantList &items) const override;

    static ZQServiceRow row(const ZQMusicItem &item, const ZQMusicItem *nowPlaying);
};
