#pragma once
// The 8tracks list page: the root list of the 8tracks Home and Explore tabs and the page of every
// container list opened there. 33-point rows; a text entry (Explore's "Play me some..." caption)
// gets no view and cannot be selected; a container the category cell with "tunein_icon" and its
// title still; any other item its title (still, 13 points) and the playing mark, with a thumbnail
// address in the described cell with the artist on the right (an empty text when it has none) and
// the picture from the image cache (way B, the stored picture first), without one in the plain
// item cell and no picture request. "Play Station" plays the selected row.
//
// It is also the base of the 8tracks and Murfie search pages, which highlight the source's search
// text in the titles (ZQSearchResultsPage). Main thread only.

#include "ui/services/ZQSearchResultsPage.h"
#include "ui/services/ZQServiceListItemViewController.h"

class ZQ8TracksBaseItemViewController : public ZQServiceListItemViewController
{
    Q_OBJECT
public:
    explicit ZQ8TracksBaseItemViewController(const QString &nibName = QString(), QObject *parent = nullptr);

    QList<QLatin1String> cellIdentifiers() const override;
    ZQServiceRow rowForItem(const ZQMusicItem &item, const ZQMusicItem *nowPlaying) const override;
    QString menuKey() const override;
    bool refusesRow(int row) const override;

    static ZQServiceRow row(const ZQMusicItem &item, const ZQMusicItem *nowPlaying);
};

QM_SEARCH_RESULTS_PAGE(ZQ8TracksSearchItemViewController, ZQ8TracksBaseItemViewController)
QM_SEARCH_RESULTS_PAGE(ZQMurfieSearchItemViewController, ZQ8TracksBaseItemViewController)
