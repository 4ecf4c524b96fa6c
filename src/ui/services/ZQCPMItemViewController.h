#pragma once
// The table page of an outside-service browser: shows the list the speaker last sent for the
// service (its source's current list), a ">> more" footer row while the service holds more items
// than are loaded, ticks with Shift ranges and select-all, drill-down into a container or play on
// double-click, back to the upper level, sorting by column, and the drag of one item out as a
// music item. Every service list page and track table derives from it and adds only its cells,
// row height and context menu (ZQTuneInBaseItemViewController is the reference member).
//
// Rows are model rows of the table, drawn by one cell widget per identifier that the page fills
// for the row being painted: a list of any length makes no widget per row. Every row-to-item
// mapping goes through the sectioned controller and is bounds-checked.
//
// The stack that shows the page is its delegate (back and drill-down). Main thread only.

#include "ui/services/ZQItemViewController.h"
#include "ui/widgets/tables/ZQCustomMenuTableView.h"

#include <QMap>
#include <QPersistentModelIndex>
#include <QHash>
#include <QPointer>
#include <QSet>

class QLabel;
class QMenu;
class QMimeData;
#include <QPushButton>
class ZQCPMSource;
class ZQSectionedTableViewController;

// Answered by a content-provider stack.
class ZQUpperViewControllerDelegate
{
public:
    virtual ~ZQUpperViewControllerDelegate() = default;
    virtual void showSubControllerWithItem(ZQItemViewController *sender, const std::shared_ptr<ZQMusicItem> &item) = 0;
};
class ZQSubViewControllerDelegate
{
public:
    virtual ~ZQSubViewControllerDelegate() = default;
    virtual void backToUpperList() = 0;
};

// Registers the list cells ("ZQItemCell", "ZQCategoryCell", ...) by interface-file name, once.
void registerBrowsingCells();

class ZQCPMItemViewController : public ZQItemViewController,
                                public ZQPageSelecting,
                                public ZQPageListReceiving,
                                public ZQPageCurrentItemFollowing,
                                public ZQPageSpeakerUpdating,
                                public ZQPageViewConnecting,
                                public ZQTableViewDataSource,
                                public ZQCustomMenuTableViewDelegate
{
    Q_OBJECT
public:
    // The row height of the list tables' interface files.
    static constexpr double kListRowHeight = 33.0;

    // The page loads "ZQContentTableView" (root list page) or "ZQSubContentTableView" (with back bar).
    explicit ZQCPMItemViewController(const QString &nibName = QString(), QObject *parent = nullptr);
    ~ZQCPMItemViewController() override;

    QString nibName() const { return m_nibName; }
    // The interface file the view is read from; only before the view loads (later: a log line,
    // nothing else). A page made by class name gets its file so.
    void setNibName(const QString &nibName);
    std::shared_ptr<ZQCPMSource> cpmSource();

    // ---- set-up
    void loadViewConnections() override;

    // ---- content
    QWidget *responderView() const override;
    void didSelectItemViewController() override;
    void updateContentFromSpeaker(const std::shared_ptr<ZQSpeaker> &speaker) override;
    void didReceiveMusicList(const std::shared_ptr<ZQSpeaker> &speaker) override;
    void updateCurrentMusicItem(const std::shared_ptr<ZQMusicItem> &item) override;
    void footerClicked() override;
    void doubleClickRow(int itemIndex) override;
    void playMusicItem(const std::shared_ptr<ZQMusicItem> &item);
    void back();
    QString backTitle() const { return m_backTitle; }
    void setBackTitle(const QString &title);

    // The item of a table row (header rows and the footer give none).
    std::shared_ptr<ZQMusicItem> itemAtTableRow(int row) const;
    // The item of an item index: the table's items are the list's from rowItemOffset() on, so an
    // index counts from there. Null out of range.
    std::shared_ptr<ZQMusicItem> itemAtIndex(int index) const
    {
        return index < 0 ? nullptr : zqMusicItemAt(m_contentItems, qsizetype(index) + rowItemOffset());
    }
    // Leading list items that have no row (a list's own header item); decided before the rows.
    virtual int rowItemOffset() const { return 0; }

    // ---- table
    ZQCustomMenuTableView *contentTable() const { return m_contentTable; }
    int numberOfRowsInTableView(ZQSectionedTableView *table) override;
    std::shared_ptr<qm::ui::TableRowView> tableViewRowViewForRow(ZQSectionedTableView *table, int row) override;
    std::optional<bool> tableViewShouldSelectRow(ZQSectionedTableView *table, int row) override;
    void tableViewSelectionDidChange(ZQSectionedTableView *table) override;
    // A row the page refuses (refusesRow) offers no menu.
    QMenu *tableViewMenuForRows(ZQSectionedTableView *table, const QList<int> &rows) override;
    // Rows the page never lets the user select (table rows, the footer included): a click or a
    // right-click leaves the selection alone, the row offers no menu and a double-click on it does
    // nothing (the table asks tableViewShouldSelectRow). None by default.
    virtual bool refusesRow(int row) const
    {
        Q_UNUSED(row);
        return false;
    }
    void tableViewDidClickTableColumn(ZQSectionedTableView *table, const ZQTableColumn *column) override;
    // A click on a sortable column's header ("Song", "Artist", "Playtime"): the rows sort by it,
    // ascending first and reversed by the next click on the same column, and its header shows the
    // arrow. A sectioned list and a list's own header item keep their places.
    void sortContentWithTableColumn(const ZQTableColumn *column);
    // The column the rows are sorted by now; empty while they are in the speaker's order.
    QString sortColumn() const { return m_sortColumn; }
    bool sortAscending() const { return m_sortAscending.value(m_sortColumn, true); }

    // ---- drag: the archive of one music item under the private general type; null (refused)
    // for a container, a radio station of a service other than TuneIn, or a row out of range.
    QMimeData *mimeDataForRows(const QList<int> &rows) const;
    QPixmap dragImageForRows(const QList<int> &rows) const;

    // ---- selection (table rows; the footer never counts)
    QSet<int> selectionIndexSet() const { return m_selectionIndexSet; }
    int lastSelectedRow() const { return m_lastSelectedRow; }
    int lastSelectedIndex() const { return m_lastSelectedIndex; }
    // A tick in a row's checkbox; `shift` with an anchor ticks the whole range.
    void selectItem(int row, bool shift);
    // A single click on a row.
    void onAction(int row);
    void setItemsSelected(bool selected);
    void updateItemsSelection();
    void updateHeaderCheckBox();
    bool headerChecked() const { return m_headerChecked; }

    // Whether the page has the back bar: the sub-list file has it, and pages that are only ever
    // opened below a list.
    virtual bool hasBackBar() const;
    // The back bar of a sub-list page; null for a root list page.
    QPushButton *backButton() const { return m_backButton; }
    QLabel *backButtonTitle() const { return m_backButtonTitle; }

    ZQUpperViewControllerDelegate *upperDelegate() const;
    ZQSubViewControllerDelegate *subDelegate() const;
    // The stack, as both delegates; held weakly.
    void setDelegate(QObject *stack);

protected:
    void loadView() override;
    // The page's table, made once by loadView; a plain list table unless a page needs another.
    virtual ZQCustomMenuTableView *makeContentTable();
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The cell widget of an identifier, made on first use from its interface file.
    QWidget *cellWithIdentifier(const QString &identifier);
    // Item rows of the table (the footer left out).
    int itemRowCount() const;
    void selectTableRows(const QSet<int> &rows);
    // Forgets the ticked rows (the table's own selection stays).
    void clearSelectionIndexSet() { m_selectionIndexSet.clear(); }
    // A check box's click on table row `row` for pages that keep their ticks as selectedItems:
    // ticks or unticks the row's item and redraws the row; false (nothing done) for a row without
    // an item.
    bool toggleItemAtTableRow(int row);
    // Repaints the row that shows `item` now, if any.
    void repaintRowOfItem(const std::shared_ptr<ZQMusicItem> &item);
    // Asks for an item's picture once per list, just after the paint that needed it; the picture
    // is stored on its item and repaints the row showing that item now (none when the list moved on).
    void requestThumbnailOncePerList(const std::shared_ptr<ZQMusicItem> &item);
    // How often requestThumbnailOncePerList asked.
    int thumbnailRequests() const { return m_thumbnailRequests; }
    // The selected row's title runs as a marquee when it is wider than its column. The rows are
    // painted by cells shared among them, which never scroll; the selected row gets cells of its
    // own over it (filled by the page as for painting), which do, until the selection moves.
    void startSelectedRowMarquee();
    void clearLiveCells();
    // The cells over the selected row (none when its texts fit).
    QList<QWidget *> liveCells() const;

    QMenu *m_menu = nullptr;

private:
    // The clicked column's header shows the arrow of its direction, the others none.
    void showSortArrow();
    void startDrag(const QPoint &pressPos);

    QString m_nibName;
    QString m_backTitle;
    QPointer<ZQCustomMenuTableView> m_contentTable;
    QPointer<QWidget> m_tableHolder;
    QPointer<QPushButton> m_backButton;
    QPointer<QLabel> m_backButtonTitle;
    QPointer<QWidget> m_backPanelCustomView;
    std::shared_ptr<ZQSectionedTableViewController> m_sectionedController;
    QMap<QString, QWidget *> m_cells;
    QPointer<QObject> m_delegate;
    QSet<int> m_selectionIndexSet;
    int m_lastSelectedIndex = -1;
    int m_lastSelectedRow = -1;
    bool m_headerChecked = false;
    QSet<const ZQMusicItem *> m_thumbnailsAsked; // in this list
    int m_thumbnailRequests = 0;
    QHash<QString, bool> m_sortAscending; // by column, the direction its last sort had
    QString m_sortColumn;
    bool m_connected = false;
    QPoint m_pressPos;
    bool m_pressed = false;
    QList<QPersistentModelIndex> m_liveCells;
    // While a live cell is made, cellWithIdentifier gives a new cell rather than the shared one.
    bool m_makingLiveCell = false;
    QPointer<QWidget> m_madeLiveCell;
};
