// The network status page of the per-speaker settings window: one row per listed speaker, filled
// from that speaker alone, over the whole window (the speaker list is hidden). Refresh asks every
// speaker again; the first answer takes the busy overlay away.

#include "ui/settings/ZQSettingsWindowDevice.h"

#include "model/ZQRequestConstants.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/speaker/ZQSpeaker.h"
#include "platform/Dispatch.h"
#include "platform/Resources.h"
#include "ui/speakers/ZQSettingsNetworkStatusCell.h"
#include "ui/widgets/ZQCommonButton.h"
#include "ui/widgets/ZQLoaderView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QVBoxLayout>

namespace {
// Shows the network state of the listed speakers and asks them for fresh data.
// networkStatusRefresh puts a busy overlay on the current view and sends the requests; an answer
// arrives through the observer that showNetworkStatuSettings registers, which removes the overlay,
// clears the note and has reloadNetworkStatusTable rebuild the rows. If the wait runs out first,
// this text goes into the note and the rows stay as they are.
constexpr char kNoNetworkStatusAnswer[] =
    QT_TRID_NOOP("No speaker answered. The list shows what they last reported; Refresh asks again.");
}

// A speaker that reports a Wi-Fi SSID gets the taller row. The height is worked out per speaker,
// so rows in one table can differ.
int ZQSettingsWindowDevice::networkRowHeight(const ZQSpeaker &speaker)
{
    return speaker.wifissid().isEmpty() ? kNetworkRowHeight : kNetworkRowHeightWithDirect;
}

void ZQSettingsWindowDevice::buildNetworkStatusPage()
{
    m_networkView = new QWidget(m_deviceDetails);
    m_networkView->setObjectName(QStringLiteral("deviceDetailsNetworkStatus"));
    m_networkView->hide();
    auto *column = new QVBoxLayout(overlayableBody(m_networkView));
    column->setContentsMargins(16, 8, 16, 16);
    m_networkStatusTable = new QListWidget(m_networkView);
    m_networkStatusTable->setObjectName(QStringLiteral("networkStatusTable"));
    m_networkStatusTable->setSelectionMode(QAbstractItemView::NoSelection);
    m_networkStatusTable->setFocusPolicy(Qt::NoFocus);
    m_networkStatusTable->setFrameShape(QFrame::NoFrame);
    column->addWidget(m_networkStatusTable, 1);
    auto *buttons = new QHBoxLayout;
    m_networkStatusNote = new QLabel(m_networkView);
    m_networkStatusNote->setObjectName(QStringLiteral("networkStatusNote"));
    m_networkStatusNote->setTextFormat(Qt::PlainText);
    m_networkStatusNote->setWordWrap(true);
    buttons->addWidget(m_networkStatusNote, 1);
    m_networkStatusRefreshButton = new ZQCommonButton(m_networkView);
    m_networkStatusRefreshButton->setObjectName(QStringLiteral("networkStatusRefreshButton"));
    m_networkStatusRefreshButton->setMinimumWidth(100);
    buttons->addWidget(m_networkStatusRefreshButton);
    column->addLayout(buttons);
    connect(m_networkStatusRefreshButton, &QPushButton::clicked, this, [this] { networkStatusRefresh(); });
}

// Shows what the speakers last reported without asking them again; new requests go out only
// through networkStatusRefresh.
void ZQSettingsWindowDevice::showNetworkStatuSettings()
{
    m_networkStatusRefreshButton->setTitle(qm::localized("COM_VOIP_IDS_STR_REFRESH"));
    showPage(ZQSettingsPages::kNetworkStatus, m_networkView);
    // The page's own table lists the speakers: the page takes the whole window.
    m_tableView->hide();
    // One observer serves all later showings; a second one would rebuild the table twice for each
    // answer.
    if (m_networkTokens.empty()) {
        QPointer<ZQSettingsWindowDevice> self(this);
        m_networkTokens.push_back(qm::NotificationCenter::defaultCenter().addObserver(
            QString(kUICNetworkStatusNotification), nullptr, &qm::mainQueue(), [self](const qm::Notification &) {
                if (!self)
                    return;
                if (self->m_currentView)
                    ZQLoaderView::removeLoaderFromView(self->m_currentView);
                self->m_networkStatusNote->clear();
                // The rebuild runs as a separate task on the main queue, after this callback has
                // returned. The window may be destroyed in between, so self is tested again there.
                qm::mainQueue().async([self] {
                    if (self)
                        self->reloadNetworkStatusTable();
                });
            }));
    }
    reloadNetworkStatusTable();
}

// Reads m_speakersList, the window's own list, and dereferences its entries, so it must hold no
// null pointers.
void ZQSettingsWindowDevice::reloadNetworkStatusTable()
{
    // New rows each time: a row never keeps a value of the speaker it showed before.
    m_networkStatusTable->clear();
    for (const auto &speaker : m_speakersList) {
        auto *item = new QListWidgetItem(m_networkStatusTable);
        item->setFlags(Qt::ItemIsEnabled);
        item->setSizeHint(QSize(0, networkRowHeight(*speaker)));
        auto *cell = new ZQSettingsNetworkStatusCell;
        cell->setObjectName(ZQSettingsNetworkStatusCell::kIdentifier);
        cell->fillWithNetworkStatus(ZQSettingsNetworkStatusCell::statusOfSpeaker(*speaker));
        // The list takes ownership of the cell here, which is why it is created without a parent
        // and never deleted by hand.
        m_networkStatusTable->setItemWidget(item, cell);
    }
}

// Clears the old note first, so a message from an earlier timeout does not stand beside a new
// request. The overlay goes up before any request is sent, so an answer finds it there to remove.
void ZQSettingsWindowDevice::networkStatusRefresh()
{
    m_networkStatusNote->clear();
    if (m_currentView) {
        // Nobody answered in time: the list stays as the speakers last reported it, and says so.
        QPointer<ZQSettingsWindowDevice> self(this);
        ZQLoaderView::showLoaderOnView(m_currentView, ZQLoaderViewController::kDefaultRequestTimeout, [self] {
            if (self && self->m_networkStatusNote)
                self->m_networkStatusNote->setText(qm::localized(kNoNetworkStatusAnswer));
        });
    }
    // Goes through the registry's speakers rather than m_speakersList, the list the rows are built
    // from.
    for (const auto &speaker : speakers().speakersList())
        if (speaker)
            speaker->performActionWithTemplateAndParams(QString(kUICGetApInfo));
}
