/*
 * Runs the control-point end of GENA: it subscribes to a publisher's event URL, keeps the
 * subscription alive by timer, cancels it, and passes incoming NOTIFYs to the client's callback.
 * Each subscription sits in the client handle's ClientSubList under two SIDs, a local one handed
 * to the application and the publisher's own, which goes on the wire and is matched against
 * NOTIFYs. The handle-table lock guards that list and is released before network exchanges and
 * application callbacks, so code that resumes after an exchange looks the handle and subscription
 * up again. GlobalClientSubscribeMutex is taken before the handle lock and spans a whole new
 * subscription, which lets an early first event wait for it.
 */
#include "upnp/api/UpnpErrors.h"
#include "upnp/api/UpnpGlobals.h"
#include "upnp/gena/Gena.h"
#include "upnp/http/HttpMessage.h"
#include "upnp/soap/Soap.h"
#include "upnp/util/PeerXml.h"
#include "upnp/util/UpnpString.h"
#include "upnp/uuid/Uuid.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

// Copies the header value, because a memptr is only a pointer and length into the message. An
// absent header and an empty one both give an empty string, so callers that must tell them apart
// use *present.
std::string header(HttpMessage *msg, int id, bool *present)
{
    memptr value;
    *present = httpmsg_find_hdr(msg, id, &value) != nullptr;
    return *present ? std::string(value.buf, value.length) : std::string();
}

// Sends one request and fills in the response. A return of 0 means that an answer came back,
// whatever its status; the callers check for 200 themselves. extraLines holds complete header
// lines, joined by CRLF.
int requestAndResponse(const char *url, const std::string &extraLines, http_method_t method, HttpParser *response)
{
    uri_type dest;
    if (http_FixStrUrl(url, strlen(url), &dest) != 0)
        return UPNP_E_INVALID_URL;
    membuffer request;
    membuffer_init(&request);
    // When the message can't be built nothing is sent, so the else branch initializes the response
    // instead: callers destroy response.msg after a failure too.
    int rc = http_MakeMessage(&request, 1, 1, "qsc", method, &dest, extraLines.c_str());
    if (rc == 0)
        rc = http_RequestAndResponse(&dest, request.buf, request.length, method, GENA_SOCKET_TIMEOUT, response);
    else
        parser_response_init(response, method);
    membuffer_destroy(&request);
    return rc;
}

// Gives null for an unknown handle and for one that isn't a control point's. The caller holds the
// handle-table lock, and the pointer may be used only until that lock is released.
HandleInfo *clientHandle(UpnpClient_Handle client_handle)
{
    HandleInfo *h = nullptr;
    return GetHandleInfo(client_handle, &h) == HND_CLIENT ? h : nullptr;
}

// Finds a subscription by its local SID, not the publisher's. Running out of memory also gives
// null, so callers then treat the SID as unknown. Needs the handle-table lock, like the pointer it
// returns.
UpnpClientSubscription *clientSubscription(HandleInfo *h, const char *sid)
{
    UpnpString *s = UpnpString_new();
    if (!s)
        return nullptr;
    UpnpString_set_String(s, sid);
    UpnpClientSubscription *sub = GetClientSubClientSID(h->ClientSubList, s);
    UpnpString_delete(s);
    return sub;
}

void removeClientSubscription(HandleInfo *h, const char *sid)
{
    UpnpString *s = UpnpString_new();
    if (!s)
        return;
    UpnpString_set_String(s, sid);
    RemoveClientSubClientSID(&h->ClientSubList, s);
    UpnpString_delete(s);
}

// Declared ahead because the two functions form a cycle: ScheduleGenaAutoRenew hands autoRenew to
// the timer, and a successful renewal schedules the next one.
void *autoRenew(void *arg);

void freeRenewRecord(void *arg)
{
    free_upnp_timeout(static_cast<TimerEventRecord *>(arg));
}

// Schedules the renewal of a subscription AUTO_RENEW_TIME seconds before it lapses. Expects the
// handle-table lock.
int ScheduleGenaAutoRenew(int client_handle, int TimeOut, UpnpClientSubscription *sub)
{
    // An infinite subscription doesn't lapse, so it gets no timer and its RenewEventId stays -1.
    if (TimeOut == UPNP_INFINITE)
        return 0;
    auto *rec = static_cast<TimerEventRecord *>(calloc(1, sizeof(TimerEventRecord)));
    auto *result = static_cast<SubscriptionResultRecord *>(calloc(1, sizeof(SubscriptionResultRecord)));
    if (!rec || !result) {
        free(rec);
        free(result);
        return UPNP_E_OUTOF_MEMORY;
    }
    // The record carries copies of the SID and URL rather than the subscription pointer, since the
    // subscription may be removed before the timer fires. autoRenew finds it again by SID.
    snprintf(result->Sid, sizeof(result->Sid), "%s", UpnpClientSubscription_get_SID_cstr(sub));
    namecopy(result->PublisherUrl, UpnpClientSubscription_get_EventURL_cstr(sub));
    result->TimeOut = TimeOut;
    rec->handle = client_handle;
    rec->Event = result;
    ThreadPoolJob job;
    TPJobInit(&job, autoRenew, rec);
    TPJobSetFreeFunction(&job, freeRenewRecord);
    TPJobSetPriority(&job, MED_PRIORITY);
    // A grant of 1801 seconds is renewed after 1791, and one of 15 after 5. Grants of 11 seconds
    // or less would leave a delay of one second or below, so they are held at 1.
    const int delay = TimeOut - AUTO_RENEW_TIME > 1 ? TimeOut - AUTO_RENEW_TIME : 1;
    int id = -1;
    const int rc = TimerThreadSchedule(&gTimerThread, delay, REL_SEC, &job, SHORT_TERM, &id);
    if (rc == 0) {
        // The caller's handle lock is still held here, and autoRenew takes that lock first. Even a
        // job that fires at once therefore can't clear RenewEventId before it has been set.
        rec->eventId = id;
        UpnpClientSubscription_set_RenewEventId(sub, id);
    }
    return rc;
}

// Timer job that renews one subscription. It owns the record and frees it at the end, after the
// callback, so the application must copy whatever it wants to keep from the result.
void *autoRenew(void *arg)
{
    auto *rec = static_cast<TimerEventRecord *>(arg);
    auto *result = static_cast<SubscriptionResultRecord *>(rec->Event);
    // The pending renewal is this job: forget it before renewing, which would cancel it.
    HandleLock();
    if (HandleInfo *h = clientHandle(rec->handle))
        if (UpnpClientSubscription *sub = clientSubscription(h, result->Sid))
            UpnpClientSubscription_set_RenewEventId(sub, -1);
    HandleUnlock();
    int timeout = result->TimeOut;
    const int rc = genaRenewSubscription(rec->handle, result->Sid, &timeout);
    result->ErrCode = rc;
    // An invalid SID or handle means that the subscription or its client has gone, so there is
    // nothing to report. Other failures reach the application, which has to subscribe again if
    // genaRenewSubscription dropped the entry.
    if (rc != 0 && rc != UPNP_E_INVALID_SID && rc != UPNP_E_INVALID_HANDLE) {
        HandleLock();
        HandleInfo *h = clientHandle(rec->handle);
        // Callback and cookie are copied under the lock and used after it is released, so the
        // callback may call back into functions that take the handle lock.
        UpnpEventCallback fn = h ? h->Callback : nullptr;
        void *cookie = h ? h->Cookie : nullptr;
        HandleUnlock();
        if (fn)
            fn(UPNP_EVENT_AUTORENEW_FAILED, result, cookie);
    }
    free_upnp_timeout(rec);
    return nullptr;
}

} // namespace

// Checks the headers first, then the subscription, and parses the body last. A missing SID, a
// wrong NT or NTS value and an unknown subscription get 412; missing NT, NTS or SEQ headers and an
// unusable body get 400.
void gena_process_notification_event(SocketInfo *info, HttpMessage *event)
{
    bool present = false;
    const std::string sid = header(event, HDR_SID, &present);
    if (!present) {
        error_respond(info, 412, event);
        return;
    }
    memptr seqValue;
    // A missing SEQ becomes -1 and is refused below together with negative values.
    const int seq = httpmsg_find_hdr(event, HDR_SEQ, &seqValue) ? raw_to_int(&seqValue, 10) : -1;
    bool ntPresent = false, ntsPresent = false;
    const std::string nt = header(event, HDR_NT, &ntPresent);
    const std::string nts = header(event, HDR_NTS, &ntsPresent);
    if (seq < 0 || !ntPresent || !ntsPresent) {
        error_respond(info, 400, event);
        return;
    }
    if (nt != "upnp:event" || nts != "upnp:propchange") {
        error_respond(info, 412, event);
        return;
    }
    if (!has_xml_content_type(event) || !event->entity.buf || event->entity.length == 0) {
        error_respond(info, 400, event);
        return;
    }
    // The body is read only for a subscription of ours: reading costs far more than the look-up.
    token sidToken = {sid.data(), sid.size()};
    EventNotificationRecord rec = {};
    UpnpEventCallback fn = nullptr;
    void *cookie = nullptr;
    bool found = false;
    for (int attempt = 0; attempt < 2 && !found; ++attempt) {
        // A first event may overtake the answer to its SUBSCRIBE: wait for that exchange to end.
        if (attempt == 1) {
            // Only SEQ 0, the initial event, can arrive before its subscription has been stored. A
            // later number with an unknown SID is refused without waiting.
            if (seq != 0)
                break;
            // Locking and unlocking at once protects nothing; it only waits until a genaSubscribe
            // in progress has stored its entry. The handle lock must not be held here, because
            // genaSubscribe takes it while owning this mutex.
            pthread_mutex_lock(&GlobalClientSubscribeMutex);
            pthread_mutex_unlock(&GlobalClientSubscribeMutex);
        }
        HandleLock();
        int handle = -1;
        HandleInfo *h = nullptr;
        if (GetClientHandleInfo(&handle, &h) != HND_CLIENT) {
            HandleUnlock();
            break;
        }
        if (UpnpClientSubscription *sub = GetClientSubActualSID(h->ClientSubList, &sidToken)) {
            // The event names the publisher's SID, but the application knows only the local one,
            // so that is what the record carries.
            snprintf(rec.Sid, sizeof(rec.Sid), "%s", UpnpClientSubscription_get_SID_cstr(sub));
            fn = h->Callback;
            cookie = h->Cookie;
            found = true;
        }
        HandleUnlock();
    }
    if (!found) {
        error_respond(info, 412, event);
        return;
    }
    const std::string body(event->entity.buf, event->entity.length);
    IXML_Document *changed = nullptr;
    // The depth is measured on the raw text before the parser sees it, so a body nested beyond the
    // limit is refused without a document being built.
    if (soap_element_depth(body.data(), body.size(), SOAP_MAX_ELEMENT_DEPTH) > SOAP_MAX_ELEMENT_DEPTH ||
        UpnpParseXml(body.c_str(), &changed) != IXML_SUCCESS) {
        error_respond(info, 400, event);
        return;
    }
    // The publisher gets its answer before the callback runs, so a slow application doesn't keep
    // it waiting. The document is freed right after the callback, which must not hold on to it.
    error_respond(info, 200, event);
    rec.EventKey = seq;
    rec.ChangedVariables = changed;
    fn(UPNP_EVENT_NOTIFICATION, &rec, cookie);
    ixmlDocument_free(changed);
}

int gena_subscribe(const char *url, int *timeout, const char *renewal_sid, char **sid)
{
    *sid = nullptr;
    // Negative requests mean infinite, and short ones are raised to the minimum: 5 becomes 15,
    // while 1801 is sent as it is.
    const int wanted = *timeout < 0 ? -1 : (*timeout < CP_MINIMUM_SUBSCRIPTION_TIME ? CP_MINIMUM_SUBSCRIPTION_TIME
                                                                                    : *timeout);
    const std::string timeoutLine =
        wanted < 0 ? std::string("TIMEOUT: Second-infinite\r\n") : "TIMEOUT: Second-" + std::to_string(wanted) + "\r\n";
    std::string lines;
    // A renewal identifies itself by SID alone. CALLBACK and NT belong to a new subscription, and
    // the GENA protocol doesn't allow them alongside a SID.
    if (renewal_sid)
        lines = std::string("SID: ") + renewal_sid + "\r\n" + timeoutLine;
    else
        lines = std::string("CALLBACK: <http://") + gIF_IPV4 + ":" + std::to_string(LOCAL_PORT_V4) +
                "/>\r\nNT: upnp:event\r\n" + timeoutLine;
    HttpParser response;
    int rc = requestAndResponse(url, lines, HTTPMETHOD_SUBSCRIBE, &response);
    if (rc == 0 && response.msg.status_code != 200)
        rc = UPNP_E_SUBSCRIBE_UNACCEPTED;
    if (rc == 0) {
        bool sidPresent = false, timeoutPresent = false;
        const std::string newSid = header(&response.msg, HDR_SID, &sidPresent);
        const std::string granted = header(&response.msg, HDR_TIMEOUT, &timeoutPresent);
        // Both headers are required even with status 200: without the SID the subscription
        // couldn't be renewed or matched to events, and without the time-out its renewal couldn't
        // be scheduled. On success *timeout changes from the wanted to the granted value.
        if (!sidPresent || !timeoutPresent || !gena_read_timeout(granted.data(), granted.size(), timeout))
            rc = UPNP_E_BAD_RESPONSE;
        else if (!(*sid = strdup(newSid.c_str())))
            rc = UPNP_E_OUTOF_MEMORY;
    }
    httpmsg_destroy(&response.msg);
    return rc;
}

// Any status but 200 becomes an error. The response is left to the caller, who destroys its
// message.
int gena_unsubscribe(const char *url, const char *sid, HttpParser *response)
{
    char agent[256];
    get_sdk_info(agent, sizeof(agent));
    const std::string lines = std::string("SID: ") + sid + "\r\nUser-Agent: " + agent;
    int rc = requestAndResponse(url, lines, HTTPMETHOD_UNSUBSCRIBE, response);
    if (rc == 0 && response->msg.status_code != 200)
        rc = UPNP_E_UNSUBSCRIBE_UNACCEPTED;
    return rc;
}

int genaSubscribe(UpnpClient_Handle client_handle, const char *PublisherURL, int *TimeOut, char out_sid[44])
{
    out_sid[0] = '\0';
    // Held across the network exchange and the insertion, so that an initial event which overtakes
    // the answer can wait for the entry to appear.
    pthread_mutex_lock(&GlobalClientSubscribeMutex);
    HandleLock();
    const bool known = clientHandle(client_handle) != nullptr;
    HandleUnlock();
    if (!known) {
        pthread_mutex_unlock(&GlobalClientSubscribeMutex);
        return UPNP_E_INVALID_HANDLE;
    }
    char *actualSid = nullptr;
    int rc = gena_subscribe(PublisherURL, TimeOut, nullptr, &actualSid);
    if (rc == 0) {
        uuid_upnp uid;
        uuid_create(&uid);
        char text[UUID_TEXT_SIZE];
        uuid_unpack(&uid, text);
        // The local SID is generated here and stays the same for the life of the subscription,
        // even if the publisher changes its own. "uuid:" and a 36-character UUID make 41
        // characters, which with the terminator fit the 44 bytes.
        snprintf(out_sid, 44, "uuid:%s", text);
        UpnpClientSubscription *sub = UpnpClientSubscription_new();
        HandleLock();
        // The client may have been unregistered during the exchange, so the earlier check no
        // longer counts.
        HandleInfo *h = clientHandle(client_handle);
        if (!sub || !h) {
            rc = sub ? UPNP_E_INVALID_HANDLE : UPNP_E_OUTOF_MEMORY;
            UpnpClientSubscription_delete(sub);
        } else {
            UpnpClientSubscription_strcpy_SID(sub, out_sid);
            UpnpClientSubscription_strcpy_ActualSID(sub, actualSid);
            UpnpClientSubscription_strcpy_EventURL(sub, PublisherURL);
            // -1 marks that no renewal is pending. It has to be set before scheduling, which
            // replaces it with the timer's id.
            UpnpClientSubscription_set_RenewEventId(sub, -1);
            UpnpClientSubscription_set_Next(sub, h->ClientSubList);
            h->ClientSubList = sub;
            rc = ScheduleGenaAutoRenew(client_handle, *TimeOut, sub);
        }
        HandleUnlock();
    }
    free(actualSid);
    pthread_mutex_unlock(&GlobalClientSubscribeMutex);
    return rc;
}

// Renews by local SID, both for the application and for autoRenew. If the publisher can't be
// reached or refuses, the subscription is removed, so a second attempt with the same SID gives
// UPNP_E_INVALID_SID.
int genaRenewSubscription(UpnpClient_Handle client_handle, const char *in_sid, int *TimeOut)
{
    HandleLock();
    HandleInfo *h = clientHandle(client_handle);
    if (!h) {
        HandleUnlock();
        return UPNP_E_INVALID_HANDLE;
    }
    UpnpClientSubscription *sub = clientSubscription(h, in_sid);
    if (!sub) {
        HandleUnlock();
        return UPNP_E_INVALID_SID;
    }
    const int pending = UpnpClientSubscription_get_RenewEventId(sub);
    if (pending != -1) {
        ThreadPoolJob job;
        // A successful removal hands the job back, and with it the duty to free its record. If the
        // removal fails, the record isn't touched here, since a job already running frees it
        // itself.
        if (TimerThreadRemove(&gTimerThread, pending, &job) == 0)
            free_upnp_timeout(static_cast<TimerEventRecord *>(job.arg));
        UpnpClientSubscription_set_RenewEventId(sub, -1);
    }
    // Copies are needed because another thread may free the subscription once the lock is
    // released.
    const std::string actual = UpnpClientSubscription_get_ActualSID_cstr(sub);
    const std::string url = UpnpClientSubscription_get_EventURL_cstr(sub);
    HandleUnlock();

    char *newSid = nullptr;
    int rc = gena_subscribe(url.c_str(), TimeOut, actual.c_str(), &newSid);
    HandleLock();
    h = clientHandle(client_handle);
    // The subscription may have been cancelled while the request was under way. In that case the
    // publisher's answer is dropped and no timer is started.
    sub = h ? clientSubscription(h, in_sid) : nullptr;
    if (!sub) {
        rc = h ? UPNP_E_INVALID_SID : UPNP_E_INVALID_HANDLE;
    } else if (rc != 0) {
        removeClientSubscription(h, in_sid);
    } else {
        // The publisher may answer a renewal with a different SID. Storing it keeps later events
        // and renewals matching, while the application goes on using the local one.
        UpnpClientSubscription_strcpy_ActualSID(sub, newSid);
        rc = ScheduleGenaAutoRenew(client_handle, *TimeOut, sub);
    }
    HandleUnlock();
    free(newSid);
    return rc;
}

int genaUnSubscribe(UpnpClient_Handle client_handle, const char *in_sid)
{
    HandleLock();
    HandleInfo *h = clientHandle(client_handle);
    UpnpClientSubscription *sub = h ? clientSubscription(h, in_sid) : nullptr;
    if (!sub) {
        HandleUnlock();
        return h ? UPNP_E_INVALID_SID : UPNP_E_INVALID_HANDLE;
    }
    const std::string actual = UpnpClientSubscription_get_ActualSID_cstr(sub);
    const std::string url = UpnpClientSubscription_get_EventURL_cstr(sub);
    // The entry goes before the publisher is told, so events still on their way are refused with
    // 412. It stays removed even when the publisher can't be reached or rejects the request, and
    // the return value then carries that error.
    removeClientSubscription(h, in_sid);
    HandleUnlock();
    HttpParser response;
    const int rc = gena_unsubscribe(url.c_str(), actual.c_str(), &response);
    httpmsg_destroy(&response.msg);
    return rc;
}

// Cancels the client's subscriptions one at a time, taking the list head afresh on each pass
// because the lock is released for the network exchange. Returns 0 once the list is empty.
int genaUnregisterClient(UpnpClient_Handle client_handle)
{
    for (;;) {
        HandleLock();
        HandleInfo *h = clientHandle(client_handle);
        if (!h) {
            HandleUnlock();
            return UPNP_E_INVALID_HANDLE;
        }
        UpnpClientSubscription *sub = h->ClientSubList;
        if (!sub) {
            HandleUnlock();
            return 0;
        }
        const std::string actual = UpnpClientSubscription_get_ActualSID_cstr(sub);
        const std::string url = UpnpClientSubscription_get_EventURL_cstr(sub);
        // Unlinked under the lock, before it is freed, so no other thread can find the entry. The
        // next pointer has to be read while the entry still exists.
        h->ClientSubList = UpnpClientSubscription_get_Next(sub);
        free_client_subscription(sub);
        UpnpClientSubscription_delete(sub);
        HandleUnlock();
        HttpParser response;
        // The result is ignored on purpose: a publisher that doesn't answer must not stop the
        // remaining subscriptions from being cancelled.
        gena_unsubscribe(url.c_str(), actual.c_str(), &response);
        httpmsg_destroy(&response.msg);
    }
}
