/*
 * Shows the user's Pandora stations with sorting, ticking, deleting and shuffle play. The stack
 * asks the source for the list in the sort the source remembers; the answer empties the ticks and
 * sets the sort buttons to match. The page keeps the ticks and draws the rows, while deletion runs
 * through the stack, which the page reaches by the ZQPandoraStationsDeleting interface. Item 0 is
 * treated as the shuffle entry throughout: it has its own height and menu, draws nothing in its
 * row and is what the Shuffle button plays.
 */
#include "ui/services/ZQPandoraStationsStackedViewController.h"

#include "model/ZQRequestConstants.h"
#include "model/content/ZQMusicItem.h"
#include "model/sources/ZQServiceCPMSources.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Resources.h"
#include "ui/library/ZQControlPanelViewController.h"
#include "ui/platform/Fonts.h"
#include "ui/platform/Images.h"
#include "ui/services/ZQBrowsingConstants.h"
#include "ui/widgets/TQVSheetManager.h"
#include "ui/widgets/ZQCustomImageTextCellView.h"
#include "ui/widgets/ZQLoaderView.h"
#include "ui/widgets/tables/ZQCustomMenuTableView.h"
#include "ui/widgets/tables/ZQDefaultTableHeaderCell.h"
#include "ui/widgets/tables/ZQTableColumn.h"

#include <QAction>
#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

namespace {

// The id of the entry that select-all leaves out.
const QLatin1String kPandoraUnselectableContentId{"0"};

// The checked rule is what marks the active sort, so it has an effect just on buttons made
// checkable.
QString pandoraSortButtonStyle()
{
    return QStringLiteral("QPushButton { color: white; background: transparent; border: 1px solid rgba(255, 255, 255, 60);"
                          " border-radius: 3px; padding: 2px 12px; }"
                          "QPushButton:checked { background: rgb(40, 157, 253); border-color: rgb(40, 157, 253); }");
}

} // namespace

// ---- the station list

ZQPandoraStationsItemViewController::ZQPandoraStationsItemViewController(const QString &nibName, QObject *parent)
    : ZQPandoraBaseItemViewController(nibName, parent)
{
    setClassName(QStringLiteral("ZQPandoraStationsItemViewController"));
}

ZQPandoraStationsItemViewController::~ZQPandoraStationsItemViewController()
{
    // The cells and the shuffle menu are made without a parent and kept by the page, so they are
    // deleted here.
    qDeleteAll(m_columnCells);
    delete m_emptyCell;
    delete m_shuffleMenu;
}

// Null when there is no table yet or it is of another class.
ZQMusicItemsTableView *ZQPandoraStationsItemViewController::musicTable() const
{
    return qobject_cast<ZQMusicItemsTableView *>(contentTable());
}

ZQCustomMenuTableView *ZQPandoraStationsItemViewController::makeContentTable()
{
    // The check box column has to come first, because the select-all box is reached through the
    // table's first-column calls. An Album title that needs 60 makes its column 60 wide; one that
    // needs 30 leaves it at 44.
    auto *table = new ZQMusicItemsTableView;
    table->addTableColumn(QString(kCheckboxColumnIdentifier), QString(), 24);
    // The art is 44 wide; the column is as wide as its header's title needs, at the least.
    table->addTableColumn(QString(kAlbumColumnIdentifier), QString(),
                          qMax(44, ZQTableHeaderCell(qm::localized("Album")).widthFittingTitle()));
    // The last column, so 300 is just its starting width: loadView() lets the last section
    // stretch.
    table->addTableColumn(QString::fromLatin1(kPandoraRadioColumnIdentifier), QString(), 300);
    return table;
}

void ZQPandoraStationsItemViewController::loadView()
{
    // The base has to have made the table by the time it returns, since musicTable() is used below
    // without a test.
    ZQPandoraBaseItemViewController::loadView();
    ZQMusicItemsTableView *table = musicTable();
    table->horizontalHeader()->show();
    table->horizontalHeader()->setFixedHeight(kHeaderHeight);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setFirstColumnType(1);
    // The table keeps these callbacks, so they test a guarded pointer in case the page has gone.
    QPointer<ZQPandoraStationsItemViewController> self(this);
    table->setCheckboxTarget([self](ZQSectionedTableView *clicked) {
        if (self)
            self->selectItem(clicked->clickedRow());
    });
    table->setDeleteAction([self](ZQSectionedTableView *) {
        if (self)
            self->keyDelete();
    });
}

void ZQPandoraStationsItemViewController::loadViewConnections()
{
    ZQPandoraBaseItemViewController::loadViewConnections();
    // Every header shows its column's identifier, localised; the check box has its select-all box.
    if (ZQTableColumn *radio = contentTable()->tableColumnWithIdentifier(QString::fromLatin1(kPandoraRadioColumnIdentifier));
        radio && radio->headerCell())
        radio->headerCell()->setTitle(qm::localized("Radio"));
    if (ZQTableColumn *art = contentTable()->tableColumnWithIdentifier(QString(kAlbumColumnIdentifier)); art && art->headerCell())
        art->headerCell()->setTitle(qm::localized("Album"));
    loadMenu();
}

// Can run more than once: each call builds a fresh menu, unless the present one is open and would
// vanish under the user.
void ZQPandoraStationsItemViewController::loadMenu()
{
    if (!contentTable() || (m_menu && m_menu->isVisible()))
        return;
    // The table lets go of the old menu before it is deleted, so it is not left with a dangling
    // pointer.
    if (contentTable()->menu() == m_menu)
        contentTable()->setMenu(nullptr);
    delete m_menu;
    m_menu = new QMenu;
    QAction *play = m_menu->addAction(qm::localized("Play"));
    connect(play, &QAction::triggered, this, [this] { menuPlay(); });
    QAction *remove = m_menu->addAction(qm::localized("Delete Station"));
    connect(remove, &QAction::triggered, this, [this] { menuDelete(); });
    contentTable()->setMenu(m_menu);
}

// The menu for the shuffle entry, which can be played but not deleted. Its content does not
// change, so it is made at the first request and kept.
QMenu *ZQPandoraStationsItemViewController::shuffleMenu()
{
    if (!m_shuffleMenu) {
        m_shuffleMenu = new QMenu;
        QAction *play = m_shuffleMenu->addAction(qm::localized("Play Radio"));
        connect(play, &QAction::triggered, this, [this] { menuPlay(); });
    }
    return m_shuffleMenu;
}

void ZQPandoraStationsItemViewController::didReceiveMusicList(const std::shared_ptr<ZQSpeaker> &speaker)
{
    ZQPandoraBaseItemViewController::didReceiveMusicList(speaker);
    // The ticks belong to the items of the previous list. They are dropped first, so that
    // updateItemsSelection() finds none and clears the header box too.
    setSelectedItems({});
    updateItemsSelection();
}

// Null when the parent does not offer deletion, so the callers test it before use.
ZQPandoraStationsDeleting *ZQPandoraStationsItemViewController::stack() const
{
    return dynamic_cast<ZQPandoraStationsDeleting *>(parentViewController());
}

// No table, no selection or a row without an item gives null, and the commands below then do
// nothing.
std::shared_ptr<ZQMusicItem> ZQPandoraStationsItemViewController::selectedRowItem() const
{
    return contentTable() ? itemAtTableRow(contentTable()->selectedRow()) : nullptr;
}

void ZQPandoraStationsItemViewController::menuPlay()
{
    if (auto item = selectedRowItem())
        playClicked(item);
}

void ZQPandoraStationsItemViewController::playClicked(const std::shared_ptr<ZQMusicItem> &item)
{
    if (auto cpm = cpmSource(); cpm && item)
        cpm->playMusicItem(item);
}

// Works on the selected row, whatever is ticked; deleteCommand() works on the ticks instead. This
// path and the delete key reach the stack without the question that didClickDelete() asks.
void ZQPandoraStationsItemViewController::menuDelete()
{
    if (auto item = selectedRowItem(); item && stack())
        stack()->deleteItems({item});
}

void ZQPandoraStationsItemViewController::keyDelete()
{
    menuDelete();
}

void ZQPandoraStationsItemViewController::deleteCommand()
{
    if (stack() && !selectedItems().isEmpty())
        stack()->deleteItems(selectedItems());
}

void ZQPandoraStationsItemViewController::selectItem(int row)
{
    // The header box and the bar are refreshed just when the row really took the change.
    if (toggleItemAtTableRow(row))
        updateItemsSelection();
}

// Ticks or clears the whole list. With content ids "0", "12" and "34", true ticks the last two,
// and false leaves the list empty.
void ZQPandoraStationsItemViewController::setItemsSelected(bool selected)
{
    ZQMusicItemList ticked;
    if (selected)
        for (qsizetype i = 0; i < m_contentItems.size(); ++i)
            if (auto item = zqMusicItemAt(m_contentItems, i); item && item->contentId() != kPandoraUnselectableContentId)
                ticked.append(item);
    setSelectedItems(ticked);
    // The boxes are painted from the ticks by tableViewObjectValue(), so the new ticks have to be
    // set before the reload.
    if (contentTable())
        contentTable()->reloadDataWithPreservedSelection();
    // With nothing but the shuffle entry nothing is ticked: the header box says so.
    updateItemsSelection();
}

// To be called after each change of the ticks. It can clear the header box but does not set it:
// while anything is ticked, the box stays as it is.
void ZQPandoraStationsItemViewController::updateItemsSelection()
{
    if (selectedItems().isEmpty())
        if (ZQMusicItemsTableView *table = musicTable())
            table->setFirstColumnCheckboxState(Qt::Unchecked);
    // The page has no bar of its own: this is the stack's.
    if (ZQControlPanelViewController *panel = controlPanelViewController())
        panel->updateState();
}

Qt::CheckState ZQPandoraStationsItemViewController::selectAllState() const
{
    ZQMusicItemsTableView *table = musicTable();
    return table ? table->firstColumnCheckboxState() : Qt::Unchecked;
}

void ZQPandoraStationsItemViewController::tableViewDidClickTableColumn(ZQSectionedTableView *, const ZQTableColumn *column)
{
    // No sorting by column: only the select-all box answers.
    if (!column || column->identifier() != kCheckboxColumnIdentifier)
        return;
    // The table flips the box first and its result decides between all and none. If the list holds
    // nothing but the shuffle entry, the box is flipped on, nothing gets ticked, and
    // updateItemsSelection() turns it off again.
    if (ZQMusicItemsTableView *table = musicTable())
        setItemsSelected(table->toggleFirstColumnCheckboxState());
}

std::optional<double> ZQPandoraStationsItemViewController::tableViewHeightOfRow(ZQSectionedTableView *, int index)
{
    return index == 0 ? kShuffleRowHeight : kRowHeight;
}

// Makes one cell for each column and hands the same one out for each row. Whatever a row shows
// must therefore be set anew each time, or it would carry over from the row drawn before.
QWidget *ZQPandoraStationsItemViewController::columnCell(const QString &identifier)
{
    if (QWidget *cell = m_columnCells.value(identifier))
        return cell;
    auto *cell = new ZQCustomImageTextCellView;
    cell->setObjectName(identifier);
    cell->hide();
    // The album cell shows just its picture and the other cells just their text, so the unused
    // half is hidden once, when the cell is made.
    if (identifier == kAlbumColumnIdentifier) {
        if (cell->textView())
            cell->textView()->hide();
    } else if (cell->imageView()) {
        cell->imageView()->hide();
    }
    m_columnCells.insert(identifier, cell);
    return cell;
}

QWidget *ZQPandoraStationsItemViewController::tableViewViewForTableColumn(ZQSectionedTableView *, const ZQTableColumn *column,
                                                                         int index)
{
    auto item = itemAtIndex(index);
    if (!item || !column)
        return nullptr;
    // The shuffle station's strip draws nothing, not even a check box.
    if (index == 0) {
        // An empty widget is returned and not null, because null leaves the place to the column's
        // painted data cell, as for the check box below.
        if (!m_emptyCell) {
            m_emptyCell = new QWidget;
            m_emptyCell->hide();
        }
        return m_emptyCell;
    }
    const QString identifier = column->identifier();
    // The check box is the column's painted data cell.
    if (identifier == kCheckboxColumnIdentifier)
        return nullptr;
    const auto now = nowPlayingItem();
    if (identifier == kAlbumColumnIdentifier) {
        auto *cell = qobject_cast<ZQCustomImageTextCellView *>(columnCell(identifier));
        // This row description is made for one purpose: to tell imageForRow() which picture source
        // to use.
        ZQServiceRow picture;
        picture.image = ZQServiceRow::Image::Cached;
        if (QLabel *image = cell->imageView()) {
            const QImage shown = imageForRow(picture, item);
            // An item without a picture sets an empty pixmap, otherwise the reused cell would keep
            // the art of another station.
            image->setPixmap(shown.isNull() ? QPixmap() : QPixmap::fromImage(shown));
        }
        // The playing mark belongs to the radio column, so it stays off beside the art.
        cell->setPlaying(false);
        return cell;
    }
    if (identifier != QLatin1String(kPandoraRadioColumnIdentifier))
        return columnCell(identifier);
    // A shared station takes the attribute cell from the base; any other station uses the column's
    // own text cell.
    auto *cell = qobject_cast<ZQCustomImageTextCellView *>(item->sharedItem() ? cellWithIdentifier(kZQItemAttributeCell)
                                                                               : columnCell(identifier));
    if (!cell)
        return nullptr;
    if (ZQScrollingTextView *text = cell->textView()) {
        text->setAnimationRequired(false);
        text->setTextFont(textFont());
        text->setText(shown(item->title()));
    }
    // Set for each row, also when false, because a cell that last drew the playing station still
    // has its mark.
    cell->setPlaying(isPlayingItem(*item, now.get()));
    return cell;
}

std::optional<QVariant> ZQPandoraStationsItemViewController::tableViewObjectValue(ZQSectionedTableView *,
                                                                                 const ZQTableColumn *column, int index)
{
    // Item 0 has no value at all, so its row gets no box to tick.
    if (!column || column->identifier() != kCheckboxColumnIdentifier || index == 0)
        return std::nullopt;
    auto item = itemAtIndex(index);
    if (!item)
        return std::nullopt;
    // The ticks are shared pointers and are compared by address: a tick holds for this very item
    // object, not for another one that describes the same station.
    return QVariant(selectedItems().contains(item) ? int(Qt::Checked) : int(Qt::Unchecked));
}

QMenu *ZQPandoraStationsItemViewController::tableViewMenuForRows(ZQSectionedTableView *table, const QList<int> &rows)
{
    if (rows.isEmpty() || table->isGroupRow(rows.first()) || table->isFooterView(rows.first())
        || !itemAtTableRow(rows.first()))
        return nullptr;
    // This list has no section headers, so table row 0 is item 0, the shuffle entry.
    return rows.first() == 0 ? shuffleMenu() : table->menu();
}

// ---- the stack

ZQPandoraStationsStackedViewController::ZQPandoraStationsStackedViewController(QObject *parent)
    : ZQStackedViewController(parent)
{
    setClassName(QStringLiteral("ZQPandoraStationsStackedViewController"));
}

ZQPandoraStationsStackedViewController::~ZQPandoraStationsStackedViewController()
{
    // A question still on screen would have nobody left to answer to, so it is taken down with the
    // stack.
    if (m_deleteAlert)
        TQVSheetManager::removeSheet(m_deleteAlert, nullptr);
}

ZQControlPanelViewController::Buttons ZQPandoraStationsStackedViewController::controlPanelButtons() const
{
    return ZQControlPanelViewController::Play | ZQControlPanelViewController::AddToPlaylist
           | ZQControlPanelViewController::AddToQueue | ZQControlPanelViewController::Delete;
}

void ZQPandoraStationsStackedViewController::loadView()
{
    ZQStackedViewController::loadView();
    view()->setWindowTitle(qm::localized("Stations"));

    // The sort buttons and Shuffle, above the bar.
    auto *sortBar = new QWidget;
    sortBar->setObjectName(QStringLiteral("sortBar"));
    sortBar->setFixedHeight(34);
    auto *row = new QHBoxLayout(sortBar);
    row->setContentsMargins(10, 4, 10, 4);
    row->setSpacing(6);
    auto makeSortButton = [&](const char *key, const QString &name) {
        auto *button = new QPushButton(qm::localized(key));
        button->setObjectName(name);
        button->setCheckable(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setFont(qm::ui::regularGuiFont(13));
        button->setStyleSheet(pandoraSortButtonStyle());
        // The button is captured by value, since the click comes when the locals of loadView() are
        // long gone.
        connect(button, &QPushButton::clicked, this, [this, button] { sort(button); });
        row->addWidget(button);
        return button;
    };
    m_byDateButton = makeSortButton("Sort by Date", QStringLiteral("byDateButton"));
    m_byAlphabetButton = makeSortButton("Sort by A-Z", QStringLiteral("byAlphabetButton"));
    row->addStretch(1);
    auto *shuffleButton = new QToolButton;
    shuffleButton->setObjectName(QStringLiteral("shuffleButton"));
    shuffleButton->setIcon(QIcon(QPixmap::fromImage(qm::ui::imageNamed(QStringLiteral("status_ic_shuffle_1x")))));
    shuffleButton->setIconSize(QSize(22, 22));
    shuffleButton->setAutoRaise(true);
    shuffleButton->setFocusPolicy(Qt::NoFocus);
    connect(shuffleButton, &QToolButton::clicked, this, [this] { shuffle(); });
    row->addWidget(shuffleButton);
    m_shuffleButton = shuffleButton;
    // The sort buttons go into the layout that already holds the control bar, found through the
    // bar's parent. Position 0 puts them on top.
    if (ZQControlPanelViewController *panel = controlPanelViewController())
        if (QWidget *bar = panel->view(); bar && bar->parentWidget())
            if (auto *column = qobject_cast<QBoxLayout *>(bar->parentWidget()->layout()))
                column->insertWidget(0, sortBar);
    // Marks the sort the source has now, so the buttons are right even before the first answer.
    updateSortState();

    m_pandoraStationsList = std::make_shared<ZQPandoraStationsItemViewController>(QString(kZQContentTableView));
    // The page exists from here on; methods that may run earlier test m_pandoraStationsList.
    pushItemViewController(m_pandoraStationsList);
}

std::shared_ptr<ZQPandoraCPMSource> ZQPandoraStationsStackedViewController::pandoraSource()
{
    return std::dynamic_pointer_cast<ZQPandoraCPMSource>(source());
}

void ZQPandoraStationsStackedViewController::didSelectItemViewController()
{
    updateContentFromSpeaker(selectedSpeaker());
}

void ZQPandoraStationsStackedViewController::updateContentFromSpeaker(const std::shared_ptr<ZQSpeaker> &speaker)
{
    // May come before the tab was ever shown, so the view and the page are made first.
    loadViewIfNeeded();
    if (m_pandoraStationsList)
        m_pandoraStationsList->updateContentFromSpeaker(speaker);
    // Starts again from 0 with kStationsPageCount and the source's own sort type and order, so a
    // reload keeps the user's choice.
    if (auto pandora = pandoraSource())
        pandora->browseMainFromIndex(0, kStationsPageCount, pandora->stationsSortType(), pandora->stationsSortOrder());
    updateControlPanel();
}

void ZQPandoraStationsStackedViewController::didReceiveMusicList(const std::shared_ptr<ZQSpeaker> &speaker)
{
    updateControlPanel();
    // The buttons follow the source again with each answer, whatever was pressed in between.
    updateSortState();
    ZQStackedViewController::didReceiveMusicList(speaker);
}

// Gives 0 as soon as one station is ticked, and 1 with no ticks or before the page exists.
unsigned ZQPandoraStationsStackedViewController::deleteButtonState()
{
    return m_pandoraStationsList && !m_pandoraStationsList->selectedItems().isEmpty() ? 0 : 1;
}

void ZQPandoraStationsStackedViewController::didClickDelete()
{
    // One question at a time.
    if (!m_pandoraStationsList || m_pandoraStationsList->selectedItems().isEmpty()
        || (m_deleteAlert && m_deleteAlert->isVisible()))
        return;
    QWidget *window = view() ? view()->window() : nullptr;
    auto *alert = new QMessageBox(window);
    // The box deletes itself when closed, so nothing here has to free it.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    // Plain text keeps Qt from reading the localised strings as markup.
    alert->setTextFormat(Qt::PlainText);
    alert->setIcon(QMessageBox::Warning);
    alert->setText(qm::localized("COM_SID_DELETE"));
    alert->setInformativeText(qm::localized("PC_APP_TUNEIN_FAVORITES_DELETE_FEWSTATIONST"));
    // The order of the two buttons counts: No is the first and Yes the second, which is why the
    // callback compares with kFirstButtonReturn + 1.
    QAbstractButton *no = TQVSheetManager::addAlertButton(alert, qm::localized("COM_SID_NO"));
    TQVSheetManager::addAlertButton(alert, qm::localized("COM_SID_YES"));
    // Return picks No, so a stray key press deletes nothing.
    alert->setDefaultButton(qobject_cast<QPushButton *>(no));
    m_deleteAlert = alert;
    // The answer comes later, when the stack may be gone, hence the guarded pointer.
    QPointer<ZQPandoraStationsStackedViewController> self(this);
    TQVSheetManager::beginAlertSheet(alert, window, [self](qint64 code) {
        // Only the second button goes ahead, with the stations ticked then.
        if (self && code == TQVSheetManager::kFirstButtonReturn + 1 && self->m_pandoraStationsList)
            self->deleteItems(self->m_pandoraStationsList->selectedItems());
    });
}

// Sends the deletion, drops the ticks, covers the view and then asks the speaker for the radio
// information. With no stations or no Pandora source it returns before any of this.
void ZQPandoraStationsStackedViewController::deleteItems(const ZQMusicItemList &stations)
{
    auto pandora = pandoraSource();
    if (stations.isEmpty() || !pandora)
        return;
    pandora->deleteStation(stations);
    if (m_pandoraStationsList) {
        // The ticks go after the list was handed to the source; left in place they would still
        // name stations that are being deleted.
        m_pandoraStationsList->setSelectedItems({});
        m_pandoraStationsList->updateItemsSelection();
    }
    ZQLoaderView::showLoaderOnView(view());
    if (auto speaker = selectedSpeaker())
        speaker->performActionWithTemplateAndParams(kCPMGetRadioInfo);
}

// Any sort type other than 0 marks A-Z. Type 0, or no Pandora source, marks the date button, so
// one of the two is marked at a time.
void ZQPandoraStationsStackedViewController::updateSortState()
{
    auto pandora = pandoraSource();
    const bool byName = pandora && pandora->stationsSortType() != 0;
    if (m_byAlphabetButton)
        m_byAlphabetButton->setChecked(byName);
    if (m_byDateButton)
        m_byDateButton->setChecked(!byName);
}

// One number serves as both sort type and sort order: 0 for date, 1 for A-Z. If the source has
// type 0 and order 0, pressing A-Z sends 1 and 1, while pressing the date button sends nothing.
void ZQPandoraStationsStackedViewController::sort(QObject *button)
{
    int32_t value = 0;
    // A click on a checkable button flips it before this runs. Setting it again keeps the active
    // button marked when it is pressed a second time.
    if (auto *pressed = qobject_cast<QPushButton *>(button))
        pressed->setChecked(true);
    if (button && button == m_byAlphabetButton) {
        if (m_byDateButton)
            m_byDateButton->setChecked(false);
        value = 1;
    } else if (button && button == m_byDateButton) {
        if (m_byAlphabetButton)
            m_byAlphabetButton->setChecked(false);
    }
    auto pandora = pandoraSource();
    // Both numbers have to match before the request is skipped; with type 1 and order 0 in the
    // source, either button still sends one.
    if (!pandora || (pandora->stationsSortOrder() == value && pandora->stationsSortType() == value))
        return;
    // Asks for as many items as the source counts now, not for the first page's number, so
    // re-sorting does not shorten a longer list.
    pandora->browseMainFromIndex(0, pandora->currentItemsCount(), value, value);
    QPointer<ZQPandoraStationsStackedViewController> self(this);
    ZQLoaderView::showLoaderOnView(view(), [self] {
        // No answer: the buttons show the sort the source still has.
        if (self)
            self->updateSortState();
    });
}

void ZQPandoraStationsStackedViewController::shuffle()
{
    if (!m_pandoraStationsList)
        return;
    // The first item is the shuffle entry. An empty list gives a null item, and nothing is played.
    if (auto first = zqMusicItemAt(m_pandoraStationsList->contentItems(), 0))
        m_pandoraStationsList->playMusicItem(first);
}
