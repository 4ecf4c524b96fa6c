#pragma once
// The list page of the TuneIn Browse tab (root menu and every category, show or station list) and
// the reference member of the service list pages: 33-point rows, one cell per row chosen by the
// kind of item (text value: none; container: "ZQCategoryCell"; playable with a picture address:
// "ZQItemImageWithDescriptionCell" with the artist on the right; other playable: "ZQItemCell"), a
// "Play Station" context menu built when row 0 of a playable list is drawn, pictures through the
// image cache and the playing mark. Titles are plain text in the 13-point system font.
//
// A picture that arrives later is stored on its item and repaints the row showing that item now
// (none when the list has moved on). Each item's picture is asked for once per list, after the
// paint that needed it. Main thread only.

#include "ui/services/ZQCPMItemViewController.h"

class ZQTuneInBaseItemViewController : public ZQCPMItemViewController
{
    Q_OBJECT
public:
    static constexpr double kTuneInStationsRowHeight = 33.0;
    static constexpr double kTextPointSize = 13.0;

    explicit ZQTuneInBaseItemViewController(const QString &nibName = QString(), QObject *parent = nullptr);

    void loadViewConnections() override;
    std::optional<double> tableViewHeightOfRow(ZQSectionedTableView *table, int row) override;
    QWidget *tableViewViewForTableColumn(ZQSectionedTableView *table, const ZQTableColumn *column, int row) override;
    void loadMenu();
    void menuPlay();

    // The cell identifier a list element gets; empty for none.
    static QString cellIdentifierForItem(const std::shared_ptr<ZQMusicItem> &item);
    // How often a picture was asked for (tests: none without an address).
    int imageRequests() const { return thumbnailRequests(); }

protected:
    // The title text as drawn (the search page marks the query in it).
    virtual void fillTitle(class ZQCustomImageTextCellView *cell, const std::shared_ptr<ZQMusicItem> &item);
    bool isPlayingItem(const std::shared_ptr<ZQMusicItem> &item) const;
};
