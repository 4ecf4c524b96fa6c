#pragma once
// The control point's SOAP client: the request text of an action or a state-variable query on a
// service of a listed device.

#include <cstdint>

namespace qm::discovery {

inline constexpr int32_t SOAP_RESP_MSG_SIZE = 204800;
inline constexpr const char *DLNA_DOC_VERSION = "1.50";

// Highest version the stack speaks of a service whose name occurs in `serviceType`; 0 when the
// table has no row for it.
int32_t cpServiceTableVersion(const char *serviceType);

// Builds the HTTP request of an action (kind 13) or a query (kind 14) into *request (malloc'd).
// A value given with an argument name is XML-escaped; without a name it is a ready-made argument
// list and goes in as given. 1, or -1.
int32_t cpMakeSoapMessage(int32_t handle, int32_t kind, int32_t deviceIndex, int32_t serviceIndex, const char *name,
                          const char *argName, const char *argValue, char **request);

} // namespace qm::discovery
