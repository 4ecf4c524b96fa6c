#pragma once
// The application's front of speaker discovery: starts and refreshes the discovery engine, turns
// each device record the engine reports into a ZQRemoteDeviceInfo and a ZQSpeaker for the
// speakers manager, and hands lost ones back to it for removal (or drops the hub at that address).
//
// Threads: the engine's callbacks arrive on discovery threads; start and refresh come from a
// background queue and the main queue. The started flag is atomic; the manager holds no lock of
// its own (the speakers manager queues arrival and loss on its serial job queue).

#include "model/registry/ZQSearchDeviceLink.h"
#include "remote/discovery/TVInfo.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

class ZQRemoteDeviceInfo;
class ZQSpeaker;
class ZQSpeakersManager;

enum DeviceStatusOption : unsigned { kDeviceRemoved = 0, kDeviceAdded = 1 };

class ZQSearchDeviceManager
{
public:
    // The engine operations the manager calls; empty members call the process's IDiscovery.
    struct Engine
    {
        std::function<int(const char *deviceName, const char *areaInfo)> start;
        std::function<int()> stop;
        std::function<void()> refresh;
    };

    static constexpr size_t kTextBuffer = 256; // host name and area, NUL included

    // The manager of the process (made with the shared registry; makes sure the groups manager
    // exists before a speaker can arrive).
    static ZQSearchDeviceManager &sharedInstance();

    // `hostName` empty: the computer's host name. Becomes the target of the engine's callbacks
    // while it lives.
    explicit ZQSearchDeviceManager(ZQSpeakersManager &speakers, Engine engine = {}, const QString &hostName = {});
    ~ZQSearchDeviceManager();
    ZQSearchDeviceManager(const ZQSearchDeviceManager &) = delete;
    ZQSearchDeviceManager &operator=(const ZQSearchDeviceManager &) = delete;

    static QString currentWifiSSID();
    const char *currentDeviceName() const { return m_currentDeviceName; }
    const char *currentAreaInfo() const { return m_currentAreaInfo; }
    // In place: every `c` becomes `replacement`.
    static std::string &replaceChar(std::string &text, char c, const char *replacement);
    // XML-escaped (& first, then ", ', <, >), cut to 255 bytes on a character boundary and never
    // inside an entity.
    static std::string escapedHostName(const std::string &hostName);

    bool startUPnP();
    bool stopUPnP();
    bool refreshUPnP();
    bool isStartedUpnp() const { return m_isStartedUpnp.load(); }

    static std::shared_ptr<ZQRemoteDeviceInfo> converTvInfo(qm::discovery::TVInfo info);
    void updateDataWithDeviceInfo(const std::shared_ptr<ZQRemoteDeviceInfo> &info, unsigned option);
    void addSpeaker(const std::shared_ptr<ZQSpeaker> &speaker);
    void removeSpeaker(const std::shared_ptr<ZQSpeaker> &speaker);

    bool isFinishLastSpeakerProcessing() const { return m_isFinishLastSpeakerProcessing; }
    bool isSSIDsame() const { return m_isSSIDsame; }
    QString lastUsedSpeakerMacadd() const { return m_lastUsedSpeakerMacadd; }

    // What the views call: start and refresh.
    ZQSearchDeviceLink &link() { return m_link; }

private:
    class Link : public ZQSearchDeviceLink
    {
    public:
        explicit Link(ZQSearchDeviceManager &manager) : m_manager(manager) {}
        void startUPnP() override { m_manager.startUPnP(); }
        void refreshUPnP() override { m_manager.refreshUPnP(); }

    private:
        ZQSearchDeviceManager &m_manager;
    };

    ZQSpeakersManager &m_speakers;
    Engine m_engine;
    Link m_link{*this};
    bool m_isFinishLastSpeakerProcessing = false;
    QString m_lastUsedSpeakerIP;
    QString m_lastUsedSpeakerMacadd;
    bool m_isSSIDsame = false;
    char m_currentDeviceName[kTextBuffer] = {};
    char m_currentAreaInfo[kTextBuffer] = {};
    std::atomic<bool> m_isStartedUpnp{false};
};

// The engine's callbacks: conversion, the speaker-type filter and the hand-over.
void deviceAdded(qm::discovery::TVInfo &info);
void deviceDeleted(qm::discovery::TVInfo &info);
void deviceUpdated(qm::discovery::TVInfo &info, DeviceStatusOption option);
