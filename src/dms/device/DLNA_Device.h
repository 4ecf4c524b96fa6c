#pragma once
// The media server's model of a UPnP device: its identity record, icons, services and
// sub-devices, the device-type table, and the builders that read a device element of a
// description fetched from the network.

#include "dms/device/DLNA_Service.h"
#include "dms/dlna/DLNA_AllowAccess.h"

#include <cstdint>
#include <ixml.h>

#define DLNA_DEVICE_TYPE_COUNT 14
#define DEVICE_MAX_ICONS 10
#define DEVICE_MAX_SERVICES 10
#define DEVICE_MAX_SUBDEVICES 10
#define DEVICE_TEXT_SIZE 256
#define DEVICE_USN_SIZE 268

enum {
    DLNA_DEVICE_NOT_DEF = 0,
    DLNA_DEVICE_MEDIA_SERVER_1 = 1,
    DLNA_DEVICE_MEDIA_RENDERER_1 = 4,
    DLNA_DEVICE_WIFI_AUDIO_SERVER = 12,
    DLNA_DEVICE_LAST = 13,
};

// Device-type URNs by index; an index of 14 or more reads as entry 0 (Device_GetTypeText).
extern const char *const GLOBAL_UPNP_DEVICE_NAME[DLNA_DEVICE_TYPE_COUNT];
const char *Device_GetTypeText(uint32_t deviceType);

// The identity of a device. Every text holds at most 255 characters (USN 267).
typedef struct DeviceInfo {
    uint32_t deviceType;
    char location[DEVICE_TEXT_SIZE]; // description URL of a device read from the network
    char friendlyName[DEVICE_TEXT_SIZE]; // raw; escaped only when written into the description
    char manufacturer[DEVICE_TEXT_SIZE];
    char manufacturerURL[DEVICE_TEXT_SIZE];
    char modelDescription[DEVICE_TEXT_SIZE];
    char modelName[DEVICE_TEXT_SIZE];
    char modelNumber[DEVICE_TEXT_SIZE];
    char modelURL[DEVICE_TEXT_SIZE];
    char serialNumber[DEVICE_TEXT_SIZE];
    char UDN[DEVICE_TEXT_SIZE]; // own device: without "uuid:"; network device: as written
    char UPC[DEVICE_TEXT_SIZE];
    char dlnaCap[DEVICE_TEXT_SIZE];
    char USN[DEVICE_USN_SIZE];
} DeviceInfo;

typedef struct IconInfo {
    uint32_t mimeType; // index into the MIME table
    int32_t width;
    int32_t height;
    int32_t depth;
    char url[DEVICE_TEXT_SIZE];       // served path, or absolute URL of a network device's icon
    char localPath[DEVICE_TEXT_SIZE]; // file on disk; empty for network devices
} IconInfo;

// Called by the web server with (0, 0, client IPv4 text, client agent) when a requester is to be
// reported to the host; it must not block.
typedef void (*DeviceAllowFunc)(int32_t reserved1, int32_t reserved2, const char *ip, const char *agent);

typedef struct DeviceAllowCallback {
    DeviceAllowFunc function; // null: none installed
    int32_t reserved;
} DeviceAllowCallback;

typedef struct Device {
    DeviceInfo deviceInfo;
    char *description; // the description document, owned; replaced on each rebuild
    IconInfo icons[DEVICE_MAX_ICONS];
    Service *services[DEVICE_MAX_SERVICES];       // owned
    struct Device *subDevices[DEVICE_MAX_SUBDEVICES]; // not owned
    uint32_t iconCount;
    uint32_t serviceCount;
    uint32_t subDeviceCount;
    DeviceAllowCallback allowCallback;
    AllowTable *allowTable; // released with the device
} Device;

typedef struct IconList {
    uint32_t count;
    IconInfo icons[1]; // count entries
} IconList;

// A zeroed device of that type; null for a type above 13 or when memory runs out.
Device *Device_CreateDevice(uint32_t deviceType);
// 0; 6 for a null argument, 28 when ten services are present.
int Device_AddService(Service *service, Device *device);
// 0; 6 for a null argument, 28 when more than nine sub-devices are counted. Reuses the first
// empty slot below the count, else appends.
int Device_AddSubDevice(Device *subDevice, Device *device);
// Fills the next icon slot; url is resolved against baseURL when one is given. 0; 6 for no
// device, 28 when ten icons are present.
int Device_AddIcon(uint32_t mimeType, const char *baseURL, const char *url, const char *localPath, int32_t width,
                   int32_t height, int32_t depth, Device *device);
// Terminates every service, frees the description and the allowed-device table, then the
// device (sub-devices are not freed). Nothing for null.
void Device_TerminateDevice(Device *device);

// Identity setters of the device record: at most 255 characters, null empties the field.
// 0; 6 for no device.
int Device_SetFriendlyName(const char *name, Device *device); // stores the escaped name
int Device_SetManufacturer(const char *text, Device *device);
int Device_SetManufacturerURL(const char *text, Device *device);
int Device_SetModelName(const char *text, Device *device);
int Device_SetModelNumber(const char *text, Device *device);
int Device_SetModelURL(const char *text, Device *device);
int Device_SetSerialNumber(const char *text, Device *device);
int Device_SetUDN(const char *text, Device *device);
// Appends ":UPnP Media Renderer" for device type 4, else ":UPnP Media Server".
int Device_SetModelDescription(const char *text, Device *device);
// Terminates the first sub-device of that type and empties its slot. 0 (also when none has
// that type); 6 for no device, 28 when ten sub-devices are present.
int Device_RemoveSubDevice(Device *device, uint32_t deviceType);
// Both 3: not implemented.
int Device_WriteDescription(Device *device, char *buffer, uint32_t size);
int Device_CalcDescriptionLength(Device *device);
// Writes a new RFC 4122 UUID text into buffer (at least 37 bytes). 0; 6 for null.
int Device_GenerateUUID(char *buffer);
// The description built from the device's own identity, friendly name as stored (the server's
// own start, which has no caller). Results as Engine_PrepareDescription.
int Device_PrepareDescription(Device *device);

// ---- control-point side: devices read from a description ----

// A device for a "device" element whose deviceType is entry 1..13 of the table, with its
// identity, icons and up to ten services; null otherwise.
Device *Device_CreateDeviceFromXml(const char *location, IXML_Element *deviceElement);
// Index 1..13 of the device-type table, 0 when absent or null.
uint32_t Device_GetTypeFromStr(const char *text);
// A new copy of the identity record, or null; Device_ClearDeviceInfo frees it.
DeviceInfo *Device_DuplicateDeviceInfo(const Device *device);
void Device_ClearDeviceInfo(DeviceInfo *copy);
// A new record of the count and copies of count icons; null for none or no memory.
IconList *IconList_CreateIconList(const IconInfo *icons, uint32_t count);
void IconList_TerminateIConList(IconList *list);

// Bounded copy into a fixed text field of that size; null empties it.
void Device_CopyText(char *field, uint32_t size, const char *text);
