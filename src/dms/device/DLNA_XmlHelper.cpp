#include "dms/device/DLNA_XmlHelper.h"

#include "dms/debug/ZLT_Debug.h"

#include <cstring>

namespace {

bool namedElement(const IXML_Node *node, const char *tag)
{
    return node->nodeType == eELEMENT_NODE &&
           (strcmp(tag, "*") == 0 || (node->nodeName && strcmp(node->nodeName, tag) == 0));
}

// The first element named tag among node, its following siblings and their descendants, in
// document order.
IXML_Node *firstNamedFrom(IXML_Node *node, const char *tag)
{
    for (; node; node = node->nextSibling) {
        if (namedElement(node, tag))
            return node;
        if (IXML_Node *found = firstNamedFrom(node->firstChild, tag))
            return found;
    }
    return nullptr;
}

} // namespace

IXML_Node *XmlHelper_FindElement(IXML_Node *node, const char *tag)
{
    if (!node || !tag)
        return nullptr;
    if (node->nodeType == eDOCUMENT_NODE)
        return firstNamedFrom(node->firstChild, tag);
    return namedElement(node, tag) ? node : firstNamedFrom(node->firstChild, tag);
}

const char *XmlHelper_GetTextNodeValue(IXML_Node *node, const char *tag)
{
    // every argument of every action is looked up here: a walk, not a list of all matches
    IXML_Node *element = XmlHelper_FindElement(node, tag);
    if (!element)
        return nullptr;
    IXML_Node *child = ixmlNode_getFirstChild(element);
    if (!child) {
        Debug_PrintTraceMid(ZLT_MODULE_DLNA_CORE, "Tag[%s] has no value.", tag);
        return nullptr;
    }
    return ixmlNode_getNodeValue(child);
}

const char *XmlHelper_GetTextNodeValueWithDefaultStr(IXML_Node *node, const char *tag)
{
    const char *value = XmlHelper_GetTextNodeValue(node, tag);
    return value ? value : "";
}
