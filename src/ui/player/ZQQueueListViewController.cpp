/*
 * Shows a copy of the selected speaker's song queue and lets the user play one row or clear them
 * all. A queue or speaker notification replaces the copy and reloads the table, which then asks
 * back for the row count and for painted row views. A double click hands the song to the players
 * manager, while clearing goes to the speaker itself. The copy stays unset until the first
 * notification, and the table code treats that as no rows.
 */
#include "ui/player/ZQQueueListViewController.h"

#include "model/ZQRequestConstants.h"
#include "model/content/ZQMusicItem.h"
#include "model/content/ZQQueuelist.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Dispatch.h"
#include "ui/player/ZQPlayersManager.h"

#include <QPushButton>

// ---- a row

void ZQQueueListCellView::playingDidChange()
{
    // Selection is tested before playing, so a selected row that also plays gets the selected
    // colours. paintRow() passes the selection to the row before it calls setPlaying(), which
    // leads here.
    if (isSelected())
        setTextColors(hoverTextColor(), normalTextColor());
    else if (isPlaying())
        setTextColors(selectedTextColor(), hoverTextColor());
    else
        setTextColors(Qt::white, normalTextColor());
}

// ---- the panel

ZQQueueListViewController::ZQQueueListViewController()
{
    // The button has to exist before buildPanel() makes this object the table's data source,
    // because numberOfRowsInTableView() uses it on each call.
    m_clearAllButton = makeStripButton(QStringLiteral("clearAllButton"), QStringLiteral("HTS_SID_REMOVE_ALL"));
    buildPanel(QStringLiteral("ZQQueueListViewController"), {m_clearAllButton});
    connect(m_clearAllButton, &QPushButton::clicked, this, [this] { clearAllAction(); });
    tableView()->registerRowViewForIdentifier(QString::fromLatin1(kCellIdentifier),
                                              [] { return std::make_shared<ZQQueueListCellView>(); });
    tableView()->setDoubleAction([this](ZQSectionedTableView *) { doubleClickRow(); });

    auto &center = qm::NotificationCenter::defaultCenter();
    QPointer<ZQQueueListViewController> self(this);
    for (const QString &name : {QString(kCPMQueuelistchangedNotification), QString(kZQSelectedSpeakerDidChange)})
        m_tokens.push_back(center.addObserver(name, nullptr, &qm::mainQueue(), [self](const qm::Notification &n) {
            // The QPointer turns a handler that runs after the panel is gone into a no-op.
            if (self)
                self->queuelistDidChange(n);
        }));
    reloadRows();
}

ZQQueueListViewController::~ZQQueueListViewController()
{
    m_tokens.clear();
}

void ZQQueueListViewController::viewDidAppear()
{
    reloadRows();
}

void ZQQueueListViewController::queuelistDidChange(const qm::Notification &)
{
    const auto speaker = selectedSpeaker();
    const auto queue = speaker ? speaker->queuelist() : nullptr;
    m_musicItems = queue ? queue->items() : QList<std::shared_ptr<ZQMusicItem>>();
    reloadRows();
}

int ZQQueueListViewController::numberOfRowsInTableView(ZQSectionedTableView *)
{
    const int rows = m_musicItems ? int(m_musicItems->size()) : 0;
    // Each count also sets the button, so any change of m_musicItems needs a reloadRows() to keep
    // the two in step.
    m_clearAllButton->setEnabled(rows > 0);
    return rows;
}

std::shared_ptr<qm::ui::TableRowView> ZQQueueListViewController::tableViewRowViewForRow(ZQSectionedTableView *table, int row)
{
    if (!m_musicItems || row < 0 || row >= m_musicItems->size() || !m_musicItems->at(row))
        return nullptr;
    auto view = std::dynamic_pointer_cast<ZQQueueListCellView>(
        table->makeRowViewWithIdentifier(QString::fromLatin1(kCellIdentifier)));
    if (!view)
        return nullptr;
    paintRow(*view, *m_musicItems->at(row), table->isRowSelected(row));
    return view;
}

void ZQQueueListViewController::doubleClickRow()
{
    const int row = tableView()->selectedRow();
    if (!m_musicItems || row < 0 || row >= m_musicItems->size() || !m_musicItems->at(row))
        return;
    if (auto *manager = ZQPlayersManager::sharedInstance())
        manager->playPlaylistItemOnCurrentSource(m_musicItems->at(row));
}

void ZQQueueListViewController::clearAllAction()
{
    if (runRemoveAllAlert() != kAlertSecondButton)
        return;
    // Looked up only after the alert closes: its event loop lets the selected speaker change while
    // it is open.
    const auto speaker = selectedSpeaker();
    if (!speaker)
        return;
    speaker->sendPlayPauseAction();
    speaker->performActionWithTemplateAndParams(kCPMSetPlaybackControl, {QStringLiteral("stop")});
    if (const auto queue = speaker->queuelist()) {
        queue->removeAllItems();
        queue->setClearQueue(true);
    }
    // The panel's list is separate from the speaker's queue, so it is emptied too; otherwise the
    // reload below would draw the old songs again.
    m_musicItems = QList<std::shared_ptr<ZQMusicItem>>();
    qm::NotificationCenter::defaultCenter().post(kCPMclearallsongsNotification);
    reloadRows();
}
