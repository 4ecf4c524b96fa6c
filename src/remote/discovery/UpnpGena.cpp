/*
 * Sends SUBSCRIBE, renewal and UNSUBSCRIBE requests, each over its own HTTP/1.0 connection, and
 * checks and delivers the NOTIFY requests that come back for them. cp_subscribe_task picks a
 * process by message type; the process finds or claims a slot in CpDeviceList, leaves the network
 * part to exchange and sets the next renewal timer. Slots are guarded by CPDEVICELIST_LOCK, which
 * is released during network waits, so a service has to be looked up again after relocking. A new
 * subscription also holds a number in PendEventTab while its answer is outstanding: the number
 * travels in the callback URL, and a NOTIFY for it waits until the entry is cleared, because the
 * SID it must match is known only from that answer.
 */
#include "remote/discovery/UpnpGena.h"

#include "remote/discovery/UpnpCpInfo.h"
#include "remote/discovery/UpnpDeviceList.h"
#include "remote/discovery/UpnpHttpUtil.h"
#include "remote/discovery/UpnpMessageQueue.h"
#include "remote/discovery/UpnpSocket.h"
#include "remote/discovery/UpnpStack.h"
#include "remote/discovery/UpnpTask.h"
#include "remote/discovery/UpnpTimer.h"
#include "remote/discovery/UpnpWebServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qm::discovery {

int32_t PendEventTab[MAX_PEND_EVENT];
int32_t EventSubSeqNum = 1;
pthread_mutex_t EventSubMutex = PTHREAD_MUTEX_INITIALIZER;
gena_durations_t gena_durations;

namespace {

// Call with the device list locked. The other functions use this test before they index into
// services, so it covers a null services pointer as well as the range.
bool serviceValid(const Device_tag_t &d, int32_t service)
{
    return d.Valid && d.services && service >= 0 && service < d.numservice;
}

// Takes and releases the list lock itself, so the answer describes the moment of the check.
bool deviceListed(int32_t device, int32_t service)
{
    if (device < 0 || device >= CP_MAX_DEVICES)
        return false;
    CPDEVICELIST_LOCK();
    const bool ok = serviceValid(CpDeviceList[device], service);
    CPDEVICELIST_UNLOCK();
    return ok;
}

// Handed to TRY_CONNECT2 and also polled by CreatePendEventSub between tries, which gives up on 0.
int subscribeCanProgress(int handle)
{
    return ts_cp_task_was_killed(handle, CP_TASK_SUBSCRIBE) ? 0 : 1;
}

// ---- slots ----

// The slot of the handle in that service that is not free; -1 when none.
int32_t heldSlot(const cp_service_t &svc, int32_t handle)
{
    // The state has to be tested along with the owner, because a cleared slot has owner 0, which
    // is also a valid handle. A slot in progress counts as held too, so a second subscribe is
    // refused while the first still waits for its answer.
    for (int32_t k = 0; k < CP_MAX_SUBSCRIPTIONS; ++k)
        if (svc.subscriptions[k].state != GENA_SLOT_FREE && svc.subscriptions[k].owner == handle)
            return k;
    return -1;
}

// Claims a free slot for the handle and marks it in progress. The search for an existing slot and
// the claim share one hold of the lock, so two tasks cannot both claim one for the same handle and
// service. Returns -1 when the service is not listed, the handle already has a slot there, or no
// slot is free.
int32_t getSubscribeSubsIdx(int32_t handle, int32_t device, int32_t service)
{
    if (device < 0 || device >= CP_MAX_DEVICES)
        return -1;
    int32_t slot = -1;
    CPDEVICELIST_LOCK();
    Device_tag_t &d = CpDeviceList[device];
    if (serviceValid(d, service) && heldSlot(d.services[service], handle) < 0) {
        for (int32_t k = 0; k < CP_MAX_SUBSCRIPTIONS && slot < 0; ++k) {
            cp_subscription_t &sub = d.services[service].subscriptions[k];
            if (sub.state == GENA_SLOT_FREE) {
                std::memset(&sub, 0, sizeof sub);
                sub.state = GENA_SLOT_IN_PROGRESS;
                sub.owner = handle;
                slot = k;
            }
        }
    }
    CPDEVICELIST_UNLOCK();
    return slot;
}

// Finds the slot for a renewal or an unsubscribe. It may be one that is still in progress, since
// heldSlot only passes over free ones.
int32_t getHeldSubsIdx(int32_t handle, int32_t device, int32_t service)
{
    if (device < 0 || device >= CP_MAX_DEVICES)
        return -1;
    CPDEVICELIST_LOCK();
    const Device_tag_t &d = CpDeviceList[device];
    const int32_t slot = serviceValid(d, service) ? heldSlot(d.services[service], handle) : -1;
    CPDEVICELIST_UNLOCK();
    return slot;
}

// Zeroing the slot also frees it, as GENA_SLOT_FREE is 0. The service is checked again because the
// device may have left the list since the slot was found. The device index is not range-checked
// here: callers pass one that has already given them a slot.
void freeSlot(int32_t device, int32_t service, int32_t slot)
{
    CPDEVICELIST_LOCK();
    Device_tag_t &d = CpDeviceList[device];
    if (serviceValid(d, service) && slot >= 0 && slot < CP_MAX_SUBSCRIPTIONS)
        std::memset(&d.services[service].subscriptions[slot], 0, sizeof(cp_subscription_t));
    CPDEVICELIST_UNLOCK();
}

// ---- pending identifiers ----

int32_t CreatePendEventSub(int32_t handle)
{
    // Tries until an entry is free, so it blocks while all MAX_PEND_EVENT entries are in use. The
    // result is a positive identifier, or -1 when the table is full and the handle's subscribe
    // task has been killed.
    for (;;) {
        pthread_mutex_lock(&EventSubMutex);
        for (int32_t &entry : PendEventTab) {
            if (entry == 0) {
                entry = EventSubSeqNum;
                // Wraps from INT32_MAX to 1 and so skips 0, which marks a free entry.
                EventSubSeqNum = EventSubSeqNum == INT32_MAX ? 1 : EventSubSeqNum + 1;
                const int32_t id = entry;
                pthread_mutex_unlock(&EventSubMutex);
                return id;
            }
        }
        pthread_mutex_unlock(&EventSubMutex);
        if (!subscribeCanProgress(handle))
            return -1;
        // The mutex is released before this sleep, otherwise no other task could clear its entry
        // and make room.
        upnp_sleep_unless(gena_durations.pendRetryUsec.load(), nullptr, 0, 0);
    }
}

// Clearing the entry is what lets a NOTIFY waiting in CheckGenaNotifyMessage go on. An identifier
// that is no longer in the table is simply not found, so both the waiting side and the subscribing
// side may delete the same one.
void DeletePendEventSub(int32_t id)
{
    pthread_mutex_lock(&EventSubMutex);
    for (int32_t &entry : PendEventTab)
        if (entry == id)
            entry = 0;
    pthread_mutex_unlock(&EventSubMutex);
}

// Needs a nonzero identifier, as 0 would match the free entries.
bool isPending(int32_t id)
{
    pthread_mutex_lock(&EventSubMutex);
    bool found = false;
    for (int32_t entry : PendEventTab)
        found = found || entry == id;
    pthread_mutex_unlock(&EventSubMutex);
    return found;
}

// ---- requests and answers ----

// Connects to the service's event URL and sends the request; the connected socket, or -1.
int __SendGenaMessage(int32_t type, int32_t handle, int32_t device, int32_t service, int32_t slot, int32_t pend)
{
    // The identifier becomes part of the callback URL, so a subscribe cannot go out with the -1 of
    // a failed CreatePendEventSub.
    if (type == UPNP_SUBSCRIBE_TYPE && pend == -1)
        return -1;
    if (device < 0 || device >= CP_MAX_DEVICES)
        return -1;
    char url[CP_URL_MAX + 1];
    char sid[CP_URL_MAX + 1] = {};
    int32_t timeout = 0;
    bool ok;
    // Copies what the request needs out of the list, so that the connect and the send below run
    // without the lock and do not depend on the device staying listed.
    CPDEVICELIST_LOCK();
    {
        Device_tag_t &d = CpDeviceList[device];
        // An event URL of 257 characters or more is refused rather than cut, since a cut one would
        // name another resource. The slot matters only for renewals and unsubscribes, which send
        // its SID.
        ok = serviceValid(d, service) && std::strlen(d.services[service].eventSubURL) < 257 &&
             (type == UPNP_SUBSCRIBE_TYPE || (slot >= 0 && slot < CP_MAX_SUBSCRIPTIONS));
        if (ok) {
            std::snprintf(url, sizeof url, "%s", d.services[service].eventSubURL);
            if (type != UPNP_SUBSCRIBE_TYPE) {
                cp_subscription_t &sub = d.services[service].subscriptions[slot];
                std::snprintf(sid, sizeof sid, "%s", sub.SID);
                timeout = sub.timeout;
                // The SID has already been copied for the request. Clearing it here means that a
                // NOTIFY still carrying it finds no slot, whether or not the device answers.
                if (type == UPNP_UNSUBSCRIBE_TYPE) {
                    sub.SID[0] = '\0';
                    sub.timeout = 0;
                    sub.eventSeq = 0;
                }
            }
        }
    }
    CPDEVICELIST_UNLOCK();
    if (!ok)
        return -1;
    char addr[16] = {};
    char path[UPNP_MAX_PATH + 1] = {};
    const int port = ParseControlURL(url, addr, path);
    if (port <= 0)
        return -1;
    // The request line needs a target, so an empty path becomes "/".
    if (!path[0])
        std::snprintf(path, sizeof path, "/");
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    if (inet_pton(AF_INET, addr, &to.sin_addr) != 1)
        return -1;
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    // Any result but 1 counts as a failure. The descriptor goes in by address, so the code below
    // has to use fd itself and not an earlier copy.
    if (TRY_CONNECT2(&fd, reinterpret_cast<sockaddr *>(&to), sizeof to, 1, 3, subscribeCanProgress, handle) != 1) {
        close(fd);
        return -1;
    }
    // The local end of the connected socket is an address on the route to this device, which makes
    // it the right host for the callback URL on a machine with several interfaces.
    sockaddr_in local{};
    socklen_t localLen = sizeof local;
    char localAddr[INET_ADDRSTRLEN] = {};
    if (getsockname(fd, reinterpret_cast<sockaddr *>(&local), &localLen) != 0 ||
        !inet_ntop(AF_INET, &local.sin_addr, localAddr, sizeof localAddr)) {
        close(fd);
        return -1;
    }
    // A renewal is a SUBSCRIBE too; the device tells it from a new one by the SID header in place
    // of CALLBACK and NT.
    const char *method = type == UPNP_UNSUBSCRIBE_TYPE ? "UNSUBSCRIBE" : "SUBSCRIBE";
    std::string text = std::string(method) + " " + path + " HTTP/1.0\r\nHOST: " + addr + ":" + std::to_string(port) +
                       "\r\n";
    // Identifier 7 gives a callback path of /gena/7, from which CheckGenaNotifyMessage reads the 7
    // back.
    if (type == UPNP_SUBSCRIBE_TYPE)
        text += "CALLBACK: <http://" + std::string(localAddr) + ":" + std::to_string(ws_bound_port.load()) +
                "/gena/" + std::to_string(pend) + ">\r\nNT: upnp:event\r\nTIMEOUT: Second-" +
                std::to_string(uint32_t(cp_subscribe_timeout.load())) + "\r\n\r\n";
    else if (type == UPNP_RENEW_TYPE)
        text += "SID: " + std::string(sid) + "\r\nTIMEOUT: Second-" + std::to_string(timeout) + "\r\n\r\n";
    else
        text += "SID: " + std::string(sid) + "\r\n\r\n";
    // A partial send is a failure as well, because the blank line that ends the request may be
    // missing from it.
    if (SEND(fd, text.data(), text.size(), 0) != ssize_t(text.size())) {
        close(fd);
        return -1;
    }
    return fd;
}

// Reads the answer until the peer closes, the buffer is full or it stays silent; closes the
// socket. The bytes read.
int32_t cpRecvGenaSubMessage(int fd, char *buffer)
{
    // The buffer must hold GENA_ANSWER_MAX bytes. At most 20479 of them are read, which leaves one
    // for the terminator.
    int32_t got = 0;
    while (got < GENA_ANSWER_MAX - 1) {
        // The wait starts afresh for each read, so it limits silence and not the total time of the
        // answer.
        if (FDWait(fd, gena_durations.answerWaitUsec.load()) <= 0)
            break;
        const ssize_t n = RECV(fd, buffer + got, size_t(GENA_ANSWER_MAX - 1 - got), 0);
        if (n <= 0)
            break;
        got += int32_t(n);
    }
    buffer[got] = '\0';
    close(fd);
    return got;
}

const char *afterBlanks(const char *p)
{
    while (*p == ' ' || *p == '\t')
        ++p;
    return p;
}

// Turns a TIMEOUT value into seconds: "Second-1800" gives 1800, "Second-0" and "Second-infinite"
// give the time this side asks for, and a value without the "Second-" prefix gives
// GENA_TIMEOUT_OTHER.
int32_t grantedTimeout(const char *value)
{
    if (strncasecmp(value, "SECOND-", 7) != 0)
        return GENA_TIMEOUT_OTHER;
    errno = 0;
    char *end = nullptr;
    const long n = std::strtol(value + 7, &end, 10);
    if (end == value + 7 || n <= 0) // "Second-infinite", or nothing usable
        return cp_subscribe_timeout.load();
    // On overflow strtol returns LONG_MAX, so a number too large for a long ends as INT32_MAX too,
    // whatever the width of long.
    return n > INT32_MAX ? INT32_MAX : int32_t(n);
}

// Cuts the answer into lines in place, so text is changed. An unsubscribe needs only the 200
// status line; the other types also need SERVER, SID and TIMEOUT, in any order. Values go into the
// slot as they are found, so a false result can come after the slot was changed;
// subscribeServiceProcess then frees it.
bool CheckGenaSubResponse(int32_t type, int32_t device, int32_t service, int32_t slot, char *text)
{
    char *line = text;
    char *next = std::strstr(line, "\n");
    if (next)
        *next++ = '\0';
    if (size_t len = std::strlen(line); len && line[len - 1] == '\r')
        line[len - 1] = '\0';
    if (std::strlen(line) > UPNP_LINE_MAX ||
        (strncasecmp(line, "HTTP/1.1 200 OK", 15) != 0 && strncasecmp(line, "HTTP/1.0 200 OK", 15) != 0))
        return false;
    if (type == UPNP_UNSUBSCRIBE_TYPE)
        return true;
    bool server = false, sid = false, timeout = false;
    while (next && *next) {
        line = next;
        next = std::strstr(line, "\n");
        if (next)
            *next++ = '\0';
        if (size_t len = std::strlen(line); len && line[len - 1] == '\r')
            line[len - 1] = '\0';
        if (strncasecmp(line, "SERVER:", 7) == 0) {
            server = true;
        } else if (strncasecmp(line, "SID:", 4) == 0) {
            const char *value = afterBlanks(line + 4);
            // An overlong SID is refused, since a shortened copy would match neither a NOTIFY nor
            // the device's own record at renewal.
            if (std::strlen(value) > CP_URL_MAX)
                return false;
            // The list was unlocked during the exchange, so the service is looked up again; if it
            // has gone, the whole answer fails.
            CPDEVICELIST_LOCK();
            Device_tag_t &d = CpDeviceList[device];
            const bool listed = serviceValid(d, service);
            if (listed) {
                cp_subscription_t &sub = d.services[service].subscriptions[slot];
                std::snprintf(sub.SID, sizeof sub.SID, "%s", value);
                // Set under the same lock hold as the SID, because CheckGenaNotifyMessage compares
                // the SID of subscribed slots only.
                sub.state = GENA_SLOT_SUBSCRIBED;
            }
            CPDEVICELIST_UNLOCK();
            if (!listed)
                return false;
            sid = true;
        } else if (strncasecmp(line, "TIMEOUT:", 8) == 0) {
            const int32_t granted = grantedTimeout(afterBlanks(line + 8));
            CPDEVICELIST_LOCK();
            Device_tag_t &d = CpDeviceList[device];
            if (serviceValid(d, service))
                d.services[service].subscriptions[slot].timeout = granted;
            CPDEVICELIST_UNLOCK();
            timeout = true;
        }
    }
    return server && sid && timeout;
}

// Sends and reads the answer of one request; true for a 200 answer that passed the checks.
bool exchange(int32_t type, int32_t handle, int32_t device, int32_t service, int32_t slot, int32_t pend)
{
    const int fd = __SendGenaMessage(type, handle, device, service, slot, pend);
    if (fd < 0)
        return false;
    char *answer = static_cast<char *>(std::malloc(GENA_ANSWER_MAX));
    if (!answer) {
        close(fd);
        return false;
    }
    // cpRecvGenaSubMessage closes the socket, so there is no close on this path. An empty answer
    // fails without being parsed.
    const bool ok = cpRecvGenaSubMessage(fd, answer) > 0 && CheckGenaSubResponse(type, device, service, slot, answer);
    std::free(answer);
    return ok;
}

// The message carries handle, device and service but not the slot, so renewServiceProcess looks
// the slot up afresh when the timer fires. Once the timer task has been killed, no timer is set.
void setRenewTimer(int32_t handle, int32_t device, int32_t service, int32_t seconds)
{
    if (ts_task_was_killed(UPNP_TASK_TIMER))
        return;
    upnp_msg_t msg{};
    msg.type = UPNP_RENEW_TYPE;
    msg.arg1 = handle;
    msg.arg2 = device;
    msg.arg3 = service;
    msg.arg4 = 0;
    tm_set_timer(cp_qid, &msg, seconds);
}

// Reads back the time that CheckGenaSubResponse stored in the slot; 0 when the service has left
// the list.
int32_t grantedOf(int32_t device, int32_t service, int32_t slot)
{
    CPDEVICELIST_LOCK();
    const Device_tag_t &d = CpDeviceList[device];
    const int32_t t = serviceValid(d, service) ? d.services[service].subscriptions[slot].timeout : 0;
    CPDEVICELIST_UNLOCK();
    return t;
}

// Copies the callback and its cookie under CPINFO_LOCK but makes the call after releasing it, so a
// callback may itself use functions that take this lock.
void processSubscribeCallback(const cp_subscribe_arg_t &a, bool success)
{
    if (!a.report || a.handle < 0 || a.handle >= UPNP_MAX_CP)
        return;
    CPINFO_LOCK();
    const bool call = CpInfo[a.handle].cp_usage && CpInfo[a.handle].callback && !ts_task_was_killed(UPNP_TASK_CP);
    const upnp_cp_callback_fn cb = CpInfo[a.handle].callback;
    void *cookie = CpInfo[a.handle].cookie;
    CPINFO_UNLOCK();
    if (!call)
        return;
    auto *result = static_cast<cp_subscribe_result_t *>(std::malloc(sizeof(cp_subscribe_result_t)));
    // Without memory for the result, the outcome goes unreported.
    if (!result)
        return;
    result->deviceIndex = a.deviceIndex;
    result->type = a.type;
    result->success = success ? 1 : 0;
    cb(UPNP_EVENT_SUBSCRIPTION_COMPLETE, result, cookie);
}

// Claims a slot first, then an identifier, then talks to the device. Each failure after the claim
// frees the slot again, otherwise the handle could not subscribe to this service a second time.
bool subscribeServiceProcess(const cp_subscribe_arg_t &a)
{
    const int32_t slot = getSubscribeSubsIdx(a.handle, a.deviceIndex, a.serviceIndex);
    if (slot < 0)
        return false;
    const int32_t pend = CreatePendEventSub(a.handle);
    if (pend < 0) {
        freeSlot(a.deviceIndex, a.serviceIndex, slot);
        return false;
    }
    const bool ok = exchange(UPNP_SUBSCRIBE_TYPE, a.handle, a.deviceIndex, a.serviceIndex, slot, pend);
    // Has to follow the exchange, when a SID from the answer is already in the slot: a waiting
    // NOTIFY goes on to its SID search as soon as the entry is gone.
    DeletePendEventSub(pend);
    if (!ok || !deviceListed(a.deviceIndex, a.serviceIndex)) {
        freeSlot(a.deviceIndex, a.serviceIndex, slot);
        return false;
    }
    CPDEVICELIST_LOCK();
    CpDeviceList[a.deviceIndex].services[a.serviceIndex].subscriptions[slot].eventSeq = 0;
    CPDEVICELIST_UNLOCK();
    // Renews after half the granted time, so 1800 seconds give a timer of 900 and leave the other
    // 900 for retries.
    setRenewTimer(a.handle, a.deviceIndex, a.serviceIndex, grantedOf(a.deviceIndex, a.serviceIndex, slot) / 2);
    return true;
}

// While the device stays listed, success and failure both set the next timer, which keeps the
// chain of renewals going. A handle that no longer holds a slot ends the chain here.
bool renewServiceProcess(const cp_subscribe_arg_t &a)
{
    const int32_t slot = getHeldSubsIdx(a.handle, a.deviceIndex, a.serviceIndex);
    if (slot < 0)
        return false;
    const bool ok = exchange(UPNP_RENEW_TYPE, a.handle, a.deviceIndex, a.serviceIndex, slot, 0);
    if (!deviceListed(a.deviceIndex, a.serviceIndex)) {
        freeSlot(a.deviceIndex, a.serviceIndex, slot);
        return false;
    }
    if (!ok) { // the slot stays subscribed; try again later
        setRenewTimer(a.handle, a.deviceIndex, a.serviceIndex, GENA_RENEW_RETRY_SECONDS);
        return false;
    }
    setRenewTimer(a.handle, a.deviceIndex, a.serviceIndex, grantedOf(a.deviceIndex, a.serviceIndex, slot) / 2);
    return true;
}

bool unsubscribeServiceProcess(const cp_subscribe_arg_t &a)
{
    const int32_t slot = getHeldSubsIdx(a.handle, a.deviceIndex, a.serviceIndex);
    if (slot < 0)
        return false;
    // Timers go first, so that none of them starts a renewal of the subscription that is being
    // ended.
    tm_delete_renew_type_timers(a.handle, a.deviceIndex, a.serviceIndex);
    const bool ok = exchange(UPNP_UNSUBSCRIBE_TYPE, a.handle, a.deviceIndex, a.serviceIndex, slot, 0);
    // The slot is freed even when the device did not answer; the result tells only whether it
    // confirmed.
    freeSlot(a.deviceIndex, a.serviceIndex, slot);
    return ok;
}

// The indices and the owner have meaning only with HTTP_OK. During the search an owner of -1 also
// serves as the mark for nothing found yet.
struct NotifyCheck {
    int32_t status; // HTTP_OK when accepted
    int32_t device = -1;
    int32_t service = -1;
    int32_t owner = -1;
};

// Tests in a fixed order: a foreign path is not found, a missing NT, NTS or SEQ is a bad request,
// and a wrong content type, a wrong value or a missing SID fails the precondition. A match also
// moves the slot's eventSeq on, so this is more than a check.
NotifyCheck CheckGenaNotifyMessage(const HTTPHeader_t &rec)
{
    if (!rec.uri || std::strncmp(rec.uri, "/gena/", 6) != 0)
        return {HTTP_NOT_FOUND};
    if (!rec.nt || !rec.nts || !rec.seq)
        return {HTTP_BAD_REQUEST};
    if (!rec.contentType || !strcasestr(rec.contentType, "text/xml") || std::strcmp(rec.nt, "upnp:event") != 0 ||
        std::strcmp(rec.nts, "upnp:propchange") != 0 || !rec.sid)
        return {HTTP_PRECONDITION_FAILED};
    // atoi gives 0 when no number follows the prefix, and 0 is not an identifier that
    // CreatePendEventSub hands out.
    const int32_t pend = std::atoi(rec.uri + 6);
    if (pend == 0)
        return {HTTP_NOT_FOUND};
    // The device may notify before its SUBSCRIBE answer has been read: wait for that, bounded.
    const int32_t waits = gena_durations.notifyPendWaits.load();
    for (int32_t i = 0; isPending(pend); ++i) {
        // With the defaults this gives up after 60 waits of 500 ms, about 30 seconds. The search
        // below still runs then, and decides by the SID.
        if (i >= waits || ts_task_was_killed(UPNP_TASK_WS)) {
            DeletePendEventSub(pend);
            break;
        }
        upnp_sleep_unless(gena_durations.notifyPendWaitUsec.load(), nullptr, 0, 0);
    }
    NotifyCheck out{HTTP_PRECONDITION_FAILED};
    CPDEVICELIST_LOCK();
    for (int32_t i = 0; i < CP_MAX_DEVICES && out.owner < 0; ++i) {
        Device_tag_t &d = CpDeviceList[i];
        if (!d.Valid || !d.services)
            continue;
        for (int32_t s = 0; s < d.numservice && out.owner < 0; ++s) {
            for (cp_subscription_t &sub : d.services[s].subscriptions) {
                // The SID alone decides the match; the identifier in the URL served only for the
                // wait above.
                if (sub.state != GENA_SLOT_SUBSCRIBED || std::strcmp(sub.SID, rec.sid) != 0)
                    continue;
                const int32_t seq = std::atoi(rec.seq);
                // A gap in the numbers is accepted and the slot follows the device: if 3 was
                // expected and 5 arrives, the slot takes 5 and expects 6 next.
                if (seq != sub.eventSeq)
                    sub.eventSeq = seq;
                sub.eventSeq = sub.eventSeq == INT32_MAX ? 0 : sub.eventSeq + 1;
                out = NotifyCheck{HTTP_OK, i, s, sub.owner};
                break;
            }
        }
    }
    CPDEVICELIST_UNLOCK();
    return out;
}

} // namespace

// EventSubSeqNum is left as it is, so numbering goes on after a restart and a late NOTIFY with an
// old number does not meet a new entry. Clearing the table also releases any NOTIFY still waiting
// on it.
void cpInitGenaEventServer()
{
    pthread_mutex_lock(&EventSubMutex);
    std::memset(PendEventTab, 0, sizeof PendEventTab);
    pthread_mutex_unlock(&EventSubMutex);
}

void cpFinalGenaEventServer()
{
    cpInitGenaEventServer();
}

void *cp_subscribe_task(void *arg)
{
    auto *in = static_cast<cp_subscribe_arg_t *>(arg);
    if (!in)
        return nullptr;
    // Copied and freed at once, so no later path has to release the argument.
    const cp_subscribe_arg_t a = *in;
    std::free(in);
    bool known = true;
    bool ok = false;
    switch (a.type) {
    case UPNP_SUBSCRIBE_TYPE:
        ok = subscribeServiceProcess(a);
        break;
    case UPNP_RENEW_TYPE:
        ok = renewServiceProcess(a);
        break;
    case UPNP_UNSUBSCRIBE_TYPE:
        ok = unsubscribeServiceProcess(a);
        break;
    default:
        // An unknown type is not reported, but it is still counted out below.
        known = false;
        break;
    }
    if (known)
        processSubscribeCallback(a, ok);
    // Comes after the callback has returned, so the handle's subscribe count covers the callback
    // as well.
    ts_cp_task_dec(a.handle, CP_TASK_SUBSCRIBE);
    return nullptr;
}

// Walks the list under the lock but lets go of it for each exchange. The list may change
// meanwhile, which is why both inner loops test serviceValid again on each round.
void cpUnsubscribe_all_with_handle(int32_t handle)
{
    CPDEVICELIST_LOCK();
    for (int32_t i = 0; i < CP_MAX_DEVICES; ++i) {
        for (int32_t s = 0; serviceValid(CpDeviceList[i], s); ++s) {
            for (int32_t k = 0; k < CP_MAX_SUBSCRIPTIONS && serviceValid(CpDeviceList[i], s); ++k) {
                const cp_subscription_t &sub = CpDeviceList[i].services[s].subscriptions[k];
                if (sub.state != GENA_SLOT_SUBSCRIBED || sub.owner != handle)
                    continue;
                tm_delete_renew_type_timers(handle, i, s);
                // exchange takes this lock itself and can wait on the network for seconds.
                CPDEVICELIST_UNLOCK();
                const bool sent = exchange(UPNP_UNSUBSCRIBE_TYPE, handle, i, s, k, 0);
                noPrintEffect("cpUnsubscribe_all_with_handle: %d/%d %s\n", i, s, sent ? "ended" : "not answered");
                CPDEVICELIST_LOCK();
                // The device may have gone during the exchange, so its services are touched only
                // after a new check. The slot is cleared whether or not the device answered.
                if (serviceValid(CpDeviceList[i], s))
                    std::memset(&CpDeviceList[i].services[s].subscriptions[k], 0, sizeof(cp_subscription_t));
            }
        }
    }
    CPDEVICELIST_UNLOCK();
}

int32_t cpProcessGenaNotifyPacket(int fd, HTTPHeader_t *rec)
{
    if (!rec)
        return -1;
    const NotifyCheck check = CheckGenaNotifyMessage(*rec);
    // Despite its name this also sends the HTTP_OK of an accepted NOTIFY. The device gets its
    // answer before the callback runs, so a slow callback does not hold the answer up.
    wsSendHTTPErrorResponse(fd, check.status);
    if (check.status != HTTP_OK)
        return -1;
    CPDEVICELIST_LOCK();
    const bool listed = CpDeviceList[check.device].Valid != 0;
    CPDEVICELIST_UNLOCK();
    if (!listed)
        return -1;
    // The event lives on this stack and its body points into rec, so a callback that wants to keep
    // either has to copy it.
    const cp_event_t event{check.device, check.service, rec->sBody ? rec->sBody : ""};
    // Still 1 when there is nobody to deliver to: the request itself was accepted, and
    // wsHandleHTTPConnection closes the connection on any other result.
    if (ts_task_was_killed(UPNP_TASK_CP) || check.owner < 0 || check.owner >= UPNP_MAX_CP)
        return 1;
    CPINFO_LOCK();
    const upnp_cp_callback_fn cb = CpInfo[check.owner].cp_usage ? CpInfo[check.owner].callback : nullptr;
    void *cookie = CpInfo[check.owner].cookie;
    CPINFO_UNLOCK();
    if (cb)
        cb(UPNP_EVENT_NOTIFICATION, const_cast<cp_event_t *>(&event), cookie);
    return 1;
}

} // namespace qm::discovery
