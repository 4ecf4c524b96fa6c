#pragma once
// The global search results page: what a search found, grouped by source (services, this
// computer, media servers) in four tabs (songs, artists, albums, stations), with a stack of
// drill-down lists (the songs of an artist or album). It reads the result store that the command
// handlers fill, and rebuilds its list on each of their announcements; a double click plays or
// opens a row, and rows of this computer's library have a menu.
//
// Threads: main thread only. The handlers announce from their main-queue blocks; the page's
// observers run on the main queue, so it reads the store only there and never waits on the main
// thread from another one.

#include "platform/NotificationCenter.h"
#include "ui/shell/ZQShellComponents.h"
#include "ui/widgets/ZQCustomImageTextCellView.h"
#include "ui/widgets/tables/ZQCustomMenuTableView.h"

#include <QList>
#include <QMap>
#include <QString>

#include <memory>
#include <vector>

class QLabel;
class QMenu;
class ZQGlobalSearchTabButton;
class ZQMusicItem;
class ZQSource;
class ZQSpeaker;

class ZQGlobalSearchController : public ZQShellComponent,
                                 public ZQGlobalSearchRole,
                                 public ZQTableViewDataSource,
                                 public ZQGlobalSearchTableViewDelegate,
                                 public ZQUniversalSearchCellViewDelegate
{
    Q_OBJECT
public:
    static constexpr double kHeaderRowHeight = 50;
    static constexpr double kResultRowHeight = 40;

    // A row: a header (no item) or a result.
    struct ListRow
    {
        QString header;
        std::shared_ptr<ZQMusicItem> item;
        bool isHeader() const { return !item; }
    };
    using Rows = QList<ListRow>;
    using Items = QList<std::shared_ptr<ZQMusicItem>>;

    explicit ZQGlobalSearchController(QObject *parent = nullptr);
    ~ZQGlobalSearchController() override;

    // ---- the page
    void showLoader() override;
    void selectedTabChange(int tag);
    void backToUpperList();
    void backActionClicked() override { backToUpperList(); }
    void closeSearchButton();
    void addCPItemsToContentData();
    void addMyMacItemsToContentData();
    void updatenthLevelDataToTableArray(const std::shared_ptr<Items> &items);
    void removeLoaderWhenFailed();

    static QString keyStringFromSelectedTab(int tab);
    static QString iconNameFromCP(const QString &serviceName);
    // The scope list of the selected speaker without its all-sources entry (see the speaker bar).
    static QList<std::shared_ptr<ZQSource>> CPSourcesList(const std::shared_ptr<ZQSpeaker> &speaker);

    int selectedTab() const { return m_selectedTab; }
    long nthLevel() const { return m_nthLevel; }
    QString selectedTitle() const { return m_selectedTitle; }
    const Rows &listArray() const { return m_listArray; }
    ZQGlobalSearchTableView *searchListTableView() const { return m_table; }
    QLabel *searchingLabel() const { return m_searchingLabel; }
    // Shown over the results while some asked sources have not answered yet.
    QLabel *searchStatusLabel() const { return m_searchStatusLabel; }
    // Whether the running search still waits for an answer (its watchdog not yet run out).
    bool isWaitingForAnswers() const { return m_waiting; }
    ZQGlobalSearchTabButton *tabButton(int tab) const { return m_tabs.value(tab); }
    // The header cell as filled for `row` (its title and icon).
    ZQUniversalSearchCellView *cellForRow(int row);

    // ---- actions
    void doubleClickRow();
    static QString requestPlayBackSongXMLStringWithIndex(const ZQMusicItem &item);
    static QString requestAlbumDetailsXMLStringWithIndex(const ZQMusicItem &item, const QString &type);
    void setPlayListControlForMyMacSongPlay(const std::shared_ptr<ZQMusicItem> &item);
    void setPlayListControlForDMSSongPlay(const std::shared_ptr<ZQMusicItem> &item);
    static QString encodeString(const QString &text);
    bool isDMSItem(int row) const;
    // The row menu; null for none. The page owns it.
    QMenu *menuForRow(int row);
    // Enables the playlist entries of the row menu for the selected row's item.
    bool validateMenuItem(QAction *entry) const;

    void menuPlay();
    void menuPlayAlbum();
    void addToQueue();
    void menuaddToFavorites();
    void menuSelectSpeaker(QAction *entry);
    void menuSelectPlaylist(QAction *entry);
    void menuCreatePlaylist();

    // ---- table callbacks
    int numberOfRowsInTableView(ZQSectionedTableView *table) override;
    QWidget *tableViewViewForTableColumn(ZQSectionedTableView *table, const ZQTableColumn *column, int row) override;
    std::shared_ptr<qm::ui::TableRowView> tableViewRowViewForRow(ZQSectionedTableView *table, int row) override;
    std::optional<double> tableViewHeightOfRow(ZQSectionedTableView *table, int row) override;
    std::optional<bool> tableViewShouldSelectRow(ZQSectionedTableView *table, int row) override;
    QMenu *tableViewMenuForRow(ZQSectionedTableView *table, int row) override { return menuForRow(row); }

private:
    std::shared_ptr<ZQSpeaker> selectedSpeaker() const;
    std::shared_ptr<ZQMusicItem> selectedItem() const;
    std::shared_ptr<ZQMusicItem> selectedLocalItem() const;
    void showRows(const Rows &rows);
    void finishLoading();
    void showSearchingLabel();
    // The busy overlay's watchdog ran out: the results there are, and which source did not answer.
    void searchTimedOut();
    // The search was closed or a newer one began: no word about the old one comes later.
    void endWaiting();
    // Results came while a search waits: shown when there are any (the sources still asked named
    // as awaited), else the page keeps saying that it searches.
    bool showPartialRows(const Rows &rows);
    void showEmptyView();
    void reload();
    void fillHeaderCell(ZQUniversalSearchCellView *cell, const QString &text);
    QWidget *toastHost() const;
    Items tracksOf(const std::shared_ptr<ZQMusicItem> &item) const;

    int m_selectedTab = 0;
    long m_nthLevel = 0;
    QString m_selectedTitle;
    Rows m_listArray;
    QMap<QString, Rows> m_allDataDictionary;
    QList<std::shared_ptr<ZQSource>> m_cpList;

    ZQGlobalSearchTableView *m_table = nullptr;
    QLabel *m_searchingLabel = nullptr;
    QLabel *m_searchStatusLabel = nullptr;
    bool m_waiting = false;
    quint64 m_searchRun = 0;
    QWidget *m_searchTabView = nullptr;
    QWidget *m_searchTitleView = nullptr;
    QList<ZQGlobalSearchTabButton *> m_tabs;
    ZQUniversalSearchCellView *m_resultCell = nullptr;
    ZQUniversalSearchCellView *m_headerCell = nullptr;
    QMenu *m_contextMenu = nullptr;
    std::vector<qm::ObserverToken> m_tokens;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
