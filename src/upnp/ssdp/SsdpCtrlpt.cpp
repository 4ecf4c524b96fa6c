/*
 * Sends M-SEARCH requests for the control-point handle and turns what comes back into callbacks.
 * SearchByTarget puts a pending search and its timer in place before it sends, so an early answer
 * already finds its search; searchExpired takes the entry out again, or SearchByTarget itself does
 * when sending fails. Received messages enter through ssdp_handle_ctrlpt_msg: NOTIFYs go straight
 * to the callback, while answers are compared with the pending searches and queued as jobs. The
 * handle lock covers the search list, a separate mutex covers the request socket, and callbacks
 * run with neither held.
 */
#include "upnp/ssdp/SsdpCtrlpt.h"
#include "upnp/api/UpnpApi.h"
#include "upnp/api/UpnpErrors.h"
#include "upnp/api/UpnpGlobals.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Guards gSsdpReqSocket4 against the loop closing it while a search is sent.
pthread_mutex_t gReqSocketMutex = PTHREAD_MUTEX_INITIALIZER;

// How long a search waits for the request socket to take a datagram.
const int kWritableWaitMs = 1000;

// Everything a queued callback needs, copied out of the handle and the pending search, because
// both may be gone when the job runs.
typedef struct {
    DiscoveryRecord record;
    void *cookie;
    UpnpEventCallback callback;
} SearchResult;

// Leaves the field untouched when the header is missing, so a zeroed record keeps an empty string
// there.
void copyHeader(HttpMessage *msg, int id, char field[LINE_SIZE])
{
    memptr value;
    if (httpmsg_find_hdr(msg, id, &value))
        linecopylen(field, value.buf, value.length);
}

// The client handle's record and its callback; false when there is no control point.
bool clientCallback(UpnpEventCallback *fn, void **cookie)
{
    HandleLock();
    int handle = -1;
    HandleInfo *h = nullptr;
    const bool found = GetClientHandleInfo(&handle, &h) == HND_CLIENT;
    if (found) {
        *fn = h->Callback;
        *cookie = h->Cookie;
    }
    HandleUnlock();
    return found;
}

void *sendSearchResult(void *arg)
{
    auto *r = static_cast<SearchResult *>(arg);
    // The record is freed as soon as the callback returns, so a callback that wants to keep it has
    // to copy it.
    r->callback(UPNP_DISCOVERY_SEARCH_RESULT, &r->record, r->cookie);
    free(r);
    return nullptr;
}

// Does a search answer with this ST answer the pending search?
bool answers(const PendingSearch *pending, const char *st, SType stKind)
{
    const size_t stLen = strlen(st);
    const size_t targetLen = strlen(pending->searchTarget);
    switch (pending->requestType) {
    case SSDP_ALL:
        return true;
    case SSDP_ROOTDEVICE:
        return stKind == SSDP_ROOTDEVICE;
    case SSDP_DEVICEUDN:
        return strncmp(pending->searchTarget, st, stLen) == 0;
    case SSDP_DEVICETYPE:
    case SSDP_SERVICE:
        // Only the shorter length is compared: a target ending in "Foo" also accepts an ST that
        // goes on with "Foo:2".
        return strncmp(pending->searchTarget, st, stLen < targetLen ? stLen : targetLen) == 0;
    default:
        return false;
    }
}

// Queues one event-6 job per pending search the answer matches.
void dispatchSearchAnswer(const DiscoveryRecord &record, const char *st, SType stKind)
{
    HandleLock();
    int handle = -1;
    HandleInfo *h = nullptr;
    if (GetClientHandleInfo(&handle, &h) != HND_CLIENT) {
        HandleUnlock();
        return;
    }
    // The lock is held for the whole walk, since an expiry on another thread removes and frees
    // entries of this list.
    for (ListNode *node = ListHead(&h->SsdpSearchList); node; node = ListNext(&h->SsdpSearchList, node)) {
        const auto *pending = static_cast<const PendingSearch *>(node->item);
        if (!answers(pending, st, stKind))
            continue;
        // Each match gets its own copy, so two searches for one target give two callbacks, each
        // with its own cookie. If memory runs out, only that search misses the answer.
        auto *result = static_cast<SearchResult *>(malloc(sizeof(SearchResult)));
        if (!result)
            continue;
        result->record = record;
        result->cookie = pending->cookie;
        result->callback = h->Callback;
        ThreadPoolJob job;
        TPJobInit(&job, sendSearchResult, result);
        TPJobSetFreeFunction(&job, free);
        TPJobSetPriority(&job, MED_PRIORITY);
        ThreadPoolAdd(&gRecvThreadPool, &job, nullptr);
    }
    HandleUnlock();
}

void freeTimerId(void *arg)
{
    free(arg);
}

// Takes the pending search with that timer id out of the client's list (under the lock).
PendingSearch *takePending(HandleInfo *h, int timerId)
{
    // The caller owns what is returned. Because the entry leaves the list under the lock, an
    // expiry and a failed send cannot both get hold of it and free it twice.
    for (ListNode *node = ListHead(&h->SsdpSearchList); node; node = ListNext(&h->SsdpSearchList, node)) {
        auto *pending = static_cast<PendingSearch *>(node->item);
        if (pending->timeoutEventId == timerId)
            return static_cast<PendingSearch *>(ListDelNode(&h->SsdpSearchList, node, 0));
    }
    return nullptr;
}

// Sends the text twice to the group from the request socket, pausing 100 ms after each.
int sendSearch(const std::string &text)
{
    sockaddr_in group = {};
    group.sin_family = AF_INET;
    group.sin_port = htons(SSDP_PORT);
    inet_pton(AF_INET, SSDP_IP, &group.sin_addr);
    for (int copy = 0; copy < SSDP_COPIES; ++copy) {
        // Held from reading the descriptor until after the send, so ssdp_forget_request_socket
        // cannot return in between. Each copy reads the descriptor again, because it may have been
        // forgotten during the pause.
        pthread_mutex_lock(&gReqSocketMutex);
        const int fd = gSsdpReqSocket4;
        int rc = fd < 0 ? UPNP_E_INTERNAL_ERROR : 0;
        if (rc == 0) {
            in_addr addr = {};
            inet_pton(AF_INET, gIF_IPV4, &addr);
            // The outgoing interface is chosen here because create_ssdp_sock_reqv4 sets only the
            // TTL.
            setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &addr, sizeof(addr));
            pollfd pfd = {fd, POLLOUT, 0};
            if (poll(&pfd, 1, kWritableWaitMs) != 1 || !(pfd.revents & POLLOUT))
                rc = UPNP_E_INTERNAL_ERROR;
        }
        if (rc == 0)
            sendto(fd, text.data(), text.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr *>(&group), sizeof(group));
        pthread_mutex_unlock(&gReqSocketMutex);
        if (rc != 0)
            return rc;
        usleep(SSDP_PAUSE_MS * 1000);
    }
    return 0;
}

} // namespace

void PendingSearch_free(void *item)
{
    auto *pending = static_cast<PendingSearch *>(item);
    if (!pending)
        return;
    free(pending->searchTarget);
    free(pending);
}

void ssdp_forget_request_socket(void)
{
    pthread_mutex_lock(&gReqSocketMutex);
    gSsdpReqSocket4 = -1;
    pthread_mutex_unlock(&gReqSocketMutex);
}

int CreateClientRequestPacket(char *buf, size_t size, int Mx, const char *SearchTarget, int AddressFamily)
{
    std::string m = "M-SEARCH * HTTP/1.1\r\n";
    if (AddressFamily == AF_INET6)
        m += "HOST: [" SSDP_IPV6_LINKLOCAL "]:1900\r\n";
    else
        m += "HOST: " SSDP_IP ":1900\r\n";
    m += "MAN: \"ssdp:discover\"\r\n";
    if (Mx > 0)
        m += "MX: " + std::to_string(Mx) + "\r\n";
    if (SearchTarget)
        m += std::string("ST: ") + SearchTarget + "\r\n";
    m += "\r\n";
    // The terminator needs room too: a text of 100 characters needs a size of at least 101. On
    // failure buf is left unwritten.
    if (m.size() >= size)
        return UPNP_E_BUFFER_TOO_SMALL;
    memcpy(buf, m.c_str(), m.size() + 1);
    return 0;
}

int SearchByTarget(int Mx, char *St, void *Cookie)
{
    // A null St ends here as well, since ssdp_request_type1 gives SSDP_SERROR for it; strdup below
    // relies on that.
    const SType kind = ssdp_request_type1(St);
    if (kind == SSDP_SERROR)
        return UPNP_E_INVALID_PARAM;
    // 0 becomes 2 and 100 becomes 80. The clamped value goes into both the MX line and the timer,
    // so the two agree.
    if (Mx < 2)
        Mx = 2;
    else if (Mx > 80)
        Mx = 80;
    char text[SSDP_BUFSIZE];
    if (CreateClientRequestPacket(text, sizeof(text), Mx, St, AF_INET) != 0)
        return UPNP_E_INVALID_PARAM;

    auto *pending = static_cast<PendingSearch *>(calloc(1, sizeof(PendingSearch)));
    char *target = strdup(St);
    int *timerArg = static_cast<int *>(malloc(sizeof(int)));
    if (!pending || !target || !timerArg) {
        free(pending);
        free(target);
        free(timerArg);
        return UPNP_E_OUTOF_MEMORY;
    }
    pending->searchTarget = target;
    pending->cookie = Cookie;
    pending->requestType = kind;
    // The lock stays held until the timer id is stored in both places. A timer that fires early
    // waits for this lock in searchExpired, then reads a finished id and finds the search listed.
    HandleLock();
    int handle = -1;
    HandleInfo *h = nullptr;
    if (GetClientHandleInfo(&handle, &h) != HND_CLIENT) {
        HandleUnlock();
        PendingSearch_free(pending);
        free(timerArg);
        return UPNP_E_INTERNAL_ERROR;
    }
    ThreadPoolJob job;
    TPJobInit(&job, searchExpired, timerArg);
    TPJobSetFreeFunction(&job, freeTimerId);
    TPJobSetPriority(&job, MED_PRIORITY);
    int id = -1;
    if (TimerThreadSchedule(&gTimerThread, Mx, REL_SEC, &job, SHORT_TERM, &id) != 0 ||
        !ListAddTail(&h->SsdpSearchList, pending)) {
        if (id != -1) {
            ThreadPoolJob removed;
            if (TimerThreadRemove(&gTimerThread, id, &removed) == 0)
                free(removed.arg);
        }
        HandleUnlock();
        PendingSearch_free(pending);
        return UPNP_E_INTERNAL_ERROR;
    }
    *timerArg = id;
    pending->timeoutEventId = id;
    HandleUnlock();

    // Sent without the handle lock, because two waits of up to 1000 ms and two pauses of 100 ms
    // can add up to about 2.2 seconds.
    const int rc = sendSearch(text);
    if (rc == 0)
        return 1;
    // Nothing went out: the search is not left waiting for answers.
    HandleLock();
    // The handle is looked up again, since it may have gone while the lock was free.
    if (GetClientHandleInfo(&handle, &h) == HND_CLIENT) {
        // Null means the expiry came first and has already freed the search.
        if (PendingSearch *taken = takePending(h, id)) {
            ThreadPoolJob removed;
            if (TimerThreadRemove(&gTimerThread, id, &removed) == 0)
                free(removed.arg);
            PendingSearch_free(taken);
        }
    }
    HandleUnlock();
    return rc;
}

void *searchExpired(void *arg)
{
    UpnpEventCallback fn = nullptr;
    void *cookie = nullptr;
    HandleLock();
    // Read under the lock: the search stores its timer id there once scheduled.
    const int id = *static_cast<int *>(arg);
    free(arg);
    int handle = -1;
    HandleInfo *h = nullptr;
    if (GetClientHandleInfo(&handle, &h) == HND_CLIENT) {
        if (PendingSearch *pending = takePending(h, id)) {
            // fn stays null when the search is no longer listed, so a search given up by
            // SearchByTarget reports no end.
            fn = h->Callback;
            cookie = pending->cookie;
            PendingSearch_free(pending);
        }
    }
    HandleUnlock();
    if (fn)
        fn(UPNP_DISCOVERY_SEARCH_DONE, nullptr, cookie);
    return nullptr;
}

void ssdp_handle_ctrlpt_msg(HttpMessage *hmsg, struct sockaddr_storage *dest_addr, int timeout, void *cookie)
{
    UpnpEventCallback fn = nullptr;
    void *ctrlptCookie = nullptr;
    if (!clientCallback(&fn, &ctrlptCookie))
        return;
    if (timeout) {
        fn(UPNP_DISCOVERY_SEARCH_DONE, nullptr, cookie);
        return;
    }
    DiscoveryRecord record = {};
    // -1 stands for a missing CACHE-CONTROL: alive messages and search answers need a value above
    // 0, while a byebye is reported without one.
    record.Expires = -1;
    memptr value;
    if (httpmsg_find_hdr(hmsg, HDR_CACHE_CONTROL, &value)) {
        // A CACHE-CONTROL that is present but does not fit the pattern drops the whole message, a
        // byebye included.
        if (matchstr(value.buf, value.length, "%imax-age = %d%0", &record.Expires) != PARSE_OK)
            return;
    }
    copyHeader(hmsg, HDR_DATE, record.Date);
    copyHeader(hmsg, HDR_EXT, record.Ext);
    copyHeader(hmsg, HDR_LOCATION, record.Location);
    if (httpmsg_find_hdr(hmsg, HDR_SERVER, &value))
        linecopylen(record.Os, value.buf, value.length);
    else
        copyHeader(hmsg, HDR_USER_AGENT, record.Os);
    if (dest_addr->ss_family == AF_INET)
        memcpy(&record.DestAddr, dest_addr, sizeof(record.DestAddr));

    SsdpTargetInfo target = {};
    std::string nt, usn;
    // NT has to come before USN, because ssdp_request_type clears target and unique_service_name
    // only adds to it. NT "upnp:rootdevice" fills no field; USN "uuid:abc::upnp:rootdevice" then
    // supplies the UDN "uuid:abc".
    const bool ntFound = ssdp_header_text(hmsg, HDR_NT, nt) && ssdp_request_type(nt.c_str(), &target) == 0;
    const bool usnFound = ssdp_header_text(hmsg, HDR_USN, usn) && unique_service_name(usn.c_str(), &target) == 0;
    if (ntFound || usnFound) {
        linecopy(record.DeviceId, target.UDN);
        linecopy(record.DeviceType, target.DeviceType);
        linecopy(record.ServiceType, target.ServiceType);
    }

    if (hmsg->is_request) {
        std::string nts;
        if (!ssdp_header_text(hmsg, HDR_NTS, nts) || !ntFound || !usnFound)
            return;
        if (nts == "ssdp:alive" && record.Location[0] && record.Expires > 0)
            fn(UPNP_DISCOVERY_ADVERTISEMENT_ALIVE, &record, ctrlptCookie);
        else if (nts == "ssdp:byebye")
            fn(UPNP_DISCOVERY_ADVERTISEMENT_GONE, &record, ctrlptCookie);
        return;
    }
    std::string st;
    // An answer names its target in ST, so NT is not asked for here; the device is identified by
    // the USN alone.
    if (hmsg->status_code != 200 || record.Expires <= 0 || !usnFound || !record.Location[0] ||
        !ssdp_header_text(hmsg, HDR_ST, st))
        return;
    const SType stKind = ssdp_request_type1(st.c_str());
    if (stKind == SSDP_SERROR)
        return;
    dispatchSearchAnswer(record, st.c_str(), stKind);
}
