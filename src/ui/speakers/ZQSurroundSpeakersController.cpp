/*
 * Tracks which speaker sits in which of five slots and keeps a cached list of those still on
 * offer. The list is built on demand from the manager, and that build also renews the notification
 * subscriptions. Placing and returning go through addSpeaker() and removeSpeakerFromNest(), which
 * move a speaker between list and slot, redraw the table and post an update; a swipe exchanges
 * slots directly. A table row number is a list index, and drags carry it to
 * speakerDidAddAtIndex(). The main speaker has to be set before a channel count is chosen, since a
 * soundbar changes the three-channel layout.
 */
#include "ui/speakers/ZQSurroundSpeakersController.h"

#include "model/ZQRequestConstants.h"
#include "model/registry/ZQMixedSpeakerListItem.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/speaker/ZQRemoteDeviceInfo.h"
#include "model/speaker/ZQSpeaker.h"
#include "model/speaker/ZQSpeakerGroup.h"
#include "model/speaker/ZQSpeakerSource.h"
#include "model/speaker/ZQSpeakerVolume.h"
#include "platform/Archive.h"
#include "platform/Dispatch.h"
#include "ui/platform/DragTypes.h"

#include <QListWidget>
#include <QListWidgetItem>
#include <QMimeData>

#include <algorithm>

namespace {

struct SurroundChooserNames
{
    const char *position;
    const char *image;
};

// In the order of ZQSurroundSpeakersController::Position.
constexpr SurroundChooserNames kSurroundChooserNames[] = {
    {"fl", "multi_master_speaker_fl_"},     {"c", "multi_master_speaker_center_"}, {"fr", "multi_master_speaker_fr_"},
    {"rr", "multi_master_speaker_rr_"},     {"rl", "multi_master_speaker_rl_"},
};

// A null on either side counts as different, so an empty slot does not match an unset main speaker
// and holdsMain() stays false for it.
bool surroundChooserSame(const std::shared_ptr<ZQSpeaker> &a, const std::shared_ptr<ZQSpeaker> &b)
{
    return a && b && a->isEqualToSpeaker(*b);
}

// Gives -1 for a null speaker, missing device info or an unset type, so a speaker of unknown type
// passes the type test in isCandidate().
int surroundChooserType(const std::shared_ptr<ZQSpeaker> &speaker)
{
    const auto info = speaker ? speaker->remoteDeviceInfo() : nullptr;
    return info ? info->speakerType().value_or(-1) : -1;
}

QString surroundChooserInputMode(const std::shared_ptr<ZQSpeaker> &speaker)
{
    const auto input = speaker ? speaker->connectionSource() : nullptr;
    return input ? input->functionMode() : QString();
}

} // namespace

ZQSurroundSpeakersController::ZQSurroundSpeakersController(ZQSpeakersManager &manager, QObject *parent)
    : QObject(parent), m_manager(manager)
{
}

ZQSurroundSpeakersController::~ZQSurroundSpeakersController()
{
    removeObserver();
}

void ZQSurroundSpeakersController::setNests(ZQSurroundSpeakerNest *fl, ZQSurroundSpeakerNest *center,
                                            ZQSurroundSpeakerNest *fr, ZQSurroundSpeakerNest *rr,
                                            ZQSurroundSpeakerNest *rl)
{
    m_nests = {fl, center, fr, rr, rl};
    for (int p = 0; p < PositionCount; ++p) {
        ZQSurroundSpeakerNest *nest = m_nests[p];
        if (!nest)
            continue;
        nest->setImageName(QString::fromLatin1(kSurroundChooserNames[p].image));
        if (auto *view = nest->nestView()) {
            view->setPositionName(QString::fromLatin1(kSurroundChooserNames[p].position));
            view->setDelegate(this);
        }
        nest->update();
    }
}

void ZQSurroundSpeakersController::setSpeakersTableView(QListWidget *table)
{
    m_speakersTableView = table;
    reloadTable();
}

bool ZQSurroundSpeakersController::isSoundbar(const std::shared_ptr<ZQSpeaker> &speaker)
{
    return surroundChooserType(speaker) == 2;
}

// The answer depends on the main speaker at the moment the list is built, and the cached list
// keeps it until the next reset.
bool ZQSurroundSpeakersController::isCandidate(const std::shared_ptr<ZQSpeaker> &speaker) const
{
    const int type = surroundChooserType(speaker);
    if (!speaker || type == 2 || type == 3 || speaker->isBdHtsSource())
        return false;
    if (surroundChooserInputMode(speaker) == QLatin1String(kZQAVFunctionMode)) {
        const auto mainInput = m_mainSpeaker ? std::dynamic_pointer_cast<ZQAVSpeakerSource>(m_mainSpeaker->connectionSource())
                                             : nullptr;
        const QString device = mainInput ? mainInput->deviceTypeString() : QString();
        if (device == QLatin1String(kZQAVDeviceTypeStringTV) || device == QLatin1String(kZQAVDeviceTypeStringBDP))
            return false;
    }
    return true;
}

// Returns a copy, so a caller's snapshot does not shift when slots change later. The optional
// tells a list not yet built from one built empty, and an empty one is not built again on each
// call.
QList<std::shared_ptr<ZQSpeaker>> ZQSurroundSpeakersController::speakerListItems()
{
    if (m_speakerListItems)
        return *m_speakerListItems;
    // Each build replaces the watching of the last one.
    m_watched.clear();
    QList<std::shared_ptr<ZQSpeaker>> list;
    for (const auto &item : m_manager.speakerItemsList().value_or(ZQSpeakerItemList())) {
        if (!item || item->group())
            continue;
        const auto speaker = item->speaker();
        if (!isCandidate(speaker))
            continue;
        subscribeNotificationSpeaker(speaker);
        // A placed speaker (the main one too) stays watched but is not offered twice.
        if (!searchNestAtSpeaker(speaker) && !surroundChooserSame(speaker, m_mainSpeaker))
            list.append(speaker);
    }
    m_speakerListItems = list;
    return list;
}

void ZQSurroundSpeakersController::resetSpeakerListItems()
{
    // The subscriptions stay until the next build clears them, so a disconnect is still noticed
    // while no list exists.
    m_speakerListItems.reset();
}

void ZQSurroundSpeakersController::subscribeNotificationSpeaker(const std::shared_ptr<ZQSpeaker> &speaker)
{
    auto watch = std::make_unique<Watch>();
    watch->speaker = speaker;
    auto &center = qm::NotificationCenter::defaultCenter();
    // The watch owns the speaker and the callback refers to it weakly. Locking it keeps the
    // speaker alive through the handler, which may rebuild the list and clear the very watch that
    // held it.
    const std::weak_ptr<ZQSpeaker> weak = speaker;
    auto lost = [this, weak](const qm::Notification &) {
        if (auto s = weak.lock())
            speakerDidDisconnect(s);
    };
    watch->joined = center.addObserver(kZQSpeakerDidJoinGroup, speaker, &qm::mainQueue(), lost);
    watch->disconnected = center.addObserver(kZQSpeakerDidDisconnect, speaker, &qm::mainQueue(), lost);
    m_watched.push_back(std::move(watch));
}

void ZQSurroundSpeakersController::removeObserver()
{
    m_watched.clear();
}

// A null speaker clears the main speaker and leaves the slots as they are.
void ZQSurroundSpeakersController::updateMainSpeaker(const std::shared_ptr<ZQSpeaker> &speaker)
{
    m_mainSpeaker = speaker;
    if (!speaker)
        return;
    ZQSurroundSpeakerNest *place = nullptr;
    if (isSoundbar(speaker)) {
        place = nestCenter();
    } else if (const auto surround = speaker->surroundInfo()) {
        place = searchNestAtPositionName(surround->channelType());
    }
    // Covers an ordinary speaker without surround info, a channel name that no slot carries, and a
    // soundbar when there is no centre slot.
    if (!place)
        place = nestFl();
    if (place)
        addSpeaker(speaker, place);
}

void ZQSurroundSpeakersController::updateNestsByChannel(int channels)
{
    // An unsupported count returns before any slot is touched, so the previous layout and its
    // speakers remain.
    if (channels < kMinimumChannels || channels > kMaximumChannels)
        return;
    const bool soundbar = isSoundbar(m_mainSpeaker);
    bool shown[PositionCount] = {};
    switch (channels) {
    case 2:
        shown[FrontLeft] = shown[FrontRight] = true;
        break;
    case 3:
        // With three channels a soundbar takes the centre and is joined by the two rear slots; any
        // other main speaker gets the three front slots.
        if (soundbar) {
            shown[Center] = shown[RearLeft] = shown[RearRight] = true;
        } else {
            shown[FrontLeft] = shown[Center] = shown[FrontRight] = true;
        }
        break;
    case 4:
        shown[FrontLeft] = shown[FrontRight] = shown[RearLeft] = shown[RearRight] = true;
        break;
    default:
        std::fill(std::begin(shown), std::end(shown), true);
        break;
    }
    for (int p = 0; p < PositionCount; ++p)
        if (m_nests[p])
            m_nests[p]->updateVisibility(!shown[p]);
    resetNests();
}

// The centre is emptied even when a soundbar main speaker sits there, so updateMainSpeaker() has
// to run afterwards to seat it again. The table stays blank until a later call builds the list and
// reloads.
void ZQSurroundSpeakersController::resetNests()
{
    for (Position p : {FrontRight, Center, RearRight, RearLeft})
        if (m_nests[p])
            m_nests[p]->changeSpeaker(nullptr);
    m_speakerListItems.reset();
    reloadTable();
}

// A speaker already in the target slot is overwritten and not returned to the list, so a caller
// that wants it offered again calls removeSpeakerFromNest() first. A null speaker just empties the
// slot.
void ZQSurroundSpeakersController::addSpeaker(const std::shared_ptr<ZQSpeaker> &speaker, ZQSurroundSpeakerNest *nest)
{
    if (!nest)
        return;
    // The list is built before the speaker is placed, so that it is the one taken out of it.
    speakerListItems();
    // One speaker sits in one slot only (a hidden front left keeps its speaker otherwise).
    if (ZQSurroundSpeakerNest *former = searchNestAtSpeaker(speaker); former && former != nest)
        former->changeSpeaker(nullptr);
    nest->changeSpeaker(speaker);
    if (m_speakerListItems && speaker)
        m_speakerListItems->removeIf([&](const auto &s) { return surroundChooserSame(s, speaker); });
    reloadTable();
    postNestDidUpdate();
}

void ZQSurroundSpeakersController::removeSpeakerFromNest(ZQSurroundSpeakerNest *nest)
{
    if (!nest)
        return;
    const auto speaker = nest->speaker();
    // Built while the speaker still sits in its slot, so a fresh list leaves it out and the step
    // below appends it at the end.
    speakerListItems();
    if (speaker && m_speakerListItems
        && std::none_of(m_speakerListItems->begin(), m_speakerListItems->end(),
                        [&](const auto &s) { return surroundChooserSame(s, speaker); }))
        m_speakerListItems->append(speaker);
    nest->changeSpeaker(nullptr);
    reloadTable();
    postNestDidUpdate();
}

// Handles a row dropped on a slot. Indexes run through the candidates first and continue into the
// group's sub speakers; the main speaker's slot refuses the drop.
void ZQSurroundSpeakersController::speakerDidAddAtIndex(qint64 index, ZQSurroundSpeakerNestView *view)
{
    ZQSurroundSpeakerNest *nest = searchNestAtNestView(view);
    if (!nest || holdsMain(nest) || index < 0)
        return;
    const auto list = speakerListItems();
    std::shared_ptr<ZQSpeaker> speaker;
    if (index < list.size()) {
        speaker = list.at(index);
    } else {
        // Members of the selected surround group, offered after the candidates.
        const auto item = m_manager.selectedSpeakerListItem();
        const auto group = item ? item->group() : nullptr;
        const auto groupMain = group ? group->mainSpeaker() : nullptr;
        if (!groupMain || !groupMain->surroundInfo())
            return;
        const auto subs = group->subSpeakers();
        // With four candidates, index 5 gives 1, the second sub speaker. The index is at least the
        // list size here, so the result is not negative.
        const qint64 sub = index - list.size();
        if (sub >= subs.size())
            return;
        speaker = subs.at(sub);
    }
    if (!speaker || surroundChooserSame(speaker, m_mainSpeaker))
        return;
    // The occupant goes back to the candidates before addSpeaker() overwrites the slot. The index
    // was resolved already, so the list may change now.
    if (nest->speaker())
        removeSpeakerFromNest(nest);
    addSpeaker(speaker, nest);
    speaker->performActionWithTemplateAndParams(QString(kUICPositionedSpkInGroupMultiCh), {nest->positionName()});
}

bool ZQSurroundSpeakersController::isAllowChangeStateForNest(ZQSurroundSpeakerNestView *view)
{
    const ZQSurroundSpeakerNest *nest = searchNestAtNestView(view);
    return nest && !holdsMain(nest);
}

// Exchanges two slots, or moves a speaker into an empty one. The same speakers remain placed, so
// the candidate list needs no change.
void ZQSurroundSpeakersController::speakerSwipe(const QString &source, const QString &toDst)
{
    ZQSurroundSpeakerNest *from = searchNestAtPositionName(source);
    ZQSurroundSpeakerNest *to = searchNestAtPositionName(toDst);
    if (!from || !to || from == to)
        return;
    const auto moving = from->speaker();
    const auto former = to->speaker();
    if (!moving)
        return;
    // A soundbar may move to an empty slot but is not exchanged with another speaker.
    if (former && (isSoundbar(moving) || isSoundbar(former)))
        return;
    to->changeSpeaker(moving);
    // Both occupants were read beforehand, because the line above has overwritten the target. A
    // null former leaves the source slot empty.
    from->changeSpeaker(former);
}

bool ZQSurroundSpeakersController::filled(Position position) const
{
    return m_nests[position] && m_nests[position]->speaker();
}

bool ZQSurroundSpeakersController::holdsMain(const ZQSurroundSpeakerNest *nest) const
{
    return nest && surroundChooserSame(nest->speaker(), m_mainSpeaker);
}

bool ZQSurroundSpeakersController::isReadyForRequestAtChannelNumber(int channels) const
{
    // The range test is needed because an unsupported count such as 6 also yields an empty list of
    // missing positions, which alone would read as ready.
    return channels >= kMinimumChannels && channels <= kMaximumChannels && missingPositionsAtChannelNumber(channels).isEmpty();
}

// Starts from the positions the layout asks for and strikes out the filled ones: four channels
// with just rear left filled gives front right and rear right. Front left is asked for with two
// channels alone.
QList<ZQSurroundSpeakersController::Position> ZQSurroundSpeakersController::missingPositionsAtChannelNumber(int channels) const
{
    QList<Position> needed;
    switch (channels) {
    case 2:
        needed = {FrontLeft, FrontRight};
        break;
    case 3:
        if (isSoundbar(m_mainSpeaker))
            needed = {Center, RearLeft, RearRight};
        else
            needed = {Center, FrontRight};
        break;
    case 4:
        needed = {FrontRight, RearLeft, RearRight};
        break;
    case 5:
        needed = {Center, FrontRight, RearLeft, RearRight};
        break;
    default:
        break;
    }
    needed.removeIf([this](Position p) { return filled(p); });
    return needed;
}

QList<ZQSurroundSpeakerNest *> ZQSurroundSpeakersController::speakersNestsAtChannelNumber(int channels) const
{
    QList<Position> order;
    switch (channels) {
    case 2:
        // Two channels have one partner slot: front left when the main speaker sits in front
        // right, otherwise front right.
        order = {holdsMain(nestFr()) ? FrontLeft : FrontRight};
        break;
    case 3:
        if (isSoundbar(m_mainSpeaker))
            order = {RearLeft, RearRight};
        else
            order = {FrontLeft, Center, FrontRight};
        break;
    case 4:
        order = {FrontLeft, FrontRight, RearLeft, RearRight};
        break;
    case 5:
        order = {FrontLeft, Center, FrontRight, RearLeft, RearRight};
        break;
    default:
        break;
    }
    QList<ZQSurroundSpeakerNest *> out;
    for (Position p : order)
        if (filled(p) && !holdsMain(m_nests[p]))
            out.append(m_nests[p]);
    return out;
}

ZQSurroundSpeakerNest *ZQSurroundSpeakersController::searchNestAtNestView(const ZQSurroundSpeakerNestView *view) const
{
    // Without this test a null view would match the first slot that has no view.
    if (!view)
        return nullptr;
    for (ZQSurroundSpeakerNest *nest : m_nests)
        if (nest && nest->nestView() == view)
            return nest;
    return nullptr;
}

ZQSurroundSpeakerNest *ZQSurroundSpeakersController::searchNestAtPositionName(const QString &name) const
{
    if (name.isEmpty())
        return nullptr;
    for (ZQSurroundSpeakerNest *nest : m_nests)
        if (nest && nest->positionName() == name)
            return nest;
    return nullptr;
}

ZQSurroundSpeakerNest *ZQSurroundSpeakersController::searchNestAtSpeaker(const std::shared_ptr<ZQSpeaker> &speaker) const
{
    if (!speaker)
        return nullptr;
    for (ZQSurroundSpeakerNest *nest : m_nests)
        if (nest && surroundChooserSame(nest->speaker(), speaker))
            return nest;
    return nullptr;
}

void ZQSurroundSpeakersController::speakerDidDisconnect(const std::shared_ptr<ZQSpeaker> &speaker)
{
    auto &center = qm::NotificationCenter::defaultCenter();
    // Whoever sits in front left ends the set-up, main speaker or not; the slots and the list are
    // left untouched.
    if (nestFl() && surroundChooserSame(nestFl()->speaker(), speaker)) {
        center.post(kZQCloseSurroundSetup);
        return;
    }
    if (ZQSurroundSpeakerNest *nest = searchNestAtSpeaker(speaker))
        removeSpeakerFromNest(nest);
    // Discards the entry that removeSpeakerFromNest() has just appended, so the next build asks
    // the manager again which speakers are on offer.
    m_speakerListItems.reset();
    // The main speaker keeps a place (front left, unless it already sits in a slot).
    if (m_mainSpeaker && !searchNestAtSpeaker(m_mainSpeaker))
        addSpeaker(m_mainSpeaker, nestFl());
    center.post(kZQChannelNumberNeedUpdate, qm::unowned(this));
}

void ZQSurroundSpeakersController::postNestDidUpdate()
{
    qm::NotificationCenter::defaultCenter().post(kZQSurroundSpeakerNestDidUpdate, qm::unowned(this));
}

// Row n shows entry n of the list. mimeDataForRows() sends row numbers and speakerDidAddAtIndex()
// reads them as list indexes, so sorting or filtering rows here would place the wrong speaker.
void ZQSurroundSpeakersController::reloadTable()
{
    if (!m_speakersTableView)
        return;
    m_speakersTableView->clear();
    if (!m_speakerListItems)
        return;
    for (const auto &speaker : *m_speakerListItems) {
        auto *item = new QListWidgetItem(speaker->name(), m_speakersTableView);
        item->setSizeHint(QSize(0, kRowHeight));
    }
}

QMimeData *ZQSurroundSpeakersController::mimeDataForRows(const QList<int> &rows) const
{
    // Rows are packed as 64-bit integers without a check; the range test happens when the drop is
    // resolved.
    qm::ArchiveArray indexes;
    for (int row : rows)
        indexes.append(qm::ArchiveValue(qint64(row)));
    auto *data = new QMimeData;
    data->setData(ZQSurroundDragTypes::speakersListDataType(), qm::Archive::archivedData(qm::ArchiveValue(indexes)));
    return data;
}

bool ZQSurroundSpeakersController::canDropOnList(const QObject *source, const QMimeData *data) const
{
    return qm::ui::acceptsDropFromInside(source, data, ZQSurroundDragTypes::nestViewDataType());
}

bool ZQSurroundSpeakersController::dropOnList(const QObject *source, const QMimeData *data)
{
    // The result is true even when the drop is refused or moves nothing, so it does not tell
    // whether a speaker was returned.
    if (!canDropOnList(source, data))
        return true;
    ZQSurroundSpeakerNest *nest = searchNestAtPositionName(QString::fromUtf8(data->data(ZQSurroundDragTypes::nestViewDataType())));
    if (nest && nest->speaker() && !holdsMain(nest))
        removeSpeakerFromNest(nest);
    return true;
}
