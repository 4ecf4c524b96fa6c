#pragma once
// The Wi-Fi side of the speaker set-up wizard: joins a speaker's set-up network (or a named one)
// and takes the computer back to its home network. The user's own connection profiles are never
// changed: a set-up network is joined through a connection the system forgets, and the home
// network is rejoined by re-activating the profile that was active when set-up began.
//
// Every operation is asynchronous (nothing blocks the main thread); answers come on the main
// queue. One join runs at a time.

#include "platform/WifiInterface.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class ZQSetupNetworkJoiner : public QObject
{
    Q_OBJECT
public:
    // Join results.
    static constexpr int kJoinAlreadyOn = 1;    // on the wanted network (without a name: a set-up one)
    static constexpr int kJoinJoined = 0;       // joined now
    static constexpr int kJoinPoweredOff = -1;  // the Wi-Fi radio is off
    static constexpr int kJoinNoNetworks = -2;  // the scan found nothing
    static constexpr int kJoinNotFound = -3;    // the wanted network is not in range
    static constexpr int kJoinFailed = -6;      // the system refused or the connection did not come up

    using Done = std::function<void(int)>;

    // `clearSpeakers` runs whenever the computer lands on a set-up network (the speakers listed
    // so far were on the network left). A null `wifi`: the platform's current one.
    ZQSetupNetworkJoiner(std::shared_ptr<qm::WifiInterface> wifi, std::function<void()> clearSpeakers,
                         QObject *parent = nullptr);
    // Takes the computer home when it is still away.
    ~ZQSetupNetworkJoiner() override;

    // Reads which network and profile are active now: the home the computer is taken back to.
    // `done` runs once both are known.
    void rememberHomeConnection(std::function<void()> done = {});
    QString homeConnection() const { return m_homeConnection; }
    QString homeNetworkName() const { return m_homeName; }

    // Joins `ssid`, or with an empty name the first set-up network in range, with `passphrase`.
    // False, and nothing starts, while another join is in flight.
    bool joinNetwork(const QString &ssid, const QString &passphrase, Done done);
    // Rejoins the home network through the remembered profile: 1 when already on it, 0 rejoined,
    // -1 Wi-Fi off, -6 refused or no profile remembered. False while a join is in flight.
    bool rejoinHome(Done done);
    // Rejoins the home network when the computer left it for a set-up network; nobody waits for
    // the answer, and it goes on when this object is gone.
    void restoreHome();
    // The same when the application quits (connected to its aboutToQuit): the activation is asked
    // at once on the calling thread, since the queues do not run again.
    void restoreHomeNow();

    // The joined network's name ("" when none), on the main queue; `done` does not run once this
    // object is gone.
    void requestCurrentNetwork(std::function<void(QString)> done);

    // The user took the computer to a set-up network by hand: it is brought home as after a join.
    void noteAway() { m_away = true; }

    bool isBusy() const { return m_busy; }
    // The answer of the join in flight is dropped (the join itself may still complete).
    void cancel();

private:
    QString interfaceName() const;
    // Runs `done(result)` unless the attempt was cancelled or this object is gone.
    void finish(quint64 attempt, const Done &done, int result);

    std::shared_ptr<qm::WifiInterface> m_wifi;
    std::function<void()> m_clearSpeakers;
    QString m_homeConnection;
    QString m_homeName;
    bool m_busy = false;
    bool m_away = false; // joined a set-up network since the home profile was remembered
    quint64 m_attempt = 0;
};
