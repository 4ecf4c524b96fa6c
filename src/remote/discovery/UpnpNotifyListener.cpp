/*
 * Receives SSDP announcements and passes them on. ms_initialize_mt1900 stores a bound socket in
 * s1900, and the task loop reads that variable afresh on each round, so it follows the socket
 * being opened or closed while it runs. Each datagram goes through a bounded wait and is
 * classified by its first line, and only a NOTIFY has its header lines handed to
 * cp_process_notify_message. One buffer, cleared before each read, serves the task for its whole
 * life.
 */
#include "remote/discovery/UpnpNotifyListener.h"

#include "remote/discovery/UpnpCpTask.h"
#include "remote/discovery/UpnpHttpUtil.h"
#include "remote/discovery/UpnpIpAddrs.h"
#include "remote/discovery/UpnpSocket.h"
#include "remote/discovery/UpnpTask.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qm::discovery {

std::atomic<int> s1900{-1};

namespace {

constexpr int kSsdpPort = 1900;
constexpr int64_t kMonitorUsec = 1000000;

} // namespace

int open_mt1900_port(int port)
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return -1;
    const int on = 1;
    // Both options have to be set before bind. They let port 1900 be shared with other programs on
    // the host that set them too.
    if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0) {
        close(fd);
        return -1;
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(uint16_t(port));
    if (bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0) {
        close(fd);
        return -1;
    }
    upnp_ip_addrs_t active{};
    GetActiveIPAddrs(&active);
    if (bind_ipaddrs_to_ssdp_mutlicast(fd, &active) < 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int32_t ms_initialize_mt1900()
{
    const int fd = open_mt1900_port(kSsdpPort);
    if (fd < 0)
        return -1;
    s1900 = fd;
    return 1;
}

int32_t ms_finalize_mt1900()
{
    // The exchange takes the descriptor out in one step, so of two callers just one closes it; a
    // later call finds -1 and only returns 1.
    const int fd = s1900.exchange(-1);
    if (fd >= 0)
        close(fd);
    return 1;
}

int ms_monitor(int fd, char *buffer, int size, sockaddr_in *from)
{
    if (!buffer || size <= 0)
        return -1;
    const int ready = FDWait(fd, kMonitorUsec);
    if (ready <= 0)
        return ready;
    sockaddr_in sender{};
    socklen_t len = sizeof sender;
    const ssize_t n = RECVFROM(fd, buffer, size_t(size), 0, reinterpret_cast<sockaddr *>(&sender), &len);
    if (n < 0)
        return -1;
    if (from)
        *from = sender;
    return int(n);
}

int32_t GetOperationFromPacket(char *text, int length, int *index)
{
    if (!text || !index)
        return -1;
    const int start = *index;
    const int next = UPnP_get_nextline_index(text, length, start);
    if (next < 0 || next >= length)
        return -1;
    *index = next;
    if (strncasecmp(text + start, "NOTIFY", 6) == 0)
        return SSDP_OP_NOTIFY;
    if (strncasecmp(text + start, "M-SEARCH", 8) == 0)
        return SSDP_OP_MSEARCH;
    return SSDP_OP_NONE;
}

void *ms_mt1900_task(void *)
{
    char *buffer = static_cast<char *>(std::malloc(MT1900_RECV_SIZE + 1));
    if (!buffer)
        return reinterpret_cast<void *>(intptr_t(-1));
    ts_task_inc(UPNP_TASK_MT1900);
    while (!ts_task_was_killed(UPNP_TASK_MT1900)) {
        std::memset(buffer, 0, MT1900_RECV_SIZE + 1);
        // poll ignores a negative descriptor, so while s1900 is -1 the wait runs out and gives 0,
        // and the loop comes back to the stop test.
        const int n = ms_monitor(s1900.load(), buffer, MT1900_RECV_SIZE, nullptr);
        if (n == 0)
            continue;
        if (n < 0) {
            // An error can return at once, unlike an empty wait, so this pause keeps a failing
            // socket from turning the loop into a busy one.
            upnp_sleep_unless(upnp_durations.msgRetryUsec.load(), nullptr, 0, 0);
            continue;
        }
        buffer[n] = '\0';
        int index = 0;
        if (GetOperationFromPacket(buffer, n, &index) != SSDP_OP_NOTIFY)
            continue; // other control points' searches and anything else
        if (!std::strstr(buffer, "* HTTP/1."))
            continue; // the request line, ended by the classification
        cp_process_notify_message(buffer + index, n - index);
    }
    ts_task_dec(UPNP_TASK_MT1900);
    std::free(buffer);
    return reinterpret_cast<void *>(intptr_t(1));
}

} // namespace qm::discovery
