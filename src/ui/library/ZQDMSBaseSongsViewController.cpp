/*
 * Runs the song table of the library pages: it builds the table, supplies cells and menu, and
 * keeps the page's selected items in step with the table's rows. Mouse and key input changes the
 * table's selection first; mirrorTableSelection then turns rows into item indexes through
 * m_controller and updates the selected items, the header box and the bar. loadView must set view
 * and table before the connections are made. A reload carries the selection over to the new items,
 * and the play commands expand containers into songs before anything reaches the queue.
 */
#include "ui/library/ZQDMSBaseSongsViewController.h"

#include "model/ZQRequestConstants.h"
#include "model/content/ZQMusicItem.h"
#include "model/sources/ZQDMSSource.h"
#include "model/sources/ZQLocalSourceLink.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "ui/library/ZQControlPanelViewController.h"
#include "ui/library/ZQUICPlaybackMenuManager.h"
#include "ui/library/ZQQueueLimit.h"
#include "ui/platform/Anchors.h"
#include "ui/platform/Color.h"
#include "ui/platform/DragTypes.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/widgets/ZQCustomColorView.h"
#include "ui/widgets/ZQCustomImageTextCellView.h"
#include "ui/widgets/ZQSongsTableRowView.h"
#include "ui/widgets/tables/ZQDefaultTableHeaderCell.h"
#include "ui/widgets/tables/ZQMusicItemsTableHeaderView.h"
#include "ui/widgets/tables/ZQSectionedTableViewController.h"

#include <QApplication>
#include <QDrag>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

// The song table: a click on a row box toggles the box without the table's own selection, a
// plain left click reaches the page, rows drag out as music items, and drops are taken from
// inside the process only.
class ZQLibrarySongsTableView : public ZQMusicItemsTableView
{
public:
    // These hooks are empty until connectViews fills them, and each is tested before it is called.
    // Their row numbers are table rows, not item indexes; the page converts them with its section
    // controller.
    std::function<void(int row, Qt::KeyboardModifiers modifiers)> clickAction;
    std::function<bool(const QList<int> &rows, QMimeData *data)> writeRows;
    std::function<QImage(int row)> dragImage;
    // The selection changed by the keyboard (arrows, page keys, select all).
    std::function<void()> keySelectionAction;
    // A drop of music items on a row (-1: below the rows); true when the page took it.
    std::function<bool(const QObject *source, const QMimeData *data, int row)> dropAction;

    using ZQMusicItemsTableView::ZQMusicItemsTableView;

protected:
    // Holds only while the first column is of type 1, the type connectViews sets for the box
    // column; for another type column 0 behaves like the rest.
    bool inCheckboxColumn(const QPoint &pos) const { return firstColumnType() == 1 && columnAt(pos.x()) == 0; }

    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index, const QEvent *event) const override
    {
        // Just mouse events are held back over the boxes. Key events and calls without an event go
        // on to the base class, so arrow keys and select all work whatever column is under the
        // pointer.
        if (event && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease
                      || event->type() == QEvent::MouseMove)) {
            const auto *mouse = static_cast<const QMouseEvent *>(event);
            if (inCheckboxColumn(mouse->position().toPoint()))
                return QItemSelectionModel::NoUpdate;
        }
        return ZQMusicItemsTableView::selectionCommand(index, event);
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        m_pressPos = event->position().toPoint();
        // A drag can start only from a left press on a row outside the box column; a press below
        // the rows gives row -1 and leaves it unarmed.
        m_dragArmed = event->button() == Qt::LeftButton && !inCheckboxColumn(m_pressPos) && rowAtPoint(m_pressPos) >= 0;
        ZQMusicItemsTableView::mousePressEvent(event);
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        // Below the platform's drag distance the move is still an ordinary one, so a slightly
        // shaky click does not become a drag.
        if (m_dragArmed && (event->buttons() & Qt::LeftButton)
            && (event->position().toPoint() - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
            // Disarmed before the drag starts: exec() runs its own event loop, and a move event
            // handled there must not start a second drag.
            m_dragArmed = false;
            startRowDrag();
            return;
        }
        ZQMusicItemsTableView::mouseMoveEvent(event);
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        m_dragArmed = false;
        const QPoint pos = event->position().toPoint();
        const int row = rowAtPoint(pos);
        // The base class handles the release first, so that the selection has settled when
        // clickAction reads it.
        ZQMusicItemsTableView::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton && row >= 0 && !inCheckboxColumn(pos) && clickAction)
            clickAction(row, event->modifiers());
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        // The selection is compared before and after the key, so a key that leaves it unchanged
        // does not make the page mirror it again.
        const QList<int> before = selectedRowIndexes();
        ZQMusicItemsTableView::keyPressEvent(event);
        if (keySelectionAction && selectedRowIndexes() != before)
            keySelectionAction();
    }

    void dragEnterEvent(QDragEnterEvent *event) override { acceptFromInside(event); }
    void dragMoveEvent(QDragMoveEvent *event) override { acceptFromInside(event); }
    void dropEvent(QDropEvent *event) override
    {
        const int row = rowAtPoint(event->position().toPoint());
        // The page decides on the drop. Without a hook, or when the page returns false, the event
        // is ignored and the drag's source learns that nothing was taken.
        if (dropAction && dropAction(event->source(), event->mimeData(), row))
            event->acceptProposedAction();
        else
            event->ignore();
    }

private:
    void acceptFromInside(QDropEvent *event)
    {
        if (qm::ui::acceptsDropFromInside(event->source(), event->mimeData(), qm::ui::generalDragMimeType()))
            event->acceptProposedAction();
        else
            event->ignore();
    }

    void startRowDrag()
    {
        QList<int> rows = selectedRowIndexes();
        // The drag carries the selected rows and not just the pressed one; with nothing selected
        // it does not start.
        if (rows.isEmpty() || !writeRows)
            return;
        // Sorted so that the items travel in list order, and so that rows.first() below is the
        // topmost row, whose cover becomes the drag picture.
        std::sort(rows.begin(), rows.end());
        auto *data = new QMimeData;
        if (!writeRows(rows, data)) {
            // The data belongs to this function until setMimeData hands it to the drag, so it has
            // to be deleted here when no rows were written.
            delete data;
            return;
        }
        auto *drag = new QDrag(this);
        drag->setMimeData(data);
        // A 29-point square of the first dragged row's cover.
        const QImage image = dragImage ? dragImage(rows.first()) : QImage();
        if (!image.isNull())
            drag->setPixmap(QPixmap::fromImage(image.scaled(29, 29, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
    }

    // Where the button went down, in viewport coordinates; mouseMoveEvent measures the drag
    // distance from here.
    QPoint m_pressPos;
    bool m_dragArmed = false;
};

// The cover cell: the item's image scaled into the cell.
class ZQAlbumArtCell : public QLabel
{
public:
    ZQAlbumArtCell()
    {
        setAlignment(Qt::AlignCenter);
        setAttribute(Qt::WA_TranslucentBackground);
    }
};

// Whether the selection may hold containers: not while the speaker plays from another media
// server, or on a page of one.
bool dmsSongsContainersLeaveSelection(const std::shared_ptr<ZQSource> &pageSource)
{
    // True means that containers are dropped from the selection. The local library is itself
    // compared against here, so a page showing it passes this test and the speaker's source
    // decides.
    if (pageSource && dynamic_cast<const ZQDMSSource *>(pageSource.get())
        && pageSource != ZQLocalSourceLink::localSource())
        return true;
    // The speaker's chosen content source: a media server is no service, so the service
    // accessor never names one.
    const auto speaker = ZQItemViewController::selectedSpeaker();
    const auto current = speaker ? speaker->selectedContentSource() : nullptr;
    return current && std::dynamic_pointer_cast<ZQDMSSource>(current) && current != ZQLocalSourceLink::localSource();
}

// Replaces each container by the songs directly in it, in order, and keeps plain songs as they
// are. Containers inside a container are left out, not opened: one song plus an album holding
// three songs and a subfolder gives four songs. Null items and containers without content add
// nothing.
ZQMusicItemList dmsSongsExpandedSongs(const ZQMusicItemList &items)
{
    ZQMusicItemList songs;
    const auto library = ZQLocalSourceLink::localSource();
    for (const auto &item : items) {
        if (!item)
            continue;
        if (!item->isContainerType()) {
            songs.append(item);
            continue;
        }
        // Content is looked up in the local library, whatever source the page itself shows.
        if (const auto content = ZQMusicItem::contentFromSource(library, item))
            for (const auto &song : *content)
                if (song && !song->isContainerType())
                    songs.append(song);
    }
    return songs;
}

} // namespace

// The section controller exists from the start because the row conversions and reloadContent use
// it without a null check.
ZQDMSBaseSongsViewController::ZQDMSBaseSongsViewController(QObject *parent)
    : ZQDMSItemViewController(parent), m_controller(std::make_shared<ZQSectionedTableViewController>())
{
}

ZQDMSBaseSongsViewController::~ZQDMSBaseSongsViewController()
{
    m_tokens.clear();
    // The table holds this page as a plain pointer for both roles, so it is detached here in case
    // it outlives the page.
    if (auto *table = songsTable()) {
        table->setDelegate(nullptr);
        table->setDataSource(nullptr);
    }
}

QList<ZQDMSBaseSongsViewController::Column> ZQDMSBaseSongsViewController::tableColumns() const
{
    // The box column has to come first: connectViews gives the first column the checkbox type, and
    // the table looks for boxes in column 0.
    return {{QString(kCheckboxColumnIdentifier), 24}, {QString(kAlbumArtColumnIdentifier), 36},
            {QString(kSongColumnIdentifier), 260},    {QString(kAlbumColumnIdentifier), 200},
            {QString(kArtistColumnIdentifier), 200},  {QString(kPlaytimeColumnIdentifier), 70}};
}

QString ZQDMSBaseSongsViewController::headerTitleForColumn(const QString &identifier, const QString &fallback)
{
    // The box and cover columns show no heading text of their own, so they keep what the column
    // was made with.
    if (identifier == kCheckboxColumnIdentifier || identifier == kAlbumArtColumnIdentifier)
        return fallback;
    if (identifier == kSongColumnIdentifier || identifier == qm::localized("Song"))
        return qm::localized("COM_SID_NAME");
    if (identifier == kGenreColumnIdentifier)
        return qm::localized("COM_SID_GENRE");
    if (identifier == kAlbumColumnIdentifier)
        return qm::localized("COM_SID_ALBUM");
    if (identifier == kArtistColumnIdentifier)
        return qm::localized("COM_SID_ARTIST");
    if (identifier == kPlaytimeColumnIdentifier)
        return qm::localized("COM_SID_TIME_KR_TIME");
    return fallback;
}

QString ZQDMSBaseSongsViewController::textForColumn(const QString &identifier, const ZQMusicItem &item) const
{
    if (identifier == kSongColumnIdentifier)
        return item.title();
    if (identifier == kAlbumColumnIdentifier)
        return item.album();
    if (identifier == kSongNumberIdentifier)
        return item.trackNumber();
    if (identifier == kArtistColumnIdentifier)
        return item.artist();
    if (identifier == kPlaytimeColumnIdentifier)
        return item.normalizedLength();
    // An unknown column gives a null string, which the cell code turns into an empty text.
    return {};
}

void ZQDMSBaseSongsViewController::loadView()
{
    auto *view = new ZQCustomColorView;
    // A page with a bar above its songs gets a column: the bar, then the table in a host of its
    // own, which the empty-list cover then covers.
    QWidget *tableHost = view;
    // The bar is optional: without one the table's host is the page view itself and no column
    // layout is made.
    if (QWidget *bar = loadTopBarView()) {
        auto *column = new QVBoxLayout(view);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        bar->setParent(view);
        column->addWidget(bar);
        tableHost = new QWidget(view);
        column->addWidget(tableHost, 1);
    }
    auto *table = new ZQLibrarySongsTableView(tableHost);
    table->setObjectName(QStringLiteral("musicItemsTable"));
    // Columns are made with an empty title, apart from the song number, which uses its identifier.
    // connectViews later puts in the headings, and a column it has no heading for keeps this
    // title.
    for (const Column &c : tableColumns())
        table->addTableColumn(c.identifier, c.identifier == kSongNumberIdentifier ? c.identifier : QString(), c.width);
    // In the host's fill grid, so that the empty-list cover lies over the table, not below it.
    qm::ui::fill(tableHost, table);
    // View and table are registered before loadViewConnections at the end, since connectViews
    // fetches both through their getters.
    setView(view);
    setMusicItemsTable(table);

    // Rows and cells by name, drops of our own items, empty and multiple selection.
    table->registerRowViewForIdentifier(QString(kSongTableRow), [] { return std::make_shared<ZQSongsTableRowView>(); });
    table->setAcceptDrops(true);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // -1 means that there is no anchor yet, so the first Shift click is treated as a click without
    // Shift.
    m_lastSelectedIndex = -1;
    m_lastSelectedRow = -1;
    loadViewConnections();
}

ZQMusicItemsTableView *ZQDMSBaseSongsViewController::songsTable() const
{
    // Null before loadView, and also when the page's table is of another type; the callers here
    // test for it or pass through one that does.
    return qobject_cast<ZQMusicItemsTableView *>(musicItemsTable());
}

QWidget *ZQDMSBaseSongsViewController::responderView() const
{
    return musicItemsTable();
}

void ZQDMSBaseSongsViewController::loadViewConnections()
{
    // Without a table the flag stays false, so a later call can still connect. It is set before
    // connectViews, which keeps a nested call from registering the observers twice.
    if (m_viewsConnected || !songsTable())
        return;
    m_viewsConnected = true;
    connectViews();
}

void ZQDMSBaseSongsViewController::connectViews()
{
    // An unchecked downcast: it holds for the table loadView makes, so a page that installs a
    // different ZQMusicItemsTableView must not come through here.
    auto *table = static_cast<ZQLibrarySongsTableView *>(songsTable());
    if (!table)
        return;
    if (auto *colorView = qobject_cast<ZQCustomColorView *>(view()))
        colorView->setBackgroundColor(qm::ui::colorWithRed(33 / 255.0, 34 / 255.0, 35 / 255.0, 1));

    for (int i = 0; i < table->numberOfColumns(); ++i) {
        ZQTableColumn *c = table->tableColumn(i);
        if (auto header = c->headerCell())
            header->setTitle(headerTitleForColumn(c->identifier(), c->title()));
    }
    table->horizontalHeader()->setFixedHeight(int(kHeaderHeight));
    table->setFirstColumnType(1);

    // The hooks live in the table and may be called after the page is gone, hence the guarded
    // pointer. They read m_controller at call time, so they follow the new controller that
    // loadTableMoreViewForMusicList puts in.
    QPointer<ZQDMSBaseSongsViewController> self(this);
    table->setCheckboxTarget([self](ZQSectionedTableView *t) {
        if (self)
            self->selectItem(self->m_controller->correctedRow(t->clickedRow()), QApplication::keyboardModifiers());
    });
    table->clickAction = [self](int row, Qt::KeyboardModifiers modifiers) {
        if (self)
            self->onAction(self->m_controller->correctedRow(row), modifiers);
    };
    table->writeRows = [self](const QList<int> &rows, QMimeData *data) {
        return self && self->tableViewWriteRowsWithIndexes(rows, data);
    };
    table->keySelectionAction = [self] {
        if (self)
            self->mirrorTableSelection(false);
    };
    table->dropAction = [self](const QObject *source, const QMimeData *data, int row) {
        // A drop below the rows stays -1 and skips the conversion, which is meant for real rows.
        return self && self->tableViewAcceptDrop(source, data, row < 0 ? -1 : self->m_controller->correctedRow(row));
    };
    table->dragImage = [self](int row) {
        const auto item = self ? zqMusicItemAt(self->contentItems(), self->m_controller->correctedRow(row)) : nullptr;
        return item ? item->albumThumbnail() : QImage();
    };
    // The controller gets its items before the table gets the controller, so the first row
    // conversion already works on the current list.
    m_controller->setContentItems(contentItems());
    table->setSectionedTableViewController(m_controller);
    table->setDataSource(this);
    table->setDelegate(this);

    loadMenu();

    const auto reload = [self](const qm::Notification &) {
        if (self)
            self->reloadMenuSpeakers();
    };
    auto &center = qm::NotificationCenter::defaultCenter();
    // Any of the three notifications rebuilds the speaker submenu, on the main queue because it
    // touches menu actions.
    for (const QLatin1String name : {kUICSpkNameNotification, kZQSelectedSpeakerDidChange, kZQSpeakerListDidUpdate})
        m_tokens.push_back(center.addObserver(QString(name), nullptr, &qm::mainQueue(), reload));
}

void ZQDMSBaseSongsViewController::loadMenu()
{
    // The base version makes no menu and merely logs; a page that wants one overrides this and
    // gets its menu from ensureMenu.
    qm::log(QStringLiteral("- (void)loadMenu called from base class. Should be implemented."));
}

QMenu *ZQDMSBaseSongsViewController::ensureMenu()
{
    // Made on the first call and reused afterwards. The menu is a child of the page view, so the
    // view must exist by then.
    if (!viewMenu()) {
        auto *menu = new QMenu(view());
        setViewMenu(menu);
        if (auto *table = songsTable())
            table->setMenu(menu);
        refreshSpeakerSubmenuOnOpen(menu);
    }
    return viewMenu();
}

std::shared_ptr<ZQCustomTableRowView> ZQDMSBaseSongsViewController::tableMoreView()
{
    // One footer row is made on first use and then reused, so repeated loads show the same object.
    if (!m_tableMoreView) {
        m_tableMoreView = std::make_shared<ZQCustomTableRowView>(QString(kZQItemCell));
        m_tableMoreView->setTitle(QStringLiteral(">> %1").arg(qm::localized("COM_SID_VOICE_MORE")), QImage());
    }
    return m_tableMoreView;
}

void ZQDMSBaseSongsViewController::loadTableMoreViewForMusicList(const QVariantList &items, qsizetype count,
                                                                 qsizetype totalCount)
{
    auto *table = songsTable();
    if (!table)
        return;
    // The footer offers more while the list is incomplete: 50 of 120 items show it, 120 of 120
    // remove it.
    table->setTableViewFooter(count < totalCount ? tableMoreView() : nullptr);
    m_controller = std::make_shared<ZQSectionedTableViewController>();
    m_controller->setContentItems(items);
    table->setSectionedTableViewController(m_controller);
    table->setDelegate(this);
    table->setDataSource(this);
    // Calls the base reload by name, so the carrying over of the selection in this class's
    // reloadContent does not run here.
    ZQItemViewController::reloadContent(items);
}

void ZQDMSBaseSongsViewController::reloadContent(const QVariantList &items)
{
    m_controller->setContentItems(items);
    m_coverRequested.clear();
    // The chosen songs stay chosen in a list read anew (a tab shown again lists new items of the
    // same songs); items no longer listed leave the selection. The table's rows, the boxes and
    // the bar follow what is kept.
    const ZQMusicItemList before = selectedItems();
    const auto wasChosen = [&before](const std::shared_ptr<ZQMusicItem> &item) {
        // An item counts as chosen when it is the same object or has the same non-empty media id.
        // If the item with id "7" was selected and the new list holds another object with id "7"
        // at index 3, index 3 is kept. Two listed items sharing that id are both kept, and items
        // without an id match by object alone.
        for (const auto &chosen : before)
            if (chosen == item || (chosen && !chosen->mediaId().isEmpty() && chosen->mediaId() == item->mediaId()))
                return true;
        return false;
    };
    ZQMusicItemList kept;
    QList<int> keptIndexes;
    for (int i = 0; i < items.size(); ++i)
        if (const auto item = zqMusicItemFromValue(items[i]); item && wasChosen(item)) {
            kept.append(item);
            keptIndexes.append(i);
        }
    setSelectedItems(kept);
    ZQItemViewController::reloadContent(items);
    if (songsTable()) {
        // Rows are selected after the reload, when the table shows the new list. The mirroring
        // that follows reads them back, so containers that may not stay selected drop out here
        // too.
        selectItemIndexes(keptIndexes);
        mirrorTableSelection(false);
    }
    updateHeaderCheckBox();
}

// ---- selection

bool ZQDMSBaseSongsViewController::isSelectedItemIndex(int index) const
{
    const auto item = zqMusicItemAt(contentItems(), index);
    // Compares objects and not media ids, which is why reloadContent has to swap the old selected
    // items for the newly listed ones.
    return item && selectedItems().contains(item);
}

void ZQDMSBaseSongsViewController::selectItemIndexes(const QList<int> &indexes)
{
    auto *table = songsTable();
    if (!table)
        return;
    QList<int> rows;
    rows.reserve(indexes.size());
    // Item indexes become table rows here, the reverse of correctedRow; callers pass item indexes
    // and the whole set they want selected.
    for (int index : indexes)
        rows.append(m_controller->actualRow(index));
    if (rows.isEmpty())
        table->deselectAll();
    else
        table->selectRowIndexes(rows, false);
}

void ZQDMSBaseSongsViewController::onAction(int itemIndex, Qt::KeyboardModifiers modifiers)
{
    // Negative indexes stand for places without an item, so a click there changes nothing.
    if (itemIndex < 0)
        return;
    // A Shift click selects from the anchor to the clicked item in either direction: anchor 6 and
    // a click on 3 give 3, 4, 5 and 6. The anchor is the item selectItem last toggled. Other
    // clicks keep the selection the table itself made on the press, apart from one on the anchor,
    // which is left as the sole selected item.
    if ((modifiers & Qt::ShiftModifier) && m_lastSelectedRow >= 0) {
        QList<int> range;
        for (int i = std::min(itemIndex, m_lastSelectedRow); i <= std::max(itemIndex, m_lastSelectedRow); ++i)
            range.append(i);
        selectItemIndexes(range);
    } else if (itemIndex == m_lastSelectedRow) {
        selectItemIndexes({itemIndex});
    }
    updateItemsSelection();
}

void ZQDMSBaseSongsViewController::selectItem(int itemIndex, Qt::KeyboardModifiers modifiers)
{
    auto *table = songsTable();
    // Also turns away a click whose corrected row lies past the last item.
    if (!table || itemIndex < 0 || itemIndex >= contentItems().size())
        return;
    // The Shift range leaves the anchor where it is, so further Shift clicks stretch or shrink the
    // range from the same item.
    if ((modifiers & Qt::ShiftModifier) && m_lastSelectedRow >= 0) {
        QList<int> range;
        for (int i = std::min(itemIndex, m_lastSelectedRow); i <= std::max(itemIndex, m_lastSelectedRow); ++i)
            range.append(i);
        selectItemIndexes(range);
    } else {
        QList<int> chosen;
        for (int row : table->selectedRowIndexes())
            chosen.append(m_controller->correctedRow(row));
        // Toggles one item and keeps the others: with 2 and 5 selected, a click on 5 leaves 2, and
        // a click on 7 gives 2, 5 and 7. The table ignored the click itself, so its selection
        // still shows the state before it.
        if (chosen.contains(itemIndex))
            chosen.removeAll(itemIndex);
        else
            chosen.append(itemIndex);
        selectItemIndexes(chosen);
        m_lastSelectedRow = itemIndex;
    }
    updateItemsSelection();
}

void ZQDMSBaseSongsViewController::setItemsSelected(bool selected)
{
    auto *table = songsTable();
    if (!table)
        return;
    if (selected) {
        QList<int> all;
        for (int i = 0; i < contentItems().size(); ++i)
            all.append(i);
        selectItemIndexes(all);
    } else {
        table->deselectAll();
    }
    // Rows on screen are asked to read their selection again, as their boxes were drawn for the
    // old one.
    table->enumerateAvailableRowViews([](qm::ui::TableRowView &row) {
        if (auto *rechecking = dynamic_cast<ZQRowSelectionRechecking *>(&row))
            rechecking->recheckSelection();
    });
    updateItemsSelection();
}

void ZQDMSBaseSongsViewController::updateItemsSelection()
{
    mirrorTableSelection(true);
}

void ZQDMSBaseSongsViewController::mirrorTableSelection(bool reloadRows)
{
    auto *table = songsTable();
    // Selecting rows, updating the bar and reloading below may lead back here; the flag ends such
    // a nested call at once.
    if (!table || m_updatingSelection)
        return;
    m_updatingSelection = true;
    const QVariantList content = contentItems();
    QList<int> indexes;
    for (int row : table->selectedRowIndexes()) {
        // Footer and group rows carry no item, so they are left out before the row is converted.
        if (table->isFooterView(row) || table->isGroupRow(row))
            continue;
        indexes.append(m_controller->correctedRow(row));
    }
    if (dmsSongsContainersLeaveSelection(source())) {
        QList<int> songsOnly;
        for (int index : indexes) {
            const auto item = zqMusicItemAt(content, index);
            if (!item || !item->isContainerType())
                songsOnly.append(index);
        }
        // The table is reselected only when a container was really dropped, so the highlighted
        // rows and the stored items agree.
        if (songsOnly.size() != indexes.size())
            selectItemIndexes(songsOnly);
        indexes = songsOnly;
    }
    // Selected rows may come in the order they were picked; sorting gives the selected items list
    // order, which the play commands then use.
    std::sort(indexes.begin(), indexes.end());
    ZQMusicItemList chosen;
    for (int index : indexes)
        if (index >= 0 && index < content.size())
            if (const auto item = zqMusicItemAt(content, index))
                chosen.append(item);
    // The items are stored before the header box and the bar are updated: the box counts them, and
    // the bar's delegate may ask for them.
    setSelectedItems(chosen);
    updateHeaderCheckBox();
    if (ZQControlPanelViewController *panel = controlPanelViewController())
        panel->updateState();
    // A keyboard move keeps the table's rows: a reload would lose the anchor of a Shift range.
    if (reloadRows)
        table->reloadDataWithPreservedSelection();
    else
        table->viewport()->update();
    m_updatingSelection = false;
}

void ZQDMSBaseSongsViewController::updateHeaderCheckBox()
{
    auto *table = songsTable();
    if (!table)
        return;
    const QVariantList content = contentItems();
    int containers = 0;
    for (const QVariant &value : content)
        if (const auto item = zqMusicItemFromValue(value); item && item->isContainerType())
            ++containers;
    const int rows = int(content.size());
    // Ticked when as many items are selected as there are plain songs: of 10 rows with 2
    // containers, 8 selected items tick it. An empty list, or one of containers alone, leaves it
    // unticked.
    const bool all = containers < rows && selectedItems().size() == rows - containers;
    table->setFirstColumnCheckboxState(all ? Qt::Checked : Qt::Unchecked);
}

void ZQDMSBaseSongsViewController::tableViewDidClickTableColumn(ZQSectionedTableView *, const ZQTableColumn *column)
{
    if (!column)
        return;
    if (column->identifier() == kCheckboxColumnIdentifier) {
        auto header = std::dynamic_pointer_cast<ZQCheckboxCell>(column->headerCell());
        // The new state is the opposite of the box's present one. If the header cell is no
        // checkbox cell, the box counts as ticked when as many items are selected as are listed.
        const bool tick = !(header ? header->state() == Qt::Checked : selectedItems().size() == contentItems().size());
        if (auto *table = songsTable())
            table->setFirstColumnCheckboxState(tick ? Qt::Checked : Qt::Unchecked);
        setItemsSelected(tick);
        return;
    }
    sortContentWithTableColumn(column);
}

void ZQDMSBaseSongsViewController::sortContentWithTableColumn(const ZQTableColumn *column)
{
    auto *table = songsTable();
    const QString id = column ? column->identifier() : QString();
    // Columns the list can be sorted by; the others have no sort prototype.
    if (!table || !(id == kSongColumnIdentifier || id == kArtistColumnIdentifier || id == kPlaytimeColumnIdentifier))
        return;
    // Each column remembers its own direction. Starting fresh, Song sorts ascending, a second
    // click on it descending, then Artist ascending; going back to Song gives descending again,
    // because just a repeated click on the current column flips the direction.
    bool ascending = m_sortAscending.value(id, true);
    if (id == m_sortColumn)
        ascending = !ascending;
    m_sortAscending[id] = ascending;
    m_sortColumn = id;
    for (int i = 0; i < table->numberOfColumns(); ++i) {
        ZQTableColumn *c = table->tableColumn(i);
        // The sorted column gets priority 0 and the rest 1, so that the sort mark moves to the
        // clicked column.
        if (auto header = std::dynamic_pointer_cast<ZQDefaultTableHeaderCell>(c->headerCell()))
            header->setSortAscending(ascending, c->identifier() == id ? 0 : 1);
    }
    table->horizontalHeader()->viewport()->update();
    QPointer<ZQDMSBaseSongsViewController> self(this);
    // The result comes through a callback, which may find the page gone. It goes through
    // reloadContent, so the chosen songs stay chosen at their new places.
    sortContentItems(contentItems(), ascending, id, [self](const QVariantList &sorted) {
        if (self)
            self->reloadContent(sorted);
    });
}

// ---- playing

std::shared_ptr<ZQMusicItem> ZQDMSBaseSongsViewController::itemAtSelectedRow() const
{
    auto *table = songsTable();
    return table ? zqMusicItemAt(contentItems(), table->correctedSelectedRow()) : nullptr;
}

ZQMusicItemList ZQDMSBaseSongsViewController::menuItemsWithSelectedRow() const
{
    // The selection comes first and the table's selected row is added at the end unless it is
    // already in it, so the row the menu was opened on is not missed.
    ZQMusicItemList items = selectedItems();
    const auto row = itemAtSelectedRow();
    if (items.isEmpty() && row)
        items.append(row);
    else if (row && !items.contains(row))
        items.append(row);
    return items;
}

void ZQDMSBaseSongsViewController::replaceQueueAndPlay(const ZQMusicItemList &items, const std::shared_ptr<void> &object) const
{
    const auto speaker = selectedSpeaker();
    // The reason is asked for before the speaker is used; if there is one, it is shown and the
    // queue stays untouched.
    if (const QString why = ZQUICPlaybackMenuManager::whyThisComputerCannotPlay(speaker); !why.isEmpty()) {
        ZQUICPlaybackMenuManager::tellWhy(why);
        return;
    }
    // The queue limit is checked for the whole list, so a refused list is not added in part.
    if (!speaker->queuelist() || !ZQQueueLimit::admits(items, view()))
        return;
    // The items are added before the notification goes out, so its observers find them in the
    // queue.
    speaker->queuelist()->addItems(items);
    qm::NotificationCenter::defaultCenter().post(QString(kZQThisMacQueuelistSongsAddedForPlayNotification), object);
}

void ZQDMSBaseSongsViewController::doubleClickRow(int itemIndex)
{
    const auto item = zqMusicItemAt(contentItems(), itemIndex);
    if (itemIndex < 0 || itemIndex >= contentItems().size() || !item)
        return;
    // A container plays as its songs: its own id is no song the speaker could fetch.
    replaceQueueAndPlay(dmsSongsExpandedSongs({item}), notificationObject());
}

void ZQDMSBaseSongsViewController::menuPlay()
{
    ZQMusicItemList list = selectedItems();
    const auto row = itemAtSelectedRow();
    if (list.isEmpty() && row)
        list.append(row);
    ZQMusicItemList songs = dmsSongsExpandedSongs(list);
    // A selected row outside the chosen items is expanded separately and its songs follow theirs.
    // When nothing was chosen the row is already in the list, and this test keeps it from being
    // added twice.
    if (row && !list.contains(row))
        songs += dmsSongsExpandedSongs({row});
    replaceQueueAndPlay(songs, notificationObject());
    // Clears the selection once the songs were handed on; the list was copied before, so this does
    // not affect it.
    setItemsSelected(false);
}

void ZQDMSBaseSongsViewController::menuSelectSpeaker(QAction *entry)
{
    auto *table = songsTable();
    if (table)
        playMusicItemAtIndex(table->correctedSelectedRow(), ZQLibraryItemKind::Song, entry);
}

void ZQDMSBaseSongsViewController::reloadMenuSpeakers()
{
    QMenu *menu = viewMenu();
    // The speaker submenu has to be the second entry of the menu. A page whose menu is shorter, or
    // has no submenu at that place, is left alone.
    if (!menu || menu->actions().size() < 2 || !menu->actions().at(1)->menu())
        return;
    QPointer<ZQDMSBaseSongsViewController> self(this);
    reloadMenuSpeakersWithItem(menu->actions().at(1)->menu(), this, [self](QAction *entry) {
        if (self)
            self->menuSelectSpeaker(entry);
    });
}

// ---- table callbacks

int ZQDMSBaseSongsViewController::numberOfRowsInTableView(ZQSectionedTableView *)
{
    return int(contentItems().size());
}

std::optional<QVariant> ZQDMSBaseSongsViewController::tableViewObjectValue(ZQSectionedTableView *,
                                                                            const ZQTableColumn *column, int row)
{
    // Just the box column has a value, whether the item is selected; the other columns get their
    // content from the cell views.
    if (column && column->identifier() == kCheckboxColumnIdentifier)
        return QVariant(isSelectedItemIndex(row));
    return std::nullopt;
}

QWidget *ZQDMSBaseSongsViewController::cellForColumn(const QString &identifier)
{
    // One cell is made per column identifier and kept, so its content must be set anew for each
    // row it draws.
    if (QWidget *cell = m_cells.value(identifier))
        return cell;
    QWidget *cell = nullptr;
    if (identifier == kAlbumArtColumnIdentifier) {
        cell = new ZQAlbumArtCell;
    } else {
        ZQCustomImageTextCellView *text = makeTextCell();
        // The pictures have a column of their own: the texts start where their titles do.
        if (QLabel *picture = text->imageView())
            picture->hide();
        // Selected rows are filled with the list blue: their texts stay readable in white.
        text->setHoverTextColor(Qt::white);
        cell = text;
    }
    // The page view becomes the parent and thus deletes the cell. It is hidden because it serves
    // for drawing the rows and would otherwise appear as a widget on the page.
    cell->setParent(view());
    cell->hide();
    m_cells.insert(identifier, cell);
    return cell;
}

ZQCustomImageTextCellView *ZQDMSBaseSongsViewController::makeTextCell() const
{
    auto *text = new ZQCustomImageTextCellView;
    text->setTextAnimation(false);
    return text;
}

void ZQDMSBaseSongsViewController::requestCover(const std::shared_ptr<ZQMusicItem> &item)
{
    // Cells are asked for at every redraw, so without this record each one would send a new
    // request. An item whose cover failed stays recorded until reloadContent empties the set.
    if (m_coverRequested.contains(item.get()))
        return;
    m_coverRequested.insert(item.get());
    QPointer<ZQDMSBaseSongsViewController> self(this);
    // The request keeps neither page nor item alive. An item that still exists gets its picture
    // even if the page is gone; just the redraw needs the page.
    std::weak_ptr<ZQMusicItem> weak = item;
    ZQMusicItem::requestAlbumThumbnailForItem(item, [self, weak](const QImage &image) {
        const auto item = weak.lock();
        if (!item || image.isNull())
            return;
        item->setAlbumThumbnail(image);
        if (self && self->musicItemsTable())
            self->musicItemsTable()->viewport()->update();
    });
}

QWidget *ZQDMSBaseSongsViewController::tableViewViewForTableColumn(ZQSectionedTableView *, const ZQTableColumn *column,
                                                                   int row)
{
    if (!column || column->identifier() == kCheckboxColumnIdentifier)
        return nullptr;
    // A row without an item gets no cell.
    const auto item = zqMusicItemAt(contentItems(), row);
    if (!item)
        return nullptr;
    const QString id = column->identifier();
    QWidget *cell = cellForColumn(id);
    if (id == kAlbumArtColumnIdentifier) {
        requestCover(item);
        auto *art = static_cast<ZQAlbumArtCell *>(cell);
        const QImage image = item->albumThumbnail();
        // A null picture clears the label, which would otherwise still show the cover of the row
        // drawn before.
        art->setPixmap(image.isNull() ? QPixmap()
                                      : QPixmap::fromImage(image.scaled(29, 29, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        return cell;
    }
    auto *text = static_cast<ZQCustomImageTextCellView *>(cell);
    if (text->textView()) {
        // The column's one cell draws every row: a row without a text (no track number) must
        // not show the row drawn before it.
        const QString shown = textForColumn(id, *item);
        text->textView()->setText(shown.isNull() ? QString(QLatin1String("")) : shown);
    }
    const auto speaker = selectedSpeaker();
    const auto current = speaker ? speaker->musicItem() : nullptr;
    // Compared by media id because the speaker's item is often another object than the listed one.
    // Items without an id are ruled out, or two of them would match each other and mark a row as
    // playing.
    text->setPlaying(current && !current->mediaId().isEmpty() && current->mediaId() == item->mediaId());
    return cell;
}

std::shared_ptr<qm::ui::TableRowView> ZQDMSBaseSongsViewController::tableViewRowViewForRow(ZQSectionedTableView *table,
                                                                                           int)
{
    auto row = table->makeRowViewWithIdentifier(QString(kSongTableRow));
    // A transparent row lets the dark colour of the page view show through.
    if (row)
        row->setBackgroundColor(Qt::transparent);
    return row;
}

std::optional<bool> ZQDMSBaseSongsViewController::tableViewShouldSelectRow(ZQSectionedTableView *table, int)
{
    // Turns off text scrolling in the selected cells before the selection moves; the row itself
    // may always be selected.
    if (auto *custom = qobject_cast<ZQCustomMenuTableView *>(table))
        custom->makeSelectedCellsOfClass<ZQCustomImageTextCellView>(
            [](ZQCustomImageTextCellView *cell) { cell->setTextAnimation(false); });
    return true;
}

void ZQDMSBaseSongsViewController::tableViewSelectionDidChange(ZQSectionedTableView *)
{
    // One cell view serves every row: the marquee stays off so that no other row scrolls with it.
}

QMenu *ZQDMSBaseSongsViewController::tableViewMenuForRows(ZQSectionedTableView *table, const QList<int> &rows)
{
    if (rows.isEmpty())
        return nullptr;
    // The first row alone decides: a group row, the footer or a row without an item gets no menu.
    const int row = rows.first();
    if (table->isGroupRow(row) || table->isFooterView(row))
        return nullptr;
    if (!zqMusicItemAt(contentItems(), m_controller->correctedRow(row)))
        return nullptr;
    return viewMenu();
}

bool ZQDMSBaseSongsViewController::tableViewAcceptDrop(const QObject *source, const QMimeData *data, int itemIndex)
{
    // Only our own drags: anything from another program is refused before it is decoded.
    if (!qm::ui::acceptsDropFromInside(source, data, qm::ui::generalDragMimeType()))
        return false;
    const auto items = musicItemsFromDragData(data);
    // Data that cannot be decoded and an empty list are both refused, so acceptDroppedItems gets
    // at least one item.
    if (!items || items->isEmpty())
        return false;
    return acceptDroppedItems(*items, itemIndex);
}

bool ZQDMSBaseSongsViewController::tableViewWriteRowsWithIndexes(const QList<int> &rows, QMimeData *data) const
{
    const qsizetype count = contentItems().size();
    QList<int> indexes;
    for (int row : rows) {
        const int index = m_controller->correctedRow(row);
        // Rows without an item, such as one past the end of the list, are dropped; with 20 items,
        // indexes 0 to 19 pass.
        if (index >= 0 && index < count)
            indexes.append(index);
    }
    return writeItemsAtIndexes(indexes, data);
}
