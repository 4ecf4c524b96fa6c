/*
 * Keeps a service list, the table that shows it and the selected items in step. A list arrives in
 * didReceiveMusicList, which makes sure the view is loaded, replaces m_contentItems and builds a
 * new sectioned controller over the items that have rows. From then on a table row becomes an item
 * index through that controller, and an item index becomes a list position by adding
 * rowItemOffset(). Ticks, clicks and select-all change the table's own selection first, and
 * updateItemsSelection then derives the selected items from it. Cells are shared for painting,
 * except for a single selected row with overflowing text, which gets live cells of its own.
 */
#include "ui/services/ZQCPMItemViewController.h"

#include "model/ZQRequestConstants.h"
#include "model/content/ZQMixedMusicItem.h"
#include "model/content/ZQMusicItem.h"
#include "model/sources/ZQCPMSource.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Archive.h"
#include "platform/Log.h"
#include "ui/library/ZQControlPanelViewController.h"
#include "ui/platform/Images.h"
#include "platform/Resources.h"
#include "ui/platform/Anchors.h"
#include "ui/platform/DragTypes.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/widgets/ZQCustomImageTextCellView.h"
#include "ui/widgets/ZQLoaderView.h"
#include "ui/widgets/ZQSongsTableRowView.h"
#include "ui/widgets/tables/ZQDefaultTableHeaderCell.h"
#include "ui/widgets/tables/ZQSectionedTableViewController.h"

#include <QApplication>
#include <QDrag>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// The parts a described cell shows follow its name: one description has no centre text, a
// numbered cell shows its number where the title goes, and an item cell without "Image" in its
// name has no picture.
void shapeDescribedCell(const QString &name, ZQCustomImageWithDescriptionsTextCellView *cell)
{
    const bool numbered = name.contains(QLatin1String("WithNumber"));
    // The suffix is the singular form on purpose of the match: a name ending in
    // "WithDescriptionsCell" does not end in "WithDescriptionCell", so cells with several
    // descriptions keep their centre text.
    if (name.endsWith(QLatin1String("WithDescriptionCell")) && cell->centerTextView())
        cell->centerTextView()->hide();
    if (numbered && cell->textView()) {
        // A fixed width gives the numbers one column of equal width, so the texts after them line
        // up from row to row whatever the number's length.
        cell->textView()->setFixedWidth(40);
        cell->textView()->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    }
    if ((name == kZQItemWithDescriptionCell || name == kZQItemWithNumberAndDescriptionsCell) && cell->imageView())
        cell->imageView()->hide();
}
} // namespace

// Cells can only be made by identifier once their factories are registered, so each page calls
// this from its constructor, before its view loads. Calls after the first do nothing.
void registerBrowsingCells()
{
    // The static initialiser runs its body once per process, on the first call. The value it
    // returns has no meaning beyond giving the static something to hold.
    static const bool registered = [] {
        for (const QLatin1String name : {kZQItemCell, kZQCategoryCell, kZQCategoryImageCell, kZQItemImageCell})
            registerCellViewNib(name, [] { return new ZQCustomImageTextCellView; });
        // A shared station's cells show the shared mark after the title; the plain one no picture.
        for (const QLatin1String name : {kZQItemAttributeCell, kZQItemImageNAttributeCell})
            registerCellViewNib(name, [name = QString(name)] {
                // Runs for each cell made, long after the registering loop has ended, which is why
                // the lambda holds its own QString copy of the name.
                auto *cell = new ZQCustomImageTextCellView;
                if (QLabel *mark = cell->attributedImageView()) {
                    mark->setPixmap(QPixmap::fromImage(qm::ui::imageNamed(QStringLiteral("icon_shared_station"))));
                    mark->show();
                }
                if (name == kZQItemAttributeCell && cell->imageView())
                    cell->imageView()->hide();
                return cell;
            });
        for (const QLatin1String name :
             {kZQItemImageWithDescriptionCell, kZQCategoryWithDescriptionCell, kZQItemWithDescriptionCell,
              kZQItemWithDescriptionsCell, kZQItemImageWithDescriptionsCell, kZQItemWithNumberAndDescriptionsCell,
              kZQItemImageWithNumberAndDescriptionsCell})
            registerCellViewNib(name, [name = QString(name)] {
                auto *cell = new ZQCustomImageWithDescriptionsTextCellView;
                shapeDescribedCell(name, cell);
                return cell;
            });
        return true;
    }();
    Q_UNUSED(registered);
}

// An empty name selects the root list file, so hasBackBar() gives false for a page made without
// arguments unless a subclass overrides it.
ZQCPMItemViewController::ZQCPMItemViewController(const QString &nibName, QObject *parent)
    : ZQItemViewController(parent), m_nibName(nibName.isEmpty() ? QString(kZQContentTableView) : nibName)
{
    setClassName(QStringLiteral("ZQCPMItemViewController"));
    registerBrowsingCells();
}

// Unhooks the table first and frees the shared cells after that, so the table has no way back to
// this page or its cells while they go away.
ZQCPMItemViewController::~ZQCPMItemViewController()
{
    // m_contentTable is a QPointer and reads null when the view never loaded or the table was
    // destroyed first; in both cases there is nothing to detach.
    if (m_contentTable) {
        m_contentTable->setDelegate(nullptr);
        m_contentTable->setDataSource(nullptr);
        m_contentTable->setSectionedTableViewController(nullptr);
    }
    // The cells in m_cells are made without a parent widget, so the map is their owner. Live cells
    // are not in it: they are handed to the table by setIndexWidget.
    qDeleteAll(m_cells);
    delete m_menu;
}

void ZQCPMItemViewController::setNibName(const QString &nibName)
{
    // loadView reads the name once, for the page's object name and for whether to build the back
    // bar. A change after that would leave nibName() disagreeing with the widgets that exist.
    if (isViewLoaded()) {
        qm::log(QStringLiteral("%1: interface file %2 set after the view loaded: ignored")
                    .arg(className(), nibName));
        return;
    }
    m_nibName = nibName.isEmpty() ? QString(kZQContentTableView) : nibName;
}

std::shared_ptr<ZQCPMSource> ZQCPMItemViewController::cpmSource()
{
    // Gives null when the page has no source or one of another kind, so callers test the result
    // before using it.
    return std::dynamic_pointer_cast<ZQCPMSource>(source());
}

// Builds the page from the top down: an optional back bar of fixed height, then a holder that
// takes the remaining height and is filled by the table. The table is connected to this page here,
// while images, column titles and the back title's text wait for loadViewConnections.
void ZQCPMItemViewController::loadView()
{
    auto *page = new QWidget;
    page->setObjectName(m_nibName);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The back button and its title are created only in this branch. On a page without the bar
    // both pointers stay null, and code that touches the title checks for that.
    if (hasBackBar()) {
        auto *bar = new QWidget;
        bar->setObjectName(QStringLiteral("backPanelCustomView"));
        bar->setFixedHeight(30);
        bar->setAutoFillBackground(true);
        QPalette barPalette = bar->palette();
        barPalette.setBrush(QPalette::Window, QBrush(qm::ui::imageNamed(QStringLiteral("content_bg_01"))));
        // Without the picture the brush set above would paint nothing useful, so a plain dark grey
        // takes its place.
        if (qm::ui::imageNamed(QStringLiteral("content_bg_01")).isNull())
            barPalette.setColor(QPalette::Window, QColor(45, 46, 48));
        bar->setPalette(barPalette);
        auto *row = new QHBoxLayout(bar);
        row->setContentsMargins(6, 0, 6, 0);
        m_backButton = new QPushButton(QStringLiteral("<"));
        m_backButton->setObjectName(QStringLiteral("backButton"));
        m_backButton->setFixedSize(24, 22);
        m_backButton->setFocusPolicy(Qt::NoFocus);
        m_backButtonTitle = new QLabel;
        m_backButtonTitle->setObjectName(QStringLiteral("backButtonTitle"));
        m_backButtonTitle->setTextFormat(Qt::PlainText);
        row->addWidget(m_backButton);
        row->addWidget(m_backButtonTitle, 1);
        column->addWidget(bar);
        m_backPanelCustomView = bar;
        connect(m_backButton, &QPushButton::clicked, this, [this] { back(); });
    }
    m_tableHolder = new QWidget;
    m_tableHolder->setObjectName(QStringLiteral("contentTableHolder"));
    column->addWidget(m_tableHolder, 1);
    // Goes through the virtual makeContentTable, so a subclass can supply another table and still
    // get all the set-up that follows.
    m_contentTable = makeContentTable();
    m_contentTable->setObjectName(QStringLiteral("contentTable"));
    m_contentTable->horizontalHeader()->hide();
    // The rows show their selection in their cells' text colours (their row views have a clear
    // selection colour): the style's own fill under a selected row would hide that text.
    QPalette noFill = m_contentTable->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        noFill.setColor(group, QPalette::Highlight, Qt::transparent);
    m_contentTable->setPalette(noFill);
    // The list files' rows are 33 points, as every service list's: pages that set no row height of
    // their own (category pages) keep it.
    m_contentTable->setRowHeight(kListRowHeight);
    qm::ui::fill(m_tableHolder, m_contentTable);
    m_contentTable->setDataSource(this);
    m_contentTable->setDelegate(this);
    // Mouse events of a Qt item view are delivered to its viewport, not to the view itself, so
    // eventFilter has to watch the viewport to see presses and moves.
    m_contentTable->viewport()->installEventFilter(this);
    // A list shown anew drops the cells over its rows; the selected row kept gets them back.
    if (QAbstractItemModel *model = m_contentTable->model()) {
        QPointer<ZQCPMItemViewController> self(this);
        connect(model, &QAbstractItemModel::modelReset, this, [self] {
            if (!self)
                return;
            // Only the list of indexes is emptied here. clearLiveCells would try to remove widgets
            // that the reset has already taken away.
            self->m_liveCells.clear();
            // Queued so that it runs after the code that reset the model has finished, when the
            // rows and the selection have settled. The page may be gone by then, hence the
            // QPointer check inside.
            QMetaObject::invokeMethod(self, [self] {
                if (self)
                    self->startSelectedRowMarquee();
            }, Qt::QueuedConnection);
        });
    }
    m_selectionIndexSet.clear();
    m_lastSelectedIndex = -1;
    m_lastSelectedRow = -1;
    setView(page);
}

bool ZQCPMItemViewController::hasBackBar() const
{
    return m_nibName == kZQSubContentTableView;
}

ZQCustomMenuTableView *ZQCPMItemViewController::makeContentTable()
{
    return new ZQCustomMenuTableView;
}

void ZQCPMItemViewController::loadViewConnections()
{
    loadViewIfNeeded();
    // The set-up below is done once per page, although each arriving list calls this method. A
    // back title changed later reaches its label through setBackTitle.
    if (m_connected)
        return;
    m_connected = true;
    const QImage rowImage = qm::ui::imageNamed(QStringLiteral("listItem_bg"));
    if (!rowImage.isNull())
        m_contentTable->setCustomAlternatingBackgroundImages({rowImage, rowImage});
    m_contentTable->registerRowViewForIdentifier(kCPMTableRow, [] { return std::make_shared<ZQSongsTableRowView>(); });
    // The result is dropped on purpose: the call puts the plain item cell into m_cells ahead of
    // the first paint.
    cellWithIdentifier(kZQItemCell);
    // Column titles by the localised keys; the checkbox and art columns have none.
    for (int i = 0; i < m_contentTable->numberOfColumns(); ++i) {
        ZQTableColumn *column = m_contentTable->tableColumn(i);
        const QString id = column->identifier();
        QString key;
        if (id == qm::localized("Song"))
            key = QStringLiteral("COM_SID_NAME");
        else if (id == kGenreColumnIdentifier)
            key = QStringLiteral("COM_SID_GENRE");
        else if (id == kAlbumColumnIdentifier)
            key = QStringLiteral("COM_SID_ALBUM");
        else if (id == kArtistColumnIdentifier)
            key = QStringLiteral("COM_SID_ARTIST");
        else if (id == kPlaytimeColumnIdentifier)
            key = QStringLiteral("COM_SID_TIME_KR_TIME");
        if (!key.isEmpty() && column->headerCell())
            column->headerCell()->setTitle(qm::localized(key));
    }
    if (m_backButtonTitle) {
        m_backButtonTitle->setText(m_backTitle);
        QPalette palette = m_backButtonTitle->palette();
        palette.setColor(QPalette::WindowText, QColor::fromRgbF(1, 1, 1, 0.6f));
        m_backButtonTitle->setPalette(palette);
    }
}

// Normally returns one shared cell per identifier, which the page refills for each row it paints,
// so a caller must not keep it as the cell of a particular row. While m_makingLiveCell is set it
// makes a new cell on each call and leaves m_cells untouched. Null means the identifier gave no
// cell, and that result is not stored, so the next call tries again.
QWidget *ZQCPMItemViewController::cellWithIdentifier(const QString &identifier)
{
    if (m_makingLiveCell) {
        QWidget *cell = instantiateCellViewNib(identifier);
        if (cell) {
            cell->setObjectName(identifier);
            cell->hide();
            // Tells startSelectedRowMarquee which widget was made for it, so it can tell a new
            // cell from a shared one. If a page asks for several cells in one fill, the last one
            // is remembered.
            m_madeLiveCell = cell;
        }
        return cell;
    }
    if (QWidget *cell = m_cells.value(identifier))
        return cell;
    QWidget *cell = instantiateCellViewNib(identifier);
    if (cell) {
        cell->setObjectName(identifier);
        cell->hide();
        m_cells.insert(identifier, cell);
    }
    return cell;
}

QWidget *ZQCPMItemViewController::responderView() const
{
    return m_contentTable;
}

void ZQCPMItemViewController::setDelegate(QObject *stack)
{
    m_delegate = stack;
}

ZQUpperViewControllerDelegate *ZQCPMItemViewController::upperDelegate() const
{
    // A cross cast from QObject to an interface that QObject does not know. It gives null when the
    // stack lacks the interface, when no stack is set, or when the stack has been destroyed.
    return dynamic_cast<ZQUpperViewControllerDelegate *>(m_delegate.data());
}

ZQSubViewControllerDelegate *ZQCPMItemViewController::subDelegate() const
{
    return dynamic_cast<ZQSubViewControllerDelegate *>(m_delegate.data());
}

void ZQCPMItemViewController::setBackTitle(const QString &title)
{
    m_backTitle = title;
    if (m_backButtonTitle)
        m_backButtonTitle->setText(title);
}

void ZQCPMItemViewController::didSelectItemViewController()
{
    updateContentFromSpeaker(selectedSpeaker());
}

// Hides the old rows when the page is selected or the speaker changes; didReceiveMusicList shows
// the table again when a list arrives.
void ZQCPMItemViewController::updateContentFromSpeaker(const std::shared_ptr<ZQSpeaker> &)
{
    loadViewIfNeeded();
    m_contentTable->hide();
}

// Called while a row is painted, so it must be cheap when repeated: an item already asked for in
// this list returns at once. The items are known by address, and the set is emptied with each new
// list.
void ZQCPMItemViewController::requestThumbnailOncePerList(const std::shared_ptr<ZQMusicItem> &item)
{
    if (!item || m_thumbnailsAsked.contains(item.get()))
        return;
    // Recorded before the request goes out, so repaints in the meantime do not queue it again. A
    // request that brings no picture stays recorded too and is not retried until the next list.
    m_thumbnailsAsked.insert(item.get());
    ++m_thumbnailRequests;
    // Asked after the paint: a cached picture answers at once, and its repaint inside the paint
    // would draw the row again.
    std::weak_ptr<ZQMusicItem> weakItem = item;
    QPointer<ZQCPMItemViewController> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, weakItem] {
            auto pending = weakItem.lock();
            if (!self || !pending)
                return;
            // Neither the page nor the item is kept alive by the request. A picture that comes
            // after the page has closed is still stored on its item if something else holds that
            // item; only the repaint is left out.
            ZQMusicItem::requestAlbumThumbnailForItem(pending, [self, weakItem](const QImage &image) {
                auto loaded = weakItem.lock();
                if (!loaded || image.isNull())
                    return;
                loaded->setAlbumThumbnail(image);
                if (self)
                    self->repaintRowOfItem(loaded);
            });
        },
        Qt::QueuedConnection);
}

int ZQCPMItemViewController::numberOfRowsInTableView(ZQSectionedTableView *)
{
    return int(m_contentItems.size());
}

// Replaces the whole content of the page with the source's current list. The order matters: the
// view must exist before the table is touched, and the items, footer and controller must be in
// place before reloadData draws from them.
void ZQCPMItemViewController::didReceiveMusicList(const std::shared_ptr<ZQSpeaker> &)
{
    // Lets the items of the new list ask for their pictures again, including any that failed under
    // the previous list.
    m_thumbnailsAsked.clear();
    loadViewConnections();
    // A new list comes in the speaker's order: no column claims to sort it.
    if (!m_sortColumn.isEmpty()) {
        m_sortColumn.clear();
        showSortArrow();
    }
    m_contentTable->show();
    auto cpm = cpmSource();
    m_contentItems = cpm ? zqValuesFromMusicItems(cpm->currentRadioList()) : QVariantList();
    // The source holds fewer items than the service reports, for example 40 of 95, so a footer row
    // offers the rest. At 95 of 95 the footer is removed.
    if (cpm && cpm->currentItemsCount() < cpm->totalItemsCount()) {
        auto footer = std::make_shared<ZQCustomTableRowView>(QString(kZQItemCell));
        footer->setTitle(QStringLiteral(">> %1").arg(qm::localized("COM_SID_VOICE_MORE")), QImage());
        m_contentTable->setTableViewFooter(footer);
    } else {
        m_contentTable->setTableViewFooter(nullptr);
    }
    m_sectionedController = std::make_shared<ZQSectionedTableViewController>();
    // The controller gets only the items that have rows, while m_contentItems keeps the full list.
    // With an offset of 1 and 21 items it receives 20, and item index 0 is list position 1. The
    // min keeps a list shorter than the offset from asking for a start past its end.
    m_sectionedController->setContentItems(m_contentItems.mid(std::min<qsizetype>(rowItemOffset(), m_contentItems.size())));
    m_contentTable->setSectionedTableViewController(m_sectionedController);
    m_contentTable->setDelegate(this);
    m_contentTable->reloadData();
    if (shouldCheckReloadState())
        updateContentViewState(m_contentItems.isEmpty());

    const quint64 start = cpm ? cpm->startItemsIndex() : 0;
    // The start index counts from 1, and 0 means no position to restore. With a start of 41 and an
    // offset of 0, the item index is 41 - 1 - 0 = 40, which actualRow turns into a table row. A
    // start beyond the list falls through to the top.
    if (start != 0 && qsizetype(start) <= m_contentItems.size()) {
        const int row = m_sectionedController->actualRow(int(start) - 1 - rowItemOffset());
        if (auto *model = m_contentTable->model(); model && row >= 0 && row < model->rowCount())
            m_contentTable->scrollTo(model->index(row, 0), QAbstractItemView::PositionAtTop);
    } else {
        m_contentTable->scrollToTop();
    }
}

void ZQCPMItemViewController::updateCurrentMusicItem(const std::shared_ptr<ZQMusicItem> &)
{
    if (m_contentTable)
        m_contentTable->reloadData();
}

void ZQCPMItemViewController::footerClicked()
{
    auto cpm = cpmSource();
    if (!cpm)
        return;
    // Loading continues at the count already held: with 40 items loaded, the request starts at
    // index 40, the first one not yet there.
    cpm->getCurrentRadioListFromIndex(cpm->currentItemsCount(), 40);
    if (auto *stack = parentViewController())
        ZQLoaderView::showLoaderOnView(stack->parentView());
}

// Takes an item index, not a table row. A container is opened as a new list; an item that is no
// container plays only if it has a media id, and otherwise the double-click has no effect.
void ZQCPMItemViewController::doubleClickRow(int itemIndex)
{
    if (itemIndex < 0)
        return;
    auto item = itemAtIndex(itemIndex);
    if (!item)
        return;
    if (item->isContainerType()) {
        if (auto cpm = cpmSource())
            cpm->selectRadioListWithContentId(item->contentId(), 0, 40);
        if (auto *stack = parentViewController())
            ZQLoaderView::showLoaderOnView(stack->parentView());
        return;
    }
    if (!item->mediaId().isEmpty())
        playMusicItem(item);
}

void ZQCPMItemViewController::playMusicItem(const std::shared_ptr<ZQMusicItem> &item)
{
    if (!item)
        return;
    // Creating a station is an action on the speaker rather than playback of the item, so this
    // branch returns without going to the source.
    if (item->type() == QLatin1String(kCPMMenuItemCreateStation)) {
        auto speaker = selectedSpeaker();
        if (!speaker)
            return;
        speaker->performActionWithTemplateAndParams(kCPMSetCreateNewStation, {item->contentId()});
        auto mixed = speaker->mixedMusicItem();
        auto current = mixed ? mixed->musicItem() : nullptr;
        // A missing id on either side counts as not equal.
        if (!current || item->mediaId().isEmpty() || current->mediaId().isEmpty()
            || item->mediaId() != current->mediaId())
            speaker->sendPlayPauseAction();
        return;
    }
    if (auto cpm = cpmSource())
        cpm->playMusicItem(item);
}

void ZQCPMItemViewController::back()
{
    if (auto *sub = subDelegate())
        sub->backToUpperList();
}

// Counts the rows above the footer: 41 table rows with a footer give 40. Group rows of a sectioned
// list are included, so a caller that needs items still has to check each row with itemAtTableRow.
int ZQCPMItemViewController::itemRowCount() const
{
    if (!m_contentTable)
        return 0;
    int rows = m_contentTable->numberOfRows();
    if (m_contentTable->tableViewFooter())
        --rows;
    return std::max(0, rows);
}

// Rejects the footer and group rows before converting, because neither stands for an item and the
// controller's answer for them would be of no use. Without a controller the row serves as the item
// index as it is.
std::shared_ptr<ZQMusicItem> ZQCPMItemViewController::itemAtTableRow(int row) const
{
    if (!m_contentTable || row < 0 || row >= m_contentTable->numberOfRows() || m_contentTable->isFooterView(row)
        || m_contentTable->isGroupRow(row))
        return nullptr;
    const int index = m_sectionedController ? m_sectionedController->correctedRow(row) : row;
    return itemAtIndex(index);
}

std::shared_ptr<qm::ui::TableRowView> ZQCPMItemViewController::tableViewRowViewForRow(ZQSectionedTableView *table, int)
{
    auto rowView = table->makeRowViewWithIdentifier(kCPMTableRow);
    if (rowView)
        rowView->setBackgroundColor(Qt::transparent);
    return rowView;
}

std::optional<bool> ZQCPMItemViewController::tableViewShouldSelectRow(ZQSectionedTableView *, int row)
{
    if (refusesRow(row))
        return false;
    // Stops the scrolling in the cells selected so far before the selection moves. A refused row
    // returns earlier, so the selected title keeps running.
    m_contentTable->makeSelectedCellsOfClass<ZQCustomImageTextCellView>(
        [](ZQCustomImageTextCellView *cell) { cell->setTextAnimation(false); });
    return true;
}

void ZQCPMItemViewController::tableViewSelectionDidChange(ZQSectionedTableView *)
{
    // The title scrolls only in the selected row; the shared cells stay still when painted for others.
    startSelectedRowMarquee();
}

namespace {

// Whether a text of the cell is wider than the room it has.
bool cpmCellTextOverflows(ZQCustomImageTextCellView *cell)
{
    // A described cell can have up to three texts that may overflow, a plain one only its title.
    // Null and hidden texts are skipped in the loop, so a part hidden by shapeDescribedCell does
    // not count.
    QList<ZQScrollingTextView *> texts{cell->textView()};
    if (auto *described = qobject_cast<ZQCustomImageWithDescriptionsTextCellView *>(cell))
        texts << described->centerTextView() << described->rightTextView();
    for (ZQScrollingTextView *text : texts)
        if (text && !text->isHidden() && !text->text().isEmpty() && text->stringWidth() > text->width())
            return true;
    return false;
}

} // namespace

void ZQCPMItemViewController::clearLiveCells()
{
    // Works on a copy with the member already emptied, so anything that runs while the widgets are
    // removed sees no live cells left.
    const auto cells = m_liveCells;
    m_liveCells.clear();
    if (!m_contentTable)
        return;
    for (const QPersistentModelIndex &index : cells)
        if (index.isValid())
            m_contentTable->setIndexWidget(index, nullptr);
}

QList<QWidget *> ZQCPMItemViewController::liveCells() const
{
    QList<QWidget *> cells;
    if (m_contentTable)
        for (const QPersistentModelIndex &index : m_liveCells)
            if (QWidget *cell = index.isValid() ? m_contentTable->indexWidget(index) : nullptr)
                cells << cell;
    return cells;
}

// Rebuilds the live cells from nothing each time: the old ones go first, then each column of the
// single selected row is filled, measured and kept only if its text does not fit. With no
// selection, several selected rows, a hidden table or a row without an item, the page is left with
// no live cells.
void ZQCPMItemViewController::startSelectedRowMarquee()
{
    clearLiveCells();
    ZQCustomMenuTableView *table = m_contentTable;
    if (!table || !table->model() || !table->isVisible())
        return;
    const QList<int> rows = table->selectedRowIndexes();
    if (rows.size() != 1)
        return;
    const int row = rows.first();
    if (table->isGroupRow(row) || table->isFooterView(row) || !itemAtTableRow(row))
        return;
    // A table that reports no columns of its own is still tried at column 0.
    for (int column = 0; column < std::max(1, table->numberOfColumns()); ++column) {
        // The flag is raised only around viewAtColumn, where the page fills the cell through
        // cellWithIdentifier. Left on, it would make ordinary painting create a new widget for
        // each row.
        m_makingLiveCell = true;
        m_madeLiveCell = nullptr;
        QWidget *filled = table->viewAtColumn(column, row);
        m_makingLiveCell = false;
        QPointer<QWidget> made = m_madeLiveCell;
        auto *cell = qobject_cast<ZQCustomImageTextCellView *>(filled);
        // A page that keeps its cells elsewhere gave its shared one: its rows do not scroll.
        if (!made || filled != made || !cell) {
            // A new cell may have been made without being the one returned, or may be of a type
            // that cannot scroll. It has no owner at this point and is deleted here; when a shared
            // cell was returned instead, made is null and the delete does nothing.
            delete made.data();
            continue;
        }
        const QModelIndex index = table->model()->index(row, column);
        // The cell has not been shown yet, so its layout has not run. Without the real size and an
        // activated layout, the text widths compared next would not be those of the column.
        cell->resize(table->visualRect(index).size());
        if (cell->layout())
            cell->layout()->activate();
        if (!cpmCellTextOverflows(cell)) {
            // A text that fits needs no widget over the row, as the shared cell already paints it
            // in full.
            delete cell;
            continue;
        }
        // Clicks, drags and menus stay the table's.
        cell->setAttribute(Qt::WA_TransparentForMouseEvents);
        cell->setRowView(table->rowViewAtRow(row, false));
        cell->setBackgroundStyle(qm::ui::TableCellView::BackgroundStyleEmphasized);
        // The table takes ownership of the cell here and places it over the row; from now on the
        // page reaches it only through the index kept in m_liveCells.
        table->setIndexWidget(index, cell);
        m_liveCells << QPersistentModelIndex(index);
        cell->setTextAnimation(false);
        cell->setTextAnimation(true);
    }
}

QMenu *ZQCPMItemViewController::tableViewMenuForRows(ZQSectionedTableView *table, const QList<int> &rows)
{
    if (rows.isEmpty() || table->isGroupRow(rows.first()) || table->isFooterView(rows.first())
        || refusesRow(rows.first()))
        return nullptr;
    return itemAtTableRow(rows.first()) ? table->menu() : nullptr;
}

void ZQCPMItemViewController::tableViewDidClickTableColumn(ZQSectionedTableView *, const ZQTableColumn *column)
{
    if (!column)
        return;
    if (column->identifier() == kCheckboxColumnIdentifier) {
        // Flips the remembered state, so a click on a ticked header clears all rows and a click on
        // an unticked one selects them. updateHeaderCheckBox then sets the state again from what
        // is really selected.
        m_headerChecked = !m_headerChecked;
        setItemsSelected(m_headerChecked);
        return;
    }
    sortContentWithTableColumn(column);
}

void ZQCPMItemViewController::showSortArrow()
{
    if (!m_contentTable)
        return;
    // An empty sort column, as after a new list, gives each header the value 1, so no arrow
    // remains.
    const bool ascending = m_sortAscending.value(m_sortColumn, true);
    for (int i = 0; i < m_contentTable->numberOfColumns(); ++i) {
        ZQTableColumn *c = m_contentTable->tableColumn(i);
        if (auto header = std::dynamic_pointer_cast<ZQDefaultTableHeaderCell>(c->headerCell()))
            header->setSortAscending(ascending, !m_sortColumn.isEmpty() && c->identifier() == m_sortColumn ? 0 : 1);
    }
    if (QHeaderView *header = m_contentTable->horizontalHeader())
        header->viewport()->update();
}

// Sorts only the items that have rows and puts the leading ones back in front unchanged. It does
// nothing for other columns, for a sectioned list, and for a list that is empty or does not begin
// with a music item.
void ZQCPMItemViewController::sortContentWithTableColumn(const ZQTableColumn *column)
{
    const QString id = column ? column->identifier() : QString();
    if (!m_contentTable || !(id == kSongColumnIdentifier || id == kArtistColumnIdentifier || id == kPlaytimeColumnIdentifier))
        return;
    if (m_sectionedController && m_sectionedController->isSectioned())
        return;
    const qsizetype offset = std::min<qsizetype>(rowItemOffset(), m_contentItems.size());
    const QVariantList head = m_contentItems.mid(0, offset);
    const QVariantList rows = m_contentItems.mid(offset);
    if (rows.isEmpty() || !zqMusicItemAt(rows, 0))
        return;
    // Only a second click on the current column reverses. Song, Song, Song gives ascending,
    // descending, ascending; Song, Song, Artist, Song ends ascending, because the column was left
    // in between.
    const bool ascending = id == m_sortColumn ? !m_sortAscending.value(id, true) : true;
    m_sortAscending[id] = ascending;
    m_sortColumn = id;
    showSortArrow();
    sortContentItems(rows, ascending, id, [this, head](const QVariantList &sorted) {
        m_sectionedController = std::make_shared<ZQSectionedTableViewController>();
        m_sectionedController->setContentItems(sorted);
        m_contentTable->setSectionedTableViewController(m_sectionedController);
        m_contentTable->setDelegate(this);
        // The head is joined on again because itemAtIndex adds rowItemOffset() to each index.
        // Without it the rows would be shifted against their items, while the controller above
        // rightly holds the sorted rows alone.
        reloadContent(head + sorted);
    });
}

QMimeData *ZQCPMItemViewController::mimeDataForRows(const QList<int> &rows) const
{
    if (rows.isEmpty())
        return nullptr;
    // Only the first row is archived, however many are passed, so startDrag puts the pressed row
    // at the front.
    const int row = rows.first();
    const int index = m_sectionedController ? m_sectionedController->correctedRow(row) : row;
    auto item = itemAtIndex(index);
    if (!item || item->isContainerType())
        return nullptr;
    if (item->type() == QLatin1String(kCPMMenuItemRadio) && item->cpname() != QLatin1String("TuneIn"))
        return nullptr;
    auto *data = new QMimeData;
    data->setData(qm::ui::generalDragMimeType(),
                  qm::Archive::archivedData(qm::ArchiveValue(QList<std::shared_ptr<ZQMusicItem>>{item})));
    return data;
}

QPixmap ZQCPMItemViewController::dragImageForRows(const QList<int> &rows) const
{
    auto item = rows.isEmpty() ? nullptr : itemAtTableRow(rows.first());
    if (!item)
        return {};
    return QPixmap::fromImage(item->albumThumbnail()).scaled(29, 29, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// Watches for a left-button press followed by enough movement and starts the drag itself. The
// press and release are only noted and still reach the table, so clicking and selecting work as
// usual.
bool ZQCPMItemViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (m_contentTable && watched == m_contentTable->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            m_pressed = mouse->button() == Qt::LeftButton;
            m_pressPos = mouse->position().toPoint();
        } else if (event->type() == QEvent::MouseButtonRelease) {
            m_pressed = false;
        } else if (event->type() == QEvent::MouseMove && m_pressed) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            // The distance is the sum of both directions: 6 pixels across and 4 down count as 10.
            if ((mouse->position().toPoint() - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
                // Cleared before the drag begins, because the drag runs its own event loop and
                // further moves must not start a second one. The press position is passed on, so
                // the row dragged is the one first pressed, even if the pointer has since left it.
                m_pressed = false;
                startDrag(m_pressPos);
                return true;
            }
        }
    }
    return ZQItemViewController::eventFilter(watched, event);
}

void ZQCPMItemViewController::startDrag(const QPoint &pressPos)
{
    const int row = m_contentTable->rowAtPoint(pressPos);
    QList<int> rows = m_contentTable->selectedRowIndexes();
    // A press outside the selection drags that row alone. Inside it, the row moves to the front:
    // with 2, 5 and 7 selected and 5 pressed, the order becomes 5, 2, 7.
    if (!rows.contains(row)) {
        rows = {row};
    } else {
        rows.removeAll(row);
        rows.prepend(row);
    }
    QMimeData *data = mimeDataForRows(rows);
    if (!data)
        return;
    auto *drag = new QDrag(m_contentTable);
    // The drag takes ownership of the data. When mimeDataForRows refuses, no drag object is
    // created at all.
    drag->setMimeData(data);
    const QPixmap image = dragImageForRows(rows);
    if (!image.isNull())
        drag->setPixmap(image);
    drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
}

void ZQCPMItemViewController::selectTableRows(const QSet<int> &rows)
{
    QList<int> sorted(rows.begin(), rows.end());
    // A QSet has no defined order, so the rows are sorted to reach the table in ascending order.
    std::sort(sorted.begin(), sorted.end());
    m_contentTable->selectRowIndexes(sorted, false);
}

// Select-all takes the rows that have an item, leaving out group rows and the footer; deselecting
// passes on an empty set. The table's selection has to be set before updateItemsSelection, which
// reads the result from there.
void ZQCPMItemViewController::setItemsSelected(bool selected)
{
    m_selectionIndexSet.clear();
    if (selected) {
        for (int row = 0; row < itemRowCount(); ++row)
            if (itemAtTableRow(row))
                m_selectionIndexSet.insert(row);
    }
    selectTableRows(m_selectionIndexSet);
    m_contentTable->enumerateAvailableRowViews([](qm::ui::TableRowView &view) {
        if (auto *rechecking = dynamic_cast<ZQRowSelectionRechecking *>(&view))
            rechecking->recheckSelection();
    });
    updateItemsSelection();
}

void ZQCPMItemViewController::selectItem(int row, bool shift)
{
    if (row < 0 || row >= itemRowCount())
        return;
    // A range runs from the last row ticked without Shift, and Shift leaves that anchor where it
    // is. With the anchor at 3, Shift on 6 ticks 3 to 6, and Shift on 1 after that ticks 1 to 3,
    // since the earlier range is cleared first.
    if (shift && m_lastSelectedRow >= 0) {
        m_selectionIndexSet.clear();
        for (int r = std::min(row, m_lastSelectedRow); r <= std::max(row, m_lastSelectedRow); ++r)
            m_selectionIndexSet.insert(r);
    } else {
        // Without Shift the tick toggles this row only, and the row becomes the new anchor even
        // when it was just unticked.
        if (m_selectionIndexSet.contains(row))
            m_selectionIndexSet.remove(row);
        else
            m_selectionIndexSet.insert(row);
        m_lastSelectedRow = row;
    }
    selectTableRows(m_selectionIndexSet);
    updateItemsSelection();
}

// Here the table has already handled the click, so the set of ticked rows is rebuilt from the
// table's selection, the reverse of selectItem. A repeated click on the same row takes it out of
// the selection when its row view reports it as selected before.
void ZQCPMItemViewController::onAction(int row)
{
    m_selectionIndexSet.clear();
    if (row >= 0 && row == m_lastSelectedRow) {
        auto rowView = std::dynamic_pointer_cast<ZQSongsTableRowView>(m_contentTable->rowViewAtRow(row, false));
        if (rowView && rowView->lastSelectionState()) {
            QList<int> rows = m_contentTable->selectedRowIndexes();
            rows.removeAll(row);
            m_contentTable->selectRowIndexes(rows, false);
        }
    }
    for (int selected : m_contentTable->selectedRowIndexes())
        if (!m_contentTable->isFooterView(selected))
            m_selectionIndexSet.insert(selected);
    m_contentTable->enumerateAvailableRowViews([](qm::ui::TableRowView &view) {
        if (auto *rechecking = dynamic_cast<ZQRowSelectionRechecking *>(&view))
            rechecking->recheckSelection();
    });
    // Set only now, because the test above compares the clicked row with the previous one. The row
    // also becomes the anchor for a later Shift tick.
    m_lastSelectedRow = row;
    updateItemsSelection();
}

// The common last step of the ways to change the selection by row. Rows are sorted so that the
// items follow the table's order, and rows without an item are dropped. The items are stored
// before the control panel updates its state, and the reload keeps the selection just read.
void ZQCPMItemViewController::updateItemsSelection()
{
    QList<int> rows = m_contentTable->selectedRowIndexes();
    std::sort(rows.begin(), rows.end());
    ZQMusicItemList items;
    for (int row : rows)
        if (auto item = itemAtTableRow(row))
            items.append(item);
    setSelectedItems(items);
    updateHeaderCheckBox();
    if (ZQControlPanelViewController *panel = controlPanelViewController())
        panel->updateState();
    m_contentTable->reloadDataWithPreservedSelection();
}

void ZQCPMItemViewController::updateHeaderCheckBox()
{
    int selected = 0;
    for (int row : m_contentTable->selectedRowIndexes())
        selected += m_contentTable->isFooterView(row) ? 0 : 1;
    // The header is ticked only when the selected rows, the footer left out, are as many as the
    // rows above the footer: 40 of 40 ticks it, 39 does not. An empty list stays unticked although
    // 0 equals 0.
    m_headerChecked = itemRowCount() > 0 && selected == itemRowCount();
}

bool ZQCPMItemViewController::toggleItemAtTableRow(int row)
{
    auto item = itemAtTableRow(row);
    if (!item)
        return false;
    toggleSelectedItem(item);
    m_contentTable->viewport()->update(m_contentTable->rectOfRow(row));
    return true;
}

void ZQCPMItemViewController::repaintRowOfItem(const std::shared_ptr<ZQMusicItem> &item)
{
    if (!m_contentTable || !m_sectionedController || !item)
        return;
    // Goes through the whole list without stopping at the first match, because one item may stand
    // in it more than once. Positions before the offset have no row, and the bounds check drops
    // results that lie outside the table.
    for (qsizetype index = 0; index < m_contentItems.size(); ++index) {
        if (zqMusicItemAt(m_contentItems, index) != item)
            continue;
        const int row = m_sectionedController->actualRow(int(index) - rowItemOffset());
        if (row >= 0 && row < m_contentTable->numberOfRows())
            m_contentTable->viewport()->update(m_contentTable->rectOfRow(row));
    }
}
