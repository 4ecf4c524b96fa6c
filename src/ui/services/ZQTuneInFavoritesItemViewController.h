#pragma once
// The presets and favourites page of the internet-radio browsers: a one-column table of at most
// four rows, "Presets" over a grid of the speaker's presets and "My Favorite" over a grid of the
// user's favourites. Double click, Return and the menu's Play play a station; a tile dropped on a
// tile of either grid asks the speaker to move it; ticked favourites go to the stack's Delete;
// the arrow keys pass the focus between the grids at their edges.
//
// The page never edits its lists: every change is a command, and the next list the source parses
// rebuilds the page (didReceiveMusicList). Each grid row is as high as its tiles need at the
// table's width and is measured again whenever the table's width changes.
//
// The iHeartRadio twin changes the look and the play commands through the hooks below.
// Main thread only.

#include "ui/services/ZQItemViewController.h"
#include "ui/widgets/ZQTuneInFavoritesCollectionView.h"
#include "ui/widgets/tables/ZQCustomMenuTableView.h"
#include "ui/widgets/tables/ZQTableViewDelegate.h"

#include <QPointer>
#include <QString>
#include <QVariantList>

#include <array>
#include <memory>

class QMenu;
class ZQBrowsingCPMSource;
class ZQMusicItem;
class ZQTuneInPresetItem;

// What the page asks of the stack that shows it.
class ZQFavoritesStackActions
{
public:
    virtual ~ZQFavoritesStackActions() = default;
    virtual void showDeleteAlertWithItems(const ZQMusicItemList &items) = 0;
};

class ZQTuneInFavoritesItemViewController : public ZQItemViewController,
                                            public ZQPageViewConnecting,
                                            public ZQPageSpeakerUpdating,
                                            public ZQPageSelecting,
                                            public ZQPageListReceiving,
                                            public ZQTuneInFavoritesCollectionViewDelegate,
                                            public ZQTableViewDataSource,
                                            public ZQTableViewDelegate
{
    Q_OBJECT
public:
    static constexpr int kSlotCount = 4;
    static constexpr double kHeaderRowHeight = 16.0;

    explicit ZQTuneInFavoritesItemViewController(QObject *parent = nullptr);
    ~ZQTuneInFavoritesItemViewController() override;

    // ---- driven by the stack
    void loadViewConnections() override;
    // The grid of row 1; none until it exists.
    QWidget *responderView() const override;
    // Drops the grids and hides the table until the next list.
    void updateContentFromSpeaker(const std::shared_ptr<ZQSpeaker> &speaker) override;
    void didSelectItemViewController() override;
    // Rebuilds the page from the source's lists; all ticks go.
    void didReceiveMusicList(const std::shared_ptr<ZQSpeaker> &speaker) override;
    void removeItemsSelection();

    // ---- actions
    // The item the menu acts on: the first selected tile of the last grid with a selection.
    std::shared_ptr<ZQMusicItem> selectedPresetItem() const;
    void playPreset(const std::shared_ptr<ZQMusicItem> &item);
    void menuPlay();
    void menuDelete();
    QMenu *speakerPresetMenu();
    QMenu *myPresetMenu();
    // Measures the grid rows again at the table's current width.
    void windowDidEndLiveResize();

    // ---- state, for the stack and for checks
    ZQMusicItemList presetItems() const { return m_presetItems; }
    ZQMusicItemList myFavoriteItems() const { return m_myFavoriteItems; }
    ZQCustomMenuTableView *tableView() const { return m_tableView; }
    // The grid shown in table row `row` (none for header rows and missing rows).
    ZQTuneInFavoritesCollectionView *gridAtSlot(int row) const;
    bool needsUpdatePresetsCollectionView() const { return m_needsUpdatePresetsCollectionView; }
    // The private drag type of the station tiles.
    static QString tileDragMimeType();

    // ---- grid callbacks
    void zqCollectionViewDidCheckItem(ZQCustomCollectionView *view, const ZQIndexSet &indexes) override;
    void zqCollectionViewDidDoubleClickItem(ZQCustomCollectionView *view, const ZQIndexSet &indexes) override;
    void zqCollectionViewDidDeleteItem(ZQCustomCollectionView *view, const ZQIndexSet &indexes) override;
    void zqCollectionViewDidMoveToItemIndex(ZQCustomCollectionView *view, qsizetype index) override;
    void zqCollectionViewDidReachEndWithDirection(ZQCustomCollectionView *view, int direction) override;
    bool collectionViewWriteItemsAtIndexes(ZQCustomCollectionView *view, const ZQIndexSet &indexes,
                                           QMimeData *data) override;
    Qt::DropAction collectionViewValidateDrop(ZQCustomCollectionView *view, const QMimeData *data, QObject *source,
                                              qsizetype index, ZQCollectionDropOperation operation) override;
    bool collectionViewAcceptDrop(ZQCustomCollectionView *view, const QMimeData *data, QObject *source,
                                  qsizetype index, ZQCollectionDropOperation operation) override;

    // ---- table callbacks
    int numberOfRowsInTableView(ZQSectionedTableView *table) override;
    std::shared_ptr<qm::ui::TableRowView> tableViewRowViewForRow(ZQSectionedTableView *table, int row) override;
    std::optional<double> tableViewHeightOfRow(ZQSectionedTableView *table, int row) override;
    std::optional<bool> tableViewIsGroupRow(ZQSectionedTableView *table, int row) override;
    std::optional<bool> tableViewShouldSelectRow(ZQSectionedTableView *table, int row) override;

protected:
    void loadView() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // ---- what the twins change
    virtual QString headerRowIdentifier() const;
    virtual const char *playMenuTitleKey() const { return "Play Station"; }
    // Whether the favourites' menu also offers "Delete Station".
    virtual bool menuOffersDelete() const { return false; }
    // Double click and Return.
    virtual void playFromGrid(const std::shared_ptr<ZQMusicItem> &item);
    // The menu's Play.
    virtual void playFromMenu(const std::shared_ptr<ZQMusicItem> &item);
    // Whether tiles may be dropped on the grids at all.
    virtual bool acceptsTileDrops() const { return true; }
    // Whether the table takes the grey 0.2 background (else it keeps its own).
    virtual bool paintsTableBackground() const { return true; }
    virtual void styleGrid(ZQTuneInFavoritesCollectionView *grid);

    std::shared_ptr<ZQBrowsingCPMSource> browsingSource();

private:
    void reloadTable();
    // Sets up the grid of list row `row` (rule of the cell view): state, content, menu, playing
    // mark, drops; row 1's grid takes the focus.
    void setUpGridAtRow(int row);
    void measureGridRows();
    void clipViewBoundsDidChange();
    void scrollTileIntoView(ZQTuneInFavoritesCollectionView *grid, qsizetype index);
    ZQMusicItemList itemsOfGrid(const ZQCustomCollectionView *grid) const;
    bool isPageGrid(const QObject *object) const;
    ZQFavoritesStackActions *stackActions() const;

    ZQMusicItemList m_presetItems;
    ZQMusicItemList m_myFavoriteItems;
    QPointer<ZQCustomMenuTableView> m_tableView;
    std::array<QPointer<ZQTuneInFavoritesCollectionView>, kSlotCount> m_collectionTablesArray;
    bool m_needsUpdatePresetsCollectionView = false;
    bool m_connected = false;
    QPointer<QMenu> m_speakerPresetMenu;
    QPointer<QMenu> m_myPresetMenu;
};

// The iHeartRadio favourites tab's page: its favourites sit in row 1 (the preset look), play with
// "CPMSetPlaySelect", offer "Delete Station" on the favourites' menu and take no drops: its
// favourites carry no preset type, so a move would have no kind to send.
class ZQiHeartRadioFavoritesItemViewController : public ZQTuneInFavoritesItemViewController
{
    Q_OBJECT
public:
    explicit ZQiHeartRadioFavoritesItemViewController(QObject *parent = nullptr);

protected:
    const char *playMenuTitleKey() const override { return "COM_SID_PLAY"; }
    bool menuOffersDelete() const override { return true; }
    void playFromGrid(const std::shared_ptr<ZQMusicItem> &item) override;
    void playFromMenu(const std::shared_ptr<ZQMusicItem> &item) override;
    bool acceptsTileDrops() const override { return false; }
};

// Rdio's presets and favourites page, which no tab shows: "k8TracksTableSectionHeader" header
// rows, the table's own background under its grids, "Delete Station" on the favourites' menu,
// and every play (double click, Return, menu) as a preset.
class ZQRdioMusicItemViewController : public ZQTuneInFavoritesItemViewController
{
    Q_OBJECT
public:
    explicit ZQRdioMusicItemViewController(QObject *parent = nullptr);

protected:
    QString headerRowIdentifier() const override;
    bool menuOffersDelete() const override { return true; }
    void playFromMenu(const std::shared_ptr<ZQMusicItem> &item) override;
    bool paintsTableBackground() const override { return false; }
    void styleGrid(ZQTuneInFavoritesCollectionView *grid) override;
};
