#pragma once
// The Albums tab: a grid of the library's albums (every one of them), narrowed by the search
// field to the albums whose name holds the text, and the songs page of the album opened by a
// double-click or Return. The grid's menu plays the album, plays it on another speaker or adds it
// to a playlist; tiles drag out as music items. Main thread only.

#include "ui/library/ZQMyMacBrowseStackedViewController.h"
#include "ui/widgets/ZQCustomCollectionView.h"

class ZQAlbumsCollectionView;

class ZQMyMacAlbumListItemViewController : public ZQDMSItemViewController,
                                           public ZQPageSelecting,
                                           public ZQSearchProtocol,
                                           public ZQCustomCollectionViewDelegate
{
    Q_OBJECT
public:
    explicit ZQMyMacAlbumListItemViewController(QObject *parent = nullptr);
    ~ZQMyMacAlbumListItemViewController() override;

    ZQAlbumsCollectionView *albumsGrid() const;
    QWidget *responderView() const override;

    // Every album; a stored search text is not applied.
    void didSelectItemViewController() override;
    void reloadContent(const QVariantList &items) override;
    // Every push connects the page again; the grid is wired once.
    void loadViewConnections() override;

    // ---- search: all three end in setSearchQueryKey
    void searchWithQuery(const QString &query) override;
    void clearSearchState() override;
    // Re-applies the text standing in the control bar's search field.
    void refreshSearch() override;
    QString searchQueryKey() const { return m_searchQueryKey; }
    void setSearchQueryKey(const QString &text);

    // ---- grid
    void zqCollectionViewDidDoubleClickItem(ZQCustomCollectionView *view, const ZQIndexSet &indexes) override;
    bool collectionViewWriteItemsAtIndexes(ZQCustomCollectionView *view, const ZQIndexSet &indexes,
                                           QMimeData *data) override;

    // ---- menu
    void loadMenu();
    void reloadMenuSpeakers() override;
    void menuPlay() override;
    void menuSelectSpeaker(QAction *entry) override;

    void setDelegate(ZQStackedViewController *stack) { m_delegate = stack; }

protected:
    void loadView() override;

private:
    void selectionDidChange();

    QString m_searchQueryKey;
    QPointer<ZQStackedViewController> m_delegate;
    bool m_connected = false;
};

class ZQMyMacAlbumsStackedViewController : public ZQMyMacBrowseStackedViewController
{
    Q_OBJECT
public:
    explicit ZQMyMacAlbumsStackedViewController(QObject *parent = nullptr);

    std::shared_ptr<ZQMyMacAlbumListItemViewController> albumList() const;
    std::shared_ptr<ZQMyMacAlbumSongsListViewController> albumSongsList() const { return songsPage(); }

protected:
    std::shared_ptr<ZQItemViewController> makeListPage() override;
    void prepareSongsPage(ZQMyMacAlbumSongsListViewController &page,
                                  const std::shared_ptr<ZQMusicItem> &container) override;
};
