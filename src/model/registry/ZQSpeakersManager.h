#pragma once
// The one registry of the speakers the application knows: every speaker object, the ordered
// entries of the speaker bar, the selected entry and speaker.
//
// Threads: changes of the entry list run as jobs on the manager's own serial queue, one at a time
// and in the order queued, off the main thread; what the views must see is posted on the main
// queue. The recursive lock m_lock guards the speaker list, the entry list and the selection; the
// look-ups take a copy under it that shares no storage with the member, and search the copy.

#include "model/ZQSpeakerLink.h"
#include "model/hub/HttpRequester.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"

#include <QLatin1String>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

class ZQMixedSpeakerListItem;
class ZQRemoteDeviceInfo;
class ZQSpeaker;
class ZQSpeakerGroup;

// User-info key of kZQSpeakerListDidUpdate after one entry was appended: a QList<int> holding
// the new entry's index.
inline constexpr QLatin1String kZQAddedSpeakerListItemsIndexes{"ZQAddedSpeakerListItemsIndexes"};

using ZQSpeakerItemList = QList<std::shared_ptr<ZQMixedSpeakerListItem>>;

class ZQSpeakersManager : public ZQSpeakerDirectory
{
public:
    // The registry of the process, made and installed as the speaker directory on first use.
    static ZQSpeakersManager &sharedInstance();

    // A separate registry (tests); installs itself as the directory while it lives when `install`.
    explicit ZQSpeakersManager(bool install = false);
    ~ZQSpeakersManager() override;
    ZQSpeakersManager(const ZQSpeakersManager &) = delete;
    ZQSpeakersManager &operator=(const ZQSpeakersManager &) = delete;

    // ---- look-ups (any thread)
    QList<std::shared_ptr<ZQSpeaker>> speakersList() const;
    // Empty optional while the entry list has never been used.
    std::optional<ZQSpeakerItemList> speakerItemsList() const;
    std::shared_ptr<ZQSpeaker> speakerWithDeviceInfo(const ZQRemoteDeviceInfo &info) const;
    std::shared_ptr<ZQSpeaker> speakerWithClientSocket(const ZQClientSocket *socket) const;
    // `mac` compared ignoring case against realMacAddress; a null `mac`: the address decides.
    std::shared_ptr<ZQSpeaker> speakerWithIp(const QString &ip, const QString &mac) const;
    // The same against upnpFakeMacAddress.
    std::shared_ptr<ZQSpeaker> speakerWithIpAndMAC(const QString &ip, const QString &fakeMac) const;
    bool checkIfSpeakerAlreadyAdded(const ZQSpeaker &speaker) const;
    QList<std::shared_ptr<ZQSpeaker>> getLinkedSpeakerVolmeArray() const;
    // The Wi-Fi network the computer is on; "" when none.
    static QString currentWifiSSID();
    void printAllSpeakersList() const;

    // ---- speaker list (under the lock; arrival and loss build on these)
    void appendSpeaker(const std::shared_ptr<ZQSpeaker> &speaker);
    void removeSpeaker(const ZQSpeaker &speaker);

    // ---- arrival
    // Queues the arrival job: a new address is listed, connected on a global queue and, once
    // connected, sent the initial burst; a failed connect unlists it again, silently. Connects
    // start at least 25 ms apart, so that the answers of many speakers found at once reach the
    // windows a few at a time.
    void speakerDiscovered(const std::shared_ptr<ZQSpeaker> &speaker);
    // The fixed burst of initial queries, in table order, to a connected speaker.
    void performInitialActionsWithSpeaker(const std::shared_ptr<ZQSpeaker> &speaker);

    // ---- a connection the speaker ended
    // The speaker leaves the bar and its group at once (it is announced disconnected), stays
    // listed, and is connected again after a pause that doubles with each attempt up to the
    // longest; once connected it is announced and sent the initial burst, whose main information
    // shows it again. A connection that lasted the longest pause starts the pauses over.
    // Unlisting the speaker (its loss, a clearing) ends the attempts.
    void connectionDidClose(const std::shared_ptr<ZQSpeakerLink> &speaker) override;
    // The first pause (1 s) and the longest (60 s).
    void setReconnectWait(std::chrono::milliseconds first, std::chrono::milliseconds longest);

    // ---- loss
    // Queues the loss job: the speaker leaves the bar and its group at once and is dropped after
    // the alive wait unless some speaker answers its software version meanwhile.
    void removeItemWithSpeaker(const std::shared_ptr<ZQSpeaker> &speaker);
    // Keeps every speaker whose alive check is pending.
    void speakerAlive();
    // The wait of an alive check (10 s).
    void setAliveCheckWait(std::chrono::milliseconds wait) { m_aliveCheckWait = wait; }

    // ---- clearing (a change of the computer's network)
    // Queues the clearing job: no groups, no speakers (each closed), no entries, nothing selected.
    void clearSpeakerList();
    // Closes the speaker's connection and unlists it.
    void quickCleanupAndRemoveSpeaker(const std::shared_ptr<ZQSpeaker> &speaker);
    // How the clearing job empties the groups manager's list; the groups manager installs it.
    void setGroupsListClearer(std::function<void()> clearer);

    // ---- hubs: entries "address,hardware address,firmware version", in the order reported
    QStringList vantors() const;
    // Appends nothing without a host or a hardware address; no test for duplicates.
    void addVantor(const QString &host, const QString &macAddress, const QString &version);
    bool isVantorHostExists(const QString &host) const;
    // Removing any entry announces the entry list changed (kZQSpeakerListDidUpdate, on the main
    // queue).
    void removeVantorWithHost(const QString &host);
    void removeVantorWithMAC(const QString &macAddress);
    // Posts nothing.
    void clearHublist();
    // Reads the hub's firmware version from its page, asynchronously; the entry is replaced when
    // the page arrives and left as it is when it does not. Always true.
    bool checkVersion(const QString &host);
    // A requester with the hub cookie store, started on the main queue; callbacks arrive there.
    std::shared_ptr<HttpRequester> doHttp(const QString &url, const QVariantMap &header, const QByteArray &body,
                                          int32_t connectionType, const QString &contentType,
                                          HttpPostListener::Success success, HttpPostListener::Error error);
    // The text after the version marker up to the next single space; null when there is none.
    static QString parsingVersionWithHtml(const QString &html);
    // The version an entry shows until the hub's page has been read.
    static QString placeholderHubVersion() { return QStringLiteral("2.2.12"); }
    // The hub page's port (80) and time-out (30 s).
    void setHubHttpPort(int port) { m_hubHttpPort = port; }
    void setHubTimeout(std::chrono::milliseconds timeout) { m_hubTimeoutMs = timeout.count(); }

    // ---- selection
    // The user's choice: remembered (by hardware address, in the user defaults) for the next start.
    void setSelectedSpeakerListItem(const std::shared_ptr<ZQMixedSpeakerListItem> &item);
    void setSelectedSpeaker(const std::shared_ptr<ZQSpeaker> &speaker);
    // While nothing is selected, or only by this call since the user last chose: the entry of the
    // remembered speaker once it is listed (it may come after others at start); else, when
    // nothing is selected, the first entry of the bar (the first speaker found while the bar has
    // none). A selection made here does not replace the remembered speaker.
    void selectDefaultSpeaker();

    // ---- this computer's library
    // Pauses every speaker and group of the bar whose selected service is this computer's
    // library, and rewinds its now-playing item: the media server is about to rebuild the
    // database it plays from. Main thread.
    void pauseSpeakersPlayingLocalLibrary() const;
    std::shared_ptr<ZQMixedSpeakerListItem> currentSelectedSpeaker() const { return selectedSpeakerListItem(); }
    std::shared_ptr<ZQMixedSpeakerListItem> selectedSpeakerListItem() const;
    std::shared_ptr<ZQSpeaker> selectedZQSpeaker() const;

    // ---- speaker-bar entries: each queues one job and returns at once. The bar keeps the order
    // the user left it in across starts: every change is remembered (hardware addresses, in the
    // user defaults, absent speakers keeping their places), and an entry that arrives goes before
    // the first listed entry remembered after it; one never seen before is appended.
    void addItemWithSpeaker(const std::shared_ptr<ZQSpeaker> &speaker);
    void addItemWithGroup(const std::shared_ptr<ZQSpeakerGroup> &group);
    void removeItemWithGroup(const std::shared_ptr<ZQSpeakerGroup> &group);
    void speakerDidAddToGroup(const std::shared_ptr<ZQSpeaker> &speaker, const std::shared_ptr<ZQSpeakerGroup> &group);
    void speakerDidRemoveFromGroup(const std::shared_ptr<ZQSpeaker> &speaker, const std::shared_ptr<ZQSpeakerGroup> &group);
    void moveItemFromIndex(int from, int to);
    // The two entries (these objects) change places; nothing when either is not listed.
    void swapItems(const std::shared_ptr<ZQMixedSpeakerListItem> &a, const std::shared_ptr<ZQMixedSpeakerListItem> &b);
    void dispatchSerial(qm::Block job);
    // Blocks until every job queued before the call has run (never call from a job).
    void waitForJobs();

    // ---- ZQSpeakerDirectory
    std::shared_ptr<ZQSpeakerLink> speakerWithSocket(const qm::remote::ClientSocketHTTP *channel) const override;
    std::shared_ptr<ZQSpeakerLink> selectedSpeaker() const override;
    std::recursive_mutex &lock() const override { return m_lock; }

private:
    ZQSpeakerItemList &items(); // makes the entry list on first use; call under the lock
    // The selection itself; `remember`: the user's choice, written as the speaker to come back to.
    void selectItem(const std::shared_ptr<ZQMixedSpeakerListItem> &item, bool remember);
    void selectSpeaker(const std::shared_ptr<ZQSpeaker> &speaker, bool remember);
    // The entry of the remembered speaker (its own, or its group's); under the lock.
    std::shared_ptr<ZQMixedSpeakerListItem> rememberedEntry() const;
    // Where an entry goes in `list` by the remembered order; under the lock.
    qsizetype orderedIndex(const ZQSpeakerItemList &list, const std::shared_ptr<ZQMixedSpeakerListItem> &entry) const;
    // Takes the entry list's order into the remembered one and writes it when it changed; a job,
    // called after the change is announced, so that no window waits for the disk.
    void rememberOrder();
    // Announces a change of the entry list (an appended speaker's entry with its index, a speaker's
    // entry put before others with index -1, or any other change). Changes made while an
    // announcement waits on the main queue join it.
    void postListDidUpdate(const std::shared_ptr<ZQSpeaker> &appended = nullptr, int index = -1);
    void announceListChanges();
    // Takes the speaker's entry out of the bar and the speaker out of its group (a job).
    void removeEntriesOfSpeaker(const std::shared_ptr<ZQSpeaker> &speaker);
    // This very object is in the speaker list.
    bool isListed(const ZQSpeaker *speaker) const;
    // Blocks for the connect: once connected the speaker is announced and sent the initial burst
    // (or closed again, when it was unlisted meanwhile). False when it did not connect.
    bool connectAndQuery(const std::shared_ptr<ZQSpeaker> &speaker);
    void scheduleReconnect(const std::shared_ptr<ZQSpeaker> &speaker);

    mutable std::recursive_mutex m_lock;
    QList<std::shared_ptr<ZQSpeaker>> m_speakers;
    std::optional<ZQSpeakerItemList> m_items;
    std::shared_ptr<ZQMixedSpeakerListItem> m_selectedItem;
    std::shared_ptr<ZQSpeaker> m_selectedSpeaker;
    // Read from the user defaults when made. Guarded by m_lock.
    QStringList m_order;       // hardware addresses, upper case, the bar's order
    QString m_rememberedMac;   // the speaker the user chose last
    bool m_defaultSelection = false; // the selection is selectDefaultSpeaker's, not the user's

    // Main thread only: the pending alive checks by speaker address, and the observer that lives
    // while any is pending.
    struct AliveCheck
    {
        std::shared_ptr<ZQSpeaker> speaker;
        bool pending = true;
    };
    void startAliveCheck(const std::shared_ptr<ZQSpeaker> &speaker);
    void searchIfSpeakerAlive(const QString &ip);
    std::map<QString, AliveCheck> m_aliveChecks;
    qm::ObserverToken m_aliveObserver;
    std::chrono::milliseconds m_aliveCheckWait{10000};
    // Delayed blocks hold it weakly: a check that ends after the manager went does nothing.
    std::shared_ptr<char> m_life = std::make_shared<char>();

    // Per listed speaker: when its connection came up, and the attempts since it last ended.
    // Guarded by m_lock.
    struct Reconnection
    {
        int attempts = 0;
        qm::Clock::TimePoint connectedAt{};
    };
    std::map<const ZQSpeaker *, Reconnection> m_reconnections;
    std::atomic<qint64> m_reconnectFirstMs{1000};
    std::atomic<qint64> m_reconnectLongestMs{60000};

    // The entry-list changes the waiting announcement carries. Guarded by m_announceLock (a leaf).
    struct ListChanges
    {
        bool waiting = false;   // an announcement is queued on the main queue
        bool other = false;     // a change other than an appended entry
        std::shared_ptr<ZQSpeaker> firstAppended;
        QList<int> appended;
    };
    std::mutex m_announceLock;
    ListChanges m_listChanges;

    // Spaces the starts of arrivals' connects; its blocks alone read and set the time the next
    // one may start (real time, whatever a test does to the clock).
    std::shared_ptr<qm::DispatchQueue> m_arrivalQueue;
    std::shared_ptr<std::chrono::steady_clock::time_point> m_nextArrival =
        std::make_shared<std::chrono::steady_clock::time_point>();

    std::shared_ptr<qm::DispatchQueue> m_jobQueue;
    qm::DispatchGroup m_workerDispatchGroup;
    bool m_installed = false;
    std::function<void()> m_groupsListClearer; // guarded by m_lock

    void hubDiscovered(const ZQRemoteDeviceInfo &info);
    // Removes the entries whose field `field` (0 address, 1 hardware address) is `value`.
    void removeVantorsWithField(int field, const QString &value);
    QStringList m_vantors; // guarded by m_lock
    // Main thread only.
    std::shared_ptr<HttpCookieManager> m_cookies = std::make_shared<HttpCookieManager>();
    // Hub requests still running; shut down with the manager so no network thread outlives it.
    QList<std::weak_ptr<HttpRequester>> m_hubRequests;
    std::atomic<int> m_hubHttpPort{80};
    std::atomic<qint64> m_hubTimeoutMs{30000}; // read by the arrival job
};
