#pragma once
// The add-songs window: the second step of creating a playlist from the playlist page. The user
// browses the computer's library by type (songs, albums, artists, genres, favourites) and ticks
// songs on a song page; OK stores a playlist of the given name with the songs ticked on the song
// page shown last, in the order they were ticked; Cancel stores nothing. Both clear the ticks,
// return to the first page, post kZQSongsToAddToPlaylistSelectedNotification and close.
//
// The item page (albums, artists or genres) searches by its own type: album names, artist names,
// or a literal, case-insensitive filter of the genres. Song pages list every song of their type.
// Main thread only.

#include "ui/library/ZQCoverRequests.h"
#include "ui/library/ZQDMSBaseSongsViewController.h"
#include "ui/library/ZQLocalSourceStackedViewController.h"
#include "ui/library/ZQPlaylistTypeViewController.h"
#include "ui/widgets/ZQWindow.h"

#include <QObject>
#include <QLabel>
#include <QPushButton>
#include <QPointer>
#include <QSet>

#include <memory>

class ZQCustomImageTextCellView;

class ZQSongsTypeViewControllerDelegate
{
public:
    virtual ~ZQSongsTypeViewControllerDelegate() = default;
    virtual void didSelectSongListType(const QString &type) = 0;
};

// The first page: the five content types.
class ZQSongsTypeViewController : public ZQTypeListViewController
{
    Q_OBJECT
public:
    explicit ZQSongsTypeViewController(QObject *parent = nullptr);

    ZQSongsTypeViewControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(ZQSongsTypeViewControllerDelegate *delegate) { m_delegate = delegate; }

    QStringList types() override;
    void typeChosen(const QString &type) override;

private:
    ZQSongsTypeViewControllerDelegate *m_delegate = nullptr;
    QStringList m_types;
};

class ZQSongsTypeItemViewController;

class ZQSongTypeItemViewControllerDelegate
{
public:
    virtual ~ZQSongTypeItemViewControllerDelegate() = default;
    virtual void showSongsOfItem(ZQSongsTypeItemViewController *sender, const std::shared_ptr<ZQMusicItem> &item) = 0;
    virtual void songTypeItemListControllerDidPressBackButton(ZQSongsTypeItemViewController *sender) = 0;
};

// The albums, artists or genres of the library.
class ZQSongsTypeItemViewController : public ZQDMSItemViewController,
                                      public ZQPageSelecting,
                                      public ZQSearchProtocol,
                                      public ZQTableViewDataSource,
                                      public ZQCustomMenuTableViewDelegate
{
    Q_OBJECT
public:
    static constexpr double kItemRowHeight = 33;
    static constexpr double kTextRowHeight = 16;

    explicit ZQSongsTypeItemViewController(QObject *parent = nullptr);
    ~ZQSongsTypeItemViewController() override;

    ZQSongTypeItemViewControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(ZQSongTypeItemViewControllerDelegate *delegate) { m_delegate = delegate; }
    QLabel *songTypeTitleText() const { return m_songTypeTitleText; }
    QString searchQueryKey() const { return m_searchQueryKey; }
    void setSearchQueryKey(const QString &key);

    void loadViewConnections() override;
    void didSelectItemViewController() override;
    QWidget *responderView() const override;
    bool shouldCheckReloadState() const override { return false; }
    void searchWithQuery(const QString &query) override { setSearchQueryKey(query); }
    void clearSearchState() override { setSearchQueryKey(QString()); }
    void refreshSearch() override;
    void selectItem();
    void backButtonClicked();

    int numberOfRowsInTableView(ZQSectionedTableView *table) override;
    QWidget *tableViewViewForTableColumn(ZQSectionedTableView *table, const ZQTableColumn *column, int row) override;
    std::shared_ptr<qm::ui::TableRowView> tableViewRowViewForRow(ZQSectionedTableView *table, int row) override;
    std::optional<double> tableViewHeightOfRow(ZQSectionedTableView *table, int row) override;
    void tableViewSelectionDidChange(ZQSectionedTableView *table) override;
    QMenu *tableViewMenuForRows(ZQSectionedTableView *table, const QList<int> &rows) override { return nullptr; }

protected:
    void loadView() override;

private:
    ZQSongTypeItemViewControllerDelegate *m_delegate = nullptr;
    QPointer<ZQCustomMenuTableView> m_table;
    QPointer<QLabel> m_songTypeTitleText;
    QPointer<QPushButton> m_backButton;
    ZQCustomImageTextCellView *m_cell = nullptr;
    QString m_searchQueryKey;
    ZQCoverRequests m_covers;
    bool m_connected = false;
};

class ZQAddSongsSongItemViewController;

class ZQAddSongSongItemViewControllerDelegate
{
public:
    virtual ~ZQAddSongSongItemViewControllerDelegate() = default;
    virtual void controllerDidPressBackButton(ZQAddSongsSongItemViewController *sender) = 0;
};

// The song table with check boxes.
class ZQAddSongsSongItemViewController : public ZQDMSBaseSongsViewController, public ZQPageSelecting
{
    Q_OBJECT
public:
    explicit ZQAddSongsSongItemViewController(QObject *parent = nullptr);

    QString parentItemType() const { return m_parentItemType; }
    void setParentItemType(const QString &type) { m_parentItemType = type; }
    QString parentContentID() const { return m_parentContentID; }
    void setParentContentID(const QString &id) { m_parentContentID = id; }
    QLabel *backItemText() const { return m_backItemText; }
    ZQAddSongSongItemViewControllerDelegate *backdelegate() const { return m_backdelegate; }
    void setBackdelegate(ZQAddSongSongItemViewControllerDelegate *delegate) { m_backdelegate = delegate; }

    void didSelectItemViewController() override;
    // The ticked songs, in the order they were ticked.
    void setSelectedItems(const ZQMusicItemList &items) override;
    // Stores a playlist of `name` with the ticked songs (none: an empty playlist).
    void createPlaylist(const QString &name);
    void resetSelection();
    void backButtonClicked();

    // The page has no menu, no double-click and no speaker submenu.
    void loadMenu() override {}
    void reloadMenuSpeakers() override {}
    void doubleClickRow(int itemIndex) override { Q_UNUSED(itemIndex); }
    void loadNextMusicList() override {}
    QList<Column> tableColumns() const override;

protected:
    void loadView() override;

private:
    QString m_parentItemType;
    QString m_parentContentID;
    QPointer<QLabel> m_backItemText;
    QPointer<QPushButton> m_backButton;
    ZQAddSongSongItemViewControllerDelegate *m_backdelegate = nullptr;
};

class ZQAddSongsStackedViewController : public ZQLocalSourceStackedViewController,
                                        public ZQSongsTypeViewControllerDelegate,
                                        public ZQSongTypeItemViewControllerDelegate,
                                        public ZQAddSongSongItemViewControllerDelegate
{
    Q_OBJECT
public:
    explicit ZQAddSongsStackedViewController(QObject *parent = nullptr);
    ~ZQAddSongsStackedViewController() override;

    std::shared_ptr<ZQSongsTypeViewController> songsTypeList() const { return m_typePage; }
    std::shared_ptr<ZQSongsTypeItemViewController> songsTypeItemList() const { return m_itemPage; }
    std::shared_ptr<ZQAddSongsSongItemViewController> songsItemList() const { return m_songPage; }

    void didSelectSongListType(const QString &type) override;
    void showSongsOfItem(ZQSongsTypeItemViewController *sender, const std::shared_ptr<ZQMusicItem> &item) override;
    void songTypeItemListControllerDidPressBackButton(ZQSongsTypeItemViewController *sender) override;
    void controllerDidPressBackButton(ZQAddSongsSongItemViewController *sender) override;

    void createPlaylistWithName(const QString &name);
    void resetSelection();
    // The search field shows over the item page only.
    bool shouldShowSearchControls() override;
    void didClickPlay() override {}
    void didClickAddToQueue() override {}

protected:
    void loadView() override;
    ZQControlPanelViewController::Buttons controlPanelButtons() const override
    {
        return ZQControlPanelViewController::Buttons(ZQControlPanelViewController::Search)
               | ZQControlPanelViewController::Refresh;
    }

private:
    std::shared_ptr<ZQSongsTypeViewController> m_typePage;
    std::shared_ptr<ZQSongsTypeItemViewController> m_itemPage;
    std::shared_ptr<ZQAddSongsSongItemViewController> m_songPage;
};

class ZQAddSongsToPlaylistController : public QObject
{
    Q_OBJECT
public:
    static constexpr int kAddSongsWindowWidth = 760;
    static constexpr int kAddSongsWindowHeight = 520;

    explicit ZQAddSongsToPlaylistController(QObject *parent = nullptr);
    ~ZQAddSongsToPlaylistController() override;

    QString playlistName() const { return m_playlistName; }
    void setPlaylistName(const QString &name) { m_playlistName = name; }
    ZQWindow *window() const { return m_window; }
    ZQAddSongsStackedViewController *addViewController() const { return m_stack.get(); }
    QLabel *windowTitle() const { return m_windowTitle; }
    QPushButton *okButton() const { return m_okButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }

    void showWindow();
    void okButtonAction();
    void closeWindow();

private:
    void finish();

    QString m_playlistName;
    QPointer<ZQWindow> m_window;
    QPointer<QLabel> m_windowTitle;
    QPointer<QPushButton> m_okButton;
    QPointer<QPushButton> m_cancelButton;
    std::shared_ptr<ZQAddSongsStackedViewController> m_stack;
};
