/*
 * Runs the real control point inside a gtest fixture and turns its callbacks into records that a
 * test can wait for. The fixture passes the address of its recorder to the stack as the cookie;
 * the static callback casts it back, copies what the event carries into a record and appends it
 * under a mutex, while the test thread blocks until the wanted record is there. There is no SetUp,
 * so a test starts the stack itself, fills a device slot and later reads timers and subscriptions
 * back. Settings and task states are process-wide, which is why the teardown puts them back.
 */
#pragma once
// The whole control point started as a program starts it (environment, one registered handle),
// with a device put straight into the device list, and every action, subscription and event
// callback recorded. For the SOAP and GENA clients against a fake device or minidlna.

#include "remote/discovery/UpnpCpApi.h"
#include "remote/discovery/UpnpCpInfo.h"
#include "remote/discovery/UpnpDeviceList.h"
#include "remote/discovery/UpnpGena.h"
#include "remote/discovery/UpnpSoap.h"
#include "remote/discovery/UpnpStack.h"
#include "remote/discovery/UpnpTask.h"
#include "remote/discovery/UpnpTimer.h"
#include "remote/discovery/UpnpWebServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace qm::test {

using namespace qm::discovery;

// One record type serves three event kinds. Fields that an event does not fill keep their
// defaults, so a device of -1 means "not given" while 0 is a real index. The strings are copies
// and stay readable after the callback has returned.
struct CpCall {
    int32_t event = -1;
    // event 0
    int32_t actionId = 0;
    int32_t status = 0;
    std::string controlURL, actionName, answerName, answerXml;
    // events 1 and 2
    int32_t device = -1, service = -1, type = 0, success = -1;
    // Empty both for a notification without a body and for the other event kinds, so check the
    // event number first.
    std::string body;
};

class CpCalls {
public:
    // The cookie must point to a live CpCalls. An event with null data or an unknown number is
    // still recorded, with only its number set.
    static int32_t callback(int32_t event, void *data, void *cookie)
    {
        auto *self = static_cast<CpCalls *>(cookie);
        CpCall c;
        c.event = event;
        if (event == UPNP_EVENT_ACTION_COMPLETE && data) {
            const auto *r = static_cast<const control_Result *>(data);
            c.actionId = r->actionId;
            c.status = r->status;
            // The marker keeps a missing pointer apart from an empty string.
            c.controlURL = r->controlURL ? r->controlURL : "(null)";
            c.actionName = r->actionName ? r->actionName : "(null)";
            if (r->answer) {
                c.answerName = r->answer->nodeName ? r->answer->nodeName : "";
                // An answer that does not fit into these 262144 bytes makes the serialiser fail
                // and leaves answerXml empty, while answerName is still set.
                std::vector<char> xml(262144);
                if (MakeXmlDataFromDomTree(r->answer, xml.data(), int32_t(xml.size())) == 1)
                    c.answerXml = xml.data();
            }
        } else if (event == UPNP_EVENT_SUBSCRIPTION_COMPLETE && data) {
            auto *r = static_cast<cp_subscribe_result_t *>(data);
            c.device = r->deviceIndex;
            c.type = r->type;
            c.success = r->success;
            std::free(r); // the receiver owns it
        } else if (event == UPNP_EVENT_NOTIFICATION && data) {
            const auto *e = static_cast<const cp_event_t *>(data);
            c.device = e->deviceIndex;
            c.service = e->serviceIndex;
            c.body = e->body ? e->body : "";
        }
        // The lock is taken only after the copying and serialising, so a slow answer does not hold
        // up a waiting test.
        std::lock_guard<std::mutex> lock(self->m_mutex);
        self->m_calls.push_back(c);
        self->m_cond.notify_all();
        return 1;
    }
    // The first call of that event after `skip` such calls; false after `ms`.
    bool waitFor(int32_t event, int ms, CpCall *out = nullptr, size_t skip = 0)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The predicate scans the list from its start each time, so a call recorded before the
        // wait began also counts.
        return m_cond.wait_for(lock, std::chrono::milliseconds(ms), [&] {
            size_t seen = 0;
            // With skip 1 and two matching records, the first compares 0 with 1 and raises seen to
            // 1; the second then compares equal and is returned.
            for (const CpCall &c : m_calls)
                if (c.event == event && seen++ == skip) {
                    if (out)
                        *out = c;
                    return true;
                }
            return false;
        });
    }
    size_t count(int32_t event) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        size_t n = 0;
        for (const CpCall &c : m_calls)
            n += c.event == event;
        return n;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cond;
    std::vector<CpCall> m_calls;
};

class CpClientTest : public ::testing::Test {
protected:
    // `port` is DLNA_CP_PORT (0: no event server).
    void startStack(int port)
    {
        for (int32_t id = 0; id < UPNP_TASK_COUNT; ++id)
            ts_task_reset(id);
        // The last argument 1 overwrites a value that the environment already holds.
        setenv("DLNA_CP_PORT", std::to_string(port).c_str(), 1);
        // Microseconds: 50 ms slices and a 3 s join limit, against the 200 ms and 5 s that
        // TearDown restores.
        upnp_durations.waitSliceUsec = 50000;
        upnp_durations.stackJoinUsec = 3000000;
        // A failed ASSERT leaves only startStack, not the calling test, which goes on unless it
        // checks for a fatal failure.
        ASSERT_EQ(UPnP_StartUp(), 1);
        ASSERT_EQ(UPnP_CP_RegisterCallback(&CpCalls::callback, nullptr, "UA", 0, &calls, &handle), 1);
    }
    void TearDown() override
    {
        // Skips the shutdown for a test that never started the stack or whose start failed; the
        // resets below run in either case.
        if (upnp_lib_started()) {
            UPnP_CP_UnRegisterCallback(handle);
            // Repeats for as long as the clean-up returns 1 instead of assuming that one call is
            // enough.
            while (UPnP_CleanUp() == 1) {
            }
        }
        unsetenv("DLNA_CP_PORT");
        for (int32_t id = 0; id < UPNP_TASK_COUNT; ++id)
            ts_task_reset(id);
        for (int32_t h = 0; h < UPNP_MAX_CP; ++h)
            for (int32_t k = 0; k < CP_TASK_KIND_COUNT; ++k)
                ts_cp_task_reset(h, k);
        upnp_durations.waitSliceUsec = 200000;
        upnp_durations.stackJoinUsec = 5000000;
        // The fixture itself does not change the SOAP and GENA durations; they are restored for
        // tests that shorten them.
        soap_durations.secondUsec = 1000000;
        soap_durations.waitUsec = 1000000;
        gena_durations.answerWaitUsec = 3000000;
        gena_durations.pendRetryUsec = 100000;
        cpSetPcMediaServerIdentity("", "");
    }

    // A device at `index` with one service of that type, version and URLs.
    static void putDevice(int32_t index, const std::string &serviceType, int32_t version, const std::string &control,
                          const std::string &event = "", const char *model = "Box")
    {
        CPDEVICELIST_LOCK();
        Device_tag_t &d = CpDeviceList[index];
        // The old service array must go before the memset wipes the only pointer to it. Calling
        // putDevice twice for one index is therefore fine.
        std::free(d.services);
        std::memset(&d, 0, sizeof d);
        d.Valid = 1;
        std::snprintf(d.UDN, sizeof d.UDN, "uuid:fake-%d", index);
        std::snprintf(d.friendlyName, sizeof d.friendlyName, "Fake");
        std::snprintf(d.modelName, sizeof d.modelName, "%s", model);
        std::snprintf(d.location, sizeof d.location, "http://127.0.0.1/d.xml");
        d.numservice = 1;
        // It has to come from the malloc family because the next putDevice releases it with free;
        // calloc also leaves the subscription slots zeroed.
        d.services = static_cast<cp_service_t *>(std::calloc(1, sizeof(cp_service_t)));
        std::snprintf(d.services[0].serviceType, sizeof d.services[0].serviceType, "%s", serviceType.c_str());
        d.services[0].version = version;
        std::snprintf(d.services[0].controlURL, sizeof d.services[0].controlURL, "%s", control.c_str());
        std::snprintf(d.services[0].eventSubURL, sizeof d.services[0].eventSubURL, "%s", event.c_str());
        CPDEVICELIST_UNLOCK();
    }

    // Seconds until the renewal timer of that subscription fires; -1 when there is none.
    int32_t renewalIn(int32_t device, int32_t service) const
    {
        pthread_mutex_lock(&upnp_timer_mutex);
        int32_t total = 0, found = -1;
        // The list stores differences: deltas of 5, 3 and 10 mean that the third timer fires after
        // 18. Counting up to upnp_timer_count ends the walk even if the links formed a loop.
        for (int32_t i = curr_upnp_timer, n = 0; i >= 0 && n < upnp_timer_count; i = os_upnp_timer[i].next, ++n) {
            total += os_upnp_timer[i].delta;
            const upnp_msg_t &m = os_upnp_timer[i].msg;
            // The handle is compared too, so a renewal that belongs to another registered control
            // point does not match.
            if (m.type == UPNP_RENEW_TYPE && m.arg1 == handle && m.arg2 == device && m.arg3 == service) {
                found = total;
                break;
            }
        }
        pthread_mutex_unlock(&upnp_timer_mutex);
        return found;
    }

    // Returns a copy taken under the lock, or a zeroed one when the device has no services.
    // Neither service nor k is range-checked.
    cp_subscription_t slot(int32_t device, int32_t service, int32_t k = 0) const
    {
        CPDEVICELIST_LOCK();
        cp_subscription_t s = CpDeviceList[device].services ? CpDeviceList[device].services[service].subscriptions[k]
                                                            : cp_subscription_t{};
        CPDEVICELIST_UNLOCK();
        return s;
    }

    // The stack holds its address as the cookie, so it must outlive the registration; TearDown
    // unregisters before the members are destroyed.
    CpCalls calls;
    int32_t handle = -1;
};

} // namespace qm::test
