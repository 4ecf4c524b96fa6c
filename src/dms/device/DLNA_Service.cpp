#include "dms/device/DLNA_Service.h"

#include "dms/debug/ZLT_Debug.h"
#include "dms/debug/ZLT_Error.h"
#include "dms/device/DLNA_Device.h"
#include "dms/device/DLNA_XmlHelper.h"
#include "upnp/util/UpnpTools.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

const char *const GLOBAL_UPNP_SERVICE_NAME[DLNA_SERVICE_TYPE_COUNT] = {
    "Not Def",
    "urn:schemas-upnp-org:service:ContentDirectory:1",
    "urn:schemas-upnp-org:service:ContentDirectory:2",
    "urn:schemas-upnp-org:service:ContentDirectory:3",
    "urn:schemas-upnp-org:service:ConnectionManager:1",
    "urn:schemas-upnp-org:service:ConnectionManager:2",
    "urn:schemas-upnp-org:service:ConnectionManager:3",
    "urn:schemas-upnp-org:service:AVTransport:1",
    "urn:schemas-upnp-org:service:AVTransport:2",
    "urn:schemas-upnp-org:service:AVTransport:3",
    "urn:schemas-upnp-org:service:RenderingControl:1",
    "urn:schemas-upnp-org:service:RenderingControl:2",
    "urn:schemas-upnp-org:service:RenderingControl:3",
    "urn:schemas-upnp-org:service:ScheduledRecording:1",
    "urn:microsoft.com:service:X_MS_MediaReceiverRegistrar:1",
    "urn:schemas-upnp-org:service:RATAConfig:1",
    "urn:schemas-upnp-org:service:InboundConnectionConfig:1",
    "urn:schemas-upnp-org:service:RADAConfig:1",
    "urn:schemas-upnp-org:service:RADASync:1",
    "urn:schemas-upnp-org:service:WANCommonInterfaceConfig:1",
    "urn:schemas-upnp-org:service:WANIPConnection:1",
    "urn:schemas-upnp-org:service:WANPPPConnection:1",
    "urn:schemas-upnp-org:service:Layer3Forwarding:1",
};

#define CDS_ID "urn:upnp-org:serviceId:ContentDirectory"
#define CMS_ID "urn:upnp-org:serviceId:ConnectionManager"
#define AVT_ID "urn:upnp-org:serviceId:AVTransport"
#define RCS_ID "urn:upnp-org:serviceId:RenderingControl"

const char *const GLOBAL_UPNP_SERVICE_TYPE[DLNA_SERVICE_TYPE_COUNT] = {
    "Not Def",
    CDS_ID,
    CDS_ID,
    CDS_ID,
    CMS_ID,
    CMS_ID,
    CMS_ID,
    AVT_ID,
    AVT_ID,
    AVT_ID,
    RCS_ID,
    RCS_ID,
    RCS_ID,
    "urn:upnp-org:serviceId:ScheduledRecording",
    "urn:microsoft.com:serviceId:X_MS_MediaReceiverRegistrar",
    "urn:schemas-upnp-org:service:RATAConfig",
    "urn:schemas-upnp-org:service:InboundConnectionConfig",
    "urn:schemas-upnp-org:service:RADAConfig",
    "urn:schemas-upnp-org:service:RADASync",
    "urn:schemas-upnp-org:service:WANCommonInterfaceConfig",
    "urn:schemas-upnp-org:service:WANIPConnection",
    "urn:schemas-upnp-org:service:WANPPPConnection",
    "urn:schemas-upnp-org:service:Layer3Forwarding",
};

static const char kServiceElementFormat[] =
    "<service><serviceType>%s</serviceType><serviceId>%s</serviceId><SCPDURL>%s</SCPDURL>"
    "<controlURL>%s</controlURL><eventSubURL>%s</eventSubURL></service>";

const char *Service_GetTypeText(uint32_t serviceType)
{
    return GLOBAL_UPNP_SERVICE_NAME[serviceType <= DLNA_SERVICE_LAST ? serviceType : 0];
}

const char *Service_GetIdText(uint32_t serviceType)
{
    return GLOBAL_UPNP_SERVICE_TYPE[serviceType <= DLNA_SERVICE_LAST ? serviceType : 0];
}

Service *Service_CreateService(uint32_t serviceType)
{
    Debug_PrintTraceMid(ZLT_MODULE_DLNA_CP, "param value : %d", static_cast<int>(serviceType));
    if (serviceType < 1 || serviceType > DLNA_SERVICE_LAST)
        return nullptr;
    Service *service = static_cast<Service *>(calloc(1, sizeof(Service)));
    if (service)
        service->serviceType = serviceType;
    return service;
}

// The URL of a service element's child resolved against the description's location, cut to
// the field; empty when the element has none or it does not resolve.
static void resolveInto(char *field, const char *location, const char *relative)
{
    field[0] = '\0';
    if (!relative)
        return;
    char *absolute = nullptr;
    if (location && location[0]) {
        if (UpnpResolveURL2(location, relative, &absolute) != 0 || !absolute)
            return;
        Device_CopyText(field, SERVICE_URL_SIZE, absolute);
        free(absolute);
    } else {
        Device_CopyText(field, SERVICE_URL_SIZE, relative);
    }
}

Service *Service_CreateServiceFromXml(const char *location, IXML_Element *serviceElement)
{
    if (!serviceElement)
        return nullptr;
    const char *name = ixmlNode_getNodeName(reinterpret_cast<IXML_Node *>(serviceElement));
    if (!name || strcmp(name, "service") != 0)
        return nullptr;
    IXML_Node *node = reinterpret_cast<IXML_Node *>(serviceElement);
    Service *service = Service_CreateService(Service_GetTypeFromStr(XmlHelper_GetTextNodeValue(node, "serviceType")));
    if (!service)
        return nullptr;
    resolveInto(service->SCPDURL, location, XmlHelper_GetTextNodeValue(node, "SCPDURL"));
    resolveInto(service->controlURL, location, XmlHelper_GetTextNodeValue(node, "controlURL"));
    resolveInto(service->eventSubURL, location, XmlHelper_GetTextNodeValue(node, "eventSubURL"));
    return service;
}

uint32_t Service_GetTypeFromStr(const char *text)
{
    if (!text)
        return 0;
    for (uint32_t i = 1; i <= DLNA_SERVICE_LAST; ++i) {
        if (strcmp(text, GLOBAL_UPNP_SERVICE_NAME[i]) == 0)
            return i;
    }
    return 0;
}

int Service_PrepareDescription(char *buffer, uint32_t room, const Service *service)
{
    if (!buffer || !service || !service->SCPDURL[0] || !service->controlURL[0] || !service->eventSubURL[0])
        return ZLT_ERR_NULL_PARAM;
    const char *type = Service_GetTypeText(service->serviceType);
    const char *id = Service_GetIdText(service->serviceType);
    const size_t needed = strlen(kServiceElementFormat) + strlen(type) + strlen(id) + strlen(service->SCPDURL) +
                          strlen(service->controlURL) + strlen(service->eventSubURL);
    if (room < needed)
        return ZLT_ERR_BUFFER_SPACE;
    snprintf(buffer, room, kServiceElementFormat, type, id, service->SCPDURL, service->controlURL,
             service->eventSubURL);
    return ZLT_ERR_NONE;
}

int Service_AddStateVariable(StateVariable *variable, Service *service)
{
    if (!variable || !service)
        return ZLT_ERR_NULL_PARAM;
    if (service->stateVariableCount >= SERVICE_MAX_STATE_VARIABLES)
        return ZLT_ERR_OUT_OF_BOUND;
    service->stateVariables[service->stateVariableCount++] = variable;
    return ZLT_ERR_NONE;
}

StateVariable *Service_FindStateVariableByName(const char *name, const Service *service)
{
    if (!name || !service)
        return nullptr;
    // Only the variables the last snapshot holds; without one, all of them.
    uint32_t count = service->stateVariableCount;
    if (service->variableList && static_cast<uint32_t>(service->variableList->count) < count)
        count = static_cast<uint32_t>(service->variableList->count);
    for (uint32_t i = 0; i < count; ++i) {
        const StateVariable *v = service->stateVariables[i];
        if (v && v->name && strcmp(v->name, name) == 0)
            return service->stateVariables[i];
    }
    return nullptr;
}

StateVariable *Service_FindStateVariable(uint32_t id, const Service *service)
{
    if (!service)
        return nullptr;
    for (uint32_t i = 0; i < service->stateVariableCount; ++i) {
        if (service->stateVariables[i] && service->stateVariables[i]->id == id)
            return service->stateVariables[i];
    }
    return nullptr;
}

StateVariableList *Service_CreateStateVariableList(const Service *service)
{
    if (!service)
        return nullptr;
    StateVariableList *list = static_cast<StateVariableList *>(calloc(1, sizeof(StateVariableList)));
    if (!list)
        return nullptr;
    for (uint32_t i = 0; i < service->stateVariableCount; ++i) {
        const StateVariable *v = service->stateVariables[i];
        list->count = static_cast<int32_t>(i + 1);
        if (!(list->names[i] = strdup(v && v->name ? v->name : "")))
            goto fail;
        if (!v)
            continue;
        if (v->valueKind == STATE_VARIABLE_INTEGER) {
            char number[16];
            snprintf(number, sizeof number, "%" PRId32, v->value.integer);
            if (!(list->values[i] = strdup(number)))
                goto fail;
        } else if (v->valueKind == STATE_VARIABLE_TEXT && v->value.text) {
            if (!(list->values[i] = strdup(v->value.text)))
                goto fail;
        }
    }
    return list;
fail:
    StateVariableList_Terminate(list);
    return nullptr;
}

void StateVariableList_Terminate(StateVariableList *list)
{
    if (!list)
        return;
    for (int32_t i = 0; i < list->count && i < SERVICE_MAX_STATE_VARIABLES; ++i) {
        free(list->names[i]);
        free(list->values[i]);
    }
    free(list);
}

void Service_TerminateService(Service *service)
{
    if (!service)
        return;
    for (uint32_t i = 0; i < service->stateVariableCount; ++i)
        StateVariable_Terminate(service->stateVariables[i]);
    StateVariableList_Terminate(service->variableList);
    free(service->pendingResult);
    free(service->pendingObjectId);
    free(service->pendingParentId);
    free(service);
}
