#include "ui/speakers/ZQSurroundSetup.h"

#include "model/ZQRequestConstants.h"
#include "model/registry/ZQMixedSpeakerListItem.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/speaker/ZQRemoteDeviceInfo.h"
#include "model/speaker/ZQSpeaker.h"
#include "model/speaker/ZQSpeakerGroup.h"
#include "model/speaker/ZQSpeakerSource.h"
#include "model/speaker/ZQSpeakerVolume.h"
#include "model/ZQTemplateManager.h"
#include "platform/Log.h"
#include "ui/speakers/ZQSurroundSpeakerNest.h"
#include "ui/speakers/ZQSurroundSpeakersController.h"
#include "ui/widgets/ZQScrollingTextView.h"

#include <QPair>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

// What one sub speaker is sent, read on the main thread.
struct SurroundSetupSub
{
    std::shared_ptr<ZQSpeaker> speaker;
    QString position;
    int volume = 0;
};

// A channel volume the group commands take: outside -6..6 it becomes 0, also in the speaker.
int surroundSetupVolume(const std::shared_ptr<ZQSpeaker> &speaker)
{
    if (std::abs(speaker->channelVolume()) > ZQSurroundSetup::kMaximumChannelVolume)
        speaker->setChannelVolume(0);
    return int(speaker->channelVolume());
}

int surroundSetupType(const std::shared_ptr<ZQSpeaker> &speaker)
{
    const auto info = speaker ? speaker->remoteDeviceInfo() : nullptr;
    return info ? info->speakerType().value_or(-1) : -1;
}

} // namespace

ZQSurroundSetup::ZQSurroundSetup(QObject *parent) : ZQSurroundSetup(speakers(), parent) {}

ZQSurroundSetup::ZQSurroundSetup(ZQSpeakersManager &manager, QObject *parent)
    : ZQSpeakerListDialogController(parent), m_manager(manager), m_workerQueue(qm::makeSerialQueue(QStringLiteral("surround.setup")))
{
    init();
}

ZQSurroundSetup::~ZQSurroundSetup()
{
    m_ungroupToken.reset();
}

void ZQSurroundSetup::init()
{
    // The host window is never drawn: the pages show in a pop-over.
    auto *host = new QWidget;
    host->setObjectName(QStringLiteral("ZQSurroundSetup"));
    host->setAttribute(Qt::WA_DontShowOnScreen);
    host->resize(1, 1);
    m_viewStep1 = new QWidget(host);
    m_viewStep1->setObjectName(QStringLiteral("viewStep1"));
    m_viewStep1->hide();
    for (auto &nest : m_nests) {
        auto *container = new QWidget(m_viewStep1);
        nest = new ZQSurroundSpeakerNest(this);
        nest->setContainer(container);
        nest->setNestView(new ZQSurroundSpeakerNestView(container));
        nest->setSpeakerName(new ZQScrollingTextView(container));
    }
    m_surroundSpeakersController = std::make_unique<ZQSurroundSpeakersController>(m_manager);
    m_surroundSpeakersController->setNests(m_nests[0], m_nests[1], m_nests[2], m_nests[3], m_nests[4]);
    setWindow(host);
}

void ZQSurroundSetup::addedToScrollViewPanel(const QString &positionName)
{
    ZQSurroundSpeakersController *chooser = m_surroundSpeakersController.get();
    ZQSurroundSpeakerNest *nest = chooser->searchNestAtPositionName(positionName);
    const auto main = chooser->mainSpeaker();
    if (nest && nest->speaker() && !(main && nest->speaker()->isEqualToSpeaker(*main)))
        chooser->removeSpeakerFromNest(nest);
}

void ZQSurroundSetup::sendInitialRequests()
{
    if (const auto main = m_surroundSpeakersController->mainSpeaker())
        main->performActionWithTemplateAndParams(QString(kUICGetChVolMultich));
}

void ZQSurroundSetup::sendEQRequests()
{
    const auto main = m_surroundSpeakersController->mainSpeaker();
    if (!main)
        return;
    main->performActionWithTemplateAndParams(QString(kUICSetEqualizeVolMultich));
    for (ZQSurroundSpeakerNest *nest : m_surroundSpeakersController->speakersNestsAtChannelNumber(m_channelNumber))
        nest->speaker()->performActionWithTemplateAndParams(QString(kUICSetEqualizeVolMultich));
}

void ZQSurroundSetup::startSurroundAction()
{
    m_mainSpeaker = m_surroundSpeakersController->mainSpeaker();
    m_subSpeakersNests = m_surroundSpeakersController->speakersNestsAtChannelNumber(m_channelNumber);
    // A wait left by an earlier Done is replaced, so one announcement forms one group.
    m_ungroupToken.reset();
    if (!m_mainSpeaker)
        return;
    if (!m_mainSpeaker->surroundInfo()) {
        sendMultichGroupAction();
        return;
    }
    if (checkIfNotEdited())
        return;
    m_ungroupToken = qm::NotificationCenter::defaultCenter().addObserver(
        kUICSpeakerGroupDidUngroup, m_mainSpeaker, &qm::mainQueue(), [this](const qm::Notification &) { speakerUnGroupEvent(); });
    m_mainSpeaker->ungroup();
}

void ZQSurroundSetup::speakerUnGroupEvent()
{
    if (!m_ungroupToken.isActive())
        return;
    m_ungroupToken.reset();
    sendMultichGroupAction();
}

bool ZQSurroundSetup::checkIfNotEdited() const
{
    const auto item = m_manager.selectedSpeakerListItem();
    const auto group = item ? item->group() : nullptr;
    if (!group)
        return false;
    const auto subs = group->subSpeakers();
    if (subs.isEmpty() || subs.size() != m_subSpeakersNests.size())
        return false;
    // Each member must sit at the position it holds in the group, compared by address.
    for (const auto &sub : subs) {
        if (!sub)
            return false;
        const auto surround = sub->surroundInfo();
        const QString position = surround ? surround->channelType() : QString();
        const bool placed = std::any_of(m_subSpeakersNests.begin(), m_subSpeakersNests.end(), [&](const ZQSurroundSpeakerNest *nest) {
            return nest->speaker() && nest->speaker()->isEqualToSpeaker(*sub) && nest->positionName() == position;
        });
        if (!placed)
            return false;
    }
    return true;
}

void ZQSurroundSetup::sendMultichGroupAction()
{
    const auto main = m_mainSpeaker;
    if (!main)
        return;
    const ZQSurroundSpeakerNest *mainNest = m_surroundSpeakersController->searchNestAtSpeaker(main);
    const bool soundbar = surroundSetupType(main) == 2;
    if (!mainNest && !soundbar) {
        qm::log(QStringLiteral("Surround set-up: the main speaker sits in no slot; nothing sent"));
        return;
    }
    QList<SurroundSetupSub> subs;
    QString fragments;
    for (const ZQSurroundSpeakerNest *nest : m_subSpeakersNests) {
        const auto speaker = nest ? nest->speaker() : nullptr;
        if (!speaker)
            continue;
        subs.append({speaker, nest->positionName(), surroundSetupVolume(speaker)});
        fragments += QStringLiteral("<p type=\"str\" name=\"subspkip\" val=\"%1\"/><p type=\"str\" name=\"subspkmacaddr\" val=\"%2\"/>"
                                    "<p type=\"str\" name=\"subchanneltype\" val=\"%3\"/>")
                         .arg(speaker->ipAddress().toHtmlEscaped(), speaker->realMacAddress().toHtmlEscaped(),
                              nest->positionName().toHtmlEscaped());
    }
    QString mac = main->realMacAddress();
    QString name = main->name();
    QString type = QStringLiteral("speaker");
    const auto input = main->connectionSource();
    if (input && input->functionMode() == QLatin1String(kZQAVFunctionMode)) {
        if (const auto av = std::dynamic_pointer_cast<ZQAVSpeakerSource>(input)) {
            mac = av->deviceMACAddr();
            name = av->deviceName();
            type = av->deviceTypeString();
        }
    }
    const QString groupName = main->name();
    const QString count = QString::number(qulonglong(subs.size() + 1));
    const QString position = soundbar ? QStringLiteral("front") : mainNest->positionName();
    const int volume = surroundSetupVolume(main);
    const QString mainIp = main->ipAddress();
    const QString mainMac = main->realMacAddress();
    dispatchSerial([=] {
        main->performActionWithTemplateAndParams(
            QString(kUICSetMultichGroupMain),
            {groupName, QStringLiteral("1"), count, mac, name, type, position, volume, TemplateValue::markup(fragments)});
        for (const SurroundSetupSub &sub : subs)
            sub.speaker->performActionWithTemplateAndParams(
                QString(kUICSetMultichGroupSub),
                {groupName, QStringLiteral("1"), count, mainIp, mainMac, sub.position, sub.volume, type});
        main->performActionWithTemplateAndParams(QString(kUICSelectSpk));
    });
}

void ZQSurroundSetup::dispatchSerial(std::function<void()> job)
{
    m_workerQueue->async(std::move(job));
}
