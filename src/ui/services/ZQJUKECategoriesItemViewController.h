#pragma once
// Two JUKE list pages.
// - ZQJUKECategoriesItemViewController: the page the JUKE tabs show for empty lists, station lists
//   and lists of other types; the category family's cells and rows of the table's height, no menu:
//   playlists ("7") and stations ("radio") in the image cell with the stored picture at once and
//   the requested one when it comes (way A), albums in the described cell with the artist and only
//   the requested picture, anything else (artists too) the plain cell.
// - ZQJUKESearchItemViewController: the JUKE list page (ZQJUKEBaseItemViewController) whose titles
//   show the source's search text highlighted (ZQSearchResultsPage).
// Main thread only.

#include "ui/services/ZQSearchResultsPage.h"
#include "ui/services/ZQServiceAlbumsItemViewController.h"
#include "ui/services/ZQServiceCategoriesItemViewController.h"

class ZQJUKECategoriesItemViewController : public ZQServiceCategoriesItemViewController
{
    Q_OBJECT
public:
    explicit ZQJUKECategoriesItemViewController(const QString &nibName = QString(), QObject *parent = nullptr);
    ZQServiceRow rowForItem(const ZQMusicItem &item, const ZQMusicItem *nowPlaying) const override;
    static ZQServiceRow row(const ZQMusicItem &item);
};

QM_SEARCH_RESULTS_PAGE(ZQJUKESearchItemViewController, ZQJUKEBaseItemViewController)
