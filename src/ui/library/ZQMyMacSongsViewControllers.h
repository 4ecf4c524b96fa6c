#pragma once
// The Songs tab: its stack, which answers the control bar, and its page, the table of every song
// of the library. Chosen songs replace or extend the selected speaker's queue, which is then
// announced; the queue panel of this computer's songs sends it. A queue past 360 songs is refused
// with a toast before anything changes (ZQQueueLimit). Main thread only.

#include "ui/library/ZQDMSBaseSongsViewController.h"
#include "ui/library/ZQLocalSourceStackedViewController.h"
#include "ui/library/ZQQueueLimit.h"

class ZQMyMacSongsItemViewController : public ZQDMSBaseSongsViewController, public ZQPageSelecting
{
    Q_OBJECT
public:
    explicit ZQMyMacSongsItemViewController(QObject *parent = nullptr);

    // Reloads the whole song list; the tab shown, the page pushed, the library refreshed.
    void didSelectItemViewController() override;
    QList<Column> tableColumns() const override;
    void loadMenu() override;
    void reloadMenuSpeakers() override;

    void menuPlay() override;
    void addToQueue();
    void menuaddToFavorites();
    void addToFavorites();
    void menuSelectSpeaker(QAction *entry) override;
    void loadNextMusicList() override {}

    QMenu *tableViewMenuForRows(ZQSectionedTableView *table, const QList<int> &rows) override;
    // The Songs tab's song cells: one text a column, never scrolling.
    ZQCustomImageTextCellView *makeTextCell() const override;
};

class ZQMyMacSongsStackedViewController : public ZQLocalSourceStackedViewController
{
    Q_OBJECT
public:
    explicit ZQMyMacSongsStackedViewController(QObject *parent = nullptr);

    void didClickPlay() override;
    void didClickAddToQueue() override;

protected:
    // Songs are not removed from the library here: no Delete or Remove.
    ZQControlPanelViewController::Buttons controlPanelButtons() const override
    {
        ZQControlPanelViewController::Buttons buttons(ZQControlPanelViewController::AllButtons);
        buttons.setFlag(ZQControlPanelViewController::Delete, false);
        buttons.setFlag(ZQControlPanelViewController::Remove, false);
        return buttons;
    }
    void loadView() override;
};
