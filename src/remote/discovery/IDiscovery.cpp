/*
 * Runs discovery from start to stop. StartUPnP registers with the control point and searches; add
 * and remove events reach UPnPCallback, which turns an index into texts, and DeviceAdded or
 * DeviceDeleted builds a TVInfo from them, updates the found list in IRemoteSetting and calls the
 * application. The liveness thread walks copies of that same list, and a device that fails its
 * probe goes through removeLost, which updates the list and calls the application itself, because
 * deletions made here are silent. m_configMutex guards the configured values, m_mutex the model
 * finder and m_sleepMutex the flag that ends the thread.
 */
#include "remote/discovery/IDiscovery.h"

#include "remote/discovery/IRemoteSetting.h"
#include "remote/discovery/UpnpCpApi.h"
#include "remote/discovery/UpnpSoap.h"
#include "remote/discovery/UpnpStack.h"
#include "remote/legacy/IRemoteCommunicator.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <vector>

namespace qm::discovery {

char IDiscovery::AreaInfo[128] = {};
// Atomic because the control point's threads and the liveness thread read these while the
// application may be installing others; null means nobody is told.
std::atomic<IDiscovery::DeviceCallback> IDiscovery::UPnPAdded{nullptr};
std::atomic<IDiscovery::DeviceCallback> IDiscovery::UPnPDeleted{nullptr};

namespace {

constexpr int kFirstSearchMx = 4;
constexpr int kLaterSearchMx = 1;
constexpr int kMaxIndexes = 40;

// A null text matches no prefix, so a type or model name that was never filled in needs no check
// by the caller.
bool beginsWith(const char *text, const char *prefix)
{
    return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The texts of one control-point entry, released with it.
struct DeviceTexts {
    // Each pointer starts null, so a text that a getter leaves unset reaches recordOf as absent
    // and is harmless to free.
    char *name = nullptr;
    char *modelName = nullptr;
    char *ip = nullptr;
    char *uuid = nullptr;
    char *type = nullptr;

    explicit DeviceTexts(int32_t index)
    {
        UPnP_CP_GetDeviceName(index, &name);
        UPnP_CP_GetDeviceModelName(index, &modelName);
        UPnP_CP_GetDeviceIPAddr(index, &ip);
        UPnP_CP_GetDeviceUUID(index, &uuid);
        UPnP_CP_GetDeviceType(index, &type);
    }
    ~DeviceTexts()
    {
        for (char *t : {name, modelName, ip, uuid, type})
            std::free(t);
    }
    // A copy would free the same five texts a second time.
    DeviceTexts(const DeviceTexts &) = delete;
    DeviceTexts &operator=(const DeviceTexts &) = delete;
};

// Index text of event 4 and 5, as decimal text; -1 when it is not one.
int32_t indexOf(const char *text)
{
    if (!text || !*text)
        return -1;
    char *end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // "12" gives 12, while "12a", "-3" and "100000" give -1; a number too long for strtol comes
    // back as its largest value and fails the range test too.
    return *end == '\0' && value >= 0 && value < 100000 ? int32_t(value) : -1;
}

// Deletes, silently, the control-point entries of type RemoteControlReceiver:1 that `matches` picks.
template <typename Pred>
void deleteReceivers(Pred matches)
{
    int32_t indexes[kMaxIndexes] = {};
    int32_t count = 0;
    if (UPnP_CP_GetCurrentCDLists(indexes, &count) != 1)
        return;
    for (int32_t i = 0; i < count && i < kMaxIndexes; ++i) {
        char *type = nullptr;
        UPnP_CP_GetDeviceType(indexes[i], &type);
        const bool receiver = beginsWith(type, IDiscovery::kDeviceTypeRCR);
        std::free(type);
        // The type is tested first, so `matches` is asked only about receivers and entries of
        // other types stay in the control point.
        if (receiver && matches(indexes[i]))
            UPnP_CP_DeleteDevice(indexes[i]);
    }
}

} // namespace

IDiscovery &IDiscovery::GetInstance()
{
    static IDiscovery instance;
    return instance;
}

IDiscovery::IDiscovery()
{
    // Made first, so that they outlive the engine and its thread at exit.
    IRemoteSetting::GetInstance();
    remote::IRemoteCommunicator::GetInstance();
    std::memset(AreaInfo, 0, sizeof AreaInfo);
}

IDiscovery::~IDiscovery()
{
    // The thread goes first because its passes still search with m_handle; the control point is
    // released after that, and only if StopUPnP has not already done it.
    endAliveThread();
    // No control-point thread may call into a destroyed engine.
    if (m_registered && UPnP_CP_UnRegisterCallback(m_handle.load()) == 1)
        UPnP_CleanUp();
}

void IDiscovery::InstallUPnPCallback(DeviceCallback added, DeviceCallback deleted)
{
    UPnPAdded = added;
    UPnPDeleted = deleted;
}

void IDiscovery::SetVendorValues(const VendorValues &values)
{
    {
        std::lock_guard lock(m_configMutex);
        m_vendor = values;
    }
    // The finder belongs to m_mutex, the vendor values to m_configMutex. The two locks are taken
    // one after the other, never nested, so they cannot deadlock against each other.
    std::lock_guard lock(m_mutex);
    m_finder.SetFallbackNames(values.fallbackNames);
}

void IDiscovery::SetDurations(const Durations &durations)
{
    std::lock_guard lock(m_configMutex);
    m_durations = durations;
}

std::string IDiscovery::InterestingDeviceType() const
{
    std::lock_guard lock(m_configMutex);
    return "urn:" + m_vendor.urnDomain + ":device:RemoteControlReceiver";
}

std::string IDiscovery::SearchTarget() const
{
    return InterestingDeviceType() + ":1";
}

std::string IDiscovery::UserAgent() const
{
    std::lock_guard lock(m_configMutex);
    return m_userAgent;
}

int IDiscovery::LivenessPort(const TVInfo &info) const
{
    std::lock_guard lock(m_configMutex);
    const std::string &code = m_vendor.port60000ModelCode;
    // A prefix test: with the code "AB1234", the model "AB1234X" is probed on 60000 and "AB9" on
    // 55000. The empty code is ruled out first because comparing zero characters would match every
    // model.
    return !code.empty() && std::strncmp(info.modelName, code.c_str(), code.size()) == 0 ? kLivenessPortForModelCode
                                                                                         : kLivenessPort;
}

int IDiscovery::StartUPnP(const char *deviceName, const char *areaInfo)
{
    m_aliveActive = true;
    // Applied before the device name is checked, so the new area stays in force even when the
    // start then fails.
    SetAreaInfo(areaInfo);
    if (!deviceName || std::strlen(deviceName) > kMaxDeviceName)
        return -1;
    {
        std::lock_guard lock(m_configMutex);
        cpSetPcMediaServerIdentity(m_vendor.pcMediaServerModelName.c_str(),
                                   m_vendor.pcMediaServerCapabilityMarker.c_str());
    }
    if (UPnP_StartUp() != 1)
        return -1;
    // Large enough for the longest accepted name: 8 characters of prefix, 512 of name and the
    // terminator make 521.
    char userAgent[1024] = {};
    std::snprintf(userAgent, sizeof userAgent, "VLM_HHP_%s", deviceName);
    {
        std::lock_guard lock(m_configMutex);
        m_userAgent = userAgent;
    }
    const std::string interesting = InterestingDeviceType();
    int32_t handle = 0;
    // Registers for the type without its version, while the search target set below ends in ":1".
    // `this` comes back as the cookie of UPnPCallback.
    if (UPnP_CP_RegisterCallback(&IDiscovery::UPnPCallback, interesting.c_str(), userAgent, 0, this, &handle) != 1)
        return -1;
    m_handle = handle;
    m_registered = true;
    UPnP_CP_SetSearchTarget(handle, SearchTarget().c_str());
    // A failed first search undoes the registration and the start-up, so the caller gets -1 with
    // nothing left registered.
    if (UPnP_CP_MSearch(handle, kFirstSearchMx, 0) != 1) {
        UPnP_CP_UnRegisterCallback(handle);
        m_registered = false;
        UPnP_CleanUp();
        return -1;
    }
    // The exchange lets one start create the thread. A second start while it runs must not assign
    // to m_aliveThread, since assigning over a joinable std::thread terminates the program.
    if (!m_aliveThreadRunning.exchange(true))
        m_aliveThread = std::thread(&IDiscovery::AliveThread, this);
    return 1;
}

// The liveness thread ends with the search (a later start makes a new one), so that a stopped
// engine leaves no thread behind.
void IDiscovery::endAliveThread()
{
    {
        // Set under the mutex that sleepFor waits on, so the wake-up cannot fall between its test
        // and its wait. It is also set before m_aliveThreadRunning is cleared; AliveProcess relies
        // on that order when a probe is cut short.
        std::lock_guard lock(m_sleepMutex);
        m_ending = true;
    }
    m_aliveThreadRunning = false;
    m_aliveActive = false;
    m_wake.notify_all();
    if (m_aliveThread.joinable()) {
        // removeLost runs the application's callback on the liveness thread, and that callback may
        // call StopUPnP; a thread cannot join itself.
        if (m_aliveThread.get_id() == std::this_thread::get_id())
            m_aliveThread.detach(); // called from its own work: it returns once this call is done
        else
            m_aliveThread.join();
    }
    // Cleared for the next start; left true, sleepFor would return false at once and the new
    // thread would end at its first pause.
    std::lock_guard lock(m_sleepMutex);
    m_ending = false;
}

int IDiscovery::StopUPnP()
{
    // Ended even when nothing is registered and the result is -1. If unregistering fails,
    // m_registered stays true and the destructor tries again.
    endAliveThread();
    // Never another program part's control point in the slot of a handle we do not hold.
    if (!m_registered || UPnP_CP_UnRegisterCallback(m_handle.load()) != 1)
        return -1;
    m_registered = false;
    UPnP_CleanUp();
    return 1;
}

void IDiscovery::RefreshUPnP()
{
    // Both lists are emptied before the search goes out; clearing them afterwards could wipe out a
    // device that had already answered. The application's deleted callback is not run.
    deleteReceivers([](int32_t) { return true; });
    IRemoteSetting::GetInstance().ClearFindTV();
    UPnP_CP_MSearch(m_handle.load(), kLaterSearchMx, 0);
}

void IDiscovery::SetAreaInfo(const char *areaInfo)
{
    if (!areaInfo)
        return;
    std::memset(AreaInfo, 0, sizeof AreaInfo);
    std::strncpy(AreaInfo, areaInfo, sizeof AreaInfo - 1);
    {
        // Held for this one call only: GetModelType below locks the same mutex, which is not
        // recursive.
        std::lock_guard lock(m_mutex);
        m_finder.SetAreaInfo(AreaInfo);
    }
    TVInfo &server = IRemoteSetting::GetInstance().GetServer();
    // The current server is classified again because the finder now has another area. The name is
    // copied out, and ended by force, since GetModelType replaces the whole server record.
    char modelName[128];
    std::memcpy(modelName, server.modelName, sizeof modelName);
    modelName[sizeof modelName - 1] = '\0';
    server.modelType = GetModelType(modelName, server);
}

int32_t IDiscovery::GetModelType(const char *modelName, TVInfo &info)
{
    std::lock_guard lock(m_mutex);
    // The model file is read at the first classification, under the name the settings hold at that
    // moment, so InitSetting has to run before then.
    if (!m_finder.IsFileLoad())
        m_finder.LoadData(IRemoteSetting::GetInstance().GetModelInfoFileName());
    TVInfo found = m_finder.FindModelType(modelName ? modelName : "");
    // The finder returns a whole record. The five texts that describe the actual device are put
    // back into it before it replaces `info`, so classification changes only the other fields.
    std::memcpy(found.name, info.name, sizeof found.name);
    std::memcpy(found.modelName, info.modelName, sizeof found.modelName);
    std::memcpy(found.ip, info.ip, sizeof found.ip);
    std::memcpy(found.uuid, info.uuid, sizeof found.uuid);
    std::memcpy(found.upnpDeviceType, info.upnpDeviceType, sizeof found.upnpDeviceType);
    info = found;
    return info.modelType;
}

int32_t IDiscovery::UPnPCallback(int32_t event, void *data, void *cookie)
{
    IDiscovery &self = cookie ? *static_cast<IDiscovery *>(cookie) : GetInstance();
    if (!data)
        return 1;
    // The two events carry different data: an added device comes as the index text itself, a
    // removed one as a structure that holds it. Any other event keeps -1 and is acknowledged with
    // 1.
    int32_t index = -1;
    if (event == UPNP_EVENT_DEVICE_ADDED)
        index = indexOf(static_cast<const char *>(data));
    else if (event == UPNP_EVENT_DEVICE_REMOVED)
        index = indexOf(static_cast<const cp_device_removed_t *>(data)->deviceIndex);
    if (index < 0)
        return 1;
    DeviceTexts texts(index);
    if (event == UPNP_EVENT_DEVICE_ADDED)
        self.DeviceAdded(texts.name, texts.modelName, texts.ip, texts.uuid, texts.type);
    else
        self.DeviceDeleted(texts.name, texts.modelName, texts.ip, texts.uuid, texts.type);
    return 1;
}

namespace {

// The friendly name less its tag, as a device is added: "[LFD]", "[MON]" and any tag closing at
// the fifth character lose five characters, another leading "[" four.
const char *addedName(const char *name)
{
    const size_t length = std::strlen(name);
    // "[LFD]Hall" and "[ABC]Hall" both become "Hall", and so does "[TV]Hall" by the four-character
    // rule below. The length is tested before name[4] is read, and a name as short as "[A" becomes
    // empty.
    if (beginsWith(name, "[LFD]") || beginsWith(name, "[MON]") || (length >= 5 && name[4] == ']'))
        return name + 5;
    return name[0] == '[' ? name + std::min<size_t>(4, length) : name;
}

// As a device is removed: only the four-character rule (the match is by address and identity).
const char *removedName(const char *name)
{
    // "[LFD]Hall" becomes "]Hall" here but "Hall" when added, so the application should not pair
    // the two reports by name.
    return name[0] == '[' ? name + std::min<size_t>(4, std::strlen(name)) : name;
}

// A zeroed record filled with the reported texts; false when a name, model name, address or
// identity is absent. The TV receiver keeps its friendly name in both name fields.
bool recordOf(TVInfo &info, const char *name, const char *modelName, const char *ip, const char *uuid,
              const char *type, const char *(*displayName)(const char *))
{
    info = TVInfo{};
    if (!name || !modelName || !ip || !uuid)
        return false;
    // For this model the friendly name also replaces the model name, so it is what GetModelType
    // later classifies, with any tag still on it.
    const bool receiver = beginsWith(modelName, IDiscovery::kTVReceiverModel);
    copyField(info.name, receiver ? name : displayName(name));
    copyField(info.modelName, receiver ? name : modelName);
    copyField(info.ip, ip);
    copyField(info.uuid, uuid);
    copyField(info.upnpDeviceType, type);
    return true;
}

} // namespace

void IDiscovery::DeviceAdded(const char *name, const char *modelName, const char *ip, const char *uuid,
                             const char *type)
{
    TVInfo info;
    if (!recordOf(info, name, modelName, ip, uuid, type, &addedName))
        return;
    // Classifies from a copy, because GetModelType overwrites the record that holds the name.
    char classified[128];
    std::memcpy(classified, info.modelName, sizeof classified);
    GetModelType(classified, info);
    if (info.deviceType == 1 && info.modelYear <= 2)
        copyField(info.name, info.modelName);
    // The list and the application see 15 in place of the finder's -1.
    if (info.modelType == -1)
        info.modelType = 15;
    // Listed before the callback runs, so a callback that reads the found list already sees the
    // device. The list has its own copy; what the callback changes in `info` does not reach it.
    IRemoteSetting::GetInstance().AddFindTV(info);
    // Loaded once, so that an InstallUPnPCallback on another thread cannot swap in null between
    // the test and the call.
    if (DeviceCallback added = UPnPAdded.load())
        added(info);
}

// The record is not classified here, so the application gets the texts but no model type or year.
void IDiscovery::DeviceDeleted(const char *name, const char *modelName, const char *ip, const char *uuid,
                               const char *type)
{
    TVInfo info;
    if (!recordOf(info, name, modelName, ip, uuid, type, &removedName))
        return;
    IRemoteSetting::GetInstance().DeleteFindTV(info);
    if (DeviceCallback deleted = UPnPDeleted.load())
        deleted(info);
}

void IDiscovery::DeleteDevice(const char *ip)
{
    if (!ip)
        return;
    deleteReceivers([ip](int32_t index) {
        char *address = nullptr;
        UPnP_CP_GetDeviceIPAddr(index, &address);
        const bool same = address && std::strcmp(address, ip) == 0;
        std::free(address);
        return same;
    });
}

void IDiscovery::SetMiddlewareCallback(MiddlewareCallback callback)
{
    std::lock_guard lock(m_mutex);
    m_middlewareCallback = callback;
}

void IDiscovery::CallMiddlewareCallback(const DeviceIdentity &identity)
{
    std::lock_guard lock(m_mutex);
    // Runs with m_mutex held: the callback must not come back into SetMiddlewareCallback,
    // SetAreaInfo or GetModelType, which would wait for the same lock.
    if (m_middlewareCallback)
        m_middlewareCallback(identity);
}

void IDiscovery::AliveThread(IDiscovery *self)
{
    pthread_setname_np(pthread_self(), "qm-cp-alive");
    self->AliveProcess();
}

bool IDiscovery::sleepFor(std::chrono::milliseconds duration)
{
    std::unique_lock lock(m_sleepMutex);
    // The predicate covers spurious wake-ups and an end requested before the wait began.
    m_wake.wait_for(lock, duration, [this] { return m_ending; });
    return !m_ending;
}

// A bounded non-blocking connect, waited for in short slices so that the engine's end need not
// wait for a probe of a dead device.
bool IDiscovery::probe(const char *ip, int port)
{
    int limit;
    {
        std::lock_guard lock(m_configMutex);
        limit = m_durations.probeLimit;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    // A limit of 0 or less, or a text that is not a dotted IPv4 address, counts as a failed probe,
    // and AliveProcess then removes the device.
    if (limit <= 0 || inet_pton(AF_INET, ip, &address.sin_addr) != 1)
        return false;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool connected = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    if (!connected && errno == EINPROGRESS) {
        // The default limit of 15 waits up to 14 seconds; a limit of 1 gives no time to a connect
        // still in progress.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limit - 1);
        while (m_aliveThreadRunning.load()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            pollfd p{fd, POLLOUT, 0};
            // Slices of at most 200 ms bound how long the end of the engine waits here. An
            // interrupted poll goes round again with the remaining time worked out anew.
            const int ready = ::poll(&p, 1, int(std::min<int64_t>(left.count(), 200)));
            if (ready < 0 && errno != EINTR)
                break;
            if (ready > 0) {
                // A refused connect also makes the socket ready, so only SO_ERROR tells success
                // from failure.
                int error = 0;
                socklen_t size = sizeof error;
                connected = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
                break;
            }
        }
    }
    ::close(fd);
    return connected;
}

void IDiscovery::removeLost(const TVInfo &info)
{
    const TVInfo &server = IRemoteSetting::GetInstance().GetServer();
    // The legacy session is dropped first if the lost device is the one it is set to.
    if (std::strncmp(server.ip, info.ip, sizeof info.ip) == 0)
        remote::IRemoteCommunicator::GetInstance().DisconnectToServer();
    DeleteDevice(info.ip);
    IRemoteSetting::GetInstance().DeleteFindTV(info);
    // The callback takes a changeable record, and `info` is const.
    TVInfo copy = info;
    if (DeviceCallback deleted = UPnPDeleted.load())
        deleted(copy);
}

void IDiscovery::AliveProcess()
{
    while (m_aliveThreadRunning.load()) {
        Durations durations;
        {
            std::lock_guard lock(m_configMutex);
            durations = m_durations;
        }
        if (!m_aliveActive.load()) {
            if (!sleepFor(durations.inactivePoll))
                return;
            continue;
        }
        // A copy of the list, so no lock is held through the slow probes and removeLost can erase
        // entries while the loop runs.
        const std::vector<TVInfo> found = IRemoteSetting::GetInstance().GetFindTv();
        for (const TVInfo &info : found) {
            if (!m_aliveThreadRunning.load())
                return;
            char ip[128];
            std::memcpy(ip, info.ip, sizeof ip);
            ip[sizeof ip - 1] = '\0';
            if (probe(ip, LivenessPort(info)))
                continue;
            // A probe cut short by endAliveThread also reports failure, but m_ending is already
            // set by then, so this returns false and the device is kept. With the defaults each
            // dead device costs up to 14 + 1 seconds, so three can delay the search below by 45.
            if (!sleepFor(durations.failedProbePause))
                return;
            removeLost(info);
        }
        // Searches again after each pass, so that a device removed by mistake or switched on later
        // can be found.
        UPnP_CP_MSearch(m_handle.load(), kLaterSearchMx, 0);
        if (!sleepFor(durations.aliveInterval))
            return;
    }
}

void RegisterRemoteDiscoveryCallback(IDiscovery::MiddlewareCallback callback)
{
    IDiscovery &engine = IDiscovery::GetInstance();
    engine.SetMiddlewareCallback(callback);
    IRemoteSetting &settings = IRemoteSetting::GetInstance();
    const TVInfo &server = settings.GetServer();
    // Without an authenticated session, or with a server that has no identity, the callback is
    // installed but not called.
    if (!settings.IsAuthenticated() || !server.uuid[0])
        return;
    DeviceIdentity identity{};
    copyField(identity.uuid, server.uuid);
    copyField(identity.upnpDeviceType, server.upnpDeviceType);
    copyField(identity.name, server.name);
    copyField(identity.ip, server.ip);
    engine.CallMiddlewareCallback(identity);
}

} // namespace qm::discovery
