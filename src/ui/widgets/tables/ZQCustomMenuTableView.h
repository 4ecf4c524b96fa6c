#pragma once
// The application's list tables: dark, rows over alternating background images, a context menu
// from the page for the rows under the pointer, Return as the double action and Delete/Backspace
// as the page's delete action. The music-items table adds a fixed row height of 33, the
// application's header cells and an optional checkbox first column; the global-search table gives
// the menu for the single row under the pointer.

#include "ui/widgets/tables/ZQSectionedTableView.h"

#include <QImage>
#include <QList>

class QMenu;

class ZQCustomMenuTableViewDelegate : public ZQTableViewDelegate
{
public:
    // Rows are raw table rows. nullptr: no menu.
    virtual QMenu *tableViewMenuForRows(ZQSectionedTableView *table, const QList<int> &rows) = 0;
};

class ZQGlobalSearchTableViewDelegate : public ZQTableViewDelegate
{
public:
    virtual QMenu *tableViewMenuForRow(ZQSectionedTableView *table, int row) = 0;
};

class ZQCustomMenuTableView : public ZQSectionedTableView
{
    Q_OBJECT
public:
    explicit ZQCustomMenuTableView(QWidget *parent = nullptr);

    Action deleteAction() const { return m_deleteAction; }
    void setDeleteAction(Action action) { m_deleteAction = std::move(action); }
    QMenu *menuForEvent(const QPoint &viewportPos, bool rightMouseDown) override;
    // Reloads, selects the same row indexes again and has the existing row views recheck.
    void reloadDataWithPreservedSelection();
    // Runs `block` on each cell view of the selected row that is a T, column by column; then
    // `completion`, also when nothing is selected.
    template<class T>
    void makeSelectedCellsOfClass(const std::function<void(T *cell)> &block,
                                  const std::function<void()> &completion = {})
    {
        const int row = selectedRow();
        if (row >= 0) {
            for (int column = 0; column < std::max(1, numberOfColumns()); ++column) {
                if (T *typed = dynamic_cast<T *>(viewAtColumn(column, row)))
                    block(typed);
            }
            viewport()->update(rectOfRow(row));
        }
        if (completion)
            completion();
    }

    void deleteForward();
    void deleteBackward();
    using ZQSectionedTableView::insertNewline;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    Action m_deleteAction;
};

class ZQMusicItemsTableView : public ZQCustomMenuTableView
{
    Q_OBJECT
public:
    static constexpr double kRowHeight = 33;

    explicit ZQMusicItemsTableView(QWidget *parent = nullptr);

    double rowHeight() const override { return kRowHeight; }
    using ZQCustomMenuTableView::rowHeight;
    int firstColumnType() const { return m_firstColumnType; }
    // 1 turns the first column into a checkbox column; later types are stored only.
    void setFirstColumnType(int type);
    // The action of the first column's data cell.
    void setCheckboxTarget(ZQTableDataCell::Action action);
    // The select-all box; only while the first column type is 1.
    void setFirstColumnCheckboxState(Qt::CheckState state);
    // Unchecked while the first column has no select-all box.
    Qt::CheckState firstColumnCheckboxState() const;
    // A click on the select-all box: checks it unless it is checked, else clears it; whether it is
    // checked now.
    bool toggleFirstColumnCheckboxState();

    // The text columns (those laid out wider than kFixedColumnWidth) give up the width the
    // browsing area lacks, in proportion, but never below their title; narrower ones keep theirs.
    void fitColumnsToWidth();
    static constexpr int kFixedColumnWidth = 100;

protected:
    std::shared_ptr<ZQTableHeaderCell> makeHeaderCell(const QString &title) const override;
    bool viewportEvent(QEvent *event) override;

private:
    void configureTableView();

    int m_firstColumnType = 0;
};

class ZQGlobalSearchTableView : public ZQSectionedTableView
{
    Q_OBJECT
public:
    explicit ZQGlobalSearchTableView(QWidget *parent = nullptr);

    QMenu *menuForEvent(const QPoint &viewportPos, bool rightMouseDown) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
