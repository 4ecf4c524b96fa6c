/*
 * Moves between the tab's three pages by pushing and popping them on the inherited stack, with
 * this object as the delegate that hears their choices and back buttons. The type page and the
 * playlist page are made once in loadView and reused. A song list is made anew for each opened
 * playlist and stays in m_songList after it is popped, until the next one replaces it. What the
 * control bar offers and does depends on the page on top.
 */
#include "ui/library/ZQPlaylistsStackedViewController.h"

#include "model/content/ZQPlaylist.h"
#include "platform/Resources.h"
#include "ui/library/ZQUICPlaybackMenuManager.h"

#include <QLabel>

ZQPlaylistsStackedViewController::ZQPlaylistsStackedViewController(QObject *parent)
    : ZQLocalSourceStackedViewController(parent)
{
    setTitle(qm::localized("COM_TV_SID_PLAYLIST_KR_BLANK"));
}

ZQPlaylistsStackedViewController::~ZQPlaylistsStackedViewController()
{
    // The pages' delegates are this stack: they go first.
    for (const auto &page : {std::static_pointer_cast<ZQItemViewController>(m_songList),
                             std::static_pointer_cast<ZQItemViewController>(m_playlistsPage),
                             std::static_pointer_cast<ZQItemViewController>(m_typePage)})
        if (page && page->view())
            page->view()->setParent(nullptr);
    // The accessors hand out shared pointers, so a page can outlive this stack; without its
    // delegate it cannot call a destroyed object.
    if (m_songList)
        m_songList->setDelegate(nullptr);
    if (m_playlistsPage)
        m_playlistsPage->setBackDelegate(nullptr);
    if (m_typePage)
        m_typePage->setDelegate(nullptr);
    setViewControllers({});
}

void ZQPlaylistsStackedViewController::loadView()
{
    ZQLocalSourceStackedViewController::loadView();
    m_typePage = std::make_shared<ZQPlaylistTypeViewController>();
    m_typePage->setParentViewController(this);
    m_typePage->loadViewIfNeeded();
    m_typePage->setDelegate(this);
    m_playlistsPage = std::make_shared<ZQPlaylistItemViewController>();
    m_playlistsPage->setParentViewController(this);
    m_playlistsPage->loadViewIfNeeded();
    // Pushed last, when both pages exist: didSelectPlaylistType uses m_playlistsPage without
    // testing it.
    pushItemViewController(m_typePage);
}

void ZQPlaylistsStackedViewController::didSelectPlaylistType(const QString &type)
{
    m_playlistsPage->setBackDelegate(this);
    // The label is set before the push, so the page comes up with the chosen type's name.
    m_playlistsPage->playlistTypeLabel()->setText(type);
    pushItemViewController(m_playlistsPage);
}

void ZQPlaylistsStackedViewController::showSongListForPlaylist(ZQPlaylistItemViewController *,
                                                               const std::shared_ptr<ZQPlaylist> &playlist)
{
    if (!playlist)
        return;
    m_songList = std::make_shared<ZQPlaylistSongListViewController>(playlist);
    m_songList->setParentViewController(this);
    m_songList->setDelegate(this);
    m_songList->backButtonText()->setText(playlist->name());
    pushItemViewController(m_songList);
}

void ZQPlaylistsStackedViewController::playlistItemDidClickBackButton()
{
    popItemViewController();
    focusTopPage();
}

void ZQPlaylistsStackedViewController::songListControllerDidPressBackButton(ZQPlaylistSongListViewController *)
{
    // Unlike the step back from the playlist page, this one also makes the uncovered page read its
    // rows again before it gets the focus. A page that is not a ZQPageSelecting is only shown.
    popItemViewController();
    if (auto *selecting = dynamic_cast<ZQPageSelecting *>(topViewController().get()))
        selecting->didSelectItemViewController();
    focusTopPage();
}

bool ZQPlaylistsStackedViewController::shouldShowSearchControls()
{
    return m_playlistsPage && topViewController() == m_playlistsPage;
}

bool ZQPlaylistsStackedViewController::shouldShowCreatePlaylist()
{
    // Before loadView has made the playlist page the answer is true, while
    // shouldShowSearchControls answers false.
    return !m_playlistsPage || topViewController() != m_playlistsPage;
}

ZQPlaylistSongListViewController *ZQPlaylistsStackedViewController::topSongList() const
{
    // Null when the top page is not a song list, which is how the bar's actions below come to do
    // nothing on the other pages.
    return dynamic_cast<ZQPlaylistSongListViewController *>(topViewController().get());
}

void ZQPlaylistsStackedViewController::didClickPlay()
{
    // Only the song list holds music items; the other pages' selections are playlists or types.
    ZQPlaylistSongListViewController *songs = topSongList();
    if (!songs || songs->selectedItems().isEmpty())
        return;
    // This overload takes no item kind and sends the short form of each song, ids without title or
    // artist.
    ZQUICPlaybackMenuManager::sharedInstance().playMusicItems(songs->selectedItems(), source());
}

void ZQPlaylistsStackedViewController::didClickAddToQueue()
{
    if (ZQPlaylistSongListViewController *songs = topSongList())
        songs->didClickAddToQueue();
}

void ZQPlaylistsStackedViewController::didClickRemove()
{
    if (ZQPlaylistSongListViewController *songs = topSongList())
        songs->didClickRemove();
}
