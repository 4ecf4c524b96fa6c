#pragma once
// The Artists, Genres and Folders tabs: one list page each of the library's artists, genres or
// folders (every one of them, one 33-point row each, no widget per row), opened by a double-click
// or Return into the stack's songs page. Artists and folders take the search field (artists
// through the library's artist search, folders by a literal, case-insensitive "contains" over the
// listed names); genres take none. Each page's menu plays the container, plays it on another
// speaker or adds it to a playlist; rows drag out as music items. Artist names past 80 characters
// are shown cut; genre and folder names never. Main thread only.

#include "ui/library/ZQMyMacBrowseStackedViewController.h"

// The list page the three tabs share; the kind picks listing, search, row and menu titles.
class ZQMyMacContainerListItemViewController : public ZQDMSBaseSongsViewController,
                                               public ZQPageSelecting,
                                               public ZQSearchProtocol
{
    Q_OBJECT
public:
    explicit ZQMyMacContainerListItemViewController(ZQLibraryItemKind kind, QObject *parent = nullptr);
    ~ZQMyMacContainerListItemViewController() override;

    ZQLibraryItemKind kind() const { return m_kind; }

    // Every container of the kind; a stored search text is not applied.
    void didSelectItemViewController() override;
    void connectViews() override;
    QList<Column> tableColumns() const override;
    QString textForColumn(const QString &identifier, const ZQMusicItem &item) const override;
    QWidget *tableViewViewForTableColumn(ZQSectionedTableView *table, const ZQTableColumn *column, int row) override;
    std::shared_ptr<qm::ui::TableRowView> tableViewRowViewForRow(ZQSectionedTableView *table, int row) override;
    // No drops: the library's lists are not edited here.
    bool acceptDroppedItems(const ZQMusicItemList &, int) override { return false; }

    // ---- search: all three end in setSearchQueryKey
    void searchWithQuery(const QString &query) override;
    void clearSearchState() override;
    void refreshSearch() override;
    QString searchQueryKey() const { return m_searchQueryKey; }
    void setSearchQueryKey(const QString &text);

    // Opens the container at the selected row (a double-click or Return).
    void doubleClickRow(int itemIndex) override;
    void openSelectedContainer();

    // ---- menu: play the container, play it elsewhere, add to a playlist
    void loadMenu() override;
    void menuPlay() override;
    void menuSelectSpeaker(QAction *entry) override;

    // The row view's identifier: "kArtistsTableRow", "kSongTableRow" or "kFoldersTableRow".
    QString rowIdentifier() const;
    // The menu's first title: "Play Artist", "Play Genre" or "Play Folder".
    QString playTitle() const;

    void setDelegate(ZQStackedViewController *stack) { m_delegate = stack; }

private:
    ZQLibraryItemKind m_kind;
    QString m_searchQueryKey;
    QPointer<ZQStackedViewController> m_delegate;
};

class ZQMyMacArtistsListItemViewController : public ZQMyMacContainerListItemViewController
{
    Q_OBJECT
public:
    explicit ZQMyMacArtistsListItemViewController(QObject *parent = nullptr)
        : ZQMyMacContainerListItemViewController(ZQLibraryItemKind::Artist, parent)
    {
    }
};

class ZQMyPcGenresListItemViewController : public ZQMyMacContainerListItemViewController
{
    Q_OBJECT
public:
    explicit ZQMyPcGenresListItemViewController(QObject *parent = nullptr)
        : ZQMyMacContainerListItemViewController(ZQLibraryItemKind::Genre, parent)
    {
    }
};

class ZQMyMacFoldersListItemViewController : public ZQMyMacContainerListItemViewController
{
    Q_OBJECT
public:
    explicit ZQMyMacFoldersListItemViewController(QObject *parent = nullptr)
        : ZQMyMacContainerListItemViewController(ZQLibraryItemKind::Folder, parent)
    {
    }
};

class ZQMyMacArtistsStackedViewController : public ZQMyMacBrowseStackedViewController
{
    Q_OBJECT
public:
    explicit ZQMyMacArtistsStackedViewController(QObject *parent = nullptr);
    std::shared_ptr<ZQMyMacContainerListItemViewController> artistsList() const;
    std::shared_ptr<ZQMyMacAlbumSongsListViewController> albumSongsList() const { return songsPage(); }

protected:
    std::shared_ptr<ZQItemViewController> makeListPage() override;
    void prepareSongsPage(ZQMyMacAlbumSongsListViewController &page,
                          const std::shared_ptr<ZQMusicItem> &container) override;
};

class ZQMyMacGenresStackedViewController : public ZQMyMacBrowseStackedViewController
{
    Q_OBJECT
public:
    explicit ZQMyMacGenresStackedViewController(QObject *parent = nullptr);
    std::shared_ptr<ZQMyMacContainerListItemViewController> genresList() const;
    std::shared_ptr<ZQMyMacAlbumSongsListViewController> genreSongsList() const { return songsPage(); }

protected:
    std::shared_ptr<ZQItemViewController> makeListPage() override;
    // Neither page takes a search: no search field on this tab.
    bool listTakesSearch() const override { return false; }
};

class ZQMyMacFoldersStackedViewController : public ZQMyMacBrowseStackedViewController
{
    Q_OBJECT
public:
    explicit ZQMyMacFoldersStackedViewController(QObject *parent = nullptr);
    std::shared_ptr<ZQMyMacContainerListItemViewController> artistsList() const;
    std::shared_ptr<ZQMyMacAlbumSongsListViewController> albumSongsList() const { return songsPage(); }

protected:
    std::shared_ptr<ZQItemViewController> makeListPage() override;
};
