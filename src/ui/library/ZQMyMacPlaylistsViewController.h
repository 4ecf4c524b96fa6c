#pragma once
// A list of the user's local playlists in one table, with what such a list offers: open a
// playlist in place as its song list, play one, delete the selected ones or all of them after a
// confirmation, create one and name it in place, and the "songs added" toast. It is the base of
// the add-to-playlist sheet, which reuses its table, rows and reaction to changes.
//
// Names typed in place follow ZQPlaylistNameRule. A confirmation deletes the playlists it showed,
// by identity. Main thread only.

#include "platform/NotificationCenter.h"
#include "ui/library/ZQCoverRequests.h"
#include "ui/library/ZQPlaylistSongListViewController.h"
#include "ui/services/ZQStackedViewController.h"
#include "ui/shell/ZQShellComponents.h"
#include "ui/widgets/tables/ZQCustomMenuTableView.h"

#include <QHash>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QPointer>

#include <memory>
#include <vector>

class ZQAddToPlaylistCell;
class ZQPlaylist;

class ZQMyMacPlaylistsViewController : public ZQShellComponent,
                                       public ZQTableViewDataSource,
                                       public ZQCustomMenuTableViewDelegate,
                                       public ZQPlaylistSongListViewControllerDelegate
{
    Q_OBJECT
public:
    using Playlists = QList<std::shared_ptr<ZQPlaylist>>;
    static constexpr qsizetype kNotFound = -1;
    static constexpr double kPlaylistsRowHeight = 40;

    explicit ZQMyMacPlaylistsViewController(QObject *parent = nullptr);
    ~ZQMyMacPlaylistsViewController() override;

    QString title() const;
    ZQCustomMenuTableView *tableView() const { return m_tableView; }
    QMenu *rowMenu() const { return m_rowMenu; }
    ZQPlaylistSongListViewController *songListController() const { return m_songListController.get(); }
    qsizetype currentRenamedPlaylistIndex() const { return m_currentRenamedPlaylistIndex; }
    QLineEdit *nameField() const { return m_nameField; }

    // The kept copy of the store's list; a fresh copy when none is kept.
    Playlists playlists();

    void createPlaylist();
    void clearAllPlaylists();
    void playPlaylist();
    void deletePlaylist();
    virtual void tableDeleteAction();
    virtual void tableDoubleClickAction();
    void songListControllerDidPressBackButton(ZQPlaylistSongListViewController *songList) override;
    // Ends in-place editing: a refused name keeps the old one and shows why.
    void textFieldDidReturn();
    void beginPlaylistRenameAtIndex(qsizetype index);
    void endPlaylistRename();
    // "%lu song added" for 1, "%lu songs added" otherwise, over the main window.
    static void showSongsAddedPopupWithCount(unsigned long count, QWidget *host);
    static QString songsAddedText(unsigned long count);

    int numberOfRowsInTableView(ZQSectionedTableView *table) override;
    QWidget *tableViewViewForTableColumn(ZQSectionedTableView *table, const ZQTableColumn *column, int row) override;
    std::optional<double> tableViewHeightOfRow(ZQSectionedTableView *table, int row) override;
    QMenu *tableViewMenuForRows(ZQSectionedTableView *table, const QList<int> &rows) override;

protected:
    // The row's cell filled with name, count and cover.
    ZQAddToPlaylistCell *fillCell(int row);
    // The list and any playlist changing; made once, at construction.
    void subscribeToNotifications();
    void playlistsListDidChange();
    void playlistDidChange(const qm::Notification &notification);
    // The view the list lives in (the table and, while open, the song list fill it).
    QWidget *listView() const { return m_listView; }

    std::vector<qm::ObserverToken> m_tokens;

private:
    void loadMenu();
    QImage coverFor(const std::shared_ptr<ZQPlaylist> &playlist);

    QPointer<QWidget> m_listView;
    QPointer<ZQCustomMenuTableView> m_tableView;
    QPointer<QMenu> m_rowMenu;
    QPointer<QLineEdit> m_nameField;
    ZQAddToPlaylistCell *m_cell = nullptr;
    std::shared_ptr<ZQPlaylistSongListViewController> m_songListController;
    std::optional<Playlists> m_playlists;
    qsizetype m_currentRenamedPlaylistIndex = kNotFound;
    QHash<const ZQPlaylist *, QString> m_defaultCovers;
    ZQCoverRequests m_covers;
};

// The sheet that picks the playlist a set of items goes to: rows that would add nothing are
// greyed and cannot be chosen; Delete removes nothing; Create makes "New playlist %u" and picks it.
class ZQAddToPlaylistSheetController : public ZQMyMacPlaylistsViewController, public ZQAddToPlaylistSheet
{
    Q_OBJECT
public:
    static constexpr double kSheetRowHeight = 32;

    explicit ZQAddToPlaylistSheetController(QObject *parent = nullptr);

    ZQMusicItemList musicItemsToAdd() const { return m_musicItemsToAdd; }
    void setMusicItemsToAdd(const ZQMusicItemList &items) override;
    QWidget *view() override { return ZQShellComponent::view(); }
    int selectedPlaylist() const override { return m_selectedPlaylist; }
    QPushButton *createButton() const { return m_createButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }

    // Whether row `row` would add at least one item.
    bool isRowEnabled(int row);
    void createPlaylistClicked();
    void cancelClicked();
    void tableDeleteAction() override {}
    void tableDoubleClickAction() override;
    void endSheet();

    QWidget *tableViewViewForTableColumn(ZQSectionedTableView *table, const ZQTableColumn *column, int row) override;
    std::optional<double> tableViewHeightOfRow(ZQSectionedTableView *table, int row) override { return kSheetRowHeight; }
    std::optional<bool> tableViewShouldSelectRow(ZQSectionedTableView *table, int row) override;
    QMenu *tableViewMenuForRows(ZQSectionedTableView *table, const QList<int> &rows) override { return nullptr; }

private:
    ZQMusicItemList m_musicItemsToAdd;
    int m_selectedPlaylist = -1;
    QPointer<QPushButton> m_createButton;
    QPointer<QPushButton> m_cancelButton;
};
