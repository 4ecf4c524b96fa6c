/*
 * Shows a copy of the selected speaker's queue as table rows and turns clicks and drops into
 * changes of that speaker's queue, followed by a send. Removals, drops and the "songs added"
 * notifications lead to push, which copies the queue, checks it and hands it on, so the queue must
 * already be changed when push runs. Rows, button states and playlist saving read the copy, while
 * removals and drops edit the speaker's own list. One remove button serves every row and carries
 * the row number as text. The speaker is looked up at each use and may be absent.
 */
#include "ui/player/ZQThisMacQueueListViewController.h"

#include "model/ZQRequestConstants.h"
#include "model/content/ZQMusicItem.h"
#include "model/content/ZQQueuelist.h"
#include "model/sources/ZQLocalSource.h"
#include "model/sources/ZQLocalSourceLink.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "ui/library/ZQDMSItemViewController.h"
#include "ui/library/ZQQueueLimit.h"
#include "ui/library/ZQUICPlaybackMenuManager.h"
#include "ui/platform/DragTypes.h"
#include "ui/platform/Images.h"
#include "ui/shell/ZQPlaylistsLink.h"

#include <QPushButton>

namespace {

constexpr int kThisMacQueueRemoveButtonSize = 24;

} // namespace

// ---- a row

void ZQThisMacQueueListCellView::playingDidChange()
{
    if (isPlaying())
        setTextColors(selectedTextColor(), selectedTextColor());
    else
        setTextColors(normalTextColor(), normalTextColor());
}

// Moves the shared button onto this row and stamps it with the row number, which
// removeSongfromQueue reads back on a click. A row without a place (negative number) leaves the
// button where it is.
void ZQThisMacQueueListCellView::mouseEntered()
{
    ZQQueueCellView::mouseEntered();
    if (!m_removeButton || row() < 0)
        return;
    const QRect rect = frame();
    m_removeButton->setProperty("identifier", QString::number(row()));
    // The button is a child of the table's viewport, so it is placed in the viewport's
    // coordinates, 8 short of the row's right edge and centred in its height. For a row at left 0,
    // top 80, 300 wide and 40 high, right() is 299, so x is 299 - 24 - 8 = 267 and y is 80 + (40 -
    // 24) / 2 = 88.
    m_removeButton->setGeometry(rect.right() - kThisMacQueueRemoveButtonSize - 8, rect.top() + (rect.height() - kThisMacQueueRemoveButtonSize) / 2,
                                kThisMacQueueRemoveButtonSize, kThisMacQueueRemoveButtonSize);
    m_removeButton->show();
    m_removeButton->raise();
}

void ZQThisMacQueueListCellView::mouseExited()
{
    ZQQueueCellView::mouseExited();
    // The button may already stand over the row the pointer went to.
    if (m_removeButton && m_removeButton->property("identifier").toString() == QString::number(row()))
        m_removeButton->hide();
}

// ---- the panel

ZQThisMacQueueListViewController::ZQThisMacQueueListViewController()
{
    // Both strip buttons are made before buildPanel because it takes them as arguments, and
    // because numberOfRowsInTableView uses them without a null check.
    m_removeAllButton = makeStripButton(QStringLiteral("removeAllButton"), QStringLiteral("HTS_SID_REMOVE_ALL"));
    m_addToPlayListButton = makeStripButton(QStringLiteral("addToPlayListButton"), QStringLiteral("COM_HTS_SAVE_AS_PLAYLIST"));
    buildPanel(QStringLiteral("ZQThisMacQueueListViewController"), {m_removeAllButton, m_addToPlayListButton});
    setTailTruncatedTitle(m_addToPlayListButton, QStringLiteral("COM_HTS_SAVE_AS_PLAYLIST"));
    // "Remove all" keeps its whole title; the other button gives up room and truncates its own.
    m_removeAllButton->setMinimumWidth(m_removeAllButton->fontMetrics().horizontalAdvance(m_removeAllButton->text()) + 16);
    connect(m_removeAllButton, &QPushButton::clicked, this, [this] { removeAllAction(); });
    connect(m_addToPlayListButton, &QPushButton::clicked, this, [this] { saveAsPlayListAction(); });

    // The one remove button, over the row under the pointer.
    auto *remove = new QPushButton(tableView()->viewport());
    remove->setObjectName(QStringLiteral("removesong"));
    remove->setFlat(true);
    remove->setCursor(Qt::PointingHandCursor);
    remove->setIconSize(QSize(kThisMacQueueRemoveButtonSize, kThisMacQueueRemoveButtonSize));
    remove->setIcon(QIcon(QPixmap::fromImage(qm::ui::imageNamed(QStringLiteral("queue_btn_remove")))));
    remove->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    remove->hide();
    m_removeButton = remove;
    connect(remove, &QPushButton::clicked, this, [this, remove] { removeSongfromQueue(remove); });

    // The viewport owns the button and deletes it with itself. The factory and the rows it makes
    // hold it through QPointer, so a row that outlives the button sees null instead of a dangling
    // pointer.
    QPointer<QPushButton> button(remove);
    tableView()->registerRowViewForIdentifier(QString::fromLatin1(kCellIdentifier), [button] {
        return std::make_shared<ZQThisMacQueueListCellView>(button);
    });
    tableView()->setDoubleAction([this](ZQSectionedTableView *) { doubleClickRow(); });
    tableView()->setDropHandlers(
        [this](const QObject *source, const QMimeData *data, int row, bool onRow) {
            return tableViewValidateDrop(source, data, row, onRow);
        },
        [this](const QObject *source, const QMimeData *data, int row) { return tableViewAcceptDrop(source, data, row); });

    auto &center = qm::NotificationCenter::defaultCenter();
    // Each observer checks this pointer before calling its handler, so a notification delivered
    // after the panel is gone does nothing.
    QPointer<ZQThisMacQueueListViewController> self(this);
    const auto observe = [&](const QString &name, void (ZQThisMacQueueListViewController::*handler)(const qm::Notification &)) {
        m_tokens.push_back(center.addObserver(name, nullptr, &qm::mainQueue(), [self, handler](const qm::Notification &n) {
            if (self)
                (self.data()->*handler)(n);
        }));
    };
    observe(kZQThisMacQueuelistSongsAddedToQueueNotification, &ZQThisMacQueueListViewController::queuelistSongsAdded);
    observe(kZQThisMacQueuelistSongsAddedForPlayNotification, &ZQThisMacQueueListViewController::queuelistSongsAddedForPlay);
    observe(kZQThisMacQueuelistDidChangeNotification, &ZQThisMacQueueListViewController::queuelistDidChange);
    observe(kZQSelectedSpeakerDidChange, &ZQThisMacQueueListViewController::selectedSpeakerDidChange);
    redraw();
}

ZQThisMacQueueListViewController::~ZQThisMacQueueListViewController()
{
    // The tokens go before any member is destroyed. The QPointer the observers check turns null
    // only later, in a base class destructor, so it does not cover the time in between.
    m_tokens.clear();
}

// ---- showing and following the speaker

void ZQThisMacQueueListViewController::viewDidAppear()
{
    if (const auto speaker = selectedSpeaker())
        speaker->performActionWithTemplateAndParams(kUICGetCurrentQueuelist, {QStringLiteral("0"), QString::number(kZQMaxQueueSongs)});
    // The copy held now is shown without waiting for the answer to the request above.
    copyQueue();
    redraw();
}

void ZQThisMacQueueListViewController::copyQueue()
{
    // A missing speaker or queue gives an empty list, so rows of an earlier speaker do not stay
    // behind. The list is the panel's own but its items are shared with the speaker's queue: a
    // later removal there leaves this list as it was until the next copy.
    const auto speaker = selectedSpeaker();
    const auto queue = speaker ? speaker->queuelist() : nullptr;
    m_musicItems = queue ? queue->items() : QList<std::shared_ptr<ZQMusicItem>>();
}

void ZQThisMacQueueListViewController::redraw()
{
    reloadRows();
}

void ZQThisMacQueueListViewController::queuelistDidChange(const qm::Notification &notification)
{
    // A notification without an object is taken to concern the shown queue. One that names an
    // object is ignored when no speaker is selected.
    const auto speaker = selectedSpeaker();
    // Another speaker's queue is not the one shown.
    if (notification.object && (!speaker || notification.object.get() != speakerObject(speaker).get()))
        return;
    copyQueue();
    redraw();
}

void ZQThisMacQueueListViewController::selectedSpeakerDidChange(const qm::Notification &)
{
    copyQueue();
    redraw();
}

// ---- pushing

void ZQThisMacQueueListViewController::queuelistSongsAdded(const qm::Notification &)
{
    // The song that plays gives the index to send; with no song, or one whose index is empty, "0"
    // is sent.
    const auto playing = selectedSpeaker() ? selectedSpeaker()->musicItem() : nullptr;
    const QString index = playing && !playing->playIndex().isEmpty() ? playing->playIndex() : QStringLiteral("0");
    push(index, false);
}

void ZQThisMacQueueListViewController::queuelistSongsAddedForPlay(const qm::Notification &)
{
    push(QStringLiteral("0"), true);
}

void ZQThisMacQueueListViewController::queuelistSongsAddedWithPlayIndex(const QString &playIndex)
{
    push(playIndex, false);
}

// The single way out for the queue: copy, check, send, mark the play request, redraw. Callers
// change the speaker's queue first, since what is sent is the copy taken here and not a list they
// pass in. Without a speaker or a local source, or when the limit refuses the queue, nothing is
// sent and no play request is marked.
void ZQThisMacQueueListViewController::push(const QString &playIndex, bool fromBeginning)
{
    copyQueue();
    const auto speaker = selectedSpeaker();
    const auto local = ZQLocalSourceLink::localSource();
    if (!speaker || !local) {
        qm::log(QStringLiteral("Queue: no speaker or no library to send the queue with"));
        return;
    }
    // The speaker is asked for 360 entries: it is never sent more.
    if (!ZQQueueLimit::admits(m_musicItems, view()))
        return;
    ZQUICPlaybackMenuManager::sharedInstance().addMusicItemsToQueue(m_musicItems, local, playIndex, fromBeginning);
    speaker->sendPlayPauseAction();
    // The rows follow the queue just sent rather than wait for the speaker's answer.
    redraw();
}

// ---- rows

int ZQThisMacQueueListViewController::numberOfRowsInTableView(ZQSectionedTableView *)
{
    // The row count also drives the buttons, so a reload is enough to bring them in line with the
    // queue. The remove button is still null while the constructor runs buildPanel, hence its
    // check; it is hidden on an empty queue because no row is left for it to act on.
    const bool any = !m_musicItems.isEmpty();
    m_removeAllButton->setEnabled(any);
    m_addToPlayListButton->setEnabled(any);
    if (!any && m_removeButton)
        m_removeButton->hide();
    return int(m_musicItems.size());
}

std::shared_ptr<qm::ui::TableRowView> ZQThisMacQueueListViewController::tableViewRowViewForRow(ZQSectionedTableView *table,
                                                                                               int row)
{
    // A null entry still counts as a row in numberOfRowsInTableView, but gets no view here.
    if (row < 0 || row >= m_musicItems.size() || !m_musicItems.at(row))
        return nullptr;
    // The identifier must be the one registered in the constructor. The cast gives null if the
    // table returns no view or one of another class.
    auto view = std::dynamic_pointer_cast<ZQThisMacQueueListCellView>(
        table->makeRowViewWithIdentifier(QString::fromLatin1(kCellIdentifier)));
    if (!view)
        return nullptr;
    paintRow(*view, *m_musicItems.at(row), table->isRowSelected(row));
    return view;
}

// ---- actions

void ZQThisMacQueueListViewController::doubleClickRow()
{
    const int row = tableView()->selectedRow();
    const auto speaker = selectedSpeaker();
    const auto local = ZQLocalSourceLink::localSource();
    if (row < 0 || row >= m_musicItems.size() || !m_musicItems.at(row) || !speaker || !local)
        return;
    // Only the row's zero-based place is sent, not the song: the third row sends "2". The right
    // song therefore plays only while the panel's copy has the same order as the speaker's queue.
    speaker->performActionWithTemplateAndParams(kUICScrollPlay, {local->identifier(), QString::asprintf("%ld", long(row))});
}

// Removes the song whose row number the button carries, then sends the shortened queue with a play
// index corrected for the gap. A null sender, a property that is not a number or a row that no
// longer matches the queue ends it with a log line and no change.
void ZQThisMacQueueListViewController::removeSongfromQueue(QAbstractButton *sender)
{
    bool ok = false;
    const int removed = sender ? sender->property("identifier").toString().toInt(&ok) : -1;
    const auto speaker = selectedSpeaker();
    const auto queue = speaker ? speaker->queuelist() : nullptr;
    // The row must still show the song at that place of the speaker's queue.
    if (!ok || !queue || removed < 0 || removed >= m_musicItems.size() || removed >= queue->items().size()
        || !m_musicItems.at(removed) || !m_musicItems.at(removed)->isEqual(queue->items().at(removed).get())) {
        qm::log(QStringLiteral("Queue: remove of row %1 ignored: it is no longer in the queue").arg(removed));
        return;
    }
    // The playing index is read before the removal and refers to the old order. A missing song or
    // an unreadable index counts as 0.
    const auto playing = speaker->musicItem();
    const int current = playing ? playing->playIndex().toInt() : 0;
    queue->removeItemAtIndex(removed);
    // Songs after the removed one move up by one place. With index 5 playing, removing row 2 gives
    // 4, removing row 7 leaves 5, and removing row 5 itself gives 0, the start of the queue.
    int next = current;
    if (removed < current)
        next = current - 1;
    else if (removed == current)
        next = 0;
    // The rows shift after a removal, so the number on the button would name a different song;
    // hiding it makes the pointer enter a row again and stamp it afresh.
    if (sender)
        sender->hide();
    queuelistSongsAddedWithPlayIndex(QString::number(next));
}

void ZQThisMacQueueListViewController::removeAllAction()
{
    if (runRemoveAllAlert() != kAlertSecondButton)
        return;
    // The speaker is looked up after the alert has returned, so the queue emptied is that of the
    // speaker selected at that moment. The push that follows copies the emptied list.
    const auto speaker = selectedSpeaker();
    if (!speaker || !speaker->queuelist())
        return;
    speaker->queuelist()->removeAllItems();
    queuelistSongsAddedWithPlayIndex(QStringLiteral("0"));
}

void ZQThisMacQueueListViewController::saveAsPlayListAction()
{
    // The playlist is made from the panel's copy, so it holds the songs as last copied, even if
    // the speaker's own list has changed since.
    qm::NotificationCenter::defaultCenter().post(kShowAddToPlaylist, nullptr, ZQPlaylistsLink::userInfoWithMusicItems(m_musicItems));
}

// ---- drops

QStringList ZQThisMacQueueListViewController::receivedDraggedTypes() const
{
    return {qm::ui::generalDragMimeType()};
}

bool ZQThisMacQueueListViewController::tableViewValidateDrop(const QObject *source, const QMimeData *data, int, bool onRow) const
{
    // A drop onto a row is refused, only one between rows counts. The payload is also decoded
    // here, so data of the right type that cannot be read as music items is turned down while
    // still being dragged.
    if (onRow || !qm::ui::acceptsDropFromInside(source, data, qm::ui::generalDragMimeType()))
        return false;
    return ZQDMSItemViewController::musicItemsFromDragData(data).has_value();
}

// Filters the dropped items, turns them into songs, checks the limit, inserts them at the row and
// announces the change. Each refusal comes before the insertion, so a refused drop leaves the
// queue untouched.
bool ZQThisMacQueueListViewController::tableViewAcceptDrop(const QObject *source, const QMimeData *data, int row)
{
    // The accept handler gets no onRow flag, so false is passed and the other checks are repeated
    // on the actual data.
    if (!tableViewValidateDrop(source, data, row, false))
        return false;
    const auto items = ZQDMSItemViewController::musicItemsFromDragData(data);
    const auto speaker = selectedSpeaker();
    const auto queue = speaker ? speaker->queuelist() : nullptr;
    if (!items || !queue)
        return false;
    // A readable but empty payload counts as accepted, with nothing to insert or send.
    if (items->isEmpty())
        return true;
    const std::shared_ptr<ZQSource> library = ZQLocalSource::sharedLocalSource();
    QList<std::shared_ptr<ZQMusicItem>> songs;
    for (const auto &item : *items) {
        // Only this computer's items: another server's songs are no songs of this queue.
        if (!item || item->cpname() != ZQSourceIDMyMac)
            continue;
        // An item is replaced by the content the library returns for it, in order. Containers
        // found inside that content are skipped, so only one level is opened.
        if (const auto content = ZQMusicItem::contentFromSource(library, item))
            for (const auto &song : *content)
                if (song && !song->isContainerType())
                    songs.append(song);
    }
    // The check is made on the list as it would be after the drop, before the speaker's own list
    // is touched.
    if (!ZQQueueLimit::admits(ZQQueueLimit::grown(queue->items(), songs), view()))
        return false;
    queue->addItems(songs, row);
    // Posted only after the insertion, because the panel's own observer, queuelistSongsAdded,
    // copies the queue and sends what it finds.
    qm::NotificationCenter::defaultCenter().post(kZQThisMacQueuelistSongsAddedToQueueNotification, qm::unowned(this));
    return true;
}
