#pragma once
// The control point's GENA client: subscriptions of control-point handles to the services of
// listed devices.

#include <cstdint>

namespace qm::discovery {

// Drops every subscription the handle holds (used when it unregisters); nothing is reported.
void cpUnsubscribe_all_with_handle(int32_t handle);

} // namespace qm::discovery
