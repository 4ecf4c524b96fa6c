#pragma once
// Column headers drawn by the columns' header cells.

#include <QHeaderView>

class ZQSectionedTableView;

class ZQTableHeaderView : public QHeaderView
{
    Q_OBJECT
public:
    explicit ZQTableHeaderView(ZQSectionedTableView *table);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    ZQSectionedTableView *m_table;
};

// The music-items table's header view; it adds nothing of its own.
class ZQMusicItemsTableHeaderView : public ZQTableHeaderView
{
    Q_OBJECT
public:
    using ZQTableHeaderView::ZQTableHeaderView;
};
