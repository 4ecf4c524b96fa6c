#pragma once
// The discovery engine: registers one control point that searches for the maker's
// remote-control-receiver devices, turns each device the control point adds or removes into a
// TVInfo record kept in the settings object's found-device list, and tells the application
// through two installed callbacks. A liveness thread probes every found device over TCP and
// removes those that stop answering.
//
// Threads: the control point's callback threads, the liveness thread and the callers of start,
// stop and refresh. m_mutex serialises classification and the middleware callback; the
// application's callbacks run on the calling thread, outside it. The liveness thread is stopped
// and joined when the engine is destroyed.

#include "remote/discovery/ModelFinder.h"
#include "remote/discovery/TVInfo.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace qm::discovery {

struct DeviceIdentity {
    char uuid[128];
    char upnpDeviceType[128];
    char name[128];
    char ip[128];
};

class IDiscovery {
public:
    using DeviceCallback = void (*)(TVInfo &info);
    using MiddlewareCallback = void (*)(DeviceIdentity identity);

    // The maker's values the program is configured with.
    struct VendorValues {
        std::string urnDomain = "schemas-example-com"; // "urn:<domain>:device:RemoteControlReceiver"
        std::string port60000ModelCode;                // six characters; empty: every device on 55000
        ModelFinder::FallbackNames fallbackNames;
        // The maker's PC media server (its actions get the shorter time-out); empty: none matches.
        std::string pcMediaServerModelName;
        std::string pcMediaServerCapabilityMarker;
    };
    struct Durations {
        std::chrono::milliseconds aliveInterval{15000};   // pause between liveness passes
        std::chrono::milliseconds failedProbePause{1000}; // after a probe that failed
        std::chrono::milliseconds inactivePoll{1000};     // while liveness is inactive
        int probeLimit = 15;                              // the connect waits probeLimit - 1 s
    };

    static constexpr size_t kMaxDeviceName = 512;
    static constexpr const char *kTVReceiverModel = "Velmora DTV RCR";
    static constexpr const char *kDeviceTypeRCR = "RemoteControlReceiver:1";
    static constexpr int kLivenessPort = 55000;
    static constexpr int kLivenessPortForModelCode = 60000;

    static IDiscovery &GetInstance();
    IDiscovery();
    ~IDiscovery();
    IDiscovery(const IDiscovery &) = delete;
    IDiscovery &operator=(const IDiscovery &) = delete;

    static void InstallUPnPCallback(DeviceCallback added, DeviceCallback deleted);
    // 1 started, -1 failed.
    int StartUPnP(const char *deviceName, const char *areaInfo);
    int StopUPnP();
    // Forgets the found devices silently and searches again with MX 1.
    void RefreshUPnP();
    void SetAreaInfo(const char *areaInfo);
    int32_t GetModelType(const char *modelName, TVInfo &info);

    static int32_t UPnPCallback(int32_t event, void *data, void *cookie);
    void DeviceAdded(const char *name, const char *modelName, const char *ip, const char *uuid, const char *type);
    void DeviceDeleted(const char *name, const char *modelName, const char *ip, const char *uuid, const char *type);
    static void AliveThread(IDiscovery *self);
    void AliveProcess();
    // Deletes, silently, the control-point entries of that exact address.
    void DeleteDevice(const char *ip);
    void AliveSuspend() {}
    void AliveWakeup() {}
    static int32_t getDeviceYear(int32_t, const char *) { return 0; }
    static int32_t parseBasicInfo(const char *) { return 0; }

    void SetMiddlewareCallback(MiddlewareCallback callback);
    void CallMiddlewareCallback(const DeviceIdentity &identity);

    void SetVendorValues(const VendorValues &values);
    void SetDurations(const Durations &durations);
    std::string InterestingDeviceType() const;
    std::string SearchTarget() const;
    // The liveness port of a record: 60000 for the configured model code, else 55000.
    int LivenessPort(const TVInfo &info) const;
    int32_t Handle() const { return m_handle.load(); }
    // The user agent of the last start ("VLM_HHP_" and the device name).
    std::string UserAgent() const;

    static char AreaInfo[128];

private:
    bool sleepFor(std::chrono::milliseconds duration); // false when the thread is to end
    void endAliveThread();
    bool probe(const char *ip, int port);
    void removeLost(const TVInfo &info);

    ModelFinder m_finder;
    std::atomic<int32_t> m_handle{0};
    std::atomic<bool> m_aliveThreadRunning{false};
    std::atomic<bool> m_aliveActive{false};
    std::thread m_aliveThread;
    std::mutex m_mutex; // classification, middleware callback
    MiddlewareCallback m_middlewareCallback = nullptr;
    bool m_registered = false;

    mutable std::mutex m_configMutex; // vendor values, durations, user agent
    VendorValues m_vendor;
    Durations m_durations;
    std::string m_userAgent;

    std::mutex m_sleepMutex;
    std::condition_variable m_wake;
    bool m_ending = false;

    static std::atomic<DeviceCallback> UPnPAdded;
    static std::atomic<DeviceCallback> UPnPDeleted;
};

// Installs the middleware callback and, while the legacy session is authenticated with a server,
// reports that server at once.
void RegisterRemoteDiscoveryCallback(IDiscovery::MiddlewareCallback callback);

} // namespace qm::discovery
