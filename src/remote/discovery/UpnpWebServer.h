#pragma once
// The control point's event server: one TCP listener on the first free port of cp_port ..
// cp_port + 99, served by stack task 2, which takes the devices' GENA NOTIFY requests.

#include <atomic>
#include <cstdint>

namespace qm::discovery {

inline constexpr int32_t WS_PORT_RANGE = 100;

// The port the server listens on, 0 when there is none.
extern std::atomic<int32_t> ws_bound_port;

// Binds the listener; 1 (also when cpPort is 0: no server), -1 when no port of the range is free.
int32_t wsInitWebServer(int32_t devicePort, int32_t cpPort, int32_t uploadPort);
// Closes the listener; 1, or -200 when a connection could not be finished.
int32_t wsFinishWebServer();
// Stack task 2.
void *ws_task(void *arg);

} // namespace qm::discovery
