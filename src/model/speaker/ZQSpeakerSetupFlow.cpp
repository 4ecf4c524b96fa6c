/*
 * Takes a new speaker from its own set-up network to the home Wi-Fi. The flow joins the set-up
 * network, identifies the speaker, sends it the home network's details, brings the computer back
 * and waits until a speaker with the same hardware address shows up there. Steps are chained
 * through timers, notifications and the joiner's results rather than blocking. m_waitGeneration
 * ties them together: stopTimers() raises it, and waits or answers begun earlier are then ignored.
 * The run ends in complete() or on the failure page. The wired and manual routes enter the same
 * chain at later points.
 */
#include "model/speaker/ZQSpeakerSetupFlow.h"

#include "model/ZQRequestConstants.h"
#include "model/registry/ZQGroupsManager.h"
#include "model/registry/ZQSearchDeviceManager.h"
#include "model/registry/ZQSpeakersManager.h"
#include "model/speaker/ZQSpeaker.h"
#include "model/speaker/ZQSpeakerSetup.h"
#include "model/ZQTemplateManager.h"
#include "platform/Defaults.h"
#include "platform/Log.h"
#include "platform/Reachability.h"
#include "platform/Settings.h"

#include <QPointer>

ZQSpeakerSetupModel ZQSpeakerSetupModel::processModel()
{
    return withManagers(ZQSpeakersManager::sharedInstance(), ZQGroupsManager::sharedInstance(),
                        [] { ZQSearchDeviceManager::sharedInstance().refreshUPnP(); });
}

// The functions hold references to both managers, so the managers must outlive the model and any
// flow that uses it.
ZQSpeakerSetupModel ZQSpeakerSetupModel::withManagers(ZQSpeakersManager &speakers, ZQGroupsManager &groups,
                                                      std::function<void()> refreshDiscovery)
{
    ZQSpeakerSetupModel model;
    model.speakers = [&speakers] { return speakers.speakersList(); };
    model.clearSpeakers = [&speakers] { speakers.clearSpeakerList(); };
    model.refreshDiscovery = std::move(refreshDiscovery);
    model.selectSpeaker = [&speakers](const std::shared_ptr<ZQSpeaker> &speaker) { speakers.setSelectedSpeaker(speaker); };
    model.requestMainInfo = [&groups](const std::shared_ptr<ZQSpeaker> &speaker) {
        groups.requestGroupInformationForSpeaker(speaker);
    };
    model.requestName = [](const std::shared_ptr<ZQSpeaker> &speaker) {
        speaker->performActionWithTemplateAndParams(kUICGetSpkName);
    };
    model.send = [](const std::shared_ptr<ZQSpeaker> &speaker, const QString &templateName, const QList<QVariant> &values) {
        TemplateValues inserted;
        for (const QVariant &value : values) {
            // An Int value stays a number, as the access point index in handOver() needs, and
            // anything else is inserted as text.
            if (value.typeId() == QMetaType::Int)
                inserted.append(TemplateValue(value.toInt()));
            else
                inserted.append(TemplateValue(value.toString()));
        }
        speaker->performActionWithTemplateAndParams(templateName, inserted);
    };
    return model;
}

ZQSpeakerSetupFlow::ZQSpeakerSetupFlow(ZQSpeakerSetupFlowView *view, std::shared_ptr<qm::WifiInterface> wifi,
                                       ZQSpeakerSetupModel model, ZQSpeakerSetupTimings timings, QObject *parent)
    : QObject(parent), m_view(view), m_model(std::move(model)), m_timings(timings)
{
    // Taken from m_model because the model parameter has already been moved from. The joiner's
    // callback holds its own copy and so does not depend on the flow object.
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

// Runs the block after the delay, unless the flow is gone or stopTimers() was called in between. A
// wait queued at generation 4 is dropped once the counter reads 5. Blocks can therefore capture a
// plain this, and callers must call stopTimers() before after(), not behind it.
void ZQSpeakerSetupFlow::after(std::chrono::milliseconds delay, std::function<void()> block)
{
    QPointer<ZQSpeakerSetupFlow> self(this);
    const quint64 generation = m_waitGeneration;
    qm::mainQueue().after(delay, [self, generation, block = std::move(block)] {
        if (self && self->m_waitGeneration == generation)
            block();
    });
}

// Asks the joiner for the network name and hands it on under the same generation rule as after().
// If the flow has moved on, the block is not run at all, so nothing that must happen in every case
// belongs in it.
void ZQSpeakerSetupFlow::whenCurrentNetworkKnown(std::function<void(const QString &)> block)
{
    QPointer<ZQSpeakerSetupFlow> self(this);
    const quint64 generation = m_waitGeneration;
    m_joiner->requestCurrentNetwork([self, generation, block = std::move(block)](const QString &current) {
        if (self && self->m_waitGeneration == generation)
            block(current);
    });
}

void ZQSpeakerSetupFlow::stopTimers()
{
    if (m_checkSpeakerTimer) {
        m_checkSpeakerTimer->cancel();
        m_checkSpeakerTimer.reset();
    }
    if (m_rejoinTimer) {
        m_rejoinTimer->cancel();
        m_rejoinTimer.reset();
    }
    // The counters start again from zero, so a timer started next gets its full number of
    // attempts.
    m_checkSpeakerRuns = 0;
    m_rejoinRuns = 0;
    // Drops pending after() blocks, network name answers and join results in one step, since none
    // of them can be cancelled singly.
    ++m_waitGeneration;
}

// Ends waiting of every kind and forgets a parked password. The identified speaker, its address,
// the access point list and the home speakers are kept.
void ZQSpeakerSetupFlow::stopAll()
{
    stopTimers();
    m_connectionObservers.clear();
    m_answerObservers.clear();
    m_apListObservers.clear();
    m_reachabilityObservers.clear();
    m_homeObservers.clear();
    m_awaitingApList = false;
    m_pendingPassword.clear();
    m_joiner->cancel();
}

void ZQSpeakerSetupFlow::goHome()
{
    // The join under way is given up before the way home is started. No callback is passed, as
    // nothing in the flow waits for this result.
    m_joiner->cancel();
    m_joiner->rejoinHome(nullptr);
}

QList<std::shared_ptr<ZQSpeaker>> ZQSpeakerSetupFlow::listedSpeakers() const
{
    return m_model.speakers ? m_model.speakers() : QList<std::shared_ptr<ZQSpeaker>>();
}

void ZQSpeakerSetupFlow::noteListedAtHome(const QList<std::shared_ptr<ZQSpeaker>> &speakers)
{
    // Adds without duplicates, so it can be called again at each join attempt and on the manual
    // route.
    for (const auto &speaker : speakers)
        if (speaker && !listedBeforeLeaving(speaker))
            m_speakersBeforeJoin.append(speaker);
}

bool ZQSpeakerSetupFlow::listedBeforeLeaving(const std::shared_ptr<ZQSpeaker> &speaker) const
{
    // Compares object identity through weak references. An expired one yields null, which would
    // equal a null speaker, so callers test for null first.
    for (const auto &listed : m_speakersBeforeJoin)
        if (listed.lock() == speaker)
            return true;
    return false;
}

void ZQSpeakerSetupFlow::fail(bool wired)
{
    // Must come before goHome(): stopAll() cancels the joiner and would otherwise end the return
    // it has just begun.
    stopAll();
    m_view->showFailurePage(wired);
    goHome();
}

void ZQSpeakerSetupFlow::startConnecting()
{
    stopTimers();
    // Next was accepted on the home network just now: whoever is listed is a home speaker.
    m_speakersBeforeJoin.clear();
    noteListedAtHome(listedSpeakers());
    m_checkSpeakerTimer = std::make_unique<qm::DispatchTimer>(qm::mainQueue());
    QPointer<ZQSpeakerSetupFlow> self(this);
    m_checkSpeakerTimer->setHandler([self] {
        if (self)
            self->connectToSpeakerAP();
    });
    m_checkSpeakerTimer->start(m_timings.joinAttemptInterval);
}

// One run of the join timer. A run skipped because the joiner is busy does not count as an
// attempt.
void ZQSpeakerSetupFlow::connectToSpeakerAP()
{
    // The join of the last run is still under way: this run waits for it.
    if (m_joiner->isBusy())
        return;
    m_realMacAddress.clear();
    m_identified.reset();
    // The limit is checked before joining, so with joinAttempts at 3 the runs 1 to 3 join and run
    // 4 fails. The last join thus gets one more interval to finish.
    if (++m_checkSpeakerRuns > m_timings.joinAttempts) {
        fail(false);
        return;
    }
    // Listed as this run starts; home speakers unless the computer is on a set-up network already.
    const QList<std::shared_ptr<ZQSpeaker>> listed = listedSpeakers();
    QPointer<ZQSpeakerSetupFlow> self(this);
    const quint64 generation = m_waitGeneration;
    m_joiner->joinNetwork(QString(), qm::settings::setupNetworkPassphrase(), [self, generation, listed](int result) {
        if (!self || self->m_waitGeneration != generation)
            return;
        // When the computer was already on a set-up network, the speakers listed may include the
        // new one, and noting them would exclude it. After any other result they were listed
        // before the move and count as home speakers.
        if (result != ZQSetupNetworkJoiner::kJoinAlreadyOn)
            self->noteListedAtHome(listed);
        self->joinedSetupNetwork(result);
    });
}

// Decides what follows a join attempt. Both successful results stop the join timer; the others
// leave it and the generation alone, so its next run tries again.
void ZQSpeakerSetupFlow::joinedSetupNetwork(int result)
{
    switch (result) {
    case ZQSetupNetworkJoiner::kJoinJoined:
        // Comes before after(), because raising the generation later would drop the wait for the
        // speaker.
        stopTimers();
        observeSpeakerConnections();
        after(m_timings.speakerWait, [this] { speakerNotFound(); });
        return;
    case ZQSetupNetworkJoiner::kJoinAlreadyOn: {
        // The user joined a set-up network by hand: the home speakers may still be listed (the
        // list is cleared on another queue), and they stay excluded.
        stopTimers();
        whenCurrentNetworkKnown([this](const QString &current) {
            if (!current.isEmpty() && current == m_previousWiFiApName) {
                // Next was pressed while on this set-up network: start again from the instructions.
                goHome();
                m_view->showInstructionsPage();
            } else {
                // Null stands for "no speaker named": the first new one is then taken from the
                // list, as it may have connected before anyone was observing.
                speakerDidConnect(nullptr);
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
    // Clearing first keeps a repeated call from leaving two sets of observers, which would handle
    // each connection twice.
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
    // The first listed speaker that was not noted at home. The answer is only as good as
    // m_speakersBeforeJoin, so that list has to be filled before the computer leaves the home
    // network.
    for (const auto &speaker : listedSpeakers())
        if (speaker && !listedBeforeLeaving(speaker))
            return speaker;
    return nullptr;
}

void ZQSpeakerSetupFlow::speakerDidConnect(const std::shared_ptr<ZQSpeaker> &speaker)
{
    // A home speaker's late connection is not the new speaker: it never gets the credentials.
    if (speaker && listedBeforeLeaving(speaker)) {
        qm::log("Set-up: a speaker of the home network connected; still waiting");
        return;
    }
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
        // Only home speakers are listed yet: the new one is awaited as after a join.
        observeSpeakerConnections();
        after(m_timings.speakerWait, [this] { speakerNotFound(); });
        return;
    }
    if (!first->realMacAddress().isEmpty())
        realMacaddressFound(first);
    else
        awaitMainInfo(first, false);
}

// Asks a speaker for its main information and goes on once the answer arrives. The observer is in
// place before the request goes out, so a quick answer is not missed. With withLimit, silence for
// mainInfoWait ends on the failure page; without it no limit is set here.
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

// Reached when a speaker with a known address connects, when main information arrives and again
// when a missing name arrives.
void ZQSpeakerSetupFlow::realMacaddressFound(const std::shared_ptr<ZQSpeaker> &named)
{
    stopTimers();
    m_connectionObservers.clear();
    m_answerObservers.clear();
    // A late answer must not select the speaker again or reopen the page while the user is typing
    // a password.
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
    // Kept as the speaker's identity for the rest of the run: after the return home,
    // compareSpeaker() and isSetupComplete() look for this address, not for this object.
    m_realMacAddress = speaker->realMacAddress();
    if (m_model.selectSpeaker)
        m_model.selectSpeaker(speaker);
    // The name is not needed to go on, so it is requested while the next page is already opening.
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
    // On the Wi-Fi route the password page opens by itself; on the manual route the user goes on
    // with the Next button.
    if (m_state == kStateWifi)
        m_view->showPasswordPage();
    else
        m_view->setManualNextEnabled(true);
}

// Runs when speakerWait has passed without a connection. On a set-up network with no new speaker
// listed, the list is emptied and discovery runs once more. The connection observers stay active,
// so a speaker that connects during researchWait still continues the flow, and its stopTimers()
// drops the failure.
void ZQSpeakerSetupFlow::speakerNotFound()
{
    stopTimers();
    whenCurrentNetworkKnown([this](const QString &current) {
        if (ZQSpeakerSetup::isSetupNetworkName(current)) {
            if (firstNewSpeaker())
                return; // a speaker is listed: its connection is still awaited
            if (m_model.clearSpeakers)
                m_model.clearSpeakers();
            if (m_model.refreshDiscovery)
                m_model.refreshDiscovery();
            after(m_timings.researchWait, [this] { showSetupFailDueToSpeakerNotFound(); });
            return;
        }
        fail(false);
    });
}

void ZQSpeakerSetupFlow::showSetupFailDueToSpeakerNotFound()
{
    stopObservingSpeakerConnections();
    if (firstNewSpeaker())
        m_view->showToast(ZQSpeakerSetupToast::SpeakerFound);
    else
        fail(false);
}

void ZQSpeakerSetupFlow::showSetupFailDueToSpeakerNotResponding()
{
    fail(true);
}

// ---- the hand-over and the wait on the home network

void ZQSpeakerSetupFlow::observeApList()
{
    // Without an identified speaker there is no one whose list could be accepted, and any
    // observers already set are left as they are.
    if (!m_identified)
        return;
    QPointer<ZQSpeakerSetupFlow> self(this);
    m_apListObservers.clear();
    // The list counts only from the speaker being set up.
    m_apListObservers.push_back(qm::NotificationCenter::defaultCenter().addObserver(
        UICApListNotification, m_identified, &qm::mainQueue(), [self](const qm::Notification &notification) {
            if (!self)
                return;
            self->m_aps = notification.userInfo.value(kApListTagName).value<ZQWiFiApList>();
            // Each answer replaces m_aps, but an empty list does not end the wait in connect(); a
            // later answer or the time limit does.
            if (self->m_awaitingApList && !self->m_aps.isEmpty()) {
                self->m_awaitingApList = false;
                // Drops the time limit set in connect(), which would otherwise hand over a second
                // time.
                self->stopTimers();
                const QString password = self->m_pendingPassword;
                self->m_pendingPassword.clear();
                self->handOver(self->m_pendingSecured, password);
            }
        }));
}

void ZQSpeakerSetupFlow::sendToIdentified(const QString &templateName, const QList<QVariant> &values)
{
    // Does nothing without an identified speaker or a send function, and the caller is not told.
    if (m_identified && m_model.send)
        m_model.send(m_identified, templateName, values);
}

void ZQSpeakerSetupFlow::enterPasswordPage()
{
    // Clears the waiting mark, so the list requested here is stored when it arrives without
    // triggering a hand-over. Asking now means connect() may find the list ready.
    m_awaitingApList = false;
    observeApList();
    sendToIdentified(kUICGetApList, {});
}

void ZQSpeakerSetupFlow::connect(bool secured, const QString &password)
{
    m_answerObservers.clear(); // the name is no longer awaited
    m_awaitingApList = false;
    // The list is needed because the speaker is told the home network by its position in it.
    // Without one, the user's input is parked until an answer or the time limit.
    if (!m_aps.isEmpty()) {
        handOver(secured, password);
        return;
    }
    m_awaitingApList = true;
    m_pendingSecured = secured;
    m_pendingPassword = password;
    observeApList();
    sendToIdentified(kUICGetApList, {});
    after(m_timings.apListWait, [this] {
        m_awaitingApList = false;
        const QString typed = m_pendingPassword;
        m_pendingPassword.clear();
        if (!m_aps.isEmpty()) {
            handOver(m_pendingSecured, typed);
            return;
        }
        // Without a list there is no index to send, so the speaker is given the network by name
        // instead.
        m_view->showToast(ZQSpeakerSetupToast::ApListNotResponding);
        manualHandOver(m_pendingSecured, typed);
    });
}

void ZQSpeakerSetupFlow::handOver(bool secured, const QString &password)
{
    // Trimming serves this test only. A password of blanks is refused, while one with a space at
    // either end is sent exactly as typed.
    if (secured && password.trimmed().isEmpty()) {
        m_view->showToast(ZQSpeakerSetupToast::PasswordEmpty);
        m_view->passwordAttemptEnded();
        return;
    }
    for (int i = 0; i < m_aps.size(); ++i) {
        if (!m_aps.at(i) || m_aps.at(i)->name() != m_previousWiFiApName)
            continue;
        // The first entry of the home network only.
        if (secured)
            sendToIdentified(kUICSetApSecured, {i, password});
        else
            sendToIdentified(kUICSetApUnsecured, {i});
        m_view->clearPasswords();
        scheduleRejoin();
        return;
    }
    // The home network is not in the speaker's list, so its name is sent instead of an index.
    manualHandOver(secured, password);
}

void ZQSpeakerSetupFlow::manualHandOver(bool secured, const QString &password)
{
    if (secured) {
        // Repeated here because the time limit in connect() calls this directly, without passing
        // through handOver().
        if (password.trimmed().isEmpty()) {
            m_view->showToast(ZQSpeakerSetupToast::PasswordEmpty);
            m_view->passwordAttemptEnded();
            return;
        }
        sendToIdentified(kUICSetApManual, {m_previousWiFiApName, password, QStringLiteral("WPA/WPA2/FT PSK")});
    }
    m_view->clearPasswords();
    scheduleRejoin();
}

void ZQSpeakerSetupFlow::scheduleRejoin()
{
    after(m_timings.rejoinDelay, [this] {
        // Has to come before the timer is made, since stopTimers() would delete it. It also sets
        // m_rejoinRuns to zero.
        stopTimers();
        m_rejoinTimer = std::make_unique<qm::DispatchTimer>(qm::mainQueue());
        QPointer<ZQSpeakerSetupFlow> self(this);
        m_rejoinTimer->setHandler([self] {
            if (self)
                self->connectToWifiAp();
        });
        m_rejoinTimer->start(m_timings.rejoinInterval);
        connectToWifiAp(); // the first run at once
    });
}

// One run of the rejoin timer, counted like the join runs: with rejoinAttempts at 3 the fourth run
// that finds the joiner idle goes to rejoinDecision(). Being on the home network already counts as
// success.
void ZQSpeakerSetupFlow::connectToWifiAp()
{
    if (m_joiner->isBusy())
        return; // the last rejoin is still under way
    if (++m_rejoinRuns > m_timings.rejoinAttempts) {
        rejoinDecision();
        return;
    }
    QPointer<ZQSpeakerSetupFlow> self(this);
    const quint64 generation = m_waitGeneration;
    m_joiner->rejoinHome([self, generation](int result) {
        if (!self || self->m_waitGeneration != generation)
            return;
        if (result == ZQSetupNetworkJoiner::kJoinJoined || result == ZQSetupNetworkJoiner::kJoinAlreadyOn) {
            self->stopTimers();
            self->checkForNewSpeaker();
        } else if (result == ZQSetupNetworkJoiner::kJoinPoweredOff) {
            self->m_view->showToast(ZQSpeakerSetupToast::WifiOff); // the next run tries again
        }
    });
}

// All attempts are used up, yet the computer may have reached the home network in another way. In
// that case the speaker list decides the outcome; otherwise the run ends on the failure page.
void ZQSpeakerSetupFlow::rejoinDecision()
{
    stopTimers();
    whenCurrentNetworkKnown([this](const QString &current) {
        if (!current.isEmpty() && current == m_previousWiFiApName) {
            isSetupComplete();
            m_view->removeDim();
            return;
        }
        m_view->showToast(ZQSpeakerSetupToast::WrongPassword);
        stopAll();
        m_view->showFailurePage(true);
    });
}

// Enters the Wi-Fi route at its last wait. A speaker is still recognised by m_realMacAddress;
// while that is empty no speaker matches, and the run ends on the failure page.
void ZQSpeakerSetupFlow::startWiredWait()
{
    if (m_model.refreshDiscovery)
        m_model.refreshDiscovery();
    checkForNewSpeaker();
}

// Waits on the home network for the speaker that was set up. Each connecting speaker is compared
// by address, and one that has none yet is asked for its main information first, because an empty
// address matches nothing. homeSpeakerWait limits the whole wait.
void ZQSpeakerSetupFlow::checkForNewSpeaker()
{
    auto &center = qm::NotificationCenter::defaultCenter();
    QPointer<ZQSpeakerSetupFlow> self(this);
    m_homeObservers.clear();
    m_homeObservers.push_back(center.addObserver(kZQSpeakerDidConnect, nullptr, &qm::mainQueue(),
                                                 [self](const qm::Notification &notification) {
                                                     if (!self)
                                                         return;
                                                     const auto speaker = notification.objectAs<ZQSpeaker>();
                                                     if (!speaker)
                                                         return;
                                                     if (!speaker->realMacAddress().isEmpty()) {
                                                         self->compareSpeaker(speaker);
                                                         return;
                                                     }
                                                     self->m_answerObservers.clear();
                                                     self->m_answerObservers.push_back(
                                                         qm::NotificationCenter::defaultCenter().addObserver(
                                                             kUICMainInfoNotification, speaker, &qm::mainQueue(),
                                                             [self, speaker](const qm::Notification &) {
                                                                 if (!self)
                                                                     return;
                                                                 self->m_answerObservers.clear();
                                                                 self->compareSpeaker(speaker);
                                                             }));
                                                     if (self->m_model.requestMainInfo)
                                                         self->m_model.requestMainInfo(speaker);
                                                 }));
    m_homeObservers.push_back(center.addObserver(kZQSpeakerDidDisconnect, nullptr, &qm::mainQueue(),
                                                 [](const qm::Notification &) { qm::log("Speaker Disconnected"); }));
    after(m_timings.homeSpeakerWait, [this] { newSpeakerNotFound(); });
}

void ZQSpeakerSetupFlow::newSpeakerNotFound()
{
    // From here on connections are no longer watched. On the home network, discovery is refreshed
    // and isSetupComplete() looks through the list once after finalCheckDelay.
    m_homeObservers.clear();
    whenCurrentNetworkKnown([this](const QString &current) {
        if (!current.isEmpty() && current == m_previousWiFiApName) {
            if (m_model.refreshDiscovery)
                m_model.refreshDiscovery();
            after(m_timings.finalCheckDelay, [this] { isSetupComplete(); });
            return;
        }
        stopAll();
        m_view->showFailurePage(true);
    });
}

void ZQSpeakerSetupFlow::compareSpeaker(const std::shared_ptr<ZQSpeaker> &speaker)
{
    // Hardware addresses are compared without regard to case, so "AA:0B" and "aa:0b" are the same
    // speaker. An empty stored address is refused first, as it would equal that of any speaker
    // without one.
    if (m_completed || m_realMacAddress.isEmpty()
        || speaker->realMacAddress().compare(m_realMacAddress, Qt::CaseInsensitive) != 0)
        return; // another speaker
    m_view->removeDim();
    // The completion page shows the name, so a missing one is requested and the comparison runs
    // again with the answer. The home wait goes on meanwhile; if no name arrives,
    // isSetupComplete() can still finish without it.
    if (speaker->name().isEmpty()) {
        QPointer<ZQSpeakerSetupFlow> self(this);
        m_answerObservers.clear();
        m_answerObservers.push_back(qm::NotificationCenter::defaultCenter().addObserver(
            kUICSpkNameNotification, speaker, &qm::mainQueue(), [self, speaker](const qm::Notification &) {
                if (!self)
                    return;
                self->m_answerObservers.clear();
                self->compareSpeaker(speaker);
            }));
        if (m_model.requestName)
            m_model.requestName(speaker);
        return;
    }
    complete(speaker);
}

// Ends the run rather than just reporting: a listed speaker with the stored address completes it,
// and anything else leads to the failure page.
void ZQSpeakerSetupFlow::isSetupComplete()
{
    if (m_completed)
        return;
    if (!m_realMacAddress.isEmpty()) {
        for (const auto &speaker : listedSpeakers()) {
            if (speaker && speaker->realMacAddress().compare(m_realMacAddress, Qt::CaseInsensitive) == 0) {
                complete(speaker);
                return;
            }
        }
    }
    stopAll();
    m_view->showFailurePage(true);
}

void ZQSpeakerSetupFlow::complete(const std::shared_ptr<ZQSpeaker> &speaker)
{
    if (m_completed)
        return;
    // Set before anything else, because a connection and the final check can both lead here and
    // the view must be told once.
    m_completed = true;
    stopAll();
    auto &defaults = qm::Defaults::standard();
    defaults.setBool(QStringLiteral("NewSpeakerFound"), true);
    defaults.sync();
    m_view->showCompletionPage(speaker->name());
    m_view->speakerAdded(speaker);
}

// ---- the manual route

void ZQSpeakerSetupFlow::startManualRoute()
{
    // Makes selectIdentified() enable the Next button instead of opening the password page.
    m_state = kStateManual;
    // Who is listed while the computer is still at home is not the new speaker.
    whenCurrentNetworkKnown([this](const QString &current) {
        // On a set-up network already: those noted while the computer was at home stay excluded.
        if (!ZQSpeakerSetup::isSetupNetworkName(current))
            noteListedAtHome(listedSpeakers());
        m_reachabilityObservers.clear();
        QPointer<ZQSpeakerSetupFlow> self(this);
        m_reachabilityObservers.push_back(qm::NotificationCenter::defaultCenter().addObserver(
            QString::fromLatin1(qm::kNetworkReachabilityChangedNotification), nullptr, &qm::mainQueue(),
            [self](const qm::Notification &) {
                if (self)
                    self->manualRouteCheck();
            }));
        // Checked once right away: if the computer is on a set-up network already, no change of
        // network may follow to trigger the observer.
        manualRouteCheck();
    });
}

void ZQSpeakerSetupFlow::manualRouteCheck()
{
    whenCurrentNetworkKnown([this](const QString &current) {
        // Several checks can be waiting for a network name at the same time. The first to find a
        // set-up network clears the observers, and the others stop here instead of starting the
        // wait again.
        if (m_reachabilityObservers.empty())
            return;
        if (!ZQSpeakerSetup::isSetupNetworkName(current)) {
            m_view->setManualNextEnabled(false);
            return;
        }
        m_reachabilityObservers.clear();
        // The user changed networks by hand, so the joiner has to be told that the computer is
        // away from home. What follows is the same wait as after a join made by the flow.
        m_joiner->noteAway();
        observeSpeakerConnections();
        after(m_timings.speakerWait, [this] { speakerNotFound(); });
    });
}
