/*
 * Makes Rdio search rows ask for a thumbnail by changing the image of the row the base page has
 * finished; a row with an empty cell name is passed on unchanged.
 */
#include "ui/services/ZQSearchItemViewControllers.h"

ZQRdioSearchItemViewController::ZQRdioSearchItemViewController(const QString &nibName, QObject *parent)
    : ZQSearchResultsPage<ZQRdioMusicBaseItemViewController>(QStringLiteral("ZQRdioSearchItemViewController"), nibName,
                                                             parent)
{
}

ZQServiceRow ZQRdioSearchItemViewController::rowForItem(const ZQMusicItem &item, const ZQMusicItem *nowPlaying) const
{
    ZQServiceRow row = ZQRdioMusicBaseItemViewController::rowForItem(item, nowPlaying);
    if (!row.cell.isEmpty())
        row.image = ZQServiceRow::Image::Thumbnail;
    return row;
}
