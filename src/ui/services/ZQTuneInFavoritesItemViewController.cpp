/*
 * Turns the source's two station lists into table rows that alternate between a header string and
 * an item list, and places a tile grid as an index widget in each list row. A new list enters
 * through didReceiveMusicList, which fills m_contentItems and calls reloadTable; that resets the
 * table, builds the grids and measures the rows last, since a row's height comes from its finished
 * grid. Grids are filed by table row in m_collectionTablesArray, and the key, menu, drag and
 * scroll code finds them there. With both lists present, presets take row 1 and favourites row 3;
 * a single list takes row 1, and several rules follow the row, not the list.
 */
#include "ui/services/ZQTuneInFavoritesItemViewController.h"

#include "model/content/ZQMixedMusicItem.h"
#include "model/content/ZQMusicItem.h"
#include "model/sources/ZQServiceCPMSources.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Archive.h"
#include "platform/Resources.h"
#include "ui/platform/Anchors.h"
#include "ui/platform/Color.h"
#include "ui/platform/DragTypes.h"
#include "ui/platform/Fonts.h"
#include "ui/services/ZQStackedViewController.h"
#include "ui/widgets/ZQLoaderView.h"
#include "ui/widgets/tables/ZQCustomMenuTableView.h"
#include "ui/widgets/tables/ZQTableSectionView.h"

#include <QAction>
#include <QEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

constexpr auto kTuneInFavoritesSectionHeader = "kTuneInTableSectionHeader";
constexpr auto kTuneInFavoritesCellIdentifier = "PresetCollectionItem";

// Shared by the table's background and the viewports of the grids, so the area around the tiles
// blends with the rows. Both places have to change together.
QColor tuneInFavoritesTableColor()
{
    return qm::ui::colorWithRed(0.2, 0.2, 0.2, 1.0);
}

} // namespace

ZQTuneInFavoritesItemViewController::ZQTuneInFavoritesItemViewController(QObject *parent)
    : ZQItemViewController(parent)
{
    // The name also becomes the page widget's object name in loadView. Subclasses set their own in
    // their constructors, which run after this one and before the view is loaded.
    setClassName(QStringLiteral("ZQTuneInFavoritesItemViewController"));
}

// The table and the grids hold plain references to this controller as data source, delegate and
// event filter, so these are cut before it goes, in case the widgets outlive it. The QPointers are
// null for widgets that are already destroyed.
ZQTuneInFavoritesItemViewController::~ZQTuneInFavoritesItemViewController()
{
    if (m_tableView) {
        m_tableView->viewport()->removeEventFilter(this);
        m_tableView->setDataSource(nullptr);
        m_tableView->setDelegate(nullptr);
    }
    for (auto &grid : m_collectionTablesArray)
        if (grid)
            grid->setDelegate(nullptr);
    // The menus are created without a parent, so they are deleted here; a QPointer gives null if a
    // menu has already gone, and deleting null does nothing.
    delete m_speakerPresetMenu.data();
    delete m_myPresetMenu.data();
}

QString ZQTuneInFavoritesItemViewController::tileDragMimeType()
{
    return qm::ui::privateMimeType(QStringLiteral("ZQTuneInFavoritesTile"));
}

QString ZQTuneInFavoritesItemViewController::headerRowIdentifier() const
{
    return QString::fromLatin1(kTuneInFavoritesSectionHeader);
}

void ZQTuneInFavoritesItemViewController::loadView()
{
    auto *page = new QWidget;
    page->setObjectName(className());
    m_tableView = new ZQCustomMenuTableView(page);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_tableView->setSelectionMode(QAbstractItemView::NoSelection);
    m_tableView->setFocusPolicy(Qt::NoFocus);
    m_tableView->horizontalHeader()->hide();
    m_tableView->horizontalHeader()->setStretchLastSection(true);
    m_tableView->setFrameShape(QFrame::NoFrame);
    m_tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    qm::ui::fill(page, m_tableView);
    setView(page);
}

// Can be called repeatedly: both the reset and the list path call it first, and m_connected keeps
// the scroll connection from being made twice. The wiring is done here and not in the constructor
// because headerRowIdentifier and paintsTableBackground are virtual and would not reach the
// subclass from there.
void ZQTuneInFavoritesItemViewController::loadViewConnections()
{
    loadViewIfNeeded();
    if (m_connected || !m_tableView)
        return;
    m_connected = true;
    m_tableView->setCustomAlternatingBackgroundImages({});
    const QString identifier = headerRowIdentifier();
    // Must use the same identifier as tableViewRowViewForRow, or no header row view can be made.
    // It is registered before the data source and delegate are set, so the first rows asked for
    // can already be served.
    m_tableView->registerRowViewForIdentifier(identifier, [] { return std::make_shared<ZQTableSectionView>(); });
    if (paintsTableBackground())
        m_tableView->setBackgroundColor(tuneInFavoritesTableColor());
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    // The scrolled position and the width both decide how the grid rows are drawn.
    connect(m_tableView->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { clipViewBoundsDidChange(); });
    // The viewport is watched, not the table, because the grid heights are computed from the
    // viewport's width, which also changes when a vertical scroll bar takes up space.
    m_tableView->viewport()->installEventFilter(this);
}

bool ZQTuneInFavoritesItemViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (m_tableView && watched == m_tableView->viewport() && event->type() == QEvent::Resize)
        windowDidEndLiveResize();
    // The resize is only observed; the event still goes on to the base class, so the viewport
    // handles it as usual.
    return ZQItemViewController::eventFilter(watched, event);
}

QWidget *ZQTuneInFavoritesItemViewController::responderView() const
{
    return m_collectionTablesArray[1].data();
}

ZQTuneInFavoritesCollectionView *ZQTuneInFavoritesItemViewController::gridAtSlot(int row) const
{
    // Header rows and rows without a grid give null, as their slots are never filled; a row
    // outside 0 to 3 is caught by the range check. Callers test the result instead of the row.
    return row >= 0 && row < kSlotCount ? m_collectionTablesArray[size_t(row)].data() : nullptr;
}

std::shared_ptr<ZQBrowsingCPMSource> ZQTuneInFavoritesItemViewController::browsingSource()
{
    // Null when the current source is of another kind. Callers then show no lists or send no
    // command.
    return std::dynamic_pointer_cast<ZQBrowsingCPMSource>(source());
}

ZQFavoritesStackActions *ZQTuneInFavoritesItemViewController::stackActions() const
{
    // Null when the parent does not implement the interface; the delete paths then do nothing.
    return dynamic_cast<ZQFavoritesStackActions *>(parentViewController());
}

// The speaker argument is not used: whichever speaker is passed, the page is emptied and hidden.
// m_contentItems is cleared before reloadData, so the table finds zero rows.
void ZQTuneInFavoritesItemViewController::updateContentFromSpeaker(const std::shared_ptr<ZQSpeaker> &)
{
    loadViewConnections();
    // The grids go with the rows; an empty table until the next list.
    m_contentItems.clear();
    m_presetItems.clear();
    m_myFavoriteItems.clear();
    if (m_tableView) {
        m_tableView->reloadData();
        m_tableView->hide();
    }
    // Clearing the slots makes gridAtSlot return null at once, without depending on when the view
    // destroys the old widgets.
    m_collectionTablesArray = {};
}

void ZQTuneInFavoritesItemViewController::didSelectItemViewController()
{
    updateContentFromSpeaker(selectedSpeaker());
}

void ZQTuneInFavoritesItemViewController::didReceiveMusicList(const std::shared_ptr<ZQSpeaker> &)
{
    loadViewConnections();
    // Runs while the old grids are still in their slots, so their ticks and the controller's
    // selected items are cleared together before the lists are replaced.
    removeItemsSelection();
    m_presetItems.clear();
    m_myFavoriteItems.clear();
    if (auto browsing = browsingSource()) {
        m_myFavoriteItems = browsing->myFavoritesPresets();
        m_presetItems = browsing->speakerPresets();
    }
    // The variant's type is what tells the rows apart later: a QString is a header, anything else
    // is a grid row. For example, two presets and no favourites give two rows, "Presets" and a
    // list of two. An empty list adds neither header nor grid.
    QVariantList rows;
    if (!m_presetItems.isEmpty()) {
        rows << qm::localized("Presets") << QVariant::fromValue(m_presetItems);
        m_tableView->show();
    }
    if (!m_myFavoriteItems.isEmpty()) {
        rows << qm::localized("My Favorite") << QVariant::fromValue(m_myFavoriteItems);
        m_tableView->show();
    }
    m_contentItems = rows;
    reloadTable();
    // Set after the reload, so a scroll signal sent while the rows are being rebuilt cannot use up
    // the one refresh meant for the user's next scroll.
    m_needsUpdatePresetsCollectionView = true;
}

void ZQTuneInFavoritesItemViewController::removeItemsSelection()
{
    setSelectedItems({});
    for (auto &grid : m_collectionTablesArray)
        if (grid) {
            grid->setCheckedIndexes({});
            // The tiles carry their own checked state besides the grid's index set, so both are
            // cleared; an index without a tile of this type is skipped.
            for (qsizetype i = 0; i < grid->count(); ++i)
                if (auto *tile = dynamic_cast<ZQTuneInCollectionItem *>(grid->itemAtIndex(i)))
                    tile->setChecked(false);
        }
}

// ---- table

void ZQTuneInFavoritesItemViewController::reloadTable()
{
    // The order matters: slots are emptied, the table is reset, and only then are new grids
    // attached, because a reset afterwards would remove them. During the reset a grid row reports
    // height 1, so the rows are measured again at the end.
    if (!m_tableView)
        return;
    // The reset takes the old grids with their rows.
    m_collectionTablesArray = {};
    m_tableView->reloadData();
    for (int row = 0; row < int(m_contentItems.size()); ++row)
        if (m_contentItems.at(row).typeId() != QMetaType::QString)
            setUpGridAtRow(row);
    measureGridRows();
}

int ZQTuneInFavoritesItemViewController::numberOfRowsInTableView(ZQSectionedTableView *)
{
    return int(m_contentItems.size());
}

std::optional<bool> ZQTuneInFavoritesItemViewController::tableViewIsGroupRow(ZQSectionedTableView *, int row)
{
    return row >= 0 && row < int(m_contentItems.size()) && m_contentItems.at(row).typeId() == QMetaType::QString;
}

std::optional<bool> ZQTuneInFavoritesItemViewController::tableViewShouldSelectRow(ZQSectionedTableView *, int)
{
    return false;
}

// Returns null for grid rows, which get their content from the index widget set in setUpGridAtRow.
std::shared_ptr<qm::ui::TableRowView> ZQTuneInFavoritesItemViewController::tableViewRowViewForRow(ZQSectionedTableView *table,
                                                                                                 int row)
{
    if (row < 0 || row >= int(m_contentItems.size()) || m_contentItems.at(row).typeId() != QMetaType::QString)
        return nullptr;
    auto header = std::dynamic_pointer_cast<ZQTableSectionView>(table->makeRowViewWithIdentifier(headerRowIdentifier()));
    if (!header)
        return nullptr;
    QFont font = qm::ui::regularGuiFont(10);
    header->setTitle(m_contentItems.at(row).toString(), font, qm::ui::colorWithRed(0.1607843, 0.1607843, 0.1607843, 1.0));
    return header;
}

std::optional<double> ZQTuneInFavoritesItemViewController::tableViewHeightOfRow(ZQSectionedTableView *table, int row)
{
    if (row >= 0 && row < int(m_contentItems.size()) && m_contentItems.at(row).typeId() == QMetaType::QString)
        return kHeaderRowHeight;
    // Rows past the four slots are not tracked in the array, so they fall back to the table's
    // default height.
    if (row >= kSlotCount)
        return table->rowHeight();
    // As high as the grid's tiles need at the table's width; a row without its grid yet is 1.
    ZQTuneInFavoritesCollectionView *grid = gridAtSlot(row);
    const int width = table->viewport()->width();
    const int height = grid ? grid->contentHeightForWidth(width) : 0;
    // An empty grid would give a height of 0; 1 is returned instead, so the row keeps a positive
    // height.
    return height > 0 ? double(height) : 1.0;
}

void ZQTuneInFavoritesItemViewController::measureGridRows()
{
    if (!m_tableView)
        return;
    QHeaderView *rows = m_tableView->verticalHeader();
    // Header rows are covered too and come out at 16. Sections that already have the right height
    // are left alone, which avoids needless layout work when a resize changes nothing.
    for (int row = 0; row < std::min(kSlotCount, m_tableView->numberOfRows()); ++row) {
        const int height = int(std::lround(tableViewHeightOfRow(m_tableView, row).value_or(1.0)));
        if (rows->sectionSize(row) != height)
            rows->resizeSection(row, height);
    }
}

void ZQTuneInFavoritesItemViewController::windowDidEndLiveResize()
{
    measureGridRows();
}

void ZQTuneInFavoritesItemViewController::styleGrid(ZQTuneInFavoritesCollectionView *grid)
{
    grid->setFrameShape(QFrame::NoFrame);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette palette = grid->viewport()->palette();
    palette.setColor(QPalette::Base, tuneInFavoritesTableColor());
    grid->viewport()->setPalette(palette);
    grid->viewport()->setAutoFillBackground(true);
}

// Expects a row that holds an item list, which reloadTable checks by type before calling. It has
// to run after the table's reset.
void ZQTuneInFavoritesItemViewController::setUpGridAtRow(int row)
{
    if (!m_tableView || row < 0 || row >= int(m_contentItems.size()))
        return;
    const ZQMusicItemList items = m_contentItems.at(row).value<ZQMusicItemList>();
    auto *grid = new ZQTuneInFavoritesCollectionView;
    grid->setObjectName(QString::fromLatin1(kTuneInFavoritesCellIdentifier));
    styleGrid(grid);
    grid->setDelegate(this);
    // Each tile takes the state when it is made, so the state goes before the content.
    grid->setItemsState(row == 1 ? 0 : 1);
    std::vector<std::shared_ptr<ZQMusicItem>> content(items.begin(), items.end());
    grid->setContent(content);
    // Chosen by row, so favourites shown alone in row 1 get the speaker preset menu. Each call
    // builds a new menu and deletes the one it made before.
    grid->setMenu(row == 1 ? speakerPresetMenu() : myPresetMenu());
    qsizetype playing = kZQNotFound;
    if (auto speaker = selectedSpeaker())
        if (auto mixed = speaker->mixedMusicItem())
            if (auto now = mixed->musicItem())
                for (qsizetype i = 0; i < qsizetype(items.size()); ++i)
                    if (items.at(i) && items.at(i)->mediaId() == now->mediaId()) {
                        playing = i;
                        break;
                    }
    grid->setPlayingItemIndex(playing);
    if (acceptsTileDrops())
        grid->registerForDraggedTypes({tileDragMimeType()});
    // The view takes ownership of the grid and deletes it on the next reset, which is why the
    // slots hold QPointers and the destructor does not delete the grids.
    m_tableView->setIndexWidget(m_tableView->model()->index(row, 0), grid);
    if (row < kSlotCount)
        m_collectionTablesArray[size_t(row)] = grid;
    // Puts the keyboard on the first grid, the one responderView also returns. It comes after
    // setIndexWidget, when the grid is already part of the table.
    if (row == 1)
        grid->setFocus(Qt::OtherFocusReason);
}

// On a scroll after a list that shows row 1 at least in part, the grids are set up again once:
// the playing mark follows the speaker's current station.
void ZQTuneInFavoritesItemViewController::clipViewBoundsDidChange()
{
    if (!m_tableView || m_tableView->numberOfRows() < 2 || !m_needsUpdatePresetsCollectionView)
        return;
    // The row's bottom edge in viewport coordinates. A row 80 high at -100 ends at -20 and is out
    // of view, so the flag stays set for a later scroll; at 120 high it ends at 20 and the refresh
    // goes ahead.
    const int rowBottom = m_tableView->rowViewportPosition(1) + m_tableView->rowHeight(1);
    if (rowBottom < 0)
        return;
    m_needsUpdatePresetsCollectionView = false;
    std::shared_ptr<ZQMusicItem> now;
    if (auto speaker = selectedSpeaker())
        if (auto mixed = speaker->mixedMusicItem())
            now = mixed->musicItem();
    for (auto &grid : m_collectionTablesArray) {
        if (!grid)
            continue;
        qsizetype playing = kZQNotFound;
        // With no current item the loop does not run, so the index stays kZQNotFound and an old
        // mark is removed.
        for (qsizetype i = 0; now && i < grid->count(); ++i)
            if (grid->content()[size_t(i)] && grid->content()[size_t(i)]->mediaId() == now->mediaId()) {
                playing = i;
                break;
            }
        grid->setPlayingItemIndex(playing);
    }
    measureGridRows();
}

ZQMusicItemList ZQTuneInFavoritesItemViewController::itemsOfGrid(const ZQCustomCollectionView *grid) const
{
    ZQMusicItemList items;
    if (grid)
        for (const auto &item : grid->content())
            items.append(item);
    return items;
}

// Compares addresses only, so it also accepts the plain QObject that a drop names as its source.
// Null and widgets from elsewhere give false.
bool ZQTuneInFavoritesItemViewController::isPageGrid(const QObject *object) const
{
    if (!object)
        return false;
    for (const auto &grid : m_collectionTablesArray)
        if (grid && grid.data() == object)
            return true;
    return false;
}

// ---- playing and the menu

void ZQTuneInFavoritesItemViewController::playPreset(const std::shared_ptr<ZQMusicItem> &item)
{
    auto preset = std::dynamic_pointer_cast<ZQTuneInPresetItem>(item);
    if (auto browsing = browsingSource(); browsing && preset)
        browsing->playPreset(preset);
}

void ZQTuneInFavoritesItemViewController::playFromGrid(const std::shared_ptr<ZQMusicItem> &item)
{
    playPreset(item);
}

// Preset items go to the browsing source as presets; other items are played through the general
// source command. Testing the item's type first keeps a preset from being sent as a plain item.
void ZQTuneInFavoritesItemViewController::playFromMenu(const std::shared_ptr<ZQMusicItem> &item)
{
    if (std::dynamic_pointer_cast<ZQTuneInPresetItem>(item))
        playPreset(item);
    else if (auto cpm = std::dynamic_pointer_cast<ZQCPMSource>(source()); cpm && item)
        cpm->playMusicItem(item);
}

std::shared_ptr<ZQMusicItem> ZQTuneInFavoritesItemViewController::selectedPresetItem() const
{
    std::shared_ptr<ZQMusicItem> chosen;
    for (const auto &grid : m_collectionTablesArray) {
        if (!grid)
            continue;
        const qsizetype first = grid->firstSelectedIndex();
        // A later grid overwrites an earlier one only when it has a valid selection. With tiles
        // selected in rows 1 and 3 the result is from row 3; with a selection in row 1 alone it is
        // from row 1.
        if (first != kZQNotFound && first < grid->count())
            chosen = grid->content()[size_t(first)];
    }
    return chosen;
}

void ZQTuneInFavoritesItemViewController::menuPlay()
{
    if (auto item = selectedPresetItem())
        playFromMenu(item);
}

// Only asks the stack to show its delete alert; nothing is removed from the lists here.
void ZQTuneInFavoritesItemViewController::menuDelete()
{
    if (auto item = selectedPresetItem(); item && stackActions())
        stackActions()->showDeleteAlertWithItems({item});
}

// Deletes the menu from the previous call and builds a new one, so a pointer kept from an earlier
// call must not be used. The controller keeps ownership.
QMenu *ZQTuneInFavoritesItemViewController::speakerPresetMenu()
{
    delete m_speakerPresetMenu.data();
    m_speakerPresetMenu = new QMenu;
    QAction *play = m_speakerPresetMenu->addAction(qm::localized(playMenuTitleKey()));
    connect(play, &QAction::triggered, this, [this] { menuPlay(); });
    return m_speakerPresetMenu;
}

QMenu *ZQTuneInFavoritesItemViewController::myPresetMenu()
{
    delete m_myPresetMenu.data();
    m_myPresetMenu = new QMenu;
    QAction *play = m_myPresetMenu->addAction(qm::localized(playMenuTitleKey()));
    connect(play, &QAction::triggered, this, [this] { menuPlay(); });
    if (menuOffersDelete()) {
        QAction *remove = m_myPresetMenu->addAction(qm::localized("Delete Station"));
        connect(remove, &QAction::triggered, this, [this] { menuDelete(); });
    }
    return m_myPresetMenu;
}

// ---- grid callbacks

void ZQTuneInFavoritesItemViewController::zqCollectionViewDidCheckItem(ZQCustomCollectionView *, const ZQIndexSet &indexes)
{
    ZQMusicItemList ticked;
    for (qsizetype index : indexes)
        if (index >= 0 && index < m_myFavoriteItems.size())
            ticked.append(m_myFavoriteItems.at(index));
    setSelectedItems(ticked);
    if (ZQControlPanelViewController *panel = controlPanelViewController())
        panel->updateState();
}

void ZQTuneInFavoritesItemViewController::zqCollectionViewDidDoubleClickItem(ZQCustomCollectionView *view,
                                                                           const ZQIndexSet &indexes)
{
    if (indexes.empty())
        return;
    // Items are taken from the grid that was clicked, so the index refers to what that grid shows.
    // Only the first index of the set is played.
    const ZQMusicItemList items = itemsOfGrid(view);
    const qsizetype first = *indexes.begin();
    if (first >= 0 && first < items.size())
        playFromGrid(items.at(first));
}

void ZQTuneInFavoritesItemViewController::zqCollectionViewDidDeleteItem(ZQCustomCollectionView *view,
                                                                      const ZQIndexSet &indexes)
{
    if (indexes.empty() || !view)
        return;
    // The first grid (presets, or favourites in the preset look) deletes nothing by key.
    ZQTuneInFavoritesCollectionView *firstGrid = gridAtSlot(1) ? gridAtSlot(1) : gridAtSlot(3);
    if (view == firstGrid || !isPageGrid(view))
        return;
    const qsizetype first = *indexes.begin();
    if (first >= 0 && first < m_myFavoriteItems.size() && stackActions())
        stackActions()->showDeleteAlertWithItems({m_myFavoriteItems.at(first)});
}

void ZQTuneInFavoritesItemViewController::scrollTileIntoView(ZQTuneInFavoritesCollectionView *grid, qsizetype index)
{
    if (!grid || !m_tableView || index == kZQNotFound)
        return;
    const QRect frame = grid->frameForItemAtIndex(index);
    if (frame.isNull())
        return;
    // The tile's frame in the table's content: its row's top plus its place in the grid.
    for (int row = 0; row < kSlotCount; ++row)
        if (m_collectionTablesArray[size_t(row)] == grid) {
            // The table scrolls, not the grid, so the tile's place is converted to the table's
            // viewport. With the row at 200, a tile 150 down and 100 high spans 350 to 450; in a
            // viewport 400 high the bar moves on by 50. Pixel distances are added to the bar's
            // value, so this relies on scrolling by pixels.
            const int top = m_tableView->rowViewportPosition(row) + grid->viewport()->y() + frame.top();
            const int bottom = top + frame.height();
            QScrollBar *bar = m_tableView->verticalScrollBar();
            const int visible = m_tableView->viewport()->height();
            if (top < 0)
                bar->setValue(bar->value() + top);
            else if (bottom > visible)
                bar->setValue(bar->value() + bottom - visible);
            return;
        }
}

void ZQTuneInFavoritesItemViewController::zqCollectionViewDidMoveToItemIndex(ZQCustomCollectionView *view, qsizetype index)
{
    scrollTileIntoView(dynamic_cast<ZQTuneInFavoritesCollectionView *>(view), index);
}

// State 0 stands for the upper grid and state 1 for the lower. Right from the upper goes to the
// first tile of the lower, left from the lower to the last tile of the upper; down and up keep the
// index. With a single grid there is no target and the focus stays.
void ZQTuneInFavoritesItemViewController::zqCollectionViewDidReachEndWithDirection(ZQCustomCollectionView *view,
                                                                                 int direction)
{
    auto *from = dynamic_cast<ZQTuneInFavoritesCollectionView *>(view);
    if (!from || !isPageGrid(from))
        return;
    ZQTuneInFavoritesCollectionView *target = nullptr;
    if (from->itemsState() == 0)
        target = gridAtSlot(3);
    else if (from->itemsState() == 1)
        target = gridAtSlot(1);
    if (!target)
        return;
    const qsizetype current = from->firstSelectedIndex();
    qsizetype index = kZQNotFound;
    if (from->itemsState() == 0) {
        if (direction == ZQDirectionRight)
            index = 0;
        else if (direction == ZQDirectionDown)
            index = current;
    } else {
        if (direction == ZQDirectionLeft)
            index = target->count() - 1;
        else if (direction == ZQDirectionUp)
            index = current;
    }
    // Rejects a move with no place to land: a direction that does not lead across, no current
    // selection, an empty target (left gives 0 - 1 = -1) or a shorter one, such as index 6 in a
    // grid of five.
    if (index == kZQNotFound || index < 0 || index >= target->count())
        return;
    target->setFocus(Qt::OtherFocusReason);
    target->setSelectionIndexes({index});
    scrollTileIntoView(target, index);
}

// ---- drag and drop

bool ZQTuneInFavoritesItemViewController::collectionViewWriteItemsAtIndexes(ZQCustomCollectionView *view,
                                                                          const ZQIndexSet &indexes, QMimeData *data)
{
    if (!view || !data || indexes.empty())
        return false;
    const qsizetype first = *indexes.begin();
    if (first < 0 || first >= view->count())
        return false;
    const auto item = view->content()[size_t(first)];
    if (!item)
        return false;
    // The item classes are registered before archiving, and again before unarchiving in
    // collectionViewAcceptDrop, so neither side depends on the other having run first.
    ZQMusicItem::registerArchiveClasses();
    data->setData(tileDragMimeType(), qm::Archive::archivedData(qm::ArchiveValue(item)));
    return true;
}

Qt::DropAction ZQTuneInFavoritesItemViewController::collectionViewValidateDrop(ZQCustomCollectionView *view,
                                                                             const QMimeData *data, QObject *source,
                                                                             qsizetype index, ZQCollectionDropOperation)
{
    if (!acceptsTileDrops() || !qm::ui::acceptsDropFromInside(source, data, tileDragMimeType()) || !isPageGrid(view))
        return Qt::IgnoreAction;
    // On a tile or before one; after the last tile there is nothing to move onto.
    return index >= 0 && index < view->count() ? Qt::MoveAction : Qt::IgnoreAction;
}

bool ZQTuneInFavoritesItemViewController::collectionViewAcceptDrop(ZQCustomCollectionView *view, const QMimeData *data,
                                                                 QObject *source, qsizetype index,
                                                                 ZQCollectionDropOperation operation)
{
    // The check is repeated because the index is used directly on the content below. The source
    // must also be one of this page's grids, which the validation itself does not ask.
    if (collectionViewValidateDrop(view, data, source, index, operation) == Qt::IgnoreAction || !isPageGrid(source))
        return false;
    auto target = std::dynamic_pointer_cast<ZQTuneInPresetItem>(view->content()[size_t(index)]);
    ZQMusicItem::registerArchiveClasses();
    std::optional<QString> error;
    const qm::ArchiveValue root = qm::Archive::unarchive(data->data(tileDragMimeType()), error);
    // Null on a decoding error or when the archive holds another kind of item. Both ends must be
    // presets, so a dragged or targeted item of another type ends the drop without a command.
    auto dragged = error ? nullptr : root.toObject<ZQTuneInPresetItem>();
    auto browsing = browsingSource();
    if (!target || !dragged || !browsing)
        return false;
    browsing->swapPreset(dragged, target);
    // Covers the whole stack, not just this page, after the swap command has gone out.
    if (auto *stack = dynamic_cast<ZQItemViewController *>(parentViewController()); stack && stack->view())
        ZQLoaderView::showLoaderOnView(stack->view());
    // The grids keep their tiles until the speaker's next list.
    return false;
}

// ---- iHeartRadio

ZQiHeartRadioFavoritesItemViewController::ZQiHeartRadioFavoritesItemViewController(QObject *parent)
    : ZQTuneInFavoritesItemViewController(parent)
{
    setClassName(QStringLiteral("ZQiHeartRadioFavoritesItemViewController"));
}

// Sends the item through the general source command. The inherited version casts to
// ZQTuneInPresetItem and would do nothing for favourites that are not of that type.
void ZQiHeartRadioFavoritesItemViewController::playFromGrid(const std::shared_ptr<ZQMusicItem> &item)
{
    if (auto cpm = std::dynamic_pointer_cast<ZQCPMSource>(source()); cpm && item)
        cpm->playMusicItem(item);
}

// Skips the preset branch of the base method, so the menu and the double click send the same
// command.
void ZQiHeartRadioFavoritesItemViewController::playFromMenu(const std::shared_ptr<ZQMusicItem> &item)
{
    playFromGrid(item);
}

// ---- Rdio

ZQRdioMusicItemViewController::ZQRdioMusicItemViewController(QObject *parent)
    : ZQTuneInFavoritesItemViewController(parent)
{
    setClassName(QStringLiteral("ZQRdioMusicItemViewController"));
}

QString ZQRdioMusicItemViewController::headerRowIdentifier() const
{
    return QStringLiteral("k8TracksTableSectionHeader");
}

// Has no fallback to the general play command, unlike the base: an item that is not a preset is
// not played.
void ZQRdioMusicItemViewController::playFromMenu(const std::shared_ptr<ZQMusicItem> &item)
{
    playPreset(item);
}

// The base runs first because it sets the viewport's Base colour to the fixed grey, which would
// otherwise replace the colour set here. Since paintsTableBackground is false in this class, the
// table's colour read here is not that grey set by loadViewConnections.
void ZQRdioMusicItemViewController::styleGrid(ZQTuneInFavoritesCollectionView *grid)
{
    ZQTuneInFavoritesItemViewController::styleGrid(grid);
    // The grids, and the scroll area around them, take the table's background.
    const QColor background = tableView() ? tableView()->backgroundColor() : QColor();
    for (QWidget *part : {static_cast<QWidget *>(grid), grid->viewport()}) {
        QPalette palette = part->palette();
        palette.setColor(QPalette::Base, background);
        palette.setColor(QPalette::Window, background);
        part->setPalette(palette);
        part->setAutoFillBackground(true);
    }
}
