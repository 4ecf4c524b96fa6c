/*
 * Serves the device side of UPnP eventing: it takes, renews and cancels subscriptions and delivers
 * property changes to subscribers as NOTIFY requests. Incoming requests enter through genaCallback
 * and change the subscription lists in the handle table under HandleLock, with the network answers
 * sent after the lock is released. Outgoing events are turned into one shared text, put into a
 * queue per SID and sent by one pool job per queue, which looks the subscription up again for each
 * event. A new subscription stays inactive until the application sends its initial event through
 * genaInitNotify or genaInitNotifyExt. A timer job that reschedules itself removes expired
 * subscriptions.
 */
#include "upnp/gena/Gena.h"
#include "upnp/api/UpnpErrors.h"
#include "upnp/api/UpnpGlobals.h"
#include "upnp/api/UpnpWebConfig.h"
#include "upnp/http/HttpMessage.h"
#include "upnp/soap/Soap.h"
#include "upnp/threadutil/UpnpClock.h"
#include "upnp/util/UpnpTools.h"
#include "upnp/uuid/Uuid.h"

#include <arpa/inet.h>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// Atomic because it can be replaced while request threads read it; null means no request is
// refused.
std::atomic<GenaSubscribeGate> gSubscribeGate{nullptr};

// One event as sent to every subscriber it was queued for.
struct EventTexts {
    int handle;
    // Together with the handle these find the service again at delivery time. No service pointer
    // is kept, since the service may be gone by then.
    std::string udn, serviceId;
    std::string headers;     // the event headers without SID and SEQ
    std::string propertySet; // the body
};

// The events waiting for one subscriber, sent one after the other so its SEQs arrive in order.
struct SubscriberQueue {
    // The texts are shared and const: notifyAll puts the same event into many queues without
    // copying it.
    std::deque<std::shared_ptr<const EventTexts>> events;
};
// Never held together with the handle-table lock: deliverQueue releases it before deliverOne, and
// queueEvent is called after HandleUnlock. Keep it so, or the two locks could deadlock.
std::mutex gQueueMutex;
std::map<std::string, SubscriberQueue> gQueues; // by SID; present while a delivery job runs for it

// Copies by length because the header value is a slice of the message, not a terminated string.
// The present flag tells a missing header from an empty one, which both give "".
std::string headerText(HttpMessage *msg, int id, bool *present)
{
    memptr value;
    *present = httpmsg_find_hdr(msg, id, &value) != nullptr;
    return *present ? std::string(value.buf, value.length) : std::string();
}

bool hasHeader(HttpMessage *msg, int id)
{
    return httpmsg_find_hdr(msg, id, nullptr) != nullptr;
}

// The peer's numeric address as text, in the form urlHost cuts out of a URL, so the two can be
// compared directly. IPv6 gets brackets because a URL writes it that way; an unknown family gives
// "".
std::string peerHost(const SocketInfo *info)
{
    char text[INET6_ADDRSTRLEN] = "";
    if (info->foreign_sockaddr.ss_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in *>(&info->foreign_sockaddr)->sin_addr, text,
                  sizeof(text));
        return text;
    }
    if (info->foreign_sockaddr.ss_family == AF_INET6) {
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6 *>(&info->foreign_sockaddr)->sin6_addr, text,
                  sizeof(text));
        return std::string("[") + text + "]";
    }
    return {};
}

// The host of an absolute http URL as written ("" when it has none).
std::string urlHost(const std::string &url)
{
    if (strncasecmp(url.c_str(), "http://", 7) != 0)
        return {};
    const size_t start = 7;
    size_t end;
    if (url.size() > start && url[start] == '[')
        end = url.find(']', start) == std::string::npos ? url.size() : url.find(']', start) + 1;
    else
        end = url.find_first_of(":/>", start);
    return url.substr(start, (end == std::string::npos ? url.size() : end) - start);
}

// The delivery URLs of a CALLBACK value: only absolute URLs naming the subscriber's own host.
// 0, 412 (none usable) or 500.
int deliveryUrls(const std::string &callback, const std::string &subscriber, URL_list *out)
{
    std::vector<std::string> urls;
    for (size_t i = callback.find('<'); i != std::string::npos && i + 1 < callback.size();
         i = callback.find('<', i + 1)) {
        const size_t close = callback.find('>', i + 1);
        const std::string url = callback.substr(i + 1, (close == std::string::npos ? callback.size() : close) - i - 1);
        // A plain text comparison with the peer's numeric address: a URL that uses a host name is
        // dropped, even if the name resolves to the same peer. An empty peer address matches
        // nothing.
        if (!subscriber.empty() && urlHost(url) == subscriber)
            urls.push_back(url);
    }
    std::string text;
    for (const std::string &u : urls)
        text += "<" + u + ">";
    out->URLs = strdup(text.c_str());
    // At least one element is asked for, because calloc of zero may return null, which the check
    // below would take for lack of memory.
    out->parsedURLs = static_cast<uri_type *>(calloc(urls.size() ? urls.size() : 1, sizeof(uri_type)));
    out->size = 0;
    if (!out->URLs || !out->parsedURLs) {
        free_URL_list(out);
        return 500;
    }
    // pos is the offset of the '<' of the current URL. With URLs of 20 and 30 characters the first
    // starts at 1, pos then becomes 22 and the second starts at 23.
    size_t pos = 0;
    for (const std::string &u : urls) {
        // Parsed from the kept copy and not from the local string, so that parts pointing into the
        // text stay valid after this function returns.
        const char *start = out->URLs + pos + 1;
        uri_type parsed;
        if (parse_uri(start, u.size(), &parsed) == HTTP_SUCCESS && parsed.type == ABSOLUTE &&
            parsed.hostport.text.size > 0)
            out->parsedURLs[out->size++] = parsed;
        // Advances for rejected URLs too, since their text stays in the list; only parsedURLs is
        // packed.
        pos += u.size() + 2;
    }
    if (out->size == 0) {
        free_URL_list(out);
        return 412;
    }
    return 0;
}

// TIMEOUT: "Second-N", "Second-infinite" (300), anything else or none the default; capped by the
// handle's maximum.
int grantedTimeout(HttpMessage *request, int handleMax)
{
    // Stays in force when the header is missing or gena_read_timeout rejects it, so a malformed
    // TIMEOUT does not fail the request.
    int timeout = GENA_DEFAULT_TIMEOUT;
    memptr value;
    int n = 0;
    if (httpmsg_find_hdr(request, HDR_TIMEOUT, &value) && gena_read_timeout(value.buf, value.length, &n))
        timeout = n < 0 ? GENA_INFINITE_TIMEOUT : n;
    // A maximum of -1 means no cap. With a maximum of 600, a request for 1800 gets 600 and one for
    // 120 keeps 120; a negative, unlimited value is cut to the maximum as well.
    if (handleMax != -1 && (timeout > handleMax || timeout < 0))
        timeout = handleMax;
    return timeout;
}

// Sends the 200 answer shared by new subscriptions and renewals, with the SID and the timeout
// really granted. Anything but 0 means the answer did not go out, and both callers then remove the
// subscription, as the subscriber cannot know its state.
int respond_ok(SocketInfo *info, int timeout, const char *sid, HttpMessage *request)
{
    int major = 1, minor = 1;
    http_CalcResponseVersion(request->major_version, request->minor_version, &major, &minor);
    const std::string timeoutLine =
        timeout < 0 ? std::string("TIMEOUT: Second-infinite\r\n") : "TIMEOUT: Second-" + std::to_string(timeout) + "\r\n";
    char *block = UpnpCustomHTTPHeadersCopy();
    membuffer buf;
    membuffer_init(&buf);
    int rc = http_MakeMessage(&buf, major, minor, "RDSsAXcsscsc", 200, "Content-Length: 0\r\n", block, "tarnivel",
                              "SID: ", sid, timeoutLine.c_str());
    free(block);
    if (rc != 0) {
        error_respond(info, 500, request);
        return UPNP_E_OUTOF_MEMORY;
    }
    int t = GENA_SOCKET_TIMEOUT;
    rc = http_SendMessage(info, &t, "b", buf.buf, buf.length);
    membuffer_destroy(&buf);
    return rc;
}

std::string agentOf(HttpMessage *request)
{
    bool present = false;
    return headerText(request, HDR_USER_AGENT, &present);
}

bool gateRefuses(SocketInfo *info, HttpMessage *request)
{
    // Loaded once into a local, so the pointer tested is the pointer called even if the gate is
    // changed in between.
    const GenaSubscribeGate gate = gSubscribeGate.load();
    return gate && !gate(info, agentOf(request).c_str());
}

// The path comes with its query and is copied by length, because the token points into the request
// without a terminator.
std::string requestPath(HttpMessage *request)
{
    return std::string(request->uri.pathquery.buff, request->uri.pathquery.size);
}

// The service at the event URL path of the requester's family, active; null otherwise.
// Expects the handle-table lock.
service_info *eventService(SocketInfo *info, const std::string &path, HandleInfo **handleOut)
{
    // The handle is chosen by the address family of the peer, so the same path may belong to
    // different devices for IPv4 and IPv6 requesters. The returned pointers are valid only while
    // the caller holds the lock.
    int handle = -1;
    HandleInfo *h = nullptr;
    if (GetDeviceHandleInfo(info->foreign_sockaddr.ss_family, &handle, &h) != HND_DEVICE)
        return nullptr;
    *handleOut = h;
    service_info *service = FindServiceEventURLPath(&h->ServiceTable, path.c_str());
    return service && service->active ? service : nullptr;
}

bool sameHost(const subscription *sub, const std::string &host)
{
    // The delivery URLs are kept as "<url><url>", all naming the subscriber's host.
    return sub->DeliveryURLs.size > 0 && sub->DeliveryURLs.URLs && urlHost(sub->DeliveryURLs.URLs + 1) == host;
}

int subscriptionsOf(service_info *service, const std::string &host)
{
    int n = 0;
    for (subscription *s = service->subscriptionList; s; s = s->next)
        n += sameHost(s, host) ? 1 : 0;
    return n;
}

// Whether the service takes one more subscription from host: while a limit is reached, the
// oldest subscription whose last event reached nobody goes (the host's own when its share is
// full). Expects the handle-table lock; expired subscriptions are gone already.
bool roomFor(const HandleInfo *h, service_info *service, const std::string &host)
{
    // Each pass either returns or removes one subscription, so the loop ends. It repeats because
    // one removal may not be enough, for instance when both limits are reached.
    for (;;) {
        // The fixed ceiling per service holds even when the handle sets no limit (-1).
        const bool serviceFull = (h->MaxSubscriptions != -1 && service->TotalSubscriptions >= h->MaxSubscriptions) ||
                                 service->TotalSubscriptions >= GENA_MAX_SUBSCRIPTIONS_PER_SERVICE;
        const bool hostFull = subscriptionsOf(service, host) >= GENA_MAX_SUBSCRIPTIONS_PER_CLIENT;
        if (!serviceFull && !hostFull)
            return true;
        const subscription *oldest = nullptr; // the list is newest first
        // The last match wins, and in a newest-first list that is the oldest. With A (0 failures),
        // B (2) and C (1) in list order, C is chosen; the number of failures does not matter
        // beyond being above 0.
        for (const subscription *s = service->subscriptionList; s; s = s->next)
            if (s->failedDeliveries > 0 && (!hostFull || sameHost(s, host)))
                oldest = s;
        // Nobody has failed, so working subscriptions stay and the new request is turned down.
        if (!oldest)
            return false;
        // Copied first, because the removal takes away the subscription that holds the text.
        const std::string sid = oldest->sid;
        RemoveSubscriptionSID(sid.c_str(), service);
    }
}

// Handles a SUBSCRIBE that carries NT. The checks run from cheap header tests to the table lookup,
// and the subscription is linked in only after everything that can refuse it has passed. Each
// early return after HandleLock must unlock before it answers, so that a slow peer cannot hold up
// the handle table.
void processSubscription(SocketInfo *info, HttpMessage *request)
{
    bool present = false;
    const std::string nt = headerText(request, HDR_NT, &present);
    // A different NT and an empty one both end here with 412.
    if (strcasecmp(nt.c_str(), "upnp:event") != 0) {
        error_respond(info, 412, request);
        return;
    }
    // NT asks for a new subscription and SID names an existing one; a request with both is
    // contradictory.
    if (hasHeader(request, HDR_SID)) {
        error_respond(info, 400, request);
        return;
    }
    if (gateRefuses(info, request)) {
        error_respond(info, 403, request);
        return;
    }
    const std::string path = requestPath(request);
    const std::string host = peerHost(info);
    HandleLock();
    int handle = -1;
    HandleInfo *h = nullptr;
    // Looked up here besides in eventService to tell the refusals apart, 500 without a device and
    // 404 without a service, and to keep the handle number for the clean-up after a failed answer.
    if (GetDeviceHandleInfo(info->foreign_sockaddr.ss_family, &handle, &h) != HND_DEVICE) {
        HandleUnlock();
        error_respond(info, 500, request);
        return;
    }
    service_info *service = eventService(info, path, &h);
    if (!service) {
        HandleUnlock();
        error_respond(info, 404, request);
        return;
    }
    const std::string callback = headerText(request, HDR_CALLBACK, &present);
    if (!present) {
        HandleUnlock();
        error_respond(info, 412, request);
        return;
    }
    auto *sub = static_cast<subscription *>(calloc(1, sizeof(subscription)));
    const int urlRc = sub ? deliveryUrls(callback, host, &sub->DeliveryURLs) : 500;
    if (urlRc != 0) {
        HandleUnlock();
        // Only the struct itself is freed, since deliveryUrls has already released its list when
        // it fails.
        free(sub);
        error_respond(info, urlRc, request);
        return;
    }
    // Expired subscriptions do not count against the limits; room is made only for a request
    // that is otherwise taken.
    for (subscription *s = GetFirstSubscription(service); s; s = GetNextSubscription(service, s)) {
    }
    if (!roomFor(h, service, host)) {
        HandleUnlock();
        freeSubscription(sub);
        free(sub);
        error_respond(info, 500, request);
        return;
    }
    const int timeout = grantedTimeout(request, h->MaxSubscriptionTimeOut);
    // An expireTime of 0 marks a subscription that never expires; gena_sweep_expired skips it.
    sub->expireTime = timeout < 0 ? 0 : UpnpClock_WallSeconds() + timeout;
    uuid_upnp uid;
    uuid_create(&uid);
    char text[UUID_TEXT_SIZE];
    uuid_unpack(&uid, text);
    snprintf(sub->sid, sizeof(sub->sid), "uuid:%s", text);
    // Inserted at the head, which keeps the list newest first as roomFor needs it. From calloc the
    // subscription is inactive and its event key is 0, so its first event carries SEQ 0.
    sub->next = service->subscriptionList;
    service->subscriptionList = sub;
    service->TotalSubscriptions++;
    // Everything needed after the unlock is copied now, since another thread may remove the
    // subscription or the service as soon as the lock is free.
    const std::string sid = sub->sid;
    const std::string serviceId = service->serviceId, udn = service->UDN;
    UpnpEventCallback fn = h->Callback;
    void *cookie = h->Cookie;
    HandleUnlock();

    // The answer goes out without the lock; a subscription whose answer failed is dropped again.
    if (respond_ok(info, timeout, sid.c_str(), request) != 0) {
        // Found again by handle, service id and UDN rather than through the old pointers, which
        // may no longer be valid.
        HandleLock();
        HandleInfo *again = nullptr;
        if (GetHandleInfo(handle, &again) == HND_DEVICE)
            if (service_info *s = FindServiceId(&again->ServiceTable, serviceId.c_str(), udn.c_str()))
                RemoveSubscriptionSID(sid.c_str(), s);
        HandleUnlock();
        return;
    }
    // The record points into local strings, so its ServiceId and UDN are valid only during the
    // callback.
    SubscriptionRequestRecord rec = {};
    rec.ServiceId = serviceId.c_str();
    rec.UDN = udn.c_str();
    snprintf(rec.Sid, sizeof(rec.Sid), "%s", sid.c_str());
    // Called without the lock because the application is expected to answer with the initial
    // event, and genaInitNotify takes the lock itself.
    fn(UPNP_EVENT_SUBSCRIPTION_REQUEST, &rec, cookie);
}

// The SID of a renewal or cancellation: 0, or the status that refuses it.
int requestSid(HttpMessage *request, std::string &sid)
{
    // CALLBACK and NT belong to a new subscription only; together with a renewal or cancellation
    // they make the request contradictory.
    if (hasHeader(request, HDR_CALLBACK) || hasHeader(request, HDR_NT))
        return 400;
    bool present = false;
    sid = headerText(request, HDR_SID, &present);
    // The SIDs made here have 41 characters: "uuid:" with 5 and the UUID text with 36. Anything
    // longer cannot be one of them.
    if (!present || sid.size() >= 42)
        return 412;
    return 0;
}

// Extends a subscription found by its SID on the requested event path. An unknown path and an
// unknown SID both give 412, which tells the subscriber to subscribe anew.
void processRenewal(SocketInfo *info, HttpMessage *request)
{
    std::string sid;
    if (const int status = requestSid(request, sid)) {
        error_respond(info, status, request);
        return;
    }
    if (gateRefuses(info, request)) {
        error_respond(info, 403, request);
        return;
    }
    const std::string path = requestPath(request);
    HandleLock();
    HandleInfo *h = nullptr;
    service_info *service = eventService(info, path, &h);
    subscription *sub = service ? GetSubscriptionSID(sid.c_str(), service) : nullptr;
    if (!sub) {
        HandleUnlock();
        error_respond(info, 412, request);
        return;
    }
    // Uses > and not >=, because the subscription being renewed is already counted. With a limit
    // of 5, a renewal among 5 passes; among 6 it is dropped and answered 500.
    if (h->MaxSubscriptions != -1 && service->TotalSubscriptions > h->MaxSubscriptions) {
        RemoveSubscriptionSID(sid.c_str(), service);
        HandleUnlock();
        error_respond(info, 500, request);
        return;
    }
    const int timeout = grantedTimeout(request, h->MaxSubscriptionTimeOut);
    sub->expireTime = timeout < 0 ? 0 : UpnpClock_WallSeconds() + timeout;
    const std::string serviceId = service->serviceId, udn = service->UDN;
    HandleUnlock();
    // As after a new subscription, a failed answer removes the entry, again looked up afresh under
    // the lock.
    if (respond_ok(info, timeout, sid.c_str(), request) != 0) {
        HandleLock();
        int handle = -1;
        HandleInfo *again = nullptr;
        if (GetDeviceHandleInfo(info->foreign_sockaddr.ss_family, &handle, &again) == HND_DEVICE)
            if (service_info *s = FindServiceId(&again->ServiceTable, serviceId.c_str(), udn.c_str()))
                RemoveSubscriptionSID(sid.c_str(), s);
        HandleUnlock();
    }
}

void processUnsubscribe(SocketInfo *info, HttpMessage *request)
{
    std::string sid;
    if (const int status = requestSid(request, sid)) {
        error_respond(info, status, request);
        return;
    }
    const std::string path = requestPath(request);
    HandleLock();
    HandleInfo *h = nullptr;
    service_info *service = eventService(info, path, &h);
    if (!service || !GetSubscriptionSID(sid.c_str(), service)) {
        HandleUnlock();
        error_respond(info, 412, request);
        return;
    }
    RemoveSubscriptionSID(sid.c_str(), service);
    HandleUnlock();
    // Despite its name, error_respond sends any status; here it confirms the cancellation.
    error_respond(info, 200, request);
}

// Sends one event to one subscriber and advances its key.
void deliverOne(const std::string &sid, const EventTexts &ev)
{
    subscription copy;
    HandleLock();
    HandleInfo *h = nullptr;
    service_info *service = GetHandleInfo(ev.handle, &h) == HND_DEVICE
                                ? FindServiceId(&h->ServiceTable, ev.serviceId.c_str(), ev.udn.c_str())
                                : nullptr;
    subscription *sub = service && service->active ? GetSubscriptionSID(sid.c_str(), service) : nullptr;
    const bool found = sub && copy_subscription(sub, &copy) == HTTP_SUCCESS;
    HandleUnlock();
    // The subscription ended while its event was queued, so the event is dropped quietly.
    if (!found)
        return;

    // SID and SEQ differ per subscriber, so they are added here to the headers that all
    // subscribers share.
    const std::string block =
        ev.headers + "SID: " + sid + "\r\nSEQ: " + std::to_string(copy.ToSendEventKey) + "\r\n\r\n";
    int status = -1;
    // The URLs are alternatives, tried in order until one gives an HTTP answer. Any status ends
    // the loop, an error status too; -1 remains when nobody answered.
    for (size_t i = 0; i < copy.DeliveryURLs.size && status < 0; ++i) {
        membuffer request;
        membuffer_init(&request);
        if (http_MakeMessage(&request, 1, 1, "qbbc", HTTPMETHOD_NOTIFY, &copy.DeliveryURLs.parsedURLs[i],
                             block.data(), block.size(), ev.propertySet.data(), ev.propertySet.size()) != 0)
            continue;
        HttpParser response;
        if (http_RequestAndResponse(&copy.DeliveryURLs.parsedURLs[i], request.buf, request.length,
                                    HTTPMETHOD_NOTIFY, GENA_SOCKET_TIMEOUT, &response) == 0)
            status = response.msg.status_code;
        httpmsg_destroy(&response.msg);
        membuffer_destroy(&request);
    }
    freeSubscription(&copy);

    HandleLock();
    h = nullptr;
    service = GetHandleInfo(ev.handle, &h) == HND_DEVICE
                  ? FindServiceId(&h->ServiceTable, ev.serviceId.c_str(), ev.udn.c_str())
                  : nullptr;
    sub = service ? GetSubscriptionSID(sid.c_str(), service) : nullptr;
    if (sub) {
        // The key advances even when nobody was reached, so the subscriber can see from the gap in
        // SEQ that it missed an event. After INT_MAX it goes on at 1, as 0 is kept for the initial
        // event.
        sub->ToSendEventKey = sub->ToSendEventKey == INT_MAX ? 1 : sub->ToSendEventKey + 1;
        // Counts failures in a row: any HTTP answer, even an error status, sets it back to 0. A
        // count above 0 also lets roomFor give the place to a new subscriber.
        sub->failedDeliveries = status < 0 ? sub->failedDeliveries + 1 : 0;
        // With 412 the subscriber says that it does not know this SID, so further events would be
        // pointless.
        if (status == 412 || sub->failedDeliveries >= GENA_MAX_FAILED_DELIVERIES)
            RemoveSubscriptionSID(sid.c_str(), service);
    }
    HandleUnlock();
}

// Delivery job of one subscriber: sends its queued events in order until none is left.
void *deliverQueue(void *arg)
{
    auto *sid = static_cast<std::string *>(arg);
    for (;;) {
        std::shared_ptr<const EventTexts> ev;
        {
            std::lock_guard lock(gQueueMutex);
            auto it = gQueues.find(*sid);
            // Finding the queue empty and erasing it happen under one lock. A concurrent
            // queueEvent therefore either adds its event before this check, and it is sent by this
            // job, or finds no entry and starts a new job; no event is left without a job.
            if (it == gQueues.end() || it->second.events.empty()) {
                if (it != gQueues.end())
                    gQueues.erase(it);
                break;
            }
            ev = it->second.events.front();
            it->second.events.pop_front();
        }
        deliverOne(*sid, *ev);
    }
    delete sid;
    return nullptr;
}

// The pool calls this instead of deliverQueue when it drops the job. The entry must go too,
// otherwise later events would be appended to a queue that no job empties.
void dropQueue(void *arg)
{
    auto *sid = static_cast<std::string *>(arg);
    {
        std::lock_guard lock(gQueueMutex);
        gQueues.erase(*sid);
    }
    delete sid;
}

// Queues the event for the subscriber, starting its delivery job when none runs.
int queueEvent(const std::string &sid, const std::shared_ptr<const EventTexts> &ev)
{
    {
        std::lock_guard lock(gQueueMutex);
        auto it = gQueues.find(sid);
        if (it != gQueues.end()) {
            it->second.events.push_back(ev);
            return 0;
        }
        // Creating the entry claims the delivery for this thread: others that come now only
        // append, so a SID never gets a second job that could send out of order.
        gQueues[sid].events.push_back(ev);
    }
    auto *arg = new (std::nothrow) std::string(sid);
    if (!arg) {
        std::lock_guard lock(gQueueMutex);
        gQueues.erase(sid);
        return UPNP_E_OUTOF_MEMORY;
    }
    ThreadPoolJob job;
    TPJobInit(&job, deliverQueue, arg);
    TPJobSetFreeFunction(&job, dropQueue);
    TPJobSetPriority(&job, MED_PRIORITY);
    // Called without gQueueMutex, because a refused job is released through dropQueue, which takes
    // that mutex and erases the queue. Nothing is left to undo here.
    const int rc = ThreadPoolAdd(&gSendThreadPool, &job, nullptr);
    return rc == 0 ? 0 : (rc == EOUTOFMEM ? UPNP_E_OUTOF_MEMORY : rc);
}

// Builds the part of an event that is equal for all subscribers. The strings are copied because
// delivery happens later, when the caller's pointers may be gone. Null means that the headers
// could not be allocated.
std::shared_ptr<EventTexts> makeEvent(int handle, const char *udn, const char *servId, const std::string &propertySet)
{
    char *headers = AllocGenaHeaders(propertySet.c_str());
    if (!headers)
        return nullptr;
    auto ev = std::make_shared<EventTexts>();
    ev->handle = handle;
    ev->udn = udn;
    ev->serviceId = servId;
    ev->headers = headers;
    ev->propertySet = propertySet;
    free(headers);
    return ev;
}

bool printPropertySet(IXML_Document *doc, std::string &out)
{
    DOMString text = ixmlPrintNode(reinterpret_cast<IXML_Node *>(doc));
    if (!text)
        return false;
    // Copied so that the printed text can be given back with ixmlFreeDOMString, its matching
    // release function; out is left untouched on failure.
    out = text;
    ixmlFreeDOMString(text);
    return true;
}

// The service (udn, service id) of a device handle, or null with *rc the refusal. Expects the
// handle-table lock.
service_info *deviceService(UpnpDevice_Handle device_handle, const char *UDN, const char *servId, int *rc)
{
    HandleInfo *h = nullptr;
    if (GetHandleInfo(device_handle, &h) != HND_DEVICE) {
        *rc = UPNP_E_INVALID_HANDLE;
        return nullptr;
    }
    service_info *service = FindServiceId(&h->ServiceTable, servId, UDN);
    if (!service)
        *rc = UPNP_E_INVALID_SERVICE;
    return service;
}

// Activates a new subscription and queues its initial event; a null propertySet activates it
// without sending anything.
int initNotify(UpnpDevice_Handle device_handle, const char *UDN, const char *servId, const std::string *propertySet,
               const char *sid)
{
    HandleLock();
    int rc = 0;
    service_info *service = deviceService(device_handle, UDN, servId, &rc);
    if (!service) {
        HandleUnlock();
        return rc;
    }
    subscription *sub = GetSubscriptionSID(sid, service);
    // The initial event is accepted once per subscription; a second call is refused as an invalid
    // SID.
    if (!sub || sub->active) {
        HandleUnlock();
        return UPNP_E_INVALID_SID;
    }
    sub->active = 1;
    const std::string sidText = sub->sid;
    HandleUnlock();
    if (!propertySet)
        return 0;
    auto ev = makeEvent(device_handle, UDN, servId, *propertySet);
    return ev ? queueEvent(sidText, ev) : UPNP_E_OUTOF_MEMORY;
}

int notifyAll(UpnpDevice_Handle device_handle, const char *UDN, const char *servId, const std::string &propertySet)
{
    auto ev = makeEvent(device_handle, UDN, servId, propertySet);
    if (!ev)
        return UPNP_E_OUTOF_MEMORY;
    // Only the SIDs are collected under the lock. The queueing follows after the unlock, and a
    // subscription that ends in between is sorted out by deliverOne.
    std::vector<std::string> sids;
    HandleLock();
    int rc = 0;
    service_info *service = deviceService(device_handle, UDN, servId, &rc);
    if (!service) {
        HandleUnlock();
        return rc;
    }
    for (subscription *s = GetFirstSubscription(service); s; s = GetNextSubscription(service, s))
        sids.emplace_back(s->sid);
    HandleUnlock();
    for (const std::string &sid : sids)
        if (const int queued = queueEvent(sid, ev))
            return queued;
    return 0;
}

std::atomic<bool> gSweepRunning{false};

void *sweepJob(void *)
{
    // Covers a stop that came while this run was waiting in the timer.
    if (!gSweepRunning)
        return nullptr;
    gena_sweep_expired();
    // Asked again because the sweep may have been stopped while it ran. Each run schedules just
    // the next one, so the interval counts from the end of a sweep and two runs of this chain
    // never overlap.
    if (gSweepRunning) {
        ThreadPoolJob job;
        TPJobInit(&job, sweepJob, nullptr);
        TPJobSetPriority(&job, LOW_PRIORITY);
        TimerThreadSchedule(&gTimerThread, GENA_SWEEP_INTERVAL, REL_SEC, &job, SHORT_TERM, nullptr);
    }
    return nullptr;
}

} // namespace

bool gena_read_timeout(const char *value, size_t length, int *seconds)
{
    // Copied by length since the value is not terminated; a null value becomes "" and is rejected
    // below.
    const std::string text(value ? value : "", value ? length : 0);
    // "Second-" has 7 characters, so at least one more must follow. "Second-300" leaves "300" and
    // gives 300; on false, seconds is not written.
    if (text.size() <= 7 || strncasecmp(text.c_str(), "Second-", 7) != 0)
        return false;
    const std::string rest = text.substr(7);
    if (strcasecmp(rest.c_str(), "infinite") == 0) {
        *seconds = -1;
        return true;
    }
    // Nine digits at most keep the number within an int: 999999999 fits, while ten digits could
    // overflow in atoi. Signs and blanks are rejected as non-digits.
    if (rest.size() > 9 || rest.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *seconds = atoi(rest.c_str());
    return true;
}

void gena_set_subscribe_gate(GenaSubscribeGate gate)
{
    gSubscribeGate = gate;
}

void error_respond(SocketInfo *info, int error_code, HttpMessage *hmsg)
{
    http_SendStatusResponse(info, error_code, hmsg->major_version, hmsg->minor_version);
}

// Writes one property element per name and value, both escaped so that markup characters in them
// cannot break the XML. On success the caller owns the text in out and releases it with free.
int GeneratePropertySet(const char **names, const char **values, int count, char **out)
{
    *out = nullptr;
    std::string text = "<e:propertyset xmlns:e=\"urn:schemas-upnp-org:event-1-0\">\n";
    for (int i = 0; i < count; ++i) {
        const std::string name = UpnpXmlEscape(names[i]);
        text += "<e:property>\n<" + name + ">" + UpnpXmlEscape(values[i]) + "</" + name + ">\n</e:property>\n";
    }
    text += "</e:propertyset>\n\n";
    *out = strdup(text.c_str());
    return *out ? 0 : UPNP_E_OUTOF_MEMORY;
}

// Leaves out SID and SEQ as well as the blank line that ends the headers; deliverOne adds them for
// each subscriber. The caller frees the result.
char *AllocGenaHeaders(const char *propertySet)
{
    const std::string headers = std::string(ContentTypeHeader) + "CONTENT-LENGTH: " +
                                std::to_string(strlen(propertySet) + 1) + "\r\nNT: upnp:event\r\n" +
                                "NTS: upnp:propchange\r\n";
    return strdup(headers.c_str());
}

void genaCallback(HttpParser *, HttpMessage *request, SocketInfo *info)
{
    switch (request->method) {
    case HTTPMETHOD_NOTIFY:
        gena_process_notification_event(info, request);
        break;
    case HTTPMETHOD_UNSUBSCRIBE:
        processUnsubscribe(info, request);
        break;
    case HTTPMETHOD_SUBSCRIBE:
        // NT decides between the two kinds of SUBSCRIBE. A request with CALLBACK but without NT
        // counts as a renewal and is then refused with 400 by requestSid.
        if (hasHeader(request, HDR_NT))
            processSubscription(info, request);
        else
            processRenewal(info, request);
        break;
    default:
        error_respond(info, 501, request);
        break;
    }
}

int genaInitNotify(UpnpDevice_Handle device_handle, const char *UDN, const char *servId, const char **VarNames,
                   const char **VarValues, int var_count, const char *sid)
{
    // Without variables the subscription is still activated, only no initial event goes out.
    if (var_count <= 0)
        return initNotify(device_handle, UDN, servId, nullptr, sid);
    char *text = nullptr;
    if (!VarNames || !VarValues || GeneratePropertySet(VarNames, VarValues, var_count, &text) != 0)
        return UPNP_E_OUTOF_MEMORY;
    const std::string propertySet = text;
    free(text);
    return initNotify(device_handle, UDN, servId, &propertySet, sid);
}

int genaInitNotifyExt(UpnpDevice_Handle device_handle, const char *UDN, const char *servId,
                      IXML_Document *PropSet, const char *sid)
{
    if (!PropSet)
        return initNotify(device_handle, UDN, servId, nullptr, sid);
    std::string propertySet;
    if (!printPropertySet(PropSet, propertySet))
        return UPNP_E_INVALID_PARAM;
    return initNotify(device_handle, UDN, servId, &propertySet, sid);
}

int genaNotifyAll(UpnpDevice_Handle device_handle, const char *UDN, const char *servId, const char **VarNames,
                  const char **VarValues, int var_count)
{
    char *text = nullptr;
    if (GeneratePropertySet(VarNames, VarValues, var_count, &text) != 0)
        return UPNP_E_OUTOF_MEMORY;
    const std::string propertySet = text;
    free(text);
    return notifyAll(device_handle, UDN, servId, propertySet);
}

int genaNotifyAllExt(UpnpDevice_Handle device_handle, const char *UDN, const char *servId, IXML_Document *PropSet)
{
    std::string propertySet;
    if (!printPropertySet(PropSet, propertySet))
        return UPNP_E_INVALID_PARAM;
    return notifyAll(device_handle, UDN, servId, propertySet);
}

// Empties the service table under the lock, since requests, deliveries and the sweep walk the same
// table. The handle itself is not released here.
int genaUnregisterDevice(UpnpDevice_Handle device_handle)
{
    HandleLock();
    HandleInfo *h = nullptr;
    if (GetHandleInfo(device_handle, &h) != HND_DEVICE) {
        HandleUnlock();
        return UPNP_E_INVALID_HANDLE;
    }
    freeServiceTable(&h->ServiceTable);
    HandleUnlock();
    return 0;
}

int gena_sweep_expired(void)
{
    int removed = 0;
    HandleLock();
    for (int i = 1; i < NUM_HANDLE; ++i) {
        HandleInfo *h = HandleTable[i];
        if (!h || h->HType != HND_DEVICE)
            continue;
        for (service_info *s = h->ServiceTable.serviceList; s; s = s->next) {
            const int before = s->TotalSubscriptions;
            const int64_t now = UpnpClock_WallSeconds();
            // link points at the pointer that leads to the current entry, so after a removal it
            // already leads to the next one and must not be advanced.
            for (subscription **link = &s->subscriptionList; *link;) {
                // An entry lives through its last second: with expireTime 100 it is still kept at
                // 100 and goes at 101.
                if ((*link)->expireTime != 0 && (*link)->expireTime < now) {
                    // Copied because the removal must not read the SID from the entry it is taking
                    // away.
                    const std::string sid = (*link)->sid;
                    RemoveSubscriptionSID(sid.c_str(), s);
                    continue; // *link is now the next one
                }
                link = &(*link)->next;
            }
            // Relies on RemoveSubscriptionSID lowering the service's count, which is compared
            // before and after the pass.
            removed += before - s->TotalSubscriptions;
        }
    }
    HandleUnlock();
    return removed;
}

void gena_start_sweep(void)
{
    // The exchange lets only the first of several callers schedule a job; later calls do nothing
    // while the sweep is on. The first sweep comes one interval after the start.
    if (gSweepRunning.exchange(true))
        return;
    ThreadPoolJob job;
    TPJobInit(&job, sweepJob, nullptr);
    TPJobSetPriority(&job, LOW_PRIORITY);
    TimerThreadSchedule(&gTimerThread, GENA_SWEEP_INTERVAL, REL_SEC, &job, SHORT_TERM, nullptr);
}

void gena_stop_sweep(void)
{
    // Only clears the flag: a sweep in progress finishes, and a job still in the timer returns at
    // once when it runs and schedules no other.
    gSweepRunning = false;
}
