#pragma once
// The Qobuz list pages. The base page is the first page of every Qobuz tab and the page of
// container lists: 33-point rows, one cell per item type (first match wins):
// - container "4" or "7": title and artist, the picture asked of the item (way A);
// - any other container: the plain category cell;
// - album tag "11": title, artist in the centre, track number on the right, way A; such rows
//   cannot be selected, so they offer no menu and ignore double-clicks;
// - a playable with a thumbnail address: title and "album - artist", way A;
// - one with an album: title and "album - artist", no picture;
// - any other: content id, title in the centre, the length as "HH:mm:ss", the picture from the
//   image cache (way B) and the playing mark (the only Qobuz row that carries it).
// Its one command, "Play Station", plays the selected row. The search page draws the same rows
// and highlights the source's search text in the title. The category page draws the
// categories, radios, artists and albums of menu lists with the menu-item codes read too.
// Main thread only.

#include "ui/services/ZQServiceCategoriesItemViewController.h"
#include "ui/services/ZQServiceListItemViewController.h"

class ZQQobuzBaseItemViewController : public ZQServiceListItemViewController
{
    Q_OBJECT
public:
    explicit ZQQobuzBaseItemViewController(const QString &nibName = QString(), QObject *parent = nullptr);

    QList<QLatin1String> cellIdentifiers() const override;
    ZQServiceRow rowForItem(const ZQMusicItem &item, const ZQMusicItem *nowPlaying) const override;
    QString menuKey() const override;
    bool refusesRow(int row) const override;

    static ZQServiceRow row(const ZQMusicItem &item, const ZQMusicItem *nowPlaying);
    // Whether the user may select a row holding `item` (not an album tag, "11").
    static bool isSelectable(const ZQMusicItem &item);
};

class ZQQobuzSearchItemViewController : public ZQQobuzBaseItemViewController
{
    Q_OBJECT
public:
    explicit ZQQobuzSearchItemViewController(const QString &nibName = QString(), QObject *parent = nullptr);
    QWidget *tableViewViewForTableColumn(ZQSectionedTableView *table, const ZQTableColumn *column, int row) override;
};

// "7", "artist"/"3" and "radio"/"2" the image cell with the picture, "album"/"4" the described
// cell with the artist and the delivered picture only, any other the plain cell.
class ZQQobuzCategoriesItemViewController : public ZQServiceCategoriesItemViewController
{
    Q_OBJECT
public:
    explicit ZQQobuzCategoriesItemViewController(const QString &nibName = QString(), QObject *parent = nullptr);
    ZQServiceRow rowForItem(const ZQMusicItem &item, const ZQMusicItem *nowPlaying) const override;
};
