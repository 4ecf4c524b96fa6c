// The plain reader of SOAP requests against the library's parser: whatever the plain reader
// accepts, the library must read too and into the same tree (every name, prefix, namespace and
// value alike); the action read by the path SOAP requests are read by, and its flat children,
// must be that action as the library's tree holds it and what it holds, and the depth that reading
// tells must be the one the request's depth check counts.

#include "../upnp/PlainXmlComparison.h"
#include "upnp/soap/Soap.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace qm::test::plainxml;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    if (const std::string tree = readerTree(text); tree != "declined" && tree != libraryTree(text))
        abort(); // a different tree, or one the library refuses
    const std::string action = readerAction(text);
    if (action != "declined" && action != libraryActionInTree(text))
        abort(); // not the action of the library's tree
    if (const std::string flat = flatOf(text); flat != "declined" && (action == "declined" || flat != flatOfTree(text)))
        abort(); // flat children the action's tree does not hold
    XmlFlatElement flat;
    if (xml_read_plain_children(text.data(), text.size(), kToAction, 3, flat) && flat.depth >= 0 &&
        flat.depth != soap_element_depth(text.data(), text.size(), INT_MAX))
        abort(); // a depth the check would not count
    return 0;
}
