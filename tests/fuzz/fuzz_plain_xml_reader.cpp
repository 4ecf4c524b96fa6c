// The plain reader of SOAP requests against the library's parser: whatever the plain reader
// accepts, the library must read too and into the same tree (printed the same); an element read
// by path and its flat children must agree with that tree.

#include "upnp/util/PlainXmlReader.h"

#include <ixml.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string printed(IXML_Document *document)
{
    DOMString text = ixmlPrintDocument(document);
    std::string out = text ? text : "";
    ixmlFreeDOMString(text);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    IXML_Document *plain = xml_read_plain_document(text.c_str(), text.size());
    if (plain) {
        IXML_Document *library = nullptr;
        if (ixmlParseBufferEx(text.c_str(), &library) != IXML_SUCCESS || !library)
            abort(); // the plain reader took what the library refuses
        if (printed(plain) != printed(library))
            abort(); // a different tree
        ixmlDocument_free(library);
        ixmlDocument_free(plain);
    }
    // The shape of a SOAP request: Envelope, Body, the action.
    const XmlPathStep path[] = {{nullptr, "Envelope"}, {nullptr, "Body"}, {nullptr, nullptr}};
    IXML_Document *element = xml_read_plain_element(text.c_str(), text.size(), path, 3);
    XmlFlatElement flat;
    const bool read = xml_read_plain_children(text.c_str(), text.size(), path, 3, flat);
    if (read && !element)
        abort(); // flat children of an element the element reader declines
    if (element)
        ixmlDocument_free(element);
    return 0;
}
