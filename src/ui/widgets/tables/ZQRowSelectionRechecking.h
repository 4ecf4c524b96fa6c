#pragma once

// Row views are the item views' row views (qm::ui::TableRowView): one per row on screen, kept by
// the table's row-view host. Those that redraw their selected look after a reload that kept the
// selection implement this.
class ZQRowSelectionRechecking
{
public:
    virtual ~ZQRowSelectionRechecking() = default;
    virtual void recheckSelection() = 0;
};
