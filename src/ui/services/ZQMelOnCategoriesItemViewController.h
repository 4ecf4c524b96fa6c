#pragma once
// The MelOn category page: the root list of every MelOn tab and each sub-list that is not a track
// list. Playlists ("7") and stations ("radio") show the image cell with the item's picture, albums
// the described cell with their artist and the delivered picture only, anything else the plain
// category cell. No menu, no playing mark; rows take the table's height. Main thread only.

#include "ui/services/ZQServiceCategoriesItemViewController.h"

class ZQMelOnCategoriesItemViewController : public ZQServiceCategoriesItemViewController
{
    Q_OBJECT
public:
    explicit ZQMelOnCategoriesItemViewController(const QString &nibName = QString(), QObject *parent = nullptr);
    ZQServiceRow rowForItem(const ZQMusicItem &item, const ZQMusicItem *nowPlaying) const override;
    static ZQServiceRow row(const ZQMusicItem &item);
};
