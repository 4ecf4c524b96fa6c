#pragma once
// Amazon's list rows, shared by its alphabetic list pages and its song table: the section header
// row (the "amazon_index_bar_02" bar, the title in the 13-point GUI font, white at 0.6; the
// sectioned table's default 22 points) and the More footer row (">> More", not localised, white
// at 0.6, selected in (40, 157, 253)).

#include <QString>

#include <memory>

class ZQTableSectionView;
class ZQCustomTableRowView;

std::shared_ptr<ZQTableSectionView> amazonSectionHeaderRow(const QString &title);
std::shared_ptr<ZQCustomTableRowView> amazonMoreRow();
