#pragma once
// The search-result pages of the TuneIn, Deezer, MelOn and Rdio search stacks (ZQSearchResultsPage):
// each stack makes one for its root list and one for every list opened below it. The Rdio page
// also asks for the thumbnail of every row it draws, of rows the base already gave a picture too
// (the stored picture first, the delivered one when it comes). Main thread only.

#include "ui/services/ZQDeezerBaseItemViewController.h"
#include "ui/services/ZQRdioBaseItemViewController.h"
#include "ui/services/ZQSearchResultsPage.h"
#include "ui/services/ZQServiceAlbumsItemViewController.h"
#include "ui/services/ZQTuneInBaseItemViewController.h"

QM_SEARCH_RESULTS_PAGE(ZQTuneInSearchItemViewController, ZQTuneInBaseItemViewController)
QM_SEARCH_RESULTS_PAGE(ZQDeezerSearchItemViewController, ZQDeezerBaseItemViewController)
QM_SEARCH_RESULTS_PAGE(ZQMelOnSearchItemViewController, ZQMelOnBaseItemViewController)

class ZQRdioSearchItemViewController : public ZQSearchResultsPage<ZQRdioMusicBaseItemViewController>
{
public:
    explicit ZQRdioSearchItemViewController(const QString &nibName = QString(), QObject *parent = nullptr);
    ZQServiceRow rowForItem(const ZQMusicItem &item, const ZQMusicItem *nowPlaying) const override;
};
