/*
 * Lists the members of the selected group and builds or refills one volume row for each.
 * Notifications lead to update(), which queues a block on the main queue that calls fillMembers()
 * and then reloads the table. Rows are made by makeRow() or refreshed by refillRow(), and both end
 * in fillRow(), which copies the speaker's present state into the cell. The member list is the
 * shared state: row numbers are indexes into it, so it must be refilled before the reload.
 */
#include "ui/speakers/ZQGroupVolumeViewController.h"

#include "model/ZQRequestConstants.h"
#include "model/registry/ZQGroupsManager.h"
#include "model/registry/ZQMixedSpeakerListItem.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/speaker/ZQSpeaker.h"
#include "model/speaker/ZQSpeakerGroup.h"
#include "model/speaker/ZQSpeakerVolume.h"
#include "platform/Dispatch.h"
#include "ui/platform/Color.h"
#include "ui/speakers/ZQSpeakerVolumeCell.h"

#include <QPointer>

namespace {

ZQSpeakersManager &groupVolumeInstalledSpeakers()
{
    // A dynamic_cast of a null pointer gives null, so having no directory and having one of
    // another type both fall through to the shared manager.
    if (auto *installed = dynamic_cast<ZQSpeakersManager *>(ZQSpeakerDirectory::shared()))
        return *installed;
    return ZQSpeakersManager::sharedInstance();
}

} // namespace

ZQGroupVolumeViewController::ZQGroupVolumeViewController() : ZQGroupVolumeViewController(groupVolumeInstalledSpeakers()) {}

ZQGroupVolumeViewController::ZQGroupVolumeViewController(ZQSpeakersManager &speakers, QObject *parent)
    : ZQSpeakerListViewController(speakers, PanelRows{}, parent)
{
    QPalette palette = tableView()->viewport()->palette();
    palette.setColor(QPalette::Window, qm::ui::darkListColor());
    tableView()->viewport()->setPalette(palette);
    // Called directly, not through update(), so the rows can already be counted when the
    // constructor returns.
    fillMembers();
    auto &center = qm::NotificationCenter::defaultCenter();
    // The observers run through the main queue and capture a QPointer, so a block that runs after
    // the panel is gone finds null and does nothing.
    QPointer<ZQGroupVolumeViewController> self(this);
    for (const QString &name : {QString(kZQSelectedSpeakerDidChange), QString(kZQSpeakerListDidUpdate),
                                QString(kZQSpeakerGroupCreationDidEnd), QString(kUICMuteStatusNotification)})
        m_panelTokens.push_back(center.addObserver(name, nullptr, &qm::mainQueue(), [self](const qm::Notification &) {
            if (self)
                self->update();
        }));
}

ZQGroupVolumeViewController::~ZQGroupVolumeViewController()
{
    m_panelTokens.clear();
}

void ZQGroupVolumeViewController::fillMembers()
{
    const auto entry = speakers().currentSelectedSpeaker();
    const auto group = entry ? entry->group() : nullptr;
    m_speakerItemsingroup = group ? group->allSpeakers() : QList<std::shared_ptr<ZQSpeaker>>();
    // Later code dereferences the members without a check, so null entries must be removed here.
    m_speakerItemsingroup.removeAll(nullptr);
}

void ZQGroupVolumeViewController::update()
{
    // Callers still see the old list when this returns. Each queued block reads the selection
    // current at the time it runs, not the one at the time of the call.
    QPointer<ZQGroupVolumeViewController> self(this);
    qm::mainQueue().async([self] {
        if (!self)
            return;
        self->fillMembers();
        self->tableView()->reloadData();
    });
}

ZQSpeakerVolumeCell *ZQGroupVolumeViewController::rowView(int row)
{
    return qobject_cast<ZQSpeakerVolumeCell *>(tableView()->viewAtRow(row));
}

int ZQGroupVolumeViewController::indexForSpeaker(const std::shared_ptr<ZQSpeaker> &speaker)
{
    if (!speaker)
        return -1;
    // Compares by speaker identity, not by pointer, so another object for the same speaker still
    // finds its row.
    for (int i = 0; i < m_speakerItemsingroup.size(); ++i)
        if (m_speakerItemsingroup.at(i)->isEqualToSpeaker(*speaker))
            return i;
    return -1;
}

QWidget *ZQGroupVolumeViewController::makeRow(int row)
{
    auto *cell = new ZQSpeakerVolumeCell;
    cell->setProperty("identifier", ZQSpeakerVolumeCell::kIdentifier);
    cell->setDelegate(this);
    cell->resize(tableView()->viewport()->width(), kRowHeight);
    // A row outside the list still yields a cell, just an unfilled one.
    if (row >= 0 && row < m_speakerItemsingroup.size())
        fillRow(cell, m_speakerItemsingroup.at(row));
    return cell;
}

bool ZQGroupVolumeViewController::refillRow(QWidget *view, int row)
{
    auto *cell = qobject_cast<ZQSpeakerVolumeCell *>(view);
    // Refuses unless the cell already shows the member now at this row. If A, B, C becomes A, C,
    // row 0 is refilled, but row 1 still holds B and returns false with its cell untouched.
    if (!cell || row < 0 || row >= m_speakerItemsingroup.size() || !cell->speaker()
        || !cell->speaker()->isEqualToSpeaker(*m_speakerItemsingroup.at(row)))
        return false;
    fillRow(cell, m_speakerItemsingroup.at(row));
    return true;
}

void ZQGroupVolumeViewController::fillRow(ZQSpeakerVolumeCell *cell, const std::shared_ptr<ZQSpeaker> &member)
{
    // Speaker and group are set even for a member without a name; refillRow() needs the speaker to
    // recognise the cell later. The remaining controls then keep what they showed.
    cell->setSpeaker(member);
    cell->configureWithGroup(ZQGroupsManager::current().groupForSpeaker(member));
    if (member->name().isEmpty())
        return;
    cell->setNameText(member->name());
    cell->setIsSelected(false);
    const auto volume = member->volume();
    cell->setVolume(volume ? volume->currentLevel() : 0, volume ? volume->maxLevel() : 0);
    cell->setMute(member->isMute());
    // Read once so that the link button and the slider show the same state.
    const bool linked = member->isSpeakerVolumeLinkedToGroupVolume();
    cell->setlinkButtonImageForState(linked ? 1 : 0);
    cell->setSliderLinked(linked);
}
