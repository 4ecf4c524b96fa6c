#pragma once
// The song table every song list of the library and of the other media servers shows: columns
// and their header titles (22-point header), the check-box column with its select-all header,
// sorting by column, multiple selection with shift ranges anchored at the last ticked box, the
// "more" footer row, double-click to play one song, and dragging rows out.
//
// Selection. `selectedItems` mirrors the rows the user chose by click, box, select-all or the
// keyboard (arrows, page keys, Shift ranges, select all); the boxes show it. A right click selects its row in the table without changing selectedItems, so
// the context menu acts on the ticked songs plus the right-clicked one. While the selected speaker
// plays from another media server, containers never stay selected. The footer row is never an
// item.
//
// The table makes no widget per row: one cell view per column is filled for the row drawn. Covers
// are asked for the drawn rows only (through the image cache) and kept on the item.
//
// Main thread only.

#include "ui/library/ZQDMSItemViewController.h"
#include "ui/widgets/tables/ZQCustomMenuTableView.h"

#include <QHash>
#include <QSet>

class QLabel;
class ZQCustomImageTextCellView;
class ZQCustomTableRowView;
class ZQSectionedTableViewController;

class ZQDMSBaseSongsViewController : public ZQDMSItemViewController,
                                     public ZQTableViewDataSource,
                                     public ZQCustomMenuTableViewDelegate
{
    Q_OBJECT
public:
    struct Column
    {
        QString identifier;
        int width;
    };

    explicit ZQDMSBaseSongsViewController(QObject *parent = nullptr);
    ~ZQDMSBaseSongsViewController() override;

    // The footer row ("more"), made on first use.
    std::shared_ptr<ZQCustomTableRowView> tableMoreView();
    int lastSelectedRow() const { return m_lastSelectedRow; }
    int lastSelectedIndex() const { return m_lastSelectedIndex; }

    QWidget *responderView() const override;
    // Every push connects the page again; the page is wired once (connectViews), as soon as its
    // table exists.
    void loadViewConnections() final;

    // Shows the footer while `count` is below `totalCount`; the table lists `items`.
    void loadTableMoreViewForMusicList(const QVariantList &items, qsizetype count, qsizetype totalCount);
    void reloadContent(const QVariantList &items) override;
    virtual void loadNextMusicList() {}

    // ---- selection
    // A click on a row (content index); shift extends from the anchor.
    void onAction(int itemIndex, Qt::KeyboardModifiers modifiers);
    // The box of a row (content index).
    void selectItem(int itemIndex, Qt::KeyboardModifiers modifiers);
    void setItemsSelected(bool selected);
    void updateItemsSelection();
    void updateHeaderCheckBox();

    // ---- playing
    // Replaces the queue by the item at the index (a container by its songs) and announces play.
    void doubleClickRow(int itemIndex) override;
    void menuPlay() override;
    void menuSelectSpeaker(QAction *entry) override;
    void reloadMenuSpeakers() override;
    // The page titles its menu entries; the base has none.
    virtual void loadMenu();

    // ---- sorting
    void sortContentWithTableColumn(const ZQTableColumn *column);

    // ---- table callbacks
    int numberOfRowsInTableView(ZQSectionedTableView *table) override;
    std::optional<QVariant> tableViewObjectValue(ZQSectionedTableView *table, const ZQTableColumn *column,
                                                 int row) override;
    QWidget *tableViewViewForTableColumn(ZQSectionedTableView *table, const ZQTableColumn *column, int row) override;
    std::shared_ptr<qm::ui::TableRowView> tableViewRowViewForRow(ZQSectionedTableView *table, int row) override;
    std::optional<bool> tableViewShouldSelectRow(ZQSectionedTableView *table, int row) override;
    void tableViewSelectionDidChange(ZQSectionedTableView *table) override;
    void tableViewDidClickTableColumn(ZQSectionedTableView *table, const ZQTableColumn *column) override;
    void footerClicked() override { loadNextMusicList(); }
    QMenu *tableViewMenuForRows(ZQSectionedTableView *table, const QList<int> &rows) override;
    // Content indexes of the raw rows, footer dropped, written as dragged items.
    bool tableViewWriteRowsWithIndexes(const QList<int> &rows, QMimeData *data) const;
    // A drop on the table at a content index (-1 below the rows): only a drag of this process
    // carrying dragged items is decoded and handed to acceptDroppedItems.
    bool tableViewAcceptDrop(const QObject *source, const QMimeData *data, int itemIndex);
    // Pages that take dropped songs answer true; a plain song list takes none.
    virtual bool acceptDroppedItems(const ZQMusicItemList &items, int itemIndex)
    {
        Q_UNUSED(items);
        Q_UNUSED(itemIndex);
        return false;
    }

    // The columns the page's table has, first the check box.
    virtual QList<Column> tableColumns() const;
    // The header title of a column.
    static QString headerTitleForColumn(const QString &identifier, const QString &fallback);
    // Fills the text cell of a column for an item; the base knows title, album, number, artist
    // and time.
    virtual QString textForColumn(const QString &identifier, const ZQMusicItem &item) const;
    // A new text cell for a column; the page keeps one per column identifier.
    virtual ZQCustomImageTextCellView *makeTextCell() const;

    static constexpr double kHeaderHeight = 22.0;

protected:
    void loadView() override;
    // The wiring of the song table: run once per page; pages add theirs after the base's.
    virtual void connectViews();
    // A bar shown above the song table (the songs page's back control and header); none here.
    // Asked once, while the view is made; the page's view takes it.
    virtual QWidget *loadTopBarView() { return nullptr; }
    // The items a menu action works on: the selection, or the selected row's item; then the
    // selected row's item appended when missing.
    ZQMusicItemList menuItemsWithSelectedRow() const;
    std::shared_ptr<ZQMusicItem> itemAtSelectedRow() const;
    // Replaces the selected speaker's queue by `items` and announces play with `object`; a queue
    // past the limit is refused with its toast over the page (nothing changes, nothing is posted).
    void replaceQueueAndPlay(const ZQMusicItemList &items, const std::shared_ptr<void> &object) const;
    ZQMusicItemsTableView *songsTable() const;
    QMenu *ensureMenu();
    std::shared_ptr<ZQSectionedTableViewController> tableController() const { return m_controller; }

private:
    void mirrorTableSelection(bool reloadRows);
    void selectItemIndexes(const QList<int> &indexes);
    bool isSelectedItemIndex(int index) const;
    QWidget *cellForColumn(const QString &identifier);
    void requestCover(const std::shared_ptr<ZQMusicItem> &item);

    std::shared_ptr<ZQSectionedTableViewController> m_controller;
    std::shared_ptr<ZQCustomTableRowView> m_tableMoreView;
    QHash<QString, QWidget *> m_cells; // one per column identifier, owned by the page's view
    QSet<const ZQMusicItem *> m_coverRequested;
    QHash<QString, bool> m_sortAscending; // by column, the direction its next click sorts
    QString m_sortColumn;
    int m_lastSelectedRow = -1;
    int m_lastSelectedIndex = -1;
    bool m_updatingSelection = false;
    bool m_viewsConnected = false;
};
