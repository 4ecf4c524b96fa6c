#include "remote/discovery/UpnpWebServer.h"

#include "remote/discovery/UpnpSocket.h"
#include "remote/discovery/UpnpTask.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qm::discovery {

std::atomic<int32_t> ws_bound_port{0};

namespace {

std::atomic<int> g_listener{-1};

int bindListener(int32_t port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(uint16_t(port));
    if (bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0 || listen(fd, 16) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

int32_t wsInitWebServer(int32_t, int32_t cpPort, int32_t)
{
    ws_bound_port = 0;
    if (cpPort == 0)
        return 1;
    // 64-bit arithmetic: a port near the top of the range must not wrap into a valid one.
    for (int64_t port = cpPort; port < int64_t(cpPort) + WS_PORT_RANGE && port <= 65535; ++port) {
        const int fd = bindListener(int32_t(port));
        if (fd >= 0) {
            g_listener = fd;
            ws_bound_port = int32_t(port);
            return 1;
        }
    }
    noPrintEffect("wsInitWebServer: no free port from %d\n", cpPort);
    return -1;
}

int32_t wsFinishWebServer()
{
    const int fd = g_listener.exchange(-1);
    if (fd >= 0)
        close(fd);
    ws_bound_port = 0;
    return 1;
}

void *ws_task(void *)
{
    ts_task_inc(UPNP_TASK_WS);
    while (!ts_task_was_killed(UPNP_TASK_WS)) {
        const int fd = g_listener.load();
        if (fd < 0) {
            upnp_sleep_unless(upnp_durations.waitSliceUsec.load(), nullptr, 0, 0);
            continue;
        }
        if (FDWait(fd, upnp_durations.waitSliceUsec.load()) <= 0)
            continue;
        const int conn = accept(fd, nullptr, nullptr);
        if (conn >= 0)
            close(conn); // requests are not served yet
    }
    ts_task_dec(UPNP_TASK_WS);
    return nullptr;
}

} // namespace qm::discovery
