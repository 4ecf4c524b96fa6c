// Descriptions and SOAP answers come from the network: the control point's XML parser and the
// lookups over its tree must survive any input without reading past it or leaking.
#include "remote/discovery/DomNode.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace qm::discovery;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0 || size > 1 << 20)
        return 0;
    // The parser works in place over a NUL-terminated text, as the download hands it over.
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    DomParser parser{};
    if (InitializeCParser(&parser, text.data(), int32_t(size)) != 1)
        return 0;
    if (ParseXmlData(&parser) != 1)
        return 0;
    DomNode *doc = parser.document;
    DomNode *root = GetDocumentElementDomDocument(doc);
    const char *name = root ? root->nodeName : "x";

    DomNode *all = GetElementsByTagNameDomDocument(doc, "*");
    for (int32_t i = 0; i < GetLengthDomNodeList(all); ++i) {
        DomNode *n = ItemDomNodeList(all, i);
        DomNode *map = GetAttributesDomNode(n);
        for (int32_t j = 0; j < GetLengthDomNamedNodeMap(map); ++j)
            free(GetItemAttrValue(n, GetNodeNameDomNode(ItemDomNamedNodeMap(map, j))));
        FreeDomNamedNodeMap(map);
    }
    FreeDomNodeList(all);

    char buf[256];
    GetFirstElementItem(doc, name, buf, sizeof buf);
    GetUnescapedNodeValue(doc, name, buf, sizeof buf);
    free(GetValueFromDomNode(doc, name));
    DomNode *action = nullptr;
    GetActionNode(doc, "Response", &action);
    std::vector<char> out(size * 2 + 64);
    MakeXmlDataFromDomTree(doc, out.data(), int32_t(out.size()));
    FreeDomDocument(doc);
    return 0;
}
