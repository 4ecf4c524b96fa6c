#pragma once
// A service of a device: its SCPD text, URLs, state variables and their name/value snapshot,
// the service-type and serviceId tables, and the service element of the device description.

#include "dms/device/DLNA_StateVariable.h"

#include <cstdint>
#include <ixml.h>

#define DLNA_SERVICE_TYPE_COUNT 23
#define SERVICE_MAX_STATE_VARIABLES 22
#define SERVICE_URL_SIZE 256

enum {
    DLNA_SERVICE_NOT_DEF = 0,
    DLNA_SERVICE_CONTENT_DIRECTORY_1 = 1,
    DLNA_SERVICE_CONNECTION_MANAGER_1 = 4,
    DLNA_SERVICE_X_MS_MEDIA_RECEIVER_REGISTRAR = 14,
    DLNA_SERVICE_LAST = 22,
};

// serviceType URNs and serviceId texts by index; an index above 22 reads as entry 0.
extern const char *const GLOBAL_UPNP_SERVICE_NAME[DLNA_SERVICE_TYPE_COUNT];
extern const char *const GLOBAL_UPNP_SERVICE_TYPE[DLNA_SERVICE_TYPE_COUNT];
const char *Service_GetTypeText(uint32_t serviceType);
const char *Service_GetIdText(uint32_t serviceType);

// Name/value texts handed to the stack; integer values as decimal text.
typedef struct StateVariableList {
    char *names[SERVICE_MAX_STATE_VARIABLES];
    char *values[SERVICE_MAX_STATE_VARIABLES];
    int32_t count;
} StateVariableList;

typedef struct Service {
    const char *scpd; // static document, not owned
    StateVariable *stateVariables[SERVICE_MAX_STATE_VARIABLES];
    uint32_t stateVariableCount;
    StateVariableList *variableList;
    uint32_t serviceType;
    char SCPDURL[SERVICE_URL_SIZE];
    char controlURL[SERVICE_URL_SIZE];
    char eventSubURL[SERVICE_URL_SIZE];
    // ContentDirectory upload bookkeeping: the item the last CreateObject announced.
    char *pendingResult;   // its DIDL-Lite text, owned
    char *pendingObjectId; // its upload index as text, owned
    int32_t pendingUploads; // the upload index; 0 at creation, -1 when cleared
    char *pendingParentId; // id of the container it was filed under, owned
    char UDN[SERVICE_URL_SIZE]; // the owning device's UDN without "uuid:" (network services)
} Service;

// A zeroed service of that type; null for a type outside 1..22 or no memory.
Service *Service_CreateService(uint32_t serviceType);
// A service for a "service" element, URLs resolved against location; null otherwise.
Service *Service_CreateServiceFromXml(const char *location, IXML_Element *serviceElement);
// Index 1..22 of the service-type table; 0 for null or an unlisted text.
uint32_t Service_GetTypeFromStr(const char *text);
// Writes the service element at buffer. 0; 6 for a null argument or an empty URL; 67 when the
// element does not fit into room bytes (room counts the terminator).
int Service_PrepareDescription(char *buffer, uint32_t room, const Service *service);
// 0; 6 for a null argument, 8 when 22 variables are present.
int Service_AddStateVariable(StateVariable *variable, Service *service);
// The first variable named exactly so, among as many as the variable list counts; null when none.
StateVariable *Service_FindStateVariableByName(const char *name, const Service *service);
StateVariable *Service_FindStateVariable(uint32_t id, const Service *service);
// A new snapshot of every variable's name and value text; null for no service or no memory.
StateVariableList *Service_CreateStateVariableList(const Service *service);
void StateVariableList_Terminate(StateVariableList *list);
// Frees every variable, the snapshot, the upload texts and the service. Nothing for null.
void Service_TerminateService(Service *service);
