#pragma once
// The control point's SOAP client: the request text of an action or a state-variable query on a
// service of a listed device.

#include "remote/discovery/DomNode.h"

#include <atomic>
#include <cstdint>

namespace qm::discovery {

struct cp_action_record_t;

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

// Status codes of an action's result (DLNA_SOAP_MSG_ERROR).
enum : int32_t {
    SOAP_OK = 1,
    SOAP_ERR_CONNECT = -10,
    SOAP_ERR_TIMEOUT = -11,
    SOAP_ERR_SEND = -12,
    SOAP_ERR_CANCELLED = -13,
    SOAP_ERR_RECV = -14,
    SOAP_ERR_EMPTY = -15,
    SOAP_ERR_TOO_LONG = -16,
    SOAP_ERR_NO_SERVICE = -17,
    SOAP_ERR_BAD_ANSWER = -18,
    SOAP_ERR_OTHER = -99,
};

inline constexpr int32_t SOAP_NAME_MAX = 128;
inline constexpr int32_t SOAP_PC_DMS_TIMEOUT = 5; // seconds an action on the maker's PC media server may take

// Data of event 0 (valid during the call; the answer element belongs to the task's document).
struct control_Result {
    int32_t actionId;
    int32_t status;
    const char *controlURL; // "" until the control URL has been read
    const char *actionName;
    DomNode *answer; // the element inside the SOAP body, "UPnPError" for a fault, or null
};

// Argument of an action task (malloc'd by the control-point task, freed by the action task).
struct cp_action_task_arg_t {
    int32_t type; // 13 action, 14 query
    int32_t handle;
    int32_t deviceIndex;
    int32_t serviceIndex;
    cp_action_record_t *record;
};

// The clock of the exchange; tests shorten it.
struct soap_durations_t {
    std::atomic<int64_t> secondUsec{1000000}; // one second of an action's time-out
    std::atomic<int32_t> waitUsec{1000000};   // one wait for the answer (a cancel is seen after each)
};
extern soap_durations_t soap_durations;

// The model name and the capability marker of the maker's PC media server (settings of the
// application, handed over as plain texts; empty matches nothing).
void cpSetPcMediaServerIdentity(const char *modelName, const char *capabilityMarker);
// The entry is in use and its model name or capability text names the maker's PC media server.
bool IsVelmoraPCDMS(int32_t deviceIndex);

// Thread body of one action or query (counted into the handle's action slot by its starter);
// 1 after a delivered answer, else -1. Every outcome with a request record is reported once.
void *cp_sendAction_task(void *arg);
// Reports `code` (anything unknown becomes -99) as event 0 while the handle is registered.
void cpSendError2Callback(int32_t code, int32_t handle, control_Result *result, const char *message);
// 1 with the service record, or -1.
struct cp_service_t;
int32_t GetServicePointer(int32_t deviceIndex, int32_t serviceIndex, cp_service_t **service);
bool cpSendActionCanProgress(int32_t handle);

} // namespace qm::discovery
