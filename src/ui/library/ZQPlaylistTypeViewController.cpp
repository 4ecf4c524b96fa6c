/*
 * Shows a one-column list of type names and reports the one that is double-clicked.
 * didSelectItemViewController copies types() into m_shownTypes; the row count, the cells,
 * selectType and the selection handler all index that copy, so a row number keeps its meaning
 * until the next copy is taken. One cell, made in loadView, serves the rows in turn and is filled
 * with a row's name whenever the table asks for it. The subclass at the end supplies a single row
 * and forwards the choice to its delegate.
 */
#include "ui/library/ZQPlaylistTypeViewController.h"

#include "platform/Resources.h"
#include "ui/platform/Anchors.h"
#include "ui/platform/Color.h"
#include "ui/platform/Images.h"
#include "ui/widgets/ViewCategories.h"
#include "ui/widgets/ZQCustomColorView.h"
#include "ui/widgets/ZQScrollingTextView.h"
#include "ui/widgets/ZQSongsTableRowView.h"

#include <QHBoxLayout>
#include <QHeaderView>

// ---- the cell

ZQPlaylistTypeCell::ZQPlaylistTypeCell(QWidget *parent) : ZQColorStateCellView(parent)
{
    setObjectName(QStringLiteral("ZQPlaylistTypeCell"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    m_playlistType = new ZQScrollingTextView;
    m_playlistType->setObjectName(QStringLiteral("playlistType"));
    row->addWidget(m_playlistType, 1);
    changeTextColor();
}

bool ZQPlaylistTypeCell::isSelected() const
{
    auto row = std::dynamic_pointer_cast<ZQSongsTableRowView>(rowView());
    return row && row->isSelected();
}

// Both colours start from the normal state and are then replaced. Selected is tested before
// playing, so a row that is both gets the hover text colour. The constructor calls this last, once
// m_playlistType exists, so a new cell has its colours at once.
void ZQPlaylistTypeCell::changeTextColor()
{
    m_text = normalTextColor();
    m_highlight = attributedSearchTextColor();
    if (isSelected()) {
        m_text = hoverTextColor();
        m_highlight = normalTextColor();
    } else if (isPlaying()) {
        m_text = selectedTextColor();
        m_highlight = normalTextColor();
    }
    if (m_playlistType) {
        m_playlistType->setTextColor(m_text);
        m_playlistType->setSubStringTextColor(m_highlight);
    }
}

void ZQPlaylistTypeCell::setTextAnimation(bool animate)
{
    m_playlistType->setAnimationRequired(animate);
}

// ---- the list of types

ZQTypeListViewController::ZQTypeListViewController(const QString &cellIdentifier, const QString &rowIdentifier,
                                                   QObject *parent)
    : ZQDMSItemViewController(parent), m_cellIdentifier(cellIdentifier), m_rowIdentifier(rowIdentifier)
{
}

ZQTypeListViewController::~ZQTypeListViewController()
{
    // m_table is a QPointer and reads null if the table was destroyed first. A table that outlives
    // this controller must lose both pointers, or it would call a destroyed object.
    if (m_table) {
        m_table->setDelegate(nullptr);
        m_table->setDataSource(nullptr);
    }
}

void ZQTypeListViewController::loadView()
{
    auto *view = new ZQCustomColorView;
    view->setBackgroundColor(qm::ui::colorWithRed(33 / 255.0, 34 / 255.0, 35 / 255.0, 1));
    m_table = new ZQCustomMenuTableView;
    m_table->setObjectName(QStringLiteral("musicItemsTable"));
    // One column of cells: no header row.
    m_table->horizontalHeader()->hide();
    qm::ui::clearSelectionFill(m_table);
    qm::ui::fill(view, m_table);
    setView(view);
    setMusicItemsTable(m_table);
    m_cell = new ZQPlaylistTypeCell(view);
    m_cell->setObjectName(m_cellIdentifier);
    // Hidden because it is not shown on the page by itself: tableViewViewForTableColumn fills it
    // and hands it to the table.
    m_cell->hide();
}

void ZQTypeListViewController::loadViewConnections()
{
    loadViewIfNeeded();
    // The view may be asked for repeatedly, but the table is wired once; later calls end here.
    if (m_connected)
        return;
    m_connected = true;
    // The result is dropped: the call only makes the subclass build its list now.
    types();
    // The table keeps the closure below, so it captures a guarded pointer, which reads null once
    // the controller is gone.
    QPointer<ZQTypeListViewController> self(this);
    m_table->setDataSource(this);
    m_table->setDelegate(this);
    m_table->setDoubleAction([self](ZQSectionedTableView *) {
        if (self)
            self->selectType();
    });
    m_table->registerRowViewForIdentifier(m_rowIdentifier, [] { return std::make_shared<ZQSongsTableRowView>(); });
    const QImage background = qm::ui::imageNamed(QStringLiteral("listItem_bg"));
    m_table->setCustomAlternatingBackgroundImages({background, background});
}

void ZQTypeListViewController::didSelectItemViewController()
{
    // Taken before reloadData, because the table's row count and cells are read from this copy.
    m_shownTypes = types();
    QVariantList items;
    for (const QString &type : m_shownTypes)
        items << type;
    reloadContent(items);
    if (m_table)
        m_table->reloadData();
}

QWidget *ZQTypeListViewController::responderView() const
{
    return m_table;
}

void ZQTypeListViewController::selectType()
{
    if (!m_table)
        return;
    const int row = m_table->correctedSelectedRow();
    if (row < 0 || row >= m_shownTypes.size())
        return;
    // The name is taken first and the selection cleared next, so typeChosen runs with no row
    // selected, whatever page it opens.
    const QString type = m_shownTypes[row];
    m_table->deselectAll();
    typeChosen(type);
}

QStringList ZQTypeListViewController::selectedTypes() const
{
    return m_selectedTypes;
}

int ZQTypeListViewController::numberOfRowsInTableView(ZQSectionedTableView *)
{
    return int(m_shownTypes.size());
}

QWidget *ZQTypeListViewController::tableViewViewForTableColumn(ZQSectionedTableView *, const ZQTableColumn *, int row)
{
    if (row < 0 || row >= m_shownTypes.size())
        return nullptr;
    m_cell->setTextAnimation(false);
    m_cell->playlistType()->setText(m_shownTypes[row]);
    return m_cell;
}

std::shared_ptr<qm::ui::TableRowView> ZQTypeListViewController::tableViewRowViewForRow(ZQSectionedTableView *table, int)
{
    auto row = table->makeRowViewWithIdentifier(m_rowIdentifier);
    if (row)
        row->setBackgroundColor(Qt::transparent);
    return row;
}

std::optional<bool> ZQTypeListViewController::tableViewShouldSelectRow(ZQSectionedTableView *, int)
{
    if (m_cell)
        m_cell->setTextAnimation(false);
    return true;
}

void ZQTypeListViewController::tableViewSelectionDidChange(ZQSectionedTableView *)
{
    // The names never scroll: one cell serves every row.
    if (m_cell)
        m_cell->setTextAnimation(false);
    // Rebuilt from the table at each change rather than adjusted. Rows are sorted first: with
    // types A, B and C, selected rows 2 and 0 give A, C. Rows outside the shown list are dropped.
    m_selectedTypes.clear();
    if (!m_table)
        return;
    QList<int> rows = m_table->selectedRowIndexes();
    std::sort(rows.begin(), rows.end());
    for (int row : rows)
        if (row >= 0 && row < m_shownTypes.size())
            m_selectedTypes << m_shownTypes[row];
}

// ---- the Playlists tab's type page

ZQPlaylistTypeViewController::ZQPlaylistTypeViewController(QObject *parent)
    : ZQTypeListViewController(QStringLiteral("kZQPlaylistsTypeCell"), QStringLiteral("kPlaylistsTypeTableRow"), parent)
{
}

QStringList ZQPlaylistTypeViewController::types()
{
    // An empty list means it is not built yet; without this test each call would append the name
    // once more.
    if (m_types.isEmpty())
        m_types << qm::localized("HTS_SID_MY_PLAYLISTS");
    return m_types;
}

void ZQPlaylistTypeViewController::typeChosen(const QString &type)
{
    // Without a delegate the choice has no effect.
    if (m_delegate)
        m_delegate->didSelectPlaylistType(type);
}
