#pragma once
// The iHeartRadio list page of the "Discover" tab: its root list and the lists of its containers.
// 33-point rows; "COM_SID_PLAY" plays the right-clicked row's item (a create-station item creates
// its station).
//
// When some item is in the talk-radio (7) or the music-and-entertainment (8) category the list is
// shown in sections: every other item first under no heading, then "Talk Radio" and
// "Music & Entertainment", each only when it has items; otherwise a plain list.
//
// Cells: genres with their picture (the item's thumbnail request), other containers plain, a
// "text" entry as a plain title that cannot be selected, opened or played (the other rows keep
// their selection highlight), any other item with its picture (stored, then from the cache) and
// its artist, still and with the playing mark of the selected speaker's item.
// Main thread only.

#include "ui/services/ZQSectionedListItemViewController.h"

class ZQiHeartRadioBaseItemViewController : public ZQSectionedListItemViewController
{
    Q_OBJECT
public:
    explicit ZQiHeartRadioBaseItemViewController(const QString &nibName = QString(), QObject *parent = nullptr);

    QList<QLatin1String> cellIdentifiers() const override;
    QString menuKey() const override { return QStringLiteral("COM_SID_PLAY"); }
    ZQServiceRow rowForItem(const ZQMusicItem &item, const ZQMusicItem *nowPlaying) const override;
    ZQSectionDictionary sectionsForList(const QVariantList &items) const override { return sectionsForItems(items); }
    bool refusesRow(int row) const override;

    static ZQServiceRow row(const ZQMusicItem &item, const ZQMusicItem *nowPlaying);
    static ZQSectionDictionary sectionsForItems(const QVariantList &items);
};
