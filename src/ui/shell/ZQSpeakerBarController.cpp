/*
 * Keeps the button strip in step with the speakers manager and passes choices back to it. A
 * speaker or group notification leads to reloadSpeakersList(), which has the manager settle a
 * default selection, reads its list again, cuts it to what fits, stores that and tells the strip
 * to update; the search scope is then checked against the selected speaker's sources. A click on
 * the strip or a row of the pop-up runs the other way and ends in the manager's selection. The
 * strip can be missing, so its role pointer is tested before it is used.
 */
#include "ui/shell/ZQSpeakerBarController.h"

#include "model/ZQRequestConstants.h"
#include "model/ZQSpeakerLink.h"
#include "model/registry/ZQGroupsManager.h"
#include "model/registry/ZQMixedSpeakerListItem.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/speaker/ZQRemoteDeviceInfo.h"
#include "model/speaker/ZQSpeaker.h"
#include "model/speaker/ZQSpeakerGroup.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "ui/platform/Anchors.h"
#include "ui/platform/ModalRunner.h"
#include "ui/widgets/ZQWindow.h"
#include "ui/widgets/ZQCustomColorView.h"
#include "ui/widgets/ZQSearchField.h"

#include <QHBoxLayout>
#include <QPointer>

namespace {

using ItemList = QList<std::shared_ptr<ZQMixedSpeakerListItem>>;

// Empty for a null speaker or one without device information. Such an entry matches nothing in
// speakerTabPanel(), which compares addresses only when the wanted one is not empty.
QString addressOf(const std::shared_ptr<ZQSpeaker> &speaker)
{
    const auto info = speaker ? speaker->remoteDeviceInfo() : nullptr;
    return info ? info->ip() : QString();
}

} // namespace

ZQSpeakerBarController::ZQSpeakerBarController(const ZQShellClassRegistry *classes, QObject *parent)
    : ZQCPMStackedViewController(parent), m_classes(classes ? *classes : sharedShellClassRegistry())
{
    // A virtual call made while this constructor runs goes no further down than this class, so a
    // subclass's own loadView() or viewDidLoad() would not be used.
    loadViewIfNeeded();
}

ZQSpeakerBarController::~ZQSpeakerBarController()
{
    *m_alive = false;
    // The observers capture this, so their tokens are given up before the members they work on go
    // away.
    m_tokens.clear();
    m_signInTokens.clear();
    // Detached before it is destroyed, so the strip cannot call a bar that is already being taken
    // down.
    if (m_panelRole)
        m_panelRole->setDelegate(nullptr);
    m_panel.reset();
}

ZQSpeakersManager &ZQSpeakerBarController::speakers() const
{
    // The registry installed as the directory is the one the rest of the views read.
    if (auto *installed = dynamic_cast<ZQSpeakersManager *>(ZQSpeakerDirectory::shared()))
        return *installed;
    // Reached when no directory is installed or the installed one is of another class. The lookup
    // is repeated on each call, so a manager installed later is picked up.
    return ZQSpeakersManager::sharedInstance();
}

void ZQSpeakerBarController::loadView()
{
    auto *bar = new ZQCustomColorView;
    bar->setObjectName(QStringLiteral("ZQSpeakerBarController"));
    bar->setBackgroundColor(Qt::black);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_panel = createShellComponent(m_classes, QString::fromLatin1(ZQShellClassNames::kSpeakerTabPanel));
    m_panelRole = dynamic_cast<ZQSpeakerTabPanelRole *>(m_panel.get());
    // A component without the strip's role is dropped too, so m_panelRole either points into the
    // living m_panel or is null.
    if (!m_panelRole) {
        m_panel.reset();
        qm::log("No speaker tab panel: the speaker bar shows no buttons");
    } else if (m_panel->view()) {
        m_panel->view()->setObjectName(QStringLiteral("speakerTabPanel"));
        row->addWidget(m_panel->view(), 1);
    }
    // The stretch takes the strip's place and keeps the search views at the right end.
    if (!m_panelRole)
        row->addStretch(1);
    buildSearchViews(row);
    setView(bar);
}

void ZQSpeakerBarController::viewDidLoad()
{
    m_selectedMenu = 0;
    auto &center = qm::NotificationCenter::defaultCenter();
    const QString reloads[] = {kZQSpeakerDidDisconnect, kZQSpeakerDidConnect, kZQSpeakerListDidUpdate,
                               kUICSpkNameNotification, kZQSelectedSpeakerDidChange, kSpeakerbarSizeChanged,
                               kZQSpeakerDidJoinGroup, kZQSpeakerGroupListDidUpdate, kZQSpeakerGroupCreationWillBegin,
                               kZQSpeakerGroupCreationDidBegin, kZQSpeakerGroupWillUngroup, kZQSpeakerGroupStateDidChange,
                               kUICGroupNameButtonUpdateNotification, kUICCurrentFuncNotification, kUICAcmModeNotification,
                               kUICAvSourceAllNotification, kUICConnectionStatusNotification};
    for (const QString &name : reloads)
        m_tokens.push_back(center.addObserver(name, nullptr, &qm::mainQueue(),
                                              [this](const qm::Notification &n) { reloadSpeakersList(&n); }));
    // The first reload lets the manager settle a default speaker before speakerGroupDidComplete()
    // compares the selection with the new group; that method reloads once more for the selection
    // it leaves.
    m_tokens.push_back(center.addObserver(kZQSpeakerGroupCreationDidEnd, nullptr, &qm::mainQueue(),
                                          [this](const qm::Notification &n) {
                                              reloadSpeakersList(&n);
                                              speakerGroupDidComplete(n);
                                          }));
    // This notification is in the list above as well; the second observer moves the sign-in
    // observers over to the newly selected speaker.
    m_tokens.push_back(center.addObserver(kZQSelectedSpeakerDidChange, nullptr, &qm::mainQueue(),
                                          [this](const qm::Notification &) { observeSpeaker(speakers().selectedZQSpeaker()); }));
    // A speaker selected before the bar was made would otherwise go unobserved until the next
    // change.
    observeSpeaker(speakers().selectedZQSpeaker());
    if (m_panelRole) {
        m_panelRole->setDelegate(this);
        m_panelRole->setDisabled(false);
    }
}

void ZQSpeakerBarController::reloadSpeakersList(const qm::Notification *notification)
{
    Q_UNUSED(notification);
    ZQSpeakersManager &manager = speakers();
    manager.selectDefaultSpeaker();
    const ItemList list = manager.speakerItemsList().value_or(ItemList());
    dumpSpeakers(list);
    setVisibleSpeakers(computeVisibleSpeakers(list));
    keepOrResetSearchScope();
}

// Cuts the list to what the strip can show. While the strip needs no More button, the whole list
// is returned. Otherwise one place is given up: with room for 5 and 8 entries the first 4 are
// returned, and with room for only 1 none is, since More takes it.
ItemList ZQSpeakerBarController::computeVisibleSpeakers(const ItemList &list)
{
    if (list.isEmpty() || !m_panelRole)
        return ItemList();
    if (!m_panelRole->makeMoreButtonForSpeaker(list))
        return list;
    // One place goes to the More button.
    const int fitting = m_panelRole->getCountofVisibleSpeakersForPanel();
    if (fitting < 2)
        return ItemList();
    return list.mid(0, qMin<qsizetype>(fitting - 1, list.size()));
}

void ZQSpeakerBarController::dumpSpeakers(const ItemList &list) const
{
    qm::log("\n\n\n\n");
    qm::log("Speaker Dumping ----------- Starting");
    for (const auto &item : list) {
        const auto speaker = item ? item->speaker() : nullptr;
        qm::log(" ------------ Speaker -------------- ");
        qm::log(QStringLiteral("Speaker Name: %1").arg(speaker ? speaker->name() : QString()));
        qm::log(QStringLiteral("Speaker IP: %1").arg(speaker ? speaker->ipAddress() : QString()));
        if (const auto group = item ? item->group() : nullptr) {
            qm::log("-------------------- Is group Speaker");
            qm::log(QStringLiteral("-------------------- Group Name is %1").arg(group->groupName()));
            // The group's own figure is logged next to the length of the list it holds, so a
            // difference between the two shows up in the log.
            qm::log(QStringLiteral("-------------------- Group Speaker Count %1").arg(group->speakersCount()));
            qm::log(QStringLiteral("-------------------- Group Speaker Actual Count %1").arg(group->subSpeakers().size()));
        } else {
            qm::log("-------------------- Is Normal Speaker");
        }
        qm::log("\n");
    }
    qm::log("Speaker Dumping ----------- Ending");
    qm::log("\n\n\n\n");
}

// The list is stored before update(), because the strip gets its entries from the bar through
// visibleSpeakers().
void ZQSpeakerBarController::setVisibleSpeakers(const ItemList &items)
{
    m_visibleSpeakers = items;
    if (m_panelRole)
        m_panelRole->update();
}

// Read from the manager at the first call and then kept until speakerGroupDidComplete() drops it;
// reloadSpeakersList() leaves it alone. Indexes from indexForSpeaker() are places in this kept
// list.
ItemList ZQSpeakerBarController::speakerListItems()
{
    if (!m_speakerListItems)
        m_speakerListItems = speakers().speakerItemsList().value_or(ItemList());
    return *m_speakerListItems;
}

int ZQSpeakerBarController::indexForSpeaker(const std::shared_ptr<ZQSpeaker> &speaker)
{
    if (!speaker)
        return -1;
    const ItemList items = speakerListItems();
    for (int i = 0; i < items.size(); ++i) {
        const auto &item = items[i];
        const auto own = item ? item->speaker() : nullptr;
        if ((own && own->isEqualToSpeaker(*speaker)) || (item && item->group() && item->group()->containsSpeaker(speaker)))
            return i;
    }
    return -1;
}

void ZQSpeakerBarController::speakerDidDisconnect(const qm::Notification &notification)
{
    reloadSpeakersList(&notification);
}

// The choice is found by address; the index serves only to move an entry picked from the More
// menu. With an empty or unknown address the first entry is selected.
void ZQSpeakerBarController::speakerTabPanel(ZQSpeakerTabPanelRole *panel, int index, const QString &address, bool fromMoreMenu)
{
    Q_UNUSED(panel);
    ZQSpeakersManager &manager = speakers();
    if (fromMoreMenu)
        manager.moveItemFromIndex(index, 0);
    // Read after the move, so "first entry" means first in the new order.
    const ItemList list = manager.speakerItemsList().value_or(ItemList());
    if (list.isEmpty())
        return;
    std::shared_ptr<ZQMixedSpeakerListItem> candidate = list.first();
    if (!address.isEmpty()) {
        std::shared_ptr<ZQMixedSpeakerListItem> member;
        bool matched = false;
        for (const auto &item : list) {
            if (item && addressOf(item->speaker()) == address) {
                // An entry's own speaker ends the search at once and so wins over a group that
                // holds the same address, even when the group stands earlier in the list.
                candidate = item;
                matched = true;
                break;
            }
            // A speaker inside a group is reached through its group's entry.
            if (!member && item && item->group())
                for (const auto &sub : item->group()->allSpeakers())
                    if (addressOf(sub) == address)
                        member = item;
        }
        if (!matched && member)
            candidate = member;
    }
    manager.setSelectedSpeakerListItem(candidate);
}

void ZQSpeakerBarController::selectedSpeakerWithIndex(int row)
{
    // The row is one of the manager's speakers: its entry is found by the speaker's address.
    const auto list = speakers().speakersList();
    const QString address = row >= 0 && row < list.size() ? addressOf(list[row]) : QString();
    // A row outside the list leaves the address empty, and the first entry is then selected.
    speakerTabPanel(nullptr, row, address, false);
}

// When the finished group has the selected speaker among its sub-speakers, the selection moves to
// the group's main speaker. The kept entry list is dropped first, since grouping changes the
// entries.
void ZQSpeakerBarController::speakerGroupDidComplete(const qm::Notification &notification)
{
    m_speakerListItems.reset();
    const auto speaker = notification.objectAs<ZQSpeaker>();
    const auto group = speaker ? ZQGroupsManager::current().groupForSpeaker(speaker) : nullptr;
    ZQSpeakersManager &manager = speakers();
    const auto selected = manager.selectedZQSpeaker();
    if (group && selected) {
        for (const auto &sub : group->subSpeakers()) {
            if (sub && sub->isEqualToSpeaker(*selected)) {
                manager.setSelectedSpeaker(group->mainSpeaker());
                break;
            }
        }
    }
    reloadSpeakersList(&notification);
}

void ZQSpeakerBarController::showWindowController(ZQSpeakerListDialogController *dialog,
                                                  const std::shared_ptr<ZQRemoteDeviceInfo> &deviceRecord,
                                                  const QRect &moreFrame)
{
    if (!dialog || !dialog->window())
        return;
    dialog->setSpeakerInfo(deviceRecord);
    if (auto *more = dynamic_cast<ZQSpeakerTabMoreController *>(dialog))
        more->setDelegate(this);
    // Filled before it is placed: the origin is the window's lower-left corner, so in Qt's
    // top-left coordinates the position depends on the window's height. With the button's corner
    // at (900, 700), the window's goes to (846, 744).
    dialog->update();
    QWidget *window = dialog->window();
    const QRectF more = qm::ui::BottomLeft::screen().fromQt(QRectF(moreFrame));
    qm::ui::setWindowOrigin(window, {more.x() + kPopupXOffset, more.y() + kPopupYOffset});
    dialog->runModal();
}

// Clearing a field that holds text emits textChanged, and the handler set in buildSearchViews()
// then calls didCancelSearch() if m_searchString is not null.
void ZQSpeakerBarController::removeSearchText()
{
    // The search text itself lives on until the search is cancelled.
    if (m_searchField)
        m_searchField->clear();
}
