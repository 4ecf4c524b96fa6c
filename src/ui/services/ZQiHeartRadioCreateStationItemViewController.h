#pragma once
// iHeartRadio's create-station page, opened by the Discover tab for its "Create Station" list:
// a track-style table (check box, art, song, album, number, artist) of the current list, searched
// from the control bar. A row plays alone (or, for a create-station entry, creates the station);
// the ticked rows play together in the speaker's order of their content ids. Main thread only.

#include "ui/services/tracks/ZQCPMTracksItemViewController.h"

inline constexpr char kZQiHeartRadioCreateStationItemViewControllerNibName[] =
    "ZQiHeartRadioCreateStationItemViewController";

class ZQiHeartRadioCreateStationItemViewController : public ZQCPMTracksItemViewController
{
    Q_OBJECT
public:
    explicit ZQiHeartRadioCreateStationItemViewController(
        const QString &nibName = QString::fromLatin1(kZQiHeartRadioCreateStationItemViewControllerNibName),
        QObject *parent = nullptr);

    // A non-empty text is searched from the start with count 0; an empty one sends nothing.
    void didSearchWithText(const QString &text) override;
    // Only the keyboard focus moves to the page; the list and the ticks stay.
    void didCancelSearch() override;
    // The check-box header ticks all or none; a sortable column's header sorts the rows by it.
    void tableViewDidClickTableColumn(ZQSectionedTableView *table, const ZQTableColumn *column) override;
};
