/*
 * Builds the UPnP device description XML for a root device and stores it as a heap string in
 * root->description. Engine_WriteDescription checks the identity, then adds header, icons,
 * services and sub-devices in document order through a writer over one fixed-size buffer. The
 * writer remembers the first piece that did not fit, so a document is either complete or
 * discarded. The stored description is replaced after the new text is finished, so a failed run
 * leaves the previous one in place.
 */
#include "dms/device/DLNA_Description.h"

#include "dms/debug/ZLT_Debug.h"
#include "dms/debug/ZLT_Error.h"
#include "dms/dlna/DLNA_MimeType.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Ten %s slots, filled by position: type, friendly name, manufacturer and its URL, model
// description, name, number and URL, serial number, UDN. A changed slot order must be matched at
// the append call. The root and device elements stay open for the end of Engine_WriteDescription
// to close.
const char GLOBAL_DEVICE_DESCRIPTION_HEADER[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root xmlns=\"urn:schemas-upnp-org:device-1-0\"><specVersion>"
    "<major>1</major><minor>0</minor></specVersion><device><dlna:X_DLNADOC "
    "xmlns:dlna=\"urn:schemas-dlna-org:device-1-0\">DMS-1.50</dlna:X_DLNADOC><dlna:X_DLNADOC "
    "xmlns:dlna=\"urn:schemas-dlna-org:device-1-0\">M-DMS-1.50</dlna:X_DLNADOC><deviceType>%s</deviceType>"
    "<friendlyName>%s</friendlyName><manufacturer>%s</manufacturer><manufacturerURL>%s</manufacturerURL>"
    "<modelDescription>%s</modelDescription><modelName>%s</modelName><modelNumber>%s</modelNumber>"
    "<modelURL>%s</modelURL><serialNumber>%s</serialNumber><UPC/><UDN>uuid:%s</UDN>";

// Takes the same ten values in the same order as the root header. Its device element is closed in
// writeSubDevices, after the icons and services.
static const char kSubDeviceHeader[] =
    "<device><deviceType>%s</deviceType><friendlyName>%s</friendlyName><manufacturer>%s</manufacturer>"
    "<manufacturerURL>%s</manufacturerURL><modelDescription>%s</modelDescription><modelName>%s</modelName>"
    "<modelNumber>%s</modelNumber><modelURL>%s</modelURL><serialNumber>%s</serialNumber>"
    "<UDN>uuid:%s</UDN><UPC>UPNPD</UPC>";

static const char kIconFormat[] = "<icon><mimetype>%s</mimetype><width>%d</width><height>%d</height>"
                                  "<depth>%d</depth><url>%s</url></icon>";

// ---- friendly-name escaping ----

static const char *entityOf(char c)
{
    // Null means the character is copied as it stands; the five cases are the characters XML
    // predefines entities for.
    switch (c) {
    case '&':
        return "&amp;";
    case '"':
        return "&quot;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '\'':
        return "&apos;";
    default:
        return nullptr;
    }
}

// Length of the UTF-8 sequence that starts with lead (1 for anything that is not a lead byte).
static size_t sequenceLength(const char *text)
{
    const unsigned char lead = static_cast<unsigned char>(text[0]);
    size_t length = 1;
    if (lead >= 0xF0)
        length = 4;
    else if (lead >= 0xE0)
        length = 3;
    else if (lead >= 0xC0)
        length = 2;
    // The string's terminator also fails this test, so a sequence cut off at the end of the text
    // never reads beyond it.
    for (size_t i = 1; i < length; ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            return i; // a broken sequence is copied as it is, byte by byte
    }
    return length;
}

// One pass with the ampersand handled like every other character gives the same text as the
// replacements in turn, and never escapes a produced entity again.
char *Description_EscapeText(const char *text, size_t maxLength)
{
    // The caller frees the result. maxLength counts output bytes without the terminator: with 8,
    // "Tom&Co" yields "Tom" plus the five-byte ampersand entity, and the C no longer fits.
    if (!text)
        return nullptr;
    char *out = static_cast<char *>(calloc(maxLength + 1, 1));
    if (!out)
        return nullptr;
    size_t length = 0;
    for (const char *p = text; *p;) {
        const char *entity = entityOf(*p);
        const char *piece = entity ? entity : p;
        const size_t pieceLength = entity ? strlen(entity) : sequenceLength(p);
        if (length + pieceLength > maxLength)
            break; // never half an entity or half a character
        memcpy(out + length, piece, pieceLength);
        length += pieceLength;
        // An entity replaces exactly one input byte, while a plain piece moves on by its whole
        // UTF-8 sequence.
        p += entity ? 1 : pieceLength;
    }
    out[length] = '\0';
    return out;
}

char *Engine_MakeFriendlyNameForDescription(const char *name)
{
    return Description_EscapeText(name, FRIENDLY_NAME_ESCAPED_SIZE - 1);
}

// ---- the document ----

namespace {

// Appends into the 20,000-byte work buffer; the first piece that does not fit marks overflow.
struct DescriptionWriter {
    // The struct has no destructor; whoever creates it frees the buffer.
    char *buffer;
    // Bytes written so far without the terminator, which is also where the next piece starts.
    size_t length;
    bool overflow;

    bool append(const char *format, ...) __attribute__((format(printf, 2, 3)))
    {
        // Once set, overflow makes later calls do nothing, so callers may skip single results and
        // test the flag at the end.
        if (overflow)
            return false;
        const size_t room = DESCRIPTION_BUFFER_SIZE - length;
        va_list args;
        va_start(args, format);
        const int written = vsnprintf(buffer + length, room, format, args);
        va_end(args);
        // The terminator needs a byte as well: with 10 bytes of room, 9 characters fit and 10 are
        // refused. Ending the buffer at the old length then removes the partial piece.
        if (written < 0 || static_cast<size_t>(written) >= room) {
            buffer[length] = '\0';
            overflow = true;
            return false;
        }
        length += static_cast<size_t>(written);
        return true;
    }
};

} // namespace

// One empty field is enough to refuse the document. Fields are read without a null test.
static bool hasIdentity(const DeviceInfo *info)
{
    const char *fields[] = {info->friendlyName, info->manufacturer, info->manufacturerURL,
                            info->modelDescription, info->modelName, info->modelNumber,
                            info->modelURL, info->serialNumber, info->UDN};
    for (const char *field : fields) {
        if (!field[0])
            return false;
    }
    return true;
}

static bool writeIcons(DescriptionWriter &out, const Device *device)
{
    // No icons means no iconList element at all, and that counts as success.
    if (device->iconCount == 0)
        return true;
    const size_t start = out.length;
    out.append("<iconList>");
    for (uint32_t i = 0; i < device->iconCount && i < DEVICE_MAX_ICONS; ++i) {
        const IconInfo *icon = &device->icons[i];
        out.append(kIconFormat, MimeType_GetMimeText(static_cast<int32_t>(icon->mimeType)), icon->width,
                   icon->height, icon->depth, icon->url);
    }
    out.append("</iconList>");
    // Covers the whole loop above, whose append results are not looked at.
    if (out.overflow)
        return false;
    // Starting at the saved offset logs just this icon list, limited to 1023 characters.
    Debug_PrintTraceMid(ZLT_MODULE_ENGINE, "Engine_PrepareDescription icon _tmp[%.1023s]", out.buffer + start);
    return true;
}

static bool writeServices(DescriptionWriter &out, const Device *device)
{
    if (!out.append("<serviceList>"))
        return false;
    for (uint32_t i = 0; i < device->serviceCount && i < DEVICE_MAX_SERVICES; ++i) {
        if (!device->services[i])
            continue;
        // One byte is held back from the room passed on.
        const uint32_t room = static_cast<uint32_t>(DESCRIPTION_BUFFER_SIZE - 1 - out.length);
        if (Service_PrepareDescription(out.buffer + out.length, room, device->services[i]) != ZLT_ERR_NONE) {
            Debug_PrintError(ZLT_MODULE_DLNA_CORE, "Fail to write service list description\n");
            out.overflow = true;
            return false;
        }
        // The callee reports a status and no length, so the text it appended is measured here.
        out.length += strlen(out.buffer + out.length);
    }
    return out.append("</serviceList>");
}

static bool writeSubDevices(DescriptionWriter &out, const DeviceInfo *identity, const Device *root,
                            const char *friendlyName)
{
    if (!out.append("<deviceList>"))
        return false;
    for (uint32_t i = 0; i < root->subDeviceCount && i < DEVICE_MAX_SUBDEVICES; ++i) {
        Device *sub = root->subDevices[i];
        if (!sub)
            continue;
        // Changes the sub-device itself, not just the text: its UDN is overwritten with the one
        // from the identity before it is printed.
        Device_CopyText(sub->deviceInfo.UDN, DEVICE_TEXT_SIZE, identity->UDN);
        out.append(kSubDeviceHeader, Device_GetTypeText(sub->deviceInfo.deviceType), friendlyName,
                   identity->manufacturer, identity->manufacturerURL, identity->modelDescription,
                   identity->modelName, identity->modelNumber, identity->modelURL, identity->serialNumber,
                   sub->deviceInfo.UDN);
        if (!writeIcons(out, sub))
            return false;
        if (root->serviceCount > 0 && !writeServices(out, sub))
            return false;
        if (!out.append("</device>"))
            return false;
    }
    return out.append("</deviceList>");
}

// Returns ZLT_ERR_NONE on success. Apart from the final swap of root->description, it also updates
// the UDN of each sub-device it writes.
int Engine_WriteDescription(const DeviceInfo *identity, Device *root, int escapeName)
{
    if (!identity || !root || !hasIdentity(identity))
        return ZLT_ERR_NULL_PARAM;
    DescriptionWriter out{static_cast<char *>(calloc(DESCRIPTION_BUFFER_SIZE, 1)), 0, false};
    if (!out.buffer)
        return ZLT_ERR_NULL_PARAM;
    char *escaped = escapeName ? Engine_MakeFriendlyNameForDescription(identity->friendlyName) : nullptr;
    if (escapeName && !escaped) {
        free(out.buffer);
        return ZLT_ERR_MEMORY;
    }
    // Points either into the escaped copy or into the identity, so the copy must live until the
    // header has been written.
    const char *friendlyName = escaped ? escaped : identity->friendlyName;

    out.append(GLOBAL_DEVICE_DESCRIPTION_HEADER, Device_GetTypeText(identity->deviceType), friendlyName,
               identity->manufacturer, identity->manufacturerURL, identity->modelDescription, identity->modelName,
               identity->modelNumber, identity->modelURL, identity->serialNumber, identity->UDN);
    Debug_PrintTraceMid(ZLT_MODULE_ENGINE, "Engine_PrepareDescription _device->iconCnt[%d]",
                        static_cast<int>(root->iconCount));
    // Each later part runs only while ok holds, so the first failure skips to the shared cleanup.
    bool ok = !out.overflow && writeIcons(out, root);
    if (ok && root->serviceCount > 0)
        ok = writeServices(out, root);
    if (ok && root->subDeviceCount > 0)
        ok = writeSubDevices(out, identity, root, identity->friendlyName);
    if (ok)
        ok = out.append("</device></root>");
    free(escaped);
    if (!ok) {
        free(out.buffer);
        return ZLT_ERR_GENERIC;
    }
    // The copy takes just the space the text needs, and the large work buffer is freed below.
    char *copy = strdup(out.buffer);
    if (!copy) {
        free(out.buffer);
        return ZLT_ERR_MEMORY;
    }
    // The old text is released once its replacement exists. It must be null or come from malloc,
    // and pointers to it taken earlier are invalid from here on.
    free(root->description);
    root->description = copy;
    // Logged through the debug sinks at the lowest trace level: not on standard output.
    Debug_PrintTraceLow(ZLT_MODULE_ENGINE, "Description : %s", copy);
    free(out.buffer);
    return ZLT_ERR_NONE;
}
