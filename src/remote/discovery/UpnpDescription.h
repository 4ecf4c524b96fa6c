#pragma once
// Reading a downloaded device description: the checks the whole document must pass, its base and
// presentation URLs, and the readings that fill one device-list entry from one device element
// (names, capabilities, icons, remote-UI URLs, services).

#include "remote/discovery/DomNode.h"

#include <cstddef>
#include <cstdint>

namespace qm::discovery {

inline constexpr int32_t MAX_SERVICE = 10;
inline constexpr int32_t CP_MAX_SUBSCRIPTIONS = 6; // one per control-point handle
inline constexpr int32_t CP_URL_MAX = 256;         // longest URL kept

struct cp_subscription_t {
    int32_t state; // 0 free, 2 subscription in progress, 1 subscribed
    int32_t owner; // control-point handle
    char SID[CP_URL_MAX + 1];
    int32_t timeout;  // granted, seconds
    int32_t eventSeq; // expected event sequence number
};

struct cp_service_t {
    char ServiceId[100];
    char serviceType[100]; // without its version
    int32_t version;
    char eventSubURL[CP_URL_MAX + 1]; // absolute, or empty
    char controlURL[CP_URL_MAX + 1];  // absolute, or empty
    char SCPDURL[CP_URL_MAX + 1];     // absolute
    cp_subscription_t subscriptions[CP_MAX_SUBSCRIPTIONS];
};

struct cp_icon_t {
    char *mimetype; // malloc'd, or null
    int32_t width;
    int32_t height;
    int32_t depth;
    char *url; // malloc'd, absolute
};

// One entry of the control point's device list. Text limits count bytes (the arrays hold one more
// for the NUL); the entry owns its icons, services and remote-UI URLs.
struct Device_tag_t {
    int32_t Valid; // 0 free, 1 present, 2 being re-searched
    int32_t TimeOut;
    int32_t aliveTime;
    int32_t bCheckingMultipleInterface;
    int32_t powerState;
    int32_t sleepPeriod;
    int32_t registrationState;
    int32_t bLowPowerDevice;
    int32_t bVelmoraDevice;
    char localIPAddr[16];
    char deviceType[128];
    char UDN[257];
    char location[257];
    char friendlyName[64];
    char modelName[32];
    char presURL[257];
    char manufacturer[64];
    char productCap[128];
    char printProfiles[128];
    int32_t bAudioUpload;
    int32_t bAVUpload;
    int32_t bImageUpload;
    int32_t bCreateChildContainer;
    int32_t iconCount;
    cp_icon_t *icons;
    char *uiListURL;
    char *savedUIListURL;
    char *saveStateStorageURL;
    int32_t numservice;
    cp_service_t *services;
    int32_t additionType; // 1 from a NOTIFY, 0 from a search answer
};

// A parsed description that passed the document checks. The tree lives over the downloaded text,
// which must outlive it.
struct cp_description_t {
    DomParser parser;
    DomNode *document;
    DomNode *root;
    DomNode *devices; // node list of every "device" element, in document order
    char baseURL[CP_URL_MAX + 1];
    char presURL[CP_URL_MAX + 1];
};

// Parses `text` (modified in place) and runs the document checks; 1, or -1 with nothing left to free.
int cpReadDescription(char *text, const char *location, cp_description_t *desc);
void cpFreeDescription(cp_description_t *desc);

// Readings of one device element; 1, or -1 for a failure that drops the description.
int ParseDeviceType(DomNode *device, Device_tag_t *entry);
void ParseDevicePresURL(const cp_description_t *desc, DomNode *device, Device_tag_t *entry);
void ParseDLNACap(DomNode *device, Device_tag_t *entry);
int ParseUDN(DomNode *device, Device_tag_t *entry);
int ParseFriendlyName(DomNode *device, Device_tag_t *entry);
int ParseManufacturer(DomNode *device, Device_tag_t *entry);
int ParseModelName(DomNode *device, Device_tag_t *entry);
void ParseProductCap(DomNode *device, Device_tag_t *entry);
int ParseDeviceIcon(DomNode *device, const char *baseURL, Device_tag_t *entry);
int ParseRUIS(DomNode *device, Device_tag_t *entry);
int ParseService(DomNode *device, const char *baseURL, Device_tag_t *entry);

// Cuts the text in place to at most `limit` bytes at a character boundary; the length kept.
size_t upnp_TruncateUTF8String(char *text, size_t limit);

// Free what an entry owns (icons; services; the remote-UI URLs; all three) and clear the pointers.
void CleanDeviceIcon(Device_tag_t *entry);
void CleanDeviceServices(Device_tag_t *entry);
void CleanDeviceRUIS(Device_tag_t *entry);
void CleanDeviceOwned(Device_tag_t *entry);

} // namespace qm::discovery
