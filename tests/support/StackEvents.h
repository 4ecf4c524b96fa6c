#pragma once
// Records what the device stack hands to a control point's callback, for tests to wait on.
// One recorder at a time (the one a test made last).

#include "upnp/api/UpnpApi.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace qm::test {

struct StackEvent {
    Upnp_EventType type;
    void *cookie;
    DiscoveryRecord discovery;          // events 4, 5, 6
    SubscriptionResultRecord subscription; // events 10, 11, 12
    int errCode = 0;                    // events 1, 3
    std::string text;                   // event 1: the printed response; 3: the value; 9: SID and set
    int eventKey = -1;                  // event 9
};

class StackEvents {
public:
    // The callback for the client handle and for every queued call: it records into the
    // recorder of the running test, with the cookie as given (searches bring their own).
    static int callback(Upnp_EventType type, void *event, void *cookie)
    {
        if (StackEvents *events = instance().load())
            events->record(type, event, cookie);
        return 0;
    }
    // Tests finish the stack before their recorder goes.
    static std::atomic<StackEvents *> &instance()
    {
        static std::atomic<StackEvents *> current{nullptr};
        return current;
    }

    StackEvents() { instance() = this; }
    ~StackEvents() { instance() = nullptr; }

    // Every event so far, once pred holds for them or timeoutMs passed.
    std::vector<StackEvent> waitFor(const std::function<bool(const std::vector<StackEvent> &)> &pred,
                                    int timeoutMs = 30000)
    {
        std::unique_lock lock(mutex_);
        cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return pred(events_); });
        return events_;
    }
    // Every event of that type after quietMs without a new one of it (or timeoutMs).
    std::vector<StackEvent> ofType(Upnp_EventType type, size_t atLeast, int timeoutMs = 30000)
    {
        const auto all = waitFor(
            [&](const std::vector<StackEvent> &e) {
                size_t n = 0;
                for (const StackEvent &x : e)
                    n += x.type == type ? 1 : 0;
                return n >= atLeast;
            },
            timeoutMs);
        std::vector<StackEvent> out;
        for (const StackEvent &x : all)
            if (x.type == type)
                out.push_back(x);
        return out;
    }
    void clear()
    {
        std::lock_guard lock(mutex_);
        events_.clear();
    }

private:
    void record(Upnp_EventType type, void *event, void *cookie)
    {
        StackEvent e{type, cookie, {}, {}};
        switch (type) {
        case UPNP_DISCOVERY_ADVERTISEMENT_ALIVE:
        case UPNP_DISCOVERY_ADVERTISEMENT_GONE:
        case UPNP_DISCOVERY_SEARCH_RESULT:
            e.discovery = *static_cast<DiscoveryRecord *>(event);
            break;
        case UPNP_EVENT_RENEW_RESULT:
        case UPNP_EVENT_SUBSCRIBE_RESULT:
        case UPNP_EVENT_UNSUBSCRIBE_RESULT:
            e.subscription = *static_cast<SubscriptionResultRecord *>(event);
            break;
        case UPNP_CONTROL_ACTION_RESULT: {
            auto *r = static_cast<ActionResultRecord *>(event);
            e.errCode = r->ErrCode;
            if (r->ActionResult) {
                DOMString text = ixmlPrintNode(reinterpret_cast<IXML_Node *>(r->ActionResult));
                e.text = text ? text : "";
                ixmlFreeDOMString(text);
            }
            break;
        }
        case UPNP_CONTROL_GET_VAR_RESULT: {
            auto *r = static_cast<StateVarResultRecord *>(event);
            e.errCode = r->ErrCode;
            e.text = r->CurrentVal ? r->CurrentVal : "";
            break;
        }
        case UPNP_EVENT_NOTIFICATION: {
            auto *r = static_cast<EventNotificationRecord *>(event);
            e.eventKey = r->EventKey;
            DOMString text = ixmlPrintNode(reinterpret_cast<IXML_Node *>(r->ChangedVariables));
            e.text = std::string(r->Sid) + " " + (text ? text : "");
            ixmlFreeDOMString(text);
            break;
        }
        default:
            break;
        }
        std::lock_guard lock(mutex_);
        events_.push_back(e);
        cv_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<StackEvent> events_;
};

} // namespace qm::test
