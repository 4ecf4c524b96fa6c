#pragma once
// The first pages of the Playlists tab and of the add-songs window: a list of type names, one
// row each (ZQPlaylistTypeCell), double-click opens the chosen type. Rows are 40 points high,
// with no context menu and no search of their own. Main thread only.

#include "ui/library/ZQDMSItemViewController.h"
#include "ui/widgets/ZQCustomImageTextCellView.h"
#include "ui/widgets/tables/ZQCustomMenuTableView.h"

#include <QPointer>
#include <QStringList>

#include <functional>

class ZQScrollingTextView;

// A type row: the type's name, coloured by the row's state (selected wins over playing).
class ZQPlaylistTypeCell : public ZQColorStateCellView
{
    Q_OBJECT
public:
    explicit ZQPlaylistTypeCell(QWidget *parent = nullptr);

    ZQScrollingTextView *playlistType() const { return m_playlistType; }
    // Only inside a selected songs-table row.
    bool isSelected() const override;
    void changeTextColor() override;
    void setTextAnimation(bool animate);
    QColor textColor() const { return m_text; }
    QColor highlightColor() const { return m_highlight; }

private:
    ZQScrollingTextView *m_playlistType = nullptr;
    QColor m_text;
    QColor m_highlight;
};

// The list of type names both type pages show.
class ZQTypeListViewController : public ZQDMSItemViewController,
                                 public ZQPageSelecting,
                                 public ZQTableViewDataSource,
                                 public ZQCustomMenuTableViewDelegate
{
    Q_OBJECT
public:
    static constexpr double kTypeRowHeight = 40;

    // `cellIdentifier` and `rowIdentifier` name the cell and row view the table registers.
    ZQTypeListViewController(const QString &cellIdentifier, const QString &rowIdentifier, QObject *parent = nullptr);
    ~ZQTypeListViewController() override;

    // The rows, made on first use.
    virtual QStringList types() = 0;
    // The chosen row's type.
    virtual void typeChosen(const QString &type) = 0;

    ZQCustomMenuTableView *tableView() const { return m_table; }
    ZQPlaylistTypeCell *cell() const { return m_cell; }
    void loadViewConnections() override;
    void didSelectItemViewController() override;
    QWidget *responderView() const override;
    bool shouldCheckReloadState() const override { return false; }
    bool shouldShowSearchControls() override { return false; }
    // Opens the type of the selected row; nothing without one.
    void selectType();
    // The selected types, in row order.
    QStringList selectedTypes() const;

    int numberOfRowsInTableView(ZQSectionedTableView *table) override;
    QWidget *tableViewViewForTableColumn(ZQSectionedTableView *table, const ZQTableColumn *column, int row) override;
    std::shared_ptr<qm::ui::TableRowView> tableViewRowViewForRow(ZQSectionedTableView *table, int row) override;
    std::optional<double> tableViewHeightOfRow(ZQSectionedTableView *table, int row) override { return kTypeRowHeight; }
    std::optional<bool> tableViewShouldSelectRow(ZQSectionedTableView *table, int row) override;
    void tableViewSelectionDidChange(ZQSectionedTableView *table) override;
    QMenu *tableViewMenuForRows(ZQSectionedTableView *table, const QList<int> &rows) override { return nullptr; }

protected:
    void loadView() override;

private:
    QString m_cellIdentifier;
    QString m_rowIdentifier;
    QPointer<ZQCustomMenuTableView> m_table;
    ZQPlaylistTypeCell *m_cell = nullptr;
    QStringList m_shownTypes;
    QStringList m_selectedTypes;
    bool m_connected = false;
};

class ZQPlaylistTypeViewControllerDelegate
{
public:
    virtual ~ZQPlaylistTypeViewControllerDelegate() = default;
    virtual void didSelectPlaylistType(const QString &type) = 0;
};

// The Playlists tab's first page: one row, the user's own playlists.
class ZQPlaylistTypeViewController : public ZQTypeListViewController
{
    Q_OBJECT
public:
    explicit ZQPlaylistTypeViewController(QObject *parent = nullptr);

    ZQPlaylistTypeViewControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(ZQPlaylistTypeViewControllerDelegate *delegate) { m_delegate = delegate; }

    QStringList types() override;
    void typeChosen(const QString &type) override;

private:
    ZQPlaylistTypeViewControllerDelegate *m_delegate = nullptr;
    QStringList m_types;
};
