/*
 * Keeps a page's flat item list, its ordered sections and the row arithmetic in step, so the table
 * can ask by row while the page answers by item. A new list runs through createSections(), which
 * regroups it, gives the section sizes to the mapping and rebuilds two index tables that are each
 * other's inverse. Queries run the other way: table row, then position in section order, then
 * index in the page's list, and with that index the page's delegate or data source is asked. Where
 * a view is wanted, header and footer rows are settled before this translation, as they stand for
 * no item.
 */
#include "ui/widgets/tables/ZQSectionedTableViewController.h"

#include "ui/platform/Fonts.h"
#include "ui/widgets/tables/ZQSectionedTableView.h"
#include "ui/widgets/tables/ZQTableSectionView.h"

ZQSectionedTableViewController::ZQSectionedTableViewController() = default;
ZQSectionedTableViewController::~ZQSectionedTableViewController() = default;

void ZQSectionedTableViewController::setContentItems(const QVariantList &items)
{
    if (items == m_contentItems)
        return;
    m_contentItems = items;
    createSections();
}

void ZQSectionedTableViewController::createSections()
{
    m_sections.clear();
    // An empty list does not reach the block. It leaves no section at all, rather than one empty
    // section, so numberOfSectionsInTableView() gives 0.
    if (m_contentItems.isEmpty()) {
        m_sectioned = false;
    } else if (m_sectioningBlock) {
        m_sectioned = true;
        m_sections = m_sectioningBlock(m_contentItems);
    } else {
        m_sectioned = false;
        m_sections.insert({QString::fromLatin1(kNoSectionsKey), m_contentItems});
    }
    // The mapping works from sizes alone: sections of 2 and 3 items reach it as {2, 3}, in display
    // order. They have to be passed again whenever m_sections changes.
    std::vector<int> counts;
    counts.reserve(m_sections.size());
    for (const auto &section : m_sections)
        counts.push_back(int(section.second.size()));
    m_mapping.setSections(std::move(counts), m_sectioned);
    mapSectionItems();
}

void ZQSectionedTableViewController::mapSectionItems()
{
    const int count = int(m_contentItems.size());
    m_itemIndexes.clear();
    // Example: items [a, b, a] with sections X: [b] and Y: [a, a]. b is found at 1, the next a at
    // 2, and the search then wraps to 0 for the last a. m_itemIndexes becomes {1, 2, 0} and
    // m_itemPositions {2, 0, 1}.
    m_itemPositions.assign(size_t(count), -1);
    // Each section value is the first unused equal content item; the search starts after the last
    // match, so a list in section order maps in one pass.
    int hint = 0;
    for (const auto &section : m_sections) {
        for (const QVariant &value : section.second) {
            int found = -1;
            for (int step = 0; step < count && found < 0; ++step) {
                // hint can equal count after a match on the last item; the modulo wraps it back to
                // 0. With a count of 0 the loop body does not run, so there is no division by
                // zero.
                const int index = (hint + step) % count;
                if (m_itemPositions[size_t(index)] < 0 && m_contentItems.at(index) == value)
                    found = index;
            }
            if (found >= 0) {
                // The size before the push below is the position this value is about to get, so
                // the two statements must keep this order.
                m_itemPositions[size_t(found)] = int(m_itemIndexes.size());
                hint = found + 1;
            }
            // A value without an item is pushed too, as -1. Leaving it out would shift every later
            // position away from its row.
            m_itemIndexes.push_back(found);
        }
    }
}

int ZQSectionedTableViewController::itemIndexOfPosition(int position) const
{
    if (position < 0 || size_t(position) >= m_itemIndexes.size())
        return position;
    return m_itemIndexes[size_t(position)];
}

int ZQSectionedTableViewController::actualRow(int itemIndex) const
{
    // An index outside the list has no entry in m_itemPositions, so the mapping's plain arithmetic
    // answers for it.
    if (itemIndex < 0 || itemIndex >= int(m_itemPositions.size()))
        return mapping().actualRow(itemIndex);
    const int position = m_itemPositions[size_t(itemIndex)];
    return position < 0 ? -1 : mapping().actualRow(position);
}

const ZQSectionedRowMapping &ZQSectionedTableViewController::mapping() const
{
    // The footer is read from the table on each call because nothing notifies the controller when
    // it changes. Row questions should therefore go through mapping() and not through m_mapping,
    // whose footer flag is only as fresh as the last call.
    m_mapping.setHasFooter(m_table && m_table->tableViewFooter() != nullptr);
    return m_mapping;
}

ZQTableViewDelegate *ZQSectionedTableViewController::pageDelegate() const
{
    // m_table is a QPointer and turns null when the table is destroyed. The callers then use their
    // defaults.
    return m_table ? m_table->trueDelegate() : nullptr;
}

ZQTableViewDataSource *ZQSectionedTableViewController::pageDataSource() const
{
    return m_table ? m_table->trueDataSource() : nullptr;
}

int ZQSectionedTableViewController::numberOfSectionsInTableView(ZQSectionedTableView *) const
{
    return int(m_sections.size());
}

int ZQSectionedTableViewController::tableViewNumberOfRowsInSection(ZQSectionedTableView *, int section) const
{
    if (section < 0 || size_t(section) >= m_sections.size())
        return 0;
    return int(m_sections.nth(size_t(section))->second.size());
}

ZQSectionedRowInfo ZQSectionedTableViewController::tableViewRowInfo(ZQSectionedTableView *, int row) const
{
    return mapping().mapRow(row);
}

int ZQSectionedTableViewController::numberOfRowsInTableView(ZQSectionedTableView *) const
{
    return mapping().numberOfRows();
}

bool ZQSectionedTableViewController::tableViewIsGroupRow(ZQSectionedTableView *, int row) const
{
    return mapping().isGroupRow(row);
}

std::shared_ptr<qm::ui::TableRowView> ZQSectionedTableViewController::tableViewRowViewForRow(ZQSectionedTableView *table,
                                                                                      int row)
{
    const ZQSectionedRowMapping &map = mapping();
    // Headers must be ruled out before correctedRow(), which maps a header to its section's first
    // item; the page would otherwise be asked for that item's row view.
    if (map.isGroupRow(row))
        return tableViewHeaderViewForSection(table, map.headerSectionOfRow(row));
    if (map.isFooterRow(row))
        return table ? table->tableViewFooter() : nullptr;
    ZQTableViewDelegate *page = pageDelegate();
    return page ? page->tableViewRowViewForRow(table, itemIndexOfPosition(map.correctedRow(row))) : nullptr;
}

std::shared_ptr<qm::ui::TableRowView> ZQSectionedTableViewController::tableViewHeaderViewForSection(
    ZQSectionedTableView *table, int section)
{
    if (section < 0 || size_t(section) >= m_sections.size())
        return nullptr;
    const auto entry = m_sections.nth(size_t(section));
    if (ZQTableViewDelegate *page = pageDelegate()) {
        if (auto view = page->tableViewHeaderViewForSection(table, entry->first, entry->second))
            return view;
    }
    // The cast gives null when the table's view is of another class, and a new header is made.
    // Title, font and colour are set in both cases, so nothing from an earlier use of the view
    // shows through.
    auto header = table ? std::dynamic_pointer_cast<ZQTableSectionView>(
                              table->makeRowViewWithIdentifier(QString::fromLatin1(kSectionedTableViewSection)))
                        : nullptr;
    if (!header)
        header = std::make_shared<ZQTableSectionView>();
    // The unheaded section's header row shows no title (its key is a marker, not a heading).
    const QString title = entry->first == QLatin1String(kNoSectionsKey) ? QString() : entry->first;
    header->setTitle(title, qm::ui::regularGuiFont(13), QColor(Qt::black));
    return header;
}

QWidget *ZQSectionedTableViewController::tableViewViewForTableColumn(
    ZQSectionedTableView *table, const ZQTableColumn *column, int row)
{
    const ZQSectionedRowMapping &map = mapping();
    if (map.isFooterRow(row) || map.isGroupRow(row))
        return nullptr; // full-width row views
    ZQTableViewDelegate *page = pageDelegate();
    return page ? page->tableViewViewForTableColumn(table, column, itemIndexOfPosition(map.correctedRow(row))) : nullptr;
}

double ZQSectionedTableViewController::tableViewHeightOfRow(ZQSectionedTableView *table, int row)
{
    const double rowHeight = table ? table->rowHeight() : 0;
    const ZQSectionedRowMapping &map = mapping();
    // Header heights come from the data source by section key, other heights from the delegate by
    // item index. An unanswered header height becomes kSectionedTableDefaultHeaderHeight, not the
    // table's row height.
    if (map.isGroupRow(row)) {
        const int section = map.headerSectionOfRow(row);
        ZQTableViewDataSource *source = pageDataSource();
        if (source && section >= 0 && size_t(section) < m_sections.size()) {
            if (auto height = source->tableViewSectionHeightForSection(table, m_sections.nth(size_t(section))->first))
                return *height;
        }
        return kSectionedTableDefaultHeaderHeight;
    }
    if (ZQTableViewDelegate *page = pageDelegate()) {
        // The footer is not filtered out here. Its number lies past the items, so
        // itemIndexOfPosition() leaves it unchanged and the page can recognise it.
        if (auto height = page->tableViewHeightOfRow(table, itemIndexOfPosition(map.mapRow(row).correctedRow)))
            return *height;
    }
    return rowHeight;
}

QVariant ZQSectionedTableViewController::tableViewObjectValue(ZQSectionedTableView *table, const ZQTableColumn *column,
                                                              int row)
{
    ZQTableViewDataSource *source = pageDataSource();
    if (!source)
        return QVariant();
    return source->tableViewObjectValue(table, column, correctedRow(row)).value_or(QVariant());
}

void ZQSectionedTableViewController::doubleClick()
{
    ZQSectionedTableView *table = m_table;
    if (!table)
        return;
    const int row = table->selectedRow();
    ZQTableViewDelegate *page = pageDelegate();
    // The footer is the last row. Two sections with 2 and 3 items make 2 headers, 5 items and a
    // footer, 8 rows in all, so row 7 is the footer (7 + 1 == 8). It is tested first because it
    // has no item index to hand on.
    if (table->tableViewFooter() && row >= 0 && row + 1 == numberOfRowsInTableView(table)) {
        if (page)
            page->footerClicked();
        return;
    }
    if (row >= 0 && tableViewIsGroupRow(table, row))
        return;
    if (page)
        page->doubleClickRow(correctedRow(row));
}
