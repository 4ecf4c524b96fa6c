/*
 * Gives an application its control-point calls and passes them to the SSDP, GENA, SOAP and HTTP
 * layers. Synchronous calls run in the caller's thread; the queued forms pack copies of the texts
 * and documents into a ClientJob, which the send pool runs through UpnpThreadDistribution, and
 * that reports to the callback and frees the job. The periodic search keeps one process-wide
 * record behind gSearchPeriodicMutex and re-arms a one-shot timer after each round, with a
 * generation counter to retire outdated jobs. Searches, subscriptions and SOAP calls go out only
 * for a registered client handle, and unregistering it also ends its periodic search.
 */
#include "upnp/api/UpnpCtrlpt.h"
#include "upnp/api/UpnpErrors.h"
#include "upnp/api/UpnpGlobals.h"
#include "upnp/gena/Gena.h"
#include "upnp/http/HttpClientStream.h"
#include "upnp/soap/Soap.h"
#include "upnp/ssdp/SsdpCtrlpt.h"
#include "upnp/util/PeerXml.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

bool sdkStarted()
{
    return UpnpSdkInit == 1;
}

// The HandleInfo pointer is used only while the handle lock is held; just the yes or no leaves
// this function. The lock is released before returning, so callers may go on to functions that
// take it themselves.
bool isClient(UpnpClient_Handle Hnd)
{
    HandleLock();
    HandleInfo *h = nullptr;
    const bool client = GetHandleInfo(Hnd, &h) == HND_CLIENT;
    HandleUnlock();
    return client;
}

// Copies text into a job field; false when it does not fit.
bool fits(char *field, size_t size, const char *text)
{
    const size_t n = strlen(text);
    // Equality is refused too, because the terminator needs a byte: the 44-byte sid field takes at
    // most 43 characters.
    if (n >= size)
        return false;
    memcpy(field, text, n + 1);
    return true;
}

// Takes void * so that it can serve as the pool's free function as well as the direct cleanup for
// a job that was never queued. Null is accepted, and a half-built job is fine because its unset
// document pointers are null.
void freeClientJob(void *arg)
{
    auto *job = static_cast<ClientJob *>(arg);
    if (!job)
        return;
    if (job->header)
        ixmlDocument_free(job->header);
    if (job->action)
        ixmlDocument_free(job->action);
    free(job);
}

ClientJob *newJob(int operation, UpnpClient_Handle Hnd, UpnpEventCallback Fun, const void *Cookie)
{
    // Zeroed memory matters here: header and action start as null, so freeClientJob can run at any
    // point while the caller is still filling the job.
    auto *job = static_cast<ClientJob *>(calloc(1, sizeof(ClientJob)));
    if (!job)
        return nullptr;
    job->operation = operation;
    job->handle = Hnd;
    job->callback = Fun;
    job->cookie = const_cast<void *>(Cookie);
    return job;
}

// Hands the job to the send pool; a refused job has been freed.
int queueJob(ClientJob *job)
{
    ThreadPoolJob tp;
    TPJobInit(&tp, UpnpThreadDistribution, job);
    // This function does not free the job itself when the add fails, so the free function has to
    // be in place before ThreadPoolAdd. Callers must not touch the job after this call, whatever
    // it returns.
    TPJobSetFreeFunction(&tp, freeClientJob);
    TPJobSetPriority(&tp, MED_PRIORITY);
    return ThreadPoolAdd(&gSendThreadPool, &tp, nullptr) == 0 ? 0 : UPNP_E_OUTOF_MEMORY;
}

// A copy of a document made by printing and parsing it again: 0, UPNP_E_INVALID_ACTION when it
// does not print or parse, UPNP_E_OUTOF_MEMORY.
int copyDocument(IXML_Document *doc, IXML_Document **out)
{
    *out = nullptr;
    DOMString text = ixmlPrintNode(reinterpret_cast<IXML_Node *>(doc));
    if (!text)
        return UPNP_E_INVALID_ACTION;
    const int rc = UpnpParseXml(text, out);
    // The printed text serves only the parse, so it is released before the result is examined and
    // no return path has to remember it.
    ixmlFreeDOMString(text);
    if (rc == IXML_INSUFFICIENT_MEMORY)
        return UPNP_E_OUTOF_MEMORY;
    return rc == IXML_SUCCESS ? 0 : UPNP_E_INVALID_ACTION;
}

// ---- the periodic search ----

struct SearchPeriodicEvent {
    int handle = -1;
    // Own copies of the target strings, since the rounds run long after the caller's array may be
    // gone.
    std::vector<std::string> targets;
    int mx = 0;
    int reserved = 0; // handed in, without effect
    void *cookie = nullptr;
};

// Guards the three below; a running search job reads them under it.
std::mutex gSearchPeriodicMutex;
SearchPeriodicEvent gSearchPeriodicEvent;
int gSearchPeriodicEnabled = 0;
// -1 means that no timer is pending, which is also the case while a round is sending its searches.
int gSearchPeriodicTimerID = -1;
// Tells a job of a cancelled or replaced periodic search not to schedule itself again.
unsigned gSearchPeriodicGeneration = 0;

// Declared ahead because the job and the function that schedules it refer to each other.
void *searchPeriodicJob(void *arg);

// Releases the generation number of a job that is dropped without running; a job that does run
// frees its argument itself.
void freeGeneration(void *arg)
{
    free(arg);
}

// Expects gSearchPeriodicMutex.
int scheduleSearchPeriodicLocked()
{
    // The number travels on the heap because the job outlives this call, and as a copy because the
    // job must later compare the value at scheduling time with the current one.
    auto *generation = static_cast<unsigned *>(malloc(sizeof(unsigned)));
    if (!generation)
        return UPNP_E_OUTOF_MEMORY;
    *generation = gSearchPeriodicGeneration;
    ThreadPoolJob job;
    TPJobInit(&job, searchPeriodicJob, generation);
    TPJobSetFreeFunction(&job, freeGeneration);
    TPJobSetPriority(&job, LOW_PRIORITY);
    int id = -1;
    // The extra 2 seconds leave room after the reply window: an mx of 3 starts the next round
    // after 5 seconds. The timer fires once, so repetition depends on searchPeriodicJob scheduling
    // again.
    const int rc = TimerThreadSchedule(&gTimerThread, gSearchPeriodicEvent.mx + 2, REL_SEC, &job, SHORT_TERM, &id);
    gSearchPeriodicTimerID = rc == 0 ? id : -1;
    return rc;
}

// One round of the periodic search: it copies the settings under the lock, searches without it,
// then takes the lock again to re-arm. Because the lock is free during the searches, the settings
// may be cancelled or replaced meanwhile, hence the second check.
void *searchPeriodicJob(void *arg)
{
    const unsigned generation = *static_cast<unsigned *>(arg);
    free(arg);
    SearchPeriodicEvent event;
    {
        std::lock_guard lock(gSearchPeriodicMutex);
        // A job that had already left the timer when its search was cancelled or replaced ends
        // here without sending anything.
        if (!gSearchPeriodicEnabled || generation != gSearchPeriodicGeneration)
            return nullptr;
        // This timer has fired, so its ID is cleared; a cancel during the round then has nothing
        // to remove, and the check at the end can tell whether a new timer was set.
        gSearchPeriodicTimerID = -1;
        event = gSearchPeriodicEvent;
    }
    // Results are ignored, so one failing target does not keep the remaining ones from being
    // searched.
    for (const std::string &target : event.targets)
        UpnpSearchAsync(event.handle, event.mx, target.c_str(), event.cookie);
    std::lock_guard lock(gSearchPeriodicMutex);
    if (gSearchPeriodicEnabled && generation == gSearchPeriodicGeneration && gSearchPeriodicTimerID == -1)
        scheduleSearchPeriodicLocked();
    return nullptr;
}

// Expects gSearchPeriodicMutex.
void cancelSearchPeriodicLocked()
{
    if (!gSearchPeriodicEnabled)
        return;
    if (gSearchPeriodicTimerID != -1) {
        ThreadPoolJob job;
        // A successful remove hands the job back unrun, which makes its generation number ours to
        // free. Otherwise the job has already left the timer and still needs its argument.
        if (TimerThreadRemove(&gTimerThread, gSearchPeriodicTimerID, &job) == 0)
            free(job.arg);
        gSearchPeriodicTimerID = -1;
    }
    gSearchPeriodicEvent = SearchPeriodicEvent{};
    gSearchPeriodicEnabled = 0;
    // Retires a job that is already running or waiting for the mutex: one scheduled with
    // generation 4 now finds 5 and neither searches nor re-arms.
    ++gSearchPeriodicGeneration;
}

} // namespace

// ---- handle ----

int UpnpRegisterClient(UpnpEventCallback Callback, const void *Cookie, UpnpClient_Handle *Hnd)
{
    if (!sdkStarted())
        return UPNP_E_FINISH;
    if (!Callback || !Hnd)
        return UPNP_E_INVALID_PARAM;
    HandleLock();
    // Only one client can be registered per process; the flag is tested and later set under the
    // same lock, so two simultaneous calls cannot both succeed.
    if (UpnpSdkClientRegistered) {
        HandleUnlock();
        return UPNP_E_ALREADY_REGISTERED;
    }
    int slot = -1;
    // Starts at 1, so handle 0 is never given out. With slots 1 and 2 taken, the new client gets
    // handle 3.
    for (int i = 1; i < NUM_HANDLE && slot < 0; ++i)
        if (!HandleTable[i])
            slot = i;
    if (slot < 0) {
        *Hnd = UPNP_E_OUTOF_HANDLE;
        HandleUnlock();
        return UPNP_E_OUTOF_MEMORY;
    }
    auto *h = static_cast<HandleInfo *>(calloc(1, sizeof(HandleInfo)));
    if (!h) {
        HandleUnlock();
        return UPNP_E_OUTOF_MEMORY;
    }
    h->HType = HND_CLIENT;
    h->Callback = Callback;
    h->Cookie = const_cast<void *>(Cookie);
    h->MaxAge = 0;
    h->MaxSubscriptions = UPNP_INFINITE;
    h->MaxSubscriptionTimeOut = UPNP_INFINITE;
    h->ClientSubList = nullptr;
    h->AdvertEventId = -1;
    // PendingSearch_free is registered as the item destructor, which lets UpnpUnRegisterClient
    // release all outstanding searches through ListDestroy.
    ListInit(&h->SsdpSearchList, nullptr, PendingSearch_free);
    // The entry goes into the table only once it is completely filled in, still under the lock.
    HandleTable[slot] = h;
    UpnpSdkClientRegistered = 1;
    *Hnd = slot;
    HandleUnlock();
    return 0;
}

// Takes the client down in stages: GENA subscriptions first, while the handle still exists, then
// the periodic search, then the pending searches and the handle itself. The handle lock is not
// held across the first two stages.
int UpnpUnRegisterClient(UpnpClient_Handle Hnd)
{
    if (!sdkStarted())
        return UPNP_E_FINISH;
    HandleLock();
    const bool registered = UpnpSdkClientRegistered != 0;
    HandleUnlock();
    if (!registered || genaUnregisterClient(Hnd) != 0)
        return UPNP_E_INVALID_HANDLE;
    {
        // A periodic search of this handle would only find it gone from now on.
        std::lock_guard lock(gSearchPeriodicMutex);
        if (gSearchPeriodicEnabled && gSearchPeriodicEvent.handle == Hnd)
            cancelSearchPeriodicLocked();
    }
    HandleLock();
    HandleInfo *h = nullptr;
    // The lock was free since the first check, so another thread may have removed the handle; it
    // is looked up afresh before its contents are used.
    if (GetHandleInfo(Hnd, &h) != HND_CLIENT) {
        HandleUnlock();
        return UPNP_E_INVALID_HANDLE;
    }
    // The timeouts of pending searches are taken off the timer before the list is destroyed. A job
    // that was removed in time will not run, so its argument is freed here.
    for (ListNode *node = ListHead(&h->SsdpSearchList); node; node = ListNext(&h->SsdpSearchList, node)) {
        ThreadPoolJob job;
        if (TimerThreadRemove(&gTimerThread, static_cast<PendingSearch *>(node->item)->timeoutEventId, &job) == 0)
            free(job.arg);
    }
    // The list head lives inside the HandleInfo, so the list must be emptied before FreeHandle
    // releases that memory.
    ListDestroy(&h->SsdpSearchList, 1);
    FreeHandle(Hnd);
    UpnpSdkClientRegistered = 0;
    HandleUnlock();
    return 0;
}

// ---- search ----

int UpnpSearchAsync(UpnpClient_Handle Hnd, int Mx, const char *Target, const void *Cookie)
{
    if (!sdkStarted())
        return UPNP_E_FINISH;
    if (!isClient(Hnd))
        return UPNP_E_INVALID_HANDLE;
    if (!Target)
        return UPNP_E_INVALID_PARAM;
    if (Mx <= 0)
        Mx = 5;
    // The handle is only validated, not passed on. Negative results are errors and go back
    // unchanged; anything else becomes 0.
    const int rc = SearchByTarget(Mx, const_cast<char *>(Target), const_cast<void *>(Cookie));
    return rc < 0 ? rc : 0;
}

// Replaces the single periodic search of the process. Bad arguments are refused before the cancel,
// so they leave a running search untouched. The handle is not checked here but in each round, by
// UpnpSearchAsync.
int UpnpSearchPeriodic(UpnpClient_Handle Hnd, int Mx, int reserved, int count, const char **targets,
                       const void *Cookie)
{
    if (count < 0 || (count > 0 && !targets))
        return UPNP_E_INVALID_PARAM;
    std::lock_guard lock(gSearchPeriodicMutex);
    cancelSearchPeriodicLocked();
    SearchPeriodicEvent event;
    event.handle = Hnd;
    event.mx = Mx;
    event.reserved = reserved;
    event.cookie = const_cast<void *>(Cookie);
    // Null entries are skipped: a count of 3 with a null in the middle stores two targets.
    for (int i = 0; i < count; ++i)
        if (targets[i])
            event.targets.emplace_back(targets[i]);
    gSearchPeriodicEvent = std::move(event);
    // The scheduler reads mx from the stored event, so the event must be in place first. The mutex
    // stays held until the enabled flag is set, so even a job that fires at once sees both.
    const int rc = scheduleSearchPeriodicLocked();
    gSearchPeriodicEnabled = 1;
    return rc;
}

// Can be called while a round is under way. That round works on its own copy and still sends its
// remaining targets, but it does not schedule another.
void UpnpCancleSearchPeriodic(void)
{
    std::lock_guard lock(gSearchPeriodicMutex);
    cancelSearchPeriodicLocked();
}

// ---- subscriptions ----

int UpnpSubscribe(UpnpClient_Handle Hnd, const char *PublisherUrl, int *TimeOut, char SubsId[44])
{
    if (!sdkStarted())
        return UPNP_E_FINISH;
    if (!PublisherUrl || !TimeOut || !SubsId)
        return UPNP_E_INVALID_PARAM;
    // The three synchronous subscription calls test the pointers before the handle, so a null
    // argument with a bad handle answers UPNP_E_INVALID_PARAM. The queued calls test the handle
    // first.
    if (!isClient(Hnd))
        return UPNP_E_INVALID_HANDLE;
    return genaSubscribe(Hnd, PublisherUrl, TimeOut, SubsId);
}

int UpnpRenewSubscription(UpnpClient_Handle Hnd, int *TimeOut, const char *SubsId)
{
    if (!sdkStarted())
        return UPNP_E_FINISH;
    if (!SubsId || !TimeOut)
        return UPNP_E_INVALID_PARAM;
    if (!isClient(Hnd))
        return UPNP_E_INVALID_HANDLE;
    // The GENA function takes the SID before the timeout, the reverse of this call's own order.
    return genaRenewSubscription(Hnd, SubsId, TimeOut);
}

int UpnpUnSubscribe(UpnpClient_Handle Hnd, const char *SubsId)
{
    if (!sdkStarted())
        return UPNP_E_FINISH;
    if (!SubsId)
        return UPNP_E_INVALID_PARAM;
    if (!isClient(Hnd))
        return UPNP_E_INVALID_HANDLE;
    return genaUnSubscribe(Hnd, SubsId);
}

namespace {

// The queued subscription calls: text is the publisher URL (subscribe) or the SID.
int queueSubscription(int operation, UpnpClient_Handle Hnd, const char *text, int TimeOut, UpnpEventCallback Fun,
                      const void *Cookie)
{
    if (!sdkStarted())
        return UPNP_E_FINISH;
    if (!isClient(Hnd))
        return UPNP_E_INVALID_HANDLE;
    const bool timed = operation != CLIENT_UNSUBSCRIBE;
    // A timeout must be UPNP_INFINITE or at least 1 second, so 0 is refused. Unsubscribing has no
    // timeout and skips this test, which is why UpnpUnSubscribeAsync can pass 0.
    if (!text || !Fun || (timed && TimeOut != UPNP_INFINITE && TimeOut < 1))
        return UPNP_E_INVALID_PARAM;
    ClientJob *job = newJob(operation, Hnd, Fun, Cookie);
    if (!job)
        return UPNP_E_OUTOF_MEMORY;
    job->timeout = timed ? TimeOut : 0;
    const bool url = operation == CLIENT_SUBSCRIBE;
    // A subscription is identified by its publisher URL, the other two operations by the SID. The
    // choice decides both the field to fill and the error for a text that is too long.
    if (!fits(url ? job->url : job->sid, url ? sizeof(job->url) : sizeof(job->sid), text)) {
        freeClientJob(job);
        return url ? UPNP_E_URL_TOO_BIG : UPNP_E_INVALID_SID;
    }
    return queueJob(job);
}

} // namespace

int UpnpSubscribeAsync(UpnpClient_Handle Hnd, const char *PublisherUrl, int TimeOut, UpnpEventCallback Fun,
                       const void *Cookie)
{
    return queueSubscription(CLIENT_SUBSCRIBE, Hnd, PublisherUrl, TimeOut, Fun, Cookie);
}

int UpnpRenewSubscriptionAsync(UpnpClient_Handle Hnd, int TimeOut, const char *SubsId, UpnpEventCallback Fun,
                               const void *Cookie)
{
    return queueSubscription(CLIENT_RENEW, Hnd, SubsId, TimeOut, Fun, Cookie);
}

int UpnpUnSubscribeAsync(UpnpClient_Handle Hnd, const char *SubsId, UpnpEventCallback Fun, const void *Cookie)
{
    return queueSubscription(CLIENT_UNSUBSCRIBE, Hnd, SubsId, 0, Fun, Cookie);
}

// ---- actions and variable queries ----

int UpnpSendAction(UpnpClient_Handle Hnd, const char *ActionURL, const char *ServiceType, const char *DevUDN,
                   IXML_Document *Action, IXML_Document **RespNode)
{
    // The null header makes UpnpSendActionEx take the plain SOAP path.
    return UpnpSendActionEx(Hnd, ActionURL, ServiceType, DevUDN, nullptr, Action, RespNode);
}

int UpnpSendActionEx(UpnpClient_Handle Hnd, const char *ActionURL, const char *ServiceType, const char *,
                     IXML_Document *Header, IXML_Document *Action, IXML_Document **RespNode)
{
    if (!sdkStarted())
        return UPNP_E_FINISH;
    if (!isClient(Hnd))
        return UPNP_E_INVALID_HANDLE;
    if (!ActionURL || !ServiceType || !Action || !RespNode)
        return UPNP_E_INVALID_PARAM;
    char *url = const_cast<char *>(ActionURL);
    char *type = const_cast<char *>(ServiceType);
    // The header decides which SOAP function runs; both write the response through RespNode.
    return Header ? SoapSendActionEx(url, type, Header, Action, RespNode) : SoapSendAction(url, type, Action, RespNode);
}

namespace {

// The queued action calls; refused marks a parameter the call does not take (a device UDN).
int queueAction(UpnpClient_Handle Hnd, const char *ActionURL, const char *ServiceType, IXML_Document *Header,
                IXML_Document *Action, UpnpEventCallback Fun, const void *Cookie, bool refused)
{
    if (!sdkStarted())
        return UPNP_E_FINISH;
    if (!isClient(Hnd))
        return UPNP_E_INVALID_HANDLE;
    if (!ActionURL || !ServiceType || !Action || !Fun || refused)
        return UPNP_E_INVALID_PARAM;
    ClientJob *job = newJob(CLIENT_ACTION, Hnd, Fun, Cookie);
    if (!job)
        return UPNP_E_OUTOF_MEMORY;
    // With copies in the job, the caller may change or free its documents as soon as this call
    // returns. Each later step runs only while rc is 0, so the first error survives to the single
    // cleanup below.
    int rc = copyDocument(Action, &job->action);
    if (rc == 0 && Header)
        rc = copyDocument(Header, &job->header);
    if (rc == 0 && (!fits(job->url, sizeof(job->url), ActionURL) ||
                    !fits(job->serviceType, sizeof(job->serviceType), ServiceType)))
        rc = UPNP_E_INVALID_PARAM;
    if (rc != 0) {
        freeClientJob(job);
        return rc;
    }
    return queueJob(job);
}

} // namespace

int UpnpSendActionAsync(UpnpClient_Handle Hnd, const char *ActionURL, const char *ServiceType, const char *DevUDN,
                        IXML_Document *Action, UpnpEventCallback Fun, const void *Cookie)
{
    // Any non-null UDN is refused, even an empty one.
    return queueAction(Hnd, ActionURL, ServiceType, nullptr, Action, Fun, Cookie, DevUDN != nullptr);
}

int UpnpSendActionExAsync(UpnpClient_Handle Hnd, const char *ActionURL, const char *ServiceType,
                          const char *DevUDN, IXML_Document *Header, IXML_Document *Action, UpnpEventCallback Fun,
                          const void *Cookie)
{
    // With a header the device UDN is passed over; without one the call is the plain one.
    return queueAction(Hnd, ActionURL, ServiceType, Header, Action, Fun, Cookie, !Header && DevUDN != nullptr);
}

int UpnpGetServiceVarStatus(UpnpClient_Handle Hnd, const char *ActionURL, const char *VarName, char **StVarVal)
{
    if (!sdkStarted())
        return UPNP_E_FINISH;
    if (!isClient(Hnd))
        return UPNP_E_INVALID_HANDLE;
    if (!ActionURL || !VarName || !StVarVal)
        return UPNP_E_INVALID_PARAM;
    return SoapGetServiceVarStatus(const_cast<char *>(ActionURL), VarName, StVarVal);
}

int UpnpGetServiceVarStatusAsync(UpnpClient_Handle Hnd, const char *ActionURL, const char *VarName,
                                 UpnpEventCallback Fun, const void *Cookie)
{
    if (!sdkStarted())
        return UPNP_E_FINISH;
    if (!isClient(Hnd))
        return UPNP_E_INVALID_HANDLE;
    if (!ActionURL || !VarName || !Fun)
        return UPNP_E_INVALID_PARAM;
    ClientJob *job = newJob(CLIENT_GET_VAR, Hnd, Fun, Cookie);
    if (!job)
        return UPNP_E_OUTOF_MEMORY;
    if (!fits(job->url, sizeof(job->url), ActionURL) || !fits(job->varName, sizeof(job->varName), VarName)) {
        freeClientJob(job);
        return UPNP_E_INVALID_PARAM;
    }
    return queueJob(job);
}

// Runs on a send pool thread and owns the job. Each result record lives on this stack, so the
// callback must copy whatever it wants to keep. Errors also reach the callback, through ErrCode.
void *UpnpThreadDistribution(void *arg)
{
    auto *job = static_cast<ClientJob *>(arg);
    switch (job->operation) {
    case CLIENT_SUBSCRIBE: {
        SubscriptionResultRecord r = {};
        // A local copy, because genaSubscribe takes the timeout by pointer; the value left in it
        // afterwards is what the callback sees.
        int timeout = job->timeout;
        r.ErrCode = genaSubscribe(job->handle, job->url, &timeout, r.Sid);
        namecopy(r.PublisherUrl, job->url);
        r.TimeOut = timeout;
        job->callback(UPNP_EVENT_SUBSCRIBE_RESULT, &r, job->cookie);
        break;
    }
    case CLIENT_RENEW: {
        SubscriptionResultRecord r = {};
        int timeout = job->timeout;
        r.ErrCode = genaRenewSubscription(job->handle, job->sid, &timeout);
        // Copies the whole array including its terminator, so the record's Sid must not be larger
        // than the job's 44 bytes.
        memcpy(r.Sid, job->sid, sizeof(r.Sid));
        r.TimeOut = timeout;
        job->callback(UPNP_EVENT_RENEW_RESULT, &r, job->cookie);
        break;
    }
    case CLIENT_UNSUBSCRIBE: {
        SubscriptionResultRecord r = {};
        r.ErrCode = genaUnSubscribe(job->handle, job->sid);
        memcpy(r.Sid, job->sid, sizeof(r.Sid));
        job->callback(UPNP_EVENT_UNSUBSCRIBE_RESULT, &r, job->cookie);
        break;
    }
    case CLIENT_ACTION: {
        ActionResultRecord r = {};
        IXML_Document *response = nullptr;
        r.ErrCode = job->header ? SoapSendActionEx(job->url, job->serviceType, job->header, job->action, &response)
                                : SoapSendAction(job->url, job->serviceType, job->action, &response);
        namecopy(r.CtrlUrl, job->url);
        // The request still belongs to the job and the response is freed right after the callback,
        // so the callback must neither free nor keep either document.
        r.ActionRequest = job->action;
        r.ActionResult = response;
        job->callback(UPNP_CONTROL_ACTION_RESULT, &r, job->cookie);
        if (response)
            ixmlDocument_free(response);
        break;
    }
    case CLIENT_GET_VAR: {
        StateVarResultRecord r = {};
        char *value = nullptr;
        r.ErrCode = SoapGetServiceVarStatus(job->url, job->varName, &value);
        namecopy(r.CtrlUrl, job->url);
        namecopy(r.StateVarName, job->varName);
        r.CurrentVal = value;
        job->callback(UPNP_CONTROL_GET_VAR_RESULT, &r, job->cookie);
        // The value lasts only for the callback; free accepts the null left by a failed query.
        free(value);
        break;
    }
    // An unknown operation makes no callback, but the job is still freed below.
    default:
        break;
    }
    freeClientJob(job);
    return nullptr;
}

// ---- HTTP client calls ----

int UpnpOpenHttpPost(const char *url, void **handle, const char *contentType, int64_t contentLength, int timeout,
                     const char *extraLine, const char *protocolInfo, int64_t bodyLength)
{
    // The HTTP calls check neither the stack's state nor a client handle. Their void pointer
    // handle comes from an open call and ties the later write, read, progress, cancel and close
    // calls to that transfer.
    return http_OpenHttpPost(url, handle, contentType, contentLength, timeout, extraLine, protocolInfo, bodyLength);
}

int UpnpWriteHttpPost(void *handle, const char *buf, size_t *size, int timeout)
{
    return http_WriteHttpPost(handle, buf, size, timeout);
}

int UpnpCloseHttpPost(void *handle, int *httpStatus, int timeout)
{
    return http_CloseHttpPost(handle, httpStatus, timeout);
}

int UpnpOpenHttpGet(const char *url, void **handle, char **contentType, int64_t *contentLength, int *httpStatus,
                    int timeout)
{
    return http_OpenHttpGet(url, handle, contentType, contentLength, httpStatus, timeout);
}

int UpnpOpenHttpGet2(const char *url, const char *protocolInfo, void **handle, char **contentType,
                     int64_t *contentLength, int *httpStatus, int timeout)
{
    // Differs from UpnpOpenHttpGet only in the extra protocolInfo argument.
    return http_OpenHttpGet2(url, protocolInfo, handle, contentType, contentLength, httpStatus, timeout);
}

int UpnpOpenHttpGetProxy(const char *url, const char *proxy, void **handle, char **contentType,
                         int64_t *contentLength, int *httpStatus, int timeout)
{
    return http_OpenHttpGetProxy(url, proxy, handle, contentType, contentLength, httpStatus, timeout);
}

int UpnpOpenHttpGetEx(const char *url, void **handle, char **contentType, int64_t *contentLength, int *httpStatus,
                      int lowRange, int highRange, int timeout)
{
    // The range bounds are int while lengths are int64_t, so a range can't begin or end beyond
    // INT_MAX.
    return http_OpenHttpGetEx(url, handle, contentType, contentLength, httpStatus, lowRange, highRange, timeout);
}

int UpnpReadHttpGet(void *handle, char *buf, size_t *size, int timeout)
{
    return http_ReadHttpGet(handle, buf, size, timeout);
}

int UpnpReadHttpGet_Ex(void *handle, char *buf, size_t *size, int timeout)
{
    return http_ReadHttpGet_Ex(handle, buf, size, timeout);
}

int UpnpHttpGetProgress(void *handle, int64_t *length, int64_t *total)
{
    return http_HttpGetProgress(handle, length, total);
}

int UpnpCancelHttpGet(void *handle)
{
    return http_CancelHttpGet(handle);
}

int UpnpCloseHttpGet(void *handle)
{
    return http_CloseHttpGet(handle);
}
