/*
 * Posts searches to the control-point queue and runs the two threads that carry one out.
 * cpSendMSearch queues a message with its own copies of target and addresses; a collector later
 * opens the sockets, gives a sender duplicates of them, and polls for answers while the sender
 * transmits. Both threads are counted in one task slot per handle and kind, look there for a stop
 * between steps, and must give their count back exactly once on every way out. The plain and
 * continue forms share all this code and differ only in their Variant.
 */
#include "remote/discovery/UpnpMSearch.h"

#include "remote/discovery/UpnpCpInfo.h"
#include "remote/discovery/UpnpCpTask.h"
#include "remote/discovery/UpnpHttpUtil.h"
#include "remote/discovery/UpnpNotifyListener.h"
#include "remote/discovery/UpnpSocket.h"
#include "remote/discovery/UpnpTimer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <unistd.h>

namespace qm::discovery {

namespace {

using ResponseFn = int32_t (*)(char *, int32_t, msearchtable_t *, int32_t);

// What separates the two kinds of search; `kind` must be the same for collector and sender, since
// both count and check for a stop in that slot.
struct Variant {
    int32_t kind;           // per-handle task slot
    int32_t broadcastSends; // sends to the broadcast address
    ResponseFn process;
    void *(*sender)(void *);
};

const Variant kPlain{CP_TASK_MSEARCH, 2, cp_process_response_message, mSearchSend_task};
const Variant kContinue{CP_TASK_MSEARCH_CONTINUE, 1, cp_process_response_message_continue, mSearchSend_continue_task};

// Also passed to upnp_sleep_unless as its stop test, so the signature has to suit that call.
bool slotStopping(int32_t handle, int32_t kind)
{
    return ts_cp_task_was_killed(handle, kind) != 0;
}

void *result(int32_t value)
{
    // Widened to pointer size first, so that -1 keeps its value when the pointer is turned back
    // into an integer.
    return reinterpret_cast<void *>(intptr_t(value));
}

upnp_ip_addrs_t *copyAddrs(const upnp_ip_addrs_t *addrs)
{
    auto *copy = static_cast<upnp_ip_addrs_t *>(std::malloc(sizeof(upnp_ip_addrs_t)));
    if (copy)
        *copy = *addrs;
    return copy;
}

// The three owned copies a search message carries; false (nothing left allocated) when one fails.
bool makeSearchCopies(int32_t handle, const upnp_ip_addrs_t *addrs, const char *target, upnp_msg_t *msg)
{
    // All three are attempted before the check; freeing a null pointer does nothing, so one branch
    // covers every mix of failures.
    char *st = UPnP_strdup(target);
    upnp_ip_addrs_t *list = copyAddrs(addrs);
    auto *record = static_cast<cp_msearch_record_t *>(std::calloc(1, sizeof(cp_msearch_record_t)));
    if (!st || !list || !record) {
        std::free(st);
        std::free(list);
        std::free(record);
        return false;
    }
    record->handle = handle;
    msg->pdata1 = st;
    msg->pdata2 = list;
    msg->pdata3 = record;
    return true;
}

int32_t addrCount(const upnp_ip_addrs_t *addrs)
{
    return addrs->count < 0 ? 0 : (addrs->count > UPNP_MAX_IP_ADDRS ? UPNP_MAX_IP_ADDRS : addrs->count);
}

// Takes ownership of `arg` and its members. Every return goes through `end`, which frees the
// members and gives back the slot count last, when this thread no longer uses them.
int32_t collect(cp_msearch_task_arg_t *arg, const Variant &v)
{
    const int32_t mx = arg->mx;
    char *st = arg->st;
    upnp_ip_addrs_t *addrs = arg->addrs;
    const int32_t handle = arg->handle;
    std::free(arg);
    // The message loop counted this collector in before it started it.
    auto end = [&](int32_t rc) {
        std::free(st);
        std::free(addrs);
        ts_cp_task_dec(handle, v.kind);
        return rc;
    };
    char *buffer = static_cast<char *>(std::malloc(MSEARCH_RECV_SIZE));
    if (!buffer)
        return end(-1);
    auto *table = static_cast<msearchtable_t *>(std::calloc(1, sizeof(msearchtable_t)));
    auto *senderArg = static_cast<msearch_send_task_arg_t *>(std::calloc(1, sizeof(msearch_send_task_arg_t)));
    int *sockets = nullptr;
    int highest = -1;
    if (!table || !senderArg || openSSDPSocks(addrs, MSEARCH_TTL, &sockets, &highest) != 1) {
        std::free(buffer);
        std::free(table);
        std::free(senderArg);
        return end(-1);
    }
    const int32_t count = addrCount(addrs);
    // The sender is counted in the same slot, before it starts, so a stop waits for it too.
    bool started = false;
    if (msearch_arg_duplicate(senderArg, sockets, handle, mx, st, addrs) == 1) {
        if (ts_cp_task_enter(handle, v.kind)) {
            started = upnp_create_detached(v.sender, senderArg) == 1;
            // The count was taken for a thread that never ran, so nobody else would give it back.
            if (!started)
                ts_cp_task_dec(handle, v.kind);
        }
        if (!started)
            msearch_arg_free(senderArg);
    } else {
        // A failed duplication leaves no members behind, so only the struct itself is freed.
        std::free(senderArg);
    }
    if (!started) {
        closeSSDPSocks(addrs, sockets);
        std::free(buffer);
        std::free(table);
        return end(-1);
    }

    std::memset(buffer, 0, MSEARCH_RECV_SIZE);
    std::memset(table, 0, sizeof *table);
    // 5 x (MX + 2) slices of 200 ms; a slice with answers does not count, but the whole
    // collection never lasts more than twice its nominal time, however many answers come.
    const int64_t nominal = (int64_t(mx) + 2) * upnp_durations.collectSecondUsec.load();
    // A zero or negative setting would break the division below.
    int64_t slice = upnp_durations.waitSliceUsec.load();
    if (slice <= 0)
        slice = 200000;
    // If a collect second is 1000000 and a slice 200000, MX 7 gives a nominal 9000000, hence 45
    // slices and a deadline 18 seconds away. With a slice of 400000 there are 22 full slices and a
    // remainder of 200000, which becomes a 23rd, shorter one.
    int64_t slices = nominal > 0 ? nominal / slice : 0;
    const int64_t remainder = nominal > 0 ? nominal % slice : 0;
    if (remainder)
        ++slices;
    const int64_t deadline = upnp_monotonic_usec() + 2 * (nominal > 0 ? nominal : 0);

    pollfd fds[UPNP_MAX_IP_ADDRS];
    while (slices >= 1 && !slotStopping(handle, v.kind)) {
        const int64_t left = deadline - upnp_monotonic_usec();
        if (left <= 0)
            break;
        // The last slice waits only for the remainder, so a quiet collection lasts its nominal
        // time and is not rounded up.
        int64_t wait = (slices == 1 && remainder) ? remainder : slice;
        if (wait > left)
            wait = left;
        for (int32_t i = 0; i < count; ++i) {
            fds[i].fd = sockets[i];
            fds[i].events = POLLIN;
            fds[i].revents = 0;
        }
        const timespec ts{time_t(wait / 1000000), long(wait % 1000000) * 1000};
        int rc;
        // An interrupted wait starts again with the full slice; the deadline is looked at only
        // once ppoll gives a real result.
        do {
            rc = ppoll(fds, nfds_t(count), &ts, nullptr);
        } while (rc < 0 && errno == EINTR);
        // Only a quiet slice is used up. After answers the count stays the same, and the deadline
        // alone bounds the loop.
        if (rc == 0) {
            --slices;
            continue;
        }
        if (rc < 0)
            break;
        for (int32_t i = 0; i < count && !slotStopping(handle, v.kind); ++i) {
            if (!(fds[i].revents & POLLIN))
                continue;
            sockaddr_in from{};
            // One byte is held back for the terminator written at buffer[n].
            const int n = ms_monitor(sockets[i], buffer, MSEARCH_RECV_SIZE - 1, &from);
            if (n <= 0)
                continue;
            buffer[n] = '\0';
            // Must start at zero for each datagram, because the check reads it as the place to
            // search from. Afterwards it indexes the text behind the status line, which is all
            // that `process` receives.
            int offset = 0;
            if (CheckResponseMessageFormat(buffer, n, &offset) == 1)
                v.process(buffer + offset, n - offset, table, handle);
        }
    }

    // Needs the address list, so it comes before `end` frees that.
    closeSSDPSocks(addrs, sockets);
    std::free(table);
    std::free(buffer);
    return end(1);
}

// One pass of `times` sends to `dest`, `gap` apart; false when the search was told to stop.
bool sendPass(const msearch_send_task_arg_t *arg, int32_t kind, const char *text, size_t len, const char *dest,
              int32_t times, int broadcast)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(SSDP_PORT);
    inet_pton(AF_INET, dest, &to.sin_addr);
    for (int32_t i = 0; i < times; ++i) {
        if (slotStopping(arg->handle, kind))
            return false;
        if (SendSSDPMessage(arg->sockets, text, len, 0, reinterpret_cast<sockaddr *>(&to), sizeof to, SSDP_MSG_SEARCH,
                            arg->addrs, broadcast) != 1)
            return true; // this pass gives up; the next one still goes
        // The gap falls between sends only; the caller puts in the one between passes.
        if (i + 1 < times &&
            !upnp_sleep_unless(upnp_durations.msearchSendGapUsec.load(), slotStopping, arg->handle, kind))
            return false;
    }
    return true;
}

// Owns `arg` and frees it together with its duplicated sockets. The result is 1 once the text
// could be built, even if sends failed or a stop cut them short.
int32_t sendSearch(msearch_send_task_arg_t *arg, const Variant &v)
{
    // Kept aside because `arg` is already freed when the slot count is given back.
    const int32_t handle = arg->handle;
    char *text = cpMakeMSearchText(arg->mx, arg->st);
    int32_t rc = -1;
    if (text) {
        const size_t len = std::strlen(text);
        // A plain search sends two multicasts and then two broadcasts, with a gap between
        // neighbours; a continue search sends one broadcast. A stop during the first pass or the
        // gap after it skips the broadcasts.
        if (sendPass(arg, v.kind, text, len, SSDP_MULTICAST_ADDR, 2, 0) &&
            upnp_sleep_unless(upnp_durations.msearchSendGapUsec.load(), slotStopping, handle, v.kind))
            sendPass(arg, v.kind, text, len, SSDP_BROADCAST_ADDR, v.broadcastSends, 1);
        std::free(text);
        rc = 1;
    }
    msearch_arg_free(arg);
    ts_cp_task_dec(handle, v.kind);
    return rc;
}

} // namespace

char *cpMakeMSearchText(int32_t mx, const char *target)
{
    if (!target)
        return nullptr;
    // The fixed text takes 104 characters, so 108 covers it with four to spare; the digits of MX,
    // the target and the terminator are added on top.
    const size_t size = 108 + size_t(UPnP_itoa_len(mx)) + std::strlen(target) + 1;
    char *text = static_cast<char *>(std::malloc(size));
    if (text)
        std::snprintf(text, size,
                      "M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMAN: \"ssdp:discover\"\r\nMX: %d\r\nST: "
                      "%s\r\nCONTENT-LENGTH: 0\r\n\r\n",
                      mx, target);
    return text;
}

namespace {

// MX + 3 seconds, kept in range for an MX taken from the environment as it stands.
int32_t repeatDelay(int32_t mx)
{
    // Added in 64 bits, so an MX near INT32_MAX is capped and does not overflow. MX 7 gives 10
    // seconds.
    const int64_t delay = int64_t(mx) + MSEARCH_REPEAT_DELAY;
    return delay > INT32_MAX ? INT32_MAX : int32_t(delay);
}

} // namespace

int32_t cpSendMSearch(int32_t handle, const upnp_ip_addrs_t *addrs, int32_t mx, const char *target, int32_t repeat)
{
    // The target may come from a device's description: it must not add lines to the request.
    if (!target || std::strpbrk(target, "\r\n") || handle < 0 || handle >= UPNP_MAX_CP)
        return -1;
    if (mx == 0)
        mx = cp_msearch_max_delay.load();
    upnp_ip_addrs_t active{};
    if (!addrs) {
        GetActiveIPAddrs(&active);
        addrs = &active;
    }
    if (addrs->count <= 0)
        return 1; // nowhere to search

    upnp_msg_t first{};
    // MX 7 is posted as M_SEARCH, and any other value, such as 3, as M_SEARCH_CONTINUE. The repeat
    // below is M_SEARCH whatever the MX.
    first.type = mx == MSEARCH_PLAIN_MX ? M_SEARCH : M_SEARCH_CONTINUE;
    first.arg1 = mx;
    if (!makeSearchCopies(handle, addrs, target, &first))
        return -1;
    // The message was never posted, so its copies still belong to this function.
    if (ts_task_was_killed(UPNP_TASK_CP)) {
        upnp_free_msg_pointers(&first);
        return 1;
    }
    // The repeat needs copies of its own, since the receiver of each message frees what it
    // carries. If copying fails, `again` holds nothing and there is nothing to free.
    if (repeat) {
        upnp_msg_t again{};
        again.type = M_SEARCH;
        again.arg1 = mx;
        if (makeSearchCopies(handle, addrs, target, &again) &&
            tm_set_timer(cp_qid, &again, repeatDelay(mx)) < 0)
            upnp_free_msg_pointers(&again); // the search goes on without its repeat
    }
    if (SendMessageToStack(cp_qid, &first) != 1) {
        upnp_free_msg_pointers(&first);
        return -1;
    }
    return 1;
}

int32_t cpSendMSearchFromAllCP(const upnp_ip_addrs_t *addrs, int32_t mx)
{
    // Held through the whole loop so that each searchTarget stays put while cpSendMSearch copies
    // it. That function must therefore not take this lock itself.
    CPINFO_LOCK();
    for (int32_t h = 0; h < UPNP_MAX_CP; ++h)
        if (CpInfo[h].cp_usage && CpInfo[h].searchTarget)
            cpSendMSearch(h, addrs, mx, CpInfo[h].searchTarget, 1);
    CPINFO_UNLOCK();
    return 1;
}

void *cp_mSearch_task(void *arg)
{
    return result(collect(static_cast<cp_msearch_task_arg_t *>(arg), kPlain));
}

void *cp_mSearch_continue_task(void *arg)
{
    return result(collect(static_cast<cp_msearch_task_arg_t *>(arg), kContinue));
}

void *mSearchSend_task(void *arg)
{
    return result(sendSearch(static_cast<msearch_send_task_arg_t *>(arg), kPlain));
}

void *mSearchSend_continue_task(void *arg)
{
    return result(sendSearch(static_cast<msearch_send_task_arg_t *>(arg), kContinue));
}

int msearch_arg_duplicate(msearch_send_task_arg_t *out, const int *sockets, int32_t handle, int32_t mx, const char *st,
                          const upnp_ip_addrs_t *addrs)
{
    if (!out || !sockets || !st || !addrs)
        return -1;
    std::memset(out, 0, sizeof *out);
    const int32_t count = addrCount(addrs);
    // At least one element is requested, so a null result means lack of memory even for an empty
    // list.
    out->sockets = static_cast<int *>(std::malloc(sizeof(int) * size_t(count > 0 ? count : 1)));
    out->st = UPnP_strdup(st);
    out->addrs = copyAddrs(addrs);
    bool ok = out->sockets && out->st && out->addrs;
    for (int32_t i = 0; ok && i < count; ++i) {
        out->sockets[i] = dup(sockets[i]);
        if (out->sockets[i] < 0) {
            // Closes just the duplicates made so far: if index 2 fails, 0 and 1 are closed. The
            // arrays are freed below.
            for (int32_t j = 0; j < i; ++j)
                close(out->sockets[j]);
            ok = false;
        }
    }
    if (!ok) {
        std::free(out->sockets);
        std::free(out->st);
        std::free(out->addrs);
        std::memset(out, 0, sizeof *out);
        return -1;
    }
    out->handle = handle;
    out->mx = mx;
    return 1;
}

void msearch_arg_free(msearch_send_task_arg_t *arg)
{
    if (!arg)
        return;
    // The socket array is freed here only when closeSSDPSocks reports something other than 1. The
    // addresses are an argument of that call, so they are freed after it.
    if (closeSSDPSocks(arg->addrs, arg->sockets) != 1)
        std::free(arg->sockets);
    std::free(arg->st);
    std::free(arg->addrs);
    std::free(arg);
}

int CheckResponseMessageFormat(char *text, int length, int *offset)
{
    if (!text || !offset || length <= 0)
        return -1;
    // The search starts at the incoming *offset, while the "HTTP" test looks at the start of the
    // text. *offset has already moved on when that test fails, so use it only after a result of 1.
    const int next = UPnP_get_nextline_index(text, length, *offset);
    if (next < 0)
        return -1;
    *offset = next;
    return strncasecmp(text, "HTTP", 4) == 0 ? 1 : -1;
}

} // namespace qm::discovery
