#include "dms/device/DLNA_Device.h"

#include "dms/debug/ZLT_Debug.h"
#include "dms/debug/ZLT_Error.h"
#include "dms/device/DLNA_Description.h"
#include "dms/device/DLNA_XmlHelper.h"
#include "dms/dlna/DLNA_AllowAccess.h"
#include "dms/dlna/DLNA_MimeType.h"
#include "upnp/util/UpnpTools.h"
#include "upnp/uuid/Uuid.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

const char *const GLOBAL_UPNP_DEVICE_NAME[DLNA_DEVICE_TYPE_COUNT] = {
    "Not Def",
    "urn:schemas-upnp-org:device:MediaServer:1",
    "urn:schemas-upnp-org:device:MediaServer:2",
    "urn:schemas-upnp-org:device:MediaServer:3",
    "urn:schemas-upnp-org:device:MediaRenderer:1",
    "urn:schemas-upnp-org:device:MediaRenderer:2",
    "urn:schemas-upnp-org:device:RAServer:1",
    "urn:schemas-upnp-org:device:RAClient:1",
    "urn:schemas-upnp-org:device:RADiscoveryAgent:1",
    "urn:schemas-upnp-org:device:WANConnectionDevice:1",
    "urn:schemas-upnp-org:device:InternetGatewayDevice:1",
    "urn:schemas-upnp-org:device:WANDevice:1",
    "urn:schemas-upnp-org:device:WifiAudioServer:1",
    "urn:schemas-upnp-org:device:WifiAudioRenderer:1",
};

const char *Device_GetTypeText(uint32_t deviceType)
{
    return GLOBAL_UPNP_DEVICE_NAME[deviceType < DLNA_DEVICE_TYPE_COUNT ? deviceType : 0];
}

void Device_CopyText(char *field, uint32_t size, const char *text)
{
    if (!field || size == 0)
        return;
    if (!text) {
        field[0] = '\0';
        return;
    }
    snprintf(field, size, "%s", text);
}

Device *Device_CreateDevice(uint32_t deviceType)
{
    if (deviceType > DLNA_DEVICE_LAST)
        return nullptr;
    Device *device = static_cast<Device *>(calloc(1, sizeof(Device)));
    if (device)
        device->deviceInfo.deviceType = deviceType;
    return device;
}

int Device_AddService(Service *service, Device *device)
{
    if (!service || !device)
        return ZLT_ERR_NULL_PARAM;
    if (device->serviceCount >= DEVICE_MAX_SERVICES)
        return ZLT_ERR_CANNOT_ADD_ITEM;
    device->services[device->serviceCount++] = service;
    return ZLT_ERR_NONE;
}

int Device_AddSubDevice(Device *subDevice, Device *device)
{
    if (!subDevice || !device)
        return ZLT_ERR_NULL_PARAM;
    if (device->subDeviceCount >= DEVICE_MAX_SUBDEVICES)
        return ZLT_ERR_CANNOT_ADD_ITEM;
    for (uint32_t i = 0; i < device->subDeviceCount; ++i) {
        if (!device->subDevices[i]) {
            device->subDevices[i] = subDevice;
            return ZLT_ERR_NONE;
        }
    }
    device->subDevices[device->subDeviceCount++] = subDevice;
    return ZLT_ERR_NONE;
}

int Device_AddIcon(uint32_t mimeType, const char *baseURL, const char *url, const char *localPath, int32_t width,
                   int32_t height, int32_t depth, Device *device)
{
    if (!device)
        return ZLT_ERR_NULL_PARAM;
    if (device->iconCount >= DEVICE_MAX_ICONS)
        return ZLT_ERR_CANNOT_ADD_ITEM;
    IconInfo *icon = &device->icons[device->iconCount++];
    memset(icon, 0, sizeof *icon);
    icon->mimeType = mimeType;
    icon->width = width;
    icon->height = height;
    icon->depth = depth;
    if (url && baseURL) {
        char *resolved = nullptr;
        if (UpnpResolveURL2(baseURL, url, &resolved) == 0 && resolved) {
            Device_CopyText(icon->url, sizeof icon->url, resolved);
            free(resolved);
        }
    } else {
        Device_CopyText(icon->url, sizeof icon->url, url);
    }
    Device_CopyText(icon->localPath, sizeof icon->localPath, localPath);
    return ZLT_ERR_NONE;
}

void Device_TerminateDevice(Device *device)
{
    if (!device)
        return;
    for (uint32_t i = 0; i < device->serviceCount && i < DEVICE_MAX_SERVICES; ++i)
        Service_TerminateService(device->services[i]);
    free(device->description);
    DLNA_TerminateAllowTable(device->allowTable);
    free(device);
}

static int setText(char *field, const char *text, Device *device)
{
    if (!device)
        return ZLT_ERR_NULL_PARAM;
    Device_CopyText(field, DEVICE_TEXT_SIZE, text);
    return ZLT_ERR_NONE;
}

#define DEVICE_TEXT_SETTER(name, field)                                                                          \
    int name(const char *text, Device *device)                                                                  \
    {                                                                                                            \
        return setText(device ? device->deviceInfo.field : nullptr, text, device);                               \
    }

DEVICE_TEXT_SETTER(Device_SetManufacturer, manufacturer)
DEVICE_TEXT_SETTER(Device_SetManufacturerURL, manufacturerURL)
DEVICE_TEXT_SETTER(Device_SetModelName, modelName)
DEVICE_TEXT_SETTER(Device_SetModelNumber, modelNumber)
DEVICE_TEXT_SETTER(Device_SetModelURL, modelURL)
DEVICE_TEXT_SETTER(Device_SetSerialNumber, serialNumber)
DEVICE_TEXT_SETTER(Device_SetUDN, UDN)

int Device_SetFriendlyName(const char *name, Device *device)
{
    if (!device)
        return ZLT_ERR_NULL_PARAM;
    Debug_PrintTraceLow(ZLT_MODULE_DLNA_CORE, "inParam _name : [%s]", name ? name : "");
    if (!name)
        return setText(device->deviceInfo.friendlyName, nullptr, device);
    char *escaped = Description_EscapeText(name, DEVICE_TEXT_SIZE - 1);
    if (!escaped)
        return ZLT_ERR_MEMORY;
    if (strcmp(escaped, name) != 0)
        Debug_PrintTraceLow(ZLT_MODULE_DLNA_CORE, "some specialChar replaced [%s]", escaped);
    const size_t keep = strlen(escaped);
    memcpy(device->deviceInfo.friendlyName, escaped, keep);
    device->deviceInfo.friendlyName[keep] = '\0';
    free(escaped);
    return ZLT_ERR_NONE;
}

int Device_SetModelDescription(const char *text, Device *device)
{
    if (!device)
        return ZLT_ERR_NULL_PARAM;
    const char *suffix = device->deviceInfo.deviceType == DLNA_DEVICE_MEDIA_RENDERER_1 ? ":UPnP Media Renderer"
                                                                                        : ":UPnP Media Server";
    snprintf(device->deviceInfo.modelDescription, DEVICE_TEXT_SIZE, "%s%s", text ? text : "", suffix);
    return ZLT_ERR_NONE;
}

int Device_RemoveSubDevice(Device *device, uint32_t deviceType)
{
    if (!device)
        return ZLT_ERR_NULL_PARAM;
    if (device->subDeviceCount >= DEVICE_MAX_SUBDEVICES)
        return ZLT_ERR_CANNOT_ADD_ITEM;
    for (uint32_t i = 0; i < device->subDeviceCount; ++i) {
        Device *sub = device->subDevices[i];
        if (sub && sub->deviceInfo.deviceType == deviceType) {
            Device_TerminateDevice(sub);
            device->subDevices[i] = nullptr;
            break;
        }
    }
    return ZLT_ERR_NONE;
}

int Device_WriteDescription(Device *, char *, uint32_t)
{
    return ZLT_ERR_NOT_IMPLEMENTED;
}

int Device_CalcDescriptionLength(Device *)
{
    return ZLT_ERR_NOT_IMPLEMENTED;
}

int Device_GenerateUUID(char *buffer)
{
    if (!buffer)
        return ZLT_ERR_NULL_PARAM;
    uuid_upnp uid;
    uuid_create(&uid);
    uuid_unpack(&uid, buffer);
    return ZLT_ERR_NONE;
}

int Device_PrepareDescription(Device *device)
{
    if (!device)
        return ZLT_ERR_NULL_PARAM;
    return Engine_WriteDescription(&device->deviceInfo, device, 0);
}

// ---- control-point side ----

uint32_t Device_GetTypeFromStr(const char *text)
{
    if (!text)
        return 0;
    for (uint32_t i = 1; i <= DLNA_DEVICE_LAST; ++i) {
        if (strcmp(text, GLOBAL_UPNP_DEVICE_NAME[i]) == 0)
            return i;
    }
    return 0;
}

static void copyChildText(char *field, IXML_Node *node, const char *tag)
{
    Device_CopyText(field, DEVICE_TEXT_SIZE, XmlHelper_GetTextNodeValueWithDefaultStr(node, tag));
}

static void addIconsFromXml(Device *device, const char *location, IXML_Element *deviceElement)
{
    IXML_NodeList *icons = ixmlElement_getElementsByTagName(deviceElement, "icon");
    const unsigned long count = icons ? ixmlNodeList_length(icons) : 0;
    for (unsigned long i = 0; i < count && device->iconCount < DEVICE_MAX_ICONS; ++i) {
        IXML_Node *icon = ixmlNodeList_item(icons, i);
        const char *mime = XmlHelper_GetTextNodeValue(icon, "mimetype");
        Device_AddIcon(static_cast<uint32_t>(MimeType_DetermineMimeType(mime ? mime : "")), location,
                       XmlHelper_GetTextNodeValue(icon, "url"), nullptr,
                       atoi(XmlHelper_GetTextNodeValueWithDefaultStr(icon, "width")),
                       atoi(XmlHelper_GetTextNodeValueWithDefaultStr(icon, "height")),
                       atoi(XmlHelper_GetTextNodeValueWithDefaultStr(icon, "depth")), device);
    }
    if (icons)
        ixmlNodeList_free(icons);
}

static void addServicesFromXml(Device *device, const char *location, IXML_Element *deviceElement)
{
    IXML_NodeList *services = ixmlElement_getElementsByTagName(deviceElement, "service");
    const unsigned long count = services ? ixmlNodeList_length(services) : 0;
    const char *udn = device->deviceInfo.UDN;
    const char *bareUdn = strlen(udn) > 5 ? udn + 5 : "";
    for (unsigned long i = 0; i < count; ++i) {
        Service *service =
            Service_CreateServiceFromXml(location, reinterpret_cast<IXML_Element *>(ixmlNodeList_item(services, i)));
        if (!service)
            continue;
        Device_CopyText(service->UDN, sizeof service->UDN, bareUdn);
        if (Device_AddService(service, device) != ZLT_ERR_NONE)
            Service_TerminateService(service);
    }
    if (services)
        ixmlNodeList_free(services);
}

Device *Device_CreateDeviceFromXml(const char *location, IXML_Element *deviceElement)
{
    if (!deviceElement)
        return nullptr;
    IXML_Node *node = reinterpret_cast<IXML_Node *>(deviceElement);
    const char *name = ixmlNode_getNodeName(node);
    if (!name || strcmp(name, "device") != 0)
        return nullptr;
    const char *typeText = XmlHelper_GetTextNodeValue(node, "deviceType");
    const uint32_t type = Device_GetTypeFromStr(typeText);
    if (type == 0)
        return nullptr;
    Device *device = Device_CreateDevice(type);
    if (!device)
        return nullptr;
    DeviceInfo *info = &device->deviceInfo;
    copyChildText(info->UDN, node, "UDN");
    Device_CopyText(info->location, DEVICE_TEXT_SIZE, location);
    snprintf(info->USN, DEVICE_USN_SIZE, "%s::%s", info->UDN, typeText);
    Debug_PrintTraceMid(ZLT_MODULE_DLNA_CP, "device usn : %s", info->USN);
    copyChildText(info->friendlyName, node, "friendlyName");
    copyChildText(info->manufacturer, node, "manufacturer");
    copyChildText(info->manufacturerURL, node, "manufacturerURL");
    copyChildText(info->modelDescription, node, "modelDescription");
    copyChildText(info->modelName, node, "modelName");
    copyChildText(info->modelNumber, node, "modelNumber");
    copyChildText(info->modelURL, node, "modelURL");
    copyChildText(info->UPC, node, "UPC");
    copyChildText(info->dlnaCap, node, "dlna:X_DLNACAP");
    addIconsFromXml(device, location, deviceElement);
    addServicesFromXml(device, location, deviceElement);
    return device;
}

DeviceInfo *Device_DuplicateDeviceInfo(const Device *device)
{
    if (!device)
        return nullptr;
    DeviceInfo *copy = static_cast<DeviceInfo *>(malloc(sizeof(DeviceInfo)));
    if (copy)
        memcpy(copy, &device->deviceInfo, sizeof(DeviceInfo));
    return copy;
}

void Device_ClearDeviceInfo(DeviceInfo *copy)
{
    free(copy);
}

IconList *IconList_CreateIconList(const IconInfo *icons, uint32_t count)
{
    if (!icons && count > 0)
        return nullptr;
    const size_t slots = count > 0 ? count : 1;
    IconList *list = static_cast<IconList *>(calloc(1, sizeof(IconList) + (slots - 1) * sizeof(IconInfo)));
    if (!list)
        return nullptr;
    list->count = count;
    if (count > 0)
        memcpy(list->icons, icons, count * sizeof(IconInfo));
    return list;
}

void IconList_TerminateIConList(IconList *list)
{
    free(list);
}
