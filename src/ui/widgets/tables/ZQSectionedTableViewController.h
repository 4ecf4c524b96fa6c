#pragma once
// Sits between a sectioned table and the page that owns its list: splits the page's flat items
// into ordered sections, adds one header row per section and the table's footer row, and hands the
// page item indexes in place of table rows.

#include "ui/widgets/tables/ZQSectionedRowMapping.h"
#include "ui/widgets/tables/ZQTableViewDelegate.h"

#include <QPointer>
#include <QString>
#include <QVariantList>

#include <tsl/ordered_map.h>

#include <functional>
#include <memory>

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
    int correctedRow(int row) const { return mapping().correctedRow(row); }
    int actualRow(int itemIndex) const { return mapping().actualRow(itemIndex); }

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
    ZQTableViewDelegate *pageDelegate() const;
    ZQTableViewDataSource *pageDataSource() const;

    QVariantList m_contentItems;
    ZQSectioningBlock m_sectioningBlock;
    bool m_sectioned = false;
    ZQSectionDictionary m_sections;
    mutable ZQSectionedRowMapping m_mapping;
    QPointer<ZQSectionedTableView> m_table;
};
