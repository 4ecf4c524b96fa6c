#pragma once
// Sits between a sectioned table and the page that owns its list: splits the page's flat items
// into ordered sections, adds one header row per section and the table's footer row, and hands the
// page item indexes in place of table rows.
//
// The section mapping, which every sectioned page uses (never one of its own):
// - The page keeps its items in list order (contentItems); the sectioning block regroups them,
//   in any order, into sections of the same item values.
// - A table row shows the item of its section: correctedRow(row) is that item's index in
//   contentItems, found by value (the first unused equal item, so repeated values each map to
//   their own), and actualRow(index) the row that shows contentItems[index]. Rows, cells, heights,
//   object values, double-click, the page's menu, ticks, selected items and drags all go through
//   these two, so a list whose items do not come in section order still shows and acts on each
//   row's own item.
// - An item the block leaves out of every section (a text entry) has no row: actualRow gives -1.
//   A section value that is not among contentItems has no item: its row's correctedRow is -1.
// - Without a block there is one unheaded section in list order, and the mapping is the identity.
// - Header rows map to the index of their section's first item (callers test isGroupRow first);
//   the footer and rows past the items keep the mapping's numbers (the item count and beyond).

#include "ui/widgets/tables/ZQSectionedRowMapping.h"
#include "ui/widgets/tables/ZQTableViewDelegate.h"

#include <QPointer>
#include <QString>
#include <QVariantList>

#include <tsl/ordered_map.h>

#include <functional>
#include <memory>
#include <vector>

class ZQSectionedTableView;
class ZQTableColumn;

inline constexpr char kSectionedTableViewSection[] = "kSectionedTableViewSection";
inline constexpr char kNoSectionsKey[] = "__NO_SECTIONS_KEY__";
inline constexpr double kSectionedTableDefaultHeaderHeight = 22;

// Section key → that section's items, in display order.
using ZQSectionDictionary = tsl::ordered_map<QString, QVariantList>;
using ZQSectioningBlock = std::function<ZQSectionDictionary(const QVariantList &items)>;

class ZQSectionedTableViewController
{
public:
    ZQSectionedTableViewController();
    ~ZQSectionedTableViewController();

    QVariantList contentItems() const { return m_contentItems; }
    // Keeps the items and rebuilds the sections, unless they equal the current items element by
    // element.
    void setContentItems(const QVariantList &items);
    ZQSectioningBlock sectioningBlock() const { return m_sectioningBlock; }
    // Takes effect at the next rebuild.
    void setSectioningBlock(ZQSectioningBlock block) { m_sectioningBlock = std::move(block); }
    bool isSectioned() const { return m_sectioned; }
    const ZQSectionDictionary &sectionedDictionary() const { return m_sections; }
    ZQSectionedTableView *sectionedTableView() const { return m_table; }
    void setSectionedTableView(ZQSectionedTableView *table) { m_table = table; }
    void createSections();

    // The row arithmetic, with the table's footer as it is now.
    const ZQSectionedRowMapping &mapping() const;
    int numberOfSectionsInTableView(ZQSectionedTableView *table) const;
    int tableViewNumberOfRowsInSection(ZQSectionedTableView *table, int section) const;
    ZQSectionedRowInfo tableViewRowInfo(ZQSectionedTableView *table, int row) const;
    // Table row → index in contentItems (see the section mapping above).
    int correctedRow(int row) const { return itemIndexOfPosition(mapping().correctedRow(row)); }
    // Index in contentItems → table row; -1 for an item in no section.
    int actualRow(int itemIndex) const;
    // Position in section order → index in contentItems; positions outside the items unchanged.
    int itemIndexOfPosition(int position) const;

    // What the table asks (through its proxies).
    int numberOfRowsInTableView(ZQSectionedTableView *table) const;
    bool tableViewIsGroupRow(ZQSectionedTableView *table, int row) const;
    std::shared_ptr<qm::ui::TableRowView> tableViewRowViewForRow(ZQSectionedTableView *table, int row);
    QWidget *tableViewViewForTableColumn(ZQSectionedTableView *table,
                                                                 const ZQTableColumn *column, int row);
    double tableViewHeightOfRow(ZQSectionedTableView *table, int row);
    QVariant tableViewObjectValue(ZQSectionedTableView *table, const ZQTableColumn *column, int row);
    std::shared_ptr<qm::ui::TableRowView> tableViewHeaderViewForSection(ZQSectionedTableView *table, int section);

    // The table's double action: the footer, an item (by index), or nothing for a header.
    void doubleClick();
    void onAction() {}

private:
    void mapSectionItems();
    ZQTableViewDelegate *pageDelegate() const;
    ZQTableViewDataSource *pageDataSource() const;

    QVariantList m_contentItems;
    ZQSectioningBlock m_sectioningBlock;
    bool m_sectioned = false;
    ZQSectionDictionary m_sections;
    std::vector<int> m_itemIndexes;     // position in section order → index in m_contentItems (-1: none)
    std::vector<int> m_itemPositions;   // index in m_contentItems → position in section order (-1: none)
    mutable ZQSectionedRowMapping m_mapping;
    QPointer<ZQSectionedTableView> m_table;
};
