/*
 * Shows the speakers and groups as a column of cells, keeps the cells in step with notifications,
 * and turns what the user does in a cell into speaker commands, selection changes or dialogs. The
 * table view owns the row widgets and their geometry but asks the controller for the row count,
 * heights and contents. The controller answers from a cached copy of the manager's item list, so
 * the cache has to be dropped before the table is reloaded after the list has changed.
 * Notifications are delivered on the main queue; list-wide reloads are queued there once more and
 * run later. Row numbers are positions in that item list, and a grouped speaker resolves to the
 * row of its group.
 */
#include "ui/speakers/ZQSpeakerListViewController.h"

#include "model/ZQRequestConstants.h"
#include "model/content/ZQMusicItem.h"
#include "model/registry/ZQGroupsManager.h"
#include "model/registry/ZQMixedSpeakerListItem.h"
#include "model/registry/ZQSearchDeviceLink.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/speaker/ZQHTSSpeaker.h"
#include "model/speaker/ZQRemoteDeviceInfo.h"
#include "model/speaker/ZQSpeaker.h"
#include "model/speaker/ZQSpeakerGroup.h"
#include "model/speaker/ZQSpeakerSource.h"
#include "model/speaker/ZQSpeakerVolume.h"
#include "platform/Archive.h"
#include "platform/Defaults.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Reachability.h"
#include "platform/Resources.h"
#include "ui/platform/DragTypes.h"
#include "ui/platform/ModalRunner.h"
#include "ui/shell/ZQShellComponents.h"
#include "ui/widgets/ZQLoaderView.h"
#include "ui/widgets/ZQScrollingTextView.h"
#include "ui/widgets/ZQToastPopup.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>

#include <utility>

namespace {

// How close to a row's edge a drop counts as between two rows.
constexpr int kBetweenRowsMargin = 8;

// Gives the notification's object as a speaker; the handlers treat a null result as "no speaker"
// and check for it.
std::shared_ptr<ZQSpeaker> speakerOf(const qm::Notification &notification)
{
    return notification.objectAs<ZQSpeaker>();
}

} // namespace

// ---- table

ZQSpeakerListTableView::ZQSpeakerListTableView(ZQSpeakerListViewController *controller, QWidget *parent)
    : QScrollArea(parent), m_controller(controller), m_contents(new QWidget)
{
    setObjectName(QStringLiteral("speakerListTableView"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_contents->setObjectName(QStringLiteral("speakerListRows"));
    m_contents->setAcceptDrops(true);
    // Mouse and drag events over the list arrive at the container widget, so the table handles
    // them through a filter on it instead of overriding its own handlers.
    m_contents->installEventFilter(this);
    setWidget(m_contents);
    // layoutRows() sets the container's size itself from the sum of the row heights.
    setWidgetResizable(false);
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Window, QColor(20, 21, 22));
    viewport()->setPalette(palette);
    viewport()->setAutoFillBackground(true);
}

// Null for a row outside the table and also for a row whose widget has been deleted, since the
// rows are held by QPointer; -1 from the index lookups may therefore be passed in as it is.
QWidget *ZQSpeakerListTableView::viewAtRow(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).data() : nullptr;
}

// Finds a widget for a row by reuse before making one. A reused widget is taken out of `old` by
// nulling its entry, which leaves the caller to delete whatever remains there. With old rows A, B,
// C and a new list A, C, row 0 keeps A; row 1 tries B, fails, then finds C in the search, and B
// stays behind to be deleted. A successful refillRow() has already updated the cell's contents.
QWidget *ZQSpeakerListTableView::rowFor(int row, QList<QPointer<QWidget>> &old)
{
    // The widget at the same place first, then any other that shows the row's speaker.
    if (row < old.size() && old.at(row) && m_controller->refillRow(old.at(row), row)) {
        QWidget *kept = old.at(row);
        old[row] = nullptr;
        return kept;
    }
    for (auto &candidate : old) {
        if (candidate && m_controller->refillRow(candidate, row)) {
            QWidget *kept = candidate;
            candidate = nullptr;
            return kept;
        }
    }
    QWidget *fresh = m_controller->makeRow(row);
    fresh->setParent(m_contents);
    return fresh;
}

// Rebuilds the rows from the controller's current list while keeping widgets that still show the
// same speaker, so a reload does not recreate the unchanged part of the table.
void ZQSpeakerListTableView::reloadData()
{
    QList<QPointer<QWidget>> old = std::exchange(m_rows, {});
    const int count = m_controller ? m_controller->numberOfRows() : 0;
    for (int i = 0; i < count; ++i)
        m_rows.append(rowFor(i, old));
    // Entries taken over by rowFor() are null by now, and deleting null does nothing, so this
    // destroys just the widgets that found no row.
    for (const auto &row : old)
        delete row.data();
    layoutRows();
}

// Refreshes one row in place; the number of rows and the other rows' widgets stay as they are.
void ZQSpeakerListTableView::reloadRow(int row)
{
    if (row < 0 || row >= m_rows.size() || !m_controller)
        return;
    // A pool of one widget. For row 3 the same-place test in rowFor() fails, as 3 is not below the
    // size 1, and the search loop then tries this widget. If it can be refilled its entry becomes
    // null and the delete below does nothing; otherwise the old widget is deleted and a fresh one
    // takes its place.
    QList<QPointer<QWidget>> old{m_rows.at(row)};
    QWidget *view = rowFor(row, old);
    delete old.first().data();
    m_rows[row] = view;
    layoutRows();
}

// Inserts in the order given, each index counting the rows inserted before it. In a table of two
// rows, {1, 3} puts the first new row at 1, which makes three rows, and the second at 3, the end.
// makeRow() reads the item at that same index, so the controller's list must already contain the
// new items.
void ZQSpeakerListTableView::insertRows(const QList<int> &rows)
{
    for (int index : rows) {
        const int at = std::clamp(index, 0, int(m_rows.size()));
        QWidget *row = m_controller->makeRow(at);
        row->setParent(m_contents);
        m_rows.insert(at, row);
    }
    layoutRows();
}

// The row number is not needed: a changed height moves the rows below it, so the whole column is
// laid out again.
void ZQSpeakerListTableView::noteHeightOfRowChanged(int)
{
    layoutRows();
}

void ZQSpeakerListTableView::scrollRowToVisible(int row)
{
    if (QWidget *view = viewAtRow(row))
        ensureWidgetVisible(view, 0, 0);
}

// Stacks the rows from the top at the viewport's width. Heights are asked from the controller on
// each pass, so collapsing a row or changing a group takes effect here without being stored in the
// table. Rows whose widget is gone take up no space.
void ZQSpeakerListTableView::layoutRows()
{
    const int width = viewport()->width();
    int y = 0;
    for (int i = 0; i < m_rows.size(); ++i) {
        QWidget *row = m_rows.at(i);
        if (!row)
            continue;
        const int height = m_controller->rowHeight(i);
        row->setGeometry(0, y, width, height);
        row->show();
        y += height;
    }
    m_contents->resize(width, qMax(y, 1));
}

// The container does not follow the viewport by itself, so the row widths are set again after the
// scroll area has taken its new size.
void ZQSpeakerListTableView::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    layoutRows();
}

// Rows start at x 0, so testing the point (0, y) decides by height alone, wherever the pointer is
// across the row. Gives -1 below the last row.
int ZQSpeakerListTableView::rowAt(int y) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i) && m_rows.at(i)->geometry().contains(QPoint(0, y)))
            return i;
    return -1;
}

// Gives the gap a drop falls into, or nothing when the pointer is on the body of a row. With two
// rows of height 100 and a margin of 8, y 0 to 7 gives gap 0, 8 to 91 gives nothing, 92 to 107
// gives gap 1, 108 to 191 gives nothing, and from 192 on it is gap 2, after the last row.
std::optional<int> ZQSpeakerListTableView::dropRowAt(const QPoint &point) const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        const QRect frame = m_rows.at(i) ? m_rows.at(i)->geometry() : QRect();
        if (point.y() < frame.top() + kBetweenRowsMargin && point.y() >= frame.top() - kBetweenRowsMargin)
            return i;
        // QRect::bottom() is top + height - 1, hence the + 1. The last 8 pixels of a row fall
        // through to the next row's first test, or to the return after the loop for the last row.
        if (point.y() >= frame.top() && point.y() < frame.bottom() + 1 - kBetweenRowsMargin)
            return std::nullopt;
    }
    return int(m_rows.size());
}

// Drives reordering by drag: a press notes the row, a move beyond the start distance begins the
// drag, and the drop hands the gap to the controller. Presses and short moves return false, so
// normal handling goes on.
bool ZQSpeakerListTableView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_contents)
        return QScrollArea::eventFilter(watched, event);
    if (!m_controller || !m_controller->reordersRows()) {
        // A panel's rows keep the speaker list's order: no drag from them, no drop on them.
        const QEvent::Type type = event->type();
        if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) {
            event->ignore();
            return true;
        }
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        m_pressPoint = mouse->position().toPoint();
        // A press with another button, or below the rows, clears the remembered row, so later
        // moves cannot start a drag from an earlier press.
        m_pressRow = mouse->button() == Qt::LeftButton ? rowAt(m_pressPoint.y()) : -1;
        return false;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // The distance is the sum of both offsets. With a start distance of 10, a move of 6 across
        // and 4 down is no longer below it and starts the drag.
        if (m_pressRow < 0 || !(mouse->buttons() & Qt::LeftButton)
            || (mouse->position().toPoint() - m_pressPoint).manhattanLength() < QApplication::startDragDistance())
            return false;
        // Qt takes over the QDrag once it has been executed, and the drag owns its mime data, so
        // neither is deleted here.
        auto *drag = new QDrag(m_contents);
        drag->setMimeData(m_controller->writeRows({m_pressRow}));
        if (QWidget *row = viewAtRow(m_pressRow))
            drag->setPixmap(row->grab());
        // Cleared before exec(), which processes events until the drop; moves arriving afterwards
        // would otherwise start a second drag from the same press.
        m_pressRow = -1;
        drag->exec(Qt::MoveAction);
        return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both event types.
        auto *drag = static_cast<QDragMoveEvent *>(event);
        const bool inside = qm::ui::acceptsDropFromInside(drag->source(), drag->mimeData(),
                                                          ZQSpeakerListViewController::dragMimeType());
        const auto row = dropRowAt(drag->position().toPoint());
        // The flag handed over says that the pointer is on a row and not between two. Entering and
        // moving are judged alike, so the cursor changes while the pointer travels down the list.
        if (inside && ZQSpeakerListViewController::validateDrop(!row.has_value()))
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const auto row = dropRowAt(drop->position().toPoint());
        // The optional is tested for presence, not for its number, so gap 0 at the top counts as a
        // target. acceptDrop() comes last because it performs the move and must not run for a drag
        // from elsewhere.
        if (row && qm::ui::acceptsDropFromInside(drop->source(), drop->mimeData(),
                                                 ZQSpeakerListViewController::dragMimeType())
            && m_controller->acceptDrop(drop->mimeData(), *row))
            drop->acceptProposedAction();
        else
            drop->ignore();
        return true;
    }
    default:
        return false;
    }
}

// ---- controller

QString ZQSpeakerListViewController::dragMimeType()
{
    // writeRows(), the drag checks and acceptDrop() take the type from here, so the payload is
    // found under the name it was written with.
    return qm::ui::privateMimeType(kDragType);
}

ZQSpeakerListViewController::ZQSpeakerListViewController(ZQSpeakersManager &speakers, QObject *parent)
    : ZQShellComponent(parent), m_speakers(speakers)
{
    makeTable();
    registerObservers();
}

// Builds a table for a panel. It follows connecting and disconnecting speakers but not the list,
// selection or group notifications that registerObservers() adds. A disconnect just drops the
// observers of that speaker; it does not reload the table here.
ZQSpeakerListViewController::ZQSpeakerListViewController(ZQSpeakersManager &speakers, PanelRows, QObject *parent)
    : ZQShellComponent(parent), m_speakers(speakers)
{
    makeTable();
    auto &center = qm::NotificationCenter::defaultCenter();
    QPointer<ZQSpeakerListViewController> self(this);
    m_tokens.push_back(center.addObserver(kZQSpeakerDidConnect, nullptr, &qm::mainQueue(), [self](const auto &n) {
        if (self)
            self->speakerDidConnect(speakerOf(n));
    }));
    m_tokens.push_back(center.addObserver(kZQSpeakerDidDisconnect, nullptr, &qm::mainQueue(), [self](const auto &n) {
        if (self && speakerOf(n))
            self->m_speakerTokens.erase(speakerOf(n).get());
    }));
    // The panel may come after the speakers did.
    for (const auto &speaker : m_speakers.speakersList())
        speakerDidConnect(speaker);
}

void ZQSpeakerListViewController::makeTable()
{
    // The table gets this controller before the controller is fully constructed, so its rows must
    // not be requested yet; it starts empty at a provisional size.
    m_tableView = new ZQSpeakerListTableView(this);
    m_tableView->resize(300, 600);
    setView(m_tableView);
    // Filled once the object is whole (the rows are a subclass's).
    reloadSpeakersList(nullptr);
}

ZQSpeakerListViewController::~ZQSpeakerListViewController()
{
    // Dropping the strong reference makes a pending check find its weak pointer expired.
    m_noDeviceFoundTimer.reset();
    m_tokens.clear();
    m_speakerTokens.clear();
    // The table asks the controller for its rows, so it goes while the controller's members still
    // exist.
    delete m_tableView.data();
}

// Schedules checkFoundDevices() in a way that can be called off. The shared int serves as a
// ticket: the member holds it, the delayed block holds a weak reference, and the block acts only
// if the ticket still exists. Arming again replaces the ticket, so of two checks armed one after
// the other the first finds nothing to lock and the second runs.
void ZQSpeakerListViewController::armNoDeviceFoundTimer()
{
    auto timer = std::make_shared<int>(0);
    m_noDeviceFoundTimer = timer;
    QPointer<ZQSpeakerListViewController> self(this);
    std::weak_ptr<int> armed = timer;
    qm::mainQueue().after(kNoDeviceFoundWait, [self, armed] {
        if (self && armed.lock())
            self->checkFoundDevices();
    });
}

// Starts the search for speakers on a background queue. The check is armed first and does not
// depend on discovery: if discovery is missing, this logs it and the check can still report that
// no speaker was found.
void ZQSpeakerListViewController::starttUpnpInittialy()
{
    armNoDeviceFoundTimer();
    qm::globalQueue(qm::QueuePriority::High).async([] {
        if (ZQSearchDeviceLink *discovery = ZQSearchDeviceLink::shared())
            discovery->startUPnP();
        else
            qm::log("Discovery is not available: no speaker will be found");
    });
}

// Reports an empty list once the wait is over. It asks the manager directly, not the cached items,
// which may be older.
void ZQSpeakerListViewController::checkFoundDevices()
{
    if (!m_speakers.speakersList().isEmpty())
        return;
    qm::NotificationCenter::defaultCenter().post(kZQNoSpeakersFound);
    m_noDeviceFoundTimer.reset();
}

// Empties both lists and searches again whenever the network changes, since what was found before
// may no longer be reachable. Only the reachable branch arms a new check for missing speakers.
void ZQSpeakerListViewController::didChangeNetworkState()
{
    // The background block takes the manager's address and not `this`, because the controller may
    // be gone when the block runs. The manager has to outlive the block.
    ZQSpeakersManager *speakers = &m_speakers;
    if (qm::Reachability::anyNetworkIsReachable()) {
        // A check still pending from before is replaced: it does nothing when it comes due.
        armNoDeviceFoundTimer();
        qm::globalQueue(qm::QueuePriority::High).async([speakers] {
            speakers->clearHublist();
            speakers->clearSpeakerList();
            if (ZQSearchDeviceLink *discovery = ZQSearchDeviceLink::shared())
                discovery->refreshUPnP();
        });
    } else {
        qm::globalQueue(qm::QueuePriority::High).async([speakers] {
            speakers->clearSpeakerList();
            speakers->clearHublist();
            if (ZQSearchDeviceLink *discovery = ZQSearchDeviceLink::shared())
                discovery->refreshUPnP();
        });
    }
}

// Connects the list-wide notifications to their handlers. They are observed for any sender, while
// those of a single speaker are added in speakerDidConnect().
void ZQSpeakerListViewController::registerObservers()
{
    auto &center = qm::NotificationCenter::defaultCenter();
    qm::DispatchQueue *main = &qm::mainQueue();
    QPointer<ZQSpeakerListViewController> self(this);
    auto observe = [&](const QString &name, std::function<void(ZQSpeakerListViewController *, const qm::Notification &)> run) {
        // The guarded pointer is tested at delivery, because a notification already queued may
        // arrive after the controller has been destroyed.
        m_tokens.push_back(center.addObserver(name, nullptr, main, [self, run](const qm::Notification &notification) {
            if (self)
                run(self, notification);
        }));
    };
    observe(QString::fromLatin1(qm::kNetworkReachabilityChangedNotification),
            [](auto *c, const auto &) { c->didChangeNetworkState(); });
    observe(kZQSpeakerDidDisconnect, [](auto *c, const auto &n) { c->speakerDidDisconnect(speakerOf(n)); });
    observe(kZQSpeakerDidConnect, [](auto *c, const auto &n) { c->speakerDidConnect(speakerOf(n)); });
    observe(kZQSpeakerListDidUpdate, [](auto *c, const auto &n) { c->reloadSpeakersList(&n); });
    observe(kZQSelectedSpeakerDidChange, [](auto *c, const auto &n) { c->selectedSpeakerNeedUpdate(n); });
    observe(kZQSpeakerGroupCreationWillBegin, [](auto *c, const auto &n) { c->speakerGroupWillStart(n); });
    observe(kZQSpeakerGroupCreationDidEnd, [](auto *c, const auto &n) { c->speakerGroupDidComplete(n); });
    observe(kZQSpeakerGroupWillUngroup, [](auto *c, const auto &n) { c->speakerGroupWillUngroup(n); });
    observe(kZQSpeakerGroupStateDidChange, [](auto *c, const auto &n) { c->speakerGroupStateDidChange(n); });
    observe(kZQCloseSurroundSetup, [](auto *c, const auto &) { c->closeSurroundSetup(); });
}

// Starts observing one speaker, with its tokens kept under its address. Most notifications refill
// the speaker's row, the two HTS ones go through their own handler, and the last two reload the
// table.
void ZQSpeakerListViewController::speakerDidConnect(const std::shared_ptr<ZQSpeaker> &speaker)
{
    if (!speaker)
        return;
    auto &center = qm::NotificationCenter::defaultCenter();
    QPointer<ZQSpeakerListViewController> self(this);
    std::vector<qm::ObserverToken> &tokens = m_speakerTokens[speaker.get()];
    // A speaker reported twice, for instance by the constructor's loop and then by a connect
    // notification, is observed once; otherwise each change would refill its row twice.
    tokens.clear();
    auto observe = [&](const QString &name, void (ZQSpeakerListViewController::*handler)(const qm::Notification &)) {
        tokens.push_back(center.addObserver(name, speaker.get(), &qm::mainQueue(), [self, handler](const qm::Notification &n) {
            if (self)
                (self.data()->*handler)(n);
        }));
    };
    for (const QLatin1String name :
         {kUICSpkNameNotification, kUICVolumeLevelNotification, kMusicItemDidChangeNotification,
          kCPMPlaybackStatusNotification, kUICPlaybackStatusNotification, kUICMuteStatusNotification,
          kZQPlayActionDidSend, kUICAcmModeNotification, kCPMSkipCurrentTrackErrorNotification,
          kUICConnectionStatusNotification})
        observe(QString(name), &ZQSpeakerListViewController::speakerCellNeedUpdate);
    for (const QLatin1String name : {kUICHtsVolumeLevelNotification, kUICHtsMuteStatusNotification})
        observe(QString(name), &ZQSpeakerListViewController::htsCellNeedUpdate);
    // These reload the table and not one row: updateCell() decides button visibility from counts
    // over the whole list, so a change in one speaker can alter other rows.
    for (const QLatin1String name : {kUICCurrentFuncNotification, kUICAvSourceAllNotification})
        tokens.push_back(center.addObserver(QString(name), speaker.get(), &qm::mainQueue(), [self](const qm::Notification &) {
            if (self)
                self->reloadSpeakersList(nullptr);
        }));
}

// Ends the speaker's own observers and reloads the table. The reload also happens when the
// notification carries no speaker.
void ZQSpeakerListViewController::speakerDidDisconnect(const std::shared_ptr<ZQSpeaker> &speaker)
{
    if (speaker)
        m_speakerTokens.erase(speaker.get());
    reloadSpeakersList(nullptr);
}

void ZQSpeakerListViewController::speakerCellNeedUpdate(const qm::Notification &notification)
{
    const auto speaker = speakerOf(notification);
    if (!speaker)
        return;
    const auto volume = speaker->volume();
    // changeVolumeAccess() closes this gate. While it is closed, the notifications that come here
    // for this speaker are dropped, whatever they announce, so the cell is not refilled. A speaker
    // without a volume object passes.
    if (volume && !volume->isAllowUpdateUI())
        return;
    reloadRowOf(speaker);
    update();
}

void ZQSpeakerListViewController::htsCellNeedUpdate(const qm::Notification &notification)
{
    // The speaker to refresh is taken from the user info, not from the notification's object. A
    // missing entry or one of another type converts to a null pointer and is skipped below.
    const QVariant value = notification.userInfo.value(kZQResponseHTSKey);
    const auto hts = value.value<std::shared_ptr<ZQHTSSpeaker>>();
    if (!hts)
        return;
    const auto volume = hts->volume();
    if (volume && !volume->isAllowUpdateUI())
        return;
    reloadRowOf(hts);
}

void ZQSpeakerListViewController::reloadRowOf(const std::shared_ptr<ZQSpeaker> &speaker)
{
    const int index = indexForSpeaker(speaker);
    // The index comes from the item list but the rows belong to the table, and the two can differ
    // until a queued reload has run. A row the table does not have is left alone.
    if (index >= 0 && index < tableView()->numberOfRows())
        tableView()->reloadRow(index);
}

// Queues an update of the table: an insertion when the notification names added rows, a full
// reload otherwise. Passing null asks for the full reload.
void ZQSpeakerListViewController::reloadSpeakersList(const qm::Notification *notification)
{
    std::optional<QList<int>> added;
    bool selectDefault = false;
    // The notification is read here and not in the block, since the pointer is good only during
    // this call; the block gets copies of what it needs.
    if (notification) {
        // The manager's list updates carry no object; a speaker as object asks for a default selection.
        selectDefault = notification->object != nullptr;
        const QVariant indexes = notification->userInfo.value(kZQAddedSpeakerListItemsIndexes);
        if (indexes.isValid())
            added = indexes.value<QList<int>>();
    }
    QPointer<ZQSpeakerListViewController> self(this);
    qm::mainQueue().async([self, added, selectDefault] {
        if (!self)
            return;
        // The default is selected before the cached items are dropped, so the rows are then filled
        // from a list read after the selection.
        if (selectDefault)
            self->m_speakers.selectDefaultSpeaker();
        self->dropCachedItems();
        ZQSpeakerListTableView *table = self->tableView();
        if (added && !added->isEmpty()) {
            // Guards against adding rows that the table already shows. With 3 rows and one
            // addition, a list of 4 passes and the row is inserted. If an earlier reload has
            // already brought the table to 4 rows, 4 is below 4 + 1 and nothing is inserted.
            // Existing rows are not refilled on this path.
            if (self->numberOfRows() >= table->numberOfRows() + added->size())
                table->insertRows(*added);
            return;
        }
        table->reloadData();
    });
}

// Moves the selection mark by refilling two rows: that of the speaker now selected, read from the
// manager, and that of the notification's object, taken as the one selected before. The second is
// skipped while its volume gate is closed.
void ZQSpeakerListViewController::selectedSpeakerNeedUpdate(const qm::Notification &notification)
{
    if (const auto selected = m_speakers.selectedZQSpeaker())
        reloadRowOf(selected);
    if (const auto previous = speakerOf(notification)) {
        if (!previous->volume() || previous->volume()->isAllowUpdateUI())
            reloadRowOf(previous);
    }
}

// Selects the main speaker and refills the rows of the members about to be joined. The block holds
// its own copies of the speakers, so they stay alive until it runs.
void ZQSpeakerListViewController::speakerGroupWillStart(const qm::Notification &notification)
{
    const auto main = speakerOf(notification);
    const auto subs = notification.userInfo.value(kZQSpeakerGroupSubSpeakersKey).value<ZQSpeakerList>();
    QPointer<ZQSpeakerListViewController> self(this);
    qm::mainQueue().async([self, main, subs] {
        if (!self)
            return;
        if (main)
            self->m_speakers.setSelectedSpeaker(main);
        QList<int> rows;
        for (const auto &sub : subs) {
            const int index = self->indexForSpeaker(sub);
            if (index >= 0 && index < self->tableView()->numberOfRows())
                rows.append(index);
        }
        // A null main speaker gives -1 here and is left out by the range test.
        const int mainIndex = self->indexForSpeaker(main);
        if (mainIndex >= 0 && mainIndex < self->tableView()->numberOfRows())
            rows.append(mainIndex);
        self->reloadRowAtIndexSet(rows);
    });
}

// Rebuilds the table once grouping has ended, after the cached items are dropped so that the new
// grouping is read from the manager.
void ZQSpeakerListViewController::speakerGroupDidComplete(const qm::Notification &notification)
{
    const auto main = speakerOf(notification);
    QPointer<ZQSpeakerListViewController> self(this);
    qm::mainQueue().async([self, main] {
        if (!self)
            return;
        self->dropCachedItems();
        const auto group = main ? ZQGroupsManager::current().groupForSpeaker(main) : nullptr;
        const auto selected = self->m_speakers.selectedZQSpeaker();
        if (group && selected)
            for (const auto &sub : group->subSpeakers())
                if (sub && sub->isEqualToSpeaker(*selected)) {
                    // A selection that has become a sub speaker of the group moves to the main
                    // speaker: with B selected and grouped under A, A becomes selected. This
                    // precedes the reload, because updateCell() reads the selection while filling
                    // the rows.
                    self->m_speakers.setSelectedSpeaker(group->mainSpeaker());
                    break;
                }
        self->tableView()->reloadData();
    });
}

void ZQSpeakerListViewController::speakerGroupWillUngroup(const qm::Notification &notification)
{
    const auto group = notification.objectAs<ZQSpeakerGroup>();
    QPointer<ZQSpeakerListViewController> self(this);
    qm::mainQueue().async([self, group] {
        if (!self || !group)
            return;
        // With a main speaker, refilling its row is enough, as that row stands for the group.
        // Without one, the row is found through the sub speakers.
        if (const auto main = group->mainSpeaker()) {
            self->reloadRowOf(main);
            return;
        }
        for (const auto &sub : group->subSpeakers())
            self->reloadRowOf(sub);
    });
}

// Refreshes the row of the group whose state changed; a group that is not in the list gives -1 and
// is ignored. Its height depends on the group's status and member count, so the column is laid out
// as well.
void ZQSpeakerListViewController::speakerGroupStateDidChange(const qm::Notification &notification)
{
    const int index = indexForGroup(notification.objectAs<ZQSpeakerGroup>());
    if (index < 0 || index >= numberOfRows())
        return;
    tableView()->noteHeightOfRowChanged(index);
    tableView()->reloadRow(index);
}

void ZQSpeakerListViewController::closeSurroundSetup()
{
    // Closes the window but keeps the controller, which showSurroundSetup() uses again. The
    // message below appears whether or not a dialog was open.
    if (m_surroundSetupController && m_surroundSetupController->view())
        m_surroundSetupController->view()->close();
    // On the main window the list sits in.
    QWidget *host = m_tableView ? m_tableView->window() : QApplication::activeWindow();
    ZQToastPopup::showToastPopupWithMessage(qm::localized("Disconnected speaker"), host);
}

// ---- data

QList<std::shared_ptr<ZQMixedSpeakerListItem>> ZQSpeakerListViewController::speakerListItems()
{
    // The manager's list is read once and then kept, so row counts, heights and cell kinds asked
    // for during one pass agree with each other. When the manager has no list, an empty one is
    // cached in its place.
    if (!m_speakerListItems)
        m_speakerListItems = m_speakers.speakerItemsList().value_or(ZQSpeakerItemList());
    return *m_speakerListItems;
}

int ZQSpeakerListViewController::numberOfRows()
{
    return int(speakerListItems().size());
}

// Works out a row's height from its state. The order of the tests matters: a collapsed section
// gets the collapsed height even if it is a group, and surround is tested before the group's
// status. A row outside the list gets the height of a single speaker.
int ZQSpeakerListViewController::rowHeight(int row)
{
    const auto items = speakerListItems();
    if (row < 0 || row >= items.size())
        return kSpeakerHeight;
    const auto &item = items.at(row);
    const auto speaker = item->speaker();
    if (speaker && speaker->isClosedSection())
        return kCollapsedHeight;
    const auto group = item->group();
    if (!group)
        return kSpeakerHeight;
    const int joined = group->joinedSpeakersCount();
    // The surround layout counts one member fewer than joined: three joined speakers give 227 plus
    // two member heights. An ordinary group of three gets 158 plus three member heights, or 188
    // plus three while it is still without a main speaker.
    if (speaker && speaker->surroundInfo())
        return 227 + kMultichannelMemberSpeakerHeight * (joined - 1);
    if (group->status() == ZQSpeakerGroup::StillWithoutMain)
        return 188 + kSpeakerInGroupHeight * joined;
    return 158 + kSpeakerInGroupHeight * joined;
}

// Names the kind of cell a row needs. makeRow() picks the class by it and refillRow() refuses a
// cell of another kind. Surround information matters only for an item with a group; a single
// speaker gets the plain cell regardless.
QString ZQSpeakerListViewController::cellIdentifier(int row)
{
    const auto items = speakerListItems();
    if (row < 0 || row >= items.size() || !items.at(row)->group())
        return kCellIdentifier;
    const auto speaker = items.at(row)->speaker();
    return speaker && speaker->surroundInfo() ? kSurroundCellIdentifier : kGroupCellIdentifier;
}

// Makes a filled cell without a parent; the table parents and places it. A row outside the list
// yields an empty plain cell, not null.
QWidget *ZQSpeakerListViewController::makeRow(int row)
{
    const QString identifier = cellIdentifier(row);
    ZQSpeakerCell *cell = nullptr;
    if (identifier == kSurroundCellIdentifier)
        cell = new ZQSpeakerMultichannelCell;
    else if (identifier == kGroupCellIdentifier)
        cell = new ZQSpeakerGroupCell;
    else
        cell = new ZQSpeakerCell;
    // Stored on the widget so that refillRow() can later tell what kind of row it was made for.
    cell->setProperty("identifier", identifier);
    cell->setDelegate(this);
    cell->resize(m_tableView ? m_tableView->viewport()->width() : 300, rowHeight(row));
    const auto items = speakerListItems();
    if (row >= 0 && row < items.size())
        updateCell(cell, items.at(row));
    return cell;
}

// Reuses a cell for a row if it is of the right kind and already shows an equal speaker. The tests
// come before the first change, so a refusal leaves the cell untouched for the next candidate. A
// row without a speaker is refused and gets a new cell.
bool ZQSpeakerListViewController::refillRow(QWidget *view, int row)
{
    auto *cell = dynamic_cast<ZQSpeakerCell *>(view);
    const auto items = speakerListItems();
    if (!cell || row < 0 || row >= items.size() || cell->property("identifier").toString() != cellIdentifier(row))
        return false;
    const auto speaker = items.at(row)->speaker();
    if (!speaker || !cell->speaker() || !cell->speaker()->isEqualToSpeaker(*speaker))
        return false;
    cell->resize(m_tableView ? m_tableView->viewport()->width() : cell->width(), rowHeight(row));
    updateCell(cell, items.at(row));
    return true;
}

// Fills a cell from its list item, for new and reused cells alike. Since a reused cell keeps its
// earlier state, whatever can differ between two fillings has to be set here in both directions,
// as setHidden() does for the buttons.
void ZQSpeakerListViewController::updateCell(ZQSpeakerCell *cell, const std::shared_ptr<ZQMixedSpeakerListItem> &item)
{
    const auto speaker = item->speaker();
    cell->setSpeaker(speaker);
    // Selection is compared by item identity, not by speaker equality, so the manager's selected
    // item must be the very object in the list.
    cell->setIsSelected(item == m_speakers.selectedSpeakerListItem());
    cell->setCollapsed(speaker && speaker->isClosedSection());
    const auto group = item->group();
    QString name = group ? group->groupName() : (speaker ? speaker->name() : QString());
    // QString tells null from empty; the cell is given an empty string and not a null one.
    cell->setNameText(name.isNull() ? QStringLiteral("") : name);
    cell->updateDefaultNameImage();
    const auto info = speaker ? speaker->remoteDeviceInfo() : nullptr;
    const int type = info ? info->speakerType().value_or(0) : 0;
    cell->eqButton()->setHidden(type == 3 || (group && speaker && speaker->surroundInfo()));
    if (speaker) {
        // The order counts: updateMusicItem() sets the cell's playback status, which
        // updateConnectionSource() reads.
        updateMusicItem(cell, speaker);
        updateConnectionSource(cell, speaker);
        const auto volume = speaker->volume();
        cell->setVolume(volume ? volume->currentLevel() : 0, volume ? volume->maxLevel() : 0);
        cell->setMute(speaker->isMute());
    }
    // Group cells configure themselves from the group and stop here; the button rules below are
    // for cells that fail this cast.
    if (auto *groupCell = dynamic_cast<ZQSpeakerGroupCell *>(cell)) {
        groupCell->configureWithGroup(group);
        return;
    }
    if (!speaker)
        return;
    const auto input = speaker->connectionSource();
    const QString mode = input ? input->functionMode() : QString();
    const bool btOrTv = mode == QLatin1String(kZQBluetoothFunctionMode) || mode == QLatin1String(kZQTvFunctionMode);
    const bool soundbarOnNetwork = type == 2
                                   && (mode == QLatin1String(kZQWifiFunctionMode) || mode == QLatin1String(kZQAuxFunctionMode)
                                       || mode == QLatin1String(kZQUsbFunctionMode));
    // Grouping needs at least two candidates, counting single speakers and this speaker's AV
    // sources. One single speaker with one source makes 1 + 1 = 2 and the button may show; without
    // a source it is 1 and the button is hidden. Bluetooth and TV input hide it in either case.
    cell->groupButton()->setHidden(numberSingleSpeakers() + speaker->AVSources().size() < 2 || btOrTv);
    // The single speakers other than type 3 must outnumber the BD/HTS ones by at least two. Two
    // singles and none on that source pass, since 2 is above 0 + 1; with one of them on it, 2 is
    // not above 1 + 1 and the button is hidden. The remaining conditions hide it whatever the
    // counts.
    cell->surroundButton()->setHidden(type == 3
                                      || numberSingleSpeakersWithTethra(false) <= numberSingleSpeakersWithBdHtsSource() + 1
                                      || btOrTv || speaker->isBdHtsSource() || soundbarOnNetwork);
    cell->updateButtons();
}

// Fills in title, artist and playback state. A speaker without a music item gets placeholder texts
// and status 4, so a reused cell does not keep the previous track.
void ZQSpeakerListViewController::updateMusicItem(ZQSpeakerCell *cell, const std::shared_ptr<ZQSpeaker> &speaker)
{
    const auto mixed = speaker->mixedMusicItem();
    const auto item = mixed ? mixed->musicItem() : nullptr;
    if (item) {
        cell->setTitleText(item->title().isEmpty() ? qm::localized("No title") : item->title());
        cell->setArtistText(item->artist().isEmpty() ? qm::localized("No artist") : item->artist());
        cell->setPlaybackStatus(item->playbackStatus());
        // TuneIn gets a stop image where others get pause, in line with changePlaybackControl(),
        // which sends "stop" for it.
        cell->setPauseImage(item->cpname() == ZQSourceNameTuneIn ? QStringLiteral("btn_stop")
                                                                  : QStringLiteral("btn_pause_speakers"));
        cell->setPlayImage(QStringLiteral("btn_play_speakers"));
    } else {
        cell->setTitleText(qm::localized("No title"));
        cell->setArtistText(qm::localized("No artist"));
        cell->setPlaybackStatus(4);
        cell->setPauseImage(QStringLiteral("btn_pause_speakers"));
        cell->setPlayImage(QStringLiteral("btn_play_speakers"));
    }
    // Read back from the cell, so the test covers both branches above: status 5 shows the
    // indicator and any other status hides it.
    if (cell->playbackStatus() == 5)
        cell->showPlaybackIndicator();
    else
        cell->hidePlaybackIndicator();
}

// Shows the input the speaker plays from, except for Wi-Fi. A speaker without an input is treated
// like Wi-Fi. The cell's playback status must be set beforehand.
void ZQSpeakerListViewController::updateConnectionSource(ZQSpeakerCell *cell, const std::shared_ptr<ZQSpeaker> &speaker)
{
    const auto input = speaker->connectionSource();
    if (!input || input->functionMode() == QLatin1String(kZQWifiFunctionMode)) {
        cell->hideConnectionSource();
        // updateMusicItem() has just shown the indicator for status 5, so the play button gives
        // way to it.
        if (cell->playbackStatus() == 5)
            cell->playButton()->hide();
        return;
    }
    const QString status = input->connectionStatusString();
    cell->setConnectionSource(input->iconNormalImage(), status.isNull() ? QStringLiteral("") : status);
    cell->showConnectionSource();
    // With another input the loader that status 5 brought up is taken off the indicator again.
    if (cell->playbackStatus() == 5)
        ZQLoaderView::removeLoaderFromView(cell->playbackIndicator());
}

// Finds the row that shows a speaker, comparing by speaker equality so that a different object for
// the same speaker also matches. A group's members lead to the group's row: in the list A, group
// of B and C, speaker C gives 1. Null or unknown speakers give -1.
int ZQSpeakerListViewController::indexForSpeaker(const std::shared_ptr<ZQSpeaker> &speaker)
{
    if (!speaker)
        return -1;
    const auto items = speakerListItems();
    for (int i = 0; i < items.size(); ++i) {
        const auto other = items.at(i)->speaker();
        if ((other && other->isEqualToSpeaker(*speaker)) || (items.at(i)->group() && items.at(i)->group()->containsSpeaker(speaker)))
            return i;
    }
    return -1;
}

// Unlike indexForSpeaker(), this compares pointers: another object describing the same group is
// not found.
int ZQSpeakerListViewController::indexForGroup(const std::shared_ptr<ZQSpeakerGroup> &group)
{
    if (!group)
        return -1;
    const auto items = speakerListItems();
    for (int i = 0; i < items.size(); ++i)
        if (items.at(i)->group() == group)
            return i;
    return -1;
}

int ZQSpeakerListViewController::numberSingleSpeakers()
{
    return numberSingleSpeakersWithTethra(true);
}

// Counts the items without a group. With false, speakers of type 3 are left out; one without a
// device record or type is read as type 0 and still counts.
int ZQSpeakerListViewController::numberSingleSpeakersWithTethra(bool withTethra)
{
    int count = 0;
    for (const auto &item : speakerListItems()) {
        if (item->group())
            continue;
        const auto speaker = item->speaker();
        const auto info = speaker ? speaker->remoteDeviceInfo() : nullptr;
        if (!withTethra && info && info->speakerType().value_or(0) == 3)
            continue;
        ++count;
    }
    return count;
}

// Looks at the speaker of each item, groups included, so this count may cover items that
// numberSingleSpeakers() passes over.
int ZQSpeakerListViewController::numberSingleSpeakersWithBdHtsSource()
{
    int count = 0;
    for (const auto &item : speakerListItems())
        if (const auto speaker = item->speaker())
            count += speaker->isBdHtsSource() ? 1 : 0;
    return count;
}

// reloadRow() replaces rows in place, so the remaining numbers stay valid during the loop and a
// repeated number just refills its row again.
void ZQSpeakerListViewController::reloadRowAtIndexSet(const QList<int> &rows)
{
    for (int row : rows)
        tableView()->reloadRow(row);
}

// ---- reordering

QMimeData *ZQSpeakerListViewController::writeRows(const QList<int> &rows)
{
    // The payload is an archived array of row numbers. The table drags one row at a time, and
    // acceptDrop() reads just the first entry. The caller takes ownership of the returned mime
    // data.
    qm::ArchiveArray indexes;
    for (int row : rows)
        indexes.append(qm::ArchiveValue(qint64(row)));
    auto *data = new QMimeData;
    data->setData(dragMimeType(), qm::Archive::archivedData(qm::ArchiveValue(indexes)));
    return data;
}

// Checks the payload and asks the manager to move the item. Nothing has changed when it gives
// false. The table and the cached list are not touched here.
bool ZQSpeakerListViewController::acceptDrop(const QMimeData *data, int row)
{
    if (!data || !data->hasFormat(dragMimeType()))
        return false;
    std::optional<QString> error;
    const qm::ArchiveValue root = qm::Archive::unarchive(data->data(dragMimeType()), error);
    const qm::ArchiveArray indexes = root.toArray();
    if (indexes.isEmpty() || indexes.first().type() != qm::ArchiveValue::Type::Int)
        return false;
    const qint64 from = indexes.first().toInt();
    // The payload names a row of this table and the destination lies within it.
    if (from < 0 || from >= numberOfRows() || row < 0 || row > numberOfRows())
        return false;
    // The gap is counted with the dragged row still in its place, so moving row 0 to just below
    // row 1 passes 0 and 2.
    m_speakers.moveItemFromIndex(int(from), row);
    return true;
}

// ---- row actions

std::shared_ptr<ZQSpeaker> ZQSpeakerListViewController::speakerFor(const ZQDeviceInfo &info) const
{
    // Looks the speaker up at the time of the action, because a cell's record can outlast the
    // speaker; the callers handle null.
    return info ? m_speakers.speakerWithDeviceInfo(*info) : nullptr;
}

// Collapses or expands a speaker's section. The state is also saved in the defaults when the
// speaker has a key for it. The flag is set before the reload is queued, as rowHeight() and
// updateCell() read it from the speaker.
void ZQSpeakerListViewController::changeHeightState(bool collapsed, const ZQDeviceInfo &info)
{
    const auto speaker = speakerFor(info);
    if (!speaker)
        return;
    const QString key = speaker->closeSectionKey();
    if (!key.isEmpty()) {
        qm::Defaults::standard().setValue(key, collapsed);
        qm::Defaults::standard().sync();
    }
    speaker->setIsClosedSection(collapsed);
    reloadSpeakersList(nullptr);
}

void ZQSpeakerListViewController::selectSpeakerAtInfo(const ZQDeviceInfo &info)
{
    const auto speaker = speakerFor(info);
    const int index = indexForSpeaker(speaker);
    if (index < 0)
        return;
    // Selects the object from the list itself, which updateCell() compares by identity. For a
    // grouped speaker this is the group's item.
    m_speakers.setSelectedSpeakerListItem(speakerListItems().at(index));
    tableView()->scrollRowToVisible(index);
}

// Sends a new name and then the icon number derived from it. An unchanged name, one over the
// cell's length limit or an unknown speaker sends nothing. The row is refilled when the speaker's
// name notification arrives.
void ZQSpeakerListViewController::changeName(const QString &name, const ZQDeviceInfo &info)
{
    const auto speaker = speakerFor(info);
    if (!speaker || name == speaker->name() || name.size() > ZQSpeakerCell::kMaximumNameLength)
        return;
    speaker->performActionWithTemplateAndParams(QString(kUICSetSpkName), {name});
    speaker->performActionWithTemplateAndParams(QString(kUICSetIcon),
                                                {QString::number(ZQSpeakerNamesController::iconNumberByName(name))});
}

void ZQSpeakerListViewController::cancelEditNameAtSpeakerInfo(const ZQDeviceInfo &info)
{
    // Asks the speaker for its current name instead of putting the old text back here; the name
    // notification then refills the row.
    if (const auto speaker = speakerFor(info))
        speaker->performActionWithTemplateAndParams(QString(kUICGetSpkName));
}

// Mutes one speaker, or the linked members together when this speaker's volume is linked to its
// group. The group is taken from the selected list item, and without one a linked speaker gets no
// command. Members that are not linked keep their state.
void ZQSpeakerListViewController::changeMuteState(bool mute, const std::shared_ptr<ZQSpeaker> &speaker)
{
    if (!speaker)
        return;
    if (speaker->isSpeakerVolumeLinkedToGroupVolume()) {
        const auto selected = m_speakers.selectedSpeakerListItem();
        const auto group = selected ? selected->group() : nullptr;
        if (!group)
            return;
        for (const auto &member : group->allSpeakers())
            if (member->isSpeakerVolumeLinkedToGroupVolume())
                member->setMuteStatus(mute);
        return;
    }
    speaker->setMuteStatus(mute);
}

// Sets a volume given as text on the speaker's own scale. Which speakers follow depends on the
// selected item: linked members of its group together, an unlinked speaker alone, or the single
// speaker when no group is selected.
void ZQSpeakerListViewController::changeVolume(const QString &level, const std::shared_ptr<ZQSpeaker> &speaker)
{
    if (!speaker)
        return;
    const double value = level.toDouble();
    // setVolumeLevel() is given a share of the maximum, worked out for each member: level 15 is
    // 0.5 for a maximum of 30 and 0.15 for one of 100. A missing volume or a maximum of 0 gives
    // 0.0 and avoids the division; text that is not a number also reads as 0.
    auto fraction = [value](const std::shared_ptr<ZQSpeaker> &member) {
        const auto volume = member->volume();
        return volume && volume->maxLevel() > 0 ? value / volume->maxLevel() : 0.0;
    };
    const auto selected = m_speakers.selectedSpeakerListItem();
    const auto group = selected ? selected->group() : nullptr;
    if (group && speaker->isSpeakerVolumeLinkedToGroupVolume()) {
        for (const auto &member : group->allSpeakers()) {
            // Every member is unmuted here, linked or not, but only linked ones take the new
            // level.
            member->setIsMute(false);
            if (member->isSpeakerVolumeLinkedToGroupVolume())
                member->setVolumeLevel(fraction(member));
        }
        return;
    }
    if (group) {
        speaker->setIsMute(false);
        speaker->setVolumeLevel(fraction(speaker));
        return;
    }
    // Without a group the selected speaker is unmuted too, which may be a different one from the
    // speaker whose level changes.
    if (selected && selected->speaker())
        selected->speaker()->setIsMute(false);
    speaker->setIsMute(false);
    speaker->setVolumeLevel(fraction(speaker));
}

// Records the level in the speaker's volume object and announces it by notification, without
// calling setVolumeLevel() as changeVolume() does. The text must be a whole number: toInt() reads
// "15.5" as 0.
void ZQSpeakerListViewController::changeVolumeForPlayer(const QString &level, const std::shared_ptr<ZQSpeaker> &speaker)
{
    if (!speaker)
        return;
    speaker->setIsMute(false);
    if (const auto volume = speaker->volume())
        volume->setCurrentLevel(level.toInt());
    qm::NotificationCenter::defaultCenter().post(kUICVolumeLevelFromSpeakerNotification,
                                                 std::static_pointer_cast<void>(speaker));
}

// Opens or closes the gate that speakerCellNeedUpdate() and htsCellNeedUpdate() test before
// refilling a row. With a group selected it applies to the linked members and the speaker passed
// in is not consulted, so a closing call needs its opening call under the same selection.
void ZQSpeakerListViewController::changeVolumeAccess(bool allowed, const std::shared_ptr<ZQSpeaker> &speaker)
{
    const auto selected = m_speakers.selectedSpeakerListItem();
    if (const auto group = selected ? selected->group() : nullptr) {
        for (const auto &member : group->allSpeakers())
            if (member->isSpeakerVolumeLinkedToGroupVolume() && member->volume())
                member->volume()->setIsAllowUpdateUI(allowed);
        return;
    }
    if (speaker && speaker->volume())
        speaker->volume()->setIsAllowUpdateUI(allowed);
}

void ZQSpeakerListViewController::changePlaybackControl(int status, const ZQDeviceInfo &info)
{
    const auto speaker = speakerFor(info);
    if (!speaker)
        return;
    // Fetched before the play/pause action is sent, so the service below is that of the item
    // present when the button was used. Without an item, that action is the only thing sent.
    const auto item = speaker->musicItem();
    speaker->sendPlayPauseAction();
    if (!item)
        return;
    const QString service = item->cpname();
    QString action;
    // The word depends on the service as well as the status. Status 2 sends "stop" for TuneIn,
    // "resume" for ZQSourceIDMyMac and "play" for the rest; TuneIn gets "play" for status 3
    // instead.
    if (service == ZQSourceNameTuneIn)
        action = status == 3 ? QStringLiteral("play") : QStringLiteral("stop");
    else if (service == ZQSourceIDMyMac)
        action = status == 2 ? QStringLiteral("resume") : QStringLiteral("pause");
    else
        action = status == 2 ? QStringLiteral("play") : QStringLiteral("pause");
    speaker->performActionWithTemplateAndParams(
        service == ZQSourceIDMyMac ? QString(kUICSetPlaybackControl) : QString(kCPMSetPlaybackControl), {action});
}

// Gives a button of the cell that shows the speaker, to anchor a dialog at. An unknown speaker
// gives index -1, for which viewAtRow() returns null, and the result is null as well.
QAbstractButton *ZQSpeakerListViewController::rowButton(const ZQDeviceInfo &info, QPushButton *(ZQSpeakerCell::*button)() const)
{
    const int index = indexForSpeaker(speakerFor(info));
    auto *cell = dynamic_cast<ZQSpeakerCell *>(m_tableView ? m_tableView->viewAtRow(index) : nullptr);
    return cell ? (cell->*button)() : nullptr;
}

// Opens a dialog by class name in the given slot. With `keep` an existing one is used again;
// otherwise a new one replaces it, which destroys the old dialog and its window.
void ZQSpeakerListViewController::showWindowController(std::unique_ptr<ZQShellComponent> &slot, const QString &className,
                                                       const ZQDeviceInfo &info, bool keep, QAbstractButton *anchor,
                                                       bool modal)
{
    // Recorded before the dialog is made, so it names the last dialog asked for even if that one
    // is not available.
    m_lastDialog = className;
    if (!slot || !keep)
        slot = createShellComponent(sharedShellClassRegistry(), className);
    if (!slot) {
        qm::log(QStringLiteral("The dialog %1 is not available").arg(className));
        return;
    }
    if (auto *dialog = dynamic_cast<ZQSpeakerDialogRole *>(slot.get())) {
        dialog->setSpeakerInfo(info);
        // The button's top-left corner in its window's coordinates: a button at (10, 5) in a cell
        // at (0, 200) of the window gives (10, 205). Without a cell on screen the origin is not
        // set.
        if (anchor)
            dialog->setButtonOrigin(anchor->mapTo(anchor->window(), QPoint(0, 0)));
        dialog->update();
        // Only a component with the dialog role can be shown without a modal run; one without it
        // goes on to the modal run below, whatever `modal` says.
        if (!modal) {
            dialog->showWindow();
            return;
        }
    }
    if (QWidget *window = slot->view())
        qm::ui::ModalRunner::instance().runModal(window);
}

void ZQSpeakerListViewController::showSourceListForSpeakerInfo(const ZQDeviceInfo &info)
{
    showWindowController(m_speakerSourcesController, kSourcesDialog, info, true);
}

void ZQSpeakerListViewController::showCreateGroupPopupForSpeakerInfo(const ZQDeviceInfo &info)
{
    // Not kept: each opening makes a new dialog, so nothing from an earlier grouping carries over.
    showWindowController(m_createGroupController, kCreateGroupDialog, info, false, rowButton(info, &ZQSpeakerCell::groupButton));
}

void ZQSpeakerListViewController::showEqualizer(const ZQDeviceInfo &info)
{
    showWindowController(m_equalizerController, kEqualizerDialog, info, true);
}

void ZQSpeakerListViewController::showSurroundSetup(const ZQDeviceInfo &info)
{
    // Opened as the player's Surround button opens it: its pages are a pop-over of their own,
    // which a modal run of the never-shown host would block with the main window.
    showWindowController(m_surroundSetupController, kSurroundDialog, info, true, rowButton(info, &ZQSpeakerCell::surroundButton),
                         false);
}

void ZQSpeakerListViewController::ungroupWithGroup(const std::shared_ptr<ZQSpeakerGroup> &group)
{
    if (group)
        group->ungroup();
}

// Opens the group dialog for an existing group. It passes through editWithGroup() and sets no
// speaker record, which is why it does not go through showWindowController(). It shares the slot
// with the create dialog, so opening either one replaces the other.
void ZQSpeakerListViewController::editGroup(const std::shared_ptr<ZQSpeakerGroup> &group)
{
    m_lastDialog = kCreateGroupDialog;
    m_createGroupController = createShellComponent(sharedShellClassRegistry(), kCreateGroupDialog);
    if (!m_createGroupController) {
        qm::log(QStringLiteral("The dialog %1 is not available").arg(kCreateGroupDialog));
        return;
    }
    if (auto *dialog = dynamic_cast<ZQSpeakerDialogRole *>(m_createGroupController.get()))
        dialog->editWithGroup(group);
    if (QWidget *window = m_createGroupController->view())
        qm::ui::ModalRunner::instance().runModal(window);
}
