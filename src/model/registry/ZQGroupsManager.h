#pragma once
// The list of speaker groups, kept from what the speakers report about grouping: their main
// information and their group start, join and ungroup events, observed as notifications. An
// ungrouped speaker is handed to the speakers manager as a single bar entry; a grouped one goes
// into its group, whose entry is made or updated.
//
// The handlers run where the answers' notifications are posted: on the main thread, inside each
// answer's block, so the speaker fields they read and write (surround record, group name) are
// the main thread's like all model state, and the groups follow the speakers' answers in arrival
// order. m_lock, recursive, guards the group list, which the speakers manager's loss job also
// changes on its own queue; a group's own lock guards its members.

#include "platform/NotificationCenter.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <mutex>
#include <vector>

class ZQHTSSpeaker;
class ZQSpeaker;
class ZQSpeakerGroup;
class ZQSpeakersManager;

// User-info key of kUICGroupNameNotification: the reported group name.
inline constexpr QLatin1String kZQResponseGroupNameKey{"ZQResponseGroupNameKey"};

class ZQGroupsManager
{
public:
    // The manager of the process, over the shared speakers manager.
    static ZQGroupsManager &sharedInstance();
    // The manager the answer handlers consult: the one made last that still lives (a test's own),
    // else the shared one.
    static ZQGroupsManager &current();

    // Observes the grouping notifications until it goes; `speakers` must outlive it.
    explicit ZQGroupsManager(ZQSpeakersManager &speakers);
    ~ZQGroupsManager();
    ZQGroupsManager(const ZQGroupsManager &) = delete;
    ZQGroupsManager &operator=(const ZQGroupsManager &) = delete;

    QList<std::shared_ptr<ZQSpeakerGroup>> groupsList() const;
    void clearGroupsList();
    std::shared_ptr<ZQSpeakerGroup> groupForSpeaker(const std::shared_ptr<ZQSpeaker> &speaker) const;
    void requestGroupInformationForSpeaker(const std::shared_ptr<ZQSpeaker> &speaker);
    std::shared_ptr<ZQSpeakerGroup> addSpeaker(const std::shared_ptr<ZQSpeaker> &speaker, const QString &mainIp,
                                               const QString &mainMac, uint32_t speakersCount);

    // The handlers, public for the reply handlers' tests.
    void speakerMainInfo(const std::shared_ptr<ZQSpeaker> &speaker, const QVariantMap &userInfo);
    void speakerDidJoinGroup(const std::shared_ptr<ZQSpeaker> &speaker, const QVariantMap &userInfo);
    void speakerGroupDidStart(const std::shared_ptr<ZQSpeaker> &speaker, const QVariantMap &userInfo);
    void speakerDidUnroup(const std::shared_ptr<ZQSpeaker> &speaker);
    void speakerGroupName(const std::shared_ptr<ZQSpeaker> &speaker, const QVariantMap &userInfo);
    // A main unit grouped with a home-theatre unit, or reported the unit grouped.
    void htsDidJoinGroup(const std::shared_ptr<ZQSpeaker> &main, const QVariantMap &userInfo);
    void htsMainInfo(const std::shared_ptr<ZQSpeaker> &main, const QVariantMap &userInfo);
    // `unit` is a home-theatre unit that left its group (its own ungroup).
    void htsDidUngroup(const std::shared_ptr<ZQHTSSpeaker> &unit);

private:
    // The listed speaker that is the notification's object; null for anything else.
    std::shared_ptr<ZQSpeaker> speakerOf(const qm::Notification &notification) const;
    // The home-theatre unit among the groups' members that is the notification's object.
    std::shared_ptr<ZQHTSSpeaker> unitOf(const qm::Notification &notification) const;
    // The unit joins the group of `main` (count taken from that group) and learns its group.
    void addHtsUnit(const std::shared_ptr<ZQSpeaker> &main, const std::shared_ptr<ZQSpeaker> &unit,
                    const QString &mainIp, const QString &mainMac);

    ZQSpeakersManager &m_speakers;
    mutable std::recursive_mutex m_lock;
    QList<std::shared_ptr<ZQSpeakerGroup>> m_groups;
    std::vector<qm::ObserverToken> m_tokens; // last: removed first
};
