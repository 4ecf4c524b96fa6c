/*
 * Moves the computer's Wi-Fi to a speaker's set-up network or a named one, and later back to the
 * home connection. rememberHomeConnection has to run first, because the ways back depend on the
 * name and connection it stores. Joining and rejoining are chains of asynchronous Wi-Fi requests
 * that end in finish, which reports one result code. m_busy admits one chain at a time, m_attempt
 * tells a current chain from an abandoned one, and m_away records that the home connection is
 * still owed.
 */
#include "model/speaker/ZQSetupNetworkJoiner.h"

#include "model/speaker/ZQSpeakerSetup.h"
#include "platform/Log.h"
#include "platform/Settings.h"

#include <QCoreApplication>
#include <QPointer>

ZQSetupNetworkJoiner::ZQSetupNetworkJoiner(std::shared_ptr<qm::WifiInterface> wifi, std::function<void()> clearSpeakers,
                                           QObject *parent)
    : QObject(parent), m_wifi(wifi ? std::move(wifi) : qm::WifiInterface::current()),
      m_clearSpeakers(std::move(clearSpeakers))
{
    // Quitting needs its own path: the event loop is about to end, so answers to asynchronous
    // requests might no longer be delivered.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &ZQSetupNetworkJoiner::restoreHomeNow);
}

ZQSetupNetworkJoiner::~ZQSetupNetworkJoiner()
{
    restoreHome();
}

QString ZQSetupNetworkJoiner::interfaceName() const
{
    return qm::settings::configuredNetworkInterface();
}

void ZQSetupNetworkJoiner::finish(quint64 attempt, const Done &done, int result)
{
    // An abandoned chain ends here silently. If attempt 4 is cancelled the counter becomes 5 and a
    // new join takes 6; a late answer carrying 4 then neither clears the new attempt's busy flag
    // nor calls its own callback.
    if (attempt != m_attempt)
        return;
    // Cleared before the callback, so that the callback itself can start the next join or rejoin.
    m_busy = false;
    if (done)
        done(result);
}

void ZQSetupNetworkJoiner::cancel()
{
    // The new number makes finish ignore the running chain, so its callback is not called.
    ++m_attempt;
    m_busy = false;
}

void ZQSetupNetworkJoiner::requestCurrentNetwork(std::function<void(QString)> done)
{
    QPointer<ZQSetupNetworkJoiner> self(this);
    qm::requestWifiState(m_wifi, interfaceName(), [self, done](const qm::WifiState &state) {
        if (self && done)
            done(state.networkName.value_or(QString()));
    });
}

void ZQSetupNetworkJoiner::rememberHomeConnection(std::function<void()> done)
{
    QPointer<ZQSetupNetworkJoiner> self(this);
    const QString iface = interfaceName();
    qm::requestWifiState(m_wifi, iface, [self, iface, done](const qm::WifiState &state) {
        if (!self)
            return;
        // The name recognises the home network later, while the connection fetched next is what
        // gets activated to return to it.
        self->m_homeName = state.networkName.value_or(QString());
        self->m_wifi->requestActiveConnection(iface, [self, done](const QString &connection) {
            if (!self)
                return;
            self->m_homeConnection = connection;
            self->m_away = false;
            if (done)
                done();
        });
    });
}

bool ZQSetupNetworkJoiner::joinNetwork(const QString &ssid, const QString &passphrase, Done done)
{
    // On false nothing was started and the callback will not be called.
    if (m_busy)
        return false;
    m_busy = true;
    const quint64 attempt = ++m_attempt;
    // The answers may come after this object is destroyed; the guarded pointer is then null and
    // each step stops before touching a member.
    QPointer<ZQSetupNetworkJoiner> self(this);
    const QString iface = interfaceName();
    qm::requestWifiState(m_wifi, iface, [self, attempt, iface, ssid, passphrase, done](const qm::WifiState &state) {
        if (!self)
            return;
        if (!state.powerOn) {
            self->finish(attempt, done, kJoinPoweredOff);
            return;
        }
        const QString current = state.networkName.value_or(QString());
        if (!ssid.isEmpty() && current == ssid) {
            self->finish(attempt, done, kJoinAlreadyOn);
            return;
        }
        // An empty ssid asks for whichever set-up network is found, so being on one already counts
        // as success. The speakers are cleared and the way home is owed just as after a real join.
        if (ssid.isEmpty() && ZQSpeakerSetup::isSetupNetworkName(current)) {
            if (self->m_clearSpeakers)
                self->m_clearSpeakers();
            self->m_away = true;
            self->finish(attempt, done, kJoinAlreadyOn);
            return;
        }
        self->m_wifi->scan(iface, [self, attempt, iface, ssid, passphrase, done](const QList<qm::WifiNetwork> &networks) {
            if (!self)
                return;
            if (networks.isEmpty()) {
                self->finish(attempt, done, kJoinNoNetworks);
                return;
            }
            QString chosen;
            for (const qm::WifiNetwork &network : networks) {
                // The first match in scan order wins. With an empty ssid, a list of one ordinary
                // network followed by two set-up networks gives the second entry.
                if (ssid.isEmpty() ? ZQSpeakerSetup::isSetupNetworkName(network.ssid) : network.ssid == ssid) {
                    chosen = network.ssid;
                    break;
                }
            }
            if (chosen.isEmpty()) {
                self->finish(attempt, done, kJoinNotFound);
                return;
            }
            const bool setupNetwork = ZQSpeakerSetup::isSetupNetworkName(chosen);
            if (setupNetwork)
                self->m_away = true; // from now on the home profile is put back whatever happens
            self->m_wifi->joinNetwork(iface, chosen, passphrase, [self, attempt, done](bool joined) {
                if (!self)
                    return;
                if (!joined) {
                    self->finish(attempt, done, kJoinFailed);
                    return;
                }
                // Speakers are cleared only after a successful join and before the result is
                // reported, so a failed join leaves them in place.
                if (self->m_clearSpeakers)
                    self->m_clearSpeakers();
                self->finish(attempt, done, kJoinJoined);
            });
        });
    });
    return true;
}

bool ZQSetupNetworkJoiner::rejoinHome(Done done)
{
    if (m_busy)
        return false;
    m_busy = true;
    const quint64 attempt = ++m_attempt;
    QPointer<ZQSetupNetworkJoiner> self(this);
    const QString iface = interfaceName();
    qm::requestWifiState(m_wifi, iface, [self, attempt, iface, done](const qm::WifiState &state) {
        if (!self)
            return;
        if (!state.powerOn) {
            self->finish(attempt, done, kJoinPoweredOff);
            return;
        }
        // A missing network name reads as empty, so without the first test an unknown home name
        // would equal "no network" and pass as being home.
        if (!self->m_homeName.isEmpty() && state.networkName.value_or(QString()) == self->m_homeName) {
            self->m_away = false;
            self->finish(attempt, done, kJoinAlreadyOn);
            return;
        }
        if (self->m_homeConnection.isEmpty()) {
            qm::log("Set-up: no home connection to go back to");
            self->finish(attempt, done, kJoinFailed);
            return;
        }
        self->m_wifi->activateConnection(iface, self->m_homeConnection, [self, attempt, done](bool activated) {
            if (!self)
                return;
            // After a failure m_away stays set, so restoreHome or a later rejoin can try again.
            if (activated)
                self->m_away = false;
            self->finish(attempt, done, activated ? kJoinJoined : kJoinFailed);
        });
    });
    return true;
}

void ZQSetupNetworkJoiner::restoreHome()
{
    // Takes over from any running chain, whose callback is then dropped. Without a set-up network
    // joined or a home connection known there is nothing to undo.
    ++m_attempt;
    m_busy = false;
    if (!m_away || m_homeConnection.isEmpty())
        return;
    // Cleared before the request goes out, so a second call does not ask again.
    m_away = false;
    // The destructor calls this method, so the callbacks work on copies and share ownership of the
    // interface instead of using this object.
    const std::shared_ptr<qm::WifiInterface> wifi = m_wifi;
    const QString iface = interfaceName();
    const QString connection = m_homeConnection;
    const QString home = m_homeName;
    qm::requestWifiState(wifi, iface, [wifi, iface, connection, home](const qm::WifiState &state) {
        if (!home.isEmpty() && state.networkName.value_or(QString()) == home)
            return;
        wifi->activateConnection(iface, connection, [](bool activated) {
            if (!activated)
                qm::log("Set-up: the home connection did not come back");
        });
    });
}

void ZQSetupNetworkJoiner::restoreHomeNow()
{
    ++m_attempt;
    m_busy = false;
    if (!m_away || m_homeConnection.isEmpty())
        return;
    // Cleared so that the destructor, running after quit, finds nothing left to restore.
    m_away = false;
    const QString iface = interfaceName();
    // Uses the calls that return their answer directly. When the home network is already the
    // current one, activating it again is skipped.
    if (!m_homeName.isEmpty() && m_wifi->currentNetworkName(iface).value_or(QString()) == m_homeName)
        return;
    if (!m_wifi->activateConnectionNow(iface, m_homeConnection))
        qm::log("Set-up: the home connection was not asked back at quit");
}
