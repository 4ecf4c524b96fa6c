#pragma once
// A service-neutral page for category lists: one row per entry with its title; an image for
// stations and, with the MelOn or Napster source selected on the selected speaker, images for
// playlists and albums and the artist under an album. No context menu, no sections, no playing
// mark; rows keep the table's own height. The source class is read for every row.
//
// A picture that arrives later is stored on its item and repaints the row showing that item now.
// Each item's picture is asked for once per list, after the paint that needed it.

#include "ui/services/ZQCPMItemViewController.h"

class ZQCPMSource;

class ZQCPMCategoriesItemViewController : public ZQCPMItemViewController
{
    Q_OBJECT
public:
    using ZQCPMItemViewController::ZQCPMItemViewController;

    void loadViewConnections() override;
    QWidget *tableViewViewForTableColumn(ZQSectionedTableView *table, const ZQTableColumn *column, int row) override;

    // The cell an entry gets with `source` as the selected service; empty for none.
    static QString cellIdentifierForItem(const std::shared_ptr<ZQMusicItem> &item,
                                         const std::shared_ptr<ZQCPMSource> &source);
    // Whether the entry shows its artist on the right.
    static bool showsArtist(const std::shared_ptr<ZQMusicItem> &item, const std::shared_ptr<ZQCPMSource> &source);
    // How often a picture was asked for.
    int imageRequests() const { return thumbnailRequests(); }
};
