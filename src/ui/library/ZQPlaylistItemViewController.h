#pragma once
// The playlist page of the Playlists tab: the user's local playlists, one row each (cover, name,
// number of songs), with create (a name pop-up, then the add-songs window), rename, delete after
// a confirmation, play and drag. While none is stored the table is hidden and two texts invite
// the user to make one. The search field of the control bar narrows the rows by name (literal,
// case-insensitive). Its observers are registered once; every push re-reads the store.
//
// Names follow ZQPlaylistNameRule in both pop-ups. A confirmation deletes the very playlists it
// was asked for (by identity), whatever moved meanwhile. Play replaces the selected speaker's
// queue through the queue limit and announces kZQThisMacQueuelistSongsAddedForPlayNotification.
// Main thread only.

#include "platform/NotificationCenter.h"
#include "ui/library/ZQCoverRequests.h"
#include "ui/library/ZQDMSItemViewController.h"
#include "ui/platform/ModalRunner.h"
#include "ui/widgets/tables/ZQCustomMenuTableView.h"

#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>

#include <memory>
#include <vector>

class ZQAddSongsToPlaylistController;
class ZQMiniPopupController;
class ZQPlaylist;
class ZQPlaylistItemViewController;
class ZQPlaylistsCell;

class ZQPlaylistItemViewControllerDelegate
{
public:
    virtual ~ZQPlaylistItemViewControllerDelegate() = default;
    // Open `playlist`'s song list.
    virtual void showSongListForPlaylist(ZQPlaylistItemViewController *sender, const std::shared_ptr<ZQPlaylist> &playlist) = 0;
    virtual void playlistItemDidClickBackButton() = 0;
};

class ZQPlaylistItemViewController : public ZQDMSItemViewController,
                                     public ZQPageSelecting,
                                     public ZQSearchProtocol,
                                     public ZQTableViewDataSource,
                                     public ZQCustomMenuTableViewDelegate
{
    Q_OBJECT
public:
    using Playlists = QList<std::shared_ptr<ZQPlaylist>>;
    static constexpr double kPlaylistRowHeight = 40;
    static constexpr double kPlaylistTextRowHeight = 16;
    enum MenuEntry { Play = 0, Delete = 1, EditName = 2 };
    enum class NamePopup { None, Create, Rename };

    explicit ZQPlaylistItemViewController(QObject *parent = nullptr);
    ~ZQPlaylistItemViewController() override;

    ZQPlaylistItemViewControllerDelegate *backDelegate() const { return m_backDelegate; }
    void setBackDelegate(ZQPlaylistItemViewControllerDelegate *delegate) { m_backDelegate = delegate; }

    QLabel *playlistTypeLabel() const { return m_playlistTypeLabel; }
    QPushButton *createPlaylistButton() const { return m_createPlaylistButton; }
    QWidget *tableContentView() const { return m_tableContentView; }
    QLabel *createplaylisttext() const { return m_createplaylisttext; }
    QLabel *createplaylistdetailtext() const { return m_createplaylistdetailtext; }
    QLineEdit *playlistNameTextField() const { return m_playlistNameTextField; }
    QPushButton *createPlaylistOkButton() const { return m_createOk; }
    QPushButton *createPlaylistCancelButton() const { return m_createCancel; }
    QPushButton *editPlaylistOkButton() const { return m_editOk; }
    QPushButton *editPlaylistCancelButton() const { return m_editCancel; }
    ZQMiniPopupController *miniPopup() const { return m_miniPopup.get(); }
    NamePopup namePopup() const { return m_namePopup; }
    ZQAddSongsToPlaylistController *addSongsPopup() const { return m_addSongsPopup.get(); }

    // The rows: the store's playlists, narrowed by the search text.
    Playlists playlists() const { return m_playlists; }

    void loadViewConnections() override;
    void didSelectItemViewController() override;
    QWidget *responderView() const override;
    bool shouldCheckReloadState() const override { return false; }
    // The page keeps no selected items: the bar offers no play buttons here.
    unsigned playControlButtonsState() override { return 1; }

    // ---- search
    QString searchText() const { return m_searchText; }
    void searchWithQuery(const QString &query) override;
    void clearSearchState() override;
    void refreshSearch() override;

    // ---- actions
    void selectPlaylist();
    void playPlaylist();
    void deletePlaylist();
    void editPlaylistName();
    void createPlaylistButtonClicked();
    void createPlaylistOkClicked();
    void createPlaylistCancelClicked();
    void editPlaylistOkClicked();
    void editPlaylistCancelClicked();
    // Opens the add-songs window for a new playlist of that name.
    void addSongsToPlaylist(const QString &name);
    void songsSelectedForAddingToPlaylist();
    void backButtonClicked();
    void loadMenu();
    // Every song of the playlists at the content indexes, playlist after playlist.
    bool writeItemsAtIndexes(const QList<int> &indexes, QMimeData *data) const override;

    // ---- table
    int numberOfRowsInTableView(ZQSectionedTableView *table) override;
    QWidget *tableViewViewForTableColumn(ZQSectionedTableView *table, const ZQTableColumn *column, int row) override;
    std::shared_ptr<qm::ui::TableRowView> tableViewRowViewForRow(ZQSectionedTableView *table, int row) override;
    std::optional<double> tableViewHeightOfRow(ZQSectionedTableView *table, int row) override;
    std::optional<bool> tableViewIsGroupRow(ZQSectionedTableView *table, int row) override;
    std::optional<bool> tableViewShouldSelectRow(ZQSectionedTableView *table, int row) override { return true; }
    QMenu *tableViewMenuForRows(ZQSectionedTableView *table, const QList<int> &rows) override;

    // "album_default_29x29_01" or "…02", chosen at random.
    static QString defaultPlaylistCoverName();

protected:
    void loadView() override;

private:
    void reloadPlaylists();
    Playlists selectedPlaylists() const;
    void drawMiniPopup(QWidget *lower, const QString &title, NamePopup kind);
    void closeNamePopup();
    // The checked name, or none after its refusal toast.
    std::optional<QString> checkedName();
    static ZQMusicItemList songsOf(const Playlists &playlists);
    QImage coverFor(const std::shared_ptr<ZQPlaylist> &playlist);

    ZQPlaylistItemViewControllerDelegate *m_backDelegate = nullptr;
    Playlists m_playlists;
    QString m_searchText;
    QPointer<ZQCustomMenuTableView> m_table;
    QPointer<QLabel> m_playlistTypeLabel;
    QPointer<QPushButton> m_backButton;
    QPointer<QPushButton> m_createPlaylistButton;
    QPointer<QWidget> m_tableContentView;
    QPointer<QLabel> m_createplaylisttext;
    QPointer<QLabel> m_createplaylistdetailtext;
    ZQPlaylistsCell *m_cell = nullptr;
    QMenu *m_menu = nullptr;
    // The pop-ups' own views: the name field above, the buttons below.
    QPointer<QWidget> m_createPlaylistView;
    QPointer<QLineEdit> m_playlistNameTextField;
    QPointer<QWidget> m_createPlaylistDownView;
    QPointer<QWidget> m_editPlaylistDownView;
    QPointer<QPushButton> m_createOk;
    QPointer<QPushButton> m_createCancel;
    QPointer<QPushButton> m_editOk;
    QPointer<QPushButton> m_editCancel;
    std::unique_ptr<ZQMiniPopupController> m_miniPopup;
    qm::ui::ModalRunner::Session m_popupSession = 0;
    NamePopup m_namePopup = NamePopup::None;
    std::unique_ptr<ZQAddSongsToPlaylistController> m_addSongsPopup;
    qm::ui::ModalRunner::Session m_addSongsSession = 0;
    // A default cover per playlist, chosen once.
    QHash<const ZQPlaylist *, QString> m_defaultCovers;
    ZQCoverRequests m_covers;
    bool m_connected = false;
};
