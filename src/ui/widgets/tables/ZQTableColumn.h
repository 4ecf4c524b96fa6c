#pragma once
// A column of the list tables: identifier, width, header cell and data cell.

#include "ui/widgets/tables/ZQCheckboxCell.h"
#include "ui/widgets/tables/ZQDefaultTableHeaderCell.h"

#include <QString>

#include <memory>

class ZQTableColumn
{
public:
    ZQTableColumn(const QString &identifier, std::shared_ptr<ZQTableHeaderCell> headerCell, int width)
        : m_identifier(identifier), m_headerCell(std::move(headerCell)), m_width(width),
          m_dataCell(std::make_shared<ZQTableDataCell>())
    {
    }

    QString identifier() const { return m_identifier; }
    QString title() const { return m_headerCell ? m_headerCell->title() : QString(); }
    int width() const { return m_width; }
    void setWidth(int width) { m_width = width; }
    std::shared_ptr<ZQTableHeaderCell> headerCell() const { return m_headerCell; }
    void setHeaderCell(std::shared_ptr<ZQTableHeaderCell> cell) { m_headerCell = std::move(cell); }
    // Draws the column's rows where the page gives no cell view.
    std::shared_ptr<ZQTableDataCell> dataCell() const { return m_dataCell; }
    void setDataCell(std::shared_ptr<ZQTableDataCell> cell) { m_dataCell = std::move(cell); }

private:
    QString m_identifier;
    std::shared_ptr<ZQTableHeaderCell> m_headerCell;
    int m_width;
    std::shared_ptr<ZQTableDataCell> m_dataCell;
};
