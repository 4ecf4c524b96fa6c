#pragma once
// A control point put together by hand for the tests: queues, timer, control-point table and
// device list initialised, task flags cleared, control points registered straight into their
// slots, their callbacks recorded. Downloads, interface lists and job bodies can be replaced by
// fakes; everything is put back on tear-down.

#include "remote/discovery/UpnpCpInfo.h"
#include "remote/discovery/UpnpCpTask.h"
#include "remote/discovery/UpnpDeviceList.h"
#include "remote/discovery/UpnpHttpUtil.h"
#include "remote/discovery/UpnpMSearch.h"
#include "remote/discovery/UpnpMessageQueue.h"
#include "remote/discovery/UpnpNotifyListener.h"
#include "remote/discovery/UpnpTask.h"
#include "remote/discovery/UpnpTimer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace qm::test {

using namespace qm::discovery;

// One callback as a control point saw it.
struct CpEvent {
    int32_t handle;
    int32_t event;
    int32_t index = -1;
    int32_t reason = 0;
    cp_callback_info_t info{};
    std::string friendlyName; // of the entry at the index, read during the call
    bool present = false;     // the entry was still in the list during the call
};

class CpRecorder {
public:
    void add(const CpEvent &e)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back(e);
        m_cond.notify_all();
    }
    std::vector<CpEvent> events() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.clear();
    }
    // Waits until an event of that code (and index, when given) arrived; false after `ms`.
    bool waitFor(int32_t event, int ms, CpEvent *out = nullptr, int32_t index = -1)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const bool ok = m_cond.wait_for(lock, std::chrono::milliseconds(ms), [&] {
            for (const CpEvent &e : m_events)
                if (e.event == event && (index < 0 || e.index == index)) {
                    if (out)
                        *out = e;
                    return true;
                }
            return false;
        });
        return ok;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cond;
    std::vector<CpEvent> m_events;
};

// Cookie of a recorded control point.
struct CpCookie {
    CpRecorder *recorder;
    int32_t handle;
};

inline int32_t recordingCallback(int32_t event, void *data, void *cookie)
{
    auto *c = static_cast<CpCookie *>(cookie);
    CpEvent e{c->handle, event};
    if (event == UPNP_EVENT_DEVICE_ADDED && data) {
        e.index = std::atoi(static_cast<const char *>(data));
    } else if (event == UPNP_EVENT_DEVICE_REMOVED && data) {
        const auto *r = static_cast<const cp_device_removed_t *>(data);
        e.index = std::atoi(r->deviceIndex);
        e.reason = r->reason;
    } else if (event == UPNP_EVENT_DEVICE_CHANGED && data) {
        e.info = *static_cast<const cp_callback_info_t *>(data);
        e.index = e.info.deviceIndex;
        e.reason = e.info.reason;
    }
    if (e.index >= 0 && e.index < CP_MAX_DEVICES) {
        // As a query would: the list lock is free during callbacks.
        CPDEVICELIST_LOCK();
        e.present = CpDeviceList[e.index].Valid != 0;
        e.friendlyName = CpDeviceList[e.index].friendlyName;
        CPDEVICELIST_UNLOCK();
    }
    c->recorder->add(e);
    return 1;
}

// Canned descriptions by location, for the download that the device list calls.
struct FakeDownloads {
    struct Doc {
        std::string text;
        std::string localAddr = "192.0.2.1";
    };
    static std::mutex &mutex()
    {
        static std::mutex m;
        return m;
    }
    static std::map<std::string, Doc> &docs()
    {
        static std::map<std::string, Doc> d;
        return d;
    }
    static int &calls()
    {
        static int n = 0;
        return n;
    }
    static void set(const std::string &location, const std::string &text, const std::string &localAddr = "192.0.2.1")
    {
        std::lock_guard<std::mutex> lock(mutex());
        docs()[location] = Doc{text, localAddr};
    }
    static int download(const char *, const char *location, char **doc, char *localAddr, upnp_can_continue_fn, int)
    {
        std::lock_guard<std::mutex> lock(mutex());
        ++calls();
        auto it = docs().find(location ? location : "");
        if (it == docs().end())
            return -1;
        *doc = UPnP_strdup(it->second.text.c_str());
        if (localAddr)
            std::snprintf(localAddr, 16, "%s", it->second.localAddr.c_str());
        return *doc ? 1 : -1;
    }
};

// The interface list the stack sees while a test fixes it.
struct FakeInterfaces {
    static upnp_ip_addrs_t &list()
    {
        static upnp_ip_addrs_t l{};
        return l;
    }
    static void source(upnp_ip_addrs_t *out) { *out = list(); }
    static void set(std::initializer_list<std::pair<const char *, std::array<uint8_t, 6>>> entries)
    {
        upnp_ip_addrs_t l{};
        for (const auto &[ip, mac] : entries) {
            inet_pton(AF_INET, ip, &l.ip[l.count]);
            std::memcpy(l.mac[l.count], mac.data(), 6);
            ++l.count;
        }
        list() = l;
        upnp_ip_addrs_source = &FakeInterfaces::source;
    }
};

// A device description with the usual elements; `extra` goes inside the device element.
inline std::string description(const std::string &udn, const std::string &type = "urn:schemas-upnp-org:device:MediaServer:1",
                               const std::string &name = "Living Room", const std::string &extra = "")
{
    return "<?xml version=\"1.0\"?>\n<root xmlns=\"urn:schemas-upnp-org:device-1-0\">"
           "<specVersion><major>1</major><minor>0</minor></specVersion><device>"
           "<deviceType>" + type + "</deviceType><friendlyName>" + name + "</friendlyName>"
           "<manufacturer>Acme</manufacturer><modelName>Box</modelName><UDN>" + udn + "</UDN>" + extra +
           "<serviceList><service><serviceType>urn:schemas-upnp-org:service:ContentDirectory:1</serviceType>"
           "<serviceId>urn:upnp-org:serviceId:ContentDirectory</serviceId><controlURL>/ctl</controlURL>"
           "<eventSubURL>/evt</eventSubURL><SCPDURL>/cds.xml</SCPDURL></service></serviceList>"
           "</device></root>";
}

struct ControlPointTest : ::testing::Test {
    CpRecorder recorder;
    CpCookie cookies[UPNP_MAX_CP];

    // Task flags as a fresh process has them: none told to stop.
    static void resetTasks()
    {
        for (int32_t id = 0; id < UPNP_TASK_COUNT; ++id)
            ts_task_reset(id);
        for (int32_t h = 0; h < UPNP_MAX_CP; ++h)
            for (int32_t k = 0; k < CP_TASK_KIND_COUNT; ++k)
                ts_cp_task_reset(h, k);
    }

    void SetUp() override
    {
        resetTasks();
        upnp_msg_q_init();
        tm_initialize_timer();
        cpInfoInitialize();
        cpDescInitialize();
        {
            std::lock_guard<std::mutex> lock(FakeDownloads::mutex());
            FakeDownloads::docs().clear();
            FakeDownloads::calls() = 0;
        }
    }

    void TearDown() override
    {
        stopEverything();
        drainQueue();
        cpDescFinalize();
        cpInfoFinalize();
        tm_finalize_timer();
        upnp_msg_q_final();
        cp_download_description = UPnPDownloadXmlDoc2;
        cp_add_device_call = cpAddDevice;
        cp_delete_device_call = cpDeleteDevice;
        upnp_ip_addrs_source = nullptr;
        cp_msearch_max_delay = 3;
        upnp_durations.waitSliceUsec = 200000;
        upnp_durations.timerTickUsec = 1000000;
        upnp_durations.downloadReadWaitUsec = 5000000;
        upnp_durations.downloadTotalUsec = 30000000;
        upnp_durations.msearchSendGapUsec = 300000;
        upnp_durations.collectSecondUsec = 1000000;
        upnp_durations.failedDescriptionWaitSec = 60;
        ms_finalize_mt1900();
        // The stop left every task flag set, which would stop the socket waits of later suites.
        resetTasks();
    }

    // Registers a control point in the first free slot; its handle.
    int32_t registerCp(const char *interesting, bool extended = false, const char *searchTarget = nullptr,
                       const char *userAgent = nullptr)
    {
        CPINFO_LOCK();
        int32_t h = 0;
        while (h < UPNP_MAX_CP && CpInfo[h].cp_usage)
            ++h;
        if (h == UPNP_MAX_CP) {
            CPINFO_UNLOCK();
            return -1;
        }
        CpInfo_t &e = CpInfo[h];
        e.cp_usage = 1;
        e.callback = recordingCallback;
        cookies[h] = CpCookie{&recorder, h};
        e.cookie = &cookies[h];
        e.extendedEvents = extended ? 1 : 0;
        e.interestingTarget = interesting ? UPnP_strdup(interesting) : nullptr;
        e.searchTarget = searchTarget ? UPnP_strdup(searchTarget) : nullptr;
        e.userAgent = userAgent ? UPnP_strdup(userAgent) : nullptr;
        CPINFO_UNLOCK();
        for (int32_t k = 0; k < CP_TASK_KIND_COUNT; ++k)
            ts_cp_task_reset(h, k);
        return h;
    }

    // As the stack's stop does: every slot and task told to stop, then waited for.
    static bool stopEverything(int64_t usec = 10000000)
    {
        for (int32_t h = 0; h < UPNP_MAX_CP; ++h)
            for (int32_t k = 0; k < CP_TASK_KIND_COUNT; ++k)
                ts_cp_task_kill(h, k);
        for (int32_t id = 1; id < UPNP_TASK_COUNT; ++id)
            ts_task_kill(id);
        tm_timer_task_kill();
        bool ok = true;
        for (int32_t h = 0; h < UPNP_MAX_CP; ++h)
            for (int32_t k = 0; k < CP_TASK_KIND_COUNT; ++k)
                ok = ts_cp_task_join(h, k, usec) == 1 && ok;
        upnp_msg_t wake{};
        wake.type = UPNP_WAKEUP_TYPE;
        SendMessageToStack(cp_qid, &wake);
        for (int32_t id = UPNP_TASK_COUNT - 1; id >= 1; --id)
            ok = ts_task_join(id, usec) == 1 && ok;
        return ok;
    }

    // Every message posted so far, in order; what they own is freed unless `keep`.
    static std::vector<upnp_msg_t> drainQueue(bool keep = false)
    {
        constexpr int32_t kEnd = 9999;
        upnp_msg_t end{};
        end.type = kEnd;
        std::vector<upnp_msg_t> out;
        if (SendMessageToStack(cp_qid, &end) != 1)
            return out;
        for (;;) {
            upnp_msg_t m{};
            if (lmsgrcv(cp_qid, &m, int32_t(sizeof m), 0, 0) < 0 || m.type == kEnd)
                return out;
            out.push_back(m);
            if (!keep)
                cp_free_message(&out.back());
        }
    }
};

} // namespace qm::test
