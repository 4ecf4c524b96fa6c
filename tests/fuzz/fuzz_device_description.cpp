// Feeds arbitrary bytes as a device description to the control-point builders and writes the
// devices they make back out as descriptions.
// libixml itself leaks a text node on some malformed documents: run with
// LSAN_OPTIONS=suppressions=tests/lsan.supp (it suppresses only that node).
#include "dms/device/DLNA_Description.h"
#include "dms/device/DLNA_Device.h"
#include "upnp/util/PeerXml.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    IXML_Document *doc = UpnpParseXmlDocument(text.c_str());
    if (!doc)
        return 0;
    IXML_NodeList *devices = ixmlDocument_getElementsByTagName(doc, "device");
    const unsigned long count = devices ? ixmlNodeList_length(devices) : 0;
    for (unsigned long i = 0; i < count && i < 16; ++i) {
        Device *device = Device_CreateDeviceFromXml("http://127.0.0.1:49152/description.xml",
                                                    reinterpret_cast<IXML_Element *>(ixmlNodeList_item(devices, i)));
        if (!device)
            continue;
        DeviceInfo *copy = Device_DuplicateDeviceInfo(device);
        Engine_WriteDescription(copy, device, 1);
        Device_ClearDeviceInfo(copy);
        Device_TerminateDevice(device);
    }
    if (devices)
        ixmlNodeList_free(devices);
    ixmlDocument_free(doc);
    return 0;
}
