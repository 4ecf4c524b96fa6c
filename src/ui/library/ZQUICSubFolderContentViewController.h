#pragma once
// One folder level of another media server below its top level: sub-folders and songs as the
// selected speaker reports them. A folder row opens the next level; a song plays on the selected
// speaker as a playlist named after the server. The ">> more" footer pages the list it belongs to
// (the folder, or the search result while one is shown); the search field searches the server by
// title. Lists live in the server's collection under "folder" + the folder's id and, for a
// search, under the filter "title" + the text. Main thread only.

#include "ui/library/ZQDMSBaseSongsViewController.h"

#include <QPointer>

class QLabel;
class ZQDMSSource;
class ZQDevicesContentViewController;
class ZQMusicItemsList;

class ZQUICSubFolderContentViewController : public ZQDMSBaseSongsViewController,
                                            public ZQSearchProtocol,
                                            public ZQPageSelecting,
                                            public ZQPageListReceiving,
                                            public ZQPageSearchListReceiving,
                                            public ZQPageSpeakerUpdating
{
    Q_OBJECT
public:
    explicit ZQUICSubFolderContentViewController(QObject *parent = nullptr);
    ~ZQUICSubFolderContentViewController() override;

    QString fetchingKey() const { return m_fetchingKey; }
    void setFetchingKey(const QString &key) { m_fetchingKey = key; }
    QString backButtonTitle() const { return m_backButtonTitle; }
    void setBackButtonTitle(const QString &title);
    ZQDevicesContentViewController *delegate() const;
    void setDelegate(ZQDevicesContentViewController *stack);
    QString searchQueryKey() const { return m_searchQueryKey; }
    std::shared_ptr<ZQDMSSource> dmsSource();
    QLabel *backButton() const { return m_backButton; }
    QMenu *songsMenu() const { return viewMenu(); }

    // The list shown: the search result while a search lasts, else the folder.
    std::shared_ptr<ZQMusicItemsList> shownList();

    void didSelectItemViewController() override;
    void updateContentFromSpeaker(const std::shared_ptr<ZQSpeaker> &speaker) override;
    void didReceiveMusicList(const std::shared_ptr<ZQSpeaker> &speaker) override;
    void didReceiveSearchMusicList(const std::shared_ptr<ZQSpeaker> &speaker) override;
    void loadNextMusicList() override;

    void searchWithQuery(const QString &query) override;
    void refreshSearch() override;
    void clearSearchState() override;

    void doubleClickRow(int itemIndex) override;
    void menuPlay() override;
    void menuSelectSpeaker(QAction *entry) override;
    void loadMenu() override;
    // Rebuilds the speaker submenu at position 1 of the songs menu.
    void reloadTableMenuSpeakers();
    void back();

    QList<Column> tableColumns() const override;
    ZQCustomImageTextCellView *makeTextCell() const override;
    QWidget *tableViewViewForTableColumn(ZQSectionedTableView *table, const ZQTableColumn *column, int row) override;
    std::shared_ptr<qm::ui::TableRowView> tableViewRowViewForRow(ZQSectionedTableView *table, int row) override;
    std::optional<QVariant> tableViewObjectValue(ZQSectionedTableView *table, const ZQTableColumn *column, int row) override;
    QMenu *tableViewMenuForRows(ZQSectionedTableView *table, const QList<int> &rows) override;

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    // Plays the item at a content index: a folder opens, a song plays; out of range, nothing.
    void playRow(int itemIndex);
    void showList(const std::shared_ptr<ZQMusicItemsList> &list);

    QString m_fetchingKey;
    QString m_backButtonTitle;
    QString m_searchQueryKey;
    QString m_searchText;
    QPointer<ZQDevicesContentViewController> m_delegate;
    QPointer<QLabel> m_backButton;
    QPointer<QWidget> m_blankCell;
    // Whether the rows are the search result (the footer then pages the search).
    bool m_showingSearch = false;
};

// The page the browser's stack makes; it has an interface file of its own.
class ZQDevicesUICSubFolderContentViewController : public ZQUICSubFolderContentViewController
{
    Q_OBJECT
public:
    using ZQUICSubFolderContentViewController::ZQUICSubFolderContentViewController;
};
