/*
 * Horizontal table header that has each section painted by its column's header cell, with
 * QHeaderView's own painting when there is no column or cell.
 */
#include "ui/widgets/tables/ZQMusicItemsTableHeaderView.h"

#include "ui/widgets/tables/ZQSectionedTableView.h"

#include <QPainter>

ZQTableHeaderView::ZQTableHeaderView(ZQSectionedTableView *table) : QHeaderView(Qt::Horizontal, table), m_table(table)
{
    setSectionsClickable(true);
    setHighlightSections(false);
}

void ZQTableHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    ZQTableColumn *column = m_table ? m_table->tableColumn(logicalIndex) : nullptr;
    if (!column || !column->headerCell()) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    painter->save();
    // The cell gets the whole header view too, which the select-all box is placed against.
    column->headerCell()->drawWithFrame(*painter, rect, const_cast<ZQTableHeaderView *>(this));
    painter->restore();
}
