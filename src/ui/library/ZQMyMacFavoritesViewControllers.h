#pragma once
// The Favourites tab: the library's favourite songs (every one of them) in the song table. Its
// menu plays, plays on another speaker, adds to a playlist, adds to the queue and removes from
// the favourites; the control bar plays the ticked songs through the playback menu manager,
// queues them or removes them (Delete). The list is read again whenever the favourites change.
// No search field: the page takes no searches. Main thread only.

#include "ui/library/ZQDMSBaseSongsViewController.h"
#include "ui/library/ZQLocalSourceStackedViewController.h"

class ZQMyMacFavoritesItemViewController : public ZQDMSBaseSongsViewController, public ZQPageSelecting
{
    Q_OBJECT
public:
    explicit ZQMyMacFavoritesItemViewController(QObject *parent = nullptr);
    ~ZQMyMacFavoritesItemViewController() override;

    // Every favourite, no row ticked.
    void didSelectItemViewController() override;
    void connectViews() override;
    QList<Column> tableColumns() const override;
    void loadMenu() override;
    void loadNextMusicList() override {}
    bool shouldShowSearchControls() override { return false; }

    // ---- menu; each works on the ticked songs, or else the song at the selected row
    void menuPlay() override;
    void addToQueue();
    void removeFromFavorites();
    void menuSelectSpeaker(QAction *entry) override;

private:
    ZQMusicItemList menuSongs() const;
};

class ZQMyMacFavoritesStackedViewController : public ZQLocalSourceStackedViewController
{
    Q_OBJECT
public:
    explicit ZQMyMacFavoritesStackedViewController(QObject *parent = nullptr);

    std::shared_ptr<ZQMyMacFavoritesItemViewController> favoritesPage() const { return m_page; }
    bool shouldShowSearchControls() override { return false; }

    // Plays the ticked songs on the selected speaker through the playback menu manager, then
    // makes them its queue; nothing is posted (the manager sent them).
    void didClickPlay() override;
    void didClickAddToQueue() override;
    // Removes the ticked songs from the favourites; no toast.
    void didClickDelete() override;
    void updateItemsSelection();

protected:
    ZQControlPanelViewController::Buttons controlPanelButtons() const override
    {
        ZQControlPanelViewController::Buttons buttons(ZQControlPanelViewController::AllButtons);
        buttons.setFlag(ZQControlPanelViewController::Remove, false);
        return buttons;
    }
    void loadView() override;

private:
    std::shared_ptr<ZQMyMacFavoritesItemViewController> m_page;
};
