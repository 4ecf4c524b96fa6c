#pragma once
// The Bugs list page: the root list of every Bugs tab and the page of lists of containers.
// 33-point rows, 13-point texts, no menu:
// - an album container ("4"): title still, artist on the right, the item's picture (stored first);
// - any other container: the plain category cell, title still;
// - a playable: title, artist (empty when none), the stored picture then the image cache's at the
//   item's address, every text still, and the playing mark of the selected speaker's item.
// Main thread only.

#include "ui/services/ZQServiceListItemViewController.h"

class ZQBugsMusicBaseItemViewController : public ZQServiceListItemViewController
{
    Q_OBJECT
public:
    explicit ZQBugsMusicBaseItemViewController(const QString &nibName = QString(), QObject *parent = nullptr);

    QList<QLatin1String> cellIdentifiers() const override;
    ZQServiceRow rowForItem(const ZQMusicItem &item, const ZQMusicItem *nowPlaying) const override;

    static ZQServiceRow row(const ZQMusicItem &item, const ZQMusicItem *nowPlaying);
};
