/*
 * Turns a downloaded UPnP description into the fields of a device-list entry. cpReadDescription
 * parses the text, checks the whole document and settles the base URL against which icon and
 * service URLs are later resolved. The Parse functions then read one device element at a time into
 * the entry. They share no state beyond the description and the entry, so cpReadDescription must
 * succeed first and cpFreeDescription must wait for the last reading. What the entry keeps is
 * copied out of the tree and lives on until the CleanDevice functions release it.
 */
#include "remote/discovery/UpnpDescription.h"

#include "remote/discovery/UpnpHttpUtil.h"
#include "remote/discovery/UpnpTask.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace qm::discovery {

namespace {

constexpr const char *kDeviceNamespace = "urn:schemas-upnp-org:device-1"; // compared over its 29 characters
constexpr size_t kMaxTypeName = 64;                                       // name after ":device:" / ":service:"
constexpr size_t kFriendlyNameMax = 63;

// Copies at most `maxLen` bytes of `src` into `dst` (an array of `cap` bytes), terminated.
void copyCut(char *dst, size_t cap, const char *src, size_t maxLen)
{
    if (!dst || cap == 0)
        return;
    // The smaller limit wins, with one byte kept for the NUL: a `cap` of 64 and a `maxLen` of 100
    // copy at most 63 bytes. A null `src` yields an empty string.
    const size_t n = src ? strnlen(src, maxLen < cap - 1 ? maxLen : cap - 1) : 0;
    if (n)
        std::memcpy(dst, src, n);
    dst[n] = '\0';
}

// Takes the capacity from the array itself, so the cut follows a field whose size is changed.
template <size_t N>
void copyCut(char (&dst)[N], const char *src, size_t maxLen = N - 1)
{
    copyCut(dst, N, src, maxLen);
}

bool hasHttpScheme(const char *value)
{
    return strcasestr(value, "http://") != nullptr;
}

// A URL of the description made absolute: taken as it is when it names "http://"; a value that
// begins with "/" goes behind `rootPrefix`; any other behind the base URL and a "/". Cut to 256.
void resolveURL(char (&out)[CP_URL_MAX + 1], const char *baseURL, const char *rootPrefix, const char *value)
{
    std::string url;
    if (hasHttpScheme(value))
        url = value;
    else if (value[0] == '/')
        url = std::string(rootPrefix) + value;
    else
        url = std::string(baseURL) + "/" + value;
    copyCut(out, url.c_str(), CP_URL_MAX);
}

// Scheme, host and port of the base URL: the base cut at the first "/" after its first seven characters.
std::string hostPart(const char *baseURL)
{
    const size_t len = std::strlen(baseURL);
    if (len <= 7)
        return baseURL;
    const char *slash = std::strchr(baseURL + 7, '/');
    return slash ? std::string(baseURL, size_t(slash - baseURL)) : std::string(baseURL);
}

// The text behind `marker` up to the next colon (or the end) has at most kMaxTypeName characters.
bool nameAfterFits(const char *text, const char *marker, const char **nameEnd = nullptr)
{
    const char *hit = std::strstr(text, marker);
    if (!hit)
        return false;
    // In "urn:schemas-upnp-org:service:AVTransport:1" the name behind ":service:" is the 11
    // characters of "AVTransport", and `nameEnd` is left on the colon before the 1. Without a
    // further colon it points at the final NUL.
    const char *name = hit + std::strlen(marker);
    const char *colon = std::strchr(name, ':');
    const char *end = colon ? colon : name + std::strlen(name);
    if (nameEnd)
        *nameEnd = end;
    return size_t(end - name) <= kMaxTypeName;
}

// The first `name` below `node`, unescaped, when it is shorter than `size`; else false.
bool firstItem(DomNode *node, const char *name, char *buffer, int32_t size)
{
    // Callers cannot tell an absent element from a value too long for `buffer`; both count as not
    // there.
    return GetFirstElementItem(node, name, buffer, size) == 1;
}

bool hasElement(DomNode *node, const char *name)
{
    // Tests presence alone, so an element counts even when its value would be too long for
    // firstItem.
    DomNode *list = GetElementsByTagNameDomElement(node, name);
    const bool found = GetLengthDomNodeList(list) > 0;
    FreeDomNodeList(list);
    return found;
}

// Fills one zeroed record. Type, id and SCPDURL are required; a missing control or event URL
// leaves its field empty. On -1 the record may be half filled, so ParseService throws the whole
// array away.
int readService(DomNode *service, const char *baseURL, const std::string &host, Device_tag_t *entry,
                cp_service_t *record)
{
    char type[1024];
    if (!firstItem(service, "serviceType", type, sizeof type))
        return -1;
    const char *nameEnd = nullptr;
    if (std::strchr(type, '#') || !nameAfterFits(type, ":service:", &nameEnd))
        return -1;
    // "AVTransport:2" stores 2; a type that ends after the name stores 0.
    record->version = *nameEnd == ':' ? std::atoi(nameEnd + 1) : 0;
    if (std::strstr(type, "urn:schemas-upnp-org:service:LowPowerDevice"))
        entry->bLowPowerDevice = 1;
    // Cannot be null, because ":service:" was found in the type above. The ":2" of a versioned
    // type is dropped here, as the number is already in `version`.
    const char *lastColon = std::strrchr(type, ':');
    copyCut(record->serviceType, type, std::min(size_t(lastColon - type), sizeof record->serviceType - 1));

    char id[1024];
    if (!firstItem(service, "serviceId", id, sizeof id))
        return -1;
    // Eleven is the length of ":serviceId:". The whole id is measured as well, so one that exceeds
    // the field's 99 characters is refused and not stored cut.
    const char *idMark = std::strstr(id, ":serviceId:");
    if (!idMark || std::strlen(idMark + 11) > kMaxTypeName || std::strlen(id) >= sizeof record->ServiceId)
        return -1;
    copyCut(record->ServiceId, id);

    char control[CP_URL_MAX + 1] = {};
    char event[CP_URL_MAX + 1] = {};
    char scpd[CP_URL_MAX + 1] = {};
    // Emptied on failure so that the test of the first character below decides, whatever the read
    // left behind.
    if (!firstItem(service, "controlURL", control, sizeof control))
        control[0] = '\0';
    if (!firstItem(service, "eventSubURL", event, sizeof event))
        event[0] = '\0';
    if (!firstItem(service, "SCPDURL", scpd, sizeof scpd))
        return -1;
    // A base that already fills CP_URL_MAX leaves no room for a path, so resolved URLs would lose
    // their ends.
    if (std::strlen(baseURL) >= CP_URL_MAX)
        return -1;
    if (control[0])
        resolveURL(record->controlURL, baseURL, host.c_str(), control);
    if (event[0])
        resolveURL(record->eventSubURL, baseURL, host.c_str(), event);
    resolveURL(record->SCPDURL, baseURL, host.c_str(), scpd);
    return 1;
}

} // namespace

int cpReadDescription(char *text, const char *location, cp_description_t *desc)
{
    if (!text || !location || !desc)
        return -1;
    // Must come before the first fail(): pointers not reached yet are then null when
    // cpFreeDescription gets them.
    std::memset(desc, 0, sizeof *desc);
    auto fail = [&](const char *why) {
        noPrintEffect("cpReadDescription: %s", why);
        cpFreeDescription(desc);
        return -1;
    };
    if (InitializeCParser(&desc->parser, text, int32_t(std::strlen(text))) != 1 || ParseXmlData(&desc->parser) != 1)
        return fail("not XML");
    desc->document = desc->parser.document;

    DomNode *roots = GetElementsByTagNameDomDocument(desc->document, "root");
    // The node belongs to the tree and not to the list, so it stays valid once the list is freed.
    desc->root = ItemDomNodeList(roots, 0);
    FreeDomNodeList(roots);
    if (!desc->root)
        return fail("no root element");
    // A root without xmlns passes. One that is present only has to begin with the namespace, so
    // "urn:schemas-upnp-org:device-1-0" is accepted.
    if (const char *ns = GetAttributeDomElement(desc->root, "xmlns"))
        if (std::strncmp(ns, kDeviceNamespace, std::strlen(kDeviceNamespace)) != 0)
            return fail("not a device description");

    char major[10];
    char minor[10];
    // Both numbers must be present, but only the major one is judged: 1.0 and 1.1 pass, 2.0 does
    // not.
    if (!firstItem(desc->document, "major", major, sizeof major) || !firstItem(desc->document, "minor", minor, sizeof minor))
        return fail("no specification version");
    if (std::atoi(major) != 1)
        return fail("unknown major version");
    // Also ensures that the base taken from the location below fits `baseURL` uncut.
    if (std::strlen(location) > CP_URL_MAX)
        return fail("location too long");

    if (!firstItem(desc->document, "URLBase", desc->baseURL, sizeof desc->baseURL)) {
        const char *scheme = std::strstr(location, "//");
        if (!scheme)
            return fail("location without a scheme");
        const char *lastSlash = std::strrchr(scheme + 2, '/');
        copyCut(desc->baseURL, location, lastSlash ? size_t(lastSlash - location) : std::strlen(location));
    }
    // resolveURL supplies the slash between base and value, so one trailing slash is removed here
    // to avoid a double one.
    const size_t baseLen = std::strlen(desc->baseURL);
    if (baseLen > 0 && desc->baseURL[baseLen - 1] == '/')
        desc->baseURL[baseLen - 1] = '\0';

    char pres[CP_URL_MAX + 1];
    // Optional: without the element `presURL` stays empty from the memset.
    if (GetLastDocumentItem(desc->document, "presentationURL", pres, sizeof pres) == 1)
        resolveURL(desc->presURL, desc->baseURL, desc->baseURL, pres);

    desc->devices = GetElementsByTagNameDomDocument(desc->document, "device");
    if (GetLengthDomNodeList(desc->devices) <= 0)
        return fail("no device element");
    return 1;
}

void cpFreeDescription(cp_description_t *desc)
{
    if (!desc)
        return;
    // `root` points into the tree and is only cleared, never freed by itself. Clearing the
    // pointers keeps a later call from freeing them twice.
    FreeDomNodeList(desc->devices);
    FreeDomDocument(desc->document);
    desc->devices = nullptr;
    desc->document = nullptr;
    desc->root = nullptr;
}

int ParseDeviceType(DomNode *device, Device_tag_t *entry)
{
    char type[128];
    // The buffer is as large as the entry's field, so a type that is too long is refused and never
    // stored cut.
    if (!firstItem(device, "deviceType", type, sizeof type) || !nameAfterFits(type, ":device:"))
        return -1;
    copyCut(entry->deviceType, type);
    return 1;
}

void ParseDevicePresURL(const cp_description_t *desc, DomNode *device, Device_tag_t *entry)
{
    char own[CP_URL_MAX + 1];
    // A device directly below the root takes the document's URL; an embedded one prefers its own
    // and falls back to the document's.
    if (GetParentNodeDomNode(device) == desc->root || !firstItem(device, "presentationURL", own, sizeof own))
        copyCut(entry->presURL, desc->presURL);
    else
        copyCut(entry->presURL, own);
}

void ParseDLNACap(DomNode *device, Device_tag_t *entry)
{
    char cap[128];
    // The capability is optional: when it is missing or longer than 127 characters, the entry's
    // flags and profiles stay as they were.
    if (!firstItem(device, "dlna:X_DLNACAP", cap, sizeof cap))
        return;
    entry->bAudioUpload = std::strstr(cap, "audio-upload") ? 1 : 0;
    entry->bAVUpload = std::strstr(cap, "av-upload") ? 1 : 0;
    entry->bImageUpload = std::strstr(cap, "image-upload") ? 1 : 0;
    entry->bCreateChildContainer = std::strstr(cap, "create-child-container") ? 1 : 0;
    // Takes the text up to the next comma: "av-upload,printProfiles-A4,image-upload" stores "A4".
    if (const char *profiles = std::strstr(cap, "printProfiles-")) {
        profiles += std::strlen("printProfiles-");
        const char *comma = std::strchr(profiles, ',');
        copyCut(entry->printProfiles, profiles, comma ? size_t(comma - profiles) : std::strlen(profiles));
    }
}

int ParseUDN(DomNode *device, Device_tag_t *entry)
{
    char udn[257];
    if (!firstItem(device, "UDN", udn, sizeof udn) || std::strncmp(udn, "uuid:", 5) != 0)
        return -1;
    copyCut(entry->UDN, udn);
    return 1;
}

int ParseFriendlyName(DomNode *device, Device_tag_t *entry)
{
    // Read whatever its length: a long name is cut like any other, never a reason to drop the device.
    char *raw = GetFirstElement(device, "friendlyName");
    // Unescaping makes a second buffer, so both this one and `raw` have to be freed.
    char *name = raw ? upnpUnescapeXml(raw) : nullptr;
    std::free(raw);
    if (!name)
        return -1;
    // Shortened at a character boundary first; the result fits the 64-byte field, so the byte-wise
    // copyCut has nothing left to cut.
    upnp_TruncateUTF8String(name, kFriendlyNameMax);
    copyCut(entry->friendlyName, name);
    std::free(name);
    return 1;
}

int ParseManufacturer(DomNode *device, Device_tag_t *entry)
{
    char maker[257];
    if (!firstItem(device, "manufacturer", maker, sizeof maker))
        return -1;
    // Matches in any case and on the full text, before the copy cuts it to 63 bytes. The flag is
    // only ever raised here, since ParseProductCap may raise it too.
    if (strcasestr(maker, "Velmora"))
        entry->bVelmoraDevice = 1;
    copyCut(entry->manufacturer, maker);
    return 1;
}

int ParseModelName(DomNode *device, Device_tag_t *entry)
{
    char model[257];
    if (!firstItem(device, "modelName", model, sizeof model))
        return -1;
    // Up to 256 characters are read, but the field keeps the first 31 bytes.
    copyCut(entry->modelName, model);
    return 1;
}

void ParseProductCap(DomNode *device, Device_tag_t *entry)
{
    // Either element sets the vendor flag by its presence, even if its value cannot be read. When
    // both exist the X_ form decides, and the plain one is not tried as a substitute.
    const bool extended = hasElement(device, "vlm:X_ProductCap");
    const bool plain = hasElement(device, "vlm:ProductCap");
    if (extended || plain)
        entry->bVelmoraDevice = 1;
    char cap[257];
    if ((extended && firstItem(device, "vlm:X_ProductCap", cap, sizeof cap)) ||
        (!extended && plain && firstItem(device, "vlm:ProductCap", cap, sizeof cap)))
        copyCut(entry->productCap, cap);
}

int ParseDeviceIcon(DomNode *device, const char *baseURL, Device_tag_t *entry)
{
    // Old icons are dropped without being freed, so an entry that still owns some needs
    // CleanDeviceIcon first.
    entry->iconCount = 0;
    entry->icons = nullptr;
    if (!baseURL || std::strlen(baseURL) >= CP_URL_MAX)
        return -1;
    DomNode *lists = GetElementsByTagNameDomElement(device, "iconList");
    DomNode *iconList = ItemDomNodeList(lists, 0);
    FreeDomNodeList(lists);
    if (!iconList)
        return 1;
    DomNode *icons = GetElementsByTagNameDomElement(iconList, "icon");
    const int32_t count = GetLengthDomNodeList(icons);
    if (count <= 0) {
        FreeDomNodeList(icons);
        return 1;
    }
    // Zeroed so that CleanDeviceIcon can release a partly filled array: icons not reached yet hold
    // null pointers.
    entry->icons = static_cast<cp_icon_t *>(std::calloc(size_t(count), sizeof(cp_icon_t)));
    if (!entry->icons) {
        FreeDomNodeList(icons);
        return -1;
    }
    // Set before the loop, because the cleanup after a failure walks `iconCount` records.
    entry->iconCount = count;
    const std::string host = hostPart(baseURL);
    int result = 1;
    for (int32_t i = 0; i < count && result == 1; ++i) {
        DomNode *icon = ItemDomNodeList(icons, i);
        cp_icon_t &record = entry->icons[i];
        char value[UPNP_LINE_MAX];
        // An icon without a URL fails the whole list; type, size and depth are optional and stay
        // null or 0.
        if (!firstItem(icon, "url", value, sizeof value)) {
            result = -1;
            break;
        }
        char url[CP_URL_MAX + 1];
        resolveURL(url, baseURL, host.c_str(), value);
        record.url = UPnP_strdup(url);
        if (!record.url) {
            result = -1;
            break;
        }
        if (firstItem(icon, "mimetype", value, sizeof value))
            record.mimetype = UPnP_strdup(value);
        if (firstItem(icon, "width", value, sizeof value))
            record.width = std::atoi(value);
        if (firstItem(icon, "height", value, sizeof value))
            record.height = std::atoi(value);
        if (firstItem(icon, "depth", value, sizeof value))
            record.depth = std::atoi(value);
    }
    FreeDomNodeList(icons);
    if (result != 1)
        CleanDeviceIcon(entry);
    return result;
}

// A device without the element succeeds and leaves the URLs alone.
int ParseRUIS(DomNode *device, Device_tag_t *entry)
{
    DomNode *infos = GetElementsByTagNameDomElement(device, "rui:uiServerInfo");
    DomNode *info = ItemDomNodeList(infos, 0);
    FreeDomNodeList(infos);
    if (!info)
        return 1;
    auto read = [&](const char *name, char **field) {
        char *raw = GetValueFromDomNode(info, name);
        if (!raw)
            return;
        // Releases an earlier value, so the fields must be null or malloc'd on entry. An absent
        // element returns before this and keeps the old value.
        std::free(*field);
        *field = upnpUnescapeXml(raw);
        std::free(raw);
    };
    read("rui:uiListURL", &entry->uiListURL);
    read("rui:savedUIListURL", &entry->savedUIListURL);
    read("rui:saveStateStorageURL", &entry->saveStateStorageURL);
    return 1;
}

int ParseService(DomNode *device, const char *baseURL, Device_tag_t *entry)
{
    // Like the icons, earlier services are dropped without being freed, so CleanDeviceServices has
    // to run first on a filled entry.
    entry->numservice = 0;
    entry->services = nullptr;
    DomNode *serviceList = nullptr;
    // Looks at direct children only, so the service list of an embedded device is not taken for
    // this one's. The substring match also accepts a prefixed name.
    for (DomNode *child = GetFirstChildDomNode(device); child; child = child->nextSibling) {
        if (child->nodeName && std::strstr(child->nodeName, "serviceList")) {
            serviceList = child;
            break;
        }
    }
    // Unlike a missing icon list, a missing or empty service list is a failure.
    if (!serviceList || serviceList->childCount <= 0 || !baseURL)
        return -1;
    const int32_t count = serviceList->childCount;
    if (count > MAX_SERVICE) {
        noPrintEffect("Please Increase MAX_SERVICE");
        return -1;
    }
    auto *records = static_cast<cp_service_t *>(std::calloc(size_t(count), sizeof(cp_service_t)));
    if (!records)
        return -1;
    const std::string host = hostPart(baseURL);
    int32_t j = 0;
    // `j` follows the child's position, not the number of services read: with three children of
    // which the second is no "service", record 1 stays zeroed and `numservice` is 3.
    for (DomNode *child = GetFirstChildDomNode(serviceList); child && j < count; child = child->nextSibling, ++j) {
        if (!child->nodeName || std::strcmp(child->nodeName, "service") != 0)
            continue;
        if (readService(child, baseURL, host, entry, &records[j]) != 1) {
            // The records hold arrays and no pointers, so one free is enough. The entry has not
            // been given them yet and keeps no services.
            std::free(records);
            return -1;
        }
    }
    entry->services = records;
    entry->numservice = count;
    return 1;
}

size_t upnp_TruncateUTF8String(char *text, size_t limit)
{
    if (!text)
        return 0;
    const size_t length = std::strlen(text);
    // A shorter text is returned unscanned; one of exactly `limit` bytes still goes through the
    // loop.
    if (length < limit)
        return length;
    size_t at = 0;
    while (at < length) {
        const unsigned char lead = static_cast<unsigned char>(text[at]);
        size_t width;
        if (lead < 0x80)
            width = 1;
        else if ((lead & 0xE0) == 0xC0)
            width = 2;
        else if ((lead & 0xF0) == 0xE0)
            width = 3;
        else
            break; // a four-byte lead or a stray continuation byte
        // Stops before a character that would cross the limit: with a limit of 63, 62 ASCII bytes
        // and a three-byte character give 65, so the cut falls at 62.
        if (at + width > limit || at + width > length)
            break;
        at += width;
    }
    text[at] = '\0';
    return at;
}

void CleanDeviceIcon(Device_tag_t *entry)
{
    if (!entry)
        return;
    // Icons without a type or URL hold null, which free ignores.
    for (int32_t i = 0; entry->icons && i < entry->iconCount; ++i) {
        std::free(entry->icons[i].mimetype);
        std::free(entry->icons[i].url);
    }
    std::free(entry->icons);
    entry->icons = nullptr;
    entry->iconCount = 0;
}

void CleanDeviceServices(Device_tag_t *entry)
{
    if (!entry)
        return;
    // The subscriptions lie inside the records and disappear with them.
    std::free(entry->services);
    entry->services = nullptr;
    entry->numservice = 0;
}

void CleanDeviceRUIS(Device_tag_t *entry)
{
    if (!entry)
        return;
    std::free(entry->uiListURL);
    std::free(entry->savedUIListURL);
    std::free(entry->saveStateStorageURL);
    entry->uiListURL = nullptr;
    entry->savedUIListURL = nullptr;
    entry->saveStateStorageURL = nullptr;
}

// Frees what the entry owns but not the entry, whose other fields keep their values. Null is
// accepted, as each of the three checks for it.
void CleanDeviceOwned(Device_tag_t *entry)
{
    CleanDeviceIcon(entry);
    CleanDeviceRUIS(entry);
    CleanDeviceServices(entry);
}

} // namespace qm::discovery
