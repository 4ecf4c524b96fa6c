#pragma once
// The browse pattern of the library's Albums, Artists, Genres and Folders tabs: a stack holding
// the tab's list page and, while a container is open, the songs page above it
// (ZQMyMacAlbumSongsListViewController, one per stack, reused for every container). The control
// bar's Play and Add to queue act on the top page's selection, containers taken as their songs.
//
// Queue roads (ZQMyMacQueueRoads): replacing the selected speaker's queue posts
// kZQThisMacQueuelistSongsAddedForPlayNotification, growing it
// kZQThisMacQueuelistSongsAddedToQueueNotification; the queue panel then sends it. Each road asks
// the one queue limit with the queue it would send: past it the limit's toast, nothing changed or
// posted. Main thread only.

#include "ui/library/ZQDMSBaseSongsViewController.h"
#include "ui/library/ZQLocalSourceStackedViewController.h"
#include "ui/library/ZQUICPlaybackMenuManager.h"
#include "ui/widgets/ZQCustomColorView.h"

#include <QPointer>

#include <memory>

class QLabel;
class QPushButton;

namespace ZQMyMacQueueRoads {
// Songs as they are, library containers as their songs (containers of `kind`, or of the kind
// their type names), in order.
ZQMusicItemList songsOf(const ZQMusicItemList &items, ZQLibraryItemKind kind);
// Replaces the selected speaker's queue by `songs` and posts the play notification with `object`.
// False when refused: no speaker that can play this computer's songs (told), or past the limit
// (toast over `host`'s window).
bool replaceQueueAndPlay(const ZQMusicItemList &songs, const std::shared_ptr<void> &object, QWidget *host);
// Appends `songs` (equal ones once), posts the added notification with `object` and shows the
// added toast over `host`'s window. False when refused, as above, or with nothing to add.
bool addToQueue(const ZQMusicItemList &songs, const std::shared_ptr<void> &object, QWidget *host);
// A name shown cut: past `limit` characters its first `limit` followed by "..."; a character
// made of two code units is never split.
QString cutName(const QString &name, int limit = 80);
} // namespace ZQMyMacQueueRoads

// The songs of one album, artist, genre or folder, with a back control above them and, for
// albums, a header of cover, title and artist.
class ZQMyMacAlbumSongsListViewController : public ZQDMSBaseSongsViewController, public ZQPageSelecting
{
    Q_OBJECT
public:
    explicit ZQMyMacAlbumSongsListViewController(QObject *parent = nullptr);
    ~ZQMyMacAlbumSongsListViewController() override;

    // Lists the songs under contentKey, every page of them.
    void didSelectItemViewController() override;
    void connectViews() override;
    void loadMenu() override;
    void loadNextMusicList() override {}
    QList<Column> tableColumns() const override;
    // The back control: the stack pops this page, then every song is deselected.
    void back();
    // Not answering searches: the stacks show no search field over this page.
    bool shouldShowSearchControls() override { return false; }

    QLabel *albumTitle() const { return m_albumTitle; }
    QLabel *artistName() const { return m_artistName; }
    QLabel *albumArt() const { return m_albumArt; }
    QPushButton *backButtonTitle() const { return m_back; }
    ZQCustomColorView *topBarView() const { return m_topBar; }
    // The album header (cover, title, artist) is shown for albums only.
    void setHeaderShown(bool shown);
    void setBackTitle(const QString &title);

    // The kind of container contentKey names.
    ZQLibraryItemKind containerKind() const { return m_containerKind; }
    void setContainerKind(ZQLibraryItemKind kind) { m_containerKind = kind; }

    // The stack the page belongs to (not owning).
    void setDelegate(ZQStackedViewController *stack) { m_delegate = stack; }

protected:
    QWidget *loadTopBarView() override;

private:
    ZQLibraryItemKind m_containerKind = ZQLibraryItemKind::Album;
    QPointer<ZQStackedViewController> m_delegate;
    QPointer<ZQCustomColorView> m_topBar;
    QPointer<QPushButton> m_back;
    QPointer<QLabel> m_albumTitle;
    QPointer<QLabel> m_artistName;
    QPointer<QLabel> m_albumArt;
    QPointer<QWidget> m_header;
};

// The stack of one browse tab: [list] or [list, songs page].
class ZQMyMacBrowseStackedViewController : public ZQLocalSourceStackedViewController
{
    Q_OBJECT
public:
    explicit ZQMyMacBrowseStackedViewController(ZQLibraryItemKind kind, QObject *parent = nullptr);
    ~ZQMyMacBrowseStackedViewController() override;

    ZQLibraryItemKind kind() const { return m_kind; }
    std::shared_ptr<ZQItemViewController> listPage() const { return m_listPage; }
    std::shared_ptr<ZQMyMacAlbumSongsListViewController> songsPage() const { return m_songsPage; }

    // Opens a container: the songs page lists its songs.
    void showSubControllerWithItem(ZQItemViewController *sender, const std::shared_ptr<ZQMusicItem> &item) override;
    // Search controls stand while the list page is on top and the list takes searches.
    bool shouldShowSearchControls() override;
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
    // The tab's list page; made once, in loadView.
    virtual std::shared_ptr<ZQItemViewController> makeListPage() = 0;
    // What the songs page shows of the container before it is pushed (titles, cover).
    virtual void prepareSongsPage(ZQMyMacAlbumSongsListViewController &page,
                                  const std::shared_ptr<ZQMusicItem> &container);
    // Whether the list page answers searches.
    virtual bool listTakesSearch() const { return true; }

private:
    ZQLibraryItemKind m_kind;
    std::shared_ptr<ZQItemViewController> m_listPage;
    std::shared_ptr<ZQMyMacAlbumSongsListViewController> m_songsPage;
};
