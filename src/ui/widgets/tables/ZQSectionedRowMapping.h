#pragma once
// Row arithmetic of the sectioned table: which table row is a section header, an item (and which
// item index) or the footer. Pure logic over the sections' item counts, so pages and tests can
// rely on the exact numbering.

#include <vector>

struct ZQSectionedRowInfo
{
    int correctedRow = 0; // the item index (for a header: its section's first item; footer: item count)
    int sectionNumber = 0;
    bool isHeader = false;
    bool isFooter = false;
};

class ZQSectionedRowMapping
{
public:
    ZQSectionedRowMapping() = default;
    ZQSectionedRowMapping(std::vector<int> sectionCounts, bool sectioned, bool hasFooter);

    const std::vector<int> &sectionCounts() const { return m_counts; }
    void setSections(std::vector<int> sectionCounts, bool sectioned);
    bool isSectioned() const { return m_sectioned; }
    bool hasFooter() const { return m_hasFooter; }
    void setHasFooter(bool hasFooter) { m_hasFooter = hasFooter; }

    int numberOfSections() const { return int(m_counts.size()); }
    int itemCount() const { return m_itemCount; }
    // Items, plus one header per section when sectioned, plus the footer.
    int numberOfRows() const;

    // The mapping of a row. Row 0 of a sectioned table maps as an item row with corrected row -1:
    // callers treat row 0 themselves (isGroupRow, correctedRow, headerSectionOfRow do).
    ZQSectionedRowInfo mapRow(int row) const;
    // Row → item index (rows of 0 or less unchanged).
    int correctedRow(int row) const;
    // Item index → row; an index beyond the content is returned unchanged.
    int actualRow(int itemIndex) const;
    bool isGroupRow(int row) const;
    bool isFooterRow(int row) const { return m_hasFooter && row >= 0 && row + 1 == numberOfRows(); }
    // The section whose header is at `row` (0 for row 0).
    int headerSectionOfRow(int row) const { return row == 0 ? 0 : mapRow(row).sectionNumber; }

private:
    std::vector<int> m_counts;
    int m_itemCount = 0;
    bool m_sectioned = false;
    bool m_hasFooter = false;
};
