#include "model/speaker/ZQSpeakerSetupFlow.h"

#include "model/ZQRequestConstants.h"
#include "model/registry/ZQGroupsManager.h"
#include "model/registry/ZQSearchDeviceManager.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/speaker/ZQSpeaker.h"
#include "model/speaker/ZQSpeakerSetup.h"
#include "platform/Log.h"
#include "platform/Settings.h"

#include <QPointer>

ZQSpeakerSetupModel ZQSpeakerSetupModel::processModel()
{
    ZQSpeakerSetupModel model;
    model.speakers = [] { return ZQSpeakersManager::sharedInstance().speakersList(); };
    model.clearSpeakers = [] { ZQSpeakersManager::sharedInstance().clearSpeakerList(); };
    model.refreshDiscovery = [] { ZQSearchDeviceManager::sharedInstance().refreshUPnP(); };
    model.selectSpeaker = [](const std::shared_ptr<ZQSpeaker> &speaker) {
        ZQSpeakersManager::sharedInstance().setSelectedSpeaker(speaker);
    };
    model.requestMainInfo = [](const std::shared_ptr<ZQSpeaker> &speaker) {
        ZQGroupsManager::sharedInstance().requestGroupInformationForSpeaker(speaker);
    };
    model.requestName = [](const std::shared_ptr<ZQSpeaker> &speaker) {
        speaker->performActionWithTemplateAndParams(kUICGetSpkName);
    };
    return model;
}

ZQSpeakerSetupFlow::ZQSpeakerSetupFlow(ZQSpeakerSetupFlowView *view, std::shared_ptr<qm::WifiInterface> wifi,
                                       ZQSpeakerSetupModel model, ZQSpeakerSetupTimings timings, QObject *parent)
    : QObject(parent), m_view(view), m_model(std::move(model)), m_timings(timings)
{
    auto clear = m_model.clearSpeakers;
    m_joiner = std::make_unique<ZQSetupNetworkJoiner>(std::move(wifi), [clear] {
        if (clear)
            clear();
    });
}

ZQSpeakerSetupFlow::~ZQSpeakerSetupFlow()
{
    stopAll();
    // The joiner takes the computer home as it goes.
}

void ZQSpeakerSetupFlow::after(std::chrono::milliseconds delay, std::function<void()> block)
{
    QPointer<ZQSpeakerSetupFlow> self(this);
    const quint64 generation = m_waitGeneration;
    qm::mainQueue().after(delay, [self, generation, block = std::move(block)] {
        if (self && self->m_waitGeneration == generation)
            block();
    });
}

void ZQSpeakerSetupFlow::stopTimers()
{
    if (m_checkSpeakerTimer) {
        m_checkSpeakerTimer->cancel();
        m_checkSpeakerTimer.reset();
    }
    m_checkSpeakerRuns = 0;
    ++m_waitGeneration;
}

void ZQSpeakerSetupFlow::stopAll()
{
    stopTimers();
    m_connectionObservers.clear();
    m_answerObservers.clear();
    m_joiner->cancel();
}

void ZQSpeakerSetupFlow::goHome()
{
    m_joiner->cancel();
    m_joiner->rejoinHome(nullptr);
}

void ZQSpeakerSetupFlow::startConnecting()
{
    stopTimers();
    m_checkSpeakerTimer = std::make_unique<qm::DispatchTimer>(qm::mainQueue());
    QPointer<ZQSpeakerSetupFlow> self(this);
    m_checkSpeakerTimer->setHandler([self] {
        if (self)
            self->connectToSpeakerAP();
    });
    m_checkSpeakerTimer->start(m_timings.joinAttemptInterval);
}

void ZQSpeakerSetupFlow::connectToSpeakerAP()
{
    // The join of the last run is still under way: this run waits for it.
    if (m_joiner->isBusy())
        return;
    m_realMacAddress.clear();
    m_identified.reset();
    if (++m_checkSpeakerRuns > m_timings.joinAttempts) {
        stopTimers();
        m_view->showFailurePage(false);
        return;
    }
    m_speakersBeforeJoin.clear();
    for (const auto &speaker : m_model.speakers ? m_model.speakers() : QList<std::shared_ptr<ZQSpeaker>>())
        m_speakersBeforeJoin.append(speaker.get());
    QPointer<ZQSpeakerSetupFlow> self(this);
    const quint64 generation = m_waitGeneration;
    m_joiner->joinNetwork(QString(), qm::settings::setupNetworkPassphrase(), [self, generation](int result) {
        if (self && self->m_waitGeneration == generation)
            self->joinedSetupNetwork(result);
    });
}

void ZQSpeakerSetupFlow::joinedSetupNetwork(int result)
{
    switch (result) {
    case ZQSetupNetworkJoiner::kJoinJoined:
        stopTimers();
        observeSpeakerConnections();
        after(m_timings.speakerWait, [this] { speakerNotFound(); });
        return;
    case ZQSetupNetworkJoiner::kJoinAlreadyOn: {
        stopTimers();
        // Already there before the join: whoever is listed is on this network.
        m_speakersBeforeJoin.clear();
        QPointer<ZQSpeakerSetupFlow> self(this);
        const quint64 generation = m_waitGeneration;
        m_joiner->requestCurrentNetwork([self, generation](const QString &current) {
            if (!self || self->m_waitGeneration != generation)
                return;
            if (!current.isEmpty() && current == self->m_previousWiFiApName) {
                // Next was pressed while on this set-up network: start again from the instructions.
                self->goHome();
                self->m_view->showInstructionsPage();
            } else {
                self->speakerDidConnect(nullptr);
            }
        });
        return;
    }
    case ZQSetupNetworkJoiner::kJoinPoweredOff:
        m_view->showToast(ZQSpeakerSetupToast::WifiOff);
        return;
    default:
        return; // the next run tries again
    }
}

void ZQSpeakerSetupFlow::observeSpeakerConnections()
{
    auto &center = qm::NotificationCenter::defaultCenter();
    m_connectionObservers.clear();
    QPointer<ZQSpeakerSetupFlow> self(this);
    m_connectionObservers.push_back(center.addObserver(kZQSpeakerDidConnect, nullptr, &qm::mainQueue(),
                                                       [self](const qm::Notification &notification) {
                                                           if (self)
                                                               self->speakerDidConnect(notification.objectAs<ZQSpeaker>());
                                                       }));
    m_connectionObservers.push_back(center.addObserver(kZQSpeakerDidDisconnect, nullptr, &qm::mainQueue(),
                                                       [](const qm::Notification &) { qm::log("Speaker Disconnected"); }));
}

void ZQSpeakerSetupFlow::stopObservingSpeakerConnections()
{
    m_connectionObservers.clear();
}

std::shared_ptr<ZQSpeaker> ZQSpeakerSetupFlow::firstNewSpeaker() const
{
    if (!m_model.speakers)
        return nullptr;
    for (const auto &speaker : m_model.speakers()) {
        if (speaker && !m_speakersBeforeJoin.contains(speaker.get()))
            return speaker;
    }
    return nullptr;
}

void ZQSpeakerSetupFlow::speakerDidConnect(const std::shared_ptr<ZQSpeaker> &speaker)
{
    stopTimers();
    stopObservingSpeakerConnections();
    if (speaker) {
        if (!speaker->realMacAddress().isEmpty())
            realMacaddressFound(speaker);
        else
            awaitMainInfo(speaker, true);
        return;
    }
    const std::shared_ptr<ZQSpeaker> first = firstNewSpeaker();
    if (!first) {
        m_view->showToast(ZQSpeakerSetupToast::SpeakerNotFound);
        return;
    }
    if (!first->realMacAddress().isEmpty())
        realMacaddressFound(first);
    else
        awaitMainInfo(first, false);
}

void ZQSpeakerSetupFlow::awaitMainInfo(const std::shared_ptr<ZQSpeaker> &speaker, bool withLimit)
{
    QPointer<ZQSpeakerSetupFlow> self(this);
    m_answerObservers.clear();
    // Only the asked speaker's answer identifies it.
    m_answerObservers.push_back(qm::NotificationCenter::defaultCenter().addObserver(
        kUICMainInfoNotification, speaker, &qm::mainQueue(), [self, speaker](const qm::Notification &) {
            if (self)
                self->realMacaddressFound(speaker);
        }));
    if (m_model.requestMainInfo)
        m_model.requestMainInfo(speaker);
    if (withLimit)
        after(m_timings.mainInfoWait, [this] { showSetupFailDueToSpeakerNotResponding(); });
}

void ZQSpeakerSetupFlow::realMacaddressFound(const std::shared_ptr<ZQSpeaker> &named)
{
    stopTimers();
    m_connectionObservers.clear();
    m_answerObservers.clear();
    if (m_view->isPasswordPageShown())
        return;
    const bool listed = firstNewSpeaker() != nullptr;
    if (named || listed) {
        selectIdentified(named);
        return;
    }
    after(m_timings.selectionDelay, [this] { selectIdentified(nullptr); });
}

void ZQSpeakerSetupFlow::selectIdentified(const std::shared_ptr<ZQSpeaker> &named)
{
    const std::shared_ptr<ZQSpeaker> speaker = named ? named : firstNewSpeaker();
    if (!speaker) {
        m_view->showToast(ZQSpeakerSetupToast::SpeakerListEmpty);
        return;
    }
    m_identified = speaker;
    m_realMacAddress = speaker->realMacAddress();
    if (m_model.selectSpeaker)
        m_model.selectSpeaker(speaker);
    if (speaker->name().isEmpty()) {
        QPointer<ZQSpeakerSetupFlow> self(this);
        m_answerObservers.push_back(qm::NotificationCenter::defaultCenter().addObserver(
            kUICSpkNameNotification, speaker, &qm::mainQueue(), [self, speaker](const qm::Notification &) {
                if (self)
                    self->realMacaddressFound(speaker);
            }));
        if (m_model.requestName)
            m_model.requestName(speaker);
    }
    if (m_state == kStateWifi)
        m_view->showPasswordPage();
    else
        m_view->setManualNextEnabled(true);
}

void ZQSpeakerSetupFlow::speakerNotFound()
{
    stopTimers();
    QPointer<ZQSpeakerSetupFlow> self(this);
    const quint64 generation = m_waitGeneration;
    m_joiner->requestCurrentNetwork([self, generation](const QString &current) {
        if (!self || self->m_waitGeneration != generation)
            return;
        if (ZQSpeakerSetup::isSetupNetworkName(current)) {
            if (self->firstNewSpeaker())
                return; // a speaker is listed: its connection is still awaited
            if (self->m_model.clearSpeakers)
                self->m_model.clearSpeakers();
            if (self->m_model.refreshDiscovery)
                self->m_model.refreshDiscovery();
            self->after(self->m_timings.researchWait, [raw = self.data()] { raw->showSetupFailDueToSpeakerNotFound(); });
            return;
        }
        self->stopObservingSpeakerConnections();
        self->m_view->showFailurePage(false);
    });
}

void ZQSpeakerSetupFlow::showSetupFailDueToSpeakerNotFound()
{
    stopObservingSpeakerConnections();
    if (firstNewSpeaker())
        m_view->showToast(ZQSpeakerSetupToast::SpeakerFound);
    else
        m_view->showFailurePage(false);
}

void ZQSpeakerSetupFlow::showSetupFailDueToSpeakerNotResponding()
{
    stopAll();
    m_view->showFailurePage(true);
    goHome();
}
