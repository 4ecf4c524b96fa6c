#pragma once
// One speaker on the network: what the application knows about it and the one road by which
// commands reach it. Its state belongs to the main thread: the answer handlers write it there (in
// each answer's main-queue block) and the views read it there. Every property is still a
// qm::Property, read and written as a whole, for the few readers on other threads (the registry's
// jobs, the send queue); nothing locks several properties together.
//
// Made in two steps, so that the object can hand itself to the queues it uses:
//   auto speaker = ZQSpeaker::speakerWithInfo(info); // a ZQHTSSpeaker for speaker type 5
// or, as discovery does, always the plain class:
//   auto speaker = std::make_shared<ZQSpeaker>(); speaker->initWithInfo(info);
//
// Two speakers are the same speaker when the addresses of their device records are equal; names
// never take part.

#include "model/ZQSpeakerLink.h"
#include "model/ZQTemplateManager.h"
#include "model/content/ZQMixedMusicItem.h"
#include "model/content/ZQQueuelist.h"
#include "model/sources/ZQCPMSource.h"
#include "model/sources/ZQSourceSet.h"
#include "model/util/Property.h"

#include <QImage>
#include <QLatin1String>
#include <QList>
#include <QString>
#include <QVariantList>

#include <atomic>
#include <cstdint>
#include <memory>

namespace qm {
class DispatchQueue;
}

class ZQAlarm;
class ZQAVSpeakerSource;
class ZQClientSocket;
class ZQEqualizer;
class ZQHTSSpeaker;
class ZQRemoteDeviceInfo;
class ZQSpeaker;
class ZQSpeakerGroupLink;
class ZQSpeakerSource;
class ZQSpeakerVolume;
class ZQSurroundInfo;

// User-info key of kZQSpeakerGroupCreationWillBegin: the sub speakers, a ZQSpeakerList.
inline constexpr QLatin1String kZQSpeakerGroupSubSpeakersKey{"ZQSpeakerGroupSubSpeakersKey"};

using ZQSpeakerList = QList<std::shared_ptr<ZQSpeaker>>;
using ZQAlarmList = QList<std::shared_ptr<ZQAlarm>>;

// One content provider every speaker starts with.
struct ZQDefaultSourceRow
{
    QLatin1String identifier;
    QLatin1String name;
};

#define QM_SPEAKER_PROPERTY(Type, name, setter)                                                                        \
public:                                                                                                                \
    Type name() const { return m_##name.get(); }                                                                       \
    void setter(Type value) { m_##name.set(std::move(value)); }                                                        \
                                                                                                                       \
private:                                                                                                               \
    qm::Property<Type> m_##name;

class ZQSpeaker : public ZQSpeakerLink, public std::enable_shared_from_this<ZQSpeaker>
{
public:
    ZQSpeaker();
    ~ZQSpeaker() override;
    ZQSpeaker(const ZQSpeaker &) = delete;
    ZQSpeaker &operator=(const ZQSpeaker &) = delete;

    // A ZQHTSSpeaker when the record's speaker type is 5, else a ZQSpeaker, initialised.
    static std::shared_ptr<ZQSpeaker> speakerWithInfo(const std::shared_ptr<ZQRemoteDeviceInfo> &info);
    // Call once, right after making the object and before sharing it.
    virtual void initWithInfo(const std::shared_ptr<ZQRemoteDeviceInfo> &info);

    // The content providers of a new speaker, in the order they are made.
    static const QList<ZQDefaultSourceRow> &defaultCPMSources();

    // The home-theatre unit among the AV sources whose hardware address is `mac` (exactly), made
    // into a speaker; null when there is none.
    std::shared_ptr<ZQSpeaker> htsSpeakerWithMac(const QString &mac) const;

    virtual bool connect();
    void closeSocket();
    bool isEqualClientSocket(const ZQClientSocket *socket) const;
    bool isEqualToSpeaker(const ZQSpeaker &other) const;
    bool isEqual(const ZQSpeaker &other) const { return isEqualToSpeaker(other); }
    bool operator==(const ZQSpeaker &other) const { return isEqualToSpeaker(other); }
    // The speakers registry's selected speaker is this one (by address).
    bool isSelectedSpeaker() const;
    QString closeSectionKey() const;
    bool isBdHtsSource() const;
    bool isTVorBDP() const;

    static int32_t speakerAcmModeFromString(const QString &text);
    static int32_t speakerGroupTypeFromString(const QString &text);

    // Queues the filling of the content-source sets on the main queue.
    void fillSources();
    // Replaces the content-provider sources with new ones for the speaker's provider list (sign-in
    // data copied), then TuneIn and Amazon; all bound to this speaker.
    void updateSources(const QList<std::shared_ptr<ZQCPMSource>> &sources);
    // No-op when `source` is the one already selected; else posts will-change, stores, posts
    // did-change, on the calling thread.
    void setSelectedCPMSource(const std::shared_ptr<ZQCPMSource> &source);
    // The service selected; null while this computer's library or a media server is.
    std::shared_ptr<ZQCPMSource> selectedCPMSource() const;
    // The content source chosen on the speaker: a service, this computer's library or a media
    // server (the source list selects all three); announced as setSelectedCPMSource does.
    void setSelectedContentSource(const std::shared_ptr<ZQSource> &source);
    std::shared_ptr<ZQSource> selectedContentSource() const { return m_selectedCPMSource.get(); }
    // The now-playing item; null when there is none.
    std::shared_ptr<ZQMusicItem> musicItem() const;

    void printSpeakerDetails() const;

    // ZQSpeakerLink
    QString clientSocketMobileName() const override;
    QString name() const override { return m_name.get(); }
    QString ipAddress() const override;
    // The device record's real hardware address; "" without a record.
    QString realMacAddress() const;
    ZQClientSocket *clientSocket() const override { return m_clientSocket.get(); }
    void performActionWithId(const QString &identifier, const QString &text) override;
    // Logs the end once per connection: until the speakers registry connects it again, its
    // commands are refused.
    void connectionDidClose() override;
    // Queues ready text for the connection, with the client name as its identifier.
    void performActionWithData(const QString &text) override;
    void setQ_startindex(uint64_t index) override { m_q_startindex.set(index); }
    uint64_t q_startindex() const override { return m_q_startindex.get(); }
    // Gives the now-playing state an empty item when it has none, marks the item as just asked to
    // play (status 5) and posts kZQPlayActionDidSend; sends nothing.
    void sendPlayPauseAction() override;
    QString speakerBuyer() const override { return m_speakerBuyer.get(); }
    void setSpeakerBuyer(const QString &value) { m_speakerBuyer.set(value); }
    QString nowPlayingMediaId() const override;
    void setCurrentRadioListStatus(bool status) override { m_currentRadioListStatus.set(status); }
    bool currentRadioListStatus() const { return m_currentRadioListStatus.get(); }
    QList<std::shared_ptr<ZQCPMSource>> cpmSourceList() const override;

    // ---- commands
    // Format style: the template is the format, the values fill its placeholders in order. A
    // missing template is logged and nothing is sent.
    void performActionWithTemplateAndParams(const QString &templateName, const TemplateValues &values = {});
    void performActionWithId(const QString &identifier, const QString &templateName, const TemplateValues &values);

    void selectTuneIn();
    // The station data of the item with this content identifier.
    void getStationData(const QString &contentId);
    void getDMSList();
    void sendMusicInfoRequest();
    virtual void ungroup();
    // `fraction` of the maximum level, normally 0.0 to 1.0 (not clamped); also unmutes.
    virtual void setVolumeLevel(double fraction);
    virtual void setMuteStatus(bool mute);
    // Null: no AV source.
    void setAVSource(const std::shared_ptr<ZQAVSpeakerSource> &source);
    void autoUpdate(const QString &value);
    void turnOnAutoUpdateState();
    void turnOffAutoUpdateState();
    void sleep(double seconds, const QString &option);
    void turnOffSpeaker(double seconds);
    void pauseSpeaker(double seconds);
    void startSleepTimer(double seconds);
    void update();
    // Makes this speaker the main speaker of a group with `subSpeakers` (in order) and optionally
    // a home-theatre unit.
    void groupWithSpeakers(const ZQSpeakerList &subSpeakers, const std::shared_ptr<ZQHTSSpeaker> &hts = nullptr);

    // The level `fraction` of `maximum` gives: a float product, halfway cases to the even neighbour.
    static int32_t levelForFraction(double fraction, int32_t maximum);

    // ---- properties
    std::shared_ptr<ZQRemoteDeviceInfo> remoteDeviceInfo() const { return m_remoteDeviceInfo.get(); }
    void setRemoteDeviceInfo(std::shared_ptr<ZQRemoteDeviceInfo> value) { m_remoteDeviceInfo.set(std::move(value)); }
    void setName(const QString &value) { m_name.set(value); }

    QM_SPEAKER_PROPERTY(QImage, nameIcon, setNameIcon)
    QM_SPEAKER_PROPERTY(std::shared_ptr<ZQSpeakerVolume>, volume, setVolume)
    QM_SPEAKER_PROPERTY(bool, isMute, setIsMute)
    QM_SPEAKER_PROPERTY(int64_t, channelVolume, setChannelVolume)
    QM_SPEAKER_PROPERTY(std::shared_ptr<ZQEqualizer>, equalizer, setEqualizer)
    // Now-playing state; made with the speaker (a home-theatre unit has none).
    QM_SPEAKER_PROPERTY(std::shared_ptr<ZQMixedMusicItem>, mixedMusicItem, setMixedMusicItem)

    QM_SPEAKER_PROPERTY(std::shared_ptr<ZQSpeakerSource>, connectionSource, setConnectionSource)
    QM_SPEAKER_PROPERTY(QList<std::shared_ptr<ZQAVSpeakerSource>>, AVSources, setAVSources)
    // The content-provider and media-server sources: empty sets until the main queue ran
    // fillSources (null on a home-theatre unit). Replaced whole, never changed in place.
    QM_SPEAKER_PROPERTY(std::shared_ptr<ZQSourceSet>, cpmSources, setCpmSources)
    QM_SPEAKER_PROPERTY(std::shared_ptr<ZQSourceSet>, dmsSources, setDmsSources)
    QM_SPEAKER_PROPERTY(bool, isOtherSourceScreenDisplayed, setIsOtherSourceScreenDisplayed)

    // The group holds its speakers; a speaker only refers to its group.
    QM_SPEAKER_PROPERTY(std::weak_ptr<ZQSpeakerGroupLink>, group, setGroup)
    QM_SPEAKER_PROPERTY(QString, groupName, setGroupName)
    // 0 none, 1 main speaker, 2 sub speaker.
    QM_SPEAKER_PROPERTY(int32_t, groupType, setGroupType)
    // 1 "aasync", 2 "avsync".
    QM_SPEAKER_PROPERTY(int32_t, groupMode, setGroupMode)
    // 0 "aasync", 1 "avsync".
    QM_SPEAKER_PROPERTY(int32_t, acmMode, setAcmMode)
    QM_SPEAKER_PROPERTY(std::shared_ptr<ZQHTSSpeaker>, htsToGroupWith, setHtsToGroupWith)
    QM_SPEAKER_PROPERTY(std::shared_ptr<ZQSurroundInfo>, surroundInfo, setSurroundInfo)
    QM_SPEAKER_PROPERTY(bool, isSpeakerVolumeLinkedToGroupVolume, setIsSpeakerVolumeLinkedToGroupVolume)

    QM_SPEAKER_PROPERTY(QString, wifiRegion, setWifiRegion)
    QM_SPEAKER_PROPERTY(bool, frontLed, setFrontLed)
    QM_SPEAKER_PROPERTY(bool, soundFeedback, setSoundFeedback)
    QM_SPEAKER_PROPERTY(bool, autoUpdate, setAutoUpdate)
    QM_SPEAKER_PROPERTY(bool, networkStandByMode, setNetworkStandByMode)
    QM_SPEAKER_PROPERTY(int64_t, tethraOutput, setTethraOutput)
    QM_SPEAKER_PROPERTY(QString, softwareVersion, setSoftwareVersion)
    QM_SPEAKER_PROPERTY(QString, micomVersion, setMicomVersion)
    QM_SPEAKER_PROPERTY(QString, sleepOption, setSleepOption)
    QM_SPEAKER_PROPERTY(double, sleepTime, setSleepTime)
    QM_SPEAKER_PROPERTY(QString, destinationVersion, setDestinationVersion)
    QM_SPEAKER_PROPERTY(QString, updateProgress, setUpdateProgress)
    QM_SPEAKER_PROPERTY(bool, needsUpgrade, setNeedsUpgrade)
    QM_SPEAKER_PROPERTY(bool, isRespondManualUpdate, setIsRespondManualUpdate)
    QM_SPEAKER_PROPERTY(QString, ssid, setSsid)
    // "CH" followed by the number.
    QM_SPEAKER_PROPERTY(QString, channel, setChannel)
    QM_SPEAKER_PROPERTY(QString, connectionType, setConnectionType)
    QM_SPEAKER_PROPERTY(int64_t, rssiValue, setRssiValue)
    QM_SPEAKER_PROPERTY(QString, wifissid, setWifissid)
    QM_SPEAKER_PROPERTY(QString, wifichannel, setWifichannel)
    QM_SPEAKER_PROPERTY(int64_t, wifirssiValue, setWifirssiValue)
    QM_SPEAKER_PROPERTY(int64_t, termNConditionKpi, setTermNConditionKpi)
    // The speaker's alarms as it last reported them, in its order; only the alarm answers change
    // the list (replaced whole, on the main thread).
    QM_SPEAKER_PROPERTY(ZQAlarmList, alarms, setAlarms)
    // Whether the speaker's section is collapsed in the speaker list; the list persists it under
    // closeSectionKey().
    QM_SPEAKER_PROPERTY(bool, isClosedSection, setIsClosedSection)

public:
    // Made with the speaker, referring back to it weakly (a home-theatre unit has none).
    std::shared_ptr<ZQQueuelist> queuelist() const { return m_queuelist.get(); }

protected:
    // The content-source sets, run on the main queue.
    void fillSourceSets();
    // A new source from the factory, bound to this speaker; `logUnknown` as the factory's.
    std::shared_ptr<ZQCPMSource> makeBoundSource(const QString &identifier, const QString &name, bool logUnknown = true);
    // Sends "UICSetMute" with "on"/"off" the way setMuteStatus does.
    void sendMute(const QString &value);

    qm::Property<std::shared_ptr<ZQQueuelist>> m_queuelist;

private:
    qm::Property<std::shared_ptr<ZQRemoteDeviceInfo>> m_remoteDeviceInfo;
    qm::Property<QString> m_name;
    qm::Property<std::shared_ptr<ZQSource>> m_selectedCPMSource;
    qm::Property<uint64_t> m_q_startindex;
    qm::Property<QString> m_speakerBuyer;
    qm::Property<bool> m_currentRadioListStatus;
    std::atomic<bool> m_connectionClosed{false};
    // Made once by initWithInfo, before the speaker is shared; fixed afterwards.
    std::unique_ptr<ZQClientSocket> m_clientSocket;
    // Sends of this speaker go out one at a time, in the order issued.
    std::shared_ptr<qm::DispatchQueue> m_sendQueue;
};

#undef QM_SPEAKER_PROPERTY
