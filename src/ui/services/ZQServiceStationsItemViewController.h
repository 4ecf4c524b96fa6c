#pragma once
// The station and library list pages: Wisp Music's Favorites and My Stations, SiriusXM's Channel,
// Favorites and Recent root lists, and Murfie's first list and the level below it. Rows are 33
// points high. Containers are category rows (title not scrolling, never marked as playing); items
// are item rows (every text still, the playing mark). The Wisp and Murfie pages play the selected
// row from a "Play Station" menu; the Wisp favourites page refuses every row; the Murfie pages log
// their row count. The SiriusXM Recent class and the two Wisp classes make their stack return to
// its root list 2 s after a list arrives over them (ZQCPMStackedViewController).

#include "ui/services/ZQServiceListItemViewController.h"

class ZQServiceStationsItemViewController : public ZQServiceListItemViewController
{
    Q_OBJECT
public:
    explicit ZQServiceStationsItemViewController(const QString &nibName = QString(), QObject *parent = nullptr);
};

// Containers: "album" described by the artist, "artist" the image cell, both with artwork (way A),
// others plain with "tunein_icon". Items: with an artist (an empty one too) title and artist;
// without, but with a track number and a list count, the list count as number and the title in
// the centre; otherwise the title alone. "Play Station". Every row refused.
class ZQWIspMusicFavoritesBaseItemViewController : public ZQServiceStationsItemViewController
{
    Q_OBJECT
public:
    explicit ZQWIspMusicFavoritesBaseItemViewController(const QString &nibName = QString(), QObject *parent = nullptr);
    QList<QLatin1String> cellIdentifiers() const override;
    ZQServiceRow rowForItem(const ZQMusicItem &item, const ZQMusicItem *nowPlaying) const override;
    QString menuKey() const override;
    bool refusesRow(int row) const override;
    static ZQServiceRow row(const ZQMusicItem &item, const ZQMusicItem *nowPlaying);
};

// As the favourites page; its rows can be selected.
class ZQWIspMusicMyStationsBaseItemViewController : public ZQWIspMusicFavoritesBaseItemViewController
{
    Q_OBJECT
public:
    explicit ZQWIspMusicMyStationsBaseItemViewController(const QString &nibName = QString(), QObject *parent = nullptr);
    bool refusesRow(int row) const override;
};

// Containers: "4" described by the artist with artwork, others the plain cell without picture.
// Items: title and artist with the thumbnail from the image cache (way B). No menu.
class ZQSiriusXMBaseItemViewController : public ZQServiceStationsItemViewController
{
    Q_OBJECT
public:
    explicit ZQSiriusXMBaseItemViewController(const QString &nibName = QString(), QObject *parent = nullptr);
    QList<QLatin1String> cellIdentifiers() const override;
    ZQServiceRow rowForItem(const ZQMusicItem &item, const ZQMusicItem *nowPlaying) const override;
    static ZQServiceRow row(const ZQMusicItem &item, const ZQMusicItem *nowPlaying);
};

// The same page on the Recent tab.
class ZQSiriusXMRecentBaseItemViewController : public ZQSiriusXMBaseItemViewController
{
    Q_OBJECT
public:
    explicit ZQSiriusXMRecentBaseItemViewController(const QString &nibName = QString(), QObject *parent = nullptr);
};

// The Murfie pages log "No of row %lu\n\n" whenever asked for their row count.
class ZQMurfieListItemViewController : public ZQServiceStationsItemViewController
{
    Q_OBJECT
public:
    using ZQServiceStationsItemViewController::ZQServiceStationsItemViewController;
    int numberOfRowsInTableView(ZQSectionedTableView *table) override;
    QString menuKey() const override;
};

// Containers: described by the artist with artwork, in the cell's own fonts, both texts still.
// Items: title and artist with the thumbnail from the image cache (way B). "Play Station".
class ZQMurfieHomeItemViewController : public ZQMurfieListItemViewController
{
    Q_OBJECT
public:
    explicit ZQMurfieHomeItemViewController(const QString &nibName = QString(), QObject *parent = nullptr);
    QList<QLatin1String> cellIdentifiers() const override;
    ZQServiceRow rowForItem(const ZQMusicItem &item, const ZQMusicItem *nowPlaying) const override;
    static ZQServiceRow row(const ZQMusicItem &item, const ZQMusicItem *nowPlaying);
};

// Containers: the image cell with "tunein_icon". Items: numbered by their content id plus one, the
// title in the centre, the artist on the right. "Play Station".
class ZQMurfieBaseItemViewController : public ZQMurfieListItemViewController
{
    Q_OBJECT
public:
    explicit ZQMurfieBaseItemViewController(const QString &nibName = QString(), QObject *parent = nullptr);
    QList<QLatin1String> cellIdentifiers() const override;
    ZQServiceRow rowForItem(const ZQMusicItem &item, const ZQMusicItem *nowPlaying) const override;
    static ZQServiceRow row(const ZQMusicItem &item, const ZQMusicItem *nowPlaying);
    // The number shown for a content id: its leading integer (0 when it has none) plus one, in 64
    // bits, so the largest 32-bit id still counts on.
    static QString numberForContentId(const QString &contentId);
};
