#pragma once
// The network work behind the speaker set-up wizard's connecting page: the computer joins a
// speaker's set-up network, the speaker is found there and identified by its hardware address.
// The wizard's window shows the pages; this object runs the joins, waits and answers, and tells
// the window what to show through ZQSpeakerSetupFlowView. Everything runs on the main thread;
// every wait is on the platform's clock (tests move a fake one) and every duration is injectable.

#include "model/speaker/ZQSetupNetworkJoiner.h"
#include "model/speaker/ZQWiFiAp.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class ZQGroupsManager;
class ZQSpeaker;
class ZQSpeakersManager;

// The wizard's waits, defaulting to the speakers' own timing.
struct ZQSpeakerSetupTimings
{
    std::chrono::milliseconds joinAttemptInterval{10000}; // connecting page: one join per run
    int joinAttempts = 4;                                 // the run after these fails
    std::chrono::milliseconds speakerWait{40000};         // set-up network joined: a speaker connects
    std::chrono::milliseconds researchWait{40000};        // none listed: after a new search
    std::chrono::milliseconds mainInfoWait{40000};        // the connected speaker's hardware address
    std::chrono::milliseconds selectionDelay{10000};      // identification without any speaker listed
    std::chrono::milliseconds apListWait{40000};          // Connect before the access points came
    std::chrono::milliseconds rejoinDelay{1000};          // hand-over sent: then home again
    std::chrono::milliseconds rejoinInterval{9000};       // one rejoin per run, the first at once
    int rejoinAttempts = 4;                               // the run after these decides
    std::chrono::milliseconds homeSpeakerWait{45000};     // on the home network: the speaker connects
    std::chrono::milliseconds finalCheckDelay{10000};     // after a new search there
    std::chrono::milliseconds wiredOverlayWait{45000};    // the wired page's busy overlay goes by itself
};

// The toasts of the network work; the window gives them their texts and places.
enum class ZQSpeakerSetupToast {
    WifiOff,          // "wireless card has been turn off", on the main window
    SpeakerNotFound,  // "speaker not found", on the current page
    SpeakerFound,     // "Speker found.", on the current page
    SpeakerListEmpty, // "speaker list count 0", on the password page
    ApListNotResponding, // "showSetupFailDueToApListNotResponding", on the current page
    PasswordEmpty,    // "Password can't be empty.", on the password page
    WrongPassword,    // "Wrong password"
};

class ZQSpeakerSetupFlowView
{
public:
    virtual ~ZQSpeakerSetupFlowView() = default;
    // The failure page with Wired shown and Manual hidden (`wired`), or the reverse.
    virtual void showFailurePage(bool wired) = 0;
    virtual void showInstructionsPage() = 0;
    // The home-network password page (Wi-Fi route).
    virtual void showPasswordPage() = 0;
    virtual bool isPasswordPageShown() const = 0;
    // The manual route's Next button.
    virtual void setManualNextEnabled(bool enabled) = 0;
    virtual void showToast(ZQSpeakerSetupToast toast) = 0;
    // The password page's attempt is over without a hand-over: the dim goes, Connect is usable.
    virtual void passwordAttemptEnded() = 0;
    // The hand-over is sent: the typed pass phrase must not stay anywhere.
    virtual void clearPasswords() = 0;
    // The dim over the password page (or the wired page's overlay) goes.
    virtual void removeDim() = 0;
    virtual void showCompletionPage(const QString &speakerName) = 0;
    // The delegate's newSpeakeradded, once per set-up.
    virtual void speakerAdded(const std::shared_ptr<ZQSpeaker> &speaker) = 0;
};

// What the flow asks of the speaker model; the defaults reach the process's managers.
struct ZQSpeakerSetupModel
{
    std::function<QList<std::shared_ptr<ZQSpeaker>>()> speakers;
    std::function<void()> clearSpeakers;
    std::function<void()> refreshDiscovery;
    std::function<void(const std::shared_ptr<ZQSpeaker> &)> selectSpeaker;
    std::function<void(const std::shared_ptr<ZQSpeaker> &)> requestMainInfo; // "UICGetMainInfo"
    std::function<void(const std::shared_ptr<ZQSpeaker> &)> requestName;     // "UICGetSpkName"
    // A command to the speaker (performActionWithTemplateAndParams).
    std::function<void(const std::shared_ptr<ZQSpeaker> &, const QString &, const QList<QVariant> &)> send;

    static ZQSpeakerSetupModel processModel();
    // The same over the given managers; `refreshDiscovery` starts a new search.
    static ZQSpeakerSetupModel withManagers(ZQSpeakersManager &speakers, ZQGroupsManager &groups,
                                            std::function<void()> refreshDiscovery);
};

class ZQSpeakerSetupFlow : public QObject
{
    Q_OBJECT
public:
    // The wizard's state: on the Wi-Fi route or the manual route.
    static constexpr int kStateWifi = 0;
    static constexpr int kStateManual = 1;

    ZQSpeakerSetupFlow(ZQSpeakerSetupFlowView *view, std::shared_ptr<qm::WifiInterface> wifi, ZQSpeakerSetupModel model,
                       ZQSpeakerSetupTimings timings = {}, QObject *parent = nullptr);
    ~ZQSpeakerSetupFlow() override;

    ZQSetupNetworkJoiner &joiner() { return *m_joiner; }
    int state() const { return m_state; }
    void setState(int state) { m_state = state; }
    // The home network (previousWiFiApName).
    QString previousWiFiApName() const { return m_previousWiFiApName; }
    void setPreviousWiFiApName(const QString &name) { m_previousWiFiApName = name; }
    // The hardware address of the speaker being set up, once identified.
    QString realMacAddress() const { return m_realMacAddress; }
    std::shared_ptr<ZQSpeaker> identifiedSpeaker() const { return m_identified; }

    // Entering the connecting page: join attempts every interval.
    void startConnecting();
    // Stops every wait and observation (InvalidateAllTimers and more): nothing pending answers.
    void stopAll();
    // Back to the home network (the answer is not used).
    void goHome();

    // Entering the password page: the identified speaker is asked for its access points.
    void enterPasswordPage();
    // Connect on the password page: `secured` when the page's password controls are enabled,
    // `password` the shown field's text (used for the hand-over only, never kept).
    void connect(bool secured, const QString &password);
    // Entering the manual page: the wizard waits until the user has joined a set-up network by
    // hand (checked now and at every reachability change), then for the speaker there.
    void startManualRoute();
    // The wired route's OK: a new search and the wait for the speaker on the home network.
    void startWiredWait();
    bool isComplete() const { return m_completed; }

private:
    void connectToSpeakerAP();
    void joinedSetupNetwork(int result);
    void observeSpeakerConnections();
    void stopObservingSpeakerConnections();
    void speakerDidConnect(const std::shared_ptr<ZQSpeaker> &speaker);
    void awaitMainInfo(const std::shared_ptr<ZQSpeaker> &speaker, bool withLimit);
    void realMacaddressFound(const std::shared_ptr<ZQSpeaker> &named);
    void selectIdentified(const std::shared_ptr<ZQSpeaker> &named);
    void speakerNotFound();
    void showSetupFailDueToSpeakerNotFound();
    void showSetupFailDueToSpeakerNotResponding();
    // Ends the attempt on the failure page and takes the computer home.
    void fail(bool wired);
    // Whether the speaker was listed while the computer was still on the home network.
    bool listedBeforeLeaving(const std::shared_ptr<ZQSpeaker> &speaker) const;
    void noteListedAtHome(const QList<std::shared_ptr<ZQSpeaker>> &speakers);
    QList<std::shared_ptr<ZQSpeaker>> listedSpeakers() const;
    // The first listed speaker that was not listed before the computer left the home network.
    std::shared_ptr<ZQSpeaker> firstNewSpeaker() const;
    void observeApList();
    void manualRouteCheck();
    void handOver(bool secured, const QString &password);
    void manualHandOver(bool secured, const QString &password);
    void sendToIdentified(const QString &templateName, const QList<QVariant> &values);
    void scheduleRejoin();
    void connectToWifiAp();
    void rejoinDecision();
    void checkForNewSpeaker();
    void newSpeakerNotFound();
    void compareSpeaker(const std::shared_ptr<ZQSpeaker> &speaker);
    void isSetupComplete();
    void complete(const std::shared_ptr<ZQSpeaker> &speaker);
    void stopTimers();
    void after(std::chrono::milliseconds delay, std::function<void()> block);
    // The joiner's current network, given to `block` unless the flow went or its wait changed
    // meanwhile (as for after).
    void whenCurrentNetworkKnown(std::function<void(const QString &)> block);

    ZQSpeakerSetupFlowView *m_view;
    ZQSpeakerSetupModel m_model;
    ZQSpeakerSetupTimings m_timings;
    std::unique_ptr<ZQSetupNetworkJoiner> m_joiner;
    int m_state = kStateWifi;
    QString m_previousWiFiApName;
    QString m_realMacAddress;
    std::shared_ptr<ZQSpeaker> m_identified;
    // Listed while the computer was known to be off any set-up network (since the connecting
    // page opened): the list is cleared only some time after the computer leaves home, and a
    // user may join a set-up network by hand at any moment.
    QList<std::weak_ptr<ZQSpeaker>> m_speakersBeforeJoin;
    int m_checkSpeakerRuns = 0;
    std::unique_ptr<qm::DispatchTimer> m_checkSpeakerTimer;
    // One-shot waits: each carries the generation it was started in; stopTimers() moves on.
    quint64 m_waitGeneration = 0;
    ZQWiFiApList m_aps;
    bool m_awaitingApList = false;
    bool m_pendingSecured = false;
    QString m_pendingPassword; // only while Connect waits for the list; cleared with the hand-over
    bool m_completed = false;
    int m_rejoinRuns = 0;
    std::unique_ptr<qm::DispatchTimer> m_rejoinTimer;
    std::vector<qm::ObserverToken> m_apListObservers;
    std::vector<qm::ObserverToken> m_reachabilityObservers;
    std::vector<qm::ObserverToken> m_homeObservers;
    std::vector<qm::ObserverToken> m_connectionObservers;
    std::vector<qm::ObserverToken> m_answerObservers;
};
