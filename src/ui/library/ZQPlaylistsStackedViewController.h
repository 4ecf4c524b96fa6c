#pragma once
// The Playlists tab: a page stack over this computer's library with three levels, the type page
// (one row, the user's own playlists), the playlist page and the song list of one playlist. The
// back button of each page returns one level and gives the keyboard focus to the page below. The
// control bar's search shows only over the playlist page; its Play plays the song list's chosen
// songs as a playlist on the selected speaker; Add to queue and Remove go to the song list.
// Main thread only.

#include "ui/library/ZQLocalSourceStackedViewController.h"
#include "ui/library/ZQPlaylistItemViewController.h"
#include "ui/library/ZQPlaylistSongListViewController.h"
#include "ui/library/ZQPlaylistTypeViewController.h"

#include <memory>

class ZQPlaylistsStackedViewController : public ZQLocalSourceStackedViewController,
                                         public ZQPlaylistTypeViewControllerDelegate,
                                         public ZQPlaylistItemViewControllerDelegate,
                                         public ZQPlaylistSongListViewControllerDelegate
{
    Q_OBJECT
public:
    explicit ZQPlaylistsStackedViewController(QObject *parent = nullptr);
    ~ZQPlaylistsStackedViewController() override;

    std::shared_ptr<ZQPlaylistTypeViewController> playlistTypeSelectionView() const { return m_typePage; }
    std::shared_ptr<ZQPlaylistItemViewController> playlistsView() const { return m_playlistsPage; }
    std::shared_ptr<ZQPlaylistSongListViewController> playlistSongsList() const { return m_songList; }

    void didSelectPlaylistType(const QString &type) override;
    void showSongListForPlaylist(ZQPlaylistItemViewController *sender, const std::shared_ptr<ZQPlaylist> &playlist) override;
    void playlistItemDidClickBackButton() override;
    void songListControllerDidPressBackButton(ZQPlaylistSongListViewController *songList) override;

    bool shouldShowSearchControls() override;
    // The playlist page has its own Create playlist: the bar's is not shown beside it.
    bool shouldShowCreatePlaylist() override;
    void didClickPlay() override;
    void didClickAddToQueue() override;
    void didClickRemove() override;

protected:
    void loadView() override;
    // No Delete: playlists are deleted from their page's menu.
    ZQControlPanelViewController::Buttons controlPanelButtons() const override
    {
        ZQControlPanelViewController::Buttons buttons(ZQControlPanelViewController::AllButtons);
        buttons.setFlag(ZQControlPanelViewController::Delete, false);
        return buttons;
    }

private:
    ZQPlaylistSongListViewController *topSongList() const;

    std::shared_ptr<ZQPlaylistTypeViewController> m_typePage;
    std::shared_ptr<ZQPlaylistItemViewController> m_playlistsPage;
    std::shared_ptr<ZQPlaylistSongListViewController> m_songList;
};
