#include "ui/widgets/tables/ZQSectionedRowMapping.h"

#include <cstddef>
#include <numeric>
#include <utility>

ZQSectionedRowMapping::ZQSectionedRowMapping(std::vector<int> sectionCounts, bool sectioned, bool hasFooter)
    : m_hasFooter(hasFooter)
{
    setSections(std::move(sectionCounts), sectioned);
}

void ZQSectionedRowMapping::setSections(std::vector<int> sectionCounts, bool sectioned)
{
    m_counts = std::move(sectionCounts);
    m_sectioned = sectioned;
    m_itemCount = std::accumulate(m_counts.begin(), m_counts.end(), 0);
}

int ZQSectionedRowMapping::numberOfRows() const
{
    return m_itemCount + (m_sectioned ? numberOfSections() : 0) + (m_hasFooter ? 1 : 0);
}

ZQSectionedRowInfo ZQSectionedRowMapping::mapRow(int row) const
{
    ZQSectionedRowInfo info;
    info.correctedRow = row;
    info.isFooter = isFooterRow(row);
    if (!m_sectioned)
        return info;
    info.isFooter = false;
    // Rows compare as unsigned numbers, so a negative row runs past every section.
    const auto target = static_cast<unsigned long long>(static_cast<long long>(row));
    unsigned long long sum = 0;
    for (int i = 0; i < numberOfSections(); ++i) {
        sum += static_cast<unsigned long long>(m_counts[size_t(i)]) + 1;
        if (sum < target)
            continue;
        info.correctedRow = row - (i + 1);
        if (sum > target)
            return info;
        if (isFooterRow(row)) {
            info.correctedRow = m_itemCount;
            info.isFooter = true;
            return info;
        }
        if (i + 1 >= numberOfSections()) {
            // One past the last row: there is no section i + 1, so the sections have run out.
            info.correctedRow = row;
            return info;
        }
        info.sectionNumber = i + 1;
        info.isHeader = true;
        return info;
    }
    // No section reached the row: a negative row, one past the end, or the footer of a
    // sectioned table without sections.
    if (isFooterRow(row)) {
        info.correctedRow = m_itemCount;
        info.isFooter = true;
    }
    return info;
}

int ZQSectionedRowMapping::correctedRow(int row) const
{
    if (row <= 0)
        return row;
    return mapRow(row).correctedRow;
}

int ZQSectionedRowMapping::actualRow(int itemIndex) const
{
    if (!m_sectioned || itemIndex < 0)
        return itemIndex;
    int running = 0;
    for (int i = 0; i < numberOfSections(); ++i) {
        running += m_counts[size_t(i)];
        if (running > itemIndex)
            return itemIndex + i + 1;
    }
    return itemIndex;
}

bool ZQSectionedRowMapping::isGroupRow(int row) const
{
    if (!m_sectioned || m_counts.empty())
        return false;
    if (row == 0)
        return true;
    if (m_counts.size() == 1)
        return false;
    return mapRow(row).isHeader;
}
